// Time-step datasets and one-dimensional arrays of model data files, read onto the grid.
#include <fmt/format.h>

#include <cmath>
#include <type_traits>

#include "core/fortran_format.h"
#include "input/input.h"
#include "kora/kora.h"

namespace kav {

namespace {

// Value stored in a time or reference time that could not be read; callers compare against it to
// tell that no time was found.
constexpr double kNull = -999.0;

// A model data file open for reading, closed on every way out (a fatal error throws); closing
// the file closes the groups opened in it.
class ReadFile {
 public:
  // Opens the file read-only. If it cannot be opened, diag_error reports it and does not return,
  // so no ReadFile exists without a file.
  ReadFile(const std::string& file, Diag& d) {
    kr_status st = 0;
    if (kr_open_file(file, true, id_, st) < 0) {
      diag_error(d, {"Could not open file: " + file});
    }
  }
  // Closes the file on every way out, including the throw from diag_error, so early returns such
  // as the -2 paths need no explicit close.
  ~ReadFile() { close(); }
  // Copying is forbidden because two copies would close the same identifier.
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  kora_id id() const { return id_; }
  // Safe to call more than once. Setting id_ to -1 makes later calls, including the destructor's,
  // return 0 without touching the library. The first call's status is what callers return to their
  // own callers.
  kr_status close() {
    if (id_ < 0) return 0;
    const kr_status st = kr_close_file(id_);
    id_ = -1;
    return st;
  }

