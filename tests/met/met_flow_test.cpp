// The weather acting on the flow, against independent answers: the wind set-up of a closed
// basin at rest, the inverse-barometer rise behind a water-level boundary, and the water balance
// of rain and evaporation; the meteorological result datasets read back by the standard tools.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.h"
#include "flow/flow_case.h"
#include "support/threads.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

constexpr double kGrav = 9.81;

std::string xys(const std::vector<std::pair<double, double>>& pts) {
  std::string t = fmt::format("XYS 1 {} curve\n", pts.size());
  for (auto [x, y] : pts) t += fmt::format("{} {}\n", x, y);
  return t;
}

// How the wind is given in a set-up case.
enum class WindFrom { curve, station, lagrangian, station_lagrangian };

// A closed basin of nx by ny cells of 100 m, 5 m deep, under a 10 m/s wind from `dir` degrees,
// ramped up over 0.05 days and run on to rest with friction.
struct SetupBasin {
  FlowCase c;
  SetupBasin(int nx, int ny, double dir, WindFrom from, const std::string& extra = {}) {
    c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [](int, int) { return 5.0; }));
    c.write("ws.xys", xys({{0, 10}, {1000, 10}}));
    c.write("wd.xys", xys({{0, dir}, {1000, dir}}));
    std::string wind;
    if (from == WindFrom::station || from == WindFrom::station_lagrangian) {
      wind =
          "MET_STATION_BEGIN\n NAME only\n WIND_SPEED_CURVE ws.xys\n"
          " WIND_DIRECTION_CURVE wd.xys\n COORDINATES 50000 -7000\nMET_STATION_END\n";
      if (from == WindFrom::station_lagrangian) wind += "WIND_REFERENCE_FRAME LAGRANGIAN\n";
    } else {
      wind = "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n";
      if (from == WindFrom::lagrangian) wind += "WIND_REFERENCE_FRAME LAGRANGIAN\n";
    }
    c.setup(
        "GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000 hrs\n"
        "RAMP_DURATION 0.05 days\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n"
        "MANNINGS_N_CONSTANT 0.025\n" +
        wind + extra);
    c.set_level([](double, double) { return 0.0; });
  }
  void run(int steps) {
    for (int n = 0; n < steps; ++n) c.step();
  }
  // The model's own kinematic stress on cell i: its explicit part less its implicit part.
  double tau(int i, bool y) const {
    const FlowForcing& fo = c.m.forcing;
    const FlowState& f = c.m.flow;
    return (y ? fo.mom_y(i) : fo.mom_x(i)) - fo.mom_imp(i) * (y ? f.v(i) : f.u(i));
  }
  // Compares, for every pair of neighbours along x (or y) away from the walls, the level's slope
  // with tau / (g (h + eta)) at the face between them; returns the largest relative error.
  double worst_slope_error(bool y) const {
    const GridGeometry& g = c.m.grid;
    const FlowState& f = c.m.flow;
    double worst = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb > g.ncells) continue;
        const double dx = g.x(nb) - g.x(i), dy = g.y(nb) - g.y(i);
        const double along = y ? dy : dx;
        if (along <= 0.0 || std::fabs(y ? dx : dy) > 1e-9) continue;
        // Cells beside a wall along the wind see a one-sided gradient: only interior pairs.
        if (at_wall(i, y) || at_wall(nb, y)) continue;
        const double slope = (f.eta(nb) - f.eta(i)) / along;
        const double depth = 0.5 * (f.h(i) + f.h(nb));
        const double want = 0.5 * (tau(i, y) + tau(nb, y)) / (kGrav * depth);
        worst = std::max(worst, std::fabs(slope - want) / std::fabs(want));
      }
    }
    return worst;
  }
  bool at_wall(int i, bool y) const {
    const GridGeometry& g = c.m.grid;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb <= g.ncells) continue;
      if (std::fabs(y ? g.fny(k, i) : g.fnx(k, i)) > 0.5) return true;
    }
    return false;
  }
  double max_speed() const {
    double s = 0.0;
    for (int i = 1; i <= c.m.grid.ncells; ++i)
      s = std::max(s, std::hypot(c.m.flow.u(i), c.m.flow.v(i)));
    return s;
  }
};

struct SetupCase {
  const char* name;
  int nx, ny;
  double dir;
  WindFrom from;
  bool x, y;  // the slopes to check
};

