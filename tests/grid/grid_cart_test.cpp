// Reading text Cartesian grid files, numbering active cells and adding dummy cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "grid/grid.h"
#include "grid_fixture.h"

namespace kav {
namespace {

using Strings = std::vector<std::string>;
using test::GridTest;

// Builds a NAME_BEGIN line, one value per line, then a NAME_END line.
std::string block(const std::string& name, const Strings& values) {
  std::string s = name + "_BEGIN\n";
  for (const auto& v : values) s += v + "\n";
  return s + name + "_END\n";
}

std::string counts(size_t nx, size_t ny) {
  return "GRID_NUMBER_CELLS_X  " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y  " +
         std::to_string(ny) + "\n";
}

// A .cart file with the given widths, depths and cell types (in full-grid order).
std::string cart(const Strings& wx, const Strings& wy, const Strings& depths,
                 const Strings& types) {
  // The counts come before the resolution blocks because a block given before its count is fatal.
  return "GRID_TYPE                RECTILINEAR\n"
         "GRID_VERSION             1.0\n" +
         counts(wx.size(), wy.size()) + block("GRID_RESOLUTION_X", wx) +
         block("GRID_RESOLUTION_Y", wy) + block("GRID_DEPTHS", depths) +
         block("GRID_ACTIVITY", types);
}

Strings repeat(const std::string& v, int n) {
  return Strings(static_cast<size_t>(n), v);
}

// read writes the text to grid.cart and points s.grid_file at it, so error messages can be checked
// for that path.
class CartGrid : public GridTest {
 protected:
  void read(const std::string& text) {
    s.grid_file = write("grid.cart", text);
    grid_read_cart(s, g, d);
  }
  GridSettings s;
  GridGeometry g;
};

// The 3 by 2 grid with column edges 10, 30, 60 and row edges 5, 15, every cell active.
TEST_F(CartGrid, ThreeByTwoExample) {
  // Widths 10, 20, 30 add up to the edges 10, 30, 60. Heights 5 and 10 give the edges 5 and 15.
  read(cart({"10", "20", "30"}, {"5", "10"}, {"1", "2", "3", "4", "4.5", "6"}, repeat("1", 6)));
  EXPECT_EQ(g.ncellx, 3);
  EXPECT_EQ(g.ncelly, 2);
  EXPECT_EQ(g.ncellsfull, 6);
  EXPECT_EQ(g.ncells, 6);
  // A full rectangle has 2 × (nx + ny) boundary faces, each closed by one dummy cell: 6 + 2 × 5 =
  // 16.
  EXPECT_EQ(g.ncellsD, 6 + 2 * (3 + 2));
  EXPECT_EQ(g.coordsi.vec(), (std::vector<double>{10, 30, 60}));
  EXPECT_EQ(g.coordsj.vec(), (std::vector<double>{5, 15}));

  // Active cells row by row from the south-west: (column, row, dx, dy, x, y).
  struct Cell {
    int i, j;
    double dx, dy, x, y;
  };
  // A centre is its right edge minus half its width: column 2 gives 30 − 20/2 = 20, and row 2
  // gives 15 − 10/2 = 10.
  const Cell cells[] = {{1, 1, 10, 5, 5, 2.5}, {2, 1, 20, 5, 20, 2.5}, {3, 1, 30, 5, 45, 2.5},
                        {1, 2, 10, 10, 5, 10}, {2, 2, 20, 10, 20, 10}, {3, 2, 30, 10, 45, 10}};
  for (int n = 1; n <= 6; ++n) {
    const Cell& c = cells[n - 1];
    SCOPED_TRACE(n);
    EXPECT_EQ(g.icol(n), c.i);
    EXPECT_EQ(g.irow(n), c.j);
    // With every cell active, the full-grid and active numberings are the same.
    EXPECT_EQ(g.idmap(n), n);
    EXPECT_EQ(g.idfull2active(n), n);
    EXPECT_DOUBLE_EQ(g.dx(n), c.dx);
    EXPECT_DOUBLE_EQ(g.dy(n), c.dy);
    EXPECT_DOUBLE_EQ(g.x(n), c.x);
    EXPECT_DOUBLE_EQ(g.y(n), c.y);
    EXPECT_EQ(g.ncface(n), 4);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.idirface(k, n), k);
  }
  // The bed elevation is the negated depth: cell 5 has a depth of 4.5, so zb is −4.5.
  EXPECT_DOUBLE_EQ(g.zb(5), -4.5);

