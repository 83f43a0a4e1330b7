// Blended Sea Winds: the daily big-endian files and the record of the slot a time reaches, their
// damage refused by name, the global grid, and the records in time on the cells.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "flow/flow_case.h"
#include "met/met.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

void put_be(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xffu));
}

// One unformatted sequential record in big-endian order: length, values, length.
std::string be_record(const std::vector<float>& v) {
  std::string r;
  put_be(r, static_cast<uint32_t>(v.size() * 4));
  for (float f : v) {
    uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    put_be(r, b);
  }
  put_be(r, static_cast<uint32_t>(v.size() * 4));
  return r;
}

// The value of point k (longitude fastest) of the x (c = 0) or y (c = 1) block of pair p on day
// `day` (1, 2, ...).
float bsw_value(int day, int p, int c, int k) {
  return static_cast<float>((c == 0 ? 1 : -1) * (1000 * day + 100 * (p + 1) + k));
}

// A daily file of `pairs` pairs on nlat by nlon points.
std::string bsw_day(int day, int pairs, int nlat, int nlon) {
  std::string t;
  for (int p = 0; p < pairs; ++p) {
    for (int c = 0; c < 2; ++c) {
      std::vector<float> v(static_cast<size_t>(nlat * nlon));
      for (int k = 0; k < nlat * nlon; ++k) v[static_cast<size_t>(k)] = bsw_value(day, p, c, k);
      t += be_record(v);
    }
  }
  return t;
}

constexpr int kLat = 3, kLon = 4;

TEST(MetBsw, TheRecordOfTheSlotATimeReaches) {
  TempDir t;
  const double start = cal2julian(2014, 11, 14, 0, 0, 0);
  const std::string prefix = t.dir() + "/bsw_";
  t.write("bsw_20141114", bsw_day(1, 4, kLat, kLon));
  t.write("bsw_20141115", bsw_day(2, 4, kLat, kLon));
  EXPECT_EQ(bsw_file_name(prefix, start + 1.25), prefix + "20141115");
  struct Case {
    double time;  // h since the start
    int day, pair;
  };
  // A slot at or after the hour is reached; an hour after the last slot takes the last.
  for (const Case& k : {Case{0.0, 1, 0}, Case{5.0, 1, 1}, Case{6.0, 1, 1}, Case{12.5, 1, 3},
                        Case{18.0, 1, 3}, Case{20.0, 1, 3}, Case{24.0, 2, 0}, Case{30.0, 2, 1}}) {
    CapturedDiag cd;
    Array2<double> x(kLat, kLon, 0.0), y(kLat, kLon, 0.0);
    ASSERT_EQ(read_bsw_record(prefix, start, k.time, x, y, cd.d), 0) << k.time;
    // Row i is latitude i from the north, column j longitude j from 0 east.
    for (int i = 1; i <= kLat; ++i) {
      for (int j = 1; j <= kLon; ++j) {
        const int idx = (j - 1) + kLon * (i - 1);
        EXPECT_EQ(x(i, j), bsw_value(k.day, k.pair, 0, idx)) << k.time;
        EXPECT_EQ(y(i, j), bsw_value(k.day, k.pair, 1, idx)) << k.time;
      }
    }
    const std::string name = prefix + (k.day == 1 ? "20141114" : "20141115");
    EXPECT_NE(cd.screen().find(" Reading Blended Sea Winds File: " + name), std::string::npos)
        << cd.screen();
  }
  // No file for the day: the series has ended.
  CapturedDiag cd;
  Array2<double> x(kLat, kLon, 7.0), y(kLat, kLon, 7.0);
  EXPECT_EQ(read_bsw_record(prefix, start, 48.0, x, y, cd.d), -1);
  EXPECT_NE(cd.screen().find("End of Blended Sea Winds Files Reached"), std::string::npos);
  EXPECT_NE(cd.screen().find(prefix + "20141116"), std::string::npos);
  EXPECT_EQ(x(1, 1), 7.0);
}

TEST(MetBsw, DamagedFilesStopNamingTheFileAndTheRecord) {
  const std::string good = bsw_day(1, 4, kLat, kLon);
  const size_t rec = static_cast<size_t>(kLat * kLon * 4 + 8);  // bytes of one record
  struct Case {
    const char* name;
    std::string data;
    double time;
    std::vector<std::string> words;
  };
  std::string lead = good;
  lead[2 * rec + 3] = 7;  // the length before record 3
  std::string tail = good;
  tail[2 * rec - 1] = 9;  // the length after record 2
  const Case cases[] = {
      {"length before", lead, 6.0, {"Record: 3 (the x block of 06 h)", "Length before it"}},
      {"length after", tail, 0.0, {"Record: 2 (the y block of 00 h)", "Length after it"}},
      {"cut within", good.substr(0, 3 * rec + 10), 6.0, {"ends within record 4"}},
      {"fewer pairs", bsw_day(1, 2, kLat, kLon), 18.0, {"ends within record 5"}},
      {"empty", "", 0.0, {"ends within record 1"}},
  };
  for (const Case& k : cases) {
    TempDir t;
    const std::string prefix = t.dir() + "/w";
    t.write("w20141114", k.data);
    CapturedDiag cd;
    Array2<double> x(kLat, kLon, 0.0), y(kLat, kLon, 0.0);
    EXPECT_THROW(read_bsw_record(prefix, cal2julian(2014, 11, 14, 0, 0, 0), k.time, x, y, cd.d),
                 FatalError)
        << k.name;
    EXPECT_NE(cd.screen().find(prefix + "20141114"), std::string::npos) << k.name << cd.screen();
    for (const std::string& w : k.words)
      EXPECT_NE(cd.screen().find(w), std::string::npos) << k.name << cd.screen();
  }
}

