// One time step of a cell field appended to a dataset of a model data file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_guard.h"
#include "core/held_stops.h"
#include "grid/grid.h"
#include "kora/kora.h"
#include "output/output.h"

namespace kav {

namespace {

// Closes the file (and everything still open in it) on every path, a fatal stop included.
struct OpenKoraFile {
  kora_id id = -1;
  ~OpenKoraFile() {
    if (id >= 0) {
      kr_status st = 0;
      kr_close_file(id, st);
    }
  }
};

[[noreturn]] void kora_fail(Diag& d, const std::string& what, const std::string& file,
                            const std::string& path) {
  diag_error(d, {what, "  File: " + file, "  Path: " + path});
}

// The header of a new dataset: reference time, null value and location.
void write_header(const KoraTarget& t, kora_id gid, bool vector, const std::string& file,
                  const std::string& path, Diag& d) {
  kr_status st = 0;
  kr_write_reftime(gid, t.time_ref_out, st);
  if (st < 0) kora_fail(d, "Could not write the reference time of dataset", file, path);
  kora_id props = -1;
  kr_create_property_group(gid, props, st);
  if (st < 0) kora_fail(d, "Could not create the properties of dataset", file, path);
  const double null = -999.0;
  kr_write_property_float(props, "nullvalue", 1, &null, -1, st);
  kr_status st_close = 0;
  kr_close_group(props, st_close);
  if (st < 0 || st_close < 0) kora_fail(d, "Could not write the null value of dataset", file, path);
  if (vector) {
    kr_dataset_reference_local_coords(gid, st);
    if (st >= 0) kr_write_dataset_location_ij(gid, 0, 0, st);
  } else {
    kr_write_dataset_location(gid, 0, st);
  }
  if (st < 0) kora_fail(d, "Could not write the location of dataset", file, path);
}

void write_step(const KoraTarget& t, const std::string& file, const std::string& path,
                const std::string& units, double time, bool vector, int n, const double* row,
                Diag& d) {
  diag_guard_output(d, file, "The result file", kResultAdvice);
  // Declared before the file, so that a stop waits until the file is closed.
  HeldStops held;
  OpenKoraFile f;
  kr_status st = 0;
  // A new file is made under a temporary name beside it and renamed once its first record is
  // closed: a stop that cannot be held (SIGKILL) while the file is made leaves no file, never
  // one that cannot be read.
  std::string made;
  kr_open_file(file, false, f.id, st);
  if (st < 0) {
    f.id = -1;
    std::error_code ec;
    // Never over an existing file: one that is no model data file stops below.
    if (!std::filesystem::exists(file, ec) && !ec) {
      made = file + ".partial";
      diag_guard_output(d, made, "The result file's temporary file", kResultAdvice);
      std::filesystem::remove(made, ec);  // left by a run stopped while it made the file
    }
    kr_create_file(made.empty() ? file : made, false, f.id, st);
    if (st < 0) f.id = -1;
  }
  if (f.id < 0) {
    const char* fail_create =
        vector ? "Could not create vector dataset: " : "Could not create scalar dataset: ";
    diag_error(d, {fail_create + path, "  File: " + file});
  }
  kora_id gid = -1;
  const bool created = create_kora_dataset(t, f.id, file, path, vector ? 2 : 1, units, gid, st, d);
  if (!created && t.once && kr_dataset_holds_time(gid, time)) {
    kr_close_group(gid, st);
    return;
  }
  if (t.double_values)
    st = vector ? kr_write_vector_timestep_double(gid, time, n, 2, row)
                : kr_write_scalar_timestep_double(gid, time, n, row);
  else if (vector)
    kr_write_vector_timestep(gid, time, n, 2, row, st);
  else
    kr_write_scalar_timestep(gid, time, n, row, st);
  if (st < 0) kora_fail(d, "Could not write a time step of dataset", file, path);
  kr_close_group(gid, st);
  if (st < 0) kora_fail(d, "Could not close dataset", file, path);
  const kora_id fid = f.id;
  f.id = -1;
  kr_close_file(fid, st);
  if (st < 0) kora_fail(d, "Could not close model data file after writing dataset", file, path);
  if (!made.empty()) {
    std::error_code ec;
    std::filesystem::rename(made, file, ec);
    if (ec)
      diag_error(d, {"Could not give the new result file its name", "  File: " + file,
                     "  Written: " + made, "  " + ec.message()});
  }
}

}  // namespace

bool create_kora_dataset(const KoraTarget& t, std::int64_t fid, const std::string& file,
                         const std::string& path, int kind, const std::string& units,
                         std::int64_t& group, std::int32_t& status, Diag& d) {
  if (kind != 1 && kind != 2) return false;
  const bool vector = kind == 2;
  kora_id gid = -1;
  kr_status st = 0;
  kr_open_group(fid, path, gid, st);
  status = st;
  if (st >= 0) {
    group = gid;
    return false;
  }
  const char* fail_create =
      vector ? "Could not create vector dataset: " : "Could not create scalar dataset: ";
  const int compression = t.kora_compression > 0 ? 1 : -1;
  if (vector)
    kr_create_vector_dataset(fid, path, units, "Hours", compression, gid, st);
  else
    kr_create_scalar_dataset(fid, path, units, "Hours", compression, gid, st);
  if (st < 0 || gid <= 0) diag_error(d, {fail_create + path, "  File: " + file});
  write_header(t, gid, vector, file, path, d);
  group = gid;
  status = st;
  return true;
}

void write_kora_scal(const KoraTarget& t, const std::string& file, const std::string& group,
                     const std::string& name, const Array1<double>& values,
                     const std::string& units, double time, int cell_mode, Diag& d) {
  Array1<double> row;
  if (t.cell_rows) {
    row.resize(t.g.ncells);
    for (int i = 1; i <= t.g.ncells; ++i) row(i) = values(i);
  } else if (t.g.grid_type == 2) {
    // On a mesh the rows hold node values.
    row.resize(t.g.nnodes);
    interp_out_scal(t.g, values, row, cell_mode, t.iwet);
  } else {
    grid_active2full_scal(t.g, values, row, cell_mode, t.iwet);
  }
  write_step(t, file, group + name, units, time, false, row.size(), row.data(), d);
}

void write_kora_vec(const KoraTarget& t, const std::string& file, const std::string& group,
                    const std::string& name, const Array1<double>& u, const Array1<double>& v,
                    const std::string& units, double time, int cell_mode, Diag& d) {
  Array2<double> row;
  if (t.cell_rows) {
    row.resize(2, t.g.ncells);
    for (int i = 1; i <= t.g.ncells; ++i) {
      row(1, i) = u(i);
      row(2, i) = v(i);
    }
  } else if (t.g.grid_type == 2) {
    row.resize(2, t.g.nnodes);
    interp_out_vec(t.g, u, v, row, cell_mode, t.iwet);
  } else {
    grid_active2full_vec(t.g, u, v, row, cell_mode, t.iwet);
  }
  write_step(t, file, group + name, units, time, true, static_cast<int>(row.vec().size() / 2),
             row.data(), d);
}

}  // namespace kav
