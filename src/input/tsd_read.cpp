// TSD time-series files.
#include <fmt/format.h>

#include <cctype>
#include <fstream>

#include "core/clock.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/input.h"

namespace kav {

namespace {

// One field of the reference date: its blanks ignored, all blanks read as 0, anything but digits
// is not a number.
bool date_field(const std::string& text, size_t first, size_t width, int& value) {
  std::string digits;
  for (size_t k = first; k < first + width && k < text.size(); ++k) {
    const char c = text[k];
    if (c == ' ') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  value = 0;
  return digits.empty() || parse_int(digits, value);
}

// The reference date "MM/DD/YYYY hh:mm:ss" by its character columns; the separators are not
// examined.
bool parse_reference_date(const std::string& text, double& julian) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!(date_field(text, 0, 2, month) && date_field(text, 3, 2, day) &&
        date_field(text, 6, 4, year) && date_field(text, 11, 2, hour) &&
        date_field(text, 14, 2, minute) && date_field(text, 17, 2, second))) {
    return false;
  }
  julian = cal2julian(year, month, day, hour, minute, second);
  return true;
}

}  // namespace

TsdSeries read_tsd(const std::string& file, Diag& d) {
  if (!file_exists(file)) diag_error(d, {"Could not find file: " + file});
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not find file: " + file});
  TsdSeries s;
  std::vector<std::string> v;
  int nheader = 1;
  {
    FreeFormatReader first(in);
    if (!first.read(1, v)) diag_error(d, {"Problem reading file: ", file});
    if (v[0] == "TIME_SERIES") nheader = first.line_number() + 1;
  }
  // Without the TIME_SERIES line the header is the file's first line: start again.
  in.clear();
  in.seekg(0);
  FreeFormatReader rd(in);
  for (int l = 1; l < nheader; ++l) rd.read(0, v);

  int ncol = 0;
  const auto header_error = [&](const std::string& detail) {
    Lines l = {"Problem reading header in TSD file: ", file};
    if (!detail.empty()) l.push_back(detail);
    diag_error(d, l);
  };
  if (!rd.read(5, v)) header_error("");
  s.series_label = v[0];
  s.series_name = v[1];
  if (!parse_int(v[2], ncol)) header_error("  Number of columns: " + v[2]);
  if (!parse_int(v[3], s.nrow)) header_error("  Number of rows: " + v[3]);
  if (s.nrow < 0) header_error(fmt::format("  Number of rows: {}", s.nrow));
  // A date written without quotes reads as two words, the date and the time.
  std::string date = v[4];
  if (date.find(' ') == std::string::npos) {
    const auto rest = rd.rest();
    if (!rest.empty() && rest.front().find(':') != std::string::npos) date += " " + rest.front();
  }
  if (!parse_reference_date(date, s.ref_julian)) header_error("  Reference date: " + date);
  if (ncol < 2) {
    diag_error(
        d, {"Invalid Number of Colums in TSD File: ", file, "  Must be equal or greater than 2"});
  }
  s.nval = ncol - 1;

  // Rows until the header's count, or with a count of 0 until the end of the file: a row that
  // the end of the file cuts short is an error, blank lines after the last row are not rows.
  std::vector<double> times, values;
  const size_t nv = static_cast<size_t>(ncol);
  for (int i = 1; s.nrow == 0 || i <= s.nrow; ++i) {
    const bool whole = rd.read(nv, v);
    if (!whole && v.empty() && s.nrow == 0) break;
    std::string bad;
    // Sized by what the file holds, never by the header's count alone.
    std::vector<double> row(v.size(), 0.0);
    for (size_t k = 0; k < v.size() && bad.empty(); ++k) {
      if (!parse_real(v[k], row[k])) bad = v[k];
    }
    if (!whole || !bad.empty()) {
      Lines l = {"Problem reading data in TSD file: ", file,
                 fmt::format("  at line {}", i + nheader)};
      if (!bad.empty()) l.push_back("  Value: " + bad);
      diag_error(d, l);
    }
    times.push_back(row[0]);
    values.insert(values.end(), row.begin() + 1, row.end());
  }
  s.nrow = static_cast<int>(times.size());
  s.times.resize(s.nrow);
  s.values.resize(s.nrow, s.nval);
  for (int i = 1; i <= s.nrow; ++i) {
    s.times(i) = times[static_cast<size_t>(i - 1)];
    for (int j = 1; j <= s.nval; ++j) {
      s.values(i, j) = values[static_cast<size_t>((i - 1) * s.nval + (j - 1))];
    }
  }
  return s;
}

}  // namespace kav
