// Scalar and vector datasets: creating dataset groups and appending time steps.
//
// A dataset group holds "Times" [T], "Values" [T][N] (vector [T][N][C]), "Mins" and "Maxs" [T],
// optionally "Active" [T][N], and the attributes "TimeUnits", "DatasetUnits",
// "DatasetCompression", "Data Type" (0 single, 1 double precision) and optionally "NumTimes",
// "Reftime" and the location codes. Every member grows by one row per time step.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "kora/kora_dataset.h"
#include "kora/kora_timestep.h"

namespace kav {

namespace {

// Member and attribute names shared by the create, append and rewind code below. "NumTimes",
// "Reftime" and the location attributes are spelled out where they are used.
constexpr const char* times_name = "Times";
constexpr const char* values_name = "Values";
constexpr const char* mins_name = "Mins";
constexpr const char* maxs_name = "Maxs";
constexpr const char* active_name = "Active";
constexpr const char* compression_name = "DatasetCompression";
constexpr const char* data_type_name = "Data Type";
// A float attribute written only by kr_create_scalar_dataset_with_fill. If a scalar group has it
// when "Values" is first created, the value dimension is made extendable, with this value as the
// fill.
constexpr const char* fill_name = "DatasetExtendFillValue";

// Remembers what an append changes, and puts it back unless the append completes: a failed
// append leaves the group as it was.
class AppendUndo {
 public:
  // Reads the group's NumTimes before the caller changes anything, so roll_back can write it back.
  // num_times_ stays -1 unless a count is read.
  explicit AppendUndo(hid_t group) : group_(group) { krtGetNumTimes(group, num_times_); }
  AppendUndo(const AppendUndo&) = delete;
  AppendUndo& operator=(const AppendUndo&) = delete;
  // Any return before commit() rolls the group back, including early error returns in the caller.
  ~AppendUndo() {
    if (!committed_) roll_back();
  }

  // Called before the member is created. roll_back then deletes the link by name, with errors
  // silenced, even if creation failed partway.
  void will_create(const char* name) { created_.emplace_back(name); }
  // An attribute that already exists is not recorded, so rolling back never deletes a "Data Type"
  // that was there before this append.
  void will_create_attribute(const char* name) {
    bool exists = false;
    krpDoesAttributeExist(group_, name, exists);
    if (!exists) created_attributes_.emplace_back(name);
  }
  // Records the extent before growth. If the dataset cannot be opened or its extent cannot be
  // read, nothing is recorded and roll_back leaves that member's size as it is.
  void will_extend(const char* name) {
    DatasetHandle d(H5Dopen2(group_, name, H5P_DEFAULT));
    if (!d.ok()) return;
    SpaceHandle sp(H5Dget_space(d.get()));
    Extent stored;
    if (sp.ok() && krpGetSpaceExtent(sp.get(), stored) >= 1) extended_.emplace_back(name, stored);
  }
  // Marks the append as complete; after this the destructor changes nothing.
  void commit() { committed_ = true; }

 private:
  // Deletes created links, then created attributes, then shrinks each grown dataset back to its
  // recorded extent, and last restores the count. Errors are kept quiet throughout.
  void roll_back() {
    QuietErrors quiet;
    for (const auto& name : created_) H5Ldelete(group_, name.c_str(), H5P_DEFAULT);
    for (const auto& name : created_attributes_) H5Adelete(group_, name.c_str());
    for (const auto& [name, extent] : extended_) {
      DatasetHandle d(H5Dopen2(group_, name.c_str(), H5P_DEFAULT));
      if (d.ok()) H5Dset_extent(d.get(), extent.dims.data());
    }
    // Written back only when the constructor read a non-negative count.
    if (num_times_ >= 0) krpWriteAttInt(group_, "NumTimes", 1, &num_times_);
  }

