#pragma once
// Helpers shared by the wave model's start-up files.
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/quiet_diag.h"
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

// A time stamp of a spectrum record from this size on is a date (yyyymmdd and longer); no energy
// of a spectrum is that large.
inline constexpr double kWaveStampSize = 1e7;
// The nf x nd values of a spectrum record, read free-form from the next line on, into `e` (when
// given, frequency first): the last value ends its line, and each is a number, not negative and
// below the size of a date stamp. Anything else stops the run naming the file and line.
void wave_spectrum_read(WaveFile& f, int nf, int nd, Array2<double>* e, Diag& d);
// The five header values of the next record of the spectrum file, free-form and ending their
// line; false at the end of the file. A header cut short or a line of more values stops the run.
bool wave_record_header(WaveFile& f, std::vector<double>& v, Diag& d);
// The spectrum file rewound to its first record, whose header is read into `v` (a steered run
// reads the file again once it has read the last); false when it holds none.
bool wave_spectra_rewind(WaveModel& w, std::vector<double>& v, Diag& d);
// The order of the time stamps of a file's records, which decides nothing by itself: a file whose
// records read whole is read whatever its stamps (at most a warning where a stamp goes back).
// A stamp that breaks the order (a fraction after whole numbers, no date after dates, or earlier
// than the one before among indices or dates written alike) is kept as `suspect`: when the file
// then fails to read whole, it is where a row of the spectrum was read as a header. `back`
// counts the stamps earlier than the one before them (`first_back` the first).
struct WaveStampOrder {
  bool seen = false, whole = false, date = false;
  double last = 0.0;
  int line = 0;
  std::string suspect;  // "t after t0 (line n), why"; empty while the order holds
  int suspect_line = 0;
  int back = 0;
  std::string first_back;  // "t after t0 (line n)", line m
};
void wave_stamp_follows(WaveStampOrder& o, double t, const WaveFile& f);

// The integer of a cycle counter file; a file without one stops the run.
int wave_counter_read(const std::string& path, Diag& d);
// Replaces a counter file with `value` and writes the reminder block.
void wave_counter_write(const std::string& path, const std::string& shown_name, int value, Diag& d);

// Flushes each open result file; one whose writes failed (a full disk) stops the run, naming it
// (an OutFile keeps its name for the message).
void wave_results_check(std::initializer_list<std::ostream*> files, Diag& d);
// Opens a result file (appending or afresh; a continuing run always appends) as an OutFile; one
// that cannot be opened, that is one of the run's input files or another user's link, stops the
// run naming it.
std::unique_ptr<std::ostream> wave_result_open(const WaveModel& w, const WaveRunContext& ctx,
                                               const std::string& path, bool append, Diag& d);

}  // namespace kav
