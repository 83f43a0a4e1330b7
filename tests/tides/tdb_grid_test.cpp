// Regular-grid tidal databases read from small constituent grids written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/records.h"
#include "support/temp_dir.h"
#include "tdb_fixtures.h"
#include "tides/tidal_db.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::GridDbFile;
using testing::kDeg;
using testing::TempDir;

bool grid_has(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// 60 columns 6 degrees apart (the whole circle) and 3 rows from 40 N, in cm.
void grid_linear(double x, double y, double& c, double& s) {
  c = 50.0 + 0.2 * x + 3.0 * (y - 40.0);
  s = 20.0 - 0.1 * x + 2.0 * (y - 40.0);
}

struct Point {
  double x, y;
};

TdbConstants extract(const TempDir& t, CapturedDiag& cd, const std::string& name,
                     const std::vector<Point>& pts, const std::vector<std::string>& req = {"M2"}) {
  Array1<double> x(static_cast<int>(pts.size())), y(static_cast<int>(pts.size()));
  for (size_t i = 0; i < pts.size(); ++i) {
    x(static_cast<int>(i) + 1) = pts[i].x;
    y(static_cast<int>(i) + 1) = pts[i].y;
  }
  return tdb_grid_extract(cd.d, name, t.dir(), x, y, req, t.dir());
}

void expect_vector(const TdbConstants& c, int i, double cx, double sy) {
  EXPECT_NEAR(c.wse_amp(i, 1) * std::cos(c.wse_phase(i, 1) * kDeg), cx / 100.0, 1e-9) << i;
  EXPECT_NEAR(c.wse_amp(i, 1) * std::sin(c.wse_phase(i, 1) * kDeg), sy / 100.0, 1e-9) << i;
}

TEST(TdbGrid, BilinearInterpolationIsExactForLinearFieldsInEveryFormat) {
  const std::vector<Point> pts = {{12.0, 40.0}, {100.5, 41.25}, {200.0, 41.9}, {350.9, 40.3}};
  struct Format {
    std::string name, file;
    bool fes2004;
  };
  for (const Format& f :
       {Format{"LEPROVOST", "M2.legi", false}, Format{"FES952", "M2.fes95.2", false},
        Format{"FES2004", "M2_fes2004.asc", true}}) {
    SCOPED_TRACE(f.name);
    TempDir t;
    CapturedDiag cd;
    GridDbFile g;
    g.field = grid_linear;
    g.fes2004 = f.fes2004;
    t.write(f.file, g.text());
    const TdbConstants c = extract(t, cd, f.name, pts);
    ASSERT_EQ(c.m, 1);
    for (size_t i = 0; i < pts.size(); ++i) {
      double cx = 0, sy = 0;
      grid_linear(pts[i].x, pts[i].y, cx, sy);
      expect_vector(c, static_cast<int>(i) + 1, cx, sy);
    }
    EXPECT_TRUE(
        grid_has(cd.screen(), "Reading in Tidal Database File(s): \n  " + t.dir() + f.file));
  }
}

TEST(TdbGrid, LastColumnWrapsToTheFirstAndPointsOffTheGridAreMissing) {
  TempDir t;
  CapturedDiag cd;
  GridDbFile g;
  g.field = grid_linear;
  t.write("M2.legi", g.text());
  const TdbConstants c =
      extract(t, cd, "LEPROVOST", {{357.0, 41.0}, {-3.0, 41.0}, {10.0, 42.5}, {10.0, 39.0}});
  // Halfway between column 60 (354 degrees) and column 1 (0 degrees).
  double c1 = 0, s1 = 0, c2 = 0, s2 = 0;
  grid_linear(354.0, 41.0, c1, s1);
  grid_linear(0.0, 41.0, c2, s2);
  expect_vector(c, 1, 0.5 * (c1 + c2), 0.5 * (s1 + s2));
  expect_vector(c, 2, 0.5 * (c1 + c2), 0.5 * (s1 + s2));  // a turn of longitude away
  EXPECT_DOUBLE_EQ(c.wse_amp(3, 1), tdb_missing);         // north of the last row
  EXPECT_DOUBLE_EQ(c.wse_amp(4, 1), tdb_missing);         // south of the first
}

TEST(TdbGrid, UndefinedCornersWeighNothingAndAllUndefinedIsMissing) {
  TempDir t;
  CapturedDiag cd;
  GridDbFile g;
  g.field = grid_linear;
  // Columns 10 and 11 of rows 1 and 2, and three corners of the cell east of them, are land.
  g.undefined = [](int i, int j) {
    return ((i == 10 || i == 11) && j <= 2) || (i == 12 && j <= 2) || (i == 13 && j == 1);
  };
  t.write("M2.legi", g.text());
  const TdbConstants c = extract(t, cd, "LEPROVOST", {{57.0, 40.5}, {67.0, 40.4}, {0.0, 40.0}});
  EXPECT_DOUBLE_EQ(c.wse_amp(1, 1), tdb_missing);
  double cx = 0, sy = 0;
  grid_linear(72.0, 41.0, cx, sy);  // the one defined corner of the second point's cell
  expect_vector(c, 2, cx, sy);
  grid_linear(0.0, 40.0, cx, sy);  // exactly on a node
  expect_vector(c, 3, cx, sy);
}

TEST(TdbGrid, CheckFilesHoldTheWindowsDefinedNodesIn3F9) {
  TempDir t;
  CapturedDiag cd;
  GridDbFile g;
  g.field = grid_linear;
  g.undefined = [](int i, int j) { return i == 5 && j == 2; };
  t.write("M2.legi", g.text());
  extract(t, cd, "LEPROVOST", {{30.0, 40.5}});
  std::string amp, pha;
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= 60; ++i) {
      if (i == 5 && j == 2) continue;
      const double x = (i - 1) * 6.0, y = 40.0 + (j - 1);
      double c = 0, s = 0, a = 0, p = 0;
      grid_linear(x, y, c, s);
      testing::amp_phase(c, s, a, p);
      char line[64];
      std::snprintf(line, sizeof line, "%9.3f%9.3f%9.3f\n", x, y, a);
      amp += line;
      std::snprintf(line, sizeof line, "%9.3f%9.3f%9.3f\n", x, y, p);
      pha += line;
    }
  }
  EXPECT_EQ(testing::read_file(t.file("LEPROVOST_M2_Amp.xyz")), amp);
  EXPECT_EQ(testing::read_file(t.file("LEPROVOST_M2_Pha.xyz")), pha);
}

