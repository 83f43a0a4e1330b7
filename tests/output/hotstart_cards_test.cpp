#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "output/output.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Reads the lines of a control file through the hot-start reader, as the card pass does.
HotstartSettings read_cards(const TempDir& t, const std::string& text, Diag& d) {
  HotstartSettings s;
  hotstart_default(s, t.dir());
  ControlFile cf(d, t.write("h.kvcards", text));
  Card c;
  while (cf.next_card(c)) EXPECT_TRUE(hotstart_cards(s, d, c, cf, t.dir())) << c.line;
  return s;
}

TEST(HotstartCards, TheLastInitialConditionCardDecidesTheStartMode) {
  TempDir t;
  t.write("ic.h5", "");
  struct {
    std::string cards;
    bool cold;
    std::string ic_file, ic_path;
    double ic_time;
  } cases[] = {
      {"", true, "Initial_Cond_File.h5", "Datasets/", -999.0},
      // A time alone starts from the default file in the working folder.
      {"INITIAL_CONDITION_TIME 2 days\n", false, "Initial_Cond_File.h5", "Datasets/", 48.0},
      {"INITIAL_CONDITION_FILE ic.h5 Run/Datasets/\n", false, t.dir() + "ic.h5", "Run/Datasets/",
       -999.0},
      // NONE and DEFAULT in any case, with letters after them, give a cold start.
      {"INITIAL_CONDITION_TIME 3\nINITIAL_CONDITION_FILE NonExistent\n", true, "NONE",
       "NonExistent", 3.0},
      {"INITIAL_STARTUP_FILE ic.h5\nINITIAL_STARTUP_FILE defaults\n", true, "NONE", "defaults",
       -999.0},
      {"INITIAL_CONDITION_FILE none\nINITIAL_CONDITION_TIME 1.5 ! hours\n", false, "NONE", "none",
       1.5},
      // A value without an extension is a path inside the file it also names.
      {"INITIAL_CONDITION_FILE Restart\n", false, t.dir() + "Restart", "Restart", -999.0},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    const HotstartSettings s = read_cards(t, c.cards, cd.diag);
    EXPECT_EQ(s.cold_start, c.cold) << c.cards;
    EXPECT_EQ(s.ic_file, c.ic_file) << c.cards;
    EXPECT_EQ(s.ic_path, c.ic_path) << c.cards;
    EXPECT_DOUBLE_EQ(s.ic_time, c.ic_time) << c.cards;
    EXPECT_FALSE(s.hot_start_out) << c.cards;
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
}

TEST(HotstartCards, OutputIsSwitchedOnByATimeOrAnIntervalNotByTheFileName) {
  TempDir t;
  CapturedDiag cd;
  HotstartSettings s = read_cards(t, "HOT_START_FILE restart.h5\n", cd.diag);
  EXPECT_EQ(s.hot_start_file, t.dir() + "restart.h5");
  EXPECT_FALSE(s.hot_start_out);

  s = read_cards(t, "HOT_START_OUTPUT_FILE /runs/bay/restart.h5\nAUTO_HOT_START_INTERVAL 6\n",
                 cd.diag);
  EXPECT_EQ(s.hot_start_file, "/runs/bay/restart.h5");
  EXPECT_TRUE(s.hot_start_out && s.hot_start_recurring && !s.hot_start_at_time);
  EXPECT_DOUBLE_EQ(s.hot_start_interval, 6.0);

  s = read_cards(t, "HOT_START_TIME 90 min\n", cd.diag);
  EXPECT_EQ(s.hot_start_file, t.dir() + "Hot_Start.h5");
  EXPECT_TRUE(s.hot_start_out && s.hot_start_at_time && !s.hot_start_recurring);
  EXPECT_DOUBLE_EQ(s.hot_start_out_time, 1.5);
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();

  // Cards of other components are left to their readers.
  ControlFile cf(cd.diag, t.write("o.kvcards", "HOT_START_TIMES 1\n"));
  Card c;
  ASSERT_TRUE(cf.next_card(c));
  EXPECT_FALSE(hotstart_cards(s, cd.diag, c, cf, t.dir()));
}

// The date of the initial condition counts from the start date that the whole card pass sets,
// also when the start date follows it.
TEST(HotstartCards, TheDateCountsFromTheStartDateAfterTheCardPass) {
  TempDir t;
  CapturedDiag cd;
  HotstartSettings s = read_cards(t, "INITIAL_CONDITION_DATE_TIME 2014-03-08 06:00:00\n", cd.diag);
  EXPECT_TRUE(s.cold_start);
  hotstart_cards_done(s, cal2julian(2014, 3, 7, 6, 0, 0), cd.diag);
  EXPECT_NEAR(s.ic_time, 24.0, 1e-6);
  // A time card after the date gives the time.
  s = read_cards(t, "INITIAL_CONDITION_DATE_TIME 2014-03-08 06:00:00\nINITIAL_CONDITION_TIME 3\n",
                 cd.diag);
  hotstart_cards_done(s, cal2julian(2014, 3, 7, 6, 0, 0), cd.diag);
  EXPECT_DOUBLE_EQ(s.ic_time, 3.0);
}

// The group of the initial condition's datasets given without its closing slash is the same
// group: its names were glued on ("DatasetsWater_Elevation") and none was found.
TEST(HotstartCards, TheDatasetsGroupTakesItsSlash) {
  TempDir t;
  CapturedDiag cd;
  t.write("ic.h5", "");
  for (const char* card : {"INITIAL_CONDITION_FILE ic.h5 Datasets\n",
                           "INITIAL_CONDITION_FILE ic.h5 Datasets/\n"}) {
    HotstartSettings s = read_cards(t, card, cd.diag);
    hotstart_cards_done(s, 0.0, cd.diag);
    EXPECT_EQ(s.ic_path, "Datasets/") << card;
  }
}

TEST(HotstartCards, AnUnreadableValueStopsNamingTheCard) {
  for (const char* text : {"HOT_START_INTERVAL six\n", "AUTO_HOT_START_INTERVAL\n",
                           "HOT_START_FILE\n", "HOT_START_TIME soon\n"}) {
    TempDir t;
    CapturedDiag cd;
    HotstartSettings s;
    hotstart_default(s, t.dir());
    ControlFile cf(cd.diag, t.write("h.kvcards", text));
    Card c;
    ASSERT_TRUE(cf.next_card(c));
    EXPECT_THROW(hotstart_cards(s, cd.diag, c, cf, t.dir()), FatalError) << text;
    EXPECT_NE(cd.screen().find("Invalid Card Specification:"), std::string::npos)
        << text << cd.screen();
    EXPECT_NE(cd.screen().find(c.name.substr(0, 10)), std::string::npos) << cd.screen();
  }
}

}  // namespace
}  // namespace kav
