// Handlers of the keywords of the input file, one function per keyword (or
// per family of keywords), registered in the rows of keyword_table.cpp.
// Each has the signature of KeywordHandler (input_module.h).
#pragma once
#include "driver/keywords_densmod.h"
#include "driver/keywords_method.h"
#include "driver/keywords_run.h"

// cell, symmetry and modulation; reflections
#include "driver/keywords_cell_symmetry.h"
#include "driver/keywords_reflections.h"
