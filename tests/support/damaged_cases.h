#pragma once
// Tables of damaged examples run through the program: each case an example copied into a
// temporary folder, its control file edited and data files replaced, and the run expected to stop
// with exit status 1 and its message, every file of the folder as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/program_case.h"

namespace kav::testing {

struct DamagedCase {
  const char* what;
  std::string example;                            // folder under examples/
  Renames edits;                                  // texts replaced in the control file
  std::string cards;                              // lines added before END_PARAMETERS
  std::vector<std::string> expected;              // texts of the error on the screen
  std::map<std::string, std::string> files = {};  // input files replaced or added
};

inline void run_cases(const std::vector<DamagedCase>& cases) {
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string control = copy_example(t, c.example, c.edits, c.cards);
    for (const auto& [name, text] : c.files) t.write(name, text);
    expect_clear_stop(t, control, c.expected);
  }
}

inline const char* const kSpectrumHead = "5 7\n0.08 0.09 0.1 0.11 0.12\n";

// A data file of an example with one text replaced, for the `files` of a case.
inline std::pair<const std::string, std::string> edited(const std::string& example,
                                                        const std::string& file,
                                                        const std::string& from,
                                                        const std::string& to) {
  std::string text = read_file(std::string(KAV_SOURCE_DIR) + "/examples/" + example + "/" + file);
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return {file, text};
}

}  // namespace kav::testing
