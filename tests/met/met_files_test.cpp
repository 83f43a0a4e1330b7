// The gridded meteorological files: Oceanweather headers and records, fleet and single files,
// their ends and their bad values; the wind grid and the stencil cache beside the run.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "met/met.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// An Oceanweather record header in the files' fixed columns.
std::string ow_header(int ni, int nj, double dx, double dy, double lat, double lon, int y, int mo,
                      int d, int h, int mi) {
  return fmt::format(
      "iLat={:4d}iLong={:4d}DX={:6.4f}DY={:6.4f}SWLat={:8.5f}SWLon={:8.4f}DT={:04d}{:02d}{:02d}"
      "{:02d}{:02d}\n",
      ni, nj, dx, dy, lat, lon, y, mo, d, h, mi);
}

TEST(MetFileHeaders, OceanweatherAndFleetFieldsByColumn) {
  OwGrid g;
  ASSERT_TRUE(ow_header_grid(ow_header(3, 4, 0.5, 0.5, 30.0, -80.0, 2014, 11, 14, 6, 30), g));
  EXPECT_EQ(g.ni, 3);
  EXPECT_EQ(g.nj, 4);
  EXPECT_DOUBLE_EQ(g.dx, 0.5);
  EXPECT_DOUBLE_EQ(g.dy, 0.5);
  EXPECT_DOUBLE_EQ(g.sw_lat, 30.0);
  EXPECT_DOUBLE_EQ(g.sw_lon, -80.0);
  // Without a decimal point a real has four implied decimals; blanks in integers are ignored.
  ASSERT_TRUE(ow_header_grid(
      "iLat= 1 2iLong=  20DX=  2500DY=0.2500SWLat=22.00000SWLon=-82.0000DT=200410010000", g));
  EXPECT_EQ(g.ni, 12);
  EXPECT_EQ(g.nj, 20);
  EXPECT_DOUBLE_EQ(g.dx, 0.25);
  EXPECT_DOUBLE_EQ(g.sw_lat, 22.0);
  EXPECT_DOUBLE_EQ(g.sw_lon, -82.0);
  EXPECT_FALSE(ow_header_grid("iLat=  x3", g));

  const double start = cal2julian(2014, 11, 14, 0, 0, 0);
  double h = 0.0;
  ASSERT_TRUE(ow_header_time(ow_header(3, 4, 0.5, 0.5, 30, -80, 2014, 11, 14, 6, 30), start, h));
  EXPECT_DOUBLE_EQ(h, 6.5);  // minutes survive the day count
  EXPECT_FALSE(ow_header_time(ow_header(3, 4, 0.5, 0.5, 30, -80, 2014, 13, 14, 6, 30), start, h));
  EXPECT_FALSE(ow_header_time("iLat=   3", start, h));
  // A fleet date line: year, month, day and hour run together; minutes after them are ignored.
  ASSERT_TRUE(fleet_date_time("201411140645", start, h));
  EXPECT_DOUBLE_EQ(h, 6.0);
  ASSERT_TRUE(fleet_date_time("2014111506", start, h));
  EXPECT_DOUBLE_EQ(h, 30.0);
}

