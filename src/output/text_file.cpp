/*
 * Writes and reads the text result files. A whole file goes through replace_file. Appending and
 * cutting in place share append_at, where a negative offset appends and any other offset truncates
 * there before writing. The rotation, wrapped records and record times used by the point outputs
 * also live here.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "output/text_file_internal.h"

namespace kav {

void output_replace_file(const std::string& file, const std::string& text, Diag& d) {
  diag_guard_output(d, file, "The result file", kResultAdvice);
  // replace_file returns an empty reason on success, so any text it returns is reported as the
  // failure.
  const std::string why = replace_file(file, text);
  if (!why.empty()) diag_error(d, {"Could not write file: ", file, "  " + why});
}

namespace {

void append_at(const std::string& file, long long cut_at, const std::string& text, Diag& d) {
  diag_guard_output(d, file, "The result file", kResultAdvice, AtName::opened);
  OutFile out(file, cut_at < 0 ? WriteMode::append : WriteMode::in_place);
  if (out.refused()) diag_error(d, foreign_link_lines(*out.refused(), "The result file", file));
  // Truncating before writing makes the tail replace everything from cut_at on: a cut at 100 with
  // an empty tail keeps only the first 100 bytes.
  if (cut_at >= 0) out.truncate(cut_at);
  out << text;
  if (!out.close())
    diag_error(d, {"Could not write file: ", file, "  " + std::string(std::strerror(out.error()))});
}

}  // namespace

void output_append_file(const std::string& file, const std::string& text, Diag& d) {
  append_at(file, -1, text, d);
}

void cut_text_file(const std::string& file, std::uint64_t at, const std::string& tail, Diag& d) {
  append_at(file, static_cast<long long>(at), tail, d);
}

std::vector<std::string> output_read_lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // A trailing carriage return is dropped, so CRLF lines read like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Rotation rotation_of(double angle_deg) {
  // fmod keeps the sign, so -90 gives -90; moved to 270, it takes the exact quarter turn {0, -1}.
  double a = std::fmod(angle_deg, 360.0);
  if (a < 0.0) a += 360.0;
  if (a == 0.0) return {1.0, 0.0};
  if (a == 90.0) return {0.0, 1.0};
  if (a == 180.0) return {-1.0, 0.0};
  if (a == 270.0) return {0.0, -1.0};
  const double r = a * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r)};
}

std::string wrapped_record(const std::string& head, const std::vector<double>& values) {
  std::string t = head;
  t.reserve(head.size() + values.size() * 12 + values.size() / 255 + 1);
  for (size_t k = 0; k < values.size(); ++k) {
    // A break falls before the 256th, 511th and later values, so 600 values take lines of 255, 255
    // and 90, as record_lines(600) = 3 counts.
    if (k > 0 && k % 255 == 0) t += '\n';
    t += ' ';
    t += fort_1pe(values[k], 11, 4);
  }
  return t + "\n";
}

double record_time(const std::string& line) {
  const std::string t = trim(line);
  const std::string first = t.substr(0, t.find(' '));
  double v = 0.0;
  // NaN makes any comparison such as time > limit false, so a line without a leading number is
  // never judged later than the limit.
  if (first.empty() || !parse_real(first, v)) return std::numeric_limits<double>::quiet_NaN();
  return v;
}

}  // namespace kav
