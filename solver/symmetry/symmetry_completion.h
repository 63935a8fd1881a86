// Completion of the job's space group: the typed or symbol-built operations
// are combined with every centering vector, checked (duplicates, metric,
// voxel grid, closure) and flagged. Reads and writes smop, nsym, nsymprim,
// center, ncenter, centro, sgprops, survivetwin and the generators of
// qx_module; reads gs, gsi, nvox, twinop, ntwin.
#pragma once

namespace qx {

// Completes and checks the group; err becomes 100 at the first stage that
// fails (after reporting every failure of that stage), and nothing after
// that stage is done.
void completesymmetry(int& err);

// centro and sgprops of the current group.
void fillsgprops();

}  // namespace qx
