// A run stopped by a signal says so: it finishes the step it is in, writes on the screen and in
// the diagnostic file that it was stopped, by which signal, at what simulated time, up to which
// time its result files hold records and which files it wrote, and ends with the signal's own
// status. It ended in the middle of a step's lines without a word before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run/basin_hot_start.h"
#include "support/program_case.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

// The channel, long enough that the signals always find it running, with records every hour and
// a save point every half hour. `send` (a shell command, the run's process id in $pid) is done
// once the run has written a record past its first; the shell keeps the run's status in rc.txt.
// A job started by a shell without job control inherits SIGINT ignored, so SIGTERM and SIGHUP
// stand for it.
std::string stop_channel(const TempDir& t, const std::string& send) {
  const std::string control = testing::copy_example(
      t, "channel",
      {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 2000 hrs"},
       {"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 1 0.0 2000 1.0"}},
      "SAVE_POINT Middle 0 403050.0 3300250.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 0.5 hrs\n");
  // No core file of a SIGXCPU.
  const std::string cmd =
      "cd " + t.dir() + " && { ulimit -c 0; " + std::string(KAV2D_PATH) + " " + t.file(control) +
      " < /dev/null > screen.txt 2>&1 & pid=$!; for i in $(seq 30000); do "
      "grep -q 'WRITING GLOBAL OUTPUT -  2 hrs' KAV_DIAG.txt 2>/dev/null && break; sleep 0.01; "
      "done; " + send + "; wait $pid; echo $? > rc.txt; }";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return testing::read_file(t.file("screen.txt"));
}

// The run's lock files left in its folder.
int lock_files(const TempDir& t) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    if (e.path().filename().string().starts_with(".kav2d-")) ++n;
  return n;
}

// The save points' files in the folder, each of which must end with its closing line.
int closed_save_points(const TempDir& t) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.path())) {
    if (e.path().extension() != ".sp") continue;
    ++n;
    const std::string text = testing::read_file(e.path().string());
    EXPECT_TRUE(text.ends_with("SCALAR_TS_END\n") || text.ends_with("VECTOR_TS_END\n"))
        << e.path() << "\n" << text.substr(text.size() - std::min<size_t>(300, text.size()));
  }
  return n;
}

TEST(StopReport, ARunStoppedBySignalSaysWhereItStoppedAndWhatItWrote) {
  TempDir t;
  const std::string screen = stop_channel(t, "kill -TERM $pid");
  EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), 128 + SIGTERM);
  for (const std::string& record : {screen, testing::read_file(t.file("KAV_DIAG.txt"))}) {
    const size_t at = record.find("STOPPED by SIGTERM");
    ASSERT_NE(at, std::string::npos) << record.substr(record.size() - std::min<size_t>(2000, record.size()));
    EXPECT_NE(record.find("hours of simulated time (step ", at), std::string::npos);
    EXPECT_NE(record.find("The result files hold their records up to ", at), std::string::npos);
    // The run writes no hot-start file.
    EXPECT_EQ(record.find("a run continued from a hot-start file", at), std::string::npos);
    const size_t listed = record.find("Result files written:", at);
    ASSERT_NE(listed, std::string::npos) << record.substr(at);
    for (const char* f : {"channel_wse.h5\n", "channel_vel.h5\n", "KAV_DIAG.txt\n",
                          "channel_eta.sp\n"})
      EXPECT_NE(record.find(f, listed), std::string::npos) << f << "\n" << record.substr(at);
    EXPECT_EQ(record.find("END OF SIMULATION"), std::string::npos);
  }
  EXPECT_NE(screen.find("Stop asked: the run stops at the end of this step"), std::string::npos);
  // The time it names is a step's end: the records up to it are in the file.
  const size_t at = screen.find("The result files hold their records up to ");
  const double last = std::stod(screen.substr(at + std::string("The result files hold their records up to ").size()));
  EXPECT_GE(last, 2.0);
  EXPECT_EQ(last, std::floor(last));
  // Every file the run wrote is whole: the save points' files take their closing line.
  EXPECT_GT(closed_save_points(t), 0);
  EXPECT_EQ(lock_files(t), 0);
}

