// The surface stress and vertical mixing of a cell, and the vertical profiles of the current.
#include "waves/quasi3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kav {
namespace {

TEST(SurfaceStress, ViscosityWindAndTheCellWithoutWater) {
  Q3dSettings s;
  q3d_default(s);
  // 2 x 0.067 x 0.5 + 1e-4.
  EXPECT_NEAR(q3d_shear(s, 9.81, 2.0, 0.5, 0.0), 0.0671, 1e-12);
  // The settings a run holds: no mixing at all.
  EXPECT_EQ(q3d_shear(Q3dSettings{}, 9.81, 2.0, 0.5, 0.3), 0.0);

  // Run mode 2, a constant wind's stress in the Eulerian frame, whatever the cell.
  SurfaceStressCell c;
  c.run_mode = 2;
  c.wind_curve_on = true;
  c.tauwind_x = 3e-4;
  c.tauwind_y = -4e-4;
  c.h = 3.0;
  const SurfaceStress r = q3d_sed_profile(s, c);
  EXPECT_EQ(r.tau_x, 3e-4);
  EXPECT_EQ(r.tau_y, -4e-4);
  EXPECT_NEAR(r.ustar, std::sqrt(5e-4 / 1025.0), 1e-15);
  c.wind_curve_on = false;
  EXPECT_EQ(q3d_sed_profile(s, c).ustar, 0.0);

  // Breaking waves: e D / c times H / (2 sqrt 2 h) along the waves.
  c.run_mode = 4;
  c.roller_efficiency = 0.0;
  c.wdiss = 2.0;
  c.whgt = 1.0;
  c.wunitx = 0.6;
  c.wunity = 0.8;
  const SurfaceStress w = q3d_sed_profile(s, c);
  const double mag = 0.5 * 2.0 / std::sqrt(9.81 * 3.0) * 0.5 / 1.4142135 / 3.0;
  EXPECT_NEAR(w.tau_x, 0.6 * mag, 1e-12);
  EXPECT_NEAR(w.tau_y, 0.8 * mag, 1e-12);
  // A cell without water: zero, not 0/0.
  for (double h : {0.0, 0.01}) {
    c.h = h;
    const SurfaceStress z = q3d_sed_profile(s, c);
    EXPECT_EQ(z.tau_x, 0.0) << h;
    EXPECT_EQ(z.ustar, 0.0) << h;
  }
}

TEST(Profiles, UniformProfilesDisperseNothingAndEveryProfileKeepsItsMean) {
  // No stress at bed or surface: a uniform profile, no dispersion.
  const QuadCoef none = q3d_quad_coef(0, 0, 0, 0, 3.0, 1025.0, 0.01);
  const Dispersion d0 = q3d_quad_dispersion(none, 3.0);
  EXPECT_EQ(d0.dxx, 0.0);
  EXPECT_EQ(d0.dxy, 0.0);
  EXPECT_EQ(d0.dyy, 0.0);
  // The closed form of the quadratic profile against the depth integral of its deviations.
  const QuadCoef q = q3d_quad_coef(1.0, -0.5, 0.2, 0.4, 3.0, 1025.0, 0.01);
  const Dispersion exact = q3d_quad_dispersion(q, 3.0);
  const Dispersion num =
      q3d_numeric_dispersion([&](double s) { return q3d_quad_profile(0.4, q.bx, q.cx, s); },
                             [&](double s) { return q3d_quad_profile(-0.1, q.by, q.cy, s); }, 3.0);
  EXPECT_NEAR(exact.dxx, num.dxx, 1e-5 * std::abs(num.dxx));
  EXPECT_NEAR(exact.dxy, num.dxy, 1e-5 * std::abs(num.dxy));
  EXPECT_NEAR(exact.dyy, num.dyy, 1e-5 * std::abs(num.dyy));

  // A logarithmic current profile and a power law integrate back to their depth means.
  const int n = 200000;
  double log_mean = 0.0, pow_mean = 0.0;
  for (int k = 0; k < n; ++k) {
    const double s = (k + 0.5) / n;
    log_mean += q3d_log_profile(0.8, 5.0, 0.1, 1e-3, 1e-4, s) / n;
    pow_mean += q3d_power_profile(0.8, 5.0, 0.1, 1e-3, 1e-4, s) / n;
  }
  EXPECT_NEAR(log_mean, 0.8, 1e-3);
  EXPECT_NEAR(pow_mean, 0.8, 1e-3);

  // The wave-current correction of a profile with no deviation at the surface is nothing.
  Dispersion c = exact;
  q3d_wci_correction(c, 0.5, 3.0, 0.1, 0.2, 0.0, 0.0);
  EXPECT_EQ(c.dxx, exact.dxx);
  EXPECT_NEAR(q3d_quad_wci(0.3, 0.6), 0.55, 1e-15);
}

}  // namespace
}  // namespace kav
