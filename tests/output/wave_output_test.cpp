// The waves in the flow model's outputs: the wave group's result datasets and SUPER ASCII files,
// the Tecplot variables of steered waves, the waves save points, the wave debug datasets and the
// wave statistics, on fields set by hand; and a run under constant waves read back by h5py.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/fortran_format.h"
#include "flow/flow_case.h"
#include "input/input.h"
#include "kora/kora.h"
#include "output/bank_program.h"
#include "output/global_output.h"
#include "output/statistics.h"
#include "support/captured_diag.h"
#include "support/stored_dataset.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;
using testing::read_file;
using testing::read_stored;
using testing::Stored;

// A basin of 5 by 4 cells of 10 m, 2 m deep, with a dry bank at cell 7, under constant waves
// (which keep the wave group), whose wave fields the tests then set by hand.
using test::kBank;
using test::kNx;
using test::kNy;

// Builds the basin through bank_basin_setup with a constant wave height card ahead of the test's
// own cards. It then overwrites every wave field with values that vary by cell, so a dataset that
// mixed up cells or fields would fail. The unit direction (0.6, 0.8) and the radiation stresses
// (3e-3, -4e-3) are 3-4-5 triangles, so the expected magnitudes are exactly 1 and 5e-3. wbrkind
// alternates 1 and 0 over odd and even cells.
struct WaveCase {
  FlowCase c;
  explicit WaveCase(const std::string& cards) {
    test::bank_basin_setup(c, "CONSTANT_WAVE_HEIGHT 0.4\n" + cards);
    // Fields that differ from cell to cell, as wave datasets give them.
    WaveFields& w = c.m.waves;
    // The loop runs over active cells 1 to ncellsD, so cell i gets height 0.1·i and period 5 +
    // 0.01·i. Cell 3, for example, has height 0.3, period 5.03, dissipation -0.006 and length 33.
    for (int i = 1; i <= c.m.grid.ncellsD; ++i) {
      w.Whgt(i) = 0.1 * i;
      w.Wper(i) = 5.0 + 0.01 * i;
      w.wunitx(i) = 0.6;
      w.wunity(i) = 0.8;
      w.wdiss(i) = -0.002 * i;
      w.wbrkind(i) = i % 2;
      w.wavestrx(i) = 3e-3;
      w.wavestry(i) = -4e-3;
      w.Worb(i) = 0.05;
      w.Wlen(i) = 30.0 + i;
      w.Wang(i) = 0.25;
    }
  }
  FlowModel& m() { return c.m; }
  // Packs the model's fields for the output calls with a time step of 60 s and attaches the case's
  // wave fields through the waves pointer.
  OutputFields fields() {
    FlowModel& m = c.m;
    TimeScheme ts;
    ts.dt = 60.0;
    OutputFields x{m.grid, m.flow, m.hydro,       m.friction, m.der_coef_b,
                   ts,     1.0,    m.step.precip, m.forcing};
    x.waves = &m.waves;
    return x;
  }
  // The active cell of input cell n.
  int cell(int n) { return c.m.grid.idfull2active(n); }
};

