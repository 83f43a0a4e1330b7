// Boundary strings read from their ID files (text, model data file, mesh node strings), turned
// into (cell, face) pairs, listed in type order, and the faults of such files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/parent_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

// Runs python3 with h5py on a script that writes a KORA file; false when h5py is missing.
bool strings_h5py_write(const testing::TempDir& t, const std::string& file,
                        const std::string& body) {
  if (std::system("/usr/bin/python3 -c 'import h5py' >/dev/null 2>&1") != 0) return false;
  const std::string script =
      t.write("fixture.py",
              "import sys\nimport h5py\nimport numpy as np\nf = h5py.File(sys.argv[1], 'w')\n"
              "f['File Type'] = np.array([b'Kora'], dtype='S5')\n"
              "f['File Version'] = np.array([2.0], dtype=np.float32)\n" +
                  body + "\nf.close()\n");
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + file + "' 2>&1";
  return std::system(cmd.c_str()) == 0;
}

class BoundStrings : public ::testing::Test {
 protected:
  // A record reading string `id` (or the path) of `file` as a cell string.
  static BoundHead head(const std::string& file, const std::string& path, int id = 0,
                        int type = 1) {
    BoundHead h;
    h.bidfile = file;
    h.bidpath = path;
    h.idnum = id;
    h.idtype = type;
    return h;
  }
  // A ".bid" file of one string of the given input-grid ids.
  std::string bid(const std::vector<int>& ids) const {
    std::string t = "1\n" + std::to_string(ids.size()) + "\n";
    for (int id : ids) t += std::to_string(id) + " ";
    return tmp.write("b.bid", t + "\n");
  }
  std::vector<CellFace> pairs(const BoundHead& h) const {
    std::vector<CellFace> p;
    for (int j = 1; j <= h.nbcells; ++j) p.push_back({h.cells(j), h.faces(j)});
    return p;
  }
  std::string screen() const { return cd.screen(); }

  testing::TempDir tmp;
  testing::CapturedDiag cd;
};

TEST_F(BoundStrings, TextFileStringComesBackExactlyAfterAStringOverSeveralLines) {
  const std::string f = tmp.write("three.bid",
                                  "3   three strings\n"
                                  "5\n11 12 13\n14, 15\n"
                                  "4 entries follow\n"
                                  "21 22 23 24  this is not read\n"
                                  "2\n31 32\n");
  EXPECT_EQ(bound_read_bid(f, 2, cd.d), (std::vector<int>{21, 22, 23, 24}));
  EXPECT_EQ(bound_read_bid(f, 3, cd.d), (std::vector<int>{31, 32}));
  EXPECT_EQ(bound_read_bid(f, 1, cd.d), (std::vector<int>{11, 12, 13, 14, 15}));
  // Numbers left after the count's entries are entries the count forgot: the string would lose
  // its last cells without a word.
  const std::string more = tmp.write("more.bid", "3\n5\n11 12 13\n14, 15\n4\n21 22 23 24  99 98\n"
                                                 "2\n31 32\n");
  EXPECT_THROW(bound_read_bid(more, 2, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Boundary string 2 holds more entries than its count: 4 counted, 6 "
                             "written"),
            std::string::npos)
      << cd.screen();
  EXPECT_NE(cd.screen().find("Line 6"), std::string::npos) << cd.screen();
}

TEST_F(BoundStrings, WestEdgeStringFromTheCornerGivesOnePairPerCell) {
  const DrawnGrid grid = drawn_grid({"111", "111", "111"});
  const GridGeometry& g = grid.g;
  BoundHead h = head(bid({1, 4, 7}), "1", 1);
  bound_read_id(h, g, cd.d);
  ASSERT_EQ(h.nbcells, 3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(h.cells(j), grid.id(1, j));
    EXPECT_EQ(g.idirface(h.faces(j), h.cells(j)), 4) << j;  // west, also on the corner cell
  }
}

