#include "symsearch/symmetry_step.h"

#include <cstdint>
#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/resample.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/services/viewer_link.h"
#include "driver/state/qx_module.h"
#include "symmetry/generators.h"
#include "symsearch/alignment.h"
#include "symsearch/origin_location.h"
#include "symsearch/origin_shift.h"
#include "symsearch/search_report.h"
#include "symsearch/symmetry_derivation.h"

namespace qx {

namespace {

// A heading in the log and its line on the screen.
void stepheading(const std::string& log, const std::string& screen) {
  framedlabel(1, log);
  screenline(screen);
}

// A derived group that is adopted needs a fine grid whose divisions its
// translations fit.
void adaptgrid() {
  auto& m = qx_module;
  // the summed density stays on the division it was made on
  if (m.nvoxsum.empty()) m.nvoxsum = m.nvoxfine;
  getautovoxels(m.nvoxfine, m.finegridresolution, m.fineshannonfactor);
  if (m.nvoxfine == m.nvox) return;
  changegrid(m.nvoxfine);
  logline("Current voxel spacing is incompatible with the derived symmetry.");
  // one i6 field per dimension, whatever the dimension
  const std::string voxform = "(a," + fortranformat("(i2)", {m.sdim}) + "i6,a,i10)";
  std::vector<FortranValue> values{"Resampling to new voxel spacing:     "};
  values.insert(values.end(), m.nvox.begin(), m.nvox.end());
  values.emplace_back("   Total:");
  values.emplace_back(static_cast<long long>(m.nvoxtot));
  logline(fortranformat(voxform, values));
}

}  // namespace

void handlesymmetry() {
  auto& m = qx_module;

  if (m.refrhotype != rhotype::none)
    matchreference(referencedensity, alignandreport);
  else if (m.wantsumrho != SumMode::none && m.nsummed > 0)
    matchreference(summeddensity, alignandreport);

  if (m.derivesym != derivesym::no) {
    framedlabel(1, "Checking the density for symmetry");
    screenline("");
    screenline("Checking the density for symmetry:");
    screenline("");
    derivesymmetry();
    if (m.derivesym == derivesym::use && m.autofinevoxels != 0) adaptgrid();
  }

  if (m.searchsym != 0 || m.averagesym != 0) {
    if (m.searchsym != 0)
      stepheading("Search for the origin of the space group", "Searching for the origin of the space group:");
    else
      stepheading("Averaging the density over symmetry", "Averaging the density over symmetry:");
    locatesymmetrypatt(groupgenerators, m.averagesym, fullreport);
  }

  if (m.ntestsym > 0) {
    stepheading("Testing for presence of the test symmetry operations",
                "Testing for presence of the test symetry operations:");
    locatesymmetrypatt(testoperations, shiftonly, fullreport);
  }

  // the backward transform destroys sf, so it is filled from the list first
  memrefl2sf();
  fft(m.sf2rho);
  if (m.viewprogress != ProgressViewer::none) writeforviewer();
}

}  // namespace qx