// Every optional switch is on, and 0 h is the one entry of TIME_SERIES_1. So one output_eval at
// timehrs 0 writes one row of each dataset into case_wave.h5.
TEST(WaveResults, TheWaveGroupsDatasetsWithTheirSwitches) {
  WaveCase wc(
      "TIME_SERIES_1 1 0.0\nWAVE_OUT_TIMES_LIST 1\nWAVE_TRANSPORT_VELOCITY ON\n"
      "WAVE_DISS_OUTPUT ON\nWAVE_BREAK_INDEX_OUTPUT ON\nWAVE_RAD_OUTPUT ON\n"
      "WAVE_BOT_ORB_VEL_OUTPUT ON\nWAVE_LENGTH_OUTPUT ON\nWAVE_VELOCITY_OUTPUT ON\n"
      "WAVE_VELOCITY_MAGNITUDE_OUTPUT ON\n");
  FlowModel& m = wc.m();
  // A flux velocity of (0.03, 0.04) makes the expected magnitude exactly 0.05, as the stresses
  // make theirs 5e-3.
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    m.flow.us(i) = 0.03;
    m.flow.vs(i) = 0.04;
  }
  m.clock.timehrs = 0.0;
  output_eval(m.output, wc.fields(), m.clock, wc.c.d);
  EXPECT_NE(wc.c.screen().find(" WRITING GLOBAL OUTPUT - "), std::string::npos);
  const std::string file = wc.c.file("case_wave.h5");
  const WaveFields& w = m.waves;
  // Each dataset with the value it holds at active cell i (component 0 or 1).
  struct Row {
    const char* name;
    const char* units;
    bool vector;
    std::function<double(int, int)> want;
  };
  // Each expected value comes from the case's own fields. Wave_Height_Vec is the height times the
  // unit direction, so a cell of height 0.3 stores (0.18, 0.24).
  const Row rows[] = {
      {"Wave_Height", "m", false, [&](int i, int) { return w.Whgt(i); }},
      {"Wave_Period", "s", false, [&](int i, int) { return w.Wper(i); }},
      {"Wave_Height_Vec", "m", true, [&](int i, int k) { return (k ? 0.8 : 0.6) * w.Whgt(i); }},
      {"Wave_Dissipation", "none", false, [&](int i, int) { return w.wdiss(i); }},
      {"Wave_Breaking", "none", false, [&](int i, int) { return w.wbrkind(i); }},
      {"Wave_Rad_Str", "none", true, [](int, int k) { return k ? -4e-3 : 3e-3; }},
      {"Wave_Rad_Str_Mag", "none", false, [](int, int) { return 5e-3; }},
      {"Wave_Bot_Orb_Vel", "m/s", false, [](int, int) { return 0.05; }},
      {"Wave_Length", "m", false, [&](int i, int) { return w.Wlen(i); }},
      {"Wave_Flux_Velocity", "m/s", true, [](int, int k) { return k ? 0.04 : 0.03; }},
      {"Wave_Flux_Velocity_Magnitude", "m/s", false, [](int, int) { return 0.05; }}};
  for (const Row& r : rows) {
    const Stored s = read_stored(file, std::string("Simulation/") + r.name, r.vector);
    ASSERT_TRUE(s.found) << r.name;
    EXPECT_EQ(s.units, r.units) << r.name;
    ASSERT_EQ(s.rows.size(), 1u) << r.name;
    const int comps = r.vector ? 2 : 1;
    // Rows run over input cells 1 to kNx·kNy with a vector's components interleaved, so input cell
    // n, component k sits at comps·(n-1)+k; the y component of cell 3 is index 5. The dry bank
    // cell holds -999, and every other cell is compared with the field at its active cell.
    for (int n = 1; n <= kNx * kNy; ++n) {
      for (int k = 0; k < comps; ++k) {
        const double v = s.rows[0][static_cast<size_t>(comps * (n - 1) + k)];
        if (n == kBank) {
          EXPECT_EQ(v, -999.0) << r.name << " dry cell";
        } else {
          EXPECT_FLOAT_EQ(v, r.want(wc.cell(n), k)) << r.name << " cell " << n;
        }
      }
    }
  }
}

// With none of the optional switches on, only height, period and height vector are written. The
// second half checks that a case without wave cards leaves the wave group's time list at 0 and the
// waves off.
TEST(WaveResults, UnconditionalRowsOnlyWhenEverySwitchIsOffAndNoneWithoutWaves) {
  WaveCase wc("TIME_SERIES_1 1 0.0\nWAVE_OUT_TIMES_LIST 1\n");
  FlowModel& m = wc.m();
  m.clock.timehrs = 0.0;
  output_eval(m.output, wc.fields(), m.clock, wc.c.d);
  const std::string file = wc.c.file("case_wave.h5");
  for (const char* name : {"Wave_Height", "Wave_Period"})
    EXPECT_TRUE(read_stored(file, std::string("Simulation/") + name).found) << name;
  // The height vector is read with the vector flag, as its two components per cell need.
  EXPECT_TRUE(read_stored(file, "Simulation/Wave_Height_Vec", true).found);
  for (const char* name : {"Wave_Dissipation", "Wave_Breaking", "Wave_Rad_Str_Mag",
                           "Wave_Bot_Orb_Vel", "Wave_Length", "Wave_Flux_Velocity"})
    EXPECT_FALSE(read_stored(file, std::string("Simulation/") + name).found) << name;

  // A flow-only run has no wave group at all, whatever its cards ask.
  FlowCase plain;
  // A 3 by 3 grid of 10 m cells, 2 m deep, with the same output time cards but no wave card.
  plain.write("case.cart", cart_grid(3, 3, 10.0, 10.0, [](int, int) { return 2.0; }));
  plain.setup("KAV_VERSION 4.1\nGRID_FILE case.cart\n" + basic_cards(60.0) +
              "TIME_SERIES_1 1 0.0\nWAVE_OUT_TIMES_LIST 1\n");
  EXPECT_EQ(plain.m.output.group(og_wave).time_list_id, 0);
  EXPECT_FALSE(plain.m.waves.on);
}

