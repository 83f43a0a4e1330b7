// Stations, curves and their per-step values: the yearly station files, inverse-distance weights,
// the curve readers, the directions, the pressure head and the Lagrangian drag.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary/boundary.h"
#include "core/clock.h"
#include "core/fatal_error.h"
#include "kora/kora.h"
#include "met/met.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// A station file's record line: date, direction, speed and six unused values.
std::string station_record(int y, int mo, int d, int h, int mi, double dir, double speed) {
  return fmt::format("{} {} {} {} {} {} {} 0 0 0 0 0 0\n", y, mo, d, h, mi, dir, speed);
}

// Hourly records from first to last hour (inclusive) of one day.
std::string hours(int y, int mo, int d, int first, int last) {
  std::string t;
  for (int h = first; h <= last; ++h) t += station_record(y, mo, d, h, 0, 180.0, 5.0);
  return t;
}

const std::string kHeader = "station A1\nyyyy mm dd hh mi dir spd ...\n";

// Station files are found by name plus "h" plus year plus ".txt", so this window reads two files,
// one for each year. The record half an hour before the start shows that records are kept at their
// own minutes and are not snapped to the hour.
TEST(MetStationFile, WindowAcrossTheNewYear) {
  TempDir t;
  t.write("A1h2007.txt", kHeader + hours(2007, 12, 31, 0, 11) +
                             station_record(2007, 12, 31, 11, 30, 170.0, 4.0) +
                             hours(2007, 12, 31, 12, 23));
  t.write("A1h2008.txt",
          kHeader + hours(2008, 1, 1, 0, 23) + hours(2008, 1, 2, 0, 23) + hours(2008, 1, 3, 0, 5));
  CapturedDiag cd;
  // Times come back in hours from this start. The end is two days later, so the last record kept,
  // 13:00 on 2 January, sits at hour 49. The 11:00 record on the 31st sits at hour -1.
  const double start = cal2julian(2007, 12, 31, 12, 0, 0);
  const StationSeries s = met_station_file_read("A1", t.dir(), start, start + 2.0, cd.d);
  // From 11:00 on the 31st to 13:00 on 2 January: 13 + 1 + 24 + 14 records.
  ASSERT_EQ(s.count(), 52);
  // Series are indexed from 1, so times(1) is the earliest record kept.
  EXPECT_NEAR(s.times(1), -1.0, 1e-9);
  // The record half an hour before the start keeps its own time, not the start's.
  EXPECT_NEAR(s.times(2), -0.5, 1e-9);
  EXPECT_EQ(s.direction(2), 170.0);
  EXPECT_EQ(s.speed(2), 4.0);
  EXPECT_NEAR(s.times(3), 0.0, 1e-9);
  EXPECT_NEAR(s.times(s.count()), 49.0, 1e-9);
}

