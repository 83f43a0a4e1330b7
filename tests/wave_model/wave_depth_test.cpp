// The depth grid, water level, cell widths and the wind, mud and friction files at start-up.
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::depth_text;
using testing::has;
using testing::read_file;
using testing::WaveCase;

TEST(WaveDepth, RowsLastFirstAndClipped) {
  WaveCase c;
  // The first text line is row j = 2 and the second is row j = 1, so (1,1) reads 4.0. -50 is
  // clipped to -20 in both the depth and wave_grid_aux.
  c.t.write("dep.in", "3 2 10.0\n1.0 2.0 -50.0\n4.0 0.005 6.0\n");
  c.start();
  const WaveModel& w = c.w;
  EXPECT_DOUBLE_EQ(w.wave_depth(1, 1), 4.0);
  EXPECT_DOUBLE_EQ(w.wave_depth(3, 2), -20.0);
  EXPECT_DOUBLE_EQ(w.wave_depth(2, 1), 0.005);  // iwet 0 keeps it
  EXPECT_DOUBLE_EQ(w.wave_bnd_depth_min, 1.0);
  EXPECT_DOUBLE_EQ(w.wave_grid_max, 4.0);
  EXPECT_DOUBLE_EQ(w.wave_depth_min, -20.0);
  EXPECT_DOUBLE_EQ(w.wave_grid_max2, 6.0);
  EXPECT_DOUBLE_EQ(w.wave_dry_depth, 0.05);
  EXPECT_DOUBLE_EQ(w.wave_grid_aux(3, 2), -20.0);

  // The seventh option value set to 1 turns the kept 0.005 into -10.
  WaveCase wet;
  wet.t.write("options.std", "1 0 0 0 0 0 1\n");
  wet.t.write("dep.in", "3 2 10.0\n1.0 2.0 -50.0\n4.0 0.005 6.0\n");
  wet.start();
  EXPECT_DOUBLE_EQ(wet.w.wave_depth(2, 1), -10.0);
}

TEST(WaveDepth, WaterLevelMended) {
  WaveCase c;
  c.t.write("dep.in", "2 3 10.0\n5 5\n5 6\n5 7\n");
  // Rows j = 3, 2, 1; column i = 1 holds 3, -999, 2 along j, column 2 a lone -999 in row 1.
  c.t.write("eta.in", "water level\n2014010100\n3 0.5 -999 0.5\n2 -999\n");
  c.start();
  const WaveModel& w = c.w;
  EXPECT_DOUBLE_EQ(w.wave_eta(1, 2), 2.5);
  EXPECT_DOUBLE_EQ(w.wave_eta(1, 1), 2.5);  // depths of rows 1 and 2 equal in column 1
  EXPECT_DOUBLE_EQ(w.wave_eta(2, 1), 0.0);
  EXPECT_DOUBLE_EQ(w.wave_depth(1, 2), 7.5);
  EXPECT_DOUBLE_EQ(w.wave_grid_aux(1, 2), 5.0);
}

TEST(WaveDepth, ShortWaterLevelWarnsNamingTheFile) {
  WaveCase c;
  // Three values for a grid of 4 by 3 cells: the file only warns, and both the depth and the level
  // stay as they were.
  c.t.write("eta.in", "water level\n0\n1 2 3\n");
  c.start();
  EXPECT_TRUE(has(c.screen(), "WARNING: The water-level file is short")) << c.screen();
  EXPECT_TRUE(has(c.screen(), c.t.file("eta.in")));
  EXPECT_DOUBLE_EQ(c.w.wave_depth(1, 1), 5.0);
  EXPECT_DOUBLE_EQ(c.w.wave_eta(1, 1), 0.0);
}

