// Meteorological cards and blocks, the drag and profile formulas, and the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/fatal_error.h"
#include "core/text_utils.h"
#include "met/met.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Reads a control file's cards through met_cards; cards it does not take are listed.
struct MetRun {
  // Holds the written control file for the run's lifetime; the wind-curve block test later asks it
  // for that file's path to find the directory the block is expected to store.
  TempDir t;
  // Collects everything met_cards writes, so tests can search the screen text for warnings such as
  // the unread precipitation curves.
  CapturedDiag cd;
  MetSettings s;
  // Each card name met_cards declines, followed by ";". A name longer than a card keeps is listed
  // as kept, for example "ATM_PRESSURE_SPATIAL_SMOOTHING_ITERAT;" of 37 letters.
  std::string not_taken;

  // met_default runs first, so every field no card touches holds its default. met_cards also gets
  // the ControlFile, so a block card reads its inner lines itself. The block tests still find
  // not_taken empty after an unknown card inside a block, so those inner lines never reach this
  // loop.
  explicit MetRun(const std::string& text) {
    met_default(s);
    // The control file is written under the temporary directory, and its returned path is what
    // ControlFile opens.
    ControlFile cf(cd.d, t.write("case.kvcards", text));
    Card c;
    while (cf.next_card(c)) {
      // A false return marks a card met_cards did not take; its name is recorded and reading goes
      // on with the next card.
      if (!met_cards(s, cd.d, c, cf)) not_taken += c.name + ";";
    }
  }
};

// The fatal message of a control file's cards, empty when they read without one.
std::string fatal_of(const std::string& text) {
  TempDir t;
  CapturedDiag cd;
  MetSettings s;
  met_default(s);
  // ControlFile is built inside the try, so a fatal raised while opening the file is caught here
  // as well as one raised by a card.
  try {
    ControlFile cf(cd.d, t.write("case.kvcards", text));
    Card c;
    while (cf.next_card(c)) met_cards(s, cd.d, c, cf);
  } catch (const FatalError&) {
    // The screen text holds the fatal message, which the caller searches for the expected words.
    return cd.screen();
  }
  // An empty result makes the caller's find fail, so a card text that reads without a fatal fails
  // its case.
  return {};
}

// With no cards every forcing stays off. The drag coefficient default of 0.4 is the base that
// WIND_DRAG_SCALE_FACTOR multiplies: 2 gives 0.8 in the next test.
TEST(MetCards, DefaultsLeaveEverythingOff) {
  MetRun r("");
  EXPECT_FALSE(r.s.wind_curve_on || r.s.met_station_on || r.s.wind_file_on ||
               r.s.pressure_file_on || r.s.pressure_curve_on || r.s.precip_evap_on);
  EXPECT_EQ(r.s.wind_drag_coefficient, 0.4);
  EXPECT_EQ(r.s.ambient_atm_pressure, 101325.0);
  EXPECT_EQ(r.s.pressure_smoothing_iterations, 5);
  EXPECT_EQ(r.s.wind_grid_output_file, "wind_grid.xyz");
  EXPECT_EQ(r.s.met_proj.horiz_system, kSystemLocal);
}

// The pointer to a double member lets one table check many different fields of MetSettings.
struct ValueCase {
  const char* cards;
  double MetSettings::*field;
  double want;
};