  // Not owned: the group is opened and closed by the caller.
  hid_t group_;
  int num_times_ = -1;
  bool committed_ = false;
  // Names of members and attributes recorded before creation, plus each grown dataset paired with
  // its extent before growth.
  std::vector<std::string> created_;
  std::vector<std::string> created_attributes_;
  std::vector<std::pair<std::string, Extent>> extended_;
};

// The first row of a one-dimensional member: extent 1, unlimited, chunks of 10.
kr_status create_series(hid_t g, const char* name, int level, hid_t file_type, hid_t mem_type,
                        const void* value) {
  // Rank 1, extendable, at the group's compression level. The only dimension starts at 1 row with
  // no maximum, in chunks of 10 rows. The single value is written at creation.
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 1, true, level);
  krpSetCreateDim(s, 0, 1, H5S_UNLIMITED, 10);
  return krpCreateAndWriteDset(g, name, s, file_type, mem_type, value);
}

// In double precision the file type comes from krpGetFileDoubleType. Single precision is stored as
// native float.
hid_t values_file_type(bool dbl) {
  return dbl ? krpGetFileDoubleType() : H5T_NATIVE_FLOAT;
}
// Memory type matching the precision of the caller's buffers.
hid_t values_mem_type(bool dbl) {
  return dbl ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT;
}

// Creates "Values" with one row of n values (vector: of c components).
kr_status create_values(hid_t g, int n, int c, bool dbl, int level) {
  // Rank 2 for scalar, rank 3 for vector. The time dimension starts at one row with no maximum and
  // one row per chunk, so each time step fills its own chunks.
  const bool vector = c > 0;
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, vector ? 3 : 2, true, level);
  krpSetCreateDim(s, 0, 1, H5S_UNLIMITED, 1);
  const auto nn = static_cast<hsize_t>(n);
  float fill = 0.0F;
  double fill_double = 0.0;
  bool has_fill = false;
  // Only scalar groups look at the fill attribute, so vector values always have a fixed width.
  if (!vector) krpDoesAttributeExist(g, fill_name, has_fill);
  // An attribute that exists but cannot be read as a float falls back to a fixed width.
  if (has_fill && krpReadAttFloat(g, fill_name, 1, &fill) < 0) has_fill = false;
  if (has_fill) {
    // A fill value lets the number of values grow later.
    krpSetCreateDim(s, 1, nn, H5S_UNLIMITED, std::min<hsize_t>(nn, 50));
    // The double copy is the fill for double-precision values; the float is used as is for single
    // precision.
    fill_double = fill;
    if (dbl)
      krpSetCreateFillValue(s, H5T_NATIVE_DOUBLE, &fill_double);
    else
      krpSetCreateFillValue(s, H5T_NATIVE_FLOAT, &fill);
  } else {
    // Width fixed at n: the current size, maximum and chunk size are all n, so the value count
    // cannot change later.
    krpSetCreateDim(s, 1, nn, nn, nn);
  }
  if (vector) {
    const auto cc = static_cast<hsize_t>(c);
    // The component dimension is always fixed at c.
    krpSetCreateDim(s, 2, cc, cc, cc);
  }
  // The dataset is only created here. The caller writes the new row afterwards, either in
  // write_timestep or through the portion writers.
  DatasetHandle d(krpCreateDset(g, values_name, s, values_file_type(dbl)));
  if (!d.ok()) return d.status();
  // "Data Type" records the precision chosen when "Values" was created: 1 for double, 0 for
  // single.
  const int data_type = dbl ? 1 : 0;
  return krpWriteAttInt(g, data_type_name, 1, &data_type);
}

