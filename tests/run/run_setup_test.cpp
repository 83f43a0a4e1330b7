/*
 * Tests the program's start-up. run_setup reads command-line arguments or console answers and from
 * them sets the run mode, steering interval, flow-to-wave methods and file names, or stops with a
 * message. SetupRun drives run_setup with the diagnostic output and input redirected to string
 * streams and turns a FatalError into a flag. RunSetupTest makes a temporary folder the current
 * directory, with small card and simulation files, so relative names resolve there. The Program
 * tests start the built executable through popen from a temporary folder and check its exit
 * status, screen text and diagnostic file.
 */
#include "run/run_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::read_file;
using testing::TempDir;

// Constructing a SetupRun performs the whole setup. `in` is built from `answers` in the
// initialiser list, so each prompt reads the next line. A FatalError is caught and recorded in
// `fatal`, so failure cases can still inspect `out`.
struct SetupRun {
  Simulation m;
  std::ostringstream out;
  std::istringstream in;
  bool fatal = false;
  SetupRun(const std::vector<std::string>& args, const std::string& answers) : in(answers) {
    // These are pointers to this object's own streams, so `m` must not be used once its SetupRun
    // is gone.
    m.diag.out = &out;
    m.diag.in = &in;
    steer_default(m.run, m.steer);
    try {
      run_setup(m, args);
    } catch (const FatalError&) {
      fatal = true;
    }
  }
};

// Runs in a temporary folder as the current directory, as a user at a console would.
class RunSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(t_.path());
    // run.kvcards sets only a timestep. a.kvcards names a wave simulation file, and d.kvcards a
    // wave height dataset. The empty .sim and .flp files only have to exist.
    t_.write("run.kvcards", "HYDRO_TIMESTEP 600\n");
    t_.write("a.kvcards", "WAVE_SIM_FILE waves/x.sim\n");
    t_.write("d.kvcards", "WAVE_HEIGHT_DATASET g.h5 Wave/Height\n");
    t_.write("x.sim", "");
    t_.write("b.sim", "");
    t_.write("m.flp", "");
  }
  // The old directory is restored here, before the fixture's members, the temporary folder among
  // them, are destroyed.
  void TearDown() override { std::filesystem::current_path(old_); }
  TempDir t_;
  std::filesystem::path old_;
};

// Intervals are in seconds, worked from hours. The argument "2" gives 7200. A console answer of 4
// gives 14400 and 0.5 gives 1800. A wave file with no interval gives 10800. The answer "0" or
// "none" to the wave-file prompt leaves a flow-only run (mode 2) with interval -1.
TEST_F(RunSetupTest, RunModes) {
  struct {
    std::vector<std::string> args;
    std::string answers;
    int mode;
    double interval;
    const char* diag_file;
  } cases[] = {
      {{}, "run.kvcards\n0\n", 2, -1.0, "KAV_DIAG.txt"},
      {{}, "run.kvcards\nnone\n", 2, -1.0, "KAV_DIAG.txt"},
      {{"x.sim"}, "", 1, -1.0, "KAV_DIAG.txt"},
      {{"a.kvcards"}, "", 3, 10800.0, "KAV_DIAG.txt"},
      {{"a.kvcards", "b.sim", "2"}, "", 3, 7200.0, "KAV_DIAG.txt"},
      {{"run.kvcards"}, "", 2, -1.0, "KAV_DIAG.txt"},
      {{"d.kvcards"}, "", 4, -1.0, "KAV_DIAG.txt"},
      {{"run.kvcards", "b.sim"}, "", 3, 10800.0, "KAV_DIAG.txt"},
      {{"run.kvcards", "m.flp"}, "", 2, -1.0, "KAV_DIAG.txt"},
      {{}, "x.sim\nrun.kvcards\n4\n3\n1\n1\n", 3, 14400.0, "KAV_DIAG.txt"},
      {{}, "run.kvcards\nx.sim\n0.5\n9\n-2\n1\n", 3, 1800.0, "KAV_DIAG.txt"},
  };
  // A failing case prints the captured screen; a wrong mode names the case by its answers and
  // first argument.
  for (const auto& c : cases) {
    SetupRun r(c.args, c.answers);
    ASSERT_FALSE(r.fatal) << r.out.str();
    EXPECT_EQ(r.m.run.run_mode, c.mode) << c.answers << (c.args.empty() ? "" : c.args[0]);
    EXPECT_DOUBLE_EQ(r.m.steer.steering_interval, c.interval);
    EXPECT_EQ(r.m.diag.diag_file, c.diag_file);
  }
  // Answers to the method prompts are clamped to their ranges.
  SetupRun r({}, "run.kvcards\nx.sim\n0.5\n9\n-2\n1\n");
  // The last answers 9, -2 and 1 are clamped. The water level method 9 becomes 3, the current
  // method -2 becomes 0, and the bed method 1 stays 1.
  EXPECT_EQ(r.m.steer.flow_to_wave_water_elevation, 3);
  EXPECT_EQ(r.m.steer.flow_to_wave_current_velocity, 0);
  EXPECT_EQ(r.m.steer.flow_to_wave_bed_elevation, 1);
  // The prompt keeps its trailing blank before the newline.
  EXPECT_NE(r.out.str().find(" Type name of KAV-Flow Card File or \n"), std::string::npos);
}

