#include "engine/histogram_exchange.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/whole_file.h"
#include "driver/services/os_services.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// One line per working reflection, F(000) first: the first three indices,
// the amplitude and the phase in radians (A = F cos phi, B = F sin phi as
// memrefl stores them).
constexpr const char* exchangeformat = "(3i4,2f20.10)";

// The re-reads of an answer that is short or unreadable: the other program
// may still be writing it.
constexpr int readattempts = 5;

int index3(const ReflectionEntry& r, size_t c) { return c < r.indices.size() ? r.indices[c] : 0; }

// Written whole, so that the other program never reads half a file.
void writeexport(const std::string& name) {
  const auto& m = qx_module;
  WholeFile out(name);
  if (!out.is_open()) stopprogram("Error in hmexchange: can't write the file " + name + ". Stopping.");
  for (int j = 0; j < m.mtotalf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    out << fortranformat(exchangeformat, {index3(r, 0), index3(r, 1), index3(r, 2), r.curramp,
                                          phase(r.curra, r.currb)})
        << '\n';
  }
  if (out.finish() != FileEnd::complete)
    stopprogram("Error in hmexchange: can't write the file " + name + ". Stopping.");
}

struct Answer {
  std::vector<float> amp, phi;
  int badline = 0;  // 1-based line of the problem, 0 when the answer is sound
  std::string problem;
};

// A fixed-column field as an integer or a real; false when the field holds
// anything else.
template <class T>
bool field(const std::string& line, size_t start, size_t width, T& v) {
  const std::string f = start < line.size() ? line.substr(start, width) : std::string();
  size_t used = 0;
  try {
    if constexpr (std::is_integral_v<T>)
      v = std::stol(f, &used);
    else
      v = std::stod(f, &used);
  } catch (const std::exception&) {
    return false;
  }
  return f.find_first_not_of(' ', used) == std::string::npos;
}

// Reads the answer line by line against the working list: each line holds
// the indices of its entry, a finite amplitude >= 0 and a finite phase.
Answer readanswer(const std::string& name) {
  const auto& m = qx_module;
  Answer a;
  std::ifstream in(name);
  std::string line;
  for (int j = 0; j < m.mtotalf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    a.badline = j + 1;
    if (!std::getline(in, line)) {
      a.problem = "the file ends after " + std::to_string(j) + " of " + std::to_string(m.mtotalf) + " lines";
      return a;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    long h[3];
    double amp = 0.0, phi = 0.0;
    bool ok = true;
    for (size_t c = 0; c < 3; ++c) ok = ok && field(line, 4 * c, 4, h[c]);
    ok = ok && field(line, 12, 20, amp) && field(line, 32, 20, phi);
    if (!ok || line.find_first_not_of(' ', 52) != std::string::npos) {
      a.problem = "the line does not read as (3i4,2f20.10)";
      return a;
    }
    for (size_t c = 0; c < 3; ++c) {
      if (h[c] != index3(r, c)) {
        a.problem = "the indices differ from those of reflection " + std::to_string(j + 1) + " of the export";
        return a;
      }
    }
    // finite in single precision, as the working list keeps them
    const auto infloat = [](double v) { return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max(); };
    if (!infloat(amp) || amp < 0.0) {
      a.problem = "the amplitude is not a finite number >= 0";
      return a;
    }
    if (!infloat(phi)) {
      a.problem = "the phase is not a finite number";
      return a;
    }
    a.amp.push_back(static_cast<float>(amp));
    a.phi.push_back(static_cast<float>(phi));
  }
  while (std::getline(in, line)) {
    ++a.badline;
    if (line.find_first_not_of(" \r") != std::string::npos) {
      a.problem = "the file has more lines than the " + std::to_string(m.mtotalf) + " reflections";
      return a;
    }
  }
  a.badline = 0;
  return a;
}

}  // namespace

void hmexchange(int pollms) {
  auto& m = qx_module;
  if (m.mtotalf < 0 || static_cast<size_t>(m.mtotalf) > m.memrefl.size())
    stopprogram("Error in hmexchange: the working reflection list is incomplete. Stopping.");
  writeexport(m.hmwaitoutfile);
  if (m.terminal != 0) std::cout << "Waiting for the file " << m.hmwaitinfile << " to appear...\n";
  plivc();
  std::error_code ec;
  do {
    wait(pollms);
  } while (!std::filesystem::exists(m.hmwaitinfile, ec));
  std::filesystem::remove(m.hmwaitoutfile, ec);

  Answer a = readanswer(m.hmwaitinfile);
  for (int attempt = 1; attempt < readattempts && a.badline != 0; ++attempt) {
    wait(pollms);
    a = readanswer(m.hmwaitinfile);
  }
  std::filesystem::remove(m.hmwaitinfile, ec);
  if (a.badline != 0)
    stopprogram("Error in hmexchange: the file " + m.hmwaitinfile + ", line " + std::to_string(a.badline) +
                ": " + a.problem + ". Stopping.");

  for (int j = 0; j < m.mtotalf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    const auto ju = static_cast<size_t>(j);
    if (m.terminal != 0) std::cout << ' ' << j + 1 << ' ' << m.mtotalf << '\r';
    // the imported amplitude becomes the entry's new target
    r.curramp = a.amp[ju];
    r.curra = r.curramp * std::cos(a.phi[ju]);
    r.currb = r.curramp * std::sin(a.phi[ju]);
    r.obsamp = r.curramp;
  }
  if (m.terminal != 0) std::cout << '\n';
  memrefl2sf();
  fft(m.sf2rho);
}

}  // namespace qx
