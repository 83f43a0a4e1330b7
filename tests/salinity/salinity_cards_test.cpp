// The salinity cards and the salinity block of the run summary.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "salinity/salinity.h"
#include "salinity/salinity_block.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

// What one reading of a control text leaves behind: the settings as sal_default and the cards left
// them, the density's reference salinity (35 unless a card changes it), the names of the cards
// sal_cards did not take, the captured screen, and whether a FatalError stopped the reading.
struct Outcome {
  SalSettings s;
  double sal_ref = 35.0;
  std::vector<std::string> not_taken;
  std::string screen;
  bool fatal = false;
};

// Writes the text as a control file in a fresh temporary directory next to an empty ic.h5, so that
// cards naming that file find it. Each card then goes to sal_cards until an END_PARAMETERS card or
// the end of the file.
Outcome read_cards(const std::string& text) {
  testing::TempDir t;
  t.write("ic.h5", "");
  const std::string file = t.write("case.kvcards", text);
  testing::CapturedDiag cd;
  Outcome o;
  // The defaults are set before any card is read, so the case with no salinity cards checks
  // exactly these values.
  sal_default(o.s);
  try {
    ControlFile cf(cd.d, file);
    Card c;
    while (cf.next_card(c)) {
      if (c.name.starts_with("END_PARAMETERS")) break;
      // The last argument gives the directory and grid file that names resolve against. A dataset
      // card with no file of its own ends up pointing at grid.h5, as the dataset case in the table
      // shows.
      if (!sal_cards(o.s, o.sal_ref, cd.d, c, cf, {t.dir(), t.file("grid.h5")}))
        o.not_taken.push_back(c.name);
    }
  } catch (const FatalError&) {
    // The throw ends the card loop, but the screen is still captured below, so a fatal case can
    // show its message.
    o.fatal = true;
  }
  o.screen = cd.screen();
  return o;
}

struct CardCase {
  const char* name;
  const char* text;
  std::function<void(const Outcome&)> check;  // empty: the reading must stop
};

TEST(SalinityCards, Table) {
  // A dataset is SALINITY_IC_DATASET, a scatter set is SALINITY_IC_SCATTERSET; WATER_SALINITY
  // moves the constant but leaves the kind as it was, while SALINITY_IC turns it back to constant.
  const std::vector<CardCase> cases = {
      {"no salinity cards leave the defaults", "MANNINGS_N_CONSTANT 0.02\n",
       [](const Outcome& o) {
         EXPECT_FALSE(o.s.calc_salinity);
         EXPECT_EQ(o.s.sal_ic_type, sal_ic_constant);
         EXPECT_EQ(o.s.sal_ic_const, 35.0);
         EXPECT_EQ(o.s.sal_maxit, 30);
         EXPECT_EQ(o.s.sal_schmidt, 1.0);
         EXPECT_EQ(o.s.sal_tol, 1e-5);
         EXPECT_EQ(o.not_taken, std::vector<std::string>{"MANNINGS_N_CONSTANT"});
       }},
      {"a constant after a dataset turns the kind back",
       "SALINITY_IC_DATASET ic.h5 Data/Salt\nSALINITY_IC 20 ppt\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.s.sal_ic_type, sal_ic_constant);
         EXPECT_EQ(o.s.sal_ic_const, 20.0);
         EXPECT_EQ(o.s.sal_ic_dataset.path, "Data/Salt");
       }},
      {"the water salinity sets the density's salinity and the constant, not the kind",
       "SALINITY_IC_SCATTERSET pts.xy\nWATER_SALINITY 30\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.sal_ref, 30.0);
         EXPECT_EQ(o.s.sal_ic_const, 30.0);
         EXPECT_EQ(o.s.sal_ic_type, sal_ic_scatter);
         EXPECT_EQ(o.s.sal_ic_file, "pts.xy");
       }},
      {"ppt, psu and g/kg are one unit", "SALINITY_IC_CONSTANT 25 g/kg\nWATER_SALINITY 31 psu\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.s.sal_ic_const, 31.0);
         EXPECT_EQ(o.sal_ref, 31.0);
       }},
      {"switch, iterations, Schmidt number",
       "CALC_SALINITY ON\nSALINITY_MAX_ITER 12\nSALINITY_SCHMIDT_NUMBER 0.7\n",
       [](const Outcome& o) {
         EXPECT_TRUE(o.s.calc_salinity);
         EXPECT_EQ(o.s.sal_maxit, 12);
         EXPECT_EQ(o.s.sal_schmidt, 0.7);
       }},
      {"a dataset without a file is a path in the grid file", "SALINITY_IC_DATASET Datasets/S\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.s.sal_ic_type, sal_ic_dataset);
         EXPECT_TRUE(o.s.sal_ic_dataset.file.ends_with("grid.h5"));
         EXPECT_EQ(o.s.sal_ic_dataset.path, "Datasets/S");
       }},
      {"cell strings and blocks grow independently, a block read to its end",
       "SALINITY_CELLSTRING w1 a.h5\nSALINITY_CELLSTRING w2 b.h5\nSALINITY_BOUNDARY_BEGIN\n"
       "! a comment\nSALINITY_CONSTANT 31.5\nA\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\n"
       "SALINITY_BOUNDARY_END\nCALC_SALINITY ON\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.s.sal_cellstr_names, (std::vector<std::string>{"a.h5", "b.h5"}));
         ASSERT_EQ(o.s.block_str.size(), 1u);
         // The block's constant goes to salbc, and its other lines, the comment and letters A to
         // K, are read through to SALINITY_BOUNDARY_END without being reported as not taken.
         EXPECT_EQ(o.s.block_str[0].salbc, 31.5);
         EXPECT_EQ(o.s.block_str[0].itime, 1);
         EXPECT_TRUE(o.s.calc_salinity);
         EXPECT_TRUE(o.not_taken.empty());
       }},
      {"a block that meets the end of the file",
       "SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT 3\n",
       {}},
      {"a block that meets another block",
       "SALINITY_BOUNDARY_BEGIN\nBOUNDARY_BEGIN\nEND\nEND\n",
       {}},
      {"an unreadable value", "SALINITY_MAX_ITERATIONS many\n", {}},
      {"a missing value", "WATER_SALINITY\n", {}},
      {"a Schmidt number of zero", "SALINITY_SCHMIDT_NUMBER 0\n", {}},
  };
  for (const CardCase& k : cases) {
    const Outcome o = read_cards(k.text);
    SCOPED_TRACE(k.name);
    // A case expects a stop exactly when its check is empty. The check runs only on an outcome
    // that did not stop, so a reading that stopped early is never checked against half-read
    // settings.
    EXPECT_EQ(o.fatal, !k.check) << o.screen;
    if (k.check && !o.fatal) k.check(o);
  }
}

