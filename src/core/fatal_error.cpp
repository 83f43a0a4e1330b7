#include "core/fatal_error.h"

#include <iostream>

namespace kav {

void check_failed(const char* condition, const char* file, int line) {
  std::string msg = std::string("Internal check failed: ") + condition + " (" + file + ":" +
                    std::to_string(line) + ")";
  std::cerr << msg << '\n';
  throw FatalError(msg);
}

}  // namespace kav
