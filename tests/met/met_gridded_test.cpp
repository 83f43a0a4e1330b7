// Gridded wind and pressure on the flow: the record sequence of a single file, time
// interpolation and the ramp, gaps, the Oceanweather start, the pressure gradient and the
// inverse-barometer slope of a closed basin, the grid-frame wind against a curve, the result
// datasets read back by h5py, and one against four threads.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/threads.h"

namespace kav {
namespace {

using test::cart_grid;
using test::FlowCase;

// A field of one record at a point of the wind grid: wind x, wind y, pressure.
using Field = std::function<std::array<double, 3>(double x, double y)>;

// A single wind-and-pressure file on a wind grid of dx = dy = 100 m whose first row lies at
// y0 and first column at x0, one record per field.
std::string single_file(int ni, int nj, double x0, double y0, const std::vector<Field>& recs) {
  std::string t;
  for (const Field& f : recs)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const auto v = f(x0 + 100.0 * (j - 1), y0 - 100.0 * (i - 1));
        t += fmt::format("{} {} {}\n", v[0], v[1], v[2]);
      }
  return t;
}

// A closed basin of nx by ny cells of 100 m, 5 m deep, under a single file covering it with a
// margin of two wind-grid rows and columns.
struct GriddedBasin {
  FlowCase c;
  int ni, nj;
  double x0 = -200.0, y0;
  GriddedBasin(int nx, int ny, const std::vector<Field>& recs, const std::string& cards,
               const std::string& kind = "WIND_PRESSURE_SINGLE_FILE") {
    ni = ny + 5;
    nj = nx + 5;
    y0 = 100.0 * ny + 200.0;
    c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [](int, int) { return 5.0; }));
    c.write("wp.txt", single_file(ni, nj, x0, y0, recs));
    c.setup(
        fmt::format("GRID_FILE case.cart\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT "
                    "0.0\nMANNINGS_N_CONSTANT 0.025\nSIMULATION_DURATION 1000 hrs\n"
                    "{} wp.txt\nWIND_PRESSURE_GRID_PARAM {} {} {} {} 100 100\n"
                    "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n{}",
                    kind, ni, nj, y0, x0, cards));
    c.set_level([](double, double) { return 0.0; });
  }
  const MetSettings& met() const { return c.m.met; }
};

Field uniform(double u, double v, double p) {
  return [=](double, double) { return std::array<double, 3>{u, v, p}; };
}

TEST(MetGridded, SingleFileRecordsInTimeUnderTheRamp) {
  // Records 1, 2, 3 at 0, 1 and 2 h; steps of half an hour.
  GriddedBasin b(4, 3, {uniform(1, -1, 101000), uniform(2, -2, 101100), uniform(3, -3, 101200)},
                 "HYDRO_TIMESTEP 1800 sec\nRAMP_DURATION 0 days\n");
  struct Expect {
    double t1, t2, wind, pres;
  };
  // After set-up, then after each step (t = 0.5, 1, 1.5, 2, 2.5, 3).
  const Expect want[] = {{0, 1, 1, 101000},   {0, 1, 1.5, 101050}, {1, 2, 2, 101100},
                         {1, 2, 2.5, 101150}, {1, 2, 3, 101200},   {1, 2, 3, 101200},
                         {1, 2, 3, 101200}};
  const MetSettings& s = b.met();
  for (int n = 0; n < 7; ++n) {
    if (n > 0) b.c.step();
    EXPECT_DOUBLE_EQ(s.wind_time1, want[n].t1) << n;
    EXPECT_DOUBLE_EQ(s.wind_time2, want[n].t2) << n;
    for (int i = 1; i <= b.c.m.grid.ncells; ++i) {
      EXPECT_NEAR(s.wndx(i), want[n].wind, 1e-12) << n;
      EXPECT_NEAR(s.wndy(i), -want[n].wind, 1e-12) << n;
      EXPECT_NEAR(s.pressatm(i), want[n].pres, 1e-9) << n;
    }
  }
  EXPECT_NE(b.c.screen().find("End of Meteorologic Single File Reached"), std::string::npos);
}