TEST(WaveDepth, CellWidths) {
  WaveCase var;
  // A header ending in 999 asks for widths after the depths: dx of 1 2 3 and dy of 4 5, so
  // wave_len_x = 1 + 2 + 3 = 6.
  var.t.write("dep.in", depth_text(3, 2, 4.0, " 10.0 999") + "1 2 3\n4 5\n");
  var.start();
  EXPECT_DOUBLE_EQ(var.w.wave_dx(3), 3.0);
  EXPECT_DOUBLE_EQ(var.w.wave_dy(2), 5.0);
  EXPECT_DOUBLE_EQ(var.w.wave_len_x, 6.0);
  EXPECT_TRUE(has(var.screen(), " *** Variable dx and dy arrays ***\n"));

  WaveCase part;
  // With the dy line missing, both widths fall back to the header's 10.
  part.t.write("dep.in", depth_text(3, 2, 4.0, " 10.0 999") + "1 2 3\n");
  part.start();
  EXPECT_DOUBLE_EQ(part.w.wave_dx(3), 10.0);
  EXPECT_DOUBLE_EQ(part.w.wave_dy(1), 10.0);
  EXPECT_TRUE(
      has(part.screen(), "*** Incomplete dx dy arrays ***\n  So switch to square cell grid\n"));

  WaveCase dy;
  // A fourth header value of 20.0 sets dy while dx stays 10: wave_len_y = 2 × 20 = 40.
  dy.t.write("dep.in", depth_text(3, 2, 4.0, " 10.0 20.0"));
  dy.start();
  EXPECT_DOUBLE_EQ(dy.w.wave_dx(1), 10.0);
  EXPECT_DOUBLE_EQ(dy.w.wave_len_y, 40.0);
}

TEST(WaveDepth, GridLimit) {
  WaveCase big;
  // The limit is checked on the header before any row is read.
  big.t.write("dep.in", "2501 3 10.0\n");
  const std::string s = big.stop();
  EXPECT_TRUE(has(s, std::string(52, '*') + "\nThis version of KAV-Wave is statically dimensioned\n"
                                            "and has a limit of NI = 2500, NJ = 2500\n"))
      << s;
  EXPECT_TRUE(has(s, "ERROR: The wave grid of 2501 by 3 cells exceeds the limit"));

  WaveCase edge;  // a grid of 2500 columns holds a water-level file of 2500 columns whole
  edge.t.write("dep.in", depth_text(2500, 3, 5.0));
  std::string eta = "level\n0\n";
  for (int j = 3; j >= 1; --j) {
    // Only the last column holds 0.75, so a file read short or shifted would put a wrong value at
    // (2500, 3).
    for (int i = 1; i <= 2500; ++i) eta += (i == 2500 ? "0.75 " : "0.25 ");
    eta += "\n";
  }
  edge.t.write("eta.in", eta);
  edge.start();
  EXPECT_EQ(edge.w.wave_ni, 2500);
  EXPECT_DOUBLE_EQ(edge.w.wave_eta(2500, 3), 0.75);
  // 5 m of depth plus the level of 0.75 gives 5.75.
  EXPECT_DOUBLE_EQ(edge.w.wave_depth(2500, 1), 5.75);
}

// A first line that declares the largest grid over a file of a few bytes stops before the
// grid's arrays are allocated.
TEST(WaveDepth, FileTooShortForItsGridStops) {
  WaveCase c;
  c.t.write("dep.in", "2500 2500 10.0\n1 2 3\n");
  const std::string s = c.stop();
  EXPECT_TRUE(has(s, "ERROR: The depth file is too short for its grid of 2500 by 2500 cells")) << s;
  // wave_ni still 0 shows the grid was never sized.
  EXPECT_EQ(c.w.wave_ni, 0);
}

TEST(WaveDepth, ShortDepthRowStops) {
  WaveCase c;
  // The first text line fills row j = 2; the second has only 2 of the 3 values for row j = 1.
  c.t.write("dep.in", "3 2 10.0\n1 2 3\n4 5\n");
  const std::string s = c.stop();
  EXPECT_TRUE(has(s, "ERROR: The file ends before all 3 values of the depth row j = 1")) << s;
}