 private:
  kora_id id_ = -1;
};

// The dataset in messages: what failed, then the file and the path.
Lines named(const std::string& what, const std::string& file, const std::string& path) {
  // Indented so that the file and path lines sit under the headline in the diagnostic output.
  return {what, "  File: " + file, "  Path: " + path};
}
Lines named(const std::string& what, const std::string& file, const std::string& path,
            const std::string& step_line) {
  Lines l = named(what, file, path);
  l.push_back(step_line);
  return l;
}

// The dataset's rows must hold at least the grid's values; a longer row is read up to the grid's
// count, which is rarely what was meant (another grid's dataset), so it is said.
void check_row_length(kora_id group, const GridGeometry& g, const std::string& file,
                      const std::string& path, Diag& d) {
  // No warning is given when the count cannot be read or fits the grid. For example, 1200 values
  // per step on a grid of 1000 full cells warns, and read_row then reads only the first 1000.
  int n = 0;
  if (kr_get_dataset_num_values(group, n) < 0 || n <= g.ncellsfull) return;
  Lines l = named("Dataset rows hold more values than the grid has cells", file, path);
  l.push_back(fmt::format("  Values per time step: {}  Grid: {}", n, g.ncellsfull));
  l.push_back(fmt::format("  Only the first {} values are used", g.ncellsfull));
  diag_warning(d, l);
}

void place_scal(const GridGeometry& g, const Array1<double>& row, Array1<double>& values) {
  // A grid with faces takes interp_node2cell_scal; otherwise the row is mapped with
  // grid_full2active_scal. The row always has ncellsfull entries, whichever path is taken.
  if (g.nfaces > 0) {
    interp_node2cell_scal(g, row, values);
  } else {
    grid_full2active_scal(g, row, values);
  }
}

void place_vec(const GridGeometry& g, const Array2<double>& row, Array1<double>& u,
               Array1<double>& v) {
  // Same choice as place_scal, applied to both components at once.
  if (g.nfaces > 0) {
    interp_node2cell_vec(g, row, u, v);
  } else {
    grid_full2active_vec(g, row, u, v);
  }
}

// A row of the dataset: scalar rows are Array1 (ncellsfull), vector rows Array2 (2, ncellsfull).
kr_status read_row(kora_id group, int step, const GridGeometry& g, Array1<double>& row) {
  // The row is resized to the grid's full cell count and zero-filled before each read, so a reused
  // row never carries values from an earlier step.
  row.resize(g.ncellsfull, 0.0);
  kr_status st = 0;
  // Returns the library's status; st is not consulted.
  return kr_read_scalar_values_timestep(group, step, g.ncellsfull, row.data(), st);
}
kr_status read_row(kora_id group, int step, const GridGeometry& g, Array2<double>& row) {
  // Two components per cell. The library is asked for ncellsfull values of 2 components each.
  row.resize(2, g.ncellsfull, 0.0);
  kr_status st = 0;
  return kr_read_vector_values_timestep(group, step, g.ncellsfull, 2, row.data(), st);
}

// The times of every step; false when they cannot be read.
bool read_times(kora_id group, std::vector<double>& times) {
  int n = 0;
  kr_status st = 0;
  // A dataset with no steps yields false, as if the times were unreadable.
  if (kr_get_dataset_num_times(group, n, st) < 0 || n < 1) return false;
  times.assign(static_cast<size_t>(n), 0.0);
  // The library requires the count passed here to equal its number of steps, which the count just
  // read guarantees.
  return kr_get_dataset_times(group, n, times.data(), st) >= 0;
}

// Opens the dataset group; false when it is missing.
bool open_dataset(const ReadFile& f, const std::string& path, kora_id& group) {
  kr_status st = 0;
  return kr_open_group(f.id(), path, group, st) >= 0;
}

// Time step 1, scalar or vector. A file or dataset that cannot be opened is fatal here; a row
// that cannot be read after that returns -1 with the values untouched when `status_only`, and is
// fatal otherwise.
template <class Row, class Place>
int read_first(const GridGeometry& g, const std::string& file, const std::string& path,
               const std::string& kind, bool status_only, Place place, Diag& d) {
  // The output arrays are written only by place, after the file is closed. Every failure path
  // therefore leaves them untouched.
  Row row;
  ReadFile f(file, d);
  kora_id group = -1;
  if (!open_dataset(f, path, group)) {
    // Closing before diag_error shuts the file before the error is reported and the call unwinds.
    f.close();
    diag_error(d, named("Could not open dataset from", file, path));
  }
  check_row_length(group, g, file, path, d);
  if (read_row(group, 1, g, row) < 0) {
    f.close();
    // The non-fatal path for read_kora_scal: the caller receives -1 and keeps its previous values.
    if (status_only) return -1;
    diag_error(d, named("Could not read " + kind + " dataset from", file, path));
  }
  // The close status becomes the return value; 0 or more means success.
  const kr_status st = f.close();
  place(row);
  return st;
}

// Reads one chosen step, never fatally once the file is open. It returns -2 when the dataset is
// missing and 3 with a warning when the row cannot be read. When the step's time cannot be found,
// time is set to kNull with a warning but the row is still placed.
template <class Row, class Place>
int read_step(const GridGeometry& g, const std::string& file, const std::string& path, int step,
              double& time, const std::string& what, const std::string& step_label, Place place,
              Diag& d) {
  Row row;
  ReadFile f(file, d);
  kora_id group = -1;
  // No message is given here; the destructor closes the file.
  if (!open_dataset(f, path, group)) return -2;
  check_row_length(group, g, file, path, d);
  const std::string step_line = fmt::format("  {}: {}", step_label, step);
  if (read_row(group, step, g, row) < 0) {
    f.close();
    diag_warning(d, named(what, file, path, step_line));
    return 3;
  }
  std::vector<double> times;
  // The step must lie in 1..number of times. For example, step 5 of a 4-step dataset can still
  // have its row read, but its time falls back to kNull.
  if (read_times(group, times) && step >= 1 && step <= static_cast<int>(times.size())) {
    time = times[static_cast<size_t>(step - 1)];
  } else {
    time = kNull;
    Lines l = named("Could not read time stamp from", file, path);
    // Only vector reads name the step in the time-stamp warning.
    if (std::is_same_v<Row, Array2<double>>) l.push_back(step_line);
    diag_warning(d, l);
  }
  const kr_status st = f.close();
  place(row);
  return st;
}

// Opens the dataset group and counts its steps (a fatal error when they cannot be counted);
// false when the group is missing.
bool open_counted(ReadFile& f, const std::string& file, const std::string& path, kora_id& group,
                  int& n, Diag& d) {
  // A missing group returns false quietly, so callers can report it as -2 rather than fatally.
  if (!open_dataset(f, path, group)) return false;
  kr_status st = 0;
  n = 0;
  // Failure here is fatal even though the group opened.
  if (kr_get_dataset_num_times(group, n, st) < 0) {
    f.close();
    diag_error(d, named("Could not read number of times from", file, path));
  }
  return true;
}

// Reads one step's row of the chosen step; a fatal error when it cannot be read.
template <class Row>
void read_chosen_row(kora_id group, int step, const GridGeometry& g, Row& row, ReadFile& f,
                     const std::string& file, const std::string& path, const std::string& kind,
                     Diag& d) {
  // The row-length warning is given before the read, on every call.
  check_row_length(group, g, file, path, d);
  if (read_row(group, step, g, row) < 0) {
    f.close();
    diag_error(d, named("Could not read last time step " + kind + " values from", file, path,
                        fmt::format("  Time step: {}", step)));
  }
}

// The reference time (kNull, with a warning, when it cannot be read); then the file is closed.
kr_status read_reftime_and_close(ReadFile& f, kora_id group, const std::string& file,
                                 const std::string& path, double& reftime, Diag& d) {
  kr_status st = 0;
  // A missing reference time is a warning only. The caller receives kNull and the close status
  // still decides the return value.
  if (kr_read_reftime(group, reftime, st) < 0) {
    reftime = kNull;
    diag_warning(d, named("Could not read reference time from", file, path));
  }
  return f.close();
}

// Reads the final step: ntimes receives the step count before the row is read, and the step read
// is that count. The time of the final step is taken as the last entry of the times, so it must
// agree with the count or kNull is stored with a warning.
template <class Row, class Place>
int read_last(const GridGeometry& g, const std::string& file, const std::string& path, int& ntimes,
              double& reftime, double& time, const std::string& kind, Place place, Diag& d) {
  Row row;
  ReadFile f(file, d);
  kora_id group = -1;
  int n = 0;
  if (!open_counted(f, file, path, group, n, d)) return -2;
  ntimes = n;
  read_chosen_row(group, n, g, row, f, file, path, kind, d);
  std::vector<double> times;
  if (read_times(group, times) && static_cast<int>(times.size()) == n) {
    time = times.back();
  } else {
    time = kNull;
    diag_warning(d,
                 named("Could not read times from", file, path, fmt::format("  Time step: {}", n)));
  }
  const kr_status st = read_reftime_and_close(f, group, file, path, reftime, d);
  place(row);
  return st;
}

// The step nearest to `t`: of equally near steps the first; a warning when none lies within
// 0.001 of it (the nearest is read all the same).
template <class Row, class Place>
int read_time(const GridGeometry& g, const std::string& file, const std::string& path, double t,
              double& reftime, const std::string& kind, Place place, Diag& d) {
  Row row;
  ReadFile f(file, d);
  kora_id group = -1;
  int n = 0;
  if (!open_counted(f, file, path, group, n, d)) return -2;
  // If the times cannot be read, step 1 is used.
  int best = 1;
  std::vector<double> times;
  if (read_times(group, times) && static_cast<int>(times.size()) == n) {
    // Any finite difference below 1e9 replaces this start value, so the first step usually wins
    // the first comparison.
    double smallest = 1e9;
    for (int i = 1; i <= n; ++i) {
      const double diff = std::abs(t - times[static_cast<size_t>(i - 1)]);
      // Strict less-than keeps the earliest of equally near steps. With times {0, 1, 2} and t =
      // 1.5, the differences are 1.5, 0.5 and 0.5, so step 2 is chosen. Because 0.5 > 0.001, the
      // warning is also given.
      if (diff < smallest) {
        smallest = diff;
        best = i;
      }
    }
    // The tolerance is absolute, in the dataset's time units. The warning prints t in a 20-wide
    // field with 4 decimals, trimmed.
    if (smallest > 0.001)
      diag_warning(d, named("Could not find time: ", file, path,
                            "  Time: " + trim(fort_f(t, 20, 4)) + " hrs"));
  } else {
    // Without the times no step can be chosen by its time: the first is read.
    diag_warning(d,
                 named("Could not read times from", file, path, fmt::format("  Time step: {}", n)));
  }
  // Failure to read the chosen row is fatal.
  read_chosen_row(group, best, g, row, f, file, path, kind, d);
  const kr_status st = read_reftime_and_close(f, group, file, path, reftime, d);
  place(row);
  return st;
}

}  // namespace

// Trailing blanks are stripped from the file and path names before use; leading blanks are kept.
int read_kora_scal_time(const GridGeometry& g, const std::string& file, const std::string& path,
                        double time, Array1<double>& values, double& reftime, Diag& d) {
  return read_time<Array1<double>>(
      g, rtrim(file), rtrim(path), time, reftime, "scalar",
      [&](const Array1<double>& row) { place_scal(g, row, values); }, d);
}

int read_kora_vec_time(const GridGeometry& g, const std::string& file, const std::string& path,
                       double time, Array1<double>& u, Array1<double>& v, double& reftime,
                       Diag& d) {
  return read_time<Array2<double>>(
      g, rtrim(file), rtrim(path), time, reftime, "vector",
      [&](const Array2<double>& row) { place_vec(g, row, u, v); }, d);
}

// status_only is true: an unreadable row returns -1 instead of stopping. A missing file or dataset
// is still fatal.
int read_kora_scal(const GridGeometry& g, const std::string& file, const std::string& path,
                   Array1<double>& values, Diag& d) {
  return read_first<Array1<double>>(
      g, rtrim(file), rtrim(path), "scalar", true,
      [&](const Array1<double>& row) { place_scal(g, row, values); }, d);
}

// Identical to read_kora_scal except that an unreadable row is fatal.
int read_kora_scal_or_stop(const GridGeometry& g, const std::string& file,
                           const std::string& path, Array1<double>& values, Diag& d) {
  return read_first<Array1<double>>(
      g, rtrim(file), rtrim(path), "scalar", false,
      [&](const Array1<double>& row) { place_scal(g, row, values); }, d);
}

// An unreadable row is fatal, as in read_kora_scal_or_stop.
int read_kora_vec(const GridGeometry& g, const std::string& file, const std::string& path,
                  Array1<double>& u, Array1<double>& v, Diag& d) {
  return read_first<Array2<double>>(
      g, rtrim(file), rtrim(path), "vector", false,
      [&](const Array2<double>& row) { place_vec(g, row, u, v); }, d);
}

int read_kora_scal_step(const GridGeometry& g, const std::string& file, const std::string& path,
                        int step, double& time, Array1<double>& values, Diag& d) {
  return read_step<Array1<double>>(
      g, rtrim(file), rtrim(path), step, time, "Could not read scalar time step", "Time Step",
      [&](const Array1<double>& row) { place_scal(g, row, values); }, d);
}

int read_kora_vec_step(const GridGeometry& g, const std::string& file, const std::string& path,
                       int step, double& time, Array1<double>& u, Array1<double>& v, Diag& d) {
  return read_step<Array2<double>>(
      g, rtrim(file), rtrim(path), step, time, "Could not vector time step values", "Time step",
      [&](const Array2<double>& row) { place_vec(g, row, u, v); }, d);
}

int read_kora_scal_last(const GridGeometry& g, const std::string& file, const std::string& path,
                        int& ntimes, Array1<double>& values, double& reftime, double& time,
                        Diag& d) {
  return read_last<Array1<double>>(
      g, rtrim(file), rtrim(path), ntimes, reftime, time, "scalar",
      [&](const Array1<double>& row) { place_scal(g, row, values); }, d);
}

int read_kora_level_last(const GridGeometry& g, const std::string& file, const std::string& path,
                         int& ntimes, Array1<double>& values, double& reftime, double& time,
                         Diag& d) {
  return read_last<Array1<double>>(
      g, rtrim(file), rtrim(path), ntimes, reftime, time, "scalar",
      [&](const Array1<double>& row) {
        // A grid with faces uses interp_node2cell_level instead of the scalar interpolation.
        // Without faces, place_scal is called, and its own test sends the row to
        // grid_full2active_scal.
        if (g.nfaces > 0)
          interp_node2cell_level(g, row, values);
        else
          place_scal(g, row, values);
      },
      d);
}

int read_kora_vec_last(const GridGeometry& g, const std::string& file, const std::string& path,
                       int& ntimes, Array1<double>& u, Array1<double>& v, double& reftime,
                       double& time, Diag& d) {
  return read_last<Array2<double>>(
      g, rtrim(file), rtrim(path), ntimes, reftime, time, "vector",
      [&](const Array2<double>& row) { place_vec(g, row, u, v); }, d);
}

// Reads the final step straight into per-cell arrays, with no grid mapping. With b given, the
// dataset is read as 2-component vectors: a receives the first component and *b the second.
// Otherwise only a is filled from a scalar read.
int read_kora_cells_last(const std::string& file_name, const std::string& path_name, int n,
                         int& ntimes, Array1<double>& a, Array1<double>* b, double& time, Diag& d) {
  const std::string file = rtrim(file_name);
  const std::string path = rtrim(path_name);
  ReadFile f(file, d);
  kora_id group = -1;
  // A missing dataset returns -2 without a message.
  if (!open_dataset(f, path, group)) return -2;
  kr_status st = 0;
  int nt = 0;
  int nv = 0;
  // A dataset with no steps is fatal here, unlike the grid readers.
  if (kr_get_dataset_num_times(group, nt, st) < 0 || nt < 1) {
    f.close();
    diag_error(d, named("Could not read number of times from", file, path));
  }
  ntimes = nt;
  // The stored count must equal n exactly; a longer row is refused, not cut.
  if (kr_get_dataset_num_values(group, nv) < 0 || nv != n) {
    f.close();
    Lines l = named("Invalid initial conditions size", file, path);
    l.push_back(fmt::format("  Values per time step: {}  Cells: {}", nv, n));
    diag_error(d, l);
  }
  const int nc = b ? 2 : 1;
  // The components of one cell are adjacent. For n = 3 with b given, row holds a1 b1 a2 b2 a3 b3.
  std::vector<double> row(static_cast<size_t>(n) * nc, 0.0);
  const kr_status rs = b ? kr_read_vector_values_timestep(group, nt, n, 2, row.data(), st)
                         : kr_read_scalar_values_timestep(group, nt, n, row.data(), st);
  if (rs < 0) {
    f.close();
    diag_error(d, named("Could not read last time step values from", file, path,
                        fmt::format("  Time step: {}", nt)));
  }
  std::vector<double> times;
  // Unlike the other readers, an unreadable or mismatched time gives kNull without a warning.
  time = read_times(group, times) && static_cast<int>(times.size()) == nt ? times.back() : kNull;
  st = f.close();
  // a and *b are written at 1..n and are not resized here.
  for (int i = 1; i <= n; ++i) {
    a(i) = row[static_cast<size_t>((i - 1) * nc)];
    if (b) (*b)(i) = row[static_cast<size_t>((i - 1) * nc + 1)];
  }
  return st;
}

bool read_kora_array(kora_id group, const std::string& name, int n, Array1<double>& out) {
  kr_status st = 0;
  int len = 0;
  // A negative n accepts any stored length. Otherwise a different length returns false with out
  // unchanged.
  if (kr_get_property_number(group, name, len, st) < 0 || len < 0 || (n >= 0 && len != n))
    return false;
  // Out is replaced only after the length check passes.
  out = Array1<double>(len, 0.0);
  // An empty array needs no read and counts as success.
  return len == 0 || kr_read_property_float(group, name, len, out.data(), st) >= 0;
}

Array1<double> read_kora_series(const std::string& file_name, const std::string& group_path,
                                const std::string& name, Diag& d) {
  const std::string file = rtrim(file_name);
  const std::string grp = rtrim(group_path);
  const std::string arr = rtrim(name);
  // Built before the file is opened, so the same message serves both the group failure and the
  // array failure.
  const Lines failure = {"Could not read array from", "  File: " + file, "  Group: " + grp,
                         "  Array: " + arr};
  ReadFile f(file, d);
  kora_id group = -1;
  kr_status st = 0;
  Array1<double> values;
  // Passing -1 accepts the array whatever its length, so the series is as long as the file's
  // array.
  if (kr_open_group(f.id(), grp, group, st) < 0 || !read_kora_array(group, arr, -1, values)) {
    f.close();
    diag_error(d, failure);
  }
  // The close status is not checked; the array read before closing is returned.
  f.close();
  return values;
}

}  // namespace kav