// Starts a time step: "NumTimes", the time, a new row of "Values" and the extremes. Every check
// comes before the first change; the changes are recorded in `undo`. c is 0 for a scalar step.
kr_status init_timestep(hid_t g, double time, int n, int c, bool dbl, double vmin, double vmax,
                        std::int64_t& index, AppendUndo& undo) {
  const bool vector = c > 0;
  // c is 0 for scalar steps. A negative c or fewer than one value is rejected before any change.
  if (n < 1 || c < 0) return kr_no_values;
  const bool has_times = krpDsetExists(g, times_name);
  const bool has_values = krpDsetExists(g, values_name);
  const bool has_mins = krpDsetExists(g, mins_name);
  const bool has_maxs = krpDsetExists(g, maxs_name);
  int level = -1;
  // A group without a readable compression level fails here with nothing changed. The level is
  // used for every member created below.
  kr_status st = krpReadAttInt(g, compression_name, 1, &level);
  if (st < 0) return st;
  // "Mins" and "Maxs" must either both exist or both be absent.
  if (has_mins != has_maxs) return kr_no_memory;
  if (has_times) {
    Extent e;
    // Each existing member is checked for its rank and for room to add one row of its shape and
    // float class. All checks finish before NumTimes or any dataset changes, so a mismatch returns
    // with the group untouched.
    st = krtGetSimpleDataspaceInfoFromName(g, times_name, false, e);
    if (st < 0) return st;
    if (e.rank != 1) return kr_failed;
    st = krtCheckAddRows(g, times_name, 1, 1, nullptr, H5T_FLOAT);
    if (st < 0) return st;
  }
  // Trailing extents after the time dimension: only n for rank-2 scalar values, n and c for rank-3
  // vector values.
  const hsize_t sizes[2] = {static_cast<hsize_t>(n), static_cast<hsize_t>(c)};
  const int values_rank = vector ? 3 : 2;
  if (has_values) {
    st = krtCheckAddRows(g, values_name, values_rank, 1, sizes, H5T_FLOAT);
    if (st < 0) return st;
  }
  if (has_mins) {
    for (const char* name : {mins_name, maxs_name}) {
      st = krtCheckAddRows(g, name, 1, 1, nullptr, H5T_FLOAT);
      if (st < 0) return st;
    }
  }

  // The first change. The count as it was before is already held by undo, which restores it if a
  // later step fails.
  st = krtIncrementNumTimes(g);
  if (st < 0) return st;
  int num_times = -1;
  krtGetNumTimes(g, num_times);
  // The row index is 1-based and taken from the new count. If the count cannot be read, it is 0
  // and is derived from "Times" below.
  index = num_times >= 0 ? num_times : 0;

  if (!has_times) {
    undo.will_create(times_name);
    st = create_series(g, times_name, level, krpGetFileDoubleType(), H5T_NATIVE_DOUBLE, &time);
    if (st < 0) return st;
    // A freshly created "Times" holds one row, so this is time step 1.
    if (index == 0) index = 1;
  } else {
    undo.will_extend(times_name);
    st = krtAppendDset1D(g, times_name, 1, H5T_NATIVE_DOUBLE, &time);
    if (st < 0) return st;
    // With no usable count, the index is the length of "Times" after the append. For example, 4
    // rows grow to 5, giving index 5.
    if (index == 0) {
      Extent e;
      st = krtGetSimpleDataspaceInfoFromName(g, times_name, false, e);
      if (st < 0) return st;
      index = static_cast<std::int64_t>(e.dims[0]);
    }
  }

  if (!has_values) {
    undo.will_create(values_name);
    // "Data Type" is recorded only if it does not exist yet (see will_create_attribute).
    undo.will_create_attribute(data_type_name);
    st = create_values(g, n, c, dbl, level);
  } else {
    undo.will_extend(values_name);
    // Grows "Values" by one row of n (times c) values. The new row's contents are written later by
    // the caller.
    st = vector ? krtExtendDset3D(g, values_name, 1, n, c, values_mem_type(dbl))
                : krtExtendDset2D(g, values_name, 1, n, values_mem_type(dbl));
  }
  if (st < 0) return st;

  // For single-precision groups the extremes are narrowed to float. The pointers select the copy
  // that matches values_mem_type(dbl).
  const float fmin = static_cast<float>(vmin);
  const float fmax = static_cast<float>(vmax);
  const void* min_value = dbl ? static_cast<const void*>(&vmin) : &fmin;
  const void* max_value = dbl ? static_cast<const void*>(&vmax) : &fmax;
  // "Mins" and "Maxs" are created together; "Maxs" only if "Mins" succeeded.
  if (!has_mins) {
    undo.will_create(mins_name);
    undo.will_create(maxs_name);
    st = create_series(g, mins_name, level, values_file_type(dbl), values_mem_type(dbl), min_value);
    if (st >= 0)
      st = create_series(g, maxs_name, level, values_file_type(dbl), values_mem_type(dbl),
                         max_value);
  } else {
    undo.will_extend(mins_name);
    undo.will_extend(maxs_name);
    st = krtAppendDset1D(g, mins_name, 1, values_mem_type(dbl), min_value);
    if (st >= 0) st = krtAppendDset1D(g, maxs_name, 1, values_mem_type(dbl), max_value);
  }
  // Returns the first failure, or the last status on success. The caller's undo decides whether
  // the changes stay.
  return st;
}

// The typed forms of the start of a time step: a scalar one, and a vector one of c components.
kr_status krpInitScalarTimestep(hid_t g, double time, int n, bool dbl, double vmin, double vmax,
                                std::int64_t& index, AppendUndo& undo) {
  // A scalar step is the shared path with c = 0.
  return init_timestep(g, time, n, 0, dbl, vmin, vmax, index, undo);
}

kr_status krpInitVectorTimestep(hid_t g, double time, int n, int c, bool dbl, double vmin,
                                double vmax, std::int64_t& index, AppendUndo& undo) {
  // c = 0 would mean a scalar step inside init_timestep, so a vector step needs at least one
  // component.
  if (c < 1) return kr_no_values;
  return init_timestep(g, time, n, c, dbl, vmin, vmax, index, undo);
}

