#pragma once
// Shared pieces of the grid tests: a temporary folder for fixture files, a console that never
// waits, and the text of a fatal error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/fatal_error.h"
#include "core/diag.h"

namespace kav::test {

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("kav_grid_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    d.out = &out;
    d.in = &in;
    d.diag_file = (dir_ / "KAV_DIAG.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The folder with its trailing separator, as the control file's directory is kept.
  std::string dir() const { return dir_.string() + "/"; }

  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Runs f, which must stop with a fatal error, and returns what it wrote.
  std::string fatal(const std::function<void()>& f) {
    out.str("");
    EXPECT_THROW(f(), FatalError);
    return out.str();
  }

  Diag d;
  std::ostringstream out;
  std::istringstream in;

 private:
  std::filesystem::path dir_;
};

}  // namespace kav::test
