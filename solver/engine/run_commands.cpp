#include "engine/run_commands.h"

#include <iostream>
#include <string>
#include <string_view>

#include "data/density_files.h"
#include "data/weak_reflections.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/services/command_file.h"
#include "driver/services/reflection_reports.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "engine/gdm_cycle.h"

namespace qx {

namespace {

// A message of the running job: an empty line and the text, in the log and
// on the screen.
void announce(const std::string& text) {
  logline("");
  logline(text);
  if (qx_module.terminal != 0) std::cout << '\n' << text << std::endl;
}

void changedelta(RunState& s, float value) {
  auto& m = qx_module;
  const std::string_view unused = deltaunused(s);
  if (!unused.empty()) {
    announce(std::string(unused) + ". Ignoring the command.");
    return;
  }
  if (m.deltatype == DeltaType::fraction) {
    // the flip takes the delta of the fraction anew each cycle; low-density
    // elimination and the polishing cycles keep the delta they were given,
    // so the fraction becomes that delta on the current density at once
    s.reldelta = value;
    getreldelta(value);
  } else if (m.deltatype == DeltaType::sigma) {
    // delta in standard deviations of rho: the statistics of every cycle
    // recompute flipdelta from this factor, so the factor is what changes
    s.sigmafactor = value;
    m.flipdelta = m.sigmarho > 0.0f ? m.sigmarho * value / m.capvx : value * s.estdelta;
  } else {
    m.flipdelta = value;
  }
  // a delta of this run alone, judged against the density anew from the
  // next cycle on
  s.deltacommanded = true;
  s.deltaplace = DeltaPlace::inside;
  announce(fortranformat("(a,f8.4)", {"Changing delta to", value}));
}

void changemethod(RunState& s, const std::string& value) {
  const std::string word = tolow(trimright(value));
  if (word == perform::lde && trimright(qx_convergence.convergencemode) == convergencemode::charge) {
    announce(std::string(convergencemode::chargeunderlde) + " Ignoring the command.");
  } else if (word == perform::lde) {
    setmethod(s, perform::lde);
    announce("Changing method to LDE.");
  } else if (word == perform::cf) {
    setmethod(s, perform::cf);
    announce("Changing method to charge flipping.");
  } else {
    announce(std::string(trimright(value)) + " is an invalid method. Ignoring the command.");
  }
  // a method that flips no charge would never meet the criterion of the
  // search: the run goes on with the delta it has
  if (s.deltasearch != 0 && !runflips(s)) {
    s.deltasearch = 0;
    announce("Delta search ended: the method flips no charge; continuing with the current delta.");
  }
}

// A ratio that the keyword refuses is refused here too, with its reason.
void changeweakratio(float value) {
  auto& m = qx_module;
  if (const std::string_view fault = weakratiofault(value); !fault.empty()) {
    announce(std::string(fault) + " Ignoring the command.");
    return;
  }
  m.weakratio = value;
  getweakrefl();
  setweakcodes();
  announce(fortranformat("(a,f8.4)", {"Changing weakratio to", m.weakratio}));
}

}  // namespace

void modifyparameters(RunState& s) {
  auto& m = qx_module;
  // a matched command file is deleted, so at most one command acts a cycle
  if (usercom("delta", "REA") != 0) changedelta(s, m.com.realvalue);
  if (usercom("perform", "CHR") != 0) changemethod(s, m.com.text);
  if (usercom("weakratio", "REA") != 0) changeweakratio(m.com.realvalue);
  if (usercom("density", "CHR") != 0) {
    std::string name = m.com.text;  // the writer may choose a free name instead
    announce("Writing the current density to file " + std::string(trimright(m.com.text)) + ".");
    // a snapshot the run can do without: a failure to save it ends nothing
    if (!trywriterho(m.rho, name, m.outrhotype[0]))
      cannotsave("write", trimright(name), "The current density has not been saved.");
  }
  if (usercom("fullreflections", "CHR") != 0) {
    announce("Writing the full reflection list to file " + std::string(trimright(m.com.text)) + ".");
    writefullrefl(m.com.text);
  }
  // the polishing cycles do not look for "stop": the file stays for the next run
  if (s.polishing == 0) m.userbreak = usercom("stop", "NON");
  if (s.cycle == m.startneutrons) {
    announce("Switching to mode with negative densities allowed.");
    m.neutrons = 1;
  }
}

}  // namespace qx
