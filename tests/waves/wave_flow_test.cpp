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
#include "wave_input.h"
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

// One record of the five wave datasets at `time` (s of the file), a value per input cell; the
// forcing as x, y pairs.
struct WaveRecord {
  double time;
  std::vector<double> H, T, dir, diss, f;
};

// The wave datasets of `in` (group "Waves") written with the library, one step per record.
void write_wave_datasets(WaveDatasetInput& in, int n, const std::vector<WaveRecord>& records) {
  kr_status st = 0;
  kora_id fid = -1, grp = -1, ds = -1;
  ASSERT_EQ(kr_create_file(in.file, true, fid, st), 0);
  ASSERT_EQ(kr_create_generic_group(fid, "Waves", grp, st), 0);
  const std::vector<double> WaveRecord::*scalars[] = {&WaveRecord::H, &WaveRecord::T,
                                                      &WaveRecord::dir, &WaveRecord::diss};
  const char* names[] = {"Height", "Period", "Direction", "Diss"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(kr_create_scalar_dataset(grp, names[k], "-", "Seconds", -1, ds, st), 0);
    for (const WaveRecord& r : records)
      ASSERT_GE(kr_write_scalar_timestep(ds, r.time, n, (r.*scalars[k]).data(), st), 0);
  }
  ASSERT_EQ(kr_create_vector_dataset(grp, "Stress", "m2/s2", "Seconds", -1, ds, st), 0);
  for (const WaveRecord& r : records)
    ASSERT_GE(kr_write_vector_timestep(ds, r.time, n, 2, r.f.data(), st), 0);
  ASSERT_EQ(kr_close_file(fid, st), 0);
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
  in = testing::wave_input_of(c.file("waves.h5"));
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
    write_wave_datasets(in, 3 * nx, {{0.0, H, T, dir, diss, fx}});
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

// Wave datasets blended between two records over a channel with a current, the wave mass flux and
// the wave-current friction: the same fields on one thread and on four.
TEST(WaveDatasetFlow, OneAndFourThreadsAgree) {
  constexpr int nx = 8, ny = 3, n = nx * ny;
  std::vector<FlowState> states;
  std::vector<WaveFields> waves;
  for (int threads : {1, 4}) {
    FlowCase c;
    c.write("case.cart",
            cart_grid(nx, ny, 15.0, 15.0, [](int i, int j) { return 3.0 - 0.1 * i + 0.05 * j; }));
    c.setup("GRID_FILE case.cart\n" +
            basic_cards(20.0,
                        "MANNINGS_N_CONSTANT 0.025\nWAVE_TRANSPORT_VELOCITY ON\n"
                        "WAVE_CURRENT_MEAN_STRESS DATA13\n"));
    FlowModel& m = c.m;
    c.set_level([](double x, double) { return 0.02 - 1e-4 * x; });
    WaveRecord a{0.0, {}, {}, {}, {}, std::vector<double>(2 * n, 0.0)};
    WaveRecord b = a;
    b.time = 300.0;
    for (int k = 0; k < n; ++k) {
      const int i = k % nx + 1;
      a.H.push_back(0.8 - 0.03 * i);
      b.H.push_back(0.5 + 0.02 * i);
      a.T.push_back(6.0);
      b.T.push_back(7.0);
      a.dir.push_back(10.0 + i);
      b.dir.push_back(-20.0);
      a.diss.push_back(i > 5 ? -0.02 : 0.0);
      b.diss.push_back(i > 4 ? -0.01 : 0.0);
      a.f[2 * static_cast<size_t>(k)] = 1e-4 * i;
      b.f[2 * static_cast<size_t>(k) + 1] = -5e-5 * i;
    }
    m.wave_input = testing::wave_input_of(c.file("waves.h5"));
    write_wave_datasets(m.wave_input, n, {a, b});
    testing::on_threads(threads, [&] {
      wave_init_datasets(m.waves, m.wave_input, m.grid, m.flow.iwet, 0.0, m.hydro.rhow, 0.0, 1.0,
                         c.d);
      m.waves.datasets = true;
      for (int s = 0; s < 10; ++s) c.step();
    });
    ASSERT_TRUE(m.waves.on);
    states.push_back(m.flow);
    waves.push_back(m.waves);
  }
  // The blending and the wave fields are per cell; only the solvers' sums round differently.
  const int cells = static_cast<int>(states[0].u.size());
  double umax = 0.0;
  for (int i = 1; i <= cells; ++i) umax = std::max(umax, std::abs(states[0].u(i)));
  ASSERT_GT(umax, 1e-4);
  for (int i = 1; i <= cells; ++i) {
    EXPECT_NEAR(states[1].u(i), states[0].u(i), 1e-9 * umax) << i;
    EXPECT_NEAR(states[1].v(i), states[0].v(i), 1e-9 * umax) << i;
    EXPECT_NEAR(states[1].p(i), states[0].p(i), 1e-9) << i;
    EXPECT_NEAR(waves[1].Whgt(i), waves[0].Whgt(i), 1e-12) << i;
    EXPECT_NEAR(waves[1].Worb(i), waves[0].Worb(i), 1e-12) << i;
    EXPECT_NEAR(waves[1].wavestrx(i), waves[0].wavestrx(i), 1e-15) << i;
  }
}

}  // namespace
}  // namespace kav
