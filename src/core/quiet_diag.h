#pragma once
// Messages that reach no one: a reading tried in silence (its stop is the caller's to tell or
// not), or a reader fed input that is meant to fail. A fatal error's key press reads the end of
// an empty input.
#include <sstream>

#include "core/diag.h"

namespace kav {

struct QuietDiag {
  std::ostringstream out;
  std::istringstream in;
  Diag d;
  QuietDiag() {
    d.out = &out;
    d.in = &in;
  }
};

}  // namespace kav
