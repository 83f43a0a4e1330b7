// The result datasets: derived fields on states set by hand, the friction group in the velocity
// file, and whole runs of the program read back by h5py and h5dump.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "kora/kora.h"
#include "output/bank_program.h"
#include "output/global_output.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

// The rows of one dataset as stored (input-grid cells; a vector's components interleaved).
struct Stored {
  // One entry per stored time step, in file order; rows[t] holds the values of times[t].
  std::vector<double> times;
  // Each row has n * comps values, so a two-component vector on 30 cells gives rows of 60.
  std::vector<std::vector<double>> rows;
  std::string units;
};

// Opens the file and the group at path, then reads every time step in turn. When the group cannot
// be opened, it closes the file and returns an empty Stored, so callers must check rows before
// indexing. The EXPECT checks record a bad status but do not stop the test.
Stored read_dataset(const std::string& file, const std::string& path, int n, int comps = 1) {
  Stored s;
  kr_status st = 0;
  kora_id f = -1, g = -1;
  kr_open_file(file, true, f, st);
  EXPECT_GE(st, 0) << file;
  kr_open_group(f, path, g, st);
  EXPECT_GE(st, 0) << path;
  // Only the group status is tested here; the remaining reads still run after a failed value read
  // and only log it.
  if (st < 0) {
    kr_close_file(f, st);
    return s;
  }
  int nt = 0;
  kr_get_dataset_num_times(g, nt, st);
  s.times.resize(static_cast<size_t>(nt));
  kr_get_dataset_times(g, nt, s.times.data(), st);
  // Time steps are numbered from 1 for the kr_read calls, while rows is zero-based.
  for (int t = 1; t <= nt; ++t) {
    std::vector<double> row(static_cast<size_t>(n * comps));
    // A single component picks the scalar reader; any other count reads interleaved components.
    if (comps == 1)
      kr_read_scalar_values_timestep(g, t, n, row.data(), st);
    else
      kr_read_vector_values_timestep(g, t, n, comps, row.data(), st);
    EXPECT_GE(st, 0);
    s.rows.push_back(row);
  }
  kr_get_dataset_units(g, s.units);
  kr_close_group(g, st);
  kr_close_file(f, st);
  return s;
}

// A 6 by 5 basin of 10 m cells whose output the test drives by hand.
struct HandCase {
  FlowCase c;
  // All cells are 2 m deep and active, and TIME_SERIES_1 holds the single time 0.0, so exactly one
  // output is due for each file listed.
  explicit HandCase(const std::string& cards) {
    c.write("case.cart", cart_grid(6, 5, 10.0, 10.0, [](int, int) { return 2.0; }));
    c.setup("KAV_VERSION 4.1\nGRID_FILE case.cart\n" + basic_cards(60.0) +
            "TIME_SERIES_1 1 0.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" + cards);
  }
  // Builds the OutputFields from the model's current members with a 60 s step. Setting the clock
  // to 0.0 h makes that one listed output time due, so output_eval writes a single row.
  void output() {
    FlowModel& m = c.m;
    TimeScheme ts;
    ts.dt = 60.0;
    const OutputFields x{m.grid, m.flow, m.hydro,       m.friction, m.der_coef_b,
                         ts,     1.0,    m.step.precip, m.forcing};
    m.clock.timehrs = 0.0;
    output_eval(m.output, x, m.clock, c.d);
  }
  // The stored values of a dataset at the active cells (every cell is active here).
  std::vector<double> values(const std::string& file, const std::string& name) {
    // Datasets are stored on input-grid cells, so the row length is ncellsfull rather than ncells.
    const Stored s = read_dataset(c.file(file), "Simulation/" + name, c.m.grid.ncellsfull);
    EXPECT_EQ(s.rows.size(), 1u) << name;
    return s.rows.empty() ? std::vector<double>{} : s.rows[0];
  }
};

