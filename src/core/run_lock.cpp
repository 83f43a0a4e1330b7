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

#include "core/held_stops.h"
#include "core/safe_write.h"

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

// The whole of a file, or false when it cannot be read.
bool read_all(int fd, std::string& s) {
  char buf[4096];
  off_t at = 0;
  ssize_t n = 0;
  while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
    s.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return n == 0;
}

// A lock file of another run that cannot be opened or read: it may be a live run's (another
// user's, made under a narrow umask), so it counts as held.
bool unreadable(const fs::path& lock, const std::string& why, RunLock::Clash& c) {
  c.kind = RunLock::Clash::Kind::unreadable;
  c.lock_file = lock.string();
  c.why = why;
  return true;
}

// Another run's lock file in the folder: when a live run holds it, the first of `files` it names
// (with its process id); a file that no run holds any more is removed where that is allowed. One
// that cannot be opened or read counts as held.
bool held_against(const fs::path& lock, const std::set<std::string>& files, RunLock::Clash& c) {
  const int fd = open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Gone meanwhile: its run ended.
    if (errno == ENOENT) return false;
    return unreadable(lock, std::strerror(errno), c);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return unreadable(lock, "it is not a regular file", c);
  }
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    // Left by a run that ended without removing it (a SIGKILL): no one writes its files.
    std::error_code ec;
    fs::remove(lock, ec);
    close(fd);
    return false;
  }
  std::string text;
  const bool read = read_all(fd, text);
  const int e = errno;
  close(fd);
  if (!read) return unreadable(lock, std::strerror(e), c);
  std::istringstream in(text);
  std::string line;
  long pid = -1;
  if (std::getline(in, line)) pid = std::strtol(line.c_str(), nullptr, 10);
  while (std::getline(in, line)) {
    if (!files.count(line)) continue;
    c.kind = RunLock::Clash::Kind::run;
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
    if (!h.path.empty()) {
      unlink(h.path.c_str());
      stops_keep_file(h.path);
    }
    close(h.fd);
  }
  held_.clear();
}

// The lock on an output itself, for a folder where no lock file can be made (`needed`): a read
// lock of the open file description, which the program's own opens of the file leave alone. Every
// run looks for it (`needed` false: looks only, so that no lock of this run stands on a file its
// writers open), and two runs that take it at once each see the other's. A file that does not
// exist or cannot be opened is passed over: this run cannot write it either. False when another
// run holds it, or when it is needed and cannot be taken.
bool RunLock::hold_file(const std::string& file, bool needed, Clash& clash) {
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return true;
  }
  const auto dev = static_cast<unsigned long long>(st.st_dev);
  const auto ino = static_cast<unsigned long long>(st.st_ino);
  for (const Held& h : held_) {
    if (h.path.empty() && h.dev == dev && h.ino == ino) {
      close(fd);
      return true;
    }
  }
  struct flock l {};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  bool ok = !needed || fcntl(fd, F_OFD_SETLK, &l) == 0;
  int e = errno;
  if (ok) {
    // Another run's read lock on the file stands in the way of a write lock.
    struct flock w {};
    w.l_type = F_WRLCK;
    w.l_whence = SEEK_SET;
    ok = fcntl(fd, F_OFD_GETLK, &w) == 0;
    e = errno;
    if (ok && w.l_type != F_UNLCK) {
      close(fd);
      clash.kind = Clash::Kind::on_file;
      clash.file = file;
      clash.lock_file = file;
      return false;
    }
  }
  if (ok && needed) {
    held_.push_back({fd, std::string(), dev, ino});
    return true;
  }
  close(fd);
  if (ok || !needed) return true;
  clash.kind = Clash::Kind::not_made;
  clash.file = file;
  clash.lock_file = file;
  clash.why = std::strerror(e);
  return false;
}

bool RunLock::acquire(const std::vector<std::string>& files, Clash& clash) {
  std::map<std::string, std::set<std::string>> by_folder;
  std::set<std::string> all;
  for (const std::string& f : files) {
    // A device keeps nothing that two runs could spoil (a log thrown away at /dev/null), and its
    // folder is the system's.
    if (f.empty() || is_device(f)) continue;
    const std::string k = key_of(f);
    all.insert(k);
    by_folder[fs::path(k).parent_path().string()].insert(k);
  }
  // Own lock files first, made under a passing name and named when whole and held, so that a run
  // that looks at the folder meanwhile sees either none or one that is held. They are readable by
  // all, whatever the umask: a run of another user must be able to read them.
  std::vector<std::string> folders;
  std::set<std::string> unlocked;  // folders where no lock file can be made
  for (const auto& [folder, names] : by_folder) {
    folders.push_back(folder);
    std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
    for (const std::string& n : names) text += n + "\n";
    const std::string stem = folder + "/" + kPrefix + std::to_string(static_cast<long>(getpid())) +
                             "-" + std::to_string(++sequence_);
    const std::string path = stem + kSuffix;
    // The passing name is one no other user can foresee: a link planted at a foreseeable one
    // would stop every run in the folder.
    std::string passing;
    const int fd = create_temp_file(path, passing, 0644);
    if (fd < 0) {
      const int e = errno;
      // No file can be made there: the outputs that exist are held by the lock on each file.
      if (e == EACCES || e == EROFS || e == ENOENT || e == ENOTDIR || e == EPERM) {
        unlocked.insert(folder);
        continue;
      }
      clash.kind = Clash::Kind::not_made;
      clash.lock_file = path;
      clash.why = std::strerror(e);
      return false;
    }
    const bool ok = fchmod(fd, 0644) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                    rename(passing.c_str(), path.c_str()) == 0;
    if (!ok) {
      clash.kind = Clash::Kind::not_made;
      clash.lock_file = path;
      clash.why = std::strerror(errno);
      unlink(passing.c_str());
      close(fd);
      return false;
    }
    held_.push_back({fd, path});
    // A stop that ends the run at once (a second signal) removes it too.
    stops_remove_file(path);
  }
  // The outputs of the folders where none could be made are held on the files themselves.
  for (const std::string& folder : unlocked)
    for (const std::string& n : by_folder[folder])
      if (!hold_file(n, true, clash)) return false;
  // Then the lock files of other runs in the same folders, and the locks on the files themselves:
  // of two runs that start at once, each sees the other's.
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (!is_lock_name(name)) continue;
      bool own = false;
      for (const Held& h : held_) own = own || (!h.path.empty() && fs::path(h.path).filename() == name);
      if (!own && held_against(e.path(), all, clash)) return false;
    }
  }
  for (const auto& [folder, names] : by_folder)
    for (const std::string& n : names)
      if (!unlocked.count(folder) && !hold_file(n, false, clash)) return false;
  return true;
}

}  // namespace kav
