// The figures of a cycle, the per-cycle line with its cadence on the screen
// and in the log, and the check of an automatic delta.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../driver/driver_test_util.h"
#include "driver/base/messages.h"
#include "driver/state/qx_convergence.h"
#include "engine/cycle_statistics.h"
#include "engine/run_state.h"
#include "engine_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using qx::qx_module;

TEST(CycleStatistics, FiguresOfAKnownDensity) {
  qxtest::enginegrid({4, 4, 4}, 64.0f);  // capvx 1
  auto& m = qx_module;
  qxtest::enginereflections(false);
  // two voxels of 8 on zero: mean 0.25, so d = 7.75 twice and -0.25 62 times
  m.rho[5] = m.rho[40] = 8.0f;
  m.memrefl[0].curramp = 16.0f;  // F(000) = the sum of the density
  m.memrefl[0].obsamp = 16.0f;
  qx::RunState s;
  s.sumfobs = 16.0;  // F(000) counts in the sum
  for (size_t j = 1; j < m.memrefl.size(); ++j) {
    auto& r = m.memrefl[j];
    r.curramp = 0.5f * r.obsamp;
    s.sumfobs += r.obsamp;
  }
  s.cycle = 10;
  qx::qx_convergence.convergencemode = "rvalue";
  qx::rhoandsfstats(s);
  const double skew = (2 * std::pow(7.75, 3) + 62 * std::pow(-0.25, 3)) / 64;
  EXPECT_NEAR(m.skewrho, skew, 1e-4 * skew);
  EXPECT_NEAR(m.sigmarho, std::sqrt((2 * 7.75 * 7.75 + 62 * 0.0625) / 64), 1e-5);
  EXPECT_FLOAT_EQ(m.refskewrho, m.skewrho);  // cycle 10 sets the reference
  EXPECT_NEAR(m.rf, 0.5 * (s.sumfobs - 16.0) / s.sumfobs, 1e-6);
  EXPECT_EQ(s.correlation, 0.0f);  // only in mode normal
  EXPECT_EQ(m.cnt1, 9);
  EXPECT_FLOAT_EQ(qx::qx_convergence.cycmem[9][1], 16.0f);
  EXPECT_FLOAT_EQ(qx::qx_convergence.cycmem[9][2], 1.0f);

  // mode normal: on a list of many reflections, amplitudes proportional to
  // the observed ones correlate almost fully
  qxtest::enginegrid({12, 12, 12});
  qxtest::enginereflections(false);
  qx::qx_convergence.convergencemode = "normal";
  m.memrefl[0].obsamp = m.memrefl[0].curramp = 5.0f;  // F(000) near the mean amplitude
  s.sumfobs = 0.0;
  for (auto& r : m.memrefl) s.sumfobs += r.obsamp;
  const double mean = s.sumfobs / m.mtotalf;
  s.sumfobsdev = 0.0;
  for (auto& r : m.memrefl) {
    s.sumfobsdev += (r.obsamp - mean) * (r.obsamp - mean);
    r.curramp = 0.5f * r.obsamp;
  }
  qx::rhoandsfstats(s);
  EXPECT_GT(s.correlation, 90.0f);
}

TEST(CycleStatistics, PerCycleLineAndItsCadence) {
  auto dir = qxtest::scratchdir();
  qxtest::enginegrid({4, 4, 4});
  auto& m = qx_module;
  qxtest::enginereflections(false);
  ASSERT_TRUE(qx::openlog((dir / "cycle.qxlog").string(), true));
  m.rf = 0.23456f;
  m.memrefl[0].curra = 123.456f;
  m.skewrho = 2.5f;
  m.refskewrho = 1.0f;
  qx::RunState s;
  CaptureStdout();
  for (int cycle : {9, 10, 11, 150, 200}) {
    s.cycle = cycle;
    qx::percycleoutput(s);
  }
  m.skewrho = 5000.0f;  // the peakiness is capped
  m.fom = 0.6789f;
  s.cycle = 1000;
  qx::percycleoutput(s);
  s.deltasearch = 1;  // report cycles of the delta search are not kept
  m.fom = 0.0f;
  s.cycle = 20;
  qx::percycleoutput(s);
  s.deltasearch = 0;
  s.polishing = 1;  // the last polishing cycle goes to the log, without a score
  m.maxcycles = 5;
  s.cycle = 5;
  qx::percycleoutput(s);
  const std::string screen = GetCapturedStdout();
  qx::closelog();

  const std::string l10 = "   10  R: 23.456  Charge:     123.46   Peaks:  2.50   Score:    ---";
  const std::string l200 = "  200  R: 23.456  Charge:     123.46   Peaks:  2.50   Score:    ---";
  const std::string l1000 = " 1000  R: 23.456  Charge:     123.46   Peaks:999.99   Score:   0.68";
  const std::string lpolish = "    5  R: 23.456  Charge:     123.46   Peaks:999.99";
  EXPECT_EQ(qxtest::readfile(dir / "cycle.qxlog"), l10 + "\n" + l200 + "\n" + l1000 + "\n" + lpolish + "\n");
  EXPECT_EQ(screen,
            "    9  R: 23.456  Charge:     123.46   Peaks:  2.50   Score:    ---\r" + l10 + "\r\n" +
                "   11  R: 23.456  Charge:     123.46   Peaks:  2.50   Score:    ---\r"
                "  150  R: 23.456  Charge:     123.46   Peaks:  2.50   Score:    ---\r" +
                l200 + "\r\n" + l1000 + "\r\n" +
                "   20  R: 23.456  Charge:     123.46   Peaks:999.99\r" + lpolish + "\r");
  EXPECT_EQ(s.lineended, 0);
}

