// The record readers of the gridded meteorological files.
#include "met/met_files.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"

namespace kav {

// Any earlier stream is released before the new one is tried, so a failed open leaves the object
// closed; the path and the line count change only when the open succeeds.
bool MetTextFile::open(const std::string& path) {
  close();
  auto in = std::make_unique<std::ifstream>(path);
  if (!*in) return false;
  in_ = std::move(in);
  path_ = path;
  line_no_ = 0;
  return true;
}

// Only the stream is dropped: path() and line_number() keep their values, so messages issued after
// a reader closes the file can still name where it stopped.
void MetTextFile::close() {
  in_.reset();
}

// The count rises only for lines actually read, so line_number() names the line just returned, the
// one a following diagnostic quotes.
bool MetTextFile::next_line(std::string& line) {
  if (!in_ || !read_line(*in_, line)) return false;
  ++line_no_;
  return true;
}

// Values are gathered across lines until n are held, and a line with no values is consumed without
// adding any. With n = 3 and the lines "1 2" then "3 4 5", out holds 1, 2 and 3, and the 4 and 5
// are passed over. On a false return, out keeps whatever values came before the end.
bool MetTextFile::read_values(size_t n, std::vector<std::string>& out) {
  out.clear();
  std::string line;
  do {
    if (!next_line(line)) return false;
    for (std::string& v : split_values(line)) {
      if (out.size() == n) break;
      out.push_back(std::move(v));
    }
  } while (out.size() < n);
  return true;
}

namespace {

// A field of a fixed-column record; columns past the end of the line read as blanks.
std::string field(const std::string& line, size_t first_col, size_t width) {
  // first_col counts from 1. Blanks and tabs are dropped wherever they stand in the field, not
  // only at its edges, so columns holding " 1 2" read as "12".
  std::string f;
  for (size_t k = first_col - 1; k < first_col - 1 + width && k < line.size(); ++k) {
    if (line[k] != ' ' && line[k] != '\t') f += line[k];
  }
  return f;
}

// Iw: blanks ignored; a blank field is 0.
bool fixed_int(const std::string& line, size_t col, size_t w, int& v) {
  // Missing or blank columns read as 0 and still count as success; only a non-blank field that
  // parse_int rejects fails.
  const std::string f = field(line, col, w);
  if (f.empty()) {
    v = 0;
    return true;
  }
  return parse_int(f, v);
}

// Fw.d: a value without a decimal point has d implied decimals.
bool fixed_real(const std::string& line, size_t col, size_t w, int decimals, double& v) {
  // Implied decimals apply only when the field has neither a point nor an exponent letter. With 4
  // decimals, "12345" reads as 1.2345, while "1.5" and "15E-1" stand as written.
  const std::string f = field(line, col, w);
  if (f.empty()) {
    v = 0.0;
    return true;
  }
  if (!parse_real(f, v)) return false;
  if (f.find('.') == std::string::npos && f.find_first_of("eEdD") == std::string::npos)
    v /= std::pow(10.0, decimals);
  return true;
}

// A plain range check: day is tested only against 31, whatever the month, and hour 24 is allowed.
bool valid_date(int year, int month, int day, int hour, int minute) {
  return year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 24 && minute >= 0 && minute <= 59;
}

// Hours from the day count start_day: day counts subtracted first, so minutes survive.
double hours_since(double start_day, int year, int month, int day, int hour, int minute) {
  // The record date's midnight minus start_day gives the whole and fractional days, and the
  // record's hour and minute are then added. If start_day lies half a day past that midnight, a
  // record at 18:30 gives -0.5 * 24 + 18 + 0.5 = 6.5 h.
  return (cal2julian(year, month, day, 0, 0, 0) - start_day) * 24.0 + hour + minute / 60.0;
}

// It is declared noreturn, so the diag_error it calls must end the run; callers go on as if a bad
// value never comes back.
[[noreturn]] void bad_value(Diag& d, const std::string& what, const MetTextFile& f,
                            const std::string& v) {
  diag_error(d, {what, "  File " + f.path(),
                 "  Line " + std::to_string(f.line_number()) + ": not a number: " + v});
}

// n values into a (fastest index first) or false at the end of the file.
bool read_block(MetTextFile& f, Diag& d, const std::string& what, Array2<double>& a) {
  // The count is the product of a's two dimensions, and the strings fill a.vec() in storage order.
  // A false return means only that the file ended; a value that is not a number stops the run
  // through bad_value.
  std::vector<std::string> v;
  const size_t n = static_cast<size_t>(a.dim1()) * static_cast<size_t>(a.dim2());
  if (!f.read_values(n, v)) return false;
  for (size_t k = 0; k < n; ++k) {
    if (!parse_real(v[k], a.vec()[k])) bad_value(d, what, f, v[k]);
  }
  return true;
}

// A header whose date does not follow the one before would leave the time interpolation
// without an interval: the file is not usable.
void check_time(Diag& d, const std::string& what, const MetTextFile& f, const std::string& line,
                bool ok, double before, double t) {
  // A negative before means no record has been taken yet, so the first header is checked only for
  // its date. The time must rise strictly: a header at 6 h after one at 6 h stops the run.
  if (!ok)
    diag_error(d, {what, "  File " + f.path(),
                   "  Line " + std::to_string(f.line_number()) + ": no valid date: " + line});
  if (before >= 0.0 && !(t > before))
    diag_error(d, {what, "  File " + f.path(),
                   "  Line " + std::to_string(f.line_number()) +
                       ": the record's time does not follow the previous record's: " + line});
}

}  // namespace

// Columns 6-9 and 16-19 hold the grid counts, followed by four six-column reals with 4 implied
// decimals. Blank fields read as 0, so a short line succeeds with zeros, which met_wind_grid then
// rejects as a grid size. Fields before a failing one are already stored in g.
bool ow_header_grid(const std::string& line, OwGrid& g) {
  return fixed_int(line, 6, 4, g.ni) && fixed_int(line, 16, 4, g.nj) &&
         fixed_real(line, 23, 6, 4, g.dx) && fixed_real(line, 32, 6, 4, g.dy) &&
         fixed_real(line, 44, 6, 4, g.sw_lat) && fixed_real(line, 58, 6, 4, g.sw_lon);
}

// The 80-character minimum puts the minute field, columns 79-80, on the line. Year, month, day,
// hour and minute sit in columns 69-72, 73-74, 75-76, 77-78 and 79-80; blank date fields read as 0
// and then fail valid_date.
bool ow_header_time(const std::string& line, double start_day, double& hours) {
  int y = 0, mo = 0, dd = 0, h = 0, mi = 0;
  if (line.size() < 80) return false;
  if (!fixed_int(line, 69, 4, y) || !fixed_int(line, 73, 2, mo) || !fixed_int(line, 75, 2, dd) ||
      !fixed_int(line, 77, 2, h) || !fixed_int(line, 79, 2, mi))
    return false;
  if (!valid_date(y, mo, dd, h, mi)) return false;
  hours = hours_since(start_day, y, mo, dd, h, mi);
  return true;
}

// The minute is always 0 here, and a line shorter than the ten date columns is rejected before any
// field is read.
bool fleet_date_time(const std::string& line, double start_day, double& hours) {
  int y = 0, mo = 0, dd = 0, h = 0;
  if (line.size() < 10) return false;
  if (!fixed_int(line, 1, 4, y) || !fixed_int(line, 5, 2, mo) || !fixed_int(line, 7, 2, dd) ||
      !fixed_int(line, 9, 2, h))
    return false;
  if (!valid_date(y, mo, dd, h, 0)) return false;
  hours = hours_since(start_day, y, mo, dd, h, 0);
  return true;
}

// time carries the previous record's time in and this record's time out. It is overwritten before
// the blocks are known to be complete, and x may be partly filled on failure, so
// windpresfield_eval passes a copy of the time and scratch fields. Statuses: -4 not open, -1 the
// end or a blank header line, -2 or -3 the x or y block cut short; every negative status except -4
// closes the file.
int read_ow_wind_record(MetTextFile& f, Diag& d, double start_day, double& time, Array2<double>& x,
                        Array2<double>& y) {
  if (!f.is_open()) return -4;
  const std::string what = "Invalid record in Oceanweather Wind File";
  std::string line;
  if (!f.next_line(line) || line.find_first_not_of(" \t") == std::string::npos) {
    f.close();
    diag_warning(d, {"End of Oceanweather Wind File Reached"});
    return -1;
  }
  double t = 0.0;
  const bool ok = ow_header_time(line, start_day, t);
  check_time(d, what, f, line, ok, time, t);
  time = t;
  if (!read_block(f, d, what, x)) {
    f.close();
    diag_warning(d, {"Missing data in Oceanweather Wind File"});
    return -2;
  }
  if (!read_block(f, d, what, y)) {
    f.close();
    diag_warning(d, {"Missing data in Oceanweather Wind File"});
    return -3;
  }
  return 0;
}

// The header handling and status codes are those of the wind record, with a single block. The
// factor 100 turns millibar into Pa: 1013.25 becomes 101325.
int read_ow_pressure_record(MetTextFile& f, Diag& d, double start_day, double& time,
                            Array2<double>& p) {
  if (!f.is_open()) return -4;
  const std::string what = "Invalid record in Oceanweather Pressure File";
  std::string line;
  if (!f.next_line(line) || line.find_first_not_of(" \t") == std::string::npos) {
    f.close();
    diag_warning(d, {"End of Oceanweather Pressure File Reached"});
    return -1;
  }
  double t = 0.0;
  const bool ok = ow_header_time(line, start_day, t);
  check_time(d, what, f, line, ok, time, t);
  time = t;
  if (!read_block(f, d, what, p)) {
    f.close();
    diag_warning(d, {"Missing data in Oceanweather Pressure File"});
    return -2;
  }
  for (double& v : p.vec()) v *= 100.0;
  return 0;
}

// Unlike the other readers, time advances before anything is read, and a closed file gives 0, not
// a negative status; windpresfield_eval therefore also tests is_open() after the call. Points go i
// outer and j inner, three values each, and the values may spread over lines. At the end of the
// file the fields are left partly filled and -1 is returned.
int read_single_record(MetTextFile& f, Diag& d, double& time, double increment, Array2<double>& x,
                       Array2<double>& y, Array2<double>& p) {
  time += increment;
  if (!f.is_open()) return 0;
  std::vector<std::string> v;
  for (int i = 1; i <= x.dim1(); ++i) {
    for (int j = 1; j <= x.dim2(); ++j) {
      if (!f.read_values(3, v)) {
        f.close();
        diag_warning(d, {"End of Meteorologic Single File Reached"});
        return -1;
      }
      double a = 0.0, b = 0.0, c = 0.0;
      if (!parse_real(v[0], a) || !parse_real(v[1], b) || !parse_real(v[2], c)) {
        const std::string path = f.path(), at = std::to_string(f.line_number());
        f.close();
        diag_error(d, {"Invalid format for Meteorologic Single File", "  File " + path,
                       "  Line " + at + ": " + v[0] + " " + v[1] + " " + v[2]});
      }
      x(i, j) = a;
      y(i, j) = b;
      p(i, j) = c;
    }
  }
  return 0;
}

// The record's time is stored only after both passes complete, so a file that ends mid-record
// leaves time at the last complete record. Blank lines before the date line are skipped. A bad
// date, a time that does not rise, or a value that is not a number stops the run through bad.
int read_fleet_record(MetTextFile& f, Diag& d, double start_day, double& time, Array2<double>& x,
                      Array2<double>& y) {
  if (!f.is_open()) return -4;
  auto end = [&]() {
    f.close();
    diag_warning(d, {"End of Meteorologic Fleet File Reached"});
    return -1;
  };
  auto bad = [&](const std::string& why) {
    const std::string path = f.path(), at = std::to_string(f.line_number());
    f.close();
    diag_error(d, {"Invalid format for Meteorologic Fleet File", "  File " + path,
                   "  Line " + at + ": " + why});
  };
  std::string line;
  do {
    if (!f.next_line(line)) return end();
  } while (line.find_first_not_of(" \t") == std::string::npos);
  double t = 0.0;
  if (!fleet_date_time(line, start_day, t)) bad("no valid date: " + line);
  if (time >= 0.0 && !(t > time)) bad("the record's time does not follow the previous: " + line);
  const int ni = x.dim1(), nj = x.dim2();
  Array2<double> speed(ni, nj);
  std::vector<std::string> v;
  // Pass 0 stores the speeds; pass 1 reads the directions in the same i, j order and pairs each
  // with the speed at its point.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 1; i <= ni; ++i) {
      for (int j = 1; j <= nj; ++j) {
        if (!f.read_values(1, v)) return end();
        double a = 0.0;
        if (!parse_real(v[0], a)) bad("not a number: " + v[0]);
        if (pass == 0) {
          speed(i, j) = a;
        } else {
          // 0.0174533 turns degrees into radians. The minus signs make the direction the one the
          // wind comes from, measured clockwise from the y axis: speed 10 at 90 degrees gives x =
          // -10 and y near 0.
          const double th = a * 0.0174533;
          x(i, j) = -speed(i, j) * std::sin(th);
          y(i, j) = -speed(i, j) * std::cos(th);
        }
      }
    }
  }
  time = t;
  return 0;
}

