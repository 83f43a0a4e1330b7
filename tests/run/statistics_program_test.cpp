// The statistics file of a run read back, against fields with a known answer; the statistics at
// a hot start; the debug datasets of a run that gives up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "flow/flow_case.h"
#include "kora/kora.h"
#include "output/output.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;
using testing::read_stored;
using testing::Stored;

// The flow datasets with their units.
const std::vector<std::pair<std::string, std::string>> kFlowSets = {
    {"Water_Elevation_Max", "m"},
    {"Water_Elevation_Min", "m"},
    {"Water_Elevation_Max_Time", "hrs"},
    {"Water_Elevation_Min_Time", "hrs"},
    {"Water_Elevation_Avg", "m"},
    {"Hydroperiod", "none"},
    {"Water_Elevation_Grad_Max_Mag", "none"},
    {"Current_Velocity_Max", "m/s"},
    {"Current_Velocity_Max_Mag", "m/s"},
    {"Current_Velocity_Max_Time", "hrs"},
    {"Current_Residual", "m/s"},
    {"Current_Residual_Mag", "m/s"},
    {"Flow_Curvature", "1/m"},
    {"Cur_Grad_Max_Mag", "1/s"},
    {"Grid_Qual_Smoothness", "none"},
    {"Grid_Qual_Courant_X", "none"},
    {"Grid_Qual_Courant_Y", "none"},
    {"Grid_Qual_Froude_X", "none"},
    {"Grid_Qual_Froude_Y", "none"},
    {"Vx_Norm_Res_Avg", "none"},
    {"Vy_Norm_Res_Avg", "none"},
    {"Pres_Norm_Res_Avg", "none"},
    {"Vx_Norm_Res_Max", "none"},
    {"Vy_Norm_Res_Max", "none"},
    {"Pres_Norm_Res_Max", "none"},
    {"Courant_Max_X", "none"},
    {"Courant_Max_Y", "none"},
    {"Froude_Max_X", "none"},
    {"Froude_Max_Y", "none"},
    {"dudx_Max", "1/s"},
    {"dudy_Max", "1/s"},
    {"dvdx_Max", "1/s"},
    {"dvdy_Max", "1/s"},
};

bool is_vector(const std::string& name) {
  return name == "Current_Velocity_Max" || name == "Current_Residual";
}

// The statistics step as the time loop makes it, at the clock's time.
void stat_step(FlowCase& c) {
  FlowModel& m = c.m;
  stat_eval(m.stat, {m.grid, m.flow, m.hydro, m.der_coef_b, m.output.time_ref_out, 0}, m.clock,
            c.d);
}

// A water level c0 + b x + a sin(2 pi t / P) and a current U0 + U1 cos(2 pi t / P) along x, over
// one period of N steps, on a row of cells: four always wet, one whose bed lies inside the
// range of the level (it wets and dries), one never wet.
struct Analytic {
  static constexpr double c0 = 0.0, b = 0.01, a = 0.5, U0 = 0.3, U1 = 0.2, dt = 60.0;
  static constexpr int N = 40;
  static constexpr double P = N * dt;
  static constexpr double zb_wetdry = 0.4;  // cell 3
  static constexpr double zb_dry = 5.0;     // cell 6
  FlowCase c;

  double offset = 0.0;  // added to every level

  explicit Analytic(double h_dry = -1.0, double level_offset = 0.0) : offset(level_offset) {
    c.write("case.cart", cart_grid(6, 1, 10.0, 10.0, [](int i, int) {
              return i == 3 ? -zb_wetdry : (i == 6 ? -zb_dry : 2.0);
            }));
    c.setup("GRID_FILE case.cart\n" + basic_cards(dt) + "FLOW_STATISTICS 0 2400 60 sec\n");
    for (int n = 0; n <= N; ++n) {
      set_fields(n, h_dry);
      stat_step(c);
    }
  }
  void set_fields(int n, double h_dry) {
    FlowModel& m = c.m;
    const double t = n * dt;
    m.clock.time_sec = m.clock.time_sec_d = t;
    m.clock.timehrs = t / 3600.0;
    m.clock.dt = dt;
    FlowState& f = m.flow;
    const GridGeometry& g = m.grid;
    const double w = 2.0 * std::numbers::pi * t / P;
    for (int i = 1; i <= g.ncells; ++i) {
      const double eta = c0 + offset + b * g.x(i) + a * std::sin(w);
      const bool wet = eta > g.zb(i);
      f.iwet(i) = wet ? 1 : 0;
      f.eta(i) = wet ? eta : -999.0;
      f.p(i) = eta * m.hydro.grav;
      f.u(i) = wet ? U0 + U1 * std::cos(w) : 0.0;
      f.v(i) = 0.0;
      f.uv(i) = std::abs(f.u(i));
      f.h(i) = wet ? eta - g.zb(i) : (h_dry >= 0.0 ? h_dry : m.hydro.hmin);
      f.dux(i) = f.duy(i) = f.dvx(i) = f.dvy(i) = f.dpx(i) = f.dpy(i) = 0.0;
    }
  }
  std::string file() const { return c.m.stat.stat_file; }
};