// Direction 999 and speed 99 mark records to drop. A speed of 99.5 is not one of the marks, so it
// is read as a real value.
TEST(MetStationFile, MissingRecordsAndBadFiles) {
  TempDir t;
  t.write("B2h2010.txt", kHeader + station_record(2010, 5, 1, 0, 0, 999.0, 5.0) +
                             station_record(2010, 5, 1, 1, 0, 90.0, 99.0) +
                             station_record(2010, 5, 1, 2, 0, 90.0, 99.5) +
                             station_record(2010, 5, 1, 3, 0, 90.0, 6.0));
  const double start = cal2julian(2010, 5, 1, 0, 0, 0);
  {
    CapturedDiag cd;
    // The path is given here with a trailing slash and without one in the test above. The reader
    // finds the file either way.
    const StationSeries s = met_station_file_read("B2", t.dir() + "/", start, start + 0.5, cd.d);
    // Of the four records, the ones at hours 0 (direction 999) and 1 (speed 99) are dropped. The
    // ones at hours 2 and 3 remain.
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.speed(1), 99.5);
    EXPECT_NEAR(s.times(2), 3.0, 1e-9);
  }
  struct Case {
    const char* name;
    std::string text;
    double start;
    const char* message;
  };
  // B2 keeps the file written above but asks for June, which holds no records. C3 has no file at
  // all. The others each write one faulty file.
  const Case cases[] = {
      {"B2", "", cal2julian(2010, 6, 1, 0, 0, 0), "No valid data found for Met Station:"},
      {"C3", "", start, "Could not find Met Station File:"},
      {"D4", kHeader + "2010 5 1 0\n", start, "fewer than 7 values"},
      {"E5", kHeader + "2010 5 x 0 0 90 5\n", start, "not an integer: x"},
      {"F6", kHeader + "2010 13 1 0 0 90 5\n", start, "invalid date"},
      {"G7",
       kHeader + station_record(2010, 5, 1, 2, 0, 90, 5) + station_record(2010, 5, 1, 1, 0, 90, 5),
       start, "Times do not increase in Met Station G7"},
  };
  for (const Case& k : cases) {
    // An empty text writes nothing, so C3 stays missing and B2 reuses the May file.
    if (!k.text.empty()) t.write(std::string(k.name) + "h2010.txt", k.text);
    CapturedDiag cd;
    // Each faulty input must throw FatalError and put its message on the captured screen.
    EXPECT_THROW(met_station_file_read(k.name, t.dir(), k.start, k.start + 0.5, cd.d), FatalError)
        << k.name;
    EXPECT_NE(cd.screen().find(k.message), std::string::npos) << k.name << cd.screen();
  }
}

// A set-up on a 4 by 3 grid of 10 m cells, started 2010-05-01 00:00 for 10 hours.
struct MetCase {
  TempDir t;
  CapturedDiag cd;
  GridGeometry g = testing::uniform_grid(4, 3, 10.0);
  MetSettings s;
  MetContext x;
  // met_default fills the settings first, so each test only sets the cards it needs before init.
  MetCase() {
    met_default(s);
    x.grid = &g;
    x.start_time_ref = cal2julian(2010, 5, 1, 0, 0, 0);
    x.simulation_duration = 10.0;
    // Tests write bare file names into the temporary directory, so relative input names are read
    // from this flow path.
    x.flow_path = t.dir() + "/";
  }
  // Call this only after the test has filled s and x, because met_init reads both.
  void init() { met_init(s, x, cd.d); }
  // Returns the screen text when init throws FatalError, and an empty string otherwise. A test
  // that expects a message then fails, since find on an empty string gives npos.
  std::string fatal() {
    try {
      init();
    } catch (const FatalError&) {
      return cd.screen();
    }
    return {};
  }
};

// The header carries the pair count, and one "x y" line follows for each pair.
std::string input_xys(const std::vector<std::pair<double, double>>& pts) {
  std::string t = fmt::format("XYS 1 {} curve\n", pts.size());
  for (auto [x, y] : pts) t += fmt::format("{} {}\n", x, y);
  return t;
}

// Directions are where the wind comes from. Direction 0 gives -10 along y and direction 90 gives
// -10 along x. A grid turned by 90 degrees makes direction 0 give what direction 90 gives on an
// unturned grid.
TEST(MetCurves, DirectionsGiveGridComponents) {
  struct Case {
    double dir, angle, ux, uy;
  };
  const Case cases[] = {
      {0, 0, 0, -10}, {90, 0, -10, 0}, {180, 0, 0, 10}, {270, 0, 10, 0}, {0, 90, -10, 0}};
  for (const Case& k : cases) {
    MetCase c;
    // A one-point curve holds its single value for the whole run.
    c.t.write("ws.xys", input_xys({{0, 10}}));
    c.t.write("wd.xys", input_xys({{0, k.dir}}));
    c.s.wind_curve_on = true;
    c.s.wind_file = "ws.xys";
    c.s.wind_path = "wd.xys";
    c.x.grid_angle = k.angle;
    c.init();
    // Up to the round-off of the degree factor of the conversion (0.0174533).
    EXPECT_NEAR(c.s.wndx_const, k.ux, 1e-4) << k.dir;
    EXPECT_NEAR(c.s.wndy_const, k.uy, 1e-4) << k.dir;
  }
}

