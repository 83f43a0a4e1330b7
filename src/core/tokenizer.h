#pragma once
// The list-directed tokenizer shared by card values and free-format data records.
//
// Values are separated by blanks or a comma and end there; single or double quotes group a
// value that holds blanks or commas. An unquoted value that begins with '!' or '#' (a comment)
// ends the list. A trailing carriage return is dropped, so files written on other systems read
// the same. A slash is part of a value, so paths ("/data/bay.2dm", "Grid/Depth") and unit words
// ("m/s") read whole.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

std::vector<std::string> split_values(std::string_view line);

// The first value of a line (empty when the line has none).
std::string first_value(std::string_view line);

// Number readers in the list-directed sense: the whole token must be a number.
// Reals accept Fortran exponents ("1.5d3", "2E-4"), a leading sign and a bare point ("6.", ".5").
bool parse_real(std::string_view s, double& v);
bool parse_int(std::string_view s, int& v);
bool parse_int64(std::string_view s, long long& v);

// getline that drops a trailing carriage return; false at end of input.
bool read_line(std::istream& in, std::string& line);

// A text file read record by record with its line numbers, for data files whose records
// are free-format (telescoping grids, meshes, series).
class RecordReader {
 public:
  RecordReader(std::istream& in, std::string file_name) : in_(in), file_(std::move(file_name)) {}
  // Reads the next line; false at end of file.
  bool next();
  const std::string& line() const { return line_; }
  const std::vector<std::string>& values() const { return values_; }
  int line_number() const { return line_no_; }
  const std::string& file_name() const { return file_; }

 private:
  std::istream& in_;
  std::string file_;
  std::string line_;
  std::vector<std::string> values_;
  int line_no_ = 0;
};

}  // namespace kav