TEST(StatisticsFile, OnePeriodOfAnAnalyticSignal) {
  Analytic x;
  const GridGeometry& g = x.c.m.grid;
  const std::string file = x.file();
  const Stored max = read_stored(file, "Simulation/Water_Elevation_Max");
  const Stored min = read_stored(file, "Simulation/Water_Elevation_Min");
  const Stored tmax = read_stored(file, "Simulation/Water_Elevation_Max_Time");
  const Stored tmin = read_stored(file, "Simulation/Water_Elevation_Min_Time");
  const Stored avg = read_stored(file, "Simulation/Water_Elevation_Avg");
  const Stored hyd = read_stored(file, "Simulation/Hydroperiod");
  const Stored vmax = read_stored(file, "Simulation/Current_Velocity_Max_Mag");
  const Stored res = read_stored(file, "Simulation/Current_Residual", true);
  const Stored cr = read_stored(file, "Simulation/Courant_Max_X");
  ASSERT_TRUE(max.found);
  // One output at the start and one at the end of the period.
  ASSERT_EQ(max.times.size(), 2u);
  EXPECT_DOUBLE_EQ(max.times[0], 0.0);
  EXPECT_DOUBLE_EQ(max.times[1], x.P / 3600.0);
  EXPECT_EQ(max.units, "m");
  EXPECT_EQ(tmax.units, "hrs");
  for (int i : {1, 2, 4, 5}) {
    SCOPED_TRACE("cell " + std::to_string(i));
    const size_t k = static_cast<size_t>(i - 1);
    const double mean = x.c0 + x.b * g.x(i);
    // The start: one state.
    EXPECT_NEAR(avg.rows[0][k], mean, 1e-12);
    EXPECT_DOUBLE_EQ(hyd.rows[0][k], 1.0);
    // The period.
    EXPECT_NEAR(max.rows[1][k], mean + x.a, 1e-12);
    EXPECT_NEAR(min.rows[1][k], mean - x.a, 1e-12);
    EXPECT_NEAR(tmax.rows[1][k], x.P / 4.0 / 3600.0, 1e-12);
    EXPECT_NEAR(tmin.rows[1][k], 3.0 * x.P / 4.0 / 3600.0, 1e-12);
    EXPECT_NEAR(avg.rows[1][k], mean, 1e-12);
    EXPECT_DOUBLE_EQ(hyd.rows[1][k], 1.0);
    EXPECT_NEAR(vmax.rows[1][k], std::abs(x.U0) + x.U1, 1e-12);
    EXPECT_NEAR(res.rows[1][2 * k], x.U0, 1e-12);
    EXPECT_NEAR(res.rows[1][2 * k + 1], 0.0, 1e-12);
    // The Courant number by hand: the largest (|u| + sqrt(g h)) dt / dx over the period.
    double want = 0.0;
    for (int n = 1; n <= x.N; ++n) {
      const double w = 2.0 * std::numbers::pi * n / x.N;
      const double eta = mean + x.a * std::sin(w);
      const double u = x.U0 + x.U1 * std::cos(w);
      want = std::max(want,
                      (std::abs(u) + std::sqrt(x.c.m.hydro.grav * (eta - g.zb(i)))) * x.dt / 10.0);
    }
    EXPECT_NEAR(cr.rows[1][k], want, 1e-12);
  }
  // The cell that wets and dries: wet while sin > s0.
  const double s0 = (x.zb_wetdry - x.c0 - x.b * g.x(3)) / x.a;
  const double fraction = (std::numbers::pi - 2.0 * std::asin(s0)) / (2.0 * std::numbers::pi);
  EXPECT_NEAR(hyd.rows[1][2], fraction, 1.0 / x.N);
  EXPECT_DOUBLE_EQ(hyd.rows[0][2], 0.0);
  EXPECT_DOUBLE_EQ(avg.rows[0][2], -999.0);  // dry at the start: no level to average
  // The cell never wet holds no statistic of its levels.
  for (const Stored* s : {&max, &min, &avg, &tmax, &vmax}) EXPECT_DOUBLE_EQ(s->rows[1][5], -999.0);
  EXPECT_DOUBLE_EQ(hyd.rows[1][5], 0.0);
}

// Levels that stay below 0 all through the window: the maximum is the true one, not 0, and its
// time is the step that reached it.
TEST(StatisticsFile, ALevelBelowZeroKeepsItsTrueMaximum) {
  Analytic x(-1.0, -1.2);
  const GridGeometry& g = x.c.m.grid;
  const Stored max = read_stored(x.file(), "Simulation/Water_Elevation_Max");
  const Stored tmax = read_stored(x.file(), "Simulation/Water_Elevation_Max_Time");
  const Stored avg = read_stored(x.file(), "Simulation/Water_Elevation_Avg");
  ASSERT_EQ(max.times.size(), 2u);
  for (int i : {1, 2, 4, 5}) {
    SCOPED_TRACE("cell " + std::to_string(i));
    const size_t k = static_cast<size_t>(i - 1);
    const double mean = x.c0 - 1.2 + x.b * g.x(i);
    ASSERT_LT(mean + x.a, 0.0);
    EXPECT_NEAR(max.rows[0][k], mean, 1e-12);  // the one state at time 0
    EXPECT_NEAR(max.rows[1][k], mean + x.a, 1e-12);
    EXPECT_NEAR(tmax.rows[1][k], x.P / 4.0 / 3600.0, 1e-12);
    EXPECT_NEAR(avg.rows[1][k], mean, 1e-12);
  }
}

