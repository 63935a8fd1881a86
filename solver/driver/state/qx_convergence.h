// qx_convergence: parameters and per-cycle curve histories of the
// convergence test.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// One parameter set of the curve analysis of mode "normal" with its
// peak-tracking state. The ten parameters come first; each state array has
// one entry per curve (R value, charge, peakiness, correlation).
struct ConvParSet {
  int nmem = 0;       // the point tested in relative cycle k is k - nmem + 1
  int delay = 0;      // the baseline window is the last nmem - delay cycles
  int counted = 0;    // cycles from each end of that window for the value baseline
  float cycmax = 0.0f;    // band widths in standard deviations: values,
  float slopemax = 0.0f;  // slopes
  float curvmax = 0.0f;   // and curvatures
  int mincycpeakpoints = 0;    // least run of points that makes a value peak,
  int minslopepeakpoints = 0;  // a slope peak
  int mincurvpeakpoints = 0;   // and a curvature lobe
  int oldpeakcrit = 0;  // largest lag of a peak behind the mean peak cycle

  using Ints = std::array<int, 4>;
  using Reals = std::array<float, 4>;
  using Flags = std::array<bool, 4>;
  Ints CycPeakRun{}, SlopePeakRun{}, CurvPeak1Run{}, CurvPeak2Run{};  // runs in progress
  Ints CycPeakPts{}, CycPeakEnd{};        // frozen length and last call of a value peak
  Ints SlopePeakPts{}, SlopeTopCyc{};     // frozen length and top of a slope peak
  Ints CurvPeak1Pts{}, CurvPeak1End{}, CurvTop1Cyc{};  // first curvature lobe
  Ints CurvPeak2Pts{};                    // second curvature lobe
  Reals CycTopRel{};                      // heights in standard deviations
  Reals SlopeTopRel{}, SlopeTopAbs{};     // and absolute heights
  Reals CurvTop1Rel{}, CurvTop1Abs{};
  Reals CurvTop2Rel{}, CurvTop2Abs{};
  Flags CycPeak{}, CycStab{};             // established / settled
  Flags SlopePeak{}, SlopeStab{};
  Flags CurvPeak1{}, CurvPeak2{}, CurvStab{};
  Flags CycWait{}, SlopeWait{}, CurvWait{};  // the start is still off the baseline
  Ints CycWaitSign{}, SlopeWaitSign{}, CurvWaitSign{};
};

struct QxConvergence {
  // thresholds of the convergence test, set by the keywords addcycles,
  // skipstartcycles and convergencemode; stabicyc < 0 means not given
  int stabicyc = -30;
  int skipstartcyc = 0;
  float limitfom = 0.8f;
  float goodrval = 0.3f;  // a fraction; the input gives percent
  float goodcharge = 0.0f;
  float goodskew = 3.0f;
  float goodsym = 30.0f;

  // state of the test in the current run: the active mode, the cycle at
  // which convergence was found (beyond maxcycles: not yet), the reference
  // cycle of the histories, and the ring of the four figures of the last
  // cycles (R value, charge, peakiness, correlation) by slot
  static constexpr int ringsize = 120;
  std::string convergencemode = "normal";
  // (64 bits: maxcycles + stabicyc + 1 exceeds 32 bits for the largest
  // counts a job may give)
  int64_t goodconvcyc = 0;
  int testconvrefcycle = 0;
  std::vector<std::array<float, 4>> cycmem = std::vector<std::array<float, 4>>(ringsize);

  // curve analysis of mode "normal": the three fixed parameter sets, the
  // expected sign of each curve's change at convergence (R value and charge
  // fall, peakiness and correlation rise), the working sets with their
  // state, and the rings of smoothed slopes and curvatures (slots as
  // cycmem) with the last three raw slopes
  std::array<int, 3> nmem{40, 70, 120};
  std::array<int, 3> delay{15, 20, 50};
  std::array<int, 3> counted{10, 10, 10};
  std::array<float, 3> cycmax{25.0f, 10.0f, 7.0f};
  std::array<float, 3> slopemax{15.0f, 3.5f, 3.5f};
  std::array<float, 3> curvmax{15.0f, 3.5f, 3.5f};
  std::array<int, 3> mincycpeakpoints{7, 7, 7};
  std::array<int, 3> minslopepeakpoints{7, 7, 7};
  std::array<int, 3> mincurvpeakpoints{5, 5, 5};
  std::array<int, 3> oldpeakcrit{20, 20, 20};
  std::array<int, 4> exppeaksign{-1, -1, 1, 1};
  std::array<ConvParSet, 3> convpar{};
  std::vector<std::array<float, 4>> slopemem = std::vector<std::array<float, 4>>(ringsize);
  std::vector<std::array<float, 4>> curvmem = std::vector<std::array<float, 4>>(ringsize);
  std::array<std::array<float, 4>, 3> slopetemp{};
};

extern QxConvergence qx_convergence;

}  // namespace qx
