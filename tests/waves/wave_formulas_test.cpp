// Wave numbers, orbital velocities and breaking against independent solutions.
#include "waves/wave_formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::CapturedDiag;

constexpr double kFormulasPi = 3.141592653589793;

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
    const double sigma = 2 * kFormulasPi / c.period;
    const double k = wavenumber(cd.d, sigma, 0.0, c.depth, c.uk, 0.0, g, 1e-8);
    EXPECT_NEAR(k, dispersion_root(sigma, c.depth, c.uk, g), 1e-6 * k)
        << c.period << " s over " << c.depth << " m, current " << c.uk;
    // The current is taken along the wave direction: the same current across it does nothing.
    EXPECT_NEAR(wavenumber(cd.d, sigma, kFormulasPi / 2, c.depth, 0.0, c.uk, g, 1e-8), k, 1e-6 * k);
  }
  EXPECT_EQ(cd.screen(), "");
}

TEST(WaveNumber, TenSecondsOverTenMetresAndItsLimits) {
  CapturedDiag cd;
  const double sigma = 2 * kFormulasPi / 10.0;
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
    const double sigma = 2 * kFormulasPi / 8.0;
    const WaveKinematics r = wave_dispersion_current(0.0, h, 0.0, 0.0, sigma);
    EXPECT_NEAR(r.k, dispersion_root(sigma, h, 0.0, 9.806), 0.01 * r.k) << h;
  }
}

