/*
 * Tests named stopwatches that add up CPU and wall-clock time between start and stop calls, warn
 * on repeated starts or stops, stop fatally on bad indices, unknown inactive watches or a full
 * table, and print a table of totals. The fixture plugs hand-moved fake clocks into the Watches
 * function members cpu_time and clock_time, so every total is exact. SetUp sets the clocks before
 * calling watch_clear and then watch_alloc. Diagnostics go to CapturedDiag's stream; a fatal stop
 * throws FatalError after writing its message, which fatal_text returns. The last test runs on the
 * real clocks.
 */
#include "numerics/stopwatch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

// Clocks that the test moves by hand.
double fake_cpu = 0.0;
// The clocks are globals because the readers are plain functions with no captured state; SetUp
// resets both before each test.
double fake_clock = 0.0;
double read_fake_cpu() {
  return fake_cpu;
}
double read_fake_clock() {
  return fake_clock;
}

struct StopwatchTest : ::testing::Test {
  testing::CapturedDiag cd;
  Diag& d = cd.d;
  std::ostringstream& screen = cd.out;
  Watches w;

  void SetUp() override {
    // The clocks start at nonzero values so that totals can only come from differences between
    // readings.
    fake_cpu = 100.0;
    fake_clock = 5000.0;
    w.cpu_time = read_fake_cpu;
    w.clock_time = read_fake_clock;
    watch_clear(w);
    watch_alloc(w);
  }
  void advance(double cpu, double clock) {
    fake_cpu += cpu;
    fake_clock += clock;
  }
  // The fatal message of `f`, or "" when it does not stop.
  template <class F>
  std::string fatal_text(F f) {
    // The stream is emptied first, so only the message of this call is returned.
    screen.str("");
    try {
      f();
    } catch (const FatalError&) {
      return screen.str();
    }
    return "";
  }
};

TEST_F(StopwatchTest, TotalsAddUpOverIntervals) {
  EXPECT_EQ(watch_start(w, d, "a"), 1);
  advance(1.5, 2.0);
  watch_stop(w, d, "a");
  advance(10.0, 10.0);  // not counted: the watch is stopped
  EXPECT_EQ(watch_start(w, d, "a"), 1);
  advance(0.25, 0.5);
  // The watch can be stopped by index alone, with an empty name.
  watch_stop(w, d, {}, 1);
  // The CPU total is 1.5 + 0.25 = 1.75 and the clock total 2.0 + 0.5 = 2.5; the 10 seconds spent
  // while stopped are left out.
  EXPECT_DOUBLE_EQ(w.table(1).cpu_total, 1.75);
  EXPECT_DOUBLE_EQ(w.table(1).clock_total, 2.5);
  EXPECT_EQ(w.count, 1);
  EXPECT_TRUE(screen.str().empty());
}

TEST_F(StopwatchTest, NamesAreThirtyCharactersCaseSensitive) {
  const int a = watch_start(w, d, "solve");
  // Names differ by case, so "Solve" gets the next index.
  EXPECT_EQ(watch_start(w, d, "Solve"), a + 1);
  // Names agreeing in their first 30 characters are one watch.
  const std::string long_name(30, 'x');
  // watch_index finds a watch or creates one; only the first 30 characters are kept, and shorter
  // names are padded with spaces to 30.
  const int l = watch_index(w, d, long_name + "tail");
  EXPECT_EQ(watch_index(w, d, long_name + "other"), l);
  EXPECT_EQ(w.table(l).name, long_name);
  EXPECT_EQ(w.table(a).name, "solve" + std::string(25, ' '));
}

TEST_F(StopwatchTest, StartingARunningWatchWarnsAndKeepsTheFirstStart) {
  watch_start(w, d, "a");
  advance(1.0, 1.0);
  watch_start(w, d, "a");
  // The second start leaves the first start time in place, so the total of 2.0 spans both
  // advances.
  EXPECT_EQ(screen.str(), "\nWARNING:  Trying to starts running watch:\na\n\n");
  advance(1.0, 1.0);
  watch_stop(w, d, "a");
  EXPECT_DOUBLE_EQ(w.table(1).cpu_total, 2.0);
  EXPECT_DOUBLE_EQ(w.table(1).clock_total, 2.0);
}

TEST_F(StopwatchTest, StoppingAStoppedWatchWarnsAndChangesNothing) {
  watch_start(w, d, "a");
  advance(1.0, 1.0);
  watch_stop(w, d, "a");
  advance(3.0, 3.0);
  watch_stop(w, d, "a");
  EXPECT_NE(screen.str().find("Trying to stop watch that is not running: 1"), std::string::npos);
  EXPECT_DOUBLE_EQ(w.table(1).cpu_total, 1.0);
  EXPECT_DOUBLE_EQ(w.table(1).clock_total, 1.0);
}

