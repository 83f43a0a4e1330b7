// One time step of a cell field appended to a dataset of a model data file.
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_guard.h"
#include "core/file_room.h"
#include "core/held_stops.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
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

// Whether anything stands under the name, a link to nothing included.
bool present(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

// Which of the datasets (paths) the model data file holds already: none where there is no such
// file. Read-only, before anything is written.
std::vector<bool> kora_holds(const std::string& file, const std::vector<std::string>& paths) {
  std::vector<bool> held(paths.size(), false);
  if (!present(file)) return held;
  kora_id fid = -1;
  kr_status st = 0;
  if (kr_open_file(file, true, fid, st) < 0 || fid < 0) return held;
  for (size_t i = 0; i < paths.size(); ++i) {
    kora_id gid = -1;
    if (kr_open_group(fid, paths[i], gid, st) >= 0 && gid >= 0) {
      held[i] = true;
      kr_close_group(gid, st);
    }
  }
  kr_close_file(fid, st);
  return held;
}

// The latest time that any scalar or vector dataset of the model data file holds; none (-1e300)
// where there is no such file or it holds no record. Read-only.
double kora_last_time(const std::string& file) {
  double last = -1e300;
  if (!present(file)) return last;
  OpenKoraFile f;
  kr_status st = 0;
  if (kr_open_file(file, true, f.id, st) < 0 || f.id < 0) return last;
  for (const bool vector : {false, true}) {
    int count = 0, length = 0;
    if ((vector ? kr_get_vector_dataset_paths_size(f.id, count, length, st)
                : kr_get_scalar_dataset_paths_size(f.id, count, length, st)) < 0 ||
        count <= 0 || length <= 0)
      continue;
    std::string paths(static_cast<size_t>(count) * static_cast<size_t>(length), '\0');
    if ((vector ? kr_get_vector_dataset_paths(f.id, count, length, paths.data(), st)
                : kr_get_scalar_dataset_paths(f.id, count, length, paths.data(), st)) < 0)
      continue;
    for (int k = 0; k < count; ++k) {
      kora_id gid = -1;
      if (kr_open_group(f.id, paths.c_str() + static_cast<size_t>(k) * length, gid, st) < 0 ||
          gid < 0)
        continue;
      int nt = 0;
      if (kr_get_dataset_num_times(gid, nt, st) >= 0 && nt > 0) {
        std::vector<double> times(static_cast<size_t>(nt), 0.0);
        if (kr_get_dataset_times(gid, nt, times.data(), st) >= 0)
          last = std::max(last, times.back());
      }
      kr_close_group(gid, st);
    }
  }
  return last;
}

// A file being made under its temporary name, removed on every way out (a fatal stop throws)
// unless it was given its own name; empty when the file was there. Declared before the file it
// holds, so that the file is closed first.
using MadeFile = std::optional<TempFile>;

// Opens a model data file for appending or, when there is no file of that name, makes it under a
// temporary name beside it (TempFile), so that a stop that cannot be held (SIGKILL) or a full
// disk while it is made leaves no file, never one that cannot be read. Returns the file's id, or
// -1 when a file of the name is there but cannot be opened (another user's link among them), or
// the new file could not be made; `why` then says why, as lines for the caller's error.
kora_id open_or_make(const std::string& file, MadeFile& made, const std::string& what,
                     Lines& why) {
  kora_id id = -1;
  kr_status st = 0;
  std::optional<ForeignLink> refused;
  const kora_id opened = kora_open_for_writing(file, id, refused);
  if (opened >= 0 && id >= 0) return id;
  if (refused) {
    why = foreign_link_lines(*refused, what, file);
    why.front() = "  " + why.front();
    return -1;
  }
  // Never over an existing file: the caller names it, with what the library found.
  if (present(file)) {
    if (opened == kr_cannot_open) {
      why = {"  The file is there but could not be opened for writing",
             "  The library's reason: " + kr_open_failure()};
    } else if (opened == kr_not_kora) {
      why = {"  The file is there but is an HDF5 file of another program"};
    } else {
      why = {"  The file is there but is no HDF5 file"};
    }
    return -1;
  }
  // Made exclusively by the library (H5F_ACC_EXCL), never through a link.
  made.emplace(file);
  if (!made->create_with([&](const std::string& name) {
        return kr_create_file(name, false, id, st) >= 0 && id >= 0;
      })) {
    why = {"  The new file could not be made beside it: " +
               (made->name().empty() ? made->why() : made->name()),
           "  The library's reason: " + kr_open_failure()};
    return -1;
  }
  return id;
}

// Closes the file, checking the close (where the library writes what it still holds), and gives
// a file that was being made its own name. Returns an empty text, or why it failed.
std::string close_and_name(OpenKoraFile& f, MadeFile& made) {
  const kora_id fid = f.id;
  f.id = -1;
  kr_status st = 0;
  if (kr_close_file(fid, st) < 0) return "close";
  if (!made) return {};
  return made->commit();
}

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
  // An existing file is opened in place; a new one is made whole and named.
  diag_guard_output(d, file, "The result file", kResultAdvice,
                    present(file) ? AtName::opened : AtName::replaced);
  const std::uintmax_t bytes =
      static_cast<std::uintmax_t>(n) * (vector ? 2 : 1) * (t.double_values ? 8 : 4);
  diag_check_room(d, file, kora_append_room(bytes, !kora_holds(file, {path})[0]),
                  "the result file");
  // Declared before the file, so that a stop waits until the file is closed.
  HeldStops held;
  MadeFile made;
  OpenKoraFile f;
  kr_status st = 0;
  Lines why;
  f.id = open_or_make(file, made, "The result file", why);
  if (f.id < 0) {
    Lines l = {"Could not open the result file: " + file, "  Dataset: " + path};
    l.insert(l.end(), why.begin(), why.end());
    diag_error(d, l);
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
  const std::string failed = close_and_name(f, made);
  if (failed == "close")
    kora_fail(d, "Could not close model data file after writing dataset", file, path);
  if (!failed.empty())
    diag_error(d, {"Could not give the new result file its name", "  File: " + file,
                   "  Written: " + made->name(), "  " + failed});
}

}  // namespace

