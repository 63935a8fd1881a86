// Pieces shared by the density file readers and writers: the failure block
// in the log with its stop, the writers' failure that a caller may survive,
// little-endian 32-bit words, the statistics of a density, file sizes, and
// the checks of a grid read from a file header. Writes the log; reads nvox,
// nvoxtot and capvx of qx_module.
#pragma once
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/whole_file.h"

namespace qx {

inline constexpr std::string_view stopwritedensity = "Error during writing of the density. Check the log file.";
inline constexpr std::string_view stopreadreference =
    "Error during reading of the reference density. Check the log file.";
inline constexpr std::string_view stopreaddensity = "Error during reading of the density. Check the log file.";

// The lines between two blank log lines; then the job stops with stop.
void failblock(std::initializer_list<std::string_view> lines);
[[noreturn]] void failstop(std::initializer_list<std::string_view> lines, std::string_view stop);

// A writer's failure: the lines that report it (the routine, the problem,
// the file), what may have reached the file ("Something may have been
// saved." or nothing), and the stop message of the job. The writers throw
// it and catch it again at their entry, where it stops the job unless the
// caller asked for it (OnFailure::raise) because the job can go on without
// the file.
struct WriteFailure {
  std::vector<std::string> lines;
  std::string note;
  std::string stop;
};
enum class OnFailure { stop, raise };
[[noreturn]] void writefailure(std::initializer_list<std::string_view> lines, std::string_view note,
                               std::string_view stop);
// The failure's lines between blank log lines, closed by its note and
// "Stopping.", then the stop of the job. A failure without lines has been
// logged where it happened.
[[noreturn]] void stopwrite(const WriteFailure& f);
// The same lines closed by the note alone, for a job that goes on.
void reportwrite(const WriteFailure& f);
// Runs the writing of a writer's entry; a failure stops the job or goes on
// to the caller, as on says.
template <typename Write>
void guardwrite(OnFailure on, Write&& write) {
  try {
    write();
  } catch (const WriteFailure& f) {
    if (on == OnFailure::stop) stopwrite(f);
    throw;
  }
}

// The writers' failures: a write that did not reach the file fails (the
// unfinished file goes with its WholeFile); closedensityfile finishes a
// written file, which then takes the place of the earlier one, and fails
// when the flush, the close or that replacement fails. routine and
// fileline are the first and third lines of the failure ("Routine
// WriteCCP4:", "File name: ...").
[[noreturn]] void densitywritefault(std::string_view routine, std::string_view fileline);
void closedensityfile(WholeFile& out, std::string_view routine, std::string_view fileline);
// The failure of a finished file that could not take its name: the earlier
// file of that name stays, where there is one.
[[noreturn]] void replacefault(const WholeFile& out, std::string_view routine, std::string_view fileline,
                               std::string_view stop);

// The reader was handed an array of another size than the file's grid: a
// fault of the caller, not of the file.
[[noreturn]] void wrongarraysize();

// The writers' check of the array they are given against the current grid;
// returns nvoxtot.
int64_t checkedgridarray(std::span<const float> array);
// The same check for a density about to be written, which also refuses a
// density holding a value that is no finite number (NaN or infinite): no
// map is written of it, and the failure names the routine and the file
// (the first and third lines of the failure).
int64_t checkedmaparray(std::span<const float> array, std::string_view routine, std::string_view fileline);

// Little-endian words in a byte buffer.
inline void putword(unsigned char* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}
inline void putint(unsigned char* p, int32_t v) { putword(p, static_cast<uint32_t>(v)); }
inline void putreal(unsigned char* p, float v) { putword(p, std::bit_cast<uint32_t>(v)); }
inline uint32_t getword(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t getint(const unsigned char* p) { return static_cast<int32_t>(getword(p)); }
inline float getreal(const unsigned char* p) { return std::bit_cast<float>(getword(p)); }

// Mean and standard deviation (about the mean, over N) of the stored
// values, summed in double precision, and their extremes.
struct DensityStats {
  double mean = 0.0;
  double sigma = 0.0;
  float min = 0.0f;
  float max = 0.0f;
};
DensityStats densitystats(std::span<const float> values);

// The cell volume, the last element of cell.
float cellvolume();

// Why a file of the format cannot hold a density of dim dimensions, in the
// words its writer reports it with (a CCP4 map has three axes, an m81 file
// two to six); empty when it can, and for the formats that hold a density
// of any dimension (XPLOR) or no density at all.
std::string_view dimensionlimit(std::string_view format, int dim);

// Size of a file in bytes, -1 when it cannot be found out.
int64_t filesize(const std::string& name);

// Number of points of a grid read from a file: every size at least 1 and
// the product small enough to address with the 32-bit offsets of the
// grids; -1 otherwise.
int64_t gridpoints(std::span<const int> n);

}  // namespace qx