TEST(MetCards, RealValuesWithTheirUnitsAndSynonyms) {
  // Bare values take each card's default unit. AMBIENT_ATM_PRESSURE 1000 reads as mb, giving
  // 100000 Pa, and WIND_TIME_INCREMENT 3600 reads as seconds, giving 1 h. PRECIPITATION_CONSTANT 2
  // m/s becomes 7200, which is per hour. When the scale factor and WIND_DRAG_COEFFICIENT both
  // appear, the later card sets the value, so 0.5 wins.
  const ValueCase cases[] = {
      {"WIND_DRAG_SCALE_FACTOR 2\n", &MetSettings::wind_drag_coefficient, 0.8},
      {"WIND_DRAG_SCALE_FACTOR 2\nWIND_DRAG_COEFFICIENT 0.5\n", &MetSettings::wind_drag_coefficient,
       0.5},
      {"WIND_FACTOR 1.2\n", &MetSettings::wind_factor, 1.2},
      {"WIND_VELOCITY_FACTOR 0.9\n", &MetSettings::wind_factor, 0.9},
      {"ANEMOMETER_HEIGHT 20\n", &MetSettings::anemometer_height, 20.0},
      {"ANEMOMETER_HEIGHT 100 ft\n", &MetSettings::anemometer_height, 30.48},
      {"AMBIENT_ATM_PRESSURE 1000\n", &MetSettings::ambient_atm_pressure, 100000.0},
      {"AMBIENT_ATM_PRESSURE 101000 Pa\n", &MetSettings::ambient_atm_pressure, 101000.0},
      {"AMB_ATM_PRES 990\n", &MetSettings::ambient_atm_pressure, 99000.0},
      {"ATMOSPHERIC_PRESSURE 1010 mb\n", &MetSettings::ambient_atm_pressure, 101000.0},
      {"WIND_TIME_INCREMENT 3600\n", &MetSettings::wind_time_increment, 1.0},
      {"WIND_TIME_INCREMENT 3 hrs\n", &MetSettings::wind_time_increment, 3.0},
      {"RAIN_VALUE 0.002\n", &MetSettings::precipitation_value, 0.002},
      {"PRECIPITATION_CONSTANT 2 m/s\n", &MetSettings::precipitation_value, 7200.0},
      {"EVAPORATION 0.001\n", &MetSettings::evaporation_constant, 0.001},
  };
  for (const ValueCase& k : cases) {
    MetRun r(k.cards);
    // The tolerance is relative to the expected value; every want in the table is nonzero, so none
    // is held to exact equality.
    EXPECT_NEAR(r.s.*k.field, k.want, 1e-9 * std::fabs(k.want)) << k.cards;
    // An empty list proves each synonym and unit form is taken rather than merely ignored.
    EXPECT_TRUE(r.not_taken.empty()) << k.cards;
  }
}

