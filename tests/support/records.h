#pragma once
// The records of a text as written: split at each newline with every blank kept, so that a
// test sees a record's trailing blanks (and their loss).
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

}  // namespace kav::testing
