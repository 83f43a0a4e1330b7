#pragma once
// Writing whole text files safely: into a temporary file beside the target (TempFile), renamed
// over it once complete, so that an interrupted write never leaves half a file under the real
// name; files added to are opened refusing another user's link (OutFile). And the pieces that the
// observation-cell and save-point files share.
#include <cmath>
#include <string>
#include <vector>

#include "core/diag.h"
#include "grid/grid.h"

namespace kav {

void output_replace_file(const std::string& file, const std::string& text, Diag& d);
// Appends text to a file (made when missing).
void output_append_file(const std::string& file, const std::string& text, Diag& d);
// Cuts the file to its first `size` bytes and appends text there, in one open of the file.
void output_cut_and_append(const std::string& file, long long size, const std::string& text,
                           Diag& d);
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

// At a hot start: the records later than restart_time (hours) removed from the files.
struct OutputSettings;
void obs_cells_restart(const OutputSettings& s, double restart_time, Diag& d);
void save_points_restart(const OutputSettings& s, double restart_time, Diag& d);

}  // namespace kav
