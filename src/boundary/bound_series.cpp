// Boundary time series: the series of a boundary read once from its XYS, TSD or model data file,
// with the times in hours after the start of the run.
#include <cmath>
#include <string>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "input/input.h"
#include "kora/kora.h"

namespace kav {

namespace {

// The series kinds are picked from the start of the lowercased extension, so "H5" and "h5" both
// give kind_kora; kind_none is what every caller turns into a fatal error.
enum SeriesKind { kind_none, kind_kora, kind_xys, kind_tsd };

SeriesKind series_kind(const std::string& file) {
  const std::string ext = lowercase(file_extension(file));
  if (ext.starts_with("h5")) return kind_kora;
  if (ext.starts_with("xys")) return kind_xys;
  if (ext.starts_with("tsd")) return kind_tsd;
  return kind_none;
}

// Fatal error; `kinds` lists the extensions that the calling reader accepts, and `who` names the
// boundary.
[[noreturn]] void unsupported(Diag& d, const std::string& file, const std::string& who,
                              const char* kinds) {
  diag_error(d, {"Unsupported boundary series file: " + file, who,
                 std::string("  The file must be ") + kinds});
}

// An open model data file and group, closed on leaving; opening failures are fatal.
class KoraSeriesGroup {
 public:
  // `who` names the boundary; a series given by a path alone is looked for in the model
  // parameters file, a file the user may never have named, so the path is named too.
  KoraSeriesGroup(const std::string& file, const std::string& path, const std::string& who,
                  Diag& d) {
    kr_status st = 0;
    if (kr_open_file(file, true, file_, st) < 0) {
      // The id is reset to -1 so that close() never closes a file that was not opened.
      file_ = -1;
      diag_error(d, {"Could not open boundary series file: " + file, "  Series path: " + path,
                     who,
                     "  A series given by a path alone (a curve card such as CURVE, FLUX_CURVE or "
                     "WSE_CURVE naming no file) is read from the model parameters file"});
    }
    if (kr_open_group(file_, path, group_, st) < 0) {
      group_ = -1;
      // A constructor that does not complete never runs its destructor, so the file opened above
      // is closed here, before the fatal message.
      close();
      diag_error(d,
                 {"Could not open boundary series group: " + path, "   File: " + file, who});
    }
  }
  ~KoraSeriesGroup() { close(); }
  // Copying is deleted because two objects holding the same ids would each close them.
  KoraSeriesGroup(const KoraSeriesGroup&) = delete;
  KoraSeriesGroup& operator=(const KoraSeriesGroup&) = delete;
  kora_id group() const { return group_; }
  // The array `name` of the subgroup `sub` (empty: the group itself); false when it cannot be
  // read or its length is not n (n < 0: any length).
  bool read(const std::string& sub, const std::string& name, int n, Array1<double>& out) const {
    kr_status st = 0;
    kora_id loc = group_;
    // A named subgroup is opened only for this read and closed after it; if it fails to open,
    // nothing is open and the read reports false.
    if (!sub.empty() && kr_open_group(group_, sub, loc, st) < 0) return false;
    const bool ok = read_kora_array(loc, name, n, out);
    if (!sub.empty()) kr_close_group(loc, st);
    return ok;
  }

