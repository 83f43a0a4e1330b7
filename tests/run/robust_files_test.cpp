// Damaged inputs that the mutation of card values does not reach, run through the program: the
// wave model's own files, the datasets of a hot-start file, special files, outputs that share a
// file, two runs in one folder, a full disk, a screen that goes away and a temporary file left by a
// stopped run. Each stops at once with exit status 1 and a message naming the file, card or
// dataset, and leaves every file as it was (a run whose screen went away goes on).
#include <gtest/gtest.h>
#include <hdf5.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/fortran_format.h"
#include "support/damaged_cases.h"
#include "support/damaged_h5.h"
#include "support/stored_dataset.h"

namespace kav {
namespace {

using testing::copy_example;
using testing::DamagedCase;
using testing::kSpectrumHead;
using testing::Renames;
using testing::run_cases;
using testing::run_program;
using testing::set_all;
using testing::TempDir;
using testing::unreadable_times;

std::string record(const std::string& stamp, const std::vector<std::string>& rows) {
  std::string r = stamp + " 0 0 0.1 0\n";
  for (const std::string& row : rows) r += row + "\n";
  return r;
}

const char* const kRow = "0.0 0.0 0.0 0.3 0.0 0.0 0.0";
const char* const kPeak = "0.0 0.0 0.0 1.0 0.0 0.0 0.0";
const char* const kRow5 = "0.0 0.0 0.3 0.0 0.0";
const char* const kSpectrumHead5 = "5 5\n0.08 0.09 0.1 0.11 0.12\n";

// The spectrum file is read record by record and row by row: a row missing or given twice shifted
// every later value (records dated "2" and "3", waves six times too high) and a run ended 0.
TEST(DamagedWaveFiles, SpectrumRowsMissingDoubledOrNegativeAreRefused) {
  const std::string good = record("2024010100", {kRow, kRow, kPeak, kRow, kRow});
  const std::string good5 = record("2024010200", {kRow5, kRow5, kRow5, kRow5, kRow5});
  run_cases({
      {"a row missing in the first record",
       "coupled",
       {},
       "",
       {"ERROR: An energy of the size of a date stamp in the spectrum: 2024010100 (frequency 5, "
        "direction 1)",
        "spec.in, line 8"},
       {{"spec.in", std::string(kSpectrumHead) + record("2024010100", {kRow, kRow, kPeak, kRow}) +
                        good + good}}},
      // Five directions: a header and a row hold as many values, so that only the headers' time
      // stamps and the size of the energies tell them apart.
      {"five directions, a row missing in the first record",
       "coupled",
       {},
       "",
       {"ERROR: An energy of the size of a date stamp in the spectrum: 2024010200 (frequency 5, "
        "direction 1)",
        "spec.in, line 8"},
       {{"spec.in", std::string(kSpectrumHead5) +
                        record("2024010100", {kRow5, kRow5, kRow5, kRow5}) + good5 + good5}}},
      {"five directions, a row given twice in the first record",
       "coupled",
       {},
       "",
       {"ERROR: A record's time stamp does not follow the one before: 0 after 2024010100 (line 3), "
        "no date where the records before carry dates",
        "spec.in, line 9"},
       {{"spec.in", std::string(kSpectrumHead5) +
                        record("2024010100", {kRow5, kRow5, kRow5, kRow5, kRow5, kRow5}) + good5}}},
      {"five directions numbered records, a row missing in the second record",
       "coupled",
       {},
       "",
       {"ERROR: A record's time stamp does not follow the one before: 0 after 2 (line 9), "
        "earlier than the record before",
        "spec.in, line 15"},
       {{"spec.in", std::string(kSpectrumHead5) + record("1", {kRow5, kRow5, kRow5, kRow5, kRow5}) +
                        record("2", {kRow5, kRow5, kRow5, kRow5}) +
                        record("3", {kRow5, kRow5, kRow5, kRow5, kRow5}) +
                        record("4", {kRow5, kRow5, kRow5, kRow5, kRow5})}}},
      {"a header of eight values",
       "coupled",
       {},
       "",
       {"ERROR: A record's header holds more than its 5 values: 8 values on its line",
        "spec.in, line 9"},
       {{"spec.in", std::string(kSpectrumHead) + good + "2024010200 0 0 0.1 0 10 20 0.5\n" + kRow +
                        "\n" + kRow + "\n" + kPeak + "\n" + kRow + "\n" + kRow + "\n"}}},
      {"a row given twice in the first record",
       "coupled",
       {},
       "",
       {"ERROR: A record's header holds more than its 5 values: 7 values on its line",
        "spec.in, line 9"},
       {{"spec.in", std::string(kSpectrumHead) +
                        record("2024010100", {kRow, kRow, kPeak, kPeak, kRow, kRow}) + good}}},
      {"a row given twice in the last record the run reads",
       "coupled",
       {},
       "",
       {"ERROR: A record's header holds more than its 5 values: 7 values on its line",
        "spec.in, line 33"},
       {{"spec.in", std::string(kSpectrumHead) + good + good + good + good +
                        record("2024010100", {kRow, kRow, kPeak, kPeak, kRow, kRow})}}},
      {"a negative energy",
       "coupled",
       {},
       "",
       {"ERROR: A negative energy in the spectrum: -1.0 (frequency 3, direction 4)",
        "spec.in, line 6"},
       {{"spec.in",
         std::string(kSpectrumHead) +
             record("2024010100", {kRow, kRow, "0.0 0.0 0.0 -1.0 0.0 0.0 0.0", kRow, kRow}) +
             good}}},
  });
}

// The spectrum file is read free-form: the example's records with their values wrapped five to
// a line (and the frequency list over two lines) give the run of the example to the bit. Before,
// every row had to stand on a line of its own.
TEST(WaveFileLayouts, TheExampleSpectrumRewrappedGivesTheSameRun) {
  const Renames one_hour = {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 1.0"}};
  TempDir as_given, rewrapped;
  const std::string control = copy_example(as_given, "coupled", one_hour);
  copy_example(rewrapped, "coupled", one_hour);
  std::istringstream in(testing::read_file(as_given.file("spec.in")));
  std::vector<std::string> v;
  for (std::string tok; in >> tok;) v.push_back(tok);
  ASSERT_EQ((v.size() - 7) % 40, 0u);
  std::string text =
      v[0] + " " + v[1] + "\n" + v[2] + " " + v[3] + "\n" + v[4] + " " + v[5] + " " + v[6] + "\n";
  for (size_t at = 7; at < v.size(); at += 40) {
    text += v[at] + " " + v[at + 1] + " " + v[at + 2] + " " + v[at + 3] + " " + v[at + 4] + "\n";
    for (size_t k = 0; k < 35; ++k) text += v[at + 5 + k] + (k % 5 == 4 ? "\n" : "  ");
  }
  rewrapped.write("spec.in", text);
  const auto a = run_program(as_given, control), b = run_program(rewrapped, control);
  ASSERT_EQ(a.status, 0) << a.screen;
  ASSERT_EQ(b.status, 0) << b.screen;
  const std::pair<const char*, const char*> datasets[] = {
      {"kav-wave_out.h5", "Dataset/Height"}, {"coupled_wse.h5", "coupled/Water_Elevation"}};
  for (const auto& [file, path] : datasets) {
    const testing::Stored x = testing::read_stored(as_given.file(file), path);
    const testing::Stored y = testing::read_stored(rewrapped.file(file), path);
    ASSERT_TRUE(x.found && y.found) << file;
    EXPECT_FALSE(x.times.empty()) << file;
    EXPECT_EQ(x.times, y.times) << file;
    EXPECT_EQ(x.rows, y.rows) << file;
  }
}

// A record's time stamp is a date or a plain index, read as a number: the example's eight records
// stamped in fractional hours, counting down, or as two files of four joined, run the wave model
// alone to the very heights of the dated file, record by record (the check of the records' order
// refused all three). Stamps that go back are read in the file's order, with a warning.
TEST(WaveFileLayouts, TimeStampsInHoursCountingDownOrRepeatedGiveTheDatedFilesHeights) {
  struct Restamp {
    const char* name;
    std::vector<std::string> stamps;
    bool goes_back;
  };
  const Restamp cases[] = {
      {"fractional hours", {"0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5"}, false},
      {"counting down", {"8", "7", "6", "5", "4", "3", "2", "1"}, true},
      {"two files joined", {"1", "2", "3", "4", "1", "2", "3", "4"}, true},
  };
  TempDir dated;
  copy_example(dated, "coupled", {});
  const auto plain = run_program(dated, "coupled.sim");
  ASSERT_EQ(plain.status, 0) << plain.screen;
  const testing::Stored heights = testing::read_stored(dated.file("kav-wave_out.h5"),
                                                       "Dataset/Height");
  ASSERT_EQ(heights.rows.size(), 8u);
  for (const Restamp& c : cases) {
    TempDir t;
    copy_example(t, "coupled", {});
    std::istringstream in(testing::read_file(t.file("spec.in")));
    std::string text, line;
    size_t record = 0;
    for (int n = 1; std::getline(in, line); ++n) {
      // The records' headers are the lines of five values after the two of the file's header.
      std::istringstream values(line);
      std::vector<std::string> v;
      for (std::string tok; values >> tok;) v.push_back(tok);
      if (n > 2 && v.size() == 5) line = c.stamps.at(record++) + line.substr(line.find(' '));
      text += line + "\n";
    }
    ASSERT_EQ(record, 8u);
    t.write("spec.in", text);
    const auto r = run_program(t, "coupled.sim");
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.screen;
    const testing::Stored h = testing::read_stored(t.file("kav-wave_out.h5"), "Dataset/Height");
    EXPECT_EQ(h.rows, heights.rows) << c.name;
    EXPECT_EQ(r.screen.find("ERROR"), std::string::npos) << c.name;
    EXPECT_EQ(r.screen.find("row of the spectrum"), std::string::npos) << c.name;
    EXPECT_EQ(r.screen.find("WARNING: A record's time stamp goes back") != std::string::npos,
              c.goes_back)
        << c.name << "\n" << r.screen;
  }
}

const Renames kHalfHour = {
    {"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"}};

// The hot-start files damaged here are all the one that the channel example writes after half an
// hour, and the result files beside it those of the same run: the run is made once, and each case
// starts from a copy of the folder as it left it.
class DamagedHotStart : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { kept_.reset(); }

  // The run into "restart.h5"; its folder's files are copied into `t`.
  static testing::ProgramRun run_into(const TempDir& t) {
    if (!kept_) {
      kept_ = std::make_unique<TempDir>();
      const std::string control = copy_example(
          *kept_, "channel", kHalfHour, "HOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\n");
      run_ = run_program(*kept_, control);
    }
    for (const auto& e : std::filesystem::directory_iterator(kept_->path()))
      std::filesystem::copy_file(e.path(), t.path() / e.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    return run_;
  }

 private:
  static inline std::unique_ptr<TempDir> kept_;
  static inline testing::ProgramRun run_;
};

// Every dataset of a hot-start file is checked where it is read, naming the file, the dataset and
// the cell: a time that is not a number restarted at 0 h or ended at once with exit 0, a NaN in a
// gradient or a flag ended as "Model is divergent" naming nothing, or became a wild integer, and
// a current far beyond any flow's was taken.
TEST_F(DamagedHotStart, EveryDatasetIsCheckedWhereItIsRead) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string path;
    double value;
    std::vector<std::string> expected;
  } cases[] = {
      {"Datasets/Water_Elevation/Times",
       nan,
       {"ERROR: The initial condition's time is not a number: nan", "Datasets/Water_Elevation"}},
      {"Datasets/Water_Elevation/Times",
       -inf,
       {"ERROR: The initial condition's time is not a number: -inf"}},
      {"Datasets/Water_Pressure/Times",
       inf,
       {"ERROR: The initial condition's time is not a number: inf", "Datasets/Water_Pressure"}},
      {"Datasets/Gradient_U/Values",
       nan,
       {"ERROR: The initial condition holds a value that is not a number",
        "Dataset: Datasets/Gradient_U", "Cell: 1, value: nan"}},
      {"Datasets/Total_Depth/Values",
       inf,
       {"ERROR: The initial condition holds a value that is not a number",
        "Dataset: Datasets/Total_Depth"}},
      {"Datasets/Wet/Values",
       3e12,
       {"ERROR: The initial condition holds a value out of its range 0 to 1", "Datasets/Wet",
        "value: 3000000000000"}},
      {"Datasets/Wet/Values", nan, {"Datasets/Wet", "value: nan"}},
      {"Boundary_State/PROPERTIES/Ghosts",
       nan,
       {"ERROR: The initial condition holds a value that is not a number",
        "Property: Boundary_State/Ghosts", "Entry: 1, value: nan"}},
      // A current of 1e300 m/s diverged at the first step naming nothing.
      {"Datasets/Current_Velocity/Values",
       1e300,
       {"ERROR: The initial condition holds a value out of its range -100 to 100",
        "Dataset: Datasets/Current_Velocity", "Cell: 1, value: 1e+300"}},
      {"Datasets/Current_Velocity/Values",
       -101.0,
       {"ERROR: The initial condition holds a value out of its range -100 to 100", "value: -101"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir t;
    ASSERT_EQ(run_into(t).status, 0);
    set_all(t.file("restart.h5"), c.path, c.value);
    const std::string again =
        copy_example(t, "channel", kHalfHour, "INITIAL_CONDITION_FILE restart.h5\n");
    // The first run's screen and diagnostic file are outputs, not inputs of the second.
    std::filesystem::remove(t.file("KAV_DIAG.txt"));
    std::filesystem::remove(t.file("screen.txt"));
    std::vector<std::string> expected = c.expected;
    expected.push_back("restart.h5");
    testing::expect_clear_stop(t, again, expected);
  }
}

// An initial condition put together from datasets of several times is read as it is, with a
// warning naming each dataset's time, and the start time is the last of the water level, pressure
// and current read; a dataset whose times cannot be read takes the null time with the reader's
// warning and counts for no start time. Both stopped the run before.
TEST_F(DamagedHotStart, DatasetsOfOtherTimesAreReadWithAWarning) {
  const struct {
    const char* group;
    double time;  // the dataset's time; NaN: its times made unreadable
    double start;
    std::vector<std::string> expected;  // on the screen
  } cases[] = {
      {"Datasets/Gradient_Dap",
       1e300,
       0.5,
       {"WARNING: The initial condition's datasets are of different times",
        "  Dataset: Datasets/Gradient_Dap  Time: 1e+300 hrs",
        "  Dataset: Datasets/Water_Elevation  Time: 0.5 hrs",
        "pressure and current read: 0.5 hrs"}},
      {"Datasets/Current_Velocity",
       0.25,
       0.25,
       {"WARNING: The initial condition's datasets are of different times",
        "  Dataset: Datasets/Current_Velocity  Time: 0.25 hrs",
        "pressure and current read: 0.25 hrs"}},
      {"Datasets/Water_Elevation",
       std::numeric_limits<double>::quiet_NaN(),
       0.5,
       {"WARNING: Could not read times from", "  Path: Datasets/Water_Elevation"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    TempDir t;
    ASSERT_EQ(run_into(t).status, 0);
    if (std::isnan(c.time))
      unreadable_times(t.file("restart.h5"), c.group);
    else
      set_all(t.file("restart.h5"), std::string(c.group) + "/Times", c.time);
    const std::string again =
        copy_example(t, "channel", kHalfHour, "INITIAL_CONDITION_FILE restart.h5\n");
    const testing::ProgramRun r = run_program(t, again);
    EXPECT_EQ(r.status, 0) << r.screen;
    for (const std::string& e : c.expected)
      EXPECT_NE(r.screen.find(e), std::string::npos) << e << "\n" << r.screen;
    if (std::isnan(c.time)) {
      EXPECT_EQ(r.screen.find("different times"), std::string::npos) << r.screen;
    }
    EXPECT_NE(r.screen.find("   Hot Start Time:   " + fort_f(c.start, 10, 3) + " hours"),
              std::string::npos)
        << r.screen;
  }
}

// A dataset's null value marks the values its writer left out; the hot-start reader takes every
// value as it stands and never reads the mark, so a damaged one changes nothing: the continuation
// from a file whose null values are no numbers ends as the one from the file as written.
TEST_F(DamagedHotStart, ANullValueThatIsNoNumberChangesNothing) {
  std::vector<testing::Stored> first;
  for (const double null : {-999.0, std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(null);
    TempDir t;
    ASSERT_EQ(run_into(t).status, 0);
    for (const char* name : {"Hdry", "Gradient_Uhat", "Current_Velocity", "Water_Elevation"})
      set_all(t.file("restart.h5"), std::string("Datasets/") + name + "/PROPERTIES/nullvalue",
              null);
    for (const char* result : {"channel_wse.h5", "channel_vel.h5"})
      std::filesystem::remove(t.file(result));
    const std::string again = copy_example(t, "channel", {}, "INITIAL_CONDITION_FILE restart.h5\n");
    ASSERT_EQ(run_program(t, again).status, 0);
    const std::vector<testing::Stored> got = {
        testing::read_stored(t.file("channel_wse.h5"), "channel/Water_Elevation"),
        testing::read_stored(t.file("channel_vel.h5"), "channel/Current_Velocity", true)};
    for (const testing::Stored& g : got) ASSERT_GT(g.times.size(), 1u);
    if (first.empty()) {
      first = got;
      continue;
    }
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].times, first[k].times);
      EXPECT_EQ(got[k].rows, first[k].rows);
    }
  }
}

// On a mesh the cell values stand under "Cells/", and a mesh keeps no map of input ids: a wet
// flag of -inf there ended in a fault while the message looked the cell's id up.
TEST_F(DamagedHotStart, AMeshCellValueIsNamedByItsCell) {
  const Renames two_steps = {
      {"SIMULATION_DURATION         2.0    hrs", "SIMULATION_DURATION 0.5 hrs"}};
  TempDir t;
  const std::string control =
      copy_example(t, "mesh", two_steps, "HOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\n");
  ASSERT_EQ(run_program(t, control).status, 0);
  set_all(t.file("restart.h5"), "Datasets/Cells/Wet/Values",
          -std::numeric_limits<double>::infinity());
  const std::string again =
      copy_example(t, "mesh", two_steps, "INITIAL_CONDITION_FILE restart.h5\n");
  std::filesystem::remove(t.file("KAV_DIAG.txt"));
  std::filesystem::remove(t.file("screen.txt"));
  testing::expect_clear_stop(t, again,
                             {"ERROR: The initial condition holds a value that is not a number",
                              "Dataset: Datasets/Cells/Wet", "Cell: 1, value: -inf", "restart.h5"});
}

// Outputs that share a file stop the run at set-up naming both: a hot-start file named as the
// water-level result file replaced the results, exit 0.
TEST(OutputNames, TwoOutputsInOneFileAreRefused) {
  run_cases({
      {"hot-start file named as the water-level results",
       "channel",
       {},
       "HOT_START_FILE channel_wse.h5\nHOT_START_TIME 0.5 hrs\n",
       {"ERROR: Two outputs of the run share one file:", "channel_wse.h5",
        "the result file of group WSE: named after the control file",
        "the hot-start file: HOT_START_FILE, line 31 of"}},
      {"hot-start file in another folder of the same name",
       "channel",
       {},
       "OUTPUT_PATH ./\nHOT_START_FILE ./channel_vel.h5\nHOT_START_INTERVAL 1\n",
       {"ERROR: Two outputs of the run share one file:", "the result file of group VEL",
        "named after the control file in the folder of OUTPUT_PATH, line 31"}},
      {"diagnostic file named as the hot-start file",
       "channel",
       {},
       "HOT_START_FILE log.txt\nHOT_START_TIME 0.5 hrs\nDIAGNOSTIC_FILE log.txt\n",
       {"ERROR: Two outputs of the run share one file:",
        "the diagnostic file: DIAGNOSTIC_FILE, "
        "line 33"}},
      // The wave model's data file was left out: the wave results were lost, exit 0.
      {"hot-start file named as the wave model's data file",
       "coupled",
       {},
       "HOT_START_FILE kav-wave_out.h5\nHOT_START_TIME 0.5 hrs\n",
       {"ERROR: Two outputs of the run share one file:", "kav-wave_out.h5",
        "the wave model's data file: named in the wave simulation file"}},
      {"diagnostic file named as the wave model's data file",
       "coupled",
       {},
       "DIAGNOSTIC_FILE kav-wave_out.h5\n",
       {"ERROR: Two outputs of the run share one file:", "kav-wave_out.h5",
        "the diagnostic file: DIAGNOSTIC_FILE"}},
  });
}

// A line of the options file with a value too many shifted every later option; a station's line
// with a value missing took the next line's.
TEST(DamagedWaveFiles, OptionLinesWithAValueTooManyOrMissingAreRefused) {
  const std::string options = "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 1 1 0 0";
  run_cases({
      {"a value too many",
       "coupled",
       {},
       "",
       {"ERROR: The options line holds 26 values, more than the 25 options", "options.std, line 1"},
       {{"options.std", "1 " + options + "\n"}}},
      {"a station's line with one value",
       "coupled",
       {},
       "",
       {"ERROR: The line of one of the output stations holds 1 value, not the pair i j",
        "options.std, line 2"},
       {{"options.std", "1 0 1 1 1 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 1 1 0 0\n3\n4 2\n"}}},
  });
}

// A wave grid that misses the flow grid gave a steered run no waves, exit 0 and no word.
TEST(DamagedWaveFiles, AWaveGridBesideTheFlowGridIsRefused) {
  run_cases({{"wave grid 100 km away",
              "coupled",
              {},
              "",
              {"ERROR: The wave grid does not overlap the flow grid: no flow cell lies in it",
               "coupled.sim"},
              {{"coupled.sim", "KAV       100000.0 100000.0 0.0\n"}}}});
  // Half of it over the flow grid: the run goes on, told how many wet cells get no waves.
  TempDir t;
  const std::string control = copy_example(
      t, "coupled", {{"SIMULATION_DURATION         2.0   hrs", "SIMULATION_DURATION 0.01 hrs"}});
  t.write("coupled.sim", "KAV       70.0 0.0 0.0\n");
  const auto r = run_program(t, control);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("WARNING: The wave grid covers only part of the wet flow grid: "),
            std::string::npos)
      << r.screen;
}

// A salinity series with a value that is no number ended 0 at the sea, and as "Salinity transport
// diverged" naming nothing at the river.
TEST(DamagedSeries, SalinityBoundarySeriesAreNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* path;
    double value;
    const char* expected;
  } cases[] = {{"/Sea/Salinity", nan,
                "ERROR: The salinity series \"Salinity\" holds a value that "
                "is not a number"},
               {"/River/Salinity", inf, "Entry 1: inf"},
               {"/River/Sal_Times", -inf, "\"Sal_Times\" holds a value that is not a number"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir t;
    const std::string control = copy_example(t, "estuary", {});
    set_all(t.file("estuary_bounds.h5"), c.path, c.value);
    testing::expect_clear_stop(t, control, {c.expected, "estuary_bounds.h5"});
  }
}

// The wave model used paths cut to 180 characters: the simulation file of a case in a deep folder
// was "impossible to open" and the data file lost its extension.
TEST(LongPaths, TheWaveModelTakesPathsWhole) {
  TempDir t;
  const std::string deep = std::string(200, 'd');
  std::filesystem::create_directories(t.path() / deep);
  std::string control;
  for (const std::filesystem::path& f : testing::example_inputs("coupled")) {
    const std::string name = f.filename().string();
    std::string text = testing::read_file(f.string());
    if (name == "coupled.kvcards") {
      control = deep + "/" + name;
      text = testing::replaced(text, "SIMULATION_DURATION         2.0   hrs",
                               "SIMULATION_DURATION 0.6 hrs");
    }
    t.write(deep + "/" + name, text);
  }
  ASSERT_GT(t.file(control).size(), 200u);
  const auto r = run_program(t, control);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("ERROR"), std::string::npos) << r.screen;
}

// OUTPUT_PATH names a folder: one that does not exist failed only at the first output time, and
// one without its trailing separator was glued to the file names ("outchannel_wse.h5").
TEST(OutputNames, OutputPathNamesAFolder) {
  run_cases({{"a folder that does not exist",
              "channel",
              {},
              "OUTPUT_PATH nowhere/\n",
              {"ERROR: Invalid Card Specification:", "OUTPUT_PATH names no folder: \"/",
               "/nowhere/\""}}});
  TempDir t;
  const std::string control = copy_example(t, "channel", kHalfHour, "OUTPUT_PATH out\n");
  std::filesystem::create_directories(t.path() / "out");
  const auto r = run_program(t, control);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(std::filesystem::exists(t.path() / "out" / "channel_wse.h5"));
  EXPECT_FALSE(std::filesystem::exists(t.path() / "outchannel_wse.h5"));
}

// A diagnostic file that cannot be written was skipped without a word, exit 0.
TEST(OutputNames, AnUnwritableDiagnosticFileStopsTheSetUp) {
  TempDir sub;
  run_cases({{"in a folder that does not exist",
              "channel",
              {},
              "DIAGNOSTIC_FILE nowhere/log.txt\n",
              {"ERROR: The diagnostic file cannot be written: /", "/nowhere/log.txt",
               "DIAGNOSTIC_FILE, line 31 of", "its folder does not exist: /"}},
             {"a folder",
              "channel",
              {},
              "DIAGNOSTIC_FILE " + sub.dir() + "\n",
              {"ERROR: The diagnostic file cannot be written:", "it is not a regular file"}}});
}

// Inputs that are no regular files: a FIFO or a device as the wave simulation file hung the set-up.
TEST(SpecialFiles, WaveInputsThatAreNoRegularFilesAreRefused) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
    TempDir t;
    const std::string name = t.file("waves.sim");
    if (fifo) {
      ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", name);
    }
    const std::string control =
        copy_example(t, "coupled",
                     {{"coupled.sim", "unused.sim"},
                      {"WAVE_SIM_FILE               unused.sim", "WAVE_SIM_FILE " + name}});
    const std::string cmd = "cd " + t.dir() + " && timeout 60 " + std::string(KAV2D_PATH) + " " +
                            t.file(control) + " < /dev/null > " + t.file("screen.txt") + " 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    const std::string screen = testing::read_file(t.file("screen.txt"));
    EXPECT_NE(screen.find("ERROR: The wave simulation file is not a regular file: " + name),
              std::string::npos)
        << screen;
  }
  // The spectrum file, and the steering's cached stencils (a FIFO of the cache's name hung the
  // run), as FIFOs.
  for (const char* fifo : {"spec.in", "Intpcoef_flwav.bin", "Intpcoef_wavfl.bin"}) {
    SCOPED_TRACE(fifo);
    TempDir t;
    const std::string control = copy_example(t, "coupled", {{"spec.in", "unused.in"}});
    if (std::string(fifo) != "spec.in")
      std::filesystem::rename(t.file("unused.in"), t.file("spec.in"));
    ASSERT_EQ(mkfifo(t.file(fifo).c_str(), 0644), 0);
    const std::string cmd = "cd " + t.dir() + " && timeout 60 " + std::string(KAV2D_PATH) + " " +
                            t.file(control) + " < /dev/null > " + t.file("screen.txt") + " 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    const std::string screen = testing::read_file(t.file("screen.txt"));
    EXPECT_EQ(WEXITSTATUS(rc), 1) << screen;
    EXPECT_NE(screen.find(fifo), std::string::npos) << screen;
  }
}