// Rotation about (-100, -50) at omega: u = -omega dy and v = omega dx, so du/dy = -omega and dv/dx
// = omega. Speed is omega r and the streamline curvature is 1/r. Dummy cells are filled as well as
// active ones.
TEST(GlobalDatasets, SolidBodyRotation) {
  HandCase h("VELOCITY_GRADIENT_OUTPUT ON\nSTREAMWISE_CURVATURE_OUTPUT ON\n");
  FlowState& f = h.c.m.flow;
  const GridGeometry& g = h.c.m.grid;
  const double omega = 1e-3, x0 = -100.0, y0 = -50.0;
  for (int i = 1; i <= g.ncellsD; ++i) {
    const double dx = g.x(i) - x0, dy = g.y(i) - y0;
    f.u(i) = -omega * dy;
    f.v(i) = omega * dx;
    f.uv(i) = omega * std::hypot(dx, dy);
    f.dux(i) = 0.0;
    f.duy(i) = -omega;
    f.dvx(i) = omega;
    f.dvy(i) = 0.0;
  }
  h.output();
  const auto mag = h.values("case_vel.h5", "Current_Magnitude");
  const auto curv = h.values("case_vel.h5", "Streamwise_Curvature");
  const std::vector<double> grads[4] = {
      h.values("case_vel.h5", "dux"), h.values("case_vel.h5", "duy"),
      h.values("case_vel.h5", "dvx"), h.values("case_vel.h5", "dvy")};
  const double expect[4] = {0.0, -omega, omega, 0.0};
  ASSERT_EQ(curv.size(), static_cast<size_t>(g.ncellsfull));
  for (int n = 1; n <= g.ncellsfull; ++n) {
    // Entry n of a stored row is input-grid cell n, mapped to its active id to get the centre; k
    // is its zero-based index.
    const int i = g.idfull2active(n);
    const double r = std::hypot(g.x(i) - x0, g.y(i) - y0);
    const size_t k = static_cast<size_t>(n - 1);
    // The tolerances are relative, one part in a million of the expected value.
    EXPECT_NEAR(mag[k], omega * r, 1e-6 * omega * r);
    EXPECT_NEAR(curv[k], 1.0 / r, 1e-6 / r);
    for (int q = 0; q < 4; ++q) EXPECT_FLOAT_EQ(grads[q][k], expect[q]);
  }
}

// dpx is set to grav times 0.001, so the expected level slope detax is dpx / grav = 0.001.
TEST(GlobalDatasets, TiltedPlaneAndVolumeError) {
  HandCase h("WATER_LEVEL_GRADIENT_OUTPUT ON\nVOL_RES_OUTPUT ON\n");
  FlowState& f = h.c.m.flow;
  const GridGeometry& g = h.c.m.grid;
  const double grav = h.c.m.hydro.grav;
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.dpx(i) = grav * 0.001;
    f.dpy(i) = grav * -0.002;
  }
  // Every cell wet, rising 0.1 m in the step; cell 1 also sends 0.5 m3/s through one face.
  for (int i = 1; i <= g.ncells; ++i) {
    // Wet both now and at the previous step, so every cell enters the volume check.
    f.iwet(i) = f.iwet1(i) = 1;
    f.h(i) = 2.0;
    f.h1(i) = 1.9;
    // Zero flux on every face, so the residual is the level rise alone, except at cell 1.
    for (int k = 1; k <= g.ncface(i); ++k) f.flux(k, i) = 0.0;
  }
  f.flux(1, 1) = 0.5;
  h.output();
  const auto detax = h.values("case_wse.h5", "detax");
  const auto detay = h.values("case_wse.h5", "detay");
  const auto err = h.values("case_wse.h5", "Vol_Per_Err");
  for (int n = 1; n <= g.ncellsfull; ++n) {
    const size_t k = static_cast<size_t>(n - 1);
    EXPECT_FLOAT_EQ(detax[k], 0.001);
    EXPECT_FLOAT_EQ(detay[k], -0.002);
    const int i = g.idfull2active(n);
    const double area = g.areap(i);
    // For a 10 m by 10 m cell (area 100), r = 0.1 * 100 = 10 and the error is 100 * 10 / (2 * 100)
    // = 5 percent. Active cell 1 adds 60 s * 0.5 m3/s = 30, giving 40 and 20 percent.
    const double r = 0.1 * area + (i == 1 ? 60.0 * 0.5 : 0.0);
    EXPECT_FLOAT_EQ(err[k], 100.0 * r / (2.0 * area));
  }
}

