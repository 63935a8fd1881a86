#include "engine/max_entropy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grid_reflections.h"
#include "data/grids.h"
#include "data/xplor_map.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "engine/engine_services.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// The entries within sin(theta)/lambda <= memlimit: |h| = 2 sin(theta)/lambda.
std::vector<char> withinmemlimit() {
  const auto& m = qx_module;
  std::vector<char> inside(static_cast<size_t>(m.mtotalf), 0);
  for (int j = m.mstartf; j <= m.mendf; ++j)
    inside[static_cast<size_t>(j)] = std::sqrt(dstar2(m.memrefl[static_cast<size_t>(j)].indices)) <= 2.0f * m.memlimit;
  return inside;
}

struct MemFigures {
  float fcon = 0.0f;     // misfit per entry of memrefl
  float rvalue = 0.0f;   // a fraction
  float entropy = 0.0f;  // relative to the flat prior
};

// Misfit and R value of the structure factors in sf against the target in
// memrefl, entries after F(000) within the limit; entropy of density.
MemFigures memfigures(const std::vector<char>& inside, const FftArray& density, float prior) {
  const auto& m = qx_module;
  double misfit = 0.0;
  double diff = 0.0;
  double sumt = 0.0;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    if (inside[static_cast<size_t>(j)] == 0) continue;
    const auto& e = m.memrefl[static_cast<size_t>(j)];
    const double a = m.sf[static_cast<size_t>(e.position)];
    const double b = m.sf[static_cast<size_t>(e.position) + 1];
    misfit += (a - e.curra) * (a - e.curra) + (b - e.currb) * (b - e.currb);
    diff += std::fabs(std::sqrt(a * a + b * b) - e.curramp);
    sumt += e.curramp;
  }
  double s = 0.0;
  // a voxel driven to zero adds nothing (x ln x -> 0)
  for (const float v : density)
    if (v > 0.0f) s -= static_cast<double>(v) * std::log(static_cast<double>(v) / prior);
  MemFigures f;
  f.fcon = static_cast<float>(misfit / m.mtotalf);
  f.rvalue = sumt > 0.0 ? static_cast<float>(diff / sumt) : 0.0f;
  f.entropy = static_cast<float>(s);
  return f;
}

// rho := density, then its structure factors into sf (the plans stay
// bound to rho).
void transformdensity(const FftArray& density) {
  auto& m = qx_module;
  std::copy(density.begin(), density.end(), m.rho.begin());
  fft(m.rho2sf);
}

// A map whose F(000) the cycles took out (low-density elimination, the
// polishing cycles) has a mean of zero, but the density of maximum entropy is
// positive everywhere: its target, start and prior need the run's total
// charge back. That is the F(000) of the data when they give one, else the
// sum of the map when its F(000) was taken out.
void restorecharge() {
  auto& m = qx_module;
  if (m.clearedcharge == 0.0f) return;
  const float data = m.memrefl[static_cast<size_t>(m.mstartf)].obsamp;
  m.sf[0] = data > 0.0f ? data : m.clearedcharge;
  m.sf[1] = 0.0f;
}

std::string freenumber(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

void fillsfwithfconder() {
  auto& m = qx_module;
  const std::vector<char> inside = withinmemlimit();
  std::vector<float> a(static_cast<size_t>(m.mtotalf));
  std::vector<float> b(static_cast<size_t>(m.mtotalf));
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const auto p = static_cast<size_t>(m.memrefl[static_cast<size_t>(j)].position);
    a[static_cast<size_t>(j)] = m.sf[p];
    b[static_cast<size_t>(j)] = m.sf[p + 1];
  }
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    if (inside[static_cast<size_t>(j)] == 0) continue;
    const auto& e = m.memrefl[static_cast<size_t>(j)];
    const auto p = static_cast<size_t>(e.position);
    m.sf[p] = 2.0f * (a[static_cast<size_t>(j)] - e.curra);
    m.sf[p + 1] = 2.0f * (b[static_cast<size_t>(j)] - e.currb);
  }
}

void initlambda(float& lambda) {
  auto& m = qx_module;
  fillsfwithfconder();
  fft(m.sf2rho);
  float gmin = std::numeric_limits<float>::max();
  for (const float g : m.rho) gmin = std::min(gmin, g);
  // ln 50: the voxel of the most negative derivative grows 50-fold at the
  // first update. A map without any derivative (the flat density already
  // fits) takes no step.
  constexpr float ln50 = 3.912023f;
  lambda = std::fabs(gmin) > 0.0f ? ln50 / std::fabs(gmin) : 0.0f;
}

void runmem() {
  auto& m = qx_module;
  if (m.mtotalf < 1) stopprogram("Error, the maximum-entropy refinement needs the working reflection list.");
  // the density of the run, kept should the refinement break down
  const FftArray rundensity(m.rho.begin(), m.rho.end());
  fft(m.rho2sf);
  restorecharge();
  sf2memrefl();
  const std::vector<char> inside = withinmemlimit();

  // the flat density of the run's total charge: start and prior
  const float prior = m.memrefl[static_cast<size_t>(m.mstartf)].curramp * m.capvx / m.cell.back();
  FftArray dens(m.rho.size(), prior);
  transformdensity(dens);
  float lambda = 0.0f;
  initlambda(lambda);
  transformdensity(dens);

  // A step size that suits the first derivative can overshoot once the
  // misfit grows: the product of exp(-lambda g) then leaves single
  // precision and everything after it is infinite or NaN. The refinement
  // stops at the first such cycle.
  std::string broken;
  MemFigures f = memfigures(inside, dens, prior);
  float fprev = 1e7f;
  int cycle = 1;
  for (; cycle <= m.memcycles; ++cycle) {
    fillsfwithfconder();
    fft(m.sf2rho);
    for (size_t v = 0; v < dens.size(); ++v) dens[v] *= std::exp(-lambda * m.rho[v]);
    if (!finitedensity(dens)) {
      broken = "the updated density holds values that are not finite numbers";
      break;
    }
    transformdensity(dens);
    f = memfigures(inside, dens, prior);
    if (!std::isfinite(f.fcon) || !std::isfinite(f.rvalue))
      broken = "the misfit is no longer a finite number";
    else if (!std::isfinite(f.entropy))
      broken = "the entropy is no longer a finite number";
    if (!broken.empty()) break;
    screenline("cycle: " + std::to_string(cycle) + " R-value: " + freenumber(100.0f * f.rvalue) +
               " Fcon: " + freenumber(f.fcon) + " Lambda: " + freenumber(lambda) + " Entropy: " +
               freenumber(f.entropy));
    if (f.fcon > fprev) lambda *= 0.7f;
    fprev = f.fcon;
    if (f.rvalue < 0.01f) break;
  }

  if (!broken.empty()) {
    std::copy(rundensity.begin(), rundensity.end(), m.rho.begin());
    fft(m.rho2sf);
    reportline("Entropy maximization stopped in cycle " + std::to_string(cycle) + ": " + broken + ".");
    reportline("The density of the run is kept; " + std::string(memfile) + " is not written.");
    return;
  }
  logline("Entropy maximization was performed. Final numbers are:");
  logline(fortranformat("(a,f10.3,a,f10.3,a,f15.4)",
                        {"R-value:", 100.0f * f.rvalue, "  Fcon:", f.fcon, "  Entropy:", f.entropy}));
  writexplor(dens, std::string(memfile));
}

}  // namespace qx
