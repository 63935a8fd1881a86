#include "driver/services/reflection_reports.h"

#include <cmath>
#include <string>
#include <vector>

#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/base/whole_file.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// Record formats open with three blanks that take the number of indices.
constexpr std::string_view tableformat = "(   I4,2F14.7,3X,2F14.7)";
constexpr std::string_view tablegroupformat = "(   I4,2F14.7,3X,2F14.7,i8)";
constexpr std::string_view fulllistformat = "(   I4,2F14.7,F14.4,F14.1)";

std::string withdimension(std::string_view format) {
  std::string f(format);
  f.replace(1, 3, fortranformat("(i3)", {qx_module.sdim}));
  return f;
}

// The indices of an entry, times sign, as the first values of a record.
std::vector<FortranValue> indexvalues(const ReflectionEntry& r, int sign) {
  std::vector<FortranValue> v;
  for (int i = 0; i < qx_module.sdim; ++i) v.emplace_back(sign * r.indices[static_cast<size_t>(i)]);
  return v;
}

// One line of the full list: indices h (or -h for the mate), A and B of F
// itself, amplitude and phase in degrees. a and b are the stored values of
// conj F, so F = a - ib and its phase is -atan2(b, a).
std::string fullline(std::string_view format, const ReflectionEntry& r, int sign) {
  const float a = r.curra;
  const float b = r.currb;
  const float phase = -std::atan2(b, a) / 0.017453292f;
  std::vector<FortranValue> v = indexvalues(r, sign);
  v.emplace_back(a);
  v.emplace_back(sign * -b);
  v.emplace_back(amplitude(a, b));
  v.emplace_back(sign * phase);
  return fortranformat(format, v);
}

}  // namespace

void writerefl() {
  const QxModule& m = qx_module;
  if (m.expandedlog != 0) {
    framedlabel(1, "Structure factors as phased by charge flipping");
    const std::string_view header =
        "     #     h   k   l...     A              B             A(new)         B(new)      Group";
    logline(m.ngroups != 0 ? header : header.substr(0, header.size() - 11));
    const std::string format = withdimension(m.ngroups != 0 ? tablegroupformat : tableformat);
    for (int i = m.startf; i <= m.endf; ++i) {
      const ReflectionEntry& r = m.refl[static_cast<size_t>(i)];
      std::vector<FortranValue> v = indexvalues(r, 1);
      v.emplace_back(r.inputa);
      v.emplace_back(-r.inputb);
      v.emplace_back(r.curra);
      v.emplace_back(-r.currb);
      if (m.ngroups != 0) v.emplace_back(r.group);
      logline(fortranformat("(I6,A)", {i + 1, ": "}) + fortranformat(format, v));
    }
  } else {
    logline("You can obtain more information about the reconstructed reflection phases by using 'expandedlog yes'.");
  }
  logline("");
}

void writefullrefl(const std::string& name) {
  const QxModule& m = qx_module;
  const std::string_view file = trimright(name);
  constexpr std::string_view lost = "The complete list of reflection has not been saved.";
  if (!finitestructurefactors(m.memrefl, m.mstartf, m.mendf)) {
    errormsg("Error! The structure factors hold values that are not finite numbers.");
    cannotsave("write", file, lost);
    return;
  }
  WholeFile out{std::string(file)};
  if (!out.is_open()) {
    cannotsave("open", file, lost);
    return;
  }
  const std::string format = withdimension(fulllistformat);
  // a job without reflections has no working list: its list is empty
  if (m.mendf >= m.mstartf) out << fullline(format, m.memrefl[static_cast<size_t>(m.mstartf)], 1) << '\n';
  for (int k = m.mstartf + 1; k <= m.mendf; ++k) {
    const ReflectionEntry& r = m.memrefl[static_cast<size_t>(k)];
    // The plane h_1 = 0 holds both mates of a pair; the one in the upper
    // half of the first non-zero axis is written as the mate of the other.
    if (!indepsfpos(r.indices, r.position)) continue;
    out << fullline(format, r, 1) << '\n';
    out << fullline(format, r, -1) << '\n';
  }
  if (out.finish() != FileEnd::complete) cannotsave("write", file, lost);
}

}  // namespace qx