// Methods given on the command line are kept within their ranges as the prompt keeps them, with
// a warning naming the argument and the value.
TEST_F(RunSetupTest, CommandLineMethodsAreClampedWithAWarning) {
  // `warnings` is the expected count of "lies outside 0.." messages. The cases show the ranges:
  // water 0..3, current 0..1 and bed 0..2. For example, 7, 5 and -2 become 3, 1 and 0 with three
  // warnings.
  struct Case {
    std::vector<std::string> methods;
    int water, current, bed;
    int warnings;
  } cases[] = {
      {{"2", "0", "1"}, 2, 0, 1, 0},
      {{"7", "5", "-2"}, 3, 1, 0, 3},
      {{"-1", "1", "3"}, 0, 1, 2, 2},
  };
  for (const Case& c : cases) {
    // The control file, the simulation file and the interval 2 come first, so the methods are
    // arguments 4, 5 and 6.
    std::vector<std::string> args = {"run.kvcards", "b.sim", "2"};
    args.insert(args.end(), c.methods.begin(), c.methods.end());
    SetupRun r(args, "");
    ASSERT_FALSE(r.fatal) << r.out.str();
    EXPECT_EQ(r.m.steer.flow_to_wave_water_elevation, c.water);
    EXPECT_EQ(r.m.steer.flow_to_wave_current_velocity, c.current);
    EXPECT_EQ(r.m.steer.flow_to_wave_bed_elevation, c.bed);
    const std::string s = r.out.str();
    int n = 0;
    // Each find starts one past the last hit, so overlapping searches do not loop and every
    // warning is counted once.
    for (size_t p = s.find("lies outside 0.."); p != std::string::npos;
         p = s.find("lies outside 0..", p + 1))
      ++n;
    EXPECT_EQ(n, c.warnings) << s;
  }
  // A lone method 7 as argument 4 shows the warning's exact wording and the value put in its
  // place.
  SetupRun r({"run.kvcards", "b.sim", "2", "7"}, "");
  EXPECT_NE(r.out.str().find("The flow-to-wave water level method 7 of command-line argument 4 "
                             "lies outside 0..3"),
            std::string::npos)
      << r.out.str();
  EXPECT_NE(r.out.str().find("Method 3 is used"), std::string::npos);
}

