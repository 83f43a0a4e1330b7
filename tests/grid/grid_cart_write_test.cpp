// Writing text Cartesian grid files and reading them back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::GridTest;
using testing::read_file;

class CartWrite : public GridTest {
 protected:
  // Writes g with s to `name`, reads it back into r and rs.
  void round_trip(const std::string& name) {
    const std::string file = dir() + name;
    grid_write_cart(file, s, g, d);
    rs.grid_file = file;
    grid_read_cart(rs, r, d);
  }

  void expect_same_grid() const {
    ASSERT_EQ(r.ncellx, g.ncellx);
    ASSERT_EQ(r.ncelly, g.ncelly);
    ASSERT_EQ(r.ncellsfull, g.ncellsfull);
    ASSERT_EQ(r.ncells, g.ncells);
    ASSERT_EQ(r.ncellsD, g.ncellsD);
    for (int f = 1; f <= g.ncellsfull; ++f) {
      ASSERT_EQ(r.idfull2active(f), g.idfull2active(f)) << "input cell " << f;
    }
    for (int c = 1; c <= g.ncellsD; ++c) {
      const double tol = 1e-12 * (1.0 + std::abs(g.x(c)) + std::abs(g.y(c)));
      EXPECT_NEAR(r.x(c), g.x(c), tol) << "cell " << c;
      EXPECT_NEAR(r.y(c), g.y(c), tol) << "cell " << c;
      EXPECT_NEAR(r.dx(c), g.dx(c), tol) << "cell " << c;
      EXPECT_NEAR(r.dy(c), g.dy(c), tol) << "cell " << c;
      EXPECT_EQ(r.zb(c), g.zb(c)) << "cell " << c;
      EXPECT_EQ(r.idmap(c), g.idmap(c)) << "cell " << c;
    }
    EXPECT_NEAR(rs.grid_angle, s.grid_angle, 1e-12);
    EXPECT_EQ(rs.grid_origin_x, s.grid_origin_x);
    EXPECT_EQ(rs.grid_origin_y, s.grid_origin_y);
  }

  GridSettings s, rs;
  GridGeometry g, r;
};

// Widths and depths that five significant digits would not hold, inactive cells (a whole
// inactive first column among them) and an active cell type other than 1.
TEST_F(CartWrite, RectilinearGridReadsBackCellByCell) {
  const std::vector<double> wx = {7.5, 20.0, 100.0 / 3.0, 0.1, 12.345678};
  const std::vector<double> wy = {5.0, 2.0 / 3.0, 1000.25};
  // Rows from the south, columns from the west.
  const std::vector<int> types = {0, 1, 1, 0, 1,  //
                                  0, 1, 2, 1, 1,  //
                                  0, 0, 1, 1, 0};
  const std::vector<double> depths = {9.0, 3.14159, 0.1,  5.0, -2.5,  //
                                      9.0, 1.0e-3,  12.0, 0.0, 7.25,  //
                                      9.0, 9.0,     4.2,  6.0, 9.0};
  g = testing::cartesian_cells(wx, wy, types, d, depths);
  s.grid_angle = 330.0;  // 30 in the file
  s.grid_origin_x = 412345.678;
  s.grid_origin_y = -20.125;
  round_trip("bay_grid.cart");
  expect_same_grid();

  const std::string text = read_file(dir() + "bay_grid.cart");
  EXPECT_EQ(text.substr(0, text.find('\n')), "GRID_TYPE                RECTILINEAR");
  // Labels of 21 characters, then 1PE13.4 and I6 fields.
  EXPECT_NE(text.find("\nGRID_ANGLE           "
                      "   3.0000E+01 'deg'\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nGRID_NUMBER_CELLS_X  "
                      "     5\n"
                      "GRID_NUMBER_CELLS_Y  "
                      "     3\n"),
            std::string::npos)
      << text;
  // The first depth is that of an inactive cell; the first activity is 0.
  EXPECT_NE(text.find("GRID_DEPTHS_BEGIN\n  -9.9900E+02\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GRID_ACTIVITY_BEGIN\n    0\n    1\n"), std::string::npos) << text;
}

// One width for every column and one for every row: the single-width lines, read back as the
// same edges.
TEST_F(CartWrite, RegularGridUsesSingleWidthLines) {
  g = testing::cartesian_cells({25.0, 25.0, 25.0}, {0.5, 0.5}, {1, 1, 1, 1, 1, 0}, d,
                               {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
  round_trip("regular.cart");
  expect_same_grid();
  const std::string text = read_file(dir() + "regular.cart");
  EXPECT_EQ(text.substr(0, text.find('\n')), "GRID_TYPE                REGULAR");
  EXPECT_NE(text.find("\nGRID_RESOLUTION_X       2.5000E+01 m\n"
                      "GRID_RESOLUTION_Y       5.0000E-01 m\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("_RESOLUTION_X_BEGIN"), std::string::npos) << text;
}

// Equal widths in the active part only are not a regular grid: the other columns keep theirs.
TEST_F(CartWrite, InactiveColumnsKeepTheirOwnWidths) {
  g = testing::cartesian_cells({40.0, 10.0, 10.0}, {10.0, 10.0}, {0, 1, 1, 0, 1, 1}, d);
  round_trip("partial.cart");
  expect_same_grid();
  EXPECT_EQ(r.coordsi.vec(), (std::vector<double>{40.0, 50.0, 60.0}));
}

TEST_F(CartWrite, ReplacesAnOldFileWholeAndNeverTheGridsInput) {
  g = testing::cartesian_cells({10.0, 20.0}, {10.0, 10.0}, {}, d);
  const std::string old = write("out.cart", std::string(100000, 'x') + "\n");
  grid_write_cart(old, s, g, d);
  const std::string text = read_file(old);
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 18), "GRID_ACTIVITY_END\n");
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(old).parent_path()))
    EXPECT_NE(e.path().extension(), ".partial") << e.path();

  s.grid_file = write("input.cart", "the grid read\n");
  const std::string message = fatal([&] { grid_write_cart(dir() + "./input.cart", s, g, d); });
  EXPECT_NE(message.find("input.cart"), std::string::npos) << message;
  EXPECT_EQ(read_file(s.grid_file), "the grid read\n");
}

}  // namespace
}  // namespace kav
