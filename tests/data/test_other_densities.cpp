// Reference, model and envelope densities of a job: read on the grid of
// their files, or made on the current grid for the special model kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/density_files.h"
#include "data/other_densities.h"
#include "data/patterson_start.h"
#include "test_atomic_model_fixture.h"
#include "test_working_set_fixture.h"

namespace {

using qx::qx_module;

void job() {
  wstest::setupjob({10.0f, 9.0f, 12.0f, 90.0f, 90.0f, 90.0f}, wstest::p1, {10, 10, 12});
  qx_module.terminal = 1;
}

std::string screenof(void (*step)()) {
  ::testing::internal::CaptureStdout();
  step();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(OtherDensities, NoneAndInternalReadNothing) {
  job();
  EXPECT_EQ(screenof(qx::readandfillotherdensities), "");
  EXPECT_TRUE(qx_module.refrho.empty());
  EXPECT_TRUE(qx_module.modelrho.empty());
  EXPECT_TRUE(qx_module.envrho.empty());

  // the reference of the random-structure test is made, not read
  job();
  qx_module.refrhotype = "internal";
  qx_module.refrhofile = "absent.m81";
  EXPECT_EQ(screenof(qx::readandfillotherdensities), "\n");
  EXPECT_TRUE(qx_module.refrho.empty());
}

// Files on another grid keep it; the screen names each file.
TEST(OtherDensities, ReferenceAndEnvelopeKeepTheGridOfTheirFiles) {
  job();
  auto& m = qx_module;
  const auto dir = std::filesystem::path(qx::logfile()).parent_path();
  std::vector<float> values(6 * 8 * 10);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 17) - 3.0f;
  qx::setvoxeldivision(std::vector<int>{6, 8, 10});
  std::string ref = (dir / "ref.xplor").string();
  std::string env = (dir / "env.m81").string();
  qx::writerho(values, ref, "xplor");
  qx::writerho(values, env, "zelk");
  qx::setvoxeldivision(std::vector<int>{10, 10, 12});
  m.refrhofile = ref;
  m.refrhotype = "xplor";
  m.envrhofile = env;
  m.envrhotype = "zelk";
  const std::string screen = screenof(qx::readandfillotherdensities);
  EXPECT_EQ(screen, "\nReading the reference density from file " + ref + "...\n...done.\n" +
                        "Reading the envelope from file " + env + "...\n...done.\n");
  EXPECT_EQ(m.nvoxref, (std::vector<int>{6, 8, 10}));
  EXPECT_EQ(m.nvoxenv, (std::vector<int>{6, 8, 10}));
  ASSERT_EQ(m.refrho.size(), values.size());
  ASSERT_EQ(m.envrho.size(), values.size());
  // the values read, to the readers' one scale of density times voxel volume
  const float scale = m.refrho[0] / values[0];
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_NEAR(m.refrho[i], scale * values[i], 1e-3f) << i;
    EXPECT_NEAR(m.envrho[i], scale * values[i], 1e-3f) << i;
  }
  EXPECT_TRUE(m.modelrho.empty());
}

// A format word without a density reader (the structure factors of m80,
// the symmetry of shelxsym) names no density: the job stops at once
// instead of running without it.
TEST(OtherDensities, FormatsWithoutADensityStop) {
  struct Case {
    std::string qx::QxModule::*file;
    std::string qx::QxModule::*type;
    const char* format;
    const char* what;
  } cases[] = {{&qx::QxModule::refrhofile, &qx::QxModule::refrhotype, "m80", "the reference density"},
               {&qx::QxModule::modelrhofile, &qx::QxModule::modelrhotype, "shelxsym", "the model density"},
               {&qx::QxModule::envrhofile, &qx::QxModule::envrhotype, "m80", "the envelope"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    job();
    auto& m = qx_module;
    const std::string file = (std::filesystem::path(qx::logfile()).parent_path() / "f.m80").string();
    std::ofstream(file) << "   0   0   0   1 1.0\n";
    m.*c.file = file;
    m.*c.type = c.format;
    std::string screen;
    EXPECT_TRUE(wstest::stops(qx::readandfillotherdensities, screen));
    EXPECT_NE(screen.find(std::string("Error, ") + c.what + " cannot be read from the file " + file +
                          ": a file of format " + c.format + " holds no density.\n"),
              std::string::npos)
        << screen;
    EXPECT_TRUE(screen.ends_with("Error during reading of the density. Check the log file.\n")) << screen;
  }
}

// The special model kinds live on the current grid: "random" waits for the
// engine, "patterson" holds the flattened Patterson function.
TEST(OtherDensities, SpecialModelsOnTheCurrentGrid) {
  job();
  auto& m = qx_module;
  m.modelrhotype = "random";
  m.terminal = 0;
  qx::readandfillotherdensities();
  EXPECT_EQ(m.nvoxmodel, m.nvox);
  EXPECT_EQ(m.modelrho.size(), static_cast<size_t>(m.nvoxtot));

  job();
  m.terminal = 0;
  fullworkinglist({3, 3, 4}, [](const std::vector<int>& h) { return 1.0f + static_cast<float>(h[0] + h[1] * h[1]); });
  m.modelrhotype = "patterson";
  qx::readandfillotherdensities();
  EXPECT_EQ(m.nvoxmodel, m.nvox);
  const std::vector<float> model(m.modelrho.begin(), m.modelrho.end());
  qx::suppatterson(0);
  EXPECT_TRUE(std::equal(model.begin(), model.end(), m.modelrho.begin()));
}