// The folder, kept with its trailing slash, and the base name without extension are taken from the
// control file's path. The grid, input and telescoping names are built from them, and the
// diagnostic file goes in the same folder.
TEST_F(RunSetupTest, FileNamesFollowTheControlFile) {
  std::filesystem::create_directory("sub");
  t_.write("sub/bay.kvcards", "");
  SetupRun r({"sub/bay.kvcards"}, "");
  ASSERT_FALSE(r.fatal);
  EXPECT_EQ(r.m.run.flow_path, "sub/");
  EXPECT_EQ(r.m.run.base_name, "bay");
  EXPECT_EQ(r.m.run.control_file, "sub/bay.kvcards");
  EXPECT_EQ(r.m.run.grid_file, "sub/bay_grid.h5");
  EXPECT_EQ(r.m.run.input_file_buf, "sub/bay_mp.h5");
  EXPECT_EQ(r.m.run.telescoping_file, "sub/bay.tel");
  EXPECT_EQ(r.m.diag.diag_file, "sub/KAV_DIAG.txt");

  // The wave simulation file's folder holds the diagnostic file of a wave-only run.
  std::filesystem::create_directory("w");
  t_.write("w/y.sim", "");
  // A simulation file alone gives a wave-only run (mode 1), and its folder holds the diagnostic
  // file.
  SetupRun w({"w/y.sim"}, "");
  EXPECT_EQ(w.m.run.run_mode, 1);
  EXPECT_EQ(w.m.run.base_name, "y");
  EXPECT_EQ(w.m.diag.diag_file, "w/KAV_DIAG.txt");
}

// Every case must end in a FatalError, show its own message and still print the "Press any key"
// line. An empty answer to the interval prompt and the answer 0 fail with different messages.
TEST_F(RunSetupTest, Failures) {
  struct {
    std::vector<std::string> args;
    std::string answers;
    const char* message;
  } cases[] = {
      {{"missing.kvcards"}, "", " ERROR: missing.kvcards does not exist\n"},
      {{"run.KVCARDS"}, "", " File not found: run.KVCARDS\n"},
      {{}, "", " File not found: (no file name given)\n"},
      {{"m.flp"}, "", "No flow control file given"},
      {{"run.kvcards", "b.sim", "two"}, "", "argument 3 is not a number: two"},
      {{"run.kvcards", "b.sim", "2", "x"}, "", "argument 4 is not an integer: x"},
      {{}, "run.kvcards\nnothere.sim\n", " ERROR: nothere.sim does not exist\n"},
      {{}, "x.sim\nrun.kvcards\n\n", "invalid steering interval"},
      {{}, "x.sim\nrun.kvcards\n0\n", "the steering interval must be more than 0 hours"},
      {{"run.kvcards", "b.sim", "0"}, "", "argument 3 must be more than 0 hours: 0"},
      {{"run.kvcards", "b.sim", "-2"}, "", "argument 3 must be more than 0 hours: -2"},
  };
  for (const auto& c : cases) {
    SetupRun r(c.args, c.answers);
    EXPECT_TRUE(r.fatal) << c.message;
    EXPECT_NE(r.out.str().find(c.message), std::string::npos) << r.out.str();
    EXPECT_NE(r.out.str().find("  Press any key to continue.\n"), std::string::npos);
  }
}

// A .flp file stands for the control file of the same base name beside it. It also turns on both
// global output switches.
TEST_F(RunSetupTest, FlowMarkerUsesTheControlFileBesideIt) {
  t_.write("m.kvcards", "");
  SetupRun r({"m.flp"}, "");
  ASSERT_FALSE(r.fatal) << r.out.str();
  EXPECT_EQ(r.m.run.run_mode, 2);
  EXPECT_EQ(r.m.run.control_file, "m.kvcards");
  EXPECT_TRUE(r.m.flow_model.output.global_super_ascii);
  EXPECT_TRUE(r.m.flow_model.output.global_tecplot_files);
}

