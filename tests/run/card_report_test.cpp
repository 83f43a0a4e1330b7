// Cards that no component takes, run through the program: each is named with its line and the
// card it most likely stands for, in one warning after the card pass and again at the end of
// the run; and no example holds such a card.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "run/rest_basin.h"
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

class ExampleCards : public ::testing::TestWithParam<std::string> {};

// Every example's cards are all taken: a misspelt card in an example would show the model
// without what the example says.
TEST_P(ExampleCards, EveryCardIsTaken) {
  const std::filesystem::path dir =
      std::filesystem::path(KAV_SOURCE_DIR) / "examples" / GetParam();
  std::string control;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".kvcards") control = e.path().filename().string();
  ASSERT_FALSE(control.empty());
  TempDir t;
  testing::copy_example(t, GetParam());
  const testing::ProgramOutcome r = testing::run_kav2d(t, control);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find(" not found"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("taken by no component"), std::string::npos) << r.screen;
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

}  // namespace
}  // namespace kav
