// Loaded into the program (LD_PRELOAD) by tests that need a run held inside a file's write: the
// run writes its files under temporary names no one can foresee and renames them over their own
// names, so the hold is on the rename. A rename onto a name waits, while a FIFO named
// "<name>.hold" stands, until the test opens that FIFO for reading (the run then waits in the
// FIFO's open, as it would in a write to a slow disk). Just before it waits it makes the file
// "<name>.held", which tells the test that the run is held there; once the test has opened the
// FIFO the run removes it, so that no later rename waits.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const std::string hold = std::string(to) + ".hold";
  struct stat st {};
  if (::stat(hold.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    const int made = ::open((std::string(to) + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (made >= 0) ::close(made);
    const int fd = ::open(hold.c_str(), O_WRONLY | O_CLOEXEC);
    ::unlink(hold.c_str());
    if (fd >= 0) ::close(fd);
  }
  return real(from, to);
}