// Banner record 1 is a blank followed by 58 asterisks. release_flag 2 adds a line warning that the
// build is for testing.
TEST(Banner, VersionLine) {
  RunControl run;
  const auto lines = banner_lines(run);
  EXPECT_EQ(lines[1], " " + std::string(58, '*'));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "           KAV2D, Version  4.10.49 RELEASE"),
            lines.end());
  run.release_flag = 2;
  const auto beta = banner_lines(run);
  EXPECT_NE(std::find(beta.begin(), beta.end(),
                      "          This version is for testing purposes only!    "),
            beta.end());
}

// The program itself: exit status and what a user sees, with standard input closed.
// Runs the program from `dir` (the test's folder: a wave model reads and writes its files in the
// working directory, and two tests' runs must not write one file), or from where the test runs.
std::string run_program(const std::string& args, int& status, const std::string& dir = "") {
  // The command changes into `dir` when one is given, reads standard input from /dev/null so no
  // prompt can wait, and merges standard error into the captured output.
  const std::string cmd = (dir.empty() ? std::string() : "cd " + dir + " && ") +
                          std::string(KAV2D_PATH) + " " + args + " < /dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  // A normal exit gives its exit code; any other ending, such as a signal, is reported as -1.
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// With no folder given, the program runs where the test runs; it stops before writing anything
// there.
TEST(Program, MissingControlFileExitsWithStatusOne) {
  int status = 0;
  const std::string out = run_program("missing.kvcards", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ERROR: missing.kvcards does not exist"), std::string::npos);
  EXPECT_NE(out.find("  Press any key to continue."), std::string::npos);
}

TEST(Program, FlowRunWritesBannerAndDiagnosticFile) {
  TempDir t;
  // A grid of 2 by 1 cells of 10 m, both 2 m deep and active.
  t.write("g.cart",
          "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X_BEGIN\n10\n10\n"
          "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\nGRID_RESOLUTION_Y_END\n"
          "GRID_DEPTHS_BEGIN\n2\n2\nGRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n1\n1\n"
          "GRID_ACTIVITY_END\n");
  const std::string cards =
      t.write("c.kvcards",
              "KAV_VERSION 4.1\nGRID_FILE g.cart\nHYDRO_TIMESTEP 60\nSIMULATION_DURATION 0.1\n"
              "UNKNOWN_CARD 1\n");
  int status = 1;
  const std::string out = run_program(cards, status, t.dir());
  EXPECT_EQ(status, 0) << out;
  // The file's records as written: the banner, the summaries and the start and end blocks keep
  // their trailing blanks; the step's messages lose theirs (its blank first line is empty).
  const auto records = testing::read_records(t.file("KAV_DIAG.txt"));
  const auto banner = banner_lines(RunControl{});
  ASSERT_GT(records.size(), banner.size());
  // The file opens with the banner records exactly. The screen opens with an empty line, then the
  // asterisk line.
  EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + banner.size()), banner);
  EXPECT_EQ(out.substr(0, 1 + banner[1].size() + 1), "\n" + banner[1] + "\n");
  auto has = [&](const std::string& r) {
    return std::find(records.begin(), records.end(), r) != records.end();
  };
  for (const std::string r :
       {" UNKNOWN_CARD not found", "Grid ", "  Depth Dataset:                ",
        "    Dynamic bottom friction:    ON", "  START OF SIMULATION ", "  END OF SIMULATION "}) {
    EXPECT_TRUE(has(r)) << "'" << r << "'";
  }
  // This finds the first record that begins with "ntime=": rfind at position 0 matches only a
  // prefix. It must follow an empty record.
  const auto step = std::find_if(records.begin(), records.end(),
                                 [](const std::string& r) { return r.rfind("ntime=", 0) == 0; });
  ASSERT_NE(step, records.end());
  EXPECT_EQ(*(step - 1), "");
}

