#include "driver/output_checks.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "data/density_files.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/base/whole_file.h"
#include "driver/state/qx_module.h"
#include "driver/services/viewer_link.h"
#include "engine/kept_densities.h"
#include "engine/max_entropy.h"

namespace qx {

namespace {

namespace fs = std::filesystem;

// The files the job cannot write, each reported once with its reason;
// a folder that stands in the way is reported once for all its files (the
// kept densities of ten runs in a missing folder are one fault).
class Refusals {
 public:
  explicit Refusals(int& errflag) : errflag_(errflag) {}

  // A file that a WholeFile replaces; what names it in the message.
  void check(const std::string& what, const std::string& file) {
    const std::string_view problem = writeproblem(file);
    if (fresh(file, problem))
      refuse("Error, " + what + " " + file + " cannot be written: " + std::string(problem) + ".");
  }
  // An output that exists while rewriting is off: the density goes to the
  // first free qxrhoNN name in the working folder instead, one for each
  // such output of the format.
  void checkfallback(const std::string& file, const std::string& ext) {
    const std::string names = " " + fallbackname(0, ext) + " to " + fallbackname(nfallbacks - 1, ext);
    const std::string_view problem = folderproblem("");
    if (fresh(fallbackname(0, ext), problem))
      refuse("Error, the output file " + file + " exists and rewriteoutput is no, but its fallback files" + names +
             " cannot be written in the working folder: " + std::string(problem) + ".");
    if (!problem.empty()) return;
    if (++fallbacks_[ext] > freefallbacks(ext))
      refuse("Error, the output file " + file + " exists and rewriteoutput is no, but no fallback file" + names +
             " is free for it.");
  }
  // The remedy, once after all the files refused.
  void advise() const {
    if (any_) errormsg("Please choose another name or folder, or change the access rights.");
  }

 private:
  bool fresh(const std::string& file, std::string_view problem) {
    if (problem.empty() || !files_.insert(file).second) return false;
    const bool folder = problem == "no such folder" || problem == "the folder is not writable";
    return !folder || folders_.insert(fs::path(file).parent_path().string()).second;
  }

  void refuse(const std::string& message) {
    errormsg(message);
    errflag_ = 1;
    any_ = true;
  }

  // The fallback names of the format that no file holds yet.
  static int freefallbacks(const std::string& ext) {
    int n = 0;
    std::error_code ec;
    for (int k = 0; k < nfallbacks; ++k)
      if (!fs::exists(fs::symlink_status(fallbackname(k, ext), ec))) ++n;
    return n;
  }

  int& errflag_;
  bool any_ = false;
  std::map<std::string, int> fallbacks_;  // outputs of each extension sent to a fallback name
  std::set<std::string> files_;
  std::set<std::string> folders_;
};

bool iterates(const QxModule& m) {
  return m.inperform != perform::fourier && m.inperform != perform::symmetry && m.inperform != perform::clusters;
}

// An output density file; with rewriting off an existing one is left alone.
void checkdensity(Refusals& refusals, const std::string& what, const std::string& file, std::string_view format) {
  std::error_code ec;
  if (qx_module.rewriteoutput == 0 && fs::exists(fs::symlink_status(file, ec)))
    refusals.checkfallback(file, densityextension(format));
  else
    refusals.check(what, file);
}

// The runs of the job that may keep a density of their own.
int keptslots(const QxModule& m) {
  if (m.repeatmode == repeatmode::number) return std::max(1, std::min(m.nbestrho, m.repeatattempts));
  return m.nbestrho;
}

}  // namespace

void checkoutputfiles(int& errflag) {
  const QxModule& m = qx_module;
  // comparing stored densities writes no file
  if (m.inperform == perform::clusters) return;
  Refusals refusals(errflag);

  // Each run's density goes under the output names when one density is
  // kept, else under the names of the kept densities; the average of the
  // runs goes under the output names.
  const bool keeps = m.repeatmode != repeatmode::never && m.nbestrho > 1;
  for (int i = 0; i < m.outrhonr; ++i) {
    const std::string& format = m.outrhotype[static_cast<size_t>(i)];
    if (format == rhotype::none || format == rhotype::cif || format == rhotype::unknown) continue;
    if (format == rhotype::shelxsym && m.sdim != 3) continue;  // written for three dimensions only
    const std::string file(trimright(m.outrhofile[static_cast<size_t>(i)]));
    if (!keeps || m.wantsumrho != SumMode::none) checkdensity(refusals, "the output file", file, format);
    if (!keeps) continue;
    const int slots = keptslots(m);
    for (int slot = 1; slot <= slots; ++slot)
      checkdensity(refusals, "the kept density", saveddensityname(slot, densitydigits(m.nbestrho), file), format);
  }

  const std::string fulllist(trimright(m.expreffile));
  if (!fulllist.empty()) refusals.check("the full reflection list", fulllist);
  if (m.mem != 0) refusals.check("the maximum-entropy density", std::string(memfile));
  // the viewer is shown the density of the runs and of the symmetry
  // analysis, in the working folder
  if (m.viewprogress != ProgressViewer::none && m.inperform != perform::fourier) {
    const bool chimera = m.viewprogress == ProgressViewer::chimera;
    refusals.check("the viewer's map", std::string(viewermap(chimera)));
    refusals.check("the viewer's lock file", std::string(viewerlockfile));
    if (chimera && iterates(m)) refusals.check("the viewer's script", std::string(viewerscript));
  }
  if (m.hmwait != 0 && m.hmclasses != 0 && iterates(m))
    refusals.check("the histogram exchange file", std::string(trimright(m.hmwaitoutfile)));
  refusals.advise();
}

}  // namespace qx
