#include "core/held_stops.h"

#include <signal.h>
#include <unistd.h>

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

[[noreturn]] void stop_now(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  // The signal is blocked while its handler runs: it ends the process on the handler's return.
  // Outside a handler raise() does not return.
  for (;;) pause();
}

std::atomic<bool> deferring{false};

void on_stop(int sig) {
  const int before = pending.exchange(sig);
  if (deferring.load() && before == 0) {
    // Only write() is safe here.
    static constexpr char note[] =
        "\nStop asked: the run stops at the end of this step (a second signal stops it at once)\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, note, sizeof note - 1);
    return;
  }
  if (holders.load() == 0) {
    signal(sig, SIG_DFL);
    raise(sig);
  }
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
  // A first stop while stops are deferred waits for the deferring caller to take it.
  const int sig = pending.load();
  if (sig != 0 && !deferring.load()) stop_now(sig);
}

void HeldStops::release_all() {
  releases.fetch_add(1);
  holders.store(0);
  const int sig = pending.load();
  if (sig != 0) stop_now(sig);
}

DeferredStops::DeferredStops() {
  install_once();
  deferring.store(true);
}

DeferredStops::~DeferredStops() {
  deferring.store(false);
  const int sig = kav::pending.load();
  if (sig != 0 && holders.load() == 0) stop_now(sig);
}

int DeferredStops::pending() {
  return kav::pending.load();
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

void DeferredStops::stop() {
  deferring.store(false);
  const int sig = kav::pending.load();
  stop_now(sig != 0 ? sig : SIGTERM);
}

}  // namespace kav
