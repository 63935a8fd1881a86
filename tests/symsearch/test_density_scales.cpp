// Whole jobs on densities of any scale. Every step that reads a density (the
// analysis of a model density in each mode of the origin search, with its
// test operations and with the derivation of its group; a reference; an
// envelope; a model start; the cluster analysis) is given the example's map
// times 1e-30 to 1e37, the map with two values near the largest single-
// precision number, and maps of all zeros and all ones. Each job ends by
// itself within seconds, by no signal, with no NaN or infinity on the
// screen, in the log or in a map, and a step reports at every scale what it
// reports at the map's own, but for rounding in the last digit. A flat or
// degenerate density shows no symmetry, quickly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../driver/driver_test_util.h"
#include "../time_limit.h"
#include "job_scratch.h"

namespace {

namespace fs = std::filesystem;
using Edits = std::vector<std::pair<std::string, std::string>>;

struct Job {
  int status = -1;     // exit status, -1 after a signal or the time limit
  int signal = 0;      // the signal that ended it
  bool hung = false;   // still running at the time limit, then killed
  std::string screen, log;
};

// Runs the job text in dir (job.inp, log job.qxlog), killed when it has not
// ended by itself within the time limit.
Job runin(const fs::path& dir, const std::string& text) {
  qxtest::writefile(dir / "job.inp", text);
  qxtest::InFolder here(dir);
  Job job;
  const pid_t pid = qxtest::startprogram(qxtest::solverprogram(), {"job.inp"}, "/dev/null", "screen.txt");
  EXPECT_GT(pid, 0);
  if (pid <= 0) return job;
  const auto deadline = std::chrono::steady_clock::now() + timelimit(std::chrono::seconds(10));
  int wstatus = 0;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      job.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!job.hung && WIFEXITED(wstatus)) job.status = WEXITSTATUS(wstatus);
  if (!job.hung && WIFSIGNALED(wstatus)) job.signal = WTERMSIG(wstatus);
  job.screen = qxtest::readfile(dir / "screen.txt");
  job.log = qxtest::readfile(dir / "job.qxlog");
  return job;
}

// NaN or an infinity written as a number, in any case.
bool nonfinite(const std::string& text) {
  static const std::regex number(R"((^|[^a-z])(nan|inf|infinity)([^a-z]|$))", std::regex::icase);
  return std::regex_search(text, number);
}

// The example's own map, made once by the example job.
const std::string& examplemap() {
  static const std::string text = [] {
    const fs::path dir = qxtest::jobdir("scales", "example");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Job job = runin(dir, qxtest::examplejob(dir, {}));
    EXPECT_EQ(job.status, 0) << job.screen;
    return qxtest::readfile(dir / "example.xplor");
  }();
  return text;
}

// The example's map with each value v, the k-th of the map, replaced by
// value(k, v): the fields of 12 characters after the "ZYX" line up to the
// closing -9999, written back as E12.5.
std::string mapwith(const std::function<double(int, double)>& value) {
  std::istringstream in(examplemap());
  std::string out, line;
  bool values = false, done = false;
  int k = 0;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')) == "-9999")
      done = true;
    if (values && !done && !line.empty() && line.size() % 12 == 0) {
      std::string written;
      for (size_t at = 0; at < line.size(); at += 12) {
        char field[32];
        std::snprintf(field, sizeof field, "%12.5E", value(k++, std::strtod(line.substr(at, 12).c_str(), nullptr)));
        written += field;
      }
      line = written;
    }
    if (line == "ZYX") values = true;
    out += line + '\n';
  }
  return out;
}

// A number as the report writes it: its value and the unit of its last
// decimal.
bool number(const std::string& word, double& value, double& unit) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || !std::isfinite(value)) return false;
  const size_t point = word.find('.');
  unit = point == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(word.size() - point - 1));
  return true;
}

