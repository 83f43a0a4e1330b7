// Translations between input-grid datasets and active cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/grids.h"

namespace kav {
namespace {

class GridMaps : public test::GridTest {
 protected:
  // 4 by 4 cells, cell 7 (column 3, row 2) not active: input cells 8 to 16 are active 7 to 15.
  void SetUp() override {
    // Base setup runs first, as the grid built below takes d from the base fixture.
    GridTest::SetUp();
    std::vector<int> types(16, 1);
    // Index 6 is the seventh cell, and type 0 leaves it inactive.
    types[6] = 0;
    g = testing::cartesian_cells(std::vector<double>(4, 10.0), std::vector<double>(4, 10.0), types,
                                 d);
  }
  GridGeometry g;
};

TEST_F(GridMaps, CellIds) {
  std::vector<int> ids = {1, 6, 8, 16};
  // Ids are mapped in place: 1 and 6 lie before the gap and keep their numbers, while 8 and 16
  // drop by one to 7 and 15.
  grid_map_full2active(g, ids, d);
  EXPECT_EQ(ids, (std::vector<int>{1, 6, 7, 15}));

  // The ids before the bad one are already replaced when the run stops.
  for (int bad : {7, 0, 17, -3}) {
    SCOPED_TRACE(bad);
    std::vector<int> list = {12, bad};
    const std::string text = fatal([&] { grid_map_full2active(g, list, d); });
    EXPECT_EQ(list[0], 11);
    EXPECT_NE(text.find("ERROR: Problem mapping cell from full grid to active\n  Cell: " +
                        std::to_string(bad) +
                        "\n  Check all cell references including cell strings and structures.\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(GridMaps, ActiveToFullMarksInactiveAndDryCells) {
  Array1<double> u(g.ncellsD, 0.0), v(g.ncellsD, 0.0);
  Array1<int> iwet(g.ncellsD, 1);
  for (int n = 1; n <= g.ncells; ++n) {
    u(n) = 1.5 * n;
    v(n) = -2.0 * n;
  }
  // Marks active cell 2 dry: mode 1 still copies its value, and the other mode writes -999 there.
  iwet(2) = 0;
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Array1<double> full;
    Array2<double> fullv;
    grid_active2full_scal(g, u, full, mode, iwet);
    grid_active2full_vec(g, u, v, fullv, mode, iwet);
    ASSERT_EQ(full.size(), 16);
    ASSERT_EQ(fullv.dim2(), 16);
    for (int f = 1; f <= 16; ++f) {
      // Full cells after the gap at 7 sit one lower in the active list, so f = 8 reads u(7).
      const int n = f < 7 ? f : f - 1;
      const bool missing = f == 7 || (mode != 1 && f == 2);
      EXPECT_EQ(full(f), missing ? -999.0 : u(n)) << f;
      EXPECT_EQ(fullv(1, f), missing ? -999.0 : u(n)) << f;
      EXPECT_EQ(fullv(2, f), missing ? -999.0 : v(n)) << f;
    }
  }
}

TEST_F(GridMaps, FullToActiveLoadsActiveCellsOnly) {
  Array1<double> full(16), dst(g.ncellsD, 42.0), u(g.ncellsD, 42.0), v(g.ncellsD, 42.0);
  Array2<double> fullv(2, 16);
  for (int f = 1; f <= 16; ++f) {
    // The huge value at the inactive cell 7 must never reach an active cell.
    full(f) = f == 7 ? 1e30 : 10.0 * f;
    fullv(1, f) = full(f);
    fullv(2, f) = -full(f);
  }
  grid_full2active_scal(g, full, dst);
  grid_full2active_vec(g, fullv, u, v);
  for (int n = 1; n <= g.ncellsD; ++n) {
    // Entries past ncells, up to ncellsD, have no full cell and must keep their 42.0 fill.
    const int f = n <= g.ncells ? g.idmap(n) : 0;
    EXPECT_EQ(dst(n), f ? 10.0 * f : 42.0) << n;
    EXPECT_EQ(u(n), f ? 10.0 * f : 42.0) << n;
    EXPECT_EQ(v(n), f ? -10.0 * f : 42.0) << n;
  }
}

}  // namespace
}  // namespace kav