// The SUPER ASCII wave files: one file per field named after its tag, listed in the index, and
// read back whole.
TEST(WaveResults, SuperAsciiWaveFilesReadBack) {
  // Of the optional switches only WAVE_RAD_OUTPUT is on, so the index lists the height, period,
  // vector and radiation files and no wave length file.
  WaveCase wc(
      "GLOBAL_SUPER_ASCII ON\nTIME_SERIES_1 1 0.0\nWAVE_OUT_TIMES_LIST 1\nWAVE_RAD_OUTPUT ON\n");
  FlowModel& m = wc.m();
  m.clock.timehrs = 0.0;
  output_eval(m.output, wc.fields(), m.clock, wc.c.d);
  // p is the output directory plus the base name; each field file is p, an underscore, its tag and
  // .dat.
  const std::string p = wc.c.t.dir() + "case";
  const std::string index = read_file(p + "_sol.sup");
  for (const char* tag : {"Hs", "Tp", "wav", "rad"})
    EXPECT_NE(index.find(p + "_" + tag + ".dat"), std::string::npos) << tag << "\n" << index;
  EXPECT_FALSE(std::filesystem::exists(p + "_wLen.dat"));
  testing::CapturedDiag cd;
  const AsciiDatasets hs = read_dataset_ascii(p + "_Hs.dat", cd.d);
  const AsciiDatasets wav = read_dataset_ascii(p + "_wav.dat", cd.d);
  ASSERT_EQ(hs.scal.size(), 1u);
  ASSERT_EQ(wav.vec.size(), 1u);
  EXPECT_EQ(hs.scal[0].name, "Wave_Height");
  EXPECT_EQ(wav.vec[0].name, "Wave_Vector");
  // value(n, 1, 1) is indexed by input cell n, while the field is read at that cell's active
  // number; the tolerance is absolute.
  for (int n = 1; n <= kNx * kNy; ++n) {
    const int i = wc.cell(n);
    EXPECT_NEAR(hs.scal[0].value(n, 1, 1), m.waves.Whgt(i), 1e-5) << n;
  }
}

// Split a Tecplot text into its header lines and the numbers after the size line.
struct TecText {
  std::vector<std::string> head;
  std::vector<double> values;
};
// Lines up to and including the first one that starts with " i = " go into head, since rfind at
// position 0 tests the prefix. Everything after that is read as numbers, stopping at the first
// token that does not parse as a double.
TecText tec_text(const std::string& text) {
  TecText t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    t.head.push_back(line);
    if (line.rfind(" i = ", 0) == 0) break;
  }
  double v = 0.0;
  while (in >> v) t.values.push_back(v);
  return t;
}

// The same snapshot is written twice: first with the case's constant waves, then with
// steered_waves set on the same fields.
TEST(WaveResults, TecplotShowsTheWavesOfTheSteeredWaveModelOnly) {
  WaveCase wc("GLOBAL_TECPLOT_FILES ON\n");
  FlowModel& m = wc.m();
  const int n = m.grid.ncellsD;
  OutputFields x = wc.fields();
  // Constant waves and wave datasets: the eleven flow variables.
  tecplot_snapshot(m.output, x, m.clock, wc.c.d);
  TecText t = tec_text(read_file(m.output.tecplot_dat_file));
  // Without steering, the data file holds eleven variables of n values each and never the text
  // "wave".
  EXPECT_EQ(t.values.size(), static_cast<size_t>(11 * n));
  EXPECT_EQ(read_file(m.output.tecplot_dat_file).find("wave"), std::string::npos);

  x.steered_waves = true;
  tecplot_snapshot(m.output, x, m.clock, wc.c.d);
  tecplot_history(m.output, x, m.clock, wc.c.d);
  t = tec_text(read_file(m.output.tecplot_dat_file));
  // head[3] is the fourth header line, the continued variable list. The history file spells the
  // angle "wavangle" and has two blanks before "waveh", so each header is matched exactly as
  // written.
  EXPECT_EQ(t.head[3],
            " ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\","
            "\"wavediss\"");
  const TecText his = tec_text(read_file(m.output.tecplot_his_file));
  EXPECT_EQ(his.head[3],
            " ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\","
            "\"wavediss\"");
  // When steered, the eleven flow variables are followed by seven wave variables, each a block of
  // n values. The history file holds the same count.
  ASSERT_EQ(t.values.size(), static_cast<size_t>(18 * n));
  ASSERT_EQ(his.values.size(), t.values.size());
  const WaveFields& w = m.waves;
  const Array1<double>* blocks[] = {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper,
                                    &w.Worb,     &w.Wang,     &w.wdiss};
  // Wave variable b starts at (11 + b)·n, so the dissipation block (b = 6) begins at 17·n. The
  // tolerance is relative: 1e-12 times (1 + |want|).
  for (size_t b = 0; b < 7; ++b)
    for (int i = 1; i <= n; ++i) {
      const double want = (*blocks[b])(i);
      EXPECT_NEAR(t.values[(11 + b) * n + static_cast<size_t>(i - 1)], want,
                  1e-12 * (1.0 + std::abs(want)))
          << "block " << b << " cell " << i;
    }
}

