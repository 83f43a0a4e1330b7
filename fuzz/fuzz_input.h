#pragma once
// What every fuzz target shares: the input bytes written to a file of this process (the readers
// take paths), and a quiet Diag whose console has nothing to answer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/diag.h"
#include "core/fatal_error.h"

namespace kav::fuzz {

// A path in the temporary folder, one per process and name, so that parallel jobs never share it.
inline std::string scratch_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kav_fuzz_" + std::to_string(getpid()) + "_" + name))
      .string();
}

inline std::string write_input(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratch_path(name);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Messages go nowhere; a fatal error's key press reads the end of an empty input.
struct QuietDiag {
  std::ostringstream out;
  std::istringstream in;
  Diag d;
  QuietDiag() {
    d.out = &out;
    d.in = &in;
  }
};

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
