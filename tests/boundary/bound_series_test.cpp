// Boundary series read from XYS, TSD and model data files, the set-up of the time-series
// boundaries (units, directions, smoothing, cross-shore order, tidal pairing), and the faults
// of such files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/clock.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

// Returns false when python3 at this path cannot import h5py, so the caller can skip the test.
// Otherwise it writes a script that opens the target file and stores the 'File Type' and 'File
// Version' header datasets. The script also defines arr() to store float32 arrays and then runs
// the caller's body. The result is true only when the script exits with status 0.
bool h5py_write(const testing::TempDir& t, const std::string& file, const std::string& body) {
  // The probe's output is discarded; only its exit status is checked.
  if (std::system("/usr/bin/python3 -c 'import h5py' >/dev/null 2>&1") != 0) return false;
  const std::string script =
      t.write("fixture.py",
              "import sys\nimport h5py\nimport numpy as np\nf = h5py.File(sys.argv[1], 'w')\n"
              "f['File Type'] = np.array([b'Kora'], dtype='S5')\n"
              "f['File Version'] = np.array([2.0], dtype=np.float32)\n"
              "def arr(g, name, v):\n    g[name] = np.array(v, dtype=np.float32)\n" +
                  body + "\nf.close()\n");
  // Both paths are wrapped in single quotes for the shell, and stderr is merged into stdout.
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + file + "' 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Builds TSD text: a header line, a line with the total column count (time column included), then
// the rows as given.
std::string tsd(const std::string& date, int columns, const std::string& rows) {
  return "TIME_SERIES\nBoundary series " + std::to_string(columns) + " 0 \"" + date + "\"\n" + rows;
}

class BoundSeries : public ::testing::Test {
 protected:
  BoundSeriesFile sf(const std::string& file, const std::string& path = {},
                     double start = 0.0) const {
    // The path is empty for text files and names a group in model data files; start is the run
    // start as a Julian date, used to turn TSD seconds into hours.
    return {file, path, "  Boundary: test", start};
  }
  // A string of the given active cells (no faces needed by the readers).
  static BoundHead cells_of(const std::vector<int>& cells) {
    BoundHead h;
    h.nbcells = static_cast<int>(cells.size());
    // The cells array is 1-based, so it is sized to nbcells before the loop fills indices
    // 1..nbcells from vector positions 0..nbcells-1.
    h.cells.resize(h.nbcells);
    for (int j = 1; j <= h.nbcells; ++j) h.cells(j) = cells[static_cast<size_t>(j - 1)];
    return h;
  }
  testing::TempDir tmp;
  // Each fault check makes its own CapturedDiag, so its screen() holds only that call's messages.
  testing::CapturedDiag cd;
};

TEST_F(BoundSeries, TsdTimesAreHoursAfterTheStart) {
  struct Case {
    const char* ref;
    double start;
    const char* rows;
    double want;  // hours of the first row
  } cases[] = {
      {"01/15/2014 00:00:00", cal2julian(2014, 1, 15, 0, 0, 0), "7200 1.5\n", 2.0},
      {"01/14/2014 01:00:00", cal2julian(2014, 1, 15, 3, 0, 0), "0 1.5\n", -26.0},
      {"01/14/2014 00:00:00", cal2julian(2014, 1, 15, 0, 0, 0), "86400 1.5\n", 0.0},
  };
  // Hours are (reference date + row seconds - start) / 3600. For example, the second case: 01/14
  // 01:00 is 26 h before 01/15 03:00, and the row is at 0 s, giving -26. The third case: 86400 s
  // after a reference one day early gives 0.
  for (const Case& c : cases) {
    const std::string f = tmp.write("s.tsd", tsd(c.ref, 2, c.rows));
    int n = 0;
    Array1<double> t, v;
    bound_read_wse_series(sf(f, "", c.start), n, t, v, cd.d);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(t(1), c.want) << c.ref;
    EXPECT_EQ(v(1), 1.5);
  }
}

TEST_F(BoundSeries, XysAndRatingCurvesKeepTheirFirstColumn) {
  const std::string xys = tmp.write("q.xys", "XYS 1 3 flow\n0 10\n1.5 20\n3 15\n");
  int n = 0;
  Array1<double> t, v;
  bound_read_flow_series(sf(xys), n, t, v, cd.d);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(t(2), 1.5);
  EXPECT_EQ(v(3), 15.0);
  // A rating curve: depths in the first column, not seconds after a date.
  const std::string rating = tmp.write("r.tsd", tsd("01/01/2000 00:00:00", 2, "0.5 1\n2.5 40\n"));
  // The trailing true reads a rating curve, so the first column stays as written. If the start of
  // 12345.0 were applied, t(1) would not be 0.5.
  bound_read_flow_series(sf(rating, "", 12345.0), n, t, v, cd.d, true);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(t(1), 0.5);
  EXPECT_EQ(t(2), 2.5);
}

TEST_F(BoundSeries, ModelDataFileSeriesPerCellByInputGridId) {
  // 5 by 4 cells: input cells 17, 18 and 19 are the north row's second to fourth.
  const DrawnGrid grid = drawn_grid({"11111", "11111", "11111", "11111"});
  const BoundHead h = cells_of({grid.id(2, 4), grid.id(3, 4), grid.id(4, 4)});
  const std::string f = tmp.file("s.h5");
  if (!h5py_write(tmp, f,
                  "g = f.create_group('Bnd/Series')\n"
                  "arr(g, 'Times', [0, 1, 2])\n"
                  "w = g.create_group('WSE')\n"
                  "arr(w, 'WaterLevel_17', [1, 1, 1])\n"
                  "arr(w, 'WaterLevel_18', [2, 2.5, 3])\n"
                  "arr(w, 'WaterLevel_19', [4, 4, 4])\n"
                  "for side, v in (('Left', 0.4), ('Right', 0.6), ('Top', 0.1), "
                  "('Bottom', -0.1)):\n"
                  "    s = g.create_group(side)\n"
                  "    for c in (17, 18, 19):\n"
                  "        arr(s, 'Velocity_%d' % c, [v, v, v])\n"
                  "arr(g, 'Flow', [1, 2])\n"))
    GTEST_SKIP() << "h5py is not installed";
  int n = 0;
  Array1<double> t;
  Array2<double> w, u, v;
  // w is indexed (time, cell). w(2,2) is WaterLevel_18's second value, and w(1,3) is cell 19's
  // first.
  bound_read_multi_wse(sf(f, "Bnd/Series"), grid.g, h, n, t, w, cd.d);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(t(3), 2.0);
  EXPECT_EQ(w(2, 2), 2.5);
  EXPECT_EQ(w(3, 2), 3.0);
  EXPECT_EQ(w(1, 3), 4.0);
  // Float32 storage of 0.4 and 0.6 makes the checks approximate. The expected u of 0.5 equals the
  // mean of Left and Right, and v of 0.0 equals the mean of Top and Bottom.
  bound_read_multi_wse_vel(sf(f, "Bnd/Series"), grid.g, h, n, t, u, v, cd.d);
  for (int l = 1; l <= 3; ++l) {
    EXPECT_NEAR(u(2, l), 0.5, 1e-7);
    EXPECT_NEAR(v(2, l), 0.0, 1e-7);
  }
  // "Times" and "Flow" of different lengths; a cell without its dataset.
  testing::CapturedDiag q;
  Array1<double> vals;
  // "Flow" holds 2 values against 3 "Times", which is fatal.
  EXPECT_THROW(bound_read_flow_series(sf(f, "Bnd/Series"), n, t, vals, q.d), FatalError);
  EXPECT_NE(q.screen().find("differ in length"), std::string::npos) << q.screen();
  testing::CapturedDiag r;
  // Cell 1 has no WaterLevel_1 dataset; the message names the dataset, file and path on separate
  // lines.
  const BoundHead other = cells_of({grid.id(1, 1)});
  EXPECT_THROW(bound_read_multi_wse(sf(f, "Bnd/Series"), grid.g, other, n, t, w, r.d), FatalError);
  EXPECT_NE(
      r.screen().find("Dataset not found:\nWaterLevel_1\n   File:\n" + f + "\n Path:\nBnd/Series"),
      std::string::npos)
      << r.screen();
}

TEST_F(BoundSeries, TsdVelocityColumnsMustCoverTheCells) {
  const DrawnGrid grid = drawn_grid({"111"});
  const BoundHead h = cells_of({1, 2});
  int n = 0;
  Array1<double> t;
  Array2<double> u, v;
  // 2n + 1 value columns: the last one is not used.
  const std::string five =
      tmp.write("v5.tsd", tsd("01/01/2000 00:00:00", 6, "0 1 2 3 4 99\n3600 5 6 7 8 99\n"));
  // Values come as a (u, v) pair per cell. Row 2 reads u1=5, v1=6, u2=7, v2=8, so v(2,2) is 8. Row
  // 1's third value gives u(1,2)=3. The start equals the reference date, so 3600 s becomes 1 h.
  bound_read_multi_wse_vel(sf(five, "", cal2julian(2000, 1, 1, 0, 0, 0)), grid.g, h, n, t, u, v,
                           cd.d);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(t(2), 1.0);
  EXPECT_EQ(u(1, 2), 3.0);
  EXPECT_EQ(v(2, 2), 8.0);
  // 2n - 1 columns.
  const std::string three = tmp.write("v3.tsd", tsd("01/01/2000 00:00:00", 4, "0 1 2 3\n"));
  testing::CapturedDiag q;
  // Three value columns are fewer than the 2 × 2 needed, which is fatal, and the message gives
  // both counts.
  EXPECT_THROW(bound_read_multi_wse_vel(sf(three), grid.g, h, n, t, u, v, q.d), FatalError);
  EXPECT_NE(q.screen().find("Problem reading multiple velocity data"), std::string::npos);
  EXPECT_NE(q.screen().find("Curves: 3, boundary cells: 2"), std::string::npos) << q.screen();
}

// ---- Set-up of the time-series boundaries ----

// A 5 by 3 basin of 10 m cells, deeper to the south, with a ".bid" file of its edges: 1 south,
// 2 east, 3 west from north to south.
class SeriesSetup : public BoundSeries {
 protected:
  SeriesSetup() : grid(drawn_grid({"11111", "22222", "33333"})) {
    // String 1 is cells 1-5 (south row), string 2 is 5, 10, 15 (east) and string 3 is 11, 6, 1
    // (west, given north to south).
    bid = tmp.write("edges.bid", "3\n5\n1 2 3 4 5\n3\n5 10 15\n3\n11 6 1\n");
  }
  template <class R>
  R& string(R& r, int id) {
    r.bidfile = bid;
    r.bidpath = std::to_string(id);
    r.idnum = id;
    r.idtype = 1;
    return r;
  }
  void init(const BoundStart& start = {}) { bound_init(b, grid.g, cd.d, start); }
  DrawnGrid grid;
  std::string bid;
  Boundaries b;
};

TEST_F(SeriesSetup, FluxConstantsBecomeTheStringsTotalInCubicMetres) {
  struct Case {
    int units;
    double value, want;
  } cases[] = {{0, 2.0, 10.0},
               {1, 7.0, 7.0},
               {2, 100.0, 100.0 * 0.028316848},
               {3, 100.0, 5 * 100.0 * 0.028316848}};
  // All four records sit on the five-cell south string. Units 0 and 3 are multiplied by the 5
  // cells, while units 1 and 2 are already string totals. Units 2 and 3 are converted from cubic
  // feet by 0.028316848. For example, units 0 turns 2.0 into 10.0.
  for (const Case& c : cases) {
    QStr& q = string(bound_add_flux(b), 1);
    q.fluxtype = 1;
    q.fluxunits = c.units;
    q.fluxconst = c.value;
  }
  init();
  for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(b.q_str[i].fluxconst, cases[i].want) << i;
  // 100 ft³ × 0.028316848 = 2.8316848 m³.
  EXPECT_NEAR(b.q_str[2].fluxconst, 2.8316848, 1e-12);
  // South edge: face code 3 gives an inflow towards the north.
  EXPECT_EQ(b.q_str[0].qangle, 90.0);
}

TEST_F(SeriesSetup, FluxSeriesIsScaledOrderClampedAndEastEdgeFlowsWest) {
  QStr& q = string(bound_add_flux(b), 2);
  q.fluxtype = 2;
  q.fluxunits = 0;
  q.iorder = 3;
  q.datfile = tmp.write("q.xys", "XYS 1 2 flow\n0 1\n10 2\n");
  init({0.0, 2000, 0.0, 10.0});
  EXPECT_EQ(q.qangle, 180.0);  // face code 2
  EXPECT_EQ(q.iorder, 1);
  ASSERT_EQ(q.ntimes, 2);
  // With units 0, each series value is multiplied by the east string's three cells: 1 gives 3 and
  // 2 gives 6.
  EXPECT_EQ(q.fluxes(1), 3.0);  // per cell, on three cells
  EXPECT_EQ(q.fluxes(2), 6.0);
  EXPECT_EQ(cd.screen().find("WARNING"), std::string::npos) << cd.screen();
}

TEST_F(SeriesSetup, CrossShoreStringGivenShoreFirstIsStoredDeepEndFirst) {
  CsStr& c = string(bound_add_cross_shore(b), 3);  // west edge from the shallow north
  // The string was written from the shallow north cell 11, but it is stored from the deep
  // south-west cell.
  init();
  ASSERT_EQ(c.nbcells, 3);
  EXPECT_EQ(c.cells(1), grid.id(1, 1));
  EXPECT_EQ(c.cells(3), grid.id(1, 3));
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(grid.g.idirface(c.faces(j), c.cells(j)), 4);
  EXPECT_EQ(c.cswse.size(), 3);
}

// After init, the two-cell WSE string has its correction turned off. The multi-WSE record on the
// same string and the same file as the velocity record's WSE is removed, leaving two strings.
TEST_F(SeriesSetup, WaterLevelStringsOfTwoCellsLoseTheirCorrectionAndDuplicatesGo) {
  Boundaries& bb = b;
  HStr& h = string(bound_add_wse(bb), 1);
  h.bidfile = tmp.write("two.bid", "1\n2\n1 2\n");
  // The correction is on before init.
  EXPECT_TRUE(h.wsecorr_on);
  MhStr& m1 = string(bound_add_multi_wse(bb), 1);
  m1.datfile = tmp.write("m1.tsd", tsd("01/01/2000 00:00:00", 6, "0 1 2 3 4 5\n"));
  MhvStr& mv = string(bound_add_multi_wse_vel(bb), 1);
  mv.wse_datfile = m1.datfile;
  mv.vel_datfile = tmp.write("mv.tsd", tsd("01/01/2000 00:00:00", 11, "0 1 2 3 4 5 6 7 8 9 10\n"));
  init();
  EXPECT_FALSE(b.h_str[0].wsecorr_on);
  EXPECT_TRUE(b.mh_str.empty());
  ASSERT_EQ(b.nbndstr(), 2);
  EXPECT_EQ(b.bnd_str[1].bndtype, bnd_multi_wse_vel);
  // Eleven columns are time plus a (u, v) pair for each of 5 cells, so u for cell 5 is the ninth
  // value, 9.
  EXPECT_EQ(b.mhv_str[0].uvals(1, 5), 9.0);
}

TEST_F(SeriesSetup, WaterLevelTiltIsTakenFromTheStringsMiddleCell) {
  HStr& h = string(bound_add_wse(b), 1);  // south edge, centres at x = 5, 15, ..., 45
  h.wsegradx_card = 0.001;
  init();
  // The middle index is 5/2 = 2, at x = 15. Each adjustment is 0.001 × (x - 15), so x = 5 gives
  // -0.01 and x = 45 gives 0.03.
  ASSERT_EQ(h.wseadj.size(), 5);
  // The middle cell is the second of five (integer half).
  const double want[] = {-0.01, 0.0, 0.01, 0.02, 0.03};
  for (int j = 1; j <= 5; ++j) EXPECT_NEAR(h.wseadj(j), want[j - 1], 1e-15) << j;
  EXPECT_TRUE(h.wsecorr_on);
  EXPECT_EQ(h.wsecorr.size(), 5);
}

TEST_F(SeriesSetup, TidalPairing) {
  // Constituents whose cell string never came: that record alone goes.
  TidStr& lone = bound_add_tidal(b);
  // This record has constituents but no cell string; the next has a cell string with tidal set to
  // false.
  lone.nconst = 1;
  string(bound_add_tidal(b), 1).tidal = false;
  b.tidal_cellstring_open = true;
  init();
  ASSERT_EQ(b.tid_str.size(), 1u);
  EXPECT_EQ(b.nbndstr(), 1);
  EXPECT_NE(cd.screen().find("WARNING: Missing cell string for tidal constituents"),
            std::string::npos);
  // A cell string whose constituents never came stops the run.
  Boundaries c;
  string(bound_add_tidal(c), 1);
  c.tidal_block_open = true;
  testing::CapturedDiag q;
  // A cell string left open for constituents that never came is fatal, and the message shows both
  // read flags.
  EXPECT_THROW(bound_init(c, grid.g, q.d), FatalError);
  EXPECT_NE(q.screen().find("ERROR: Missing tidal constituents for cell string\n"
                            " Tread= T  Tide_read= F"),
            std::string::npos)
      << q.screen();
}

TEST_F(SeriesSetup, FaultsOfSeriesFiles) {
  struct Case {
    const char* file;
    std::string text;
    const char* expect;
  } cases[] = {
      {"q.txt", "0 1\n", "ERROR: Unsupported boundary series file: "},
      {"q.tsd", tsd("01/01/2000 00:00:00", 2, ""), "ERROR: Boundary series is empty: "},
      {"q.xys", "XYS 1 3 flow\n0 1\n2 2\n1 3\n", "ERROR: Boundary series times do not increase: "},
  };
  for (const Case& c : cases) {
    // Each case builds fresh boundaries and its own diagnostics. The message must name the fault,
    // the file and the string's label.
    Boundaries bb;
    QStr& q = string(bound_add_flux(bb), 1);
    q.datfile = tmp.write(c.file, c.text);
    testing::CapturedDiag e;
    EXPECT_THROW(bound_init(bb, grid.g, e.d), FatalError) << c.file;
    EXPECT_NE(e.screen().find(c.expect), std::string::npos) << e.screen();
    EXPECT_NE(e.screen().find(c.file), std::string::npos) << e.screen();
    EXPECT_NE(e.screen().find("Boundary: Flux 1, string 1 in"), std::string::npos);
  }
  // A series that ends before the run does: said, and the run goes on.
  QStr& q = string(bound_add_flux(b), 1);
  q.datfile = tmp.write("short.xys", "XYS 1 2 flow\n0 1\n2 2\n");
  // The series ends at 2 while the run settings reach 5, which only warns; init does not throw.
  init({0.0, 2000, 0.0, 5.0});
  EXPECT_NE(cd.screen().find("WARNING: Boundary series does not cover the run: "),
            std::string::npos)
      << cd.screen();
}

}  // namespace
}  // namespace kav
