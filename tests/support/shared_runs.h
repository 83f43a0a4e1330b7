#pragma once
// Runs of the program shared by the tests that check the very same case: the test runner names a
// folder for one run of the suite (KAV_TEST_SHARED_RUNS), where the processes of all its batches
// find each other's runs; a test run alone makes its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kav::testing {

// Runs the program on the case of a folder, its screen output to screen.txt there.
inline int run_kav2d_in(const std::filesystem::path& dir) {
  const std::string cmd = "cd " + dir.string() + " && " + std::string(KAV2D_PATH) + " " +
                          (dir / "case.kvcards").string() + " < /dev/null > " +
                          (dir / "screen.txt").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A finished run of the program: the folder of its inputs and outputs, and its exit status.
struct SharedRun {
  std::string dir;
  int status = -1;
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::string screen() const { return read_file(file("screen.txt")); }
};

// The folder of the runs the tests share: the test runner's for one run of the suite
// (KAV_TEST_SHARED_RUNS), else this process's own.
inline std::filesystem::path shared_runs_folder() {
  static const TempDir own;
  const char* runner = std::getenv("KAV_TEST_SHARED_RUNS");
  return runner != nullptr && *runner != '\0' ? std::filesystem::path(runner) : own.path();
}

// Every file of a case's folder (cards, grid, initial levels), names and contents: the key of
// its run.
inline std::string case_key(const TempDir& t) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(t.path()))
    inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  std::string key;
  for (const auto& file : inputs)
    key += file.filename().string() + "\n" + read_file(file.string()) + "\n";
  return key;
}

// The folder of the run `key` names, shared by the tests that check the very same run: the first
// to ask makes it with `make`, in a folder named after the key, while the others wait on its lock;
// a run left unfinished (its process stopped) is made again. Each test checks what it reads
// itself, under its own name.
inline std::filesystem::path shared_folder(
    const std::string& key, const std::function<void(const std::filesystem::path&)>& make) {
  char name[32];
  std::snprintf(name, sizeof name, "run_%016zx", std::hash<std::string>{}(key));
  const std::filesystem::path dir = shared_runs_folder() / name;
  struct Lock {
    int fd;
    ~Lock() {
      if (fd < 0) return;
      ::flock(fd, LOCK_UN);
      ::close(fd);
    }
  } lock{::open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)};
  const bool locked = lock.fd >= 0 && ::flock(lock.fd, LOCK_EX) == 0;
  EXPECT_TRUE(locked) << "cannot lock " << dir.string() << ".lock";
  if (std::filesystem::exists(dir / "done") && read_file((dir / "case.key").string()) == key)
    return dir;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  make(dir);
  std::ofstream(dir / "case.key") << key;
  std::ofstream(dir / "done.part") << "done\n";
  std::filesystem::rename(dir / "done.part", dir / "done");
  return dir;
}

// The program run on the case written in `t` (its control file case.kvcards), shared by every
// test that runs the very same case.
inline SharedRun shared_run(const TempDir& t) {
  const std::filesystem::path dir = shared_folder(case_key(t), [&](const std::filesystem::path& d) {
    for (const auto& entry : std::filesystem::directory_iterator(t.path()))
      std::filesystem::copy_file(entry.path(), d / entry.path().filename());
    std::ofstream(d / "status.txt") << run_kav2d_in(d);
  });
  return SharedRun{dir.string(), std::stoi(read_file((dir / "status.txt").string()))};
}

}  // namespace kav::testing