// A file that cannot be opened stops the run, and x and y are sized ni by nj before reading.
// Points go i outer and j inner, two values each, possibly spread over lines; running out of
// values or meeting a value that is not a number stops the run.
void read_wind_grid_file(const std::string& path, int ni, int nj, Array2<double>& x,
                         Array2<double>& y, Diag& d) {
  MetTextFile f;
  if (!f.open(path)) diag_error(d, {"Could not find wind location/coordinate file: ", path});
  x.resize(ni, nj);
  y.resize(ni, nj);
  std::vector<std::string> v;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      if (!f.read_values(2, v))
        diag_error(
            d, {"Wind coordinate file ends before its " + std::to_string(ni * nj) + " points",
                "  File " + path, "  Point i=" + std::to_string(i) + ", j=" + std::to_string(j)});
      if (!parse_real(v[0], x(i, j)) || !parse_real(v[1], y(i, j)))
        diag_error(d, {"Invalid coordinates in wind coordinate file", "  File " + path,
                       "  Line " + std::to_string(f.line_number()) + ": " + v[0] + " " + v[1]});
    }
  }
}

namespace {

// The first byte is the most significant, whatever the host's byte order: the bytes 00 00 01 00
// give 256.
uint32_t big_endian_u32(const unsigned char* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// Records count from 1 in x, y pairs: record 4 is pair 1, the y block of the 6 h slot.
std::string bsw_record_name(int record) {
  const int pair = (record - 1) / 2;
  return std::to_string(record) + " (the " + (record % 2 == 1 ? "x" : "y") + " block of " +
         fort_i(pair * static_cast<int>(kBswSlotHours), 2, 2) + " h)";
}

// One record of n values, its framing checked; the values are decoded into `out` when given,
// else passed over.
void bsw_record(std::ifstream& in, const std::string& file, int record, size_t n,
                std::vector<float>* out, Diag& d) {
  // Each framing length must equal 4 bytes per value. A wanted record is read whole, and each
  // big-endian word is copied bit for bit into a float; an unwanted record is skipped by seeking.
  // If a seek past the end does not fail, the read of the trailing length reports the end instead.
  // Any framing mismatch or early end stops the run.
  const uint64_t want = static_cast<uint64_t>(n) * 4;
  unsigned char m[4];
  const auto ends = [&] {
    diag_error(d, {"Blended Sea Winds File ends within record " + bsw_record_name(record),
                   "  File: " + file});
  };
  const auto framing = [&](const char* where, uint64_t got) {
    diag_error(d, {"Invalid record in Blended Sea Winds File", "  File: " + file,
                   "  Record: " + bsw_record_name(record),
                   std::string("  Length ") + where + ": " + std::to_string(got) + " bytes, " +
                       std::to_string(want) + " expected"});
  };
  if (!in.read(reinterpret_cast<char*>(m), 4)) ends();
  if (big_endian_u32(m) != want) framing("before it", big_endian_u32(m));
  if (out != nullptr) {
    std::vector<unsigned char> raw(static_cast<size_t>(want));
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(want))) ends();
    out->resize(n);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t bits = big_endian_u32(&raw[4 * k]);
      std::memcpy(&(*out)[k], &bits, 4);
    }
  } else if (!in.seekg(static_cast<std::streamoff>(want), std::ios::cur)) {
    ends();
  }
  if (!in.read(reinterpret_cast<char*>(m), 4)) ends();
  if (big_endian_u32(m) != want) framing("after it", big_endian_u32(m));
}

}  // namespace

