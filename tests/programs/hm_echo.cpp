// Stands in for an outside histogram-matching program in the tests: waits
// for the export file, then answers with its lines.
//   hm_echo EXPORT IMPORT MODE
// MODE "echo": the lines as they are; "double": every amplitude doubled;
// "badN": line N with an unreadable amplitude; "short": the last line left
// out; "late": the first line only at once, the whole answer 300 ms later.
// The answer is written under a scratch name and renamed, except for the
// early part of "late".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../time_limit.h"

namespace {

void writefile(const std::string& name, const std::vector<std::string>& lines) {
  const std::string part = name + ".part";
  {
    std::ofstream out(part);
    for (const auto& l : lines) out << l << '\n';
  }
  std::filesystem::rename(part, name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string exportfile = argv[1], importfile = argv[2], mode = argv[3];
  const auto deadline = std::chrono::steady_clock::now() + timelimit(std::chrono::seconds(20));
  while (!std::filesystem::exists(exportfile)) {
    if (std::chrono::steady_clock::now() > deadline) return 3;  // no export came
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> lines;
  {
    std::ifstream in(exportfile);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  if (mode == "double") {
    for (auto& l : lines) {
      char amp[32];
      std::snprintf(amp, sizeof amp, "%20.10f", 2.0 * std::stod(l.substr(12, 20)));
      l.replace(12, 20, amp);
    }
  } else if (mode.rfind("bad", 0) == 0) {
    lines[std::stoul(mode.substr(3)) - 1].replace(12, 20, "         nonsense   ");
  } else if (mode == "short") {
    lines.pop_back();
  } else if (mode == "late") {
    {
      std::ofstream out(importfile);
      out << lines[0] << '\n';
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  writefile(importfile, lines);
  return 0;
}
