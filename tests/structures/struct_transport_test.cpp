// Salt and sediment through structures: a uniform salinity stays uniform and the salt is kept
// while water passes a culvert or a weir; the sediment terms of one weir cell and one culvert;
// the bed at gates, weirs and mounds, and gate bottoms as hard bottom.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "salinity/sal_support.h"

namespace kav::test {
namespace {

// Two basins of a 7 by 3 grid of 10 m cells, 3 m deep, the west one 0.5 m higher, joined by
// the structure of the cards (column 4 inactive when wall is set).
void basins(FlowCase& c, bool wall, const std::string& cards) {
  std::string t = "GRID_NUMBER_CELLS_X 7\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
  for (int i = 0; i < 7; ++i) t += "10\n";
  t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\n10\n10\nGRID_RESOLUTION_Y_END\n"
       "GRID_DEPTHS_BEGIN\n";
  for (int n = 0; n < 21; ++n) t += "3.0\n";
  t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int n = 0; n < 21; ++n) t += wall && n % 7 == 3 ? "0\n" : "1\n";
  c.write("case.cart", t + "GRID_ACTIVITY_END\n");
  c.setup("GRID_FILE case.cart\n" + basic_cards(5.0) +
          "MANNINGS_N_CONSTANT 0.02\nCALC_SALINITY ON\nSALINITY_IC 30.0 ppt\n" + cards);
  c.set_level([](double x, double) { return x < 35.0 ? 0.5 : 0.0; });
}

double salt(const FlowCase& c) {
  double s = 0.0;
  for (int i = 1; i <= c.m.grid.ncells; ++i)
    s += c.m.grid.areap(i) * c.m.flow.h(i) * c.m.flow.iwet(i) * c.m.sal_state.sal(i);
  return s;
}

TEST(StructTransport, AUniformSalinityStaysUniformThroughACulvertAndAWeir) {
  const std::string culvert =
      "CULVERT 1 10 12 2 0 1.0 1.0 -3.0 -3.0 10.0 0.5 0.5 0.5 0.5 0.04 0.02 180 0\n";
  const std::string weir = "WEIR 1 3 4 11 18 1 1 1 2 1 0.544 0.544 -1.0 1\n";
  for (const auto& [wall, cards] : {std::pair{true, culvert}, std::pair{false, weir}}) {
    SCOPED_TRACE(cards);
    FlowCase c;
    basins(c, wall, cards);
    const double s0 = salt(c);
    double passed = 0.0;
    for (int n = 0; n < 40; ++n) {
      c.step();
      passed += std::fabs(wall ? c.m.structs.cv.q(1) : c.m.structs.wr.q(1));
    }
    ASSERT_GT(passed, 1.0);  // water did pass
    for (int i = 1; i <= c.m.grid.ncells; ++i) {
      if (c.m.flow.iwet(i) == 1) {
        EXPECT_NEAR(c.m.sal_state.sal(i), 30.0, 1e-6) << i;
      }
    }
    EXPECT_NEAR(salt(c), s0, 1e-4 * s0);
  }
}

TEST(StructTransport, SedimentThroughOneWeirCellAndOneCulvert) {
  FlowCase c;
  basins(c, false, "WEIR 1 1 11 1 2 1 0.544 0.544 -1.0 1\n");
  Structures& s = c.m.structs;
  const GridGeometry& g = c.m.grid;
  const int n = g.ncellsD;
  Array1<double> C(n, 2.0), r(n, 0.6), su(n, 0.0), sp(n, 0.0);
  Array2<double> acoef(g.nmaxfaces, n, 1.0);
  s.wr.q(1) = 0.3;  // eastward, m2/s
  struct_sed_b(s, g, C, r, su, sp, acoef);
  const int west = g.idfull2active(10), east = g.idfull2active(12), north = g.idfull2active(18);
  // East gets the suspended load with the water; west keeps the bed load left behind.
  EXPECT_NEAR(su(east), 2.0 * 0.6 * 10.0 * 0.3, 1e-12);
  EXPECT_NEAR(sp(east), -10.0 * 0.3, 1e-12);
  EXPECT_NEAR(su(west), 0.3 * 10.0 * 0.4 * 2.0, 1e-12);
  EXPECT_EQ(sp(west), 0.0);
  // Links across the weir's axis are cut, the side neighbour's are not.
  const int wc = s.wr.cells(1);
  for (int k = 1; k <= g.ncface(wc); ++k) {
    const int nb = g.cell2cell(k, wc);
    EXPECT_EQ(acoef(g.kface_nb(k, wc), nb), nb == east || nb == west ? 0.0 : 1.0) << nb;
  }
  EXPECT_EQ(su(north), 0.0);

  // A culvert from cell 1 to cell 2 passing 1.5 m3/s.
  Structures cv;
  cv.cv_n = 1;
  cv.cv.bay.resize(1, 1);
  cv.cv.sea.resize(1, 2);
  cv.cv.q.resize(1, 1.5);
  Array1<double> su2(n, 0.0), sp2(n, 0.0);
  struct_sed_b(cv, g, C, r, su2, sp2, acoef);
  EXPECT_NEAR(su2(2), 2.0 * 0.6 * 1.5, 1e-12);
  EXPECT_NEAR(sp2(2), -1.5, 1e-12);
  EXPECT_NEAR(su2(1), 1.5 * 0.4 * 2.0, 1e-12);
  EXPECT_EQ(sp2(1), 0.0);
  // What reaches the sea and what stays behind make up what the water carried.
  EXPECT_NEAR(su2(1) + su2(2), 1.5 * 2.0, 1e-12);
}

TEST(StructTransport, TheBedAtStructures) {
  Structures s;
  s.tg_n = 1;
  s.tg.icum = {0, 1};
  s.tg.cells.resize(1, 1);
  s.tg.zbot.resize(1, -2.0);
  s.wr_n = 1;
  s.wr.icum = {0, 1};
  s.wr.cells.resize(1, 2);
  s.rm_n = 1;
  s.rm.icum = {0, 1};
  s.rm.cells.resize(1, 3);
  s.rm.por.resize(1, 0.5);
  for (int nsed : {1, 2}) {
    SCOPED_TRACE(nsed);
    Array1<double> dzb(4, 0.1);
    Array2<double> dzbk;
    if (nsed > 1) dzbk.resize(4, nsed, 0.05);
    struct_sed_a(s, dzb, dzbk);
    EXPECT_EQ(dzb(1), 0.0);
    EXPECT_EQ(dzb(2), 0.0);
    EXPECT_NEAR(dzb(3), 0.2, 1e-15);  // porosity 0.5 doubles the change
    EXPECT_EQ(dzb(4), 0.1);
    for (int k = 1; k <= dzbk.dim2(); ++k) {
      EXPECT_EQ(dzbk(1, k), 0.0);
      EXPECT_NEAR(dzbk(3, k), 0.1, 1e-15);
    }
  }
  Array1<double> hard(4, -5.0);
  hard(2) = -1.0;
  s.tg.cells(1) = 2;
  struct_sed_init(s, hard);
  EXPECT_EQ(hard(2), -1.0);  // already above the gate bottom
  s.tg.cells(1) = 1;
  struct_sed_init(s, hard);
  EXPECT_EQ(hard(1), -2.0);
  EXPECT_EQ(hard(3), -5.0);
}

}  // namespace
}  // namespace kav::test
