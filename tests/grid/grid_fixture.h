#pragma once
// Shared pieces of the grid tests: a temporary folder for fixture files, a console that never
// waits, and the text of a fatal error.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/diag.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav::test {

class GridTest : public ::testing::Test {
 protected:
  // The folder with its trailing separator, as the control file's directory is kept.
  std::string dir() const { return tmp_.dir(); }

  std::string write(const std::string& name, const std::string& text) const {
    return tmp_.write(name, text);
  }

  // Runs f, which must stop with a fatal error, and returns what it wrote.
  std::string fatal(const std::function<void()>& f) {
    out.str("");
    EXPECT_THROW(f(), FatalError);
    return out.str();
  }

 private:
  testing::TempDir tmp_;
  testing::CapturedDiag console_{{}, tmp_.file("KAV_DIAG.txt")};

 protected:
  Diag& d = console_.d;
  std::ostringstream& out = console_.out;
};

}  // namespace kav::test
