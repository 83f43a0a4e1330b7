#pragma once
// A stop asked of the run by a signal (an interrupt from the terminal, a batch system's
// termination, a lost session) while it writes a record into a model data file waits until the
// file is closed. The library writes a file's metadata in place as it closes it, so a stop in
// that window could leave the records already there unreadable; a stop between writes cannot.
// A stop that cannot be caught (SIGKILL, a power cut) still can.
#include <string>

namespace kav {

// Holds the stops while it lives; nests. On the last one's end a stop that came meanwhile ends
// the process as the signal would have, with the signal's own status. A signal that the process
// was started with ignored, or for which another handler is set, is left alone.
class HeldStops {
 public:
  // Ends every hold now living, a stop that came meanwhile acting at once: the run is ending on a
  // fatal error and may wait for a line from the console, where a stop must not wait. Holds made
  // later hold as before (a caller of the model that catches the error goes on).
  static void release_all();

  HeldStops();
  ~HeldStops();
  HeldStops(const HeldStops&) = delete;
  HeldStops& operator=(const HeldStops&) = delete;

 private:
  int generation_;  // the count of releases when made: a hold released since ends as nothing
};

// While it lives, a stop by signal waits for the caller to take it where it can say what the
// run reached and wrote (the end of a flow step): the first signal is noted (and a line on the
// standard error says so), a second one of the same run ends the process at once, as the signal
// would, unless a HeldStops holds it. Not nested: one lives at a time.
// A first signal the kernel sends again (SIGXCPU, every second of processor time past the soft
// limit) is the same stop. A second signal while a HeldStops holds acts when the hold ends.
// After HeldStops::release_all (a fatal error) a signal ends the process at once.
class DeferredStops {
 public:
  // The signal that asked for a stop, or 0.
  static int pending();
  // The run has taken its last step: a first stop, asked already or from now on, is noted as
  // coming after it, and the deferral's end lets the run end as it would have (the stop is
  // forgotten). A second one still ends the process at once.
  static void steps_done();
  // Its name and what usually sends it ("SIGINT (an interrupt, such as Ctrl-C)").
  static const char* describe(int sig);
  // Ends the process as the pending signal would, with its own status.
  [[noreturn]] static void stop();

  // In a steered run the note of a first stop says that it waits for the wave model's cycle.
  explicit DeferredStops(bool steered_run = false);
  // A stop that came after the caller last looked ends the process as the signal would, unless
  // it came after the run's last step (steps_done).
  ~DeferredStops();
  DeferredStops(const DeferredStops&) = delete;
  DeferredStops& operator=(const DeferredStops&) = delete;
};

// A file that a stop ending the process at once (a second signal, a signal outside the run's
// steps) removes: the run's lock files, up to 32 over the run; stops_keep_file takes one back.
void stops_remove_file(const std::string& path);
void stops_keep_file(const std::string& path);

// For the tests of stops by signal, which must send one at a given moment: where the environment
// variable KAV_TEST_PAUSE names `point` (among others, separated by commas), the first call with
// it makes the file "<point>.paused" in the working directory and waits until that file is gone
// (at most a minute). Without the variable, as for every user, it does nothing.
void stops_test_pause(const char* point);

}  // namespace kav