TEST(StatisticsFile, ThirtyThreeFlowDatasetsOnACartesianGridAllFinite) {
  Analytic x(0.0);  // the dry cell has no depth at all
  int found = 0;
  for (const auto& [name, units] : kFlowSets) {
    SCOPED_TRACE(name);
    const Stored s = read_stored(x.file(), "Simulation/" + name, is_vector(name));
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.units, units);
    ++found;
    ASSERT_EQ(s.times.size(), 2u);
    for (const auto& row : s.rows)
      for (double v : row) EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(found, 33);
  // A standard tool reads the file.
  const std::string cmd = "h5dump -H '" + x.file() + "' > /dev/null 2>&1";
  if (std::system("h5dump --version > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // h5py finds the datasets in the order written (their object headers follow one another in
  // the file), with their units, in hours, one step per window end.
  if (std::system("/usr/bin/python3 -c 'import h5py' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3 with h5py";
  std::string want;
  for (const auto& [name, units] : kFlowSets) want += fmt::format("('{}', b'{}'), ", name, units);
  x.c.write("check.py", "import sys, h5py, numpy as np\nwant = [" + want + "]\n" + R"PY(
f = h5py.File(sys.argv[1], 'r')
g = f['Simulation']
assert sorted(g.keys()) == sorted(n for n, _ in want), sorted(g.keys())
addr = [h5py.h5o.get_info(g[n].id).addr for n, _ in want]
assert addr == sorted(addr), [n for _, n in sorted(zip(addr, [n for n, _ in want]))]
for name, units in want:
    d = g[name]
    assert d.attrs['DatasetUnits'][0] == units, (name, d.attrs['DatasetUnits'])
    assert d.attrs['TimeUnits'][0] == b'Hours', name
    assert list(d['Times'][:]) == [0.0, float(sys.argv[2])], (name, d['Times'][:])
    assert d['Values'].shape[:2] == (2, 6), (name, d['Values'].shape)
print('checked')
)PY");
  const std::string py = "/usr/bin/python3 '" + x.c.file("check.py") + "' '" + x.file() + "' " +
                         fmt::format("{}", x.P / 3600.0) + " > '" + x.c.file("py.txt") + "' 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << testing::read_file(x.c.file("py.txt"));
}

TEST(StatisticsFile, TwentyFourFlowDatasetsOnAMesh) {
  FlowCase c;
  c.write("case.2dm", testing::jittered_mesh(4, 3, false, 0.0, 0.0, 20.0));
  c.setup("GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n" + basic_cards(10.0) +
          "FLOW_STATISTICS 0 1 1\n");
  c.set_level([](double, double) { return 0.5; });
  stat_step(c);
  int found = 0;
  for (const auto& [name, units] : kFlowSets) {
    const Stored s = read_stored(c.m.stat.stat_file, "Simulation/" + name, is_vector(name));
    if (!s.found) continue;
    ++found;
    EXPECT_EQ(s.times.size(), 1u) << name;
  }
  EXPECT_EQ(found, 24);
  EXPECT_FALSE(read_stored(c.m.stat.stat_file, "Simulation/Courant_Max_X").found);
  EXPECT_FALSE(read_stored(c.m.stat.stat_file, "Simulation/Grid_Qual_Smoothness").found);
}

TEST(StatisticsFile, TelescopingGridWritesTheGridQuality) {
  FlowCase c;
  c.write("case.tel",
          testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
  c.setup("GRID_FILE case.cart\n" + basic_cards(10.0) + "FLOW_STATISTICS 0 1 1\n");
  ASSERT_EQ(c.m.grid.grid_type, 1);
  c.set_level([](double, double) { return 0.5; });
  stat_step(c);
  const Stored s = read_stored(c.m.stat.stat_file, "Simulation/Grid_Qual_Smoothness");
  ASSERT_TRUE(s.found);
  double largest = 0.0;
  for (double v : s.rows[0]) {
    EXPECT_TRUE(std::isfinite(v));
    largest = std::max(largest, v);
  }
  EXPECT_GT(largest, 0.0);  // cells of two sizes meet somewhere
  // Every flow dataset, as on a Cartesian grid.
  int found = 0;
  for (const auto& [name, units] : kFlowSets) {
    const Stored d = read_stored(c.m.stat.stat_file, "Simulation/" + name, is_vector(name));
    found += d.found;
    if (d.found) {
      EXPECT_EQ(d.units, units) << name;
    }
  }
  EXPECT_EQ(found, 33);
}

// ---- Hot start ----

TEST(StatisticsHotStart, MaximaReadBackFromTheLastStoredStep) {
  Analytic x;
  StatSettings& s = x.c.m.stat;
  s.global.on = true;
  s.global.start = 0.0;
  s.global.end = 7200.0;
  EXPECT_TRUE(stat_hotstart_due(s, 3600.0));
  EXPECT_FALSE(stat_hotstart_due(s, 7300.0));
  // The arrays as a new run would have them.
  s.f.wse_max.fill(stat_max_start);
  s.f.cur_max_mag.fill(stat_max_start);
  testing::CapturedDiag cd;
  stat_hotstart_read(s, x.c.m.grid, cd.d);
  EXPECT_EQ(cd.screen().find("WARNING"), std::string::npos) << cd.screen();
  for (int i : {1, 2, 4, 5}) {
    const double mean = x.c0 + x.b * x.c.m.grid.x(i);
    EXPECT_NEAR(s.f.wse_max(i), mean + x.a, 1e-12);
    EXPECT_NEAR(s.f.cur_max_mag(i), x.U0 + x.U1, 1e-12);
  }
  // A cell stored as null starts afresh.
  EXPECT_EQ(s.f.wse_max(6), stat_max_start);
}

TEST(StatisticsHotStart, MissingFileOrDatasetsWarnAndTheRunGoesOn) {
  testing::TempDir t;
  const GridGeometry g = testing::uniform_grid(2, 2, 10.0);
  StatSettings s;
  stat_default(s, t.dir(), "bay");
  s.global.on = true;
  s.global.end = 100.0;
  StatContext x;
  x.dt_base = 10.0;
  x.cold_start = false;
  stat_init(s, x, g);
  {
    testing::CapturedDiag cd;
    stat_hotstart_read(s, g, cd.d);
    const std::string screen = cd.screen();
    EXPECT_NE(screen.find("Could not open simulation statistics file:"), std::string::npos);
    EXPECT_EQ(screen.find("WARNING"), screen.rfind("WARNING")) << screen;
  }
  // A file that holds only the level maximum: that one is read, the others warn.
  Array1<int> iwet(g.ncellsD, 1);
  Array1<double> v(g.ncellsD, 1.25);
  testing::CapturedDiag cd;
  KoraTarget kt{g, iwet, 0.0, 0, true};
  write_kora_scal(kt, s.stat_file, s.stat_path, "Water_Elevation_Max", v, "m", 0.5, 1, cd.d);
  stat_hotstart_read(s, g, cd.d);
  EXPECT_DOUBLE_EQ(s.f.wse_max(1), 1.25);
  EXPECT_NE(cd.screen().find("Simulation/Cur_Grad_Max_Mag"), std::string::npos);
  EXPECT_EQ(s.f.cur_grad_max(1), stat_max_start);
}

// The salinity group on a scripted field S0 + A sin(2 pi t / P) over one period of N steps, with
// a residual that grows by step: every active cell counts, whatever its wet flag.
TEST(StatisticsFile, SalinityGroupOverOnePeriod) {
  testing::TempDir t;
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  StatSettings s;
  stat_default(s, t.dir(), "bay");
  s.sal.on = true;
  constexpr int N = 8;
  constexpr double dt = 30.0, P = N * dt, A = 2.0;
  s.sal.start = 0.0;
  s.sal.end = P;
  StatContext sx;
  sx.dt_base = dt;
  sx.calc_salinity = true;
  stat_init(s, sx, g);
  FlowState f;
  HydroSettings hydro;
  DerCoef der;
  Array1<double> sal(g.ncellsD, 0.0), res(g.ncellsD, 0.0);
  StatFields x{g, f, hydro, der, 0.0, 0};
  x.sal = &sal;
  x.rssal = &res;
  RunClock c;
  c.dt = dt;
  auto s0 = [](int i) { return 30.0 + 0.5 * i; };
  testing::CapturedDiag cd;
  for (int n = 0; n <= N; ++n) {
    c.time_sec = c.time_sec_d = n * dt;
    c.timehrs = c.time_sec / 3600.0;
    for (int i = 1; i <= g.ncells; ++i) {
      sal(i) = s0(i) + A * std::sin(2.0 * std::numbers::pi * n / N);
      res(i) = 1e-3 * n;
    }
    stat_eval(s, x, c, cd.d);
  }
  EXPECT_NE(cd.screen().find("Writing Salinity Statistics at:    0.07 hrs"), std::string::npos)
      << cd.screen();
  const std::string file = s.stat_file;
  const Stored mx = read_stored(file, "Simulation/Salinity_Max");
  const Stored mn = read_stored(file, "Simulation/Salinity_Min");
  const Stored avg = read_stored(file, "Simulation/Salinity_Avg");
  const Stored rs = read_stored(file, "Simulation/Salinity_Norm_Res");
  ASSERT_EQ(mx.times.size(), 2u);
  EXPECT_EQ(mx.units, "ppt");
  EXPECT_EQ(rs.units, "none");
  EXPECT_DOUBLE_EQ(mx.times[1], P / 3600.0);
  for (int i = 1; i <= g.ncells; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    // Time 0 alone: the state itself.
    EXPECT_NEAR(mx.rows[0][k], s0(i), 1e-12);
    EXPECT_NEAR(mn.rows[0][k], s0(i), 1e-12);
    EXPECT_NEAR(avg.rows[0][k], s0(i), 1e-12);
    EXPECT_NEAR(rs.rows[0][k], 0.0, 1e-15);
    // Steps 1..N: extremes at P/4 and 3P/4, the mean of a whole period, the residual's mean.
    EXPECT_NEAR(mx.rows[1][k], s0(i) + A, 1e-12);
    EXPECT_NEAR(mn.rows[1][k], s0(i) - A, 1e-12);
    EXPECT_NEAR(avg.rows[1][k], s0(i), 1e-12);
    EXPECT_NEAR(rs.rows[1][k], 1e-3 * (N + 1) / 2.0, 1e-15);
  }
}

// The sediment group over a window of 600 s in ten steps of 60 s with an update interval of
// 120 s: the transports are scaled by 120/600, so they come out as twice the window's mean; the
// maxima keep their sign, each component on its own; a cell dry at the window end has its sums
// scaled as the others, and a cell dry throughout has no statistics.
TEST(StatisticsFile, SedimentGroupScalesEveryCellTheWindowReached) {
  testing::TempDir t;
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  StatSettings s;
  stat_default(s, t.dir(), "bay");
  s.sed.on = true;
  constexpr int N = 10;
  constexpr double dt = 60.0, len = N * dt, interval = 120.0;
  s.sed.start = 0.0;
  s.sed.end = len;
  s.sed.interval = interval;
  StatContext sx;
  sx.dt_base = dt;
  sx.calc_sediment_transport = true;
  stat_init(s, sx, g);
  ASSERT_TRUE(s.sed.on);
  FlowState f;
  f.iwet.resize(g.ncellsD);
  HydroSettings hydro;
  DerCoef der;
  Array1<double> qx(g.ncellsD, 0.0), qy(g.ncellsD, 0.0), res(g.ncellsD, 0.0);
  StatFields x{g, f, hydro, der, 0.0, 0};
  x.qtx = &qx;
  x.qty = &qy;
  x.conc_res = &res;
  RunClock c;
  c.dt = dt;
  constexpr int late = 2, dry = 3;  // dry at the last two steps; dry throughout
  auto qxv = [](int n, int i) { return (n % 2 == 1 ? 1.0 : -1.0) * 0.01 * n * i; };
  auto qyv = [](int n, int i) { return 0.005 * i + 0.001 * n; };
  testing::CapturedDiag cd;
  for (int n = 0; n <= N; ++n) {
    c.time_sec = c.time_sec_d = n * dt;
    c.timehrs = c.time_sec / 3600.0;
    for (int i = 1; i <= g.ncells; ++i) {
      f.iwet(i) = i == dry || (i == late && n > N - 2) ? 0 : 1;
      qx(i) = qxv(n, i);
      qy(i) = qyv(n, i);
      res(i) = 1e-3 * n * i;
    }
    stat_eval(s, x, c, cd.d);
  }
  EXPECT_NE(cd.screen().find("Writing Sediment Statistics at:    0.17 hrs"), std::string::npos)
      << cd.screen();
  const std::string file = s.stat_file;
  auto read = [&](const char* name, bool vec, const char* units) {
    const Stored st = read_stored(file, std::string("Simulation/") + name, vec);
    EXPECT_TRUE(st.found) << name;
    EXPECT_EQ(st.units, units) << name;
    EXPECT_EQ(st.rows.size(), 2u) << name;
    if (st.rows.size() == 2u) {
      EXPECT_DOUBLE_EQ(st.times[1], len / 3600.0) << name;
    }
    return st;
  };
  const Stored ones = read("Ones", false, "none");
  const Stored mx = read("Sed_Transp_Max", true, "kg/m/s");
  const Stored mxm = read("Sed_Transp_Max_Mag", false, "kg/m/s");
  const Stored net = read("Sed_Transp_Net", true, "kg/m/s");
  const Stored netm = read("Sed_Transp_Net_Mag", false, "kg/m/s");
  const Stored gross = read("Sed_Transp_Gross_Mag", false, "kg/m/s");
  const Stored rs = read("Conc_Norm_Res_Avg", false, "none");
  ASSERT_EQ(rs.rows.size(), 2u);
  const double f_scale = interval / len;
  for (int i = 1; i <= g.ncells; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    EXPECT_EQ(ones.rows[1][k], 1.0);
    if (i == dry) {
      for (const Stored* st : {&mxm, &netm, &gross, &rs}) EXPECT_EQ(st->rows[1][k], -999.0);
      EXPECT_EQ(net.rows[1][2 * k], -999.0);
      continue;
    }
    // The window after time 0: steps 1 .. N, or 1 .. N-2 in the cell that dries.
    const int last = i == late ? N - 2 : N;
    double sx_ = 0.0, sy_ = 0.0, sg = 0.0, sr = 0.0, bx = 0.0, by = 0.0;
    for (int n = 1; n <= last; ++n) {
      sx_ += qxv(n, i);
      sy_ += qyv(n, i);
      sg += std::hypot(qxv(n, i), qyv(n, i));
      sr += 1e-3 * n * i;
      if (std::abs(qxv(n, i)) > std::abs(bx)) bx = qxv(n, i);
      if (std::abs(qyv(n, i)) > std::abs(by)) by = qyv(n, i);
    }
    EXPECT_NEAR(mx.rows[1][2 * k], bx, 1e-15) << i;
    EXPECT_LT(mx.rows[1][2 * k], 0.0) << i;  // the largest is negative in both cells
    EXPECT_NEAR(mx.rows[1][2 * k + 1], by, 1e-15) << i;
    EXPECT_NEAR(mxm.rows[1][k], std::hypot(bx, by), 1e-15) << i;
    EXPECT_NEAR(net.rows[1][2 * k], f_scale * sx_, 1e-15) << i;
    EXPECT_NEAR(net.rows[1][2 * k + 1], f_scale * sy_, 1e-15) << i;
    EXPECT_NEAR(netm.rows[1][k], f_scale * std::hypot(sx_, sy_), 1e-15) << i;
    EXPECT_NEAR(gross.rows[1][k], f_scale * sg, 1e-15) << i;
    // The residual: the mean over the window's ten accumulations.
    EXPECT_NEAR(rs.rows[1][k], sr / N, 1e-15) << i;
    // Time 0 alone: one state, the transports scaled as every window's.
    EXPECT_NEAR(net.rows[0][2 * k + 1], f_scale * qyv(0, i), 1e-15) << i;
  }
  // A wet cell with the whole window: twice the mean of its ten transports.
  EXPECT_NEAR(
      gross.rows[1][0],
      2.0 *
          [&] {
            double m = 0.0;
            for (int n = 1; n <= N; ++n) m += std::hypot(qxv(n, 1), qyv(n, 1)) / N;
            return m;
          }(),
      1e-15);
  // The next window starts afresh.
  EXPECT_EQ(s.sed.count, 0);
  EXPECT_EQ(s.se.net_x(1), 0.0);
  EXPECT_EQ(s.se.max_mag(1), stat_max_start);
}

// The running statistics through a hot-start file and back: every array and the window state
// as written; a file that lacks one of them, or a window that changed, takes nothing.
TEST(StatisticsHotStart, RunningStatisticsRoundTripThroughAHotStartFile) {
  testing::TempDir t;
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  auto fresh = [&]() {
    StatSettings s;
    stat_default(s, t.dir(), "bay");
    s.flow.on = s.sed.on = s.sal.on = s.wave.on = true;
    s.flow.start = s.sed.start = s.sal.start = s.wave.start = 0.0;
    s.flow.end = s.sed.end = s.sal.end = s.wave.end = 600.0;
    StatContext x;
    x.dt_base = 30.0;
    x.calc_salinity = true;
    x.calc_sediment_transport = true;
    x.run_mode = 4;  // waves from datasets
    x.cold_start = false;
    stat_init(s, x, g);
    return s;
  };
  StatSettings w = fresh();
  double v = 0.125;
  stat_running_each(w, [&](const std::string&, Array1<double>& a) {
    for (int i = 1; i <= g.ncells; ++i) a(i) = (v += 1.0 / 3.0);
  });
  w.flow.count = 7;
  w.flow.started = true;
  w.flow.next_end = 600.0;
  w.flow.last_sec = 210.0;
  w.sal.count = 3;
  w.sal.last_sec = 90.0;
  w.sed.count = 4;
  w.sed.last_sec = 120.0;
  w.wave.count = 5;
  w.wave.last_sec = 150.0;
  auto write = [&](const std::string& skip) {
    std::vector<HotstartDataset> sets;
    stat_running_each(w, [&](const std::string& name, const Array1<double>& a) {
      if (name != skip) sets.push_back({name, "none", &a, nullptr, true});
    });
    Array1<int> iwet(g.ncellsD, 1);
    KoraTarget kt{g, iwet, 0.0, 0, true};
    testing::CapturedDiag cd;
    hotstart_write_datasets(kt, t.file("hs.h5"), "Datasets/", sets, 0.05, cd.d, {},
                            stat_running_state(w));
  };
  write("");
  {
    StatSettings r = fresh();
    testing::CapturedDiag cd;
    ASSERT_TRUE(stat_hotstart_restore(r, g, t.file("hs.h5"), "Datasets/", cd.d));
    std::vector<const Array1<double>*> want, got;
    stat_running_each(w, [&](const std::string&, const Array1<double>& a) { want.push_back(&a); });
    stat_running_each(r, [&](const std::string&, const Array1<double>& a) { got.push_back(&a); });
    ASSERT_EQ(want.size(), got.size());
    for (size_t k = 0; k < want.size(); ++k)
      for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ((*got[k])(i), (*want[k])(i)) << k << " " << i;
    EXPECT_EQ(r.flow.count, 7);
    EXPECT_TRUE(r.flow.started);
    EXPECT_EQ(r.flow.next_end, 600.0);
    EXPECT_EQ(r.flow.last_sec, 210.0);
    EXPECT_EQ(r.sal.count, 3);
    EXPECT_FALSE(r.sal.started);
    EXPECT_EQ(r.sed.count, 4);
    EXPECT_EQ(r.sed.last_sec, 120.0);
    EXPECT_EQ(r.wave.count, 5);
    EXPECT_EQ(r.wave.last_sec, 150.0);
  }
  {
    // Another window: nothing carried over, no warning.
    StatSettings r = fresh();
    r.flow.end = r.sed.end = r.sal.end = r.wave.end = 1200.0;
    testing::CapturedDiag cd;
    EXPECT_FALSE(stat_hotstart_restore(r, g, t.file("hs.h5"), "Datasets/", cd.d));
    EXPECT_EQ(r.flow.count, 0);
    EXPECT_EQ(r.f.wse_sum(1), 0.0);
    EXPECT_EQ(r.se.net_x(1), 0.0);
    EXPECT_EQ(cd.screen().find("WARNING"), std::string::npos);
  }
  write("Stat_Sal_sum");
  {
    StatSettings r = fresh();
    testing::CapturedDiag cd;
    EXPECT_FALSE(stat_hotstart_restore(r, g, t.file("hs.h5"), "Datasets/", cd.d));
    EXPECT_NE(cd.screen().find("Incomplete running statistics in hot-start file"),
              std::string::npos);
    EXPECT_EQ(r.flow.count, 0);
    EXPECT_EQ(r.f.wse_max(1), stat_max_start);
    EXPECT_EQ(r.sa.sal_min(1), stat_min_start);
  }
  // A file written without statistics carries none.
  {
    std::vector<HotstartDataset> none;
    Array1<int> iwet(g.ncellsD, 1);
    Array1<double> p(g.ncellsD, 1.0);
    none.push_back({"Water_Pressure", "m^2/s^2", &p});
    KoraTarget kt{g, iwet, 0.0, 0, true};
    testing::CapturedDiag cd;
    hotstart_write_datasets(kt, t.file("hs.h5"), "Datasets/", none, 0.05, cd.d);
    StatSettings r = fresh();
    EXPECT_FALSE(stat_hotstart_restore(r, g, t.file("hs.h5"), "Datasets/", cd.d));
    EXPECT_EQ(cd.screen().find("WARNING"), std::string::npos);
  }
}

int run_program(const testing::TempDir& t);

// The program stopped half way through a statistics window and continued from its hot-start file.
TEST(StatisticsHotStart, TheProgramContinuesTheWindowOfItsHotStart) {
  testing::TempDir t;
  t.write("case.cart", cart_grid(8, 4, 50.0, 50.0, [](int i, int) { return 1.0 + 0.1 * i; }));
  const std::string base = "GRID_FILE case.cart\n" + basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n");
  t.write("case.kvcards", base +
                              "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\n"
                              "GLOBAL_STATISTICS 0 0.2 0\nEND_PARAMETERS\n");
  ASSERT_EQ(run_program(t), 0) << testing::read_file(t.file("screen.txt"));
  t.write("case.kvcards", base +
                              "INITIAL_CONDITION_FILE Hot_Start.h5\nSIMULATION_DURATION 0.2 hrs\n"
                              "GLOBAL_STATISTICS 0 0.2 0\nEND_PARAMETERS\n");
  ASSERT_EQ(run_program(t), 0) << testing::read_file(t.file("screen.txt"));
  const std::string screen = testing::read_file(t.file("screen.txt"));
  EXPECT_EQ(screen.find("simulation statistics file"), std::string::npos) << screen;
  const Stored max = read_stored(t.file("case_stat.h5"), "Simulation/Water_Elevation_Max");
  ASSERT_EQ(max.times.size(), 2u);
  EXPECT_DOUBLE_EQ(max.times[0], 0.0);
  EXPECT_NEAR(max.times[1], 0.2, 1e-9);
  // A hot-start file without running statistics (its run had none) and no statistics file: one
  // warning, and the run goes on.
  t.write("case.kvcards",
          base + "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\nEND_PARAMETERS\n");
  ASSERT_EQ(run_program(t), 0) << testing::read_file(t.file("screen.txt"));
  t.write("case.kvcards", base +
                              "INITIAL_CONDITION_FILE Hot_Start.h5\nSIMULATION_DURATION 0.2 hrs\n"
                              "GLOBAL_STATISTICS 0 0.2 0\nEND_PARAMETERS\n");
  std::filesystem::remove(t.file("case_stat.h5"));
  ASSERT_EQ(run_program(t), 0) << testing::read_file(t.file("screen.txt"));
  const std::string again = testing::read_file(t.file("screen.txt"));
  const size_t at = again.find("Could not open simulation statistics file");
  EXPECT_NE(at, std::string::npos) << again;
  EXPECT_EQ(at, again.rfind("Could not open simulation statistics file"));
  // A window that begins after the restart reads nothing back.
  t.write("case.kvcards", base +
                              "INITIAL_CONDITION_FILE Hot_Start.h5\nSIMULATION_DURATION 0.2 hrs\n"
                              "GLOBAL_STATISTICS 0.15 0.3 0\nEND_PARAMETERS\n");
  std::filesystem::remove(t.file("case_stat.h5"));
  ASSERT_EQ(run_program(t), 0);
  EXPECT_EQ(testing::read_file(t.file("screen.txt")).find("simulation statistics file"),
            std::string::npos);
}

std::string xys(const std::vector<std::pair<double, double>>& pts) {
  std::string t = fmt::format("XYS 1 {} curve\n", pts.size());
  for (auto [x, y] : pts) t += fmt::format("{} {}\n", x, y);
  return t;
}

// A closed basin under a wind from the west, with salinity from a fresh west end to a salt east
// end: every statistic moves.
void write_windy_basin(const testing::TempDir& t) {
  t.write("case.cart", cart_grid(8, 4, 50.0, 50.0, [](int i, int) { return 1.0 + 0.1 * i; }));
  t.write("ws.xys", xys({{0, 15}, {10, 15}}));
  t.write("wd.xys", xys({{0, 270}, {10, 270}}));
  t.write("pts.xys", "x y salinity\n25 100 5\n375 100 35\n");
}

std::string windy_cards(const testing::TempDir& t, const std::string& extra) {
  return "GRID_FILE case.cart\n" + basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n") +
         "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\nCALC_SALINITY ON\n"
         "SALINITY_IC_ASCII " +
         t.file("pts.xys") + "\nGLOBAL_STATISTICS 0 0.1 0\n" + extra + "END_PARAMETERS\n";
}

const std::vector<std::string> kSalSets = {"Salinity_Max", "Salinity_Min", "Salinity_Avg",
                                           "Salinity_Norm_Res"};

// A run stopped inside a statistics window and continued from its hot-start file writes the
// statistics file of the run that was never stopped, to the last bit: the hot-start file carries
// the sums, extremes, counts and the window under way. With results at the restart time the
// continued run makes no statistics step there; without them it makes one, which the running
// statistics already hold.
TEST(StatisticsHotStart, ASplitRunWritesTheStatisticsOfTheWholeRun) {
  for (const std::string results : {"", "TIME_LIST_1 1 0.0 0.2 0.05\nWSE_OUT_TIMES_LIST 1\n"}) {
    SCOPED_TRACE(results.empty() ? "no results" : "results at the restart time");
    testing::TempDir whole, split;
    write_windy_basin(whole);
    write_windy_basin(split);
    whole.write("case.kvcards", windy_cards(whole, results + "SIMULATION_DURATION 0.2 hrs\n"));
    ASSERT_EQ(run_program(whole), 0) << testing::read_file(whole.file("screen.txt"));
    split.write(
        "case.kvcards",
        windy_cards(split, results + "SIMULATION_DURATION 0.15 hrs\nHOT_START_TIME 0.15 hrs\n"));
    ASSERT_EQ(run_program(split), 0) << testing::read_file(split.file("screen.txt"));
    split.write("case.kvcards", windy_cards(split, results + "INITIAL_CONDITION_FILE Hot_Start.h5\n"
                                                             "SIMULATION_DURATION 0.2 hrs\n"));
    ASSERT_EQ(run_program(split), 0) << testing::read_file(split.file("screen.txt"));
    const std::string screen = testing::read_file(split.file("screen.txt"));
    EXPECT_EQ(screen.find("statistics file"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("running statistics"), std::string::npos) << screen;

    std::vector<std::string> names = kSalSets;
    for (const auto& [name, units] : kFlowSets) names.push_back(name);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const Stored a =
          read_stored(whole.file("case_stat.h5"), "Simulation/" + name, is_vector(name));
      const Stored b =
          read_stored(split.file("case_stat.h5"), "Simulation/" + name, is_vector(name));
      ASSERT_TRUE(a.found);
      ASSERT_EQ(a.times.size(), 3u);
      ASSERT_EQ(a.times.size(), b.times.size());
      for (size_t k = 0; k < a.times.size(); ++k)
        EXPECT_EQ(a.times[k], b.times[k]) << fmt::format("{:a} {:a}", a.times[k], b.times[k]);
      EXPECT_EQ(a.rows, b.rows);
    }
    // The window under way at the restart holds movement and a salinity that changed.
    const Stored speed =
        read_stored(whole.file("case_stat.h5"), "Simulation/Current_Velocity_Max_Mag");
    const Stored smax = read_stored(whole.file("case_stat.h5"), "Simulation/Salinity_Max");
    const Stored smin = read_stored(whole.file("case_stat.h5"), "Simulation/Salinity_Min");
    bool moved = false, mixed = false;
    for (size_t k = 0; k < speed.rows[2].size(); ++k) {
      moved = moved || speed.rows[2][k] > 1e-4;
      mixed = mixed || smax.rows[2][k] - smin.rows[2][k] > 1e-6;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(mixed);
  }
}

// ---- Debug datasets ----

const std::vector<std::string> kDebugSets = {"Depth_Debug",
                                             "Wet_Debug",
                                             "Total_Depth_Debug",
                                             "Water_Elevation_Debug",
                                             "Current_Velocity_Debug",
                                             "dux_Debug",
                                             "duy_Debug",
                                             "dvx_Debug",
                                             "dvy_Debug",
                                             "Current_Magnitude_Debug",
                                             "Eddy_Viscosity_Debug",
                                             "Pressure_Debug",
                                             "dpx_Debug",
                                             "dpy_Debug",
                                             "Pressure_Correction_Debug",
                                             "dppx_Debug",
                                             "dppy_Debug",
                                             "Vx_Norm_Res",
                                             "Vy_Norm_Res",
                                             "Pres_Norm_Res"};

const std::vector<std::string> kDebugTags = {"pres", "dpx", "dpy", "pp",  "depth", "totdep",
                                             "vis",  "vel", "rsu", "rsv", "rsp"};

constexpr const char* kNeverConverges =
    "VARIABLE_TIMESTEP OFF\nSIMULATION_DURATION 0.1 hrs\nHYDRO_MAX_ITERATIONS 6\n"
    "PRESSURE_MIN_RESIDUAL -1.0\nVELOCITY_MIN_RESIDUAL -1.0\nPRESSURE_MAX_RESIDUAL -1.0\n"
    "GLOBAL_SUPER_ASCII ON\n";

int run_program(const testing::TempDir& t) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(DebugDatasets, ADivergentRunLeavesItsLastState) {
  testing::TempDir t;
  // The last column's bed stands above the water.
  t.write("case.cart",
          cart_grid(6, 4, 100.0, 100.0, [](int i, int) { return i == 6 ? -1.0 : 5.0; }));
  t.write("case.kvcards",
          "GRID_FILE case.cart\n" + basic_cards(30.0) + kNeverConverges + "END_PARAMETERS\n");
  EXPECT_EQ(run_program(t), 1);
  const std::string file = t.file("case_diag.h5");
  for (const std::string& name : kDebugSets) {
    SCOPED_TRACE(name);
    const Stored s = read_stored(file, "Simulation_diag/" + name, name == "Current_Velocity_Debug");
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.times.size(), 1u);
    EXPECT_NEAR(s.times[0], 30.0 / 3600.0, 1e-9);
  }
  const Stored eta = read_stored(file, "Simulation_diag/Water_Elevation_Debug");
  const Stored wet = read_stored(file, "Simulation_diag/Wet_Debug");
  for (int j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(wet.rows[0][static_cast<size_t>(j * 6 + 5)], 0.0);
    EXPECT_DOUBLE_EQ(eta.rows[0][static_cast<size_t>(j * 6 + 5)], -999.0);
    EXPECT_NE(eta.rows[0][static_cast<size_t>(j * 6)], -999.0);
  }
  // No wind, no wind dataset.
  EXPECT_FALSE(read_stored(file, "Simulation_diag/Wind_Stress_Debug", true).found);
  // A Cartesian grid writes no ASCII debug files, whatever the SUPER ASCII setting.
  for (const std::string& tag : kDebugTags)
    EXPECT_FALSE(std::filesystem::exists(t.file("case_" + tag + ".dat"))) << tag;
}

// With the variable time step a diverged step is recomputed with half the step: the state that
// diverged is written before each recomputation, the first at the step's own time, and the last
// before the run stops at the smallest step.
TEST(DebugDatasets, EachRecomputedStepLeavesTheStateThatDiverged) {
  testing::TempDir t;
  t.write("case.cart",
          cart_grid(6, 4, 100.0, 100.0, [](int i, int) { return i == 6 ? -1.0 : 5.0; }));
  std::string cards = "GRID_FILE case.cart\n" + basic_cards(32.0) + kNeverConverges;
  cards.replace(cards.find("VARIABLE_TIMESTEP OFF"), 21, "VARIABLE_TIMESTEP ON");
  t.write("case.kvcards", cards + "END_PARAMETERS\n");
  EXPECT_EQ(run_program(t), 1);
  const Stored eta = read_stored(t.file("case_diag.h5"), "Simulation_diag/Water_Elevation_Debug");
  ASSERT_TRUE(eta.found);
  // 32 s, then 16, 8, ... down to 0.25 s: eight steps that diverged, and the stop that would
  // have taken 0.125 s writes once more.
  ASSERT_EQ(eta.times.size(), 9u);
  double dt = 32.0;
  for (size_t k = 0; k < 8; ++k, dt /= 2.0) EXPECT_NEAR(eta.times[k], dt / 3600.0, 1e-9) << k;
}

// The debug water level is worked out apart: the model's own level, which a recomputed step
// starts from, is left as it was.
TEST(DebugDatasets, TheModelsLevelIsLeftAsItWas) {
  FlowCase c;
  c.write("case.cart",
          cart_grid(4, 2, 100.0, 100.0, [](int i, int) { return i == 4 ? -1.0 : 5.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(30.0));
  c.set_level([](double x, double) { return 1e-4 * x; });
  FlowModel& m = c.m;
  m.flow.eta.fill(7.0);
  const Array1<double> p = m.flow.p;
  debug_output(m.output, {m.grid, m.flow, m.hydro.gravinv, 0.25, false}, c.d);
  for (int i = 1; i <= m.flow.eta.size(); ++i) EXPECT_EQ(m.flow.eta(i), 7.0) << i;
  const Stored eta = read_stored(m.output.diag_kora_file, "Simulation_diag/Water_Elevation_Debug");
  ASSERT_TRUE(eta.found);
  ASSERT_EQ(eta.times, std::vector<double>{0.25});
  for (int i = 1; i <= m.grid.ncells; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    if (m.flow.iwet(i) != 0) {
      EXPECT_NEAR(eta.rows[0][k], p(i) * m.hydro.gravinv, 1e-7) << i;
    } else {
      EXPECT_EQ(eta.rows[0][k], -999.0) << i;
    }
  }
  EXPECT_EQ(m.flow.iwet(4), 0);  // the bank
}

// Waves from the steering: height in metres, period, the height along the wave direction and the
// radiation stress with its magnitude, in wet cells.
TEST(DebugDatasets, SteeredWavesWriteTheirFields) {
  FlowCase c;
  c.write("case.cart",
          cart_grid(4, 2, 100.0, 100.0, [](int i, int) { return i == 4 ? -1.0 : 5.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(30.0));
  c.set_level([](double, double) { return 0.0; });
  FlowModel& m = c.m;
  WaveFields w;
  w.on = true;
  const int n = m.grid.ncellsD;
  w.Whgt = w.Wper = w.wunitx = w.wunity = w.wavestrx = w.wavestry = Array1<double>(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    w.Whgt(i) = 0.5 + 0.1 * i;
    w.Wper(i) = 6.0 + i;
    w.wunitx(i) = 0.6;
    w.wunity(i) = -0.8;
    w.wavestrx(i) = 3e-4 * i;
    w.wavestry(i) = -4e-4 * i;
  }
  DebugFields x{m.grid, m.flow, m.hydro.gravinv, 0.5, false};
  x.waves = &w;
  debug_output(m.output, x, c.d);
  const std::string file = m.output.diag_kora_file;
  const Stored h = read_stored(file, "Simulation_diag/Wave_Height_Debug");
  const Stored p = read_stored(file, "Simulation_diag/Wave_Period_Debug");
  const Stored hv = read_stored(file, "Simulation_diag/Wave_Height_Vec", true);
  const Stored rs = read_stored(file, "Simulation_diag/Wave_Rad_Stress_Debug", true);
  const Stored rm = read_stored(file, "Simulation_diag/Wave_Rad_Str_Mag_Debug");
  for (const Stored* s : {&h, &p, &hv, &rs, &rm}) {
    ASSERT_TRUE(s->found);
    ASSERT_EQ(s->times, std::vector<double>{0.5});
  }
  EXPECT_EQ(h.units, "m");
  EXPECT_EQ(p.units, "s");
  EXPECT_EQ(hv.units, "m");
  EXPECT_EQ(rs.units, "none");
  for (int i = 1; i <= m.grid.ncells; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    const size_t k = static_cast<size_t>(i - 1);
    if (m.flow.iwet(i) == 0) {
      EXPECT_EQ(h.rows[0][k], -999.0);
      continue;
    }
    EXPECT_NEAR(h.rows[0][k], w.Whgt(i), 1e-6);
    EXPECT_NEAR(p.rows[0][k], w.Wper(i), 1e-6);
    EXPECT_NEAR(hv.rows[0][2 * k], 0.6 * w.Whgt(i), 1e-6);
    EXPECT_NEAR(hv.rows[0][2 * k + 1], -0.8 * w.Whgt(i), 1e-6);
    EXPECT_NEAR(rs.rows[0][2 * k], w.wavestrx(i), 1e-9);
    EXPECT_NEAR(rm.rows[0][k], 5e-4 * i, 1e-9);
  }
  // Without waves, none of them.
  FlowCase q;
  q.write("case.cart", cart_grid(4, 2, 100.0, 100.0, [](int, int) { return 5.0; }));
  q.setup("GRID_FILE case.cart\n" + basic_cards(30.0));
  debug_output(q.m.output, {q.m.grid, q.m.flow, q.m.hydro.gravinv, 0.5, false}, q.d);
  EXPECT_FALSE(read_stored(q.m.output.diag_kora_file, "Simulation_diag/Wave_Height_Debug").found);
}

// Wind from curves: the stress of the curves in every wet cell, the null value in dry ones.
TEST(DebugDatasets, ACurveWindWritesItsStressInEveryWetCell) {
  testing::TempDir t;
  t.write("case.cart",
          cart_grid(6, 4, 100.0, 100.0, [](int i, int) { return i == 6 ? -1.0 : 5.0; }));
  t.write("ws.xys", xys({{0, 12}, {10, 12}}));
  t.write("wd.xys", xys({{0, 90}, {10, 90}}));
  t.write("case.kvcards", "GRID_FILE case.cart\n" + basic_cards(30.0) + kNeverConverges +
                              "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n"
                              "END_PARAMETERS\n");
  EXPECT_EQ(run_program(t), 1);
  const Stored w = read_stored(t.file("case_diag.h5"), "Simulation_diag/Wind_Stress_Debug", true);
  ASSERT_TRUE(w.found);
  ASSERT_EQ(w.times.size(), 1u);
  EXPECT_EQ(w.units, "none");
  const std::vector<double>& r = w.rows[0];
  // A wind from the east pushes towards -x.
  const double tx = r[0], ty = r[1];
  EXPECT_LT(tx, 0.0);
  EXPECT_NEAR(ty, 0.0, 1e-5 * std::abs(tx));
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 6; ++i) {
      const size_t k = static_cast<size_t>(2 * (j * 6 + i));
      EXPECT_EQ(r[k], i == 5 ? -999.0 : tx);
      EXPECT_EQ(r[k + 1], i == 5 ? -999.0 : ty);
    }
  }
}

// A sediment run of three sand classes that diverges: after the flow's datasets come the
// sediment's, with their units, one step at the time of the failure: concentration and capacity
// (not negative), the transport, the correction factors of the first class, and the grain sizes in
// millimetres in the order of the sizes (D35 below D50 below D90, within the classes' bins). The
// adaptation lengths belong to adaptation method 5 and up only.
TEST(DebugDatasets, ASedimentRunAddsItsFields) {
  testing::TempDir t;
  t.write("case.cart",
          cart_grid(6, 4, 100.0, 100.0, [](int i, int) { return i == 6 ? -1.0 : 5.0; }));
  t.write("case.kvcards", "GRID_FILE case.cart\n" + basic_cards(30.0) + kNeverConverges +
                              "CALC_SEDIMENT_TRANSPORT ON\n"
                              "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.07 0.1 0.2\n"
                              "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\nEND_PARAMETERS\n");
  EXPECT_EQ(run_program(t), 1) << testing::read_file(t.file("screen.txt"));
  const std::string file = t.file("case_diag.h5");
  struct Want {
    const char* name;
    const char* units;
    bool vector;
  };
  const Want sets[] = {{"Concentration_Debug", "kg/m^3", false},
                       {"Capacity_Debug", "kg/m^3", false},
                       {"Total_Sediment_Transport_Debug", "m^2/s", true},
                       {"alphat_Debug", "", false},
                       {"Beta_t_Debug", "", false},
                       {"Beta_s_Debug", "", false},
                       {"D50", "mm", false},
                       {"D35", "mm", false},
                       {"D90", "mm", false}};
  std::map<std::string, Stored> got;
  for (const Want& w : sets) {
    SCOPED_TRACE(w.name);
    Stored s = read_stored(file, std::string("Simulation_diag/") + w.name, w.vector);
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.times.size(), 1u);
    EXPECT_NEAR(s.times[0], 30.0 / 3600.0, 1e-9);
    EXPECT_EQ(s.units, w.units);
    ASSERT_EQ(s.rows[0].size(), (w.vector ? 2u : 1u) * 24u);
    got[w.name] = s;
  }
  for (const char* none : {"vLsus_Debug", "vLtot_Debug", "D16", "D84"})
    EXPECT_FALSE(read_stored(file, std::string("Simulation_diag/") + none).found) << none;
  for (size_t k = 0; k < 24; ++k) {
    SCOPED_TRACE("cell " + std::to_string(k + 1));
    const bool dry = k % 6 == 5;
    for (const char* c : {"Concentration_Debug", "Capacity_Debug"}) {
      const double v = got[c].rows[0][k];
      if (dry) {
        EXPECT_EQ(v, -999.0) << c;
      } else {
        EXPECT_GE(v, 0.0) << c;
        EXPECT_TRUE(std::isfinite(v)) << c;
      }
    }
    // The grain sizes count every active cell, dry or wet.
    const double d35 = got["D35"].rows[0][k], d50 = got["D50"].rows[0][k],
                 d90 = got["D90"].rows[0][k];
    EXPECT_GE(d35, 0.07 - 1e-9);
    EXPECT_LT(d35, d50);
    EXPECT_LT(d50, d90);
    EXPECT_LE(d90, 0.3);  // the coarsest class reaches above its diameter
  }
}

TEST(DebugDatasets, OnAMeshWithSuperAsciiTheMainFieldsAreAsciiFiles) {
  testing::TempDir t;
  t.write("case.2dm", testing::jittered_mesh(4, 3, false, 0.0, 0.0, 100.0));
  t.write("case.kvcards", "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n" + basic_cards(30.0) +
                              kNeverConverges + "END_PARAMETERS\n");
  EXPECT_EQ(run_program(t), 1);
  for (const std::string& tag : kDebugTags)
    EXPECT_TRUE(std::filesystem::exists(t.file("case_" + tag + ".dat"))) << tag;
  // The total depth has its own file: the bed depth file holds one step.
  const std::string depth = testing::read_file(t.file("case_depth.dat"));
  EXPECT_NE(depth.find("Depth_Debug"), std::string::npos);
  EXPECT_EQ(depth.find("Total_Depth_Debug"), std::string::npos);
  EXPECT_TRUE(read_stored(t.file("case_diag.h5"), "Simulation_diag/Pres_Norm_Res").found);
}

}  // namespace
}  // namespace kav
