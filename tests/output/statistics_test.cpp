// Statistics cards, windows and summary; the window test; the grid smoothness.
#include "output/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;

// Expected state of one statistics group: whether it is on, and its start, end and interval in
// seconds.
struct Window {
  bool on;
  double start, end, interval;
};

// One case: the card lines, each parsed from its own control file in order, the set-up context,
// and the expected flow, sediment, salinity and wave windows.
struct CardCase {
  std::string name;
  std::vector<std::string> lines;
  StatContext x;
  Window flow, sed, sal, wave;
};

// Builds a set-up context with base step dt. In the cases below the wave group is on only with run
// mode 3, and the sediment and salinity groups only when their flags are set.
StatContext context(double dt, int run_mode = 2, bool sed = false, bool sal = false) {
  StatContext x;
  x.dt_base = dt;
  x.run_mode = run_mode;
  x.calc_sediment_transport = sed;
  x.calc_salinity = sal;
  return x;
}

// Its times are never compared, because expect_window stops after the on flag when a group is
// expected off.
constexpr Window kOff{false, -1.0, -1.0, -1.0};

void expect_window(const StatGroup& g, const Window& w, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(g.on, w.on);
  if (!w.on) return;
  EXPECT_DOUBLE_EQ(g.start, w.start);
  EXPECT_DOUBLE_EQ(g.end, w.end);
  EXPECT_DOUBLE_EQ(g.interval, w.interval);
}

TEST(StatCards, WindowsAfterTheCardsAndTheSetUp) {
  // Hours become seconds: 48 h gives 172800 s and 0.5 h gives 1800 s. A missing interval becomes
  // the base step, 30 s. A repeated card without an interval keeps the earlier 3600 s and
  // multiplies it by 3600 again, giving 12960000. A wave interval of 0.001 h stays at 3.6 s, while
  // the same flow interval is raised to the 10 s step.
  const std::vector<CardCase> cases = {
      {"flow card in hours",
       {"FLOW_STATISTICS 0 48 0.5"},
       context(30.0),
       {true, 0.0, 172800.0, 1800.0},
       kOff,
       kOff,
       kOff},
      {"sediment card in seconds",
       {"SEDIMENT_STATISTICS 3600 7200 60 sec"},
       context(30.0, 2, true),
       kOff,
       {true, 3600.0, 7200.0, 60.0},
       kOff,
       kOff},
      {"missing interval raised to the base step",
       {"HYDRO_STATISTICS 0 24"},
       context(30.0),
       {true, 0.0, 86400.0, 30.0},
       kOff,
       kOff,
       kOff},
      {"repeated card converts the earlier seconds again",
       {"FLOW_STATISTICS 0 48 1", "FLOW_STATISTICS 0 24"},
       context(30.0),
       {true, 0.0, 86400.0, 12960000.0},
       kOff,
       kOff,
       kOff},
      {"global card switches the groups of running components on",
       {"GLOBAL_STATISTICS 0 24 1"},
       context(30.0, 3, true, false),
       {true, 0.0, 86400.0, 3600.0},
       {true, 0.0, 86400.0, 3600.0},
       kOff,
       {true, 0.0, 86400.0, 3600.0}},
      {"wave interval not raised, flow interval raised",
       {"WAVE_STATISTICS 0 24 0.001", "FLOW_STATISTICS 0 24 0.001"},
       context(10.0, 3),
       {true, 0.0, 86400.0, 10.0},
       kOff,
       kOff,
       {true, 0.0, 86400.0, 3.6}},
      {"groups of components that do not run are off",
       {"SEDIMENT_STATISTICS 0 1 1", "SALT_STATISTICS 0 1 1", "WAVE_STATISTICS 0 1 1"},
       context(10.0, 2),
       kOff,
       kOff,
       kOff,
       kOff},
      {"flow card without values takes the global window",
       {"GLOBAL_STATISTICS 2 4 1", "FLOW_STATISTICS"},
       context(10.0),
       {true, 7200.0, 14400.0, 3600.0},
       kOff,
       kOff,
       kOff},
  };
  // A 3 by 2 grid of 10 m cells, shared by all cases; the flow arrays are checked against its
  // ncellsD.
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  for (const CardCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh directory and diagnostics for each case keep files and messages of one case out of
    // the next.
    testing::TempDir t;
    CapturedDiag cd;
    StatSettings s;
    stat_default(s, t.dir(), "bay");
    EXPECT_EQ(s.stat_file, t.dir() + "bay_stat.h5");
    for (const std::string& line : k.lines) {
      ControlFile cf(cd.d, t.write("c.kvcards", line + "\n"));
      Card c;
      ASSERT_TRUE(cf.next_card(c));
      EXPECT_TRUE(stat_cards(s, cd.d, c, cf));
    }
    // The windows are checked only after stat_init, because the set-up raises intervals and
    // switches off groups of components that do not run.
    stat_init(s, k.x, g);
    expect_window(s.flow, k.flow, "flow");
    expect_window(s.sed, k.sed, "sediment");
    expect_window(s.sal, k.sal, "salinity");
    expect_window(s.wave, k.wave, "waves");
    // The flow maximum array is sized to the cells only when the flow group is on, and is empty
    // otherwise.
    EXPECT_EQ(s.f.wse_max.size(), k.flow.on ? g.ncellsD : 0);
  }
}

