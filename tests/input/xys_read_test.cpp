// XYS curve files.
#include <gtest/gtest.h>

#include <string>

#include "input/input.h"
#include "input/input_test_util.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::fatal_screen;
using testing::holds;
using testing::TempDir;

TEST(Xys, PointsGiveTheSameCurveHoweverTheyAreSpreadOverLines) {
  TempDir tmp;
  CapturedDiag cd;
  const struct {
    const char* text;
  } cases[] = {
      {"XYS 12 3 \"tide\"\n0.0 1.5\n2.5 -0.25\n5 3e-1\n"},
      {"XYSERIES 1 3\n0.0 1.5 2.5 -0.25\n5 3e-1\n"},
      {"NOTXYS 1 3\n0.0\n1.5\n2.5\n-0.25\n5\n3e-1\n"},
      // Numbers beyond the count are never read.
      {"XYS 1 3\n0.0 1.5 2.5 -0.25 5 3e-1 99 98\nnot numbers\n"},
  };
  for (const auto& c : cases) {
    const XysCurve curve = read_xys(tmp.write("curve.xys", c.text), cd.d);
    ASSERT_EQ(curve.npts, 3) << c.text;
    EXPECT_EQ(curve.xval.vec(), (std::vector<double>{0.0, 2.5, 5.0})) << c.text;
    EXPECT_EQ(curve.yval.vec(), (std::vector<double>{1.5, -0.25, 0.3})) << c.text;
  }
  // A count of 0 still needs a line after the header, and then gives an empty curve.
  const XysCurve empty = read_xys(tmp.write("empty.xys", "XYS 1 0\n\n"), cd.d);
  EXPECT_EQ(empty.npts, 0);
  EXPECT_TRUE(empty.xval.empty());
  EXPECT_TRUE(cd.screen().empty());
}

TEST(Xys, FilesThatCannotBeReadStopTheRun) {
  TempDir tmp;
  CapturedDiag cd;
  const struct {
    const char* text;  // nullptr: no file
    std::string message;
  } cases[] = {
      {nullptr, "ERROR: Could not find file: "},
      {"XYS 1 3\n0 1\n2 3\n", "ERROR: Problem reading data in XYS file:\n"},
      {"XYS 1 0\n", "ERROR: Problem reading data in XYS file:\n"},
      {"XYS 1 2\n0 1\n2 x\n", "ERROR: Problem reading data in XYS file:\n"},
      // A count far beyond the file is not taken on trust.
      {"XYS 1 2000000000\n0 1\n", "ERROR: Problem reading data in XYS file:\n"},
      {"XYS 1 two\n0 1\n", "ERROR: Problem reading header of XYS file:\n"},
      {"XYS 1 -2\n0 1\n", "ERROR: Problem reading header of XYS file:\n"},
      {"", "ERROR: Problem reading header of XYS file:\n"},
      // The identifier is an integer even though it is thrown away.
      {"XYS nan 1\n0 1\n", "ERROR: Problem reading header of XYS file:\n"},
  };
  for (const auto& c : cases) {
    const std::string file = c.text ? tmp.write("bad.xys", c.text) : tmp.file("missing.xys");
    const std::string screen = fatal_screen(cd, [&] { read_xys(file, cd.d); });
    EXPECT_TRUE(holds(screen, c.message + file)) << (c.text ? c.text : "(no file)");
  }
}

}  // namespace
}  // namespace kav
