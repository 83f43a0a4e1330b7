/*
 * Checks the card tokenizer. It splits a line into values, reads reals and integers only when the
 * whole text is a number, and walks a stream with RecordReader, one record per line.
 */
#include "core/tokenizer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kav {
namespace {

using V = std::vector<std::string>;

// Blanks and commas both separate values. Single or double quotes group text that holds blanks or
// commas, and the quotes are dropped. "!" or "#" starts a comment, and a slash stays inside its
// value.
TEST(Tokenizer, ListDirectedValues) {
  struct {
    const char* line;
    V want;
  } cases[] = {
      {"HYDRO_TIMESTEP 600", {"HYDRO_TIMESTEP", "600"}},
      {"  A,1.5 , m/s", {"A", "1.5", "m/s"}},
      {"GRID_FILE grids/bay.2dm", {"GRID_FILE", "grids/bay.2dm"}},
      {"DS file.h5 Grid/Depth", {"DS", "file.h5", "Grid/Depth"}},
      {"NAME 'a b, c' x", {"NAME", "a b, c", "x"}},
      {"NAME \"q\"", {"NAME", "q"}},
      {"V 600 ! a comment", {"V", "600"}},
      {"V 600 # a comment", {"V", "600"}},
      {"GRID_FILE /data/bay.2dm", {"GRID_FILE", "/data/bay.2dm"}},
      {"V 600\r", {"V", "600"}},
      {"! commented CARD 1", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_values(c.line), c.want) << c.line;
}

TEST(Tokenizer, Numbers) {
  double v = 0;
  // A "d" exponent is read like "e", a leading "+" is allowed, and a side of the decimal point may
  // have no digits.
  for (auto [s, want] : std::initializer_list<std::pair<const char*, double>>{{"600", 600},
                                                                              {"6.", 6},
                                                                              {".5", 0.5},
                                                                              {"-1.5e3", -1500},
                                                                              {"2.5d-1", 0.25},
                                                                              {"+3", 3},
                                                                              {"1E2", 100}}) {
    ASSERT_TRUE(parse_real(s, v)) << s;
    EXPECT_DOUBLE_EQ(v, want) << s;
  }
  // Trailing text, hex, "nan", "inf" and a lone sign or exponent are all refused, so a letter O
  // typed for a zero is caught.
  for (const char* bad : {"1O0", "", "abc", "1.5x", "nan", "inf", "0x10", "-", "e5"})
    EXPECT_FALSE(parse_real(bad, v)) << bad;
  // Beyond the range of a double: not a value (strtod would give an infinity).
  for (const char* huge : {"1e400", "-1e400", "1d309", "1.8e308"})
    EXPECT_FALSE(parse_real(huge, v)) << huge;
  // Below it: zero or a subnormal number, still a value.
  ASSERT_TRUE(parse_real("1e-400", v));
  EXPECT_EQ(v, 0.0);
  int i = 0;
  EXPECT_TRUE(parse_int("+12", i));
  EXPECT_EQ(i, 12);
  EXPECT_FALSE(parse_int("1.5", i));
  // A value beyond the range of int is refused rather than wrapped.
  EXPECT_FALSE(parse_int("99999999999", i));
}

TEST(Tokenizer, RecordReaderCountsLinesAndDropsCarriageReturns) {
  std::istringstream in("a 1\r\n\r\nb 2,3\n");
  RecordReader r(in, "f.txt");
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.values(), (V{"a", "1"}));
  ASSERT_TRUE(r.next());
  EXPECT_TRUE(r.values().empty());
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.line_number(), 3);
  EXPECT_EQ(r.values(), (V{"b", "2", "3"}));
  EXPECT_FALSE(r.next());
}

}  // namespace
}  // namespace kav
