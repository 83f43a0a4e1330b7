// The backward reflection pass at a wall closing a channel, the seaward start's direction
// offsets, and the wind's growth bounded per column.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "prop_case.h"

namespace kav::testing {
namespace {

// A flat channel 10 m deep closed by a dry last column; every cell before the wall reflects
// with coefficient R.
std::unique_ptr<PropCase> channel(double R, bool back = true) {
  const int nc = 30, nr = 7;
  auto c = std::make_unique<PropCase>(nc, nr, 10.0, 10.0,
                                      [&](int i, int) { return i == nc ? 0.0 : 10.0; });
  c->spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  WaveModel& w = c->w;
  w.opt.irs = 1;
  w.opt.iarkr = back ? 1 : 0;
  w.refl_bwd_count = nr;
  w.refl_bwd_coef.assign(static_cast<size_t>(nr), R);
  for (int j = 1; j <= nr; ++j) {
    w.refl_bwd_i.push_back(nc - 1);
    w.refl_bwd_j.push_back(j);
    w.refl_bwd_angle.push_back(0.0);
  }
  return c;
}

TEST(WaveBackwardPass, AWallReflectsTheIncidentHeightTimesItsCoefficient) {
  auto full = channel(1.0), half = channel(0.5), none = channel(0.0);
  for (auto* c : {full.get(), half.get(), none.get()}) c->run();
  const int cf = 29 - 10, j = 4;
  const double inc = full->H(cf, j);
  EXPECT_NEAR(full->w.wave_field_block2(cf, j), inc, 0.1 * inc);
  EXPECT_NEAR(half->w.wave_field_block2(cf, j), 0.5 * full->w.wave_field_block2(cf, j), 0.01);
  // Nothing reflected in a single pass: no second component for the writer to add.
  for (int i = 1; i <= 29; ++i) EXPECT_EQ(none->w.wave_field_block2(i, j), 0.0);
  // The reflected wave travels back: its direction on the forward grid is 180 degrees.
  EXPECT_NEAR(std::abs(full->w.wave_dir2(cf, j)), 180.0, 1.0);
  EXPECT_FALSE(full->q.screen().find("*** Backward Reflection Calculation ***") ==
               std::string::npos);
}

TEST(WaveBackwardPass, EveryMirroredFieldIsRestored) {
  auto a = channel(1.0), b = channel(1.0, false);
  for (auto* c : {a.get(), b.get()}) {
    for (int i = 1; i <= 30; ++i)
      for (int j = 1; j <= 7; ++j) {
        c->w.wave_curr_u_local(i, j) = 0.01 * i;
        c->w.wave_curr_v_local(i, j) = -0.02 * j;
      }
    c->w.wave_dx_local(3) = 12.0;
    c->w.refl_fwd_i = {5};
    c->w.refl_fwd_j = {2};
    c->w.refl_fwd_angle = {30.0};
    c->w.refl_fwd_coef = {0.5};
    c->w.opt.iark = 1;
    c->run();
  }
  const WaveModel &x = a->w, &y = b->w;
  EXPECT_EQ(x.wave_depth_local.vec(), y.wave_depth_local.vec());
  EXPECT_EQ(x.wave_depth_node.vec(), y.wave_depth_node.vec());
  EXPECT_EQ(x.wave_curr_u_local.vec(), y.wave_curr_u_local.vec());
  EXPECT_EQ(x.wave_curr_v_local.vec(), y.wave_curr_v_local.vec());
  EXPECT_EQ(x.prop.node_u.vec(), y.prop.node_u.vec());
  EXPECT_EQ(x.prop.node_v.vec(), y.prop.node_v.vec());
  EXPECT_EQ(x.wave_cell_flag.vec(), y.wave_cell_flag.vec());
  EXPECT_EQ(x.wave_dx_local.vec(), y.wave_dx_local.vec());
  EXPECT_EQ(x.refl_fwd_i, y.refl_fwd_i);
  EXPECT_EQ(x.refl_fwd_angle, y.refl_fwd_angle);
}

TEST(WaveStart, DirectionOffsetsTurnTheSeawardSpectrum) {
  struct Case {
    double shift;
    std::vector<double> expect;  // bins 1..5 of a spectrum 0, 4, 0, 0, 2
  };
  const std::vector<Case> cases = {
      {1.5, {0.0, 0.0, 2.0, 2.0, 1.0}},     // one bin up (the top bin collects), then half on
      {2.005, {0.0, 0.0, 0.0, 4.0, 2.0}},   // two whole bins; the fraction below 0.01 is ignored
      {-0.004, {0.0, 4.0, 0.0, 0.0, 2.0}},  // too small to act
      {-1.0, {4.0, 0.0, 0.0, 2.0, 0.0}}};
  for (const Case& k : cases) {
    PropCase c(3, 2, 10.0, 10.0, [](int, int) { return 10.0; });
    c.spectrum({0.1}, 0.01, 5, 2, 1, 1.0);
    c.w.wave_spec(1, 2) = 4.0;
    c.w.wave_spec(1, 5) = 2.0;
    c.w.opt.ibnd = 2;
    c.w.wave_row_dir_shift(1) = k.shift;
    wave_prepare(c.w);
    for (int d = 1; d <= 5; ++d) {
      EXPECT_NEAR(c.w.prop.energy(1, 1, d), k.expect[static_cast<size_t>(d - 1)], 1e-12)
          << "shift " << k.shift << " bin " << d;
      EXPECT_EQ(c.w.prop.energy_prev(1, 1, d), c.w.prop.energy(1, 1, d));
    }
    // Row 2 has no offset.
    EXPECT_EQ(c.w.prop.energy(2, 1, 2), 4.0);
  }
}

TEST(WaveStart, WindGrowthIsBoundedPerColumnAndStaysFinite) {
  for (int per_cell : {0, 1}) {
    const double h = 3.0;
    PropCase c(40, 6, 10.0, 10.0, [&](int, int) { return h; });
    c.spectrum({0.15, 0.2, 0.25, 0.3}, 0.05, 35, 18, 2, 0.1);
    WaveModel& w = c.w;
    w.wave_in_value = 15.0;
    w.wave_in_dir = 0.0;
    w.wave_in_aux = 0.9 * 9.806 / 15.0;
    for (int d = 1; d <= 35; ++d)
      w.wave_wind_weight(d) =
          9.806 * 2.666e-4 / std::numbers::pi * std::pow(std::cos(w.wave_dir_angle(d) / 2.0), 4);
    if (per_cell == 1) {
      // Wind only on the upper rows: the calm cells before a windy one must not spoil it.
      w.wave_wind_on = 1;
      for (int i = 1; i <= 41; ++i)
        for (int j = 4; j <= 6; ++j) w.wave_wind_u(i, j) = 15.0;
    }
    c.run();
    const double cap = 1.0 + 0.5 * std::tanh(h / 5.0);
    for (int i = 2; i <= 40; ++i)
      for (int j = 1; j <= 6; ++j) {
        const double a = c.H(i - 1, j), b = c.H(i, j);
        ASSERT_TRUE(std::isfinite(b)) << i << " " << j;
        // Energy per column grows by at most the cap (and the period's shift to lower
        // frequencies moves energy between bins, not into being).
        EXPECT_LE(b * b, cap * a * a * 1.0001 + 1e-12)
            << "per cell " << per_cell << " " << i << " " << j;
      }
    EXPECT_GT(c.H(40, 5), c.H(1, 5));
  }
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

TEST(WaveColumn, TheSeawardColumnPassesEveryWetStretchAndInheritsNothing) {
  // A dry cell between two reflecting edges splits the first column in two stretches; a
  // structure code there has no
  // upstream cell to inherit from.
  PropCase c(3, 7, 10.0, 10.0, [](int i, int j) { return i == 1 && j == 4 ? 0.0 : 8.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  c.w.wave_cell_flag(1, 3) = 5;
  c.w.wave_cell_flag(1, 5) = 4;
  c.w.wave_cell_flag(1, 6) = 8;
  wave_prepare(c.w);
  wave_column_solve(c.w, 1, 1, c.q.d);
  EXPECT_EQ(c.w.wave_cell_flag(1, 6), 8);
  for (int j : {1, 2, 3, 5, 7}) EXPECT_NEAR(c.w.prop.etot(j), 1.0 / 16.0, 1e-9) << j;
  EXPECT_EQ(c.w.prop.etot(4), 0.0);
}

TEST(WaveForcing, RollerSpeedAndSmallGrids) {
  PropCase c(30, 5, 20.0, 10.0, [](int i, int) { return 4.0 - 0.1 * i; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 2.0);
  c.w.opt.irs = 1;
  c.w.opt.ibk = 2;
  c.w.opt.iroll = 4;
  c.run();
  wave_post_process(c.w);
  for (int i = 1; i <= 30; ++i)
    for (int j = 1; j <= 5; ++j) {
      const double h = std::max(c.w.wave_depth_local(i, j), 0.01);
      EXPECT_LE(c.w.prop.celerity(i, j), std::sqrt(9.806 * h) + 1e-12);
      EXPECT_GT(c.w.prop.celerity(i, j), 0.0);
      EXPECT_TRUE(std::isfinite(c.w.wave_rs_x(i, j)));
    }
  // Two rows are too few for the stress derivatives: no forcing.
  PropCase s(5, 2, 10.0, 10.0, [](int, int) { return 5.0; });
  s.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  s.w.opt.irs = 1;
  s.run();
  s.w.wave_rs_x(2, 1) = 3.0;
  wave_post_process(s.w);
  EXPECT_EQ(s.w.wave_rs_x(2, 1), 0.0);
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

// Structures of kinds 6 and 7 in a flat channel take the height in front of them from the
// previous column: kind 6, overtopped (r > 0.9), leaves (0.01 + Hp) / sqrt(1.25); kind 7 below
// its 1.01 passes the share Kt of the incident height, Kt made with the entry's second value
// (the depth the cell had before its record, 0.5 m), not its first (the depth without the
// breakwater, 10 m, which would pass 0.99).
TEST(WaveStructureCells, TransmissionTakesTheHeightOfThePreviousColumn) {
  PropCase c(30, 7, 10.0, 10.0, [](int, int) { return 10.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  WaveCellList& s = c.w.struc;
  s.i = {15, 15};
  s.j = {3, 5};
  s.type = {6, 7};
  s.value = {10.0, 10.0};
  s.depth0 = {0.0, 0.5};
  c.run();
  const double hp6 = c.H(14, 3), hp7 = c.H(14, 5);
  ASSERT_GT(hp6, 0.9);
  EXPECT_NEAR(c.H(15, 3), (0.01 + hp6) / std::sqrt(1.25), 1e-9 * hp6);
  const double kt = 0.64 * std::pow(hp7 / 10.0, 0.31) + 0.4 * 0.5 / (0.01 + hp7);
  EXPECT_NEAR(c.H(15, 5), kt * c.H(15, 4), 0.02 * kt * c.H(15, 4));
  // The waves behind the structures come back from the sides; nothing is wiped out.
  EXPECT_GT(c.H(20, 3), 0.5 * hp6);
}

// The cut of a height that outgrew the previous column's, one row per case.
TEST(WaveMarchLimiters, HeightsThatOutgrowThePreviousColumnAreCut) {
  struct Case {
    double wind, hp, h;
    int step;
    double expect;
  };
  const Case cases[] = {
      {0.0, 1.0, 1.3, 1, std::sqrt(1.32)},       // no wind: cut to 1.149 m
      {0.0, 1.0, 1.1, 1, 1.1},                   // below 1.15 times: kept
      {0.0, 0.4, 0.6, 1, 0.6},                   // heights below 0.5 m: kept
      {5.0, 0.3, 0.42, 1, 0.42},                 // wind, r = 1.4: kept
      {5.0, 0.3, 0.6, 1, 0.3 * std::sqrt(2.0)},  // wind, r = 2: cut to 0.424 m
      {5.0, 0.3, 0.6, 3, 0.6},                   // a step of several columns: no cut
  };
  for (const Case& k : cases) {
    PropCase c(3, 3, 10.0, 10.0, [](int, int) { return 5.0; });
    c.spectrum({0.1, 0.2}, 0.01, 35, 18, 1, 1.0);
    wave_prepare(c.w);
    c.w.wave_view_pass = 1;
    c.w.wave_in_value = k.wind;
    WaveProp& p = c.w.prop;
    for (int j = 1; j <= 3; ++j) {
      c.w.wave_height_pass(1, j) = k.hp;
      for (int f = 1; f <= 2; ++f)
        for (int d = 1; d <= 35; ++d) p.energy(j, f, d) = 0.0;
      // The energy in two bins of two frequencies, the row's total their sum.
      const double e = k.h * k.h / 16.0;
      p.energy(2, 1, 18) = 0.75 * e;
      p.energy(2, 2, 20) = 0.25 * e;
      p.etot(j) = e;
    }
    wave_march_limiters(c.w, 2, k.step);
    const double H = 4.0 * std::sqrt(p.etot(2));
    EXPECT_NEAR(H, k.expect, 1e-12) << k.wind << " " << k.hp << " " << k.h << " " << k.step;
    // The row's spectrum is scaled with its total.
    EXPECT_NEAR(p.energy(2, 1, 18) + p.energy(2, 2, 20), p.etot(2), 1e-15);
    EXPECT_NEAR(p.energy(2, 1, 18), 3.0 * p.energy(2, 2, 20), 1e-15);
  }
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

// On a channel that shoals towards its wall the forward height differs from cell to cell: the
// reflected height at each cell is capped with the forward height of that same cell (not of the
// cell at the mirrored column), so that both together fit the depth there.
TEST(WaveBackwardPass, TheReflectedCapTakesTheForwardHeightOfItsOwnCell) {
  const int nc = 30, nr = 7;
  PropCase c(nc, nr, 10.0, 10.0,
             [&](int i, int) { return i == nc ? 0.0 : 4.0 - 2.6 * (i - 1) / (nc - 2.0); });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.6);
  WaveModel& w = c.w;
  w.opt.iarkr = 1;
  w.refl_bwd_count = nr;
  w.refl_bwd_coef.assign(static_cast<size_t>(nr), 1.0);
  for (int j = 1; j <= nr; ++j) {
    w.refl_bwd_i.push_back(nc - 1);
    w.refl_bwd_j.push_back(j);
    w.refl_bwd_angle.push_back(0.0);
  }
  c.run();
  for (int i = 1; i < nc; ++i) {
    const double dep = w.wave_depth_local(i, 4), hf = c.H(i, 4), hr = w.wave_field_block2(i, 4);
    const double cap = std::sqrt(std::max(0.0, dep * dep - hf * hf));
    EXPECT_LE(hr, cap * (1.0 + 1e-9) + 1e-12) << "cell " << i;
  }
  // Beside the wall the seaward cells' forward height exceeds the depth: a cap taken with the
  // height of the mirrored column would leave no room for the reflected wave there.
  ASSERT_GT(c.H(2, 4), w.wave_depth_local(nc - 1, 4));
  EXPECT_GT(w.wave_field_block2(nc - 1, 4), 0.5 * c.H(nc - 1, 4));
}

}  // namespace
}  // namespace kav::testing
