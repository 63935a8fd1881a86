#include "engine/kept_densities.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "engine/engine_services.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

bool blank(const std::string& s) { return trimright(s).empty(); }

bool havereference() { return qx_module.refrhotype != rhotype::none; }

// Heading of the table; the space-group and reference columns appear when
// the current run derived a group and when the job has a reference.
void tableheading(const std::string& title, const std::string& columns) {
  const auto& m = qx_module;
  std::string head = columns;
  if (!blank(m.currhoprops.dersg)) head += "    Der.SG";
  if (havereference()) head += "  Ref.match      Origin shift";
  reportline(title);
  reportline(head);
}

}  // namespace

float bestfom(const RhoProps& props) {
  switch (qx_module.saverhofom) {
    case 1: return props.refmatch;
    case 2: return props.symm;
    case 3: return -props.peaks;
    default: return props.rvalue;
  }
}

void writebestrholine(const RhoProps& props, int slot) {
  std::string row;
  if (slot > 0) row = fortranformat("(i4)", {slot});
  row += fortranformat("(i4,3f8.2)", {props.run, props.rvalue, props.peaks, props.symm});
  if (!blank(props.dersg)) row += fortranformat("(a10)", {std::string(trimright(props.dersg))});
  if (havereference())
    row += fortranformat("(f9.2)", {props.refmatch}) + " " + std::string(trimright(props.oshift));
  reportline(row);
}

int densitydigits(int n) { return static_cast<int>(std::log10(static_cast<double>(n)) + 0.00001) + 1; }

std::string saveddensityname(int slot, int digits, const std::string& outname) {
  const std::string edit = "(i" + std::to_string(digits) + "." + std::to_string(digits) + ")";
  // the prefix goes before the file's own name, so that an output name
  // with a folder keeps its folder
  const std::filesystem::path out(std::string(trimright(outname)));
  const std::string name = qx_module.rhoprefix + fortranformat(edit, {slot}) + "_" + out.filename().string();
  return (out.parent_path() / name).string();
}

bool rhoshouldbewritten() {
  auto& m = qx_module;
  m.keptslot = 0;
  if (m.repeatmode == repeatmode::never) {
    m.currhofile = m.outrhofile;
    return true;
  }
  const RhoProps& cur = m.currhoprops;
  // whatever its R value, such a run solved nothing: its real-space step
  // met the amplitudes, or lost them, by construction
  constexpr std::string_view outside =
      "The delta of the run lay outside its density: its density is no solution. Density will not be saved.";
  bool keep = false;
  if (m.nbestrho == 1) {
    RhoProps& best = m.bestrhoprops.at(0);
    if (m.deltaoutside != 0) {
      reportline(outside);
    } else if (m.nsavedrho == 0 || bestfom(best) > bestfom(cur)) {
      best = cur;
      m.currhofile = m.outrhofile;
      m.nsavedrho = 1;
      reportline("Current FOM is the best until now. Saving the density.");
      keep = true;
    } else {
      reportline("Current FOM is worse then the best. Density will not be saved.");
    }
    if (m.nsavedrho > 0) {
      tableheading("Properties of the saved density:", "  Run  Rvalue   Peaks  Symm.");
      writebestrholine(best, 0);
    }
    return keep;
  }

  int slot = 0;  // 1-based slot that receives the current run, 0 none
  if (m.deltaoutside != 0) {
    reportline(outside);
  } else if (m.nsavedrho < m.nbestrho) {
    slot = ++m.nsavedrho;
  } else {
    // the worst slot: the largest figure of merit, the first among equals
    int worst = 1;
    for (int k = 2; k <= m.nsavedrho; ++k)
      if (bestfom(m.bestrhoprops.at(k - 1)) > bestfom(m.bestrhoprops.at(worst - 1))) worst = k;
    if (bestfom(cur) < bestfom(m.bestrhoprops.at(worst - 1))) {
      slot = worst;
      // on the screen the count's field follows the text without a blank
      logline(fortranformat("(a,i4,a)", {"Current FOM ranks among the ", m.nbestrho, " best. Saving the density."}));
      screenline(fortranformat("(a,i4,a)", {"Current FOM ranks among the", m.nbestrho, " best. Saving the density."}));
    } else {
      reportline(fortranformat(
          "(a,i4,a)", {"Current FOM does not rank among the ", m.nbestrho, " best. Density will not be saved."}));
    }
  }
  if (slot > 0) m.bestrhoprops.at(slot - 1) = cur;
  if (m.nsavedrho > 0) {
    tableheading("Properties of the saved densities:", "  Nr. Run  Rvalue   Peaks  Symm.");
    for (int k = 1; k <= m.nsavedrho; ++k) writebestrholine(m.bestrhoprops.at(k - 1), k);
  }
  logline("");
  if (slot == 0) return false;
  m.keptslot = slot;
  m.keptrhofile.resize(static_cast<size_t>(m.nbestrho));
  const int digits = densitydigits(m.nbestrho);
  m.currhofile.fill(m.rhoprefix);
  for (int j = 0; j < m.outrhonr; ++j)
    m.currhofile[j] = saveddensityname(slot, digits, m.outrhofile[j]);
  return true;
}

}  // namespace qx
