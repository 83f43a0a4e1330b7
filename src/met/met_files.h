#pragma once
// The gridded meteorological input files and their record readers: Oceanweather wind and
// pressure files, fleet wind files, and the single wind-and-pressure or stress-and-pressure
// files. Each reader takes the kind's open file and fills one record on the nI by nJ wind grid.
//
// Status: 0 a record was read; negative the file ended (or was not open) and the fields keep
// the last complete record; a value that is not a number stops the run.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/diag.h"

namespace kav {

// A text file of records read line by line, values in free form. Closed once a reader meets its
// end, so that later reads find it not open.
class MetTextFile {
 public:
  // Opens an existing file for reading; false when it cannot be opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return in_ != nullptr; }
  const std::string& path() const { return path_; }
  int line_number() const { return line_no_; }

  // The next line as it stands; false at the end of the file.
  bool next_line(std::string& line);
  // n values beginning on the next line, going on to further lines while more are due; what
  // follows the last value on its line is passed over. False when the file ends first.
  bool read_values(size_t n, std::vector<std::string>& out);

 private:
  std::unique_ptr<std::ifstream> in_;
  std::string path_;
  int line_no_ = 0;
};

// The first header of an Oceanweather file: the grid, read by fixed columns.
struct OwGrid {
  int ni = 0, nj = 0;
  double dx = 0.0, dy = 0.0;          // longitude and latitude spacings
  double sw_lat = 0.0, sw_lon = 0.0;  // the south-west corner
};
// False when a field cannot be read.
bool ow_header_grid(const std::string& line, OwGrid& g);
// The date of an Oceanweather record header (columns 69-80) in hours since the day count
// start_day; false when it is not a date.
bool ow_header_time(const std::string& line, double start_day, double& hours);
// A fleet date line (year in columns 1-4, month, day and hour in 5-10) in hours since start_day.
bool fleet_date_time(const std::string& line, double start_day, double& hours);

// Oceanweather wind: header, the nI by nJ x components, then the y components (i fastest).
int read_ow_wind_record(MetTextFile& f, Diag& d, double start_day, double& time, Array2<double>& x,
                        Array2<double>& y);
// Oceanweather pressure: header and one block in millibar, returned in Pa.
int read_ow_pressure_record(MetTextFile& f, Diag& d, double start_day, double& time,
                            Array2<double>& p);
// Single file: time += increment, then nI * nJ lines of x, y, p (j fastest).
int read_single_record(MetTextFile& f, Diag& d, double& time, double increment, Array2<double>& x,
                       Array2<double>& y, Array2<double>& p);
// Fleet: a date line, nI * nJ speeds, nI * nJ directions (j fastest), as components.
int read_fleet_record(MetTextFile& f, Diag& d, double start_day, double& time, Array2<double>& x,
                      Array2<double>& y);

// Blended Sea Winds: one big-endian unformatted sequential file a day, named prefix + the date as
// YYYYMMDD, holding up to four pairs of records (the x block, then the y block) at the 6-hour
// slots 0, 6, 12 and 18 h. A block is one record of nlon * nlat single-precision values,
// longitude fastest, framed by its length in bytes (4-byte big-endian) before and after.
inline constexpr int kBswLongitudes = 1440;  // 0 to 359.75 degrees east
inline constexpr int kBswLatitudes = 719;    // 89.75 degrees north to 89.75 south
inline constexpr double kBswSpacing = 0.25;  // degrees
inline constexpr double kBswFirstLatitude = 89.75;
inline constexpr double kBswSlotHours = 6.0;
// The daily file holding the record of the day count `day`.
std::string bsw_file_name(const std::string& prefix, double day);
// The record of the time `time` (hours since the day count start_day): the day's file is read
// pair by pair up to the first slot at or after the hour of that time (the last, 18 h, for a later
// hour), and that pair goes into x and y, whose shape gives the grid: x(i, j) is latitude row i
// (north first) and longitude column j. Status 0; -1 with a warning when the day's file does not
// exist (the series has ended). A record whose framing is not that of its block, or a file that
// ends before the pair, stops the run naming the file and the record.
int read_bsw_record(const std::string& prefix, double start_day, double time, Array2<double>& x,
                    Array2<double>& y, Diag& d);

// The nI by nJ points of a coordinates file, one x y pair per line (j fastest).
void read_wind_grid_file(const std::string& path, int ni, int nj, Array2<double>& x,
                         Array2<double>& y, Diag& d);

}  // namespace kav
