#pragma once
// Whole runs of the program on a case in a temporary folder: an example's files copied in and
// damaged, the program run from the case's folder, and every file's bytes kept to compare after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/example_files.h"
#include "support/temp_dir.h"

namespace kav::testing {

inline std::string example(const std::string& path) {
  return read_file(std::string(KAV_SOURCE_DIR) + "/examples/" + path);
}

// Replaces the first line that begins with `key` (or appends the line when none does).
inline std::string with_line(std::string text, const std::string& key, const std::string& line) {
  const size_t at = text.find("\n" + key);
  if (at == std::string::npos) return text + line + "\n";
  const size_t end = text.find('\n', at + 1);
  return text.substr(0, at + 1) + line + text.substr(end);
}

// Every occurrence of `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct ProgramRun {
  int status = -1;
  std::string screen;
};

// Runs the program on `control` (a name in the folder) from the folder, standard input at its
// end; `extra` follows the control file on the command line.
inline ProgramRun run_program(const TempDir& t, const std::string& control,
                              const std::string& extra = "") {
  const std::string cmd = "cd " + t.dir() + " && " + std::string(KAV2D_PATH) + " " +
                          t.file(control) + extra + " < /dev/null > " + t.file("screen.txt") +
                          " 2>&1";
  const int rc = std::system(cmd.c_str());
  ProgramRun r;
  if (WIFEXITED(rc)) r.status = WEXITSTATUS(rc);
  r.screen = read_file(t.file("screen.txt"));
  return r;
}

// Where the screen of run_program_limited goes: a pipe read back; a pipe closed before the program
// starts (a screen that went away: `kav2d case | head`); /dev/full (a file on a full disk, every
// write failing with ENOSPC), the error output alone coming back through the pipe.
enum class Screen { pipe, closed, full };

// Runs the program as run_program does, but without a shell and as a full disk meets a run: under
// a limit on the size of each file it writes (`file_bytes`, 0 for none), with SIGXFSZ ignored, so
// that a write past the limit fails (EFBIG). The screen comes back through a pipe, which the limit
// does not touch, unless `screen` sends it elsewhere. A run that a signal ended has the status
// 128 + signal.
inline ProgramRun run_program_limited(const TempDir& t, const std::string& control,
                                      std::uintmax_t file_bytes, Screen screen = Screen::pipe) {
  const bool screen_closed = screen == Screen::closed;
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string program = KAV2D_PATH, path = t.file(control), dir = t.dir();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = screen == Screen::full ? open("/dev/full", O_WRONLY) : fds[1];
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(fds[1], 2) < 0) _exit(127);
    close(fds[0]);
    close(fds[1]);
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    if (file_bytes > 0) {
      struct rlimit lim {};
      lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(file_bytes);
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
    }
    execl(program.c_str(), program.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  ProgramRun r;
  if (screen_closed) close(fds[0]);
  if (pid > 0 && !screen_closed) {
    char buf[4096];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      r.screen.append(buf, static_cast<size_t>(got));
    }
    close(fds[0]);
  }
  int rc = 0;
  if (pid > 0 && waitpid(pid, &rc, 0) == pid) {
    if (WIFEXITED(rc)) r.status = WEXITSTATUS(rc);
    if (WIFSIGNALED(rc)) r.status = 128 + WTERMSIG(rc);
  }
  return r;
}

// The bytes of every file in the folder (links followed), by name.
inline std::map<std::string, std::string> folder_bytes(const TempDir& t) {
  std::map<std::string, std::string> m;
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    if (e.is_regular_file()) m[e.path().filename().string()] = read_file(e.path().string());
  return m;
}

// Runs the program on the case, which must stop with exit status 1 and every text of `expected`
// on the screen, leaving every file of the folder byte for byte as it was.
inline void expect_clear_stop(const TempDir& t, const std::string& control,
                              const std::vector<std::string>& expected) {
  const auto before = folder_bytes(t);
  const ProgramRun r = run_program(t, control);
  EXPECT_EQ(r.status, 1) << r.screen;
  for (const auto& e : expected) EXPECT_NE(r.screen.find(e), std::string::npos) << r.screen;
  auto after = folder_bytes(t);
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name << " was removed";
    EXPECT_TRUE(after[name] == bytes) << name << " was changed";
  }
}

using Renames = std::vector<std::pair<std::string, std::string>>;

// Copies an example (a folder under examples/) into the folder: each text in `edits` replaced
// in every file (a file renamed when its name is one), `cards` added before END_PARAMETERS of
// the control file. Returns the control file's name.
inline std::string copy_example(const TempDir& t, const std::string& example, const Renames& edits,
                                const std::string& cards = "") {
  std::string control;
  for (const std::filesystem::path& f : example_inputs(example)) {
    std::string name = f.filename().string();
    std::string text = read_file(f.string());
    if (f.extension() == ".kvcards") {
      control = name;
      for (const auto& [from, to] : edits) text = replaced(text, from, to);
      const size_t end = text.find("END_PARAMETERS");
      text = text.substr(0, end) + cards + text.substr(end);
    }
    for (const auto& [from, to] : edits)
      if (name == from) name = to;
    t.write(name, text);
  }
  return control;
}

}  // namespace kav::testing
