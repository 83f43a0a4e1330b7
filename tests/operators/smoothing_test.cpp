// Flow-grid smoothing: equal-weight passes over a cell and its wet active neighbours.
#include "operators/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

// A 3 by 3 grid: cell (i, j) counted from the south-west corner is id (j - 1) * 3 + i.
struct Box {
  GridGeometry g = testing::uniform_grid(3, 3, 10.0);
  Array1<int> iwet = Array1<int>(g.ncellsD, 1);
  Array1<double> f = Array1<double>(g.ncellsD, 0.0);
  int id(int i, int j) const { return g.idfull2active((j - 1) * 3 + i); }
};

TEST(SmoothFlowgrid, SpikeSpreadsOverTheWetNeighbours) {
  Box b;
  b.f(b.id(2, 2)) = 5.0;
  for (int i = b.g.ncells + 1; i <= b.g.ncellsD; ++i) b.f(i) = 77.0;
  smooth_flowgrid_scal(b.g, b.iwet, b.f, 1);
  EXPECT_DOUBLE_EQ(b.f(b.id(2, 2)), 1.0);   // itself and four neighbours
  EXPECT_DOUBLE_EQ(b.f(b.id(2, 1)), 1.25);  // itself and three active neighbours
  EXPECT_DOUBLE_EQ(b.f(b.id(1, 1)), 0.0);   // the corner does not touch the spike
  // Dummy cells beyond the walls neither count nor change.
  for (int i = b.g.ncells + 1; i <= b.g.ncellsD; ++i) EXPECT_EQ(b.f(i), 77.0);
}

TEST(SmoothFlowgrid, ConstantsDryCellsAndPassCounts) {
  struct Case {
    const char* name;
    int passes;
  };
  for (const Case& k : {Case{"none", 0}, Case{"negative", -3}, Case{"one", 1}, Case{"ten", 10}}) {
    Box b;
    b.iwet(b.id(1, 2)) = b.iwet(b.id(2, 1)) = 0;  // the corner (1, 1) is wet among dry cells
    b.f.fill(4.0);
    b.f(b.id(1, 2)) = 9.0;  // a dry cell keeps its value whatever its neighbours hold
    Array1<double> y = b.f;
    smooth_flowgrid_vec(b.g, b.iwet, b.f, y, k.passes);
    EXPECT_EQ(b.f(b.id(1, 2)), 9.0) << k.name;
    EXPECT_EQ(y(b.id(1, 2)), 9.0) << k.name;
    for (int i = 1; i <= b.g.ncells; ++i) {
      if (i == b.id(1, 2)) continue;
      EXPECT_DOUBLE_EQ(b.f(i), 4.0) << k.name << " cell " << i;
      EXPECT_DOUBLE_EQ(y(i), 4.0) << k.name << " cell " << i;
    }
  }
  Box s;
  s.iwet(s.id(1, 2)) = s.iwet(s.id(2, 1)) = 0;
  s.f(s.id(1, 1)) = 3.0;  // wet, surrounded by dry cells: nothing to average with
  smooth_flowgrid_scal(s.g, s.iwet, s.f, 4);
  EXPECT_EQ(s.f(s.id(1, 1)), 3.0);
}

