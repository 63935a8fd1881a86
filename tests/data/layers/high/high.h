// A header of the upper layer, which may use the lower one.
#pragma once
#include "low/low.h"