TEST(TdbGrid, ListsFileNamesAndFaultsOfTheFiles) {
  {
    // Without a requested list the database's own list is read, file by file.
    TempDir t;
    CapturedDiag cd;
    EXPECT_THROW(extract(t, cd, "FES952", {{1.0, 40.0}}, {}), FatalError);
    EXPECT_TRUE(grid_has(cd.screen(), "Could not find tidal database file: " + t.dir() +
                                          "M2.fes95.2\n  Press any key to continue."));
  }
  {
    TempDir t;
    CapturedDiag cd;
    EXPECT_THROW(extract(t, cd, "TPXO7", {{1.0, 40.0}}, {}), FatalError);
    EXPECT_TRUE(grid_has(cd.screen(), "ERROR: Invalid Tidal Database Name"));
  }
  {
    TempDir t;
    CapturedDiag cd;
    GridDbFile g;
    g.field = grid_linear;
    std::string text = g.text();
    text.replace(text.find("999.9 999.9"), 11, "999.9 -99.0");
    t.write("M2.legi", text);
    EXPECT_THROW(extract(t, cd, "LEPROVOST", {{1.0, 40.0}}), FatalError);
    EXPECT_TRUE(grid_has(cd.screen(), " FATAL ERROR: UNDEFa <> UNDEFp "));
  }
  {
    // A file that ends inside a row is named with its line.
    TempDir t;
    CapturedDiag cd;
    GridDbFile g;
    g.field = grid_linear;
    const std::string text = g.text();
    t.write("K1.legi", text.substr(0, text.size() / 2));
    EXPECT_THROW(extract(t, cd, "LEPROVOST", {{1.0, 40.0}}, {"K1"}), FatalError);
    EXPECT_TRUE(grid_has(cd.screen(), "Problem reading tidal database file")) << cd.screen();
    EXPECT_TRUE(grid_has(cd.screen(), t.dir() + "K1.legi"));
  }
  {
    // A header that declares more nodes than the file could hold is refused before the grid is
    // allocated (here 4 by 20 million nodes in a file of a few hundred bytes).
    TempDir t;
    CapturedDiag cd;
    t.write("M2.legi", "0.0 358.0\n40.0 44.0\n2.0 2.0\n4 20000000\n999.9 999.9\n1 2 3 4\n");
    EXPECT_THROW(extract(t, cd, "LEPROVOST", {{1.0, 40.0}}), FatalError);
    EXPECT_TRUE(grid_has(cd.screen(), "Grid too large for the file: columns 4")) << cd.screen();
    EXPECT_TRUE(grid_has(cd.screen(), t.dir() + "M2.legi"));
  }
  {
    // A long database path is taken whole, never cut.
    TempDir t;
    CapturedDiag cd;
    const std::string sub = "a_folder_whose_name_runs_well_past_fifty_five_characters_of_path";
    std::filesystem::create_directories(t.path() / sub);
    GridDbFile g;
    g.field = grid_linear;
    t.write(sub + "/M2.legi", g.text());
    Array1<double> x(1, 30.0), y(1, 41.0);
    const TdbConstants c =
        tdb_grid_extract(cd.d, "LEPROVOST", t.dir() + sub + "/", x, y, {"M2"}, t.dir());
    double cx = 0, sy = 0;
    grid_linear(30.0, 41.0, cx, sy);
    expect_vector(c, 1, cx, sy);
  }
  {
    // A column count that is not a multiple of the block reads a short last block.
    TempDir t;
    CapturedDiag cd;
    GridDbFile g;
    g.field = grid_linear;
    g.nx = 45;
    g.dx = 8.0;
    t.write("M2.legi", g.text());
    const TdbConstants c = extract(t, cd, "LEPROVOST", {{340.0, 41.5}});
    double cx = 0, sy = 0;
    grid_linear(340.0, 41.5, cx, sy);
    expect_vector(c, 1, cx, sy);
  }
}

}  // namespace
}  // namespace kav
