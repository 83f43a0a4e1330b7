#pragma once
// The lock that keeps two runs from writing one file at once: both would remove and append to the
// same result files, and each would end with the other's records in its own. Each run names the
// files it writes in a lock file of its own in each folder that holds one of them
// (".kav2d-<process>-<n>.lock"), held by an operating-system lock on an open descriptor; a run
// refuses to start when a lock file held by a live run names a file it writes. A run stopped by a
// signal leaves no lock standing (the kernel lets go of it with the process), only its file, which
// the next run in the folder removes or, when it belongs to another user, passes over.
#include <string>
#include <vector>

namespace kav {

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  // Lets go of the locks and removes their files.
  ~RunLock();

  // What stands in the way of a lock.
  struct Clash {
    long pid = -1;          // the run that writes the file, -1 when not known
    std::string file;       // the file both runs write
    std::string lock_file;  // the other run's lock file, or the one that could not be made
    std::string why;        // when the lock could not be taken at all
  };
  // Adds `files` to the files this run holds against other runs. False when a live run holds one
  // of them or a lock file cannot be made (`clash` says which). A folder where no file can be made
  // is passed over: the run cannot write there either.
  bool acquire(const std::vector<std::string>& files, Clash& clash);
  void release();

 private:
  struct Held {
    int fd = -1;
    std::string path;
  };
  std::vector<Held> held_;
  int sequence_ = 0;
};

}  // namespace kav
