// Words and numbers of a data line (reflection lines, operation components,
// centering vectors): blank-separated words taken off a string_view, and
// integers and reals read with the syntax of a Fortran list read, through
// std::from_chars so that a million reflection lines read in seconds.
#pragma once
#include <string_view>

namespace qx {

// Takes the next word, separated by blanks or TABs, off the front of rest;
// an empty result when rest holds no more words.
std::string_view nextword(std::string_view& rest);

// An optional sign and digits.
bool readint(std::string_view word, int& value);
// An optional sign, digits with an optional decimal point, an optional
// exponent (E or D and an optionally signed integer).
bool readreal(std::string_view word, float& value);

}  // namespace qx