// The three record readers on small files: values, times, statuses at the end.
TEST(MetFileRecords, OceanweatherRecordsAndTheirEnds) {
  TempDir t;
  const double start = cal2julian(2014, 11, 14, 0, 0, 0);
  const std::string hdr1 = ow_header(2, 3, 0.5, 0.5, 30, -80, 2014, 11, 14, 6, 30);
  const std::string hdr2 = ow_header(2, 3, 0.5, 0.5, 30, -80, 2014, 11, 14, 7, 0);
  struct Case {
    const char* name;
    std::string text;
    int status2;  // the second read
    const char* warning;
  };
  const Case cases[] = {
      // Each block begins on a new line; what follows its last value on a line is passed over.
      {"two records",
       "file header\n" + hdr1 + "1 2 3 4 5 6\n-1 -2 -3\n-4 -5 -6 99\n" + hdr2 +
           "1 1 1 1 1 1\n2 2 2 2 2 2\n",
       0, nullptr},
      {"ends after one", "file header\n" + hdr1 + "1 2 3 4 5 6\n-1 -2 -3 -4 -5 -6\n", -1,
       "End of Oceanweather Wind File Reached"},
      {"x block cut", "file header\n" + hdr1 + "1 2 3 4 5 6\n-1 -2 -3 -4 -5 -6\n" + hdr2 + "1 2\n",
       -2, "Missing data in Oceanweather Wind File"},
      {"y block cut",
       "file header\n" + hdr1 + "1 2 3 4 5 6\n-1 -2 -3 -4 -5 -6\n" + hdr2 + "1 2 3 4 5 6 7\n", -3,
       "Missing data in Oceanweather Wind File"},
  };
  for (const Case& k : cases) {
    CapturedDiag cd;
    MetTextFile f;
    ASSERT_TRUE(f.open(t.write("w.win", k.text)));
    std::string skip;
    f.next_line(skip);
    Array2<double> x(2, 3), y(2, 3);
    double time = -1.0;
    ASSERT_EQ(read_ow_wind_record(f, cd.d, start, time, x, y), 0) << k.name;
    EXPECT_DOUBLE_EQ(time, 6.5);
    // i fastest: (1,1) (2,1) (1,2) ...
    EXPECT_EQ(x(2, 1), 2.0);
    EXPECT_EQ(x(1, 2), 3.0);
    EXPECT_EQ(y(2, 3), -6.0);
    EXPECT_EQ(read_ow_wind_record(f, cd.d, start, time, x, y), k.status2) << k.name;
    if (k.warning != nullptr) {
      EXPECT_NE(cd.screen().find(k.warning), std::string::npos) << k.name << cd.screen();
      EXPECT_FALSE(f.is_open());
      EXPECT_EQ(read_ow_wind_record(f, cd.d, start, time, x, y), -4);
    } else {
      EXPECT_DOUBLE_EQ(time, 7.0);
      EXPECT_EQ(y(1, 1), 2.0);
    }
  }
  // Pressure in millibar becomes Pa.
  CapturedDiag cd;
  MetTextFile f;
  ASSERT_TRUE(f.open(t.write("p.pre", "hdr\n" + hdr1 + "1000 1001.5 1002 1003 1004 1005\n")));
  std::string skip;
  f.next_line(skip);
  Array2<double> p(2, 3);
  double time = -1.0;
  ASSERT_EQ(read_ow_pressure_record(f, cd.d, start, time, p), 0);
  EXPECT_DOUBLE_EQ(p(2, 1), 100150.0);
  EXPECT_EQ(read_ow_pressure_record(f, cd.d, start, time, p), -1);
  EXPECT_NE(cd.screen().find("End of Oceanweather Pressure File Reached"), std::string::npos);
}