TEST(WaveResults, SavePointsOfTheWavesGroupWhenTheWavesAreSteered) {
  // Save point Bar at (25, 15) asks for the WAVES group at half-hour intervals.
  WaveCase wc("WAVE_OUTPUT_INTERVAL 0.5 hrs\nSAVE_POINT Bar 0 25.0 15.0 WAVES\n");
  FlowModel& m = wc.m();
  // Constant waves steer nothing: the group is off and has no files.
  EXPECT_FALSE(m.output.save_point_groups[3].on);
  EXPECT_FALSE(std::filesystem::exists(wc.c.file("case_height.sp")));

  // The same group with the waves steered (wave datasets), as a run mode 4 sets it up.
  m.output.save_point_groups[3].on = true;
  OutputContext ctx;
  ctx.flow_path = wc.c.t.dir();
  ctx.base_name = "case";
  ctx.steering_flag = true;
  ctx.grid_angle = 30.0;
  m.output.grid_angle = 30.0;
  save_point_init(m.output, ctx, m.clock, m.grid, wc.c.d);
  // Cells are numbered along x in rows of five 10 m cells, so (25, 15) is column 3 of row 2:
  // (2-1)·5 + 3 = 8.
  const int i = wc.cell(8);  // the cell of (25, 15)
  // 1800 s is 0.5 h, the time written as the first field of each record.
  m.clock.time_sec = 1800.0;
  m.clock.timehrs = 0.5;
  save_point_write(m.output, wc.fields(), m.clock, wc.c.d);
  save_point_close(m.output, wc.c.d);
  // Returns the text after the line holding the first _TS_BEGIN, that is, the records and the end
  // marker.
  auto record = [](const std::string& text) {
    const size_t at = text.find("_TS_BEGIN");
    return text.substr(text.find('\n', at) + 1);
  };
  // Each record is a blank, the time in fort_1pe(…, 11, 4) form, a blank and the value, so the
  // whole record is compared as text.
  const std::string h = " " + fort_1pe(0.5, 11, 4);
  EXPECT_EQ(record(read_file(wc.c.file("case_height.sp"))),
            h + " " + fort_1pe(m.waves.Whgt(i), 11, 4) + "\nSCALAR_TS_END\n");
  EXPECT_EQ(record(read_file(wc.c.file("case_period.sp"))),
            h + " " + fort_1pe(m.waves.Wper(i), 11, 4) + "\nSCALAR_TS_END\n");
  EXPECT_EQ(record(read_file(wc.c.file("case_diss.sp"))),
            h + " " + fort_1pe(m.waves.wdiss(i), 11, 4) + "\nSCALAR_TS_END\n");
  // The height vector along the wave direction, turned by the grid angle into the global frame.
  const double a = 30.0 * std::numbers::pi / 180.0, H = m.waves.Whgt(i);
  // The rotation turns the direction (0.6, 0.8) by +30 degrees. For a height of 1 that gives
  // (0.6·0.866 − 0.8·0.5, 0.6·0.5 + 0.8·0.866) ≈ (0.120, 0.993).
  const double gx = H * (0.6 * std::cos(a) - 0.8 * std::sin(a));
  const double gy = H * (0.6 * std::sin(a) + 0.8 * std::cos(a));
  const std::string vec = read_file(wc.c.file("case_hgt-vec.sp"));
  // The vector file's block is labelled Global space and holds the rotated pair on one record.
  EXPECT_NE(vec.find("VECTOR_TS_BEGIN    !Global space\n" + h + " " + fort_1pe(gx, 11, 4) + " " +
                     fort_1pe(gy, 11, 4) + "\nVECTOR_TS_END\n"),
            std::string::npos)
      << vec;
}

