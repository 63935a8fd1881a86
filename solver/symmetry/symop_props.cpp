#include "symmetry/symop_props.h"

#include <cmath>
#include <cstdlib>

#include "driver/base/fortran_format.h"
#include "symmetry/matrices.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

constexpr float tiny = 0.00001f;

int nint(float x) { return static_cast<int>(std::lround(x)); }

// The leading n x n block of the rotation as reals.
RMatrix leadingblock(const SymOp& op, int n) {
  RMatrix a(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a(i, j) = static_cast<float>(op.at(i, j));
  return a;
}

int countabove(const RVector& v, float limit) {
  int c = 0;
  for (float x : v) c += std::fabs(x) > limit;
  return c;
}

// A vector off every symmetry element, to find axes and hands.
RVector genericvector(int n) {
  RVector v(n);
  for (int i = 0; i < n; ++i) v[i] = 0.1f * std::sqrt(static_cast<float>(i + 1) + 0.5f);
  return v;
}

// Shortens the intrinsic translation w by the images P L of lattice vectors
// L, so that screws and glides are described by their smallest part (a
// twofold along [110] with t = (1,0,0) has no intrinsic translation).
RVector shortenintrinsic(const RMatrix& p, const RVector& w, int n, int order) {
  RVector best = w;
  IVector low(n, 1 - order), high(n, order - 1), idx = low, axes(n);
  for (int i = 0; i < n; ++i) axes[i] = i;
  do {
    RVector l(p.cols, 0.0f);
    for (int i = 0; i < n; ++i) l[i] = static_cast<float>(idx[i]);
    const RVector u = mult_rmrv(p, l);
    RVector cand(n);
    bool nolonger = true;
    for (int i = 0; i < n; ++i) {
      cand[i] = std::fabs(u[i]) > tiny ? w[i] - u[i] : w[i];
      nolonger = nolonger && std::fabs(cand[i]) <= std::fabs(best[i]) + tiny;
    }
    if (nolonger && countabove(cand, tiny) < countabove(best, tiny)) best = cand;
    if (countabove(best, tiny) == 0) break;
  } while (nextcoo(n, low, high, idx, axes));
  return best;
}

// The first n components of P t, P the projector of the whole rotation,
// shortened where P is not integral by lattice vectors up to order - 1.
RVector intrinsicpart(const SymOp& op, const RMatrix& p, int n, int order) {
  const RVector pt = mult_rmrv(p, op.t);
  RVector w(pt.begin(), pt.begin() + n);
  bool integral = true;
  for (float x : p.a) integral = integral && std::fabs(x - std::round(x)) <= tiny;
  if (!integral && countabove(w, tiny) > 0) w = shortenintrinsic(p, w, n, order);
  return w;
}

}  // namespace

RVector intrinsictranslation(const SymOp& op) {
  RMatrix p;
  int k = 0;
  projectionoperator(toreal(rotation(op)), p, k);
  return intrinsicpart(op, p, op.n(), k);
}

int translationorder(const RVector& w) {
  // bounded: a non-rational w never becomes integral
  RVector s(w.size(), 0.0f);
  int order = 0;
  bool whole = false;
  while (!whole && order < 1000) {
    ++order;
    whole = true;
    for (size_t i = 0; i < w.size(); ++i) {
      s[i] += w[i];
      whole = whole && std::fabs(s[i] - std::round(s[i])) <= 0.03f;
    }
  }
  return order;
}

void fillsymprops(const SymOp& op, SymOpProps& props, int n) {
  allocatesymprops(props, n);
  const RMatrix a = leadingblock(op, n);
  RMatrix ami = a;
  props.trace = 0;
  for (int i = 0; i < n; ++i) {
    props.trace += nint(a(i, i));
    ami(i, i) -= 1.0f;
  }
  props.rank = getrank(ami);
  RMatrix q;
  projectionoperator(a, q, props.order);
  props.det = nint(rdeterminant(a, tiny));

  // Intrinsic translation: the part of t along the fixed space of R.
  RMatrix p;
  int k = 0;
  projectionoperator(toreal(rotation(op)), p, k);
  props.w = intrinsicpart(op, p, n, props.order);
  props.ordert = translationorder(props.w);

  // Axis of a rotation, or normal of a plane (the axis of -R).
  RMatrix b = a;
  if (props.det == -1)
    for (float& x : b.a) x = -x;
  int r2 = props.rank;
  if (props.det == -1) {
    RMatrix bmi = b;
    for (int i = 0; i < n; ++i) bmi(i, i) -= 1.0f;
    r2 = getrank(bmi);
  }
  props.axis.assign(n, 0);
  props.axiscode = 0;
  const RVector v = genericvector(n);
  if (r2 == n - 1 || r2 == 1) {
    projectionoperator(b, q, k);
    const RVector u = mult_rmrv(q, v);
    float h = 10000.0f;
    for (int i = 0; i < n; ++i)
      if (std::fabs(u[i]) > 0.001f && std::fabs(u[i]) < std::fabs(h)) h = u[i];
    // The smallest component becomes +1: [1 1 0], never [-1 -1 0].
    for (int i = 0, ten = 1; i < n; ++i, ten *= 10) {
      props.axis[i] = nint(u[i] / h);
      props.axiscode += props.axis[i] * ten;
    }
  }

  // Hand of a screw: the sign of the triple product of v, R v and w.
  props.sense = 0;
  if (props.order >= 3 && props.ordert >= 3 && props.det == 1 && n == 3) {
    const RVector av = mult_rmrv(a, v);
    RMatrix m(3, 3);
    for (int j = 0; j < 3; ++j) {
      m(0, j) = v[j];
      m(1, j) = av[j];
      m(2, j) = props.w[j];
    }
    const float d = rdeterminant(m, tiny);
    props.sense = d > 0.001f ? 1 : d < -0.001f ? -1 : 0;
  }
}

