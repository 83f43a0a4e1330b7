// Telescoping grids: the grid file reader, its dummy cells, its checks of the neighbour
// entries, the metrics of the cells on both sides of a change of resolution, and a run of the
// program on a telescoping grid.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::GridTest;

constexpr double kLand = -999.0;

// One record of the file: centre, size, the eight neighbour slots (north west half, north east
// half, east north half, east south half, south east half, south west half, west south half,
// west north half) and the depth.
struct Rec {
  double x, y, dx, dy;
  std::array<int, 8> nb;
  double depth = 3.0;
};

std::string tel_text(const std::vector<Rec>& recs) {
  std::string t = "telescoping test grid\n0.0 0.0 0.0 " + std::to_string(recs.size()) + "\n";
  for (size_t c = 0; c < recs.size(); ++c) {
    const Rec& r = recs[c];
    t += fmt::format("{} {} {} {} {}", c + 1, r.x, r.y, r.dx, r.dy);
    for (int v : r.nb) t += fmt::format(" {}", v);
    t += fmt::format(" {}\n", r.depth);
  }
  return t;
}

class Telescoping : public GridTest {
 protected:
  void read(const std::string& text) {
    s.telescoping_file = write("grid.tel", text);
    grid_read_telescoping(s, g, d);
  }
  void read(const std::vector<Rec>& recs) { read(tel_text(recs)); }
  // The faces of active cell n on one side, in face order.
  std::vector<int> side_faces(int n, int side) const {
    std::vector<int> k;
    for (int f = 1; f <= g.ncface(n); ++f)
      if (g.idirface(f, n) == side) k.push_back(f);
    return k;
  }
  GridSettings s;
  GridGeometry g;
};

// A 100 m cell with two 50 m cells across its north side, read from the file.
TEST_F(Telescoping, BigCellWithTwoNorthernHalves) {
  read({
      {50, 50, 100, 100, {2, 3, 0, 0, 0, 0, 0, 0}},
      {25, 125, 50, 50, {0, 0, 3, 0, 1, 0, 0, 0}},
      {75, 125, 50, 50, {0, 0, 0, 0, 0, 1, 2, 0}},
  });
  ASSERT_EQ(g.ncells, 3);
  // Whole-side dummies: three for the big cell, two for each small one, by cell then slot.
  ASSERT_EQ(g.ncellsD, 10);
  EXPECT_EQ(g.grid_type, 1);
  EXPECT_EQ(g.nmaxfaces, 6);
  EXPECT_EQ(g.nmaxcellnodes, 4);
  EXPECT_EQ(g.ncface(1), 5);
  const int c2c[5] = {2, 3, 4, 5, 6};
  const int dir[5] = {1, 1, 2, 3, 4};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(g.cell2cell(k, 1), c2c[k - 1]);
    EXPECT_EQ(g.idirface(k, 1), dir[k - 1]);
  }
  // The big cell's west dummy lies one width beyond it, the small cells' dummies one small width.
  EXPECT_DOUBLE_EQ(g.x(6), -50.0);
  EXPECT_DOUBLE_EQ(g.dx(6), 100.0);
  // A dummy cell has only its face back.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g.cell2cell(k, 7), k == 3 ? 2 : 0) << k;
  EXPECT_DOUBLE_EQ(g.y(7), 175.0);
  EXPECT_DOUBLE_EQ(g.dx(10), 50.0);
  EXPECT_DOUBLE_EQ(g.x(10), 125.0);
  EXPECT_DOUBLE_EQ(g.zb(10), -3.0);

  grid_geometry_cartesian(g, s, d);
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(g.ds(k, 1), 50.0);
    EXPECT_DOUBLE_EQ(g.rx(k, 1), k == 1 ? -25.0 : 25.0);
    EXPECT_DOUBLE_EQ(g.ry(k, 1), 50.0);
    EXPECT_DOUBLE_EQ(g.dn(k, 1), 75.0);
    EXPECT_DOUBLE_EQ(g.rpx(k, 1), g.rx(k, 1));
    EXPECT_EQ(g.kface_nb(k, 1), 3);
  }
  // Seen from the small cells, the big cell's centre is a quarter of its width aside.
  EXPECT_DOUBLE_EQ(g.ds(3, 2), 50.0);
  EXPECT_DOUBLE_EQ(g.rx(3, 2), 25.0);
  EXPECT_DOUBLE_EQ(g.ry(3, 2), -25.0);
  EXPECT_DOUBLE_EQ(g.dn(3, 2), 75.0);
  EXPECT_DOUBLE_EQ(g.rx(3, 3), -25.0);
  EXPECT_EQ(g.kface_nb(3, 2), 1);
  EXPECT_EQ(g.kface_nb(3, 3), 2);
  // All three are joint: each has a neighbour of another size across a side.
  EXPECT_EQ(g.ncells_joint, 3);
  EXPECT_EQ(g.ncells_simple, 0);
  // Each cell is closed: its face vectors sum to zero.
  for (int n = 1; n <= 3; ++n) {
    double sx = 0, sy = 0;
    for (int k = 1; k <= g.ncface(n); ++k) {
      sx += g.dsx(k, n);
      sy += g.dsy(k, n);
    }
    EXPECT_NEAR(sx, 0.0, 1e-12) << n;
    EXPECT_NEAR(sy, 0.0, 1e-12) << n;
  }
}

