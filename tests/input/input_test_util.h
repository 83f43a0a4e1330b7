#pragma once
// What the reader tests share: a fatal stop caught with what reached the screen.
#include <gtest/gtest.h>

#include <string>

#include "core/fatal_error.h"
#include "support/captured_diag.h"

namespace kav::testing {

// Runs f, which must stop the run; returns the screen text of that stop alone.
template <class F>
std::string fatal_screen(CapturedDiag& cd, F f) {
  cd.out.str("");
  EXPECT_THROW(f(), FatalError);
  return cd.screen();
}

// True when `text` holds `part`; the failure message shows both.
inline ::testing::AssertionResult holds(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << part << "\" not in:\n" << text;
}

}  // namespace kav::testing