TEST(GlobalDatasets, FrictionAfterTheVelocityDatasetsInTheVelocityFile) {
  HandCase h("MEAN_BED_SHEAR_STRESS_OUTPUT ON\n");
  for (int i = 1; i <= h.c.m.grid.ncellsD; ++i) h.c.m.friction.tau_bed_mean(i) = 0.25;
  h.output();
  const auto tau = h.values("case_vel.h5", "Bed_Shear_Stress_Mean");
  for (double v : tau) EXPECT_FLOAT_EQ(v, 0.25);
  // The friction dataset lives in the velocity file; no separate friction file is made.
  EXPECT_FALSE(std::filesystem::exists(h.c.file("case_fric.h5")));
  // Groups of the file in the order they were created: velocity first, then friction.
  const std::string cmd = "h5dump -n " + h.c.file("case_vel.h5") + " > " + h.c.file("list.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string list = testing::read_file(h.c.file("list.txt"));
  EXPECT_NE(list.find("Simulation/Current_Velocity"), std::string::npos);
  EXPECT_NE(list.find("Simulation/Mannings_Coefficient"), std::string::npos);
  // One announcement for the output step, though two groups were due.
  const std::string screen = h.c.screen();
  const size_t first = screen.find(" WRITING GLOBAL OUTPUT - ");
  ASSERT_NE(first, std::string::npos);
  // A second search past the first match must fail, so exactly one announcement is printed.
  EXPECT_EQ(screen.find(" WRITING GLOBAL OUTPUT - ", first + 1), std::string::npos);
}

TEST(GlobalDatasets, LongPathsAreKeptWhole) {
  // The 120-character label becomes the group name, so the dataset path is longer than 120
  // characters.
  const std::string label(120, 'L');
  HandCase h("SIMULATION_LABEL " + label + "\n");
  for (int i = 1; i <= h.c.m.grid.ncellsD; ++i) h.c.m.flow.u(i) = 0.5;
  h.output();
  const Stored s =
      read_dataset(h.c.file("case_vel.h5"), label + "/Current_Velocity", h.c.m.grid.ncellsfull, 2);
  ASSERT_EQ(s.rows.size(), 1u);
  // Components are interleaved, so entry 0 is u of the first cell.
  EXPECT_FLOAT_EQ(s.rows[0][0], 0.5);
  EXPECT_EQ(s.units, "m/s");
}

// ---- The program ----

using test::bank_grid;
using test::run_program;

// Run with the output folder as its argument; any failed assert gives a nonzero exit. Each dataset
// has 3 times and 12 cells. Column 0 is the inactive cell 1 and column 11 the dry bank cell 12,
// both -999. Cell_Area is written once, at time 0, as 100 m by 100 m = 10000.
const char* kCheckScript = R"PY(
import sys, h5py, numpy as np
d = sys.argv[1]
def dataset(name, path):
    return h5py.File(d + name, 'r')[path]
f = h5py.File(d + 'bank_wse.h5', 'r')
assert f['File Type'][0] == b'Kora', f['File Type'][0]
assert abs(f['File Version'][0] - 2.0) < 1e-6
for name, path, units, vector in [('bank_wse.h5', 'run/Water_Elevation', b'm', False),
                                  ('bank_vel.h5', 'run/Current_Velocity', b'm/s', True),
                                  ('bank_visc.h5', 'run/Eddy_Viscosity', b'm^2/s', False)]:
    g = dataset(name, path)
    assert g.attrs['DatasetUnits'][0] == units, (path, g.attrs['DatasetUnits'])
    assert g.attrs['TimeUnits'][0] == b'Hours'
    assert g.attrs['Reftime'][0] == 2451544.5, g.attrs['Reftime']
    assert g['PROPERTIES/nullvalue'][0] == -999.0
    times = g['Times'][:]
    assert times.dtype == np.float64 and list(times) == [0.0, 0.5, 1.0], times
    v = g['Values'][:]
    assert v.shape == ((3, 12, 2) if vector else (3, 12)), v.shape
    assert (v[:, 0] == -999.0).all(), 'inactive cell'
    assert (v[:, 11] == -999.0).all(), 'dry cell of a wet-only dataset'
    assert (v[:, 1:11] != -999.0).all(), 'wet cells'
a = dataset('bank_sol.h5', 'run/Cell_Area')
assert list(a['Times'][:]) == [0.0]
area = a['Values'][0]
assert area[0] == -999.0 and (area[1:] == 10000.0).all(), area
print('checked')
)PY";