// debug_output is called twice into the same diagnostic file. The first call has no waves pointer
// and writes the water elevation but no wave dataset; the second has the waves attached.
TEST(WaveResults, DebugDatasetsOfTheWavesInMetres) {
  WaveCase wc("");
  FlowModel& m = wc.m();
  // The 0.25 passed here is the time the datasets are stored at, as the Times check on the
  // magnitude shows.
  DebugFields x{m.grid, m.flow, m.hydro.gravinv, 0.25, false};
  debug_output(m.output, x, wc.c.d);
  const std::string file = m.output.diag_kora_file;
  EXPECT_TRUE(read_stored(file, "Simulation_diag/Water_Elevation_Debug").found);
  EXPECT_FALSE(read_stored(file, "Simulation_diag/Wave_Height_Debug").found);

  x.waves = &m.waves;
  debug_output(m.output, x, wc.c.d);
  const Stored hgt = read_stored(file, "Simulation_diag/Wave_Height_Debug");
  ASSERT_TRUE(hgt.found);
  EXPECT_EQ(hgt.units, "m");
  const Stored per = read_stored(file, "Simulation_diag/Wave_Period_Debug");
  EXPECT_EQ(per.units, "s");
  const Stored vec = read_stored(file, "Simulation_diag/Wave_Height_Vec", true);
  EXPECT_EQ(vec.units, "m");
  const Stored rad = read_stored(file, "Simulation_diag/Wave_Rad_Stress_Debug", true);
  EXPECT_EQ(rad.units, "none");
  const Stored mag = read_stored(file, "Simulation_diag/Wave_Rad_Str_Mag_Debug");
  // The magnitude was first written on the second call, so it holds a single row at time 0.25.
  ASSERT_EQ(mag.rows.size(), 1u);
  EXPECT_EQ(mag.times, std::vector<double>{0.25});
  // Input cell 3 is checked against its height, against the height times (0.6, 0.8) at indices 4
  // and 5 of the interleaved vector row, and against the stress magnitude 5e-3. The bank cell
  // holds -999.
  const int n = 3, i = wc.cell(n);
  EXPECT_FLOAT_EQ(hgt.rows[0][n - 1], m.waves.Whgt(i));
  EXPECT_FLOAT_EQ(vec.rows[0][2 * (n - 1)], 0.6 * m.waves.Whgt(i));
  EXPECT_FLOAT_EQ(vec.rows[0][2 * (n - 1) + 1], 0.8 * m.waves.Whgt(i));
  EXPECT_FLOAT_EQ(mag.rows[0][n - 1], 5e-3);
  EXPECT_EQ(hgt.rows[0][kBank - 1], -999.0);
}

