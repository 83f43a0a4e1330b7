// The structure cards and blocks: what each fills, the culvert defaults and bounds, the
// Forchheimer table, and the refusals of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "structures/structures.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

// Holds the result of one read: the filled Structures, the names of cards that struct_cards did
// not take, the captured screen text, and whether a FatalError ended the read.
struct Outcome {
  Structures s;
  std::vector<std::string> not_taken;
  std::string screen;
  bool fatal = false;
};

// Writes the text as a control file next to an empty mounds.h5, which the dataset cards name. It
// sets the defaults and passes every card to struct_cards; block cards read their further lines
// through cf. A FatalError ends the read and is recorded, and the screen text is kept in either
// case.
Outcome read_cards(const std::string& text) {
  testing::TempDir t;
  t.write("mounds.h5", "");
  const std::string file = t.write("case.kvcards", text);
  testing::CapturedDiag cd;
  Outcome o;
  struct_default(o.s);
  try {
    ControlFile cf(cd.d, file);
    Card c;
    while (cf.next_card(c)) {
      if (!struct_cards(o.s, cd.d, c, cf)) o.not_taken.push_back(c.name);
    }
  } catch (const FatalError&) {
    o.fatal = true;
  }
  o.screen = cd.screen();
  return o;
}

// Copies every element of the array into a vector so it can be compared with a braced list.
std::vector<int> ints(const Array1<int>& a) {
  return std::vector<int>(a.data(), a.data() + a.size());
}
std::vector<double> reals(const Array1<double>& a) {
  return std::vector<double>(a.data(), a.data() + a.size());
}

struct CardCase {
  const char* name;
  const char* text;
  std::function<void(const Outcome&)> check;
};