TEST_F(StopwatchTest, FatalStops) {
  // Stopping an unknown name first creates its record and then fails, because the new watch is
  // inactive.
  EXPECT_EQ(fatal_text([&] { watch_stop(w, d, "b"); }),
            "\nERROR:  Trying to stop inactive watch: 1\n  Press any key to continue.\n");
  EXPECT_EQ(w.count, 1);  // the record for "b" was taken
  EXPECT_EQ(fatal_text([&] { watch_stop(w, d, {}, {}); }),
            "\nERROR:  Call to watch_stop requires a watch name or index\n"
            "  Press any key to continue.\n");
  // Valid indices run from 1 to 50.
  EXPECT_EQ(fatal_text([&] { watch_stop(w, d, {}, 51); }),
            "\nERROR:  Invalid watch index: 51 > 50\n  Press any key to continue.\n");
  EXPECT_EQ(fatal_text([&] { watch_stop(w, d, {}, 0); }),
            "\nERROR:  Invalid watch index: 0 < 1\n  Press any key to continue.\n");
  // Index 7 is in range but was never started.
  EXPECT_EQ(fatal_text([&] { watch_stop(w, d, {}, 7); }),
            "\nERROR:  Trying to stop inactive watch: 7\n  Press any key to continue.\n");
}

TEST_F(StopwatchTest, FiftyWatchesFitAndTheFiftyFirstStops) {
  // Indices are handed out in order of first use, from 1 up to 50.
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(watch_start(w, d, "w" + std::to_string(i)), i);
  EXPECT_EQ(fatal_text([&] { watch_start(w, d, "w51"); }),
            "\nERROR:  Maximum size of watches 50 exceeded\n  Press any key to continue.\n");
  // Existing names are still found.
  EXPECT_EQ(watch_index(w, d, "w50"), 50);
}

TEST_F(StopwatchTest, ClearStartsReusedRecordsBlank) {
  watch_start(w, d, "a");
  advance(1.0, 1.0);
  watch_stop(w, d, "a");
  watch_clear(w);
  // After watch_clear, index 1 is reused and starts with zero totals, not running.
  EXPECT_EQ(watch_index(w, d, "b"), 1);
  EXPECT_EQ(w.table(1).cpu_total, 0.0);
  EXPECT_NE(fatal_text([&] { watch_stop(w, d, "b"); }), "");
  watch_free(w);
  EXPECT_EQ(w.count, 0);
  watch_alloc(w);  // allowed again after watch_free
}

TEST_F(StopwatchTest, PrintTable) {
  watch_print(w, d);
  // An empty table prints only the header.
  EXPECT_EQ(screen.str(), "\n Watch Name                    Clock Time (sec)   CPU Time (sec)\n");
  screen.str("");
  watch_start(w, d, "flow_imp");
  advance(1.25, 12.5);
  watch_stop(w, d, "flow_imp");
  // The clock column shows 12.5 and the CPU column 1.25, each with four decimals and
  // right-aligned.
  watch_print(w, d);
  EXPECT_EQ(screen.str(),
            "\n Watch Name                    Clock Time (sec)   CPU Time (sec)\n"
            " flow_imp                         12.5000          1.2500\n");
}

TEST_F(StopwatchTest, PrintAndSummaryReachTheDiagnosticFile) {
  testing::TempDir t;
  const std::string file = t.file("stopwatch_diag.txt");
  // Once diag_file is set, the summary line and the table are written to the file as well.
  d.diag_file = file;
  watch_summary(d);
  watch_print(w, d);
  const std::string all = testing::read_file(file);
  EXPECT_EQ(all,
            "Watches                         ON\n\n"
            " Watch Name                    Clock Time (sec)   CPU Time (sec)\n");
}

TEST(Stopwatch, RealClocksMeasureWork) {
  testing::CapturedDiag cd;
  Diag& d = cd.d;
  Watches w;
  watch_alloc(w);
  watch_start(w, d, "spin");
  // The volatile accumulator keeps the loop from being optimised away, so there is real work to
  // time.
  volatile double s = 0.0;
  for (int i = 0; i < 2000000; ++i) s = s + 1e-9 * i;
  watch_stop(w, d, "spin");
  // With real clocks, only a non-negative total and a clock time under 60 seconds are required.
  EXPECT_GE(w.table(1).cpu_total, 0.0);
  EXPECT_GE(w.table(1).clock_total, 0.0);
  EXPECT_LT(w.table(1).clock_total, 60.0);
}

}  // namespace
}  // namespace kav
