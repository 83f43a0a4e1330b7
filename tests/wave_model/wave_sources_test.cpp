// The source and sink terms of the column system against the decay laws they integrate to: a
// swell of one frequency in one direction bin over a flat bed, without diffraction, loses its
// energy E at the rate S(E) of the term alone, Cg dE/dx = -S E, and S grows as a power of E,
// so that E^-p falls linearly along the march.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "prop_case.h"

namespace kav::testing {
namespace {

constexpr double kG = 9.806;

// A flat bed of depth h, nc columns of 10 m and 5 rows, one frequency f in the middle of 35 bins
// of 5 degrees, height 0.5 m; no diffraction or directional spreading (akap 0), no wind.
struct Swell {
  double h, f;
  int nc;
  PropCase c;
  Swell(double depth, double freq, int columns)
      : h(depth), f(freq), nc(columns), c(columns, 5, 10.0, 10.0, [=](int, int) { return depth; }) {
    c.spectrum({f}, 0.01, 35, 18, 1, 0.5);
    c.w.opt.akap = 0.0;
    c.w.wave_cell_limit = 1;  // one column per step, so that every column is solved
  }
  // The energy of row 3 at column i, from the height the march reports.
  double E(int i) const { return std::pow(c.H(i, 3) / 4.0, 2); }
};

// E(x)^-p = E(x0)^-p + p a (x - x0) when Cg dE/dx = -a E^(1 + p): the march's energies against
// that line, from column 2 (where the carried height first enters the terms) on.
void expect_power_law(const Swell& s, double p, double a, double tol, const char* what) {
  const double e0 = s.E(2);
  ASSERT_GT(e0, 0.0) << what;
  double lost = 0.0;
  for (int i = 3; i <= s.nc; ++i) {
    const double x = (i - 2) * 10.0;
    const double expected = std::pow(std::pow(e0, -p) + p * a * x, -1.0 / p);
    EXPECT_NEAR(s.E(i) / expected, 1.0, tol) << what << ", column " << i;
    lost = 1.0 - s.E(i) / e0;
  }
  // The term acts: a third or more of the energy is lost over the grid, so that a rate a tenth
  // off would show.
  EXPECT_GT(lost, 0.3) << what;
}

TEST(WaveSources, BottomFrictionFollowsTheQuadraticLaw) {
  // S = (H / sqrt h) (0.5 w^2 / sqrt g) cf / sinh^2(kh), H = 4 sqrt(E): Cg dE/dx = -a E^1.5.
  Swell s(4.0, 0.125, 120);
  const double cf = 0.05;
  s.c.w.wave_fric.fill(cf);
  s.c.run();
  const double om = 2.0 * std::numbers::pi * s.f;
  const Linear l = linear_wave(om, s.h);
  const double rate = 4.0 / std::sqrt(s.h) * 0.5 * om * om / std::sqrt(kG) * cf /
                      std::pow(std::sinh(l.k * s.h), 2);
  expect_power_law(s, 0.5, rate / l.cg, 0.02, "friction");
  // Without friction the height holds.
  Swell b(4.0, 0.125, 120);
  b.c.run();
  EXPECT_NEAR(b.c.H(120, 3), b.c.H(2, 3), 0.002);
}

TEST(WaveSources, ViscousDampingFollowsTheViscousRates) {
  for (int imud : {0, -1}) {
    const double nu = imud >= 0 ? 0.3 : 0.06;  // m2/s: a fluid mud
    Swell s(4.0, 0.125, 120);
    s.c.w.opt.imud = imud;
    s.c.w.wave_mud.fill(nu);
    s.c.run();
    const double om = 2.0 * std::numbers::pi * s.f;
    const Linear l = linear_wave(om, s.h);
    const double kh = l.k * s.h;
    // Both rates are taken in the proportion H / (h + 0.01) of the height to the depth.
    // imud >= 0: the viscous damping of a wave in a viscous fluid, 4 nu k^2.
    // imud < 0: the damping in the Stokes layer of thickness sqrt(2 nu / w) at the bed,
    // k sqrt(nu w / 2) / sinh 2kh.
    const double r = imud >= 0 ? 4.0 * nu * l.k * l.k
                               : l.k * std::sqrt(nu * om / 2.0) / std::sinh(2.0 * kh);
    const double rate = r * 4.0 / (s.h + 0.01);
    expect_power_law(s, 0.5, rate / l.cg, 0.02, imud >= 0 ? "viscous" : "Stokes layer");
  }
}

TEST(WaveSources, WhitecappingFollowsItsSteepnessLaw) {
  // Deep water, a light air (0.05 m/s: whitecapping on, no wind input). Per bin of width dth at
  // df: S = Cg Pw min(2, (1 + 0.3 U) / sqrt(U^2 + 2 U Cg + Cg^2 + 0.1)) (2 sqrt(E) / C)^1.5
  // / tanh(kh) / (1 + 5 tanh(Hs)), Pw = 0.01 w^3.5 / (g dth df): Cg dE/dx = -a E^1.75.
  Swell s(20.0, 0.3, 60);
  s.c.w.wave_in_value = 0.05;
  s.c.w.wave_in_dir = s.c.w.wave_dir_angle(18);
  s.c.run();
  const double om = 2.0 * std::numbers::pi * s.f, dth = 5.0 * std::numbers::pi / 180.0;
  const Linear l = linear_wave(om, s.h);
  const double U = 0.05, C = om / l.k;
  const double pw = 0.01 * std::pow(om, 3.5) / (kG * dth * 0.01);
  const double fu = std::min(
      2.0, (1.0 + 0.3 * U) / std::sqrt(U * U + 2.0 * U * l.cg + l.cg * l.cg + 0.1));
  const double a = pw * fu * std::pow(2.0 / C, 1.5) / std::tanh(l.k * s.h) /
                   (1.0 + 5.0 * std::tanh(0.5));
  expect_power_law(s, 0.75, a, 0.02, "whitecapping");
  // Below 0.01 m/s no whitecapping.
  Swell calm(20.0, 0.3, 60);
  calm.c.w.wave_in_value = 0.005;
  calm.c.run();
  EXPECT_NEAR(calm.c.H(60, 3), calm.c.H(2, 3), 0.002);
}

TEST(WaveSources, NonlinearTransferOfASingleFrequencyFollowsItsCubicLaw) {
  // Deep water of 100 m: with one frequency the transfer in frequency only takes energy away,
  // S = 2 N1 F k^3 n^5 E^3 / N, N = E / w the action, N1 = 0.5 w^5 / ((2 pi)^2 df^4 g),
  // F = min(tanh((h/100)^2), cosh(min(9.424, w^2 h / g)) / 6200)^2 at the peak: Cg dE/dx = -a E^3.
  // The transfer in direction of a single bin is nil (and off in deep water, kh > pi).
  Swell s(100.0, 0.2, 80);
  s.c.w.opt.nonln = 1;
  s.c.run();
  const double om = 2.0 * std::numbers::pi * s.f;
  const Linear l = linear_wave(om, s.h);
  const double kh = l.k * s.h, n = l.cg / (om / l.k);
  const double n1 = 0.5 * std::pow(om, 5) / (std::pow(2.0 * std::numbers::pi, 2) * 1e-8 * kG);
  const double F = std::pow(std::min(std::tanh(std::pow(s.h / 100.0, 2)),
                                     std::cosh(std::min(9.424, om * om * s.h / kG)) / 6200.0),
                            2);
  ASSERT_GT(kh, std::numbers::pi);
  const double a = 2.0 * n1 * F * std::pow(l.k, 3) * std::pow(n, 5) * om / l.cg;
  expect_power_law(s, 2.0, a, 0.03, "nonlinear transfer");
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

// A swell at 30 degrees to a wall along the march (the upper edge of a channel, structure cells
// of reflection coefficient R; the lower edge reflects all): the energy that runs into the wall
// comes back off it times R^2, so that the channel loses (1 - R^2) of what the wall lets out
// when it reflects nothing, and nothing when it reflects all.
TEST(WaveSources, AWallAlongTheMarchReflectsItsCoefficientSquared) {
  const int nc = 10, nr = 12;
  auto loss = [&](double R) {
    PropCase c(nc, nr, 10.0, 10.0, [](int, int) { return 10.0; });
    c.spectrum({0.125}, 0.01, 35, 24, 1, 0.5);  // bin 24: 30 degrees towards the upper edge
    c.w.opt.akap = 0.0;
    c.w.opt.iark = 1;
    // The lower edge a full reflector, the upper one reflects R.
    for (int i = 1; i <= nc; ++i)
      for (const auto& [j, code, r] : {std::tuple{1, 4, 1.0}, std::tuple{nr, 5, R}}) {
        c.w.wave_cell_flag(i, j) = code;
        c.w.refl_fwd_i.push_back(i);
        c.w.refl_fwd_j.push_back(j);
        c.w.refl_fwd_coef.push_back(r);
        c.w.refl_fwd_angle.push_back(0.0);
      }
    c.w.refl_fwd_count = 2 * nc;
    c.run();
    double e1 = 0.0, e2 = 0.0;
    for (int j = 1; j <= nr; ++j) {
      e1 += std::pow(c.H(2, j), 2);
      e2 += std::pow(c.H(nc, j), 2);
    }
    return 1.0 - e2 / e1;
  };
  const double open = loss(0.0);
  ASSERT_GT(open, 0.05);
  for (double R : {0.5, 0.8, 1.0})
    EXPECT_NEAR(loss(R), (1.0 - R * R) * open, 0.05 * open + 0.002) << R;
}

}  // namespace
}  // namespace kav::testing
