#pragma once
// Helpers shared by the wave model's start-up files.
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "wave_model/wave_model.h"

namespace kav {

// Lines for the screen alone.
void wave_screen(Diag& d, const Lines& lines);
// Lines for the screen, and in run mode 3 for the diagnostic file as well.
void wave_say(const WaveRunContext& ctx, Diag& d, const Lines& lines);

// Columns a..b (1-based, inclusive) of a line, blank-padded.
std::string wave_columns(const std::string& line, int a, int b);

// A value in a message, in its shortest exact form.
std::string wave_num(double v);

// Number readers that stop the run with the file, line and value named.
int wave_int(Diag& d, const std::string& token, const std::string& file, int line,
             const std::string& what);
double wave_real(Diag& d, const std::string& token, const std::string& file, int line,
                 const std::string& what);
// `n` reals from the next line on; a short or unreadable list stops the run.
std::vector<double> wave_read_reals(WaveFile& f, size_t n, Diag& d, const std::string& what);

// The integer of a cycle counter file; a file without one stops the run.
int wave_counter_read(const std::string& path, Diag& d);
// Replaces a counter file with `value` and writes the reminder block.
void wave_counter_write(const std::string& path, const std::string& shown_name, int value, Diag& d);

// Opens a result file (appending or afresh; a continuing run always appends); one that cannot be
// opened, or that is one of the run's input files, stops the run naming it.
// A result file of the wave model, which keeps its name for the messages about it.
struct WaveResultStream : std::ofstream {
  WaveResultStream(const std::string& p, std::ios::openmode mode)
      : std::ofstream(p, mode), path(p) {}
  std::string path;
};
// Flushes each open result file; one whose writes failed (a full disk) stops the run, naming it.
void wave_results_check(std::initializer_list<std::ofstream*> files, Diag& d);
std::unique_ptr<std::ofstream> wave_result_open(const WaveModel& w, const WaveRunContext& ctx,
                                                const std::string& path, bool append, Diag& d);

}  // namespace kav