TEST(SmoothFlowgrid, PassesAreJacobiSweeps) {
  // A step along x: a pass computed in place would carry the new values along the sweep.
  Box b;
  for (int j = 1; j <= 3; ++j) b.f(b.id(1, j)) = 6.0;
  smooth_flowgrid_scal(b.g, b.iwet, b.f, 1);
  EXPECT_DOUBLE_EQ(b.f(b.id(2, 2)), 6.0 / 5.0);
  EXPECT_DOUBLE_EQ(b.f(b.id(3, 2)), 0.0);
  EXPECT_DOUBLE_EQ(b.f(b.id(1, 2)), (6.0 + 6.0 + 6.0 + 0.0) / 4.0);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

TEST(SmoothWavegrid, SpikeConstantsSingleRowAndPassCounts) {
  // A spike of 6 spreads as 2 in its cell and 1 in each of the four neighbours.
  Array2<double> f(5, 4, 0.0);
  f(3, 2) = 6.0;
  smooth_wavegrid_scal(f, 1);
  EXPECT_DOUBLE_EQ(f(3, 2), 2.0);
  for (auto [i, j] : {std::pair{2, 2}, {4, 2}, {3, 1}, {3, 3}}) EXPECT_DOUBLE_EQ(f(i, j), 1.0);
  EXPECT_DOUBLE_EQ(f(2, 1), 0.0);
  double total = 0.0;
  for (double v : f.vec()) total += v;
  EXPECT_DOUBLE_EQ(total, 6.0);

  // A constant stays, edges and corners included, for any number of passes.
  for (int passes : {0, 1, 10}) {
    Array2<double> c(4, 3, 2.5), cy(4, 3, -1.0);
    smooth_wavegrid_vec(c, cy, passes);
    for (double v : c.vec()) EXPECT_DOUBLE_EQ(v, 2.5);
    for (double v : cy.vec()) EXPECT_DOUBLE_EQ(v, -1.0);
  }

  // A single row smooths along i only: the cell stands in for its missing j neighbours.
  Array2<double> row(5, 1, 0.0);
  row(3, 1) = 6.0;
  smooth_wavegrid_scal(row, 1);
  EXPECT_DOUBLE_EQ(row(3, 1), 4.0);
  EXPECT_DOUBLE_EQ(row(2, 1), 1.0);
  EXPECT_DOUBLE_EQ(row(4, 1), 1.0);

  // No pass for a count of 0 or less.
  for (int passes : {0, -2}) {
    Array2<double> g(3, 3, 0.0);
    g(2, 2) = 6.0;
    smooth_wavegrid_scal(g, passes);
    EXPECT_DOUBLE_EQ(g(2, 2), 6.0);
  }
}

// The depth-masked mode: a constant stays, a shallow cell keeps its value, and a shallow
// neighbour stands in as the cell itself. Mode 0 is the plain stencil.
TEST(SmoothWavegrid, DepthMaskedModeLeavesShallowCells) {
  Array2<double> dep(5, 4, 3.0);
  dep(2, 2) = 0.05;  // at most the drying depth 0.1: kept, and not seen by its neighbours
  for (int passes : {1, 7}) {
    Array2<double> c(5, 4, 2.5);
    smooth_wavegrid_scal(c, passes, 1, dep, 0.1);
    for (double v : c.vec()) EXPECT_DOUBLE_EQ(v, 2.5);
  }
  Array2<double> f(5, 4, 0.0);
  f(2, 2) = 9.0;  // the shallow cell
  f(3, 2) = 6.0;
  smooth_wavegrid_scal(f, 1, 1, dep, 0.1);
  EXPECT_EQ(f(2, 2), 9.0);
  // (3, 2): 6 / 3 + (0 + 6 [for the shallow (2, 2)] + 0 + 0) / 6.
  EXPECT_DOUBLE_EQ(f(3, 2), 3.0);
  EXPECT_DOUBLE_EQ(f(4, 2), 1.0);
  EXPECT_DOUBLE_EQ(f(2, 3), 0.0);  // beside the shallow cell, whose 9 it does not see
  Array2<double> a(5, 4, 0.0), b(5, 4, 0.0);
  a(3, 2) = b(3, 2) = 6.0;
  smooth_wavegrid_scal(a, 2, 0, dep, 0.1);
  smooth_wavegrid_scal(b, 2);
  EXPECT_EQ(a.vec(), b.vec());
}

// One NaN is named, set to 0 and reported by -1; a field without one gives 0.
TEST(SmoothWavegrid, NanCheckNamesAndClearsTheCell) {
  Array2<double> f(4, 3, 1.5);
  f(3, 2) = std::nan("");
  testing::CapturedDiag cd;
  EXPECT_EQ(wavegrid_nan_check(f, "wave_height", cd.d), -1);
  EXPECT_EQ(f(3, 2), 0.0);
  const std::string s = cd.screen();
  EXPECT_NE(s.find("wave_height(    3    2)="), std::string::npos) << s;
  EXPECT_EQ(s.find("wave_height(", s.find("wave_height(") + 1), std::string::npos) << s;
  EXPECT_EQ(wavegrid_nan_check(f, "wave_height", cd.d), 0);
}

TEST(SmoothWavegrid, SameFieldOnOneAndFourThreads) {
  auto run = [](int threads) {
    Array2<double> f(37, 23);
    for (int j = 1; j <= 23; ++j)
      for (int i = 1; i <= 37; ++i) f(i, j) = std::sin(0.7 * i) * std::cos(1.3 * j);
    testing::on_threads(threads, [&] { smooth_wavegrid_scal(f, 4); });
    return f;
  };
  EXPECT_EQ(run(1), run(4));
}

}  // namespace
}  // namespace kav
