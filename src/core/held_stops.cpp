#include "core/held_stops.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <mutex>

namespace kav {

namespace {

constexpr int kStops[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU};

// Lock-free atomics are safe in a handler. The handler notes the signal before it looks at the
// count, and the last holder lowers the count before it looks at the note: whatever the order,
// one of the two sees the other, so no stop is lost (both acting ends the process once).
std::atomic<int> holders{0};
std::atomic<int> pending{0};
std::atomic<int> releases{0};
// A stop asked while another waits: it acts as soon as no hold holds it.
std::atomic<bool> again{false};

// The files a stop at once removes (the run's lock files), in a table a handler can read: a slot's
// text, once made, stays (a handler may be reading it while another thread takes the file back),
// and a flag says whether a stop removes it.
constexpr int kRemovedSlots = 32;
std::atomic<const char*> removed[kRemovedSlots];
std::atomic<bool> removing[kRemovedSlots];

// Removes the run's lock files and raises the signal with its default action. In a handler the
// signal is blocked: the process ends as the handler returns.
void end_as(int sig) {
  for (int k = 0; k < kRemovedSlots; ++k) {
    const char* path = removed[k].load();
    if (path != nullptr && removing[k].load()) unlink(path);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

[[noreturn]] void stop_now(int sig) {
  end_as(sig);
  // The signal is blocked while its handler runs: it ends the process on the handler's return.
  // Outside a handler raise() does not return.
  for (;;) pause();
}

std::atomic<bool> deferring{false};
std::atomic<bool> steered{false};
// The run has taken its last step: a first stop changes nothing of its end.
std::atomic<bool> ending{false};

void on_stop(int sig) {
  // The writes of the screen and of the diagnostic file read errno after a failed write.
  const int saved_errno = errno;
  const int before = pending.exchange(sig);
  // The kernel sends SIGXCPU again every second of processor time past the soft limit: the same
  // stop, not a second one.
  if (before == SIGXCPU && sig == SIGXCPU) {
    errno = saved_errno;
    return;
  }
  if (deferring.load() && before == 0) {
    // Only write() is safe here.
    static constexpr char note[] =
        "\nStop asked: the run stops at the end of this step (a second signal stops it at once)\n";
    static constexpr char steered_note[] =
        "\nStop asked: the run stops at the end of this step, once the wave model has ended the "
        "cycle it is in (a second signal stops it at once)\n";
    static constexpr char ending_note[] =
        "\nStop asked after the run's last step: the run ends as it would have (a second signal "
        "stops it at once)\n";
    const bool last = ending.load(), waves = steered.load();
    const char* text = last ? ending_note : waves ? steered_note : note;
    const size_t size = last ? sizeof ending_note : waves ? sizeof steered_note : sizeof note;
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, text, size - 1);
    errno = saved_errno;
    return;
  }
  // Noted before the count is looked at, as the signal is (see above).
  if (before != 0) again.store(true);
  if (holders.load() == 0) end_as(sig);
  errno = saved_errno;
}

void install_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kStops) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction act {};
      act.sa_handler = on_stop;
      sigemptyset(&act.sa_mask);
      act.sa_flags = SA_RESTART;
      sigaction(sig, &act, nullptr);
    }
  });
}

}  // namespace

HeldStops::HeldStops() : generation_(releases.load()) {
  install_once();
  holders.fetch_add(1);
}

HeldStops::~HeldStops() {
  if (releases.load() != generation_ || holders.fetch_sub(1) != 1) return;
  // A first stop while stops are deferred waits for the deferring caller to take it; a second
  // one acts now.
  const int sig = pending.load();
  if (sig != 0 && (!deferring.load() || again.load())) stop_now(sig);
}

void HeldStops::release_all() {
  releases.fetch_add(1);
  // No step follows: a stop at the console's prompt ends the run at once.
  deferring.store(false);
  ending.store(false);
  holders.store(0);
  const int sig = pending.load();
  if (sig != 0) stop_now(sig);
}

DeferredStops::DeferredStops(bool steered_run) {
  install_once();
  steered.store(steered_run);
  deferring.store(true);
}

DeferredStops::~DeferredStops() {
  deferring.store(false);
  steered.store(false);
  if (ending.exchange(false)) {
    // Every step was done and the end written: the run ends as it would have. A signal from
    // now on (or one between the two stores above) acts at once.
    kav::pending.store(0);
    again.store(false);
    return;
  }
  const int sig = kav::pending.load();
  if (sig != 0 && holders.load() == 0) stop_now(sig);
}

int DeferredStops::pending() {
  return kav::pending.load();
}

void DeferredStops::steps_done() {
  if (deferring.load()) ending.store(true);
}

const char* DeferredStops::describe(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT (an interrupt, such as Ctrl-C)";
    case SIGTERM: return "SIGTERM (a request to end, such as a batch system's)";
    case SIGHUP: return "SIGHUP (the terminal or session was closed)";
    case SIGQUIT: return "SIGQUIT (a quit from the terminal)";
    case SIGXCPU: return "SIGXCPU (the limit on processor time was reached)";
    default: return "a signal";
  }
}

void stops_remove_file(const std::string& path) {
  // The handlers that remove it: a stop during the set-up removes the lock files too.
  install_once();
  for (int k = 0; k < kRemovedSlots; ++k) {
    const char* p = removed[k].load();
    if (p != nullptr && path == p) {
      removing[k].store(true);
      return;
    }
  }
  char* copy = strdup(path.c_str());
  for (int k = 0; k < kRemovedSlots; ++k) {
    const char* empty = nullptr;
    if (removed[k].compare_exchange_strong(empty, copy)) {
      removing[k].store(true);
      return;
    }
  }
  free(copy);
}

void stops_keep_file(const std::string& path) {
  for (int k = 0; k < kRemovedSlots; ++k) {
    const char* p = removed[k].load();
    if (p != nullptr && path == p) removing[k].store(false);
  }
}

void stops_test_pause(const char* point) {
  static const std::string points = [] {
    const char* v = std::getenv("KAV_TEST_PAUSE");
    return v != nullptr ? "," + std::string(v) + "," : std::string();
  }();
  static std::string passed;
  const std::string key = "," + std::string(point) + ",";
  if (points.find(key) == std::string::npos || passed.find(key) != std::string::npos) return;
  passed += key;
  const std::string file = std::string(point) + ".paused";
  // Made as any file the run writes is: never through a link.
  if (const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666); fd >= 0)
    ::close(fd);
  // A signal cuts a sleep short: the loop goes on sleeping.
  for (int k = 0; k < 6000 && access(file.c_str(), F_OK) == 0; ++k) usleep(10000);
}

void DeferredStops::stop() {
  deferring.store(false);
  const int sig = kav::pending.load();
  stop_now(sig != 0 ? sig : SIGTERM);
}

}  // namespace kav