// julian2cal splits the day count, and only the date goes into the name, so every time within one
// day maps to the same file.
std::string bsw_file_name(const std::string& prefix, double day) {
  int year = 0, month = 0, dd = 0, hour = 0, minute = 0, second = 0;
  julian2cal(day, year, month, dd, hour, minute, second);
  return prefix + fort_i(year, 4) + fort_i(month, 2, 2) + fort_i(dd, 2, 2);
}

// The file is looked up before it is opened: a missing file ends the series with -1, while a file
// that exists but cannot be opened stops the run. x must already have the grid's shape, and y is
// resized to match it.
int read_bsw_record(const std::string& prefix, double start_day, double time, Array2<double>& x,
                    Array2<double>& y, Diag& d) {
  // The date of the record: the day count carries the time of day, so minutes survive.
  const double day = start_day + time / 24.0;
  int year = 0, month = 0, dd = 0, hour = 0, minute = 0, second = 0;
  julian2cal(day, year, month, dd, hour, minute, second);
  const double hours = hour + minute / 60.0 + second / 3600.0;
  const std::string file = bsw_file_name(prefix, day);
  if (!file_exists(file)) {
    diag_warning(d, {"End of Blended Sea Winds Files Reached", "  No file: " + file});
    return -1;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) diag_error(d, {"Could not open Blended Sea Winds File: ", file});
  diag_print(d, {" Reading Blended Sea Winds File: " + file});
  const int nlat = x.dim1(), nlon = x.dim2();
  const size_t n = static_cast<size_t>(nlat) * static_cast<size_t>(nlon);
  // The slot is the first 6-hour slot not before the hour, allowing 1e-3 h, and never past 3: hour
  // 6.0 gives slot 1 (6 h), 7 gives slot 2 (12 h), and 19 gives slot 3 (18 h). The pairs before
  // that slot are read only for their framing.
  int slot = 0;
  while (slot < 3 && kBswSlotHours * slot < hours - 1e-3) ++slot;
  std::vector<float> bx, by;
  for (int p = 0; p <= slot; ++p) {
    const bool wanted = p == slot;
    bsw_record(in, file, 2 * p + 1, n, wanted ? &bx : nullptr, d);
    bsw_record(in, file, 2 * p + 2, n, wanted ? &by : nullptr, d);
  }
  y.resize(nlat, nlon);
  for (int i = 1; i <= nlat; ++i) {
    for (int j = 1; j <= nlon; ++j) {
      // The source index runs longitude fastest within each latitude row: with 1440 longitudes,
      // point (2, 1) is value 1440, counting from 0.
      const size_t k = static_cast<size_t>(j - 1) + static_cast<size_t>(nlon) * (i - 1);
      x(i, j) = bx[k];
      y(i, j) = by[k];
    }
  }
  return 0;
}

}  // namespace kav
