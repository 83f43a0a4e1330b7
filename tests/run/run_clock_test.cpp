#include "core/run_clock.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/clock.h"
#include "model/flow_model.h"
#include "run/flow_driver.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;

RunClock clock_with_step(double dt) {
  RunClock c;
  c.dt_base = c.dt_d = c.dt = dt;
  c.end_time_sec = 1e9;
  c.print_interval_steps = 20;
  return c;
}

TEST(RunClock, ReductionHalvesDownToOneSixteenth) {
  CapturedDiag cd;
  RunClock c = clock_with_step(60.0);
  flow_timestep(c, cd.diag, 1, 1.0, 1e-4, -1.0);
  EXPECT_EQ(c.dt_d, 60.0);
  const double want[] = {30.0, 15.0, 7.5, 3.75, 3.75, 3.75};
  for (double w : want) {
    flow_timestep(c, cd.diag, 3, 1.0, 1e-4, -1.0);
    EXPECT_EQ(c.dt_d, w);
  }
  EXPECT_EQ(c.dt_reductions, 4);
  EXPECT_NE(cd.screen().find(" Time Step Reduced\n"), std::string::npos);
}

TEST(RunClock, RecoveryOnlyOnWholeMultiples) {
  CapturedDiag cd;
  RunClock c = clock_with_step(60.0);
  c.dt_reductions = 2;
  c.dt_d = c.dt = 15.0;
  c.dt_recalc_count = 2;
  c.time_sec_d = 3585.0;
  // 3585 + 30 is not a multiple of 30: the step stays 15 s.
  flow_timestep(c, cd.diag, 2, 1e-7, 1e-4, -1.0);
  EXPECT_EQ(c.dt_d, 15.0);
  EXPECT_EQ(c.time_sec_d, 3600.0);
  // 3600 + 30 is: the step becomes 30 s.
  flow_timestep(c, cd.diag, 2, 1e-7, 1e-4, -1.0);
  EXPECT_EQ(c.dt_d, 30.0);
  EXPECT_EQ(c.dt_reductions, 1);
  EXPECT_EQ(c.dt_recalc_count, 1);
  EXPECT_EQ(c.time_sec_d, 3630.0);

  // A residual that is small but not small enough waits for the fourth step at a size.
  RunClock r = clock_with_step(60.0);
  r.dt_reductions = 1;
  r.dt_d = r.dt = 30.0;
  r.dt_recalc_count = 2;
  r.time_sec_d = 3540.0;
  for (int s = 0; s < 2; ++s) {
    flow_timestep(r, cd.diag, 2, 5e-6, 1e-4, -1.0);
    EXPECT_EQ(r.dt_d, 30.0);
  }
  EXPECT_EQ(r.time_sec_d, 3600.0);
  flow_timestep(r, cd.diag, 2, 5e-6, 1e-4, -1.0);
  EXPECT_EQ(r.dt_d, 60.0);
}

TEST(RunClock, TimeLevelsRampAndProgressBlocks) {
  CapturedDiag cd;
  RunClock c = clock_with_step(600.0);
  c.ramp_duration = 2.0;  // hours
  std::vector<int> levels;
  for (int s = 1; s <= 41; ++s) {
    flow_timestep(c, cd.diag, s == 15 ? 3 : 2, 1.0, 1e-4, 1.0);
    levels.push_back(c.time_levels);
    c.dt_prev = c.dt;
  }
  EXPECT_EQ(levels[0], 1);
  EXPECT_EQ(levels[1], 2);
  EXPECT_EQ(levels[13], 2);
  EXPECT_EQ(levels[14], 1);  // the step whose size the reduction changed
  EXPECT_EQ(levels[15], 2);
  EXPECT_EQ(c.ramp, 1.0);
  // Blocks at steps 11, 20 and 40.
  size_t n = 0, pos = 0;
  while ((pos = cd.screen().find("Elapsed Simulation Time:", pos)) != std::string::npos) ++n, ++pos;
  EXPECT_EQ(n, 3u);
  EXPECT_NE(cd.screen().find("Elapsed Simulation Time:   1 hrs, 40 min,   0.000 s"),
            std::string::npos);
}

