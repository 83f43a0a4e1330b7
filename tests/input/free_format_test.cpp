// The free-format read of the data files: values over as many lines as they need, the rest of
// the last line passed over, blank lines giving none, the end of the file failing the read.
#include "input/free_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kav {
namespace {

using Values = std::vector<std::string>;

TEST(FreeFormat, ReadsContinueOverLinesAndSkipTheRestOfTheLastOne) {
  std::istringstream in("1 2 3\n\n4, 5 'a b' 6\n7\n");
  FreeFormatReader r(in);
  Values v;
  ASSERT_TRUE(r.read(4, v));
  EXPECT_EQ(v, (Values{"1", "2", "3", "4"}));
  EXPECT_EQ(r.line_number(), 3);
  EXPECT_EQ(r.rest(), (Values{"5", "a b", "6"}));
  // The next read begins on a new line: 5, 'a b' and 6 are passed over.
  ASSERT_TRUE(r.read(1, v));
  EXPECT_EQ(v, (Values{"7"}));
  EXPECT_FALSE(r.read(1, v));
  EXPECT_TRUE(v.empty());
}

TEST(FreeFormat, AReadOfNoValuesPassesOverOneLine) {
  std::istringstream in("header\n\nlast\n");
  FreeFormatReader r(in);
  Values v;
  EXPECT_TRUE(r.read(0, v));
  EXPECT_TRUE(r.read(0, v));  // the blank line
  EXPECT_TRUE(r.read(0, v));
  EXPECT_FALSE(r.read(0, v));
}

TEST(FreeFormat, CardWordsAndTheirValuesReadAgain) {
  std::istringstream in("\n  ND 3\nNAME\n\"Water Level\" extra\n");
  FreeFormatReader r(in);
  std::string w;
  Values v;
  ASSERT_TRUE(r.next_word(w));
  EXPECT_EQ(w, "ND");
  EXPECT_EQ(r.line_number(), 2);
  ASSERT_TRUE(r.reread(2, v));
  EXPECT_EQ(v, (Values{"ND", "3"}));
  // A card whose value stands on the next line takes it from there.
  ASSERT_TRUE(r.next_word(w));
  ASSERT_TRUE(r.reread(2, v));
  EXPECT_EQ(v, (Values{"NAME", "Water Level"}));
  EXPECT_FALSE(r.next_word(w));
}

}  // namespace
}  // namespace kav