// A half-side dummy cell at each of the eight slots: a 20 m cell at (0, 0) whose side holds an
// active 10 m cell in one slot and a land cell in the other.
TEST_F(Telescoping, HalfSideDummyAtEverySlot) {
  // Centre of the half-size cell at each slot.
  const double cx[8] = {-5, 5, 15, 15, 5, -5, -15, -15};
  const double cy[8] = {15, 15, 5, -5, -15, -15, -5, 5};
  for (int slot = 1; slot <= 8; ++slot) {
    SCOPED_TRACE(slot);
    const int sibling = slot % 2 == 1 ? slot + 1 : slot - 1;
    const int side = (slot + 1) / 2;
    Rec big{0, 0, 20, 20, {}};
    big.nb[slot - 1] = 3;
    big.nb[sibling - 1] = 2;
    Rec small{cx[sibling - 1], cy[sibling - 1], 10, 10, {}};
    small.nb[2 * (idir_opposite[side] - 1)] = 1;
    Rec land{cx[slot - 1], cy[slot - 1], 10, 10, {}, kLand};
    g = GridGeometry{};
    read({big, small, land});
    ASSERT_EQ(g.ncells, 2);
    const std::vector<int> faces = side_faces(1, side);
    ASSERT_EQ(faces.size(), 2u);
    // The faces of the side keep the slots' order.
    const int kd = faces[slot < sibling ? 0 : 1];
    const int ka = faces[slot < sibling ? 1 : 0];
    EXPECT_EQ(g.cell2cell(ka, 1), 2);
    const int dm = g.cell2cell(kd, 1);
    ASSERT_GT(dm, g.ncells);
    EXPECT_DOUBLE_EQ(g.x(dm), cx[slot - 1]);
    EXPECT_DOUBLE_EQ(g.y(dm), cy[slot - 1]);
    EXPECT_DOUBLE_EQ(g.dx(dm), 10.0);
    EXPECT_DOUBLE_EQ(g.dy(dm), 10.0);
    EXPECT_EQ(g.cell2cell(idir_opposite[side], dm), 1);
    EXPECT_EQ(g.ncface(dm), 4);

    grid_geometry_cartesian(g, s, d);
    // Towards the dummy the face is half the side, as towards the active half-size cell.
    EXPECT_DOUBLE_EQ(g.ds(kd, 1), 10.0);
    EXPECT_DOUBLE_EQ(g.dn(kd, 1), 15.0);
    // Half the cell across the side, and the dummy's offset along it.
    const bool across_y = side % 2 == 1;
    EXPECT_DOUBLE_EQ(g.rx(kd, 1), across_y ? cx[slot - 1] : dir_sign[side] * 10.0);
    EXPECT_DOUBLE_EQ(g.ry(kd, 1), across_y ? dir_sign[side] * 10.0 : cy[slot - 1]);
    EXPECT_DOUBLE_EQ(g.rx(ka, 1), across_y ? cx[sibling - 1] : dir_sign[side] * 10.0);
    EXPECT_EQ(g.ncells_joint, 2);
  }
}