// A coupled run whose wave simulation file names no input the wave model finds stops at its
// first wave run, naming the file, before the time loop.
TEST(Program, CoupledRunStopsWhenTheWaveInputIsMissing) {
  TempDir t;
  t.write("g.cart",
          "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X_BEGIN\n10\n10\n"
          "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\nGRID_RESOLUTION_Y_END\n"
          "GRID_DEPTHS_BEGIN\n2\n2\nGRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n1\n1\n"
          "GRID_ACTIVITY_END\n");
  const std::string cards =
      t.write("c.kvcards", "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nSIMULATION_DURATION 0.1\n");
  const std::string sim = t.write("w.sim", "");
  int status = 0;
  // Passing the simulation file as a second argument makes the run coupled. It must stop at the
  // missing wave input before the start block appears.
  const std::string out = run_program(cards + " " + sim, status, t.dir());
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ERROR: Could not find file: dep.in"), std::string::npos) << out;
  EXPECT_EQ(out.find("Waves are not available"), std::string::npos) << out;
  EXPECT_EQ(out.find("START OF SIMULATION"), std::string::npos);
}

// Constant waves win over a wave simulation file: run mode 5, nothing steered, the run goes on.
TEST(Program, ConstantWavesWithAWaveSimulationFileRunWithoutSteering) {
  TempDir t;
  t.write("g.cart",
          "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X_BEGIN\n10\n10\n"
          "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\nGRID_RESOLUTION_Y_END\n"
          "GRID_DEPTHS_BEGIN\n2\n2\nGRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n1\n1\n"
          "GRID_ACTIVITY_END\n");
  // A step of 7.2 s over 0.1 h, which is 360 s, takes 50 steps; hence "ntime=      50" below.
  const std::string cards =
      t.write("c.kvcards",
              "GRID_FILE g.cart\nHYDRO_TIMESTEP 7.2\nSIMULATION_DURATION 0.1\n"
              "CONSTANT_WAVE_HEIGHT 0.3\nCONSTANT_WAVE_PERIOD 4\n");
  const std::string sim = t.write("w.sim", "");
  int status = 0;
  const std::string out = run_program(cards + " " + sim, status, t.dir());
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("Waves are not available"), std::string::npos) << out;
  EXPECT_NE(out.find("ntime=      50"), std::string::npos) << out;
  // The summary shows the waves that drive the run, and no steering.
  const std::string diag = read_file(t.file("KAV_DIAG.txt"));
  for (const std::string& text : {std::string(out), diag}) {
    EXPECT_NE(text.find("  Wave Mass Flux:               "), std::string::npos) << text;
    EXPECT_NE(text.find("    Wave-Current Mean Bottom Shear Stress Model: "), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Steering Mode:"), std::string::npos) << text;
    EXPECT_EQ(text.find("KAV-Wave Sim File:"), std::string::npos) << text;
  }
  // Without waves the summary has no wave lines.
  t.write("c.kvcards", "GRID_FILE g.cart\nHYDRO_TIMESTEP 7.2\nSIMULATION_DURATION 0.1\n");
  // `cards` still names the rewritten file. With no simulation argument this is a plain flow run.
  const std::string calm = run_program(cards, status, t.dir());
  EXPECT_EQ(status, 0) << calm;
  EXPECT_EQ(calm.find("Wave Mass Flux"), std::string::npos) << calm;
  EXPECT_EQ(calm.find("Wave-Current Mean Bottom Shear Stress Model"), std::string::npos) << calm;
}

// A wave-only run prints the start block before the wave model fails. The error about the missing
// file is written to the diagnostic file.
TEST(Program, WaveModelAloneStopsWithoutItsInputFiles) {
  TempDir t;
  const std::string sim = t.write("w.sim", "");
  int status = 0;
  const std::string out = run_program(sim, status, t.dir());
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("START OF SIMULATION"), std::string::npos);
  EXPECT_NE(read_file(t.file("KAV_DIAG.txt")).find("ERROR: Could not find file: "),
            std::string::npos);
}

}  // namespace
}  // namespace kav
