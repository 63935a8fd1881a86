#include "engine/gdm_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/wilson_plot.h"
#include "driver/base/fortran_format.h"
#include "driver/state/qx_module.h"
#include "engine/cycle_statistics.h"
#include "engine/density_modification.h"
#include "engine/gdm_parameters.h"
#include "engine/run_end.h"

namespace qx {

namespace {

constexpr float eps = 1.0e-5f;

bool near(float x, float y) { return std::fabs(x - y) <= eps; }

// f applied to element v of the grid for v = 0 .. n-1, in blocks of fixed
// length that the compiler turns into vector code.
template <class F>
void eachvoxel(size_t n, F f) {
  constexpr size_t block = 16;
  const size_t nblocked = n - n % block;
  for (size_t v = 0; v < nblocked; v += block)
    for (size_t j = 0; j < block; ++j) f(v + j);
  for (size_t v = nblocked; v < n; ++v) f(v);
}

// The smallest and largest of the values that a real-space step compared
// with delta (rho, or |rho| with negative densities).
struct Range {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  void add(float v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

// Where d lies against the values of range: above them all, at or below
// them all, or among them. weak is the value below which a voxel counts as
// weak, d or more.
DeltaPlace placeof(float d, float weak, const Range& range) {
  if (d > range.high) return DeltaPlace::above;
  return weak <= range.low ? DeltaPlace::below : DeltaPlace::inside;
}

DeltaPlace lowdensityelimination(RunState& s, float d) {
  auto& m = qx_module;
  Range range;
  if (m.neutrons != 0) {
    for (float& r : m.rho) {
      const float a = std::fabs(r);
      range.add(a);
      if (a < d) r = 0.0f;
    }
    return placeof(d, d, range);
  }
  // Weak density is damped smoothly: rho (1 - exp(-rho^2 / 2 d^2)).
  double charge = 0.0;
  const float c = d > eps ? -0.5f / (d * d) : 0.0f;
  for (float& r : m.rho) {
    range.add(r);
    if (r < 0.0f) {
      r = 0.0f;
      continue;
    }
    if (d > eps) r *= 1.0f - std::exp(c * r * r);
    charge += r;
  }
  s.flippedcharge = static_cast<float>(charge);
  // every negative voxel is cleared whatever delta: it counts as weak
  return placeof(d, std::max(d, 0.0f), range);
}

// Every voxel below d (|rho| below d for absolute) multiplied by k; the
// range of the values compared. Written with vector types: the compiler
// does not turn a conditional product of floats into vector code by itself;
// one loop for each kind of value, so that the loop holds no test of it.
template <bool absolute>
Range flipweak(float* rho, size_t n, float d, float k) {
  using v4f = float __attribute__((vector_size(16)));
  const v4f dv = {d, d, d, d}, kv = {k, k, k, k}, zero = {0, 0, 0, 0};
  Range range;
  v4f low = {range.low, range.low, range.low, range.low}, high = -low;
  const size_t nblocked = n - n % 4;
  for (size_t v = 0; v < nblocked; v += 4) {
    v4f r;
    std::memcpy(&r, rho + v, sizeof r);
    v4f a = r;
    if constexpr (absolute) a = r < zero ? -r : r;
    // (written so that each is one instruction on the running value)
    low = low < a ? low : a;
    high = high > a ? high : a;
    r = a < dv ? kv * r : r;
    std::memcpy(rho + v, &r, sizeof r);
  }
  for (int j = 0; j < 4; ++j) {
    range.add(low[j]);
    range.add(high[j]);
  }
  for (size_t v = nblocked; v < n; ++v) {
    const float a = absolute ? std::fabs(rho[v]) : rho[v];
    range.add(a);
    if (a < d) rho[v] *= k;
  }
  return range;
}

Range flipweak(float* rho, size_t n, float d, float k, bool absolute) {
  return absolute ? flipweak<true>(rho, n, d, k) : flipweak<false>(rho, n, d, k);
}

// The charge that the delta search weighs against the total: |rho| summed
// over the voxels of a flipped density that lie below d (|rho| below d with
// negative densities).
float chargebelow(std::span<const float> rho, float d) {
  const bool absval = qx_module.neutrons != 0;
  double charge = 0.0;
  for (const float r : rho) {
    const float v = absval ? std::fabs(r) : r;
    if (v < d) charge += std::fabs(r);
  }
  return static_cast<float>(charge);
}

}  // namespace

bool timeforaction(int cycle, int start, int period) {
  if (start == 0 || cycle < start) return false;
  // in 64 bits: a start far below 0 (a typed period of -2147483648) puts the
  // difference beyond int
  const int64_t since = int64_t{cycle} - start;
  return period == 0 ? since == 0 : since % period == 0;
}

bool runflips(const RunState& s) { return !s.method.starts_with(perform::lde) && schemeflips(qx_module.gdmpar); }

void setmethod(RunState& s, std::string_view word) {
  s.method = word;
  setgdmpar(word);
  fitworkdensities();
}

void fitworkdensities() {
  auto& m = qx_module;
  if (m.gdmpar[6] != 0.0f && m.rhoold.size() != m.rho.size()) m.rhoold.assign(m.rho.size(), 0.0f);
  if (m.gdmpar[7] != 0.0f && m.rho1.size() != m.rho.size()) m.rho1.assign(m.rho.size(), 0.0f);
}

std::string_view deltaunused(const RunState& s) {
  const auto& m = qx_module;
  if (polishes() && s.polishing == 0) return {};
  if (!schemehasrealspace(m.gdmpar)) return "The iteration scheme has no real-space step";
  // the connectivity step grows regions by sigma; delta is only weighed by
  // the search
  if (s.method.starts_with(perform::workcode) && s.deltasearch == 0) return "The connectivity step uses no delta";
  return {};
}

DeltaPlace modifyrho(RunState& s, float g) {
  auto& m = qx_module;
  float d = m.flipdelta * m.capvx;
  if (s.method.starts_with(perform::lde)) return lowdensityelimination(s, d);
  const bool connectivity = s.method.starts_with(perform::workcode);
  // A step with g = 0 only zeroes the weak voxels: it flips no charge and
  // leaves the weighing to the step of the cycle that flips (the first
  // branch of the difference map).
  const bool weigh = s.deltasearch != 0 && s.cycle == 10 && std::fabs(g) > eps;
  if (m.deltatype == DeltaType::fraction && (weigh || !connectivity)) {
    getreldelta(s.reldelta);
    d = m.flipdelta * m.capvx;
  }
  if (connectivity) {
    // The connectivity step flips nothing and leaves F(000) to the growth of
    // its regions; the delta search weighs instead the charge flip at delta
    // of the density that the step starts from.
    if (weigh) {
      std::vector<float> flipped(m.rho.begin(), m.rho.end());
      flipweak(flipped.data(), flipped.size(), d, -1.0f, m.neutrons != 0);
      s.flippedtotal = static_cast<float>(std::accumulate(flipped.begin(), flipped.end(), 0.0));
      s.flippedcharge = chargebelow(flipped, d);
    }
    restoreconnectivity(g);
    return DeltaPlace::inside;
  }
  // selects rather than branches: the weak voxels lie scattered over the grid
  const Range range = flipweak(m.rho.data(), m.rho.size(), d, -g, m.neutrons != 0);
  if (weigh) s.flippedcharge = chargebelow(m.rho, d);
  return placeof(d, d, range);
}

void getreldelta(float fraction) {
  auto& m = qx_module;
  const bool absval = m.neutrons != 0;
  auto value = [absval](float r) { return absval ? std::fabs(r) : r; };
  float low = 1.0e7f, high = -1.0e7f;
  for (const float r : m.rho) {
    const float v = value(r);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // A fraction of 1 or more lies above every voxel, one of 0 or less below
  // every voxel (with a margin that the division by capvx cannot undo).
  if (!(fraction > 0.0f) || fraction >= 1.0f) {
    const float edge = fraction >= 1.0f ? high : low;
    const float margin = 1.0e-5f * std::max(1.0f, std::fabs(edge));
    m.flipdelta = (fraction >= 1.0f ? edge + margin : edge - margin) / m.capvx;
    return;
  }
  // At least one voxel; the narrowing ends after a fixed number of rounds
  // or when the interval can no longer be split (many voxels of one value).
  const int64_t target = std::max<int64_t>(1, std::llround(static_cast<double>(m.nvoxtot) * fraction));
  constexpr int maxrounds = 40;
  for (int round = 0; round < maxrounds; ++round) {
    std::array<int64_t, 12> bin{};
    const float width = high - low;
    if (!(width > 0.0f)) break;
    // in double: 10 / width leaves single precision for a spread below
    // about 3e-38, and v - low may lie below the normal range
    const double scale = 10.0 / width;
    for (const float r : m.rho) {
      const float v = value(r);
      int k;
      if (v < low)
        k = 0;
      else if (v > high)
        k = 11;
      else
        k = std::min(11, static_cast<int>(scale * (static_cast<double>(v) - low)) + 1);
      ++bin[static_cast<size_t>(k)];
    }
    int64_t sum = 0;
    int k = 0;
    for (; k < 11; ++k) {
      sum += bin[static_cast<size_t>(k)];
      if (sum >= target) break;
    }
    const int kin = std::clamp(k, 1, 10);
    low += static_cast<float>(kin - 1) * 0.1f * width;
    high = low + 0.1f * width;
    if (bin[static_cast<size_t>(k)] <= 10) break;
  }
  m.flipdelta = 0.5f * (high + low) / m.capvx;
}

void restoreamplitudes(RunState& s, float g) {
  auto& m = qx_module;
  fft(m.rho2sf);
  sf2memrefl();

  // Positions that no reflection restores keep -g times their value (-0 F
  // is 0), or nothing with fdeltaf.
  if (m.fdeltaf != 0 || g == 0.0f) {
    std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  } else {
    const float mg = -g;
    float* sf = m.sf.data();
    eachvoxel(m.sf.size(), [=](size_t v) { sf[v] *= mg; });
  }

  ReflectionEntry& f000 = m.memrefl[static_cast<size_t>(m.mstartf)];
  m.clearedcharge = 0.0f;
  if (m.fixf0 != 0) {
    f000.curra = f000.inputa;
    f000.currb = 0.0f;
  } else if (s.method.starts_with(perform::lde) || s.polishing != 0) {
    // the map loses its total charge, the sum of its voxels; the maximum-
    // entropy step gives it back
    m.clearedcharge = f000.curra;
    f000.curra = 0.0f;
    f000.currb = 0.0f;
  }
  m.sf[0] = f000.curra;

  const bool factorrule = s.polishing == 0 && std::fabs(g) > 0.0f;
  const bool knownphases =
      m.usephases == usephases::always || (m.usephases == usephases::number && s.cycle <= m.setphasecycles);
  const float g1 = g + 1.0f;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    ReflectionEntry& r = m.memrefl[static_cast<size_t>(j)];
    float a = r.curra, b = r.currb;
    // the current value scaled to the observed amplitude; with the factor
    // rule (g + 1) times that, less g times the current value
    auto restore = [&] {
      float f = r.curramp > eps ? r.obsamp / r.curramp : 0.0f;
      if (factorrule) f = g1 * f - g;
      a *= f;
      b *= f;
    };
    const ReflectionCode code = r.code;
    if (code == ReflectionCode::knownphase && knownphases) {
      a = r.inputa;
      b = r.inputb;
    } else if (code == ReflectionCode::observed || code == ReflectionCode::knownphase) {
      restore();
    } else if (code == ReflectionCode::weak) {
      // weak: the amplitude stays, the phase turns by a quarter
      const float t = a;
      if (s.indep[static_cast<size_t>(j)] != 0) {
        a = b;
        b = -t;
      } else {
        a = -b;
        b = t;
      }
    } else if (code == ReflectionCode::missing) {
      if (m.missingmode == MissingMode::zero) {
        a = b = 0.0f;
      } else if (m.missingmode == MissingMode::bound) {
        if (factorrule) {
          restore();
        } else {
          const float bound = wilsonbound(r.indices) * m.missingbndfactor;
          if (r.curramp > bound) {
            a *= bound / r.curramp;
            b *= bound / r.curramp;
          }
        }
      }
    }
    r.curra = a;
    r.currb = b;
    m.sf[static_cast<size_t>(r.position)] = a;
    m.sf[static_cast<size_t>(r.position) + 1] = b;
  }

  if (m.detailedphases > 0 && s.cycle % m.detailedphases == 0 && m.detphunit.is_open()) {
    auto& out = m.detphunit;
    out << fortranformat("(a,i4,a,f6.2)", {"# cycle ", s.cycle, " skewness ", relativepeakiness()}) << '\n';
    const std::string format = "(" + std::to_string(m.sdim) + "i4,2f14.7)";
    std::vector<FortranValue> v;
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      const ReflectionEntry& r = m.memrefl[static_cast<size_t>(j)];
      if (s.indep[static_cast<size_t>(j)] == 0) continue;
      v.assign(r.indices.begin(), r.indices.end());
      v.emplace_back(r.curra);
      v.emplace_back(-r.currb);
      out << fortranformat(format, v) << '\n';
    }
  }