// Frame values match case-sensitively: "LAG" is taken as LAGRANGIAN, but "lagrangian" leaves the
// frame Eulerian.
TEST(MetCards, SwitchesFramesAndClamps) {
  EXPECT_TRUE(MetRun("WIND_REFERENCE_FRAME LAGRANGIAN\n").s.wind_relative_velocity);
  EXPECT_TRUE(MetRun("WIND_RELATIVE_VELOCITY LAG\n").s.wind_relative_velocity);
  EXPECT_FALSE(MetRun("WIND_REFERENCE_FRAME lagrangian\n").s.wind_relative_velocity);
  EXPECT_FALSE(MetRun("WIND_REFERENCE_FRAME EULERIAN\n").s.wind_relative_velocity);
  // Wind smoothing iterations are clamped to 0..100, so -4 becomes 0 and 250 becomes 100.
  EXPECT_EQ(MetRun("WIND_SPATIAL_SMOOTHING_ITERATIONS -4\n").s.wind_smoothing_iterations, 0);
  EXPECT_EQ(MetRun("WIND_SPATIAL_SMOOTH_ITER 250\n").s.wind_smoothing_iterations, 100);
  // Every name of the pressure smoothing, the first longer than the 37 letters a card name
  // keeps: it is matched on its whole word, and a name that only begins like it is not taken.
  for (const char* name : {"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS",
                           "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS", "ATM_PRES_SPATIAL_SMOOTH_ITER"}) {
    const MetRun r(std::string(name) + " 7\n");
    EXPECT_EQ(r.s.pressure_smoothing_iterations, 7) << name;
    EXPECT_EQ(r.not_taken, "") << name;
  }
  // A name that only starts like a synonym leaves the default of 5 in place and is reported as cut
  // to 37 letters.
  const MetRun longer("ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS_2 7\n");
  EXPECT_EQ(longer.s.pressure_smoothing_iterations, 5);
  EXPECT_EQ(longer.not_taken, "ATM_PRESSURE_SPATIAL_SMOOTHING_ITERAT;");
  EXPECT_EQ(MetRun("WIND_OUT_TIMES_LIST 2\n").s.wind_out_times_list, 2);
  // Cards read in order, and the later fleet card replaces the single file: pressure goes off and
  // format 3 is set on b.dat.
  const MetRun fleet("WIND_PRESSURE_SINGLE_FILE a.dat\nWIND_FLEET_FILE b.dat\n");
  EXPECT_FALSE(fleet.s.pressure_file_on);
  EXPECT_TRUE(fleet.s.wind_file_on);
  EXPECT_EQ(fleet.s.wind_file_format, 3);
  EXPECT_EQ(fleet.s.wind_file, "b.dat");
  // The six grid numbers land with ni = 3 and nj = 4, the third value in wind_grid_y0 and the
  // sixth in wind_grid_dx. The stress card selects format 7.
  const MetRun stress(
      "STRESS_PRESSURE_SINGLE_FILE s.dat\nSTRESS_PRESSURE_GRID_PARAMETERS 3 4 "
      "10.5 20.5 1.5 2.5\nOUTPUT_WIND_PRESSURE_GRID ON\n");
  EXPECT_EQ(stress.s.wind_file_format, 7);
  EXPECT_TRUE(stress.s.pressure_file_on);
  EXPECT_EQ(stress.s.wind_grid_ni, 3);
  EXPECT_EQ(stress.s.wind_grid_nj, 4);
  EXPECT_EQ(stress.s.wind_grid_y0, 10.5);
  EXPECT_EQ(stress.s.wind_grid_dx, 2.5);
  EXPECT_TRUE(stress.s.wind_grid_output_on);
  const MetRun ow(
      "OCEANWEATHER_WIND_FILE w.win\nOCEANWEATHER_PRES_FILE p.pre\n"
      "OCEANWEATHER_XY_FILE g.xy\n");
  EXPECT_TRUE(ow.s.wind_file_on && ow.s.pressure_file_on && ow.s.wind_grid_file_on);
  EXPECT_EQ(ow.s.pressure_file, "p.pre");
}

// A wind curve's second name goes to wind_path, whether it comes from WIND_DIRECTION_CURVE or as
// the second word of WIND_SPEED_CURVE.
TEST(MetCards, CurveCardsTakeFilesAndPaths) {
  MetRun xys("WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n");
  EXPECT_TRUE(xys.s.wind_curve_on);
  EXPECT_EQ(xys.s.wind_file, "ws.xys");
  EXPECT_EQ(xys.s.wind_path, "wd.xys");
  MetRun h5("WIND_SPEED_CURVE met.h5 Wind/Curve\n");
  EXPECT_EQ(h5.s.wind_file, "met.h5");
  EXPECT_EQ(h5.s.wind_path, "Wind/Curve");
}

// The curve names are stored and the switch turned on, but a warning names the file and the card
// with its control-file line.
TEST(MetCards, RainAndEvaporationCurvesWarnThatTheyAreNotRead) {
  MetRun r("RAIN_CURVE rain.xys\nEVAPORATION_CURVE evap.xys\nPRECIP_EVAP_CURVE pe.xys\n");
  EXPECT_TRUE(r.s.precip_evap_on);
  EXPECT_EQ(r.s.precip_curve_file, "rain.xys");
  EXPECT_EQ(r.s.evap_curve_file, "evap.xys");
  EXPECT_EQ(r.s.precip_evap_curve_file, "pe.xys");
  EXPECT_NE(r.cd.screen().find("Precipitation and evaporation curves are not read: rain.xys"),
            std::string::npos);
  EXPECT_NE(r.cd.screen().find("Card EVAPORATION_CURVE at line 2"), std::string::npos);
}

