// Derivative settings: defaults and the cards that change them.
#include <gtest/gtest.h>

#include <string>

#include "core/fatal_error.h"
#include "operators/derivatives.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

class DerCards : public ::testing::Test {
 protected:
  // Members are built in declaration order, so q and tmp exist before cf takes q.d and writes the
  // empty control file into the temporary directory.
  DerCards() : cf(q.d, tmp.write("run.kvcards", "")) {}
  // Each card line goes through der_cards with the fixture's settings; the result says whether the
  // card was taken.
  bool take(const std::string& line) { return der_cards(s, q.d, make_card(line), cf); }
  std::string screen() const { return q.out.str(); }

  testing::CapturedDiag q;
  kav::testing::TempDir tmp;
  ControlFile cf;
  DerSettings s;
};

TEST_F(DerCards, Defaults) {
  // Non-default values go in first, so the checks show der_default overwrites every field rather
  // than leaving what was there.
  s.method = 8;
  s.idw_power = 0;
  s.limiter = 5;
  der_default(s);
  EXPECT_EQ(s.method, der_cbggcr);
  EXPECT_EQ(s.idw_power, 1);
  EXPECT_EQ(s.limiter, limiter_none);
}

TEST_F(DerCards, EveryMethodWordUnderEveryCardName) {
  struct Case {
    const char* word;
    int code;
  };
  const Case cases[] = {
      {"CBGG", 1},
      {"CELL-BASED_GREEN-GAUSS", 1},
      {"CELL_BASED_GREEN_GAUSS", 1},
      {"CBGGCR", 2},
      {"CELL-BASED_GREEN-GAUSS_CELL-RECON", 2},
      {"CBWLSFS", 6},
      {"CELL-BASED_WEIGHTED-LEAST-SQUARES", 6},
      {"CBFD", 8},
      {"CELL-BASED_FINITE-DIFFERENCE", 8},
  };
  for (const char* card : {"SPATIAL_DERIVATIVE_METHOD", "SPATIAL_DERIVATIVE_SCHEME",
                           "SPATIAL_DERIVATIVE", "SPATIAL_DERIVATIVES"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(card) + " " + c.word);
      // Resetting to 0 before each card shows that the card itself set the code.
      s.method = 0;
      // Extra spaces and a trailing "! comment" must not change the word that is read.
      EXPECT_TRUE(take(std::string(card) + "   " + c.word + "   ! comment"));
      EXPECT_EQ(s.method, c.code);
    }
  }
  // No accepted word, under any of the four card names, may print anything.
  EXPECT_EQ(screen(), "");
}

// Methods that nothing builds would give zero gradients everywhere: a warning, and the default.
TEST_F(DerCards, MethodsWithoutVariantWarnAndUseTheDefault) {
  for (const char* word :
       {"CBGGFR", "CELL-BASED_GREEN-GAUSS_FACE-RECON", "CBGGLR", "CELL-BASED_GREEN-GAUSS_LINEAR",
        "NBGG", "NODE-BASED_GREEN-GAUSS", "CBWLSNS", "EXTENDED_CELL-BASED_LEAST-SQUARES"}) {
    SCOPED_TRACE(word);
    // Clearing the captured screen leaves only this card's warning for the comparison below.
    q.out.str("");
    // Starting from der_cbfd shows that the card moved the method back to der_cbggcr.
    s.method = der_cbfd;
    EXPECT_TRUE(take(std::string("SPATIAL_DERIVATIVE_METHOD ") + word));
    EXPECT_EQ(s.method, der_cbggcr);
    EXPECT_EQ(screen(), std::string("\nWARNING: Spatial derivative method ") + word +
                            " is not available\n  Using the default method CBGGCR\n\n");
  }
}

TEST_F(DerCards, UnknownMethodWordIsFatalOnTheScreen) {
  // A lower-case word, an unknown word and a card with no word are each fatal.
  for (const char* line : {"SPATIAL_DERIVATIVE_METHOD cbgg", "SPATIAL_DERIVATIVES CBGG2",
                           "SPATIAL_DERIVATIVE_SCHEME"}) {
    SCOPED_TRACE(line);
    q.out.str("");
    EXPECT_THROW(take(line), FatalError);
    // rfind from position 0 returning 0 means the screen starts with the error text.
    EXPECT_EQ(screen().rfind(" ERROR: Invalid spatial derivative method or scheme\n", 0), 0u)
        << screen();
    EXPECT_NE(screen().find("  Press any key to continue."), std::string::npos);
  }
  // After the loop the screen holds only the last line's output, which names the card.
  EXPECT_NE(screen().find("  Card: SPATIAL_DERIVATIVE_SCHEME"), std::string::npos);
}

TEST_F(DerCards, InverseDistancePowerIsClamped) {
  // Values above 2 become 2 and values below 0 become 0: "5" gives 2 and "-1" gives 0.
  const std::pair<const char*, int> cases[] = {{"5", 2}, {"-1", 0}, {"0", 0}, {"1", 1}, {"2", 2}};
  for (const auto& [value, power] : cases) {
    EXPECT_TRUE(take(std::string("INVERSE_DISTANCE_POWER ") + value));
    EXPECT_EQ(s.idw_power, power) << value;
  }
  EXPECT_THROW(take("INVERSE_DISTANCE_POWER two"), FatalError);
}

TEST_F(DerCards, SlopeLimiterNames) {
  // Each code from 0 to 8 is read back from its name in limiter_names; the -1 shows the card set
  // it.
  for (int code = 0; code <= 8; ++code) {
    s.limiter = -1;
    EXPECT_TRUE(take("SLOPE_LIMITER " + std::string(limiter_names[static_cast<size_t>(code)])));
    EXPECT_EQ(s.limiter, code);
  }
  EXPECT_EQ(screen(), "");
}

TEST_F(DerCards, UnknownSlopeLimiterWarnsAndKeepsTheSetting) {
  // MINMOD is set first, so each warning below shows the earlier setting kept.
  EXPECT_TRUE(take("SLOPE_LIMITER MINMOD"));
  for (const char* word : {"SUPERBEE", "minmod", "VAN_ALBADAX"}) {
    q.out.str("");
    EXPECT_TRUE(take(std::string("SLOPE_LIMITER ") + word));
    EXPECT_EQ(s.limiter, limiter_minmod);
    EXPECT_EQ(screen(), std::string("\nWARNING: Unknown slope limiter: ") + word +
                            "\n  Slope limiter used: MINMOD\n\n");
  }
}

TEST_F(DerCards, OtherCardsAreNotTaken) {
  // Plural card names and unrelated cards must return false and leave the settings unchanged.
  const DerSettings before = s;
  for (const char* line : {"SPATIAL_DERIVATIVE_METHODS CBFD", "SLOPE_LIMITERS BJ", "GRID_FILE a"}) {
    EXPECT_FALSE(take(line)) << line;
  }
  EXPECT_EQ(s.method, before.method);
  EXPECT_EQ(s.limiter, before.limiter);
}

}  // namespace
}  // namespace kav