// A stress file asked for in the Lagrangian frame runs Eulerian with the file's own stress; a
// file that has ended keeps its last record scaled once, however many steps follow.
TEST(MetGridded, StressFileRunsEulerianAndAnEndedFileKeepsItsScaledRecord) {
  const std::string run = "HYDRO_TIMESTEP 1800 sec\nRAMP_DURATION 0 days\n";
  GriddedBasin stress(4, 3, {uniform(2e-4, -1e-4, 101325)},
                      run + "WIND_REFERENCE_FRAME LAGRANGIAN\n", "STRESS_PRESSURE_SINGLE_FILE");
  const MetSettings& t = stress.met();
  EXPECT_FALSE(t.wind_relative_velocity);
  EXPECT_TRUE(t.met_cell_aux.empty());
  stress.c.step();
  for (int i = 1; i <= stress.c.m.grid.ncells; ++i) {
    EXPECT_NEAR(t.tauwindx(i), 2e-4, 1e-15) << i;
    EXPECT_NEAR(t.tauwindy(i), -1e-4, 1e-15) << i;
  }

  GriddedBasin wind(4, 3, {uniform(1, -1, 101000), uniform(3, -2, 101200)},
                    run + "WIND_FACTOR 2\nATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 0\n");
  const MetSettings& s = wind.met();
  for (int n = 0; n < 6; ++n) wind.c.step();  // 3 h: the file ended after its record at 1 h
  EXPECT_NE(wind.c.screen().find("End of Meteorologic Single File Reached"), std::string::npos);
  for (int i = 1; i <= wind.c.m.grid.ncells; ++i) {
    EXPECT_NEAR(s.wndx(i), 6.0, 1e-12) << i;
    EXPECT_NEAR(s.wndy(i), -4.0, 1e-12) << i;
    EXPECT_NEAR(s.pressatm(i), 101200.0, 1e-9) << i;  // the factor turns wind, not pressure
  }
}

TEST(MetGridded, RampStartsAtAmbientPressureAndNoWind) {
  GriddedBasin b(4, 3, {uniform(5, 5, 101000), uniform(5, 5, 101000)},
                 "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 1 days\nAMBIENT_ATM_PRESSURE 1013 mb\n");
  ASSERT_EQ(b.c.m.clock.ramp, 0.0);
  const MetSettings& s = b.met();
  for (int i = 1; i <= b.c.m.grid.ncellsD; ++i) {
    EXPECT_EQ(s.wndx(i), 0.0);
    EXPECT_EQ(s.wndy(i), 0.0);
    EXPECT_NEAR(s.pressatm(i), 101300.0, 1e-9);
  }
  b.c.step();
  const double r = b.c.m.clock.ramp;
  ASSERT_GT(r, 0.0);
  EXPECT_NEAR(s.pressatm(1), r * 101000.0 + (1 - r) * 101300.0, 1e-9);
  EXPECT_NEAR(s.wndx(1), 5.0 * r, 1e-12);
}

TEST(MetGridded, CellsWithoutUsableCornersTakeTheAmbientPressure) {
  // The pressure is undefined west of x = 100 m: the first column of cells (x = 50) has no
  // usable corner, the second (x = 150) only its eastern ones.
  GriddedBasin b(4, 3, {[](double x, double) {
                   return std::array<double, 3>{0, 0, x <= 100.0 ? -9999.0 : 101000.0 + x};
                 }},
                 "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0 days\n"
                 "ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 0\n");
  const GridGeometry& g = b.c.m.grid;
  const MetSettings& s = b.met();
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.x(i) < 100.0) {
      EXPECT_EQ(s.pressatm(i), 101325.0) << i;
    } else if (g.x(i) < 200.0) {
      EXPECT_NEAR(s.pressatm(i), 101200.0, 1e-9) << i;
    } else {
      EXPECT_NEAR(s.pressatm(i), 101000.0 + g.x(i), 1e-9) << i;
    }
  }
}

