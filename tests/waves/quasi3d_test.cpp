// The surface stress and vertical mixing of a cell, and the vertical profiles of the current.
#include "waves/quasi3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// int_0^1 f(sigma) d sigma with sigma = (1 - cos(pi t)) / 2 and the midpoint rule in t: the nodes
// crowd towards both ends, where the logarithmic profiles are singular.
template <class F>
double depth_integral(F f, int n = 20000) {
  const double pi = 3.141592653589793;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double t = (k + 0.5) / n;
    sum += f(0.5 * (1.0 - std::cos(pi * t))) * 0.5 * pi * std::sin(pi * t) / n;
  }
  return sum;
}

// h * int (u - U)(v - V) by the same quadrature.
template <class F, class G>
Dispersion numeric(F pu, G pv, double h, double mu, double mv) {
  return {h * depth_integral([&](double s) { return (pu(s) - mu) * (pu(s) - mu); }),
          h * depth_integral([&](double s) { return (pu(s) - mu) * (pv(s) - mv); }),
          h * depth_integral([&](double s) { return (pv(s) - mv) * (pv(s) - mv); })};
}

void expect_same(const Dispersion& a, const Dispersion& b, double rel, const std::string& what) {
  const double scale = std::abs(b.dxx) + std::abs(b.dyy);
  EXPECT_NEAR(a.dxx, b.dxx, rel * scale) << what;
  EXPECT_NEAR(a.dxy, b.dxy, rel * scale) << what;
  EXPECT_NEAR(a.dyy, b.dyy, rel * scale) << what;
}

// The profiles keep the depth mean (U, V); their closed-form dispersion equals the depth integral
// of their deviations; the surf-zone profile meets the bed and surface stresses it was made from.
TEST(Profiles, EveryProfileKeepsItsMeanAndItsDispersionIsTheIntegral) {
  const double h = 2.5, rho = 1025.0, U = 0.6, V = -0.3;
  // Surf zone, logarithmic: two viscosity slopes (m small and large).
  for (const double nu : {0.002, 0.05}) {
    Q3dSettings s;
    s.eddy_viscosity_vertical_slope = 0.001;
    s.eddy_viscosity_vertical_slope_coef = 0.0085;
    const SurfVisc sv = q3d_surf_visc(s, 9.81, h, 0.8, nu, 1.0e-6);
    ASSERT_GT(sv.slope, 0.0);
    const LogCoef c = q3d_log_coef(0.4, -0.1, 1.5, 0.7, h, rho, sv);
    auto pu = [&](double sg) { return q3d_surflog_profile(U, c.ax, c.dx, c.ex, c.m, sg); };
    auto pv = [&](double sg) { return q3d_surflog_profile(V, c.ay, c.dy, c.ey, c.m, sg); };
    EXPECT_NEAR(depth_integral(pu), U, 1e-9) << nu;
    EXPECT_NEAR(depth_integral(pv), V, 1e-9) << nu;
    expect_same(q3d_log_dispersion(c, h), numeric(pu, pv, h, U, V), 1e-7, "surf log");
    // rho nu_b (1 + m sigma) du/dz at the bed and at the surface: the two stresses
    // (du/dsigma = d + e m / (1 + m sigma)).
    auto stress = [&](double sg) {
      return rho * sv.nu_bed * (1.0 + c.m * sg) * (c.dx + c.ex * c.m / (1.0 + c.m * sg)) / h;
    };
    EXPECT_NEAR(stress(0.0), 0.4, 1e-9) << nu;
    EXPECT_NEAR(stress(1.0), 1.5, 1e-9) << nu;
    // The derivative itself against a difference of the profile in the smooth upper water.
    EXPECT_NEAR((pu(0.5 + 1e-6) - pu(0.5 - 1e-6)) / 2e-6, c.dx + c.ex * c.m / (1.0 + 0.5 * c.m),
                1e-5 * (1.0 + std::abs(c.dx)));
    EXPECT_NEAR(q3d_log_wci(c.ax, c.dx, c.ex, c.m), pu(1.0) - U, 1e-12);
  }
  // Outside the surf zone, logarithmic and power law, with wind and transverse terms.
  StreamProfile p;
  p.u = U;
  p.v = V;
  p.wind_x = 8.0;
  p.wind_y = -5.0;
  p.tx = 0.05;
  p.ty = -0.02;
  p.zb = 2e-3;
  p.zs = 5e-5;
  auto lu = [&](double sg) { return q3d_log_profile(p.u, p.wind_x, p.tx, p.zb, p.zs, sg); };
  auto lv = [&](double sg) { return q3d_log_profile(p.v, p.wind_y, p.ty, p.zb, p.zs, sg); };
  auto wu = [&](double sg) { return q3d_power_profile(p.u, p.wind_x, p.tx, p.zb, p.zs, sg); };
  auto wv = [&](double sg) { return q3d_power_profile(p.v, p.wind_y, p.ty, p.zb, p.zs, sg); };
  EXPECT_NEAR(depth_integral(lu), U, 1e-6);
  EXPECT_NEAR(depth_integral(lv), V, 1e-6);
  EXPECT_NEAR(depth_integral(wu), U, 1e-6);
  EXPECT_NEAR(depth_integral(wv), V, 1e-6);
  expect_same(q3d_streamlog_dispersion(p, h), numeric(lu, lv, h, U, V), 1e-4, "log");
  expect_same(q3d_power_dispersion(p, h), numeric(wu, wv, h, U, V), 1e-5, "power");
  // The power law's surface deviation (no wind at the surface of its own shape).
  p.wind_x = p.wind_y = 0.0;
  EXPECT_NEAR(q3d_power_wci(p).x, wu(1.0) - U - 0.0, 1e-12);
  EXPECT_NEAR(q3d_streamlog_wci(p).y, V / (std::log(1.0 / p.zb) - 1.0) + p.ty, 1e-12);
}

