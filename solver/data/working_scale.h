// The structure factors of the job (memrefl, refl and sf of qx_module) at
// the working scale of their largest amplitude, for a step that reads a
// density of any scale: a map in other units, or amplitudes far from the
// ordinary range. Squares and products of such amplitudes leave single
// precision, and the small thresholds of the step ("nearly zero") mean
// nothing at their scale. A power of two scales exactly, so the step finds
// what it finds at the ordinary scale, and its results go back unchanged.
#pragma once

namespace qx {

// A, B, the current and the observed amplitude of every reflection of
// memrefl and refl, and sf, times f (a power of two, so exactly); nothing
// for f = 1.
void scalestructurefactors(double f);

// Brings A, B, the current and the observed amplitude of every reflection
// of memrefl and refl, and sf, to the working scale while it lives, and
// back at its end; nothing is touched when they lie in the ordinary range.
class WorkingScale {
 public:
  WorkingScale();
  ~WorkingScale();
  WorkingScale(const WorkingScale&) = delete;
  WorkingScale& operator=(const WorkingScale&) = delete;
  // The factor applied: a value of the job's scale times factor() is the
  // same value at the working scale.
  double factor() const { return factor_; }

 private:
  double factor_ = 1.0;
};

}  // namespace qx
