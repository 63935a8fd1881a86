#include "symsearch/alignment.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/resample.h"
#include "data/working_scale.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/origin_shift.h"
#include "symsearch/search_report.h"
#include "symsearch/shift_refinement.h"

namespace qx {

namespace {

// The other density on the current division: resampled once when it lies
// on another one, and kept so.
FftArray& otherdensity(int which) {
  auto& m = qx_module;
  FftArray* density = &m.refrho;
  std::vector<int>* division = &m.nvoxref;
  if (which == envelopedensity) {
    density = &m.envrho;
    division = &m.nvoxenv;
  } else if (which == summeddensity) {
    // the sum is made on the fine division
    if (m.nvoxsum.empty()) m.nvoxsum = m.nvoxfine;
    density = &m.sumrho;
    division = &m.nvoxsum;
  }
  int64_t size = 1;
  for (int d : *division) size *= d;
  if (division->size() != m.nvox.size() || static_cast<int64_t>(density->size()) != size)
    stopprogram("Error, the density to align with does not match its voxel division. Internal error of "
                "the program, please contact author.");
  if (*division != m.nvox) {
    resampledensity(*division, m.nvox, *density);
    *division = m.nvox;
  }
  return *density;
}

// The other density into rho and its transform into sf, at the working
// scale of its own values: only where it lies and its phases count, and a
// map in other units would leave single precision in its transform.
void transformother(int which) {
  auto& m = qx_module;
  const FftArray& other = otherdensity(which);
  std::copy(other.begin(), other.end(), m.rho.begin());  // the plans stay bound to rho
  toworkingscale(std::span<float>(m.rho.data(), other.size()));
  fft(m.rho2sf);
}

}  // namespace

void matchreference(int which, int mode) {
  auto& m = qx_module;
  const int n = m.sdim;
  const WorkingScale scale;
  // the limits are given in the job's amplitudes
  const double low = m.intformatchlow * scale.factor(), high = m.intformatchhigh * scale.factor();

  // The density itself and, without a centre of symmetry, its inverse
  // image (op -1) are tried.
  const int tries = m.centro == 0 ? 2 : 1;
  float best = 0.0f;
  int64_t bestvoxel = -1;
  int bestop = 1;
  for (int k = 0, op = 1; k < tries; ++k, op -= 2) {
    transformother(which);
    for (int j = 0; j < m.mtotalf; ++j) {
      const auto& r = m.memrefl[j];
      if (r.obsamp < low || r.obsamp > high) {
        m.sf[r.position] = 0.0f;
        m.sf[r.position + 1] = 0.0f;
      }
    }
    genpatterson(op);
    for (int64_t v = 0; v < m.nvoxtot; ++v)
      if (m.rho[v] > best) {
        best = m.rho[v];
        bestvoxel = v;
        bestop = op;
      }
  }

  // No positive correlation anywhere: the density stays where it is.
  RVector s(n, 0.0f);
  if (bestvoxel >= 0) {
    std::vector<int> c(n);
    coordinates(static_cast<int>(bestvoxel), c);
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(c[i]) / m.nvox[i];
  }
  transformother(which);  // now without amplitude limits

  float agreement = 0.0f;
  if (mode != alignonly) {
    const int sel = bestop == 1 ? identityimage : invertedimage;
    bool ok = true;
    if (mode == alignandreport && m.intformatchlow < 0.00001f && m.intformatchhigh > 1e29f) {
      ok = refineorigpos(s, identityorder(n), sel);
    }
    agreement = coincidencers(sel, s);
    if (mode == alignandreport && !ok) {
      logline("Warning, a problem occured in the refinement of the shift between the current and reference "
              "density.");
      logline("The refined position might be unrieliable.");
    }
  }

  if (bestop == -1)
    for (int j = m.mstartf; j <= m.mendf; ++j) m.memrefl[j].currb = -m.memrefl[j].currb;

  if (mode == alignandreport) {
    reportline(fortranformat("(a,f7.2,a)",
                             {"The density was aligned with the reference file, agreement ", agreement, "%."}));
    reportline("Shift: " + coordtext(s, "f9.5"));
    reportline("");
  } else if (mode == alignandmeasure) {
    m.twodenmatch = agreement;
    m.twodenshift = s;
  }
  if (mode != alignonly) m.currhoprops.refmatch = agreement;

  memrefl2sf();
  shiftoraverage(s, shiftonly);
}

}  // namespace qx
