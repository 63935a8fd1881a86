// The metric of the crystal: direct and reciprocal metric tensors of the
// cell and of superspace, the cell volume and the reciprocal cell, computed
// from cell, rdim, sdim and qvec of qx_module, into g, gi, gs, gsi, rcell
// and the last element of cell.
#pragma once

namespace qx {

// Computed once per job; metricdone is set when the whole metric is. A cell
// or q-vectors that span no volume are reported and set flag to 100, so that
// the job stops at the end of its input pass; the quantities after the
// failing step stay unset and metricdone stays 0.
void allfromcell(int& flag);

}  // namespace qx