// Each case reads its text into a fresh Structures and runs its own checks on the result.
TEST(StructCards, WhatEachCardAndBlockFills) {
  const std::vector<CardCase> cases = {
      {"one-line gates: running totals 2, 5 give 5 cells and coefficients",
       "TIDE_GATE 2 2 5 11 12 13 14 15 1.0 0.9 0.8 0.7 0.6 "
       "1 0.6 0.5 1.5 -2.0 1 2 0.7 0.4 2.0 -1.0 2\n",
       [](const Outcome& o) {
         // Per-gate cell counts are read as running totals. The values 2 and 5 give icum 0, 2, 5,
         // five cells and five distribution coefficients. Six values then follow for each gate:
         // orientation, two flow coefficients, open height, bottom elevation and method.
         EXPECT_EQ(o.s.tg_n, 2);
         EXPECT_EQ(o.s.tg.icum, (std::vector<int>{0, 2, 5}));
         EXPECT_EQ(ints(o.s.tg.cells), (std::vector<int>{11, 12, 13, 14, 15}));
         EXPECT_EQ(reals(o.s.tg.dcoef), (std::vector<double>{1.0, 0.9, 0.8, 0.7, 0.6}));
         EXPECT_EQ(ints(o.s.tg.orient), (std::vector<int>{1, 2}));
         EXPECT_EQ(reals(o.s.tg.fcoef2), (std::vector<double>{0.5, 0.4}));
         EXPECT_EQ(reals(o.s.tg.hopen), (std::vector<double>{1.5, 2.0}));
         EXPECT_EQ(reals(o.s.tg.zbot), (std::vector<double>{-2.0, -1.0}));
         EXPECT_EQ(ints(o.s.tg.meth), (std::vector<int>{1, 2}));
       }},
      {"a gate count of 0 is taken and makes nothing", "TIDE_GATE 0\n",
       [](const Outcome& o) {
         EXPECT_TRUE(o.not_taken.empty());
         EXPECT_EQ(o.s.tg_n, 0);
         EXPECT_TRUE(o.s.tg.cells.empty());
       }},
      {"names are compared whole", "TIDE_GATES 1\nWEIR_X 1\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.not_taken, (std::vector<std::string>{"TIDE_GATES", "WEIR_X"}));
       }},
      {"block gates: NUM_CELL 2 3 gives 0, 2, 5",
       "TIDE_GATE_BEGIN\n NUMBER_TIDE_GATE 2\n ! a comment\n NUM_CELL_TIDE_GATE 2 3\n"
       " CELLS 1 2 3 4 5\n DISTRIBUTION_COEFFICIENT 1 1 1 1 0.5\n ORIENTATION 2 4\n"
       " FLOW_COEFFICIENT 0.6 0.5 0.7 0.4\n OPEN_HEIGHT 1 2\n BOTTOM_ELEVATION -1 -2\n"
       " METH 1 2\n SCHEDULE_BEGIN\n  OPERATION_TYPE REGULAR DESIGNATED\n"
       "  NUM_CONTROL_ELEMENT 3 4\n  REG_START_TIME 0.5\n  REG_OPEN_FREQUENCY 12.0\n"
       "  REG_OPEN_DURATION 6.0\n  DES_START_TIME 1.0 10.0\n  DES_OPEN_DURATION 2.0 3.0\n"
       " SCHEDULE_END\nTIDE_GATE_END\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.s.tg.icum, (std::vector<int>{0, 2, 5}));
         EXPECT_EQ(reals(o.s.tg.dcoef), (std::vector<double>{1, 1, 1, 1, 0.5}));
         EXPECT_EQ(reals(o.s.tg.fcoef1), (std::vector<double>{0.6, 0.7}));
         EXPECT_EQ(reals(o.s.tg.fcoef2), (std::vector<double>{0.5, 0.4}));
         EXPECT_EQ(ints(o.s.tg.optype), (std::vector<int>{1, 2}));
         // NUM_CONTROL_ELEMENT 3 4 gives running totals 0, 3, 7.
         EXPECT_EQ(o.s.tg.ctlcum, (std::vector<int>{0, 3, 7}));
         // Elements 1-3 regular; 4 and 6 the starts, 5 and 7 the durations.
         EXPECT_EQ(reals(o.s.tg.sched), (std::vector<double>{0.5, 12.0, 6.0, 1.0, 2.0, 10.0, 3.0}));
       }},
      {"operation words by their first three upper-case letters",
       "TIDE_GATE 4 1 2 3 4 1 2 3 4 1 1 1 1 1 0.6 0.5 1 -1 1 1 0.6 0.5 1 -1 1 "
       "1 0.6 0.5 1 -1 1 1 0.6 0.5 1 -1 1\n"
       "TIDE_GATE_BEGIN\n SCHEDULE_BEGIN\n  OPERATION_TYPE Regular EBBTIDE DESIGN REGULAR\n"
       " END\nEND\n",
       [](const Outcome& o) {
         // As written here, "Regular" gives 4, "EBBTIDE" gives 3, "DESIGN" gives 2 and "REGULAR"
         // gives 1. This block adds a schedule to gates that the one-line card already made.
         EXPECT_EQ(ints(o.s.tg.optype), (std::vector<int>{4, 3, 2, 1}));
       }},
      {"block weirs",
       "WEIR_BEGIN\n NUMBER_WEIRS 1\n NUM_CELL_WEIRS 2\n CELLS 7 8\n"
       " DISTRIBUTION_COEFFICIENT 1 1\n ORIENTATION 3\n TYPE 1\n FLOW_COEFFICIENT 0.544 0.5\n"
       " CREST_ELEVATION -0.5\n METH 1\nWEIR_END\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.s.wr_n, 1);
         EXPECT_EQ(o.s.wr.icum, (std::vector<int>{0, 2}));
         EXPECT_EQ(ints(o.s.wr.cells), (std::vector<int>{7, 8}));
         EXPECT_EQ(o.s.wr.orient(1), 3);
         EXPECT_EQ(o.s.wr.zcrest(1), -0.5);
       }},
      {"culvert block defaults", "CULVERT_BEGIN\n NUMBER_CULVERTS 2\nCULVERT_END\n",
       [](const Outcome& o) {
         // When a block gives only the count, each culvert gets type 2, no flap, losses of 0.5, a
         // Darcy factor of 0.04 and a Manning value of 0.02.
         EXPECT_EQ(o.s.cv_n, 2);
         EXPECT_EQ(ints(o.s.cv.type), (std::vector<int>{2, 2}));
         EXPECT_EQ(ints(o.s.cv.flap), (std::vector<int>{0, 0}));
         for (const Array1<double>* a :
              {&o.s.cv.kentbay, &o.s.cv.kentsea, &o.s.cv.kexbay, &o.s.cv.kexsea})
           EXPECT_EQ(reals(*a), (std::vector<double>{0.5, 0.5}));
         EXPECT_EQ(reals(o.s.cv.darcy), (std::vector<double>{0.04, 0.04}));
         EXPECT_EQ(reals(o.s.cv.manning), (std::vector<double>{0.02, 0.02}));
       }},
      {"culvert block words, bounds and the last of RADIUS and WIDTH",
       "CULVERT_BEGIN\n NUMBER_CULVERTS 4\n # a comment\n"
       " TYPE CIRCULAR CIRCLE BOX circular\n FLAP_GATE ON OFF On off\n"
       " MANNINGS_COEFFICIENT 0 0.03 -1 0.02\n ENTRY_HEAD_LOSSES -0.2 0.3 1 1 1 1 1 1\n"
       " RADIUS 0.5 0.5 0.5 0.5\n WIDTH 1 2.0 1 1\n DARCY_FRICTION_FACTOR 0.0 0.1 0.1 0.1\n"
       " OUTFLOW_ANGLES 90 45 0 0 0 0 0 0\nCULVERT_END\n",
       [](const Outcome& o) {
         // "CIRCULAR" and "CIRCLE" give type 1, while "BOX" and lower-case "circular" give 2. The
         // flap words give 1, 0, 1, 0, so "On" counts as on. Manning values of 0 and -1 and a
         // Darcy factor of 0 are raised to 0.001, and the entry loss of -0.2 becomes 0. Loss and
         // angle values come in pairs per culvert, bay side first. The radius follows the later
         // WIDTH card: 2.0 / 2 = 1.0. Angles are given in degrees and stored in radians: 90
         // becomes pi / 2 and 45 becomes pi / 4.
         EXPECT_EQ(ints(o.s.cv.type), (std::vector<int>{1, 1, 2, 2}));
         EXPECT_EQ(ints(o.s.cv.flap), (std::vector<int>{1, 0, 1, 0}));
         EXPECT_EQ(reals(o.s.cv.manning), (std::vector<double>{0.001, 0.03, 0.001, 0.02}));
         EXPECT_EQ(o.s.cv.kentbay(1), 0.0);
         EXPECT_EQ(o.s.cv.kentsea(1), 0.3);
         EXPECT_EQ(o.s.cv.radius(2), 1.0);
         EXPECT_EQ(o.s.cv.width(1), 1.0);
         EXPECT_EQ(o.s.cv.darcy(1), 0.001);
         EXPECT_NEAR(o.s.cv.angbay(1), M_PI / 2.0, 1e-15);
         EXPECT_NEAR(o.s.cv.angsea(1), M_PI / 4.0, 1e-15);
       }},
      {"one-line culvert: radius half the width, angles in radians",
       "CULVERT 1 3 4 1 0 1.2 1.2 -1.0 -1.5 10.0 0.1 0.2 0.3 0.4 0.03 0.02 90 45\n",
       [](const Outcome& o) {
         // The count is followed by the bay and sea cells. The radius 0.6 is half the width of
         // 1.2. The four losses come in the order bay entry, bay exit, sea entry, sea exit.
         EXPECT_EQ(o.s.cv.bay(1), 3);
         EXPECT_EQ(o.s.cv.sea(1), 4);
         EXPECT_EQ(o.s.cv.radius(1), 0.6);
         EXPECT_NEAR(o.s.cv.angbay(1), M_PI / 2.0, 1e-15);
         EXPECT_EQ(o.s.cv.kentbay(1), 0.1);
         EXPECT_EQ(o.s.cv.kexbay(1), 0.2);
         EXPECT_EQ(o.s.cv.kentsea(1), 0.3);
         EXPECT_EQ(o.s.cv.kexsea(1), 0.4);
       }},
      {"one-line mounds", "RUBBLE_MOUND 2 1 3 5 6 7 0.5 0.4 1 0.3 0.45 4\n",
       [](const Outcome& o) {
         // Cells per mound of 1 and 3 give icum 0, 1, 3. Each mound then has three values (0.5 0.4
         // 1, then 0.3 0.45 4), and the method is stored as a real. The one-line form leaves
         // has_base at 0.
         EXPECT_EQ(o.s.rm_n, 2);
         EXPECT_EQ(o.s.rm.icum, (std::vector<int>{0, 1, 3}));
         EXPECT_EQ(ints(o.s.rm.cells), (std::vector<int>{5, 6, 7}));
         EXPECT_EQ(reals(o.s.rm.meth), (std::vector<double>{1.0, 4.0}));
         EXPECT_EQ(o.s.rm.has_base(1), 0);
       }},
      {"the mound block keeps its first line whatever it is",
       "RUBBLE_MOUND_BEGIN\n ROCK_DIAMETER_CONSTANT 0.3\n RUBBLE_MOUND_DATASET mounds.h5 Data/M\n"
       " FORCHHEIMER_COEFF_METHOD 4\nRUBBLE_MOUND_END\n",
       [](const Outcome& o) {
         EXPECT_TRUE(o.s.rm.blockform);
         EXPECT_EQ(o.s.rm.dconst, 0.3);
         EXPECT_EQ(o.s.rm.methconst, 4.0);
         EXPECT_EQ(o.s.rm.dset.path, "Data/M");
       }},
      {"a later culvert block keeps the mound block",
       "RUBBLE_MOUND_BEGIN\n RUBBLE_MOUND_DATASET mounds.h5 Data/M\nEND\n"
       "CULVERT_BEGIN\n NUMBER_CULVERTS 1\nEND\n",
       [](const Outcome& o) {
         // A culvert block read after the mound block does not clear blockform.
         EXPECT_TRUE(o.s.rm.blockform);
         EXPECT_EQ(o.s.cv_n, 1);
       }},
      {"an unknown block keyword warns and the block goes on",
       "WEIR_BEGIN\n NUMBER_WEIRS 1\n CREST 3\n CREST_ELEVATION 2\nEND\n",
       [](const Outcome& o) {
         // The unknown name is padded with 29 blanks. The warning does not wait for a key, and the
         // block keeps reading, so CREST_ELEVATION still applies.
         EXPECT_NE(o.screen.find("WARNING: Card CREST" + std::string(29, ' ') + " not found"),
                   std::string::npos)
             << o.screen;
         EXPECT_EQ(o.screen.find("Press any key"), std::string::npos);
         EXPECT_EQ(o.s.wr.zcrest(1), 2.0);
       }},
  };
  for (const CardCase& k : cases) {
    SCOPED_TRACE(k.name);
    const Outcome o = read_cards(k.text);
    // A case that hit a fatal error stops here, before its checks run on a partial result.
    ASSERT_FALSE(o.fatal) << o.screen;
    k.check(o);
  }
}

