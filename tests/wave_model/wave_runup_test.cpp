// Run-up cells in the march: the set-up carried up the slope from column to column and the cut of
// a height that grows on the run-up slope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "prop_case.h"
#include "runup_balance.h"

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

// The set-up of every run-up cell worked out by hand from the depths and the heights the march
// left (see runup_balance.h).
RunupBalance balance(const WaveModel& w) {
  return runup_balance(
      w.wave_out_nj, w.wave_out_ni, [&](int i) { return w.wave_dx_local(i); }, w.wave_hs,
      [&](int i, int j) { return w.wave_depth_local(i, j); },
      [&](int i, int j) { return w.wave_height_pass(i, j); },
      [&](int i, int j) { return is_runup(w, i, j); });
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
  // The level of the cut cells: the carry rule scaled by 1.1/r in each row, averaged across the
  // rows, within 2.3 times the row's smoothed height and 1.5 times the swash height, which the
  // 1:1.2 step (a face) passes on from column 5 all but whole.
  std::vector<double> raw(7, 0.0);
  for (int j = 1; j <= 5; ++j) {
    const double rise = 10.0 - 1.5, offset = -1.5;
    raw[static_cast<size_t>(j)] = (rise + offset) / 5.0 * 1.1 / (free.H(6, j) / free.H(5, j));
  }
  raw[0] = raw[1];
  raw[6] = raw[5];
  for (int j = 1; j <= 5; ++j) {
    double sh = 0.3;
    for (int i = 1; i <= 5; ++i) sh = 0.6666 * sh + 0.3333 * c.H(i, j);
    const double reach = 0.99999 * sh;
    sh = 0.6666 * sh + 0.3333 * c.H(6, j);
    const auto u = static_cast<size_t>(j);
    const double mean = 0.25 * raw[u - 1] + 0.5 * raw[u] + 0.25 * raw[u + 1];
    const double bound = std::min(2.3 * sh, 1.5 * reach);
    EXPECT_NEAR(w.prop.setup(6, j), std::min(mean, bound), 1e-9) << j;
  }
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
  PropCase c(24, 5, dx, 10.0, beach);
  c.spectrum({0.125}, 0.01, 35, 18, 1, 0.5);
  runup_over(c, [&](int i, int j) {
    const double h = c.w.wave_depth_local(i, j);
    return h > -3.0 && h < 0.05;
  });
  ASSERT_GE(c.w.runup.count(), 10);
  c.run();
  const WaveModel& w = c.w;
  const RunupBalance want = balance(w);
  int nonzero = 0;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 24; ++i) {
      EXPECT_NEAR(w.prop.setup(i, j), want.eta[static_cast<size_t>(i)][static_cast<size_t>(j)],
                  1e-9)
          << i << ", " << j;
      if (is_runup(w, i, j)) {
        EXPECT_NEAR(w.wave_eta_in(i, j), w.prop.setup(i, j), 1e-12);
        // No height was cut (the balance holds only then).
        EXPECT_LT(c.H(i, j), 1.05 * c.H(i - 1, j) + 1e-12) << i << ", " << j;
      }
      if (std::abs(w.prop.setup(i, j)) > 0.01) ++nonzero;
    }
  EXPECT_GE(nonzero, 8);
  // Without run-up cells the march writes no set-up.
  PropCase b(24, 5, dx, 10.0, beach);
  b.spectrum({0.125}, 0.01, 35, 18, 1, 0.5);
  b.w.opt.irs = 2;
  b.run();
  for (int i = 1; i <= 24; ++i) EXPECT_EQ(b.w.prop.setup(i, 3), 0.0);
}

// Land from column 8 behind a 2 m deep sea, its first cell `first` m above the water, rising by
// `rise` m a cell over the next `steps` cells and flat beyond; run-up cells on all land within
// 3 m of the water.
struct LandCase {
  PropCase c;
  LandCase(int nc, double dx, double first, double rise, int steps, double dx8 = 0.0,
           double dx9 = 0.0)
      : c(nc, 3, dx, 10.0,
          [=](int i, int) { return i <= 7 ? 2.0 : -(first + rise * std::min(i - 8, steps)); }) {
    // The widths of the first two land cells, when given.
    if (dx8 > 0.0) c.w.wave_dx_local(8) = dx8;
    if (dx9 > 0.0) c.w.wave_dx_local(9) = dx9;
    c.spectrum({0.125}, 0.01, 35, 18, 1, 0.4);
    runup_over(c, [&](int i, int j) {
      const double h = c.w.wave_depth_local(i, j);
      return h > -3.0 && h < 0.05;
    });
    c.run();
  }
  // The smoothed height of row j at the last wet column, 7.
  double shore_height(int j) const {
    double sh = c.w.wave_hs;
    for (int i = 1; i <= 7; ++i) sh = 0.6666 * sh + 0.3333 * c.H(i, j);
    return sh;
  }
};