// A result file damaged by a stop during its write was called "missing" by the continuation,
// which then failed at its first output time with "Could not create scalar dataset". The error
// gives the library's reason.
TEST_F(DamagedHotStart, AContinuationIntoADamagedResultFileStopsAtSetUp) {
  TempDir t;
  ASSERT_EQ(run_into(t).status, 0);
  const auto size = std::filesystem::file_size(t.file("channel_wse.h5"));
  std::filesystem::resize_file(t.file("channel_wse.h5"), size / 2);
  std::filesystem::remove(t.file("KAV_DIAG.txt"));
  std::filesystem::remove(t.file("screen.txt"));
  const std::string again =
      copy_example(t, "channel", kHalfHour, "INITIAL_CONDITION_FILE restart.h5\n");
  testing::expect_clear_stop(
      t, again,
      {"ERROR: The result file that the run continues cannot be read:", "channel_wse.h5",
       "The library's reason: "});
}

// A run stopped by a signal while it wrote a record into a result file left the file unreadable
// now and then: a stop that can be held now waits until the file is closed, and a new file is
// made under another name and named once its first record is whole, so that a SIGKILL while it
// is made leaves no file.
// Each run here is stopped at another point of a run that writes a record every step, and each
// result file left behind holds the records before the stop as the run never stopped wrote them.
TEST(StoppedRuns, AStopBySignalLeavesTheRecordsBeforeItWhole) {
  TempDir t;
  const Renames every_step = {
      {"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 6.0 hrs"},
      {"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 1 0.0 6.0 0.0833333333333"}};
  const std::string control = copy_example(t, "channel", every_step);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_program(t, control).status, 0);
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct Result {
    const char* file;
    const char* path;
    bool vector;
    testing::Stored full;
  };
  std::vector<Result> results = {{"channel_wse.h5", "channel/Water_Elevation", false, {}},
                                 {"channel_vel.h5", "channel/Current_Velocity", true, {}}};
  for (Result& r : results) {
    r.full = testing::read_stored(t.file(r.file), r.path, r.vector);
    ASSERT_EQ(r.full.times.size(), 73u) << r.file;
  }
  const int signals[] = {SIGTERM, SIGKILL, SIGINT, SIGHUP};
  const int stops = 20;
  for (int k = 0; k < stops; ++k) {
    const int sig = signals[k % 4];
    // Spread over the length of the whole run as this machine ran it just now.
    const double delay = whole * (0.05 + 0.9 * k / (stops - 1));
    SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(delay) + " s");
    // A SIGKILL before may have left a file half made: a run stopped before it makes its own
    // (in its set-up) leaves that one where it was.
    for (const Result& r : results) {
      std::filesystem::remove(t.file(r.file));
      std::filesystem::remove(t.file(std::string(r.file) + ".partial"));
    }
    const std::string cmd = "cd " + t.dir() + " && timeout --preserve-status -s " +
                            std::to_string(sig) + " " + std::to_string(delay) + " " +
                            std::string(KAV2D_PATH) + " " + t.file(control) +
                            " < /dev/null > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    const int status = WEXITSTATUS(rc);
    EXPECT_TRUE(status == 0 || status == 128 + sig) << status;
    // A stop that can be held waits until every file of the output time has its record.
    if (sig != SIGKILL) {
      std::vector<size_t> counts;
      for (const Result& r : results)
        counts.push_back(testing::read_stored(t.file(r.file), r.path, r.vector).times.size());
      EXPECT_EQ(counts.front(), counts.back()) << "records of the water level and the current";
    }
    for (const Result& r : results) {
      // A stop that was held let the file be named first.
      if (sig != SIGKILL) {
        EXPECT_FALSE(std::filesystem::exists(t.file(std::string(r.file) + ".partial")));
      }
      if (!std::filesystem::exists(t.file(r.file))) continue;
      kora_id fid = -1;
      kr_status st = 0;
      const bool opens = kr_open_file(t.file(r.file), true, fid, st) >= 0 && fid >= 0;
      if (opens) kr_close_file(fid, st);
      // A SIGKILL while the library writes the metadata of a file it appends to can still leave
      // the file unreadable, which a continuation refuses at set-up (the test of damaged result
      // files); whatever it leaves readable is whole.
      if (sig == SIGKILL && !opens) continue;
      ASSERT_TRUE(opens) << r.file << " cannot be read";
      // A SIGKILL between the datasets of one output time leaves the later ones a record short
      // (or not yet made).
      const testing::Stored s = testing::read_stored(t.file(r.file), r.path, r.vector);
      if (!s.found) continue;
      ASSERT_LE(s.times.size(), r.full.times.size()) << r.file;
      // A SIGKILL while the file is closed can leave the record being written counted but not
      // all on disk (read as the fill value); the records before it are whole.
      const size_t whole_records =
          sig == SIGKILL && !s.times.empty() ? s.times.size() - 1 : s.times.size();
      for (size_t i = 0; i < whole_records; ++i) {
        EXPECT_EQ(s.times[i], r.full.times[i]) << r.file << " record " << i;
        EXPECT_EQ(s.rows[i], r.full.rows[i]) << r.file << " record " << i;
      }
    }
  }
}