TEST(MetGridded, GradientOfALinearPressureIsExactInTheInterior) {
  GriddedBasin b(8, 6, {[](double x, double y) {
                   return std::array<double, 3>{0, 0, 101000.0 + 0.3 * x - 0.2 * y};
                 }},
                 "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0 days\n"
                 "ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 0\n");
  const GridGeometry& g = b.c.m.grid;
  const MetSettings& s = b.met();
  int checked = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.x(i) < 100 || g.x(i) > 700 || g.y(i) < 100 || g.y(i) > 500) continue;
    EXPECT_NEAR(s.pressatmdx(i), 0.3, 1e-9) << i;
    EXPECT_NEAR(s.pressatmdy(i), -0.2, 1e-9) << i;
    ++checked;
  }
  EXPECT_EQ(checked, 24);
}

// A pressure falling linearly by 10 hPa over the basin's length, no wind: the level settles at
// the inverse-barometer slope, 1 cm per hPa.
double pressure_slope_error(const std::string& cards) {
  const double L = 2000.0;
  GriddedBasin b(20, 3, {[=](double x, double) {
                   return std::array<double, 3>{0, 0, 101825.0 - 1000.0 * x / L};
                 }},
                 "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.05 days\n" + cards);
  for (int n = 0; n < 400; ++n) b.c.step();
  const GridGeometry& g = b.c.m.grid;
  const FlowState& f = b.c.m.flow;
  const double want = 1000.0 / L / (b.c.m.hydro.rhow * b.c.m.hydro.grav);  // rise per metre
  double worst = 0.0, west = 0.0, east = 0.0;
  int nw = 0, ne = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.x(i) < 100) west += f.eta(i), ++nw;
    if (g.x(i) > L - 100) east += f.eta(i), ++ne;
  }
  // Between the end columns' centres, 1900 m apart.
  worst = std::fabs((east / ne - west / nw) / (want * (L - 100.0)) - 1.0);
  return worst;
}

TEST(MetGridded, ClosedBasinSettlesAtTheInverseBarometerSlope) {
  EXPECT_LT(pressure_slope_error("ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 0\n"), 0.02);
  EXPECT_NEAR(1000.0 / (1025.0 * 9.81), 0.0994, 1e-4);  // 10 hPa: about 10 cm
}

// The level rise from the west end column to the east end column of a 16 by 3 basin run to rest.
double end_to_end_rise(const FlowCase& c) {
  const GridGeometry& g = c.m.grid;
  double west = 0.0, east = 0.0;
  int nw = 0, ne = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.x(i) < 100) west += c.m.flow.eta(i), ++nw;
    if (g.x(i) > 1500) east += c.m.flow.eta(i), ++ne;
  }
  return east / ne - west / nw;
}

TEST(MetGridded, SetUpUnderAFileWindAndAFileStress) {
  const std::string run = "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.05 days\n";
  // A wind of 10 m/s from the west in a single file and as a curve.
  GriddedBasin file(16, 3, {uniform(10, 0, 101325)}, run);
  FlowCase curve;
  curve.write("case.cart", cart_grid(16, 3, 100.0, 100.0, [](int, int) { return 5.0; }));
  curve.write("ws.xys", "XYS 1 2 s\n0 10\n1000 10\n");
  curve.write("wd.xys", "XYS 1 2 d\n0 270\n1000 270\n");
  curve.setup(
      "GRID_FILE case.cart\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n"
      "MANNINGS_N_CONSTANT 0.025\nSIMULATION_DURATION 1000 hrs\n" +
      run + "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n");
  curve.set_level([](double, double) { return 0.0; });
  // A stress of 2e-4 m2/s2 given as such.
  GriddedBasin stress(16, 3, {uniform(2e-4, 0, 101325)}, run, "STRESS_PRESSURE_SINGLE_FILE");
  for (int n = 0; n < 300; ++n) {
    file.c.step();
    curve.step();
    stress.c.step();
  }
  const double a = end_to_end_rise(file.c), b = end_to_end_rise(curve);
  ASSERT_GT(b, 0.0);
  EXPECT_NEAR(a / b, 1.0, 0.02);
  // The slope of the stress's own set-up: tau / (g h) over the 1500 m between the end columns.
  const double want = 2e-4 / (9.81 * 5.0) * 1500.0;
  EXPECT_NEAR(end_to_end_rise(stress.c) / want, 1.0, 0.02);
  EXPECT_EQ(stress.met().tauwindx(1), stress.met().wndx(1));
}

