// Words of a data line (reflection lines, operation components, centering
// vectors), taken off a string_view without copying, so that a million
// reflection lines read in seconds. Quotes have no meaning here; the words
// are read with parseint and parsereal (value_parsers.h).
#pragma once
#include <string_view>

namespace qx {

// Takes the next word, separated by blanks or TABs, off the front of rest;
// an empty result when rest holds no more words.
std::string_view nextword(std::string_view& rest);

}  // namespace qx
