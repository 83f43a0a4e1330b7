// Where a run keeps its clock and writes its records, through the program: a continued run after
// a stop between the result files of one output time, output times that are not exact in binary,
// initial-condition files whose times cannot be read, a reader holding a result file open, an
// output folder that cannot be written, and a screen on a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <hdf5.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/damaged_h5.h"
#include "support/program_case.h"
#include "support/stored_dataset.h"

namespace kav {
namespace {

using testing::copy_example;
using testing::Renames;
using testing::run_program;
using testing::TempDir;

// The channel example for an hour, results every quarter of an hour, the hot-start file at half
// an hour; `hours` the duration.
Renames quarter_hours(const std::string& hours) {
  return {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION " + hours + " hrs"},
          {"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 1 0.0 1.0 0.25"}};
}

struct ResultFile {
  const char* file;
  const char* path;
  bool vector;
};
const ResultFile kResults[] = {{"channel_wse.h5", "channel/Water_Elevation", false},
                               {"channel_vel.h5", "channel/Current_Velocity", true}};

// Two runs of the channel to 1 h and to 0.75 h, each with the hot-start file at 0.5 h: a folder
// holding the result files of one and of the other is what a stop between the files of the output
// time 1 h leaves. Made once; each case copies what it needs.
class SplitOutputTime : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    whole_.reset();
    short_.reset();
  }
  static const TempDir& run(std::unique_ptr<TempDir>& kept, const std::string& hours) {
    if (!kept) {
      kept = std::make_unique<TempDir>();
      const std::string control =
          copy_example(*kept, "channel", quarter_hours(hours),
                       "HOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\n");
      const testing::ProgramRun r = run_program(*kept, control);
      EXPECT_EQ(r.status, 0) << r.screen;
    }
    return *kept;
  }
  static const TempDir& whole() { return run(whole_, "1.0"); }
  static const TempDir& cut() { return run(short_, "0.75"); }

  // The continuation from the hot-start file to 1 h, its result files taken from the whole run
  // or (those named in `from_cut`) from the run stopped at 0.75 h.
  static std::string continuation(const TempDir& t, const std::vector<std::string>& from_cut) {
    const std::string control =
        copy_example(t, "channel", quarter_hours("1.0"), "INITIAL_CONDITION_FILE restart.h5\n");
    std::filesystem::copy_file(whole().file("restart.h5"), t.file("restart.h5"));
    for (const ResultFile& r : kResults) {
      const bool lacks = std::find(from_cut.begin(), from_cut.end(), r.file) != from_cut.end();
      std::filesystem::copy_file((lacks ? cut() : whole()).file(r.file), t.file(r.file));
    }
    return control;
  }

 private:
  static inline std::unique_ptr<TempDir> whole_, short_;
};

// A continuation read the time of its last records from the water-level file alone: after a stop
// between the water level's record of 1 h and the current's, it wrote nothing up to 1 h and ended
// with status 0, the current a record short; the other way round it wrote the current's record
// twice. Each file now takes the records it lacks, as the run that never stopped wrote them.
TEST_F(SplitOutputTime, AContinuationWritesEveryRecordItsFilesLackAndNoneTheyHold) {
  const std::vector<std::vector<std::string>> lacking = {
      {"channel_vel.h5"}, {"channel_wse.h5"}, {"channel_wse.h5", "channel_vel.h5"}};
  for (const auto& lacks : lacking) {
    SCOPED_TRACE(lacks.front() + (lacks.size() > 1 ? " and more" : ""));
    TempDir t;
    const testing::ProgramRun r = run_program(t, continuation(t, lacks));
    ASSERT_EQ(r.status, 0) << r.screen;
    for (const ResultFile& f : kResults) {
      const testing::Stored want = testing::read_stored(whole().file(f.file), f.path, f.vector);
      const testing::Stored got = testing::read_stored(t.file(f.file), f.path, f.vector);
      ASSERT_EQ(want.times, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0})) << f.file;
      EXPECT_EQ(got.times, want.times) << f.file;
      EXPECT_EQ(got.rows, want.rows) << f.file;
    }
  }
}

// h5py opening a result file for a look while the run went on stopped the run at its next output
// ("Could not create scalar dataset"): the library's file lock, which the run lock makes
// needless for the program's own files. A reader holding the files open stops nothing now.
TEST_F(SplitOutputTime, AReaderHoldingTheResultFilesOpenNeverStopsTheRun) {
  TempDir t;
  const std::string control = continuation(t, {"channel_wse.h5", "channel_vel.h5"});
  // A reader as h5py opens a file: read-only, with the library's file locking on.
  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  ASSERT_GE(H5Pset_file_locking(fapl, true, false), 0);
  std::vector<hid_t> held;
  for (const ResultFile& f : kResults) {
    held.push_back(H5Fopen(t.file(f.file).c_str(), H5F_ACC_RDONLY, fapl));
    ASSERT_GE(held.back(), 0) << f.file;
  }
  const testing::ProgramRun r = run_program(t, control);
  for (hid_t f : held) H5Fclose(f);
  H5Pclose(fapl);
  ASSERT_EQ(r.status, 0) << r.screen;
  for (const ResultFile& f : kResults)
    EXPECT_EQ(testing::read_stored(t.file(f.file), f.path, f.vector).times,
              testing::read_stored(whole().file(f.file), f.path, f.vector).times)
        << f.file;
}

