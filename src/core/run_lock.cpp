#include "core/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kav {

namespace {

// The process id written in a lock file, or -1.
long holder_of(int fd) {
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return -1;
  char* end = nullptr;
  const long pid = std::strtol(buf, &end, 10);
  return pid > 0 ? pid : -1;
}

}  // namespace

RunLock::~RunLock() {
  release();
}

void RunLock::release() {
  if (fd_ < 0) return;
  // Removed while still held, so that no other run can have taken the file in between.
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

long RunLock::acquire(const std::string& path, std::string& why) {
  release();
  for (int tries = 0; tries < 100; ++tries) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      why = std::strerror(errno);
      return -2;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      why = "not a regular file";
      close(fd);
      return -2;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      const long pid = e == EWOULDBLOCK ? holder_of(fd) : -2;
      if (e != EWOULDBLOCK) why = std::strerror(e);
      close(fd);
      return pid;
    }
    // The run that held it may have removed the file between our open and our lock: then the lock
    // is on a file no one else sees, and the name is taken again.
    struct stat now {};
    if (stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      close(fd);
      continue;
    }
    const std::string id = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, id.data(), id.size(), 0) < 0) {
      // The lock holds all the same; only the id for the message is missing.
    }
    fd_ = fd;
    path_ = path;
    return 0;
  }
  why = "the lock file keeps being replaced";
  return -2;
}

}  // namespace kav