TEST(SalinityCards, BlockErrorsNameTheBlockAndItsLine) {
  const Outcome o = read_cards("CALC_SALINITY ON\nSALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT 3\n");
  ASSERT_TRUE(o.fatal);
  EXPECT_NE(o.screen.find("SALINITY_BOUNDARY_BEGIN has no end card"), std::string::npos);
  EXPECT_NE(o.screen.find("line 2 of"), std::string::npos);
}

TEST(SalinityCards, SummaryForEachKind) {
  struct Row {
    std::function<void(SalSettings&)> set;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {[](SalSettings&) {}, "\nSalinity Transport:             OFF\n"},
      {[](SalSettings& s) { s.calc_salinity = true; },
       "\nSalinity Transport:             ON\n"
       "  Initial Salinity:             35.000\n"
       "  Salinity Max Iterations:       30\n"},
      {[](SalSettings& s) {
         s.calc_salinity = true;
         s.sal_ic_type = sal_ic_dataset;
         // The trailing blanks in the file name must not reach the summary, which prints bay_ic.h5
         // alone.
         s.sal_ic_dataset = {"bay_ic.h5  ", "Datasets/Salinity"};
         // Counts are right-aligned in a fixed field: 5 gets two more leading spaces than 100 and
         // one more than 30.
         s.sal_maxit = 5;
       },
       "\nSalinity Transport:             ON\n"
       "  Initial Condition File:       bay_ic.h5\n"
       "  Initial Condition Dataset:    Datasets/Salinity\n"
       "  Salinity Max Iterations:        5\n"},
      {[](SalSettings& s) {
         s.calc_salinity = true;
         s.sal_ic_type = sal_ic_scatter;
         s.sal_ic_file = "stations.xys";
         s.sal_maxit = 100;
       },
       "\nSalinity Transport:             ON\n"
       "  Initial Condition Scatter:    stations.xys\n"
       "  Salinity Max Iterations:      100\n"},
  };
  for (const Row& r : rows) {
    testing::TempDir t;
    // Given a diagnostic file, the summary must land byte for byte the same on the screen and in
    // that file.
    testing::CapturedDiag cd({}, t.file("KAV_DIAG.txt"));
    SalSettings s;
    r.set(s);
    sal_print(s, cd.d);
    EXPECT_EQ(cd.screen(), r.expected);
    EXPECT_EQ(testing::read_file(t.file("KAV_DIAG.txt")), r.expected);
  }
}

// The block reader that returns its result: each end word ends the block (the line after it is
// the next card), each card gives its kind and value, the later of the two wins.
TEST(SalinityCards, BlockReadForItsCaller) {
  struct Case {
    const char* text;
    int kind;
    double value;
    const char* path;
  };
  // The cases show kind 0 when no card sets it, 1 for a constant and 2 for a curve. In the last
  // case the constant comes after the curve, so the kind becomes 1 with value 4, but the curve's
  // path is kept.
  const Case cases[] = {
      {"SALINITY_CONSTANT 31.5\nSALINITY_END\nNEXT\n", 1, 31.5, ""},
      {"SALINITY_CURVE ic.h5 Sal/Series\nSALT_END\nNEXT\n", 2, 0.0, "Sal/Series"},
      {"! a comment\nOTHER 1\nSAL_END\nNEXT\n", 0, 0.0, ""},
      {"SALINITY_CURVE ic.h5 Sal/Series\nSALINITY_CONSTANT 4\nEND\nNEXT\n", 1, 4.0, "Sal/Series"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    testing::TempDir t;
    t.write("ic.h5", "");
    // SAL_BEGIN is read as the begin card and handed to sal_block_read, which reads on through the
    // end word.
    const std::string file = t.write("case.kvcards", std::string("SAL_BEGIN\n") + k.text);
    testing::CapturedDiag cd;
    ControlFile cf(cd.d, file);
    Card begin, next;
    ASSERT_TRUE(cf.next_card(begin));
    const SalBlockResult r = sal_block_read(cd.d, begin, cf, {t.dir(), t.file("grid.h5")});
    EXPECT_EQ(r.kind, k.kind);
    EXPECT_EQ(r.value, k.value);
    EXPECT_EQ(r.path, k.path);
    // The file is checked only when a path is expected, because a case with an empty path names no
    // file.
    if (*k.path) {
      EXPECT_TRUE(r.file.ends_with("ic.h5")) << r.file;
    }
    // NEXT must still be the next card, which shows the reader stopped right after the end word
    // and did not swallow the following line.
    ASSERT_TRUE(cf.next_card(next));
    EXPECT_EQ(next.name, "NEXT");
  }
}

}  // namespace
}  // namespace kav::test
