// The wave model's options: both file forms, "std.dat", limits and the echo.
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::has;
using testing::WaveCase;

TEST(WaveOptions, PositionalFormReadsStationsThenNestCount) {
  WaveCase c;
  // The first line gives iprp, icur, ibk, irs and kout in that order. The next kout lines are
  // stations, and the word after "4 2" is ignored. Then comes the nest count, 1, followed by one
  // nest line.
  c.t.write("options.std", "2 0 1 0 3\n1 1\n2 3\n4 2 extra\n1\n3 3\n");
  c.start();
  const WaveOptions& o = c.w.opt;
  EXPECT_EQ(o.iprp, 2);
  EXPECT_EQ(o.ibk, 1);
  EXPECT_EQ(o.kout, 3);
  // akap is not in the file, so it keeps its default of 1.0. The echo test below prints the same
  // default as 1.0000.
  EXPECT_DOUBLE_EQ(o.akap, 1.0);
  EXPECT_EQ(o.iproc, 1);
  ASSERT_EQ(c.w.stations.size(), 3u);
  EXPECT_EQ(c.w.stations[2].i, 4);
  EXPECT_EQ(c.w.stations[2].j, 2);
  EXPECT_EQ(o.inest, 1);
  ASSERT_EQ(c.w.nests.size(), 1u);
  EXPECT_EQ(c.w.nests[0].i, 3);
}

TEST(WaveOptions, TaggedFormTagsAndLists) {
  WaveCase c;
  // The two lines after kout 2 are its stations. The empty and all-blank lines after them are
  // skipped, so the tags that follow are still read.
  c.t.write("options.std",
            "0.8      !arkr\n"
            "1        !iarkr\n"
            "0.7      !ark\n"
            "2        !kout\n"
            "1 1\n"
            "2 2\n"
            "\n"
            "          \n"
            "3        !iview\n"
            "2        !iprp\n"
            "-2       !igrav   (the value stands before its tag)\n" +
                std::string("1") + std::string(75, ' ') + "!iroll\n" + "4        !isolv\n");
  c.start();
  const WaveOptions& o = c.w.opt;
  EXPECT_DOUBLE_EQ(o.arkr, 0.8);
  EXPECT_EQ(o.iarkr, 1);
  // iark is never given, so it stays 0, and that also clears the ark value read earlier.
  EXPECT_EQ(o.iark, 0);
  EXPECT_DOUBLE_EQ(o.ark, 0.0);  // iark 0 switches forward reflection off
  EXPECT_EQ(o.kout, 2);
  EXPECT_EQ(c.w.stations.size(), 2u);
  EXPECT_EQ(o.iview, 3);
  // Text after the tag does not stop the value before it from being read.
  EXPECT_EQ(o.igrav, -2);
  // The tag beyond column 75 is not seen: that line ends the options.
  EXPECT_EQ(o.iroll, 0);
  // isolv comes after the line that ends the options, so it keeps 0.
  EXPECT_EQ(o.isolv, 0);
}

TEST(WaveOptions, ExclamationMarkAnywhereMeansTaggedForm) {
  // Read by position these would be iprp 2 and icur 1; as a tagged line without a tag the line
  // ends the options.
  WaveCase c;
  c.t.write("options.std", "2 1 0 ! a note\n");
  c.start();
  // One '!' on the first line is enough to pick the tagged form.
  EXPECT_FALSE(c.w.opts_positional);
  EXPECT_EQ(c.w.opt.iprp, 1);
  EXPECT_EQ(c.w.opt.icur, 0);
}

TEST(WaveOptions, ArkrAndIarkrReachTheirOwnOptions) {
  WaveCase c;
  // "ark" starts "arkr" and "iark" starts "iarkr", so each value must still land on its own tag.
  c.t.write("options.std", "0.8 !arkr\n1 !iarkr\n0.6 !ark\n2 !iark\n");
  c.start();
  EXPECT_EQ(c.w.opt.iarkr, 1);
  EXPECT_DOUBLE_EQ(c.w.opt.arkr, 0.8);
  EXPECT_EQ(c.w.opt.iark, 1);  // no forward reflection file: 2 becomes 1
  EXPECT_DOUBLE_EQ(c.w.opt.ark, 0.6);
}