TEST(CycleStatistics, AutomaticDeltaAtCycleTen) {
  auto dir = qxtest::scratchdir();
  qxtest::enginegrid({4, 4, 4});
  auto& m = qx_module;
  qxtest::enginereflections(false);
  ASSERT_TRUE(qx::openlog((dir / "delta.qxlog").string(), true));
  m.terminal = 0;
  struct Case {
    float charge, flipped;
    int deltatype;
    int restart;
    float reldelta, flipdelta, sigmafactor;  // after the check
  } cases[] = {
      {10.0f, 10.0f, 2, 0, 0.83f, 1.0f, 2.0f},     // ratio exactly 1: fulfilled
      {8.0f, 10.0f, 2, 0, 0.83f, 1.0f, 2.0f},      // ratio exactly 0.8: fulfilled
      {12.0f, 10.0f, 2, 1, 0.83f, 1.07f, 2.0f},    // too small: larger delta
      {5.0f, 10.0f, 2, 1, 0.83f, 0.9f, 2.0f},      // too large: smaller delta
      {12.0f, 10.0f, 1, 1, 0.83f * 1.01f, 1.0f, 2.0f},  // the fraction of voxels
      {12.0f, 0.0f, 3, 1, 0.83f, 1.0f, 2.0f * 1.07f},   // nothing flipped; the sigma multiple grows
      // nothing flipped and no charge: delta lies below the density and grows
      {0.0f, 0.0f, 2, 1, 0.83f, 1.07f, 2.0f},
  };
  for (const Case& c : cases) {
    m.memrefl[0].curra = c.charge;
    m.deltatype = static_cast<qx::DeltaType>(c.deltatype);
    m.flipdelta = 1.0f;
    qx::RunState s;
    s.deltasearch = 1;
    s.reldelta = 0.83f;
    s.sigmafactor = 2.0f;
    s.flippedcharge = c.flipped;
    int restart = -1;
    qx::checkdelta(s, restart);
    EXPECT_EQ(restart, c.restart) << c.charge << " " << c.flipped;
    EXPECT_EQ(s.deltasearch, c.restart);
    EXPECT_FLOAT_EQ(s.reldelta, c.reldelta);
    EXPECT_FLOAT_EQ(m.flipdelta, c.flipdelta);
    EXPECT_FLOAT_EQ(s.sigmafactor, c.sigmafactor);
  }
  // a search that never meets the criterion ends after 100 restarts
  qx::RunState s;
  s.deltasearch = 1;
  s.flippedcharge = 1.0f;
  m.memrefl[0].curra = 5.0f;
  int restart = 0, restarts = 0;
  do {
    qx::checkdelta(s, restart);
    restarts += restart;
  } while (restart != 0 && restarts < 1000);
  EXPECT_EQ(restarts, 100);
  EXPECT_EQ(s.deltasearch, 0);
  // a fraction that is not positive (given by the command file) grows by no
  // factor: the search takes its first fraction again
  qx::RunState below;
  below.deltasearch = 1;
  below.reldelta = -1.0f;
  m.deltatype = qx::DeltaType::fraction;
  qx::checkdelta(below, restart);
  EXPECT_EQ(restart, 1);
  EXPECT_FLOAT_EQ(below.reldelta, 0.83f);
  qx::closelog();
  const std::string log = qxtest::readfile(dir / "delta.qxlog");
  EXPECT_EQ(log.find("Total/flipped ratio =    1.000.\nCriterion for delta fulfilled, continuing iteration.\n"
                     "Total/flipped ratio =    0.800.\nCriterion for delta fulfilled, continuing iteration.\n"
                     "Total/flipped ratio =    1.200. Increasing delta.\n\n"
                     "Total/flipped ratio =    0.500. Decreasing delta.\n\n"),
            0u)
      << log;
  // no ratio over a flipped charge of 0, and no NaN or Infinity in its place
  EXPECT_NE(log.find("\nNo charge was flipped. Increasing delta.\n\nNo charge was flipped. Increasing delta.\n\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("NaN"), std::string::npos) << log;
  EXPECT_EQ(log.find("Infinity"), std::string::npos) << log;
  EXPECT_NE(log.find("Total/flipped ratio =    5.000.\nDelta search ended after 100 restarts; continuing with the "
                     "current delta.\n"),
            std::string::npos);
}

}  // namespace
