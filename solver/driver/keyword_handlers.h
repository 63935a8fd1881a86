// Handlers of the keywords of the input file, one function per keyword (or
// per family of keywords), registered in the rows of keyword_table.cpp.
// Each has the signature of KeywordHandler (input_module.h).
#pragma once

namespace qx {

}  // namespace qx