// Two lines that say the same, but for rounding in the last digit of a
// number (a value on the edge of rounding, -0.0000 for 0.0000).
bool sameline(const std::string& a, const std::string& b) {
  std::istringstream wa(a), wb(b);
  std::string x, y;
  while (true) {
    const bool more = static_cast<bool>(wa >> x);
    if (more != static_cast<bool>(wb >> y)) return false;
    if (!more) return true;
    double u = 0, v = 0, du = 0, dv = 0;
    if (number(x, u, du) && number(y, v, dv)) {
      if (du != dv || std::fabs(u - v) > 1.01 * du) return false;
    } else if (x != y) {
      return false;
    }
  }
}

// What a job reports on the screen, without its time stamps. Of a cluster
// analysis the agreements: densities that agree within rounding merge in
// any order.
std::vector<std::string> reportlines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line) && line != "Final statistics:";)
    if (line.find("of the calculation:") == std::string::npos) lines.push_back(line);
  return lines;
}

// The first line of one report that no line of the other matches (lines
// that tie within rounding may change places); empty when they say the
// same.
std::string difference(const std::string& screen, const std::string& reference) {
  const std::vector<std::string> a = reportlines(screen), b = reportlines(reference);
  if (a.size() != b.size()) return "a report of " + std::to_string(a.size()) + " lines, not " + std::to_string(b.size());
  std::vector<bool> used(b.size(), false);
  for (size_t i = 0; i < a.size(); ++i) {
    bool found = false;
    // in place first, then anywhere
    for (size_t k = 0; k <= b.size() && !found; ++k) {
      const size_t j = k == 0 ? i : k - 1;
      if (!used[j] && sameline(a[i], b[j])) used[j] = found = true;
    }
    if (!found) return a[i];
  }
  return "";
}

struct Density {
  const char* name;
  std::function<double(int, double)> value;
  bool scaled;  // the example's map at another scale
  bool flat;
};

const Density densities[] = {
    {"times 1", [](int, double v) { return v; }, true, false},
    {"times 1e-30", [](int, double v) { return v * 1e-30; }, true, false},
    {"times 1e-20", [](int, double v) { return v * 1e-20; }, true, false},
    {"times 1e20", [](int, double v) { return v * 1e20; }, true, false},
    {"times 1e30", [](int, double v) { return v * 1e30; }, true, false},
    // its largest value 1.9e38: the sum of its values leaves single precision
    {"times 1e37", [](int, double v) { return v * 1e37; }, true, false},
    {"two values of 3e38", [](int k, double v) { return k < 2 ? 3.0e38 : v; }, false, false},
    {"all zero", [](int, double) { return 0.0; }, false, true},
    {"all one", [](int, double) { return 1.0; }, false, true},
};

struct Step {
  const char* name;
  Edits edits;
  bool clusters = false;  // the map as the first and third saved density, the example's as the second
  bool derives = false;
};

const Step steps[] = {
    {"origin search and averaging", {{"perform    cf", "perform    symmetry\nmodelfile  m.xplor"}}},
    {"origin search", {{"perform    cf", "perform    symmetry\nmodelfile  m.xplor\nsearchsymmetry shift"}}},
    {"averaging at the origin as given",
     {{"perform    cf", "perform    symmetry\nmodelfile  m.xplor\nsearchsymmetry fixaverage"}}},
    {"derivation of the group",
     {{"perform    cf", "perform    symmetry\nmodelfile  m.xplor\nderivesymmetry yes"}},
     false,
     true},
    {"test operations",
     {{"perform    cf", "perform    symmetry\nmodelfile  m.xplor\nsearchsymmetry no\n"
                        "testsymmetry\n -x,-y,-z\n x,y+1/2,z\nendtestsymmetry"}}},
    {"reference", {{"perform    cf", "perform    cf\nreferencefile m.xplor"}}},
    // every three cycles; a few cycles keep the runs in step, where rounding
    // in the last bit of the map would part them later
    {"envelope",
     {{"perform    cf", "perform    cf\nenvelopefile m.xplor\nenvelopeparameters 3 3"},
      {"maxcycles  300", "maxcycles  8\npolish no"}}},
    {"model start", {{"perform    cf", "perform    cf\nmodelfile m.xplor"}, {"maxcycles  300", "maxcycles  3\npolish no"}}},
    {"cluster analysis", {{"perform    cf", "perform    clusters"}}, true},
};

