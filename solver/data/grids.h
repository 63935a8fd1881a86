// Layout of the density grid rho and the half-complex structure-factor grid
// sf: the sizes derived from a voxel division, voxel offsets, sf positions of
// reflection indices with the Friedel rule, and the copies between sf and
// the reflection lists. Reads nvox, nvoxsf, dimstep, dimstepsf of qx_module;
// the copies read and write sf, refl and memrefl.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qx {

struct ReflectionEntry;

// Sizes that follow from a voxel division n: the half-complex dimensions
// (first axis n_1/2 + 1), the strides of the density and of the complex grid,
// and the totals. Stops the job when n is not positive or when a position
// would leave the 32-bit range.
struct GridLayout {
  std::vector<int> nsf;
  std::vector<int> step;
  std::vector<int> stepsf;
  int64_t ntot = 0;
  int64_t ntotsf = 0;
};
GridLayout nvoxrelatedarrays(std::span<const int> n);

// The stop of a job whose density (named by which, such as "the density of
// cycle 5") holds values beyond single precision, NaN or infinite: huge
// amplitudes, or a factor of the job that blows them up.
[[noreturn]] void nonfinitedensity(const std::string& which);
// Whether every value of the density is a finite number.
bool finitedensity(std::span<const float> density);
// The same stop when any value of the density is not finite.
void checkfinitedensity(std::span<const float> density, const std::string& which);
// Whether A, B and the amplitude of the entries first..last of the list are
// finite numbers (a structure factor of a map in other units may lie beyond
// single precision).
bool finitestructurefactors(const std::vector<ReflectionEntry>& list, int first, int last);

// Makes n the current division: nvox and the descriptors nvoxsf, dimstep,
// dimstepsf, nvoxtot and nvoxtotsf of qx_module, computed together.
void setvoxeldivision(std::span<const int> n);

// Offset in rho of the voxel x (each x_i taken modulo nvox_i), and back.
int arraylocation(std::span<const int> x);
void coordinates(int offset, std::span<int> x);

// sf position (index of the real part) of the indices h, with friedel = -1
// when the position is that of the stored mate -h.
struct SfLocation {
  int position = 0;
  int friedel = 1;
};
SfLocation arraylocationsf(std::span<const int> h);
// The same on a grid given by its division n, first half-dimension m and
// complex strides s.
SfLocation arraylocationsfgen(std::span<const int> h, std::span<const int> n, int m,
                              std::span<const int> s);

// Grid coordinates of an sf position, uncentred (0 <= c_i < nvoxsf_i).
void coordinatessf(int position, std::span<int> c);
void coordinatessfgen(int position, std::span<const int> s, std::span<int> c);

// Copies between sf and the reflection lists (current A, B and amplitude).
void sf2memrefl();
void memrefl2sf();
void sf2refl();

// Whether the sf position p of the indices h is independent: every position
// with h_1 != 0, and one of each Friedel pair of the plane h_1 = 0.
bool indepsfpos(std::span<const int> h, int p);

}  // namespace qx
