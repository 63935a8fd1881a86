// Structure factors of small point-atom models in a space group, put into
// the run state the way the working reflection set holds them: F(000)
// first, then every reflection of a sphere of indices (first index >= 0,
// both mates of the plane h1 = 0), B stored negated, the grid and its
// standing plans set up.
#pragma once
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../data/grid_fixture.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/symmetry_tools.h"

namespace qxtest {

// Puts the group of a Hall symbol into smop (the primitive operations),
// nsymprim and the centering vectors.
inline void setgroup(std::string hall) {
  auto& m = qx::qx_module;
  int nops = 0;
  qx::sgfromhall(hall, m.ncenter, m.center, nops, m.smop);
  m.nsymprim = nops;
  m.nsym = nops * m.ncenter;
}

// Grid of division n and the list of reflections with |h| <= hmax, all
// amplitudes zero.
inline void setreflections(const std::vector<int>& n, int hmax) {
  auto& m = qx::qx_module;
  setgrid(n);
  qx::setuprhoandfft();
  m.memrefl.clear();
  m.memrefl.push_back(reflection({0, 0, 0}));
  for (int h = 0; h <= hmax; ++h)
    for (int k = -hmax; k <= hmax; ++k)
      for (int l = -hmax; l <= hmax; ++l) {
        if (h * h + k * k + l * l > hmax * hmax || (h == 0 && k == 0 && l == 0)) continue;
        m.memrefl.push_back(reflection({h, k, l}));
      }
  for (auto& r : m.memrefl) r.position = qx::arraylocationsf(r.indices).position;
  m.mstartf = 0;
  m.mendf = static_cast<int>(m.memrefl.size()) - 1;
  m.mtotalf = static_cast<int>(m.memrefl.size());
}

// Stores F (true structure factor, phase +2 pi h.x) as the grid holds it.
inline void setvalue(qx::ReflectionEntry& r, std::complex<double> f) {
  r.curra = static_cast<float>(f.real());
  r.currb = static_cast<float>(-f.imag());
  r.curramp = static_cast<float>(std::abs(f));
  r.obsamp = r.curramp;
}

// Point atoms of weights w at x expanded by the primitive operations of
// smop and the centering vectors, all moved by x0; smeared by a Gaussian
// factor so that high orders carry less.
inline void setmodel(const std::vector<std::vector<double>>& atoms, const std::vector<double>& w,
                     const std::vector<double>& x0) {
  auto& m = qx::qx_module;
  for (auto& r : m.memrefl) {
    std::complex<double> f = 0.0;
    for (size_t a = 0; a < atoms.size(); ++a)
      for (int k = 0; k < m.nsymprim; ++k)
        for (int c = 0; c < m.ncenter; ++c) {
          const auto& op = m.smop[k];
          double hx = 0.0;
          for (int i = 0; i < 3; ++i) {
            double y = op.t[i] + m.center(i, c) + x0[i];
            for (int j = 0; j < 3; ++j) y += op.at(i, j) * atoms[a][j];
            hx += r.indices[i] * y;
          }
          f += w[a] * std::polar(1.0, 2.0 * std::numbers::pi * hx);
        }
    double s2 = 0.0;
    for (int i : r.indices) s2 += i * i;
    setvalue(r, f * std::exp(-0.02 * s2));
  }
  qx::memrefl2sf();
}

// The amplitudes kept, the phases replaced by random ones.
inline void randomphases(unsigned seed) {
  auto& m = qx::qx_module;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 2.0 * std::numbers::pi);
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[j];
    setvalue(r, std::polar(static_cast<double>(r.curramp), u(gen)));
  }
  qx::memrefl2sf();
}

// The mirror image of the current structure factors: B negated.
inline void mirrorimage() {
  auto& m = qx::qx_module;
  for (int j = m.mstartf; j <= m.mendf; ++j) m.memrefl[j].currb = -m.memrefl[j].currb;
  qx::memrefl2sf();
}

// A general origin shift to move the models by.
inline const std::vector<double> shift0{0.137, 0.291, 0.412};

// A model in P 21 21 21 (three unequal atoms) on a 24^3 grid.
inline const std::vector<std::vector<double>> p212121atoms{
    {0.11, 0.23, 0.07}, {0.31, 0.05, 0.42}, {0.19, 0.37, 0.28}};
inline const std::vector<double> p212121weights{6.0, 8.0, 16.0};

}  // namespace qxtest