// A result file that the library cannot open for writing (here cut short) was reported as
// "Could not create vector dataset"; the wave model's as "no model data file", which a user takes
// at its word and deletes. The error now says the file could not be opened, and the library's
// reason.
TEST_F(SplitOutputTime, AResultFileThatCannotBeOpenedIsNamedWithTheLibrarysReason) {
  TempDir t;
  const std::string control = continuation(t, {"channel_vel.h5"});
  const auto size = std::filesystem::file_size(t.file("channel_vel.h5"));
  std::filesystem::resize_file(t.file("channel_vel.h5"), size / 2);
  const testing::ProgramRun r = run_program(t, control);
  EXPECT_EQ(r.status, 1) << r.screen;
  for (const std::string& text :
       {std::string("ERROR: Could not open the result file: ") + t.file("channel_vel.h5"),
        std::string("The file is there but could not be opened for writing"),
        std::string("The library's reason: ")})
    EXPECT_NE(r.screen.find(text), std::string::npos) << text << "\n" << r.screen;
  EXPECT_EQ(r.screen.find("no model data file"), std::string::npos) << r.screen;
}

// A hot-start file at 0.5 h whose times could not be read (text, or -999) started the run from
// 0 h, or, with the results of a longer run in the folder, at their last time (1 h), running
// nothing, status 0 either way: the null time overrode INITIAL_CONDITION_TIME. The card's time now
// holds; with neither the run stops naming the file; a card that disagrees with the file's
// readable time is named in a warning that says which time the run takes.
TEST_F(SplitOutputTime, AnInitialConditionTimeThatCannotBeReadNeverBecomesTheStart) {
  const struct {
    const char* what;
    bool text;      // the times stored as text
    double stored;  // else the value stored (NaN: left as written, 0.5 h)
    const char* card;
    int status;
    std::vector<std::string> expected;
  } cases[] = {
      {"times as text, card 0.5 h",
       true,
       0.0,
       "INITIAL_CONDITION_TIME 0.5\n",
       0,
       {"WARNING: The initial condition file gives no readable time:",
        "The run starts at the time of INITIAL_CONDITION_TIME: 0.5 hrs",
        "Hot Start Time:        0.500 hours"}},
      {"times -999, card 0.5 h",
       false,
       -999.0,
       "INITIAL_CONDITION_TIME 0.5\n",
       0,
       {"Hot Start Time:        0.500 hours"}},
      // A time before the start is a time given: it counted as none.
      {"times -999, card -0.25 h",
       false,
       -999.0,
       "INITIAL_CONDITION_TIME -0.25\n",
       0,
       {"The run starts at the time of INITIAL_CONDITION_TIME: -0.25 hrs",
        "Hot Start Time:       -0.250 hours"}},
      {"times -999, no card",
       false,
       -999.0,
       "",
       1,
       {"ERROR: The initial condition file gives no readable time:", "restart.h5",
        "Give the start time with the card INITIAL_CONDITION_TIME"}},
      {"readable times, card 0.25 h",
       false,
       std::nan(""),
       "INITIAL_CONDITION_TIME 0.25\n",
       0,
       {"WARNING: The initial condition's time differs from INITIAL_CONDITION_TIME",
        "Card: 0.25 hrs, file: 0.5 hrs", "The run starts at the file's time: 0.5 hrs",
        "Hot Start Time:        0.500 hours"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    // The results of the whole run stay in the folder (their last time 1 h).
    const std::string control = continuation(t, {});
    t.write(control, testing::replaced(testing::read_file(t.file(control)), "END_PARAMETERS",
                                       std::string(c.card) + "END_PARAMETERS"));
    for (const char* name : {"Water_Elevation", "Water_Pressure", "Current_Velocity"}) {
      const std::string group = std::string("Datasets/") + name;
      if (c.text)
        testing::unreadable_times(t.file("restart.h5"), group);
      else if (!std::isnan(c.stored))
        testing::set_all(t.file("restart.h5"), group + "/Times", c.stored);
    }
    const testing::ProgramRun r = run_program(t, control);
    EXPECT_EQ(r.status, c.status) << r.screen;
    for (const std::string& e : c.expected)
      EXPECT_NE(r.screen.find(e), std::string::npos) << e << "\n" << r.screen;
  }
}

// Results every 0.083333333 h (not exact in binary) on 300 s steps: the output check moved the
// clock back to the listed time, a hair short of the step, so the run took a step past its end
// and wrote each hot-start file twice (at the step that reached its time and at the next); its
// continuation wrote its last record twice. Duration and hot-start interval not exact in binary
// either: each is reached by the step that comes within a small part of a step of it.
TEST(OutputTimes, TimesNotExactInBinaryAreReachedOnceByTheirStep) {
  TempDir t;
  const Renames edits = {
      {"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 1.0833333334 hrs"},
      {"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 1 0.0 2.0 0.083333333"}};
  const std::string control = copy_example(
      t, "channel", edits, "HOT_START_FILE restart.h5\nHOT_START_INTERVAL 0.333333333\n");
  const testing::ProgramRun r = run_program(t, control);
  ASSERT_EQ(r.status, 0) << r.screen;
  // Thirteen steps of 300 s: records at the start and after each step, the last at 65 minutes.
  const testing::Stored wse = testing::read_stored(t.file("channel_wse.h5"), kResults[0].path);
  ASSERT_EQ(wse.times.size(), 14u);
  EXPECT_NEAR(wse.times.back(), 13 * 0.083333333, 1e-9);
  EXPECT_EQ(r.screen.find("ntime=      14,"), std::string::npos);
  std::vector<std::string> hot;
  for (size_t at = r.screen.find("Writing Hotstart File at:"); at != std::string::npos;
       at = r.screen.find("Writing Hotstart File at:", at + 1))
    hot.push_back(r.screen.substr(at, r.screen.find('\n', at) - at));
  ASSERT_EQ(hot.size(), 3u) << r.screen;
  EXPECT_NE(hot[0].find("0.3333 hrs"), std::string::npos) << hot[0];
  EXPECT_NE(hot[1].find("0.6667 hrs"), std::string::npos) << hot[1];
  EXPECT_NE(hot[2].find("1.0000 hrs"), std::string::npos) << hot[2];
  // The continuation from the last hot-start file, into the same files, ends at the same step and
  // writes no record they hold.
  std::filesystem::rename(t.file("restart.h5"), t.file("from.h5"));
  const std::string again = copy_example(t, "channel", edits, "INITIAL_CONDITION_FILE from.h5\n");
  const testing::ProgramRun r2 = run_program(t, again);
  ASSERT_EQ(r2.status, 0) << r2.screen;
  // One step, counted on from the first run's twelve.
  EXPECT_NE(r2.screen.find("ntime=      13,"), std::string::npos);
  EXPECT_EQ(r2.screen.find("ntime=      14,"), std::string::npos) << r2.screen;
  for (const ResultFile& f : kResults)
    EXPECT_EQ(testing::read_stored(t.file(f.file), f.path, f.vector).times, wse.times) << f.file;
}

// An OUTPUT_PATH folder that cannot be written was taken: the run computed, then stopped at its
// first output with "Could not create scalar dataset", naming neither the card nor the cause.
TEST(OutputNames, AnOutputFolderThatCannotBeWrittenIsRefusedAtSetUp) {
  const std::string folder = "/sys/";
  {
    // Where this machine lets anything be made there, the case shows nothing.
    const std::string probe = folder + "kav_test_probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      GTEST_SKIP() << folder << " can be written here";
    }
  }
  TempDir t;
  const std::string control = copy_example(
      t, "channel", {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"}},
      "OUTPUT_PATH " + folder + "\n");
  testing::expect_clear_stop(
      t, control,
      {"ERROR: Invalid Card Specification:", "OUTPUT_PATH " + folder,
       "OUTPUT_PATH names a folder the run cannot write into: \"" + folder + "\" (", "Line 31 of"});
}

// A screen sent to a file on a full disk was taken for a closed pipe ("its pipe was closed"), and
// when the diagnostic file then filled too, its ERROR went to the gone screen: status 1 and no
// word anywhere. The diagnostic file now says the screen could not be written and why, and an
// ERROR that neither can take goes to the error output.
TEST(ClosedScreen, AScreenOnAFullDiskIsToldFromAClosedPipe) {
  const auto full_disk = testing::Screen::full;
  const Renames no_results = {
      {"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"},
      {"WSE_OUT_TIMES_LIST          1", "! no water level"},
      {"VEL_OUT_TIMES_LIST          1", "! no current"}};
  const std::string full = "The screen could not be written (" + std::string(std::strerror(ENOSPC));
  {
    TempDir t;
    const testing::ProgramRun r =
        testing::run_program_limited(t, copy_example(t, "channel", no_results), 0, full_disk);
    EXPECT_EQ(r.status, 0) << r.screen;
    const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
    EXPECT_NE(diag.find(full), std::string::npos) << diag;
    EXPECT_EQ(diag.find("pipe was closed"), std::string::npos);
  }
  {
    TempDir t;
    const testing::ProgramRun r =
        testing::run_program_limited(t, copy_example(t, "channel", no_results), 8192, full_disk);
    EXPECT_EQ(r.status, 1) << r.screen;
    for (const std::string& e :
         {std::string("ERROR: Could not write the diagnostic file: "), std::string("KAV_DIAG.txt"),
          std::string(std::strerror(EFBIG)), full})
      EXPECT_NE(r.screen.find(e), std::string::npos) << e << "\n" << r.screen;
  }
}

}  // namespace
}  // namespace kav
