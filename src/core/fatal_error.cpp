#include "core/fatal_error.h"

namespace kav {

void check_failed(const char* condition, const char* file, int line, const std::string& message) {
  std::string what = "Internal check failed: ";
  if (!message.empty()) what += message + ": ";
  what += std::string(condition) + " (" + file + ":" + std::to_string(line) + ")";
  throw InternalError(what);
}

// Declared in core/array.h, which checks bounds in Debug and sanitizer builds.
void bounds_failed(const char* condition, const char* file, int line) {
  check_failed(condition, file, line);
}

}  // namespace kav