TEST(MetGridded, UniformFileWindMatchesTheCurveOnARotatedGrid) {
  // A wind of 10 m/s from 200 degrees: as global components in the file, as speed and
  // direction in a curve; both turned into the axes of a grid at 30 degrees.
  const double dir = 200.0, rad = dir * 0.0174533;
  const double gx = -10.0 * std::sin(rad), gy = -10.0 * std::cos(rad);
  FlowCase f, c;
  for (FlowCase* k : {&f, &c})
    k->write("case.cart",
             cart_grid(6, 4, 100.0, 100.0, [](int, int) { return 5.0; }) + "GRID_ANGLE 30\n");
  // Wide enough for the rotated cells.
  f.write("wp.txt", single_file(30, 30, -1500, 1500, {uniform(gx, gy, 101325)}));
  c.write("ws.xys", "XYS 1 2 s\n0 10\n1000 10\n");
  c.write("wd.xys", fmt::format("XYS 1 2 d\n0 {}\n1000 {}\n", dir, dir));
  const std::string base =
      "GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0 days\n"
      "SIMULATION_DURATION 10 hrs\n";
  f.setup(base +
          "WIND_PRESSURE_SINGLE_FILE wp.txt\nWIND_PRESSURE_GRID_PARAM 30 30 1500 -1500 100 100\n"
          "WIND_PRESSURE_TIME_INCREMENT 10 hrs\n");
  c.setup(base + "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n");
  ASSERT_NE(f.m.grid_settings.grid_angle, 0.0);
  for (int i = 1; i <= f.m.grid.ncells; ++i) {
    // The curve turns by the grid angle with 0.0174533 for a degree, the file's vector by pi/180.
    EXPECT_NEAR(f.m.met.wndx(i), c.m.met.wndx_const, 1e-4) << i;
    EXPECT_NEAR(f.m.met.wndy(i), c.m.met.wndy_const, 1e-4) << i;
    EXPECT_NEAR(f.m.met.tauwindx(i), c.m.met.tauwindx_const,
                1e-4 * std::fabs(c.m.met.tauwindx_const))
        << i;
  }
  EXPECT_EQ(f.screen().find("No wind grid cell"), std::string::npos) << f.screen();
}

TEST(MetGridded, OceanweatherPressureHoldsItsFirstRecordBeforeItsTime) {
  FlowCase c;
  c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 5.0; }));
  // A 4 by 5 wind grid in local metres, records at 02:00 and 04:00.
  auto hdr = [](int h) {
    return fmt::format(
        "iLat={:4d}iLong={:4d}DX={:6.1f}DY={:6.1f}SWLat={:8.1f}SWLon={:8.1f}DT=20140101{:02d}00\n",
        4, 5, 200.0, 200.0, -200.0, -200.0, h);
  };
  std::string w = "wind\n", p = "pressure\n";
  for (int h : {2, 4}) {
    w += hdr(h);
    for (int k = 0; k < 20; ++k) w += "6 ";
    w += "\n";
    for (int k = 0; k < 20; ++k) w += "0 ";
    w += "\n";
    p += hdr(h);
    for (int k = 0; k < 20; ++k) p += h == 2 ? "1005 " : "1015 ";
    p += "\n";
  }
  c.write("a.win", w);
  c.write("a.pre", p);
  c.setup(
      "GRID_FILE case.cart\nHYDRO_TIMESTEP 1800 sec\nRAMP_DURATION 0 days\n"
      "SIMULATION_DURATION 10 hrs\nSTARTING_DATE_TIME 2014-01-01 00:00:00\n"
      "OCEANWEATHER_BEGIN\n WIND_FILE a.win\n PRESSURE_FILE a.pre\n"
      " HORIZONTAL_PROJECTION_BEGIN\n  DATUM LOCAL\n  SYSTEM LOCAL\n  UNITS METERS\n"
      " HORIZONTAL_PROJECTION_END\nOCEANWEATHER_END\n");
  c.set_level([](double, double) { return 0.0; });
  const MetSettings& s = c.m.met;
  EXPECT_DOUBLE_EQ(s.wind_time2, 2.0);
  // At 0 h the wind has grown a third of the way from nothing at -1 h; the pressure is the
  // first record's.
  EXPECT_NEAR(s.wndx(1), 2.0, 1e-9);
  EXPECT_NEAR(s.pressatm(1), 100500.0, 1e-9);
  for (int n = 0; n < 5; ++n) c.step();  // 2.5 h
  EXPECT_NEAR(s.wndx(1), 6.0, 1e-9);
  EXPECT_NEAR(s.pressatm(1), 100750.0, 1e-9);
}