// Three block spellings and the bare END card are all accepted. Station A1 shows clamping: width 4
// is stored as 5 and power 0.5 as 1. Station B2's power of 7 is stored as 5. A longitude's sign is
// reversed, so 88.5 becomes -88.5 and -91 becomes 91. Any latitude or longitude switches the met
// projection to geographic degrees.
TEST(MetCards, StationBlocksAppendRecordsInOrder) {
  MetRun r(
      "MET_STATION_BEGIN\n  NAME A1\n  COORDINATES 100 200\n  SMOOTHING_WIDTH 4\n"
      "  POWER_PARAMETER 0.5\n  WIND_FACTOR 1.1\n  ANEMOMETER_HEIGHT 5\nMET_STATION_END\n"
      "METEOROLOGICAL_STATION_BEGIN\n  STATION_NAME B2\n  TIME_SMOOTH_WIDTH 5\n"
      "  POWER_PARAMETER 7\n  LONGITUDE 88.5\n  LATITUDE 30\n  UNKNOWN_CARD 1\n"
      "METEOROLOGICAL_STATION_END\n"
      "MET_STA_BEGIN\n  NAME C3\n  LATITUDE_LONGITUDE 29 -91\n  MET_FILE c3.xys\n  PATH c3d.xys\n"
      "END\n");
  ASSERT_EQ(r.s.met_station_count(), 3);
  EXPECT_TRUE(r.s.met_station_on);
  const MetStation& a = r.s.stations[0];
  EXPECT_EQ(a.name, "A1");
  EXPECT_EQ(a.x, 100.0);
  EXPECT_EQ(a.y, 200.0);
  EXPECT_EQ(a.smooth_width, 5);
  EXPECT_EQ(a.power, 1.0);
  EXPECT_EQ(a.wind_factor, 1.1);
  EXPECT_EQ(a.anemometer_height, 5.0);
  const MetStation& b = r.s.stations[1];
  EXPECT_EQ(b.name, "B2");
  EXPECT_EQ(b.smooth_width, 5);
  EXPECT_EQ(b.power, 5.0);
  EXPECT_EQ(b.longitude, -88.5);
  EXPECT_EQ(b.latitude, 30.0);
  const MetStation& c = r.s.stations[2];
  EXPECT_EQ(c.latitude, 29.0);
  EXPECT_EQ(c.longitude, 91.0);
  EXPECT_EQ(c.file, "c3.xys");
  EXPECT_EQ(c.path, "c3d.xys");
  EXPECT_EQ(r.s.met_proj.horiz_system, kSystemGeographic);
  EXPECT_EQ(r.s.met_proj.horiz_units, kUnitsDegrees);
  EXPECT_TRUE(r.not_taken.empty()) << r.not_taken;
}

