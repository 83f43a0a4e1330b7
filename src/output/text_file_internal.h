#pragma once
// Writing whole text files safely: into a temporary file beside the target (TempFile), renamed
// over it once complete, so that an interrupted write never leaves half a file under the real
// name; files added to or cut in place are opened refusing another user's link (OutFile). Cutting
// them in place at a continuation. And the pieces that the observation-cell and save-point files
// share.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/diag.h"
#include "grid/grid.h"

namespace kav {

void output_replace_file(const std::string& file, const std::string& text, Diag& d);
// Appends text to a file (made when missing).
void output_append_file(const std::string& file, const std::string& text, Diag& d);
// The file's lines without their line ends; a missing file has none.
std::vector<std::string> output_read_lines(const std::string& file);

// The turn from grid directions into the global frame by the grid angle (degrees). Quarter
// turns are exact, so a component along an axis stays exactly zero.
struct Rotation {
  double c = 1.0, s = 0.0;
  double x(double p, double q) const { return p * c - q * s; }
  double y(double p, double q) const { return p * s + q * c; }
};
Rotation rotation_of(double angle_deg);

// A record of the time-series files: `head` (the time), then each value as a blank and E11.4,
// at most 255 values on a line, further values on new lines of at most 255 each.
std::string wrapped_record(const std::string& head, const std::vector<double>& values);
// Lines one record of n values takes.
inline int record_lines(int n) {
  return n <= 255 ? 1 : (n + 254) / 255;
}

// The remainder of time_sec (s) over a point output's interval, which is due when it is below half
// a second. A time that a result output has just set to its listed hours may lie a rounding
// error below a multiple of the interval (3600 x (3900 / 3600) is 3899.9999999999995 s); it
// counts as on the multiple, with a remainder a rounding error below zero, not as an interval
// past it, so that the record is not lost.
inline double point_output_remainder(double time_sec, double interval) {
  const double r = std::fmod(time_sec, interval);
  return interval - r < 1e-6 ? r - interval : r;
}

// The number a record line begins with (its time); NaN when the line begins with none.
double record_time(const std::string& line);

// ---- Cutting a text file in place at a continuation ----

// A line of a text file as the trims read it: where it lies in the file and its first bytes.
struct TextLine {
  std::uint64_t begin = 0, end = 0;  // end: past its line end
  // The line without its leading blanks and tabs, its first few thousand bytes; when `whole`
  // that is all of it, without its trailing blanks: what trim() gives of the whole line.
  std::string head;
  bool whole = true;
  bool indented = false;  // the line begins with a blank or a tab
  bool ended = false;     // false for a last line without its line end
};

// A text file read line by line through a bounded buffer, however long the file or its lines.
class TextLines {
 public:
  explicit TextLines(const std::string& file);
  ~TextLines();
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The next line; false at the end of the file.
  bool next(TextLine& l);
  // Reads on from a line's start.
  void seek(std::uint64_t at);
  // A line as the file holds it, with a line end where it had none.
  std::string bytes(const TextLine& l) const;

 private:
  bool fill();
  int fd_ = -1;
  std::vector<char> buf_;
  std::uint64_t at_ = 0;  // the file offset of buf_[0]
  size_t pos_ = 0, len_ = 0;
};

// The file's last line that is not blank; false when it has none (or cannot be read).
bool last_text_line(const std::string& file, TextLine& l);
// The file cut at byte `at` and `tail` written after it, in one open of the file, in place: no
// copy, and through a link of the user's own to the file it leads to (another user's is refused).
void cut_text_file(const std::string& file, std::uint64_t at, const std::string& tail, Diag& d);
// A file of time records cut at its first record later than `limit` (hours, as the file prints
// its times). A record is a line that `other` does not take, with the per_record - 1 lines after
// it; its time is the number its first line begins with (a record without one stays). The
// records up to the limit were written whole before the hot-start file, so a last line without
// its line end, as a kill leaves it, begins or stands in a record written after them: that record
// goes (or the line alone, when `other` takes it), and so does a record that the file's end
// leaves with fewer lines; the file is cut where they begin when nothing before them is. The lines after the cut that stay
// (those `other` takes, the records not later than the limit) are written again after it; a file
// without a later record or a line cut short is left untouched.
void trim_time_records(const std::string& file, double limit, size_t per_record,
                       const std::function<bool(const TextLine&)>& other, Diag& d);

// A continued run's observation-cell series before its first record: the record a kill cut short
// removed, then the run's header added.
void obs_cell_file_continue(const std::string& file, const std::string& header, size_t per_record,
                            Diag& d);
// A continued run's save-point file before its first record: the closing line removed.
void save_point_file_continue(const std::string& file, Diag& d);

// At a hot start: the records later than restart_time (hours) removed from the files.
struct OutputSettings;
void obs_cells_restart(const OutputSettings& s, double restart_time, Diag& d);
void save_points_restart(const OutputSettings& s, double restart_time, Diag& d);

}  // namespace kav