TEST(MetWindSetup, SlopeBalancesTheModelsOwnStress) {
  const SetupCase cases[] = {
      {"along x", 16, 3, 270.0, WindFrom::curve, true, false},
      {"along y", 3, 16, 180.0, WindFrom::curve, false, true},
      {"diagonal", 10, 10, 225.0, WindFrom::curve, true, true},
      {"one station", 16, 3, 270.0, WindFrom::station, true, false},
      {"lagrangian", 16, 3, 270.0, WindFrom::lagrangian, true, false},
      {"one station, lagrangian", 16, 3, 270.0, WindFrom::station_lagrangian, true, false},
  };
  for (const SetupCase& k : cases) {
    SetupBasin s(k.nx, k.ny, k.dir, k.from);
    s.run(300);
    EXPECT_LT(s.max_speed(), 1e-4) << k.name;
    const double tau_expected = 0.0012 * 10.0 * 0.0016146 * 10.0;
    const int mid = s.c.m.grid.ncells / 2;
    const double t = std::hypot(s.tau(mid, false), s.tau(mid, true));
    EXPECT_NEAR(t, tau_expected, 0.01 * tau_expected) << k.name;
    if (k.x) {
      EXPECT_LT(s.worst_slope_error(false), 0.02) << k.name;
    }
    if (k.y) {
      EXPECT_LT(s.worst_slope_error(true), 0.02) << k.name;
    }
  }
}

TEST(MetWindSetup, OneAndFourThreadsAgree) {
  std::vector<std::vector<double>> runs;
  const testing::TeamSetting team("false");
  for (int threads : {1, 4}) {
    SetupBasin s(8, 8, 225.0, WindFrom::station, "NUM_THREADS " + std::to_string(threads) + "\n");
    testing::force_team(s.c.m.hydro, threads);
    s.run(4);
    std::vector<double> v;
    for (int i = 1; i <= s.c.m.grid.ncells; ++i) {
      v.push_back(s.c.m.flow.p(i));
      v.push_back(s.c.m.flow.u(i));
      v.push_back(s.c.m.flow.v(i));
    }
    runs.push_back(v);
    omp_set_num_threads(1);
  }
  double scale = 0.0;
  for (double x : runs[0]) scale = std::max(scale, std::fabs(x));
  for (size_t k = 0; k < runs[0].size(); ++k) EXPECT_NEAR(runs[0][k], runs[1][k], 1e-9 * scale);
}

// The ids of the first column of a Cartesian grid of nx by ny as a one-string ".bid" file.
std::string west_bid(int nx, int ny) {
  std::string t = "1\n" + std::to_string(ny) + "\n";
  for (int j = 1; j <= ny; ++j) t += std::to_string((j - 1) * nx + 1) + " ";
  return t + "\n";
}

// A step shortened by a recalculation starts again at its new time: its wind, under the ramp of
// that time, is the wind a fresh step of the same length would have. The wind rises from 0 to
// 20 m/s over the first hour, and the ramp is still rising.
TEST(MetRecalculation, AReducedStepHasTheForcingOfAFreshStepOfItsLength) {
  auto basin = [](FlowCase& c) {
    c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 5.0; }));
    c.write("ws.xys", xys({{0, 0}, {1, 20}, {1000, 20}}));
    c.write("wd.xys", xys({{0, 30}, {1, 30}, {1000, 30}}));
    c.setup(
        "GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000 hrs\n"
        "RAMP_DURATION 0.05 days\nMANNINGS_N_CONSTANT 0.025\n"
        "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n");
    c.set_level([](double, double) { return 0.0; });
    c.step();
  };
  FlowCase reduced;
  basin(reduced);
  FlowModel& m = reduced.m;
  // The next step's clock and forcing, then the step given up and shortened to 30 s.
  flow_timestep(m.clock, reduced.d, m.solvers.solver_status, m.solvers.residual[0],
                m.hydro.pres_target_res, m.hydro.implicit_weighting_factor);
  flow_forcing_eval(m, reduced.d);
  const double wind_before = m.forcing.mom_x(1);
  flow_recalculate(m, reduced.d);
  ASSERT_DOUBLE_EQ(m.clock.time_sec_d, 90.0);

  FlowCase fresh;
  basin(fresh);
  RunClock& c = fresh.m.clock;
  c.dt_d = c.dt = 30.0;
  c.time_sec_d = c.time_sec = 90.0;
  c.timehrs = 90.0 / 3600.0;
  c.ramp = ramp_cosine(c.timehrs, c.ramp_duration);
  flow_forcing_eval(fresh.m, fresh.d);
  EXPECT_DOUBLE_EQ(m.clock.ramp, c.ramp);
  EXPECT_NE(m.forcing.mom_x(1), wind_before);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_DOUBLE_EQ(m.forcing.mom_x(i), fresh.m.forcing.mom_x(i)) << i;
    EXPECT_DOUBLE_EQ(m.forcing.mom_y(i), fresh.m.forcing.mom_y(i)) << i;
  }
  EXPECT_GT(std::fabs(m.forcing.mom_x(1)), 0.0);
}

