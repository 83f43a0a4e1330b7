// Vegetation drag alone: its cards, its summary, the stem densities read from a dataset, and the
// drag of a stand against the formula worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "sediment/sed_datasets.h"
#include "structures/vegetation.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;

bool offer(Vegetation& v, CapturedDiag& q, const std::string& line, const std::string& dir = "") {
  return veg_cards(v, q.d, make_card(line), dir + "grid.h5", dir);
}

TEST(Vegetation, CardsAndDefaults) {
  Vegetation v;
  v.height = v.diam = v.cd = v.alpha = -1.0;
  veg_default(v);
  EXPECT_EQ(v.height, 1.0);
  EXPECT_EQ(v.diam, 0.0064);
  EXPECT_EQ(v.cd, 0.75);
  EXPECT_EQ(v.alpha, 1.0);
  EXPECT_FALSE(v.on);

  CapturedDiag q;
  EXPECT_TRUE(offer(v, q, "VEGETATION_HEIGHT 0.35"));
  EXPECT_TRUE(offer(v, q, "VEGETATION_DIAMETER 0.01"));
  EXPECT_EQ(v.height, 0.35);
  EXPECT_EQ(v.diam, 0.01);
  EXPECT_FALSE(offer(v, q, "VEGETATION_CD 1.0"));
  EXPECT_FALSE(offer(v, q, "INCLUDE_STRUCTURES ON"));
  // The last switch card holds: OFF after ON turns the drag off again, as every switch does.
  EXPECT_TRUE(offer(v, q, "INCLUDE_VEGETATION ON"));
  EXPECT_TRUE(v.on);
  EXPECT_TRUE(offer(v, q, "INCLUDE_VEGETATION OFF"));
  EXPECT_FALSE(v.on);
  EXPECT_THROW(offer(v, q, "VEGETATION_HEIGHT tall"), FatalError);
}

TEST(Vegetation, Summary) {
  Vegetation v;
  CapturedDiag off;
  veg_print(v, off.d);
  EXPECT_EQ(off.screen(), "\nVegetation Flow Drag:           OFF\n");
  v.on = true;
  CapturedDiag on;
  veg_print(v, on.d);
  EXPECT_EQ(on.screen(), "\nVegetation Flow Drag:           ON\n");
}

// A uniform stand of 100 stems per m2 in cells of 10 m2 with a current of 0.5 m/s: with the
// defaults k = 0.5 x 0.75 x 1.0 x 0.0064 = 0.0024, so a cell 2 m deep loses
// 0.0024 x 100 x 1.0^2 / 2.0 x 0.5 x 10 = 0.6 from sp; in a cell 0.4 m deep the stems fill the
// depth and it loses 0.0024 x 100 x 0.4 x 0.5 x 10 = 0.48.
TEST(Vegetation, DragOfAUniformStand) {
  testing::TempDir dir;
  const double side = std::sqrt(10.0);
  GridGeometry g = testing::uniform_grid(3, 2, side);
  ASSERT_EQ(g.ncells, 6);
  testing::write_datasets(dir.file("veg.h5"), {{"N", std::vector<double>(6, 100.0)}});
  Vegetation v;
  veg_default(v);
  CapturedDiag q;
  EXPECT_TRUE(offer(v, q, "INCLUDE_VEGETATION ON"));
  EXPECT_TRUE(offer(v, q, "VEGETATION_STEM_DENSITY veg.h5 Data/N", dir.dir()));
  veg_init(v, g, q.d);
  ASSERT_EQ(v.density.size(), g.ncellsD);
  Array1<double> h(g.ncellsD, 2.0), uv(g.ncellsD, 0.5), sp(g.ncellsD, 1.0);
  h(4) = 0.4;
  veg_drag(v, g, h, uv, sp);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_NEAR(sp(i), i == 4 ? 1.0 - 0.48 : 1.0 - 0.6, 1e-12) << "cell " << i;
  }
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i) EXPECT_EQ(sp(i), 1.0) << "dummy cell " << i;
}

TEST(Vegetation, DragWithoutStemsStops) {
  GridGeometry g = testing::uniform_grid(2, 2, 10.0);
  Vegetation v;
  v.on = true;
  CapturedDiag q;
  EXPECT_THROW(veg_init(v, g, q.d), FatalError);
  EXPECT_NE(q.screen().find("VEGETATION_STEM_DENSITY"), std::string::npos);
  v.on = false;
  veg_init(v, g, q.d);
  EXPECT_EQ(v.density.size(), g.ncellsD);
}

}  // namespace
}  // namespace kav
