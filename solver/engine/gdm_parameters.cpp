#include "engine/gdm_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// The scheme names are compared as the 20-character method word of a run.
constexpr size_t methodwidth = 20;

constexpr float eps = 1e-5f;

// A branch of the cycle with this weight (g1, g2) runs its real-space step
// with coefficient g (g3, g5) unless the weight is 0 or g is -1.
bool realspacestep(float weight, float g) { return std::abs(weight) > eps && std::abs(g + 1.0f) > eps; }

// Rows g1..g6 of the named schemes.
using Coefficients = std::array<float, 6>;

bool namedscheme(std::string_view word, Coefficients& g) {
  const float g4cf = qx_module.fdeltaf != 0 ? 1.0f : 0.0f;  // F + deltaF restores with F_obs + deltaF
  if (word == perform::cf) g = {1, 0, 1, g4cf, 0, 0};
  else if (word == perform::aar) g = {0.5f, 0, 1, 1, 0, 0};
  else if (word == perform::dm || word == perform::workcode) g = {1, -1, 1, 0, 0, -1};
  else if (word == perform::lde) g = {1, 0, 0, 0, 0, 0};
  else return false;
  return true;
}

// "general": six reals in free format (blanks or commas between them),
// typed in the order g1, g4, g3, g2, g5, g6.
bool generalscheme(std::string rest, Coefficients& g) {
  constexpr std::array<int, 6> slot = {0, 3, 2, 1, 4, 5};
  std::replace(rest.begin(), rest.end(), ',', ' ');
  Coefficients typed{};
  for (float& v : typed)
    if (!parsereal(firstword(rest, 1), v)) return false;
  for (size_t i = 0; i < typed.size(); ++i) g[static_cast<size_t>(slot[i])] = typed[i];
  return true;
}

}  // namespace

bool schemehasrealspace(const std::array<float, 8>& p) {
  return realspacestep(p[0], p[2]) || realspacestep(p[1], p[4]);
}

bool schemeflips(const std::array<float, 8>& p) {
  // g = 0 only zeroes the weak voxels
  auto flips = [](float weight, float g) { return realspacestep(weight, g) && std::abs(g) > eps; };
  return flips(p[0], p[2]) || flips(p[1], p[4]);
}

void setgdmpar(std::string_view line) {
  std::array<float, 8>& p = qx_module.gdmpar;
  std::string rest(line);
  const std::string word = firstword(rest, 1).substr(0, methodwidth);
  Coefficients g{};
  if (namedscheme(word, g) || (word == perform::general && generalscheme(rest, g)))
    for (size_t i = 0; i < g.size(); ++i) p[i] = g[i];
  const float keepsold = std::abs(p[1]) > eps || std::abs(p[0] + p[1] - 1.0f) > eps ? 1.0f : 0.0f;
  p[6] = keepsold;
  p[7] = keepsold;
}

}  // namespace qx
