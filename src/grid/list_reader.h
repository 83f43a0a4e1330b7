#pragma once
// Free-format records of grid data files read the list-directed way: each record starts on a
// new line and takes its values from as many lines as it needs (blank lines are passed over);
// values left on its last line are dropped. Every failure is fatal and names the file, the line
// and the value.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/tokenizer.h"
#include "core/diag.h"

namespace kav {

class ListReader {
 public:
  // error is the first line of every fatal message of this file.
  ListReader(std::istream& in, std::string file_name, std::string error, Diag& d);

  // Passes over the next line whole (a title); nothing happens at the end of the file.
  void skip_line();
  // Reads the next record of n values; the end of the file first is fatal, naming `what`.
  void read(int n, std::string_view what);

  // Value k (1 to n) of the record just read; a value that is not a number is fatal.
  int integer(int k) const;
  double real(int k) const;
  const std::string& text(int k) const;
  // The line on which value k stands, and the line on which the record starts.
  int line_of(int k) const;
  int record_line() const { return line_of(1); }

  // Stops with the file's error line, the file, the line of value k, `why` and the value.
  [[noreturn]] void fail(int k, std::string_view why) const;
  // Stops with the file's error line, the file, the line and the given lines.
  [[noreturn]] void fail_at(int line_no, const Lines& lines) const;

  const std::string& file_name() const { return r_.file_name(); }

 private:
  RecordReader r_;
  std::string error_;
  Diag& d_;
  std::vector<std::string> values_;
  std::vector<int> lines_;
};

}  // namespace kav