template <class T>
kr_status write_timestep(hid_t g, double time, int n, int c, const T* values, bool given,
                         double vmin, double vmax) {
  // The buffer's element type decides the precision of any member created and the memory type of
  // every write.
  constexpr bool dbl = std::is_same_v<T, double>;
  // When no extremes are given, they are computed before the undo is taken. Vector steps use
  // magnitudes; scalar steps use every value, with no mask. A failure here leaves the group
  // untouched.
  if (!given) {
    const kr_status st = c > 0 ? krpVectorMinMax(g, n, c, values, vmin, vmax)
                               : krpDatasetMinMax(g, n, values, nullptr, vmin, vmax);
    if (st < 0) return st;
  }
  // Takes the count snapshot before init_timestep increments it.
  AppendUndo undo(g);
  std::int64_t index = 0;
  kr_status st = init_timestep(g, time, n, c, dbl, vmin, vmax, index, undo);
  if (st < 0) return st;
  // Converts the 1-based index to a 0-based row, so index 5 writes row 4.
  const auto row = static_cast<hsize_t>(index - 1);
  if (c > 0) {
    // Starts at the new row, first value, first component, and covers 1 row of n values by c
    // components.
    const Box3 box{{row, 0, 0}, {1, static_cast<hsize_t>(n), static_cast<hsize_t>(c)}};
    st = krpWriteDset3DPortion(g, values_name, values_mem_type(dbl), box, values);
  } else {
    // Writes row `row`, one row, from column 0 across n columns.
    st = krpWriteDset2DPortion(g, values_name, values_mem_type(dbl), row, 1, 0,
                               static_cast<hsize_t>(n), values);
  }
  if (st < 0) return st;
  // Commits only once the values are written; otherwise the destructor removes the new row and
  // restores the count.
  undo.commit();
  return st;
}

// A whole vector time step of c components; the extremes, when not given, are the smallest and
// largest magnitude.
template <class T>
kr_status krpWriteVectorTimestep(hid_t g, double time, int n, int c, const T* values, bool given,
                                 double vmin, double vmax) {
  // Rejects c < 1 here, because c = 0 would be written as a scalar step.
  if (c < 1) return kr_no_values;
  return write_timestep(g, time, n, c, values, given, vmin, vmax);
}

// Adds one row of n unsigned-char flags to "Active". Unlike the value path, it never touches
// NumTimes, "Times" or the extremes. A new "Active" starts with one row whose contents the caller
// writes.
kr_status init_active(hid_t g, int n, std::int64_t& index, AppendUndo& undo) {
  if (n < 1) return kr_no_values;
  const bool has_active = krpDsetExists(g, active_name);
  int level = -1;
  kr_status st = krpReadAttInt(g, compression_name, 1, &level);
  if (st < 0) return st;
  // The width is fixed at n when created, and must match n when a row is added.
  const hsize_t width[1] = {static_cast<hsize_t>(n)};
  if (!has_active) {
    krpDsetCreateSettings s;
    krpInitCreateSettings(s, 2, true, level);
    krpSetCreateDim(s, 0, 1, H5S_UNLIMITED, 1);
    krpSetCreateDim(s, 1, width[0], width[0], width[0]);
    undo.will_create(active_name);
    DatasetHandle d(krpCreateDset(g, active_name, s, H5T_NATIVE_UCHAR));
    if (!d.ok()) return d.status();
    // A freshly created "Active" holds one row, so the index is 1.
    index = 1;
    return 0;
  }
  // Checks rank, width and integer class before growing, so a mismatch changes nothing.
  st = krtCheckAddRows(g, active_name, 2, 1, width, H5T_INTEGER);
  if (st < 0) return st;
  undo.will_extend(active_name);
  st = krtExtendDset2D(g, active_name, 1, n, H5T_NATIVE_UCHAR);
  if (st < 0) return st;
  Extent e;
  st = krtGetSimpleDataspaceInfoFromName(g, active_name, false, e);
  if (st < 0) return st;
  if (e.rank != 2) return kr_failed;
  // The index is the row count after growth, which is the 1-based number of the new row.
  index = static_cast<std::int64_t>(e.dims[0]);
  return 0;
}

