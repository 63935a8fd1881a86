#include "engine/cluster_analysis.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/density_files.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/resample.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "engine/engine_services.h"
#include "engine/kept_densities.h"
#include "symmetry/numeric.h"
#include "symsearch/alignment.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// The saved densities compared: their files and number n; the pairwise
// distances and, per clustering step, the cluster of every density
// (1-based numbers, -1 unset).
struct SavedDensities {
  std::vector<std::string> files;
  int n = 0;
  std::vector<float> agreement;  // n x n
  std::vector<int> clusters;     // n densities x n steps
  float dist(int i, int j) const { return agreement[static_cast<size_t>((i - 1) * n + (j - 1))]; }
  int& cluster(int d, int s) { return clusters[static_cast<size_t>((s - 1) * n + (d - 1))]; }
  const std::string& name(int number) const { return files[static_cast<size_t>(number - 1)]; }
};

// The files of the folder under the names of the kept densities: the first
// width of the numbers (4, 3, 2, 1) for which density 1 exists, then the
// densities 1, 2, ... up to the first that is missing.
void countdensities(SavedDensities& t) {
  const std::string& out = qx_module.outrhofile[0];
  int width = 0;
  for (int w = 4; w >= 1 && width == 0; --w)
    if (std::filesystem::exists(saveddensityname(1, w, out))) width = w;
  if (width == 0) return;
  int limit = 1;
  for (int k = 0; k < width; ++k) limit *= 10;
  for (int k = 1; k < limit && std::filesystem::exists(saveddensityname(k, width, out)); ++k)
    t.files.push_back(saveddensityname(k, width, out));
}

