#pragma once
// The records of a text as written: split at each newline with every blank kept, so that a
// test sees a record's trailing blanks (and their loss).
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kav::testing {

inline std::vector<std::string> records_of(const std::string& text) {
  std::vector<std::string> records;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    records.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) records.push_back(text.substr(start));  // a last record unended
  return records;
}

inline std::vector<std::string> read_records(const std::string& path) {
  return records_of(read_file(path));
}

// The lines of a text file as rows of numbers: lines without numbers, and comment lines that
// begin with '%', left out.
inline std::vector<std::vector<double>> number_rows(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('%', 0) == 0) continue;
    std::istringstream s(line);
    std::vector<double> v;
    for (double x = 0.0; s >> x;) v.push_back(x);
    if (!v.empty()) rows.push_back(v);
  }
  return rows;
}

}  // namespace kav::testing