TEST(MetPressure, BasinBehindAWaterLevelBoundaryRisesByTheInverseBarometer) {
  FlowCase c;
  const int nx = 10, ny = 3;
  c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [](int, int) { return 5.0; }));
  c.write("west.bid", west_bid(nx, ny));
  c.write("p.xys", xys({{0, 100325.0}, {1000, 100325.0}}));
  c.setup(
      "GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000 hrs\n"
      "RAMP_DURATION 0.05 days\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n"
      "MANNINGS_N_CONSTANT 0.03\nATM_PRESSURE_CURVE p.xys\n"
      "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
      "  WSE_END\nBOUNDARY_END\n");
  c.set_level([](double, double) { return 0.0; });
  const double head = 1000.0 / (c.m.hydro.rhow * c.m.hydro.grav);
  for (int n = 0; n < 600; ++n) {
    c.step();
    // Once the ramp is over the boundary level is the head, the same at every step.
    if (c.m.clock.ramp >= 1.0) {
      EXPECT_NEAR(c.m.bound.h_str[0].wsecell(1), head, 1e-12);
    }
  }
  for (int i = 1; i <= c.m.grid.ncells; ++i) EXPECT_NEAR(c.m.flow.eta(i), head, 1e-3) << i;
  EXPECT_NEAR(head, 0.0994, 1e-4);
}

// A closed basin of 6 by 4 cells of 100 m: the cells of the first column 0.05 m deep, the rest
// 2 m deep, at rest under rain and evaporation.
struct RainCase {
  FlowCase c;
  RainCase(double rain, double evap, double first_depth = 2.0) {
    c.write("case.cart", cart_grid(6, 4, 100.0, 100.0, [first_depth](int i, int) {
              return i == 1 ? first_depth : 2.0;
            }));
    c.setup("GRID_FILE case.cart\n" +
            basic_cards(300.0, fmt::format("RAIN_VALUE {}\nEVAPORATION_VALUE {}\n"
                                           "WATER_BALANCE ON\nMANNINGS_N_CONSTANT 0.03\n",
                                           rain, evap)));
    c.set_level([](double, double) { return 0.0; });
  }
};

TEST(MetRain, ClosedBasinGainsRateTimesAreaTimesTime) {
  struct Case {
    double rain, evap, first_depth;
    const char* name;
  };
  const Case cases[] = {
      {0.036, 0.0, 2.0, "rain"},
      {0.0, 0.018, 2.0, "evaporation"},
      {0.01, 0.01, 2.0, "balanced"},
      {0.0, 0.1, 0.1, "evaporation dries the shallow column"},
  };
  for (const Case& k : cases) {
    RainCase r(k.rain, k.evap, k.first_depth);
    FlowModel& m = r.c.m;
    const double area = 24 * 1e4;
    const double v0 = r.c.volume();
    const int steps = 24;  // 2 h
    double held = 0.0;
    Array1<double> volres(m.grid.ncellsD, 0.0);
    for (int n = 0; n < steps; ++n) {
      // The step as the time loop takes it, with the volume residual of each cell measured
      // where the output measures it, before the new level becomes the old one.
      flow_timestep(m.clock, r.c.d, m.solvers.solver_status, m.solvers.residual[0],
                    m.hydro.pres_target_res, m.hydro.implicit_weighting_factor);
      flow_forcing_eval(m, r.c.d);
      flow_imp(m, r.c.d);
      flow_volres(m.flow, m.grid, flow_time_scheme(m.clock, m.hydro), m.clock.ramp, m.step.precip,
                  m.forcing, {m.hydro.gravinv, m.hydro.hmin}, volres);
      for (int i = 1; i <= m.grid.ncells; ++i)
        EXPECT_NEAR(volres(i), 0.0, 1e-3) << k.name << " step " << n << " cell " << i;
      flow_update(m);
      held += m.step.precip.evap_held;
      for (int i = 1; i <= m.grid.ncells; ++i) {
        const double depth =
            m.flow.iwet(i) == 1 ? m.flow.p(i) / kGrav - m.grid.zb(i) : m.flow.hdry(i);
        EXPECT_GE(depth, -1e-12) << k.name << " cell " << i;
      }
    }
    const double nominal = (k.rain - k.evap) * area * steps * 300.0 / 3600.0;
    // What went is what fell less what evaporated; evaporation takes no water a cell lacks.
    const double change = r.c.volume() - v0;
    EXPECT_NEAR(change, nominal + held, 1e-6 * area) << k.name;
    const WaterBalance& wb = m.step.wb;
    EXPECT_NEAR(wb.cum_storage, change, 1e-6 * area) << k.name;
    EXPECT_NEAR(wb.cum_storage, wb.cum_precip + wb.cum_evap, 1e-6 * area) << k.name;
    if (k.first_depth < 1.0) {
      EXPECT_GT(held, 0.0) << k.name;
      int dry = 0;
      for (int i = 1; i <= m.grid.ncells; ++i) dry += m.flow.iwet(i) == 0;
      EXPECT_GT(dry, 0) << k.name;
    }
  }
}

