// Correlation maps of a density with its symmetry images or with another
// density, and the coincidence agreement of the phases with the phases that
// a symmetry operation (or a second density) demands, with its derivatives
// by the shift. Read memrefl, sf, smop, nsymprim, nvox and coinccode of
// qx_module; genpatterson writes sf and rho.
#pragma once
#include <vector>

#include "symmetry/matrices.h"

namespace qx {

// Selectors of the agreement: 0 every primitive operation but the identity;
// k > 0 operation k of smop (1-based); the identity against sf as it is
// (-1) or against the inverted image of the reflections (-2).
inline constexpr int allprimitive = 0;
inline constexpr int identityimage = -1;
inline constexpr int invertedimage = -2;

// The correlation map of the reflections with the values of sf: op > 0 the
// image under operation op of smop (1-based; op 1 with sf = memrefl is the
// Patterson map), op = -1 the product without conjugation (the correlation
// of the inverted image). sf holds the coefficients afterwards, rho the map.
void genpatterson(int op);

// The reflection terms of one agreement calculation, gathered once: what
// does not depend on the trial shift x. For each compared pair, the phase
// difference d = g.x + d0 in cycles, and the weight w^2.
class CoincidenceTerms {
 public:
  explicit CoincidenceTerms(int sel);
  // Agreement at x: 0 when every phase agrees, about 100 for random
  // phases, 100 when no reflection carries information.
  double value(const std::vector<double>& x) const;
  double value(const RVector& x) const { return value(std::vector<double>(x.begin(), x.end())); }
  int size() const { return static_cast<int>(d0_.size()); }

 private:
  int n_ = 0;              // components of a shift
  int formula_ = 1;        // coinccode
  std::vector<double> g_;  // n_ per term
  std::vector<double> d0_;
  std::vector<double> weight_;
};

// Agreement value of selector sel at the shift x.
float coincidencers(int sel, const RVector& x);

// Derivatives of the agreement by central differences with a step of a
// hundredth of a voxel: by component k, and by components k and l
// (0-based).
double deriv1(const CoincidenceTerms& terms, const std::vector<double>& x, int k);
double deriv2(const CoincidenceTerms& terms, const std::vector<double>& x, int k, int l);

}  // namespace qx