// Replaces any group already at the cleaned path with a new typed group carrying the units, time
// units and compression level. group_id holds kr_failed or the invalid id until every step
// succeeds.
kora_id create_dataset_group(hid_t parent, const char* path, const char* units,
                             const char* time_units, int compression, const char* kind,
                             kora_id& group_id) {
  group_id = kr_failed;
  const std::string clean = krpCleanPath(path);
  if (clean.empty()) return kr_failed;
  bool exists = false;
  {
    // Quiet so that probing for a missing group reports no error.
    QuietErrors quiet;
    GroupHandle old(H5Gopen2(parent, clean.c_str(), H5P_DEFAULT));
    exists = old.ok();
  }
  if (exists) {
    const herr_t st = H5Ldelete(parent, clean.c_str(), H5P_DEFAULT);
    if (st < 0) return st;
  }
  // On failure, the invalid id held by the handle is returned both as status and in group_id.
  GroupHandle g(krpCreateTypedGroup(parent, clean.c_str(), kind));
  if (!g.ok()) {
    group_id = g.get();
    return g.get();
  }
  // Attributes are written in order, stopping at the first failure. Because the handle is not
  // released, it closes the group on return.
  kr_status st = krpWriteAttString(g.get(), "TimeUnits", time_units);
  if (st >= 0) st = krpWriteAttString(g.get(), "DatasetUnits", units);
  if (st >= 0) st = krpWriteAttInt(g.get(), compression_name, 1, &compression);
  if (st < 0) {
    group_id = st;
    return st;
  }
  // Ownership passes to the caller, who must close the group.
  group_id = g.release();
  return group_id;
}

}  // namespace

// ---- Extremes ----

template <class T>
kr_status krpReadNullValue(hid_t g, T& null, bool& has) {
  // Looks for a single-element float dataset at "PROPERTIES/nullvalue". Anything missing or of
  // another shape leaves has false. It returns 0 in every case, with errors kept quiet.
  has = false;
  QuietErrors quiet;
  GroupHandle p(H5Gopen2(g, "PROPERTIES", H5P_DEFAULT));
  if (!p.ok()) return 0;
  DatasetHandle d(H5Dopen2(p.get(), "nullvalue", H5P_DEFAULT));
  if (!d.ok() || krpGetDsetClass(d.get()) != H5T_FLOAT) return 0;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sget_simple_extent_npoints(sp.get()) != 1) return 0;
  // Reads into the memory type of T, so a double group's null is compared at double precision.
  const hid_t mem = std::is_same_v<T, double> ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT;
  has = H5Dread(d.get(), mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, &null) >= 0;
  return 0;
}

namespace {

// Extremes over the values taken; with none taken, both are the null value (or NaN).
template <class T>
void finish_extremes(double lo, double hi, bool has_null, T null, double& vmin, double& vmax) {
  // lo > hi only when nothing was taken, since lo starts at DBL_MAX and hi at -DBL_MAX. Both then
  // become the null value, or NaN when the group has none.
  if (lo > hi) {
    lo = hi = has_null ? static_cast<double>(null) : std::nan("");
  }
  vmin = lo;
  vmax = hi;
}

}  // namespace

template <class T>
kr_status krpDatasetMinMax(hid_t g, int n, const T* values, const std::vector<char>* taken,
                           double& vmin, double& vmax) {
  // Skips entries masked off by taken, NaN entries, and entries equal to the null value. Returns 1
  // on success, including when everything was skipped.
  if (n < 1) return kr_no_values;
  T null{};
  bool has_null = false;
  krpReadNullValue(g, null, has_null);
  double lo = DBL_MAX;
  double hi = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    const T v = values[i];
    if (taken && !(*taken)[static_cast<std::size_t>(i)]) continue;
    if (std::isnan(v) || (has_null && v == null)) continue;
    // For example, values {3, NaN, -2, 7} with null 7 give lo -2 and hi 3.
    if (lo >= v) lo = v;
    if (hi < v) hi = v;
  }
  finish_extremes(lo, hi, has_null, null, vmin, vmax);
  return 1;
}

