// Whole jobs that cannot end in a solution: amplitudes too few to define a
// structure, and a delta above or below the whole density, where every
// voxel or none counts as weak and the amplitudes are met, or lost, by
// construction, for every method and convergence mode. None may report a
// success, each such run ends by itself and says why, and no NaN or
// infinity may reach the screen, the log, a map or the reflection list,
// with and without the maximum-entropy step and summed repeated runs. The
// verdict of a run whose delta search abandons starts comes from the start
// it keeps; a convergence mode that cannot judge the run is refused, and
// one whose figure left its limit again declares no success; a command
// that the keyword would refuse is refused. Amplitudes of another scale
// run with a relative delta as at their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../driver/driver_test_util.h"
#include "../time_limit.h"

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
  int status = -1;  // -1: ended by a signal, or stopped at the time limit
  bool hung = false;
  std::string screen, log;
};

// The job text run by the program in the folder dir (its maps, the maximum-
// entropy map among them, are written there), a command file of the given
// line waiting before the first cycle; a job still running after a generous
// time is stopped (no job here takes a second).
Job runin(const fs::path& dir, const std::string& text, const std::string& command = "") {
  qxtest::writefile(dir / "job.inp", text);
  if (!command.empty()) qxtest::writefile(dir / "job.qxcom", command + "\n");
  Job job;
  {
    qxtest::InFolder here(dir);
    const pid_t pid = qxtest::startprogram(std::string(QX_BINARY_DIR) + "/solver/quenlorix", {"job.inp"},
                                           "/dev/null", (dir / "screen.txt").string());
    const auto deadline = std::chrono::steady_clock::now() + timelimit(std::chrono::seconds(20));
    int status = 0;
    pid_t done = 0;
    while (pid > 0 && (done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (pid > 0 && done == 0) {
      job.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    } else if (done == pid && WIFEXITED(status)) {
      job.status = WEXITSTATUS(status);
    }
  }
  job.screen = qxtest::readfile(dir / "screen.txt");
  job.log = qxtest::readfile(dir / "job.qxlog");
  return job;
}

// The cycles of the verdict "No convergence was detected after N cycles.",
// -1 without one.
int cyclesofnoconvergence(const std::string& log) {
  static const std::regex line(R"(\nCalculation is finished\. No convergence was detected after\s+(\d+) cycles\.\n)");
  std::smatch m;
  return std::regex_search(log, m, line) ? std::stoi(m[1]) : -1;
}

TEST(DegenerateRuns, NoSuccessAndNoNonFiniteNumberAnywhere) {
  const auto root = qxtest::scratchdir();
  const std::string above = "Delta lies above the whole density: every voxel counts as weak.";
  const std::string below = "Delta lies below the whole density: no voxel counts as weak.";
  const std::string advice = "No structure can be found with such a delta; try delta auto.";
  const std::string norepeat =
      "RepeatMode nosuccess: no run can succeed with a delta outside the density. Not repeating the calculation.";
  struct Case {
    std::string what;
    std::string block;  // empty: the example's reflections
    Edits edits;
    std::vector<std::string> says;  // lines of the log
    std::vector<std::string> withmem = {};  // and with the maximum-entropy step
    bool repeated = true;  // also run with the maximum-entropy step and two summed runs
    bool endsbyitself = false;  // the run ends before its cycle limit
  };
  std::vector<Case> cases = {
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
  };
  // Every method with each delta outside the example's density and in
  // every convergence mode (the modes taken in turn along the deltas, a
  // mode left over with the first delta), and repeated until a success.
  // (Low-density elimination clears the negative voxels whatever delta,
  // and its density has peaks far above 5: only a delta above all of it,
  // 1e30 or above the fraction 1 of the voxels of its start, is outside it;
  // it leaves no charge for mode charge to judge.)
  const struct {
    const char* delta;
    const std::string* place;
  } outside[] = {{"5", &above}, {"1e30", &above}, {"-1", &below}, {"3 sigma", &above}, {"1.5 fraction", &above}};
  const std::vector<std::string> modes = {"never", "normal", "rvalue 20", "charge 1", "peakiness 3", "symmetry 30"};
  const char* methods[] = {"cf", "lde", "aar", "dm", "general 0.8 1 1 0 0 0"};
  for (const std::string method : methods) {
    const bool lde = method == "lde";
    std::vector<size_t> deltas = lde ? std::vector<size_t>{1, 4} : std::vector<size_t>{0, 1, 2, 3, 4};
    std::vector<std::string> left = modes;
    if (lde) std::erase(left, "charge 1");
    auto add = [&](size_t d, const std::string& mode, bool untilsuccess) {
      Edits edits{{"perform    cf", "perform    " + method},
                  {"delta      auto", std::string("delta      ") + outside[d].delta},
                  {"convergencemode rvalue 20", "convergencemode " + mode}};
      std::vector<std::string> says{*outside[d].place, advice};
      if (untilsuccess) {
        edits.emplace_back("randomseed 3", "randomseed 3\nrepeatmode nosuccess");
        says.push_back(norepeat);
      }
      cases.push_back({method + ", delta " + outside[d].delta + ", mode " + mode + (untilsuccess ? ", until a success" : ""),
                       "", edits, says, {}, false, true});
    };
    for (size_t i = 0; i < left.size(); ++i) add(deltas[i % deltas.size()], left[i], false);
    add(deltas[0], "rvalue 20", true);
  }
  // From the random start of seed 4 the density of low-density elimination
  // lies wholly below a delta of 5: the run, which once settled at R 45 %
  // and was called converged, ends with its reason in every mode.
  for (const std::string mode : {"normal", "symmetry 30"})
    cases.push_back({"lde, delta 5 above its start, mode " + mode,
                     "",
                     {{"perform    cf", "perform    lde"},
                      {"delta      auto", "delta      5"},
                      {"randomseed 3", "randomseed 4"},
                      {"convergencemode rvalue 20", "convergencemode " + mode}},
                     {above, advice},
                     {},
                     false,
                     true});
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
      edits.emplace_back("maxcycles  300", v.cycles + "\nfullreflections " + (dir / "full.txt").string());
      const std::string text =
          c.block.empty() ? qxtest::examplejob(dir, edits) : qxtest::examplewithblock(dir, c.block, edits);
      const Job job = runin(dir, text);
      ASSERT_FALSE(job.hung) << job.log;
      EXPECT_EQ(job.status, 0) << job.screen;
      EXPECT_FALSE(nonfinite(job.screen)) << job.screen;
      EXPECT_FALSE(nonfinite(job.log)) << job.log;
      EXPECT_EQ(job.screen.find("successfully converged"), std::string::npos) << job.screen;
      EXPECT_EQ(job.log.find("successfully converged"), std::string::npos);
      EXPECT_NE(job.log.find("End of the calculation"), std::string::npos) << job.log;
      if (c.endsbyitself) {
        const int cycles = cyclesofnoconvergence(job.log);
        EXPECT_GE(cycles, 1) << job.log;
        EXPECT_LT(cycles, 80) << job.log;
      }
      std::vector<std::string> says = c.says;
      if (v.what[0] != '\0') says.insert(says.end(), c.withmem.begin(), c.withmem.end());
      for (const std::string& line : says) {
        EXPECT_NE(job.log.find("\n" + line + "\n"), std::string::npos) << line << '\n' << job.log;
        EXPECT_NE(job.screen.find("\n" + line + "\n"), std::string::npos) << line << '\n' << job.screen;
        if (line.find("memmed.xplor is not written") != std::string::npos)
          EXPECT_FALSE(fs::exists(dir / "memmed.xplor"));
      }
      ASSERT_TRUE(fs::exists(dir / "full.txt"));
      EXPECT_FALSE(nonfinite(qxtest::readfile(dir / "full.txt")));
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

// A delta that the command file gives run 1 of a repetition until a success
// is that run's alone: the run ends saying that it lies above the density,
// and the next run starts again from the job's delta auto and succeeds.
TEST(DegenerateRuns, ADeltaFromTheCommandFileEndsItsRunNotTheRepetition) {
  const fs::path dir = qxtest::scratchdir();
  const Job job = runin(dir, qxtest::examplejob(dir, {{"randomseed 3", "randomseed 3\nrepeatmode nosuccess"}}),
                        "delta 1e30");
  ASSERT_FALSE(job.hung) << job.log;
  ASSERT_EQ(job.status, 0) << job.screen;
  const size_t outside = job.log.find("\nDelta lies above the whole density: every voxel counts as weak.\n");
  const size_t again = job.log.find("\nRepeatMode nosuccess and no convergence detected: Repeating the calculation.\n");
  const size_t success = job.log.find("\nCalculation successfully converged after");
  EXPECT_NE(outside, std::string::npos) << job.log;
  EXPECT_NE(job.log.find("\nNo structure can be found with such a delta.\n"), std::string::npos) << job.log;
  EXPECT_EQ(job.log.find("no run can succeed"), std::string::npos) << job.log;
  EXPECT_LT(outside, again);
  EXPECT_LT(again, success);
  EXPECT_NE(success, std::string::npos) << job.log;
}

// A convergence mode whose figure cannot move is refused with the reason:
// mode charge with low-density elimination, which clears F(000) in every
// cycle (at input and by the command file), or with a fixed F(000). A limit
// met in an early cycle of a start and left again (the charge of aar and of
// the difference map rises past 100 from cycle 2) declares no success.
TEST(DegenerateRuns, AConvergenceModeThatCannotJudgeIsRefusedAndALimitLeftAgainIsNoSuccess) {
  const auto root = qxtest::scratchdir();
  const std::string ldecharge =
      "convergencemode charge cannot judge low-density elimination (perform lde): it sets the charge F(000) to 0 in "
      "every cycle.";
  const std::pair<std::string, std::string> charge1{"convergencemode rvalue 20", "convergencemode charge 1"};
  const struct {
    const char* what;
    std::string block;
    Edits edits;
    std::string command;
    int status;
    std::string says;  // a line of the screen and the log
  } cases[] = {
      {"lde, the three amplitudes", keeponly({{"1 0 1", ""}, {"2 0 2", ""}}), {{"perform    cf", "perform    lde"}, charge1},
       "", 1, "Error: " + ldecharge},
      {"lde", "", {{"perform    cf", "perform    lde"}, charge1}, "", 1, "Error: " + ldecharge},
      {"a fixed F(000)", "", {charge1, {"randomseed 3", "randomseed 3\nfixf0 yes"}}, "", 1,
       "Error: convergencemode charge cannot judge a job with fixf0 yes: the charge F(000) keeps its input value in "
       "every cycle."},
      {"lde by the command file", "", {charge1}, "perform lde", 0, ldecharge + " Ignoring the command."},
      {"aar", "", {{"perform    cf", "perform    aar"}, {"convergencemode rvalue 20", "convergencemode charge 100"}},
       "", 0, ""},
      {"dm", "", {{"perform    cf", "perform    dm"}, {"convergencemode rvalue 20", "convergencemode charge 100"}},
       "", 0, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(++n);
    fs::create_directories(dir);
    const std::string text =
        c.block.empty() ? qxtest::examplejob(dir, c.edits) : qxtest::examplewithblock(dir, c.block, c.edits);
    const Job job = runin(dir, text, c.command);
    ASSERT_FALSE(job.hung) << job.log;
    EXPECT_EQ(job.status, c.status) << job.screen;
    EXPECT_EQ(job.log.find("successfully converged"), std::string::npos) << job.log;
    if (c.status != 0) EXPECT_EQ(job.log.find("Iteration"), std::string::npos) << job.log;
    if (!c.says.empty()) {
      EXPECT_NE(job.log.find("\n" + c.says + "\n"), std::string::npos) << job.log;
      EXPECT_NE(job.screen.find("\n" + c.says + "\n"), std::string::npos) << job.screen;
      EXPECT_EQ(job.log.find("Changing method"), std::string::npos) << job.log;
      continue;
    }
    // ended stabicyc cycles after the cycle that met the limit, without it
    static const std::regex left(
        R"(\nThe limit of convergencemode charge, met in cycle (\d+), is no longer met in the last cycle\.\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(job.log, m, left)) << job.log;
    EXPECT_EQ(cyclesofnoconvergence(job.log), std::stoi(m[1]) + 30) << job.log;
  }
}

// Amplitudes of another scale that the input accepts, with a delta as a
// fraction of the voxels: those times 1e-22 narrow the threshold down to a
// spread below the smallest normal number, those times 1e17 have an F(000)
// whose square leaves single precision once half the voxels are flipped.
// Every method runs to its end without a signal or a stop, and prints and
// writes no NaN or infinity.
TEST(DegenerateRuns, AmplitudesOfAnotherScaleRunWithAFractionOfTheVoxels) {
  const auto root = qxtest::scratchdir();
  auto scaled = [](double factor) {
    return qxtest::examplereflections([factor](const std::string& hkl, const std::string& f) {
      char value[96];
      std::snprintf(value, sizeof value, "%.34f", std::stod(f) * factor);
      return hkl + ' ' + value;
    });
  };
  int n = 0;
  for (const double factor : {1e-22, 1e17}) {
    const std::string block = scaled(factor);
    for (const char* fraction : {"0.8", "0.5"}) {
      for (const char* method : {"cf", "lde", "aar", "dm", "general 0.8 1 1 0 0 0"}) {
        SCOPED_TRACE(std::to_string(factor) + ", " + fraction + " fraction, " + method);
        const fs::path dir = root / std::to_string(++n);
        fs::create_directories(dir);
        const Job job = runin(dir, qxtest::examplewithblock(dir, block,
                                                            {{"perform    cf", std::string("perform    ") + method},
                                                             {"delta      auto", std::string("delta      ") + fraction +
                                                                                    " fraction"},
                                                             {"maxcycles  300", "maxcycles  80"}}));
        ASSERT_FALSE(job.hung) << job.log;
        EXPECT_EQ(job.status, 0) << job.screen;
        EXPECT_NE(job.log.find("End of the calculation"), std::string::npos) << job.log;
        EXPECT_FALSE(nonfinite(job.screen)) << job.screen;
        EXPECT_FALSE(nonfinite(job.log)) << job.log;
        EXPECT_TRUE(finitemap(dir / "example.xplor"));
      }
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