TEST(MetFileRecords, FleetAndSingleFiles) {
  TempDir t;
  const double start = cal2julian(2014, 11, 14, 0, 0, 0);
  {
    // 1 by 2 points: wind from the east (90) and from the north (0).
    CapturedDiag cd;
    MetTextFile f;
    ASSERT_TRUE(f.open(t.write("f.txt", "2014111406\n10\n10\n90\n0\n")));
    Array2<double> x(1, 2), y(1, 2);
    double time = -1.0;
    ASSERT_EQ(read_fleet_record(f, cd.d, start, time, x, y), 0);
    EXPECT_DOUBLE_EQ(time, 6.0);
    EXPECT_NEAR(x(1, 1), -10.0, 1e-9);
    EXPECT_NEAR(y(1, 1), 0.0, 1e-5);
    EXPECT_NEAR(x(1, 2), 0.0, 1e-12);
    EXPECT_NEAR(y(1, 2), -10.0, 1e-12);
    EXPECT_EQ(read_fleet_record(f, cd.d, start, time, x, y), -1);
    EXPECT_NE(cd.screen().find("End of Meteorologic Fleet File Reached"), std::string::npos);
  }
  {
    // Single file of 2 by 1 points, three values a line, j fastest; the time advances by the
    // increment before each read.
    CapturedDiag cd;
    MetTextFile f;
    ASSERT_TRUE(f.open(t.write("s.txt", "1 2 101000\n3 4 101100\n5 6 101200\n7,8,101300\n")));
    Array2<double> x(2, 1), y(2, 1), p(2, 1);
    double time = -1.0;
    ASSERT_EQ(read_single_record(f, cd.d, time, 1.0, x, y, p), 0);
    EXPECT_DOUBLE_EQ(time, 0.0);
    EXPECT_EQ(x(2, 1), 3.0);
    EXPECT_EQ(p(2, 1), 101100.0);
    ASSERT_EQ(read_single_record(f, cd.d, time, 1.0, x, y, p), 0);
    EXPECT_DOUBLE_EQ(time, 1.0);
    EXPECT_EQ(y(2, 1), 8.0);
    // The file ends exactly after a complete record: the next read reports the end.
    EXPECT_LT(read_single_record(f, cd.d, time, 1.0, x, y, p), 0);
    EXPECT_NE(cd.screen().find("End of Meteorologic Single File Reached"), std::string::npos);
  }
  // Values that are not numbers, and dates out of order, stop the run naming file and line.
  struct Bad {
    const char* name;
    std::string text;
    int kind;  // 0 Oceanweather, 3 fleet, 6 single
    const char* message;
  };
  const Bad bad[] = {
      {"single", "1 2 101000\n3 x 101100\n", 6, "Invalid format for Meteorologic Single File"},
      {"fleet value", "2014111406\n10\nten\n90\n0\n", 3, "not a number: ten"},
      {"fleet date", "20141314\n10\n10\n90\n0\n", 3, "no valid date"},
      {"fleet order", "2014111406\n1\n1\n1\n1\n2014111405\n1\n1\n1\n1\n", 3, "does not follow"},
      {"ow value", "h\n" + ow_header(1, 2, 1, 1, 0, 0, 2014, 11, 14, 0, 0) + "1 q 3 4\n", 0,
       "not a number: q"},
      {"ow date", "h\n" + ow_header(1, 2, 1, 1, 0, 0, 2014, 0, 14, 0, 0) + "1 2 3 4\n", 0,
       "no valid date"},
  };
  for (const Bad& k : bad) {
    CapturedDiag cd;
    MetTextFile f;
    ASSERT_TRUE(f.open(t.write("bad.txt", k.text)));
    const int ni = k.kind == 6 ? 2 : 1;
    Array2<double> x(ni, k.kind == 6 ? 1 : 2), y = x, p = x;
    double time = -1.0;
    EXPECT_THROW(
        {
          if (k.kind == 6) {
            read_single_record(f, cd.d, time, 1.0, x, y, p);
          } else if (k.kind == 3) {
            for (int n = 0; n < 3; ++n) read_fleet_record(f, cd.d, start, time, x, y);
          } else {
            std::string skip;
            f.next_line(skip);
            read_ow_wind_record(f, cd.d, start, time, x, y);
          }
        },
        FatalError)
        << k.name;
    EXPECT_NE(cd.screen().find(k.message), std::string::npos) << k.name << cd.screen();
    EXPECT_NE(cd.screen().find("bad.txt"), std::string::npos) << k.name;
  }
}

// ---- Wind grid and the stencil cache ----

struct GridCase {
  TempDir t;
  CapturedDiag cd;
  GridGeometry g = testing::uniform_grid(4, 3, 10.0);
  MetSettings s;
  MetContext x;
  GridCase() {
    met_default(s);
    x.grid = &g;
    x.flow_path = t.dir() + "/";
    s.wind_intpcoef_file = t.file(kWindCacheName);
  }
};