  // Neighbours north, east, south, west; 7 and above are dummy cells.
  const int nbrs[6][4] = {{4, 2, 7, 8},   {5, 3, 9, 1},  {6, 10, 11, 2},
                          {12, 5, 1, 13}, {14, 6, 2, 4}, {15, 16, 3, 5}};
  for (int n = 1; n <= 6; ++n) {
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.cell2cell(k, n), nbrs[n - 1][k - 1]) << n << " " << k;
  }

  // Each dummy cell: its active cell, the face it closes, its centre; it has its cell's size
  // and bed, and only its face back to the cell is connected.
  struct Dummy {
    int owner, face;
    double x, y;
  };
  // A dummy centre is its cell's centre moved one cell size across the closed face: cell 1 at (5,
  // 2.5), closing the south face with dy 5, gives (5, −2.5).
  const Dummy dummies[] = {{1, 3, 5, -2.5},  {1, 4, -5, 2.5}, {2, 3, 20, -2.5}, {3, 2, 75, 2.5},
                           {3, 3, 45, -2.5}, {4, 1, 5, 20},   {4, 4, -5, 10},   {5, 1, 20, 20},
                           {6, 1, 45, 20},   {6, 2, 75, 10}};
  for (int nd = 7; nd <= 16; ++nd) {
    const Dummy& e = dummies[nd - 7];
    SCOPED_TRACE(nd);
    EXPECT_DOUBLE_EQ(g.x(nd), e.x);
    EXPECT_DOUBLE_EQ(g.y(nd), e.y);
    EXPECT_DOUBLE_EQ(g.dx(nd), g.dx(e.owner));
    EXPECT_DOUBLE_EQ(g.dy(nd), g.dy(e.owner));
    EXPECT_DOUBLE_EQ(g.zb(nd), g.zb(e.owner));
    EXPECT_EQ(g.ncface(nd), 4);
    EXPECT_EQ(g.idmap(nd), 0);
    for (int k = 1; k <= 4; ++k) {
      // Only the face opposite the closed face links back: dummy 7 closes the south face of cell
      // 1, so only its north face points to 1.
      EXPECT_EQ(g.cell2cell(k, nd), k == idir_opposite[e.face] ? e.owner : 0);
      EXPECT_EQ(g.idirface(k, nd), 0);
    }
  }
}

