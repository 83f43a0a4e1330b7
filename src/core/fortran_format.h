#pragma once
// Fortran-style edit descriptors for the files and messages whose layout is fixed character by
// character. A value that does not fit its field is written as asterisks, as Fortran does.
#include <string>
#include <string_view>

namespace kav {

// Iw and Iw.m: right-justified integer, at least m digits.
std::string fort_i(long long v, int w, int m = 0);
// Fw.d: fixed point with d decimals; a leading zero is dropped when only it does not fit.
std::string fort_f(double v, int w, int d);
// Ew.d with scale factor p (1PEw.d is p = 1): mantissa, 'E', signed two-digit exponent. An
// exponent of three digits keeps its 'E' (Fortran would drop it, and no reader parses that
// form), and the mantissa gives up as many decimals as the field needs for it.
std::string fort_e(double v, int w, int d, int p = 0);
// 1PEw.d, the form used throughout the program's tables.
inline std::string fort_1pe(double v, int w, int d) {
  return fort_e(v, w, d, 1);
}
// ESw.d: scientific form (one non-zero digit before the point).
inline std::string fort_es(double v, int w, int d) {
  return fort_e(v, w, d, 1);
}
// Aw: text in a field of w: the leftmost w characters, or right-justified when shorter.
std::string fort_a(std::string_view s, int w);
// Left-justified text padded with blanks (or cut) to exactly w characters.
std::string pad_right(std::string_view s, int w);
// A list-directed record of text: one leading blank.
inline std::string list_record(std::string_view s) {
  std::string r(1, ' ');
  r.append(s);
  return r;
}
// Numbers in list-directed records: integers in a field of 12, reals with their full double
// precision in a field of 24 (1PE24.15).
inline std::string list_int(long long v) {
  return fort_i(v, 12);
}
inline std::string list_real(double v) {
  return fort_e(v, 24, 15, 1);
}
// The text with its trailing blanks removed.
std::string rtrim(std::string_view s);
// The text without leading and trailing blanks.
std::string trim(std::string_view s);

}  // namespace kav