template <class T>
kr_status krpVectorMinMax(hid_t g, int n, int c, const T* values, double& vmin, double& vmax) {
  // Compares nodes by squared magnitude and takes square roots only at the end, when at least one
  // node was counted. Components equal to the null value are left out of the sum, but their node
  // still counts. For example, c = 2 with {3, 4} gives s = 25 and magnitude 5.
  if (n < 1 || c < 1) return kr_no_values;
  T null{};
  bool has_null = false;
  krpReadNullValue(g, null, has_null);
  double lo = DBL_MAX;
  double hi = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    bool nan = false;
    for (int k = 0; k < c; ++k) {
      const T v = values[static_cast<std::size_t>(i) * static_cast<std::size_t>(c) +
                         static_cast<std::size_t>(k)];
      // Once a NaN is seen, the remaining components are skipped and the whole node is dropped
      // below.
      if (std::isnan(v)) nan = true;
      if (nan || (has_null && v == null)) continue;
      s += static_cast<double>(v) * static_cast<double>(v);
    }
    if (nan) continue;
    if (lo >= s) lo = s;
    if (hi < s) hi = s;
  }
  if (lo <= hi) {
    lo = std::sqrt(lo);
    hi = std::sqrt(hi);
  }
  finish_extremes(lo, hi, has_null, null, vmin, vmax);
  return 1;
}

// Explicit instantiations for the two element types the writers in this file pass.
template kr_status krpDatasetMinMax(hid_t, int, const float*, const std::vector<char>*, double&,
                                    double&);
template kr_status krpDatasetMinMax(hid_t, int, const double*, const std::vector<char>*, double&,
                                    double&);
template kr_status krpVectorMinMax(hid_t, int, int, const float*, double&, double&);
template kr_status krpVectorMinMax(hid_t, int, int, const double*, double&, double&);

// ---- Creating ----

kora_id kr_create_scalar_dataset(kora_id parent, const char* path, const char* units,
                                 const char* time_units, int compression, kora_id& group_id) {
  // Scalar and vector groups differ only in the kind given to krpCreateTypedGroup.
  return create_dataset_group(parent, path, units, time_units, compression, krp_scalar_kind,
                              group_id);
}

kora_id kr_create_vector_dataset(kora_id parent, const char* path, const char* units,
                                 const char* time_units, int compression, kora_id& group_id) {
  return create_dataset_group(parent, path, units, time_units, compression, krp_vector_kind,
                              group_id);
}

// Returns 1 on success rather than the id, which is left in group_id.
kr_status kr_create_scalar_dataset_with_fill(kora_id parent, const char* path, const char* units,
                                             const char* time_units, float fill, int compression,
                                             kora_id& group_id) {
  if (kr_create_scalar_dataset(parent, path, units, time_units, compression, group_id) < 0)
    return kr_failed;
  // If the fill attribute cannot be written, the group is closed and group_id reset, but the group
  // stays in the file.
  if (krpWriteAttFloat(group_id, fill_name, 1, &fill) < 0) {
    krpAppendErrorMessage("Error: couldn't add the fill value to this stupid data set");
    H5Gclose(group_id);
    group_id = kr_failed;
    return kr_failed;
  }
  return 1;
}

// Widens the value dimension of a scalar "Values" and keeps its row count. The width never
// narrows: with dims {3, 100}, n = 80 keeps {3, 100} and n = 150 gives {3, 150}. Growing past the
// maximum set at creation makes H5Dset_extent fail, as it does when "Values" was created without a
// fill value.
kr_status kr_extend_scalar_dataset(kora_id group_id, int n) {
  DatasetHandle d(H5Dopen2(group_id, values_name, H5P_DEFAULT));
  if (!d.ok()) {
    krpAppendErrorMessage("Error: couldn't extend this stupid data set");
    return kr_failed;
  }
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) {
    krpAppendErrorMessage("Error-Dataset Values are not simple");
    return kr_failed;
  }
  Extent e;
  // Only rank-2 (scalar) value datasets are accepted.
  if (krpGetSpaceExtent(sp.get(), e) != 2) {
    krpAppendErrorMessage("Error-Can't get dataset info or rank is wrong");
    return kr_failed;
  }
  // Never narrower than now: the values held stay.
  const hsize_t extent[2] = {e.dims[0], std::max(e.dims[1], static_cast<hsize_t>(std::max(n, 0)))};
  const herr_t st = H5Dset_extent(d.get(), extent);
  if (st < 0) krpAppendErrorMessage("Error-Can't extend the space of the Data Set");
  return st;
}

// ---- Appending whole time steps ----

kr_status kr_write_scalar_timestep(kora_id group_id, double time, int n, const float* values) {
  // Without min/max arguments, the extremes are computed from the values; the two zeros are
  // ignored.
  return write_timestep(group_id, time, n, 0, values, false, 0.0, 0.0);
}

// The given float extremes are widened to double; init_timestep narrows them again for
// single-precision groups.
kr_status kr_write_scalar_timestep_min_max(kora_id group_id, double time, int n,
                                           const float* values, float min, float max) {
  return write_timestep(group_id, time, n, 0, values, true, min, max);
}

