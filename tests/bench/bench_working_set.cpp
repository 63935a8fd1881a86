// Times the road of the reflections from the file to the working set for
// 10^4, 10^5 and 10^6 synthetic reflections in P2_1/c (each unique
// reflection measured twice, as itself and as its 2_1 equivalent): reading,
// averaging, and the expansion into the grid with the missing reflections
// and the coverage statistics. The grid grows with the number of
// reflections, so every step should grow like n (log n), no faster.
// Not run by ctest: build the target bench_working_set and run it.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>

#include "data/merge_equivalents.h"
#include "data/working_set.h"
#include "driver/base/messages.h"
#include "driver/keyword_reader.h"
#include "driver/state/run_state.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds(clock_type::time_point since) {
  return std::chrono::duration<double>(clock_type::now() - since).count();
}

// Writes about n reflections; returns the voxel division that holds them.
int writereflections(const std::filesystem::path& file, long n) {
  const double radius = std::cbrt(3.0 * static_cast<double>(n) / (2.0 * std::numbers::pi));
  const int r = static_cast<int>(radius);
  std::ofstream out(file);
  for (int h = 0; h <= r; ++h)
    for (int k = 0; k <= r; ++k)
      for (int l = -r; l <= r; ++l) {
        if (h * h + k * k + l * l > radius * radius || (h == 0 && l < 0)) continue;
        const double f = 1000.0 / (1.0 + h * h + k * k + l * l);
        out << h << ' ' << k << ' ' << l << ' ' << f << '\n' << -h << ' ' << k << ' ' << -l << ' ' << 1.1 * f << '\n';
      }
  int nvox = 2 * r + 2;
  return nvox + nvox % 4;
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / "qx_bench_working_set";
  std::filesystem::create_directories(dir);
  try {
    for (long n : {10000L, 100000L, 1000000L}) {
      const auto data = dir / "refl.hkl";
      const int nvox = writereflections(data, n);
      const auto job = dir / "bench.inp";
      std::ofstream(job) << "perform fourier\noutputfile x.xplor\ncell 10 11 12 90 100 90\n"
                         << "symmetry\nx,y,z\n-x,y+1/2,-z+1/2\n-x,-y,-z\nx,-y+1/2,z+1/2\nendsymmetry\n"
                         << "voxel " << nvox << ' ' << nvox << ' ' << nvox << "\nterminal no\n"
                         << "dataformat amplitude\nfbegin " << data.string() << "\n";
      qx::resetrunstate();
      auto start = clock_type::now();
      auto& m = qx::qx_module;
      qx::input({job.string()});
      const double tread = seconds(start);
      const long nread = m.totalf;
      start = clock_type::now();
      qx::averagereflections();
      const double tmerge = seconds(start);
      m.reflectionlist = "unique";
      start = clock_type::now();
      qx::processreflections();
      const double texpand = seconds(start);
      std::cout << nread << " reflections (grid " << nvox << "^3): read " << tread << " s, averaged " << tmerge
                << " s, expanded with missing reflections and coverage " << texpand << " s; " << m.mtotalf
                << " working entries\n";
      qx::closelog();
    }
  } catch (const qx::StopProgram&) {
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