TEST(MetWindGrid, FromTheOceanweatherHeaderTheCardAndACoordinatesFile) {
  GridCase c;
  c.s.wind_file_format = 0;
  c.s.wind_file =
      c.t.write("a.win", "header\n" + ow_header(3, 4, 0.5, 0.5, 30.0, -80.0, 2014, 11, 14, 0, 0));
  met_wind_grid(c.s, c.x, c.cd.d);
  ASSERT_EQ(c.s.xwind.dim1(), 3);
  ASSERT_EQ(c.s.xwind.dim2(), 4);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) {
      EXPECT_DOUBLE_EQ(c.s.xwind(i, j), -80.0 + 0.5 * (j - 1));
      EXPECT_DOUBLE_EQ(c.s.ywind(i, j), 31.0 - 0.5 * (i - 1));
    }
  }
  EXPECT_DOUBLE_EQ(c.s.ywind(3, 4), 30.0);

  GridCase k;
  k.s.wind_file_format = 6;
  k.s.wind_grid_ni = 2;
  k.s.wind_grid_nj = 2;
  k.s.wind_grid_file_on = true;
  k.s.wind_grid_file = "xy.txt";  // completed with the control file's folder
  k.t.write("xy.txt", "0 0\n5 1\n-1 -9\n6 -8\n");
  k.s.wind_grid_output_on = true;
  met_wind_grid(k.s, k.x, k.cd.d);
  EXPECT_EQ(k.s.xwind(1, 2), 5.0);
  EXPECT_EQ(k.s.ywind(2, 1), -9.0);
  const std::string out = testing::read_file(k.t.file("wind_grid.xyz"));
  // x, y and the anemometer height.
  EXPECT_NE(out.find("6.000000000000000E+00  -8.000000000000000E+00   1.000000000000000E+01"),
            std::string::npos)
      << out;

  struct Bad {
    int ni;
    const char* grid_file;
    const char* message;
  };
  for (const Bad& b : {Bad{0, "", "Must specify wind grid size"},
                       Bad{2, "none.txt", "Could not find wind location/coordinate file:"}}) {
    GridCase e;
    e.s.wind_file_format = 6;
    e.s.wind_grid_ni = b.ni;
    e.s.wind_grid_nj = 2;
    e.s.wind_grid_file_on = *b.grid_file != '\0';
    e.s.wind_grid_file = b.grid_file;
    EXPECT_THROW(met_wind_grid(e.s, e.x, e.cd.d), FatalError);
    EXPECT_NE(e.cd.screen().find(b.message), std::string::npos) << e.cd.screen();
  }
}

// A uniform wind grid of 10 m over the cells of GridCase, offset by (ox, oy).
void card_grid(MetSettings& s, int ni, int nj, double ox, double oy) {
  s.wind_file_format = 6;
  s.wind_grid_ni = ni;
  s.wind_grid_nj = nj;
  s.wind_grid_x0 = -20.0 + ox;
  s.wind_grid_y0 = 50.0 + oy;
  s.wind_grid_dx = s.wind_grid_dy = 10.0;
}

