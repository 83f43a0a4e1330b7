#include "core/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace kav {

namespace {

namespace fs = std::filesystem;

const char* const kPrefix = ".kav2d-";
const char* const kSuffix = ".lock";

// A file's name as every run spells it: absolute, its folder's links resolved.
std::string key_of(const std::string& file) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(file), ec);
  if (ec) p = fs::path(file);
  const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  return ((ec ? p.parent_path() : folder) / p.filename()).lexically_normal().string();
}

bool is_lock_name(const std::string& name) {
  return name.rfind(kPrefix, 0) == 0 && name.size() > std::strlen(kSuffix) &&
         name.compare(name.size() - std::strlen(kSuffix), std::strlen(kSuffix), kSuffix) == 0;
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  off_t at = 0;
  for (ssize_t n; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n) s.append(buf, static_cast<size_t>(n));
  return s;
}

// Another run's lock file in the folder: when a live run holds it, the first of `files` it names
// (with its process id); a file that no run holds any more is removed where that is allowed.
bool held_against(const fs::path& lock, const std::set<std::string>& files, RunLock::Clash& c) {
  const int fd = open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    // Left by a run that ended without removing it (a SIGKILL): no one writes its files.
    std::error_code ec;
    fs::remove(lock, ec);
    close(fd);
    return false;
  }
  std::istringstream in(read_all(fd));
  close(fd);
  std::string line;
  long pid = -1;
  if (std::getline(in, line)) pid = std::strtol(line.c_str(), nullptr, 10);
  while (std::getline(in, line)) {
    if (!files.count(line)) continue;
    c.pid = pid > 0 ? pid : -1;
    c.file = line;
    c.lock_file = lock.string();
    return true;
  }
  return false;
}

}  // namespace

RunLock::~RunLock() {
  release();
}

void RunLock::release() {
  for (const Held& h : held_) {
    // Removed while still held, so that no other run can take it for a stale one in between.
    unlink(h.path.c_str());
    close(h.fd);
  }
  held_.clear();
}

bool RunLock::acquire(const std::vector<std::string>& files, Clash& clash) {
  std::map<std::string, std::set<std::string>> by_folder;
  std::set<std::string> all;
  for (const std::string& f : files) {
    if (f.empty()) continue;
    const std::string k = key_of(f);
    all.insert(k);
    by_folder[fs::path(k).parent_path().string()].insert(k);
  }
  // Own lock files first, made under a passing name and named when whole and held, so that a run
  // that looks at the folder meanwhile sees either none or one that is held.
  std::vector<std::string> folders;
  for (const auto& [folder, names] : by_folder) {
    std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
    for (const std::string& n : names) text += n + "\n";
    const std::string stem = folder + "/" + kPrefix + std::to_string(static_cast<long>(getpid())) +
                             "-" + std::to_string(++sequence_);
    const std::string passing = stem + ".new", path = stem + kSuffix;
    const int fd = open(passing.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int e = errno;
      // No file can be made there: neither can this run write its outputs there, and the run
      // reports that where it tries.
      if (e == EACCES || e == EROFS || e == ENOENT || e == ENOTDIR) continue;
      clash.lock_file = passing;
      clash.why = std::strerror(e);
      return false;
    }
    const bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                    rename(passing.c_str(), path.c_str()) == 0;
    if (!ok) {
      clash.lock_file = path;
      clash.why = std::strerror(errno);
      unlink(passing.c_str());
      close(fd);
      return false;
    }
    held_.push_back({fd, path});
    folders.push_back(folder);
  }
  // Then the lock files of other runs in the same folders: of two runs that start at once, each
  // sees the other's.
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (!is_lock_name(name)) continue;
      bool own = false;
      for (const Held& h : held_) own = own || fs::path(h.path).filename() == name;
      if (!own && held_against(e.path(), all, clash)) return false;
    }
  }
  return true;
}

}  // namespace kav