TEST(MetCurves, ValuesInTimeStressAndProfile) {
  MetCase c;
  c.t.write("ws.xys", input_xys({{1, 10}, {3, 20}}));
  c.t.write("wd.xys", input_xys({{1, 270}, {3, 270}}));
  c.s.wind_curve_on = true;
  c.s.wind_file = "ws.xys";
  c.s.wind_path = "wd.xys";
  // init already evaluates the curves at the start, hour 0, which is before the first point at
  // hour 1.
  c.init();
  EXPECT_EQ(c.s.wind_curve_count, 2);
  EXPECT_NEAR(c.s.wndx_const, 10.0, 1e-5);  // before the first time: the first value
  // Halfway between the points at hours 1 and 3, the speed interpolates linearly: (10 + 20) / 2 =
  // 15.
  wind_curve_eval(c.s, 2.0, 0.5);
  EXPECT_NEAR(c.s.wndx_const, 15.0, 1e-5);
  wind_curve_eval(c.s, 9.0, 1.0);
  EXPECT_NEAR(c.s.wndx_const, 20.0, 1e-5);  // after the last: the last
  wind_curve_eval(c.s, 1.0, 0.5);
  // The stress is scaled by the second argument while wndx above is not: at 10 m/s and 0.5 the
  // stress is speed × 0.5 × 0.0012 × speed × 0.0016146. It is zero along y because a wind from 270
  // has no y part.
  EXPECT_NEAR(c.s.tauwindx_const, 10 * 0.5 * 0.0012 * 10 * 0.0016146, 1e-4 * 9.6876e-5);
  EXPECT_NEAR(c.s.tauwindy_const, 0.0, 1e-9);
  // The anemometer height scales the wind to 10 m; height 0 counts as 0.01 m.
  MetCase h;
  h.t.write("ws.xys", input_xys({{0, 1}}));
  h.t.write("wd.xys", input_xys({{0, 270}}));
  h.s.wind_curve_on = true;
  h.s.wind_file = "ws.xys";
  h.s.wind_path = "wd.xys";
  h.s.anemometer_height = 0.0;
  h.s.wind_factor = 2.0;
  h.init();
  // Height 0 becomes 0.01 m, so the factor is (10 / 0.01)^(1/7) = 1000^(1/7), about 2.683. With
  // wind factor 2 and speed 1, wndx is about 5.37.
  EXPECT_NEAR(h.s.wndx_const, 2.0 * std::pow(1000.0, 1.0 / 7.0), 1e-4);
}

// What met_init allocates: nothing without wind or pressure input, whatever the profile cards
// say; the Lagrangian drag alone for a curve in that frame (a curve's wind is one number).
TEST(MetInit, AllocatesOnlyWhatItsInputsNeed) {
  {
    MetCase c;
    // A non-default height and factor alone, with no wind or pressure input on, must not allocate
    // anything.
    c.s.anemometer_height = 20.0;
    c.s.wind_factor = 1.5;
    c.init();
    EXPECT_FALSE(met_wind_on(c.s));
    for (const Array1<double>* a : {&c.s.wndx, &c.s.wndy, &c.s.tauwindx, &c.s.tauwindy,
                                    &c.s.met_cell_aux, &c.s.lag_x, &c.s.pressatm})
      EXPECT_TRUE(a->empty());
    EXPECT_EQ(c.s.wind_curve_count, 0);
    EXPECT_EQ(c.s.pressure_curve_count, 0);
  }
  {
    MetCase c;
    c.t.write("ws.xys", input_xys({{0, 10}, {5, 10}}));
    c.t.write("wd.xys", input_xys({{0, 90}, {5, 90}}));
    c.s.wind_curve_on = true;
    c.s.wind_file = "ws.xys";
    c.s.wind_path = "wd.xys";
    // For a curve in the relative-velocity frame only met_cell_aux is sized, to ncellsD with 0.001
    // in every cell. The wind itself stays in the constants, so the per-cell wind and stress
    // arrays stay empty.
    c.s.wind_relative_velocity = true;
    c.init();
    ASSERT_EQ(c.s.met_cell_aux.size(), c.g.ncellsD);
    for (int i = 1; i <= c.g.ncellsD; ++i) EXPECT_EQ(c.s.met_cell_aux(i), 0.001);
    for (const Array1<double>* a : {&c.s.wndx, &c.s.wndy, &c.s.tauwindx, &c.s.tauwindy})
      EXPECT_TRUE(a->empty());
  }
}