bool kora_dataset_present(const std::string& file, const std::string& path) {
  return kora_holds(file, {path})[0];
}

void output_note_kept_records(const OutputSettings& s, double timehrs, Diag& d) {
  Lines l;
  std::vector<std::string> seen;
  for (const OutputGroup& grp : s.groups) {
    if (!grp.on || std::find(seen.begin(), seen.end(), grp.file) != seen.end()) continue;
    seen.push_back(grp.file);
    // Within the tolerance by which a dataset is taken to hold a time already.
    const double last = kora_last_time(grp.file);
    if (last > timehrs + 1e-6)
      l.push_back(fmt::format("     {} (up to {:.4f} hours)", grp.file, last));
  }
  if (l.empty()) return;
  l.insert(l.begin(), fmt::format("   Result files that hold records later than the hot-start "
                                  "time ({:.4f} hours) keep them:",
                                  timehrs));
  l.push_back("   Each dataset takes this run's records only after the last time it holds");
  diag_print(d, l);
}

kora_id kora_open_for_writing(const std::string& file, std::int64_t& fid,
                              std::optional<ForeignLink>& refused) {
  fid = -1;
  refused = foreign_link(file);
  if (refused) return kr_cannot_open;
  kr_status st = 0;
  const kora_id opened = kr_open_file(file, false, fid, st);
  if (opened < 0 || fid < 0) return opened;
  // A link planted between the look and the open: the file opened is not the one the name leads
  // to now, or the name is another user's link now. Closed with nothing written.
  unsigned long long dev = 0, ino = 0;
  struct stat named {};
  refused = foreign_link(file);
  if (!refused && kr_file_on_disk(fid, dev, ino) && ::stat(file.c_str(), &named) == 0 &&
      static_cast<unsigned long long>(named.st_dev) == dev &&
      static_cast<unsigned long long>(named.st_ino) == ino)
    return opened;
  kr_close_file(fid, st);
  fid = -1;
  return kr_cannot_open;
}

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