TEST(MetRain, RainOnDryCellsIsKeptAndWetsThem) {
  // A bank 0.02 m above the still level in the first column: dry at the start, under rain of
  // 0.36 m/h it gathers water until it wets.
  FlowCase c;
  c.write("case.cart",
          cart_grid(6, 4, 100.0, 100.0, [](int i, int) { return i == 1 ? -0.02 : 2.0; }));
  c.setup("GRID_FILE case.cart\n" +
          basic_cards(60.0, "RAIN_VALUE 0.36\nWATER_BALANCE ON\nMANNINGS_N_CONSTANT 0.03\n"));
  c.set_level([](double, double) { return 0.0; });
  FlowModel& m = c.m;
  ASSERT_EQ(m.flow.iwet(1), 0);
  const double v0 = c.volume();
  const int steps = 60;  // 1 h: 0.36 m everywhere
  for (int n = 0; n < steps; ++n) c.step();
  EXPECT_NEAR(c.volume() - v0, 0.36 * 24 * 1e4, 1e-6 * 24 * 1e4);
  EXPECT_EQ(m.flow.iwet(1), 1);
  EXPECT_NEAR(m.step.wb.cum_storage, m.step.wb.cum_precip, 1e-6 * 24 * 1e4);
}

int run_program(const testing::TempDir& t, const std::string& control) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file(control) + " < /dev/null > " +
                          t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

const char* kMetCheck = R"PY(
import sys, h5py, numpy as np
f = h5py.File(sys.argv[1], 'r')
v = f['run/Wind_Velocity/Values'][:]
m = f['run/Wind_Magnitude/Values'][:]
assert v.shape == (2, 12, 2), v.shape
assert m.shape == (2, 12), m.shape
assert np.allclose(v[:, :, 0], -8.0, atol=1e-4) and np.allclose(v[:, :, 1], -6.0, atol=1e-4), v
assert np.allclose(m, 10.0, atol=1e-4), m
assert f['run/Wind_Velocity'].attrs['DatasetUnits'][0] == b'm/s'
print('checked')
)PY";

