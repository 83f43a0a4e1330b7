// The hot-start file: when it is written, what it holds, how a failure leaves the earlier one,
// and what the reader takes from files of other makes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "flow/flow_case.h"
#include "input/input.h"
#include "run/flow_driver.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

const std::string kGrid = cart_grid(6, 4, 100.0, 100.0, [](int, int) { return 3.0; });

TEST(HotstartFile, DueWhenAStepReachesOrPassesTheTime) {
  struct {
    bool at_time;
    double time, interval, dt;
    std::vector<double> expected;  // seconds of the steps that write, within 14 h
  } cases[] = {
      {true, 0.1, 0.0, 7.0, {364.0}},                 // crossed, not landed on
      {false, 0.0, 6.0, 3600.0, {21600.0, 43200.0}},  // every 6 hours
      {true, 12.0, 0.0, 7000.0, {49000.0}},           // never landed on, still written
      {false, 0.0, 0.0, 3600.0, {}},                  // a zero interval never writes
  };
  for (const auto& c : cases) {
    HotstartSettings s;
    s.hot_start_out = true;
    s.hot_start_at_time = c.at_time;
    s.hot_start_out_time = c.time;
    s.hot_start_recurring = !c.at_time;
    s.hot_start_interval = c.interval;
    std::vector<double> got;
    for (double t = 0.0; t + c.dt <= 14.0 * 3600.0; t += c.dt)
      if (hotstart_due(s, t, t + c.dt, c.dt)) got.push_back(t + c.dt);
    EXPECT_EQ(got, c.expected) << c.time << " " << c.interval;
  }
}

// A variable step halves or doubles at a step's end that lies a few hundredths of a second before
// a hot-start time. Each step's window took its tolerance from its own length, so the windows
// overlapped when the step halved (the file written twice) and left a gap when it doubled (never
// written); from the base step they meet, and the time is written exactly once.
TEST(HotstartFile, DueOnceWhenTheStepHalvesOrDoubles) {
  const double base = 60.0, end = 3600.0;
  HotstartSettings s;
  s.hot_start_out = s.hot_start_at_time = true;
  s.hot_start_out_time = (end + 0.045) / 3600.0;
  for (const auto& [before, after] : {std::pair{60.0, 30.0}, std::pair{30.0, 60.0}}) {
    SCOPED_TRACE(std::to_string(before) + " s, then " + std::to_string(after) + " s");
    const double steps[][2] = {{end - 2 * before, end - before}, {end - before, end},
                               {end, end + after}, {end + after, end + 2 * after}};
    int due = 0;
    for (const auto& st : steps) due += hotstart_due(s, st[0], st[1], base) ? 1 : 0;
    EXPECT_EQ(due, 1);
  }
}

TEST(HotstartFile, SummaryShowsTheStartModeAndTheOutput) {
  testing::CapturedDiag cd;
  HotstartSettings s;
  hotstart_print(s, cd.d);
  EXPECT_EQ(cd.screen(), "\nStart Mode:                     COLD\n");
  testing::CapturedDiag hot;
  s.cold_start = false;
  s.hot_start_out = s.hot_start_recurring = true;
  s.hot_start_interval = 6.0;
  hotstart_print(s, hot.d);
  EXPECT_NE(hot.screen().find("Start Mode:                     HOT\nHot Start Output: \n  File: "),
            std::string::npos)
      << hot.screen();
  EXPECT_NE(hot.screen().find("  Recurring Interval:            6.00 hrs"), std::string::npos);
}