// With a current: the Doppler-shifted relation in deep water, where the depth term is exact; a
// current too weak or too far off the wave direction is left out; blocking falls back to the
// waves without current.
TEST(WaveDispersionCurrent, CurrentsAlongAcrossAndAgainstTheWaves) {
  const double g = 9.806, h = 60.0, omega = 2 * kFormulasPi / 6.0;
  const WaveKinematics still = wave_dispersion_current(0.0, h, 0.0, 0.0, omega);
  struct Case {
    const char* what;
    double theta, u, v;
    double uk;  // the current along the waves that the answer must honour
  };
  const Case cases[] = {{"following", 0.0, 0.5, 0.0, 0.5},
                        {"opposing", 0.0, -0.5, 0.0, -0.5},
                        {"following, waves along y", kFormulasPi / 2, 0.0, 0.5, 0.5},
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
  EXPECT_NEAR(wave_orbital_velocity(10.0, 1.0, 10.0, L),
              kFormulasPi / (10.0 * std::sinh(2 * kFormulasPi * 10 / L)), 1e-12);
  // The height is at most 0.78 h, the period at least 2 s, k h at most 10.
  EXPECT_DOUBLE_EQ(wave_orbital_velocity(1.0, 5.0, 10.0, L),
                   wave_orbital_velocity(1.0, 0.78, 10.0, L));
  EXPECT_DOUBLE_EQ(wave_orbital_velocity(10.0, 1.0, 1.0, L),
                   wave_orbital_velocity(10.0, 1.0, 2.0, L));
  EXPECT_DOUBLE_EQ(wave_orbital_velocity(100.0, 1.0, 5.0, 10.0),
                   1.0 * kFormulasPi / (5.0 * std::sinh(10.0)));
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
  const double L = 40.0, k = 2 * kFormulasPi / L, h = 2.0;
  const double hmax = 0.88 / k * std::tanh(0.78 * k * h / 0.88);
  EXPECT_NEAR(wave_brk_fraction(h, hmax, L, 0.78), std::exp(-1.0), 1e-12);
  EXPECT_EQ(wave_brk_fraction(h, 0.0, L, 0.78), 0.0);
}

// The variant with celerities: the relation with g = 9.806, the Doppler shift, and the phase and
// group celerities against their definitions, c = sigma/k and cg = d sigma/dk of the intrinsic
// relation sigma(k) = sqrt(g k tanh(k h)) (a numerical derivative).
TEST(WaveNumberCelerity, DispersionRelationAndCeleritiesByTheirDefinitions) {
  CapturedDiag cd;
  const double g = 9.806;
  struct Case {
    double period, depth, uk;
  };
  for (const Case c : {Case{10, 10, 0}, Case{10, 1, 0}, Case{6, 300, 0}, Case{6, 5, 0.5},
                       Case{8, 20, -0.5}, Case{12, 3, 0.3}}) {
    const double sigma = 2 * kFormulasPi / c.period;
    const WaveKinematics r = wavenumber_celerity(cd.d, sigma, 0.0, c.depth, c.uk, 0.0);
    const std::string what = std::to_string(c.period) + " s over " + std::to_string(c.depth);
    EXPECT_NEAR(r.k, dispersion_root(sigma, c.depth, c.uk, g), 1e-4 * r.k) << what;
    EXPECT_NEAR(r.sigma, sigma - r.k * c.uk, 1e-12) << what;
    EXPECT_NEAR(r.sigma * r.sigma, g * r.k * std::tanh(r.k * c.depth), 1e-3 * r.sigma * r.sigma)
        << what;
    EXPECT_NEAR(r.c, r.sigma / r.k, 1e-12) << what;
    auto intrinsic = [&](double k) { return std::sqrt(g * k * std::tanh(k * c.depth)); };
    const double dk = 1e-6 * r.k;
    const double cg = (intrinsic(r.k + dk) - intrinsic(r.k - dk)) / (2 * dk);
    EXPECT_NEAR(r.cg, cg * r.c / (intrinsic(r.k) / r.k), 1e-6 * cg) << what;
  }
  // Deep water: cg = c/2; shallow: cg = c.
  const WaveKinematics deep =
      wavenumber_celerity(cd.d, 2 * kFormulasPi / 4.0, 0.0, 500.0, 0.0, 0.0);
  EXPECT_NEAR(deep.cg, 0.5 * deep.c, 1e-6 * deep.c);
  const WaveKinematics shallow =
      wavenumber_celerity(cd.d, 2 * kFormulasPi / 60.0, 0.0, 0.5, 0.0, 0.0);
  EXPECT_NEAR(shallow.cg, shallow.c, 1e-3 * shallow.c);
  EXPECT_EQ(cd.screen(), "");
}

TEST(WaveNumberCelerity, BlockingWarnsAndANanStops) {
  CapturedDiag cd;
  const double sigma = 2 * kFormulasPi / 10.0;
  const WaveKinematics r = wavenumber_celerity(cd.d, sigma, 0.0, 10.0, -4.0, 0.0);
  // Twice the guess without current, as wavenumber gives.
  EXPECT_NEAR(r.k, wavenumber(cd.d, sigma, 0.0, 10.0, -4.0, 0.0, 9.806), 1e-12);
  std::istringstream lines(cd.screen());
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(line);
  const auto at =
      std::find(got.begin(), got.end(), "WARNING: Wave blocking detected in wavenumber");
  ASSERT_LE(at - got.begin() + 6, static_cast<long>(got.size())) << cd.screen();
  const char* labels[] = {" wa=", " wd=", " h=", " u=", " v="};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(at[n + 1].rfind(labels[n], 0), 0u) << at[n + 1];
  EXPECT_NE(at[4].find("-4"), std::string::npos);

  CapturedDiag stop;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(wavenumber_celerity(stop.d, sigma, 0.0, nan, 0.0, 0.0), FatalError);
  EXPECT_NE(stop.screen().find("ERROR: Calculated NaN value for wk in wavenumber\n wa="),
            std::string::npos)
      << stop.screen();
  EXPECT_NE(stop.screen().find(" h="), std::string::npos);
}

// A spectrum whose variance H^2/8 lies in ever narrower bands about f0 tends to the single wave
// of height H and period 1/f0: pi H / (T sinh(k h)), with the period 1/f0.
TEST(OrbitalVelocitySpectrum, ANarrowSpectrumTendsToTheSingleWave) {
  CapturedDiag cd;
  const double g = 9.81, h = 8.0, H = 1.0, T = 9.0, f0 = 1.0 / T;
  const double L = wavelength(cd.d, 2 * kFormulasPi * f0, 0.0, h, 0.0, 0.0, g);
  const double single = kFormulasPi * H / (T * std::sinh(2 * kFormulasPi * h / L));
  // One bin holds it all: the single wave exactly.
  const WaveOrbital one = wave_orbital_spectrum(cd.d, {f0}, {H * H / 8.0 / 0.01}, 0.01, h, g);
  EXPECT_NEAR(one.ub, single, 1e-12 * single);
  EXPECT_NEAR(one.tb, T, 1e-9);
  double last_error = 1.0;
  for (const double width : {0.2, 0.05, 0.01}) {
    std::vector<double> f, S;
    const double df = width * f0 / 50.0;
    for (int n = -200; n <= 200; ++n) {
      const double fn = f0 + n * df, x = (fn - f0) / (width * f0);
      f.push_back(fn);
      S.push_back(H * H / 8.0 * std::exp(-0.5 * x * x) / (std::sqrt(2 * kFormulasPi) * width * f0));
    }
    const WaveOrbital r = wave_orbital_spectrum(cd.d, f, S, df, h, g);
    const double error = std::abs(r.ub - single) / single;
    EXPECT_LT(error, last_error) << width;
    last_error = error;
    EXPECT_NEAR(r.tb, T, 0.05 * T * width / 0.2) << width;
  }
  EXPECT_LT(last_error, 1e-3);
}

// The JONSWAP spectrum holds the variance H^2/16; in shallow water, where every component moves
// the bed as a long wave (u = eta sqrt(g/h)), the orbital velocity is sqrt(2 m0 g/h) = H sqrt(g /
// (8 h)) and its period the zero-crossing period of the surface, Tz = 0.7777 Tp for the peak
// enhancement 3.3 (DNV-RP-C205, 2010, 3.5.5.5: Tz/Tp = 0.6673 + 0.05037 g - 0.006230 g^2 +
// 0.0003341 g^3).
TEST(OrbitalVelocitySpectrum, JonswapInShallowWaterMovesTheBedAsLongWaves) {
  CapturedDiag cd;
  const double g = 9.81, h = 0.2, H = 0.1, Tp = 30.0;
  const WaveOrbital r = wave_orbital_jonswap(cd.d, H, Tp, h, g);
  EXPECT_NEAR(r.ub, H * std::sqrt(g / (8.0 * h)), 0.01 * r.ub);
  const double gm = 3.3;
  const double tz = (0.6673 + 0.05037 * gm - 0.006230 * gm * gm + 0.0003341 * gm * gm * gm) * Tp;
  EXPECT_NEAR(r.tb, tz, 0.02 * tz);
  // Deep water: the bed hardly moves, and not at all without waves.
  EXPECT_LT(wave_orbital_jonswap(cd.d, 2.0, 6.0, 200.0, g).ub, 1e-4);
  EXPECT_EQ(wave_orbital_jonswap(cd.d, 0.0, 6.0, 10.0, g).ub, 0.0);
  // Between the two it lies near the single wave of the rms height at the peak period.
  const double hm = 10.0, Tm = 8.0;
  const double L = wavelength(cd.d, 2 * kFormulasPi / Tm, 0.0, hm, 0.0, 0.0, g);
  const double single =
      kFormulasPi * (1.0 / std::sqrt(2.0)) / (Tm * std::sinh(2 * kFormulasPi * hm / L));
  EXPECT_NEAR(wave_orbital_jonswap(cd.d, 1.0, Tm, hm, g).ub, single, 0.15 * single);
  EXPECT_EQ(cd.screen(), "");
}

// First-order cnoidal waves solved independently: the period relation with the library's
// complete elliptic integrals, bisected on the wave's branch (the larger parameter).
double cnoidal_m(double eps, double tau) {
  auto G = [&](double m) {
    const double K = std::comp_ellint_1(std::sqrt(m)), E = std::comp_ellint_2(std::sqrt(m));
    const double c2 = 1.0 + eps / m * (2.0 - m - 3.0 * E / K);
    return std::sqrt(16.0 * m / (3.0 * eps)) * K - tau * std::sqrt(std::max(c2, 0.0));
  };
  // The largest sign change from below to above, then bisection.
  double lo = 0.0, hi = 0.0;
  for (double q = -30.0; q < 0.0; q += 0.01) {
    const double m = 1.0 - std::exp(q);
    if (G(m) < 0.0) lo = m;
  }
  for (hi = lo; G(hi) < 0.0;) hi = 1.0 - 0.5 * (1.0 - hi);
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (G(mid) < 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(CnoidalWave, AgreesWithTheRelationSolvedIndependently) {
  struct Case {
    double H, T, h;
  };
  const double g = 9.81;
  for (const Case c : {Case{0.5, 10, 2}, Case{0.3, 12, 1}, Case{1.0, 14, 3}, Case{0.2, 8, 2},
                       Case{0.6, 20, 1.5}}) {
    CapturedDiag cd;
    const CnoidalWave w = wave_cnoidal(cd.d, c.H, c.T, c.h, g);
    const double m = cnoidal_m(c.H / c.h, c.T * std::sqrt(g / c.h));
    const std::string what = std::to_string(c.H) + " m, " + std::to_string(c.T) + " s";
    EXPECT_TRUE(w.converged) << what;
    EXPECT_NEAR(w.m, m, 2e-3 * std::min(m, 1.0 - m)) << what;
    const double K = std::comp_ellint_1(std::sqrt(m));
    EXPECT_NEAR(w.ur, 16.0 / 3.0 * m * K * K, 1e-3 * w.ur) << what;
    EXPECT_NEAR(w.ur, c.H * w.length * w.length / (c.h * c.h * c.h), 1e-9 * w.ur) << what;
    EXPECT_NEAR(w.celerity * c.T, w.length, 1e-3 * w.length) << what;
    // Every step is written with its values.
    std::istringstream lines(cd.screen());
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
      ++n;
      EXPECT_EQ(line.rfind(" i = " + std::to_string(n) + ", em1 = ", 0), 0u) << line;
      EXPECT_NE(line.find(", Ur = "), std::string::npos) << line;
    }
    EXPECT_EQ(n, w.steps) << what;
  }
}

// As the Ursell number falls (ever lower waves) the wave turns sinusoidal, m -> 0, and its length
// tends to the linear one (to the order (kh)^2 that first-order cnoidal theory carries); as it
// grows the wave turns solitary, m -> 1, with the celerity sqrt(g (h + H)) of the solitary wave.
TEST(CnoidalWave, SinusoidalAndSolitaryLimits) {
  CapturedDiag cd;
  const double g = 9.81, h = 1.0, T = 6.0;
  const double L = wavelength(cd.d, 2 * kFormulasPi / T, 0.0, h, 0.0, 0.0, g);
  double last_m = 1.0;
  for (const double H : {0.1, 0.02, 0.004, 0.0008, 0.00016}) {
    const CnoidalWave w = wave_cnoidal(cd.d, H, T, h, g);
    EXPECT_LT(w.m, last_m) << H;
    last_m = w.m;
  }
  // Ur = 16/3 m K^2 with K = pi/2 of the sinusoidal wave.
  const CnoidalWave low = wave_cnoidal(cd.d, 0.00016, T, h, g);
  EXPECT_LT(low.m, 0.01);
  EXPECT_NEAR(low.ur, 4.0 * kFormulasPi * kFormulasPi / 3.0 * low.m, 0.01 * low.ur);
  EXPECT_NEAR(low.length, L, 3e-3 * L);
  const CnoidalWave high = wave_cnoidal(cd.d, 0.3, 60.0, h, g);
  EXPECT_GT(high.m, 0.999);
  EXPECT_NEAR(high.celerity, std::sqrt(g * (h + 0.3)), 0.01 * high.celerity);
}

TEST(Breaking, ModelAOverAListIsModelAAtEachPoint) {
  CapturedDiag cd;
  const double g = 9.81;
  const std::vector<double> h = {1.0, 2.0, 0.5, 4.0, 3.0};
  const std::vector<double> H = {0.9, 1.0, 1e-5, 0.5, 5.0};
  const std::vector<double> T = {6.0, 8.0, 5.0, 10.0, 12.0};
  const std::vector<WaveBreaking> r = wave_brk_model_a_list(cd.d, h, H, T, g);
  ASSERT_EQ(r.size(), h.size());
  int breaking = 0;
  for (size_t p = 0; p < h.size(); ++p) {
    const double k = wavenumber(cd.d, 2 * kFormulasPi / T[p], 0.0, h[p], 0.0, 0.0, g);
    const WaveBreaking one =
        wave_brk_model_a(wave_height_max(h[p], k), H[p] / std::sqrt(2.0), 1.0 / T[p]);
    EXPECT_EQ(r[p].qb, one.qb) << p;
    EXPECT_EQ(r[p].diss, one.diss) << p;
    EXPECT_EQ(r[p].flag, one.flag) << p;
    EXPECT_EQ(r[p].rate, one.rate) << p;
    breaking += one.flag;
  }
  EXPECT_GE(breaking, 2);
  // A point whose rms height exceeds the largest: all break, D/E = 2 f (Hmax/Hrms)^2.
  EXPECT_EQ(r[4].qb, 1.0);
  const double hmax = std::sqrt(-r[4].diss / (2.4525 / 12.0));
  EXPECT_LT(hmax, 5.0 / std::sqrt(2.0));
  EXPECT_NEAR(r[4].rate, 2.0 / 12.0 * hmax * hmax / 12.5, 1e-7);
  EXPECT_EQ(r[2].flag, 0);
}

// The breaking dissipation of a single wave worked by hand: 1 m and 1.2 m waves of 20 m and 6 s
// over 1 m: Hmax = 0.14 x 20 tanh(2 pi / 20 x 0.78 / 0.88) = 0.760140 m.
TEST(Breaking, SingleWaveDissipationByHand) {
  const double rho = 1025.0, g = 9.81;
  // R = 0.5 / 0.760140^2 = 0.865332, Qb = exp((0.9698 R - 1) / (0.6574 R)) = 0.753770,
  // D = 0.25 rho g Qb Hmax^2 / T = 182.4769 W/m^2.
  EXPECT_NEAR(wave_brk_diss_single(1.0, 1.0, 20.0, 6.0, rho, g), 182.4769, 1e-3);
  // R = 1.246 carries the fit beyond 1 (1.29): every wave breaks, Qb = 1, D = 242.0855 W/m^2.
  EXPECT_NEAR(wave_brk_diss_single(1.0, 1.2, 20.0, 6.0, rho, g), 242.0855, 1e-3);
  // 0.9 m: Qb = 0.4991, below one half: none.
  EXPECT_EQ(wave_brk_diss_single(1.0, 0.9, 20.0, 6.0, rho, g), 0.0);
  EXPECT_EQ(wave_brk_diss_single(1.0, 0.0, 20.0, 6.0, rho, g), 0.0);
  EXPECT_EQ(wave_brk_diss_single(0.0, 1.0, 20.0, 6.0, rho, g), 0.0);
}

}  // namespace
}  // namespace kav
