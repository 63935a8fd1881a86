// qx_symsearch: the work space shared by the symmetry searches of a density
// (origin location and derivation of the space group). It is valid during
// one search: the search sizes what it needs at its start and clears the
// record at its end; nothing in it carries over between searches.
#pragma once
#include "driver/base/matrix.h"

namespace qx {

struct QxSymSearch {
  // origin least squares: the 2^sdim corners of the unit cell (columns, first
  // component fastest), (I - R) times them, I - R as integers and as reals,
  // and the range of each row of hp
  IMatrix p;
  IMatrix hp;
  IMatrix ir;
  RMatrix rir;
  IVector mind;
  IVector maxd;

  // smallest lattice step per dimension of the centered lattice searched
  RVector stepd;

  // candidate centering vectors of a derivation (columns, the zero vector
  // first) and the smallest multiplier that makes each component integral
  RMatrix guesscen;
  IMatrix guesscenmult;
  int nguesscen = 0;
};

extern QxSymSearch qx_symsearch;

}  // namespace qx