// A run of 0.1 h with 7 s steps writes once, at 364 s; h5dump shows the datasets in order, in
// double precision, one step each stamped with the actual time.
TEST(HotstartFile, WrittenOnceWithTheActualTimeAndEveryDataset) {
  FlowCase c;
  c.write("case.cart", kGrid);
  c.setup("GRID_FILE case.cart\n" + basic_cards(7.0, "VARIABLE_TIMESTEP OFF\n") +
          "SIMULATION_DURATION 0.11 hrs\nHOT_START_TIME 0.1 hrs\n");
  c.set_level([](double x, double) { return 0.01 * x / 600.0; });
  flow_time_loop(c.sim);
  const std::string screen = c.screen();
  const size_t first = screen.find(" Writing Hotstart File at:        0.1011 hrs");
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_EQ(screen.find("Writing Hotstart File", first + 5), std::string::npos);
  const std::string file = c.file("Hot_Start.h5");
  EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
  const std::string dump = c.file("dump.txt");
  ASSERT_EQ(std::system(("h5dump -d /Datasets/Water_Pressure/Times -d "
                         "/Datasets/Current_Velocity/Values '" +
                         file + "' > '" + dump + "'")
                            .c_str()),
            0);
  const std::string d = testing::read_file(dump);
  EXPECT_NE(d.find("H5T_IEEE_F64LE"), std::string::npos);
  EXPECT_NE(d.find(fmt::format("{}", 364.0 / 3600.0).substr(0, 8)), std::string::npos) << d;
  ASSERT_EQ(std::system(("h5dump -n '" + file + "' > '" + dump + "'").c_str()), 0);
  const std::string n = testing::read_file(dump);
  for (const char* name : {"Water_Pressure", "Water_Elevation", "Current_Velocity", "Wet",
                           "Total_Depth", "Hdry", "Flux1", "Flux4"})
    EXPECT_NE(n.find(std::string(" group      /Datasets/") + name + "\n"), std::string::npos)
        << name << n;
  EXPECT_EQ(n.find("Old_"), std::string::npos);  // two time levels: no older level

  // h5py reads the datasets in the order written (object headers are laid down one after
  // another), with their units, in hours, one step each, stamped 364 s.
  if (std::system("/usr/bin/python3 -c 'import h5py' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3 with h5py";
  c.write("check.py", R"PY(
import sys, h5py, numpy as np
f = h5py.File(sys.argv[1], 'r')
want = [('Water_Pressure', b'm^2/s^2', 1), ('Water_Elevation', b'm', 1),
        ('Current_Velocity', b'm/s', 2), ('Wet', b'none', 1), ('Total_Depth', b'm', 1),
        ('Hdry', b'm', 1)] + [('Flux%d' % k, b'm^3/s', 1) for k in range(1, 5)] + [
        ('Gradient_U', b'1/s', 2), ('Gradient_V', b'1/s', 2), ('Gradient_Uhat', b'1/s', 2),
        ('Gradient_Vhat', b'1/s', 2), ('Gradient_Dap', b's/m', 2),
        ('Gradient_Pressure_Correction', b'm/s^2', 2), ('Gradient_Pressure', b'm/s^2', 2),
        ('Eddy_Viscosity', b'm^2/s', 1)] + [
        ('Eddy_Viscosity_Face%d' % k, b'm^2/s', 1) for k in range(1, 5)]
names = [w[0] for w in want]
assert sorted(f['Datasets'].keys()) == sorted(names), list(f['Datasets'].keys())
addr = [h5py.h5o.get_info(f['Datasets/' + n].id).addr for n in names]
assert addr == sorted(addr), list(zip(names, addr))
for name, units, width in want:
    g = f['Datasets/' + name]
    assert g.attrs['DatasetUnits'][0] == units, (name, g.attrs['DatasetUnits'])
    assert g.attrs['TimeUnits'][0] == b'Hours', name
    t = g['Times'][:]
    assert t.dtype == np.float64 and list(t) == [364.0 / 3600.0], (name, t)
    v = g['Values'][:]
    assert v.dtype == np.float64 and v.shape[0] == 1 and v.shape[1] == 24, (name, v.shape)
    assert (v.shape[2] == 2) if width == 2 else v.ndim == 2, (name, v.shape)
p = f['Datasets/Water_Pressure/Values'][0]
eta = f['Datasets/Water_Elevation/Values'][0]
assert np.allclose(eta, p / float(sys.argv[2]), rtol=0, atol=1e-12), (eta, p)
print('checked')
)PY");
  const std::string py = "/usr/bin/python3 '" + c.file("check.py") + "' '" + file + "' " +
                         fmt::format("{}", c.m.hydro.grav) + " > '" + c.file("py.txt") + "' 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << testing::read_file(c.file("py.txt"));
}

// A failure at the third dataset keeps the earlier file whole and leaves no partial file.
TEST(HotstartFile, AFailureKeepsTheEarlierFile) {
  FlowCase c;
  c.write("case.cart", kGrid);
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
  const GridGeometry& g = c.m.grid;
  const FlowState& f = c.m.flow;
  KoraTarget t{g, f.iwet, 0.0, 0};
  t.double_values = true;
  const std::string file = c.file("hs.h5");
  Diag& d = c.d;
  hotstart_write_datasets(t, file, "Datasets/", {{"A", "m", &f.p}, {"B", "m", &f.eta}}, 1.5, d);
  // The third dataset names a scalar group as a vector: its step cannot be written.
  const std::vector<HotstartDataset> bad = {
      {"A", "m", &f.p}, {"B", "m", &f.eta}, {"A", "m/s", &f.u, &f.v}};
  EXPECT_THROW(hotstart_write_datasets(t, file, "Datasets/", bad, 2.5, d), FatalError);
  EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
  EXPECT_NE(c.screen().find("  Path: Datasets/A"), std::string::npos) << c.screen();
  int nt = 0;
  double reftime = 0.0, time = 0.0;
  Array1<double> v(g.ncellsD, 0.0);
  ASSERT_GE(read_kora_scal_last(g, file, "Datasets/B", nt, v, reftime, time, d), 0);
  EXPECT_EQ(nt, 1);
  EXPECT_DOUBLE_EQ(time, 1.5);
}

// Initial-condition files of other makes: what each gives.
TEST(HotstartFile, InitialConditionsFromOtherFiles) {
  FlowCase w;
  w.write("case.cart", kGrid);
  w.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
  const GridGeometry& g = w.m.grid;
  FlowState& f = w.m.flow;
  KoraTarget t{g, f.iwet, 0.0, 0};
  t.double_values = true;
  Array1<double> p(g.ncellsD, 9.81 * 0.25), eta(g.ncellsD, 0.5);
  Array1<double> eta_a(g.ncellsD, 0.1), eta_b(g.ncellsD, 0.2);
  // A name with blanks and ";" called temp.h5 with a user file "file" beside it.
  const std::string dir = w.file("a b;c/");
  std::filesystem::create_directories(dir);
  const std::string only_p = dir + "temp.h5";
  write_kora_scal(t, only_p, "Datasets/", "Water_Pressure", p, "m^2/s^2", 2.0, 1, w.d);
  w.write("a b;c/file", "mine\n");
  const std::string steps = w.file("steps.h5");
  for (double h : {1.0, 2.0, 3.0})
    write_kora_scal(t, steps, "Datasets/", "wse", h < 3.0 ? eta_a : eta_b, "m", h, 1, w.d);
  struct {
    std::string file;
    double eta, p, ic_time;
    std::string line;
  } cases[] = {
      {only_p, 0.25, 9.81 * 0.25, 2.0, "   Water level calculated from water pressure"},
      {steps, 0.2, 9.81 * 0.2, 3.0, "Found multiple time steps in: "},
  };
  for (const auto& c : cases) {
    FlowCase r;
    r.write("case.cart", kGrid);
    r.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "INITIAL_CONDITION_FILE '" + c.file +
            "'\n");
    EXPECT_NEAR(r.m.flow.eta(3), c.eta, 1e-12) << c.file;
    EXPECT_NEAR(r.m.flow.p(3), c.p, 1e-12) << c.file;
    EXPECT_DOUBLE_EQ(r.m.clock.timehrs, c.ic_time);
    EXPECT_NE(r.screen().find(c.line), std::string::npos) << r.screen();
    EXPECT_NE(r.screen().find("Unable to find current velocities"), std::string::npos);
    EXPECT_FALSE(r.m.hotstart.ic_clock_read);  // the step of the cards
    EXPECT_EQ(r.m.clock.dt_d, 60.0);
  }
  EXPECT_EQ(testing::read_file(dir + "file"), "mine\n");
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  EXPECT_EQ(n, 2);
}

TEST(HotstartFile, StartTimeFromTheInitialConditionTheResultsOrZero) {
  struct {
    double ic_time, last_output, start;
  } cases[] = {{24.0, 30.0, 24.0}, {-999.0, 30.0, 30.0}, {-999.0, -1.0, 0.0}, {-0.5, 30.0, -0.5}};
  for (const auto& c : cases) {
    FlowCase r;
    r.write("case.cart", kGrid);
    r.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
    // -999: not given; any other time (before the start too) is the initial condition's.
    r.m.hotstart.ic_time = c.ic_time;
    r.m.hotstart.ic_time_given = c.ic_time != -999.0;
    r.m.hotstart.hot_start_time = c.last_output;
    hotstart_init(r.m, r.d);
    EXPECT_DOUBLE_EQ(r.m.clock.timehrs, c.start);
    EXPECT_DOUBLE_EQ(r.m.clock.time_sec, 3600.0 * c.start);
    EXPECT_DOUBLE_EQ(r.m.hotstart.hot_start_begin_time, c.start);
    EXPECT_NE(r.screen().find("   Hot Start Time:   " + fort_f(c.start, 10, 3) + " hours"),
              std::string::npos);
  }
}

TEST(HotstartFile, AsciiConditionsTakeTheirNamesExactly) {
  struct {
    const char* name;
    double eta;  // cell 3 afterwards
  } cases[] = {{"WSE", 0.4}, {"Water_Level", 0.4}, {"eta", 0.0}};
  for (const auto& c : cases) {
    const bool known = c.eta != 0.0;
    FlowCase r;
    r.write("case.cart", kGrid);
    std::string text = fmt::format(
        "DATASET\nOBJTYPE \"grid2d\"\nBEGSCL\nND 24\nNC 24\nNAME \"{}\"\nTIMEUNITS hours\n"
        "TS 0 5.0\n",
        c.name);
    for (int i = 0; i < 24; ++i) text += "0.4\n";
    r.write("ic.dat", text + "ENDDS\n");
    const std::string cards =
        "GRID_FILE case.cart\n" + basic_cards(60.0) + "INITIAL_CONDITION_FILE ic.dat\n";
    if (!known) {
      // A file without a dataset of a known name is no initial condition, not a start from rest.
      EXPECT_THROW(r.setup(cards), FatalError);
      EXPECT_NE(r.screen().find("The initial condition file holds no water level"),
                std::string::npos)
          << r.screen();
      continue;
    }
    r.setup(cards);
    EXPECT_NEAR(r.m.flow.eta(3), c.eta, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(r.m.clock.timehrs, 0.0) << c.name;  // the cards give the time, not the file
  }
}

TEST(HotstartFile, AnAsciiConditionOfAnotherGridStops) {
  FlowCase r;
  r.write("case.cart", kGrid);
  r.write("ic.dat",
          "DATASET\nOBJTYPE \"grid2d\"\nBEGSCL\nND 5\nNC 5\nNAME \"WSE\"\nTIMEUNITS hours\n"
          "TS 0 0.0\n1\n1\n1\n1\n1\nENDDS\n");
  EXPECT_THROW(
      r.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "INITIAL_CONDITION_FILE ic.dat\n"),
      FatalError);
  EXPECT_NE(r.screen().find("Invalid initial conditions size"), std::string::npos) << r.screen();
}

// A model data file of a grid with more cells (rows of 24 values on a grid of 20 cells) stops.
TEST(HotstartFile, AModelDataConditionOfAnotherGridStops) {
  FlowCase w;
  w.write("case.cart", kGrid);
  w.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
  KoraTarget t{w.m.grid, w.m.flow.iwet, 0.0, 0};
  t.double_values = true;
  const std::string file = w.file("other.h5");
  write_kora_scal(t, file, "Datasets/", "Water_Elevation", w.m.flow.p, "m", 1.0, 1, w.d);
  FlowCase r;
  r.write("case.cart", cart_grid(5, 4, 100.0, 100.0, [](int, int) { return 3.0; }));
  EXPECT_THROW(r.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "INITIAL_CONDITION_FILE " +
                       file + "\n"),
               FatalError);
  EXPECT_NE(r.screen().find("Invalid initial conditions size"), std::string::npos) << r.screen();
  EXPECT_NE(r.screen().find("Path: Datasets/Water_Elevation"), std::string::npos) << r.screen();
}

