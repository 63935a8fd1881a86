#include "symsearch/symmetry_derivation.h"

#include <new>

#include "data/grids.h"
#include "data/working_scale.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"
#include "symsearch/derive_centering.h"
#include "symsearch/derive_group.h"
#include "symsearch/derive_operations.h"
#include "symsearch/lattice_test.h"
#include "symsearch/search_report.h"
#include "symsearch/subvoxel_peak.h"

namespace qx {

void derivesymmetry() {
  auto& m = qx_module;
  const WorkingScale scale;
  // A density that is flat or constant along some direction repeats under
  // a continuous set of translations: it shows no lattice, and every
  // operation that keeps that direction would fit it. Nor does one that
  // repeats under more translations than any super-cell the search takes.
  const std::string_view nolattice = findcenteringvectors();

  try {
    m.srho.assign(peakboxsize(m.sdim), 0.0f);
  } catch (const std::bad_alloc&) {
    stopprogram("Error allocating arrays P,HP, IR and RIR!");
  }
  prepareforsym(candidatelattice);

  Candidates candidates;
  if (nolattice.empty()) {
    candidates = enumeratecandidates();
    removeshifted(candidates);
    rankcandidates(candidates);
    memrefl2sf();
    reportcandidates(candidates);
  } else {
    memrefl2sf();
    reportline(nolattice);
  }

  SymOpList group = placeorigin(closegroup(candidates));
  identifyandreport(group);

  // the work space lives for one derivation
  qx_symsearch = QxSymSearch{};
  m.srho.clear();
}

}  // namespace qx