TEST(MetOutput, CurveWindReadBackWithTheSameValueInEveryCell) {
  testing::TempDir t;
  t.write("box.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  // A wind of 10 m/s from 53.13 degrees east of north blows along (-8, -6).
  const double dir = std::atan2(8.0, 6.0) * 180.0 / M_PI;
  t.write("ws.xys", xys({{0, 10}, {10, 10}}));
  t.write("wd.xys", xys({{0, dir}, {10, dir}}));
  t.write(
      "box.kvcards",
      "KAV_VERSION 4.1\nGRID_FILE box.cart\nHYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION 1.0 hrs\n"
      "RAMP_DURATION 0 days\nSTARTING_DATE_TIME 2000-01-01 00:00:00\nSIMULATION_LABEL run\n"
      "TIME_SERIES_1 2 0.0 1.0\nWIND_OUT_TIMES_LIST 1\nWIND_SPEED_CURVE ws.xys\n"
      "WIND_DIRECTION_CURVE wd.xys\nGLOBAL_TECPLOT_FILES ON\nEND_PARAMETERS\n");
  ASSERT_EQ(run_program(t, "box.kvcards"), 0) << testing::read_file(t.file("screen.txt"));
  const std::string dump =
      "h5dump -d /run/Wind_Magnitude/Values " + t.file("box_met.h5") + " > " + t.file("dump.txt");
  ASSERT_EQ(std::system(dump.c_str()), 0);
  EXPECT_NE(testing::read_file(t.file("dump.txt")).find("(0,0): 10, 10, 10"), std::string::npos)
      << testing::read_file(t.file("dump.txt"));
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 with h5py";
  t.write("check.py", kMetCheck);
  const std::string py = "/usr/bin/python3 " + t.file("check.py") + " " + t.file("box_met.h5") +
                         " > " + t.file("py.txt") + " 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << testing::read_file(t.file("py.txt"));
  // Tecplot shows the curve's uniform stress in every cell, dummy cells included.
  const std::string tec = testing::read_file(t.file("box_tecplot.dat"));
  EXPECT_NE(
      tec.find(
          " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n ,\"tauwindx\",\"tauwindy\"\n"),
      std::string::npos)
      << tec.substr(0, 300);
  // The summary says what is in force.
  EXPECT_NE(testing::read_file(t.file("screen.txt")).find("  Wind Speed:                   ws.xys"),
            std::string::npos);
}

const char* kStationCheck = R"PY(
import sys, h5py, numpy as np
f = h5py.File(sys.argv[1], 'r')
v = f['run/Wind_Velocity/Values'][:]
m = f['run/Wind_Magnitude/Values'][:]
s = f['run/Wind_Stress/Values'][:]
sm = f['run/Wind_Stress_Magnitude/Values'][:]
assert f['run/Wind_Stress'].attrs['DatasetUnits'][0] == b'N/m^2'
# One station: every cell has its wind, 10 m/s from the north, and the stress of that wind.
assert np.allclose(v[-1, :, 0], 0.0, atol=1e-3) and np.allclose(v[-1, :, 1], -10.0, atol=1e-3), v
assert np.allclose(m[-1], 10.0, atol=1e-3), m
tau = 1025.0 * 0.0012 * 10.0 * 0.0016146 * 10.0
assert np.allclose(s[-1, :, 1], -tau, rtol=1e-3), (s[-1], tau)
assert np.allclose(sm[-1], tau, rtol=1e-3), sm
print('checked')
)PY";

TEST(MetOutput, StationWindAndStressInResultAndSuperAsciiFiles) {
  testing::TempDir t;
  t.write("box.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  t.write("ws.xys", xys({{0, 10}, {10, 10}}));
  t.write("wd.xys", xys({{0, 0}, {10, 0}}));
  t.write("box.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE box.cart\nHYDRO_TIMESTEP 600 sec\n"
          "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0 days\n"
          "STARTING_DATE_TIME 2000-01-01 00:00:00\nSIMULATION_LABEL run\n"
          "TIME_SERIES_1 2 0.0 1.0\nWIND_OUT_TIMES_LIST 1\nOUTPUT_WIND_MAGNITUDE ON\n"
          "WIND_STRESS_OUTPUT ON\nWIND_STRESS_MAG_OUTPUT ON\nGLOBAL_SUPER_ASCII ON\n"
          "MET_STATION_BEGIN\n NAME only\n WIND_SPEED_CURVE ws.xys\n"
          " WIND_DIRECTION_CURVE wd.xys\n COORDINATES 5000 5000\nMET_STATION_END\n"
          "END_PARAMETERS\n");
  ASSERT_EQ(run_program(t, "box.kvcards"), 0) << testing::read_file(t.file("screen.txt"));
  const std::string wind = testing::read_file(t.file("box_wind.dat"));
  EXPECT_NE(wind.find("Wind_Velocity"), std::string::npos) << wind.substr(0, 200);
  EXPECT_NE(testing::read_file(t.file("box_wndstr.dat")).find("Wind_Stress"), std::string::npos);
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 with h5py";
  t.write("check.py", kStationCheck);
  const std::string py = "/usr/bin/python3 " + t.file("check.py") + " " + t.file("box_met.h5") +
                         " > " + t.file("py.txt") + " 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << testing::read_file(t.file("py.txt"));
}

}  // namespace
}  // namespace kav