TEST(MetCurves, AStationNamesItsYearlyFilesWithOrWithoutTxt) {
  // The station name with or without ".txt" must both lead to the yearly file A1h2010.txt in
  // wind_path.
  for (const char* name : {"A1.txt", "A1"}) {
    MetCase c;
    c.t.write("A1h2010.txt", kHeader + station_record(2010, 5, 1, 0, 0, 90.0, 8.0) +
                                 station_record(2010, 5, 1, 4, 0, 90.0, 4.0));
    c.s.wind_curve_on = true;
    c.s.wind_file = name;
    c.s.wind_path = c.t.dir();
    c.init();
    ASSERT_EQ(c.s.wind_curve_count, 2) << name;
    EXPECT_NEAR(c.s.wind_curve_time(2), 4.0, 1e-9);
    // At hour 2, midway between 8 and 4 m/s, the speed is 6. From 90 degrees that is -6 along x.
    wind_curve_eval(c.s, 2.0, 1.0);
    EXPECT_NEAR(c.s.wndx_const, -6.0, 1e-4) << name;
  }
}

TEST(MetCurves, ModelDataFileGroup) {
  MetCase c;
  const std::string file = c.t.file("met.h5");
  kr_status st = 0;
  kora_id fid = -1, grp = -1;
  // The kr_ calls return 0 or more on success, and st carries their status.
  ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  ASSERT_EQ(kr_create_generic_group(fid, "Wind/Curve", grp, st), 0);
  const double times[] = {0.0, 2.0}, speed[] = {10.0, 20.0}, dir[] = {270.0, 270.0};
  ASSERT_GE(kr_write_property_float(grp, "Times", 2, times, -1, st), 0);
  ASSERT_GE(kr_write_property_float(grp, "Magnitude", 2, speed, -1, st), 0);
  ASSERT_GE(kr_write_property_float(grp, "Direction", 2, dir, -1, st), 0);
  ASSERT_EQ(kr_close_file(fid, st), 0);
  c.s.wind_curve_on = true;
  c.s.wind_file = file;
  // For a model data file, wind_path names the group that holds the Times, Magnitude and Direction
  // properties.
  c.s.wind_path = "Wind/Curve";
  c.init();
  ASSERT_EQ(c.s.wind_curve_count, 2);
  // Hour 1 is midway between hour 0 (10) and hour 2 (20), so a wind from 270 gives +15 along x.
  wind_curve_eval(c.s, 1.0, 1.0);
  EXPECT_NEAR(c.s.wndx_const, 15.0, 1e-4);
}

TEST(MetCurves, TsdTimesFromTheReferenceDate) {
  MetCase c;
  // The reference date is one day after the run start, so 3600 s becomes hour 25. Speed and
  // direction come from the same file, so wind_path is left unset.
  c.t.write("w.tsd",
            "TIME_SERIES\n\"wind\" \"A\" 3 2 \"05/02/2010 00:00:00\"\n3600 10 90\n7200 12 90\n");
  c.s.wind_curve_on = true;
  c.s.wind_file = "w.tsd";
  c.init();
  ASSERT_EQ(c.s.wind_curve_count, 2);
  EXPECT_NEAR(c.s.wind_curve_time(1), 25.0, 1e-9);
  // The second record, 12 m/s from 90 degrees, gives -12 along x.
  EXPECT_NEAR(c.s.wind_curve_u(2), -12.0, 1e-5);
}