TEST_F(BoundStrings, ConvexCornerCellStandsTwice) {
  const DrawnGrid grid = drawn_grid({"111", "111", "111"});
  const GridGeometry& g = grid.g;
  // Down the west edge, round the south-west corner, along the south edge. The corner's two
  // pairs come in its face order (south before west).
  BoundHead h = head(bid({7, 4, 1, 2, 3}), "1", 1);
  bound_read_id(h, g, cd.d);
  struct Want {
    int i, j, dir;
  } want[] = {{1, 3, 4}, {1, 2, 4}, {1, 1, 3}, {1, 1, 4}, {2, 1, 3}, {3, 1, 3}};
  ASSERT_EQ(h.nbcells, 6);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(h.cells(n), grid.id(want[n - 1].i, want[n - 1].j)) << n;
    EXPECT_EQ(g.idirface(h.faces(n), h.cells(n)), want[n - 1].dir) << n;
  }
}

TEST_F(BoundStrings, MiddleCellWithoutOpenFaceIsLeftOutWithAWarning) {
  // A basin with its north-east cell missing; the string runs round the notch through (3, 3),
  // which touches the notch only at a node.
  const DrawnGrid grid = drawn_grid({"111.", "1111", "1111", "1111"});
  const GridGeometry& g = grid.g;
  BoundHead h = head(bid({13, 14, 15, 11, 12, 8, 4}), "1", 1);
  bound_read_id(h, g, cd.d);
  EXPECT_NE(screen().find("Boundary cell without an open face"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Cell: 11"), std::string::npos) << screen();
  struct Want {
    int i, j, dir;
  } want[] = {{1, 4, 1}, {2, 4, 1}, {3, 4, 1}, {3, 4, 2},
              {4, 3, 1}, {4, 3, 2}, {4, 2, 2}, {4, 1, 2}};
  // As many pairs as cells given (one dropped, two corners twice), but not the cells given.
  ASSERT_EQ(h.nbcells, 8);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(h.cells(n), grid.id(want[n - 1].i, want[n - 1].j)) << n;
    EXPECT_EQ(g.idirface(h.faces(n), h.cells(n)), want[n - 1].dir) << n;
  }
}

TEST_F(BoundStrings, NodeStringOfNNodesGivesNMinusOnePairs) {
  testing::MeshBuilder mb;
  std::vector<std::vector<int>> n(4, std::vector<int>(3));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) n[i][j] = mb.node(i * 10.0, j * 10.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) mb.element({n[i][j], n[i + 1][j], n[i + 1][j + 1], n[i][j + 1]});
  mb.string({n[0][0], n[1][0], n[2][0], n[3][0]});  // the south edge, 4 nodes
  GridSettings s;
  s.grid_file = tmp.write("mesh.2dm", mb.text());
  GridGeometry g;
  MeshDumps dumps;
  grid_read_2dm(s, g, dumps, cd.d);
  grid_geometry_unstructured(g, dumps, cd.d);
  BoundHead h = head(s.grid_file, "1", 1, 2);
  bound_read_id(h, g, cd.d);
  ASSERT_EQ(h.nbcells, 3);
  for (int j = 1; j <= 3; ++j) {
    const int c = h.cells(j);
    const int k = h.faces(j);
    EXPECT_GT(g.cell2cell(k, c), g.ncells);
    EXPECT_NEAR(g.y(c) + g.ry(k, c), 0.0, 1e-9);  // the face lies on the south edge
    EXPECT_NEAR(g.x(c) + g.rx(k, c), 10.0 * j - 5.0, 1e-9);
  }
  // A node string across the mesh's inside names a side between two active cells: no boundary.
  Boundaries b;
  static_cast<BoundHead&>(bound_add_wse(b)) =
      head(tmp.write("inside.bid",
                     "1\n2\n" + std::to_string(n[1][1]) + " " + std::to_string(n[2][1]) + "\n"),
           "1", 1, 2);
  {
    testing::CapturedDiag q;
    EXPECT_THROW(bound_init(b, g, q.d), FatalError);
    EXPECT_NE(q.screen().find("ERROR:   Problem at boundary cell: "), std::string::npos)
        << q.screen();
  }
  // A cell string cannot come from a mesh file, nor a string the mesh does not have.
  for (BoundHead bad :
       {head(s.grid_file, "1", 1, 1), head(s.grid_file, "3", 3, 2), head(s.grid_file, "2", 2, 2)}) {
    testing::CapturedDiag q;
    EXPECT_THROW(bound_read_id(bad, g, q.d), FatalError) << bad.bidpath;
    EXPECT_NE(q.screen().find("mesh.2dm"), std::string::npos) << q.screen();
  }
}

