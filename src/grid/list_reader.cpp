/*
 * Implements ListReader on a RecordReader. read gathers exactly n values across as many lines as
 * it needs and records the line of each value. integer, real and text then give the values back by
 * their 1-based position. Every failure ends in fail_at, which starts the message with the file's
 * error line, the file name and the line number.
 */
#include "grid/list_reader.h"

#include <utility>

#include "core/fatal_error.h"

namespace kav {

ListReader::ListReader(std::istream& in, std::string file_name, std::string error, Diag& d)
    : r_(in, std::move(file_name)), error_(std::move(error)), d_(d) {}

void ListReader::skip_line() {
  r_.next();
}

void ListReader::read(int n, std::string_view what) {
  KAV_CHECK(n >= 1);
  // Both vectors are cleared together so that entry k-1 of each always belongs to the same value.
  values_.clear();
  lines_.clear();
  while (static_cast<int>(values_.size()) < n) {
    if (!r_.next()) {
      // fail_at does not return, so the loop never goes on past the end of the file.
      fail_at(r_.line_number(), {"  End of file before " + std::string(what)});
    }
    for (const std::string& v : r_.values()) {
      if (static_cast<int>(values_.size()) == n) break;
      values_.push_back(v);
      lines_.push_back(r_.line_number());
    }
  }
}

const std::string& ListReader::text(int k) const {
  KAV_CHECK(k >= 1 && k <= static_cast<int>(values_.size()));
  return values_[static_cast<size_t>(k - 1)];
}

int ListReader::line_of(int k) const {
  KAV_CHECK(k >= 1 && k <= static_cast<int>(lines_.size()));
  return lines_[static_cast<size_t>(k - 1)];
}

int ListReader::integer(int k) const {
  int v = 0;
  if (!parse_int(text(k), v)) fail(k, "Not an integer: ");
  return v;
}

double ListReader::real(int k) const {
  double v = 0.0;
  if (!parse_real(text(k), v)) fail(k, "Not a number: ");
  return v;
}

void ListReader::fail(int k, std::string_view why) const {
  // The value follows why directly, as in "  Not an integer: abc".
  fail_at(line_of(k), {"  " + std::string(why) + text(k)});
}

void ListReader::fail_at(int line_no, const Lines& lines) const {
  Lines l = {error_, "  File: " + r_.file_name(), "  Line: " + std::to_string(line_no)};
  l.insert(l.end(), lines.begin(), lines.end());
  diag_error(d_, l);
}

}  // namespace kav
