#pragma once
// The one way a run stops early: a FatalError thrown after its message has been written.
// `main` catches it and exits with status 1.
#include <stdexcept>
#include <string>

namespace kav {

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& what) : std::runtime_error(what) {}
};

// Programmer invariants, checked in every build.
[[noreturn]] void check_failed(const char* condition, const char* file, int line);

}  // namespace kav

#define KAV_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::kav::check_failed(#cond, __FILE__, __LINE__))
