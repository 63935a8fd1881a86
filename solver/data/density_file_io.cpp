/*
 * Holds the failure reporting, array checks, statistics and size helpers that the density readers
 * and writers share. A writer builds a WriteFailure through writefailure, which throws it;
 * guardwrite at the writer's entry then calls stopwrite or rethrows, and reportwrite logs the same
 * block for a job that goes on. closedensityfile and replacefault turn the outcome of
 * WholeFile::finish into such failures. The checks read nvoxtot and cell of qx_module and end the
 * job through stopprogram when the caller hands over an array or cell that does not fit.
 */
#include "data/density_file_io.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

// Each line goes to the log between two blank lines; nothing stops here, and failstop adds the
// stop.
void failblock(std::initializer_list<std::string_view> lines) {
  logline("");
  for (std::string_view line : lines) logline(line);
  logline("");
}

void failstop(std::initializer_list<std::string_view> lines, std::string_view stop) {
  failblock(lines);
  stopprogram(stop);
}

// The views are copied into strings because they may refer to temporaries, such as "File name: " +
// file, that are gone by the time guardwrite catches the failure.
void writefailure(std::initializer_list<std::string_view> lines, std::string_view note, std::string_view stop) {
  throw WriteFailure{{lines.begin(), lines.end()}, std::string(note), std::string(stop)};
}

namespace {

// Empty lines mean the message was logged where it happened, as in claimoutputname, so nothing
// more is written; an empty closing adds no line.
void logfailure(const WriteFailure& f, std::string_view closing) {
  if (f.lines.empty()) return;
  logline("");
  for (const std::string& line : f.lines) logline(line);
  if (!closing.empty()) logline(closing);
  logline("");
}

}  // namespace

void stopwrite(const WriteFailure& f) {
  // Example: the note "Something may have been saved." closes the block with "Something may have
  // been saved. Stopping."; an empty note closes it with "Stopping." alone.
  logfailure(f, f.note.empty() ? "Stopping." : f.note + " Stopping.");
  stopprogram(f.stop);
}

void reportwrite(const WriteFailure& f) { logfailure(f, f.note); }

void densitywritefault(std::string_view routine, std::string_view fileline) {
  writefailure({routine, "Error! Cannot write into density file.", fileline}, "Something may have been saved.",
               stopwritedensity);
}

void closedensityfile(WholeFile& out, std::string_view routine, std::string_view fileline) {
  // Every case but complete calls a noreturn function, so no case runs on into the next.
  switch (out.finish()) {
    case FileEnd::complete:
      return;
    case FileEnd::writefailed:
      densitywritefault(routine, fileline);
    case FileEnd::closefailed:
      writefailure({routine, "Error! Cannot close density file.", fileline}, "Density might have been saved.",
                   stopwritedensity);
    case FileEnd::renamefailed:
      replacefault(out, routine, fileline, stopwritedensity);
  }
}

void replacefault(const WholeFile& out, std::string_view routine, std::string_view fileline, std::string_view stop) {
  // The message and note depend on whether a file of that name was kept in place.
  if (out.earlierkept())
    writefailure({routine, "Error! Cannot put the new file in place of the earlier one.", fileline},
                 "The earlier file is kept.", stop);
  writefailure({routine, "Error! Cannot give the new file its name.", fileline}, "Nothing has been saved.", stop);
}

// Example: ccp4 with dim 2 gets the CCP4 sentence, zelk with dim 7 the m81 one, and xplor with any
// dim gets the empty view.
std::string_view dimensionlimit(std::string_view format, int dim) {
  if (format == rhotype::ccp4 && dim != 3) return "A CCP4 map holds a three-dimensional density only.";
  if (format == rhotype::zelk && (dim < 2 || dim > 6))
    return "The m81 density file holds densities of 2 to 6 dimensions.";
  return {};
}

void wrongarraysize() {
  errormsg("Error, incorrectly allocated density array.");
  stopprogram("Internal error of the program. Please inform the autor.");
}

int64_t checkedgridarray(std::span<const float> array) {
  const int64_t n = qx_module.nvoxtot;
  // n below 1 means no grid was set; a longer array is accepted, and only its first n values
  // count.
  if (n < 1 || static_cast<int64_t>(array.size()) < n) wrongarraysize();
  return n;
}

int64_t checkedmaparray(std::span<const float> array, std::string_view routine, std::string_view fileline) {
  const int64_t n = checkedgridarray(array);
  // Only the first n values, the part that is written, are tested.
  if (!finitedensity(array.first(static_cast<size_t>(n))))
    writefailure({routine, "Error! The density holds values that are not finite numbers.", fileline}, "",
                 stopwritedensity);
  return n;
}

// The mean comes first, then the squared deviations from it. Example: 1, 2, 3 give mean 2, sq 2,
// sigma sqrt(2/3) ≈ 0.816, min 1, max 3; an empty span keeps every field 0.
DensityStats densitystats(std::span<const float> values) {
  DensityStats s;
  if (values.empty()) return s;
  double sum = 0.0;
  // Starting from the float extremes lets the first value replace both.
  float lo = std::numeric_limits<float>::max();
  float hi = -std::numeric_limits<float>::max();
  for (float v : values) {
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const double n = static_cast<double>(values.size());
  s.mean = sum / n;
  double sq = 0.0;
  for (float v : values) sq += (v - s.mean) * (v - s.mean);
  s.sigma = std::sqrt(sq / n);
  s.min = lo;
  s.max = hi;
  return s;
}

float cellvolume() {
  const auto& cell = qx_module.cell;
  if (cell.empty()) stopprogram("Error, the cell is not known. Internal error of the program. Please inform the autor.");
  return cell.back();
}

int64_t filesize(const std::string& name) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(name, ec);
  // The error_code overload does not throw, so a missing file and any other filesystem error both
  // give -1.
  return ec ? -1 : static_cast<int64_t>(size);
}

int64_t gridpoints(std::span<const int> n) {
  int64_t total = 1;
  for (int ni : n) {
    if (ni < 1) return -1;
    total *= ni;
    // Tested after each product, so the int64 never overflows. Example: sizes 1000, 1000, 3000
    // reach 3e9 above 2147483647 and give -1.
    if (total > std::numeric_limits<int32_t>::max()) return -1;
  }
  return total;
}

}  // namespace qx