TEST(WaveRunup, SetupEndsWhereTheSwashHasClimbedTwiceItsHeight) {
  // Land of 1:50 in 5 m cells: each cell rises 0.1 m, and a bore of height R at the shore runs
  // up to 2 R above it. The first land cell, 2.02 m above the sea bed, is a face that passes the
  // swash on whole.
  LandCase l(40, 5.0, 0.02, 0.1, 40);
  const WaveModel& w = l.c.w;
  const RunupBalance want = balance(w);
  for (int j = 1; j <= 3; ++j) {
    const double R = 0.99999 * l.shore_height(j);
    ASSERT_GT(R, 0.3);
    int last = 0;
    for (int i = 8; i <= 20; ++i) {
      const double eta = w.prop.setup(i, j);
      EXPECT_NEAR(eta, want.eta[static_cast<size_t>(i)][static_cast<size_t>(j)], 1e-9) << i;
      // The swash left after climbing 0.1 m a cell from the first land cell: R - 0.05 per cell.
      const double left = R - 0.05 * (i - 8);
      EXPECT_NEAR(want.reach[static_cast<size_t>(i)][static_cast<size_t>(j)], std::max(0.0, left),
                  1e-9)
          << i;
      if (0.1 * (i - 8) >= 2.0 * R) {
        EXPECT_EQ(eta, 0.0) << i << ", " << j;
      } else {
        EXPECT_GT(eta, 0.0) << i << ", " << j;
        EXPECT_LE(eta, 1.5 * left + 1e-12) << i << ", " << j;
        last = i;
      }
    }
    // The last cell with a set-up lies below 2 R above the first land cell, the next at or above.
    EXPECT_LT(0.1 * (last - 8), 2.0 * R);
    EXPECT_GE(0.1 * (last + 1 - 8), 2.0 * R);
    EXPECT_LE(last, 18);
  }
}

TEST(WaveRunup, SlopeDecidesHowMuchSwashTheNextCellGets) {
  // In 5 m cells, a land cell 0.2 m above the water (a face, 2.2 m above the sea bed before it),
  // then land `rise` m higher, and flat after: the swash left at that second cell is kept on a
  // face of 1:4 or steeper and on land that does not rise, and loses half the rise on a gentler
  // slope. The slope is taken between the cells' centres: cells of 6 m and 4.6 m lie 5.3 m apart,
  // so that a rise of 1.3 m is a slope of 0.245 (0.283 over the second cell's width alone).
  struct Row {
    double rise, kept;  // kept: the swash at the second land cell / at the first (< 0: R - rise/2)
    double dx8 = 0.0, dx9 = 0.0;
  };
  const double first = 0.2;
  for (const Row r : {Row{1.3, 0.99999}, Row{1.2, -1.0}, Row{0.25, -1.0}, Row{0.0, 0.99999},
                      Row{-0.1, 0.99999}, Row{1.3, -1.0, 6.0, 4.6}}) {
    SCOPED_TRACE(r.rise);
    SCOPED_TRACE(r.dx9);
    LandCase l(20, 5.0, first, r.rise, 1, r.dx8, r.dx9);
    const WaveModel& w = l.c.w;
    const RunupBalance want = balance(w);
    for (int j = 1; j <= 3; ++j) {
      const double sh = l.shore_height(j), R8 = 0.99999 * sh;
      ASSERT_GT(sh, 0.3);
      ASSERT_LT(sh, 0.6);
      const double R9 = r.kept > 0.0 ? r.kept * R8 : std::max(0.0, R8 - r.rise / 2.0);
      // First land cell: a fifth of (the rise from the sea bed + its height above the water).
      const double eta8 = std::min({0.2 * (2.0 + 2.0 * first), 1.5 * R8, 2.3 * sh});
      EXPECT_NEAR(w.prop.setup(8, j), eta8, 1e-9);
      const double eta9 =
          std::min({0.8 * eta8 + 0.2 * (r.rise + first + r.rise), 1.5 * R9, 2.3 * sh});
      EXPECT_NEAR(w.prop.setup(9, j), eta9, 1e-9);
      if (R9 == 0.0) {
        EXPECT_EQ(w.prop.setup(9, j), 0.0);
      } else {
        EXPECT_GT(w.prop.setup(9, j), 0.1);
      }
      for (int i = 1; i <= 20; ++i)
        EXPECT_NEAR(w.prop.setup(i, j), want.eta[static_cast<size_t>(i)][static_cast<size_t>(j)],
                    1e-9)
            << i;
    }
  }
}

}  // namespace
}  // namespace kav::testing
