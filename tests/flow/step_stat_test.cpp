// Extremes of the flow over the wet cells and the statistics line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow/hydro.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;

class StepStat : public ::testing::Test {
 protected:
  // A hole in the middle row: active cells and input-grid cells are numbered differently.
  StepStat() : grid(testing::drawn_grid({"5555", ".555", "5555"})) {
    s.gravinv = 1.0 / s.grav;
    hydro_alloc(f, s, grid.g);
    f.h.fill(4.0);
  }
  StepStats stat(bool print = false) { return flow_step_stat(f, s, 2.0, grid.g, cd.diag, print); }

  testing::DrawnGrid grid;
  HydroSettings s;
  FlowState f;
  CapturedDiag cd;
};

TEST_F(StepStat, LargestMagnitudesKeepTheirSign) {
  f.u(3) = -2.5;
  f.u(7) = 1.0;
  f.v(5) = 0.7;
  f.p(9) = -0.5 * s.grav;
  const StepStats r = stat();
  EXPECT_EQ(r.max_u, -2.5);
  EXPECT_EQ(r.max_u_cell, grid.g.idmap(3));
  EXPECT_EQ(r.max_v, 0.7);
  EXPECT_EQ(r.max_wse, -0.5 * s.grav);
  EXPECT_EQ(r.max_wse_cell, grid.g.idmap(9));
  // Courant number with the cell widths: dt (|u| + sqrt(g h)) / dx.
  EXPECT_DOUBLE_EQ(r.max_cr, 2.0 * (2.5 + std::sqrt(4.0 * s.grav)) / 10.0);
  EXPECT_EQ(r.max_cr_cell, grid.g.idmap(3));
}

TEST_F(StepStat, DryCellsAreSkipped) {
  f.u(3) = -2.5;
  f.iwet(3) = 0;
  EXPECT_EQ(stat().max_u, 0.0);
  f.iwet.fill(0);
  const StepStats r = stat(true);
  EXPECT_EQ(r.max_wse, 0.0);
  EXPECT_EQ(r.max_cr, 0.0);
  EXPECT_EQ(r.max_u_cell, grid.g.idmap(1));
  EXPECT_EQ(cd.screen(), "  WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000\n");
}

TEST_F(StepStat, TiesGoToTheLowestCellOnAnyThreadCount) {
  // Equal magnitudes with opposite signs, far apart so that different threads meet them.
  for (const int threads : {1, 4}) {
    f.u.fill(0.0);
    f.u(11) = -1.5;
    f.u(2) = 1.5;
    f.v(10) = 0.25;
    f.v(4) = -0.25;
    StepStats r;
    testing::on_threads(threads, [&] { r = stat(); });
    EXPECT_EQ(r.max_u, 1.5) << threads;
    EXPECT_EQ(r.max_u_cell, grid.g.idmap(2)) << threads;
    EXPECT_EQ(r.max_v, -0.25) << threads;
    EXPECT_EQ(r.max_v_cell, grid.g.idmap(4)) << threads;
  }
}

TEST_F(StepStat, LineLayout) {
  f.p(5) = 1.2345 * s.grav;
  f.u(6) = -0.123;
  f.v(11) = 12.5;
  const StepStats r = stat(true);
  EXPECT_EQ(r.max_v_cell, 12);  // the input grid's number of active cell 11
  EXPECT_EQ(cd.screen(), "  WSE(     6)=   1.2345, U(     7)= -0.123, V(    12)= 12.500\n");
  // A value too wide for its field fills it with asterisks.
  f.u(6) = -1234.5;
  cd.out.str("");
  stat(true);
  EXPECT_EQ(cd.screen(), "  WSE(     6)=   1.2345, U(     7)=*******, V(    12)= 12.500\n");
}

TEST_F(StepStat, CourantNumberByAreaWithoutSimpleCells) {
  grid.g.ncells_simple = 0;
  f.v(4) = 3.0;
  const StepStats r = stat();
  EXPECT_DOUBLE_EQ(r.max_cr, 2.0 * (3.0 + std::sqrt(4.0 * s.grav)) / std::sqrt(100.0));
  EXPECT_EQ(r.max_cr_cell, grid.g.idmap(4));
}

}  // namespace
}  // namespace kav
