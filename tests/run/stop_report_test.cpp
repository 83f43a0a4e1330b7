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

#include "support/program_case.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

TEST(StopReport, ARunStoppedBySignalSaysWhereItStoppedAndWhatItWrote) {
  TempDir t;
  // Long enough that the signal always finds it running; records every hour.
  const std::string control = testing::copy_example(
      t, "channel", {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 2000 hrs"},
                     {"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 1 0.0 2000 1.0"}});
  // SIGTERM once the run has written a record past its first (a job started by a shell without
  // job control inherits SIGINT ignored, so SIGTERM stands for both); the shell keeps the status.
  const std::string cmd =
      "cd " + t.dir() + " && { " + std::string(KAV2D_PATH) + " " + t.file(control) +
      " < /dev/null > screen.txt 2>&1 & pid=$!; for i in $(seq 30000); do "
      "grep -q 'WRITING GLOBAL OUTPUT -  2 hrs' KAV_DIAG.txt 2>/dev/null && break; sleep 0.01; "
      "done; kill -TERM $pid; wait $pid; echo $? > rc.txt; }";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(std::stoi(testing::read_file(t.file("rc.txt"))), 128 + SIGTERM);
  const std::string screen = testing::read_file(t.file("screen.txt"));
  for (const std::string& record : {screen, testing::read_file(t.file("KAV_DIAG.txt"))}) {
    const size_t at = record.find("STOPPED by SIGTERM");
    ASSERT_NE(at, std::string::npos) << record.substr(record.size() - std::min<size_t>(2000, record.size()));
    EXPECT_NE(record.find("hours of simulated time (step ", at), std::string::npos);
    EXPECT_NE(record.find("The result files hold their records up to ", at), std::string::npos);
    const size_t listed = record.find("Result files written:", at);
    ASSERT_NE(listed, std::string::npos) << record.substr(at);
    EXPECT_NE(record.find("channel_wse.h5\n", listed), std::string::npos) << record.substr(at);
    EXPECT_NE(record.find("channel_vel.h5\n", listed), std::string::npos) << record.substr(at);
    EXPECT_EQ(record.find("END OF SIMULATION"), std::string::npos);
  }
  EXPECT_NE(screen.find("Stop asked: the run stops at the end of this step"), std::string::npos);
  // The time it names is a step's end: the records up to it are in the file.
  const size_t at = screen.find("The result files hold their records up to ");
  const double last = std::stod(screen.substr(at + std::string("The result files hold their records up to ").size()));
  EXPECT_GE(last, 2.0);
  EXPECT_EQ(last, std::floor(last));
}

}  // namespace
}  // namespace kav