TEST(WaveDepth, WindCounterWrittenTwice) {
  WaveCase c;
  // Both the wind file and its counter file hold 4: wave_wind_cycle takes 4, the counter file is
  // advanced to 5, and the cycle message appears twice.
  c.t.write("wind.dat", "4\n");
  c.t.write("wind1.dat", "4\n");
  c.start();
  EXPECT_EQ(read_file(c.t.file("wind1.dat")), "           5\n");
  EXPECT_EQ(c.w.wave_wind_cycle, 4);
  const std::string block = "     You are in Cycle           5\n";
  const std::string s = c.screen();
  const size_t first = s.find(block);
  ASSERT_NE(first, std::string::npos) << s;
  EXPECT_NE(s.find(block, first + 1), std::string::npos);
}

TEST(WaveDepth, WindFileWithoutCounterCreatesIt) {
  WaveCase c;
  // Without wind1.dat the counter file is created holding 1.
  c.t.write("wind.dat", "1 2\n");
  c.start();
  EXPECT_EQ(read_file(c.t.file("wind1.dat")), "           1\n");
  EXPECT_EQ(c.w.wave_wind_on, 0);  // iprp 1 switches the wind file off before the spectra
}

TEST(WaveDepth, CounterWithoutNumberStops) {
  WaveCase c;
  c.t.write("wind1.dat", "many\n");
  const std::string s = c.stop();
  EXPECT_TRUE(has(s, "ERROR: Cannot read the cycle number from \"many\"")) << s;
  EXPECT_TRUE(has(s, c.t.file("wind1.dat")));
}

TEST(WaveDepth, MudAndFrictionHeaders) {
  WaveCase mud;
  // The mud header has the grid's 4 by 3 cells but a cell width of 20 instead of 10, and is
  // refused.
  mud.t.write("mud.dat", "4 3 20.0\n");
  EXPECT_TRUE(has(mud.stop(), "Wrong mud field file\n"));

  WaveCase fric;
  fric.t.write("options.std", "1 !ibf\n");
  // A friction header with the grid's 4 by 3 cells is accepted whatever its third value; 5 by 3 is
  // refused.
  fric.t.write("friction.dat", "4 3 20.0\n");
  fric.start();
  EXPECT_TRUE(fric.w.wave_fric_found);
  EXPECT_TRUE(has(fric.screen(), " *** FricFile FOUND ***\n"));

  WaveCase fric_bad;
  fric_bad.t.write("options.std", "1 !ibf\n");
  fric_bad.t.write("friction.dat", "5 3\n");
  EXPECT_TRUE(has(fric_bad.stop(), "Wrong friction field file\n"));

  WaveCase fric_unread;
  fric_unread.t.write("options.std", "1 !ibf\n");
  fric_unread.t.write("friction.dat", "four three\n");
  EXPECT_TRUE(has(fric_unread.stop(), "ERROR: Cannot read the header"));

  WaveCase mud_ok;
  mud_ok.t.write("mud.dat", "4 3 10.0\n");
  mud_ok.start();
  // A mud file that fits gives imud 0; no mud file leaves it at 1.
  EXPECT_EQ(mud_ok.w.opt.imud, 0);
  WaveCase no_mud;
  no_mud.start();
  EXPECT_EQ(no_mud.w.opt.imud, 1);
}

TEST(WaveDepth, ForwardReflectionField) {
  WaveCase c;
  c.t.write("options.std", "2 !iark\n");
  // iark 2 reads a field of the grid's shape, laid out like a depth file.
  c.t.write("forward.dat", depth_text(4, 3, 0.25));
  c.start();
  EXPECT_EQ(c.w.opt.iark, 2);
  EXPECT_DOUBLE_EQ(c.w.wave_fref(4, 3), 0.25);

  WaveCase wrong;
  wrong.t.write("options.std", "2 !iark\n");
  // A cell width of 12 against the grid's 10 is refused.
  wrong.t.write("forward.dat", "4 3 12.0\n");
  EXPECT_TRUE(has(wrong.stop(), "Wrong forward reflection field file\n"));
}

}  // namespace
}  // namespace kav
