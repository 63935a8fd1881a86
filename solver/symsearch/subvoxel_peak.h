// Position and height of a maximum of the map in rho to a fraction of a
// voxel: a box of 7 voxels along each axis, interpolated by cubic splines
// one axis after the other, and damped Newton steps to the point where the
// interpolated gradient vanishes. Reads rho and nvox, fills srho of
// qx_module. Positions are voxel coordinates (0-based grid indices).
#pragma once
#include <cstddef>
#include <vector>

#include "symmetry/matrices.h"

namespace qx {

inline constexpr int peakbox = 7;           // voxels per axis of the box
inline constexpr float nopeak = -1e30f;     // position and height of a failed search

// Voxels of the box in n dimensions, peakbox^n.
size_t peakboxsize(int n);

// Refined position fpos and height of the maximum near the grid point
// ipos; on failure every component of fpos and the height are nopeak.
void getpeak(const IVector& ipos, RVector& fpos, float& height);

// Damped Newton search from x for the stationary point of the interpolated
// map within one voxel; x is replaced by the last position reached.
bool cprefine(RVector& x);

// First voxel of the box whose middle voxel is x rounded (a half rounded up).
IVector boxstart(const RVector& x);

// Fills srho with the box from start, axis order[0] fastest; voxels outside
// the grid are taken periodically.
void fillrhocut(const IVector& order, const IVector& start);

// Value, or the mixed derivative of the orders deriv (0, 1 or 2 per axis),
// at x of the spline interpolant of box (m^n values from start, laid out
// with axis order[0] fastest). ya and y2 are work vectors of m values.
double rhoatpoint(int n, int m, const IVector& deriv, const IVector& order, const RVector& x,
                  const IVector& start, const std::vector<float>& box, std::vector<double>& ya,
                  std::vector<double>& y2);

// Second derivatives y2 of the natural cubic spline through (xa, ya).
void spline(const std::vector<double>& xa, const std::vector<double>& ya, int n,
            std::vector<double>& y2);

// Value r[0], first r[1] and second derivative r[2] at x of the spline on
// abscissae one unit apart.
void splint(const std::vector<double>& xa, const std::vector<double>& ya,
            const std::vector<double>& y2, int n, double x, double r[3]);

}  // namespace qx