// The north side of a 20 m cell whose east neighbour keeps it connected; the 10 m cell over the
// east half of the north side is active or land as the case says.
TEST_F(Telescoping, SidesSettledByTheirSlots) {
  struct Case {
    const char* what;
    int slot1, slot2;
    double small_depth;
    int ncellsD;
  };
  const Case cases[] = {
      // Slot 1 empty and slot 2 active: one face north and nothing beside it.
      {"empty and active", 0, 2, 3.0, 3 + 2 + 3 + 3},
      // No active cell on the side: one dummy over the whole side.
      {"land and land", 3, 2, kLand, 2 + 3 + 3},
      {"empty and land", 0, 2, kLand, 2 + 3 + 3},
      {"land and empty", 3, 0, kLand, 2 + 3 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g = GridGeometry{};
    read({{0, 0, 20, 20, {c.slot1, c.slot2, 4, 0, 0, 0, 0, 0}},
          {5, 15, 10, 10, {0, 0, 0, 0, 1, 0, 0, 0}, c.small_depth},
          {-5, 15, 10, 10, {}, kLand},
          {20, 0, 20, 20, {0, 0, 0, 0, 0, 0, 1, 0}}});
    EXPECT_EQ(g.ncellsD, c.ncellsD);
    const std::vector<int> north = side_faces(1, 1);
    ASSERT_EQ(north.size(), 1u);
    const int nb = g.cell2cell(north[0], 1);
    if (c.small_depth != kLand) {
      EXPECT_EQ(nb, 2);
    } else {
      ASSERT_GT(nb, g.ncells);
      EXPECT_DOUBLE_EQ(g.x(nb), 0.0);
      EXPECT_DOUBLE_EQ(g.y(nb), 20.0);
      EXPECT_DOUBLE_EQ(g.dx(nb), 20.0);
    }
  }
}

TEST_F(Telescoping, LandDepthIsExactlyMinus999) {
  read({{5, 5, 10, 10, {0, 0, 2, 0, 0, 0, 0, 0}, -998.9},
        {15, 5, 10, 10, {0, 0, 3, 0, 0, 0, 1, 0}, 1.5},
        {25, 5, 10, 10, {0, 0, 0, 0, 0, 0, 2, 0}, -999.0}});
  EXPECT_EQ(g.ncells, 2);
  EXPECT_EQ(g.ncellsfull, 3);
  EXPECT_DOUBLE_EQ(g.zb(1), 998.9);
  EXPECT_DOUBLE_EQ(g.zb(2), -1.5);
  EXPECT_EQ(g.idfull2active(3), 0);
  EXPECT_EQ(g.idmap(2), 2);
  // The land cell east of cell 2 became a whole-side dummy.
  EXPECT_DOUBLE_EQ(g.x(g.cell2cell(2, 2)), 25.0);
}

TEST_F(Telescoping, SingleCellIsAnInvalidOceanCell) {
  s.grid_angle = 90.0;
  s.grid_origin_x = 1000.0;
  s.grid_origin_y = 2000.0;
  const std::string text = fatal([&] { read(std::vector<Rec>{{10, 5, 4, 2, {}}}); });
  EXPECT_NE(text.find("ERROR: Invalid ocean cell\n  id=     1\n   Coordinates: 995.000 2010.000\n"),
            std::string::npos)
      << text;
  // Four whole-side dummy cells, north, east, south, west.
  ASSERT_EQ(g.ncellsD, 5);
  EXPECT_EQ(g.ncface(1), 4);
  const double dx[5] = {0, 0, 4, 0, -4};
  const double dy[5] = {0, 2, 0, -2, 0};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(g.cell2cell(k, 1), k + 1);
    EXPECT_DOUBLE_EQ(g.x(k + 1), 10 + dx[k]);
    EXPECT_DOUBLE_EQ(g.y(k + 1), 5 + dy[k]);
  }
}

// A cell whose only active neighbour is its fifth face (the north half of its west side, after
// a half-side dummy on the south half) is connected to the grid.
TEST_F(Telescoping, OnlyNeighbourOnTheFifthFace) {
  read({{0, 0, 20, 20, {0, 0, 0, 0, 0, 0, 3, 2}},
        {-15, 5, 10, 10, {0, 0, 1, 0, 0, 0, 0, 0}},
        {-15, -5, 10, 10, {}, kLand}});
  ASSERT_EQ(g.ncface(1), 5);
  EXPECT_EQ(g.cell2cell(5, 1), 2);
  for (int k = 1; k <= 4; ++k) EXPECT_GT(g.cell2cell(k, 1), g.ncells);
  grid_geometry_cartesian(g, s, d);
  EXPECT_DOUBLE_EQ(g.ry(5, 1), 5.0);
}

