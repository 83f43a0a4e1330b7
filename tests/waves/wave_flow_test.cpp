// Waves in the flow model as the program sets them up: constant waves, their friction, a lake
// under waves, and the wave set-up of a plane beach forced by wave datasets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "flow/friction.h"
#include "kora/kora.h"
#include "support/threads.h"
#include "waves/wave_formulas.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

constexpr double kPi = 3.141592653589793;

// The root of sigma^2 = g k tanh(k h) by bisection.
double deep_to_shallow_root(double sigma, double h, double g) {
  double lo = 1e-9, hi = 10.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (g * mid * std::tanh(mid * h) > sigma * sigma ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

struct ConstantWaves {
  FlowCase c;
  explicit ConstantWaves(const std::string& extra) {
    c.write("case.cart", cart_grid(6, 3, 20.0, 20.0, [](int, int) { return 2.0; }));
    c.setup("GRID_FILE case.cart\n" + basic_cards(2.0, extra));
  }
};

TEST(ConstantWaveFlow, FieldsInTheGridFrameAndDefinedDummyCells) {
  ConstantWaves w(
      "GRID_ANGLE 330\nCONSTANT_WAVE_HEIGHT 0.5\nCONSTANT_WAVE_PERIOD 6 s\n"
      "CONSTANT_WAVE_DIRECTION 30\n");
  const FlowModel& m = w.c.m;
  EXPECT_EQ(w.c.sim.run.run_mode, 5);
  EXPECT_FALSE(w.c.sim.run.steering_flag);
  ASSERT_NEAR(m.grid_settings.grid_angle, 30.0, 1e-12);
  const WaveFields& f = m.waves;
  const double L = 2 * kPi / deep_to_shallow_root(2 * kPi / 6.0, 2.0, m.hydro.grav);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_NEAR(f.wunitx(i), 1.0, 1e-12);
    EXPECT_NEAR(f.wunity(i), 0.0, 1e-12);
    EXPECT_EQ(f.Wang(i), 30.0);
    EXPECT_NEAR(f.Wlen(i), L, 1e-3 * L);
    EXPECT_NEAR(f.Worb(i), wave_orbital_velocity(2.0, 0.5, 6.0, f.Wlen(i)), 1e-12);
  }
  ASSERT_GT(m.grid.ncellsD, m.grid.ncells);
  for (int i = m.grid.ncells + 1; i <= m.grid.ncellsD; ++i) {
    EXPECT_EQ(f.Worb(i), 0.0);
    EXPECT_EQ(f.Worbrep(i), 0.0);
    EXPECT_EQ(f.Wlen(i), 10.0);
  }
}

TEST(ConstantWaveFlow, ALakeAtRestStaysAtRestUnderWaves) {
  ConstantWaves w(
      "CONSTANT_WAVE_HEIGHT 0.8\nCONSTANT_WAVE_PERIOD 5\nCONSTANT_WAVE_DIRECTION 60\n"
      "WAVE_CURRENT_MEAN_STRESS DATA13\n");
  w.c.set_level([](double, double) { return 0.0; });
  for (int n = 0; n < 20; ++n) w.c.step();
  const FlowState& f = w.c.m.flow;
  for (int i = 1; i <= w.c.m.grid.ncells; ++i) {
    EXPECT_LT(std::abs(f.u(i)) + std::abs(f.v(i)), 1e-12) << i;
    EXPECT_NEAR(f.p(i), 0.0, 1e-10) << i;
  }
}

// The wave-current bed stress of a current along x under waves across it: the same in any grid
// frame, and the model's for those waves.
TEST(ConstantWaveFlow, BedStressOfWavesAcrossTheCurrentInAnyGridFrame) {
  std::vector<double> tau;
  for (const std::string frame :
       {"CONSTANT_WAVE_DIRECTION 90\n", "GRID_ANGLE 330\nCONSTANT_WAVE_DIRECTION 120\n"}) {
    ConstantWaves w(
        "CONSTANT_WAVE_HEIGHT 0.6\nCONSTANT_WAVE_PERIOD 7\n"
        "WAVE_CURRENT_MEAN_STRESS DATA13\n" +
        frame);
    FlowModel& m = w.c.m;
    for (int i = 1; i <= m.grid.ncellsD; ++i) m.flow.u(i) = 0.5;
    flow_friction_eddyvis(m);
    const int i = 8;
    const BedPoint p{m.flow.h(i), m.friction.cfrict(i), m.friction.norm_rough(i), 0.5, 0.0, 0.0,
                     0.0};
    const BedStress b =
        fric_wavecur_parametric(wc_data13, fric_wavecur_tables(wc_data13), m.hydro.rhow, p,
                                m.waves.Worbrep(i), m.waves.Wper(i), kPi / 2);
    EXPECT_NEAR(m.friction.tau_bed_mean(i), b.tau, 1e-9 * b.tau) << frame;
    tau.push_back(m.friction.tau_bed_mean(i));
  }
  EXPECT_NEAR(tau[0], tau[1], 1e-9 * tau[0]);
}

// A closed cross-shore basin on a 1:50 beach under depth-limited waves H = gamma h from the
// breaker line to the shore. The forcing -(1/rho) dSxx/dx of Sxx = (3/16) rho g gamma^2 h^2 comes
// from the wave datasets, with breaking marked by the dissipation; at rest the level follows
// g (h + eta) d(eta)/dx = -(3/8) g gamma^2 h dh/dx.
class PlaneBeach : public ::testing::TestWithParam<int> {};

TEST_P(PlaneBeach, ReachesTheWaveSetUpBalance) {
  const int threads = GetParam();
  constexpr int nx = 60;
  constexpr double dx = 10.0, slope = 1.0 / 50.0, gamma = 0.6, d_toe = 12.5;
  constexpr int breaker = 30;  // cells 30..60 are in the surf zone
  FlowCase c;
  // Depth falls towards x = nx dx; the shoreline lies just beyond the last cell.
  auto depth = [&](int i) { return d_toe - slope * dx * (i - 0.5); };
  c.write("case.cart", cart_grid(nx, 3, dx, dx, [&](int i, int) { return depth(i); }));
  c.setup("GRID_FILE case.cart\n" +
          basic_cards(2.0, "MANNINGS_N_CONSTANT 0.03\nDRYING_DEPTH 0.05 m\n"));
  FlowModel& m = c.m;
  const double g = m.hydro.grav;
  c.set_level([](double, double) { return 0.0; });

  // The datasets, one record; the forcing per unit area over the density at the cell centres.
  WaveDatasetInput& in = m.wave_input;
  in.file = c.file("waves.h5");
  in.height = "Waves/Height";
  in.period = "Waves/Period";
  in.direction = "Waves/Direction";
  in.diss = "Waves/Diss";
  in.rstress = "Waves/Stress";
  in.breaking_smooth_iter = in.dissipation_smooth_iter = in.stress_smooth_iter =
      in.period_smooth_iter = 0;
  {
    // Three rows alike; cell (i, j) is (j - 1) nx + i.
    std::vector<double> H(3 * nx), T(3 * nx, 8.0), dir(3 * nx, 0.0), diss(3 * nx), fx(6 * nx, 0.0);
    for (int n = 1; n <= 3 * nx; ++n) {
      const int i = (n - 1) % nx + 1;
      const double h = depth(i);
      const bool surf = i >= breaker;
      H[n - 1] = surf ? gamma * h : gamma * depth(breaker);
      diss[n - 1] = surf ? -0.01 : 0.0;
      // -(1/rho) dSxx/dx = -(3/8) g gamma^2 h dh/dx, dh/dx = -slope.
      fx[2 * (n - 1)] = surf ? 3.0 / 8.0 * g * gamma * gamma * h * slope : 0.0;
    }
    kr_status st = 0;
    kora_id fid = -1, grp = -1, ds = -1;
    ASSERT_EQ(kr_create_file(in.file, true, fid, st), 0);
    ASSERT_EQ(kr_create_generic_group(fid, "Waves", grp, st), 0);
    for (auto [name, v] : {std::pair{"Height", &H}, std::pair{"Period", &T},
                           std::pair{"Direction", &dir}, std::pair{"Diss", &diss}}) {
      ASSERT_EQ(kr_create_scalar_dataset(grp, name, "-", "Seconds", -1, ds, st), 0);
      ASSERT_GE(kr_write_scalar_timestep(ds, 0.0, 3 * nx, v->data(), st), 0);
    }
    ASSERT_EQ(kr_create_vector_dataset(grp, "Stress", "m2/s2", "Seconds", -1, ds, st), 0);
    ASSERT_GE(kr_write_vector_timestep(ds, 0.0, 3 * nx, 2, fx.data(), st), 0);
    ASSERT_EQ(kr_close_file(fid, st), 0);
  }
  testing::on_threads(threads, [&] {
    wave_init_datasets(m.waves, in, m.grid, m.flow.iwet, 0.0, m.hydro.rhow, 0.0, 1.0, c.d);
    m.waves.datasets = true;
    for (int n = 0; n < 3000; ++n) c.step();
  });
  ASSERT_TRUE(m.waves.on);
  EXPECT_NEAR(m.forcing.mom_x(nx + 40), 3.0 / 8.0 * g * gamma * gamma * depth(40) * slope, 1e-6);
  const FlowState& f = m.flow;
  std::vector<double> eta(nx + 1);
  for (int i = 1; i <= nx; ++i) {
    const int cell = nx + i;  // the middle row
    eta[i] = f.p(cell) / g;
    EXPECT_LT(std::abs(f.u(cell)), 1e-4) << i;
  }
  // Flat beyond the breaker line.
  for (int i = 2; i < breaker - 1; ++i) EXPECT_NEAR(eta[i], eta[1], 1e-3) << i;
  // In the surf zone the slope of the level balances the forcing: the balance integrated cell
  // by cell, d(eta) = -(3/8) gamma^2 h dh / (h + eta).
  double predicted = 0.0, computed = 0.0;
  for (int i = breaker; i < nx - 2; ++i) {
    const double hm = 0.5 * (depth(i) + depth(i + 1));
    const double em = 0.5 * (eta[i] + eta[i + 1]);
    predicted += 3.0 / 8.0 * gamma * gamma * hm * slope * dx / (hm + em);
    computed += eta[i + 1] - eta[i];
  }
  ASSERT_GT(predicted, 0.01);
  EXPECT_NEAR(computed, predicted, 0.03 * predicted);
}

INSTANTIATE_TEST_SUITE_P(Threads, PlaneBeach, ::testing::Values(1, 2));

}  // namespace
}  // namespace kav