// From the second pass: a hot-start file of a grid with as many cells in all but another active
// set was taken; a series given by a path alone was refused without naming the card's line.
TEST_F(DamagedHotStart, AnotherActiveSetAndAPathAloneAreNamed) {
  TempDir t;
  ASSERT_EQ(run_into(t).status, 0);
  // One active cell of the channel made inactive: as many cells, one fewer active.
  std::string grid = testing::read_file(t.file("channel.cart"));
  const std::string again =
      copy_example(t, "channel", kHalfHour, "INITIAL_CONDITION_FILE restart.h5\n");
  size_t at = grid.find("GRID_ACTIVITY_BEGIN");
  ASSERT_NE(at, std::string::npos);
  // A cell in the middle of the channel, away from its boundary strings.
  for (int k = 0; k < 150 && at != std::string::npos; ++k) at = grid.find("\n1", at + 1);
  ASSERT_NE(at, std::string::npos);
  grid[at + 1] = '0';
  t.write("channel.cart", grid);
  std::filesystem::remove(t.file("KAV_DIAG.txt"));
  std::filesystem::remove(t.file("screen.txt"));
  testing::expect_clear_stop(
      t, again,
      {"ERROR: The hot-start file was written for another grid:", "restart.h5", "Active cells: "});
  run_cases({{"a flux series by a path alone",
              "channel",
              {{"CURVE                   channel_flux.xys", "CURVE -1"}},
              "",
              {"series named by CURVE, line 17 of"}}});
}

// A full disk, as a limit on the size of the files the run writes: the first write that fails
// stops the run with its ERROR and exit status 1. Before, HDF5's exit handler then faulted
// (status 139), and the wave model went on past its own failed writes.
TEST(FullDisk, AFailedWriteEndsWithItsErrorAndStatus1) {
  for (const std::string& example : {std::string("channel"), std::string("coupled")}) {
    for (int kb : {8, 40, 120, 400}) {
      SCOPED_TRACE(example + " " + std::to_string(kb) + " kB");
      TempDir t;
      const std::string control = copy_example(
          t, example,
          {kHalfHour[0], {"SIMULATION_DURATION         2.0   hrs", "SIMULATION_DURATION 0.5 hrs"}},
          "HOT_START_INTERVAL 0.25\n");
      // The screen reaches its file through a pipe, which the limit does not touch; the shell
      // keeps the status (128 + the signal for a run that a signal ended).
      const std::string cmd =
          "cd " + t.dir() + " && { sh -c \"trap '' XFSZ; ulimit -f " + std::to_string(kb) +
          "; exec " + std::string(KAV2D_PATH) + " " + t.file(control) +
          " < /dev/null 2>&1\"; echo $? > rc.txt; } | cat > " + t.file("screen.txt");
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      const int status = std::stoi(testing::read_file(t.file("rc.txt")));
      const std::string text = testing::read_file(t.file("screen.txt"));
      if (status == 0) continue;  // everything fitted
      EXPECT_EQ(status, 1) << text;
      EXPECT_NE(text.find("ERROR: Could not"), std::string::npos) << text;
    }
  }
}