TEST_F(BoundStrings, ModelDataFileCellsGiveTheTextFileStringsPairs) {
  const DrawnGrid grid = drawn_grid({"111", "111", "111"});
  const std::string h5 = tmp.file("b.h5");
  if (!strings_h5py_write(tmp, h5,
                          "g = f.create_group('Boundaries/West')\n"
                          "g['Cells'] = np.array([7, 4, 1, 2, 3], dtype=np.int32)\n"))
    GTEST_SKIP() << "h5py is not installed";
  BoundHead from_h5 = head(h5, "Boundaries/West");
  BoundHead from_bid = head(bid({7, 4, 1, 2, 3}), "1", 1);
  bound_read_id(from_h5, grid.g, cd.d);
  bound_read_id(from_bid, grid.g, cd.d);
  ASSERT_EQ(from_h5.nbcells, 6);
  const auto a = pairs(from_h5);
  const auto b = pairs(from_bid);
  for (size_t n = 0; n < a.size(); ++n) {
    EXPECT_EQ(a[n].cell, b[n].cell);
    EXPECT_EQ(a[n].face, b[n].face);
  }
  // A node string from a model data file, and a group that is not there.
  for (BoundHead bad : {head(h5, "Boundaries/West", 0, 2), head(h5, "Boundaries/East")}) {
    testing::CapturedDiag q;
    EXPECT_THROW(bound_read_id(bad, grid.g, q.d), FatalError);
    EXPECT_NE(q.screen().find("b.h5"), std::string::npos) << q.screen();
  }
}

TEST_F(BoundStrings, TelescopingEdgeStringGivesItsPairsAndGhosts) {
  // 4 by 4 fine cells of 10 m; the south-west 2 by 2 merged into one coarse cell.
  GridGeometry g = testing::telescoping_grid(4, 4, 10.0, 1, 2, 1, 2);
  g.ncellsfull = 16;
  g.idfull2active.resize(16, 0);
  for (int n = 1; n <= g.ncells; ++n) g.idfull2active(g.idmap(n)) = n;
  // Up the west edge: the coarse cell (fine 1), then fine cells 9 and 13.
  BoundHead h = head(bid({1, 9, 13}), "1", 1);
  bound_read_id(h, g, cd.d);
  ASSERT_EQ(h.nbcells, 3);
  const double want_x[] = {-10.0, -5.0, -5.0};  // each ghost one cell width west of its cell
  for (int j = 1; j <= 3; ++j) {
    const int c = h.cells(j);
    const int ghost = g.cell2cell(h.faces(j), c);
    EXPECT_EQ(g.idirface(h.faces(j), c), 4);
    EXPECT_GT(ghost, g.ncells);
    EXPECT_DOUBLE_EQ(g.x(ghost), want_x[j - 1]) << j;
    EXPECT_DOUBLE_EQ(g.y(ghost), g.y(c));
  }
  EXPECT_EQ(g.idmap(h.cells(1)), 1);
  EXPECT_EQ(g.idmap(h.cells(3)), 13);
}