// Inner lines are consumed by the block. WIND_FACTOR after WIND_PRESSURE_END is back at the top
// level and sets the factor. TIME_INCREMENT 1800 s is stored as 0.5 h.
TEST(MetCards, BlocksReadToTheirEndCard) {
  // Six lines in the wind-pressure block: every one belongs to it.
  MetRun wp(
      "WIND_PRESSURE_BEGIN\n FILE wp.dat\n GRID_PARAMETERS 2 3 0 0 10 10\n TIME_INCREMENT 1800\n"
      " UNDEFINED_VELOCITY -99\n DEFAULT_PRESSURE 101300\n XY_FILE xy.dat\n"
      "WIND_PRESSURE_END\nWIND_FACTOR 2\n");
  EXPECT_TRUE(wp.not_taken.empty()) << wp.not_taken;
  EXPECT_EQ(wp.s.wind_file_format, 6);
  EXPECT_EQ(wp.s.wind_time_increment, 0.5);
  EXPECT_EQ(wp.s.undefined_velocity, -99.0);
  EXPECT_EQ(wp.s.default_pressure, 101300.0);
  EXPECT_EQ(wp.s.wind_grid_file, "xy.dat");
  EXPECT_TRUE(wp.s.wind_grid_file_on);
  EXPECT_EQ(wp.s.wind_factor, 2.0);

  // The Oceanweather block takes wind_path from the directory of its wind file and sets a
  // geographic NAD83 projection in degrees.
  MetRun ow(
      "OCEANWEATHER_BEGIN\n WIND_FILE /data/storm.win\n PRESSURE_FILE /data/storm.pre\n"
      "END\n");
  EXPECT_TRUE(ow.s.wind_file_on && ow.s.pressure_file_on);
  EXPECT_EQ(ow.s.wind_path, "/data/");
  EXPECT_EQ(ow.s.met_proj.horiz_system, kSystemGeographic);
  EXPECT_EQ(ow.s.met_proj.horiz_datum, kDatumNad83);
  EXPECT_EQ(ow.s.met_proj.horiz_units, kUnitsDegrees);

  // In the wind-curve block STATION_NAME fills wind_file and the path becomes the control file's
  // directory. A nested projection block is read within it, and the scale factor 1.5 gives 0.4 ×
  // 1.5 = 0.6.
  MetRun wc(
      "WIND_CURVE_BEGIN\n STATION_NAME A1\n WIND_DRAG_SCALE_FACTOR 1.5\n"
      " HORIZONTAL_PROJECTION_BEGIN\n  COORDINATE_SYSTEM UTM\n  ZONE 15\n"
      " HORIZONTAL_PROJECTION_END\n AMB_ATM_PRES 900\nWIND_CURVE_END\n");
  EXPECT_TRUE(wc.s.wind_curve_on);
  EXPECT_EQ(wc.s.wind_file, "A1");
  EXPECT_EQ(wc.s.wind_path, file_directory(wc.t.file("case.kvcards")));
  EXPECT_NEAR(wc.s.wind_drag_coefficient, 0.6, 1e-12);
  EXPECT_EQ(wc.s.ambient_atm_pressure, 101325.0);  // that synonym is not taken in the block
  EXPECT_EQ(wc.s.met_proj.horiz_system, kSystemUtm);
}

// Each of these control texts must stop with a fatal containing the given words: an unended block,
// a foreign block card inside one, a missing or non-numeric value, or a time list outside 1..4.
TEST(MetCards, UnendedBlocksStopNamingTheBlock) {
  struct Case {
    const char* cards;
    const char* message;
  };
  const Case cases[] = {
      {"MET_STATION_BEGIN\n NAME A\n", "End of file within a MET_STATION_BEGIN block"},
      {"WIND_CURVE_BEGIN\n STATION_NAME A\nMET_STATION_BEGIN\n",
       "Found MET_STATION_BEGIN within a WIND_CURVE_BEGIN block"},
      {"OCEANWEATHER_BEGIN\n WIND_FILE a.win\nEND_PARAMETERS\n",
       "Found END_PARAMETERS within a OCEANWEATHER_BEGIN block"},
      {"WIND_PRESSURE_BEGIN\n FILE a\n", "End of file within a WIND_PRESSURE_BEGIN block"},
      {"WIND_FACTOR\n", "Missing Card Value"},
      {"MET_STATION_BEGIN\n POWER_PARAMETER two\nEND\n", "Invalid Card Value: two"},
      {"WIND_OUT_TIMES_LIST 5\n", "The time list must be 1 to 4"},
      {"AMBIENT_ATM_PRESSURE\n", "Missing Card Value"},
  };
  for (const Case& k : cases) {
    EXPECT_NE(fatal_of(k.cards).find(k.message), std::string::npos) << k.cards;
  }
}

