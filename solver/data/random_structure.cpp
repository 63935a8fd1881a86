#include "data/random_structure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <complex>
#include <string>

#include "data/atomic_model.h"
#include "data/fft_plans.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

constexpr float mindistance = 1.5f;
// Attempts for one group before the placement gives up. The volume test
// keeps a random structure loose, so this is only reached by compositions
// whose symmetry images cannot keep the distance (atoms crowding special
// positions in a small cell).
constexpr int maxattempts = 100000;

// The coordinate difference of the nearest image. Symmetry images are not
// reduced into the cell, so a difference can exceed one whole cell.
float nearer(float d) { return d - std::round(d); }

// The last atom written, at index last, keeps the distance to all before it.
bool keepsdistance(const std::vector<ModelAtom>& atoms, int last) {
  const ModelAtom& a = atoms[static_cast<size_t>(last)];
  RVector d(3);
  for (int k = 0; k < last; ++k) {
    const ModelAtom& b = atoms[static_cast<size_t>(k)];
    for (int i = 0; i < 3; ++i) d[static_cast<size_t>(i)] = nearer(a.x[static_cast<size_t>(i)] - b.x[static_cast<size_t>(i)]);
    if (std::sqrt(multsc(d, d, 3, 0)) <= mindistance) return false;
  }
  return true;
}

}  // namespace

void randomstructure(int flag) {
  QxModule& m = qx_module;
  QxComposition& c = qx_composition;
  if (m.bisohm == -100.0f) m.bisohm = c.bisowp;
  const int e = flag != 0 ? m.nsym : 1;
  c.atoms.clear();
  int64_t total = 0;  // counted wide: the counts of a composition may be any integer
  for (const auto& el : c.compos)
    if (el[1] > 0) total += e * ((int64_t{el[1]} + e - 1) / e);
  if (total > std::numeric_limits<int>::max()) {
    errormsg("Error, the composition gives more atoms than a random structure can hold.");
    stopprogram("Please check your composition. Stopping.");
  }
  c.totatoms = static_cast<int>(total);

  const float volume = m.cell[static_cast<size_t>(m.ncellpar)];
  const float pervolume = c.totatoms > 0 ? volume / static_cast<float>(c.totatoms) : volume;
  if (pervolume / 1.767146f < 3.0f) {  // 1.767146 A^3: a sphere of radius 0.75 A
    errormsg(fortranformat("(a,f8.3,a)", {"Warning, the volume per atom according to the composition is ", pervolume, "."}));
    errormsg(fortranformat("(a,f6.3,a)",
                           {"This is too small, I won't be able to make a random structure with minimal atom-atom distance ",
                            mindistance, "."}));
    stopprogram("Please check your composition and/or cell dimensions. Stopping.");
  }

  const int32_t seed = m.randstructureseed != 0 ? m.randstructureseed : getseedfromtime();
  logline(fortranformat("(a,i12)", {"Random seed for random structure:", seed}));
  my_srand(seed);

  // B / 8 pi^2 as the tensor of the cell, the same for every image
  const std::array<float, 6> u = isotropicu(m.bisohm / 78.95684f);
  c.atoms.resize(static_cast<size_t>(c.totatoms));
  int next = 0;
  for (int el = 0; el < c.elnr; ++el) {
    const int count = c.compos[static_cast<size_t>(el)][1];
    if (count <= 0) continue;
    const int groups = (count + e - 1) / e;
    for (int g = 0; g < groups; ++g) {
      const bool partial = g == count / e;
      const float occupancy = partial ? static_cast<float>(count % e) / static_cast<float>(e) : 1.0f;
      for (int attempt = 0;; ++attempt) {
        if (attempt == maxattempts)
          stopprogram("Error, no place found for a random atom after " + std::to_string(maxattempts) +
                      " attempts (random seed " + std::to_string(seed) +
                      "). Please check your composition and/or cell dimensions. Stopping.");
        const float x[3] = {my_rand(), my_rand(), my_rand()};
        for (int v = 0; v < e; ++v) {
          const SymOp& op = m.smop[static_cast<size_t>(v)];
          ModelAtom& a = c.atoms[static_cast<size_t>(next + v)];
          for (int i = 0; i < 3; ++i) {
            float xi = op.t[static_cast<size_t>(i)];
            for (int j = 0; j < 3; ++j) xi += static_cast<float>(op.at(i, j)) * x[j];
            a.x[static_cast<size_t>(i)] = xi;
          }
          a.u = u;
          a.occupancy = occupancy;
          a.compindex = el + 1;
          a.elnumber = c.compos[static_cast<size_t>(el)][0];
        }
        // the last image against everything before it: the earlier groups
        // are closed under the operations, so one image stands for all
        const int last = next + e - 1;
        if (last == 0 || keepsdistance(c.atoms, last)) break;
      }
      next += e;
    }
  }
  c.strsymmetry = flag;
}

void generaterandomstructure() {
  QxModule& m = qx_module;
  QxComposition& c = qx_composition;
  randomstructure(1);
  framedlabel(2, "Atomic coordinates of the generated random structure:");
  for (const ModelAtom& a : c.atoms) {
    std::string symbol(elsmb[static_cast<size_t>(a.elnumber - 1)]);
    symbol.resize(2, ' ');
    logline(fortranformat("(a,3f12.6)", {symbol, a.x[0], a.x[1], a.x[2]}));
  }
  logline("");
  c.strsymmetry = 0;  // the atoms already fill the cell

  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int e = m.startf; e <= m.endf; ++e) {
    ReflectionEntry& r = m.refl[static_cast<size_t>(e)];
    const std::complex<float> f = structurefactor(r.indices);
    r.obsamp = std::abs(f);
    m.sf[static_cast<size_t>(r.position)] = f.real();
    m.sf[static_cast<size_t>(r.position) + 1] = -f.imag();
  }
  fft(m.sf2rho);

  m.refrho.assign(m.rho.begin(), m.rho.begin() + m.nvoxtot);
  m.nvoxref = m.nvox;
  m.refrhotype = rhotype::internal;
}

}  // namespace qx
