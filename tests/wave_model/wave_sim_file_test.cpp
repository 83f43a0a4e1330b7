// The wave simulation file: keyword columns, the directory rule and the model data file's name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "wave_case.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::has;
using testing::TempDir;

// One table row: a body of lines that follows a fixed header, the file entry to read back, and the
// path expected for it; without a leading '=', the expected name is prefixed with the temporary
// directory.
struct SimCase {
  const char* name;
  const char* body;  // the lines after the header
  int entry;
  const char* expected;  // without the directory; "=" + text: exactly the text
};

// The cases fix the reading rules: the value is cut from a fixed column, so "OPTS options.std"
// loses its first letter; lower-case keywords are skipped; a later line overrides an earlier one;
// a directory in the value gives way to the simulation file's own; KORA gets "_out" before its
// extension, or has it appended when there is none; and setup.wav never takes a directory.
const SimCase kSimCases[] = {
    {"DefaultOptions", "", kWaveOpts, "options.std"},
    {"DepthReadsAsDep", "DEPTH  bay.dep\n", kWaveDep, "bay.dep"},
    {"Spec2BeforeSpec", "SPEC2 two.spc\nSPEC  one.in\n", kWaveSpec2, "two.spc"},
    {"SpecAfterSpec2", "SPEC2 two.spc\nSPEC  one.in\n", kWaveSpec, "one.in"},
    {"SpecBeforeSpec2", "SPEC  one.in\nSPEC2 two.spc\n", kWaveSpec2, "two.spc"},
    {"OptsValueFromColumnSix", "OPTS options.std\n", kWaveOpts, "ptions.std"},
    {"LowerCaseIgnored", "opts  mine.std\n", kWaveOpts, "options.std"},
    {"LastLineWins", "OPTS  a.std\nOPTS  b.std\n", kWaveOpts, "b.std"},
    {"EtaAndSur", "ETA   level.in\n", kWaveSur, "level.in"},
    {"StrucFromStruct", "STRUCT walls.dat\n", kWaveStruc, "walls.dat"},
    {"DirectoryOfKeywordReplaced", "WIND  d:\\met\\wind.dat\n", kWaveWind, "wind.dat"},
    {"TextAfterNameKept", "DEP   bay.dep  old\n", kWaveDep, "bay.dep  old"},
    {"KoraFromItsLine", "KORA  run1.h5\nWIND  d:\\met\\wind.dat\n", kWaveKora, "run1_out.h5"},
    {"KoraDefaultWithoutLine", "WIND  d:\\met\\wind.dat\n", kWaveKora, "kav-wave_out.h5"},
    {"KoraWithoutDot", "KORA  run2\n", kWaveKora, "run2_out.h5"},
    {"SetupStaysInWorkingFolder", "", kWaveSetup, "=setup.wav"},
};

// Holds no state: each case writes its own file in its own temporary directory.
class SimFileCases : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimFileCases, EntryAsExpected) {
  const SimCase& c = GetParam();
  TempDir t;
  // The header keyword is followed by blanks up to its numbers, which the header test further down
  // requires to start no earlier than column eleven.
  const std::string sim = t.write("bay.sim", std::string("KAV       10.0 20.0 30.0\n") + c.body);
  CapturedDiag q;
  WaveModel w;
  wave_sim_read(w, sim, q.d);
  const std::string want =
      c.expected[0] == '=' ? std::string(c.expected + 1) : t.dir() + c.expected;
  EXPECT_EQ(w.file(c.entry), want);
}

// The case names become the test names, so each must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(WaveSimFile, SimFileCases, ::testing::ValuesIn(kSimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither name exists as a file, and both leave every default with no directory in front.
TEST(WaveSimFile, NoneReadsNothing) {
  for (const char* name : {"none", "none2.sim"}) {
    CapturedDiag q;
    WaveModel w;
    wave_sim_read(w, name, q.d);
    EXPECT_EQ(w.file(kWaveOpts), "options.std");
    EXPECT_EQ(w.file(kWaveDep), "dep.in");
    EXPECT_EQ(w.wave_kora_file(), "kav-wave_out.h5");
  }
}

