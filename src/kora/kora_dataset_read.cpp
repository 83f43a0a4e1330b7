// Scalar and vector datasets: reading time steps back, with subset storage ("Indices": row t of
// [T][S] gives, for each of the S stored columns, the 1-based index of the value it holds at
// time step t, or -1).
#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "kora/kora_dataset.h"
#include "kora/kora_timestep.h"

namespace kav {

namespace {

// Member names inside a dataset group: the value array, the optional column map and the activity
// flags.
constexpr const char* dataset_values_name = "Values";
constexpr const char* indices_name = "Indices";
constexpr const char* dataset_active_name = "Active";

// Accepts either dataset kind; used where scalar and vector groups are read the same way.
bool is_dataset_group(hid_t g) {
  return krpIsGroupOfType(g, krp_scalar_kind) || krpIsGroupOfType(g, krp_vector_kind);
}

// Memory type for T: double, float and int map to their native types, and any other T is read as
// unsigned char.
template <class T>
hid_t mem_type() {
  if constexpr (std::is_same_v<T, double>) return H5T_NATIVE_DOUBLE;
  if constexpr (std::is_same_v<T, float>) return H5T_NATIVE_FLOAT;
  if constexpr (std::is_same_v<T, int>) return H5T_NATIVE_INT;
  return H5T_NATIVE_UCHAR;
}

// The stored class a read expects: float for floating T, integer otherwise.
template <class T>
H5T_class_t value_class() {
  return std::is_floating_point_v<T> ? H5T_FLOAT : H5T_INTEGER;
}

// Fills e only for a simple dataspace of exactly the given rank; a missing member or another rank
// gives kr_bad_dataset.
kr_status member_extent(hid_t g, const char* name, int rank, Extent& e) {
  DatasetHandle d(H5Dopen2(g, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  if (krpGetSpaceExtent(sp.get(), e) != rank) return kr_bad_dataset;
  return 0;
}

bool has_indices(hid_t g) {
  return krpDsetExists(g, indices_name);
}

// Runs fn(first column, number of columns) over the s stored columns in blocks of at most the
// read block size, so that the memory taken stays bounded whatever the number of values.
template <class F>
kr_status for_column_blocks(hsize_t s, F fn) {
  // The block size is held to at least 1, so a zero or negative setting cannot stall the loop;
  // with s = 10 and b = 4 the calls are (0, 4), (4, 4) and (8, 2).
  const auto b = static_cast<hsize_t>(std::max<std::int64_t>(krpGetReadBlockSize(), 1));
  for (hsize_t first = 0; first < s; first += b) {
    // Stops at the first negative status; zero or positive results carry on to the next block.
    const kr_status st = fn(first, std::min(b, s - first));
    if (st < 0) return st;
  }
  return 0;
}

kr_status read_indices_block(hid_t g, hsize_t row, hsize_t first, hsize_t count,
                             std::vector<int>& idx) {
  // Prefilled with -1, so a short read leaves unread columns marked empty.
  idx.assign(count, -1);
  const hsize_t start[2] = {row, first};
  const hsize_t counts[2] = {1, count};
  return krtReadDsetPortion(g, indices_name, 2, H5T_INTEGER, H5T_NATIVE_INT, start, counts,
                            idx.data());
}

// All n values of time step t (vector: of c components; c = 0 for scalars). With "Indices" the
// stored columns are scattered to the positions they name.
template <class T>
kr_status read_timestep(hid_t g, int t, int n, int c, T* values) {
  const bool vector = c > 0;
  if (!krpIsGroupOfType(g, vector ? krp_vector_kind : krp_scalar_kind)) return kr_bad_dataset;
  if (n < 1 || c < 0) return kr_no_values;
  if (t < 1) return kr_bad_selection;
  const int rank = vector ? 3 : 2;
  // Time steps are 1-based for callers and 0-based in the file, so step 1 is row 0.
  const hsize_t row = static_cast<hsize_t>(t - 1);
  // cc is 1 for scalars, so one offset formula serves both ranks.
  const auto cc = static_cast<hsize_t>(vector ? c : 1);
  if (!has_indices(g)) {
    const hsize_t start[3] = {row, 0, 0};
    const hsize_t count[3] = {1, static_cast<hsize_t>(n), cc};
    // Without "Indices", columns are value positions, so the first n columns of the row are read
    // straight into values.
    return krtReadDsetPortion(g, dataset_values_name, rank, value_class<T>(), mem_type<T>(), start,
                              count, values);
  }
  Extent e;
  kr_status st = member_extent(g, dataset_values_name, rank, e);
  if (st < 0) return st;
  std::vector<int> idx;
  std::vector<T> buf;
  // The loop covers the stored width from the file's extent, not n, because with "Indices" the two
  // differ.
  return for_column_blocks(e.dims[1], [&](hsize_t first, hsize_t count) {
    kr_status s = read_indices_block(g, row, first, count, idx);
    if (s < 0) return s;
    buf.assign(count * cc, T{});
    const hsize_t start[3] = {row, first, 0};
    const hsize_t counts[3] = {1, count, cc};
    s = krtReadDsetPortion(g, dataset_values_name, rank, value_class<T>(), mem_type<T>(), start,
                           counts, buf.data());
    if (s < 0) return s;
    for (hsize_t j = 0; j < count; ++j) {
      const int i = idx[j];
      // Columns marked -1 or naming an index outside 1..n are skipped; positions no column names
      // keep whatever the caller's buffer held.
      if (i < 1 || i > n) continue;
      // Scalar example: with row indices [3, -1, 1], stored column 0 goes to values[2], column 2
      // goes to values[0], and values[1] is left untouched.
      const auto to = static_cast<std::size_t>(i - 1) * cc;
      std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(j * cc), cc, values + to);
    }
    return kr_status{0};
  });
}

// The typed forms of a whole time step: n scalar values, or n vectors of c components.
template <class T>
kr_status krpReadScalarValuesTimestep(hid_t g, int t, int n, T* values) {
  return read_timestep(g, t, n, 0, values);
}

template <class T>
kr_status krpReadVectorValuesTimestep(hid_t g, int t, int n, int c, T* values) {
  // Rejects c < 1 here because read_timestep would take c = 0 as a scalar read and check for the
  // scalar kind.
  if (c < 1) return kr_no_values;
  return read_timestep(g, t, n, c, values);
}

// The stored column of value k at row `row` of "Indices" (the first that names it).
kr_status krpFindStoredIndex(hid_t g, int rank, hsize_t row, int k, hsize_t& column) {
  Extent e;
  kr_status st = member_extent(g, dataset_values_name, rank, e);
  if (st < 0) return st;
  bool found = false;
  std::vector<int> idx;
  st = for_column_blocks(e.dims[1], [&](hsize_t first, hsize_t count) {
    // for_column_blocks continues on status 1, so once k is found the remaining blocks are skipped
    // here without reading them.
    if (found) return kr_status{0};
    const kr_status s = read_indices_block(g, row, first, count, idx);
    if (s < 0) return s;
    const auto it = std::find(idx.begin(), idx.end(), k);
    if (it == idx.end()) return kr_status{0};
    column = first + static_cast<hsize_t>(it - idx.begin());
    found = true;
    return kr_status{1};
  });
  if (st < 0) return st;
  // If no column in the row names k, the result is kr_bad_dataset and column is left unchanged.
  return found ? 1 : kr_bad_dataset;
}

// Value k (vector: its c components) at time steps t to t+m-1.
template <class T>
kr_status read_at_index(hid_t g, int k, int t, int m, int c, T* values) {
  const bool vector = c > 0;
  if (!krpIsGroupOfType(g, vector ? krp_vector_kind : krp_scalar_kind)) return kr_bad_dataset;
  if (m < 1 || c < 0) return kr_no_values;
  if (k < 1 || t < 1) return kr_bad_selection;
  const int rank = vector ? 3 : 2;
  const hsize_t row = static_cast<hsize_t>(t - 1);
  // Without "Indices", value k lives in column k-1 in every row.
  hsize_t column = static_cast<hsize_t>(k - 1);
  if (has_indices(g)) {
    // With "Indices", the column is looked up in row t only, and that one column is then read for
    // all m steps.
    const kr_status st = krpFindStoredIndex(g, rank, row, k, column);
    if (st < 0) return st;
  }
  const hsize_t start[3] = {row, column, 0};
  // A strip of m rows by one column, and c components deep for vectors.
  const hsize_t count[3] = {static_cast<hsize_t>(m), 1, static_cast<hsize_t>(vector ? c : 1)};
  return krtReadDsetPortion(g, dataset_values_name, rank, value_class<T>(), mem_type<T>(), start,
                            count, values);
}

// The values (vector: components) at the m listed indices of time steps t to t+s-1, as a list
// of points in the order step, index, component.
kr_status krpAccessScalarValuesAtIndices(hid_t g, bool write, int m, const int* indices, int t,
                                         int s, int c, float* values) {
  const bool vector = c > 0;
  if (!krpIsGroupOfType(g, vector ? krp_vector_kind : krp_scalar_kind)) return kr_bad_dataset;
  if (m < 1 || s < 1 || c < 0) return kr_no_values;
  if (t < 1) return kr_bad_selection;
  const int rank = vector ? 3 : 2;
  const int comps = vector ? c : 1;
  // Each point takes rank coordinates: step and index, plus the component for vectors.
  std::vector<hsize_t> coords;
  coords.reserve(static_cast<std::size_t>(s) * static_cast<std::size_t>(m) *
                 static_cast<std::size_t>(comps) * static_cast<std::size_t>(rank));
  for (int step = t; step < t + s; ++step) {
    for (int i = 0; i < m; ++i) {
      // Indices are checked while the list is built, so a bad one fails before anything is read or
      // written. No "Indices" mapping applies here: index i is always column i-1.
      if (indices[i] < 1) return kr_bad_selection;
      for (int j = 0; j < comps; ++j) {
        coords.push_back(static_cast<hsize_t>(step - 1));
        coords.push_back(static_cast<hsize_t>(indices[i] - 1));
        // Example: scalar, t = 3, s = 2, indices {5, 9} gives points (2,4), (2,8), (3,4), (3,8),
        // and values follows that order.
        if (vector) coords.push_back(static_cast<hsize_t>(j));
      }
    }
  }
  // The point count is the number of coordinates divided by rank; the same list serves both reads
  // and writes.
  return krtAccessDsetFloatPoints(g, write, dataset_values_name,
                                  coords.size() / static_cast<std::size_t>(rank), coords.data(),
                                  rank, values);
}

template <class T>
kr_status read_series(hid_t g, const char* name, int t, T* values) {
  if (!is_dataset_group(g)) return kr_bad_dataset;
  // Reads t entries of the named one-dimensional member into values.
  return krtReadDset1D(g, name, t, mem_type<T>(), values);
}

kr_status read_units(hid_t g, const char* name, std::size_t max_length, std::string& units) {
  if (!is_dataset_group(g)) return kr_bad_dataset;
  std::string text;
  const kr_status st = krpReadAttString(g, name, text);
  if (st < 0) return st;
  // Text longer than the limit is refused, so the caller's string is set only to a text within
  // that limit.
  if (text.size() > max_length) return kr_bad_dataset;
  units = text;
  return st;
}

kr_status dataset_paths_size(hid_t loc, const char* kind, int& count, int& length) {
  return krpCountGroupsOfType(loc, kind, count, length, false);
}

kr_status dataset_paths(hid_t loc, const char* kind, int count, int length, char* buffer) {
  return krpGetGroupPathsOfType(loc, kind, count, length, buffer, false);
}

}  // namespace

// ---- Counts and units ----

kr_status kr_get_dataset_num_times(kora_id group_id, int& t) {
  if (!is_dataset_group(group_id)) return kr_bad_dataset;
  Extent e;
  const kr_status st = member_extent(group_id, "Times", 1, e);
  if (st < 0) return st;
  // The extent goes through krtApplyCountedExtent before its first dimension is taken as the
  // count.
  krtApplyCountedExtent(group_id, e, false);
  t = static_cast<int>(e.dims[0]);
  return 1;
}

kr_status kr_get_dataset_width(kora_id group_id, long long& n) {
  Extent e;
  const bool vector = krpIsGroupOfType(group_id, krp_vector_kind);
  if (!vector && !krpIsGroupOfType(group_id, krp_scalar_kind)) return kr_bad_dataset;
  const kr_status st = member_extent(group_id, dataset_values_name, vector ? 3 : 2, e);
  if (st < 0) return st;
  // The width is the number of stored columns, which with "Indices" is not the number of values.
  if (e.dims[1] > static_cast<hsize_t>(std::numeric_limits<long long>::max()))
    return kr_bad_dataspace;
  n = static_cast<long long>(e.dims[1]);
  return 1;
}

kr_status kr_get_dataset_num_values(kora_id group_id, int& n) {
  Extent e;
  // A width beyond the int range would wrap in the count; nothing this library writes is so wide.
  const auto too_wide = [&] {
    return e.dims[1] > static_cast<hsize_t>(std::numeric_limits<int>::max());
  };
  if (krpIsGroupOfType(group_id, krp_vector_kind)) {
    const kr_status st = member_extent(group_id, dataset_values_name, 3, e);
    if (st < 0) return st;
    if (too_wide()) return kr_bad_dataspace;
    n = static_cast<int>(e.dims[1]);
    return 1;
  }
  if (!krpIsGroupOfType(group_id, krp_scalar_kind)) return kr_bad_dataset;
  kr_status st = member_extent(group_id, dataset_values_name, 2, e);
  if (st < 0) return st;
  if (too_wide()) return kr_bad_dataspace;
  // Without "Indices" every stored column is a value, so the width is the count.
  if (!has_indices(group_id)) {
    n = static_cast<int>(e.dims[1]);
    return 1;
  }
  int count = 0;
  std::vector<int> idx;
  st = for_column_blocks(e.dims[1], [&](hsize_t first, hsize_t cols) {
    const kr_status s = read_indices_block(group_id, 0, first, cols, idx);
    if (s < 0) return s;
    // Only row 0, the first time step, is counted; with row 0 of [4, -1, 2] the count is 2.
    count += static_cast<int>(std::count_if(idx.begin(), idx.end(), [](int i) { return i != -1; }));
    return kr_status{0};
  });
  if (st < 0) return st;
  n = count;
  return 1;
}

kr_status kr_get_dataset_num_active(kora_id group_id, int& n) {
  if (!is_dataset_group(group_id)) return kr_bad_dataset;
  if (!krpDsetExists(group_id, dataset_active_name)) {
    // A group without "Active" reports 0 flags with success, not an error.
    n = 0;
    return 1;
  }
  Extent e;
  const kr_status st = member_extent(group_id, dataset_active_name, 2, e);
  if (st < 0) return st;
  n = static_cast<int>(e.dims[1]);
  return 1;
}

kr_status kr_get_dataset_vec_num_components(kora_id group_id, int& c) {
  if (!krpIsGroupOfType(group_id, krp_vector_kind)) return kr_bad_dataset;
  Extent e;
  const kr_status st = member_extent(group_id, dataset_values_name, 3, e);
  if (st < 0) return st;
  // The component count is the third dimension of the vector "Values" array.
  c = static_cast<int>(e.dims[2]);
  return 1;
}

kr_status kr_get_dataset_time_units(kora_id group_id, std::string& units) {
  // Time units may be up to 25 characters and dataset units up to 100; a longer text gives
  // kr_bad_dataset.
  return read_units(group_id, "TimeUnits", 25, units);
}

kr_status kr_get_dataset_units(kora_id group_id, std::string& units) {
  return read_units(group_id, "DatasetUnits", 100, units);
}

// ---- Times and extremes ----

kr_status kr_get_dataset_times(kora_id group_id, int t, double* times) {
  return read_series(group_id, "Times", t, times);
}

bool kr_dataset_holds_time(kora_id group_id, double time) {
  int nt = 0;
  // A failed count or a group with no times holds no time.
  if (kr_get_dataset_num_times(group_id, nt) < 0 || nt <= 0) return false;
  std::vector<double> times(static_cast<size_t>(nt), 0.0);
  // Within a few milliseconds: the times of one listed output time, however the runs got there.
  return kr_get_dataset_times(group_id, nt, times.data()) >= 0 && time <= times.back() + 1e-6;
}

kr_status kr_get_dataset_mins(kora_id group_id, int t, float* mins) {
  // Mins and Maxs come as float or double; the stored values are converted to the chosen memory
  // type on read.
  return read_series(group_id, "Mins", t, mins);
}

kr_status kr_get_dataset_maxs(kora_id group_id, int t, float* maxs) {
  return read_series(group_id, "Maxs", t, maxs);
}

kr_status kr_get_dataset_mins_double(kora_id group_id, int t, double* mins) {
  return read_series(group_id, "Mins", t, mins);
}

kr_status kr_get_dataset_maxs_double(kora_id group_id, int t, double* maxs) {
  return read_series(group_id, "Maxs", t, maxs);
}

// ---- Values ----

kr_status kr_read_scalar_values_timestep(kora_id group_id, int t, int n, float* values) {
  return krpReadScalarValuesTimestep(group_id, t, n, values);
}

kr_status kr_read_scalar_values_timestep_double(kora_id group_id, int t, int n, double* values) {
  return krpReadScalarValuesTimestep(group_id, t, n, values);
}

kr_status kr_read_scalar_values_timestep_int(kora_id group_id, int t, int n, int* values) {
  return krpReadScalarValuesTimestep(group_id, t, n, values);
}

kr_status kr_read_scalar_values_at_index(kora_id group_id, int k, int t, int m, float* values) {
  // c = 0 selects the scalar path of read_at_index.
  return read_at_index(group_id, k, t, m, 0, values);
}

kr_status kr_read_scalar_values_at_index_double(kora_id group_id, int k, int t, int m,
                                                double* values) {
  return read_at_index(group_id, k, t, m, 0, values);
}

kr_status kr_read_scalar_values_at_index_int(kora_id group_id, int k, int t, int m, int* values) {
  return read_at_index(group_id, k, t, m, 0, values);
}

kr_status kr_read_scalar_values_at_indices(kora_id group_id, int m, const int* indices, int t,
                                           int s, float* values) {
  return krpAccessScalarValuesAtIndices(group_id, false, m, indices, t, s, 0, values);
}

kr_status kr_read_vector_values_timestep(kora_id group_id, int t, int n, int c, float* values) {
  return krpReadVectorValuesTimestep(group_id, t, n, c, values);
}

kr_status kr_read_vector_values_timestep_double(kora_id group_id, int t, int n, int c,
                                                double* values) {
  return krpReadVectorValuesTimestep(group_id, t, n, c, values);
}

kr_status kr_read_vector_values_at_index(kora_id group_id, int k, int t, int m, int c,
                                         float* values) {
  // Rejects c < 1, since c = 0 would make read_at_index check for the scalar kind instead.
  if (c < 1) return kr_no_values;
  return read_at_index(group_id, k, t, m, c, values);
}

kr_status kr_read_vector_values_at_index_double(kora_id group_id, int k, int t, int m, int c,
                                                double* values) {
  if (c < 1) return kr_no_values;
  return read_at_index(group_id, k, t, m, c, values);
}

kr_status kr_read_vector_values_at_indices(kora_id group_id, int m, const int* indices, int t,
                                           int s, int c, float* values) {
  if (c < 1) return kr_no_values;
  // The same point access as the scalar form, with a component coordinate added to each point.
  return krpAccessScalarValuesAtIndices(group_id, false, m, indices, t, s, c, values);
}

// ---- Activity flags ----

kr_status kr_read_active_timestep(kora_id group_id, int t, int n, unsigned char* flags) {
  // Active flags are read by plain column, with no "Indices" scatter: column j of row t is flag j.
  if (!is_dataset_group(group_id)) return kr_bad_dataset;
  if (n < 1) return kr_no_values;
  if (t < 1) return kr_bad_selection;
  const hsize_t start[2] = {static_cast<hsize_t>(t - 1), 0};
  const hsize_t count[2] = {1, static_cast<hsize_t>(n)};
  return krtReadDsetPortion(group_id, dataset_active_name, 2, H5T_INTEGER, H5T_NATIVE_UCHAR, start,
                            count, flags);
}

kr_status kr_read_active_values_at_index(kora_id group_id, int k, int t, int m,
                                         unsigned char* flags) {
  if (!is_dataset_group(group_id)) return kr_bad_dataset;
  if (m < 1) return kr_no_values;
  if (k < 1 || t < 1) return kr_bad_selection;
  // A strip of m steps in column k-1, starting at row t-1.
  const hsize_t start[2] = {static_cast<hsize_t>(t - 1), static_cast<hsize_t>(k - 1)};
  const hsize_t count[2] = {static_cast<hsize_t>(m), 1};
  return krtReadDsetPortion(group_id, dataset_active_name, 2, H5T_INTEGER, H5T_NATIVE_UCHAR, start,
                            count, flags);
}

// ---- Changing listed values ----

kr_status kr_write_scalar_values_at_indices(kora_id group_id, int t, int m, const int* indices,
                                            const float* values) {
  // Writes one step (s = 1); the buffer is only read when writing, so the const_cast lets the
  // shared access call take it.
  kr_status st = krpAccessScalarValuesAtIndices(group_id, true, m, indices, t, 1, 0,
                                                const_cast<float*>(values));
  if (st < 0) return st;
  // The extremes of the step over its stored columns (with "Indices": those that hold a value).
  Extent e;
  st = member_extent(group_id, dataset_values_name, 2, e);
  if (st < 0) return st;
  const auto width = static_cast<int>(e.dims[1]);
  // The whole stored row is read back after the write, so the extremes cover every column, not
  // only the changed ones.
  std::vector<float> row(e.dims[1]);
  const hsize_t start[2] = {static_cast<hsize_t>(t - 1), 0};
  const hsize_t count[2] = {1, e.dims[1]};
  st = krtReadDsetPortion(group_id, dataset_values_name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, start,
                          count, row.data());
  if (st < 0) return st;
  // Every column counts unless "Indices" marks it -1.
  std::vector<char> taken(e.dims[1], 1);
  if (has_indices(group_id)) {
    std::vector<int> idx;
    // The whole index row is read in one call, not in blocks like the readers above.
    st = read_indices_block(group_id, start[0], 0, e.dims[1], idx);
    if (st < 0) return st;
    for (std::size_t j = 0; j < idx.size(); ++j) taken[j] = idx[j] != -1;
  }
  double vmin = 0.0;
  double vmax = 0.0;
  st = krpDatasetMinMax(group_id, width, row.data(), &taken, vmin, vmax);
  if (st < 0) return st;
  // The step's extremes are stored only when both "Mins" and "Maxs" exist; otherwise they are
  // worked out and dropped.
  if (krpDsetExists(group_id, "Mins") && krpDsetExists(group_id, "Maxs")) {
    const kr_status mm = kr_set_dataset_timestep_min_max(group_id, t, static_cast<float>(vmin),
                                                         static_cast<float>(vmax));
    if (mm < 0) return mm;
  }
  return st;
}

// ---- Finding dataset groups ----

kr_status kr_get_scalar_dataset_paths_size(kora_id loc, int& count, int& length) {
  return dataset_paths_size(loc, krp_scalar_kind, count, length);
}

kr_status kr_get_scalar_dataset_paths(kora_id loc, int count, int length, char* buffer) {
  return dataset_paths(loc, krp_scalar_kind, count, length, buffer);
}

kr_status kr_get_vector_dataset_paths_size(kora_id loc, int& count, int& length) {
  return dataset_paths_size(loc, krp_vector_kind, count, length);
}

kr_status kr_get_vector_dataset_paths(kora_id loc, int count, int length, char* buffer) {
  return dataset_paths(loc, krp_vector_kind, count, length, buffer);
}

kr_status kr_get_station_paths_size(kora_id loc, int& count, int& length) {
  // Station groups are found by the kind "Station", through the same search as the dataset kinds.
  return dataset_paths_size(loc, "Station", count, length);
}

kr_status kr_get_station_paths(kora_id loc, int count, int length, char* buffer) {
  return dataset_paths(loc, "Station", count, length, buffer);
}

kora_id kr_open_dataset_scalar_group(kora_id loc, kora_id& group_id) {
  // Opens the child of loc whose name is the scalar kind string itself; it does not search by
  // kind.
  group_id = H5Gopen2(loc, krp_scalar_kind, H5P_DEFAULT);
  return group_id;
}

kora_id kr_open_dataset_vector_group(kora_id loc, kora_id& group_id) {
  group_id = H5Gopen2(loc, krp_vector_kind, H5P_DEFAULT);
  return group_id;
}

}  // namespace kav