// The kernel sends SIGXCPU again every second of processor time past the soft limit: a repeat is
// the same stop, which ends the step and reports; it ended the run at once without a word. A
// second signal of another kind stops the run at once, and its lock file goes with it (it was
// left behind).
TEST(StopReport, ARepeatedSIGXCPUIsOneStopAndASecondSignalLeavesNoLockFile) {
  {
    TempDir t;
    const std::string screen = stop_channel(t, "kill -XCPU $pid; kill -XCPU $pid");
    EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), 128 + SIGXCPU);
    EXPECT_NE(screen.find("STOPPED by SIGXCPU"), std::string::npos) << screen.substr(screen.size() - std::min<size_t>(2000, screen.size()));
    EXPECT_EQ(lock_files(t), 0);
  }
  {
    TempDir t;
    stop_channel(t, "kill -TERM $pid; kill -HUP $pid");
    const int status = std::stoi(testing::read_file(t.file("rc.txt")));
    EXPECT_TRUE(status == 128 + SIGHUP || status == 128 + SIGTERM) << status;
    EXPECT_EQ(lock_files(t), 0);
  }
}

// A fatal error in the time loop (a result file that the limit on the size of files leaves no
// room) waits at its prompt for a line from the console. A stop there ends the run at once, as
// the signal would: no step follows to stop at. It was swallowed with the note of a stop at the
// end of the step, and the run waited on.
TEST(StopReport, AStopAtAFatalErrorsPromptEndsTheRunAtOnce) {
  TempDir t;
  const std::string control = testing::copy_example(
      t, "channel",
      {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 2000 hrs"},
       {"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 1 0.0 2000 0.0833333333333"}});
  // The console is a FIFO the shell holds open: the prompt waits until the run is stopped (or,
  // should it go on waiting, until the shell lets go of it).
  const std::string cmd =
      "cd " + t.dir() + " && mkfifo console && { sh -c \"trap '' XFSZ; ulimit -f 100; exec " +
      std::string(KAV2D_PATH) + " " + t.file(control) +
      "\" < console > screen.txt 2>&1 & pid=$!; exec 3> console; for i in $(seq 30000); do "
      "grep -q 'Press any key' screen.txt && break; sleep 0.01; done; kill -TERM $pid; "
      "for i in $(seq 3000); do kill -0 $pid 2>/dev/null || break; sleep 0.01; done; "
      "kill -0 $pid 2>/dev/null && echo waited > waited.txt; exec 3>&-; wait $pid; "
      "echo $? > rc.txt; }";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string screen = testing::read_file(t.file("screen.txt"));
  const size_t prompt = screen.find("Press any key");
  ASSERT_NE(prompt, std::string::npos) << screen;
  EXPECT_NE(screen.rfind("ERROR: Could not write", prompt), std::string::npos) << screen;
  EXPECT_NE(screen.rfind("WRITING GLOBAL OUTPUT - ", prompt), std::string::npos);
  EXPECT_EQ(screen.find("Stop asked", prompt), std::string::npos) << screen.substr(prompt);
  EXPECT_FALSE(std::filesystem::exists(t.file("waited.txt")));
  EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), 128 + SIGTERM);
  EXPECT_EQ(lock_files(t), 0);
}

