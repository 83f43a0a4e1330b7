#include "core/fortran_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kav {
namespace {

struct Case {
  std::string got, want;
};

TEST(FortranFormat, FieldsAsFortranWritesThem) {
  const Case cases[] = {
      {fort_i(42, 6), "    42"},
      {fort_i(-42, 3), "-42"},
      {fort_i(-420, 3), "***"},
      {fort_i(5, 2, 2), "05"},
      {fort_i(49, 2, 2), "49"},
      {fort_f(4.1, 5, 2), " 4.10"},
      {fort_f(3.14159, 8, 3), "   3.142"},
      {fort_f(0.5, 4, 3), ".500"},
      {fort_f(-0.5, 6, 3), "-0.500"},
      {fort_f(12345.6, 5, 1), "*****"},
      {fort_f(2.0, 8, 3), "   2.000"},
      {fort_f(-999.0, 12, 0), "       -999."},
      {fort_f(2.6, 3, 0), " 3."},
      {fort_1pe(1234.5678, 13, 4), "   1.2346E+03"},
      {fort_1pe(-0.000123, 11, 3), " -1.230E-04"},
      {fort_1pe(0.0, 10, 3), " 0.000E+00"},
      // A three-digit exponent keeps its E and the field its width: decimals make room.
      {fort_1pe(1.0e120, 10, 3), "1.000E+120"},
      {fort_1pe(5.98e-139, 9, 2), "5.98E-139"},
      {fort_1pe(-5.98e-139, 9, 2), "-6.0E-139"},
      {fort_1pe(-9.96e-139, 9, 2), "-1.0E-138"},
      {fort_1pe(1.5e-200, 6, 2), "******"},
      {fort_1pe(1e300, 24, 15), "  1.000000000000000E+300"},
      {fort_e(1234.5678, 11, 4), " 0.1235E+04"},
      {fort_1pe(std::nan(""), 8, 2), "     NaN"},
      {fort_a("abc", 5), "  abc"},
      {fort_a("abcdef", 4), "abcd"},
      {pad_right("ab", 4), "ab  "},
      {rtrim("ab  \t"), "ab"},
      {trim("  ab  "), "ab"},
      {list_record("x"), " x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Every exponent form reads back as a number, in the width the tables lay out (the sediment
// budget's 1PE9.2 with values far below any sediment volume, such as 6e-139).
TEST(FortranFormat, ExponentFormsReadBack) {
  for (double v : {5.98e-139, -5.98e-139, 1.0e-99, -9.999e-100, 3.0e150, -1.0e-300, 0.0, 12.5}) {
    const std::string s = fort_1pe(v, 9, 2);
    ASSERT_EQ(s.size(), 9u) << s;
    size_t used = 0;
    const double back = std::stod(s, &used);
    EXPECT_EQ(used, s.size()) << s;
    EXPECT_NEAR(back, v, 0.01 * std::fabs(v)) << s;
  }
}

}  // namespace
}  // namespace kav