int run_gridded_program(const testing::TempDir& t, const std::string& control) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file(control) + " < /dev/null > " +
                          t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

const char* kPressureCheck = R"PY(
import sys, h5py, numpy as np
f = h5py.File(sys.argv[1], 'r')
p = f['run/Atm_Pressure/Values'][:]
gx = f['run/Atm_Pressure_GradX/Values'][:]
gy = f['run/Atm_Pressure_GradY/Values'][:]
assert p.shape == (2, 12), p.shape
x = np.array([50, 150, 250, 350] * 3, dtype=float)
assert np.allclose(p[-1], 101000 + 0.5 * x, atol=1e-3), p
assert np.allclose(gx[-1][[5, 6]], 0.5, atol=1e-6), gx
assert np.allclose(gy[-1], 0.0, atol=1e-6), gy
# The file's wind, 10 m/s towards (0.6, -0.8), in every cell, and the stress of that wind.
v = f['run/Wind_Velocity/Values'][:]
s = f['run/Wind_Stress/Values'][:]
assert np.allclose(v[-1], [6.0, -8.0], atol=1e-9), v
tau = 1025.0 * 0.0012 * 10.0 * 0.0016146
assert np.allclose(s[-1], [6.0 * tau, -8.0 * tau], rtol=1e-3), (s[-1], tau)
print('checked')
)PY";

TEST(MetGridded, PressureWindAndStressDatasetsReadBackWithH5py) {
  testing::TempDir t;
  t.write("box.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  t.write("wp.txt", single_file(8, 9, -200, 500, {[](double x, double) {
                                  return std::array<double, 3>{6, -8, 101000 + 0.5 * x};
                                }}));
  t.write("box.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE box.cart\nHYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION 1.0 "
          "hrs\nRAMP_DURATION 0 days\nSTARTING_DATE_TIME 2000-01-01 00:00:00\n"
          "SIMULATION_LABEL run\nTIME_SERIES_1 2 0.0 1.0\nWIND_OUT_TIMES_LIST 1\n"
          "WIND_PRESSURE_SINGLE_FILE wp.txt\nWIND_PRESSURE_GRID_PARAM 8 9 500 -200 100 100\n"
          "WIND_PRESSURE_TIME_INCREMENT 10 hrs\nATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 0\n"
          "OUTPUT_ATM_PRESS ON\nOUTPUT_ATM_PRESS_GRAD ON\nWIND_STRESS_OUTPUT ON\n"
          "END_PARAMETERS\n");
  ASSERT_EQ(run_gridded_program(t, "box.kvcards"), 0) << testing::read_file(t.file("screen.txt"));
  // The cache lies beside the run, and a second run reads it.
  EXPECT_TRUE(std::filesystem::exists(t.file("Intpcoef_wndfl.bin")));
  ASSERT_EQ(run_gridded_program(t, "box.kvcards"), 0);
  EXPECT_NE(testing::read_file(t.file("screen.txt")).find(" Reading wind-to-flow"),
            std::string::npos);
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 with h5py";
  t.write("check.py", kPressureCheck);
  const std::string py = "/usr/bin/python3 " + t.file("check.py") + " " + t.file("box_met.h5") +
                         " > " + t.file("py.txt") + " 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << testing::read_file(t.file("py.txt"));
}

// The values of the last block of a Tecplot zone: the last "i" numbers of the text (one per cell,
// the dummy cells after the active ones).
std::vector<double> last_block(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text.substr(text.rfind(" i = ")));
  std::string w;
  size_t n = 0;
  in >> w >> w >> n;
  for (double a; in >> a;) v.push_back(a);
  return {v.end() - static_cast<std::ptrdiff_t>(n), v.end()};
}