kr_status kr_write_scalar_timestep_double(kora_id group_id, double time, int n,
                                          const double* values) {
  return write_timestep(group_id, time, n, 0, values, false, 0.0, 0.0);
}

kr_status kr_write_scalar_timestep_min_max_double(kora_id group_id, double time, int n,
                                                  const double* values, double min, double max) {
  return write_timestep(group_id, time, n, 0, values, true, min, max);
}

kr_status kr_write_vector_timestep(kora_id group_id, double time, int n, int c,
                                   const float* values) {
  return krpWriteVectorTimestep(group_id, time, n, c, values, false, 0.0, 0.0);
}

kr_status kr_write_vector_timestep_min_max(kora_id group_id, double time, int n, int c,
                                           const float* values, float min, float max) {
  return krpWriteVectorTimestep(group_id, time, n, c, values, true, min, max);
}

kr_status kr_write_vector_timestep_double(kora_id group_id, double time, int n, int c,
                                          const double* values) {
  return krpWriteVectorTimestep(group_id, time, n, c, values, false, 0.0, 0.0);
}

kr_status kr_write_vector_timestep_min_max_double(kora_id group_id, double time, int n, int c,
                                                  const double* values, double min, double max) {
  return krpWriteVectorTimestep(group_id, time, n, c, values, true, min, max);
}

// ---- Time steps in parts ----

kr_status kr_initialize_scalar_timestep(kora_id group_id, double time, int n, float min, float max,
                                        std::int64_t& index) {
  // Always single precision. It adds the rows and extremes but writes no values. The caller fills
  // the row given by index through the portion writers. The undo is committed only on success.
  AppendUndo undo(group_id);
  const kr_status st = krpInitScalarTimestep(group_id, time, n, false, min, max, index, undo);
  if (st >= 0) undo.commit();
  return st;
}

kr_status kr_initialize_vector_timestep(kora_id group_id, double time, int n, int c, float min,
                                        float max, std::int64_t& index) {
  AppendUndo undo(group_id);
  const kr_status st = krpInitVectorTimestep(group_id, time, n, c, false, min, max, index, undo);
  if (st >= 0) undo.commit();
  return st;
}

// t, k and m are 1-based step, 1-based first value and count. For example, t = 2, k = 11, m = 5
// writes row 1, columns 10 to 14.
kr_status kr_write_scalar_timestep_portion(kora_id group_id, int t, int m, int k,
                                           const float* values) {
  if (m < 1) return kr_no_values;
  if (t < 1 || k < 1) return kr_bad_selection;
  return krpWriteDset2DFloatPortion(group_id, values_name, static_cast<hsize_t>(t - 1), 1,
                                    static_cast<hsize_t>(k - 1), static_cast<hsize_t>(m), values);
}

// j is the 1-based first component. The box covers one step, m values and c components.
kr_status kr_write_vector_timestep_portion(kora_id group_id, int t, int m, int c, int k, int j,
                                           const float* values) {
  if (m < 1 || c < 1) return kr_no_values;
  if (t < 1 || k < 1 || j < 1) return kr_bad_selection;
  const Box3 box{
      {static_cast<hsize_t>(t - 1), static_cast<hsize_t>(k - 1), static_cast<hsize_t>(j - 1)},
      {1, static_cast<hsize_t>(m), static_cast<hsize_t>(c)}};
  return krpWriteDset3DPortion(group_id, values_name, H5T_NATIVE_FLOAT, box, values);
}

// Overwrites the extremes of step t in place. "Maxs" is written only after "Mins" succeeds, and
// nothing is undone if "Maxs" fails.
kr_status kr_set_dataset_timestep_min_max(kora_id group_id, int t, float min, float max) {
  if (t < 1) return kr_bad_selection;
  const auto row = static_cast<hsize_t>(t - 1);
  const kr_status st = krpWriteDset1DFloatPortion(group_id, mins_name, row, 1, &min);
  if (st < 0) return st;
  return krpWriteDset1DFloatPortion(group_id, maxs_name, row, 1, &max);
}

// ---- Activity flags ----

kr_status kr_initialize_active_timestep(kora_id group_id, int n, std::int64_t& index) {
  // Same commit rule as the value path: rows added by a failed call are removed.
  AppendUndo undo(group_id);
  const kr_status st = init_active(group_id, n, index, undo);
  if (st >= 0) undo.commit();
  return st;
}

