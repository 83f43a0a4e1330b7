#include "core/card.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

TEST(Cards, NamesCommentsAndLines) {
  Card c = make_card("   HYDRO_TIMESTEP 600\r");
  EXPECT_EQ(c.name, "HYDRO_TIMESTEP");
  EXPECT_EQ(c.value(1), "600");
  EXPECT_EQ(c.value(2), "");
  EXPECT_TRUE(make_card("! HYDRO_TIMESTEP 600").name.empty());
  EXPECT_TRUE(make_card("#HYDRO_TIMESTEP 600").name.empty());
  EXPECT_EQ(make_card(std::string(50, 'A') + " 1").name.size(), 37u);

  TempDir t;
  CapturedDiag cd;
  ControlFile cf(cd.diag, t.write("a.kvcards", "A 1\n\n! c\r\nB 2\n"));
  Card k;
  ASSERT_TRUE(cf.next_card(k));
  EXPECT_EQ(k.name, "A");
  ASSERT_TRUE(cf.next_card(k));
  EXPECT_EQ(k.name, "B");
  EXPECT_EQ(k.line_no, 4);
  EXPECT_FALSE(cf.next_card(k));
}

TEST(Cards, RealValuesWithUnits) {
  struct {
    const char* line;
    const char *own, *wanted;
    double want;
    int status;
  } cases[] = {
      {"HYDRO_TIMESTEP 600", "sec", "sec", 600, -1},
      // A comment where the unit stands is read as the word: status 0, the card's own unit.
      {"HYDRO_TIMESTEP 600 ! seconds", "sec", "sec", 600, 0},
      {"HYDRO_TIMESTEP 60 !min", "sec", "sec", 60, 0},
      {"SIMULATION_DURATION 2 # days", "hrs", "hrs", 2, 0},
      {"SIMULATION_DURATION 2 days ! not hours", "hrs", "hrs", 48, 0},
      {"HYDRO_TIMESTEP 60 ''", "sec", "sec", 60, 0},
      {"HYDRO_TIMESTEP 10 min", "sec", "sec", 600, 0},
      {"SIMULATION_DURATION 2,days", "hrs", "hrs", 48, 0},
      {"MAX_VEL 2 m/s", "m/s", "m/s", 2, 0},
      {"MAX_VEL 2 knots", "m/s", "m/s", 2 * 0.514444444, 0},
      {"HYDRO_TIMESTEP 600\r", "sec", "sec", 600, -1},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    int status = 99;
    const double v = card_read_real_units(cd.diag, make_card(c.line), c.own, c.wanted, &status);
    EXPECT_NEAR(v, c.want, 1e-6) << c.line;
    EXPECT_EQ(status, c.status) << c.line;
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
}

TEST(Cards, MissingOrUnreadableValuesAreFatal) {
  for (const char* line : {"HYDRO_TIMESTEP", "HYDRO_TIMESTEP 1O0", "HYDRO_TIMESTEP ! none"}) {
    CapturedDiag cd;
    EXPECT_THROW(card_read_real_units(cd.diag, make_card(line), "sec", "sec"), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: " + rtrim(kInvalidCard)), std::string::npos);
    EXPECT_NE(cd.screen().find(line), std::string::npos);
  }
  CapturedDiag cd;
  EXPECT_THROW(card_read_real_units(cd.diag, make_card("HYDRO_TIMESTEP 5 m"), "sec", "sec"),
               FatalError);
  // A unit of another kind names the card, the word and the words the card accepts.
  EXPECT_NE(cd.screen().find("Unit of another kind on card HYDRO_TIMESTEP: m"), std::string::npos)
      << cd.screen();
  EXPECT_NE(cd.screen().find("The units accepted here: s, sec, second, seconds, min"),
            std::string::npos)
      << cd.screen();
}

// A place's number takes its hemisphere from its sign: a letter after it (or glued to it), in any
// case, stops the run; a number, an exponent, a comment, a word that is no hemisphere or nothing
// there passes, and the value reads as before.
TEST(Cards, APlaceTakesNoHemisphereLetter) {
  struct {
    const char* line;
    int at;
    double want;  // the value read; NAN where the card stops
  } cases[] = {
      {"LATITUDE 30", 1, 30},
      {"LATITUDE -30 ! south", 1, -30},
      {"LATITUDE 3E1", 1, 30},
      {"LATITUDE_LONGITUDE 30 -80", 2, -80},
      {"LATITUDE_LONGITUDE 30 80 # east is negative", 1, 30},
      {"SAVE_POINT P 10 -80 30 HYDRO SED", 4, 30},
      {"LATITUDE 30 N", 1, NAN},
      {"LATITUDE 30 south", 1, NAN},
      {"LATITUDE 30s", 1, NAN},
      {"LONGITUDE 80 e", 1, NAN},
      {"LONGITUDE 80W", 1, NAN},
      {"LONGITUDE -80 West", 1, NAN},
      {"LATITUDE_LONGITUDE 30 80 E", 2, NAN},
      {"LATITUDE_LONGITUDE 30 N 80", 1, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CapturedDiag cd;
    const Card card = make_card(c.line, "bay.kvcards", 7);
    if (std::isnan(c.want)) {
      EXPECT_THROW(card_place_at(cd.diag, card, c.at, "the sign"), FatalError);
      EXPECT_NE(cd.screen().find("ERROR: Hemisphere letter on card " + card.full_name() + ": "),
                std::string::npos)
          << cd.screen();
      EXPECT_NE(cd.screen().find("not a letter: the sign\n"), std::string::npos) << cd.screen();
      EXPECT_NE(cd.screen().find("  Line 7 of bay.kvcards"), std::string::npos) << cd.screen();
    } else {
      EXPECT_EQ(card_place_at(cd.diag, card, c.at, "the sign"), c.want);
      EXPECT_TRUE(cd.screen().empty()) << cd.screen();
    }
  }
}

// A switch is ON or OFF, in any case; any other word, or none, stops the run naming the card, the
// value and the line, where a default would run another model than the one asked for.
TEST(Cards, OnOff) {
  struct {
    const char* line;
    bool start, want;
    const char* error;
  } cases[] = {
      {"DEBUG_MODE on", false, true, nullptr},
      {"DEBUG_MODE OFF", true, false, nullptr},
      {"DEBUG_MODE Off ! comment", true, false, nullptr},
      {"DEBUG_MODE OFFSHORE", true, true, "Invalid value for card DEBUG_MODE: OFFSHORE"},
      {"DEBUG_MODE ONE", false, false, "Invalid value for card DEBUG_MODE: ONE"},
      {"DEBUG_MODE 0N", false, false, "Invalid value for card DEBUG_MODE: 0N"},
      {"DEBUG_MODE YES", true, true, "Invalid value for card DEBUG_MODE: YES"},
      {"DEBUG_MODE", false, false, "Invalid value for card DEBUG_MODE: (none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CapturedDiag cd;
    bool v = c.start;
    const Card card = make_card(c.line, "case.kvcards", 7);
    if (c.error) {
      EXPECT_THROW(card_read_onoff(cd.diag, card, v), FatalError);
      EXPECT_NE(cd.screen().find(c.error), std::string::npos) << cd.screen();
      EXPECT_NE(cd.screen().find("Line 7 of case.kvcards"), std::string::npos) << cd.screen();
    } else {
      EXPECT_EQ(card_read_onoff(cd.diag, card, v), 0);
      EXPECT_TRUE(cd.screen().empty());
    }
    EXPECT_EQ(v, c.want);
  }
}

// A card whose value is missing never takes the following line as its value.
TEST(Cards, MissingValueDoesNotSwallowTheNextCard) {
  TempDir t;
  CapturedDiag cd;
  ControlFile cf(cd.diag, t.write("a.kvcards", "DEBUG_MODE\nHYDRO_TIMESTEP 600\n"));
  Card c;
  ASSERT_TRUE(cf.next_card(c));
  bool v = false;
  EXPECT_THROW(card_read_onoff(cd.diag, c, v), FatalError);
  ASSERT_TRUE(cf.next_card(c));
  EXPECT_EQ(c.name, "HYDRO_TIMESTEP");
}

TEST(Cards, Datasets) {
  TempDir t;
  t.write("depth.h5", "x");
  CapturedDiag cd;
  DatasetRef r = card_read_dataset(cd.diag, make_card("BATHYMETRY_DATASET Grid/Depth"),
                                   "model_mp.h5", t.dir());
  EXPECT_EQ(r.file, "model_mp.h5");
  EXPECT_EQ(r.path, "Grid/Depth");

  // A file found only in the control file's folder gets that folder in front.
  r = card_read_dataset(cd.diag, make_card("BATHYMETRY_DATASET depth.h5 Grid/Depth"), "x.h5",
                        t.dir());
  EXPECT_EQ(r.file, t.dir() + "depth.h5");
  EXPECT_EQ(r.path, "Grid/Depth");

  r = card_read_dataset(cd.diag, make_card("BATHYMETRY_DATASET " + t.dir() + "depth.h5"), "x.h5",
                        "", DatasetRef{"", "Old/Path"});
  EXPECT_EQ(r.path, "Old/Path");
  EXPECT_NE(cd.screen().find("Path not specified for dataset card:"), std::string::npos);

  // An initial-condition file given alone, by either name of its card, keeps the default path.
  for (const char* card : {"INITIAL_CONDITION_FILE ", "INITIAL_STARTUP_FILE "}) {
    CapturedDiag ic;
    r = card_read_dataset(ic.diag, make_card(card + t.dir() + "depth.h5"), "x.h5", "",
                          DatasetRef{"", "Datasets/"});
    EXPECT_EQ(r.path, "Datasets/");
    EXPECT_EQ(ic.screen().find("Path not specified"), std::string::npos) << card << ic.screen();
  }

  CapturedDiag e;
  EXPECT_THROW(card_read_dataset(e.diag, make_card("X_DATASET none.h5 A"), "x.h5", t.dir()),
               FatalError);
  EXPECT_NE(e.screen().find("Could not find file:"), std::string::npos);
}

TEST(Cards, Dates) {
  CapturedDiag cd;
  CardDate d = card_read_date(cd.diag, make_card("STARTING_DATE_TIME 2014-11-14 05:07:09"));
  EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
            std::make_tuple(2014, 11, 14, 5, 7, 9));
  // The separators are the first '-' and ':' of the whole line: a date and time found before
  // the card's values, or read from within a card name that holds one, do not read.
  d = card_read_date(cd.diag, make_card("  START_DATE_TIME  2014-11-14 23:59:00 ! local"));
  EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
            std::make_tuple(2014, 11, 14, 23, 59, 0));
  for (const char* bad :
       {"STARTING_DATE_TIME 14-11-14 05:07:09",
        "STARTING_DATE_TIME -1 :", "STARTING_DATE_TIME 2014-11-14",
        "STARTING_DATE_TIME 2014-AB-14 05:07:09", "STARTING_DATE_TIME 2014-13-14 05:07:09",
        "STARTING-DATE 2014-11-14 05:07:09", "START_AT:TIME 2014-11-14 05:07:09"}) {
    CapturedDiag e;
    EXPECT_THROW(card_read_date(e.diag, make_card(bad, "bay.kvcards", 7)), FatalError) << bad;
    EXPECT_NE(e.screen().find("Could not read date:"), std::string::npos) << bad;
    EXPECT_NE(e.screen().find("  Line 7 of bay.kvcards"), std::string::npos) << bad;
  }
}

TEST(Cards, BoundaryIds) {
  TempDir t;
  t.write("b.BID", "");
  t.write("b.h5", "");
  t.write("b.txt", "");
  CapturedDiag cd;
  BoundaryIdRef r = card_read_bid(cd.diag, make_card("BOUNDARY_ID b.BID 3"), t.dir());
  EXPECT_EQ(r.id, 3);
  EXPECT_EQ(r.file, t.dir() + "b.BID");
  r = card_read_bid(cd.diag, make_card("BOUNDARY_ID b.h5 'Boundary #7'"), t.dir());
  EXPECT_EQ(r.id, 7);

  struct {
    std::string line;
    const char* msg;
  } bad[] = {{"BOUNDARY_ID b.txt 1", "Unsupported Boundary ID File type:"},
             {"BOUNDARY_ID none.bid 1", "Could not find Boundary ID file:"},
             {"BOUNDARY_ID b.bid one", "must be an integer"},
             {"BOUNDARY_ID b.h5 'Inlet (north)'",
              "Invalid boundary ID on card BOUNDARY_ID: Inlet (north)"}};
  t.write("b.bid", "");
  for (const auto& b : bad) {
    CapturedDiag e;
    EXPECT_THROW(card_read_bid(e.diag, make_card(b.line), t.dir()), FatalError) << b.line;
    EXPECT_NE(e.screen().find(b.msg), std::string::npos) << e.screen();
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

TEST(Cards, ErrorsNameTheFileAndLine) {
  testing::TempDir t;
  testing::CapturedDiag cd;
  ControlFile cf(cd.diag, t.write("bay.kvcards", "! first\nHYDRO_TIMESTEP abc\n"));
  Card c;
  ASSERT_TRUE(cf.next_card(c));
  EXPECT_THROW(card_read_real(cd.diag, c), FatalError);
  EXPECT_NE(cd.screen().find("  Line 2 of " + t.file("bay.kvcards")), std::string::npos);
}

}  // namespace
}  // namespace kav
