/*
 * Keeps up to 50 named stopwatches in a 1-based table, which watch_alloc must create before
 * watch_index, watch_start or watch_stop run. Names are blank-padded to 30 characters and found by
 * a linear search, so each distinct name takes the next record in order of first use. watch_start
 * and watch_stop read the injected CPU and wall clocks and add each start-to-stop interval to that
 * record's totals. watch_print lists the records in that order.
 */
#include "numerics/stopwatch.h"

#include <fmt/format.h>

#include "core/fatal_error.h"
#include "core/fortran_format.h"

namespace kav {

// The table and its records stay as they are; watch_index blanks a record when it is taken again.
void watch_clear(Watches& w) {
  w.count = 0;
}

void watch_alloc(Watches& w) {
  KAV_CHECK(w.table.empty());
  w.table.resize(Watches::max_watches);
}

void watch_free(Watches& w) {
  w.table.clear();
  w.count = 0;
}

int watch_index(Watches& w, Diag& d, std::string_view name) {
  KAV_CHECK(w.table.size() == Watches::max_watches);
  // Padding makes "a" and "a " the same key, since both become 30 characters ending in blanks.
  const std::string key = pad_right(name, Watches::name_length);
  for (int i = 1; i <= w.count; ++i)
    if (w.table(i).name == key) return i;
  // Reached only for a new name: with 50 in use, the error is raised before count passes the
  // table's end.
  if (w.count >= Watches::max_watches)
    diag_error(
        d, {list_record(fmt::format("Maximum size of watches {} exceeded", Watches::max_watches))});
  ++w.count;
  // A record reused after watch_clear starts blank, like one of a fresh table.
  w.table(w.count) = Watch{};
  w.table(w.count).name = key;
  return w.count;
}

int watch_start(Watches& w, Diag& d, std::string_view name) {
  const int i = watch_index(w, d, name);
  Watch& t = w.table(i);
  if (t.running) {
    diag_warning(d, {list_record("Trying to starts running watch: "), rtrim(t.name)});
    // The earlier start time is kept, so the next stop measures from the first start.
    return i;
  }
  t.cpu_start = w.cpu_time();
  t.clock_start = w.clock_time();
  t.active = true;
  t.running = true;
  return i;
}

void watch_stop(Watches& w, Diag& d, std::optional<std::string_view> name,
                std::optional<int> index) {
  int i = 0;
  // A given index wins over a given name, which is then never looked up.
  if (index)
    i = *index;
  else if (name)
    i = watch_index(w, d, *name);
  else
    diag_error(d, {list_record("Call to watch_stop requires a watch name or index")});
  if (i > Watches::max_watches)
    diag_error(d,
               {list_record(fmt::format("Invalid watch index: {} > {}", i, Watches::max_watches))});
  if (i < 1) diag_error(d, {list_record(fmt::format("Invalid watch index: {} < 1", i))});
  KAV_CHECK(w.table.size() == Watches::max_watches);
  Watch& t = w.table(i);
  if (!t.active) diag_error(d, {list_record(fmt::format("Trying to stop inactive watch: {}", i))});
  // A second stop would count the interval since the last start twice.
  if (!t.running) {
    diag_warning(d, {list_record(fmt::format("Trying to stop watch that is not running: {}", i)),
                     rtrim(t.name)});
    return;
  }
  t.cpu_total += w.cpu_time() - t.cpu_start;
  t.running = false;
  t.clock_total += w.clock_time() - t.clock_start;
}

void watch_print(const Watches& w, Diag& d) {
  Lines lines;
  lines.emplace_back();
  lines.emplace_back(" Watch Name                    Clock Time (sec)   CPU Time (sec)");
  for (int i = 1; i <= w.count; ++i) {
    const Watch& t = w.table(i);
    lines.push_back(" " + pad_right(t.name, Watches::name_length) + fort_f(t.clock_total, 10, 4) +
                    "      " + fort_f(t.cpu_total, 10, 4));
  }
  diag_print(d, lines);
}

void watch_summary(Diag& d) {
  diag_print(d, {"Watches                         ON"});
}

}  // namespace kav