TEST(WaveOptions, NegativeKoutInBothForms) {
  WaveCase tagged;
  // In the tagged form a negative kout reads no station lines, so the next line is the icur tag.
  tagged.t.write("options.std", "-2 !kout\n1 !icur\n");
  tagged.start();
  EXPECT_EQ(tagged.w.opt.kout, -2);
  EXPECT_TRUE(tagged.w.stations.empty());
  EXPECT_EQ(tagged.w.opt.icur, 1);

  WaveCase positional;
  // In the positional form kout -2 still reads two station lines; the final 0 is the nest count.
  positional.t.write("options.std", "1 0 0 0 -2\n1 2\n3 1\n0\n");
  positional.start();
  EXPECT_EQ(positional.w.opt.kout, -2);
  ASSERT_EQ(positional.w.stations.size(), 2u);
  EXPECT_EQ(positional.w.stations[1].i, 3);
}

TEST(WaveOptions, LimitsWithTheirMessages) {
  WaveCase c;
  // Each value above its limit is cut back and a line is printed on the screen.
  c.t.write("options.std", "5.5 !akap\n2.0 !bf\n1 !ibf\n1.5 !ark\n1.5 !arkr\n1 !iark\n1 !iarkr\n");
  c.start();
  EXPECT_DOUBLE_EQ(c.w.opt.akap, 4.0);
  EXPECT_DOUBLE_EQ(c.w.opt.bf, 1.0);
  EXPECT_DOUBLE_EQ(c.w.opt.ark, 1.0);
  EXPECT_DOUBLE_EQ(c.w.opt.arkr, 1.0);
  const std::string s = c.screen();
  EXPECT_TRUE(has(s, "*** diffraction coef akap > 4, reset to 4 ***\n"));
  EXPECT_TRUE(has(s, "*** bed friction index bf > 3, reset to 1 ***\n"));
  EXPECT_TRUE(has(s, "*** norm reflect index ark > 1, reset to 1 ***\n"));
  EXPECT_TRUE(has(s, "*** sea reflect index arkr > 1, reset to 1 ***\n"));

  WaveCase off;
  off.t.write("options.std", "0.5 !bf\n");
  off.start();
  // Without ibf 1, bf ends at 0.
  EXPECT_DOUBLE_EQ(off.w.opt.bf, 0.0);  // ibf 0
}

TEST(WaveOptions, StdDatOverride) {
  // Twenty values: iwet to iwnd change, the third raises ibk, kout needs all 25.
  WaveCase c;
  c.t.write("options.std", "1 0 0 0 0\n");
  // Tracing the twenty values: the 8th sets ibf 1, the 11th akap 2.5, the 12th bf 0.5, the 15th
  // iwvbk 4, the 16th nonln 1 and the 20th iwnd 1. The 3rd, 2, raises ibk and prints the reset
  // message.
  c.t.write("std.dat", "9 9 2 9 4 9 0 1 0 0 2.5 0.5 0.4 0.2 4 1 1 0 0 1\n");
  c.start();
  const WaveOptions& o = c.w.opt;
  EXPECT_EQ(o.iprp, 1);
  EXPECT_EQ(o.ibk, 2);
  EXPECT_EQ(o.kout, 0);
  EXPECT_EQ(o.ibf, 1);
  EXPECT_DOUBLE_EQ(o.akap, 2.5);
  EXPECT_DOUBLE_EQ(o.bf, 0.5);
  EXPECT_EQ(o.iwvbk, 4);
  EXPECT_EQ(o.nonln, 1);
  EXPECT_EQ(o.iwnd, 1);
  EXPECT_TRUE(has(c.screen(), "*** Reset dissipation index to           2 ***\n"));

  WaveCase full;
  // With all 25 values present, the fifth, kout 1, replaces the 0 from options.std.
  full.t.write("std.dat", "0 0 0 0 1 0 0 0 0 0 1 0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n1 1\n");
  full.t.write("options.std", "1 0 0 0 0\n1 1\n0\n");
  full.start();
  EXPECT_EQ(full.w.opt.kout, 1);
}

