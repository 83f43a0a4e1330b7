// The initial salinity by each kind: a constant everywhere, a dataset, and scattered measurements
// smoothed over the grid; the refusals of bad input; points located on every grid form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/fatal_error.h"
#include "salinity/sal_support.h"
#include "sediment/sed_datasets.h"
#include "support/grids.h"

namespace kav::test {
namespace {

// A strip of nx by 1 cells of 100 m, closed, with the salinity cards given.
void strip(FlowCase& c, int nx, const std::string& cards) {
  c.write("case.cart", cart_grid(nx, 1, 100.0, 100.0, [](int, int) { return 2.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "CALC_SALINITY ON\n" + cards);
}

TEST(SalinityInit, AConstantFillsEveryCellDummyCellsToo) {
  FlowCase c;
  strip(c, 4, "SALINITY_IC 12.5 ppt\n");
  const Array1<double>& s = c.m.sal_state.sal;
  ASSERT_EQ(s.size(), c.m.grid.ncellsD);
  for (int i = 1; i <= c.m.grid.ncellsD; ++i) EXPECT_EQ(s(i), 12.5);
  EXPECT_EQ(c.m.sal_state.sal1(3), 12.5);
}

TEST(SalinityInit, ScatterPointsAtTheEndsGiveALinearProfileFromEveryPointOfTheFile) {
  FlowCase c;
  // 1499 points at the west cell's centre, and the last of 1500 at the east cell's: the
  // profile is linear only if the last point was read.
  std::string pts = "x y salinity\n";
  for (int k = 0; k < 1499; ++k) pts += "50.0 50.0 30.0\n";
  pts += "950.0 50.0 34.0\n";
  c.write("pts.xys", pts);
  strip(c, 10, "SALINITY_IC_ASCII " + c.file("pts.xys") + "\n");
  const GridGeometry& g = c.m.grid;
  for (int i = 1; i <= g.ncells; ++i)
    EXPECT_NEAR(c.m.sal_state.sal(i), 30.0 + 4.0 * (g.x(i) - 50.0) / 900.0, 2e-3) << i;
  // The smoothing reports every fifth iteration.
  EXPECT_NE(c.screen().find(" Salinity Initial Condition\n           itersal  ResidueSal\n"),
            std::string::npos);
  EXPECT_NE(c.screen().find("              5    "), std::string::npos) << c.screen();
}

TEST(SalinityInit, ADatasetGivesTheActiveCells) {
  FlowCase c;
  std::vector<double> v = {31.0, 32.0, 33.0};
  testing::write_datasets(c.file("ic.h5"), {{"Salt", v}});
  strip(c, 3, "SALINITY_IC_DATASET ic.h5 Data/Salt\n");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(c.m.sal_state.sal(i), v[static_cast<size_t>(i - 1)]);
}

TEST(SalinityInit, BadInputStops) {
  struct Row {
    const char* name;
    std::string cards;
    std::string file;  // the scatter file's text, when given
    const char* message;
  };
  const std::vector<Row> rows = {
      {"missing scatter file", "SALINITY_IC_ASCII nowhere.xys\n", "",
       "Salinity initial condition scatterset not found:"},
      {"header only", "SALINITY_IC_ASCII pts.xys\n", "x y s\n", "holds no points"},
      {"outside the grid", "SALINITY_IC_ASCII pts.xys\n", "x y s\n50 50 30\n5000 50 30\n",
       "Found salinity initial condition measurement point outside of computational grid"},
      {"a record of two numbers", "SALINITY_IC_ASCII pts.xys\n", "x y s\n50 50 30\n60 70\n",
       "Line 3: 60 70"},
      {"a dataset that is not there", "SALINITY_IC_DATASET ic.h5 Data/Nothing\n", "",
       "ERROR: Check path for salinity initial concentration dataset"},
  };
  for (const Row& r : rows) {
    FlowCase c;
    testing::write_datasets(c.file("ic.h5"), {{"Salt", {1.0, 2.0, 3.0}}});
    std::string cards = r.cards;
    if (!r.file.empty()) {
      c.write("pts.xys", r.file);
      cards = "SALINITY_IC_ASCII " + c.file("pts.xys") + "\n";
    }
    EXPECT_THROW(strip(c, 3, cards), FatalError) << r.name;
    EXPECT_NE(c.screen().find(r.message), std::string::npos) << r.name << "\n" << c.screen();
    // Each stop is kept in the diagnostic file too, not only shown on the screen.
    EXPECT_NE(c.diag_file().find(r.message), std::string::npos) << r.name;
  }
}

TEST(SalinityInit, PointsFindTheirCellsOnEveryGridForm) {
  // A point on the edge of two Cartesian cells belongs to the first in cell order.
  GridGeometry cart = testing::uniform_grid(3, 2, 10.0);
  EXPECT_EQ(sal_locate_point(cart, 10.0, 5.0), 1);
  EXPECT_EQ(sal_locate_point(cart, 25.0, 15.0), 6);
  EXPECT_EQ(sal_locate_point(cart, 31.0, 5.0), 0);
  // A mesh of jittered quadrilaterals and triangles: every centroid lies in its own cell, the
  // points beyond the outline in none.
  FlowCase c;
  c.write("case.2dm", testing::jittered_mesh(5, 4, false, 0.0, 0.0, 100.0));
  c.setup("GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n" + basic_cards(60.0));
  const GridGeometry& g = c.m.grid;
  for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ(sal_locate_point(g, g.x(i), g.y(i)), i);
  EXPECT_EQ(sal_locate_point(g, -1.0, 50.0), 0);
  EXPECT_EQ(sal_locate_point(g, 250.0, 401.0), 0);
  EXPECT_GT(sal_locate_point(g, 0.0, 0.0), 0);  // a corner node of the outline
}

}  // namespace
}  // namespace kav::test
