// Small services of the operating system: the kind of line end of the
// system, a wait, and the flushing of every output stream. testsystem
// writes systemflag of qx_module; plivc flushes the log and the
// detailed-phases file of qx_module with the screen. (The size of a file is
// filesize of the density files.)
#pragma once

namespace qx {

// The solver starts its outside programs without a shell, so no command
// form is chosen: systemflag is 1 (lines end in LF) on this system.
void testsystem();

// Returns after the given milliseconds (at once for 0 or less), sleeping.
void wait(int milliseconds);

// Flushes the screen, the log, the detailed-phases file and every C stream,
// so that a progress line reaches the screen or a pipe at once.
void plivc();

}  // namespace qx