// The numbers may be split by a comma; the third is an angle in degrees, since 30 gives a sine of
// 0.5 and a cosine of √3/2.
TEST(WaveSimFile, HeaderPlacesTheGrid) {
  TempDir t;
  CapturedDiag q;
  WaveModel w;
  wave_sim_read(w, t.write("a.sim", "TORNEL    100.0, 200.0 30.0\n"), q.d);
  EXPECT_DOUBLE_EQ(w.wave_x0, 100.0);
  EXPECT_DOUBLE_EQ(w.wave_y0, 200.0);
  EXPECT_NEAR(w.wave_sin_azimuth, 0.5, 1e-7);
  EXPECT_NEAR(w.wave_cos_azimuth, std::sqrt(3.0) / 2.0, 1e-7);
}

TEST(WaveSimFile, BothSeparatorsDirectoryEndsAtLastSlash) {
  TempDir t;
  // The sim file's directory name holds a backslash; it must exist before the file can be written
  // in it.
  std::filesystem::create_directories(t.file("C:\\runs"));
  const std::string sim = t.dir() + "C:\\runs/a\\bay.sim";
  { std::ofstream(sim) << "VESKO     0 0 0\nWIND  d:\\met\\wind.dat\n"; }
  CapturedDiag q;
  WaveModel w;
  wave_sim_read(w, sim, q.d);
  // With both separators in the path, the kept directory ends at the last '/', so
  // "C:\runs/a\bay.sim" gives "C:\runs/".
  EXPECT_EQ(w.file(kWaveOpts), t.dir() + "C:\\runs/options.std");
  EXPECT_EQ(w.file(kWaveWind), t.dir() + "C:\\runs/wind.dat");
}

TEST(WaveSimFile, HeaderWithNumbersBeforeColumnElevenStops) {
  TempDir t;
  CapturedDiag q;
  WaveModel w;
  const std::string sim = t.write("a.sim", "KAV 100.0 200.0 30.0\nOPTS  x.std\n");
  EXPECT_THROW(wave_sim_read(w, sim, q.d), FatalError);
  EXPECT_TRUE(has(q.screen(), "ERROR: The header of the wave simulation file")) << q.screen();
  EXPECT_TRUE(has(q.screen(), sim + ", line 1"));
  EXPECT_DOUBLE_EQ(w.wave_x0, 0.0);  // nothing half read
}

// The OPTS line below does not replace the default name, and that default still takes the file's
// directory.
TEST(WaveSimFile, UnknownHeaderKeywordWarnsAndKeepsPlacement) {
  TempDir t;
  CapturedDiag q;
  WaveModel w;
  wave_sim_read(w, t.write("a.sim", "OTHER     5.0 6.0 0.0\nOPTS  x.std\n"), q.d);
  EXPECT_TRUE(has(q.screen(), "WARNING: The wave simulation file's header keyword \"OTHER\""));
  EXPECT_DOUBLE_EQ(w.wave_x0, 5.0);
  EXPECT_EQ(w.file(kWaveOpts), t.dir() + "options.std");
}

TEST(WaveSimFile, MissingArgumentFileUsesDefaults) {
  WaveRunContext ctx;
  ctx.sim_arg = "/nonexistent/bay.sim";
  CapturedDiag q;
  // A simulation file that cannot be found is reported on screen and read as "none", so the
  // defaults apply.
  EXPECT_EQ(wave_sim_name_arg(ctx, q.d), "none");
  EXPECT_EQ(q.screen(),
            "!ERROR - Simulation file \"/nonexistent/bay.sim\" not found, use defaults.\n");
}

// Both missing files are named before the stop, and the spectrum file is not mentioned while the
// main files are missing.
TEST(WaveSimFile, MissingMainFilesAreNamedThenTheRunStops) {
  testing::WaveCase c;
  std::filesystem::remove(c.t.file("options.std"));
  std::filesystem::remove(c.t.file("dep.in"));
  const std::string s = c.stop();
  EXPECT_TRUE(has(s, "ERROR: Could not find file: " + c.t.file("options.std") + "\n")) << s;
  EXPECT_TRUE(has(s, "ERROR: Could not find file: " + c.t.file("dep.in") + "\n")) << s;
  EXPECT_FALSE(has(s, "spec.in"));
}

// The spectrum file alone being missing also ends the run.
TEST(WaveSimFile, MissingSpectrumFileStops) {
  testing::WaveCase c;
  std::filesystem::remove(c.t.file("spec.in"));
  EXPECT_TRUE(has(c.stop(), "ERROR: Could not find file: " + c.t.file("spec.in")));
}

}  // namespace
}  // namespace kav
