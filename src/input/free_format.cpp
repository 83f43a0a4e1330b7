/*
 * Each line is split into values once, when it is read; read, reread and next_word then share one
 * cursor (taken_) into those values, and take continues onto further lines while values are still
 * owed.
 */
#include "input/free_format.h"

#include "core/tokenizer.h"

namespace kav {

bool FreeFormatReader::next_line() {
  // Clearing the values at the end of the file keeps rest() and reread from handing out the last
  // line's values again.
  if (!read_line(in_, line_)) {
    values_.clear();
    taken_ = 0;
    return false;
  }
  ++line_no_;
  values_ = split_values(line_);
  taken_ = 0;
  return true;
}

// Values from the current line on, going to further lines while more are due.
bool FreeFormatReader::take(size_t count, std::vector<std::string>& out) {
  out.clear();
  for (;;) {
    while (out.size() < count && taken_ < values_.size()) out.push_back(values_[taken_++]);
    if (out.size() == count) return true;
    if (!next_line()) return false;
  }
}

bool FreeFormatReader::read(size_t count, std::vector<std::string>& out) {
  out.clear();
  if (!next_line()) return false;
  return take(count, out);
}

bool FreeFormatReader::reread(size_t count, std::vector<std::string>& out) {
  taken_ = 0;
  return take(count, out);
}

bool FreeFormatReader::next_word(std::string& word) {
  while (next_line()) {
    if (values_.empty()) continue;
    word = values_.front();
    // A cursor of 1 leaves the word out of rest(); reread sets it back to 0 to take the word
    // again.
    taken_ = 1;
    return true;
  }
  return false;
}

std::vector<std::string> FreeFormatReader::rest() const {
  return {values_.begin() + static_cast<std::ptrdiff_t>(taken_), values_.end()};
}

}  // namespace kav