kr_status kr_write_active_timestep(kora_id group_id, int n, const unsigned char* flags) {
  // Adds a row and fills it; the undo keeps the two steps together, so a failed write leaves no
  // empty row behind.
  AppendUndo undo(group_id);
  std::int64_t index = 0;
  kr_status st = init_active(group_id, n, index, undo);
  if (st < 0) return st;
  st = krpWriteDset2DPortion(group_id, active_name, H5T_NATIVE_UCHAR,
                             static_cast<hsize_t>(index - 1), 1, 0, static_cast<hsize_t>(n), flags);
  if (st >= 0) undo.commit();
  return st;
}

kr_status kr_write_active_timestep_portion(kora_id group_id, int t, int m, int k,
                                           const unsigned char* flags) {
  if (m < 1) return kr_no_values;
  if (t < 1 || k < 1) return kr_bad_selection;
  // Same 1-based convention as the scalar portion writer, applied to the flag dataset.
  return krpWriteDset2DPortion(group_id, active_name, H5T_NATIVE_UCHAR, static_cast<hsize_t>(t - 1),
                               1, static_cast<hsize_t>(k - 1), static_cast<hsize_t>(m), flags);
}

// ---- Rewinding ----

kr_status kr_set_dataset_num_times(kora_id group_id, int k) {
  // Only lowers or keeps the count. k may not exceed the current NumTimes or, when none can be
  // read, the number of rows in "Values". Only the attribute changes; datasets keep their rows.
  // For example, a count of 10 with k = 4 gives 4, and k = 12 fails.
  if (k < 0) return kr_failed;
  int t = 0;
  if (kr_get_dataset_num_times(group_id, t) >= 0) {
    if (k > t) return kr_failed;
  } else {
    DatasetHandle d(H5Dopen2(group_id, values_name, H5P_DEFAULT));
    if (!d.ok()) return d.status();
    SpaceHandle sp(H5Dget_space(d.get()));
    if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
    Extent e;
    if (krpGetSpaceExtent(sp.get(), e) < 1 || e.dims[0] < static_cast<hsize_t>(k)) return kr_failed;
  }
  return krpWriteAttInt(group_id, "NumTimes", 1, &k);
}

// ---- Reference time and location codes ----

kr_status kr_write_reftime(kora_id group_id, double julian) {
  // Stored as a single double attribute named "Reftime".
  return krpWriteAttDouble(group_id, "Reftime", 1, &julian);
}

kr_status kr_has_reftime(kora_id group_id, bool& has) {
  return krpDoesAttributeExist(group_id, "Reftime", has);
}

kr_status kr_read_reftime(kora_id group_id, double& julian) {
  return krpReadAttDouble(group_id, "Reftime", 1, &julian);
}

// The code and the i, j, k attributes are separate; writing one leaves the others as they are.
kr_status kr_write_dataset_location(kora_id group_id, int code) {
  return krpWriteAttInt(group_id, "DatasetLocation", 1, &code);
}

kr_status kr_write_dataset_location_ij(kora_id group_id, int i, int j) {
  const kr_status st = krpWriteAttInt(group_id, "DatasetLocationI", 1, &i);
  return st < 0 ? st : krpWriteAttInt(group_id, "DatasetLocationJ", 1, &j);
}

kr_status kr_write_dataset_location_ijk(kora_id group_id, int i, int j, int k) {
  // Builds on the i/j writer; K is written only if both of those succeeded.
  const kr_status st = kr_write_dataset_location_ij(group_id, i, j);
  return st < 0 ? st : krpWriteAttInt(group_id, "DatasetLocationK", 1, &k);
}

kr_status kr_read_dataset_location(kora_id group_id, int& code) {
  return krpReadAttInt(group_id, "DatasetLocation", 1, &code);
}

kr_status kr_read_dataset_location_ij(kora_id group_id, int& i, int& j) {
  // Reads stop at the first failure, leaving later outputs unwritten.
  const kr_status st = krpReadAttInt(group_id, "DatasetLocationI", 1, &i);
  return st < 0 ? st : krpReadAttInt(group_id, "DatasetLocationJ", 1, &j);
}

kr_status kr_read_dataset_location_ijk(kora_id group_id, int& i, int& j, int& k) {
  const kr_status st = kr_read_dataset_location_ij(group_id, i, j);
  return st < 0 ? st : krpReadAttInt(group_id, "DatasetLocationK", 1, &k);
}

}  // namespace kav
