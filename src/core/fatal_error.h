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

// A broken programmer invariant: thrown by KAV_CHECK with its message, and reported by the top of
// the run on the screen and in the diagnostic file before the run stops.
class InternalError : public FatalError {
 public:
  explicit InternalError(const std::string& what) : FatalError(what) {}
};

// Programmer invariants, checked in every build. The message says what went wrong in the
// program's own words; the condition, file and line follow it.
[[noreturn]] void check_failed(const char* condition, const char* file, int line,
                               const std::string& message = {});
// A failed bounds check (KAV_BOUNDS): check_failed with no message, kept out of line and apart
// from the string it would build so that the checked accessors stay small.
[[noreturn, gnu::cold, gnu::noinline]] void bounds_failed(const char* condition, const char* file,
                                                          int line);

}  // namespace kav

// KAV_CHECK(condition) or KAV_CHECK(condition, message).
#define KAV_CHECK(cond, ...)     \
  ((cond) ? static_cast<void>(0) \
          : ::kav::check_failed(#cond, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__))
