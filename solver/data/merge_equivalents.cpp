/*
 * Merges symmetry-equivalent reflections of refl into one entry per orbit. averagereflections
 * orders entries by d*^2 with indexx and computes each entry's orbit representative with
 * orbitrepresentative. Entries with equal representatives form runs, and the member first in the
 * d*^2 walk is the reference whose indices, code and group survive. Intensities are averaged. When
 * phases exist, matchoperation gives the operation mapping each member onto the reference, so its
 * phase can be shifted before a vector average. extinct and extinctrefl test and report
 * reflections whose phase shift under a fixing operation is not whole.
 */
#include "data/merge_equivalents.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

#include "data/grid_reflections.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

// The result is the lexicographically largest of h R_k for k < nsymprim and, without a centre,
// their negatives. With only the identity and no centre, (1,-2,0) and (-1,2,0) both give (1,-2,0).
// best and work must have h's length.
void orbitrepresentative(std::span<const int> h, std::span<int> best, std::span<int> work) {
  const auto& m = qx_module;
  std::copy(h.begin(), h.end(), best.begin());
  for (int k = 0; k < m.nsymprim; ++k) {
    rotateindices(h, m.smop[static_cast<size_t>(k)], work);
    if (std::lexicographical_compare(best.begin(), best.end(), work.begin(), work.end()))
      std::copy(work.begin(), work.end(), best.begin());
    // The negated copy in work serves only this comparison; the next operation overwrites work.
    if (m.centro == 0) {
      for (int& v : work) v = -v;
      if (std::lexicographical_compare(best.begin(), best.end(), work.begin(), work.end()))
        std::copy(work.begin(), work.end(), best.begin());
    }
  }
}

namespace {

// The operation that brings the member c onto the reference r: the first k
// with h_c R_k = h_r (sign +1) or, without a centre of symmetry,
// h_c R_k = -h_r (sign -1).
bool matchoperation(std::span<const int> hc, std::span<const int> hr, int& k, int& sign) {
  const auto& m = qx_module;
  std::vector<int> w(hc.size());
  for (k = 0; k < m.nsymprim; ++k) {
    rotateindices(hc, m.smop[static_cast<size_t>(k)], w);
    if (std::equal(w.begin(), w.end(), hr.begin())) {
      sign = 1;
      return true;
    }
    if (m.centro == 0 &&
        std::equal(w.begin(), w.end(), hr.begin(), [](int a, int b) { return a == -b; })) {
      sign = -1;
      return true;
    }
  }
  return false;
}

// a and b are the merged cosine and sine parts; b stays 0 without phases.
struct MergedEntry {
  int member = 0;  // refl entry whose indices the merged entry keeps
  float a = 0.0f;
  float b = 0.0f;
};

}  // namespace

// Returns a permutation with key[idx[0]] <= key[idx[1]] <= ..., and leaves key untouched. It is a
// quicksort with a median-of-three pivot, insertion sort for short ranges, and an explicit stack
// of pending ranges.
std::vector<int> indexx(std::span<const float> key) {
  constexpr int insertionlimit = 7;
  constexpr int nstack = 50;
  const int n = static_cast<int>(key.size());
  std::vector<int> idx(static_cast<size_t>(n));
  std::iota(idx.begin(), idx.end(), 0);
  if (n == 0) return idx;
  auto k_of = [&](int p) { return key[static_cast<size_t>(idx[static_cast<size_t>(p)])]; };
  auto swapat = [&](int p, int q) { std::swap(idx[static_cast<size_t>(p)], idx[static_cast<size_t>(q)]); };
  int stack[nstack + 1];
  int jstack = 0;  // entries used, stack[1 .. jstack]
  int l = 0;
  int ir = n - 1;
  for (;;) {
    // Ranges of at most seven entries are sorted by straight insertion, then the next pending
    // range is popped.
    if (ir - l < insertionlimit) {
      for (int j = l + 1; j <= ir; ++j) {
        const int t = idx[static_cast<size_t>(j)];
        const float a = key[static_cast<size_t>(t)];
        int i = j - 1;
        for (; i >= l; --i) {
          if (k_of(i) <= a) break;
          idx[static_cast<size_t>(i + 1)] = idx[static_cast<size_t>(i)];
        }
        idx[static_cast<size_t>(i + 1)] = t;
      }
      if (jstack == 0) break;
      ir = stack[jstack--];
      l = stack[jstack--];
    } else {
      // The middle entry moves to l+1, then l, l+1 and ir are ordered. key(l) <= pivot <= key(ir)
      // then bounds the scans below, so i and j stay in [l, ir].
      const int k = (l + ir) / 2;
      swapat(k, l + 1);
      if (k_of(l) > k_of(ir)) swapat(l, ir);
      if (k_of(l + 1) > k_of(ir)) swapat(l + 1, ir);
      if (k_of(l) > k_of(l + 1)) swapat(l, l + 1);
      int i = l + 1;
      int j = ir;
      const int t = idx[static_cast<size_t>(l + 1)];
      const float a = key[static_cast<size_t>(t)];
      for (;;) {
        do ++i; while (k_of(i) < a);
        do --j; while (k_of(j) > a);
        if (j < i) break;
        swapat(i, j);
      }
      // The pivot goes to j, its final place; [l, j-1] and [i, ir] remain.
      idx[static_cast<size_t>(l + 1)] = idx[static_cast<size_t>(j)];
      idx[static_cast<size_t>(j)] = t;
      jstack += 2;
      // Deferring the larger part leaves about log2 n ranges pending, so 25 pairs serve n up to
      // about 2^25.
      if (jstack > nstack) stopprogram("NSTACK too small in indexx");
      // The larger part waits on the stack, the smaller is sorted next.
      if (ir - i + 1 >= j - l) {
        stack[jstack] = ir;
        stack[jstack - 1] = i;
        ir = j - 1;
      } else {
        stack[jstack] = j - 1;
        stack[jstack - 1] = l;
        l = i;
      }
    }
  }
  return idx;
}

