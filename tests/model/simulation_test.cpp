// The simulation object and the top of the run: what owns what, and how a broken internal check
// reaches the user.
#include "run/simulation.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "core/fatal_error.h"
#include "run/run_setup.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

// A copy of a model would share nothing with the original and double its memory; neither the
// flow model nor the simulation can be copied.
static_assert(!std::is_copy_constructible_v<FlowModel>);
static_assert(!std::is_copy_assignable_v<FlowModel>);
static_assert(!std::is_copy_constructible_v<Simulation>);

TEST(RunGuard, BrokenInternalCheckReachesTheDiagnosticFile) {
  testing::TempDir t;
  testing::CapturedDiag cd({}, t.file("KAV_DIAG.txt"));
  const int cells = 3;
  EXPECT_THROW(run_guarded(cd.diag, [&] { KAV_CHECK(cells == 4, "cell count of the test grid"); }),
               FatalError);
  const std::string file = testing::read_file(t.file("KAV_DIAG.txt"));
  for (const std::string& text : {file, cd.screen()}) {
    EXPECT_NE(text.find("ERROR: Internal check failed: cell count of the test grid: cells == 4 ("),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("simulation_test.cpp:"), std::string::npos) << text;
  }
  EXPECT_NE(cd.screen().find("  Press any key to continue."), std::string::npos);

  // Without a message the condition alone is named; a check that holds does nothing.
  EXPECT_NO_THROW(run_guarded(cd.diag, [&] { KAV_CHECK(cells == 3); }));
  try {
    KAV_CHECK(cells > 5);
    FAIL() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Internal check failed: cells > 5 (", 0), 0u) << e.what();
  }
}

// The wave model alone runs without a flow model: the run stops at the wave model (not part of
// this version) after the start message, and the flow model is left untouched.
TEST(RunModes, WaveModelAloneBorrowsNoFlowModel) {
  testing::TempDir t;
  const std::string sim_file = t.write("w.sim", "placeholder\n");
  Simulation sim;
  testing::CapturedDiag cd;
  sim.diag.out = &cd.out;
  sim.diag.in = &cd.in;
  EXPECT_THROW(kav_run(sim, {sim_file}), FatalError);
  EXPECT_EQ(sim.run.run_mode, 1);
  EXPECT_NE(cd.screen().find("START OF SIMULATION"), std::string::npos);
  EXPECT_NE(cd.screen().find("ERROR: "), std::string::npos);  // its input files are missing
  EXPECT_EQ(sim.flow_model.clock.nstep, 0);
  EXPECT_EQ(sim.flow_model.grid.ncells, 0);
  EXPECT_EQ(sim.flow_model.clock.cpu_start, RunClock{}.cpu_start);
}

}  // namespace
}  // namespace kav
