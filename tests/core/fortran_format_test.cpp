#include "core/fortran_format.h"

#include <gtest/gtest.h>

#include <cmath>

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
      {fort_1pe(1.0e120, 10, 3), " 1.000+120"},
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

}  // namespace
}  // namespace kav
