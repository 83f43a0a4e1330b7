// Wave numbers, orbital velocities and breaking against independent solutions.
#include "waves/wave_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "support/captured_diag.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::CapturedDiag;

constexpr double kPi = 3.141592653589793;

// The root of (sigma - k Uk)^2 = g k tanh(k h) by bisection on the branch below sigma/Uk.
double dispersion_root(double sigma, double h, double uk, double g) {
  auto f = [&](double k) { return g * k * std::tanh(k * h) - (sigma - k * uk) * (sigma - k * uk); };
  double lo = 1e-9, hi = 2.0;  // below the second root of an opposing current
  if (uk > 0.0) hi = std::min(hi, sigma / uk);
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) > 0.0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(WaveNumber, AgreesWithTheDispersionRelationFromDeepToShallowWater) {
  CapturedDiag cd;
  const double g = 9.81;
  struct Case {
    double period, depth, uk;
  };
  for (const Case c : {Case{10, 10, 0}, Case{10, 1, 0}, Case{10, 200, 0}, Case{4, 50, 0},
                       Case{6, 5, 0.5}, Case{8, 20, -0.5}, Case{12, 3, 0.3}}) {
    const double sigma = 2 * kPi / c.period;
    const double k = wavenumber(cd.d, sigma, 0.0, c.depth, c.uk, 0.0, g, 1e-8);
    EXPECT_NEAR(k, dispersion_root(sigma, c.depth, c.uk, g), 1e-6 * k)
        << c.period << " s over " << c.depth << " m, current " << c.uk;
    // The current is taken along the wave direction: the same current across it does nothing.
    EXPECT_NEAR(wavenumber(cd.d, sigma, kPi / 2, c.depth, 0.0, c.uk, g, 1e-8), k, 1e-6 * k);
  }
  EXPECT_EQ(cd.screen(), "");
}

TEST(WaveNumber, TenSecondsOverTenMetresAndItsLimits) {
  CapturedDiag cd;
  const double sigma = 2 * kPi / 10.0;
  EXPECT_NEAR(wavenumber(cd.d, sigma, 0.0, 10.0, 0.0, 0.0, 9.81), 0.0680, 5e-5);
  EXPECT_NEAR(wavelength(cd.d, sigma, 0.0, 10.0, 0.0, 0.0, 9.81), 92.4, 0.05);
  // Against a current of 2 m/s the waves shorten.
  EXPECT_NEAR(wavenumber(cd.d, sigma, 0.0, 10.0, -2.0, 0.0, 9.81), 0.0926, 5e-4);
  // Against 4 m/s they are blocked: twice the guess without current, silently.
  EXPECT_NEAR(wavenumber(cd.d, sigma, 0.0, 10.0, -4.0, 0.0, 9.81), 0.135, 1e-3);
  EXPECT_EQ(cd.screen(), "");
}

TEST(WaveNumber, ANanStepGivesTheGuessAndWholeMessageLinesFromManyThreads) {
  CapturedDiag cd;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  testing::on_threads(4, [&] {
#pragma omp parallel for
    for (int i = 0; i < 40; ++i) wavenumber(cd.d, 0.6, 0.0, 10.0, nan, 0.0, 9.81);
  });
  std::istringstream lines(cd.screen());
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    const std::string labels[] = {
        "ERROR: Calculated NaN value for wk in wavenumber", " wa=", " wd=", " h=", " u=", " v="};
    EXPECT_EQ(line.rfind(labels[n % 6], 0), 0u) << line;
    ++n;
  }
  EXPECT_EQ(n, 40 * 6);
}

TEST(WaveDispersionCurrent, AgreesWithTheDispersionRelationWithoutCurrent) {
  for (double h : {1.0, 10.0, 100.0}) {
    const double sigma = 2 * kPi / 8.0;
    const WaveKinematics r = wave_dispersion_current(0.0, h, 0.0, 0.0, sigma);
    EXPECT_NEAR(r.k, dispersion_root(sigma, h, 0.0, 9.806), 0.01 * r.k) << h;
  }
}