TEST(MetWindGrid, GeographicAndOtherZoneGridsAreConvertedPointByPoint) {
  struct Case {
    const char* name;
    int system, zone, units;
    double x0, y0;          // the first node as given
    double want_x, want_y;  // in the flow grid's UTM zone 17 (central meridian 81 W)
  };
  const Case cases[] = {
      {"geographic", kSystemGeographic, 0, kUnitsDegrees, -81.0, 0.0, 500000.0, 0.0},
      {"same system and zone", kSystemUtm, 17, kUnitsMeters, 500000.0, 0.0, 500000.0, 0.0},
  };
  for (const Case& k : cases) {
    GridCase c;
    c.x.grid_proj = ProjRecord{kDatumNad83, kSystemUtm, 17, kUnitsMeters};
    c.x.latitude_average = 0.0;
    c.s.met_proj = ProjRecord{kDatumNad83, k.system, k.zone, k.units};
    card_grid(c.s, 2, 2, 0.0, 0.0);
    c.s.wind_grid_x0 = k.x0;
    c.s.wind_grid_y0 = k.y0;
    c.s.wind_grid_dx = c.s.wind_grid_dy = k.system == kSystemGeographic ? 0.01 : 1000.0;
    met_wind_grid(c.s, c.x, c.cd.d);
    EXPECT_NEAR(c.s.xwind(1, 1), k.want_x, 1e-3) << k.name;
    EXPECT_NEAR(c.s.ywind(1, 1), k.want_y, 1e-3) << k.name;
    // The next column lies east of the first.
    EXPECT_GT(c.s.xwind(1, 2), c.s.xwind(1, 1) + 900.0) << k.name;
  }
  // Only the zone differs: the points move into the flow grid's zone (81 W lies east of
  // zone 16's central meridian, 87 W).
  GridCase z;
  z.x.grid_proj = ProjRecord{kDatumNad83, kSystemUtm, 17, kUnitsMeters};
  z.x.latitude_average = 0.0;
  z.s.met_proj = ProjRecord{kDatumNad83, kSystemUtm, 16, kUnitsMeters};
  card_grid(z.s, 2, 2, 0.0, 0.0);
  GridCase g;  // the same point given in longitude and latitude
  g.x.grid_proj = z.x.grid_proj;
  g.x.latitude_average = 0.0;
  g.s.met_proj = ProjRecord{kDatumNad83, kSystemGeographic, 0, kUnitsDegrees};
  card_grid(g.s, 2, 2, 0.0, 0.0);
  {
    // The zone-16 coordinates of 80.9 W, 10 N, found through the geographic case itself.
    double px[1] = {-80.9}, py[1] = {10.0};
    proj_convert(z.cd.d, g.s.met_proj, z.s.met_proj, px, py, 0.0);
    z.s.wind_grid_x0 = px[0];
    z.s.wind_grid_y0 = py[0];
    g.s.wind_grid_x0 = -80.9;
    g.s.wind_grid_y0 = 10.0;
  }
  met_wind_grid(z.s, z.x, z.cd.d);
  met_wind_grid(g.s, g.x, g.cd.d);
  // Two series conversions apart: within centimetres.
  EXPECT_NEAR(z.s.xwind(1, 1), g.s.xwind(1, 1), 0.05);
  EXPECT_NEAR(z.s.ywind(1, 1), g.s.ywind(1, 1), 0.05);
  EXPECT_NEAR(g.s.xwind(1, 1), 500000.0 + 0.1 * 111320.0 * std::cos(10.0 * M_PI / 180.0) * 0.9996,
              200.0);
}

template <class T>
std::vector<T> record(std::ifstream& in) {
  int32_t head = 0, tail = 0;
  in.read(reinterpret_cast<char*>(&head), 4);
  std::vector<T> v(static_cast<size_t>(head) / sizeof(T));
  in.read(reinterpret_cast<char*>(v.data()), head);
  in.read(reinterpret_cast<char*>(&tail), 4);
  EXPECT_EQ(head, tail);
  return v;
}