TEST(MetCurves, FaultyInputsStop) {
  struct Case {
    const char* what;
    const char* message;
  };
  const Case cases[] = {
      {"lengths", "Time series length in wind speed and direction"},
      {"unknown", "No wind records found in the wind curve: w.dat"},
      {"pressure_h5", "Invalid file format for pressure curve"},
      {"pressure_missing", "Could not find atmospheric pressure curve file:"},
      {"gridded", "Could not find wind/pressure file:"},
      {"station_extension", "No valid data found for Met Station:"},
  };
  for (const Case& k : cases) {
    MetCase c;
    const std::string w = k.what;
    // The speed curve gets ten points and the direction curve eleven, so the "lengths" case
    // mismatches.
    std::vector<std::pair<double, double>> ten, eleven;
    for (int i = 0; i < 10; ++i) ten.push_back({i, 5});
    eleven = ten;
    eleven.push_back({10, 5});
    c.t.write("ws.xys", input_xys(ten));
    c.t.write("wd.xys", input_xys(eleven));
    // Every file is written in every case, and each case picks which ones its cards point at. The
    // empty p.h5 is there to be an unreadable pressure file.
    c.t.write("w.dat", "1 2 3\n");
    c.t.write("p.h5", "");
    if (w == "lengths") {
      c.s.wind_curve_on = true;
      c.s.wind_file = "ws.xys";
      c.s.wind_path = "wd.xys";
    } else if (w == "unknown") {
      c.s.wind_curve_on = true;
      c.s.wind_file = "w.dat";
    } else if (w == "pressure_h5") {
      c.s.pressure_curve_on = true;
      c.s.pressure_file = "p.h5";
    } else if (w == "pressure_missing") {
      c.s.pressure_curve_on = true;
      c.s.pressure_file = "none.xys";
    } else if (w == "gridded") {
      c.s.wind_file_on = true;
      c.s.wind_file = "storm.win";
    } else {
      c.s.met_station_on = true;
      // A station file with an extension other than ".txt" ends with "No valid data found".
      MetStation& st = c.s.stations.emplace_back();
      st.name = "S";
      st.file = "w.dat";
    }
    EXPECT_NE(c.fatal().find(k.message), std::string::npos) << w << c.cd.screen();
  }
}

TEST(MetPressure, InverseBarometerHeadOnTheBoundaryLevels) {
  MetCase c;
  c.t.write("p.xys", input_xys({{0, 100325}, {10, 100325}}));
  c.s.pressure_curve_on = true;
  c.s.pressure_file = "p.xys";
  c.x.grav = 9.81;
  c.x.rhow = 1025.0;
  c.init();
  // For this head, the default ambient pressure must stand 1000 Pa above the curve's 100325. The
  // head is then 1000 / (1025 × 9.81) = 0.0994 m.
  EXPECT_NEAR(c.s.pressure_head, 1000.0 / (1025.0 * 9.81), 1e-12);
  EXPECT_NEAR(c.s.pressure_head, 0.0994, 1e-4);
  // The last argument of a call scales the head, so 0.5 halves it.
  EXPECT_NEAR(pres_curve_eval(c.s, 1.0, 0.5, 9.81, 1025.0), 0.5 * 0.0994, 1e-4);
  c.s.ambient_atm_pressure = 99325.0;
  // With the ambient pressure 1000 Pa below the curve, the head changes sign.
  EXPECT_NEAR(pres_curve_eval(c.s, 1.0, 1.0, 9.81, 1025.0), -0.0994, 1e-4);

  // The head is added to the levels the boundaries set for the step, so it never accumulates.
  Boundaries b;
  HStr& h = b.h_str.emplace_back();
  // The water-level boundary has two cells at 0.5. The tidal boundary sets no level of its own
  // here, so its cell shows the head alone.
  h.nbcells = 2;
  h.wseconst = 0.5;
  TidStr& td = b.tid_str.emplace_back();
  td.nbcells = 1;
  // Three steps check that bound_eval resets the levels each step. Without that, the head would
  // build up to 0.5 + 0.0994 × step.
  for (int step = 1; step <= 3; ++step) {
    bound_eval(b, step, 1.0, Array1<double>(4, 1.0));
    bound_add_wse_head(b, 0.0994);
    EXPECT_NEAR(b.h_str[0].wsecell(1), 0.5994, 1e-12);
    EXPECT_NEAR(b.h_str[0].wsecell(2), 0.5994, 1e-12);
    EXPECT_NEAR(b.tid_str[0].wsecell(1), 0.0994, 1e-12);
  }
}