// The wave drift against the weighted depth integral (long waves feel only the mean); the sediment
// flux term against its integral; the formulas that feed the profiles.
TEST(Profiles, DriftSedimentFluxAndTheFormulasOfTheInputs) {
  const double b = 0.3, c = -0.2;
  auto quad = [&](double s) { return b * (s - 0.5) + c * (s * s - 1.0 / 3.0); };
  for (const double q : {0.5, 2.0, 8.0, 19.0}) {
    const double num =
        depth_integral([&](double s) { return quad(s) * q * std::cosh(q * s) / std::sinh(q); });
    EXPECT_NEAR(q3d_drift_quad(b, c, q), num, 1e-8) << q;
    // The logarithmic form with e = 0 is the linear part of the quadratic one.
    EXPECT_NEAR(q3d_drift_log(b / 2.0, b, 0.0, 1.0, q), q3d_drift_quad(b, 0.0, q), 1e-10) << q;
    const double lognum = depth_integral([&](double s) {
      return (0.1 * s + 0.05 * std::log1p(3.0 * s) - 0.2) * q * std::cosh(q * s) / std::sinh(q);
    });
    EXPECT_NEAR(q3d_drift_log(0.2, 0.1, 0.05, 3.0, q), lognum, 1e-8) << q;
  }
  EXPECT_NEAR(q3d_drift_quad(b, c, 1e-6), 0.0, 1e-12);  // long waves: the mean, no deviation
  StreamProfile p;
  p.u = 1.0;
  p.zb = 1e-3;
  p.zs = 1e-4;
  EXPECT_NEAR(q3d_drift_power(p, false, 1e-6), 0.0, 1e-3);
  EXPECT_GT(q3d_drift_power(p, false, 4.0), 0.0);  // the waves feel the faster upper water

  // Sediment flux: the closed form against the integral, and its limit of a uniform concentration.
  for (const double beta : {1e-5, 0.5, 4.0, 30.0}) {
    const double eps = 0.01, h = 2.0, ws = beta * eps / h;
    const double num = std::exp(-beta) * 1.7 *
                       depth_integral([&](double s) { return std::exp(-beta * s) * quad(s); });
    EXPECT_NEAR(q3d_sed_flux_term(b, c, h, ws, eps, 1.7), num, 1e-9 + 1e-7 * std::abs(num)) << beta;
  }
  EXPECT_EQ(q3d_sed_flux_term(b, c, 2.0, 0.01, 0.0, 1.0), 0.0);  // no mixing, no term

  // The inputs: relative surface roughness of a 10 m/s and a 40 m/s wind, the transverse
  // amplitudes, the surf-zone viscosity slope and its cap.
  EXPECT_NEAR(met_drag_coef_uv(6.0, 8.0), 1.2911206e-4, 1e-10);
  EXPECT_NEAR(met_drag_coef_uv(0.0, -40.0), 6.0271673e-4, 1e-10);
  const Deviation t = q3d_transverse(2.0, 0.5, -0.4, 1e-3, 0.01, 1e-4);
  const double g = 6.2012057;
  EXPECT_NEAR(t.x, 2.0 * g * (0.4 * 0.01 - 0.5e-4), 1e-6);
  EXPECT_NEAR(t.y, -2.0 * g * (0.5 * 0.01 + 0.5e-4), 1e-6);
  Q3dSettings s;
  s.eddy_viscosity_vertical_slope = 0.05;
  s.eddy_viscosity_vertical_slope_coef = 0.0085;
  // 0.0085 sqrt(9.81 * 2) / (0.7071 * 1 / 2) + 0.05 against 2 (0.5 - 1e-6) / 2.
  const SurfVisc v = q3d_surf_visc(s, 9.81, 2.0, 1.0, 0.5, 1e-6);
  EXPECT_NEAR(v.slope, 0.0085 * std::sqrt(9.81 * 2.0) / 0.35355 + 0.05, 1e-5);
  EXPECT_NEAR(v.nu_bed, 0.5 - v.slope, 1e-12);
  const SurfVisc capped = q3d_surf_visc(s, 9.81, 2.0, 1.0, 0.01, 1e-6);
  EXPECT_NEAR(capped.slope, 2.0 * (0.01 - 1e-6) / 2.0, 1e-12);
  EXPECT_NEAR(capped.nu_bed, 1e-6, 1e-12);
}

}  // namespace
}  // namespace kav
