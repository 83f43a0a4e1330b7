#pragma once
// Special and statistical functions of one or two real arguments, without state: the
// log-normal density and quantile behind the sediment size fractions, the error function and
// its inverse, the exponential integrals, the log-gamma and beta functions, and two small
// array helpers (an ascending sort that reports its permutation, and a sum).
#include <complex>
#include <span>

namespace kav {

// Density of a log-normal distribution whose logarithm has mean mu and standard deviation
// sigma; 0 for x <= 0, where the distribution has no mass.
double lognormal_pdf(double x, double mu, double sigma);

// The value below which a fraction p of that distribution lies; exp(mu) at p = 0.5. Uses the
// closed-form inverse error function below, so ln of the result is off by at most about
// 0.35 % of (ln x - mu), the error of that approximation.
double lognormal_quantile(double p, double mu, double sigma);

// Inverse error function by the closed-form approximation with a = 0.140012: erf of the
// result is within 3.3e-4 of x. 0 at 0, +-infinity at +-1, NaN outside [-1, 1].
double erf_inverse(double x);

// Error function by its Taylor series, to about 1e-4 (the accuracy the wave-breaking
// dissipation asks of it); exactly 1 above 3 and odd in x.
double erf_series(double x);

// Exponential integral Ei(x) (principal value); -1e25 at x = 0. For x < 0 it is -E1(-x).
double expint_ei(double x);

// ln Gamma(x) for x > 0, by a six-term Lanczos series (relative error near 1e-10).
double log_gamma(double x);

// Beta function B(a, b) = Gamma(a) Gamma(b) / Gamma(a + b) for a, b > 0.
double beta_function(double a, double b);

// Exponential integral E1(z) with the principal branch of the logarithm: a power series for
// small |z| left of Re z = 1 (and for Re z < 0 with |z| < 20), a 120-term continued fraction
// otherwise. E1 of a negative real has imaginary part -pi. 1e30 at z = 0.
std::complex<double> expint_e1_complex(std::complex<double> z);
std::complex<double> expint_e1(double x);

// Sorts `values` ascending in place by selection (not stable: equal values may change order).
// When `index` is given (as long as `values`), index(k) is the original 1-based position of
// the k-th smallest value.
void sort_with_index(std::span<double> values, std::span<int> index = {});

// The sum of the values; 0 for none.
double sum_array(std::span<const double> values);

}  // namespace kav
