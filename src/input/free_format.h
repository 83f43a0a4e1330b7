#pragma once
// Free-format records of the data files: values separated by blanks, commas or line ends, text
// values as one word or in quotes. One read takes its values line after line, beginning on a
// new line (blank lines give none), and passes over whatever follows its last value on the last
// line it used, as a Fortran list-directed read does. The end of the file before the last value
// fails the read.
#include <istream>
#include <string>
#include <vector>

namespace kav {

class FreeFormatReader {
 public:
  explicit FreeFormatReader(std::istream& in) : in_(in) {}

  // Takes `count` values beginning on the next line. A read of no values still passes over one
  // line. False when the file ends first; `out` then holds the values found.
  bool read(size_t count, std::vector<std::string>& out);
  // The same read beginning on the line read last, from its first value: a card line read again
  // with the card's values.
  bool reread(size_t count, std::vector<std::string>& out);
  // The first value of the next line that holds one; false at the end of the file.
  bool next_word(std::string& word);
  // The values of the last line used that the last read did not take.
  std::vector<std::string> rest() const;
  // Number of the line read last (1 is the first line).
  int line_number() const { return line_no_; }

 private:
  bool next_line();
  bool take(size_t count, std::vector<std::string>& out);

  std::istream& in_;
  std::string line_;
  std::vector<std::string> values_;
  size_t taken_ = 0;
  int line_no_ = 0;
};

}  // namespace kav