void write_kora_step_sets(const KoraStepFile& f, const std::vector<KoraStepSet>& sets, Diag& d) {
  std::vector<std::string> paths;
  for (const KoraStepSet& k : sets) paths.push_back("Dataset/" + k.name);
  const std::vector<bool> held_already = kora_holds(f.file, paths);
  std::uintmax_t need = 0;
  for (size_t i = 0; i < sets.size(); ++i)
    need += kora_append_room(sets[i].values->size() * sizeof(float), !held_already[i]);
  std::string what = f.what;
  if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  diag_guard_output(d, f.file, what, f.advice, present(f.file) ? AtName::opened : AtName::replaced);
  diag_check_room(d, f.file, need, f.what);
  kr_initialize();
  const auto lost = [&](const std::string& dataset) {
    Lines l = {"Could not write " + f.what + ": " + f.file};
    if (!dataset.empty()) l.push_back("  Dataset: Dataset/" + dataset);
    l.emplace_back("  Is the disk full?");
    diag_error(d, l);
  };
  // A stop by signal waits until the file is closed (see HeldStops).
  HeldStops held;
  MadeFile made;
  OpenKoraFile file;
  Lines why;
  file.id = open_or_make(f.file, made, what, why);
  if (made || file.id < 0) diag_screen(d, f.lead);
  if (file.id < 0) {
    Lines l = {f.lead + "ERROR CREATING KORA FILE " + rtrim(f.file)};
    l.insert(l.end(), why.begin(), why.end());
    diag_error(d, l);
  }
  if (made) diag_screen(d, f.lead + "BINARY FILE CREATED: " + f.file);
  kora_id group = -1;
  if (kr_open_group(file.id, "Dataset", group) < 0 &&
      kr_create_generic_group(file.id, "Dataset", group) < 0)
    diag_error(d, {f.lead + "COULD NOT CREATE DATASET - Dataset"});
  for (const KoraStepSet& k : sets) {
    kora_id ds = -1;
    bool ok = true;
    if (kr_open_group(group, k.name.c_str(), ds) < 0) {
      const kora_id r =
          k.vector ? kr_create_vector_dataset(group, k.name.c_str(), "none", "Hours", 0, ds)
                   : kr_create_scalar_dataset(group, k.name.c_str(), "none", "Hours", 0, ds);
      if (r < 0 || ds <= 0) diag_error(d, {f.lead + "COULD NOT CREATE DATASET - " + k.name});
      diag_screen(d, f.lead + "CREATED DATASET - " + k.name);
      ok = (k.vector ? kr_write_dataset_location_ij(ds, k.loc_i, k.loc_j)
                     : kr_write_dataset_location(ds, 0)) >= 0;
      if (f.reftime != KoraStepFile::Reftime::none)
        ok = kr_write_reftime(ds, f.time_ref_out) >= 0 && ok;
    } else if (f.skip_times_held && kr_dataset_holds_time(ds, f.time)) {
      if (kr_close_group(ds) < 0) lost(k.name);
      continue;
    } else if (f.reftime == KoraStepFile::Reftime::each_step) {
      // Written again over the one already there, which the library refuses: its status tells
      // nothing about the disk.
      kr_write_reftime(ds, f.time_ref_out);
    }
    ok = ok && (k.vector ? kr_write_vector_timestep(ds, f.time, f.n, 2, k.values->data())
                         : kr_write_scalar_timestep(ds, f.time, f.n, k.values->data())) >= 0;
    ok = kr_close_group(ds) >= 0 && ok;
    if (!ok) lost(k.name);
  }
  if (kr_close_group(group) < 0) lost("");
  const std::string failed = close_and_name(file, made);
  if (failed == "close") lost("");
  if (!failed.empty())
    diag_error(d, {"Could not give the new file its name: " + f.file, "  Written: " + made->name(),
                   "  " + failed});
}

}  // namespace kav
