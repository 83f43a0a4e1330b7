#pragma once
// Shared by the tests of the model data file library: a temporary folder per test, the count
// of HDF5 objects left open, and the standard tools (h5py through Debian's python3, h5dump)
// that read the files back independently of the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kora/kora.h"
#include "support/temp_dir.h"

namespace kav::test {

// Expected outcomes in tables of calls, beside exact status codes.
inline constexpr kr_status any_failure = -100000;
inline constexpr kr_status success = 100000;

// Checks one outcome of a table of calls.
inline void expect_status(kr_status st, kr_status expected, const char* what) {
  if (expected == any_failure) {
    EXPECT_LT(st, 0) << what;
  } else if (expected == success) {
    EXPECT_GE(st, 0) << what;
  } else {
    EXPECT_EQ(st, expected) << what;
  }
}

class KoraTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A test that stopped half-way leaves its files open; close them so the next test starts
    // with none.
    if (open_objects() != 0) kr_close_library();
  }

  std::string path(const std::string& name) const { return tmp_.file(name); }

  // A new KORA file, open for writing.
  kora_id new_file(const std::string& name) {
    kora_id fid = -1;
    EXPECT_GE(kr_create_file(path(name).c_str(), true, fid), 0);
    return fid;
  }

  // Open HDF5 objects of one file (its own identifier included), or of every file.
  static int open_in(kora_id fid) {
    int n = -1;
    kr_get_num_open_objects(fid, n);
    return n;
  }
  static int open_objects() { return open_in(kr_all_files); }

  // Runs a python3 script (with h5py imported and the file as `f`, opened read-only) and
  // returns its output; `ok` is true when it exited with status 0.
  std::string run_h5py(const std::string& file, const std::string& body, bool& ok) const {
    const std::string script = path("check.py");
    std::ofstream(script) << "import sys\nimport h5py\nimport numpy as np\n"
                          << "f = h5py.File(sys.argv[1], 'r')\n"
                          << body << "\nprint('CHECKED')\n";
    return run("/usr/bin/python3 '" + script + "' '" + file + "' 2>&1", ok);
  }

  static std::string run(const std::string& command, bool& ok) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
      ok = false;
      return out;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ok = ::pclose(p) == 0;
    return out;
  }

  // h5dump's text of the whole file: equal texts mean equal contents.
  static std::string dump(const std::string& file) {
    bool ok = false;
    std::string out = run("h5dump '" + file + "' 2>&1", ok);
    return ok ? out : "h5dump failed: " + out;
  }

  static bool have_h5py() {
    static const bool have = std::system("/usr/bin/python3 -c 'import h5py' >/dev/null 2>&1") == 0;
    return have;
  }
  static bool have_h5dump() {
    static const bool have = std::system("h5dump --version >/dev/null 2>&1") == 0;
    return have;
  }

 private:
  testing::TempDir tmp_;
};

#define KORA_REQUIRE_H5PY() \
  if (!have_h5py()) GTEST_SKIP() << "python3 with h5py is not installed"
#define KORA_REQUIRE_H5DUMP() \
  if (!have_h5dump()) GTEST_SKIP() << "h5dump is not installed"

// Runs an h5py check and fails the test with the script's output when it does not pass.
#define EXPECT_H5PY(file, body)                         \
  do {                                                  \
    bool ok_ = false;                                   \
    const std::string out_ = run_h5py(file, body, ok_); \
    EXPECT_TRUE(ok_) << out_;                           \
  } while (0)

}  // namespace kav::test
