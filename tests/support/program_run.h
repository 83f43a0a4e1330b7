#pragma once
// Runs kav2d on a control file, from the file's folder, with standard input at its end.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/example_files.h"
#include "support/temp_dir.h"

namespace kav::testing {

struct ProgramOutcome {
  int status = -1;     // the exit status; -1 when the program did not exit
  std::string screen;  // standard output and error together
};

inline ProgramOutcome run_kav2d(const TempDir& t, const std::string& control,
                                const std::string& args = {}) {
  const std::string cmd = "cd " + t.dir() + " && " + std::string(KAV2D_PATH) + " " +
                          t.file(control) + (args.empty() ? "" : " " + args) + " < /dev/null > " +
                          t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  ProgramOutcome r;
  if (WIFEXITED(rc)) r.status = WEXITSTATUS(rc);
  r.screen = read_file(t.file("screen.txt"));
  return r;
}

// Copies the files an example is made of into t.
inline void copy_example(const TempDir& t, const std::string& name) {
  for (const std::filesystem::path& f : example_inputs(name))
    std::filesystem::copy_file(f, t.path() / f.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace kav::testing
