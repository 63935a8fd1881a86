// The reference, model and envelope densities of a job (refrho, modelrho,
// envrho of qx_module), each read once from its file on the file's own
// grid, or, for a model of a special kind, made on the current grid.
// Reads the file names and format words, terminal, nvox, nvoxtot.
#pragma once

namespace qx {

// Reads or makes the three densities as their format words ask: "none"
// nothing, "internal" (reference of the random-structure test) nothing,
// model "patterson" / "supminfunction" the Patterson start, model "random"
// an array the engine fills.
void readandfillotherdensities();

}  // namespace qx
