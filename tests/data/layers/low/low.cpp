#include "low/low.h"
// The lower layer reaching up: the one error of this tree.
#include "high/high.h"
