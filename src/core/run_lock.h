#pragma once
// The lock that keeps a second run of a case out of the folder while the first runs: both would
// remove and append to the same result files. An operating-system lock on an open descriptor, so
// that a run stopped by a signal leaves no lock standing (the kernel lets go of it with the
// process), only its file, which the next run takes over.
#include <string>

namespace kav {

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  // Lets go of the lock and removes its file.
  ~RunLock();

  // Takes the lock of `path` (created when missing) and writes this process's id into it.
  // Returns 0 when taken; the id of the process that holds it (or -1 when that is not known);
  // or -2 when the file cannot be created or locked at all (`why` says why).
  long acquire(const std::string& path, std::string& why);
  void release();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace kav
