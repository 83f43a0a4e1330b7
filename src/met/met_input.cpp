// The meteorological inputs given as series: the drag and profile formulas, the stations' yearly
// files and their set-up, the wind curve and the pressure curve.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/input.h"
#include "met/met.h"
#include "solvers/solve.h"

namespace kav {

// Drag coefficient from wind speed w. Up to 30 it is the square of k over a logarithmic term, with
// w floored at 0.01 so the log stays finite. Above 30 it is a straight line falling with w,
// floored at 0.0015. With k = 0.4, w = 10 gives c = 0.4 / (14.56 - 4.605) = 0.0402 and a result of
// 0.00161. w = 40 gives 0.00226, and w = 60 hits the floor.
double met_drag_coef(double w, double k) {
  if (w <= 30.0) {
    const double c = k / (14.56 - 2.0 * std::log(std::max(w, 0.01)));
    return c * c;
  }
  return std::max(0.00386 - 0.00004 * w, 0.0015);
}

// Power-law factor (zref/z)^p that scales a wind read at height z to height zref. z is floored at
// 0.01 so a zero height stays finite. zref = 10, z = 5 and p = 1/7 give 2^(1/7) = 1.104.
double met_wind_profile_factor(double z, double zref, double p) {
  return std::pow(zref / std::max(z, 0.01), p);
}

// Square of 0.4 over a term that falls with the logs of a and b. a is floored at 0.01 and b at
// 0.001, so neither log runs to minus infinity. a = 10 and b = 1 give 0.4 / (16.11 - 0 - 5.71) =
// 0.0385, and a result of 0.00148.
double met_drag_coef2(double a, double b) {
  const double c =
      0.4 / (16.11 - 0.5 * std::log(std::max(b, 0.001)) - 2.48 * std::log(std::max(a, 0.01)));
  return c * c;
}

double met_linear_ramp(double x, double x1, double x2, double y1, double y2) {
  if (x <= x1) return y1;
  if (x > x2) return y2;
  return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

namespace {

// One hour in days, the unit of the Julian times. It is the slack kept on each side of a station's
// time window.
constexpr double kOneHour = 1.0 / 24.0;
// The fastest wind a record may give (m/s): the strongest gusts measured are near 110 m/s.
constexpr double kMaxWindSpeed = 500.0;

// Marked noreturn, so callers go on as if the record were good. The message names the file and the
// line.
[[noreturn]] void bad_record(Diag& d, const std::string& file, int line, const std::string& why) {
  diag_error(d, {"Invalid record in Met Station File: ", file,
                 "  Line " + std::to_string(line) + ": " + why});
}

// Appends a slash unless the directory already ends in one. An empty directory stays empty, so the
// file name is used as given.
std::string with_separator(const std::string& dir) {
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
  return dir + "/";
}

// Speeds and directions (as read) into components at 10 m along the grid's axes.
void to_components(Array1<double>& speed_x, Array1<double>& dir_y, int n, double factor,
                   double grid_angle) {
  // Both arrays are overwritten in place and are 1-based. speed_x and dir_y hold speed and
  // direction on entry and x and y components on return, so the call must come exactly once, after
  // reading.
  for (int i = 1; i <= n; ++i) {
    const double w = speed_x(i) * factor;
    // Degrees to radians, with 180 added. A direction of 0 with grid_angle 0 gives theta = 180
    // degrees, so x = 0 and y = -w: the vector points opposite the direction read.
    const double theta = (dir_y(i) + 180.0 + grid_angle) * 0.0174533;
    speed_x(i) = w * std::sin(theta);
    dir_y(i) = w * std::cos(theta);
  }
}

// Series interpolated in time need increasing times: equal or falling times would divide by
// zero in the interpolation weights.
void check_increasing(Diag& d, const Array1<double>& t, const std::string& what) {
  for (int i = 2; i <= t.size(); ++i) {
    // The negated test also rejects NaN times. Series of zero or one record pass without a check.
    if (!(t(i) > t(i - 1)))
      diag_error(d, {"Times do not increase in " + what,
                     "  Record " + std::to_string(i) + " at " + std::to_string(t(i)) +
                         " hours follows " + std::to_string(t(i - 1)) + " hours"});
  }
}

double tsd_hours(const TsdSeries& t, int i, double start_time_ref) {
  // Seconds after the file's reference day, moved to hours after the run's start. A ref_julian one
  // day after start_time_ref and a time of 3600 s give 1 + 24 = 25 hours.
  return t.times(i) / 3600.0 + (t.ref_julian - start_time_ref) * 24.0;
}

// A series given by speed and direction: a model data file group, a TSD file (speed, direction
// columns) or XYS speed and direction curves. Other extensions give no records.
void read_speed_direction(const std::string& file, const std::string& path, const std::string& ext,
                          double start_time_ref, Array1<double>& times, Array1<double>& speed,
                          Array1<double>& dir, Diag& d) {
  // Extensions are matched by prefix, so one that only begins with h5, tsd or xys also matches.
  // For a model data file, path names the group that holds the three series.
  if (ext.rfind("h5", 0) == 0) {
    times = read_kora_series(file, path, "Times", d);
    speed = read_kora_series(file, path, "Magnitude", d);
    dir = read_kora_series(file, path, "Direction", d);
    if (speed.size() != times.size() || dir.size() != times.size())
      diag_error(d, {"Wind series of different lengths in " + file, "  Group " + path});
  } else if (ext.rfind("tsd", 0) == 0) {
    const TsdSeries t = read_tsd(file, d);
    if (t.nval < 2)
      diag_error(d, {"Wind speed and direction columns not found in " + file,
                     "  The file has " + std::to_string(t.nval) + " value column(s)"});
    // Speed comes from value column 1 and direction from column 2; any further columns are
    // ignored.
    times.resize(t.nrow);
    speed.resize(t.nrow);
    dir.resize(t.nrow);
    for (int i = 1; i <= t.nrow; ++i) {
      times(i) = tsd_hours(t, i, start_time_ref);
      speed(i) = t.values(i, 1);
      dir(i) = t.values(i, 2);
    }
  } else if (ext.rfind("xys", 0) == 0) {
    // For XYS input, path is the direction curve's file, not a directory.
    if (rtrim(path).empty())
      diag_error(d, {"No wind direction curve goes with the wind speed curve " + file,
                     "  WIND_DIRECTION_CURVE names the direction curve"});
    if (!file_exists(path))
      diag_error(d, {"Could not find the wind direction curve: " + path,
                     "  Named by WIND_DIRECTION_CURVE, with the speed curve " + file});
    const XysCurve sp = read_xys(file, d);
    const XysCurve dc = read_xys(path, d);
    if (sp.npts != dc.npts)
      diag_error(d, {"Time series length in wind speed and direction ", "  files do not match",
                     "  Speed: " + file + ", " + std::to_string(sp.npts) + " points",
                     "  Direction: " + path + ", " + std::to_string(dc.npts) + " points"});
    // Each curve's times are checked in its own file, which the message then names.
    check_increasing(d, sp.xval, "the wind speed curve " + file);
    check_increasing(d, dc.xval, "the wind direction curve " + path);
    // Times come from the direction curve. The speed curve's times are checked for order, but only
    // the point counts of the two curves are compared.
    times = dc.xval;
    speed = sp.yval;
    dir = dc.yval;
  }
}

}  // namespace

StationSeries met_station_file_read(const std::string& name, const std::string& path, double start,
                                    double end, Diag& d, const std::string& named_by) {
  int y0 = 0, y1 = 0, mo = 0, dy = 0, hr = 0, mi = 0, se = 0;
  // Only the years of start and end are kept; the other calendar fields are scratch.
  julian2cal(start, y0, mo, dy, hr, mi, se);
  julian2cal(end, y1, mo, dy, hr, mi, se);
  auto none = [&]() {
    diag_error(d, {"No valid data found for Met Station: ", name,
                   " Remove station or replace with another"});
  };
  // An end year before the start year leaves no file to read.
  if (y1 < y0) none();
  std::vector<double> t, sp, di;
  for (int year = y0; year <= y1; ++year) {
    // One file per year, named <path>/<name>h<year>.txt, is read for every year from the start's
    // to the end's. Each file must exist.
    const std::string file = with_separator(path) + name + "h" + std::to_string(year) + ".txt";
    if (!file_exists(file))
      diag_error(d, {"Could not find Met Station File: ", file,
                     "  Station: " + name + (named_by.empty() ? "" : ", named by " + named_by),
                     "  A wind file named without an extension is a station's name"});
    std::ifstream in(file);
    std::string line;
    int line_no = 0;
    while (read_line(in, line)) {
      ++line_no;
      // The first two lines of each file are skipped. Blank lines give no values and are passed
      // over.
      if (line_no <= 2) continue;  // the header
      const std::vector<std::string> v = split_values(line);
      if (v.empty()) continue;
      if (v.size() < 7) bad_record(d, file, line_no, "fewer than 7 values: " + line);
      int ymdhm[5] = {};
      for (int k = 0; k < 5; ++k) {
        if (!parse_int(v[static_cast<size_t>(k)], ymdhm[k]))
          bad_record(d, file, line_no, "not an integer: " + v[static_cast<size_t>(k)]);
      }
      double direction = 0.0, speed = 0.0;
      if (!parse_real(v[5], direction) || !parse_real(v[6], speed))
        bad_record(d, file, line_no, "unreadable direction or speed: " + line);
      // A direction of 999 or a speed of 99 drops the record. This test comes before the date
      // test, so such a record's date is never checked.
      if (std::fabs(direction - 999.0) < 1e-4 || std::fabs(speed - 99.0) < 1e-4) continue;
      // The day is tested only against 1..31, whatever the month. The hour is tested against
      // 0..24.
      if (ymdhm[1] < 1 || ymdhm[1] > 12 || ymdhm[2] < 1 || ymdhm[2] > 31 || ymdhm[3] < 0 ||
          ymdhm[3] > 24 || ymdhm[4] < 0 || ymdhm[4] > 59)
        bad_record(d, file, line_no, "invalid date: " + line);
      const double j = cal2julian(ymdhm[0], ymdhm[1], ymdhm[2], ymdhm[3], ymdhm[4], 0);
      // The break takes records to be in time order. The first record past end plus an hour ends
      // this file, and later years' files stop at their first record.
      if (j > end + kOneHour) break;
      // Records up to an hour before the start and an hour past the end are kept. A window edge
      // that falls between hourly records therefore still has a record on each side.
      if (j < start - kOneHour) continue;
      // Records before the start keep their own (negative) time, so no two share one.
      t.push_back((j - start) * 24.0);
      sp.push_back(speed);
      di.push_back(direction);
    }
  }
  // No record in the window for any year is an error. Otherwise the vectors are copied into the
  // 1-based arrays.
  if (t.empty()) none();
  StationSeries r;
  const int n = static_cast<int>(t.size());
  r.times.resize(n);
  r.speed.resize(n);
  r.direction.resize(n);
  for (int i = 1; i <= n; ++i) {
    r.times(i) = t[static_cast<size_t>(i - 1)];
    r.speed(i) = sp[static_cast<size_t>(i - 1)];
    r.direction(i) = di[static_cast<size_t>(i - 1)];
  }
  // Duplicate or out-of-order times, within a yearly file or across files, are caught here.
  check_increasing(d, r.times, "Met Station " + name);
  return r;
}

namespace {

// Fills st.times, and fills st.wind_x and st.wind_y with speed and direction as read. Turning them
// into components is left to the caller.
void station_series(MetSettings& s, MetStation& st, const MetContext& x, Diag& d) {
  const SplitPath sp = split_file_path(st.file);
  const std::string ext = lowercase(sp.extension);
  std::string file = st.file;
  // A file with a name is looked up under flow_path when it has no directory and is not absolute.
  // The file must exist.
  if (!sp.name.empty()) {
    if (sp.directory.empty() && !x.flow_path.empty() && !file.starts_with("/"))
      file = x.flow_path + file;
    if (!file_exists(file)) diag_error(d, {"Could not Find Meteorological File: ", file});
  }
  // No extension means the station's name picks its yearly files, from st.path or else the
  // settings' wind_path. The window runs from the start for the simulation's length, which is
  // given in hours and turned into days.
  if (ext.empty()) {
    st.file = st.name;
    if (st.path.empty()) st.path = s.wind_path;
    const StationSeries r = met_station_file_read(
        st.name, st.path, x.start_time_ref, x.start_time_ref + x.simulation_duration / 24.0, d);
    st.times = r.times;
    st.wind_x = r.speed;
    st.wind_y = r.direction;
  } else {
    std::string path = st.path;
    // For XYS, a direction curve not found as given is tried under flow_path.
    if (ext.rfind("xys", 0) == 0 && !path.empty() && !file_exists(path) &&
        file_exists(x.flow_path + path))
      path = x.flow_path + path;
    read_speed_direction(file, path, ext, x.start_time_ref, st.times, st.wind_x, st.wind_y, d);
  }
  // count follows the series' length and bounds every later loop over the station's records.
  st.count = st.times.size();
  // A station without records would leave its cells without wind at every step.
  if (st.count == 0)
    diag_error(d, {"No valid data found for Met Station: ", st.name,
                   "  File " + st.file + " gives no wind records"});
  check_increasing(d, st.times, "Met Station " + st.name);
}

}  // namespace

void met_station_init(MetSettings& s, const MetContext& x, Diag& d) {
  const GridGeometry& g = *x.grid;
  // Geographic station coordinates are converted once into the grid's projection. The met
  // projection first takes the grid's datum, so both sides of the conversion share one datum.
  if (s.met_proj.horiz_system == kSystemGeographic) {
    s.met_proj.horiz_datum = x.grid_proj.horiz_datum;
    for (MetStation& st : s.stations) {
      double px[1] = {st.longitude};
      double py[1] = {st.latitude};
      proj_convert(d, s.met_proj, x.grid_proj, px, py);
      st.x = px[0];
      st.y = py[0];
    }
  }
  for (MetStation& st : s.stations) {
    // Reading must come before the steps below, which overwrite the speed and direction arrays
    // with components.
    station_series(s, st, x, d);
    for (int i = 1; i <= st.count; ++i) {
      // A speed below -90 or a direction below -900 sets that record's speed to zero, so the
      // record becomes a zero vector.
      if (st.wind_x(i) < -90.0 || st.wind_y(i) < -900.0) st.wind_x(i) = 0.0;
    }
    // The station's scale factor times the profile factor for its anemometer height. It scales the
    // speed before the split into components.
    const double factor = st.wind_factor * met_wind_profile_factor(st.anemometer_height);
    to_components(st.wind_x, st.wind_y, st.count, factor, x.grid_angle);
    // Smoothing runs on the components. It runs only with at least one pass and a window wider
    // than one record.
    if (st.smooth_iter > 0 && st.smooth_width > 1) {
      smooth_moving_window(st.smooth_iter, st.smooth_width, st.count, st.wind_x);
      smooth_moving_window(st.smooth_iter, st.smooth_width, st.count, st.wind_y);
    }
  }
  const int ns = s.met_station_count();
  // At least one row and one column, so the array is never empty even with no cells or no
  // stations.
  s.met_station_weight.resize(std::max(g.ncells, 1), std::max(ns, 1));
  for (int i = 1; i <= g.ncells; ++i) {
    // A cell centre on a station takes that station's wind alone.
    int on_station = 0;
    double sum = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const MetStation& st = s.stations[static_cast<size_t>(k - 1)];
      const double dist = std::hypot(st.x - g.xglobal(i), st.y - g.yglobal(i));
      // When several stations sit on the cell centre, only the first of them is kept.
      if (dist == 0.0 && on_station == 0) on_station = k;
      // Inverse-distance weight, later divided by the row's sum. Stations at distances 1 and 2
      // with power 2 get 1 and 0.25, which sum to 1.25, giving 0.8 and 0.2. A zero distance gets 0
      // here so the power never divides by zero.
      const double w = dist > 0.0 ? std::pow(dist, -st.power) : 0.0;
      s.met_station_weight(i, k) = w;
      sum += w;
    }
    for (int k = 1; k <= ns; ++k) {
      if (on_station > 0)
        s.met_station_weight(i, k) = k == on_station ? 1.0 : 0.0;
      else
        s.met_station_weight(i, k) /= sum;
    }
  }
}

// Reads the single wind curve, checks it and stores it as u and v components. Its times are kept
// in hours from the start.
void wind_curve_read(MetSettings& s, const MetContext& x, Diag& d) {
  const std::string ext = lowercase(file_extension(s.wind_file));
  Array1<double> t, speed, dir;
  if (rtrim(s.wind_file).empty())
    diag_error(d, {"No wind speed curve is given",
                   "  WIND_SPEED_CURVE or WIND_INPUT_CURVE names the wind curve's file"});
  // An empty extension, or one beginning with txt, means station files. Other extensions go to
  // read_speed_direction, which leaves the series empty for unknown ones, so the count test below
  // fails.
  if (ext.rfind("txt", 0) == 0 || ext.empty()) {
    // A station's name, with or without the extension txt: its yearly files.
    std::string name = s.wind_file;
    // Leading spaces are dropped and everything from the first dot is cut, so " ABC.txt" becomes
    // "ABC".
    name.erase(0, name.find_first_not_of(' '));
    name = name.substr(0, name.find('.'));
    const StationSeries r = met_station_file_read(
        name, s.wind_path, x.start_time_ref, x.start_time_ref + x.simulation_duration / 24.0, d,
        "WIND_SPEED_CURVE or WIND_INPUT_CURVE");
    t = r.times;
    speed = r.speed;
    dir = r.direction;
  } else {
    std::string file = s.wind_file;
    // The file, and for XYS the direction curve held in wind_path, are tried under flow_path when
    // not found as given.
    if (!file_exists(file) && file_exists(x.flow_path + file)) file = x.flow_path + file;
    std::string path = s.wind_path;
    if (ext.rfind("xys", 0) == 0 && !file_exists(path) && file_exists(x.flow_path + path))
      path = x.flow_path + path;
    read_speed_direction(file, path, ext, x.start_time_ref, t, speed, dir, d);
  }
  // The count bounds every later evaluation of the curve, so an empty series is an error.
  s.wind_curve_count = t.size();
  if (s.wind_curve_count == 0)
    diag_error(d, {"No wind records found in the wind curve: " + s.wind_file,
                   "  A wind curve is read from a model data file (.h5), a TSD file (.tsd), XYS "
                   "speed and direction curves (.xys) or a station's yearly files (.txt)"});
  check_increasing(d, t, "the wind curve " + s.wind_file);
  // A speed far beyond any storm's is a slip of the pen that would end the run as a divergence.
  for (int i = 1; i <= speed.size(); ++i)
    if (!(std::fabs(speed(i)) <= kMaxWindSpeed) || !std::isfinite(dir(i)))
      diag_error(d, {"Invalid wind record in the wind curve " + s.wind_file,
                     "  Record " + std::to_string(i) + ": speed " + fmt::format("{}", speed(i)) +
                         ", direction " + fmt::format("{}", dir(i)),
                     "  A wind speed is at most " + fmt::format("{}", kMaxWindSpeed)});
  // The same scaling as a station's, using the settings' own factor and anemometer height.
  const double factor = s.wind_factor * met_wind_profile_factor(s.anemometer_height);
  // After this call speed and dir hold the u and v components, which are stored under those names.
  to_components(speed, dir, s.wind_curve_count, factor, x.grid_angle);
  s.wind_curve_time = t;
  s.wind_curve_u = speed;
  s.wind_curve_v = dir;
}

void pressure_curve_read(MetSettings& s, const MetContext& x, Diag& d) {
  // The extension comes from the name as given. flow_path is prefixed only to a bare file name
  // that is not found where it stands.
  const SplitPath sp = split_file_path(s.pressure_file);
  if (sp.directory.empty() && !x.flow_path.empty() && !file_exists(s.pressure_file))
    s.pressure_file = x.flow_path + s.pressure_file;
  if (!file_exists(s.pressure_file))
    diag_error(d, {"Could not find atmospheric pressure curve file: ", s.pressure_file});
  const std::string ext = lowercase(sp.extension);
  // TSD times are moved to hours from the start, and the first value column is the pressure. XYS
  // times are taken as they stand.
  if (ext.rfind("tsd", 0) == 0) {
    const TsdSeries t = read_tsd(s.pressure_file, d);
    s.pressure_curve_time.resize(t.nrow);
    s.pressure_curve_value.resize(t.nrow);
    for (int i = 1; i <= t.nrow; ++i) {
      s.pressure_curve_time(i) = tsd_hours(t, i, x.start_time_ref);
      s.pressure_curve_value(i) = t.values(i, 1);
    }
  } else if (ext.rfind("xys", 0) == 0) {
    const XysCurve c = read_xys(s.pressure_file, d);
    s.pressure_curve_time = c.xval;
    s.pressure_curve_value = c.yval;
  } else {
    // Any other extension is an error.
    diag_error(d, {"Invalid file format for pressure curve", s.pressure_file});
  }
  s.pressure_curve_count = s.pressure_curve_time.size();
  if (s.pressure_curve_count == 0)
    diag_error(d, {"No records in the atmospheric pressure curve: ", s.pressure_file});
  check_increasing(d, s.pressure_curve_time, "the pressure curve " + s.pressure_file);
}

void met_init(MetSettings& s, const MetContext& x, Diag& d) {
  // Every per-cell array below is sized with ncellsD entries.
  const int nD = x.grid->ncellsD;
  if (s.wind_file_on || s.met_station_on) {
    s.wndx.resize(nD, 0.0);
    s.wndy.resize(nD, 0.0);
    // Format 7 turns off the relative-velocity frame. That format therefore gets the wind stress
    // arrays and never the lag arrays below.
    if (s.wind_file_format == 7) s.wind_relative_velocity = false;
    if (!s.wind_relative_velocity) {
      s.tauwindx.resize(nD, 0.0);
      s.tauwindy.resize(nD, 0.0);
    }
  }
  if (s.wind_relative_velocity) {
    // The lag arrays and met_cell_aux exist only in the relative-velocity frame. met_cell_aux
    // starts at 0.001 and the others at 0.
    s.met_cell_aux.resize(nD, 0.001);
    s.lag_x.resize(nD, 0.0);
    s.lag_y.resize(nD, 0.0);
    s.lag_imp.resize(nD, 0.0);
  }
  // All reading comes before any evaluation. metsta_eval below uses the station weights and
  // components set up in met_station_init.
  if (s.met_station_on) met_station_init(s, x, d);
  if (s.wind_curve_on) wind_curve_read(s, x, d);
  if (s.pressure_curve_on) pressure_curve_read(s, x, d);
  if (s.wind_file_on || s.pressure_file_on) {
    if (x.debug_mode) s.wind_grid_output_on = true;
    // Reads the records due at the start and evaluates them: the first evaluation.
    windpresfield_init(s, x, d);
  }
  // Each curve and the stations are evaluated at the current hours with the ramp, so the fields
  // hold values before the first step.
  if (s.wind_curve_on) wind_curve_eval(s, x.timehrs, x.ramp);
  if (s.pressure_curve_on) pres_curve_eval(s, x.timehrs, x.ramp, x.grav, x.rhow);
  if (s.met_station_on) metsta_eval(s, x.grid->ncells, x.timehrs, x.ramp);
}

}  // namespace kav
