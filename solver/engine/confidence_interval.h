// Confidence interval of the mean number of cycles to a solution: for an
// exponential distribution of the cycles, 2 n mean / beta follows a
// chi-square distribution with 2 n degrees of freedom. The chi-square
// distribution comes from the regularised incomplete gamma function.
// Keeps no state.
#pragma once

namespace qx {

// Interval [lower, upper] at level 1 - alpha of the mean of an exponential
// distribution estimated as mean from n observations.
void betaconfidence(float mean, int n, float alpha, float& lower, float& upper);

// The x with chisqcum(nu, x) = p, by bracketing and bisection.
float chiinv(float nu, float p);

// The chi-square distribution function with nu degrees of freedom.
float chisqcum(float nu, float x);

// P(a, x) by its series and Q(a, x) = 1 - P(a, x) by its continued
// fraction; both return gln = ln Gamma(a). Stop the job when x < 0 (gser)
// or when 1000 terms do not converge.
void gser(float& gamser, float a, float x, float& gln);
void gcf(float& gammcf, float a, float x, float& gln);

// ln Gamma(x) for x > 0 (Lanczos).
float gammln(float x);

}  // namespace qx
