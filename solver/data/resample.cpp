#include "data/resample.h"

#include <iostream>
#include <vector>

#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

void resampledensity(std::span<const int> oldn, std::span<const int> newn, FftArray& array) {
  const auto dim = oldn.size();
  const GridLayout gold = nvoxrelatedarrays(oldn);
  const GridLayout gnew = nvoxrelatedarrays(newn);
  const int fastfft = qx_module.fastfft;

  FftArray told, tnew;
  FftPlanRec forward, backward;
  try {
    told.assign(static_cast<std::size_t>(2 * gold.ntotsf), 0.0f);
    forward = makefftplan(oldn, array, told, 1, fastfft);
    fft(forward);
    forward = {};
    FftArray().swap(array);
    tnew.assign(static_cast<std::size_t>(2 * gnew.ntotsf), 0.0f);
    array.assign(static_cast<std::size_t>(gnew.ntot), 0.0f);
  } catch (const std::bad_alloc&) {
    stopprogram("Error allocating arrays for resampling of the density. Too little memory?");
  }
  backward = makefftplan(newn, array, tnew, -1, fastfft);
  std::fill(tnew.begin(), tnew.end(), 0.0f);

  std::vector<int> c(dim);
  for (int64_t k = 0; k < gold.ntotsf; ++k) {
    coordinatessfgen(static_cast<int>(2 * k), gold.stepsf, c);
    bool keep = true;
    for (size_t i = 0; i < dim; ++i) {
      // Centre the coordinate into an index (the first one is already
      // 0 .. oldn_1/2); a coefficient the new grid cannot hold as itself
      // and as its mate is dropped.
      if (i > 0 && c[i] > oldn[i] / 2) c[i] -= oldn[i];
      if (std::abs(c[i]) > (newn[i] - 1) / 2) {
        keep = false;
        break;
      }
    }
    if (!keep) continue;
    const int p = arraylocationsfgen(c, newn, gnew.nsf[0], gnew.stepsf).position;
    tnew[p] = told[2 * k];
    tnew[p + 1] = told[2 * k + 1];
  }
  FftArray().swap(told);
  fft(backward);
}

namespace {

// Index test of a grid change: a reflection list kept on the new grid must
// have every index inside the stored half (|h_i| <= (n_i - 1)/2, as the
// working set is built).
bool fitsgrid(const std::vector<int32_t>& h, std::span<const int> n) {
  for (size_t i = 0; i < h.size(); ++i)
    if (std::abs(h[i]) > (n[i] - 1) / 2) return false;
  return true;
}

}  // namespace

void changegrid(std::span<const int> newn) {
  auto& m = qx_module;
  const GridLayout g = nvoxrelatedarrays(newn);
  m.rho2sf = {};  // the plans of the old grid die with its arrays
  m.sf2rho = {};
  try {
    FftArray().swap(m.rho);
    m.rho.assign(static_cast<std::size_t>(g.ntot), 0.0f);
  } catch (const std::bad_alloc&) {
    stopprogram("Error allocating array Rho! Too little memory?");
  }
  try {
    FftArray().swap(m.sf);
    m.sf.assign(static_cast<std::size_t>(2 * g.ntotsf), 0.0f);
  } catch (const std::bad_alloc&) {
    stopprogram("Error reallocating array sf! Too little memory?");
  }
  setvoxeldivision(newn);
  m.capvx = m.cell.back() / static_cast<float>(m.nvoxtot);

  const char* toosmall = "Error, resampling to a grid that cannot hold all reflection indices! Stoping...";
  for (int j = 0; j < m.totalf; ++j) {
    auto& r = m.refl[j];
    if (!fitsgrid(r.indices, newn)) stopprogram(toosmall);
    const SfLocation loc = arraylocationsf(r.indices);
    r.position = loc.position * loc.friedel;
  }
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    auto& r = m.memrefl[j];
    if (!fitsgrid(r.indices, newn)) stopprogram(toosmall);
    const SfLocation loc = arraylocationsf(r.indices);
    r.position = loc.position;
    if (loc.friedel == -1) {
      // A working entry must lie in the stored half of the grid.
      for (int h : r.indices) std::cout << ' ' << h;
      std::cout << ' ' << loc.position << ' ' << loc.friedel;
      for (int n : m.nvoxsf) std::cout << ' ' << n;
      std::cout << '\n';
      stopprogram("Friedel must not be negative in ChangeGrid. Internal error of the program, please contact the author.");
    }
  }

  m.rho2sf = makefftplan(m.nvox, m.rho, m.sf, 1, m.fastfft);
  m.sf2rho = makefftplan(m.nvox, m.rho, m.sf, -1, m.fastfft);
  memrefl2sf();
  fft(m.sf2rho);
}

}  // namespace qx