// The time loop's clock and output schedule: the steps as the loop takes them.
std::vector<double> output_times(RunClock c, const HotstartSettings& hs, Diag& d, int& steps) {
  std::vector<double> times;
  steps = 0;
  if (output_due(c, hs)) times.push_back(c.time_sec);
  while (c.end_time_sec > c.time_sec) {
    flow_timestep(c, d, 2, 1.0, 1e-4, -1.0);
    ++steps;
    if (output_due(c, hs)) times.push_back(c.time_sec);
    c.dt_prev = c.dt;
  }
  return times;
}

TEST(TimeLoop, ColdStartWritesOutputAtTimeZeroThenEveryStep) {
  CapturedDiag cd;
  RunClock m = clock_with_step(600.0);
  m.end_time_sec = 1800.0;
  int steps = 0;
  EXPECT_EQ(output_times(m, HotstartSettings{}, cd.diag, steps),
            (std::vector<double>{0.0, 600.0, 1200.0, 1800.0}));
  EXPECT_EQ(steps, 3);

  // After a hot start at 1 hour nothing is written until the time passes it.
  RunClock h = clock_with_step(1800.0);
  h.end_time_sec = 7200.0;
  h.time_sec_d = h.time_sec = 1800.0;
  h.timehrs = 0.5;
  HotstartSettings hs;
  hs.hot_start_time = 1.0;
  EXPECT_EQ(output_times(h, hs, cd.diag, steps), (std::vector<double>{5400.0, 7200.0}));
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

TEST(FlowUpdate, NewLevelBecomesOldAndOldBecomesTwoBack) {
  FlowModel m;
  m.grid.ncellsD = 3;
  m.grid.nmaxfaces = 2;
  m.hydro.implicit_weighting_factor = 1.0;
  FlowState& f = m.flow;
  for (auto* a : {&f.u, &f.v, &f.p, &f.h, &f.u1, &f.v1, &f.p1, &f.h1, &f.u2, &f.v2, &f.p2, &f.h2,
                  &f.pp, &f.dppx, &f.dppy})
    a->resize(3);
  f.iwet.resize(3, 1);
  f.iwet1.resize(3, 0);
  f.flux.resize(2, 3, 0.5);
  f.flux1.resize(2, 3, 0.0);
  for (int i = 1; i <= 3; ++i) {
    f.u(i) = 10.0 + i;
    f.u1(i) = 20.0 + i;
    f.h(i) = 1.0;
    f.pp(i) = 7.0;
  }
  m.clock.dt = 30.0;
  flow_update(m);
  EXPECT_EQ(m.clock.dt_prev, 30.0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(f.u2(i), 20.0 + i);
    EXPECT_EQ(f.u1(i), 10.0 + i);
    EXPECT_EQ(f.h1(i), 1.0);
    EXPECT_EQ(f.iwet1(i), 1);
    EXPECT_EQ(f.flux1(2, i), 0.5);
    EXPECT_EQ(f.pp(i), 0.0);
  }
}

// MAKE_FLOW_1D: every column (cells of one index i) takes the means of its own cells, worked
// by hand; the switch off, or a grid that is not Cartesian, leaves the state alone.
TEST(FlowMake1d, ColumnMeansAndSpeedOfTheMeanVelocity) {
  for (int variant = 0; variant < 3; ++variant) {
    FlowModel m;
    m.grid = testing::uniform_grid(2, 3, 10.0);
    m.hydro.make_flow_1d = variant != 1;
    if (variant == 2) m.grid.grid_type = 1;
    FlowState& f = m.flow;
    const int n = m.grid.ncellsD;
    for (auto* a : {&f.u, &f.v, &f.p, &f.uv}) a->resize(n, 0.0);
    const double u0[2][3] = {{1.0, 2.0, 6.0}, {-3.0, 0.0, 0.0}};
    const double v0[2][3] = {{0.0, 4.0, 2.0}, {4.0, 4.0, 4.0}};
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 3; ++j) {
        const int c = m.grid.idfull2active((j - 1) * 2 + i);
        f.u(c) = u0[i - 1][j - 1];
        f.v(c) = v0[i - 1][j - 1];
        f.p(c) = 10.0 * i + j;
      }
    }
    const FlowState before = f;
    flow_make_1d(m);
    // Column 1: u 3, v 2, p 12, speed sqrt(13); column 2: u -1, v 4, p 22, speed sqrt(17).
    const double um[2] = {3.0, -1.0}, vm[2] = {2.0, 4.0}, pm[2] = {12.0, 22.0};
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 3; ++j) {
        const int c = m.grid.idfull2active((j - 1) * 2 + i);
        SCOPED_TRACE(fmt::format("variant {} cell {}", variant, c));
        if (variant != 0) {
          EXPECT_EQ(f.u(c), before.u(c));
          EXPECT_EQ(f.uv(c), 0.0);
          continue;
        }
        EXPECT_DOUBLE_EQ(f.u(c), um[i - 1]);
        EXPECT_DOUBLE_EQ(f.v(c), vm[i - 1]);
        EXPECT_DOUBLE_EQ(f.p(c), pm[i - 1]);
        EXPECT_DOUBLE_EQ(f.uv(c), std::hypot(um[i - 1], vm[i - 1]));
      }
    }
    flow_dealloc(m);
    EXPECT_TRUE(f.u.empty());
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