TEST_F(CartGrid, DummyCountsFollowTheOpenSides) {
  struct Case {
    const char* what;
    int nx, ny;
    Strings types;
    int ncells, ncellsD;
  };
  // Type 0 and negative types both make a cell inactive. For 3 by 3 with the centre off, 12 outer
  // sides plus the 4 sides facing the centre give 24 dummy cells.
  const Case cases[] = {
      {"full rectangle", 4, 5, repeat("1", 20), 20, 20 + 2 * (4 + 5)},
      {"single row", 3, 1, repeat("1", 3), 3, 3 + 2 * (3 + 1)},
      // The centre cell of 3 by 3 is off (type 0 or negative): four more sides face it.
      {"inactive centre", 3, 3, {"1", "1", "1", "1", "0", "1", "1", "1", "1"}, 8, 8 + 12 + 4},
      {"negative type", 3, 3, {"1", "1", "1", "1", "-2", "1", "1", "1", "1"}, 8, 8 + 12 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read(cart(repeat("10", c.nx), repeat("10", c.ny), repeat("2", c.nx * c.ny), c.types));
    EXPECT_EQ(g.ncells, c.ncells);
    EXPECT_EQ(g.ncellsD, c.ncellsD);
    // Every face of an active cell has a neighbour, each dummy cell closes exactly one face.
    Array1<int> closing(g.ncellsD, 0);
    for (int n = 1; n <= g.ncells; ++n) {
      for (int k = 1; k <= 4; ++k) {
        const int nb = g.cell2cell(k, n);
        // No face of an active cell is left without a neighbour (0).
        ASSERT_GE(nb, 1);
        if (nb > g.ncells) ++closing(nb);
      }
    }
    for (int nd = g.ncells + 1; nd <= g.ncellsD; ++nd) EXPECT_EQ(closing(nd), 1) << nd;
  }
}

// GRID_RESOLUTION_X on one line gives every column the width 5, so the edges are 5 and 10. In the
// Y block the blank line is skipped and "4, extra" is read as 4, so the edges are 3 and 7.
TEST_F(CartGrid, KeywordLinesAndVariants) {
  // Angle and origin with and without unit words, the regular single-width form, the
  // GRID_ACTIVE block, comments, unknown keywords and DOS line ends.
  read(
      "# a comment line\r\n"
      "GRID_TYPE REGULAR\r\n"
      "GRID_MODIFICATION_NUMBER 3\r\n"
      "GRID_ANGLE 30\r\n"
      "GRID_ORIGIN_X 1000 ft\r\n"
      "GRID_ORIGIN_Y 25.5\r\n"
      "GRID_NUMBER_CELLS_X 2\r\n"
      "GRID_NUMBER_CELLS_Y 2\r\n"
      "GRID_RESOLUTION_X    5.0000E+00 m\r\n"
      "GRID_RESOLUTION_Y_BEGIN\r\n3\r\n\r\n4, extra\r\nGRID_RESOLUTION_Y_END\r\n"
      "GRID_DEPTHS_BEGIN\r\n1\r\n2\r\n3\r\n4\r\nGRID_DEPTHS_END\r\n"
      "GRID_ACTIVE_BEGIN\r\n1\r\n1\r\n1\r\n0\r\nGRID_ACTIVE_END\r\n");
  // The angle 30 is stored as 360 − 30 = 330.
  EXPECT_DOUBLE_EQ(s.grid_angle, 330.0);
  // 1000 ft is 1000 × 0.3048 = 304.8 m.
  EXPECT_NEAR(s.grid_origin_x, 304.8, 1e-9);
  EXPECT_DOUBLE_EQ(s.grid_origin_y, 25.5);
  EXPECT_EQ(g.coordsi.vec(), (std::vector<double>{5, 10}));
  EXPECT_EQ(g.coordsj.vec(), (std::vector<double>{3, 7}));
  EXPECT_EQ(g.ncells, 3);
  // The fourth cell has type 0, so it has no active number and only 3 cells are active.
  EXPECT_EQ(g.idfull2active(4), 0);
  EXPECT_EQ(g.idmap(3), 3);
}

TEST_F(CartGrid, IsolatedCellIsFatal) {
  // Column 3 of row 3 has no active neighbour.
  const Strings types = {"1", "1", "0", "0", "0", "0", "0", "0", "1"};
  const std::string text =
      fatal([&] { read(cart(repeat("1", 3), repeat("1", 3), repeat("2", 9), types)); });
  EXPECT_NE(text.find("ERROR: Invalid ocean cell at:\ni=     3 j=     3\n"), std::string::npos)
      << text;
}

// Every broken file stops the run with the block's message, naming the file (and the line).
TEST_F(CartGrid, BadFilesAreFatal) {
  const Strings w3 = repeat("10", 3), w2 = repeat("10", 2), z6 = repeat("1", 6);
  const Strings t6 = repeat("1", 6);
  const std::string tail = block("GRID_DEPTHS", z6) + block("GRID_ACTIVITY", t6);
  struct Case {
    const char* text;
    std::string file;
    Strings expected;
  };
  const Case cases[] = {
      {"zero width",
       cart({"10", "0", "10"}, w2, z6, t6),
       {"Problem reading grid resolution in x-direction", "positive number: 0", "Line: 7"}},
      {"negative height",
       cart(w3, {"10", "-5"}, z6, t6),
       {"Problem reading grid resolution in y-direction", "positive number: -5"}},
      {"unreadable depth",
       cart(w3, w2, {"1", "2", "1O", "4", "5", "6"}, t6),
       {"Problem reading water depths", "Invalid value: 1O", "Line: 17"}},
      {"unreadable type",
       cart(w3, w2, z6, {"1", "1", "x", "1", "1", "1"}),
       {"Problem reading cell activity", "Invalid value: x"}},
      {"real cell type",
       cart(w3, w2, z6, {"1", "1", "1.0", "1", "1", "1"}),
       {"Problem reading cell activity", "Invalid value: 1.0"}},
      {"short block",
       cart(w3, w2, repeat("1", 5), t6),
       {"Problem reading water depths", "holds 5 values; 6 expected"}},
      {"long block",
       cart(w3, w2, z6, repeat("1", 7)),
       {"Problem reading cell activity", "holds 7 values; 6 expected"}},
      {"block without end",
       counts(3, 2) + block("GRID_RESOLUTION_X", w3) + block("GRID_RESOLUTION_Y", w2) +
           "GRID_DEPTHS_BEGIN\n1\n2\n",
       {"Problem reading water depths", "has no end line GRID_DEPTHS_END"}},
      {"block meets another block",
       counts(3, 2) + block("GRID_RESOLUTION_X", w3) + block("GRID_RESOLUTION_Y", w2) +
           "GRID_DEPTHS_BEGIN\n1\n" + block("GRID_ACTIVITY", t6),
       {"Problem reading water depths", "meets GRID_ACTIVITY_BEGIN"}},
      {"block before its count",
       block("GRID_RESOLUTION_X", w3) + counts(3, 2) + block("GRID_RESOLUTION_Y", w2) + tail,
       {"GRID_NUMBER_CELLS_X must be given before GRID_RESOLUTION_X_BEGIN", "Line: 1"}},
      {"unreadable count",
       "GRID_NUMBER_CELLS_X abc\n",
       {"Invalid number of cells in grid file: abc"}},
      {"zero count", "GRID_NUMBER_CELLS_Y 0\n", {"Invalid number of cells in grid file: 0"}},
      {"count changed after its block",
       counts(3, 2) + block("GRID_RESOLUTION_X", w3) + block("GRID_RESOLUTION_Y", w2) + tail +
           "GRID_NUMBER_CELLS_X 4\n",
       {"3 column widths given for 4 columns"}},
      {"no counts", "GRID_TYPE REGULAR\n", {"Grid file does not give the number of cells"}},
      {"no depths",
       counts(3, 2) + block("GRID_RESOLUTION_X", w3) + block("GRID_RESOLUTION_Y", w2) +
           block("GRID_ACTIVITY", t6),
       {"Problem reading water depths", "0 depths given for 6 cells"}},
      {"no activity block",
       counts(3, 2) + block("GRID_RESOLUTION_X", w3) + block("GRID_RESOLUTION_Y", w2) +
           block("GRID_DEPTHS", z6),
       {"No active cells in grid"}},
      {"no active cell", cart(w3, w2, z6, repeat("0", 6)), {"No active cells in grid"}},
      {"unreadable angle",
       "GRID_ANGLE 3O deg\n",
       {rtrim(kInvalidCard), "GRID_ANGLE 3O deg", "Line 1 of "}},
      {"angle beyond the range of a double",
       "GRID_ANGLE 1e400\n",
       {rtrim(kInvalidCard), "GRID_ANGLE 1e400", "Invalid Card Value"}},
      // A count alone never sizes an array: the file holds one depth, not two billion.
      {"count far beyond the file",
       "GRID_NUMBER_CELLS_X 2000000000\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X 1\n"
       "GRID_RESOLUTION_Y 1\n" +
           block("GRID_DEPTHS", {"1"}) + block("GRID_ACTIVITY", {"1"}),
       {"Problem reading water depths",
        "holds 1 values; 2000000000 expected from GRID_NUMBER_CELLS_X and GRID_NUMBER_CELLS_Y"}},
      {"count far beyond the file, no blocks",
       "GRID_NUMBER_CELLS_X 2000000000\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X 1\n"
       "GRID_RESOLUTION_Y 1\n",
       {"Problem reading water depths",
        "0 depths given for 2000000000 cells (GRID_NUMBER_CELLS_X 2000000000 by "
        "GRID_NUMBER_CELLS_Y 1)"}},
      {"depth beyond the range of a double",
       cart(w3, w2, {"1", "2", "1e400", "4", "5", "6"}, t6),
       {"Problem reading water depths", "Invalid value: 1e400"}},
      {"depth of no water on Earth",
       cart(w3, w2, {"1", "2", "1e30", "4", "5", "6"}, t6),
       {"Invalid depth in grid file", "Cell: 3  Depth: 1e+30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second field of each case is the content written to grid.cart, and the first only labels
    // the trace.
    const std::string text = fatal([&] { read(c.file); });
    // Every message names the grid file, in addition to the block-specific text.
    EXPECT_NE(text.find(s.grid_file), std::string::npos) << text;
    for (const auto& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << text;
  }
}

TEST_F(CartGrid, MissingFileIsFatal) {
  s.grid_file = dir() + "absent.cart";
  const std::string text = fatal([&] { grid_read_cart(s, g, d); });
  EXPECT_NE(text.find("ERROR: Could not open Cartesian grid file:\n" + s.grid_file),
            std::string::npos)
      << text;
  // The failed open does not create the file.
  EXPECT_FALSE(std::filesystem::exists(s.grid_file));
}

TEST_F(CartGrid, EdgesThatDoNotIncreaseAreFatal) {
  // Edge coordinates handed over by another reader (a model data file) are checked too.
  g.ncellx = 3;
  g.ncelly = 1;
  g.ncellsfull = 3;
  g.coordsi.resize(3);
  g.coordsi(1) = 10;
  g.coordsi(2) = 30;
  // The third edge equals the second, so column 3 has a width of 30 − 30 = 0, and the message
  // names that column.
  g.coordsi(3) = 30;
  g.coordsj.resize(1, 5.0);
  // Types and depths are all 1. The file name is used only in the message.
  const std::string text = fatal(
      [&] { grid_active_cells(g, Array1<int>(3, 1), Array1<double>(3, 1.0), "bay_grid.h5", d); });
  EXPECT_NE(text.find("Non-positive cell size in grid file: bay_grid.h5\n  Column: 3\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kav
