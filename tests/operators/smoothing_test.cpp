// Flow-grid smoothing: equal-weight passes over a cell and its wet active neighbours.
#include "operators/smoothing.h"

#include <gtest/gtest.h>

#include "support/grids.h"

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