TEST(MetFormulas, DragCoefficientAndProfileFactor) {
  struct Case {
    double w, k, cd;
  };
  // Above 30 m/s the coefficient no longer follows the constant: 31 m/s gives 0.00262 for both 0.4
  // and 0.8, and 60 or 100 m/s give 0.0015. Below it, doubling the constant from 0.4 to 0.8
  // multiplies Cd by 4.
  const Case cases[] = {{10, 0.4, 0.0016146}, {20, 0.4, 0.0021793},     {30, 0.4, 0.0026587},
                        {31, 0.4, 0.00262},   {60, 0.4, 0.0015},        {100, 0.4, 0.0015},
                        {0, 0.4, 0.00028317}, {10, 0.8, 4 * 0.0016146}, {31, 0.8, 0.00262}};
  for (const Case& c : cases)
    EXPECT_NEAR(met_drag_coef(c.w, c.k), c.cd, 1e-7 + 2e-5 * c.cd) << c.w << " " << c.k;
  // Cd is continuous at 30 m/s with the default constant.
  EXPECT_NEAR(met_drag_coef(30.0), met_drag_coef(30.0 + 1e-9), 2e-6);
  // These values fit (10 / h)^(1/7) with h held at least at 0.01. For example (10/20)^(1/7) =
  // 0.90572, and h = 0 gives 1000^(1/7) ≈ 2.683.
  EXPECT_NEAR(met_wind_profile_factor(20.0), 0.90572, 1e-5);
  EXPECT_EQ(met_wind_profile_factor(10.0), 1.0);
  EXPECT_NEAR(met_wind_profile_factor(2.0), 1.2585, 1e-4);
  EXPECT_NEAR(met_wind_profile_factor(0.0), std::pow(1000.0, 1.0 / 7.0), 1e-12);
  EXPECT_NEAR(met_wind_profile_factor(0.0), 2.683, 1e-3);
}

// The second drag form: (0.4 / (16.11 - 0.5 ln b - 2.48 ln a))^2 with a at least 0.01 and b at
// least 0.001; the linear ramp at and between its two breakpoints.
TEST(MetFormulas, SecondDragFormAndLinearRamp) {
  struct Case {
    double a, b, cd;
  };
  // 16.11 - 2.48 ln 10 = 10.39950, (0.4 / 10.39950)^2 = 0.00147941; b = 1e-3 adds 3.45388 to the
  // denominator.
  const Case cases[] = {{10, 1, 0.00147941},   {10, 1e-3, 0.00083369}, {10, 1e-6, 0.00083369},
                        {0, 1e-3, 0.00016666}, {0.01, 0, 0.00016666},  {20, 0.01, 0.00132637}};
  for (const Case& c : cases)
    EXPECT_NEAR(met_drag_coef2(c.a, c.b), c.cd, 2e-5 * c.cd) << c.a << " " << c.b;
  struct Ramp {
    double x, y;
  };
  // From (2, 10) to (6, 30).
  const Ramp ramps[] = {{-5, 10}, {2, 10}, {3, 15}, {5, 25}, {6, 30}, {6.5, 30}, {100, 30}};
  for (const Ramp& r : ramps) EXPECT_DOUBLE_EQ(met_linear_ramp(r.x, 2, 6, 10, 30), r.y) << r.x;
  // A falling ramp as well.
  EXPECT_DOUBLE_EQ(met_linear_ramp(1.0, 0, 4, 8, 0), 6.0);
}

// The summary as the diagnostic file receives it.
std::string summary_of(const MetSettings& s) {
  TempDir t;
  // Giving CapturedDiag a file path sends the same diagnostic text to the file as to the screen.
  CapturedDiag cd({}, t.file("KAV_DIAG.txt"));
  met_print(s, cd.d);
  // Checks that the file receives exactly the screen text, so the golden texts below cover both.
  EXPECT_EQ(cd.screen(), testing::read_file(t.file("KAV_DIAG.txt")));
  return cd.screen();
}

