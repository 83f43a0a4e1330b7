#pragma once
// Named stopwatches for profiling. A piece of code is bracketed by watch_start and watch_stop
// with a name; each watch adds up the wall-clock and CPU time spent between its starts and
// stops, and watch_print lists every watch with its totals.
#include <optional>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/clock.h"
#include "core/diag.h"

namespace kav {

struct Watch {
  bool active = false;   // started at least once
  bool running = false;  // started and not yet stopped
  std::string name;      // 30 characters, blank-padded; compared over all 30, case-sensitively
  double cpu_start = 0.0;
  double cpu_total = 0.0;
  double clock_start = 0.0;
  double clock_total = 0.0;
};

struct Watches {
  static constexpr int max_watches = 50;
  static constexpr int name_length = 30;
  Array1<Watch> table;  // indices 1 .. max_watches, in the order of first use
  int count = 0;        // records in use
  // The clocks read at each start and stop (seconds); tests put in clocks of their own.
  double (*cpu_time)() = time_cpu;
  double (*clock_time)() = time_elapsed_clock;
};

// No watch in use.
void watch_clear(Watches& w);
// Creates the table; it must not exist yet.
void watch_alloc(Watches& w);
// Releases the table (if any); no watch in use.
void watch_free(Watches& w);

// The index of the watch of that name, a new record being taken when the name is not in use
// (the 51st name is fatal "Maximum size of watches 50 exceeded").
int watch_index(Watches& w, Diag& d, std::string_view name);
// Starts the watch of that name and returns its index. Starting a running watch is a warning;
// it keeps running from its earlier start.
int watch_start(Watches& w, Diag& d, std::string_view name);
// Stops the watch given by its index or, without one, by its name, adding the time since its
// start to its totals. Fatal: neither given, an index outside 1 .. 50, a watch never started.
// Stopping a watch that is not running is a warning and changes nothing.
void watch_stop(Watches& w, Diag& d, std::optional<std::string_view> name,
                std::optional<int> index = {});
// The table of watches with their clock and CPU totals, on the screen and in the diagnostic
// file.
void watch_print(const Watches& w, Diag& d);
// The run-summary line.
void watch_summary(Diag& d);

}  // namespace kav