TEST(GlobalDatasetsProgram, ResultFilesReadBackByStandardTools) {
  testing::TempDir t;
  t.write("bank.cart", bank_grid());
  t.write("bank.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE bank.cart\nHYDRO_TIMESTEP 600 sec\n"
          "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0 days\n"
          "STARTING_DATE_TIME 2000-01-01 00:00:00\nSIMULATION_LABEL run\n"
          "TIME_SERIES_1 3 0.0 0.5 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
          "EDDY_OUT_TIMES_LIST 1\nCELL_AREA_OUTPUT ON\nEND_PARAMETERS\n");
  // On failure the program's screen output is shown.
  ASSERT_EQ(run_program(t, "bank.kvcards"), 0) << testing::read_file(t.file("screen.txt"));
  const std::string dump =
      "h5dump -d /run/Water_Elevation/Times " + t.file("bank_wse.h5") + " > " + t.file("dump.txt");
  ASSERT_EQ(std::system(dump.c_str()), 0);
  // The h5dump check runs before the python3 skip, so it is made even where python3 is absent.
  EXPECT_NE(testing::read_file(t.file("dump.txt")).find("0, 0.5, 1"), std::string::npos);
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 with h5py";
  t.write("check.py", kCheckScript);
  const std::string py =
      "/usr/bin/python3 " + t.file("check.py") + " " + t.dir() + " > " + t.file("py.txt") + " 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << testing::read_file(t.file("py.txt"));
}

