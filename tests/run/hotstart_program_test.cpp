// The program continued from its hot-start file into the same output folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "flow/flow_case.h"
#include "kora/kora.h"
#include "output/output.h"
#include "run/mound_basin.h"
#include "support/captured_diag.h"
#include "support/stored_dataset.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

using Results = testing::Stored;

Results read_results(const std::string& file, const std::string& path, bool vector = false) {
  return testing::read_stored(file, path, vector);
}

int run(const testing::TempDir& t) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The mound of water as an initial condition at time 0, for both runs alike.
void prepare(const testing::TempDir& t) {
  test::write_mound_basin(t);
}

std::string cards(const std::string& ic, double hours, const std::string& extra = {}) {
  return "GRID_FILE case.cart\n" + basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n") +
         "INITIAL_CONDITION_FILE " + ic + "\nSIMULATION_DURATION " + std::to_string(hours) +
         " hrs\nTIME_LIST_1 1 0.0 0.2 0.02\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
         "HYDRO_OUTPUT_INTERVAL 0.02 hrs\nSAVE_POINT Middle 0 525.0 275.0 HYDRO\n"
         "ELEV_OBS_CELLS_BEGIN\n107\n250\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 36.0\n" +
         extra + "END_PARAMETERS\n";
}

TEST(HotstartProgram, ARestartIntoTheSameFolderContinuesTheResults) {
  testing::TempDir whole, halves;
  prepare(whole);
  prepare(halves);
  whole.write("case.kvcards", cards("mound.h5", 0.2));
  ASSERT_EQ(run(whole), 0) << testing::read_file(whole.file("screen.txt"));
  halves.write("case.kvcards", cards("mound.h5", 0.1, "HOT_START_TIME 0.1 hrs\n"));
  ASSERT_EQ(run(halves), 0) << testing::read_file(halves.file("screen.txt"));
  halves.write("case.kvcards", cards("Hot_Start.h5", 0.2));
  ASSERT_EQ(run(halves), 0) << testing::read_file(halves.file("screen.txt"));

  for (const auto& [path, vector] : {std::pair{"Simulation/Water_Elevation", false},
                                     std::pair{"Simulation/Current_Velocity", true}}) {
    SCOPED_TRACE(path);
    const Results a = read_results(whole.file("case_sol.h5"), path, vector);
    const Results b = read_results(halves.file("case_sol.h5"), path, vector);
    ASSERT_EQ(a.times.size(), 11u) << testing::read_file(whole.file("screen.txt"));
    EXPECT_EQ(b.times, a.times);
    for (size_t k = 1; k < b.times.size(); ++k) EXPECT_GT(b.times[k], b.times[k - 1]);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t k = 0; k < a.rows.size(); ++k)
      EXPECT_EQ(std::memcmp(a.rows[k].data(), b.rows[k].data(), a.rows[k].size() * sizeof(double)),
                0)
          << "record " << k << " at " << a.times[k] << " h";
  }
  // The observation cells' records: those of the whole run, each once, the restart's header
  // between them.
  for (const char* name : {"case_eta.txt", "case_u.txt", "case_v.txt"}) {
    auto records = [name](const testing::TempDir& t) {
      std::istringstream in(testing::read_file(t.file(name)));
      std::vector<std::string> r;
      for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '%') r.push_back(line);
      return r;
    };
    const std::vector<std::string> w = records(whole);
    EXPECT_EQ(w.size(), 21u) << name;  // every 36 s over 0.2 h, time 0 included
    EXPECT_EQ(records(halves), w) << name;
  }
  // The save point's records: the same lines, none twice.
  auto records = [](const std::string& file) {
    std::string text = testing::read_file(file);
    const size_t at = text.find("CREATION_DATE");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    return text;
  };
  const std::string sp = records(whole.file("case_eta.sp"));
  EXPECT_NE(sp.find("  1.0000E-01 "), std::string::npos) << sp;
  EXPECT_EQ(sp.find("  1.0000E-01 "), sp.rfind("  1.0000E-01 ")) << sp;
  EXPECT_EQ(records(halves.file("case_eta.sp")), sp);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The diagnostic file of each half warns of the listed times its own steps pass without writing