// One step of the table a test, on every density.
class DensityScales : public ::testing::TestWithParam<int> {};

TEST_P(DensityScales, EveryScaleEndsInSecondsWithTheSameReport) {
  const Step& step = steps[GetParam()];
  const fs::path root = qxtest::jobdir("scales", std::to_string(GetParam()));
  fs::remove_all(root);
  std::string reference;  // the report on the map's own scale
  int n = 0;
  for (const Density& d : densities) {
    SCOPED_TRACE(std::string(step.name) + ", " + d.name);
    const fs::path dir = root / std::to_string(++n);
    fs::create_directories(dir);
    const std::string map = mapwith(d.value);
    if (step.clusters) {
      qxtest::writefile(dir / "best1_example.xplor", map);
      qxtest::writefile(dir / "best2_example.xplor", examplemap());
      qxtest::writefile(dir / "best3_example.xplor", map);
    } else {
      qxtest::writefile(dir / "m.xplor", map);
    }
    const Job job = runin(dir, qxtest::examplejob(dir, step.edits));
    EXPECT_FALSE(job.hung) << job.screen;
    EXPECT_EQ(job.signal, 0) << job.screen;
    EXPECT_EQ(job.status, 0) << job.screen;
    EXPECT_FALSE(nonfinite(job.screen)) << job.screen;
    EXPECT_FALSE(nonfinite(job.log)) << job.log;
    EXPECT_NE(job.log.find("End of the calculation"), std::string::npos) << job.log;
    if (fs::exists(dir / "example.xplor") && !step.clusters)
      EXPECT_FALSE(nonfinite(qxtest::readfile(dir / "example.xplor")));
    if (d.scaled && reference.empty())
      reference = job.screen;
    else if (d.scaled)
      EXPECT_EQ(difference(job.screen, reference), "") << job.screen << "\nat the map's own scale:\n" << reference;
    if (step.derives && d.flat)
      EXPECT_NE(job.screen.find("\nThe density is flat or constant along some direction; no symmetry found.\n"),
                std::string::npos)
          << job.screen;
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Steps, DensityScales, ::testing::Range(0, static_cast<int>(std::size(steps))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name;
                           for (const char c : std::string(steps[info.param].name))
                             if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
                           return name;
                         });

// The amplitudes of an m80 file, its first real of each line.
std::vector<double> m80amplitudes(const fs::path& file) {
  std::vector<double> amps;
  std::istringstream in(qxtest::readfile(file));
  for (std::string line; std::getline(in, line);)
    if (line.size() >= 28) amps.push_back(std::strtod(line.substr(16, 12).c_str(), nullptr));
  return amps;
}

// A model analysed by perform symmetry is written back in its own units:
// its structure factors too, or, where they lie beyond single precision,
// not at all, with the reason.
TEST(DensityScales, AModelIsWrittenBackInItsOwnUnits) {
  const fs::path root = qxtest::jobdir("scales", "ownunits");
  fs::remove_all(root);
  const std::pair<std::string, std::string> symmetry = {"perform    cf", "perform    symmetry\nmodelfile  m.xplor"};
  // the example's map and, in front of it, more output
  auto outputs = [](const fs::path& dir, const std::string& more) {
    const std::string map = (dir / "example.xplor").string();
    return std::pair<std::string, std::string>{map, more + map};
  };
  std::vector<double> own;  // the amplitudes at the map's own scale
  int n = 0;
  for (const double scale : {1.0, 1e-30, 1e20}) {
    SCOPED_TRACE(scale);
    const fs::path dir = root / std::to_string(++n);
    fs::create_directories(dir);
    qxtest::writefile(dir / "m.xplor", mapwith([scale](int, double v) { return v * scale; }));
    const Job job = runin(dir, qxtest::examplejob(dir, {symmetry, outputs(dir, (dir / "o.m80").string() + " ")}));
    ASSERT_EQ(job.status, 0) << job.screen;
    const std::vector<double> amps = m80amplitudes(dir / "o.m80");
    if (own.empty()) {
      own = amps;
      ASSERT_GT(own.size(), 100u);
      continue;
    }
    ASSERT_EQ(amps.size(), own.size());
    const double largest = *std::max_element(own.begin(), own.end());
    for (size_t k = 0; k < amps.size(); ++k) EXPECT_NEAR(amps[k] / scale, own[k], 1e-4 * largest) << k;
  }
  // times 1e37: F(000) lies beyond single precision
  const std::string beyond = "Error! The structure factors hold values that are not finite numbers.";
  for (const bool m80 : {true, false}) {
    SCOPED_TRACE(m80 ? "an m80 file" : "the full list");
    const fs::path dir = root / (m80 ? "beyondm80" : "beyondlist");
    fs::create_directories(dir);
    qxtest::writefile(dir / "m.xplor", mapwith([](int, double v) { return v * 1e37; }));
    const Edits edits =
        m80 ? Edits{symmetry, outputs(dir, (dir / "o.m80").string() + " ")}
            : Edits{{symmetry.first, symmetry.second + "\nfullreflections " + (dir / "full.txt").string()}};
    const Job job = runin(dir, qxtest::examplejob(dir, edits));
    const int status = m80 ? 1 : 0;  // an output file the job must write; a list it may do without
    EXPECT_EQ(job.status, status) << job.screen;
    EXPECT_NE(job.log.find("\n" + beyond + "\n"), std::string::npos) << job.log;
    EXPECT_FALSE(fs::exists(dir / "o.m80"));
    EXPECT_FALSE(fs::exists(dir / "full.txt"));
    EXPECT_FALSE(nonfinite(job.screen)) << job.screen;
  }
  fs::remove_all(root);
}

// Amplitudes along one line of reciprocal space (F(000), 1 0 1 and 2 0 2)
// make a density that is constant across the planes of the waves: every
// translation in them leaves it alone, and every operation that keeps the
// line fits it. The derivation of its group ends at once.
// The example's data with only the reflections that keep(h, k, l), on the
// grid given: a density that repeats under the translations of a finer
// lattice, or that is constant along a direction.
struct DegenerateCase {
  const char* name;
  std::function<bool(int, int, int)> keep;
  const char* grid;
  const char* report;  // a line of the derivation's report
};

TEST(DegenerateDensity, ShowsItsLatticeOrNoSymmetryQuickly) {
  const std::vector<DegenerateCase> cases = {
      // three waves along one line: the density is constant across it
      {"one line", [](int h, int k, int l) { return k == 0 && h == l && h >= 0 && h <= 2; }, "24 27 30",
       "The density is flat or constant along some direction; no symmetry found."},
      // a 4 x 4 x 5 super-cell: 80 translations, more than the search takes
      {"80 translations", [](int h, int k, int l) { return h % 4 == 0 && k % 4 == 0 && l % 5 == 0; }, "16 20 20",
       "The density repeats under more than 64 translations of the cell; no symmetry found."},
      // a 3 x 3 x 3 super-cell still shows its lattice of 27 points
      {"27 translations", [](int h, int k, int l) { return h % 3 == 0 && k % 3 == 0 && l % 3 == 0; }, "24 27 30",
       "    Tentative HM symbol: X-1"},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = qxtest::scratchdir();
    const std::string block = qxtest::examplereflections([&](const std::string& hkl, const std::string& f) {
      std::istringstream words(hkl);
      int h = 0, k = 0, l = 0;
      words >> h >> k >> l;
      return hkl + ' ' + (c.keep(h, k, l) ? f : std::string("0.000"));
    });
    const Job job = runin(dir, qxtest::examplewithblock(dir, block,
                                                        {{"randomseed 3", "randomseed 3\nderivesymmetry yes"},
                                                         {"voxel      16 18 20", std::string("voxel      ") + c.grid},
                                                         {"finevoxel  16 18 20", std::string("finevoxel  ") + c.grid},
                                                         {"maxcycles  300", "maxcycles  20\npolish no"}}));
    EXPECT_FALSE(job.hung);
    EXPECT_EQ(job.status, 0) << job.screen;
    EXPECT_NE(job.screen.find(std::string("\n") + c.report), std::string::npos) << job.screen;
  }
}

}  // namespace