TEST(EndSummary, SpeedWidensRatherThanOverflowing) {
  struct {
    double speed;
    const char* text;
  } cases[] = {
      {0.0, "    0.00"},         {12.5, "   12.50"},     {99999.994, "99999.99"},
      {123456.789, "123456.79"}, {1.5e7, "15000000.00"}, {99999.996, "100000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(speed_text(c.speed), c.text) << c.speed;

  // A long simulated span over a short run: the summary line carries the figure itself.
  testing::CapturedDiag cd;
  RunClock c;
  c.end_time_sec = 1e12;
  c.clock_start = time_elapsed_clock() - 1.0;  // a run of about a second
  c.cpu_start = time_cpu();
  RunControl run;
  run.flow_given = true;
  end_summary(c, run, cd.diag);
  const std::string screen = cd.screen();
  const size_t at = screen.find("  - Computational Speed: ");
  ASSERT_NE(at, std::string::npos) << screen;
  const std::string line = screen.substr(at, screen.find('\n', at) - at);
  EXPECT_EQ(line.find('*'), std::string::npos) << line;
  EXPECT_GT(std::stod(line.substr(25)), 1e11) << line;
}

// The start block and the end summary, record by record on the screen and in the diagnostic
// file: the titles keep their trailing blank; dates and clock figures vary, so those records
// are matched by their layout.
TEST(EndSummary, StartAndEndRecordsKeepTheirBlanks) {
  const std::string date = R"(    \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
  const std::string elapsed = R"(( *\d+ days,)?( *\d+ hrs,)?( *\d+ min,)? *\d+\.\d{3} s)";
  const std::vector<std::string> expected = {
      "",
      R"(\*{25})",
      "  START OF SIMULATION ",
      date,
      R"(\*{25})",
      "",
      R"(\*{33})",
      "  END OF SIMULATION ",
      date,
      "  - Clock time: " + elapsed,
      R"(  - Computational Speed: +\d+\.\d\d)",
      "  - CPU time:   " + elapsed,
      R"(\*{33})",
  };
  testing::TempDir t;
  CapturedDiag cd({}, t.file("KAV_DIAG.txt"));
  RunClock c;
  c.end_time_sec = 3600.0;
  RunControl run;
  run.flow_given = true;
  start_message(c, cd.diag);
  end_summary(c, run, cd.diag);
  for (const auto& records :
       {testing::records_of(cd.screen()), testing::read_records(t.file("KAV_DIAG.txt"))}) {
    ASSERT_EQ(records.size(), expected.size()) << cd.screen();
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_TRUE(std::regex_match(records[i], std::regex(expected[i])))
          << "record " << i << ": '" << records[i] << "'";
    }
  }
}

}  // namespace
}  // namespace kav
