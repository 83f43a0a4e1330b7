/*
 * Splits list-directed lines into string tokens and turns tokens into numbers. RecordReader ties
 * read_line and split_values together: each call to next leaves the current line, its values and
 * its 1-based line number ready for the caller.
 */
#include "core/tokenizer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kav {

namespace {
bool is_sep(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}
}  // namespace

std::vector<std::string> split_values(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    // Skip blanks and at most the separators between two values.
    while (i < n && is_sep(line[i])) ++i;
    if (i >= n) break;
    char c = line[i];
    // A quoted value ends at the same quote character, and '' gives an empty value. An unclosed
    // quote takes the rest of the line, and i then passes n, which ends the loop.
    if (c == '\'' || c == '"') {
      size_t j = line.find(c, i + 1);
      if (j == std::string_view::npos) j = n;
      out.emplace_back(line.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    // A comment mark counts only at the start of a value, so "a#b" stays one value.
    if (c == '!' || c == '#') break;
    size_t j = i;
    while (j < n && !is_sep(line[j])) ++j;
    out.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string first_value(std::string_view line) {
  auto v = split_values(line);
  return v.empty() ? std::string() : v.front();
}

bool parse_real(std::string_view s, double& v) {
  if (s.empty() || s.size() > 64) return false;
  std::string t(s);
  bool digit = false;
  for (char& c : t) {
    // Fortran exponent letters become 'e' for strtod: "1.5d3" reads as 1500.
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
    if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
  }
  if (!digit) return false;
  // Only the characters of a decimal number: no hex, inf or nan words.
  for (char c : t) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
          c == 'e' || c == 'E'))
      return false;
  }
  char* end = nullptr;
  double r = std::strtod(t.c_str(), &end);
  // A number beyond the range of a double would be carried on as an infinity.
  if (end != t.c_str() + t.size() || !std::isfinite(r)) return false;
  v = r;
  return true;
}

bool parse_int64(std::string_view s, long long& v) {
  if (s.empty()) return false;
  // from_chars accepts a leading minus but not a plus, so a plus is skipped here. Trailing
  // characters or a value outside the range of long long make the parse fail.
  size_t start = (s[0] == '+') ? 1 : 0;
  if (start == s.size()) return false;
  long long r = 0;
  auto res = std::from_chars(s.data() + start, s.data() + s.size(), r);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  v = r;
  return true;
}

bool parse_int(std::string_view s, int& v) {
  long long r = 0;
  if (!parse_int64(s, r) || r < INT32_MIN || r > INT32_MAX) return false;
  v = static_cast<int>(r);
  return true;
}

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool RecordReader::next() {
  if (!read_line(in_, line_)) return false;
  // Counts only lines actually read, so the first line is number 1; at end of input the count
  // stays at the last line read.
  ++line_no_;
  values_ = split_values(line_);
  return true;
}

}  // namespace kav