// With nothing on, the summary is just the OFF line.
TEST(MetSummary, GoldenTexts) {
  MetSettings none;
  met_default(none);
  EXPECT_EQ(summary_of(none), "\nWind Forcing:                   OFF\n");

  MetSettings xys;
  met_default(xys);
  xys.wind_curve_on = true;
  xys.wind_file = "wind.xys";
  xys.wind_path = "wdir.xys";
  xys.wind_curve_count = 25;
  xys.wind_drag_coefficient = 0.6;
  xys.pressure_curve_on = true;
  xys.pressure_file = "/data/pres.xys";
  xys.precip_evap_on = true;
  xys.precipitation_value = 0.002;
  // The drag coefficient is printed as a factor of 0.4, so 0.6 appears as 1.500. Precipitation of
  // 0.002 prints as 0.00 at two decimals.
  EXPECT_EQ(summary_of(xys),
            "\n"
            "Wind Forcing:                   ON\n"
            "  Wind Speed:                   wind.xys\n"
            "  Wind Direction:               wdir.xys\n"
            "    Length of Wind Data:             25\n"
            "  Anemometer Height:            10.000 m\n"
            "  Drag Coefficient Factor:      1.500\n"
            "  Reference frame:              EULERIAN\n"
            "\n"
            "Atm Pressure Forcing:           ON\n"
            "  Pressure Curve:               /data/pres.xys\n"
            "  Ambient Atm Pressure:         101325.00 Pa\n"
            "\n"
            "Precipitation/Evaporation:      ON\n"
            "  Precipitation:                0.00 m/hr\n"
            "  Evaporation:                  0.00 m/hr\n");

  MetSettings st;
  met_default(st);
  st.met_station_on = true;
  st.wind_curve_on = true;
  st.wind_file = "A1";
  st.wind_path = "met/";
  st.wind_curve_count = 3;
  st.wind_relative_velocity = true;
  MetStation& a = st.stations.emplace_back();
  a.name = "North";
  a.x = 1000.5;
  a.y = -20.25;
  a.count = 49;
  a.file = "North";
  a.path = "met/";
  // With met stations on, wind_file and wind_path are printed as the station name and path,
  // followed by one entry per station.
  EXPECT_EQ(summary_of(st),
            "\n"
            "Wind Forcing:                   ON\n"
            "  Met Station Name:             A1\n"
            "  Met Station Path:             met/\n"
            "    Length of Wind Data:              3\n"
            "  Anemometer Height:            10.000 m\n"
            "  Drag Coefficient Factor:      1.000\n"
            "  Reference frame:              LAGRANGIAN\n"
            "  Reference frame:              LAGRANGIAN\n"
            "  Number of Met Stations:           1\n"
            "  Met Station:                  North\n"
            "    Anemometer Height:          10.000 m\n"
            "    Wind Scaling Factor:        1.000\n"
            "    Coordinates:                 1000.500     -20.250 m\n"
            "    Power Parameter:            1.000\n"
            "    Time Series Length:            49\n"
            "    File:                       North\n"
            "    Path:                       met/\n");

  MetSettings field;
  met_default(field);
  field.wind_file_on = true;
  field.wind_file_format = 6;
  field.pressure_file_on = true;
  field.wind_file = "/data/storm.win";
  field.met_proj.horiz_system = kSystemUtm;
  field.met_proj.horiz_datum = kDatumNad83;
  field.met_proj.zone = 15;
  // Only the base name of the wind file is printed. The UTM projection shows METERS units although
  // no units were set here.
  EXPECT_EQ(summary_of(field),
            "\n"
            "Wind Forcing:                   ON\n"
            "  Wind Field:                   storm.win\n"
            "    Horizontal Projection\n"
            "      Coordinate System:        UTM\n"
            "      Datum:                    NAD83\n"
            "      Zone:                       15\n"
            "      Units:                    METERS\n"
            "  Anemometer Height:            10.000 m\n"
            "  Drag Coefficient Factor:      1.000\n"
            "  Reference frame:              EULERIAN\n");
}

// met_print checks that the pressure file exists, and throws after naming it, when the file is
// absent.
TEST(MetSummary, MissingOceanweatherPressureFileStops) {
  MetSettings s;
  met_default(s);
  s.pressure_file_on = true;
  s.pressure_file = "/nonexistent/storm.pre";
  CapturedDiag cd;
  EXPECT_THROW(met_print(s, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Could not find pressure file:"), std::string::npos);
}

}  // namespace
}  // namespace kav
