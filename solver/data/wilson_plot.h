// Wilson plot and amplitude normalisation: the scale K and overall
// displacement parameter B of the working reflections from the composition
// of the cell, normalised (E) and sharpened amplitudes of one reflection, and
// the expected amplitude of a reflection. Reads memrefl, normalizerefl,
// bisofix and the composition; wilsonplot writes the Wilson-plot results of
// qx_composition, biso (when asked) and the log section "Wilson Plot:".
#pragma once
#include <span>

namespace qx {

// exp(b s^2) of the indices h, s = sin(theta)/lambda: the inverse of a
// temperature factor, a sharpening for b > 0.
float bfactor(std::span<const int> h, float b);

// f bfactor(h, b) / sqrt(sum_i count_i f_i(s)^2) over the composition;
// stops the job when no composition is given.
float normalize(std::span<const int> h, float f, float b);

// Fits ln(<F^2>/sum f^2) against s^2 in overlapping shells of s^2; sets
// m2bisowp, lnkwp, bisowp, scalewp, sumfwp, and biso when normalizerefl is 1
// and bisofix 0. A plot of fewer than two points keeps the given B with
// scale 1 and says so in the log.
void wilsonplot();

// Expected amplitude of the reflection h from the plot, with the form-factor
// sum of the plot's last shell; 1 when the amplitudes are normalised.
float wilsonbound(std::span<const int> h);

}  // namespace qx