// Kills a run started in the background and waits until it is gone. Its parent shell has ended,
// so it waits to be reaped by whatever process took it over, which may be slow: a process that
// ended and waits for that holds no file and no lock any more.
void kill_run(int pid) {
  kill(pid, SIGKILL);
  auto ended = [pid] {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return kill(pid, 0) != 0 || (close != std::string::npos && close + 2 < stat.size() &&
                                 stat[close + 2] == 'Z');
  };
  for (int k = 0; k < 200 && !ended(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A second run of a case in the folder of a run under way stops at set-up naming the other
// process, before it writes anything; a run stopped by a signal leaves no lock standing.
TEST(TwoRuns, TheSecondRunOfACaseInItsFolderIsRefused) {
  TempDir t;
  const std::string control = copy_example(
      t, "basin", {{"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 5000 hrs"}});
  const std::string cmd = "cd " + t.dir() + " && (" + std::string(KAV2D_PATH) + " " +
                          t.file(control) + " < /dev/null > first.txt 2>&1 & echo $! > pid.txt)";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const int pid = std::stoi(testing::read_file(t.file("pid.txt")));
  const std::string lock = t.file(".kav2d-" + std::to_string(pid) + "-1.lock");
  // Under way once its diagnostic file (written message by message) reports the start.
  for (int k = 0;
       k < 1200 &&
       testing::read_file(t.file("KAV_DIAG.txt")).find("START OF SIMULATION") == std::string::npos;
       ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(lock));
  const std::string diag_before = testing::read_file(t.file("KAV_DIAG.txt"));
  const auto second = run_program(t, control);
  EXPECT_EQ(second.status, 1) << second.screen;
  for (const std::string& e :
       {std::string("ERROR: Another run under way writes a file that this run writes (process ") +
            std::to_string(pid) + ")",
        std::string("File: ") + t.file("KAV_DIAG.txt"),
        std::string("Lock: ") + t.file(".kav2d-" + std::to_string(pid) + "-")})
    EXPECT_NE(second.screen.find(e), std::string::npos) << second.screen;
  // The first run's diagnostic file was not started anew.
  EXPECT_EQ(testing::read_file(t.file("KAV_DIAG.txt")).rfind(diag_before, 0), 0u);
  kill_run(pid);
  // The file stays behind; its lock went with the process.
  EXPECT_TRUE(std::filesystem::exists(lock));
  const std::string shorter = copy_example(
      t, "basin", {{"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 0.1 hrs"}});
  const auto third = run_program(t, shorter);
  EXPECT_EQ(third.status, 0) << third.screen;
  EXPECT_FALSE(std::filesystem::exists(lock));
}

bool readable(const std::string& file) {
  kora_id fid = -1;
  kr_status st = 0;
  const bool opens = kr_open_file(file, true, fid, st) >= 0 && fid >= 0;
  if (opens) kr_close_file(fid, st);
  return opens;
}

const Renames kNoResults = {{"WSE_OUT_TIMES_LIST          1", "! no water level"},
                            {"VEL_OUT_TIMES_LIST          1", "! no current"}};

// Each case runs under a limit on the size of the files it writes (SIGXFSZ ignored, as a full
// disk fails a write). Before, a write that met the limit inside the model data file library left
// the whole file unreadable (the flow results, the wave model's file at its first cycle), the
// roller's failed write ended the run 0 and then faulted in HDF5's exit handler, and the
// diagnostic file was cut short with status 0.
TEST(FullDisk, EveryRecordWrittenSurvivesAndTheRunStopsNamingTheFile) {
  const struct {
    const char* what;
    const char* example;
    Renames edits;
    const char* run;  // the file the program is run on; empty: the control file
    std::uintmax_t limit;
    std::vector<std::string> expected;  // texts on the screen
    const char* kept;                   // a file that holds records before the stop
    const char* path;                   // and a dataset of it
    bool vector;
  } cases[] = {
      {"flow results at a later record",
       "inlet",
       {},
       "",
       150000,
       {"ERROR: Could not write the result file:", "inlet_vel.h5", "The records already in the"},
       "inlet_vel.h5",
       "inlet/Current_Velocity",
       true},
      {"the wave model alone at a later spectrum",
       "coupled",
       {},
       "coupled.sim",
       130000,
       {"ERROR: Could not write the wave model data file:", "kav-wave_out.h5"},
       "kav-wave_out.h5",
       "Dataset/Height",
       false},
      {"the wave model alone at its first spectrum",
       "coupled",
       {},
       "coupled.sim",
       30000,
       {"ERROR: Could not write the wave model data file:", "kav-wave_out.h5"},
       "",
       "",
       false},
      {"the steered wave model at its first cycle",
       "coupled",
       {},
       "",
       60000,
       {"ERROR: Could not write the wave model data file:", "kav-wave_out.h5"},
       "",
       "",
       false},
      {"the steered wave model at a later cycle",
       "coupled",
       {},
       "",
       200000,
       {"ERROR: Could not write the wave model data file:", "kav-wave_out.h5"},
       "kav-wave_out.h5",
       "Dataset/Height",
       false},
      {"the roller's write after the wave model's",
       "coupled",
       {},
       "",
       175000,
       {"ERROR: Could not write the roller's model data file:", "kav-wave_out.h5"},
       "kav-wave_out.h5",
       "Dataset/Height",
       false},
      {"the diagnostic file",
       "inlet",
       kNoResults,
       "",
       20000,
       {"ERROR: Could not write the diagnostic file:", "KAV_DIAG.txt", "File too large"},
       "",
       "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string control = copy_example(t, c.example, c.edits);
    const std::string run = *c.run ? std::string(c.run) : control;
    const auto r = testing::run_program_limited(t, run, c.limit);
    EXPECT_EQ(r.status, 1) << r.screen;
    for (const auto& e : c.expected) EXPECT_NE(r.screen.find(e), std::string::npos) << e;
    // Nothing made under a temporary name is left, nor a file that cannot be read.
    for (const auto& e : std::filesystem::directory_iterator(t.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
      if (e.path().extension() == ".h5") {
        EXPECT_TRUE(readable(e.path().string())) << name;
      }
    }
    if (*c.kept) {
      const testing::Stored s = testing::read_stored(t.file(c.kept), c.path, c.vector);
      EXPECT_TRUE(s.found) << c.kept;
      EXPECT_GE(s.times.size(), 1u) << c.kept;
    } else {
      EXPECT_FALSE(std::filesystem::exists(t.file("kav-wave_out.h5")));
    }
  }
}

// A screen that went away (`kav2d case | head`) ended the run by SIGPIPE at its next message,
// inside the write of the wave model data file as often as not (status 141, the file unreadable).
// The run now goes on, its messages written to the diagnostic file, which notes that the screen
// went.
TEST(ClosedScreen, TheRunGoesOnWritingItsFiles) {
  TempDir t;
  copy_example(t, "coupled", {});
  const auto r = testing::run_program_limited(t, "coupled.sim", 0, testing::Screen::closed);
  EXPECT_EQ(r.status, 0);
  const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
  EXPECT_NE(diag.find("The screen went away"), std::string::npos) << diag;
  EXPECT_NE(diag.find("END OF SIMULATION"), std::string::npos) << diag;
  const testing::Stored s = testing::read_stored(t.file("kav-wave_out.h5"), "Dataset/Height");
  EXPECT_EQ(s.times.size(), 8u);
}

// What a run stopped while it wrote a file under its temporary name left. A "<result>.partial"
// that could not be removed (here a folder with a file in it) stopped the run; then every
// temporary name was foreseeable. Now each is new and unforeseeable: the next run that writes the
// file removes the temporary files a stopped run left of it, and passes over what it cannot
// remove or what is no file (a folder, a link), which no name of its own can meet.
TEST(StaleTemporaryFile, AStoppedRunsAreRemovedAndWhatCannotBeIsPassedOver) {
  for (const std::string& file : {std::string("inlet_wse.h5"), std::string("hot.h5")}) {
    SCOPED_TRACE(file);
    TempDir t;
    const std::string control = copy_example(
        t, "inlet", {{"SIMULATION_DURATION         12.5   hrs", "SIMULATION_DURATION 1.0 hrs"}},
        "HOT_START_FILE hot.h5\nHOT_START_TIME 0.5 hrs\n");
    const std::string left = file + ".0123456789ab.partial", folder = file + ".abcdefghijkl.partial",
                      link = file + ".mnopqrstuv01.partial";
    t.write(left, "half a file");
    std::filesystem::create_directories(t.path() / folder);
    t.write(folder + "/kept", "");
    t.write("elsewhere.txt", "kept");
    std::filesystem::create_symlink(t.file("elsewhere.txt"), t.path() / link);
    const auto r = testing::run_program(t, control);
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(std::filesystem::is_regular_file(t.file(file)));
    EXPECT_FALSE(std::filesystem::exists(t.file(left)));
    EXPECT_TRUE(std::filesystem::exists(t.file(folder + "/kept")));
    EXPECT_TRUE(std::filesystem::is_symlink(t.path() / link));
    EXPECT_EQ(testing::read_file(t.file("elsewhere.txt")), "kept");
    // Nothing else of the name is left.
    int temporary = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.path()))
      temporary += e.path().filename().string().ends_with(".partial");
    EXPECT_EQ(temporary, 2);
  }
}

// Runs that share a folder or an output. The lock was keyed on the control file: two copies of a
// case writing into one OUTPUT_PATH, or a steered run and the wave model alone on one simulation
// file, ran at once and ended 0 with each other's records; a killed run's lock that the next user
// could not open blocked every run; a case in a read-only folder was refused though it wrote
// elsewhere; a relative OUTPUT_PATH was taken in the working folder.
// Each case: the folders under the root, a first run kept under way (when it has one) and the
// second run, from the root, with its status and screen.
struct SharedCase {
  const char* what;
  // Writes the cases under `root`; sets the first run's command (none when empty) and the file
  // that shows it under way, and returns the second run's command (from the root).
  std::function<std::string(const TempDir& root, std::string& first, std::string& under_way)>
      prepare;
  int status;
  std::vector<std::string> expected;      // on the second run's screen; "{pid}" the first run's
  std::vector<std::string> written = {};  // files (under the root) the second run must write
  bool as_other = false;  // run as another user than the folders' owner (other_user)
  // Done to the first run's files while it is under way (its process id given).
  std::function<void(const TempDir& root, int pid)> meanwhile = {};
  std::vector<std::string> absent = {};  // files (under the root) that must not be there after
  // Files (under the root) and a text each must hold after the second run.
  std::vector<std::pair<std::string, std::string>> holding = {};
  // Files (under the root) that the second run must leave as they were before it (the first run
  // under way may add to them).
  std::vector<std::string> kept = {};
  // Plants another user's links: root alone can (the run then as "nobody", other_user).
  bool two_users = false;
  // Files (under the root) whose bytes and time the second run must not change: a user's own
  // files that planted links point at.
  std::vector<std::string> untouched = {};
  // Names (under the root) that must be the second run's own plain files after it, and names
  // that must still be links.
  std::vector<std::string> plain = {};
  std::vector<std::string> links = {};
  // More checks of the folders after the second run.
  std::function<void(const TempDir& root)> check = {};
};

// The program as another user than the one who owns the folders, so that the folders' modes hold
// for it (root passes over them): "nobody" when the tests run as root.
std::string other_user() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// The user the program runs as.
uid_t run_user(bool as_other) {
  return as_other && geteuid() == 0 ? 65534 : geteuid();
}

// A file's time of last change, in nanoseconds.
std::int64_t modified_ns(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Whether the folders' modes can be made to hold for the program: always for a user other than
// root; for root only through setpriv.
bool modes_hold() {
  return geteuid() != 0 || std::system("command -v setpriv > /dev/null 2>&1") == 0;
}

// An example copied into `sub` of the root with `cards` added; returns its control file's path
// under the root.
std::string case_in(const TempDir& root, const std::string& sub, const std::string& example,
                    const Renames& edits, const std::string& cards = "") {
  TempDir t;
  const std::string control = copy_example(t, example, edits, cards);
  std::filesystem::create_directories(root.path() / sub);
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    std::filesystem::copy_file(e.path(), root.path() / sub / e.path().filename());
  return sub + "/" + control;
}

const Renames kLongBasin = {
    {"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 5000 hrs"}};
const Renames kShortBasin = {
    {"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 0.1 hrs"}};

// Each case in a root folder of its own: the first run kept under way, then the second run.
void run_shared_cases(const std::vector<SharedCase>& cases) {
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases that run as another user need the folders' modes to hold.
    if (c.as_other && !modes_hold()) {
      std::cout << "[ SKIPPED ] " << c.what << ": root without setpriv\n";
      continue;
    }
    if (c.two_users && (geteuid() != 0 || !modes_hold())) {
      std::cout << "[ SKIPPED ] " << c.what << ": another user's links are planted by root\n";
      continue;
    }
    TempDir root;
    std::filesystem::permissions(root.path(), std::filesystem::perms::all);
    std::string first, under_way;
    const std::string second = c.prepare(root, first, under_way);
    int pid = -1;
    if (!first.empty()) {
      ASSERT_EQ(std::system(("cd " + root.dir() + " && (" + first +
                             " < /dev/null > first.txt 2>&1 & echo $! > pid.txt)")
                                .c_str()),
                0);
      pid = std::stoi(testing::read_file(root.file("pid.txt")));
      for (int k = 0; k < 1200 && testing::read_file(root.file(under_way))
                                          .find("START OF SIMULATION") == std::string::npos;
           ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (c.meanwhile) c.meanwhile(root, pid);
    }
    std::vector<std::string> before;
    for (const std::string& f : c.kept) before.push_back(testing::read_file(root.file(f)));
    std::vector<std::pair<std::string, std::int64_t>> unchanged;
    for (const std::string& f : c.untouched)
      unchanged.emplace_back(testing::read_file(root.file(f)), modified_ns(root.file(f)));
    const int rc = std::system(("cd " + root.dir() + " && timeout 120 " + second +
                                " < /dev/null > second.txt 2>&1")
                                   .c_str());
    const std::string screen = testing::read_file(root.file("second.txt"));
    if (pid > 0) kill_run(pid);
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << screen;
    for (std::string e : c.expected) {
      e = testing::replaced(testing::replaced(e, "{pid}", std::to_string(pid)), "{root}",
                            root.dir());
      EXPECT_NE(screen.find(e), std::string::npos) << e << "\n" << screen;
    }
    for (const std::string& f : c.written)
      EXPECT_TRUE(std::filesystem::exists(root.file(f))) << f << "\n" << screen;
    for (const std::string& f : c.absent)
      EXPECT_FALSE(std::filesystem::exists(root.file(f))) << f << "\n" << screen;
    for (const auto& [f, text] : c.holding)
      EXPECT_NE(testing::read_file(root.file(f)).find(text), std::string::npos) << f << ": " << text;
    for (size_t k = 0; k < c.kept.size(); ++k)
      EXPECT_EQ(testing::read_file(root.file(c.kept[k])).rfind(before[k], 0), 0u) << c.kept[k];
    for (size_t k = 0; k < c.untouched.size(); ++k) {
      EXPECT_TRUE(testing::read_file(root.file(c.untouched[k])) == unchanged[k].first)
          << c.untouched[k] << " was written";
      EXPECT_EQ(modified_ns(root.file(c.untouched[k])), unchanged[k].second) << c.untouched[k];
    }
    for (const std::string& f : c.plain) {
      struct stat st {};
      ASSERT_EQ(::lstat(root.file(f).c_str(), &st), 0) << f;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << f << " is no plain file";
      EXPECT_EQ(st.st_uid, run_user(c.as_other)) << f;
    }
    for (const std::string& f : c.links) EXPECT_TRUE(std::filesystem::is_symlink(root.file(f))) << f;
    if (c.check) c.check(root);
    // The folders are the test's own again, to be removed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
      if (e.is_directory()) std::filesystem::permissions(e.path(), std::filesystem::perms::all);
  }
}

// What runs left in /dev: their lock files (".kav2d-...") and temporary files (".partial").
std::vector<std::string> run_files_in_dev() {
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".kav2d-") || name.ends_with(".partial")) left.push_back(name);
  }
  return left;
}

TEST(SharedFolders, NoTwoRunsWriteOneFileAndNothingElseStopsThem) {
  const std::string kav = std::string(KAV2D_PATH) + " ";
  const std::vector<SharedCase> cases = {
      {"two copies of a case with one OUTPUT_PATH",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         std::filesystem::create_directories(root.path() / "out");
         const std::string cards = "OUTPUT_PATH " + root.file("out") + "\n";
         first = kav + case_in(root, "a", "basin", kLongBasin, cards);
         under_way = "a/KAV_DIAG.txt";
         return kav + case_in(root, "b", "basin", kShortBasin, cards);
       },
       1,
       {"ERROR: Another run under way writes a file that this run writes (process {pid})",
        "File: {root}out/basin_"}},
      {"a steered run and the wave model alone on one simulation file",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         first = kav + case_in(root, "c", "coupled",
                               {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 5000"}});
         under_way = "c/KAV_DIAG.txt";
         return kav + "c/coupled.sim";
       },
       1,
       {"ERROR: Another run under way writes a file that this run writes (process {pid})",
        "File: {root}c/"}},
      // The structures' discharge logs go to the folder the program is started from: both runs
      // ended 0, and the second's fort.107 and fort.108 replaced the first's.
      {"the structures example and the same case with another sea level, from one folder",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         first = kav + case_in(root, "s1", "structures",
                               {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 5000"}});
         under_way = "s1/KAV_DIAG.txt";
         return kav + case_in(root, "s2", "structures",
                              {{"WSE_CONSTANT            0.5", "WSE_CONSTANT            0.8"},
                               {"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 0.1"}});
       },
       1,
       {"ERROR: Another run under way writes a file that this run writes (process {pid})",
        "File: {root}fort.10"},
       {},
       false,
       {},
       {"s2/structures_wse.h5"},
       {},
       {"fort.107", "fort.108"}},
      // Logs thrown away at /dev/null (a common habit) were refused by the set-up as "not a
      // regular file". A device holds no lock: a run of root's would make its lock file in /dev,
      // and two runs that throw their logs away would stop each other over /dev/null.
      {.what = "the structures example twice from one folder, its logs thrown away at /dev/null",
       .prepare =
           [&](const TempDir& root, std::string& first, std::string& under_way) {
             const std::string away = "env FORT107=/dev/null FORT108=/dev/null ";
             first = away + kav +
                     case_in(root, "s1", "structures",
                             {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 5000"}});
             under_way = "s1/KAV_DIAG.txt";
             return away + kav +
                    case_in(root, "s2", "structures",
                            {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 0.1"}});
           },
       .status = 0,
       .expected = {"END OF SIMULATION"},
       .written = {"s2/structures_wse.h5"},
       .meanwhile =
           [](const TempDir&, int) {
             EXPECT_EQ(run_files_in_dev(), std::vector<std::string>{})
                 << "while a run is under way";
           },
       .absent = {"fort.107", "fort.108", "s1/fort.107", "s2/fort.108"},
       .check = [](const TempDir&) { EXPECT_EQ(run_files_in_dev(), std::vector<std::string>{}); }},
      {"a killed run's locks that this user cannot open",
       [&](const TempDir& root, std::string&, std::string&) {
         const std::string control = case_in(root, "k", "basin", kShortBasin);
         std::filesystem::permissions(root.path() / "k", std::filesystem::perms::all);
         for (const std::string& lock : {control + ".lock", std::string("k/.kav2d-1-1.lock")}) {
           root.write(lock, "1\n" + root.file("k/KAV_DIAG.txt") + "\n");
           std::filesystem::permissions(root.path() / lock,
                                        std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
         }
         return other_user() + kav + control;
       },
       0,
       {},
       {"k/basin_wse.h5"},
       true},
      {"a case in a read-only folder that writes elsewhere",
       [&](const TempDir& root, std::string&, std::string&) {
         std::filesystem::create_directories(root.path() / "out");
         std::filesystem::permissions(root.path() / "out", std::filesystem::perms::all);
         // The observation cells' files lie beside the control file whatever OUTPUT_PATH says.
         Renames edits = kShortBasin;
         edits.emplace_back("ELEV_OBS_CELLS_BEGIN\n  271\n  300\nELEV_OBS_CELLS_END\n", "");
         const std::string control =
             case_in(root, "ro", "basin", edits,
                     "OUTPUT_PATH " + root.file("out") + "\nDIAGNOSTIC_FILE " +
                         root.file("out/diag.txt") + "\n");
         using std::filesystem::perms;
         std::filesystem::permissions(
             root.path() / "ro", perms::owner_read | perms::owner_exec | perms::group_read |
                                     perms::group_exec | perms::others_read | perms::others_exec);
         return other_user() + kav + control;
       },
       0,
       {},
       {"out/basin_wse.h5", "out/diag.txt"},
       true},
      {"a relative OUTPUT_PATH and DIAGNOSTIC_FILE beside the control file",
       [&](const TempDir& root, std::string&, std::string&) {
         std::filesystem::create_directories(root.path() / "r/out");
         return kav + case_in(root, "r", "basin", kShortBasin,
                              "OUTPUT_PATH out/\nDIAGNOSTIC_FILE out/diag.txt\n");
       },
       0,
       {},
       {"r/out/basin_wse.h5", "r/out/diag.txt"}},
  };
  run_shared_cases(cases);
}

// The basin without its observation cells, whose files lie beside the control file whatever
// OUTPUT_PATH says.
Renames without_obs(Renames edits) {
  edits.emplace_back("ELEV_OBS_CELLS_BEGIN\n  271\n  300\nELEV_OBS_CELLS_END\n", "");
  return edits;
}

// A second control file beside `control` (under the root), named `name`, with `edits`.
std::string beside(const TempDir& root, const std::string& control, const std::string& name,
                   const Renames& edits) {
  std::string text = testing::read_file(root.file(control));
  for (const auto& [from, to] : edits) text = testing::replaced(text, from, to);
  const std::string path = std::filesystem::path(control).parent_path().string() + "/" + name;
  root.write(path, text);
  return path;
}

void open_to_all(const TempDir& root, const std::string& sub) {
  std::filesystem::create_directories(root.path() / sub);
  std::filesystem::permissions(root.path() / sub, std::filesystem::perms::all);
}

// Where users share folders. A lock file that could not be read counted as none: a first user's
// run under umask 077 made lock files no one else could read, and a second user's run of the case
// removed its results, exit 0; a live lock file made unreadable let two runs write one file. In a
// read-only folder no lock file was made, and two cases wrote the user's own KAV_DIAG.txt there
// at once. A DIAGNOSTIC_FILE of the run's own still emptied KAV_DIAG.txt beside the control file
// and was refused by another case's lock on it; a default KAV_DIAG.txt that could not be written
// was passed over without a word. A relative WAVE_SIM_FILE was taken from the working folder, and
// a steered run started beside its control file put KAV_DIAG.txt beside the wave model's files.
TEST(SharedFolders, LocksThatCannotBeReadOrMadeAndTheDiagnosticFile) {
  const std::string kav = std::string(KAV2D_PATH) + " ";
  // The first run's case in a/ and the second's in b/, both writing their results into out/.
  auto two_cases = [&](const TempDir& root, std::string& first, std::string& under_way,
                       const std::string& umask) {
    open_to_all(root, "out");
    const std::string cards = "OUTPUT_PATH " + root.file("out") + "\n";
    first = "umask " + umask + "; " + kav + case_in(root, "a", "basin", kLongBasin, cards);
    under_way = "a/KAV_DIAG.txt";
    const std::string control = case_in(root, "b", "basin", kShortBasin, cards);
    open_to_all(root, "b");
    return other_user() + kav + control;
  };
  // The coupled beach with the wave model's files in wave/ beside the control file.
  auto coupled_with_wave_folder = [&](const TempDir& root) {
    const std::string control =
        case_in(root, "w", "coupled",
                {{"WAVE_SIM_FILE               coupled.sim", "WAVE_SIM_FILE wave/coupled.sim"},
                 {"SIMULATION_DURATION         2.0   hrs", "SIMULATION_DURATION 0.5 hrs"}});
    std::filesystem::create_directories(root.path() / "w/wave");
    for (const char* f : {"coupled.sim", "options.std", "dep.in", "spec.in"})
      std::filesystem::rename(root.path() / "w" / f, root.path() / "w/wave" / f);
    return control;
  };
  using std::filesystem::perms;
  const std::vector<SharedCase> cases = {
      {"a first user's run under umask 077, then another user's of its outputs",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         return two_cases(root, first, under_way, "077");
       },
       1,
       {"ERROR: Another run under way writes a file that this run writes (process {pid})",
        "File: {root}out/basin_"},
       {},
       true},
      {"a live run's lock file that cannot be read",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         return two_cases(root, first, under_way, "000");
       },
       1,
       {"ERROR: The lock file of another run cannot be read: {root}out/.kav2d-{pid}-",
        "Permission denied"},
       {},
       true,
       [](const TempDir& root, int pid) {
         for (const auto& e : std::filesystem::directory_iterator(root.path() / "out"))
           if (e.path().filename().string().rfind(".kav2d-" + std::to_string(pid) + "-", 0) == 0)
             std::filesystem::permissions(e.path(), perms::none);
       }},
      {"a folder named as a lock file",
       [&](const TempDir& root, std::string&, std::string&) {
         const std::string control = case_in(root, "v", "basin", kShortBasin);
         std::filesystem::create_directories(root.path() / "v/.kav2d-1-1.lock");
         return kav + control;
       },
       1,
       {"ERROR: The lock file of another run cannot be read: {root}v/.kav2d-1-1.lock",
        "it is not a regular file"}},
      {"two cases of a read-only folder that holds the user's own KAV_DIAG.txt",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         open_to_all(root, "oa");
         open_to_all(root, "ob");
         const std::string control = case_in(root, "ro", "basin", without_obs(kLongBasin),
                                             "OUTPUT_PATH " + root.file("oa") + "\n");
         const std::string other =
             beside(root, control, "b.kvcards",
                    {{root.file("oa"), root.file("ob")}, {"SIMULATION_DURATION 5000", "SIMULATION_DURATION 0.1"}});
         root.write("ro/KAV_DIAG.txt", "");
         std::filesystem::permissions(root.path() / "ro/KAV_DIAG.txt",
                                      perms::owner_read | perms::owner_write | perms::group_read |
                                          perms::group_write | perms::others_read |
                                          perms::others_write);
         std::filesystem::permissions(root.path() / "ro", perms::owner_read | perms::owner_exec |
                                                              perms::group_read | perms::group_exec |
                                                              perms::others_read |
                                                              perms::others_exec);
         first = other_user() + kav + control;
         under_way = "ro/KAV_DIAG.txt";
         return other_user() + kav + other;
       },
       1,
       {"ERROR: Another run under way writes a file that this run writes",
        "File: {root}ro/KAV_DIAG.txt", "Lock: on the file itself"},
       {},
       true},
      {"a DIAGNOSTIC_FILE of its own beside another case under way",
       [&](const TempDir& root, std::string& first, std::string& under_way) {
         const std::string control = case_in(root, "d", "basin", without_obs(kLongBasin));
         const std::string other = beside(
             root, control, "b.kvcards",
             {{"SIMULATION_DURATION 5000", "SIMULATION_DURATION 0.1"},
              {"END_PARAMETERS", "DIAGNOSTIC_FILE b_diag.txt\nEND_PARAMETERS"}});
         root.write("d/b_diag.txt", "an earlier run's record\n");
         first = kav + control;
         under_way = "d/KAV_DIAG.txt";
         return kav + other;
       },
       0,
       {},
       {"d/b_wse.h5"},
       false,
       {},
       {},
       {{"d/b_diag.txt", "Two-Dimensional Coastal Flow Model"},
        {"d/b_diag.txt", "END OF SIMULATION"}},
       {"d/KAV_DIAG.txt", "d/b_diag.txt"}},
      {"a folder named KAV_DIAG.txt beside the control file",
       [&](const TempDir& root, std::string&, std::string&) {
         const std::string control = case_in(root, "f", "basin", kShortBasin);
         std::filesystem::create_directories(root.path() / "f/KAV_DIAG.txt");
         return kav + control;
       },
       1,
       {"ERROR: The diagnostic file cannot be written: f/KAV_DIAG.txt", "by its default name",
        "it is not a regular file"},
       {},
       false,
       {},
       {"f/basin_wse.h5"}},
      // Another user's KAV_DIAG.txt in a folder a group shares, left by a run that ended: no run
      // holds the case, and the file is replaced as the results are. It stopped every run.
      {"a KAV_DIAG.txt that this user cannot write, in a folder this user can",
       [&](const TempDir& root, std::string&, std::string&) {
         const std::string control = case_in(root, "g", "basin", kShortBasin);
         open_to_all(root, "g");
         root.write("g/KAV_DIAG.txt", "another user's record\n");
         std::filesystem::permissions(root.path() / "g/KAV_DIAG.txt",
                                      perms::owner_read | perms::group_read | perms::others_read);
         return other_user() + kav + control;
       },
       0,
       {"The diagnostic file g/KAV_DIAG.txt, which this user could not write (another user's), "
        "was replaced by this run's"},
       {"g/basin_wse.h5"},
       true,
       {},
       {},
       {{"g/KAV_DIAG.txt", "was replaced by this run's"}, {"g/KAV_DIAG.txt", "END OF SIMULATION"}}},
      // One named by DIAGNOSTIC_FILE keeps what it held, as the card's file always does.
      {"a DIAGNOSTIC_FILE that this user cannot write, in a folder this user can",
       [&](const TempDir& root, std::string&, std::string&) {
         const std::string control =
             case_in(root, "h", "basin", kShortBasin, "DIAGNOSTIC_FILE d.txt\n");
         open_to_all(root, "h");
         root.write("h/d.txt", "another user's record\n");
         std::filesystem::permissions(root.path() / "h/d.txt",
                                      perms::owner_read | perms::group_read | perms::others_read);
         return other_user() + kav + control;
       },
       0,
       {"was replaced by this run's: no run holds the case; what it held is kept"},
       {"h/basin_wse.h5"},
       true,
       {},
       {},
       {{"h/d.txt", "another user's record\n"}, {"h/d.txt", "END OF SIMULATION"}}},
      // A folder whose sticky bit keeps each user's files to their owner: the file cannot be
      // replaced, and the run stops before it writes anything.
      {"a KAV_DIAG.txt that this user cannot write nor replace",
       [&](const TempDir& root, std::string&, std::string&) {
         const std::string control = case_in(root, "s", "basin", kShortBasin);
         std::filesystem::permissions(root.path() / "s",
                                      perms::all | perms::sticky_bit);
         root.write("s/KAV_DIAG.txt", "another user's record\n");
         std::filesystem::permissions(root.path() / "s/KAV_DIAG.txt",
                                      perms::owner_read | perms::group_read | perms::others_read);
         return other_user() + kav + control;
       },
       1,
       {"ERROR: The diagnostic file cannot be written: s/KAV_DIAG.txt", "Permission denied"},
       {},
       true,
       {},
       {"s/basin_wse.h5"},
       {},
       {"s/KAV_DIAG.txt"}},
      {"a relative WAVE_SIM_FILE, the run started from the case's parent",
       [&](const TempDir& root, std::string&, std::string&) {
         return kav + coupled_with_wave_folder(root);
       },
       0,
       {},
       {"w/KAV_DIAG.txt", "w/wave/kav-wave_out.h5"},
       false,
       {},
       {"kav-wave_out.h5", "KAV_DIAG.txt"}},
      {"a relative WAVE_SIM_FILE, the run started beside the control file",
       [&](const TempDir& root, std::string&, std::string&) {
         coupled_with_wave_folder(root);
         return "sh -c 'cd w && exec " + kav + "coupled.kvcards'";
       },
       0,
       {},
       {"w/KAV_DIAG.txt", "w/wave/kav-wave_out.h5"},
       false,
       {},
       {"w/wave/KAV_DIAG.txt"}},
  };
  run_shared_cases(cases);
}

// As root: `path` (under the root) given to `uid`, the link itself where it is one.
void give(const TempDir& root, const std::string& path, uid_t uid) {
  if (geteuid() != 0) return;
  ASSERT_EQ(::lchown(root.file(path).c_str(), uid, static_cast<gid_t>(-1)), 0) << path;
}

// The second run stopped at its set-up: it took no step.
void no_step(const TempDir& root) {
  const std::string screen = testing::read_file(root.file("second.txt"));
  EXPECT_EQ(screen.find("START OF SIMULATION"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("ntime="), std::string::npos);
}

// The structures' discharge logs are made at the first step, in the folder the program is started
// from (or where FORTnnn names them): one that could not be written stopped the run in its first
// step, "Could not write the structure log", after the set-up had passed. Now the set-up stops,
// naming the log, where its name comes from and why, before the time loop.
TEST(SharedFolders, AStructureLogThatCannotBeWrittenStopsTheSetUp) {
  const std::string kav = std::string(KAV2D_PATH) + " ";
  const auto structures = [&](const TempDir& root) {
    const std::string control = case_in(root, "s", "structures", {});
    open_to_all(root, "s");
    return control;
  };
  const std::vector<SharedCase> cases = {
      {.what = "the run started from a folder this user cannot write",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control = structures(root);
             std::filesystem::create_directories(root.path() / "ro");
             std::filesystem::permissions(root.path() / "ro", std::filesystem::perms(0555));
             return "sh -c 'cd ro && exec " + other_user() + kav + "../" + control + "'";
           },
       .status = 1,
       .expected = {"ERROR: The structure log cannot be written: fort.107 ({root}ro/fort.107)",
                    "  Its fixed name in the folder the program is started from",
                    "  its folder cannot be written: Permission denied",
                    "name the log with the environment variable FORT107"},
       .as_other = true,
       .absent = {"ro/fort.107", "ro/fort.108", "s/structures_wse.h5"},
       .check = no_step},
      {.what = "a log of another user's that this user cannot write",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control = structures(root);
             open_to_all(root, "w");
             root.write("w/fort.107", "0.0 1.0\n");
             std::filesystem::permissions(root.path() / "w/fort.107", std::filesystem::perms(0444));
             return "sh -c 'cd w && exec " + other_user() + kav + "../" + control + "'";
           },
       .status = 1,
       .expected = {"ERROR: The structure log cannot be written: fort.107 ({root}w/fort.107)",
                    "  Permission denied"},
       .as_other = true,
       .absent = {"s/structures_wse.h5", "w/fort.108"},
       .kept = {"w/fort.107"},
       .check = no_step},
      {.what = "a log named by FORT108 in a folder that does not exist",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             return "env FORT108=" + root.file("gone/weir.log") + " " + kav + structures(root);
           },
       .status = 1,
       .expected = {"ERROR: The structure log cannot be written: {root}gone/weir.log",
                    "  FORT108 in the environment",
                    "  its folder does not exist: {root}gone"},
       .absent = {"s/structures_wse.h5", "fort.108"},
       .check = no_step},
      // The check asked about the link's own folder, which was there: the model data file was
      // written, and the run stopped at its first step.
      {.what = "the user's own link at fort.107 into a folder that does not exist",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control = structures(root);
             open_to_all(root, "w");
             std::filesystem::create_symlink("logs/gate.log", root.path() / "w/fort.107");
             give(root, "w/fort.107", run_user(true));
             return "sh -c 'cd w && exec " + other_user() + kav + "../" + control + "'";
           },
       .status = 1,
       .expected = {"ERROR: The structure log cannot be written: fort.107 ({root}w/fort.107)",
                    "  The name is a link that leads to logs/gate.log ({root}w/logs/gate.log)",
                    "  its folder does not exist: logs"},
       .as_other = true,
       .absent = {"s/structures_wse.h5", "w/fort.108", "w/logs"},
       .check = no_step},
  };
  run_shared_cases(cases);
}

// Another user who can write a folder where a run writes (a folder a group shares, mode 777
// without the sticky bit) plants links there, at names the run writes, to files of the user's own
// in a folder of the user's own. The diagnostic file's take-over made its new file at
// "KAV_DIAG.txt.new-<process id>", and every text result was written at "<name>.tmp": links
// planted for the next few thousand process ids and at those names had the run empty the user's
// files, fill them with its records and leave its results as links to them, status 0. A name the
// run appends to (the card DIAGNOSTIC_FILE's file, a continued run's time series and model data
// files) was written through the link. Now temporary names are unforeseeable and made
// exclusively, another user's link at a name the run writes stops it at set-up, naming the link
// and its owner, and a link of the user's own is followed as before. The run is "nobody's", the
// shared folders a third user's; root plants the other user's links and gives them to a
// colleague, who is neither root nor the folders' owner: only such a link, in a folder others can
// write, is refused.
constexpr uid_t kNobody = 65534;
constexpr uid_t kFolderOwner = 4242;
constexpr uid_t kColleague = 4343;

// The basin's results that the run writes beside its control file.
const std::vector<std::string> kBasinResults = {
    "KAV_DIAG.txt", "basin_eta.txt", "basin_u.txt",  "basin_v.txt",
    "basin_velpro.txt", "basin_wse.h5", "basin_vel.h5", "basin_visc.h5"};

// The shared folder `sub` with the basin in it, open to all and a third user's.
std::string shared_basin(const TempDir& root, const std::string& sub, const Renames& edits,
                         const std::string& cards = "") {
  const std::string control = case_in(root, sub, "basin", edits, cards);
  open_to_all(root, sub);
  give(root, sub, kFolderOwner);
  return control;
}

// A file of the user's own in the folder "own" (the user's own): the target of a planted link.
std::string own_file(const TempDir& root, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(root.path() / "own");
  give(root, "own", kNobody);
  root.write("own/" + name, text);
  give(root, "own/" + name, kNobody);
  return "own/" + name;
}

// A link of `owner` at `name` (under the root) to `target` (under the root).
void link_of(const TempDir& root, const std::string& name, const std::string& target, uid_t owner) {
  std::filesystem::create_symlink(root.file(target), root.path() / name);
  give(root, name, owner);
}

// A link at `name` (under the root) to `target` (under the root), the user's own or a
// colleague's: another user's for the run.
void plant(const TempDir& root, const std::string& name, const std::string& target, bool own) {
  link_of(root, name, target, own ? kNobody : kColleague);
}

// The folder `sub` (under the root) of `owner`, made with `mode`.
void folder_of(const TempDir& root, const std::string& sub, uid_t owner,
               std::filesystem::perms mode) {
  std::filesystem::create_directories(root.path() / sub);
  give(root, sub, owner);
  std::filesystem::permissions(root.path() / sub, mode);
}

// The basin in the user's own folder `sub` (mode 0755); returns its control file.
std::string users_basin(const TempDir& root, const std::string& sub, const std::string& cards = "") {
  const std::string control = case_in(root, sub, "basin", kShortBasin, cards);
  folder_of(root, sub, kNobody, std::filesystem::perms(0755));
  return control;
}

// The basin run in `sub` to 0.1 hours with a hot-start file there, then the control file that
// continues it to 0.2 hours (records every 0.05 hours).
std::string continued_basin(const TempDir& root, const std::string& sub) {
  const Renames every = {{"TIME_LIST_1                 1  0.0  6.0  0.5", "TIME_LIST_1 1 0 6 0.05"},
                         {"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 0.1 hrs"}};
  const std::string control = shared_basin(root, sub, every, "HOT_START_TIME 0.1 hrs\n");
  EXPECT_EQ(std::system(("cd " + root.dir() + " && " + other_user() + KAV2D_PATH + " " + control +
                         " < /dev/null > first.txt 2>&1")
                            .c_str()),
            0)
      << testing::read_file(root.file("first.txt"));
  std::string text = testing::replaced(testing::read_file(root.file(control)),
                                       "SIMULATION_DURATION 0.1 hrs", "SIMULATION_DURATION 0.2 hrs");
  text = testing::replaced(text, "HOT_START_TIME 0.1 hrs", "INITIAL_CONDITION_FILE Hot_Start.h5");
  root.write(control, text);
  return control;
}

// The continued basin in `sub`, its result file `result` moved to "own/<kept>" and a link left at
// its name, the user's own or another user's (`own`). Returns the control file.
std::string continued_through_link(const TempDir& root, const std::string& sub,
                                   const std::string& result, const std::string& kept, bool own) {
  const std::string control = continued_basin(root, sub);
  own_file(root, kept, "");
  std::filesystem::rename(root.path() / sub / result, root.path() / "own" / kept);
  give(root, "own/" + kept, kNobody);
  plant(root, sub + "/" + result, "own/" + kept, own);
  return control;
}

// The basin in the user's folder "project/case" of a project folder of the project's account
// (4242, mode 2775), its model data and Tecplot results in the user's "project/out" (OUTPUT_PATH)
// and its SUPER files beside the control file, both folders of mode `mode`, run to 0.1 hours by the
// user with a hot-start file (records every 0.05 hours). Returns the control file (under the
// root), which runs it anew; with `continued` it continues the run to 0.2 hours.
std::string project_basin(const TempDir& root, std::filesystem::perms mode, bool continued) {
  const Renames every = {{"TIME_LIST_1                 1  0.0  6.0  0.5", "TIME_LIST_1 1 0 6 0.05"},
                         {"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 0.1 hrs"}};
  const std::string control =
      case_in(root, "project/case", "basin", every,
              "HOT_START_TIME 0.1 hrs\nOUTPUT_PATH ../out/\nGLOBAL_TECPLOT_FILES ON\n"
              "GLOBAL_SUPER_FILES ON\n");
  folder_of(root, "project", kFolderOwner, std::filesystem::perms(02775));
  folder_of(root, "project/case", kNobody, mode);
  folder_of(root, "project/out", kNobody, mode);
  folder_of(root, "own", kNobody, std::filesystem::perms(0755));
  EXPECT_EQ(std::system(("cd " + root.dir() + " && " + other_user() + KAV2D_PATH + " " + control +
                         " < /dev/null > first.txt 2>&1")
                            .c_str()),
            0)
      << testing::read_file(root.file("first.txt"));
  if (continued) {
    std::string text =
        testing::replaced(testing::read_file(root.file(control)), "SIMULATION_DURATION 0.1 hrs",
                          "SIMULATION_DURATION 0.2 hrs");
    root.write(control, testing::replaced(text, "HOT_START_TIME 0.1 hrs",
                                          "INITIAL_CONDITION_FILE Hot_Start.h5"));
  }
  return control;
}

// The project basin's results in its "out" folder, and their places in "own" (the user's own).
const std::vector<std::string> kProjectResults = {"basin_wse.h5", "basin_vel.h5", "basin_visc.h5",
                                                  "basin_tecplot.his", "basin_tecplot.dat"};

// Each of `names` in `from` (under the root) moved to the user's own folder "own", and a link of
// `owner` to it left at its name.
void moved_to_own(const TempDir& root, const std::string& from,
                  const std::vector<std::string>& names, uid_t owner) {
  for (const std::string& n : names) {
    std::filesystem::rename(root.path() / from / n, root.path() / "own" / n);
    link_of(root, from + "/" + n, "own/" + n, owner);
  }
}

// The user's "project/out" renamed "project/out.kept" by a colleague, who puts in its place a
// folder of their own open to all with a link of theirs at each name of `linked` to the user's
// file, and a copy of theirs of each other result.
void colleagues_out(const TempDir& root, const std::vector<std::string>& linked) {
  std::filesystem::rename(root.path() / "project/out", root.path() / "project/out.kept");
  folder_of(root, "project/out", kColleague, std::filesystem::perms(0777));
  for (const std::string& n : kProjectResults) {
    const std::string name = "project/out/" + n;
    if (std::find(linked.begin(), linked.end(), n) != linked.end()) {
      link_of(root, name, "project/out.kept/" + n, kColleague);
      continue;
    }
    std::filesystem::copy_file(root.path() / "project/out.kept" / n, root.path() / name);
    std::filesystem::permissions(root.path() / name, std::filesystem::perms(0666));
    give(root, name, kColleague);
  }
}

// The names of `names` in the folder `sub`.
std::vector<std::string> in_folder(const std::string& sub, const std::vector<std::string>& names) {
  std::vector<std::string> v;
  for (const std::string& n : names) v.push_back(sub + "/" + n);
  return v;
}

// The process ids the next runs will take: from the last one given.
long last_pid() {
  const std::string t = testing::read_file("/proc/sys/kernel/ns_last_pid");
  return t.empty() ? static_cast<long>(getpid()) : std::stol(t);
}

TEST(SharedFolders, NoWriteGoesThroughAnotherUsersLink) {
  const std::string kav = std::string(KAV2D_PATH) + " ";
  const bool root_runs = geteuid() == 0;
  std::vector<std::string> own_targets = {"own/diag.txt"};
  for (const std::string& r : kBasinResults) own_targets.push_back("own/" + r);
  std::vector<std::string> results;
  for (const std::string& r : kBasinResults) results.push_back("a/" + r);
  // The user's case reached through a colleague's link in the lead's folder of `mode`.
  const auto through_leads_folder = [&](std::filesystem::perms mode) {
    return [&kav, mode](const TempDir& root, std::string&, std::string&) {
      folder_of(root, "lead", kFolderOwner, mode);
      users_basin(root, "mine");
      plant(root, "lead/case", "mine", false);
      return other_user() + kav + root.file("lead/case/basin.kvcards");
    };
  };
  // The project basin (project_basin) in folders of `mode`, run again by the user once `change`
  // is made to its folders.
  const auto project_run = [&kav](std::filesystem::perms mode, bool continued,
                                  std::function<void(const TempDir&)> change) {
    return [&kav, mode, continued, change](const TempDir& root, std::string&, std::string&) {
      const std::string control = project_basin(root, mode, continued);
      change(root);
      return other_user() + kav + control;
    };
  };
  const std::vector<SharedCase> cases = {
      {.what = "links at every foreseeable temporary name, another user's KAV_DIAG.txt taken over",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control = shared_basin(root, "a", kShortBasin);
             // Another user's diagnostic file that this user cannot write.
             root.write("a/KAV_DIAG.txt", "another user's record\n");
             std::filesystem::permissions(root.path() / "a/KAV_DIAG.txt",
                                          std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
             own_file(root, "diag.txt", "the user's own notes\n");
             const long from = last_pid();
             for (long pid = from + 1; pid <= from + 3000; ++pid)
               plant(root, "a/KAV_DIAG.txt.new-" + std::to_string(pid), "own/diag.txt", false);
             for (const std::string& r : kBasinResults) {
               own_file(root, r, "the user's own " + r + "\n");
               for (const char* temp : {".tmp", ".partial", ".new"})
                 plant(root, "a/" + r + temp, "own/" + r, false);
             }
             return other_user() + kav + control;
           },
       .status = 0,
       .expected = {"The diagnostic file a/KAV_DIAG.txt, which this user could not write "
                    "(another user's), was replaced by this run's"},
       .as_other = true,
       .holding = {{"a/KAV_DIAG.txt", "END OF SIMULATION"}},
       .untouched = own_targets,
       .plain = results},
      {.what = "another user's link at the card DIAGNOSTIC_FILE's file, which the run appends to",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control =
                 shared_basin(root, "b", kShortBasin, "DIAGNOSTIC_FILE d.txt\n");
             plant(root, "b/d.txt", own_file(root, "d.txt", "the user's own notes\n"), false);
             return other_user() + kav + control;
           },
       .status = 1,
       .expected = {"ERROR: A file the run writes is a link of another user: b/d.txt",
                    "Link: b/d.txt -> {root}own/d.txt",
                    "Owner of the link: user id 4343; owner of its folder: user id 4242; mode of "
                    "its folder: 0777",
                    "Name the file by the path the link points to, {root}own/d.txt, so that the "
                    "run never meets the link"},
       .as_other = true,
       .absent = {"b/basin_wse.h5", "b/KAV_DIAG.txt"},
       .two_users = true,
       .untouched = {"own/d.txt"}},
      {.what = "another user's link at a time series that a continued run appends to",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             return other_user() + kav +
                    continued_through_link(root, "c", "basin_eta.txt", "eta.txt", false);
           },
       .status = 1,
       .expected = {"ERROR: The result file is a link of another user: c/basin_eta.txt",
                    "Owner of the link: user id 4343"},
       .as_other = true,
       .two_users = true,
       .untouched = {"own/eta.txt"}},
      {.what = "another user's link at a model data file that a continued run appends to",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             return other_user() + kav +
                    continued_through_link(root, "d", "basin_wse.h5", "wse.h5", false);
           },
       .status = 1,
       .expected = {"ERROR: A file the run writes is a link of another user: d/basin_wse.h5",
                    "Owner of the link: user id 4343"},
       .as_other = true,
       .two_users = true,
       .untouched = {"own/wse.h5"}},
      // The kernel's rule holds for every link on the way to a file, a folder's too.
      {.what = "another user's link as the folder that OUTPUT_PATH names",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control =
                 shared_basin(root, "g", kShortBasin, "OUTPUT_PATH results\n");
             own_file(root, "notes.txt", "the user's own notes\n");
             plant(root, "g/results", "own", false);
             return other_user() + kav + control;
           },
       .status = 1,
       .expected = {"leads through a link of another user: ", "Link: g/results -> {root}own",
                    "Owner of the link: user id 4343",
                    "Name the folder by the path the link points to, {root}own, so that the run "
                    "never meets the link"},
       .as_other = true,
       .absent = {"own/basin_wse.h5", "own/basin_eta.txt"},
       .two_users = true,
       .untouched = {"own/notes.txt"}},
      // Results kept on another disk: the user's own links are followed, and stay links.
      {.what = "the user's own links at the DIAGNOSTIC_FILE and at a continued model data file",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             const std::string control =
                 continued_through_link(root, "e", "basin_wse.h5", "wse.h5", true);
             root.write(control, testing::replaced(testing::read_file(root.file(control)),
                                                   "END_PARAMETERS",
                                                   "DIAGNOSTIC_FILE d.txt\nEND_PARAMETERS"));
             plant(root, "e/d.txt", own_file(root, "d.txt", "the user's own notes\n"), true);
             return other_user() + kav + control;
           },
       .status = 0,
       .expected = {},
       .as_other = true,
       .holding = {{"own/d.txt", "the user's own notes\n"}, {"own/d.txt", "END OF SIMULATION"}},
       .links = {"e/d.txt", "e/basin_wse.h5"},
       .check =
           [](const TempDir& root) {
             const testing::Stored s = testing::read_stored(root.file("own/wse.h5"),
                                                            "basin/Water_Elevation");
             // The first run's records at 0, 0.05 and 0.1 hours, the second's at 0.15 and 0.2.
             EXPECT_EQ(s.times.size(), 5u);
           }},
      // Ordinary set-ups: a link that only the user, root or the folder's owner can change
      // leads where it points. Each stopped the run at set-up when any link of another user
      // than the folder's owner was refused.
      {.what = "an administrator's link in the user's home folder to the user's store of cases",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             folder_of(root, "home", kNobody, std::filesystem::perms(0755));
             users_basin(root, "home/store");
             std::filesystem::create_symlink("store", root.path() / "home/proj");
             return other_user() + kav + root.file("home/proj/basin.kvcards");
           },
       .status = 0,
       .expected = {},
       .as_other = true,
       .two_users = true,
       .plain = {"home/store/basin_wse.h5", "home/store/basin_eta.txt", "home/store/KAV_DIAG.txt"},
       .links = {"home/proj"}},
      {.what = "the administrator's link on OUTPUT_PATH, the case in a folder of the user's own",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             folder_of(root, "home", kNobody, std::filesystem::perms(0755));
             folder_of(root, "home/store", kNobody, std::filesystem::perms(0755));
             folder_of(root, "home/store/out", kNobody, std::filesystem::perms(0755));
             std::filesystem::create_symlink("store", root.path() / "home/proj");
             return other_user() + kav +
                    users_basin(root, "mine", "OUTPUT_PATH " + root.file("home/proj/out/") + "\n");
           },
       .status = 0,
       .expected = {},
       .as_other = true,
       .absent = {"mine/basin_wse.h5"},
       .two_users = true,
       .plain = {"home/store/out/basin_wse.h5", "home/store/out/basin_vel.h5",
                 "mine/KAV_DIAG.txt"},
       .links = {"home/proj"}},
      {.what = "an administrator's link in a project folder of the project's account (2775)",
       .prepare =
           [&](const TempDir& root, std::string&, std::string&) {
             folder_of(root, "project", kFolderOwner, std::filesystem::perms(02775));
             users_basin(root, "data");
             std::filesystem::create_symlink(root.file("data"), root.path() / "project/data");
             return other_user() + kav + root.file("project/data/basin.kvcards");
           },
       .status = 0,
       .expected = {},
       .as_other = true,
       .two_users = true,
       .plain = {"data/basin_wse.h5", "data/basin_eta.txt", "data/KAV_DIAG.txt"},
       .links = {"project/data"}},
      {.what = "a colleague's link in the lead's folder, which only the lead can write (755)",
       .prepare = through_leads_folder(std::filesystem::perms(0755)),
       .status = 0,
       .expected = {},
       .as_other = true,
       .two_users = true,
       .plain = {"mine/basin_wse.h5", "mine/basin_eta.txt", "mine/KAV_DIAG.txt"},
       .links = {"lead/case"}},
      // The same link where the lead's group may write the folder too: the colleague could turn
      // it to any file of the user's between two runs.
      {.what = "a colleague's link in a folder others than its owner can write (2775)",
       .prepare = through_leads_folder(std::filesystem::perms(02775)),
       .status = 1,
       .expected = {"ERROR: A file the run writes leads through a link of another user: "
                    "{root}lead/case/",
                    "Link: {root}lead/case -> {root}mine",
                    "Owner of the link: user id 4343; owner of its folder: user id 4242; mode of "
                    "its folder: 2775",
                    "Name the folder by the path the link points to, {root}mine, so that the run "
                    "never meets the link; or remove the link"},
       .as_other = true,
       .absent = {"mine/basin_wse.h5", "mine/KAV_DIAG.txt", "mine/basin_eta.txt"},
       .two_users = true,
       .untouched = {"mine/basin.kvcards", "mine/basin.cart"}},
      // At the name of a file that a continued run adds to or cuts, only the user's own link is
      // followed: the folder's owner, or whoever moved root's link there, chose where it leads.
      {.what = "a colleague's folder in place of the user's OUTPUT_PATH, a link at each result",
       .prepare = project_run(std::filesystem::perms(0755), true,
                              [](const TempDir& root) { colleagues_out(root, kProjectResults); }),
       .status = 1,
       .expected = {"ERROR: A file the run writes is a link of another user: "
                    "project/case/../out/basin_wse.h5",
                    "Link: project/out/basin_wse.h5 -> {root}project/out.kept/basin_wse.h5",
                    "Owner of the link: user id 4343; owner of its folder: user id 4343; mode of "
                    "its folder: 0777",
                    "at its name it follows the user's own link alone",
                    "Name the file by the path the link points to, {root}project/out.kept/"
                    "basin_wse.h5, so that the run never meets the link; or remove the link"},
       .as_other = true,
       .two_users = true,
       .untouched = in_folder("project/out.kept", kProjectResults),
       .check = no_step},
      {.what = "a colleague's folder in place of the user's OUTPUT_PATH, a link at the history",
       .prepare =
           project_run(std::filesystem::perms(0755), true,
                       [](const TempDir& root) { colleagues_out(root, {"basin_tecplot.his"}); }),
       .status = 1,
       .expected = {"ERROR: The Tecplot file is a link of another user: "
                    "project/case/../out/basin_tecplot.his",
                    "Owner of the link: user id 4343; owner of its folder: user id 4343",
                    "Name the file by the path the link points to, {root}project/out.kept/"
                    "basin_tecplot.his, so that the run never meets the link; or remove the link"},
       .as_other = true,
       .two_users = true,
       .untouched = in_folder("project/out.kept", kProjectResults),
       .check = no_step},
      {.what = "root's links at the results of the user's OUTPUT_PATH, which its group writes",
       .prepare = project_run(
           std::filesystem::perms(02775), true,
           [](const TempDir& root) { moved_to_own(root, "project/out", kProjectResults, 0); }),
       .status = 1,
       .expected = {"ERROR: A file the run writes is a link of another user: "
                    "project/case/../out/basin_wse.h5",
                    "Owner of the link: root (user id 0); owner of its folder: ",
                    "mode of its folder: 2775", "or remove the link"},
       .as_other = true,
       .two_users = true,
       .untouched = in_folder("own", kProjectResults),
       .check = no_step},
      {.what = "root's links at a SUPER dataset and a time series in a folder its group writes",
       .prepare =
           project_run(std::filesystem::perms(02775), true,
                       [](const TempDir& root) {
                         moved_to_own(root, "project/case", {"basin_eta.dat", "basin_eta.txt"}, 0);
                       }),
       .status = 1,
       .expected = {"ERROR: The result file is a link of another user: project/case/basin_eta.dat",
                    "Owner of the link: root (user id 0)"},
       .as_other = true,
       .two_users = true,
       .untouched = {"own/basin_eta.dat", "own/basin_eta.txt"},
       .check = no_step},
      // A cold start writes its results whole: a link at a result's name is replaced by the new
      // file, and nothing is written through it.
      {.what = "a cold start where root's links stand at the results' names",
       .prepare = project_run(
           std::filesystem::perms(02775), false,
           [](const TempDir& root) { moved_to_own(root, "project/out", kProjectResults, 0); }),
       .status = 0,
       .expected = {},
       .as_other = true,
       .two_users = true,
       .untouched = in_folder("own", kProjectResults),
       .plain = in_folder("project/out", kProjectResults)},
  };
  if (!root_runs) std::cout << "[ NOTE ] links of another user are planted by root alone\n";
  run_shared_cases(cases);
}

}  // namespace
}  // namespace kav
