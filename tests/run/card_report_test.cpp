// Cards that no component takes, run through the program: each is named with its line and the
// card it most likely stands for, in one warning after the card pass and again at the end of
// the run; and no example holds such a card.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "run/rest_basin.h"
#include "support/program_case.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The channel example with its duration card misspelt at the top level and the water level of
// its sea boundary misspelt inside the boundary's water-level block: without the warning, a run
// of no duration and a sea turned into a wall would end like normal runs.
TEST(CardReport, MisspeltCardsAreListedWithTheirLinesAndNearestCardsTwice) {
  TempDir t;
  testing::copy_example(t, "channel");
  std::string cards = testing::read_file(t.file("channel.kvcards"));
  cards = std::regex_replace(cards, std::regex("\nSIMULATION_DURATION"), "\nSIMULATON_DURATION");
  cards = std::regex_replace(cards, std::regex("WSE_CONSTANT "), "WSE_CONSTNT ");
  t.write("channel.kvcards", cards);
  const testing::ProgramOutcome r = testing::run_kav2d(t, "channel.kvcards");
  EXPECT_EQ(r.status, 0) << r.screen;
  // The line of the card pass stays as it was.
  EXPECT_NE(r.screen.find(" SIMULATON_DURATION not found"), std::string::npos) << r.screen;
  const std::vector<std::string> listed = {
      "channel.kvcards were taken by no component and have no effect on the run:",
      "  Line 7: SIMULATON_DURATION: did you mean SIMULATION_DURATION?",
      "  Line 24: WSE_CONSTNT (in the WSE_BEGIN block of line 23): did you mean WSE_CONSTANT?"};
  EXPECT_EQ(count_of(r.screen, "WARNING: 2 cards of " + t.file("channel.kvcards")), 2u);
  for (const std::string& line : listed) {
    EXPECT_EQ(count_of(r.screen, line), 2u) << line << "\n" << r.screen;
    EXPECT_EQ(count_of(testing::read_file(t.file("KAV_DIAG.txt")), line), 2u) << line;
  }
  // Once after the card pass, before the grid is read, and once after the end of the run.
  const size_t first = r.screen.find(listed[0]);
  EXPECT_LT(first, r.screen.find("Reading Grid"));
  EXPECT_GT(r.screen.rfind(listed[0]), r.screen.find("END OF SIMULATION"));
}

// A name that is near no card gets no guess; a block card used at the top level is named as it
// stands.
TEST(CardReport, ANameNearNoCardIsListedWithoutAGuess) {
  TempDir t;
  test::write_rest_basin(t);
  std::string cards = testing::read_file(t.file("basin.kvcards"));
  cards.insert(cards.find("END_PARAMETERS"), "NO_SUCH_CARD 1\n");
  t.write("basin.kvcards", cards);
  const testing::ProgramOutcome r = testing::run_kav2d(t, "basin.kvcards");
  EXPECT_EQ(r.status, 0) << r.screen;
  const std::regex line("  Line [0-9]+: NO_SUCH_CARD\n");
  EXPECT_TRUE(std::regex_search(r.screen, line)) << r.screen;
  EXPECT_EQ(r.screen.find("did you mean"), std::string::npos) << r.screen;
}

// The basin at rest with `cards` added before END_PARAMETERS, run through the program.
testing::ProgramOutcome basin_with(const TempDir& t, const std::string& cards) {
  test::write_rest_basin(t);
  std::string text = testing::read_file(t.file("basin.kvcards"));
  text = testing::replaced(text, "SIMULATION_DURATION         12.0", "SIMULATION_DURATION 1.0");
  text.insert(text.find("END_PARAMETERS"), cards);
  t.write("basin.kvcards", text);
  return testing::run_kav2d(t, "basin.kvcards");
}