// An unknown keyword is named once, as a whole line of its block's own form: padded to the
// card names' width in the gate, schedule and weir blocks, as written in the culvert block, and
// as any card that nothing takes in the mound block.
TEST(StructCards, UnknownBlockKeywordIsOneWholeLine) {
  struct Case {
    const char* block;
    const char* text;
    const char* line;
  };
  const std::string pad(29, ' ');  // "CREST" to 34 characters
  const std::vector<Case> cases = {
      {"tide gate", "TIDE_GATE_BEGIN\n NUMBER_TIDE_GATE 1\n CREST 3\nEND\n", ""},
      {"schedule", "TIDE_GATE_BEGIN\n NUMBER_TIDE_GATE 1\n SCHEDULE_BEGIN\n  CREST 3\n END\nEND\n",
       ""},
      {"weir", "WEIR_BEGIN\n NUMBER_WEIRS 1\n CREST 3\nEND\n", ""},
      {"culvert", "CULVERT_BEGIN\n NUMBER_CULVERTS 1\n CREST 3\nEND\n",
       "WARNING: Card CREST not found"},
      {"rubble mound",
       "RUBBLE_MOUND_BEGIN\n RUBBLE_MOUND_DATASET mounds.h5 Data/M\n CREST 3\nEND\n",
       " CREST not found"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.block);
    const Outcome o = read_cards(k.text);
    ASSERT_FALSE(o.fatal) << o.screen;
    // An empty expected line stands for the padded warning.
    const std::string want =
        *k.line ? std::string(k.line) : "WARNING: Card CREST" + pad + " not found";
    std::vector<std::string> lines;
    std::string l;
    // Splitting the screen into lines and counting exact matches requires the warning to be a
    // whole line that appears once, not a substring.
    for (std::istringstream in(o.screen); std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), want), 1) << o.screen;
    EXPECT_EQ(o.screen.find("WARNING: WARNING:"), std::string::npos) << o.screen;
    // The block reads CREST itself, so struct_cards reports no card as not taken.
    EXPECT_EQ(o.not_taken, std::vector<std::string>{}) << "the block takes its own lines";
  }
}