TEST_F(BoundStrings, FaultsOfStringsAreFatalNamingFileAndValue) {
  // A 3 by 3 basin with an inactive cell in its middle (full id 5).
  const DrawnGrid grid = drawn_grid({"111", "1.1", "111"});
  struct Case {
    std::string text;  // the ".bid" file
    int id;
    const char* expect;
  } cases[] = {
      {"2\n2\n1 4\n", 3, "Boundary ID number is larger than the number of"},
      {"2\n2\n1 4\n", 0, "Could not read Boundary ID File:"},
      {"2\n3\n1 4\n", 2, "The file ends within string 1"},
      {"1\n2\n1 x4\n", 1, "\"x4\" is not an integer"},
      {"1\n1\n4\n", 1, "A boundary cell string needs at least two cells"},
      {"1\n2\n4 40\n", 1, "Cell: 40 (the grid has 9 cells)"},
      {"1\n2\n4 5\n", 1, "Problem mapping cell from full grid to active"},
      // Along the west edge but ending in the middle of the south edge's row: the end cell (2, 1)
      // has no west face on the edge.
      {"1\n3\n7 4 2\n", 1, "Boundary end cell is not on the grid's edge"},
  };
  for (const Case& c : cases) {
    testing::CapturedDiag q;
    BoundHead h = head(tmp.write("bad.bid", c.text), std::to_string(c.id), c.id);
    EXPECT_THROW(bound_read_id(h, grid.g, q.d), FatalError) << c.text;
    EXPECT_NE(q.screen().find(c.expect), std::string::npos) << q.screen();
    EXPECT_NE(q.screen().find("bad.bid"), std::string::npos) << q.screen();
  }
  // A missing file, and one of another kind, whatever the case of its extension.
  testing::CapturedDiag q;
  BoundHead missing = head(tmp.file("none.bid"), "1", 1);
  EXPECT_THROW(bound_read_id(missing, grid.g, q.d), FatalError);
  EXPECT_NE(q.screen().find("Could not find the Boundary ID file:\n" + missing.bidfile),
            std::string::npos);
  BoundHead upper = head(tmp.write("UP.BID", "1\n2\n1 4\n"), "1", 1);
  bound_read_id(upper, drawn_grid({"111", "111", "111"}).g, cd.d);
  EXPECT_EQ(upper.nbcells, 2);
}

// ---- The strings of all types ----

TEST_F(BoundStrings, StringsStandInTypeOrderAndEveryOtherOpenFaceIsAWall) {
  const DrawnGrid grid = drawn_grid({"111", "111", "111"});
  const GridGeometry& g = grid.g;
  const std::string f = tmp.write("all.bid", "3\n3\n1 4 7\n3\n1 2 3\n3\n3 6 9\n");
  Boundaries b;
  auto set = [&](BoundHead& h, int id) { h = head(f, std::to_string(id), id); };
  // A parent whose grid covers the child.
  test::write_parent_grid(tmp.file("p_grid.h5"), {100.0}, {100.0});
  tmp.write("p_sol.h5", "");
  NestParent& p = bound_add_parent(b);
  p.ctlfile = tmp.write("p.kvcards",
                        "GRID_FILE p_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
                        "STARTING_DATE_TIME 2014-03-16 00:00:00\n");
  NhStr& nest = bound_add_nest_wse(b);
  set(nest, 3);  // east edge
  nest.iparent = 1;
  CsStr& cs = bound_add_cross_shore(b);
  set(cs, 1);  // west edge
  QStr& q = bound_add_flux(b);
  set(q, 2);  // south edge
  q.fluxtype = 1;
  bound_init(b, g, cd.d);
  ASSERT_EQ(b.nbndstr(), 3);
  EXPECT_EQ(b.bnd_str[0].bndtype, bnd_flux);
  EXPECT_EQ(b.bnd_str[1].bndtype, bnd_cross_shore);
  EXPECT_EQ(b.bnd_str[2].bndtype, bnd_nest_wse);
  // 12 open faces, 9 on strings: the north edge's three are the walls.
  ASSERT_EQ(b.bnd_list.size(), 3u);
  for (const CellFace& cf : b.bnd_list) EXPECT_EQ(g.idirface(cf.face, cf.cell), 1);
  // The ghost copy gives exactly the string's ghosts their cells' values.
  Array1<double> field(g.ncellsD, -1.0);
  for (int i = 1; i <= g.ncells; ++i) field(i) = i;
  bound_copy_ghost(b, g, field);
  int copied = 0;
  for (int n = g.ncells + 1; n <= g.ncellsD; ++n) copied += field(n) > 0.0 ? 1 : 0;
  EXPECT_EQ(copied, 9);
  for (const BndStr& s : b.bnd_str)
    for (int j = 1; j <= s.ncells; ++j)
      EXPECT_EQ(field(g.cell2cell(s.faces(j), s.cells(j))), s.cells(j));
}

}  // namespace
}  // namespace kav