// The wave statistics over one window of three steps: maxima, means along the wave direction,
// the Ursell number, a cell dry throughout and a cell dry only at the window end.
TEST(WaveStatistics, MaximaMeansUrsellAndDryCells) {
  WaveCase wc("");
  FlowModel& m = wc.m();
  // The window runs from 0 to 1800 s with a base step of 600 s, so steps at 600, 1200 and 1800 s
  // fill it, and the last one writes it at 0.5 h.
  StatSettings s;
  stat_default(s, wc.c.t.dir(), "case");
  s.wave.on = true;
  s.wave.start = 0.0;
  s.wave.end = 1800.0;
  StatContext ctx;
  ctx.run_mode = 4;
  ctx.dt_base = 600.0;
  stat_init(s, ctx, m.grid);
  // The test goes on only if stat_init kept the wave statistics on for this run mode and base
  // step.
  ASSERT_TRUE(s.wave.on);
  StatFields x{m.grid, m.flow, m.hydro, m.der_coef_b};
  x.waves = &m.waves;
  WaveFields& w = m.waves;
  FlowState& f = m.flow;
  // bank is dry throughout, late is wet for the first two steps and dry for the third, and c is an
  // ordinary wet cell.
  const int bank = wc.cell(kBank), late = wc.cell(2), c = wc.cell(12);
  const double heights[3] = {0.5, 1.5, 1.0};
  const double periods[3] = {4.0, 6.0, 8.0};
  const double dirs[3] = {0.0, 90.0, 0.0};  // degrees, grid frame
  // Each step gives every cell the same wave, so all wet cells share the results. Direction 0
  // gives the unit (1, 0) and 90 gives (0, 1), and wdiss is 0.01, 0.02 and 0.03.
  for (int k = 0; k < 3; ++k) {
    for (int i = 1; i <= m.grid.ncells; ++i) {
      w.Whgt(i) = heights[k];
      w.Wper(i) = periods[k];
      w.wunitx(i) = std::cos(dirs[k] * std::numbers::pi / 180.0);
      w.wunity(i) = std::sin(dirs[k] * std::numbers::pi / 180.0);
      w.wdiss(i) = 0.01 * (k + 1);
      w.Wlen(i) = 20.0;
    }
    f.iwet(late) = k == 2 ? 0 : 1;
    // time_sec and time_sec_d move together through 600, 1200 and 1800 s, and timehrs follows as
    // 1/6, 1/3 and 0.5.
    m.clock.time_sec = m.clock.time_sec_d = 600.0 * (k + 1);
    m.clock.timehrs = m.clock.time_sec / 3600.0;
    stat_eval(s, x, m.clock, wc.c.d);
  }
  EXPECT_NE(wc.c.screen().find("Writing Wave Statistics at:    0.50 hrs"), std::string::npos)
      << wc.c.screen();
  // Reads one dataset of the statistics file, checks it holds just the 0.5 h row, and returns
  // input cell n's value. It returns 0 when the row is missing, so the failure shows as an
  // expectation rather than a crash.
  auto value = [&](const char* name, int n) {
    const Stored st = read_stored(s.stat_file, std::string("Simulation/") + name);
    EXPECT_TRUE(st.found) << name;
    EXPECT_EQ(st.times, std::vector<double>{0.5}) << name;
    return st.rows.empty() ? 0.0 : st.rows[0][static_cast<size_t>(n - 1)];
  };
  const double h = f.h(c);
  EXPECT_DOUBLE_EQ(value("Wave_Height_Max", 12), 1.5);
  // The breaking maximum equals the largest wdiss set, 0.03 at the third step.
  EXPECT_DOUBLE_EQ(value("Wave_Breaking_Max", 12), 0.03);
  // Ursell is H·L²/h³ with L = 20, so its maximum is 1.5·400/h³, where h is the cell's depth read
  // from the flow state.
  EXPECT_NEAR(value("Ursell_Max", 12), 1.5 * 400.0 / (h * h * h), 1e-12);
  // The mean height vector: (0.5 + 1.0, 1.5) / 3, its magnitude the mean height.
  EXPECT_NEAR(value("Wave_Height_Mean", 12), std::hypot(0.5, 0.5), 1e-12);
  // The period mean is (4 + 6 + 8)/3 = 6.
  EXPECT_NEAR(value("Wave_Period_Mean", 12), 6.0, 1e-12);
  const Stored vec = read_stored(s.stat_file, "Simulation/Wave_Height_Mean_Vec", true);
  ASSERT_EQ(vec.rows.size(), 1u);
  // Input cell 12 is index 11, so its pair sits at indices 22 and 23.
  EXPECT_NEAR(vec.rows[0][2 * 11], 0.5, 1e-12);
  EXPECT_NEAR(vec.rows[0][2 * 11 + 1], 0.5, 1e-12);
  EXPECT_EQ(vec.units, "m");
  // Dry throughout: no statistics. Dry at the window end: the mean of its two wet steps over
  // the window's three accumulations, not a raw sum.
  EXPECT_EQ(f.iwet(bank), 0);
  EXPECT_EQ(value("Wave_Height_Max", kBank), -999.0);
  EXPECT_EQ(value("Wave_Period_Mean", kBank), -999.0);
  // The late cell's mean period is (4 + 6)/3 ≈ 3.333, its two wet steps over three accumulations.
  // Its height maximum keeps the 1.5 of the second step.
  EXPECT_NEAR(value("Wave_Period_Mean", 2), (4.0 + 6.0) / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(value("Wave_Height_Max", 2), 1.5);
  // A new window starts afresh.
  EXPECT_EQ(s.wave.count, 0);
  // After the write, the count, maxima and sums are reset: the maximum to stat_max_start and the
  // period sum to 0.
  EXPECT_EQ(s.wa.hgt_max(c), stat_max_start);
  EXPECT_EQ(s.wa.per_sum(c), 0.0);
}

// ---- The program ----

using test::bank_grid;
using test::run_program;

// The wave length from the dispersion relation by bisection, the orbital velocity from linear
// theory, and the wave direction turned into the grid's frame: nothing of the program's own.
const char* kWaveCheck = R"PY(
import sys, math, h5py, numpy as np
d = sys.argv[1]
g, h, H, T, direction = 9.81, 3.0, 0.5, 6.0, 60.0
sigma = 2 * math.pi / T
lo, hi = 1e-9, 10.0
for _ in range(200):
    k = 0.5 * (lo + hi)
    if g * k * math.tanh(k * h) > sigma * sigma: hi = k
    else: lo = k
L = 2 * math.pi / k
orb = math.pi * H / (T * math.sinh(k * h))
# Model data files hold vectors in the grid's frame; the card GRID_ANGLE 30 turns the grid's x
# axis 30 degrees clockwise from the global one.
grid_dir = math.radians(direction - (360.0 - 30.0))
ux, uy = H * math.cos(grid_dir), H * math.sin(grid_dir)
wet = list(range(1, 11))
def check(name, path, units, times, want, vector=False, rtol=1e-5):
    s = h5py.File(d + name, 'r')[path]
    assert s.attrs['DatasetUnits'][0] == units, (path, s.attrs['DatasetUnits'])
    assert list(s['Times'][:]) == times, (path, s['Times'][:])
    v = s['Values'][:]
    assert v.shape == ((len(times), 12, 2) if vector else (len(times), 12)), (path, v.shape)
    assert (v[:, 0] == -999.0).all() and (v[:, 11] == -999.0).all(), (path, 'inactive or dry', v)
    assert np.allclose(v[:, wet], want, rtol=rtol, atol=1e-6), (path, v[:, wet], want)
check('bank_wave.h5', 'run/Wave_Height', b'm', [0.0, 1.0], H)
check('bank_wave.h5', 'run/Wave_Period', b's', [0.0, 1.0], T)
check('bank_wave.h5', 'run/Wave_Height_Vec', b'm', [0.0, 1.0], [ux, uy], vector=True)
check('bank_wave.h5', 'run/Wave_Length', b'm', [0.0, 1.0], L, rtol=2e-3)
check('bank_wave.h5', 'run/Wave_Bot_Orb_Vel', b'm/s', [0.0, 1.0], orb, rtol=5e-3)
check('bank_stat.h5', 'run/Wave_Height_Max', b'm', [0.0, 1.0], H)
check('bank_stat.h5', 'run/Wave_Height_Mean', b'm', [0.0, 1.0], H)
check('bank_stat.h5', 'run/Wave_Height_Mean_Vec', b'm', [0.0, 1.0], [ux, uy], vector=True)
check('bank_stat.h5', 'run/Wave_Period_Mean', b'sec', [0.0, 1.0], T)
check('bank_stat.h5', 'run/Wave_Breaking_Max', b'none', [0.0, 1.0], 0.0)
check('bank_stat.h5', 'run/Ursell_Max', b'none', [0.0, 1.0], H * L * L / h ** 3, rtol=5e-3)
print('checked')
)PY";

