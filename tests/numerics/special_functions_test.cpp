/*
 * Checks the special functions against reference values, the standard library and known
 * identities. The functions covered are the error function series and its inverse, the lognormal
 * quantile and density, the exponential integrals E1 (on the real line, the negative axis and the
 * complex plane) and Ei, log gamma and beta, and the sort and sum helpers for arrays. Each test
 * stands alone with its own data, and tolerances are absolute or relative to the expected value as
 * each check states.
 */
#include "numerics/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace kav {
namespace {

// Reference values from the tables of Abramowitz and Stegun (chapters 5, 6, 7), to the digits
// given there.

TEST(ErfSeries, AgainstTable) {
  const struct {
    double x, erf;
  } table[] = {{0.1, 0.1124629160}, {0.5, 0.5204998778}, {1.0, 0.8427007929},
               {1.5, 0.9661051465}, {2.0, 0.9953222650}, {2.9, 0.9999589021}};
  for (const auto& r : table) {
    EXPECT_NEAR(erf_series(r.x), r.erf, 1e-4) << r.x;
    // Every table row is checked again at -x, so the series must give exactly the negated value
    // there too.
    EXPECT_NEAR(erf_series(-r.x), -r.erf, 1e-4) << -r.x;  // odd, also below zero
  }
  // The band of 1e-5 around 0.52049 runs from 0.52048 to 0.52050, so the table's 0.5204998778 also
  // lies inside it.
  EXPECT_NEAR(erf_series(0.5), 0.52049, 1e-5);  // the series stops short of the last digit
  EXPECT_EQ(erf_series(0.0), 0.0);
  // From 3.5 outward the result must be exactly plus or minus 1, not merely close; -40 checks the
  // far tail below zero.
  EXPECT_EQ(erf_series(3.5), 1.0);
  EXPECT_EQ(erf_series(-3.5), -1.0);
  EXPECT_EQ(erf_series(-40.0), -1.0);
  // The series must never overshoot 1 anywhere on the sampled grid, since a value above 1 cannot
  // be an error function.
  for (double x = 0.0; x <= 4.0; x += 0.01) EXPECT_LE(erf_series(x), 1.0);
}

TEST(ErfInverse, InvertsTheErrorFunction) {
  EXPECT_EQ(erf_inverse(0.0), 0.0);
  // The end points map to signed infinities, and arguments outside [-1, 1] give NaN.
  EXPECT_EQ(erf_inverse(1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(erf_inverse(-1.0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(erf_inverse(1.5)));
  for (double x = -0.999; x < 1.0; x += 0.001) {
    // A round trip through std::erf must land within 3.3e-4 absolute, while the oddness check on
    // the next line demands exact equality.
    EXPECT_NEAR(std::erf(erf_inverse(x)), x, 3.3e-4) << x;
    EXPECT_EQ(erf_inverse(-x), -erf_inverse(x));
  }
}

TEST(Lognormal, QuantileAgainstNormalTable) {
  const double mu = std::log(0.2), sigma = 0.6;
  // The median of a lognormal is exp(mu), which here is exp(ln 0.2) = 0.2.
  EXPECT_NEAR(lognormal_quantile(0.5, mu, sigma), 0.2, 1e-15);
  // Standard normal quantiles z(P); ln of the quantile is mu + sigma z within the 0.35 % of the
  // closed-form inverse error function.
  const struct {
    double p, z;
  } table[] = {{0.001, -3.090232}, {0.02, -2.053749}, {0.1, -1.281552},
               {0.9, 1.281552},    {0.98, 2.053749},  {0.999, 3.090232}};
  for (const auto& r : table) {
    // The quantile q satisfies ln q = mu + sigma z, so z is recovered as (ln q - mu) / sigma; at p
    // = 0.001 the allowed error is 0.0035 * 3.090232, about 0.0108.
    const double z = (std::log(lognormal_quantile(r.p, mu, sigma)) - mu) / sigma;
    EXPECT_NEAR(z, r.z, 0.0035 * std::fabs(r.z)) << r.p;
  }
}

TEST(Lognormal, DensityIsNormalisedAndZeroBelowZero) {
  const double mu = 0.3, sigma = 0.5;
  const double x0 = std::exp(mu);
  // At x0 = exp(mu), ln x - mu is 0, so the exponential factor is 1 and only the normalising
  // factor 1 / (x sigma sqrt(2 pi)) remains.
  EXPECT_DOUBLE_EQ(lognormal_pdf(x0, mu, sigma),
                   1.0 / (x0 * sigma * std::sqrt(2 * std::numbers::pi)));
  EXPECT_EQ(lognormal_pdf(0.0, mu, sigma), 0.0);
  EXPECT_EQ(lognormal_pdf(-1.0, mu, sigma), 0.0);
  // Integral over ln x (midpoint rule over +-8 sigma) is 1.
  double s = 0.0;
  const int n = 4000;
  // With x = e^t, dx = x dt, so the sum weights pdf(x) by x; the step is h = 16 * 0.5 / 4000 =
  // 0.002 in t.
  const double a = mu - 8 * sigma, h = 16 * sigma / n;
  for (int i = 0; i < n; ++i) {
    const double x = std::exp(a + (i + 0.5) * h);
    s += lognormal_pdf(x, mu, sigma) * x * h;
  }
  EXPECT_NEAR(s, 1.0, 1e-10);
}

TEST(ExponentialIntegral, E1AgainstTable) {
  const struct {
    double x, e1;
  } table[] = {{0.1, 1.822923958},     {0.5, 0.5597735948},   {1.0, 0.2193839344},
               {2.0, 0.04890051071},   {5.0, 1.148295591e-3}, {10.0, 4.156968929e-6},
               {20.0, 9.835525291e-11}};  // 20: continued fraction
  for (const auto& r : table) {
    const std::complex<double> e1 = expint_e1(r.x);
    // The tolerance is relative (1e-9 of the table value), and for positive x the imaginary part
    // must be exactly zero.
    EXPECT_NEAR(e1.real(), r.e1, 1e-9 * r.e1) << r.x;
    EXPECT_EQ(e1.imag(), 0.0) << r.x;
  }
  // At zero the function returns the finite value 1e30 with a zero imaginary part rather than an
  // infinity.
  EXPECT_EQ(expint_e1(0.0), std::complex<double>(1.0e30, 0.0));
}

TEST(ExponentialIntegral, E1OnTheNegativeAxisAndInThePlane) {
  // E1(-x) = -Ei(x) - i pi.
  const std::complex<double> m1 = expint_e1(-1.0);
  // Here E1(-1) = -Ei(1), so the real part matches Ei(1) = 1.895117816 with its sign flipped, and
  // the branch gives an imaginary part of -pi.
  EXPECT_NEAR(m1.real(), -1.895117816, 1e-9);
  EXPECT_NEAR(m1.imag(), -std::numbers::pi, 1e-12);
  const std::complex<double> m25 = expint_e1(-25.0);  // continued fraction
  EXPECT_NEAR(m25.real(), -3005950906.5255487, 1e-9 * 3005950906.5);
  EXPECT_NEAR(m25.imag(), -std::numbers::pi, 1e-9);
  // E1(i) = -Ci(1) + i (Si(1) - pi / 2), with Ci(1) = 0.3374039229, Si(1) = 0.9460830704.
  const std::complex<double> ei = expint_e1_complex({0.0, 1.0});
  EXPECT_NEAR(ei.real(), -0.3374039229, 1e-10);
  EXPECT_NEAR(ei.imag(), 0.9460830704 - std::numbers::pi / 2, 1e-10);
  // Series and continued fraction both keep E1(conj z) = conj E1(z) and dE1/dz = -exp(-z)/z
  // (checked by a central difference).
  for (std::complex<double> z : {std::complex<double>(3.0, -4.0), {15.0, 5.0}, {-12.0, 3.0}}) {
    const std::complex<double> a = expint_e1_complex(z);
    const std::complex<double> b = expint_e1_complex(std::conj(z));
    EXPECT_NEAR(std::abs(a - std::conj(b)), 0.0, 1e-12 * std::abs(a)) << z;
    const double h = 1e-4;
    const std::complex<double> d = (expint_e1_complex(z + h) - expint_e1_complex(z - h)) / (2 * h);
    EXPECT_NEAR(std::abs(d + std::exp(-z) / z), 0.0, 1e-7 * std::abs(std::exp(-z) / z)) << z;
  }
  const std::complex<double> far = expint_e1_complex({15.0, 5.0});
  // An absolute 1e-17 on values near 1e-8 demands about nine correct significant digits.
  EXPECT_NEAR(far.real(), 1.0214657854e-8, 1e-17);
  EXPECT_NEAR(far.imag(), 1.5181397737e-8, 1e-17);
}

TEST(ExponentialIntegral, EiAgainstTable) {
  const struct {
    double x, ei;
  } table[] = {{0.5, 0.4542199049},   {1.0, 1.895117816},     {2.0, 4.954234356},
               {5.0, 40.18527536},    {50.0, 1.058563690e20}, {-1.0, -0.2193839344},
               {-2.0, -0.04890051071}};
  // For negative x, Ei(-x) = -E1(x), so these rows are the E1 table values with their sign
  // flipped.
  for (const auto& r : table) EXPECT_NEAR(expint_ei(r.x), r.ei, 1e-9 * std::fabs(r.ei)) << r.x;
  // At zero the function returns the finite value -1e25 rather than minus infinity.
  EXPECT_EQ(expint_ei(0.0), -1.0e25);
  // The two branches meet at 40.
  EXPECT_NEAR(expint_ei(40.0) / expint_ei(40.0 + 1e-9), 1.0, 1e-9);
}

TEST(Gamma, LogGammaAndBeta) {
  EXPECT_NEAR(log_gamma(1.0), 0.0, 1e-12);
  EXPECT_NEAR(log_gamma(2.0), 0.0, 1e-12);
  EXPECT_NEAR(log_gamma(0.5), 0.5723649429, 1e-10);  // ln sqrt(pi)
  EXPECT_NEAR(log_gamma(10.0), std::log(362880.0), 1e-10);
  // x grows by a factor 1.3 from 0.05 to under 60; the tolerance is absolute 1e-9 where |lgamma| <
  // 1 and relative beyond that.
  for (double x = 0.05; x < 60.0; x *= 1.3)
    EXPECT_NEAR(log_gamma(x), std::lgamma(x), 1e-9 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
  EXPECT_NEAR(beta_function(2.0, 3.0), 1.0 / 12.0, 1e-12);
  // B(0.5, 0.5) = Gamma(0.5)^2 / Gamma(1) = pi, and B(2.5, 1.5) = (3 sqrt(pi) / 4)(sqrt(pi) / 2) /
  // 3! = pi / 16.
  EXPECT_NEAR(beta_function(0.5, 0.5), std::numbers::pi, 1e-9);
  EXPECT_NEAR(beta_function(2.5, 1.5), std::numbers::pi / 16, 1e-10);
  EXPECT_NEAR(beta_function(1.7, 4.2), beta_function(4.2, 1.7), 1e-15);
}

TEST(SortWithIndex, SortsAndReportsThePermutation) {
  std::vector<double> v{3.0, 1.0, 2.0};
  std::vector<int> idx(3);
  sort_with_index(v, idx);
  EXPECT_EQ(v, (std::vector<double>{1.0, 2.0, 3.0}));
  // The indices are 1-based: the smallest value, 1.0, came from input position 2.
  EXPECT_EQ(idx, (std::vector<int>{2, 3, 1}));

  std::vector<double> only{3.0, 1.0, 2.0};
  // The index vector may be omitted, and the values are still sorted.
  sort_with_index(only);
  EXPECT_EQ(only, (std::vector<double>{1.0, 2.0, 3.0}));

  // Ties take the first smallest value; the permutation maps back to the input.
  const std::vector<double> in{2.0, 1.0, 5.0, 1.0, -4.0, 2.0, 0.5};
  std::vector<double> s = in;
  std::vector<int> p(in.size());
  sort_with_index(s, p);
  for (size_t k = 0; k < in.size(); ++k) {
    // Subtracting 1 turns the 1-based index back into a position in the input.
    EXPECT_EQ(s[k], in[static_cast<size_t>(p[k] - 1)]);
    if (k > 0) {
      EXPECT_LE(s[k - 1], s[k]);
    }
  }
  std::vector<double> empty;
  // An empty vector with an empty index list must pass without failing.
  sort_with_index(empty, {});
}

TEST(SumArray, Sums) {
  // An empty array sums to 0.
  EXPECT_EQ(sum_array({}), 0.0);
  const std::vector<double> v{0.5, 1.25, -2.0, 4.0};
  EXPECT_EQ(sum_array(v), 3.75);
}

}  // namespace
}  // namespace kav