// The ASCII initial condition's last time in hours from its time units; time units that are no
// time stop the run, naming the file.
TEST(HotstartFile, AsciiConditionTimeInItsUnits) {
  struct {
    const char* units;
    double time;
    double hours;  // < 0: the run stops
  } cases[] = {{"hours", 5.0, 5.0}, {"minutes", 30.0, 0.5},    {"seconds", 7200.0, 2.0},
               {"days", 0.25, 6.0}, {"fortnights", 1.0, -1.0}, {"meters", 1.0, -1.0}};
  for (const auto& c : cases) {
    FlowCase r;
    r.write("case.cart", kGrid);
    r.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
    std::string text = fmt::format(
        "DATASET\nOBJTYPE \"grid2d\"\nBEGSCL\nND 24\nNC 24\nNAME \"WSE\"\nTIMEUNITS {}\n"
        "TS 0 {}\n",
        c.units, c.time);
    for (int i = 0; i < 24; ++i) text += "0.4\n";
    r.write("ic.dat", text + "ENDDS\n");
    HotstartSettings& hs = r.m.hotstart;
    hs.cold_start = false;
    hs.ic_file = r.file("ic.dat");
    double timehrs = -1.0;
    if (c.hours < 0.0) {
      EXPECT_THROW(hotstart_read_ic(hs, r.m.output, r.m.grid, r.m.flow, 9.81, timehrs, r.d),
                   FatalError)
          << c.units;
      EXPECT_NE(r.screen().find("  File: " + hs.ic_file), std::string::npos) << r.screen();
    } else {
      hotstart_read_ic(hs, r.m.output, r.m.grid, r.m.flow, 9.81, timehrs, r.d);
      EXPECT_NEAR(timehrs, c.hours, 1e-12) << c.units;
    }
  }
}