// In a steered run the first signal waits for the wave model's cycle under way, which may be
// long: the note says so when the signal is taken.
TEST(StopReport, ASteeredRunSaysTheStopWaitsForTheWaveModel) {
  TempDir t;
  const std::string control = testing::copy_example(t, "coupled", {});
  const std::string cmd =
      "cd " + t.dir() + " && { " + std::string(KAV2D_PATH) + " " + t.file(control) +
      " < /dev/null > screen.txt 2>&1 & pid=$!; for i in $(seq 30000); do "
      "grep -q 'START OF SIMULATION' KAV_DIAG.txt 2>/dev/null && break; sleep 0.01; done; "
      "kill -TERM $pid; wait $pid; echo $? > rc.txt; }";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string screen = testing::read_file(t.file("screen.txt"));
  EXPECT_NE(screen.find("Stop asked: the run stops at the end of this step, once the wave model "
                        "has ended the cycle it is in"),
            std::string::npos)
      << screen.substr(screen.size() - std::min<size_t>(2000, screen.size()));
  EXPECT_NE(screen.find("STOPPED by SIGTERM"), std::string::npos);
  EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), 128 + SIGTERM);
}

// Signals while an output time's writes are held. The Tecplot snapshot is written under a
// temporary name and renamed over "<case>_tecplot.dat"; with the test's library loaded
// (hold_rename.cpp), a FIFO "<case>_tecplot.dat.hold" holds the run in that rename (inside the
// hold) until the test reads it. A first signal while the first output time is written (before the first
// step) ended the run with no report; a second signal while a later one is held waited for the
// end of the step and its report, though it stops the run at once.
TEST(StopReport, SignalsWhileAnOutputTimeIsHeld) {
  // The shell commands that wait until the run (its process id in $pid) is held in the FIFO's
  // open (the preloaded rename has made its mark; a sample of the process's system call could
  // catch the open of another file), and that let it go.
  const std::string held =
      "for i in $(seq 30000); do [ -e channel_tecplot.dat.held ] && break; sleep 0.01; done";
  // The run, once it has opened the FIFO, removes it: no later rename waits on it. (Taken away
  // by the test, it could go between the mark and the run's open, which then never came.)
  const std::string let_go = "cat channel_tecplot.dat.hold > /dev/null";
  struct Case {
    const char* what;
    const char* before;  // done before the run starts
    std::string during;  // done once the run is under way (its process id in $pid)
    int status;
    bool reported;
  };
  const Case cases[] = {
      {"a first signal while the first output time is written", "mkfifo channel_tecplot.dat.hold",
       held + "; kill -TERM $pid; " + let_go, 128 + SIGTERM, true},
      {"a second signal while a later output time is written", "",
       "for i in $(seq 30000); do grep -q 'WRITING GLOBAL OUTPUT -  2 hrs' KAV_DIAG.txt "
       "2>/dev/null && break; sleep 0.01; done; "
       "until mkfifo channel_tecplot.dat.hold 2>/dev/null; do sleep 0.01; done; " + held +
           "; kill -TERM $pid; kill -HUP $pid; " + let_go,
       128 + SIGHUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string control = testing::copy_example(
        t, "channel", {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 2000 hrs"}},
        "GLOBAL_TECPLOT_FILES ON\n");
    const std::string cmd = "cd " + t.dir() + " && { " + c.before + (*c.before ? "; " : "") +
                            "LD_PRELOAD=" + std::string(KAV_TEST_HOLD_RENAME) + " " +
                            std::string(KAV2D_PATH) + " " + t.file(control) +
                            " < /dev/null > screen.txt 2>&1 & pid=$!; " + c.during +
                            "; wait $pid; echo $? > rc.txt; }";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string screen = testing::read_file(t.file("screen.txt"));
    const std::string tail = screen.substr(screen.size() - std::min<size_t>(1500, screen.size()));
    EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), c.status) << tail;
    EXPECT_EQ(screen.find("STOPPED by") != std::string::npos, c.reported) << tail;
    if (c.reported) {
      EXPECT_NE(screen.find("(step 0), before its first step."), std::string::npos) << tail;
    }
    EXPECT_EQ(lock_files(t), 0);
  }
}

