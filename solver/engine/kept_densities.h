// The densities kept over the runs of a job: the choice of the best runs by
// a figure of merit, the names of their files and the table of the kept
// densities; a run whose delta lay outside its density is never kept.
// Reads repeatmode, nbestrho, saverhofom, currhoprops, deltaoutside,
// outrhofile, outrhonr, refrhotype and terminal; writes bestrhoprops,
// nsavedrho, keptslot (keptrhofile sized for the slots) and currhofile of
// qx_module.
#pragma once
#include <string>

#include "driver/state/qx_module.h"

namespace qx {

// Figure of merit of a run by saverhofom; smaller is better.
float bestfom(const RhoProps& props);

// One row of the table of kept densities, to the log and (with terminal) the
// screen; slot 0 leaves out the slot column.
void writebestrholine(const RhoProps& props, int slot);

// Number of decimal digits of the slot numbers when n densities are kept.
int densitydigits(int n);

// Name of a saved density: rhoprefix, the slot (1-based) in exactly digits
// digits with leading zeros, "_", then the output file name; an output
// name with a folder keeps it ("out/best03_x.xplor").
std::string saveddensityname(int slot, int digits, const std::string& outname);

}  // namespace qx
