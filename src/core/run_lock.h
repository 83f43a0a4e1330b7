#pragma once
// The lock that keeps two runs from writing one file at once: both would remove and append to the
// same result files, and each would end with the other's records in its own. Each run names the
// files it writes in a lock file of its own in each folder that holds one of them
// (".kav2d-<process>-<n>.lock"), held by an operating-system lock on an open descriptor; a run
// refuses to start when a lock file held by a live run names a file it writes, or when a lock file
// of another run cannot be opened or read (it is taken for a live run's). Lock files are readable
// by all whatever the umask, so that runs of users who share a folder see each other's. A run
// stopped by a signal leaves no lock standing (the kernel lets go of it with the process), only its
// file, which the next run in the folder removes or, when it belongs to another user, passes over.
// In a folder where no lock file can be made (a read-only folder holding the user's own
// diagnostic file), the outputs that exist are held by an open-file-description read lock on each
// file itself, which every run looks for on the outputs it writes. An output that is a device
// (/dev/null) is not held: it keeps nothing, and many runs may write it at once.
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
    enum class Kind {
      run,         // a live run's lock file names the file
      on_file,     // another run holds the file itself
      unreadable,  // another run's lock file cannot be opened or read (`why`)
      not_made,    // this run's own lock could not be taken (`why`)
    };
    Kind kind = Kind::run;
    long pid = -1;          // the run that writes the file, -1 when not known
    std::string file;       // the file both runs write
    std::string lock_file;  // the other run's lock file, or the one that could not be made
    std::string why;        // why a lock file could not be read or made
  };
  // Adds `files` to the files this run holds against other runs. False when a live run holds one
  // of them, a lock file of another run cannot be read, or a lock cannot be taken (`clash` says
  // which). In a folder where no file can be made the files that exist are held by the lock on
  // each file; the others cannot be made by this run either.
  bool acquire(const std::vector<std::string>& files, Clash& clash);
  void release();

 private:
  struct Held {
    int fd = -1;
    std::string path;  // the lock file, removed on release; empty for a lock on an output itself
    unsigned long long dev = 0, ino = 0;  // the output a lock on the file holds
  };
  bool hold_file(const std::string& file, bool needed, Clash& clash);
  std::vector<Held> held_;
  int sequence_ = 0;
};

}  // namespace kav
