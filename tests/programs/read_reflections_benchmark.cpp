// Times the reading of a million reflections: writes a free-format file and
// a SHELX-layout file of 100 x 100 x 100 reflections into a scratch folder,
// reads each through the keyword reader and prints the seconds it took.
// Not run by ctest: build the target read_reflections_benchmark and run it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "driver/base/messages.h"
#include "driver/keyword_reader.h"
#include "driver/state/run_state.h"

namespace {

double readjob(const std::filesystem::path& dir, const std::string& layout, const std::filesystem::path& data) {
  qx::resetrunstate();
  qx::qx_module.nvox = {4, 4, 4};  // stands for the grid set-up after the input
  auto job = dir / "bench.inp";
  std::ofstream(job) << "outputfile x.xplor\ncell 40 41 42 90 95 90\nsymmetry\nx,y,z\nendsymmetry\n"
                     << layout << "fbegin " << data.string() << "\n";
  auto start = std::chrono::steady_clock::now();
  qx::input({job.string()});
  qx::closelog();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / "qx_read_reflections_benchmark";
  std::filesystem::create_directories(dir);
  auto freefile = dir / "million.hkl";
  auto shelxfile = dir / "million_shelx.hkl";
  {
    std::ofstream free(freefile), shelx(shelxfile);
    char line[64];
    for (int h = -50; h < 50; ++h)
      for (int k = -50; k < 50; ++k)
        for (int l = -50; l < 50; ++l) {
          const double intensity = 1000.0 / (1 + h * h + k * k + l * l);
          free << h << ' ' << k << ' ' << l << ' ' << intensity << '\n';
          std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, intensity, 1.0);
          if (h != 0 || k != 0 || l != 0) shelx << line;  // 0 0 0 ends a SHELX file
        }
    shelx << "   0   0   0    0.00    0.00\n";
  }
  try {
    const double tfree = readjob(dir, "dataformat intensity\n", freefile);
    const long n = qx::qx_module.totalf;
    const double tshelx = readjob(dir, "dataformat shelx\n", shelxfile);
    std::cout << "free format: " << n << " reflections in " << tfree << " s\n"
              << "SHELX fixed columns: " << qx::qx_module.totalf << " reflections in " << tshelx << " s\n";
  } catch (const qx::StopProgram&) {
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
