// Run-up cells in the march: the set-up carried up the slope from column to column and the cut of
// a height that grows on the run-up slope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "prop_case.h"

namespace kav::testing {
namespace {

// Run-up cells over the cells that `pick` names, with the cell's offset
// minus its depth (as the automatic search and the structure file's negative values give it).
void runup_over(PropCase& c, const std::function<bool(int, int)>& pick) {
  WaveModel& w = c.w;
  const int n = w.wave_depth_local.dim1();
  w.wave_eta_in.resize(n, n, 0.0);
  for (int i = 1; i <= w.wave_out_nj; ++i)
    for (int j = 1; j <= w.wave_out_ni; ++j)
      if (pick(i, j)) {
        w.runup.i.push_back(i);
        w.runup.j.push_back(j);
        w.runup.type.push_back(2);
        w.runup.value.push_back(-w.wave_depth_local(i, j));
        w.runup.depth0.push_back(0.0);
      }
  w.opt.irs = 2;
}

bool is_runup(const WaveModel& w, int i, int j) {
  for (int n = 0; n < w.runup.count(); ++n)
    if (w.runup.i[static_cast<size_t>(n)] == i && w.runup.j[static_cast<size_t>(n)] == j)
      return true;
  return false;
}

// The set-up of every run-up cell of row j by the carry rule, from the depths and the heights
// the march left: each cell takes the previous cell's level plus a fifth of (the rise of the bed
// - that level + the cell's offset), kept within 2.3 times the height of the row's last wet cell.
// The march ends at the first calm column past the middle of the grid.
std::vector<double> setup_balance(const WaveModel& w, int j) {
  const int nc = w.wave_out_nj;
  std::vector<double> eta(static_cast<size_t>(nc + 1), 0.0);
  double hrow = w.wave_hs;
  for (int i = 1; i <= nc; ++i) {
    double hmax = 0.0;
    for (int r = 1; r <= w.wave_out_ni; ++r) hmax = std::max(hmax, w.wave_height_pass(i, r));
    if (w.wave_depth_local(i, j) >= 0.01) hrow = w.wave_height_pass(i, j);
    if (i == 1 || i == nc || !is_runup(w, i, j)) continue;
    const double prev = eta[static_cast<size_t>(i - 1)];
    const double rise = w.wave_depth_local(i - 1, j) - w.wave_depth_local(i, j);
    const double e = prev + (rise - prev - w.wave_depth_local(i, j)) / 5.0;
    eta[static_cast<size_t>(i)] = std::clamp(e, -2.3 * hrow, 2.3 * hrow);
    if (hmax < 1e-15 && i >= nc / 2) break;
  }
  return eta;
}

TEST(WaveRunup, HeightGrowingOnTheRunupSlopeIsCutTo110Percent) {
  // A step from 10 m to 1.5 m at column 6: the swell shoals by about a third there.
  auto depth = [](int i, int) { return i <= 5 ? 10.0 : 1.5; };
  PropCase free(10, 5, 10.0, 10.0, depth);
  free.spectrum({0.125}, 0.01, 35, 18, 1, 0.3);
  free.run();
  const double grow = free.H(6, 3) / free.H(5, 3);
  ASSERT_GT(grow, 1.2);

  PropCase c(10, 5, 10.0, 10.0, depth);
  c.spectrum({0.125}, 0.01, 35, 18, 1, 0.3);
  runup_over(c, [](int i, int) { return i == 6; });
  c.run();
  const WaveModel& w = c.w;
  for (int j = 1; j <= 5; ++j) {
    EXPECT_NEAR(c.H(6, j), 1.1 * c.H(5, j), 1e-9) << j;
    EXPECT_NEAR(c.H(5, j), free.H(5, j), 1e-9) << j;
    EXPECT_NEAR(w.wave_eta_in(6, j), w.prop.setup(6, j), 1e-12);
  }
  // The level of the cut cell: the carry rule scaled by 1.1/r, within 2.3 times its height.
  const double rise = 10.0 - 1.5, offset = -1.5;
  EXPECT_NEAR(w.prop.setup(6, 3), std::min((rise + offset) / 5.0 * 1.1 / grow, 2.3 * c.H(6, 3)),
              1e-9);
  EXPECT_GT(w.prop.setup(6, 3), 0.1);
  // The spectrum carried on is that of the previous column's height: beyond the step the waves
  // stay near it, where the free run's have grown by a fifth.
  EXPECT_LT(c.H(8, 3), 1.05 * c.H(5, 3));
  EXPECT_GT(free.H(8, 3), 1.2 * free.H(5, 3));
}

TEST(WaveRunup, SetupUpABeachIntoLandFollowsTheCarryRule) {
  // A 1:50 beach from 3 m into land, its shore a column and a half further on each row, so
  // that the march carries on over the land of the first rows; run-up cells where
  // -3 < depth < 0.05.
  const double dx = 10.0;
  auto beach = [&](int i, int j) { return 3.0 - (i - 0.5) * dx / 50.0 + 0.3 * (j - 1); };
  PropCase c(20, 5, dx, 10.0, beach);
  c.spectrum({0.125}, 0.01, 35, 18, 1, 0.5);
  runup_over(c, [&](int i, int j) {
    const double h = c.w.wave_depth_local(i, j);
    return h > -3.0 && h < 0.05;
  });
  ASSERT_GE(c.w.runup.count(), 10);
  c.run();
  const WaveModel& w = c.w;
  int nonzero = 0;
  for (int j = 1; j <= 5; ++j) {
    const auto eta = setup_balance(w, j);
    for (int i = 1; i <= 20; ++i) {
      EXPECT_NEAR(w.prop.setup(i, j), eta[static_cast<size_t>(i)], 1e-9) << i << ", " << j;
      if (is_runup(w, i, j)) {
        EXPECT_NEAR(w.wave_eta_in(i, j), w.prop.setup(i, j), 1e-12);
      }
      if (std::abs(eta[static_cast<size_t>(i)]) > 0.01) ++nonzero;
    }
  }
  EXPECT_GE(nonzero, 8);
  // Without run-up cells the march writes no set-up.
  PropCase b(20, 5, dx, 10.0, beach);
  b.spectrum({0.125}, 0.01, 35, 18, 1, 0.5);
  b.w.opt.irs = 2;
  b.run();
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(b.w.prop.setup(i, 3), 0.0);
}

}  // namespace
}  // namespace kav::testing
