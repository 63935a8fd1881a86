// The phases a run has found, for the user: the table of the input
// reflections with their input and new structure factors in the log, and
// the full list of the phased working reflections in a file of its own.
// Both print B with its sign turned back (the lists hold conj F). Read
// refl, memrefl, sdim, ngroups, expandedlog and nvox of qx_module.
#pragma once
#include <string>

namespace qx {

// The log report after a run of an iteration scheme: with expandedlog the
// table of refl (number, indices, input A and B, new A and B, overlap group
// when there are groups), else a hint; an empty line after either.
void writerefl();

// The full list of memrefl into the named file, replacing it: F(000), then
// every other entry followed by its Friedel mate, each pair of the plane
// h_1 = 0 once; indices, A, B, amplitude and phase in degrees. A file that
// cannot be written is reported and the job goes on.
void writefullrefl(const std::string& name);

}  // namespace qx