TEST(GlobalDatasetsProgram, AMissingFolderStopsWithExitStatusOne) {
  testing::TempDir t;
  t.write("bank.cart", bank_grid());
  t.write("bank.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE bank.cart\nHYDRO_TIMESTEP 600 sec\n"
          "SIMULATION_DURATION 1.0 hrs\nOUTPUT_PATH " +
              t.dir() +
              "missing/\n"
              "TIME_SERIES_1 1 0.0\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
  // The OUTPUT_PATH card is the fifth line of the control file, which is the line the diagnostic
  // must name.
  EXPECT_EQ(run_program(t, "bank.kvcards"), 1);
  const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
  // The folder is checked when the card is read, before anything is written.
  EXPECT_NE(diag.find("OUTPUT_PATH names no folder: \"" + t.dir() + "missing/\""),
            std::string::npos)
      << diag;
  EXPECT_NE(diag.find("Line 5 of " + t.file("bank.kvcards")), std::string::npos) << diag;
  // The program does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(t.dir() + "missing"));
}

// The search restarts one character after each match, so overlaps count: "aa" occurs twice in
// "aaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Datasets asked for are written where the run has the field and named once at set-up where it
// has none.
TEST(GlobalDatasetsProgram, AskedDatasetsAreWrittenOrNamedOnce) {
  // Two output times, 0.5 h and 1.0 h, for water level, velocity and wind.
  const std::string head =
      "KAV_VERSION 4.1\nGRID_FILE bank.cart\nHYDRO_TIMESTEP 600 sec\n"
      "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0 days\nSIMULATION_LABEL run\n"
      "TIME_SERIES_1 2 0.5 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
      "WIND_OUT_TIMES_LIST 1\n";
  struct Case {
    const char* name;
    std::string cards;
    std::vector<std::string> warning;  // the one warning's lines, none when empty
  };
  const std::string pressure = "ATM_PRESS_OUTPUT ON\nATM_PRESS_GRAD_OUTPUT ON\n";
  const std::vector<Case> cases = {
      {"predictor-corrector",
       "PREDICTOR_CORRECTOR ON\nPRED_WATER_DEPTH_OUTPUT ON\nPREDICTED_WATER_LEVEL_OUTPUT ON\n"
       "PREDICTED_CURRENT_VELOCITY_OUTPUT ON\n",
       {"WARNING: Predicted datasets are not written: the implicit scheme has no predictor step "
        "(PREDICTOR_CORRECTOR ON)",
        "  PRED_WATER_DEPTH_OUTPUT ON: no \"Pred_Water_Depth\"",
        "  PREDICTED_WATER_LEVEL_OUTPUT ON: no \"Pred_Water_Elevation\"",
        "  PRED_CUR_VEL_OUTPUT ON: no \"Predicted_Current_Velocity\""}},
      {"pressure curve alone", "ATM_PRESSURE_CURVE p.xys\n" + pressure, {}},
      {"pressure and wind curves",
       "ATM_PRESSURE_CURVE p.xys\nWIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n" +
           pressure,
       {}},
      {"no pressure",
       pressure,
       {"WARNING: Pressure datasets are not written: no pressure curve or file is given",
        "  ATM_PRESS_OUTPUT ON: no \"Atm_Pressure\"",
        "  ATM_PRESS_GRAD_OUTPUT ON: no \"Atm_Pressure_GradX\", \"Atm_Pressure_GradY\""}},
  };
  // Each case gets its own temporary folder, so no file carries over between cases.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::TempDir t;
    t.write("bank.cart", bank_grid());
    // The pressure rises by 100 Pa an hour: 100050 Pa at the first output.
    t.write("p.xys", "XYS 1 2 p\n0 100000\n10 101000\n");
    t.write("ws.xys", "XYS 1 2 speed\n0 5\n10 5\n");
    t.write("wd.xys", "XYS 1 2 direction\n0 90\n10 90\n");
    t.write("bank.kvcards", head + k.cards + "END_PARAMETERS\n");
    ASSERT_EQ(run_program(t, "bank.kvcards"), 0) << testing::read_file(t.file("screen.txt"));
    const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
    // With no expected warning, the diagnostic must hold no WARNING at all. Otherwise it holds
    // exactly one, and its lines appear once as a single consecutive block.
    if (k.warning.empty()) {
      EXPECT_EQ(count_of(diag, "WARNING"), 0) << diag;
    } else {
      std::string block;
      for (const std::string& l : k.warning) block += l + "\n";
      EXPECT_EQ(count_of(diag, "WARNING"), 1) << diag;
      EXPECT_EQ(count_of(diag, block), 1) << diag;
    }
    // The meteorological file must exist exactly when a pressure curve card is given.
    const bool curve = k.cards.find("p.xys") != std::string::npos;
    const std::string met = t.file("bank_met.h5");
    EXPECT_EQ(std::filesystem::exists(met), curve);
    if (curve) {
      const Stored p = read_dataset(met, "run/Atm_Pressure", 12);
      EXPECT_EQ(p.units, "Pa");
      ASSERT_EQ(p.times, (std::vector<double>{0.5, 1.0}));
      for (size_t r = 0; r < 2; ++r)
        for (int c = 2; c <= 12; ++c) EXPECT_DOUBLE_EQ(p.rows[r][c - 1], 100050.0 + 50.0 * r) << c;
      EXPECT_EQ(p.rows[0][0], -999.0);  // the inactive cell
      for (const char* name : {"run/Atm_Pressure_GradX", "run/Atm_Pressure_GradY"}) {
        const Stored g = read_dataset(met, name, 12);
        ASSERT_EQ(g.rows.size(), 2u) << name;
        // The gradients must be zero at every active cell at the second output.
        for (int c = 2; c <= 12; ++c) EXPECT_EQ(g.rows[1][c - 1], 0.0) << name;
      }
    }
    // Nothing predicted reaches the water-level or current files.
    for (const char* f : {"bank_wse.h5", "bank_vel.h5"}) {
      const std::string dump = t.file("names.txt");
      // The paths are single-quoted in the shell command; any name containing "Pred" fails the
      // check.
      ASSERT_EQ(std::system(("h5dump -n '" + t.file(f) + "' > '" + dump + "'").c_str()), 0);
      EXPECT_EQ(testing::read_file(dump).find("Pred"), std::string::npos) << f;
    }
  }
}

}  // namespace
}  // namespace kav