// A whole run of the program on the bank grid turned 30 degrees, under constant waves of 0.5 m and
// 6 s from 60 degrees. Output is written at 0 and 1 h, and the statistics after the hour.
TEST(WaveResultsProgram, ConstantWavesWriteTheirGroupAndStatisticsReadBackByH5py) {
  testing::TempDir t;
  t.write("bank.cart", bank_grid());
  t.write("bank.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE bank.cart\nGRID_ANGLE 30\nHYDRO_TIMESTEP 600 sec\n"
          "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0 days\n"
          "STARTING_DATE_TIME 2000-01-01 00:00:00\nSIMULATION_LABEL run\n"
          "CONSTANT_WAVE_HEIGHT 0.5\nCONSTANT_WAVE_PERIOD 6 s\nCONSTANT_WAVE_DIRECTION 60\n"
          "TIME_SERIES_1 2 0.0 1.0\nWAVE_OUT_TIMES_LIST 1\nWAVE_LENGTH_OUTPUT ON\n"
          "WAVE_BOT_ORB_VEL_OUTPUT ON\nWAVE_STATISTICS 0 1 0.5\nGLOBAL_TECPLOT_FILES ON\n"
          "SAVE_POINT P 0 150.0 150.0 WAVES\nEND_PARAMETERS\n");
  // run_program returns the exit status; on failure the screen file is shown.
  ASSERT_EQ(run_program(t, "bank.kvcards"), 0) << read_file(t.file("screen.txt"));
  const std::string screen = read_file(t.file("screen.txt"));
  EXPECT_NE(screen.find("Waves Statistics:    ON"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Writing Wave Statistics at:    1.00 hrs"), std::string::npos);
  // Constant waves are not shown in the Tecplot files, and steer nothing: no waves save points.
  EXPECT_EQ(read_file(t.file("bank_tecplot.dat")).find("wave"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(t.file("bank_height.sp")));
  // Only the h5py readback depends on python3; the screen, Tecplot and save point checks above run
  // regardless.
  if (std::system("/usr/bin/python3 -c 'import h5py' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3 with h5py";
  t.write("check.py", kWaveCheck);
  // The script gets the run directory as its one argument. Its output and errors go to py.txt,
  // which is shown if it exits non-zero.
  const std::string py =
      "/usr/bin/python3 " + t.file("check.py") + " " + t.dir() + " > " + t.file("py.txt") + " 2>&1";
  EXPECT_EQ(std::system(py.c_str()), 0) << read_file(t.file("py.txt"));
}

// Wave datasets in the grid's model data file (run mode 4): the WAVE group, the waves save points
// and the wave statistics of a run, the one record of the datasets held throughout, under the
// ramp of the first step.
TEST(WaveResultsProgram, WaveDatasetsOfTheGridFileReachEveryWaveOutput) {
  // The model data file is written first with the kora calls. The run is then set up to read the
  // bathymetry, the cell types and the five wave datasets from it.
  testing::TempDir t;
  {
    constexpr int n = 12;  // 4 by 3 cells of 100 m, 3 m deep
    const std::vector<double> ci = {100, 200, 300, 400}, cj = {100, 200, 300};
    const std::vector<int> types(n, 1);
    // Every cell has height 0.6, period 7, direction 0 and zero dissipation. The stress vector
    // holds 2·n zeros, an x and a y for each cell.
    const std::vector<double> depth(n, 3.0), H(n, 0.6), T(n, 7.0), dir(n, 0.0), diss(n, 0.0),
        f(2 * n, 0.0);
    kr_status st = 0;
    kora_id fid = -1, grid = -1, props = -1, waves = -1, ds = -1;
    ASSERT_EQ(kr_create_file(t.file("grid.h5"), true, fid, st), 0);
    ASSERT_EQ(kr_create_generic_group(fid, "Grid", grid, st), 0);
    ASSERT_GE(kr_write_property_float(grid, "CoordsI", 4, ci.data(), -1, st), 0);
    ASSERT_GE(kr_write_property_float(grid, "CoordsJ", 3, cj.data(), -1, st), 0);
    ASSERT_EQ(kr_create_property_group(grid, props, st), 0);
    ASSERT_GE(kr_write_property_int(props, "CellTypes", n, types.data(), -1), 0);
    ASSERT_EQ(kr_create_scalar_dataset(grid, "Depth", "m", "Hours", -1, ds, st), 0);
    ASSERT_GE(kr_write_scalar_timestep(ds, 0.0, n, depth.data(), st), 0);
    ASSERT_EQ(kr_create_generic_group(fid, "Waves", waves, st), 0);
    // The four scalar wave datasets are written alike: one time step at 0 with one value per cell.
    for (const auto& [name, v] : {std::pair{"Height", &H}, std::pair{"Period", &T},
                                  std::pair{"Direction", &dir}, std::pair{"Diss", &diss}}) {
      ASSERT_EQ(kr_create_scalar_dataset(waves, name, "-", "Seconds", -1, ds, st), 0);
      ASSERT_GE(kr_write_scalar_timestep(ds, 0.0, n, v->data(), st), 0);
    }
    // The stress is the one vector dataset, two components per cell, at the same single time.
    ASSERT_EQ(kr_create_vector_dataset(waves, "Stress", "m2/s2", "Seconds", -1, ds, st), 0);
    ASSERT_GE(kr_write_vector_timestep(ds, 0.0, n, 2, f.data(), st), 0);
    ASSERT_EQ(kr_close_file(fid, st), 0);
  }
  t.write("bay.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE grid.h5\nBATHYMETRY_DATASET grid.h5 Grid/Depth\n"
          "GRID_CELL_TYPES Grid/PROPERTIES/CellTypes\nHYDRO_TIMESTEP 600 sec\n"
          "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0 days\n"
          "STARTING_DATE_TIME 2000-01-01 00:00:00\nSIMULATION_LABEL run\n"
          "WAVE_HEIGHT_DATASET grid.h5 Waves/Height\nWAVE_PERIOD_DATASET grid.h5 Waves/Period\n"
          "WAVE_DIRECTION_DATASET grid.h5 Waves/Direction\nWAVE_DISS_DATASET grid.h5 Waves/Diss\n"
          "WAVE_RSTRESS_DATASET grid.h5 Waves/Stress\nTIME_SERIES_1 2 0.0 1.0\n"
          "WAVE_OUT_TIMES_LIST 1\nWAVE_STATISTICS 0 1 0.5\nWAVE_OUTPUT_INTERVAL 0.5 hrs\n"
          "SAVE_POINT P 0 150.0 150.0 WAVES\nEND_PARAMETERS\n");
  ASSERT_EQ(run_program(t, "bay.kvcards"), 0) << read_file(t.file("screen.txt"));
  const Stored h = read_stored(t.file("bay_wave.h5"), "run/Wave_Height");
  ASSERT_TRUE(h.found);
  EXPECT_EQ(h.times, (std::vector<double>{0.0, 1.0}));
  // The ramp of one step starts the waves from nothing.
  ASSERT_EQ(h.rows.size(), 2u);
  // Row 0 (0 h) is zero and row 1 (1 h) is 0.6 in every cell.
  for (size_t k = 0; k < h.rows.size(); ++k)
    for (double v : h.rows[k]) EXPECT_FLOAT_EQ(v, k == 0 ? 0.0 : 0.6) << "time " << h.times[k];
  const Stored mx = read_stored(t.file("bay_stat.h5"), "run/Wave_Height_Max");
  ASSERT_EQ(mx.rows.size(), 2u);
  // The statistics' second row holds the full height of 0.6 everywhere.
  for (double v : mx.rows[1]) EXPECT_FLOAT_EQ(v, 0.6) << "statistics";
  const std::string sp = read_file(t.file("bay_height.sp"));
  std::string records;
  // The expected save point records are at 0, 0.5 and 1 h, with height 0 at the start and 0.6
  // after. They are built in the same fort_1pe layout and matched against the file's tail.
  for (double hrs : {0.0, 0.5, 1.0})
    records += " " + fort_1pe(hrs, 11, 4) + " " + fort_1pe(hrs > 0.0 ? 0.6 : 0.0, 11, 4) + "\n";
  EXPECT_TRUE(sp.ends_with("SCALAR_TS_BEGIN\n" + records + "SCALAR_TS_END\n")) << sp;
}

}  // namespace
}  // namespace kav