  fft(m.sf2rho);
}

void gdmcycle(RunState& s) {
  auto& m = qx_module;
  const auto& p = m.gdmpar;
  const float g1 = p[0], g2 = p[1], g3 = p[2], g4 = p[3], g5 = p[4], g6 = p[5];
  if (p[6] != 0.0f) std::copy(m.rho.begin(), m.rho.end(), m.rhoold.begin());
  // the first real-space step of the cycle meets the density the cycle
  // starts from
  s.deltaplace = DeltaPlace::inside;
  bool first = true;
  auto realspace = [&](float g) {
    const DeltaPlace place = modifyrho(s, g);
    if (first) s.deltaplace = place;
    first = false;
  };
  if (std::fabs(g1) > eps) {
    if (!near(g3, -1.0f)) realspace(g3);
    if (!near(g4, -1.0f)) restoreamplitudes(s, g4);
  }
  const size_t n = m.rho.size();
  float* rho = m.rho.data();
  if (std::fabs(g2) > eps) {
    std::copy(m.rho.begin(), m.rho.end(), m.rho1.begin());
    std::copy(m.rhoold.begin(), m.rhoold.end(), m.rho.begin());
    if (!near(g6, -1.0f)) restoreamplitudes(s, g6);
    if (!near(g5, -1.0f)) realspace(g5);
    const float* old = m.rhoold.data();
    const float* r1 = m.rho1.data();
    if (!near(g1 + g2, 1.0f)) {
      const float c0 = 1.0f - g1 - g2;
      eachvoxel(n, [=](size_t v) { rho[v] = c0 * old[v] + g1 * r1[v] + g2 * rho[v]; });
    } else {
      eachvoxel(n, [=](size_t v) { rho[v] = g1 * r1[v] + g2 * rho[v]; });
    }
  } else if (!near(g1, 1.0f)) {
    const float* old = m.rhoold.data();
    const float c0 = 1.0f - g1;
    eachvoxel(n, [=](size_t v) { rho[v] = c0 * old[v] + g1 * rho[v]; });
  }
}

}  // namespace qx