 private:
  void close() {
    kr_status st = 0;
    if (group_ >= 0) kr_close_group(group_, st);
    if (file_ >= 0) kr_close_file(file_, st);
    // Resetting both ids makes a second close(), such as the destructor after a failed
    // constructor, do nothing.
    group_ = file_ = -1;
  }
  kora_id file_ = -1;
  kora_id group_ = -1;
};

// The "Times" array is read at whatever length it has, and its absence is fatal; the callers then
// fix n from it.
Array1<double> kora_times(const KoraSeriesGroup& k, const std::string& file,
                          const std::string& path, Diag& d) {
  Array1<double> t;
  if (!k.read("", "Times", -1, t)) dataset_not_found(d, file, path, "Times");
  return t;
}

// Hours after the run's start of a TSD file's seconds after its reference date. The offset is
// taken to the whole second that the two dates carry, so that dates a day and two hours apart
// give exactly 26 hours.
void tsd_hours(const TsdSeries& s, double start_time_ref, Array1<double>& times) {
  // With a reference date 1.0833 days after the run's start, the rounded offset is 93600 s, so a
  // file time of 1800 s becomes (1800 + 93600) / 3600 = 26.5 hours.
  const double offset = std::round((s.ref_julian - start_time_ref) * 86400.0);
  times.resize(s.nrow);
  for (int i = 1; i <= s.nrow; ++i) times(i) = (s.times(i) + offset) / 3600.0;
}

// Fills n, times and values from one series. Only TSD times are shifted into run hours, and only
// when convert_times is set; model data and XYS times are kept as stored.
void one_series(const BoundSeriesFile& sf, const char* value_name, bool convert_times, int& n,
                Array1<double>& times, Array1<double>& values, Diag& d) {
  const std::string file = rtrim(sf.file);
  switch (series_kind(file)) {
    case kind_kora: {
      KoraSeriesGroup k(file, rtrim(sf.path), sf.who, d);
      times = kora_times(k, file, rtrim(sf.path), d);
      if (!k.read("", value_name, -1, values))
        dataset_not_found(d, file, rtrim(sf.path), value_name);
      // n is taken from the values, so the two arrays must match in length, or a time would be
      // left without a value.
      if (values.size() != times.size())
        diag_error(d, {"Boundary series \"Times\" and \"" + std::string(value_name) +
                           "\" differ in length",
                       "   File: " + file, " Path: " + rtrim(sf.path),
                       "  Times: " + std::to_string(times.size()) +
                           ", values: " + std::to_string(values.size()),
                       sf.who});
      n = values.size();
      break;
    }
    case kind_xys: {
      XysCurve c = read_xys(file, d);
      n = c.npts;
      times = std::move(c.xval);
      values = std::move(c.yval);
      break;
    }
    case kind_tsd: {
      const TsdSeries s = read_tsd(file, d);
      n = s.nrow;
      if (convert_times) {
        tsd_hours(s, sf.start_time_ref, times);
      } else {
        times = s.times;
      }
      values.resize(n);
      // Only the first curve of a TSD file becomes the series; any further columns are not read
      // here.
      for (int i = 1; i <= n; ++i) values(i) = s.values(i, 1);
      break;
    }
    case kind_none:
      unsupported(d, file, sf.who, "*.h5, *.xys or *.tsd");
  }
}

// The dataset name carries the grid's cell id, not the active index: prefix "WaterLevel_" with id
// 57 gives "WaterLevel_57".
std::string cell_name(const char* prefix, const GridGeometry& g, int cell) {
  return prefix + std::to_string(grid_cell_id(g, cell));
}

// A .tsd file of multiple series whose curves do not match the boundary's cells.
[[noreturn]] void curves_mismatch(Diag& d, const char* what, const std::string& file, int curves,
                                  int cells) {
  // Fatal; reports both counts so that the file can be matched to the boundary's cells.
  diag_error(
      d, {std::string("Problem reading multiple ") + what + " data",
          "  Number of time-series curves must be equal to the number of boundary cells",
          "  File: " + file,
          "  Curves: " + std::to_string(curves) + ", boundary cells: " + std::to_string(cells)});
}

}  // namespace

void dataset_not_found(Diag& d, const std::string& file, const std::string& path,
                       const std::string& name) {
  diag_error(d, {"Dataset not found: ", name, "   File: ", file, " Path: ", path});
}

void bound_read_flow_series(const BoundSeriesFile& sf, int& n, Array1<double>& times,
                            Array1<double>& values, Diag& d, bool rating) {
  // A rating curve keeps the TSD file's times unconverted, because its first column is passed
  // through as read rather than shifted into run hours.
  one_series(sf, "Flow", !rating, n, times, values, d);
}

void bound_read_wse_series(const BoundSeriesFile& sf, int& n, Array1<double>& times,
                           Array1<double>& values, Diag& d) {
  one_series(sf, "WaterLevel", true, n, times, values, d);
}

// Reads one water level series per boundary cell; every cell's series shares one time axis, so
// each cell's array must have exactly n entries.
void bound_read_multi_wse(const BoundSeriesFile& sf, const GridGeometry& g, const BoundHead& h,
                          int& n, Array1<double>& times, Array2<double>& wsevals, Diag& d) {
  const std::string file = rtrim(sf.file);
  const std::string path = rtrim(sf.path);
  switch (series_kind(file)) {
    case kind_kora: {
      KoraSeriesGroup k(file, path, sf.who, d);
      times = kora_times(k, file, path, d);
      n = times.size();
      wsevals.resize(n, h.nbcells);
      Array1<double> v;
      for (int l = 1; l <= h.nbcells; ++l) {
        const std::string name = cell_name("WaterLevel_", g, h.cells(l));
        // Each cell's array lives in the "WSE" subgroup and must match the length of "Times"; a
        // missing array or one of another length is fatal.
        if (!k.read("WSE", name, n, v)) dataset_not_found(d, file, path, name);
        // Rows of wsevals are times and columns are boundary cells, in the order of h.cells.
        for (int t = 1; t <= n; ++t) wsevals(t, l) = v(t);
      }
      break;
    }
    case kind_tsd: {
      const TsdSeries s = read_tsd(file, d);
      // A TSD file needs exactly one value column per boundary cell, and column l goes to cell l.
      if (s.nval != h.nbcells) curves_mismatch(d, "wse", file, s.nval, h.nbcells);
      n = s.nrow;
      tsd_hours(s, sf.start_time_ref, times);
      wsevals.resize(n, h.nbcells);
      for (int t = 1; t <= n; ++t)
        for (int l = 1; l <= h.nbcells; ++l) wsevals(t, l) = s.values(t, l);
      break;
    }
    default:
      // XYS files hold a single curve, so they are not accepted for series given per cell.
      unsupported(d, file, sf.who, "*.h5 or *.tsd");
  }
}

// Gives each boundary cell a u and a v velocity series on the shared time axis from "Times" or the
// TSD rows.
void bound_read_multi_wse_vel(const BoundSeriesFile& sf, const GridGeometry& g, const BoundHead& h,
                              int& n, Array1<double>& times, Array2<double>& uvals,
                              Array2<double>& vvals, Diag& d) {
  const std::string file = rtrim(sf.file);
  const std::string path = rtrim(sf.path);
  switch (series_kind(file)) {
    case kind_kora: {
      KoraSeriesGroup k(file, path, sf.who, d);
      times = kora_times(k, file, path, d);
      n = times.size();
      uvals.resize(n, h.nbcells);
      vvals.resize(n, h.nbcells);
      Array1<double> left, right, top, bottom;
      for (int l = 1; l <= h.nbcells; ++l) {
        const std::string name = cell_name("Velocity_", g, h.cells(l));
        // A missing "Left" array is reported by its dataset name; the other three faces share a
        // single generic error.
        if (!k.read("Left", name, n, left)) dataset_not_found(d, file, path, name);
        if (!k.read("Right", name, n, right) || !k.read("Top", name, n, top) ||
            !k.read("Bottom", name, n, bottom))
          diag_error(d, {"Problem reading Multiple WSE-Vel BC", "  Dataset: " + name,
                         "   File: " + file, " Path: " + path});
        for (int t = 1; t <= n; ++t) {
          // u is the mean of the left and right face velocities, and v the mean of the top and
          // bottom ones: left 0.4 and right 0.6 give u = 0.5.
          uvals(t, l) = (left(t) + right(t)) * 0.5;
          vvals(t, l) = (top(t) + bottom(t)) * 0.5;
        }
      }
      break;
    }
    case kind_tsd: {
      const TsdSeries s = read_tsd(file, d);
      // TSD velocity columns come in pairs, one pair per cell.
      if (s.nval / 2 != h.nbcells) curves_mismatch(d, "velocity", file, s.nval, h.nbcells);
      n = s.nrow;
      tsd_hours(s, sf.start_time_ref, times);
      uvals.resize(n, h.nbcells);
      vvals.resize(n, h.nbcells);
      for (int t = 1; t <= n; ++t) {
        for (int l = 1; l <= h.nbcells; ++l) {
          // Cell l takes u from column 2l-1 and v from column 2l, so cell 2 reads columns 3 and 4.
          uvals(t, l) = s.values(t, 2 * l - 1);
          vvals(t, l) = s.values(t, 2 * l);
        }
      }
      break;
    }
    default:
      unsupported(d, file, sf.who, "*.h5 or *.tsd");
  }
}

}  // namespace kav