// With a current: the Doppler-shifted relation in deep water, where the depth term is exact; a
// current too weak or too far off the wave direction is left out; blocking falls back to the
// waves without current.
TEST(WaveDispersionCurrent, CurrentsAlongAcrossAndAgainstTheWaves) {
  const double g = 9.806, h = 60.0, omega = 2 * kPi / 6.0;
  const WaveKinematics still = wave_dispersion_current(0.0, h, 0.0, 0.0, omega);
  struct Case {
    const char* what;
    double theta, u, v;
    double uk;  // the current along the waves that the answer must honour
  };
  const Case cases[] = {{"following", 0.0, 0.5, 0.0, 0.5},
                        {"opposing", 0.0, -0.5, 0.0, -0.5},
                        {"following, waves along y", kPi / 2, 0.0, 0.5, 0.5},
                        {"opposing at 40 degrees", 0.3, -0.8 * std::cos(0.3 - 0.7), 0.0, 0.0}};
  for (const Case& c : cases) {
    const WaveKinematics r = wave_dispersion_current(c.theta, h, c.u, c.v, omega);
    const double b = c.u * std::cos(c.theta) + c.v * std::sin(c.theta);
    if (c.uk != 0.0) {
      EXPECT_NEAR(r.k, dispersion_root(omega, h, c.uk, g), 2e-3 * r.k) << c.what;
      EXPECT_EQ(r.k<still.k, c.uk> 0.0) << c.what;
    }
    // Absolute frequency = intrinsic frequency + Doppler shift.
    EXPECT_NEAR(r.sigma + r.k * b, omega, 2e-3 * omega) << c.what;
    EXPECT_NEAR(r.c, r.sigma / r.k, 1e-12) << c.what;
  }
  // Too weak, or more than 60 degrees off the waves: the waves without current.
  for (const auto& [u, v] :
       {std::pair{0.005, 0.0}, std::pair{0.5 * std::cos(1.25), 0.5 * std::sin(1.25)}}) {
    const WaveKinematics r = wave_dispersion_current(0.0, h, u, v, omega);
    EXPECT_EQ(r.k, still.k) << u << " " << v;
  }
  // An opposing current faster than the group speed blocks the waves: no current, sigma = omega.
  const WaveKinematics blocked = wave_dispersion_current(0.0, h, -6.0, 0.0, omega);
  EXPECT_EQ(blocked.k, still.k);
  EXPECT_EQ(blocked.sigma, omega);
  EXPECT_GT(blocked.cg, 0.0);
}

TEST(OrbitalVelocity, LinearTheoryAndItsLimits) {
  const double L = 92.4;
  // pi H / (T sinh(k h)).
  EXPECT_NEAR(wave_orbital_velocity(10.0, 1.0, 10.0, L), kPi / (10.0 * std::sinh(2 * kPi * 10 / L)),
              1e-12);
  // The height is at most 0.78 h, the period at least 2 s, k h at most 10.
  EXPECT_DOUBLE_EQ(wave_orbital_velocity(1.0, 5.0, 10.0, L),
                   wave_orbital_velocity(1.0, 0.78, 10.0, L));
  EXPECT_DOUBLE_EQ(wave_orbital_velocity(10.0, 1.0, 1.0, L),
                   wave_orbital_velocity(10.0, 1.0, 2.0, L));
  EXPECT_DOUBLE_EQ(wave_orbital_velocity(100.0, 1.0, 5.0, 10.0),
                   1.0 * kPi / (5.0 * std::sinh(10.0)));
  const double x = std::sqrt(2.0 / 9.81);
  EXPECT_NEAR(wave_orbital_velocity_rep(9.81, 2.0, 0.5, 8.0),
              0.19 * (1 + std::tanh(1.34 - 7.76 * x / 8.0)) * 0.5 / x, 1e-12);
}

TEST(Breaking, ModelValuesAndTheBreakingFraction) {
  const WaveBreaking a = wave_brk_model_a(1.0, 1.0, 0.1);
  EXPECT_DOUBLE_EQ(a.qb, 1.0);
  EXPECT_NEAR(a.rate, 2 * 0.1, 1e-7);
  EXPECT_NEAR(wave_brk_model_a(1.5, 1.0, 0.1).qb, 0.136, 1e-3);
  EXPECT_EQ(wave_brk_model_a(2.0, 1.0, 0.1).flag, 0);
  EXPECT_NEAR(wave_brk_model_b(2.0, 2.2, 1.0, 0.1).qb, 0.106, 1e-3);
  EXPECT_EQ(wave_brk_model_b(2.0, 2.5, 1.0, 0.1).flag, 0);
  // exp(-(Hmax/H)^2) with Hmax of the depth-limited wave; no height, no breaking.
  const double L = 40.0, k = 2 * kPi / L, h = 2.0;
  const double hmax = 0.88 / k * std::tanh(0.78 * k * h / 0.88);
  EXPECT_NEAR(wave_brk_fraction(h, hmax, L, 0.78), std::exp(-1.0), 1e-12);
  EXPECT_EQ(wave_brk_fraction(h, 0.0, L, 0.78), 0.0);
}

}  // namespace
}  // namespace kav