TEST(MetGridded, TecplotFilesCarryTheFilePressure) {
  testing::TempDir t;
  t.write("box.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  t.write("wp.txt", single_file(8, 9, -200, 500, {[](double x, double) {
                                  return std::array<double, 3>{6, -8, 101000 + 0.5 * x};
                                }}));
  t.write("box.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE box.cart\nHYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION 1.0 "
          "hrs\nRAMP_DURATION 0 days\nSTARTING_DATE_TIME 2000-01-01 00:00:00\n"
          "SIMULATION_LABEL run\nGLOBAL_TECPLOT_FILES ON\n"
          "WIND_PRESSURE_SINGLE_FILE wp.txt\nWIND_PRESSURE_GRID_PARAM 8 9 500 -200 100 100\n"
          "WIND_PRESSURE_TIME_INCREMENT 10 hrs\nATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 0\n"
          "END_PARAMETERS\n");
  ASSERT_EQ(run_gridded_program(t, "box.kvcards"), 0) << testing::read_file(t.file("screen.txt"));
  const double x[] = {50, 150, 250, 350};
  for (const char* name : {"box_tecplot.dat", "box_tecplot.his"}) {
    const std::string text = testing::read_file(t.file(name));
    // The pressure is named last, after the wind stress, and its block closes the zone.
    EXPECT_NE(text.find(" ,\"tauwindx\",\"tauwindy\"\n ,\"pressatm\"\n"), std::string::npos)
        << name;
    const std::vector<double> p = last_block(text);
    ASSERT_GE(p.size(), 12u) << name;
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(p[i], 101000 + 0.5 * x[i % 4], 1e-2) << name << i;
  }
}

TEST(MetGridded, OneAndFourThreadsAgree) {
  std::vector<std::vector<double>> runs;
  const testing::TeamSetting team("false");
  for (int threads : {1, 4}) {
    GriddedBasin b(
        8, 8, {[](double x, double y) {
          return std::array<double, 3>{5 + 0.001 * x, -3 + 0.002 * y, 101000 + 0.2 * x + 0.1 * y};
        }},
        "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.01 days\nNUM_THREADS " + std::to_string(threads) +
            "\n");
    testing::force_team(b.c.m.hydro, threads);
    for (int n = 0; n < 4; ++n) b.c.step();
    std::vector<double> v;
    for (int i = 1; i <= b.c.m.grid.ncells; ++i) {
      v.push_back(b.c.m.flow.p(i));
      v.push_back(b.c.m.flow.u(i));
      v.push_back(b.c.m.met.pressatmdx(i));
    }
    runs.push_back(v);
    omp_set_num_threads(1);
  }
  for (size_t k = 0; k < runs[0].size(); ++k)
    EXPECT_NEAR(runs[0][k], runs[1][k], 1e-9 * (1.0 + std::fabs(runs[0][k])));
}

TEST(MetGridded, BadSetUpsStopWithAMessage) {
  struct Case {
    const char* name;
    std::string cards;
    const char* message;
  };
  const Case cases[] = {
      {"missing file",
       "WIND_PRESSURE_SINGLE_FILE none.txt\nWIND_PRESSURE_GRID_PARAM 2 2 0 0 1 1\n"
       "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
       "Could not find wind/pressure file:"},
      {"no increment", "WIND_PRESSURE_SINGLE_FILE wp.txt\nWIND_PRESSURE_GRID_PARAM 2 2 0 0 1 1\n",
       "time increment of a single wind and pressure file must be positive"},
      {"pressure alone", "OCEANWEATHER_PRES_FILE wp.txt\n",
       "Cannot have variable pressure field without variable wind field"},
  };
  for (const Case& k : cases) {
    FlowCase c;
    c.write("case.cart", cart_grid(2, 2, 100.0, 100.0, [](int, int) { return 5.0; }));
    c.write("wp.txt", "0 0 101000\n");
    EXPECT_THROW(c.setup("GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\n" + k.cards), FatalError)
        << k.name;
    EXPECT_NE(c.screen().find(k.message), std::string::npos) << k.name << c.screen();
  }
}

}  // namespace
}  // namespace kav
