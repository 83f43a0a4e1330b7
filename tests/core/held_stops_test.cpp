// A stop by signal that comes while a record is written waits until the write ends, then ends the
// process as the signal would have. Each case runs in a child process.
#include "core/held_stops.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace kav {
namespace {

// The child's status, and whether it reached the end of `body` (its exit status 7). The child
// starts as a program started from a terminal: a test run in the background of a shell without
// job control inherits SIGINT and SIGQUIT ignored, and those stay ignored in the program.
int in_child(void (*body)()) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU}) signal(sig, SIG_DFL);
    body();
    _exit(7);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Writes one byte to a pipe end left open by the parent, so the parent sees how far the child got.
int progress[2] = {-1, -1};
void mark(char c) {
  (void)!write(progress[1], &c, 1);
}

TEST(HeldStops, AStopDuringAWriteWaitsForItsEndThenEndsTheProcess) {
  struct Case {
    const char* what;
    void (*body)();
    int signal;       // the signal that ends the child, or 0 for its own end
    const char* got;  // the marks the child wrote
  };
  const Case cases[] = {
      {"a stop while held waits for the end of the hold",
       [] {
         {
           HeldStops held;
           raise(SIGTERM);
           mark('a');
         }
         mark('b');
       },
       SIGTERM, "a"},
      {"a stop sent to the process reaches it from any thread",
       [] {
         {
           HeldStops held;
           std::thread([] { kill(getpid(), SIGINT); }).join();
           mark('a');
         }
         mark('b');
       },
       SIGINT, "a"},
      {"holds nest: the stop waits for the outer end",
       [] {
         {
           HeldStops outer;
           {
             HeldStops inner;
             raise(SIGHUP);
           }
           mark('a');
         }
         mark('b');
       },
       SIGHUP, "a"},
      {"a stop between holds acts at once",
       [] {
         { HeldStops held; }
         raise(SIGTERM);
         mark('a');
       },
       SIGTERM, ""},
      {"a fatal stop lets a held stop act before it waits for the console",
       [] {
         HeldStops held;
         raise(SIGTERM);
         mark('a');
         HeldStops::release_all();
         mark('b');
       },
       SIGTERM, "a"},
      {"a hold released by a fatal stop ends as nothing; a later one holds",
       [] {
         { HeldStops before; }
         {
           HeldStops released;
           HeldStops::release_all();
         }
         {
           HeldStops later;
           raise(SIGINT);
           mark('a');
         }
         mark('b');
       },
       SIGINT, "a"},
      {"under a deferral, a second stop while held acts when the hold ends",
       [] {
         DeferredStops deferred;
         {
           HeldStops held;
           raise(SIGTERM);
           raise(SIGHUP);
           mark('a');
         }
         mark('b');
       },
       SIGHUP, "a"},
      {"under a deferral, the kernel's repeat of SIGXCPU is the same stop",
       [] {
         DeferredStops deferred;
         raise(SIGXCPU);
         raise(SIGXCPU);
         mark('a');
         if (DeferredStops::pending() == SIGXCPU) DeferredStops::stop();
       },
       SIGXCPU, "a"},
      {"a stop keeps errno as it was",
       [] {
         DeferredStops deferred;
         // The note of the stop then fails (EBADF) in the handler.
         close(STDERR_FILENO);
         errno = ENOSPC;
         raise(SIGTERM);
         if (errno == ENOSPC) mark('a');
         DeferredStops::stop();
       },
       SIGTERM, "a"},
      {"under a deferral, a stop after a fatal error's release acts at once",
       [] {
         DeferredStops deferred;
         HeldStops::release_all();
         raise(SIGINT);
         mark('a');
       },
       SIGINT, ""},
      {"after the last step a first stop ends nothing; once the deferral ends one acts at once",
       [] {
         {
           DeferredStops deferred;
           DeferredStops::steps_done();
           raise(SIGTERM);
           if (DeferredStops::pending() == SIGTERM) mark('a');
         }
         if (DeferredStops::pending() == 0) mark('b');
         raise(SIGINT);
         mark('c');
       },
       SIGINT, "ab"},
      {"after the last step a second stop acts at once",
       [] {
         DeferredStops deferred;
         DeferredStops::steps_done();
         raise(SIGTERM);
         mark('a');
         raise(SIGHUP);
         mark('b');
       },
       SIGHUP, "a"},
      {"a signal started ignored stays ignored",
       [] {
         signal(SIGHUP, SIG_IGN);
         {
           HeldStops held;
           raise(SIGHUP);
         }
         mark('a');
       },
       0, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(pipe(progress), 0);
    const int status = in_child(c.body);
    close(progress[1]);
    std::string got;
    char ch = 0;
    while (read(progress[0], &ch, 1) == 1) got += ch;
    close(progress[0]);
    if (c.signal == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 7);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    EXPECT_EQ(got, c.got);
  }
}

}  // namespace
}  // namespace kav
