// Structure, feature and run-up cells.
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::depth_text;
using testing::has;
using testing::WaveCase;

TEST(WaveStructures, RecordTypes) {
  WaveCase c;
  c.t.write("dep.in", depth_text(4, 3, 5.0));
  c.t.write("eta.in",
            "level\n0\n" + std::string("0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2\n"));
  c.t.write("struct.dat",
            "9\n"
            "1 1 1\n"        // land at -10 m: the value is missing
            "2 1 0 -2.5\n"   // type 0 is a feature too
            "3 1 3 9.0\n"    // a draft deeper than the water: ignored
            "4 1 3 1.0\n"    // floating breakwater
            "1 2 4\n"        // mound with its crest at the bed
            "2 2 6 3.0\n"    // porous breakwater shallower than the cell: depth kept
            "3 2 7 8.0\n"    // deeper than the cell: deepens it
            "4 2 2 1.5\n"    // run-up top at 1.5 m over a level of 0.2 m
            "4 3 0 1.0\n");  // j = 0 elsewhere: here a feature at 1 m on row 3
  c.start();
  const WaveModel& w = c.w;
  EXPECT_DOUBLE_EQ(w.wave_depth(1, 1), -10.0);
  EXPECT_DOUBLE_EQ(w.wave_depth(2, 1), -2.5);
  EXPECT_EQ(w.feature.count(), 3);
  EXPECT_EQ(w.struc.count(), 3);
  EXPECT_DOUBLE_EQ(w.wave_depth(3, 1), 5.2);
  EXPECT_EQ(w.mound.count(), 1);
  EXPECT_DOUBLE_EQ(w.mound.value[0], 0.2 - 5.2);
  EXPECT_DOUBLE_EQ(w.wave_depth(1, 2), 5.2);  // the mound changes nothing
  EXPECT_DOUBLE_EQ(w.wave_depth(2, 2), 5.2 + 0.2);
  EXPECT_DOUBLE_EQ(w.struc.depth0[1], 5.2);
  EXPECT_DOUBLE_EQ(w.wave_depth(3, 2), 8.0 + 0.2);
  ASSERT_EQ(w.runup.count(), 1);
  EXPECT_NEAR(w.runup.value[0], 1.3, 1e-12);
  EXPECT_NEAR(w.wave_depth(4, 2), -1.3, 1e-12);
  EXPECT_EQ(w.opt.irs, 2);
  const std::string s = c.screen();
  EXPECT_TRUE(has(s, " *** struct.dat FILE FOUND ***\n     Read struct.dat file\n"));
  EXPECT_TRUE(has(s,
                  "*** Land/reef/trench feature ***\n   (need feature depth info,\n"
                  "    can be negative for land)\nTotal Struc 1 Cell(s)=       3\n"));
  EXPECT_TRUE(has(s, "Total Struc 2 Cell(s)=         1\n"));
  EXPECT_TRUE(has(s, "*** Floating Breakwater ***\n"));
  EXPECT_TRUE(has(s, "Total Struc 6 Cell(s)=       1\n"));
  EXPECT_TRUE(has(s, "Total Struc 7 Cell(s)=       1\n"));
  EXPECT_TRUE(has(s, "Total Struc 4/5 Cell(s)=       1\n"));
}

TEST(WaveStructures, CountBeyondTheLinesEndsQuietly) {
  WaveCase c;
  c.t.write("struct.dat", "5\n1 1 1 -3.0\n");
  c.start();
  EXPECT_EQ(c.w.feature.count(), 1);
}

TEST(WaveStructures, BadRecordsStop) {
  struct Case {
    std::string file;
    std::string message;
  };
  std::string many = "4001\n";
  for (int k = 0; k < 4001; ++k) many += "1 1 1 2.0\n";
  const Case cases[] = {
      {"1\n5 1 1 2.0\n", "ERROR: The structure cell (5, 1) lies outside the wave grid of 4 by 3"},
      {"1\n1 4 1 2.0\n", "ERROR: The structure cell (1, 4) lies outside the wave grid"},
      {"1\n1 1 x 2.0\n", "ERROR: Cannot read the structure type from \"x\""},
      {many, "ERROR: Too many land/reef/trench feature cells: the limit is 4000"},
  };
  for (const auto& k : cases) {
    WaveCase c;
    c.t.write("struct.dat", k.file);
    const std::string s = c.stop();
    EXPECT_TRUE(has(s, k.message)) << s;
    EXPECT_TRUE(has(s, c.t.file("struct.dat") + ", line ")) << s;
  }
}

TEST(WaveStructures, AutomaticRunupStopsAtItsLimitAndGoesOn) {
  WaveCase c;
  c.t.write("options.std", "1 !irunu\n");
  c.t.write("dep.in", depth_text(300, 270, -1.0));
  c.start();
  EXPECT_EQ(c.w.runup.count(), 79999);
  EXPECT_EQ(c.w.runup.j.back(), 267);  // rows in order: 266 full rows of 300, then 199 cells
  const std::string s = c.screen();
  EXPECT_TRUE(has(s, "************ WARNING  WARNING  WARNING ************\n")) << s.substr(0, 2000);
  EXPECT_TRUE(has(s, "*** Automatic Runup trigger ***\n"));
}

TEST(WaveStructures, RunupRecordsOverTheLimitStop) {
  WaveCase c;
  std::string f = "80001\n";
  f.reserve(80001 * 12);
  for (int k = 0; k < 80001; ++k) f += "1 1 2 1.0\n";
  c.t.write("struct.dat", f);
  const std::string s = c.stop();
  EXPECT_TRUE(has(s, "The input total wave run-up cells is over the limit\n")) << s;
  EXPECT_TRUE(has(s, "ERROR: More than 80000 run-up cells"));
  EXPECT_TRUE(has(s, c.t.file("struct.dat") + ", line 80002"));
}

}  // namespace
}  // namespace kav
