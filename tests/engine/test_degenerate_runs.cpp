// Whole jobs that cannot end in a solution: amplitudes too few to define a
// structure, and a delta above or below the whole density, where every
// voxel or none is flipped and the amplitudes are met by construction. None
// may report a success, and no NaN or infinity may reach the screen, the
// log or a map, with and without the maximum-entropy step and summed
// repeated runs. The verdict of a run whose delta search abandons starts
// comes from the start it keeps; a command that the keyword would refuse is
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../driver/driver_test_util.h"

namespace {

namespace fs = std::filesystem;
using Edits = std::vector<std::pair<std::string, std::string>>;

// The example's reflections with F(000), the reflections named (at their
// own amplitude, or the one given) and every other amplitude 0.
std::string keeponly(const std::map<std::string, std::string>& kept) {
  return qxtest::examplereflections([&kept](const std::string& hkl, const std::string& f) {
    const auto k = kept.find(hkl);
    if (hkl == "0 0 0" || (k != kept.end() && k->second.empty())) return hkl + ' ' + f;
    return hkl + ' ' + (k == kept.end() ? std::string("0.000") : k->second);
  });
}

// NaN or an infinity written as a number, in any case.
bool nonfinite(const std::string& text) {
  static const std::regex number(R"((^|[^a-z])(nan|inf|infinity)([^a-z]|$))", std::regex::icase);
  return std::regex_search(text, number);
}

// Every number of an XPLOR map after its "ZYX" line, read back field by
// field with strtod, is finite: the values in fields of 12 characters
// (which may touch), the section numbers, the closing -9999 and the mean
// and deviation.
bool finitemap(const fs::path& file) {
  std::istringstream in(qxtest::readfile(file));
  std::string line;
  while (std::getline(in, line) && line != "ZYX") {
  }
  int numbers = 0;
  auto finite = [&numbers](const std::string& field) {
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    ++numbers;
    return end != field.c_str() && field.find_first_not_of(' ', static_cast<size_t>(end - field.c_str())) ==
                                       std::string::npos && std::isfinite(v);
  };
  while (std::getline(in, line)) {
    const size_t width = line.size() % 12 == 0 ? 12 : line.size();
    for (size_t at = 0; at < line.size(); at += width)
      if (!finite(line.substr(at, width))) return false;
  }
  return numbers > 0;
}

struct Job {
  int status = -1;
  std::string screen, log;
};

// The job text run by the program in the folder dir (its maps, the maximum-
// entropy map among them, are written there), a command file of the given
// line waiting before the first cycle.
Job runin(const fs::path& dir, const std::string& text, const std::string& command = "") {
  qxtest::writefile(dir / "job.inp", text);
  if (!command.empty()) qxtest::writefile(dir / "job.qxcom", command + "\n");
  Job job;
  qxtest::InFolder here(dir);
  job.status = qxtest::runquenlorix({"job.inp"}, job.screen);
  job.log = qxtest::readfile(dir / "job.qxlog");
  return job;
}

TEST(DegenerateRuns, NoSuccessAndNoNonFiniteNumberAnywhere) {
  const auto root = qxtest::scratchdir();
  const std::string above =
      "Delta lies above the whole density: the last cycle flipped every voxel, which only changes the sign of the map.";
  const std::string below = "Delta lies below the whole density: the last cycle flipped no voxel.";
  const std::string advice = "No structure can be found with such a delta; try delta auto.";
  const struct {
    const char* what;
    std::string block;  // empty: the example's reflections
    Edits edits;
    std::vector<std::string> says;  // lines of the log
    std::vector<std::string> withmem = {};  // and with the maximum-entropy step
    bool repeated = true;  // also run with the maximum-entropy step and two summed runs
  } cases[] = {
      // the delta search abandons starts with cycles of R 0 (delta above the
      // density of their start); the start it keeps stays above R 40 %; the
      // maximum-entropy step overflows in its third cycle
      {"three amplitudes",
       keeponly({{"1 0 1", ""}, {"2 0 2", ""}}),
       {},
       {},
       {"Entropy maximization stopped in cycle 3: the updated density holds values that are not finite numbers.",
        "The density of the run is kept; memmed.xplor is not written."}},
      {"one wave and an amplitude of 1e-6", keeponly({{"1 0 1", ""}, {"0 1 1", "0.000001"}}), {}, {}},
      {"delta above the density", "", {{"delta      auto", "delta      5"}}, {above, advice}},
      {"delta below the density", "", {{"delta      auto", "delta      -1"}}, {below, advice}},
      {"delta 3 sigma", "", {{"delta      auto", "delta      3 sigma"}}, {above, advice}},
      {"a fraction of 1.5 of the voxels", "", {{"delta      auto", "delta      1.5 fraction"}}, {above, advice}},
      // no run can succeed: the repetition ends instead of going on for ever
      {"delta above the density, repeated until a success",
       "",
       {{"delta      auto", "delta      5"}, {"randomseed 3", "randomseed 3\nrepeatmode nosuccess"}},
       {above, "RepeatMode nosuccess: no run can succeed with a delta outside the density. Not repeating the "
               "calculation."},
       {},
       false},
  };
  const struct {
    const char* what;
    std::string cycles;
  } variants[] = {
      {"", "maxcycles  80"},
      {", maximum entropy, two runs summed", "maxcycles  80\nmem yes 20\nrepeatmode 2 sumall"},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const auto& v : variants) {
      const std::string what = c.what + std::string(v.what);
      SCOPED_TRACE(what);
      if (!c.repeated && v.what[0] != '\0') continue;
      const fs::path dir = root / std::to_string(++n);
      fs::create_directories(dir);
      Edits edits = c.edits;
      edits.emplace_back("maxcycles  300", v.cycles);
      const std::string text =
          c.block.empty() ? qxtest::examplejob(dir, edits) : qxtest::examplewithblock(dir, c.block, edits);
      const Job job = runin(dir, text);
      EXPECT_EQ(job.status, 0) << job.screen;
      EXPECT_FALSE(nonfinite(job.screen)) << job.screen;
      EXPECT_FALSE(nonfinite(job.log)) << job.log;
      EXPECT_EQ(job.screen.find("successfully converged"), std::string::npos) << job.screen;
      EXPECT_EQ(job.log.find("successfully converged"), std::string::npos);
      EXPECT_NE(job.log.find("End of the calculation"), std::string::npos) << job.log;
      std::vector<std::string> says = c.says;
      if (v.what[0] != '\0') says.insert(says.end(), c.withmem.begin(), c.withmem.end());
      for (const std::string& line : says) {
        EXPECT_NE(job.log.find("\n" + line + "\n"), std::string::npos) << line << '\n' << job.log;
        EXPECT_NE(job.screen.find("\n" + line + "\n"), std::string::npos) << line << '\n' << job.screen;
        if (line.find("memmed.xplor is not written") != std::string::npos)
          EXPECT_FALSE(fs::exists(dir / "memmed.xplor"));
      }
      for (const auto& file : fs::directory_iterator(dir))
        if (file.path().extension() == ".xplor") EXPECT_TRUE(finitemap(file.path())) << file.path();
    }
  }
}

