#pragma once
// A Diag whose console is a string: what the program writes is kept, and the console input is
// given text followed by end of input.
#include <sstream>
#include <string>

#include "core/diag.h"

namespace kav::testing {

// A Diag that writes to a string and reads the console from given text (end of input after it).
struct CapturedDiag {
  std::ostringstream out;
  std::istringstream in;
  Diag diag;
  Diag& d = diag;
  explicit CapturedDiag(const std::string& console_input = {}, const std::string& diag_file = {})
      : in(console_input) {
    diag.out = &out;
    diag.in = &in;
    diag.diag_file = diag_file;
  }
  std::string screen() const { return out.str(); }
};

}  // namespace kav::testing