// A value the set-up replaces, and a card its reader takes that changes nothing in this program,
// are each named in a WARNING with the card's line (and the value in force); the run goes on.
TEST(CardReport, ReplacedValuesAndCardsWithoutEffectAreNamed) {
  TempDir t;
  const testing::ProgramOutcome r = basin_with(t,
                                               "DRYING_DEPTH                0.04 m\n"  // line 13
                                               "MIN_DEPTH                   0.02 m\n"  // 14
                                               "DRYING_DEPTH_ONE_CELL       0.3  m\n"  // 15
                                               "TWO_CELL_DRYING_DEPTH       0.08 m\n"  // 16
                                               "CONC_SUSP_OUTPUT            ON\n"      // 17
                                               "AVERAGE_LONGITUDE           -75.0\n"   // 18
                                               "SPINUP_ITERATIONS           10\n"      // 19
                                               "CROSS_DIFFUSION             ON\n"      // 20
                                               "WATER_VOLUME_CORRECTION     ON\n"      // 21
                                               "RIEMANN_SOLVER              HLLC\n"    // 22
                                               "DIAGNOSTIC_LEVEL            2\n"       // 23
                                               "RIPPLE_ROUGHNESS_SCALE_FACTOR 2.0\n"   // 24
                                               "X_FLOW_RATE_OUTPUT          ON\n"      // 25
                                               "BEDLOAD_VELOCITY_OUTPUT     ON\n");    // 26
  ASSERT_EQ(r.status, 0) << r.screen;
  struct Case {
    const char* card;
    int line;
    const char* why;
  };
  for (const Case& c : {
           Case{"MIN_DEPTH 0.02 m is replaced: the run takes 0.04 m", 14,
                "The minimum depth is the drying depth (DRYING_DEPTH)"},
           Case{"DRYING_DEPTH_ONE_CELL 0.3 m is replaced: the run takes 0.2 m", 15,
                "Without NARROW_CHANNELS ON the one-cell drying depth is 5 times"},
           Case{"TWO_CELL_DRYING_DEPTH 0.08 m is replaced: the run takes 0.08 m", 16, nullptr},
           Case{"CONC_SUSP_OUTPUT has no effect", 17, "No output of this program writes"},
           Case{"AVERAGE_LONGITUDE has no effect", 18, "No step uses a longitude"},
           Case{"SPINUP_ITERATIONS has no effect", 19, "no spin-up iterations"},
           Case{"CROSS_DIFFUSION has no effect", 20, "cross-diffusion"},
           Case{"WATER_VOLUME_CORRECTION has no effect", 21, "volume correction"},
           Case{"RIEMANN_SOLVER has no effect", 22, "explicit solution scheme"},
           Case{"DIAGNOSTIC_LEVEL has no effect", 23, "every message is written"},
           Case{"RIPPLE_ROUGHNESS_SCALE_FACTOR has no effect", 24, "bedform roughness"},
           Case{"X_FLOW_RATE_OUTPUT has no effect", 25, "older control files"},
           Case{"BEDLOAD_VELOCITY_OUTPUT has no effect", 26, "No output of this program"},
       }) {
    const std::string head = std::string("WARNING: Card ") + c.card;
    const size_t at = r.screen.find(head);
    if (c.why == nullptr) {  // equal to the value in force: nothing is lost, nothing said
      EXPECT_EQ(r.screen.find("Card TWO_CELL_DRYING_DEPTH"), std::string::npos) << r.screen;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << head << "\n" << r.screen;
    const std::string block = r.screen.substr(at, r.screen.find("\n\n", at) - at);
    EXPECT_NE(block.find(c.why), std::string::npos) << block;
    EXPECT_NE(block.find("Line " + std::to_string(c.line) + " of " + t.file("basin.kvcards")),
              std::string::npos)
        << block;
  }
  // The cards are taken: none of them is listed as unknown.
  EXPECT_EQ(r.screen.find("taken by no component"), std::string::npos) << r.screen;
}

// Switches turned off, and depths the set-up keeps, say nothing.
TEST(CardReport, CardsThatTakeEffectSayNothing) {
  TempDir t;
  const testing::ProgramOutcome r = basin_with(t,
                                               "NARROW_CHANNELS             ON\n"
                                               "DRYING_DEPTH                0.05 m\n"
                                               "MIN_DEPTH                   0.05 m\n"
                                               "DRYING_DEPTH_ONE_CELL       0.3  m\n"
                                               "CONC_SUSP_OUTPUT            OFF\n"
                                               "CROSS_DIFFUSION             OFF\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("WARNING: Card"), std::string::npos) << r.screen;
}

// The roller's energy reaches the flow grid only with the wave flux: without it the dataset a
// user asks for holds zeros, and the set-up says so; with it, nothing is said.
TEST(CardReport, RollerEnergyWithoutTheWaveFluxIsNamed) {
  for (const bool flux : {false, true}) {
    SCOPED_TRACE(flux ? "WAVE_FLUX ON" : "no wave flux");
    TempDir t;
    testing::copy_example(
        t, "coupled", {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 0.05"}},
        std::string("ROLLER_ENERGY_OUTPUT ON\n") + (flux ? "WAVE_FLUX ON\n" : ""));
    const testing::ProgramOutcome r = testing::run_kav2d(t, "coupled.kvcards");
    ASSERT_EQ(r.status, 0) << r.screen;
    const size_t at =
        r.screen.find("WARNING: ROLLER_ENERGY_OUTPUT ON: \"Roller_Energy\" holds zeros");
    EXPECT_EQ(at != std::string::npos, !flux) << r.screen;
  }
}

// A block whose END card is missing or stands after a card of the top level reads on over that
// card: the run stops at set-up naming the block, its line and the card, and the card that would
// otherwise be lost in silence.
TEST(CardReport, ABlockThatSwallowsATopLevelCardStops) {
  struct Case {
    const char* name;
    const char* cards;
    const char* block;
    const char* card;
  };
  for (const Case& c : {
           Case{"projection END after the time step",
                "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\nHYDRO_TIMESTEP 300 sec\n"
                "HORIZONTAL_PROJECTION_END\n",
                "HORIZONTAL_PROJECTION_BEGIN at line 13", "HYDRO_TIMESTEP at line 15"},
           Case{"size class without END before the next block's END",
                "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2\nMANNINGS_N_CONSTANT 0.03\n"
                "SEDIMENT_SIZE_CLASS_END\n",
                "SEDIMENT_SIZE_CLASS_BEGIN at line 13", "MANNINGS_N_CONSTANT at line 15"},
       }) {
    SCOPED_TRACE(c.name);
    TempDir t;
    const testing::ProgramOutcome r = basin_with(t, c.cards);
    EXPECT_EQ(r.status, 1) << r.screen;
    const std::string head =
        std::string("ERROR: The block ") + c.block + " has no END card before the card " + c.card;
    EXPECT_NE(r.screen.find(head), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("is a card of the control file's top level"), std::string::npos);
  }
}

// The files of a folder and their times of last change.
std::map<std::string, std::filesystem::file_time_type> folder_files(const TempDir& t) {
  std::map<std::string, std::filesystem::file_time_type> files;
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    files[e.path().filename().string()] = e.last_write_time();
  return files;
}

// Every file of the folder that the run made or changed is named, with its folder, in the list
// of files written that ends the run (the diagnostic file, where the list stands, and the
// screen's copy are not results). Returns the count of files written.
int expect_every_file_listed(const TempDir& t,
                             const std::map<std::string, std::filesystem::file_time_type>& before,
                             const std::string& screen) {
  const size_t at = screen.find("Result files written:");
  EXPECT_NE(at, std::string::npos) << screen;
  if (at == std::string::npos) return 0;
  const std::string listed = screen.substr(at);
  int written = 0;
  for (const auto& [name, time] : folder_files(t)) {
    const auto was = before.find(name);
    if ((was != before.end() && was->second == time) || name == "KAV_DIAG.txt" ||
        name == "screen.txt")
      continue;
    ++written;
    EXPECT_NE(listed.find("/" + name + "\n"), std::string::npos) << name << "\n" << listed;
  }
  return written;
}

class ExampleCards : public ::testing::TestWithParam<std::string> {};

// Every example's cards are all taken: a misspelt card in an example would show the model
// without what the example says. Its last lines name every file it wrote (the mesh's dumps of
// its connectivity were left out).
TEST_P(ExampleCards, EveryCardIsTakenAndEveryFileWrittenIsNamed) {
  const std::filesystem::path dir = std::filesystem::path(KAV_SOURCE_DIR) / "examples" / GetParam();
  std::string control;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".kvcards") control = e.path().filename().string();
  ASSERT_FALSE(control.empty());
  TempDir t;
  testing::copy_example(t, GetParam());
  const auto before = folder_files(t);
  const testing::ProgramOutcome r = testing::run_kav2d(t, control);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find(" not found"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("taken by no component"), std::string::npos) << r.screen;
  EXPECT_GE(expect_every_file_listed(t, before, r.screen), 2);
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(KAV_SOURCE_DIR) / "examples"))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleCards, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// A hot-start file named without a time or an interval to write it is never written: the card
// is named in a warning with its line (the run wrote nothing and said nothing), and the run goes
// on.
TEST(CardReport, AHotStartFileThatIsNeverWrittenIsNamed) {
  TempDir t;
  const std::string control = testing::copy_example(
      t, "channel", {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.25 hrs"}},
      "HOT_START_FILE later.h5\n");
  const testing::ProgramRun r = testing::run_program(t, control);
  ASSERT_EQ(r.status, 0) << r.screen;
  const size_t at = r.screen.find("WARNING: Card HOT_START_FILE has no effect");
  ASSERT_NE(at, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("HOT_START_FILE, line ", at), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("HOT_START_TIME", at), std::string::npos) << r.screen;
  EXPECT_FALSE(std::filesystem::exists(t.file("later.h5")));
}

struct ListedRun {
  const char* name;
  const char* example;
  const char* cards;  // added to the control file
  const char* args;   // after the control file, or the file run in its place
  int at_least;       // files written
  const char* duration = "";  // the example's duration card, cut to an hour
};

class RunReport : public ::testing::TestWithParam<ListedRun> {};

// A run's last lines name every file it wrote, each with its folder: under steering with Tecplot
// and SUPER ASCII files, the wave model's data file and the interpolation caches between the
// grids among them; a hot-start file and the statistics file (both were left out); and a run of
// the wave model alone (which listed nothing). The folder before and after the run tells which
// files the run wrote.
TEST_P(RunReport, NamesEveryFileItWrote) {
  const ListedRun& c = GetParam();
  TempDir t;
  testing::Renames edits;
  if (*c.duration) edits.emplace_back(c.duration, "SIMULATION_DURATION 1.0 hrs");
  std::string control = testing::copy_example(t, c.example, edits, c.cards);
  std::string args = c.args;
  if (args.ends_with(".sim")) {
    control = args;
    args.clear();
  }
  const auto before = folder_files(t);
  const testing::ProgramRun r = testing::run_program(t, control, args);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_GE(expect_every_file_listed(t, before, r.screen), c.at_least);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunReport,
    ::testing::Values(
        ListedRun{"steered_tecplot_super", "coupled",
                  "GLOBAL_TECPLOT_FILES ON\nGLOBAL_SUPER_FILES ON\n", " coupled.sim 1", 8},
        ListedRun{"hot_start_and_statistics", "inlet",
                  "HOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\nHYDRO_STATISTICS 0 1 0.25\n",
                  "", 4, "SIMULATION_DURATION         12.5   hrs"},
        ListedRun{"wave_model_alone", "coupled", "", "coupled.sim", 1}),
    [](const ::testing::TestParamInfo<ListedRun>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kav
