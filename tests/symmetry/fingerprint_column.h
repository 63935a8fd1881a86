// The fingerprint column of the settings table as our own code computes it:
// each row's group built from its Hall symbol, moved to its privileged
// origin and coded. Shared by the program that wrote
// solver/symmetry/sg_fingerprint_data.cpp and the tests.
#pragma once
#include <string>
#include <utility>

#include "symmetry/hall_symbol.h"
#include "symmetry/privileged_origin.h"
#include "symmetry/sg_fingerprint.h"
#include "symmetry/sg_table.h"

namespace qxtest {

// The group of a Hall symbol.
struct HallGroup {
  qx::RMatrix centers;
  qx::SymOpList ops;
  qx::RVector origin;
};

inline HallGroup hallgroup(std::string hall) {
  HallGroup g;
  int ncenter = 0, nops = 0;
  qx::sgfromhall(hall, ncenter, g.centers, nops, g.ops);
  return g;
}

// The full fingerprint text (code, blank, origin) of a group at its
// privileged origin; the group is left there.
inline std::string privilegedfingerprint(HallGroup& g) {
  qx::privilegedorigin(g.ops, g.centers, g.origin);
  std::string text;
  qx::sgfp(g.ops, g.centers, g.origin, text);
  return text;
}

// The same for the group of a Hall symbol.
inline std::string hallfingerprint(std::string hall) {
  HallGroup g = hallgroup(std::move(hall));
  return privilegedfingerprint(g);
}

// The full fingerprint text of row i (0-based).
inline std::string rowfingerprint(int i) { return hallfingerprint(std::string(qx::sglist[i].hallsymbol)); }

// The code the column holds for row i: the code the table itself stores
// for a row (P213 and I213), otherwise the computed code without its
// origin part. The test of the column checks that the two agree.
inline std::string columncode(int i, const std::string& text) {
  if (!qx::sglist[i].fingerprint.empty()) return std::string(qx::sglist[i].fingerprint);
  return text.substr(0, text.find(' '));
}

}  // namespace qxtest