// Every row must end in a FatalError whose screen text contains the row's message fragment.
TEST(StructCards, BadInputStopsNamingTheCard) {
  struct Row {
    const char* name;
    const char* text;
    const char* says;
  };
  // This WEIR card supplies nine values, so the method is missing; the END_PARAMETERS line follows
  // it.
  const std::vector<Row> rows = {
      {"a one-line card short of a value", "WEIR 1 1 9 1.0 2 1 0.5 0.5 -1.0\nEND_PARAMETERS\n",
       "Missing value: METH of weir 1"},
      {"a value that is not a number", "TIDE_GATE 1 1 x\n", "Not an integer for cell 1: x"},
      {"a second count", "WEIR 0\nWEIR_BEGIN\n NUMBER_WEIRS 1\nEND\n", "already given"},
      {"cells before the cell counts", "WEIR_BEGIN\n NUMBER_WEIRS 1\n CELLS 4\nEND\n",
       "before NUM_CELL_WEIRS"},
      {"a keyword before the count", "TIDE_GATE_BEGIN\n ORIENTATION 1\nEND\n",
       "before NUMBER_TIDE_GATE"},
      {"a culvert keyword before the count", "CULVERT_BEGIN\n LENGTH 3\nEND\n",
       "before NUMBER_CULVERTS"},
      {"a schedule before the gates", "TIDE_GATE_OPERATION_SCHEDULE 1 3 0 12 6\n",
       "schedule comes before the tide gates"},
      {"more schedule values than elements",
       "TIDE_GATE 1 1 4 1 1 0.5 0.5 1 0 1\nTIDE_GATE_BEGIN\n SCHEDULE_BEGIN\n"
       "  NUM_CONTROL_ELEMENT 1\n  REG_START_TIME 0\n  REG_OPEN_FREQUENCY 1\n END\nEND\n",
       "More schedule values than control elements"},
      {"an orientation outside 1-4", "WEIR_BEGIN\n NUMBER_WEIRS 1\n ORIENTATION 5\nEND\n",
       "ORIENTATION outside 1-4: 5"},
      {"a porosity of 0", "RUBBLE_MOUND 1 1 4 0.5 0.0 1\n", "porosity outside"},
      {"a method code 5", "RUBBLE_MOUND 1 1 4 0.5 0.4 5\n", "Forchheimer method other than"},
      {"a block without its end", "WEIR_BEGIN\n NUMBER_WEIRS 1\n", "has no end card"},
      {"a block that meets another block",
       "WEIR_BEGIN\n NUMBER_WEIRS 1\nCULVERT_BEGIN\n NUMBER_CULVERTS 1\nEND\n",
       "Found CULVERT_BEGIN first"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = read_cards(r.text);
    EXPECT_TRUE(o.fatal);
    EXPECT_NE(o.screen.find(r.says), std::string::npos) << o.screen;
  }
}

TEST(StructCards, ForchheimerTableForRockOfHalfAMetreAndPorosity04) {
  // One table for both card forms; independently computed values.
  const double expect[4][2] = {
      {0.0089148, 1.3251}, {0.0021867, 3.8226}, {1.7339e-4, 2.1284}, {9.4496e-7, 0.22627}};
  for (int code = 1; code <= 4; ++code) {
    // The values are checked to a relative tolerance of 5e-5, for each of method codes 1 to 4,
    // with the same four inputs each time.
    const Forchheimer f = struct_forchheimer(code, 0.5, 0.4, 1.1812e-6, 9.81);
    EXPECT_NEAR(f.a, expect[code - 1][0], 5e-5 * expect[code - 1][0]) << code;
    EXPECT_NEAR(f.b, expect[code - 1][1], 5e-5 * expect[code - 1][1]) << code;
  }
}

}  // namespace
}  // namespace kav::test
