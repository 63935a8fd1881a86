/*
 * Computes structure factors of the atomic model held in qx_composition, using the cell, symmetry
 * operations and reflection list of qx_module. isotropicu turns one isotropic U into the six-term
 * tensor that structurefactor expects in ModelAtom::u. structurefactor sums occupancy times form
 * factor, times an anisotropic temperature factor, times a phase over every atom and the chosen
 * operations. sffromstructure runs it over the working reflections mstartf..mendf and stores the
 * results in sf.
 */
#include "data/atomic_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/form_factors.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// Cosine of a cell angle in degrees; a right angle gives exactly 0, which
// std::cos of the angle in radians does not.
double cosangle(float angle) {
  return angle == 90.0f ? 0.0 : std::cos(static_cast<double>(angle) * std::numbers::pi / 180.0);
}

}  // namespace

std::array<float, 6> isotropicu(float uiso) {
  const QxModule& m = qx_module;
  std::array<float, 6> u{uiso, uiso, uiso, 0.0f, 0.0f, 0.0f};
  if (m.rdim != 3) return u;  // no alpha, beta, gamma to couple the axes
  const double ca = cosangle(m.cell[3]), cb = cosangle(m.cell[4]), cg = cosangle(m.cell[5]);
  const double sa = std::sqrt(1.0 - ca * ca), sb = std::sqrt(1.0 - cb * cb), sg = std::sqrt(1.0 - cg * cg);
  // the angles of the reciprocal axes from the direct ones
  const double cgstar = (ca * cb - cg) / (sa * sb);
  const double cbstar = (ca * cg - cb) / (sa * sg);
  const double castar = (cb * cg - ca) / (sb * sg);
  // Hexagonal example with alpha = beta = 90 and gamma = 120: ca = cb = 0, cg = -0.5, sa = sb = 1,
  // so cgstar = 0.5 and cbstar = castar = 0, giving u = {U, U, U, 0.5U, 0, 0}. An orthogonal cell
  // gives all three cross terms 0.
  u[3] = static_cast<float>(uiso * cgstar);
  u[4] = static_cast<float>(uiso * cbstar);
  u[5] = static_cast<float>(uiso * castar);
  return u;
}

std::complex<float> structurefactor(std::span<const int> h) {
  const QxModule& m = qx_module;
  const QxComposition& c = qx_composition;
  RVector hr(h.begin(), h.end());
  const float s = std::sqrt(multsc(hr, hr, m.sdim, 1)) / 2.0f;
  // With strsymmetry 0 only smop[0] is applied, so each atom enters once.
  const int nops = c.strsymmetry != 0 ? m.nsym : 1;
  // a*_i h_i, the reciprocal lengths weighted by the main indices
  std::array<float, 3> ah{};
  // Only the first three indices enter ah, the phase and the temperature factor; any further
  // superspace indices are ignored here, so h needs at least three entries.
  for (int i = 0; i < 3; ++i) ah[static_cast<size_t>(i)] = m.rcell[static_cast<size_t>(i)] * static_cast<float>(h[static_cast<size_t>(i)]);

  std::complex<float> f(0.0f, 0.0f);
  for (int a = 0; a < c.totatoms; ++a) {
    const ModelAtom& atom = c.atoms[static_cast<size_t>(a)];
    // Occupancy and form factor depend only on the atom and s, so they are computed once and
    // reused for every operation.
    const float fs = atom.occupancy * formf(atom.elnumber, s);
    const auto& u = atom.u;
    // Symmetric 3x3 tensor from the six terms in the order U11, U22, U33, U12, U13, U23.
    const float umat[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
    for (int k = 0; k < nops; ++k) {
      const SymOp& op = m.smop[static_cast<size_t>(k)];
      float phi = 0.0f;
      float rot[3][3];
      for (int i = 0; i < 3; ++i) {
        // x'_i = t_i + sum_j R_ij x_j; phi collects h.x' in cycles.
        float xi = op.t[static_cast<size_t>(i)];
        for (int j = 0; j < 3; ++j) {
          rot[i][j] = static_cast<float>(op.at(i, j));
          xi += rot[i][j] * atom.x[static_cast<size_t>(j)];
        }
        phi += static_cast<float>(h[static_cast<size_t>(i)]) * xi;
      }
      // U' = R U R^T, then K = sum_ij U'_ij a*_i h_i a*_j h_j
      float kk = 0.0f;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          float uij = 0.0f;
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) uij += rot[i][p] * umat[p][q] * rot[j][q];
          kk += uij * ah[static_cast<size_t>(i)] * ah[static_cast<size_t>(j)];
        }
      const float t = std::exp(-19.73921f * kk);
      // Turns the phase from cycles into radians (2 pi).
      phi *= 6.2831855f;
      f += fs * t * std::complex<float>(std::cos(phi), std::sin(phi));
    }
  }
  return f;
}

void sffromstructure() {
  QxModule& m = qx_module;
  // Clearing first leaves every skipped satellite and every position outside mstartf..mendf at 0.
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int e = m.mstartf; e <= m.mendf; ++e) {
    const ReflectionEntry& r = m.memrefl[static_cast<size_t>(e)];
    // Satellite means a nonzero index past the first rdim. With rdim 3, (1,0,2,0) is a main
    // reflection and (1,0,2,1) is skipped; if rdim is at least the index count, the range is
    // empty.
    const bool satellite = std::any_of(r.indices.begin() + std::min<std::ptrdiff_t>(m.rdim, std::ssize(r.indices)),
                                       r.indices.end(), [](int v) { return v != 0; });
    if (satellite) continue;
    const std::complex<float> f = structurefactor(r.indices);
    // Stores the conjugate: real part at position, negated imaginary part at position + 1.
    m.sf[static_cast<size_t>(r.position)] = f.real();
    m.sf[static_cast<size_t>(r.position) + 1] = -f.imag();
  }
}

}  // namespace qx
