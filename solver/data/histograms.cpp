#include "data/histograms.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/atomic_model.h"
#include "data/cif_reader.h"
#include "data/fft_plans.h"
#include "data/random_structure.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

void loghistogram() {
  const QxModule& m = qx_module;
  logline(" Class nr   class position    histogram value");
  for (int i = 0; i <= m.hmclasses; ++i) {
    const HistogramClass& h = m.hmgramm[static_cast<size_t>(i)];
    logline(fortranformat("(i6,2f17.5)", {i, h.fraction, h.target / m.capvx}));
  }
}

}  // namespace

void generatehistogram() {
  QxModule& m = qx_module;
  QxComposition& c = qx_composition;
  if (m.hmclasses == -10) {
    randomstructure(0);
    sffromstructure();
    fft(m.sf2rho);
    makehistogramfromrho();
    if (m.expandedlog != 0) {
      framedlabel(2, "Histogram generated from composition:");
      loghistogram();
    }
  } else if (m.hmclasses == -20) {
    structuredensity(m.modelstrfile);
    makehistogramfromrho();
    if (m.expandedlog != 0) {
      framedlabel(2, "Histogram generated from used-supplied structure");
      logline(" Structure file: " + std::string(trimright(m.modelstrfile)));
      loghistogram();
    }
  } else {
    stopprogram("Unforeseen error: HMClasses has unknown value. Please inform the author.");
  }
  c.atoms.clear();
  c.totatoms = 0;
}

void makehistogramfromrho() {
  QxModule& m = qx_module;
  const int64_t n = m.nvoxtot;
  auto rho = m.rho.begin();
  std::sort(rho, rho + n);
  const float step = (rho[n - 1] - rho[0]) / 200.0f;
  const double maxspan = 0.02 * static_cast<double>(n - 1);

  // Boundaries from the top down: a class ends where the density has fallen
  // by more than step below its top value or spans more than 2 % of the
  // voxels, but never holds fewer than 100.
  std::vector<int64_t> bounds;
  int64_t t = n - 1;
  while (t - 100 >= 0) {
    const float v = rho[t];
    int64_t found = -1;
    for (int64_t k = t - 100; k >= 0; --k)
      if (std::fabs(v - rho[k]) > step || static_cast<double>(t - k) > maxspan) {
        found = k;
        break;
      }
    if (found < 0) break;
    bounds.push_back(found);
    t = found;
  }

  // The last boundary is dropped: the voxels below it join the class above.
  const int classes = static_cast<int>(bounds.size());
  m.hmclasses = classes;
  m.hmgramm.assign(static_cast<size_t>(classes) + 1, HistogramClass{});
  m.hmgramm[static_cast<size_t>(classes)] = {1.0f, 0.0f, rho[n - 1]};
  for (int j = 1; j <= classes - 1; ++j) {
    const int64_t b = bounds[static_cast<size_t>(j - 1)];
    m.hmgramm[static_cast<size_t>(classes - j)] = {static_cast<float>(b) / static_cast<float>(n - 1), 0.0f, rho[b]};
  }
  m.hmgramm[0] = {0.0f, 0.0f, rho[0]};
}

void getcurrenthistogram() {
  QxModule& m = qx_module;
  const int64_t n = m.nvoxtot;
  const int k = m.hmclasses;
  // a table without classes, or smaller than its count, has nothing to fill
  if (k < 1 || m.hmgramm.size() < static_cast<size_t>(k) + 1 || n < 1) return;
  // the selection works on a copy in sf, so rho stays as it is
  auto work = m.sf.begin();
  std::copy(m.rho.begin(), m.rho.begin() + n, work);
  const auto [lo, hi] = std::minmax_element(work, work + n);
  m.hmgramm[0].current = *lo;
  m.hmgramm[static_cast<size_t>(k)].current = *hi;
  for (int cl = 1; cl <= k - 1; ++cl) {
    HistogramClass& h = m.hmgramm[static_cast<size_t>(cl)];
    // nint((N - 1) fraction) + 1 is the 1-based place; fractions read from
    // the input are kept inside the grid
    const int64_t place = std::clamp<int64_t>(std::lround(static_cast<float>(n - 1) * h.fraction), 0, n - 1);
    std::nth_element(work, work + place, work + n);
    h.current = work[place];
  }
}

}  // namespace qx