// Runs over all nsym operations, unlike the nsymprim used elsewhere. On true, op holds the
// operation; otherwise op is left as it was. h may hold at most 16 indices.
bool extinct(std::span<const int> h, int& op) {
  const auto& m = qx_module;
  int w[16];
  const std::span<int> hr(w, h.size());
  // Operation 0 is the identity. A reflection that an operation maps onto
  // itself is extinct when the phase shift h.t of that operation is not a
  // whole number of cycles.
  for (int k = 1; k < m.nsym; ++k) {
    const SymOp& s = m.smop[static_cast<size_t>(k)];
    rotateindices(h, s, hr);
    if (!std::equal(hr.begin(), hr.end(), h.begin())) continue;
    const float x = indicesdottranslation(h, s);
    // With an operation fixing (0,0,l) whose translation is half of c, (0,0,1) gives h.t = 0.5 and
    // is extinct, while (0,0,2) gives 1.0 and is not.
    if (std::fabs(x - std::nearbyint(x)) > 0.00001f) {
      op = k;
      return true;
    }
  }
  return false;
}

void extinctrefl(std::span<const int> h, int number, int op, int count, float amplitude) {
  // The caller's running count puts the heading before the first report only.
  if (count == 1) {
    framedlabel(2, "Extinct reflections found in the  input file:");
    logline("The reflection (number, indices) is extinct due to the indicated symmetry operation.");
  }
  std::vector<FortranValue> v{number};
  for (int x : h) v.emplace_back(x);
  v.emplace_back(op);
  v.emplace_back(amplitude);
  logline(fortranformat("(i5,':'," + std::to_string(h.size()) + "i4,5X,'SymOp:',i3,'  Amplitude:',f10.4)", v));
}

