// The snippets of docs/results.md, run on the results of the inlet example: a user who copies
// them gets the fields on the grid with their times as dates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

// Every ```python block of a Markdown file, one after another.
std::string python_blocks(const std::string& markdown) {
  std::istringstream in(markdown);
  std::string line, code;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside && line == "```python";
      continue;
    }
    if (inside) code += line + "\n";
  }
  return code;
}

// The Python with h5py: Debian's, which the package python3-h5py serves, before any other.
std::string python_with_h5py() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(p) + " -c 'import h5py, numpy' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return p;
  }
  return {};
}

TEST(ResultsDoc, TheSnippetsReadTheInletResults) {
  const std::string python = python_with_h5py();
  if (python.empty()) GTEST_SKIP() << "no Python with h5py and numpy (python3-h5py)";
  TempDir t;
  testing::copy_example(t, "inlet");
  const testing::ProgramOutcome run = testing::run_kav2d(t, "inlet.kvcards");
  ASSERT_EQ(run.status, 0) << run.screen;
  const std::string code =
      python_blocks(testing::read_file(std::string(KAV_SOURCE_DIR) + "/docs/results.md"));
  ASSERT_NE(code.find("read_field"), std::string::npos);
  t.write("snippet.py", code);
  const std::string cmd = python + " " + t.file("snippet.py") + " " + t.dir() + " > " +
                          t.file("out.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string out = testing::read_file(t.file("out.txt"));
  ASSERT_EQ(rc, 0) << out;
  // 12.5 hours every half hour; the inlet grid is 30 by 16; the run starts at 2014-11-14 00:00.
  EXPECT_NE(out.find("water level: 26 records from 2014-11-14T00:00:00 to 2014-11-14T12:30:00 "
                     "on 30 by 16 cells"),
            std::string::npos)
      << out;
  if (out.find("xarray is not installed") != std::string::npos) {
    std::cout << "[  SKIPPED ] the xarray half of docs/results.md: xarray is not installed\n";
  } else {
    EXPECT_NE(out.find("xarray: high water at 2014-11-14T"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kav