// The densities to compare: those the job kept, in the order of their slots;
// a job that only compares stored densities takes what the folder holds and
// names each file in the log.
void finddensities(SavedDensities& t) {
  const auto& m = qx_module;
  if (m.inperform == perform::clusters) {
    countdensities(t);
    if (!t.files.empty()) logline("Saved densities found:");
    for (size_t k = 0; k < t.files.size(); ++k)
      logline(fortranformat("(i4)", {static_cast<int>(k + 1)}) + "  " + t.files[k]);
  } else {
    const size_t kept = std::min(static_cast<size_t>(std::max(m.nsavedrho, 0)), m.keptrhofile.size());
    t.files.assign(m.keptrhofile.begin(), m.keptrhofile.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  t.n = static_cast<int>(t.files.size());
}

// The voxel division of a saved density.
std::vector<int> savedgrid(const SavedDensities& t, int number) {
  std::vector<int> n = qx_module.nvox;
  nvoxfromfile(t.name(number), qx_module.outrhotype[0], n);
  return n;
}

void getthedensity(const SavedDensities& t, int number) {
  auto& m = qx_module;
  const std::string& name = t.name(number);
  if (savedgrid(t, number) != m.nvox)
    stopprogram("Error, the saved density " + name +
                " lies on another voxel division than the first saved density. Stopping.");
  readrho(m.rho, name, m.outrhotype[0]);
}

float interclusterdist(SavedDensities& t, int a, int b, int s) {
  float d = 1e9f;
  for (int i = 1; i <= t.n; ++i)
    if (t.cluster(i, s) == a)
      for (int j = 1; j <= t.n; ++j)
        if (t.cluster(j, s) == b) d = std::min(d, t.dist(i, j));
  return d;
}

float intraclusterdist(SavedDensities& t, int c, int s) {
  float d = 0.0f;
  for (int i = 1; i <= t.n; ++i)
    if (t.cluster(i, s) == c)
      for (int j = 1; j <= t.n; ++j)
        if (j != i && t.cluster(j, s) == c) d = std::max(d, t.dist(i, j));
  return d;
}

void copyclusters(SavedDensities& t, int from, int to) {
  for (int d = 1; d <= t.n; ++d) t.cluster(d, to) = t.cluster(d, from);
}

// Cluster max(a, b) joins min(a, b); the highest number k takes the freed
// one, so that the numbers stay 1..k-1.
void mergeclusters(SavedDensities& t, int a, int b, int s, int k) {
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  for (int d = 1; d <= t.n; ++d)
    if (t.cluster(d, s) == hi) t.cluster(d, s) = lo;
  for (int d = 1; d <= t.n; ++d)
    if (t.cluster(d, s) == k) t.cluster(d, s) = hi;
}

// The agreement of every pair after alignment; returns the root mean
// square agreement, penalties left out.
float pairtable(SavedDensities& t) {
  auto& m = qx_module;
  screenline("Pair      Agreement     Shift");
  framedlabel(2, "Agreement between the saved densities:");
  logline("Pair     Agreement      Shift");
  t.agreement.assign(static_cast<size_t>(t.n) * t.n, 0.0f);
  double q = 0.0;
  for (int i = 1; i < t.n; ++i) {
    getthedensity(t, i);
    std::copy(m.rho.begin(), m.rho.end(), m.refrho.begin());
    for (int j = i + 1; j <= t.n; ++j) {
      getthedensity(t, j);
      // at its working scale, like the first of the pair in the alignment
      toworkingscale(m.rho);
      fft(m.rho2sf);
      sf2memrefl();
      matchreference(referencedensity, alignandmeasure);
      float d = m.twodenmatch;
      q += static_cast<double>(d) * d;
      if (!sgallowedorigin(m.twodenshift)) d += 200.0f;
      t.agreement[static_cast<size_t>((i - 1) * t.n + (j - 1))] = d;
      t.agreement[static_cast<size_t>((j - 1) * t.n + (i - 1))] = d;
      std::vector<FortranValue> values{i, j, d};
      for (const float c : m.twodenshift) values.emplace_back(c);
      reportline(fortranformat("(2i4,f7.2,8x," + std::to_string(m.twodenshift.size()) + "f9.5)", values));
    }
  }
  return static_cast<float>(std::sqrt(q / (static_cast<double>(t.n) * (t.n - 1) / 2.0)));
}

void agreementtable(const SavedDensities& t) {
  framedlabel(2, "Agreement table:");
  std::string head = "        ";
  for (int j = 1; j <= t.n; ++j) head += fortranformat("(i5)", {j});
  logline(head);
  for (int i = 1; i <= t.n; ++i) {
    std::string row = fortranformat("(i5,3x)", {i});
    row.resize(8, ' ');  // the 3X at the end of a record writes nothing
    for (int j = 1; j <= t.n; ++j) row += fortranformat("(i5)", {std::lround(t.dist(i, j))});
    logline(row);
  }
  logline("");
}

// Single linkage: at each step the two clusters with the smallest distance
// between any two of their members merge.
void clustering(SavedDensities& t) {
  t.clusters.assign(static_cast<size_t>(t.n) * t.n, -1);
  for (int d = 1; d <= t.n; ++d) t.cluster(d, 1) = d;
  int k = t.n;
  int s = 1;
  while (k > 1) {
    float best = 1e9f;
    int a = 1;
    int b = 2;
    for (int i = 1; i <= k; ++i)
      for (int j = 1; j <= k; ++j) {
        if (i == j) continue;
        const float d = interclusterdist(t, i, j, s);
        if (d < best) {
          best = d;
          a = i;
          b = j;
        }
      }
    copyclusters(t, s, s + 1);
    ++s;
    mergeclusters(t, a, b, s, k);
    --k;
  }
}

void finalstatistics(SavedDensities& t, float rms) {
  reportline("Final statistics:");
  for (int s = 2; s <= t.n - 1; ++s) {
    logline(fortranformat("(a,i3)", {"Step:", s}));
    screenline("Step: " + std::to_string(s));
    std::string outliers = " Outliers:";
    bool anyoutlier = false;
    for (int c = 1; c <= t.n - s + 1; ++c) {
      std::vector<FortranValue> members;
      for (int d = 1; d <= t.n; ++d)
        if (t.cluster(d, s) == c) members.emplace_back(d);
      if (members.size() == 1) {
        outliers += fortranformat("(i3)", {members[0]});
        anyoutlier = true;
      } else if (members.size() > 1) {
        const float intra = intraclusterdist(t, c, s);
        if (intra < 100.0f * rms)
          reportline(fortranformat("(i3,f7.2,':  ')", {c, intra}) +
                     fortranformat("(" + std::to_string(members.size()) + "i4)", members));
      }
    }
    if (anyoutlier) reportline(outliers);
    reportline("");
  }
}

}  // namespace

bool sgallowedorigin(const RVector& s) {
  const auto& m = qx_module;
  const int n = m.sdim;
  for (int i = 0; i < n; ++i) {
    int diag = 0;
    for (int k = 0; k < m.nsymprim; ++k) diag += m.smop[static_cast<size_t>(k)].r[static_cast<size_t>(i * n + i)];
    if (diag != 0) continue;  // free along this direction
    const float c = i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : 0.0f;
    bool ok = false;
    for (int k = 1; k <= 4 && !ok; ++k) ok = std::fabs(k * c - std::round(k * c)) < 0.00001f;
    if (!ok) return false;
  }
  return true;
}

void densitycorrelationtable() {
  auto& m = qx_module;
  SavedDensities t;
  finddensities(t);
  if (t.n == 0) {
    logline("No densities corrsponding to the input file settings have been found. No cluster analysis can be "
            "performed.");
    return;
  }
  const std::string& format = m.outrhotype[0];
  if (format != rhotype::xplor && format != rhotype::ccp4 && format != rhotype::zelk) {
    logline("The saved densities are written in format " + format +
            ", which cannot be read back. No cluster analysis can be performed.");
    return;
  }
  if (t.n == 1) {
    logline("Only one saved density, " + t.name(1) +
            ", has been found. No cluster analysis can be performed.");
    return;
  }
  // the calculation moves to the grid of the saved densities
  const std::vector<int> grid = savedgrid(t, 1);
  if (grid != m.nvox) changegrid(grid);
  if (static_cast<int64_t>(m.refrho.size()) != m.nvoxtot || m.nvoxref != m.nvox) {
    m.refrho.assign(static_cast<size_t>(m.nvoxtot), 0.0f);
    m.nvoxref = m.nvox;
  }
  const float rms = pairtable(t);
  agreementtable(t);
  clustering(t);
  finalstatistics(t, rms);
}

}  // namespace qx
