// Text tools shared by every reader of the solver: words of a line (blank or
// TAB separated, or enclosed in double quotes), strict integer and real
// parsers, yes/no, lower case, comments, the lines of an input file and of
// other text files, and character classes.
//
// Lines are at most 256 characters, words at most 132. The parsers report
// through an integer flag: 0 success, 100 (flagmissing) a missing word or a
// value that is not allowed, flagbadnumber a word that is no number. Texts
// are plain std::strings without padding. Everything works on its
// arguments only.
#pragma once
#include <istream>
#include <span>
#include <string>
#include <string_view>

namespace qx {

inline constexpr int maxlinelength = 256;
inline constexpr int maxwordlength = 132;
inline constexpr int flagmissing = 100;
inline constexpr int flagbadnumber = 1;

// The first word of buffer: a run of characters up to the next blank or
// TAB, or, when it starts with a double quote, up to the closing quote (the
// quotes are not part of the word; an unclosed quote gives an empty word).
// remove != 0 takes the word and the separator after it off the buffer.
// In every case the buffer is left-adjusted afterwards.
std::string firstword(std::string& buffer, int remove);

// One word read as an integer (an optional sign and digits) or a real (an
// optional sign, digits with an optional decimal point, an optional
// exponent E or D); false, the value unchanged, when it is no number, has
// trailing characters or is out of range.
bool parseint(std::string_view word, int& value);
bool parsereal(std::string_view word, float& value);

// Takes the first word off buffer and reads it: oneint as an optional sign
// and digits; onereal as an optional sign, digits with an optional decimal
// point and an optional exponent (E or D, optionally signed digits). No
// word: flag 100, value unchanged. Not a number, trailing characters, inf,
// nan or a value out of range: flag flagbadnumber, value unchanged.
void oneint(std::string& buffer, int& value, int& flag);
void onereal(std::string& buffer, float& value, int& flag);

// Takes values.size() words off buffer and reads them like oneint/onereal.
// All words are read; the flag is nonzero when any fails. Too few words:
// "Error - not enough numbers in the list of integers." (or "... reals."),
// "Expected n, found m" and flag 100; the values read so far stay.
void arrayint(std::string& buffer, std::span<int> values, int& flag);
void arrayreal(std::string& buffer, std::span<float> values, int& flag);

// First word (not taken off) "yes": value 1; "no": value 0; anything else,
// an empty word too: flag 100 and the value unchanged.
void yesno(std::string& buffer, int& value, int& flag);

// A-Z turned into a-z, every other character unchanged.
std::string tolow(std::string_view text);

// Cuts line at its first '#' or '!' (quotes do not protect them).
void delcomments(std::string& line);

// The next line of an input file holding more than blanks and comments:
// cut to 256 characters, one trailing CR dropped, TABs turned into blanks,
// the comment cut. status 0: a line was read; negative: end of the file;
// positive: read error.
void nextline(std::istream& in, std::string& line, int& status);

// The next non-blank line of another text file (the external reflection
// file), cut to 256 characters and without a trailing CR; TABs and comments
// are kept.
void nextlineextern(std::string& line, int& status, std::istream& channel);

// flag 0 when every character of text belongs to the class, 100 at the
// first one that does not; an empty text leaves flag unchanged. Classes:
// 1 operation (blank TAB x digits . / + -), 2 centering vector (blank TAB
// digits . / + -), 3 plain numbers (blank TAB digits . + -), 4 reflection
// line (blank digits . + - ?), 5 digits, 6 binary code word (0 1).
void checkallowedchars(std::string_view text, int charclass, int& flag);

// Blanks (and nothing else) removed from the end.
std::string_view trimright(std::string_view text);

}  // namespace qx
