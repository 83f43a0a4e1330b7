/*
 * Evaluates stateless special functions by series, continued fractions and closed forms built on
 * std::log, exp and sqrt. lognormal_quantile builds on erf_inverse, expint_ei on expint_e1 for
 * negative arguments, beta_function on log_gamma, and expint_e1 on expint_e1_complex.
 * sort_with_index and sum_array are plain array loops, which polygon_sort_nodes uses.
 */
#include "numerics/special_functions.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/fatal_error.h"

namespace kav {

namespace {

constexpr double euler_gamma = std::numbers::egamma;
constexpr double sqrt_2pi = 2.5066282746310005;

// The parameter of the closed-form inverse error function.
constexpr double erfinv_a = 0.140012;

}  // namespace

double lognormal_pdf(double x, double mu, double sigma) {
  if (x <= 0.0) return 0.0;
  const double d = (std::log(x) - mu) / sigma;
  return std::exp(-0.5 * d * d) / (x * sigma * sqrt_2pi);
}

double lognormal_quantile(double p, double mu, double sigma) {
  // Equals exp(mu + sqrt2 sigma erfinv(2p - 1)) by the oddness of erfinv. At p = 0.5 the argument
  // is 0 and the result is exp(mu); p = 0 gives 0 and p = 1 infinity.
  return std::exp(mu - std::numbers::sqrt2 * sigma * erf_inverse(1.0 - 2.0 * p));
}

double erf_inverse(double x) {
  const double ax = std::fabs(x);
  if (ax > 1.0 || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
  const double sign = x < 0.0 ? -1.0 : 1.0;
  if (ax == 1.0) return sign * std::numeric_limits<double>::infinity();
  // With L = ln(1 - x^2), the squared result is sqrt((2/(pi a) + L/2)^2 - L/a) - (2/(pi a) + L/2);
  // q is that bracket.
  const double two_over_pi_a = 2.0 / (std::numbers::pi * erfinv_a);
  const double l = std::log(1.0 - x * x);
  const double c = 0.5 * l;
  const double q = two_over_pi_a + c;
  // Rounding can leave the difference a hair below zero near x = 0.
  const double r = std::sqrt(q * q - l / erfinv_a) - two_over_pi_a - c;
  return sign * std::sqrt(r > 0.0 ? r : 0.0);
}

double erf_series(double x) {
  // Odd symmetry; above 3, erf differs from 1 by about 2e-5, inside the 1e-4 target.
  if (x < 0.0) return -erf_series(-x);
  if (x > 3.0) return 1.0;
  const double b = 2.0 * x * std::numbers::inv_sqrtpi;
  double s = 1.0;
  double t = 1.0;
  for (int i = 1; i <= 40; ++i) {
    // Ratio of consecutive Taylor terms of erf(x) / (2x/sqrt(pi)), whose term n is (-1)^n x^(2n) /
    // (n! (2n + 1)); the term that fails the test below is not added.
    t = -t * x * x * (2 * i - 1) / (i * (2 * i + 1));
    // |t| <= 1e-4 / b, written without the division so that x = 0 stops at once.
    if (std::fabs(t) * b <= 1e-4) break;
    s += t;
  }
  const double r = s * b;
  return r > 1.0 ? 1.0 : r;
}

double expint_ei(double x) {
  // Ei is infinite at 0; a large negative number is returned in its place.
  if (x == 0.0) return -1.0e25;
  if (x < 0.0) return -expint_e1(-x).real();
  if (x <= 40.0) {
    double s = 1.0;
    double t = 1.0;
    for (int i = 1; i <= 100; ++i) {
      // Updated by ratio so that s * x sums x^k / (k k!) for k >= 1: after step 1, t = x/4,
      // contributing x^2/4.
      t = t * x * i / ((i + 1.0) * (i + 1.0));
      s += t;
      if (std::fabs(t / s) <= 1e-15) break;
    }
    return std::log(x) + (s * x + euler_gamma);
  }
  // Asymptotic series, truncated where its terms are still falling for x > 40.
  double term = 1.0;
  double s = 1.0;
  for (int k = 1; k <= 20; ++k) {
    // term is k! / x^k; with k <= 20 < x, each term is smaller than the one before.
    term *= k / x;
    s += term;
  }
  return std::exp(x) / x * s;
}

double log_gamma(double x) {
  static constexpr double cof[6] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                                    -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
  const double t = x + 5.5;
  double series = 1.000000000190015;
  for (int j = 0; j < 6; ++j) series += cof[j] / (x + (j + 1));
  // Combines the six rational terms with the (x + 0.5) ln(x + 5.5) - (x + 5.5) factor of the
  // Lanczos form.
  return (x + 0.5) * std::log(t) - t + std::log(sqrt_2pi * series / x);
}

double beta_function(double a, double b) {
  // Formed in logarithms, so that large a and b do not overflow Gamma before the division.
  return std::exp(log_gamma(a) + log_gamma(b) - log_gamma(a + b));
}

std::complex<double> expint_e1_complex(std::complex<double> z) {
  const double a0 = std::abs(z);
  // E1 is infinite at 0; 1e30 is returned in its place.
  if (a0 == 0.0) return {1.0e30, 0.0};
  // The power series loses digits to cancellation as |z| grows (1e-8 relative at z = 10); the
  // continued fraction is accurate to rounding wherever Re z >= 1, so it takes over there.
  if ((a0 <= 10.0 && z.real() < 1.0) || (z.real() < 0.0 && a0 < 20.0)) {
    std::complex<double> s = 1.0;
    std::complex<double> r = 1.0;
    for (int k = 1; k <= 150; ++k) {
      // The k-th term of the sum of (-1)^(k+1) z^k / (k k!), divided by z and kept by ratio; z * s
      // restores that factor.
      r = -r * static_cast<double>(k) * z / ((k + 1.0) * (k + 1.0));
      s += r;
      if (std::abs(r) <= std::abs(s) * 1e-15) break;
    }
    return -euler_gamma - std::log(z) + z * s;
  }
  std::complex<double> c = 0.0;
  // Evaluated from the 120th level back to the first, starting from 0, so each level divides by
  // the value of the one below.
  for (int k = 120; k >= 1; --k) {
    const double dk = k;
    c = dk / (1.0 + dk / (z + c));
  }
  std::complex<double> e1 = std::exp(-z) / (z + c);
  // On the non-positive real axis the fraction alone is real; subtracting i pi matches the -log z
  // of the series there.
  if (z.real() <= 0.0 && z.imag() == 0.0) e1 -= std::complex<double>(0.0, std::numbers::pi);
  return e1;
}

std::complex<double> expint_e1(double x) {
  return expint_e1_complex({x, 0.0});
}

void sort_with_index(std::span<double> values, std::span<int> index) {
  const size_t n = values.size();
  const bool with_index = !index.empty();
  KAV_CHECK(!with_index || index.size() >= n);
  if (with_index)
    for (size_t k = 0; k < n; ++k) index[k] = static_cast<int>(k) + 1;
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < n; ++j)
      if (values[j] < values[m]) m = j;
    // A swap happens only when a smaller value lies further on; these long-range swaps are why
    // equal values can change order.
    if (m == i) continue;
    std::swap(values[i], values[m]);
    if (with_index) std::swap(index[i], index[m]);
  }
}

double sum_array(std::span<const double> values) {
  double s = 0.0;
  for (double v : values) s += v;
  return s;
}

}  // namespace kav
