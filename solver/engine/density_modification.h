// Density modifications that the charge-flipping cycle applies on a
// schedule, and the report on the peaks of a final density: histogram
// matching, repartition of the intensities of overlapping reflections, the
// connectivity step of the method "workcode", the envelope, the amplitude
// reset after a matching step, and the peak analysis. Read and write rho, sf, memrefl,
// hmgramm, groupint and skelet of qx_module; messages go to the log (and
// the screen with terminal).
#pragma once
#include "data/histograms.h"  // getcurrenthistogram, the current column of hmgramm

namespace qx {

// Maps rho piece by piece linearly so that its histogram follows the target
// column of hmgramm; F(000) keeps the charge of the unmatched map. sf and
// memrefl get the transform of the matched map.
void histogrammatch(int lineended);

// Puts the observed amplitudes back on the current phases (a zero amplitude
// leaves the entry at zero) and rebuilds sf and rho.
void resetamplitudes();

// Shares the observed intensity of each group of overlapping reflections in
// proportion to the current intensities (averaged over the symmetry
// equivalents when average is 1); the shares become the new targets. Other
// reflections take their observed amplitudes. Rebuilds sf and rho.
void repartitionintensities(int average);

// Aligns the envelope envrho with the current density and damps rho where
// the envelope lies below envzerolevel: to zero where it lies envcutmin
// times its depth below. sf and memrefl get the transform of the result.
void envelope(int lineended);

// Connectivity of rho: the fraction of the strong voxels (above sigma times
// connstdevfac) that lie in regions of at least largegraph face-connected
// voxels; sigma is computed here when it is 0. Refreshes skelet.
void calculateconnectivity(float& connectivity, float& sigma);

// The real-space step of "workcode": grows and bridges the regions of
// strong density until most of it is connected, then applies
// (1 + g) rho - g rho_before.
void restoreconnectivity(float g);

// Counts the peaks of rho (local maxima of at least 2 sigma) and logs a
// histogram of their heights in units of sigma.
void analysepeaks();

}  // namespace qx
