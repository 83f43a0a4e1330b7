// The quasi-3D profile of a cell as the settings choose it, and the cell routines built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/friction.h"
#include "waves/quasi3d.h"

namespace kav {
namespace {

// A wet cell with current, waves, wind and a bed stress; the surf zone by its dissipation.
Q3dCell wet_cell(int run_mode, double wdiss) {
  Q3dCell c;
  SurfaceStressCell& s = c.s;
  s.run_mode = run_mode;
  s.h = 2.5;
  s.u = 0.7;
  s.v = -0.2;
  s.us = 0.1;
  s.vs = -0.05;
  s.whgt = 0.8;
  s.wdiss = wdiss;
  s.wunitx = 0.6;
  s.wunity = 0.8;
  s.wind_curve_on = true;
  s.tauwind_x = 2e-3;
  s.tauwind_y = -1e-3;
  s.wind_x = 8.0;
  s.wind_y = -5.0;
  c.tau_bed_mean = 0.9;
  c.uelwc = 0.6;
  c.uv = 0.6;
  c.cfrict = 0.003;
  c.dux = 1e-3;
  c.duy = -2e-3;
  c.dvx = 3e-3;
  c.dvy = 5e-4;
  c.fc = 1e-4;
  c.wlen = 30.0;
  c.wper = 6.0;
  c.worbrep = 0.4;
  return c;
}

Q3dSettings settings(int streamwise, int surfzone, int transverse) {
  Q3dSettings s;
  q3d_default(s);
  s.streamwise_profile = streamwise;
  s.surfzone_profile = surfzone;
  s.transverse_profile = transverse;
  s.eddy_viscosity_vertical_slope = 0.001;
  return s;
}

// int_0^1 f(sigma) d sigma with sigma = (1 - cos(pi t)) / 2 and the midpoint rule in t: the nodes
// crowd towards both ends, where the logarithmic profiles are singular.
struct DepthRule {
  std::vector<double> sigma, weight;
  explicit DepthRule(int n = 20000) {
    const double pi = 3.141592653589793;
    for (int k = 0; k < n; ++k) {
      const double t = (k + 0.5) / n;
      sigma.push_back(0.5 * (1.0 - std::cos(pi * t)));
      weight.push_back(0.5 * pi * std::sin(pi * t) / n);
    }
  }
};

// The profile at the rule's levels: its depth mean and h times the integrals of u'u', u'v', v'v'.
struct Integrated {
  double mu = 0.0, mv = 0.0;
  Dispersion d;
};
Integrated integrate(const Q3dProfile& p, double h) {
  static const DepthRule r;
  std::vector<double> u(r.sigma.size()), v(r.sigma.size());
  q3d_profile_levels(p, r.sigma, u.data(), v.data());
  Integrated out;
  for (size_t k = 0; k < u.size(); ++k) {
    out.mu += r.weight[k] * u[k];
    out.mv += r.weight[k] * v[k];
  }
  for (size_t k = 0; k < u.size(); ++k) {
    const double a = u[k] - out.mu, b = v[k] - out.mv;
    out.d.dxx += h * r.weight[k] * a * a;
    out.d.dxy += h * r.weight[k] * a * b;
    out.d.dyy += h * r.weight[k] * b * b;
  }
  return out;
}

// Every profile the settings can choose keeps the Eulerian depth mean (u - us, v - vs), and its
// closed-form dispersion is the depth integral of its deviations.
TEST(Q3dCellProfile, EachProfileKeepsTheMeanAndDispersesItsIntegral) {
  struct Case {
    std::string name;
    int streamwise, surfzone, transverse, run_mode;
    double wdiss;
    bool mixing;  // false: no mixing beyond the water's own
    int code;
  };
  const std::vector<Case> cases = {
      {"LOG outside the surf zone", 1, 0, 0, 2, 0.5, true, q3d_log},
      {"LOG with the transverse term", 1, 0, 1, 2, 0.0, true, q3d_log},
      {"POWER with the transverse term", 2, 0, 1, 3, 0.0005, true, q3d_power},
      {"surf-zone QUAD", 1, 1, 0, 3, 0.5, true, q3d_quad},
      {"surf-zone LOG", 1, 2, 0, 3, 0.5, true, q3d_surflog},
      {"surf-zone LOG by default (NONE)", 2, 0, 0, 4, 0.5, true, q3d_surflog},
      {"surf-zone LOG, viscosity not growing: QUAD", 1, 2, 0, 3, 0.5, false, q3d_quad},
      {"no streamwise profile", 0, 1, 1, 2, 0.0, true, q3d_none},
  };
  for (const Case& k : cases) {
    Q3dSettings s = settings(k.streamwise, k.surfzone, k.transverse);
    if (!k.mixing) s.eddy_viscosity_vertical_shear = s.eddy_viscosity_vertical_base = 0.0;
    Q3dState q;
    q3d_init(s, q, 1, 0, false, 1.0e-6);
    const Q3dCell c = wet_cell(k.run_mode, k.wdiss);
    const Q3dProfile p = q3d_cell_profile(s, c, Q3dZone::by_dissipation);
    ASSERT_EQ(p.code, k.code) << k.name;
    const double h = c.s.h;
    const Integrated n = integrate(p, h);
    const double scale = std::abs(n.d.dxx) + std::abs(n.d.dyy);
    const double tol = 1e-7 * (1.0 + std::sqrt(scale / h));  // the deviations' size
    EXPECT_NEAR(n.mu, 0.6, tol) << k.name;
    EXPECT_NEAR(n.mv, -0.15, tol) << k.name;
    // The LOG profile is evaluated with its bed roughness no higher than the lowest level.
    Q3dProfile at_levels = p;
    if (k.code == q3d_log) at_levels.stream.zb = std::min(p.stream.zb, DepthRule().sigma[0]);
    const Dispersion d = q3d_profile_dispersion(at_levels, h);
    if (k.code == q3d_none) {
      EXPECT_EQ(d.dxx + d.dxy + d.dyy, 0.0) << k.name;
      EXPECT_LT(scale, 1e-15) << k.name;
      continue;
    }
    ASSERT_GT(scale, 1e-8) << k.name;
    EXPECT_TRUE(std::isfinite(scale)) << k.name;
    EXPECT_NEAR(d.dxx, n.d.dxx, 2e-4 * scale) << k.name;
    EXPECT_NEAR(d.dxy, n.d.dxy, 2e-4 * scale) << k.name;
    EXPECT_NEAR(d.dyy, n.d.dyy, 2e-4 * scale) << k.name;
    // The surface deviation is the profile at the surface less the mean (the LOG profile's wind
    // term is its own surface form, so only the three without it are checked at the surface).
    if (k.code != q3d_log) {
      double us = 0.0, vs = 0.0;
      q3d_profile_levels(p, {1.0}, &us, &vs);
      const Deviation w = q3d_profile_wci(p);
      if (k.code != q3d_power) {
        EXPECT_NEAR(w.x, us - 0.6, 1e-9) << k.name;
        EXPECT_NEAR(w.y, vs + 0.15, 1e-9) << k.name;
      }
    }
  }
}

// The inputs of the profile: streaming off the bed stress, the curvature of a rotating current,
// a dry cell.
TEST(Q3dCellProfile, StreamingCurvatureAndTheDryCell) {
  Q3dSettings s = settings(1, 1, 1);
  Q3dCell c = wet_cell(3, 0.5);
  const Q3dProfile plain = q3d_cell_profile(s, c, Q3dZone::by_dissipation);
  c.streaming = true;
  const Q3dProfile streamed = q3d_cell_profile(s, c, Q3dZone::by_dissipation);
  const double t = fric_wave_term(c.s.rhow, c.worbrep, c.wper, c.wlen);
  ASSERT_GT(t, 0.0);
  EXPECT_NEAR(plain.tau_bx - streamed.tau_bx, 0.6 * t, 1e-12);
  EXPECT_NEAR(plain.tau_by - streamed.tau_by, 0.8 * t, 1e-12);
  // |tau| along the Eulerian current (0.6, -0.15).
  EXPECT_NEAR(std::hypot(plain.tau_bx, plain.tau_by), 0.9, 1e-12);
  EXPECT_NEAR(plain.tau_bx * -0.15 - plain.tau_by * 0.6, 0.0, 1e-12);
  // The sediment step's profile leaves the streaming out.
  EXPECT_EQ(q3d_cell_profile(s, c, Q3dZone::by_dissipation, false).tau_bx, plain.tau_bx);

  // Solid-body rotation (U, V) = w (-y, x) at 45 degrees on a circle of radius 100 m: the
  // streamlines are that circle, curvature 1/100.
  const double w = 0.01, r = 100.0, x = r / std::sqrt(2.0);
  Q3dCell rot = wet_cell(2, 0.0);
  rot.s.us = rot.s.vs = 0.0;
  rot.s.u = -w * x;
  rot.s.v = w * x;
  rot.dux = rot.dvy = 0.0;
  rot.duy = -w;
  rot.dvx = w;
  std::vector<double> pu(5, 7.0), pv(5, 7.0);
  Q3dState q;
  s.nvert = 5;
  q3d_init(s, q, 1, 0, false, 1e-6);
  const Q3dOutput o = q3d_output_profile(s, q, rot, 5, pu.data(), pv.data());
  EXPECT_EQ(o.code, q3d_log);
  EXPECT_NEAR(o.r[8], 1.0 / r, 1e-12);
  const Deviation tr = q3d_transverse(2.5, rot.s.u, rot.s.v, o.r[6], 1.0 / r, rot.fc);
  EXPECT_NEAR(o.r[2], tr.x, 1e-12);
  EXPECT_NEAR(o.r[3], tr.y, 1e-12);
  EXPECT_EQ(o.r[0], rot.s.u);
  EXPECT_EQ(o.r[11], 0.0);
  // The station profile is the profile at k / (nvert + 1).
  double u3 = 0.0, v3 = 0.0;
  q3d_profile_levels(q3d_cell_profile(s, rot, Q3dZone::by_dissipation), {0.5}, &u3, &v3);
  EXPECT_EQ(pu[2], u3);
  EXPECT_EQ(pv[2], v3);

  // A surf-zone cell: the viscosity terms, no streamwise ones.
  const Q3dOutput surf = q3d_output_profile(s, q, wet_cell(3, 0.5), 5, pu.data(), pv.data());
  EXPECT_EQ(surf.code, q3d_quad);
  EXPECT_GT(surf.r[9], 0.0);
  for (size_t k : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u}) EXPECT_EQ(surf.r[k], 0.0) << k;