TEST(MetBsw, TheGlobalGridRunsFromTheNorthAndFromZeroEast) {
  TempDir t;
  CapturedDiag cd;
  GridGeometry g;
  MetSettings s;
  met_default(s);
  s.wind_file_format = 1;
  MetContext x;
  x.grid = &g;
  x.flow_path = t.dir() + "/";
  met_wind_grid(s, x, cd.d);
  ASSERT_EQ(s.xwind.dim1(), 719);
  ASSERT_EQ(s.xwind.dim2(), 1440);
  EXPECT_EQ(s.wind_grid_ni, 719);
  EXPECT_EQ(s.wind_grid_nj, 1440);
  struct Point {
    int i, j;
    double lon, lat;
  };
  for (const Point& p :
       {Point{1, 1, 0.0, 89.75}, Point{1, 1440, 359.75, 89.75}, Point{360, 721, 180.0, 0.0},
        Point{719, 1, 0.0, -89.75}, Point{719, 1440, 359.75, -89.75}}) {
    EXPECT_DOUBLE_EQ(s.xwind(p.i, p.j), p.lon) << p.i << " " << p.j;
    EXPECT_DOUBLE_EQ(s.ywind(p.i, p.j), p.lat) << p.i << " " << p.j;
  }
}

// The records on the cells: each at its slot's time, the two last read bracketing the model time,
// the newer day's file taken up at midnight, and the last record kept when the days run out. The
// wind grid of a single file stands in for the global grid, whose files are large.
TEST(MetBsw, RecordsInTimeOnTheCells) {
  test::FlowCase c;
  const int ni = 8, nj = 9;  // a wind grid of 100 m over 4 by 3 cells, with a margin
  std::string single;
  for (int k = 0; k < ni * nj; ++k) single += "1 1 101325\n";
  c.write("case.cart", test::cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 5.0; }));
  c.write("wp.txt", single);
  c.setup(fmt::format(
      "GRID_FILE case.cart\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n"
      "HYDRO_TIMESTEP 1800 sec\nSIMULATION_DURATION 100 hrs\nRAMP_DURATION 0 days\n"
      "STARTING_DATE_TIME 2014-11-14 00:00:00\nWIND_PRESSURE_SINGLE_FILE wp.txt\n"
      "WIND_PRESSURE_GRID_PARAM {} {} 500 -200 100 100\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
      ni, nj));
  // Uniform records: every point of pair p of day n holds (n + p / 10, -(n + p / 10)).
  auto day_file = [&](int n) {
    std::string t;
    for (int p = 0; p < 4; ++p)
      for (int s = 1; s >= -1; s -= 2)
        t += be_record(std::vector<float>(static_cast<size_t>(ni * nj),
                                          static_cast<float>(s * (n + 0.125 * p))));
    return t;
  };
  c.write("bsw14_20141114", day_file(1));
  c.write("bsw14_20141115", day_file(2));
  MetSettings& s = c.m.met;
  s.wind_file_format = 1;
  s.wind_file = c.file("bsw14_");
  s.wind_time1 = s.wind_time2 = -1.0;
  s.wind_ended = false;
  s.pressure_file_on = false;
  struct Expect {
    double t, t1, t2, wind;
  };
  const double q = 0.125;
  for (const Expect& e :
       {Expect{0.0, 0.0, 6.0, 1.0}, Expect{3.0, 0.0, 6.0, 1.0 + q / 2},
        Expect{6.0, 6.0, 12.0, 1.0 + q}, Expect{21.0, 18.0, 24.0, (1.0 + 3 * q + 2.0) / 2},
        Expect{24.0, 24.0, 30.0, 2.0}, Expect{45.0, 36.0, 42.0, 2.0 + 3 * q},
        Expect{60.0, 36.0, 42.0, 2.0 + 3 * q}}) {
    windpresfield_eval(s, {e.t, 1.0, &c.m.grid, 0.0, &c.m.flow.iwet, nullptr}, c.d);
    EXPECT_DOUBLE_EQ(s.wind_time1, e.t1) << e.t;
    EXPECT_DOUBLE_EQ(s.wind_time2, e.t2) << e.t;
    for (int i = 1; i <= c.m.grid.ncells; ++i) {
      EXPECT_NEAR(s.wndx(i), e.wind, 1e-12) << e.t;
      EXPECT_NEAR(s.wndy(i), -e.wind, 1e-12) << e.t;
    }
  }
  EXPECT_NE(c.screen().find("End of Blended Sea Winds Files Reached"), std::string::npos);
}

}  // namespace
}  // namespace kav