TEST(MetStations, WeightsAndCellWinds) {
  MetCase c;
  c.t.write("s1.xys", input_xys({{0, 10}, {10, 10}}));
  c.t.write("d1.xys", input_xys({{0, 270}, {10, 270}}));
  c.t.write("s2.xys", input_xys({{0, 4}, {10, 4}}));
  c.t.write("d2.xys", input_xys({{0, 90}, {10, 90}}));
  c.s.met_station_on = true;
  // Cells are 10 m wide: cell 1's centre is (5, 5), cell 2's (15, 5).
  MetStation& a = c.s.stations.emplace_back();
  a.name = "west";
  a.file = "s1.xys";
  a.path = "d1.xys";
  // The west station sits on cell 1's centre and the east one on cell 3's centre at (25, 5). Cell
  // 2 is 10 m from each.
  a.x = 5.0;
  a.y = 5.0;
  MetStation& b = c.s.stations.emplace_back();
  b.name = "east";
  b.file = "s2.xys";
  b.path = "d2.xys";
  b.x = 25.0;
  b.y = 5.0;
  // The ramp of 0.5 scales every cell wind that init computes.
  c.x.ramp = 0.5;
  c.init();
  const int ncells = c.g.ncells;
  for (int i = 1; i <= ncells; ++i) {
    EXPECT_NEAR(c.s.met_station_weight(i, 1) + c.s.met_station_weight(i, 2), 1.0, 1e-12);
  }
  // A cell centre on a station takes its wind alone; equal distances share equally.
  EXPECT_EQ(c.s.met_station_weight(1, 1), 1.0);
  EXPECT_EQ(c.s.met_station_weight(1, 2), 0.0);
  EXPECT_NEAR(c.s.met_station_weight(2, 1), 0.5, 1e-12);
  EXPECT_NEAR(c.s.wndx(1), 10.0 * 0.5, 1e-5);
  // West gives +10 (from 270) and east gives -4 (from 90). The equal weights give 3, and the ramp
  // makes that 1.5.
  EXPECT_NEAR(c.s.wndx(2), 0.5 * (10.0 - 4.0) * 0.5, 1e-5);
  const double w = 5.0;
  // The stress uses the ramped speed of 5 m/s in cell 1.
  EXPECT_NEAR(c.s.tauwindx(1), 0.0012 * w * met_drag_coef(w) * w, 1e-9);
  // The dummy cells are not written.
  for (int i = ncells + 1; i <= c.g.ncellsD; ++i) EXPECT_EQ(c.s.wndx(i), 0.0);
  // One station: every weight is 1 and every cell gets its wind times the ramp.
  MetCase one;
  one.t.write("s1.xys", input_xys({{0, 10}, {10, 10}}));
  one.t.write("d1.xys", input_xys({{0, 180}, {10, 180}}));
  one.s.met_station_on = true;
  MetStation& st = one.s.stations.emplace_back();
  st.name = "only";
  st.file = "s1.xys";
  st.path = "d1.xys";
  // The lone station lies far outside the grid, so distance cannot matter for its weights.
  st.x = 1000.0;
  st.y = 1000.0;
  one.init();
  // A wind from 180 gives +y, and 10 × 0.25 = 2.5 in every cell.
  metsta_eval(one.s, one.g.ncells, 5.0, 0.25);
  for (int i = 1; i <= one.g.ncells; ++i) {
    EXPECT_EQ(one.s.met_station_weight(i, 1), 1.0);
    EXPECT_NEAR(one.s.wndy(i), 2.5, 1e-5);
  }
}