  // A dry cell: zero profiles, code and parameters.
  Q3dCell dry = wet_cell(3, 0.5);
  dry.wet = false;
  pu.assign(5, 7.0);
  pv.assign(5, 7.0);
  const Q3dOutput z = q3d_output_profile(s, q, dry, 5, pu.data(), pv.data());
  EXPECT_EQ(z.code, 0);
  for (double v : z.r) EXPECT_EQ(v, 0.0);
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(pu[k] + pv[k], 0.0);
  EXPECT_EQ(q3d_cell_profile(s, dry, Q3dZone::surf).code, q3d_none);
}

TEST(Q3dCells, SetUpLevelsAndViscositySettings) {
  struct Case {
    double base, celerity, shear;
    double want_base, want_celerity, want_shear;
  };
  for (const Case& k : std::vector<Case>{{0.0, 0.1, 0.067, 1e-6, 0.1, 0.0},
                                         {1e-4, 0.0, 0.067, 1e-4, 0.0, 0.067},
                                         {1e-4, 1e-7, 0.067, 1e-4, 0.0, 0.067},
                                         {1e-4, 1e-7, 1e-7, 1e-4, 1e-7, 1e-7}}) {
    Q3dSettings s;
    s.eddy_viscosity_vertical_base = k.base;
    s.eddy_viscosity_vertical_celerity = k.celerity;
    s.eddy_viscosity_vertical_shear = k.shear;
    Q3dState q;
    q3d_init(s, q, 4, 2, true, 1e-6);
    EXPECT_EQ(s.eddy_viscosity_vertical_base, k.want_base);
    EXPECT_EQ(s.eddy_viscosity_vertical_celerity, k.want_celerity);
    EXPECT_EQ(s.eddy_viscosity_vertical_shear, k.want_shear);
  }
  Q3dSettings s;
  q3d_default(s);
  s.nvert = 9;
  s.vertical_layers_number = 3;
  s.quasi3d_wave_current = true;
  Q3dState q;
  q3d_init(s, q, 4, 2, true, 1e-6);
  EXPECT_EQ(q.dxx.size(), 4);
  EXPECT_EQ(q.wci_y.size(), 4);
  EXPECT_EQ(q.sed_x.dim1(), 2);
  EXPECT_EQ(q.sed_y.dim2(), 4);
  ASSERT_EQ(q.station_sigma.size(), 9u);
  EXPECT_EQ(q.station_sigma[0], 0.1);
  EXPECT_EQ(q.station_sigma[8], 0.9);
  EXPECT_EQ(q.layer_sigma, (std::vector<double>{0.02, 0.5, 0.98}));
  EXPECT_EQ(q.layer_u.dim1(), 3);
  EXPECT_EQ(q.layer_v.dim2(), 4);
  // Without the wave-current interaction or sediment those arrays stay empty.
  s.quasi3d_wave_current = false;
  q3d_init(s, q, 4, 2, false, 1e-6);
  EXPECT_TRUE(q.wci_x.empty());
  EXPECT_TRUE(q.sed_x.empty());
}

// Three cells: in the surf zone, outside it, dry.
TEST(Q3dCells, DispersionWaveCurrentDriftSedimentAndLayers) {
  Q3dSettings s = settings(1, 2, 0);
  s.quasi3d_wave_current = true;
  s.vertical_layers_number = 3;
  Q3dState q;
  q3d_init(s, q, 3, 2, true, 1e-6);
  Array1<Q3dCell> cells(3);
  cells(1) = wet_cell(3, 0.5);
  cells(2) = wet_cell(3, 0.0);
  cells(3) = wet_cell(3, 0.5);
  cells(3).wet = false;
  q.dxx.fill(5.0);
  q.wci_x.fill(5.0);
  q3d_dispersion(s, q, cells);
  for (int i = 1; i <= 2; ++i) {
    const Q3dProfile p = q3d_cell_profile(s, cells(i), Q3dZone::by_dissipation);
    EXPECT_EQ(p.code, i == 1 ? q3d_surflog : q3d_log);
    const Deviation w = q3d_profile_wci(p);
    EXPECT_EQ(q.wci_x(i), w.x) << i;
    EXPECT_EQ(q.wci_y(i), w.y) << i;
    // The correction by the surface deviation against the wave mass flux.
    const Dispersion d = q3d_profile_dispersion(p, 2.5);
    EXPECT_NEAR(q.dxx(i), d.dxx - 2.0 * 0.5 * 2.5 * 0.1 * w.x, 1e-12) << i;
    EXPECT_NEAR(q.dxy(i), d.dxy - 0.5 * 2.5 * (0.1 * w.y - 0.05 * w.x), 1e-12) << i;
    EXPECT_NEAR(q.dyy(i), d.dyy + 2.0 * 0.5 * 2.5 * 0.05 * w.y, 1e-12) << i;
  }
  EXPECT_EQ(q.dxx(3) + q.dyy(3) + q.wci_x(3), 0.0);
  // Without a streamwise profile a wet cell outside the surf zone keeps its coefficients.
  s.streamwise_profile = 0;
  q.dxx(2) = 5.0;
  q3d_dispersion(s, q, cells);
  EXPECT_EQ(q.dxx(2), 5.0);
  s.streamwise_profile = 1;

  // Run mode 3: every wet cell takes the surf-zone profile for its surface deviation.
  q3d_wave_current(s, q, cells);
  const Deviation w2 = q3d_profile_wci(q3d_cell_profile(s, cells(2), Q3dZone::surf));
  EXPECT_EQ(q.wci_x(2), w2.x);
  EXPECT_NE(w2.x, q3d_profile_wci(q3d_cell_profile(s, cells(2), Q3dZone::by_dissipation)).x);
  EXPECT_EQ(q.wci_x(3), 0.0);

  // Wave drift: long waves feel the mean alone; short ones the drift of the surf-zone profile.
  Array1<double> ux(3, 9.0), uy(3, 9.0);
  cells(1).wlen = 1.0e9;
  q3d_wave_drift(s, q, cells, ux, uy);
  // (The bed viscosity of this cell is the water's: the profile is steep at the bed, and the
  // drift's quadrature of it good to a few parts in a million.)
  EXPECT_NEAR(ux(1), 0.6, 5e-6);
  EXPECT_NEAR(uy(1), -0.15, 5e-6);
  const Q3dProfile p2 = q3d_cell_profile(s, cells(2), Q3dZone::surf);
  const double kh2 = 4.0 * 3.141592653589793 * 2.5 / 30.0;
  EXPECT_NEAR(ux(2), 0.6 + q3d_drift_log(p2.log.ax, p2.log.dx, p2.log.ex, p2.log.m, kh2), 1e-12);
  EXPECT_GT(std::abs(ux(2) - 0.6), 1e-6);
  EXPECT_EQ(ux(3) + uy(3), 0.0);
  EXPECT_EQ(q.wci_y(1) + q.wci_y(2), 0.0);

  // Sediment: exp(-beta) times the depth integral of exp(-beta sigma) times the quadratic
  // profile's deviation (streaming left out), beta = h ws / eps.
  Q3dSettings quad = s;
  quad.surfzone_profile = 1;
  cells(1).streaming = true;  // not applied to the sediment terms
  const std::vector<double> ws = {0.01, 0.002};
  Array2<double> eps(2, 3, 0.02), coef(2, 3, 1.5);
  q3d_sed_dispersion(quad, q, cells, ws, eps, coef);
  cells(1).streaming = false;
  const Q3dProfile pq = q3d_cell_profile(quad, cells(1), Q3dZone::surf);
  const DepthRule r;
  std::vector<double> u(r.sigma.size()), v(r.sigma.size());
  q3d_profile_levels(pq, r.sigma, u.data(), v.data());
  for (int k = 1; k <= 2; ++k) {
    const double beta = 2.5 * ws[static_cast<size_t>(k - 1)] / 0.02;
    double sx = 0.0, sy = 0.0;
    for (size_t n = 0; n < u.size(); ++n) {
      sx += r.weight[n] * std::exp(-beta * r.sigma[n]) * (u[n] - 0.6);
      sy += r.weight[n] * std::exp(-beta * r.sigma[n]) * (v[n] + 0.15);
    }
    EXPECT_NEAR(q.sed_x(k, 1), 1.5 * std::exp(-beta) * sx, 1e-9) << k;
    EXPECT_NEAR(q.sed_y(k, 1), 1.5 * std::exp(-beta) * sy, 1e-9) << k;
    EXPECT_EQ(q.sed_x(k, 3), 0.0);
  }

  // Layers: each cell's profile at 0.02, 0.5 and 0.98; a dry cell's layers are still.
  q3d_layer_velocity(s, q, cells);
  for (int i = 1; i <= 2; ++i) {
    std::vector<double> lu(3), lv(3);
    q3d_profile_levels(q3d_cell_profile(s, cells(i), Q3dZone::by_dissipation), q.layer_sigma,
                       lu.data(), lv.data());
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(q.layer_u(k, i), lu[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(q.layer_v(k, i), lv[static_cast<size_t>(k - 1)]);
    }
    EXPECT_GT(q.layer_u(3, i), q.layer_u(1, i));  // faster near the surface
  }
  EXPECT_EQ(q.layer_u(2, 3) + q.layer_v(2, 3), 0.0);
}

}  // namespace
}  // namespace kav