// A restart goes on with the step control of the run that wrote the file, and a step it
// recomputes at once never starts before the restart time.
TEST(HotstartFile, TheStepControlCarriesOver) {
  FlowCase a;
  a.write("case.cart", kGrid);
  a.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "HOT_START_TIME 0.1 hrs\n");
  RunClock& ca = a.m.clock;
  ca.dt_reductions = 2;
  ca.dt_recalc_count = 3;
  ca.dt_d = ca.dt = 15.0;
  a.m.solvers.solver_status = 3;
  a.m.solvers.residual[0] = 1.25e-3;
  hotstart_write(a.m.hotstart, hotstart_fields(a.m), 345.0, 360.0, 15.0, a.d);
  ASSERT_TRUE(std::filesystem::exists(a.file("Hot_Start.h5"))) << a.screen();

  FlowCase b;
  b.write("case.cart", kGrid);
  b.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "INITIAL_CONDITION_FILE " +
          a.file("Hot_Start.h5") + "\n");
  const RunClock& cb = b.m.clock;
  EXPECT_EQ(cb.dt_reductions, 2);
  EXPECT_EQ(cb.dt_recalc_count, 3);
  EXPECT_EQ(cb.dt_d, 15.0);
  EXPECT_EQ(cb.dt_prev, 15.0);
  EXPECT_EQ(b.m.solvers.solver_status, 3);
  EXPECT_EQ(b.m.solvers.residual[0], 1.25e-3);
  EXPECT_DOUBLE_EQ(cb.time_sec_d, 360.0);
  // The first step, recomputed with the step halved once more.
  flow_timestep(b.m.clock, b.d, 0, 1.0, b.m.hydro.pres_target_res,
                b.m.hydro.implicit_weighting_factor);
  EXPECT_DOUBLE_EQ(cb.time_sec_d, 375.0);
  flow_recalculate(b.m, b.d);
  EXPECT_DOUBLE_EQ(cb.dt_d, 7.5);
  EXPECT_DOUBLE_EQ(cb.time_sec_d, 367.5);
  EXPECT_GE(cb.time_sec_d - cb.dt_d, 3600.0 * b.m.hotstart.hot_start_begin_time);
}