TEST(StatCards, OtherCardsAreLeftAndABadUnitWordStops) {
  testing::TempDir t;
  CapturedDiag cd;
  StatSettings s;
  stat_default(s, t.dir(), "bay");
  ControlFile cf(cd.d, t.write("c.kvcards", "FLOW_STATS 0 1 1\n"));
  // A card name that only begins like a statistics card is not taken, and the flow group stays
  // off.
  EXPECT_FALSE(stat_cards(s, cd.d, make_card("FLOW_STATS 0 1 1"), cf));
  EXPECT_FALSE(s.flow.on);
  // An unknown unit word after the three numbers is fatal, and the screen shows both the card and
  // the word.
  EXPECT_THROW(stat_cards(s, cd.d, make_card("FLOW_STATISTICS 0 24 1 metres", "c.kvcards", 3), cf),
               FatalError);
  EXPECT_NE(cd.screen().find("FLOW_STATISTICS 0 24 1 metres"), std::string::npos);
  EXPECT_NE(cd.screen().find("metres"), std::string::npos);
}

TEST(StatSummary, FourLinesPerGroupInHours) {
  const Lines l = stat_print_group("Flow", 0.0, 172800.0, 1800.0);
  const Lines want = {"",
                      "Flow Statistics:    ON",
                      "  Starting at:                      0.00 hrs",
                      "  Ending at:                       48.00 hrs",
                      "  Duration:                        48.00 hrs",
                      "  Update Interval:                  0.50 hrs"};
  EXPECT_EQ(l, want);
  // 3.6e10 s is 1e7 hours, which does not fit the number field, so the field is filled with
  // asterisks.
  EXPECT_EQ(stat_print_group("Waves", 0.0, 3.6e10, 1.0)[3].substr(30),
            "**********"
            " hrs");
}

TEST(StatSummary, NothingWithoutStatisticsAndAnOldFileRemovedAtAColdStart) {
  testing::TempDir t;
  CapturedDiag cd;
  StatSettings s;
  stat_default(s, t.dir(), "bay");
  t.write("bay_stat.h5", "old");
  // With no group on, the set-up at a cold start still deletes a statistics file left by an
  // earlier run.
  stat_init(s, context(10.0), testing::uniform_grid(2, 2, 1.0));
  EXPECT_FALSE(std::filesystem::exists(t.file("bay_stat.h5")));
  stat_print(s, cd.d);
  EXPECT_EQ(cd.screen(), "");
}

// Window ends that no step lands on still close their window, at the first step past them.
TEST(StatWindow, ClosesAtTheFirstStepThatReachesOrPassesItsEnd) {
  struct Case {
    std::string name;
    double start, end, dt, t0;
    std::vector<double> due;  // times (s) of the first steps that close a window
  };
  const std::vector<Case> cases = {
      {"steps land on the ends", 0.0, 120.0, 30.0, 0.0, {0.0, 120.0, 240.0, 360.0}},
      {"steps pass the ends", 0.0, 100.0, 30.0, 0.0, {0.0, 120.0, 210.0, 300.0}},
      {"run starts inside a window", 0.0, 100.0, 30.0, 130.0, {220.0, 310.0, 400.0}},
      {"window of no length", 50.0, 50.0, 30.0, 60.0, {60.0, 90.0, 120.0, 150.0}},
      {"late in a long run", 0.0, 3600.0, 7.0, 3.6e7 - 70.0, {3.6e7 + 0.0, 3.6e7 + 3605.0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StatGroup g;
    g.on = true;
    g.start = k.start;
    g.end = k.end;
    std::vector<double> due;
    // The time limit ends a case that never reaches its expected count, so the size assertion
    // fails instead of the loop running forever.
    for (double t = k.t0; due.size() < k.due.size() && t < k.t0 + 1e5; t += k.dt)
      if (stat_window_due(g, t)) due.push_back(t);
    ASSERT_EQ(due.size(), k.due.size());
    // Window ends lie at start plus whole multiples of the length. For start 0 and end 100 with 30
    // s steps, the ends 0, 100, 200 and 300 are first reached at 0, 120, 210 and 300. Starting at
    // 130, the first due step is 220.
    for (size_t n = 0; n < due.size(); ++n) EXPECT_NEAR(due[n], k.due[n], 1e-6);
  }
}

// Smoothness by hand on a telescoping grid: a fine cell beside a coarse one.
TEST(StatGrid, SmoothnessOnATelescopingGrid) {
  // 4 by 2 fine cells of 10 m; columns 3-4 and rows 1-2 merged into one 20 m cell.
  const GridGeometry g = testing::telescoping_grid(4, 2, 10.0, 3, 4, 1, 2);
  StatSettings s;
  StatContext x = context(10.0);
  s.flow.on = true;
  s.flow.start = 0.0;
  s.flow.end = 10.0;
  // The flow window is set by hand instead of by cards; stat_init fills the smoothness array from
  // the grid.
  stat_init(s, x, g);
  bool fine_by_coarse = false;
  for (int i = 1; i <= g.ncells; ++i) {
    double want = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      const double ai = g.areap(i), aj = g.areap(j);
      const double d = std::hypot(g.x(i) - g.x(j), g.y(i) - g.y(j));
      // Lower bound per cell: the largest area jump to a neighbour of a different size, scaled by
      // the smaller cell's side and the centre distance.
      if (ai != aj) want = std::max(want, std::abs(ai - aj) / (std::sqrt(std::min(ai, aj)) * d));
    }
    if (g.areap(i) == 100.0 && want > 0.0) {
      fine_by_coarse = true;
      // A 10 m cell beside the 20 m cell, centres 15 m apart in x and 5 m in y at most.
      EXPECT_GE(want, 300.0 / (10.0 * std::hypot(15.0, 5.0)) - 1e-12);
    }
    EXPECT_GE(s.f.smoothness(i), want - 1e-12) << "cell " << i;
    EXPECT_TRUE(std::isfinite(s.f.smoothness(i)));
  }
  // Ensures the telescoping grid really produced a fine cell next to the coarse one, so the bound
  // above was tested.
  EXPECT_TRUE(fine_by_coarse);
}

}  // namespace
}  // namespace kav
