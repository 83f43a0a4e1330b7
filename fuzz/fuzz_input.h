#pragma once
// What every fuzz target shares: the input bytes written to a file of this process (the readers
// take paths), and a quiet Diag whose console has nothing to answer.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/diag.h"
#include "core/fatal_error.h"
#include "core/quiet_diag.h"

namespace kav::fuzz {

using kav::QuietDiag;  // messages go nowhere

// A path in memory-backed storage where there is one (a file is written for every input), one
// per process and name, so that parallel jobs never share it.
inline std::string scratch_path(const std::string& name) {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
  }();
  return (dir / ("kav_fuzz_" + std::to_string(getpid()) + "_" + name)).string();
}

// Removes the scratch files of the process when it ends.
struct ScratchFiles {
  std::vector<std::string> paths;
  ~ScratchFiles() {
    std::error_code ec;
    for (const auto& p : paths) std::filesystem::remove(p, ec);
  }
  void note(const std::string& p) {
    if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
  }
};
inline ScratchFiles scratch_files;

inline std::string write_input(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratch_path(name);
  scratch_files.note(path);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Runs one read: a FatalError is the reader's proper answer to bad input; anything else that
// escapes (another exception, a crash, a sanitizer report) is a finding.
template <class Read>
void run_reader(Read&& read) {
  try {
    read();
  } catch (const FatalError&) {
  }
}

}  // namespace kav::fuzz