// and of those after its end, never of the times the earlier half wrote.
TEST(HotstartProgram, ARestartWarnsOnlyOfTimesItPassesOrNeverReaches) {
  testing::TempDir t;
  prepare(t);
  // Steps of 6 s: 0.1508 h lies more than a third of a step from both steps around it.
  const std::string eddy = "TIME_SERIES_2 4 0.05 0.1508 0.25 0.3\nEDDY_OUT_TIMES_LIST 2\n";
  t.write("case.kvcards", cards("mound.h5", 0.1, "HOT_START_TIME 0.1 hrs\n" + eddy));
  ASSERT_EQ(run(t), 0) << testing::read_file(t.file("screen.txt"));
  const std::string first = testing::read_file(t.file("KAV_DIAG.txt"));
  EXPECT_EQ(count_of(first, "Output time passed without output"), 0) << first;
  EXPECT_EQ(count_of(first, "WARNING: Output times after the end of the run"), 3) << first;
  EXPECT_NE(first.find("group WSE\n  5 times, from 0.1200 to 0.2000 hrs, not reached; the run "
                       "ended at 0.1000 hrs\n"),
            std::string::npos)
      << first;

  t.write("case.kvcards", cards("Hot_Start.h5", 0.2, eddy));
  ASSERT_EQ(run(t), 0) << testing::read_file(t.file("screen.txt"));
  const std::string second = testing::read_file(t.file("KAV_DIAG.txt"));
  EXPECT_NE(second.find("Hot Start Time:        0.100 hours"), std::string::npos) << second;
  // The one time the restart's steps pass, and the eddy viscosity's two times after its end.
  EXPECT_EQ(count_of(second, "WARNING: Output time"), 2) << second;
  EXPECT_EQ(count_of(second,
                     "WARNING: Output time passed without output: group EDDY\n"
                     "  Time: 0.1508 hrs, passed at 0.1517 hrs\n"),
            1)
      << second;
  EXPECT_EQ(count_of(second,
                     "WARNING: Output times after the end of the run: group EDDY\n"
                     "  2 times, from 0.2500 to 0.3000 hrs, not reached; the run ended "
                     "at 0.2000 hrs\n"),
            1)
      << second;
}

// A hot start written before the earlier run's last output: the continuation passes the times that
// run wrote after its hot start without a warning and writes each time once.
TEST(HotstartProgram, ARestartFromBeforeTheLastOutputMissesNothing) {
  testing::TempDir t;
  prepare(t);
  t.write("case.kvcards", cards("mound.h5", 0.2, "HOT_START_TIME 0.1 hrs\n"));
  ASSERT_EQ(run(t), 0) << testing::read_file(t.file("screen.txt"));
  t.write("case.kvcards", cards("Hot_Start.h5", 0.3, "TIME_LIST_1 1 0.0 0.3 0.02\n"));
  ASSERT_EQ(run(t), 0) << testing::read_file(t.file("screen.txt"));
  const std::string second = testing::read_file(t.file("KAV_DIAG.txt"));
  EXPECT_NE(second.find("Hot Start Time:        0.100 hours\n   Last Output Time:      0.200 hours"),
            std::string::npos)
      << second;
  EXPECT_EQ(count_of(second, "WARNING: Output time"), 0) << second;
  const Results r = read_results(t.file("case_sol.h5"), "Simulation/Water_Elevation");
  ASSERT_EQ(r.times.size(), 16u);
  for (size_t k = 0; k < r.times.size(); ++k) EXPECT_NEAR(r.times[k], 0.02 * k, 1e-6) << k;
}

// A run killed at any moment while it rewrites its hot-start file every step leaves no file or a
// whole one: every dataset, one time each.
TEST(HotstartProgram, AKilledRunLeavesNoFileOrAWholeOne) {
  testing::TempDir t;
  prepare(t);
  t.write("case.kvcards", cards("mound.h5", 2.0, "HOT_START_INTERVAL 0.0016666666666666668\n"));
  const std::vector<std::string> names = {"Water_Pressure",
                                          "Water_Elevation",
                                          "Current_Velocity",
                                          "Wet",
                                          "Total_Depth",
                                          "Hdry",
                                          "Flux1",
                                          "Flux2",
                                          "Flux3",
                                          "Flux4"};
  int whole_files = 0;
  for (int k = 0; k < 8; ++k) {
    // The last run is a short one left to end by itself (the time limit only guards against a
    // hang), so that at least one file is written however loaded the machine is.
    if (k == 7)
      t.write("case.kvcards",
              cards("mound.h5", 0.02, "HOT_START_INTERVAL 0.0016666666666666668\n"));
    // A run killed while writing its results can leave them unreadable, and a run that continues
    // from an initial condition into such results rightly stops at set-up: each run here starts
    // without the results of the one before, which this test does not look at.
    for (const auto& e : std::filesystem::directory_iterator(t.path()))
      if (e.path().filename().string().rfind("case_", 0) == 0 && e.path().extension() == ".h5")
        std::filesystem::remove(e.path());
    const double seconds = k < 7 ? 0.15 + 0.11 * k : 120.0;
    const std::string cmd = "timeout -s KILL " + std::to_string(seconds) + " " +
                            std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                            " < /dev/null > /dev/null 2>&1";
    std::system(cmd.c_str());
    const std::string file = t.file("Hot_Start.h5");
    if (!std::filesystem::exists(file)) continue;
    ++whole_files;
    double time = -1.0;
    for (const std::string& n : names) {
      const Results r = read_results(file, "Datasets/" + n);
      ASSERT_EQ(r.times.size(), 1u) << n << " after kill " << k;
      if (time < 0.0) time = r.times[0];
      EXPECT_EQ(r.times[0], time) << n;
    }
    std::filesystem::remove(file);
  }
  EXPECT_GT(whole_files, 0);
}

}  // namespace
}  // namespace kav
