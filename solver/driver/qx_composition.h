// qx_composition: chemical composition of the cell, form-factor table,
// atoms of model structures and Wilson-plot results.
#pragma once
#include <string>
#include <vector>

namespace qx {

struct QxComposition {
};

extern QxComposition qx_composition;

}  // namespace qx