// The boundary records' ramps start from the restart state: the level of each record's cells
// (a dry cell's the surface its pressure gives) and, where kept, the velocities.
TEST(HotstartFile, BoundaryRecordsKeepTheRestartState) {
  FlowState f;
  f.eta = Array1<double>(3, 0.0);
  f.p = f.u = f.v = f.eta;
  f.iwet = Array1<int>(3, 1);
  f.eta(1) = 0.5;
  f.eta(2) = -999.0;
  f.p(2) = 9.81 * 0.2;
  f.iwet(2) = 0;
  f.eta(3) = 0.75;
  f.u(3) = 0.1;
  f.v(3) = -0.2;
  Boundaries b;
  auto head = [](auto& rec, std::initializer_list<int> cells) {
    rec.nbcells = static_cast<int>(cells.size());
    rec.cells = Array1<int>(rec.nbcells, 0);
    int j = 0;
    for (int c : cells) rec.cells(++j) = c;
  };
  b.h_str.resize(1);
  head(b.h_str[0], {1, 2});
  b.mh_str.resize(1);
  head(b.mh_str[0], {3});
  b.mhv_str.resize(1);
  head(b.mhv_str[0], {3, 1});
  hotstart_boundary_levels(b, f, 1.0 / 9.81);
  EXPECT_DOUBLE_EQ(b.h_str[0].wseinit(1), 0.5);
  EXPECT_NEAR(b.h_str[0].wseinit(2), 0.2, 1e-15);
  EXPECT_DOUBLE_EQ(b.mh_str[0].wseinit(1), 0.75);
  const MhvStr& v = b.mhv_str[0];
  EXPECT_DOUBLE_EQ(v.wseinit(1), 0.75);
  EXPECT_DOUBLE_EQ(v.uinit(1), 0.1);
  EXPECT_DOUBLE_EQ(v.vinit(1), -0.2);
  EXPECT_DOUBLE_EQ(v.wseinit(2), 0.5);
  EXPECT_DOUBLE_EQ(v.uinit(2), 0.0);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The hot-start file written at once, whatever the output settings: the earlier file replaced,
// every field stamped with the given time, and no progress line.
TEST(HotstartFile, WrittenAtOnceWithoutTheTimeTest) {
  FlowCase c;
  c.write("case.cart", kGrid);
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
  c.set_level([](double x, double) { return 0.01 * x / 100.0; });
  ASSERT_FALSE(c.m.hotstart.hot_start_out);
  const std::string file = c.file("Hot_Start.h5");
  ASSERT_EQ(rtrim(c.m.hotstart.hot_start_file), file);
  const GridGeometry& g = c.m.grid;
  const FlowState& f = c.m.flow;
  {
    KoraTarget t{g, f.iwet, 0.0, 0};
    hotstart_write_datasets(t, file, "Datasets/", {{"Stale", "m", &f.p}}, 0.5, c.d);
  }
  for (double t : {1.25, 2.5}) hotstart_write_now(c.m.hotstart, hotstart_fields(c.m), t, c.d);
  EXPECT_EQ(c.screen().find("Writing Hotstart File"), std::string::npos) << c.screen();
  int nt = 0;
  double reftime = 0.0, time = 0.0;
  Array1<double> v(g.ncellsD, 0.0);
  EXPECT_EQ(read_kora_scal_last(g, file, "Datasets/Stale", nt, v, reftime, time, c.d), -2);
  ASSERT_GE(read_kora_scal_last(g, file, "Datasets/Water_Pressure", nt, v, reftime, time, c.d), 0);
  EXPECT_EQ(nt, 1);
  EXPECT_DOUBLE_EQ(time, 2.5);
  for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ(v(i), f.p(i)) << i;
  Array1<double> u(g.ncellsD, 0.0);
  ASSERT_GE(read_kora_vec_last(g, file, "Datasets/Current_Velocity", nt, u, v, reftime, time, c.d),
            0);
  EXPECT_DOUBLE_EQ(time, 2.5);
}

}  // namespace
}  // namespace kav