// Signals at the edges of the time loop, each sent while the run waits at a point that
// KAV_TEST_PAUSE names (src/core/held_stops.h): before a continuation's trim of its text files,
// and between the save points' closing lines (at the run's end, or in a stop's report). The basin's
// first hour is continued from its hot-start file. A first signal before the trim ended the run
// at once with no report, and one as the last step's files were closed ended it with the signal's
// status, no end summary and no list of the files written, though every step was done; a second
// one while the closing lines were written left save-point files unclosed.
TEST(StopReport, SignalsAtTheEdgesOfTheTimeLoop) {
  struct Case {
    const char* what;
    double hours;  // the continuation's end
    const char* pauses;
    // Shell commands run once the run waits at a point: the signals, then the point let go.
    std::vector<std::pair<const char*, std::string>> at;
    int status;
    const char* stopped;  // the report's line, or nullptr for the run's normal end
  };
  // The second of two signals at one point waits until the run has noted the first.
  const std::string noted =
      "for i in $(seq 6000); do grep -q 'Stop asked' screen.txt && break; sleep 0.01; done";
  const Case cases[] = {
      {"a first signal before the trim", 2.0, "text_trim", {{"text_trim", "kill -TERM $pid"}},
       128 + SIGTERM, "STOPPED by SIGTERM (a request to end, such as a batch system's) at 1.0000 "
                      "hours of simulated time (step 60), before its first step."},
      {"a second signal while the report closes the save points", 2.0,
       "text_trim,save_point_close",
       {{"text_trim", "kill -TERM $pid"}, {"save_point_close", "kill -HUP $pid"}}, 128 + SIGHUP,
       nullptr},
      {"a first signal as the last step's save points are closed", 1.05, "save_point_close",
       {{"save_point_close", "kill -TERM $pid"}}, 0, nullptr},
      {"a second signal there", 1.05, "save_point_close",
       {{"save_point_close", "kill -TERM $pid; " + noted + "; kill -HUP $pid"}}, 128 + SIGHUP,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    ASSERT_NO_FATAL_FAILURE(testing::basin_first_hour(t));
    const std::string control = testing::basin_continued(t, c.hours);
    std::string during;
    for (const auto& [point, send] : c.at)
      during += "for i in $(seq 6000); do [ -e " + std::string(point) +
                ".paused ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.01; done; " + send +
                "; rm -f " + point + ".paused; ";
    const std::string cmd = "cd " + t.dir() + " && { KAV_TEST_PAUSE=" + c.pauses + " " +
                            std::string(KAV2D_PATH) + " " + t.file(control) +
                            " < /dev/null > screen.txt 2>&1 & pid=$!; " + during +
                            "wait $pid; echo $? > rc.txt; }";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string screen = testing::read_file(t.file("screen.txt"));
    const std::string tail = screen.substr(screen.size() - std::min<size_t>(2500, screen.size()));
    EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), c.status) << tail;
    if (c.stopped != nullptr) {
      const size_t at = screen.find(c.stopped);
      EXPECT_NE(at, std::string::npos) << tail;
      EXPECT_NE(screen.find("case_eta.txt\n", at), std::string::npos) << tail;
    }
    if (c.status == 0) {
      // Every step was done: the normal end, which says that the stop came after the last step.
      EXPECT_EQ(screen.find("STOPPED"), std::string::npos) << tail;
      const size_t end = screen.find("END OF SIMULATION");
      EXPECT_NE(end, std::string::npos) << tail;
      EXPECT_NE(screen.find("case_wse.h5\n", end), std::string::npos) << tail;
      EXPECT_NE(screen.find("A stop asked by SIGTERM", end), std::string::npos) << tail;
      EXPECT_NE(testing::read_file(t.file("KAV_DIAG.txt")).find("END OF SIMULATION"),
                std::string::npos);
    }
    // Every save point's file holds its closing line.
    EXPECT_GT(closed_save_points(t), 1);
    EXPECT_EQ(lock_files(t), 0);
  }
}

}  // namespace
}  // namespace kav