TEST(WaveOptions, SolverForcesOneThread) {
  WaveCase c;
  // isolv 1 overrides the iproc 8 that follows it.
  c.t.write("options.std", "1 !isolv\n8 !iproc\n");
  c.start();
  EXPECT_EQ(c.w.opt.iproc, 1);
  WaveCase z;
  // A thread count of 0 also becomes 1.
  z.t.write("options.std", "0 !iproc\n");
  z.start();
  EXPECT_EQ(z.w.opt.iproc, 1);
}

TEST(WaveOptions, UnreadableValueAfterTagStops) {
  WaveCase c;
  // A value that is not a number stops the run. The message names the option, the file and the
  // line.
  c.t.write("options.std", "abc !kout\n");
  const std::string s = c.stop();
  EXPECT_TRUE(has(s, "ERROR: Cannot read the option kout from \"abc\"")) << s;
  EXPECT_TRUE(has(s, c.t.file("options.std") + ", line 1"));
}

TEST(WaveOptions, ListsAreLimitedAndChecked) {
  struct Case {
    const char* options;
    const char* message;
  };
  // 4001 is one past what a list may hold. Grid indices start at 1, so a 0 lies outside. The grid
  // of these cases is 4 by 3.
  const Case cases[] = {
      {"4001 !kout\n", "ERROR: Too many output stations: 4001"},
      {"1 0 0 0 0\n4001\n", "ERROR: Too many nest points: 4001"},
      {"1 0 0 0 1\n5 1\n0\n", "ERROR: The output station (5, 1) lies outside the wave grid"},
      {"1 0 0 0 1\n1 0\n0\n", "ERROR: The output station (1, 0) lies outside the wave grid"},
      {"1 !inest\n2 4\n", "ERROR: The nest point (2, 4) lies outside the wave grid of 4 by 3"},
  };
  for (const auto& k : cases) {
    WaveCase c;
    c.t.write("options.std", k.options);
    EXPECT_TRUE(has(c.stop(), k.message)) << k.options << c.screen();
  }
}

TEST(WaveOptions, EchoScreenAndDiagnosticFile) {
  WaveOptions o;
  o.iprp = 2;
  o.irs = 1;
  o.kout = 1234;
  o.iwet = -3;
  o.iwvbk = 2;
  o.iproc = 4;
  // The echo has three blocks of heading and values, ten, ten and five, each followed by an empty
  // line.
  const Lines expected = {
      "iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr",
      "  2       0       0       1    1234       0      -3       0       0       0     ",
      "",
      "akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd ",
      " 1.0000  0.0000  0.5000  0.3000   2       0       0       0       0       0     ",
      "",
      "isolv   ikora   iproc   iview   iroll",
      "  0       0       4       0       0     ",
      ""};
  EXPECT_EQ(wave_options_echo(o, false), expected);
  // The diagnostic file gives kout the width of the others.
  Lines file = expected;
  // In the diagnostic form kout has the same narrow column as the others, so 1234 does not fit and
  // is printed as ***.
  file[1] = "  2       0       0       1     ***       0      -3       0       0       0     ";
  EXPECT_EQ(wave_options_echo(o, true), file);
}

TEST(WaveOptions, EchoGoesToTheDiagnosticFileInRunModeThree) {
  testing::TempDir t;
  testing::CapturedDiag q("", t.file("diag.txt"));
  WaveModel w;
  WaveRunContext ctx;
  ctx.run_mode = 3;
  // A default model echoes iprp 1 and zeros. In run mode 3 the same value line reaches both the
  // diagnostic file and the screen.
  wave_options_print(w, ctx, q.d);
  const std::string file = testing::read_file(t.file("diag.txt"));
  EXPECT_TRUE(
      has(file,
          "\n  1       0       0       0       0       0       0       0       0       0     \n"));
  EXPECT_TRUE(
      has(q.screen(),
          "\n  1       0       0       0       0       0       0       0       0       0     \n"));
}

}  // namespace
}  // namespace kav