TEST(MetStations, GeographicPositionsAreConvertedToTheGridsProjection) {
  MetCase c;
  c.t.write("s.xys", input_xys({{0, 5}}));
  c.t.write("d.xys", input_xys({{0, 90}}));
  c.s.met_station_on = true;
  // met_proj describes how the station positions are given, and grid_proj is the system they are
  // converted into.
  c.s.met_proj.horiz_system = kSystemGeographic;
  c.s.met_proj.horiz_units = kUnitsDegrees;
  MetStation& a = c.s.stations.emplace_back();
  a.name = "geo";
  a.file = "s.xys";
  a.path = "d.xys";
  a.x = 1.0;  // COORDINATES, replaced by the converted position
  a.y = 2.0;
  a.latitude = 30.0;
  a.longitude = -93.0;  // the central meridian of UTM zone 15
  c.x.grid_proj.horiz_datum = kDatumNad83;
  c.x.grid_proj.horiz_system = kSystemUtm;
  c.x.grid_proj.zone = 15;
  c.x.grid_proj.horiz_units = kUnitsMeters;
  c.init();
  // On the central meridian x is the false easting and y is 0.9996 times the meridian arc to
  // 30 N on the GRS80 ellipsoid (3320113.398 m, by quadrature of the arc's integral).
  EXPECT_NEAR(c.s.stations[0].x, 500000.0, 1e-3);
  EXPECT_NEAR(c.s.stations[0].y, 0.9996 * 3320113.398, 0.01);
}

TEST(MetStations, TimeSmoothingAndMissingValues) {
  MetCase c;
  c.t.write("s.xys", input_xys({{0, 0}, {1, 0}, {2, 9}, {3, 0}, {4, -99}}));
  c.t.write("d.xys", input_xys({{0, 270}, {1, 270}, {2, 270}, {3, 270}, {4, 270}}));
  c.s.met_station_on = true;
  MetStation& a = c.s.stations.emplace_back();
  a.name = "s";
  a.file = "s.xys";
  a.path = "d.xys";
  // The station sits far from the grid, so only its time series matters here.
  a.x = a.y = 1e4;
  a.smooth_iter = 1;
  a.smooth_width = 3;
  c.init();
  const MetStation& st = c.s.stations[0];
  // Records 2, 3 and 4 hold 0, 9 and 0. One pass over three records gives 9 / 3 = 3 at the spike.
  // From 270 degrees that value is positive along x.
  EXPECT_NEAR(st.wind_x(3), 3.0, 1e-5);  // the spike spread over three records
  EXPECT_NEAR(st.wind_x(5), 0.0, 1e-5);  // a missing speed counts as calm
}

TEST(MetLagrangian, DragFollowsTheRelativeWind) {
  MetSettings s;
  met_default(s);
  s.wind_curve_on = true;
  s.wind_relative_velocity = true;
  s.wndx_const = 10.0;
  const int n = 3;
  // Arrays are sized by hand as met_init would size them for a curve in this frame, so the update
  // can run without init.
  s.met_cell_aux.resize(n, 0.001);
  s.lag_x.resize(n);
  s.lag_y.resize(n);
  s.lag_imp.resize(n);
  FlowForcing fo;
  // The forcing must be set up and its momentum terms turned on before the update writes into
  // them.
  forcing_init(fo, n);
  forcing_momentum_on(fo, n);
  Array1<double> u(n, 0.0), v(n, 0.0);
  u(2) = 10.0;  // water moving with the wind
  for (int pass = 1; pass <= 3; ++pass) {
    // Cell 1 is at rest and feels the full 10 m/s. Cell 2 moves with the wind, so its relative
    // wind and its drag are zero.
    wind_lagrangian_update(s, u, v, nullptr, nullptr, n, 1.0, fo);
    // Each pass replaces the previous one's drag instead of adding to it.
    EXPECT_NEAR(fo.mom_imp(1), 0.0012 * 10 * met_drag_coef(10), 1e-12);
    EXPECT_NEAR(fo.mom_x(1), 10 * 0.0012 * 10 * met_drag_coef(10), 1e-12);
    EXPECT_EQ(fo.mom_imp(2), 0.0);
    EXPECT_EQ(fo.mom_x(2), 0.0);
  }
  // A ramp of 0 gives no drag at all.
  wind_lagrangian_update(s, u, v, nullptr, nullptr, n, 0.0, fo);
  EXPECT_EQ(fo.mom_imp(1), 0.0);
}

}  // namespace
}  // namespace kav