// The first cycle of the kept start (the cycles after the last report of
// the delta of a start) with an R value below 20 %, 0 for none: where mode
// rvalue 20 finds convergence.
int firstconvergedcycle(const std::string& log) {
  const size_t kept = log.rfind("Current delta =");
  const size_t end = log.find("Last iteration record:", kept);
  std::istringstream lines(log.substr(kept, end - kept));
  static const std::regex cycle(R"(^\s*(\d+)  R:\s*([0-9.]+)\s)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, cycle) && std::stod(m[2]) < 20.0) return std::stoi(m[1]);
  return 0;
}

// Convergence found in a start that the delta search abandons decides
// nothing: the three amplitudes (cycles of R 0 in abandoned starts, none
// below 20 % in the start kept), and the example given delta -1 by the
// command file (no voxel flipped until the search restarts). Every cycle is
// in the log; the run ends 30 cycles after the first cycle of its kept start
// below the limit, or at its cycle limit without one.
TEST(DegenerateRuns, TheVerdictComesFromTheStartThatIsKept) {
  const auto root = qxtest::scratchdir();
  const struct {
    const char* what;
    std::string block;
    int maxcycles;
    std::string command;
  } cases[] = {
      {"three amplitudes", keeponly({{"1 0 1", ""}, {"2 0 2", ""}}), 80, ""},
      {"delta -1 during the search", "", 300, "delta -1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(++n);
    fs::create_directories(dir);
    const Edits edits{{"maxcycles  300", "maxcycles  " + std::to_string(c.maxcycles) + "\nexpandedlog yes"}};
    const std::string text =
        c.block.empty() ? qxtest::examplejob(dir, edits) : qxtest::examplewithblock(dir, c.block, edits);
    const Job job = runin(dir, text, c.command);
    ASSERT_EQ(job.status, 0) << job.screen;
    EXPECT_FALSE(nonfinite(job.screen)) << job.screen;
    EXPECT_FALSE(nonfinite(job.log)) << job.log;
    const int converged = firstconvergedcycle(job.log);
    auto i6 = [](int v) {
      const std::string digits = std::to_string(v);
      return std::string(6 - digits.size(), ' ') + digits;
    };
    const std::string verdict =
        converged > 0 && converged + 30 < c.maxcycles
            ? "Calculation successfully converged after" + i6(converged + 30) + " cycles."
            : "Calculation is finished. No convergence was detected after" + i6(c.maxcycles) + " cycles.";
    EXPECT_NE(job.log.find("\n" + verdict + "\n"), std::string::npos) << verdict << '\n' << job.log;
    if (!c.command.empty()) {
      EXPECT_FALSE(fs::exists(dir / "job.qxcom"));
      EXPECT_NE(job.log.find("\nChanging delta to -1.0000\n"), std::string::npos) << job.log;
      EXPECT_NE(job.log.find("\nNo charge was flipped. Increasing delta.\n"), std::string::npos) << job.log;
    }
  }
}

// A weak-reflection ratio below 0, which the keyword refuses, is refused by
// the command file too, with the keyword's reason; the file is consumed and
// the job ends with the map it has without the command.
TEST(DegenerateRuns, ACommandValueTheKeywordRefusesIsRefused) {
  const auto root = qxtest::scratchdir();
  fs::create_directories(root / "plain");
  fs::create_directories(root / "steered");
  const Job plain = runin(root / "plain", qxtest::examplejob(root / "plain", {}));
  const Job steered = runin(root / "steered", qxtest::examplejob(root / "steered", {}), "weakratio -1");
  ASSERT_EQ(plain.status, 0) << plain.screen;
  ASSERT_EQ(steered.status, 0) << steered.screen;
  const std::string refused = "\nError - weakratio must be a positive number! Ignoring the command.\n";
  EXPECT_NE(steered.log.find(refused), std::string::npos) << steered.log;
  EXPECT_NE(steered.screen.find(refused), std::string::npos) << steered.screen;
  EXPECT_EQ(steered.log.find("Changing weakratio"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "steered" / "job.qxcom"));
  EXPECT_EQ(qxtest::readfile(root / "steered" / "example.xplor"), qxtest::readfile(root / "plain" / "example.xplor"));
}

}  // namespace