void averagereflections() {
  auto& m = qx_module;
  const int n = m.totalf;
  // Does nothing for an empty list.
  if (n < 1) return;
  const auto sdim = static_cast<size_t>(m.sdim);
  auto entry = [&](int j) -> const ReflectionEntry& { return m.refl[static_cast<size_t>(m.startf + j)]; };

  // Walk order: increasing d*^2.
  std::vector<float> key(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) key[static_cast<size_t>(j)] = dstar2(entry(j).indices);
  const std::vector<int> index = indexx(key);

  // Equivalent reflections share their orbit representative; sorted by it,
  // and by walk position within, each group is a run whose first member is
  // the first of the group in the walk. Comparing whole index vectors (not
  // a packed key) keeps large indices apart.
  std::vector<int> canon(static_cast<size_t>(n) * sdim);
  std::vector<int> work(sdim);
  // canon is stored by input entry, and rep(p) reaches it through the walk position p.
  for (int j = 0; j < n; ++j)
    orbitrepresentative(entry(j).indices, std::span(canon).subspan(static_cast<size_t>(j) * sdim, sdim), work);
  auto rep = [&](int p) { return std::span<const int>(canon).subspan(static_cast<size_t>(index[static_cast<size_t>(p)]) * sdim, sdim); };
  std::vector<int> byorbit(static_cast<size_t>(n));
  std::iota(byorbit.begin(), byorbit.end(), 0);
  // Ties are broken by walk position, so within a run positions increase and its first member is
  // the one of lowest d*^2.
  std::sort(byorbit.begin(), byorbit.end(), [&](int p, int q) {
    const auto a = rep(p), b = rep(q);
    if (std::equal(a.begin(), a.end(), b.begin())) return p < q;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  });

  const bool anyphases = m.haveab != 0;
  std::vector<MergedEntry> merged;
  double sumi = 0.0;  // R(int): sum of the mean intensities over the members
  double sumd = 0.0;  //         sum of |F^2 - mean|
  struct Run {
    size_t begin, end;
  };
  std::vector<Run> runs;
  std::vector<int> runof(static_cast<size_t>(n));  // run of each walk position
  for (size_t b = 0; b < byorbit.size();) {
    size_t e = b + 1;
    while (e < byorbit.size() && std::ranges::equal(rep(byorbit[e]), rep(byorbit[b]))) ++e;
    for (size_t q = b; q < e; ++q) runof[static_cast<size_t>(byorbit[q])] = static_cast<int>(runs.size());
    runs.push_back({b, e});
    b = e;
  }

  std::vector<float> amps;
  for (int p = 0; p < n; ++p) {
    const Run run = runs[static_cast<size_t>(runof[static_cast<size_t>(p)])];
    // Only the reference walks its run; later members have already been merged into it.
    if (byorbit[run.begin] != p) continue;  // merged with an earlier reference
    const int r = index[static_cast<size_t>(p)];
    const ReflectionEntry& ref = entry(r);
    // Phases are used for every entry when haveab is set, otherwise only for runs flagged
    // knownphase.
    const bool phased = anyphases || ref.code == ReflectionCode::knownphase;
    double s = 0.0, sa = 0.0, sb = 0.0;
    amps.clear();
    for (size_t q = run.begin; q < run.end; ++q) {
      const ReflectionEntry& c = entry(index[static_cast<size_t>(byorbit[q])]);
      if (c.code != ref.code || c.group != ref.group) {
        errormsg("Inconsistent input. Some equivalent reflections have different group number");
        stopprogram("or \"known-phase\" flags. Please check the reflection list.");
      }
      const double f = c.obsamp;
      s += f * f;
      if (phased) {
        int k = 0, sign = 1;
        matchoperation(c.indices, ref.indices, k, sign);
        // Equivalents are related by phi(h R) = phi(h) + 2 pi h.t (the
        // conjugate convention), and the Friedel mate takes the negative.
        const double t = indicesdottranslation(c.indices, m.smop[static_cast<size_t>(k)]);
        // The member's phase is brought into the reference's frame; sign -1 takes the Friedel
        // mate's negative.
        const double theta = sign * (phase(c.inputa, c.inputb) + 2.0 * std::numbers::pi * t);
        sa += f * std::cos(theta);
        sb += f * std::sin(theta);
      }
      amps.push_back(c.obsamp);
    }
    // Amplitudes 3 and 5 give s = 34 and mean 17, so the merged amplitude is about 4.123.
    const double mean = s / static_cast<double>(amps.size());
    MergedEntry e{r, 0.0f, 0.0f};
    if (phased) {
      // Only the direction of the vector sum is kept; the magnitude comes from the mean intensity.
      const double phi = std::atan2(sb, sa);
      e.a = static_cast<float>(std::sqrt(mean) * std::cos(phi));
      e.b = static_cast<float>(std::sqrt(mean) * std::sin(phi));
    } else {
      e.a = static_cast<float>(std::sqrt(mean));
    }
    merged.push_back(e);
    // Single-member runs stay out of Rint. For 3 and 5, sumd = 8 + 8 = 16 and sumi = 34, so Rint =
    // 47.06 %.
    if (amps.size() >= 2)
      for (float f : amps) {
        sumi += mean;
        sumd += std::fabs(static_cast<double>(f) * f - mean);
      }
  }

  framedlabel(2, "Averaging of reflections:");
  // Redundancy is the number of input entries per merged entry.
  logline(fortranformat("(a,f6.3)", {"Redundancy   :", static_cast<double>(n) / static_cast<double>(merged.size())}));
  if (sumi > 0.00001)
    logline(fortranformat("(a,f6.3)", {"Rint         :", 100.0 * sumd / sumi}));
  else
    logline("Rint         : -----");
  logline("");

  // Fields not copied take ReflectionEntry defaults. obsamp equals sqrt(mean) in both branches.
  std::vector<ReflectionEntry> list(merged.size());
  for (size_t i = 0; i < merged.size(); ++i) {
    const ReflectionEntry& src = entry(merged[i].member);
    ReflectionEntry& r = list[i];
    r.indices = src.indices;
    r.code = src.code;
    r.group = src.group;
    r.inputa = merged[i].a;
    r.inputb = merged[i].b;
    r.obsamp = std::sqrt(r.inputa * r.inputa + r.inputb * r.inputb);
  }
  m.refl = std::move(list);
  m.totalf = m.totalallocatedf = static_cast<int>(m.refl.size());
  // The merged list starts at 0 and fills the whole allocation.
  m.startf = 0;
  m.endf = m.totalf - 1;
}

}  // namespace qx