std::string symopsymbol(const SymOp& op, const SymOpProps& props, int n, int style) {
  if (n != 3) return {};
  std::string text;
  if (props.rank == 3 && props.det == -1 && props.order == 2) {
    text = " -1";
  } else {
    text = fortranformat("(i3)", {props.det * props.order});
    if (text == " -2") text = "  m";
    if (text == " -6" && props.trace == 0) text = " -3";  // -3 has order 6
  }
  if (text == "  1" || text == " -1") return text;

  std::string axistext;
  if (style == 2) {
    axistext = fortranformat("('(',i2,',',i2,',',i2,')')", {props.axis[0], props.axis[1], props.axis[2]});
    std::erase(axistext, ' ');
  }
  if (props.ordert >= 2) {
    if (props.rank == 2) {
      float h = 1000000.0f;
      for (float x : props.w)
        if (std::fabs(x) > 0.001f) h = std::min(h, std::fabs(x));
      const int screw = nint(static_cast<float>(props.order) * h);
      if (style == 1) text += fortranformat("(i1)", {screw});
      else text += (props.sense == 1 ? "+_" : props.sense == -1 ? "-_" : "_") + fortranformat("(i1)", {screw});
    } else if (props.rank == 1) {
      const int c = countabove(props.w, 0.001f);
      if (c == 1) {
        text = "?";
        if (props.ordert == 2)
          for (int i = 0; i < 3; ++i)
            if (std::fabs(props.w[i]) > 0.001f) {
              text = std::string(1, static_cast<char>('a' + i));
              break;
            }
      } else if (props.ordert == 2) {
        text = "n";
      } else if (props.ordert == 6) {
        text = "g";
      } else if (props.ordert == 4) {
        int a = 0;
        float s = 0.0f;
        for (int i = 0; i < 3; ++i) {
          a += std::abs(props.axis[i]);
          s += std::fabs(props.w[i]);
        }
        if (a == 1) text = "d";
        else if (c == 3 && a == 2) text = std::fabs(s - std::round(s)) > 0.001f ? "d" : "g";
        else if (c == 2 && a == 2) text = "g";
      } else {
        text = "?";
      }
    }
  }

  if (op.n() == 4) {
    // Superspace letter of the shift along the fourth coordinate: s, t, q, h
    // for 1/2, ±1/3, ±1/4, ±1/6.
    std::string letter = "0";
    const float t4 = op.t[3];
    if (op.at(3, 3) == 1 && t4 > 0.001f) {
      const float f = t4 > 0.5f + 0.001f ? 1.0f - t4 : t4;
      switch (nint(1.0f / f)) {
        case 2: letter = "s"; break;
        case 3: letter = "t"; break;
        case 4: letter = "q"; break;
        case 6: letter = "h"; break;
        default: letter = "?";
      }
    }
    text = text.substr(0, text.find_last_not_of(' ') + 1) + "|" + letter;
  }
  if (style == 2) text = text.substr(0, text.find_last_not_of(' ') + 1) + axistext;
  return text;
}

std::string symopinttab(const SymOp& op, std::string_view style) {
  static constexpr std::string_view axnames = "xyztuvqrs";
  const bool xyz = style.starts_with("xyz");
  const int n = op.n();
  std::string result;
  for (int i = 0; i < n; ++i) {
    std::string part;
    if (std::fabs(op.t[i]) > tiny) {
      int num = 0, den = 1;
      dectofraction(op.t[i], num, den);
      // The numerator in full: a negative translation must not become "*".
      part = den >= 10 ? fortranformat("(f6.3)", {op.t[i]}) : fortranformat("(i0,'/',i0)", {num, den});
    }
    for (int j = 0; j < n; ++j) {
      const int r = op.at(i, j);
      if (r == 0) continue;
      if (r < 0) part += '-';
      else if (!part.empty()) part += '+';
      if (xyz) part += axnames[static_cast<size_t>(j) % axnames.size()];
      else part += "x" + std::to_string(j + 1);
    }
    result.resize(result.find_last_not_of(' ') + 1);
    // Rows are laid out in columns of 13.
    if (part.size() >= 13) result += ' ';
    else result += std::string(13 - part.size(), ' ');
    result += part;
    if (xyz && i < n - 1) result += ',';
  }
  return result;
}

}  // namespace qx