TEST_F(Telescoping, RecordsMayRunOverLines) {
  read(
      "title, skipped whole 1 2 3\n0.0 0.0\n0.0 2\n"
      "1 5 5\n 10 10   0 0 2 0\n0 0 0 0 3.0 99 extra values are dropped\n"
      "\n"
      "2, 15, 5, 10, 10, 0, 0, 0, 0, 0, 0, 1, 0, 3.0\r\n");
  ASSERT_EQ(g.ncells, 2);
  EXPECT_EQ(g.cell2cell(2, 1), 2);
  EXPECT_DOUBLE_EQ(g.x(2), 15.0);
  EXPECT_DOUBLE_EQ(g.zb(2), -3.0);
}

TEST_F(Telescoping, BadFilesAreFatal) {
  const Rec a{5, 5, 10, 10, {0, 0, 2, 0, 0, 0, 0, 0}};
  const Rec b{15, 5, 10, 10, {0, 0, 0, 0, 0, 0, 1, 0}};
  auto with = [](Rec r, int slot, int v) {
    r.nb[slot - 1] = v;
    return r;
  };
  const std::string head = "t\n0 0 0 2\n";
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // Eight faces: a half-size active cell and a land cell on every side.
  const Rec crowded{0, 0, 20, 20, {2, 6, 3, 6, 4, 6, 5, 6}};
  const std::vector<Case> cases = {
      {"entry beyond the cells", tel_text({with(a, 2, 3), b}),
       "Problem reading telescoping file\n  File: " + dir() +
           "grid.tel\n  Line: 3\n  Neighbor entry outside 0 to 2: 3\n"},
      {"negative entry", tel_text({a, with(b, 5, -1)}),
       "Line: 4\n  Neighbor entry outside 0 to 2: -1\n"},
      {"cell names itself", tel_text({with(a, 1, 1), b}),
       "Line: 3\n  Cell names itself as a neighbor: 1\n"},
      {"neighbour named twice", tel_text({with(a, 4, 2), b}),
       "Line: 3\n  Cell: 1\n  Neighbor 2 is named twice\n"},
      {"more than six faces",
       tel_text({crowded,
                 {-5, 15, 10, 10, {0, 0, 0, 0, 0, 1, 0, 0}},
                 {15, 5, 10, 10, {0, 0, 0, 0, 0, 0, 0, 1}},
                 {5, -15, 10, 10, {0, 1, 0, 0, 0, 0, 0, 0}},
                 {-15, -5, 10, 10, {0, 0, 1, 0, 0, 0, 0, 0}},
                 {50, 50, 10, 10, {}, kLand}}),
       "Line: 3\n  Cell: 1\n  Cell has 8 faces; at most 6 are allowed\n"},
      {"neighbour not named back on the opposite side",
       tel_text({a, {15, 5, 10, 10, {0, 0, 0, 0, 1, 0, 0, 0}}}),
       "Line: 3\n  Cell: 1\n  Neighbor 2 on the east side does not name the cell on its west "
       "side\n"},
      {"neighbour not named back at all", tel_text({a, with(b, 7, 0)}),
       "Cell: 1\n  Neighbor 2 on the east side does not name"},
      {"zero width", tel_text({a, Rec{15, 5, 0, 10, b.nb}}),
       "Line: 4\n  Cell 2 has a non-positive size: 0 by 10\n"},
      {"unreadable size", head + "1 5 5 ten 10 0 0 2 0 0 0 0 0 3\n", "Not a number: ten\n"},
      {"unreadable entry", head + "1 5 5 10 10 0 0 2.5 0 0 0 0 0 3\n", "Not an integer: 2.5\n"},
      {"file shorter than its count", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 3\n",
       "Line: 3\n  End of file before the record of cell 2\n"},
      {"negative count", "t\n0 0 0 -1\n", "Line: 2\n  Invalid number of cells: -1\n"},
      {"no count", "t\n", "End of file before the number of cells\n"},
      {"no active cell", tel_text({Rec{5, 5, 10, 10, {}, kLand}}), "No active cells in grid\n"},
      {"east neighbour lying to the west", tel_text({a, {-5, 5, 10, 10, {0, 0, 0, 0, 0, 0, 1, 0}}}),
       "Line: 3\n  Cell: 1\n  Neighbor 2 on the east side does not touch that side: its centre "
       "lies at (-5, 5), the cell's at (5, 5)\n"},
      {"east neighbour 99 km away", tel_text({a, {99005, 5, 10, 10, b.nb}}),
       "Cell: 1\n  Neighbor 2 on the east side does not touch that side"},
      {"east neighbour beside the side, not along it", tel_text({a, {15, 25, 10, 10, b.nb}}),
       "Cell: 1\n  Neighbor 2 on the east side does not touch that side"},
      {"depth of no water on Earth", tel_text({a, Rec{15, 5, 10, 10, b.nb, 1e30}}),
       "Line: 4\n  Cell 2 depth out of range: 1e+30"},
      {"depth beyond the range of a double", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 1e400\n", "1e400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g = GridGeometry{};
    const std::string text = fatal([&] { read(c.text); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
  s.telescoping_file = dir() + "missing.tel";
  const std::string text = fatal([&] { grid_read_telescoping(s, g, d); });
  EXPECT_NE(text.find("ERROR: Could not open telescoping grid file:\n" + dir() + "missing.tel"),
            std::string::npos)
      << text;
}

// The example grid: 100 m cells over 800 m by 600 m with a patch of 50 m cells, one 100 m land
// cell and one 50 m land cell at a corner of the patch.
TEST_F(Telescoping, ExampleGridInvariants) {
  s.telescoping_file = std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel";
  grid_read_telescoping(s, g, d);
  grid_geometry_cartesian(g, s, d);
  EXPECT_EQ(g.ncells, 58);
  EXPECT_EQ(g.ncellsD, 90);
  EXPECT_EQ(g.ncells_joint, 19);
  // The active cells tile the basin less its land.
  double area = 0;
  for (int n = 1; n <= g.ncells; ++n) area += g.areap(n);
  EXPECT_DOUBLE_EQ(area, 800.0 * 600.0 - 100.0 * 100.0 - 50.0 * 50.0);
  std::set<std::pair<int, int>> owned;
  for (int n = 1; n <= g.ncells; ++n) {
    SCOPED_TRACE(n);
    double sx = 0, sy = 0;
    for (int k = 1; k <= g.ncface(n); ++k) {
      sx += g.dsx(k, n);
      sy += g.dsy(k, n);
      const int nb = g.cell2cell(k, n);
      if (nb > g.ncells) continue;
      // Twin faces: the same length and normal distance, opposite normals.
      const int kb = g.kface_nb(k, n);
      EXPECT_EQ(g.cell2cell(kb, nb), n);
      EXPECT_DOUBLE_EQ(g.ds(kb, nb), g.ds(k, n));
      EXPECT_DOUBLE_EQ(g.dn(kb, nb), g.dn(k, n));
      EXPECT_DOUBLE_EQ(g.fnx(kb, nb), -g.fnx(k, n));
      EXPECT_DOUBLE_EQ(g.fny(kb, nb), -g.fny(k, n));
    }
    EXPECT_NEAR(sx, 0.0, 1e-9);
    EXPECT_NEAR(sy, 0.0, 1e-9);
    for (int m = 1; m <= g.nface_sel(n); ++m) {
      const int nb = g.cell2cell(g.kface_sel(m, n), n);
      EXPECT_TRUE(owned.insert({std::min(n, nb), std::max(n, nb)}).second);
    }
  }
  // Every face once: the dummy cells' faces and each shared face.
  int shared = 0;
  for (int n = 1; n <= g.ncells; ++n)
    for (int k = 1; k <= g.ncface(n); ++k) shared += g.cell2cell(k, n) <= g.ncells ? 1 : 0;
  EXPECT_EQ(static_cast<int>(owned.size()), g.ncellsD - g.ncells + shared / 2);
}

// The grid file beside the control file, with the control file's base name, wins over the
// grid that GRID_FILE names.
TEST_F(Telescoping, ProgramRunsOnTheTelescopingFileBesideTheControlFile) {
  std::filesystem::copy_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel",
                             dir() + "bay.tel");
  const std::string cards = write("bay.kvcards",
                                  "KAV_VERSION 4.1\nGRID_FILE none.cart\n"
                                  "HYDRO_TIMESTEP 600.0 sec\nSIMULATION_DURATION 1.0 hrs\n");
  const std::string cmd =
      std::string(KAV2D_PATH) + " " + cards + " < /dev/null > " + dir() + "screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << rc;
  const std::string text = testing::read_file(dir() + "KAV_DIAG.txt");
  for (const char* line :
       {"  Total cells:                      90\n", "  Active cells:                     58\n",
        "  Telescoping:                  ON\n", "  Regular cells:                   39\n",
        "  Joint cells:                     19\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

}  // namespace
}  // namespace kav