TEST(MetWindCache, WrittenReadCheckedAndRebuilt) {
  GridCase c;
  card_grid(c.s, 8, 9, 0.0, 0.0);
  met_wind_grid(c.s, c.x, c.cd.d);
  met_intpcoef_wndfl(c.s, c.x, c.cd.d);
  EXPECT_NE(c.cd.screen().find(" Calculating wind-to-flow interpolation coefficients"),
            std::string::npos);
  EXPECT_NE(c.cd.screen().find(" Saving wind-to-flow interpolation coefficients"),
            std::string::npos);
  const WindStencil first = c.s.wind_stencil;
  // The file record by record: 4; the counts; per cell its corner and its four weights.
  {
    std::ifstream in(c.t.file(kWindCacheName), std::ios::binary);
    EXPECT_EQ(record<int32_t>(in), std::vector<int32_t>{4});
    EXPECT_EQ(record<int32_t>(in), (std::vector<int32_t>{c.g.ncells, c.g.ncellsD, 8, 9}));
    for (int k = 1; k <= c.g.ncellsD; ++k) {
      const auto ij = record<int32_t>(in);
      const auto w = record<float>(in);
      ASSERT_EQ(ij.size(), 2u);
      ASSERT_EQ(w.size(), 4u);
      EXPECT_EQ(ij[0], first.ij(1, k));
      EXPECT_EQ(ij[1], first.ij(2, k));
      for (int n = 0; n < 4; ++n) EXPECT_FLOAT_EQ(w[static_cast<size_t>(n)], first.wij(n + 1, k));
    }
    EXPECT_EQ(in.peek(), EOF);
  }
  // Cell 1 at (5, 5) lies at the centre of the wind grid's quadrilateral (5, 3).
  EXPECT_EQ(first.ij(1, 1), 5);
  EXPECT_EQ(first.ij(2, 1), 3);
  EXPECT_NEAR(first.wij(1, 1), 0.25, 1e-12);

  struct Run {
    const char* name;
    int nj;
    double ox;
    bool reads;
  };
  const Run runs[] = {
      {"same grids", 9, 0.0, true},
      {"other counts", 10, 0.0, false},
      {"moved, same counts", 10, 3.0, false},
      {"as before", 10, 3.0, true},
  };
  for (const Run& r : runs) {
    CapturedDiag cd;
    card_grid(c.s, 8, r.nj, r.ox, 0.0);
    c.s.wind_stencil = {};
    met_wind_grid(c.s, c.x, cd.d);
    met_intpcoef_wndfl(c.s, c.x, cd.d);
    const bool read = cd.screen().find(" Reading wind-to-flow") != std::string::npos;
    const bool calc = cd.screen().find(" Calculating wind-to-flow") != std::string::npos;
    EXPECT_EQ(read && !calc, r.reads) << r.name << cd.screen();
    // Whatever the source, the stencil is the one the grids give.
    const WindStencil fresh =
        interp_coef_wind2tel(cd.d, c.s.xwind, c.s.ywind, c.g.ncellsD, c.g.xglobal, c.g.yglobal);
    for (int k = 1; k <= c.g.ncellsD; ++k) {
      EXPECT_EQ(c.s.wind_stencil.ij(1, k), fresh.ij(1, k)) << r.name;
      EXPECT_EQ(c.s.wind_stencil.ij(2, k), fresh.ij(2, k)) << r.name;
      for (int n = 1; n <= 4; ++n) EXPECT_NEAR(c.s.wind_stencil.wij(n, k), fresh.wij(n, k), 1e-6);
    }
  }
  // A file of another layout is not taken.
  c.t.write(kWindCacheName, "not a cache");
  CapturedDiag cd;
  met_intpcoef_wndfl(c.s, c.x, cd.d);
  EXPECT_NE(cd.screen().find(" Calculating wind-to-flow"), std::string::npos);
}

// A cache of the right layout and counts whose weights are damaged: a weight that is not a
// number, or one that is merely wrong, must not reach the cells.
TEST(MetWindCache, DamagedWeightsAreRecomputed) {
  for (const float bad : {std::nanf(""), 0.3f}) {
    SCOPED_TRACE(bad);
    GridCase c;
    card_grid(c.s, 8, 9, 0.0, 0.0);
    met_wind_grid(c.s, c.x, c.cd.d);
    met_intpcoef_wndfl(c.s, c.x, c.cd.d);
    const WindStencil good = c.s.wind_stencil;
    // Cell 1's weights are the fourth record: after the marker, the counts and its corner.
    {
      std::fstream io(c.t.file(kWindCacheName), std::ios::in | std::ios::out | std::ios::binary);
      const std::streamoff weights = (4 + 4 + 4) + (4 + 16 + 4) + (4 + 8 + 4) + 4;
      io.seekp(weights);
      io.write(reinterpret_cast<const char*>(&bad), 4);
      ASSERT_TRUE(io.good());
    }
    WindStencil read;
    ASSERT_TRUE(
        met_wind_cache_read(c.t.file(kWindCacheName), c.g.ncells, c.g.ncellsD, 8, 9, read, c.cd.d));
    EXPECT_FALSE(wind_stencil_matches(read, c.s.xwind, c.s.ywind, c.g.xglobal, c.g.yglobal));
    CapturedDiag cd;
    c.s.wind_stencil = {};
    met_intpcoef_wndfl(c.s, c.x, cd.d);
    EXPECT_NE(cd.screen().find(" Calculating wind-to-flow"), std::string::npos) << cd.screen();
    for (int n = 1; n <= 4; ++n) EXPECT_DOUBLE_EQ(c.s.wind_stencil.wij(n, 1), good.wij(n, 1));
  }
}

}  // namespace
}  // namespace kav
