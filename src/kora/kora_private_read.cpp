// Checked reads of the access layer beyond the plain ones: whole integer and indexed datasets,
// the steps of a one-block read, and unions of blocks.
#include <cmath>
#include <numeric>

#include "kora/kora_private.h"

namespace kav {

namespace {

// Opens a whole dataset of the class, rank and sizes asked for; kr_bad_dataset otherwise.
kr_status open_whole(hid_t loc, const char* name, H5T_class_t cls, int rank, const hsize_t* dims,
                     DatasetHandle& d, hsize_t& nvalues) {
  // The checks stop at the first mismatch; on success d stays open for the caller's read.
  d.reset(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  if (krpGetDsetClass(d.get()) != cls) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  // rank must be at least 1 and match the stored rank, and dims must hold that many entries, since
  // std::equal walks one per stored size.
  if (rank < 1 || krpGetSpaceExtent(sp.get(), e) != rank) return kr_bad_dataset;
  if (!std::equal(e.dims.begin(), e.dims.end(), dims)) return kr_bad_dataset;
  // nvalues is the product of the sizes: 3 x 4 gives 12, and any zero size gives 0, which callers
  // treat as nothing to read.
  nvalues = std::accumulate(e.dims.begin(), e.dims.end(), hsize_t{1}, std::multiplies<>());
  return 0;
}

// The number of values a dataset holds, read whole as doubles into `out`.
kr_status read_all_doubles(hid_t dset, std::vector<double>& out) {
  SpaceHandle sp(H5Dget_space(dset));
  if (!sp.ok()) return sp.status();
  const hssize_t n = H5Sget_simple_extent_npoints(sp.get());
  // A negative point count comes back as the status; zero leaves out empty and skips the read.
  if (n < 0) return static_cast<kr_status>(n);
  out.assign(static_cast<std::size_t>(n), 0.0);
  if (n == 0) return 0;
  return H5Dread(dset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
}

// Points in a box are the product of its counts, e.g. 2 x 5 gives 10; one zero count gives 0.
long long box_points(int rank, const hsize_t* count) {
  return static_cast<long long>(
      std::accumulate(count, count + rank, hsize_t{1}, std::multiplies<>()));
}

}  // namespace

kr_status krpReadDsetInt(hid_t loc, const char* name, int rank, const hsize_t* dims, int* values) {
  DatasetHandle d;
  hsize_t n = 0;
  const kr_status st = open_whole(loc, name, H5T_INTEGER, rank, dims, d, n);
  if (st < 0) return st;
  if (n == 0) return 0;
  // values must hold the product of dims ints, the sizes having been checked against dims.
  return H5Dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

kr_status krpReadDsetDoubleIndexed(hid_t loc, const char* name, int rank, const hsize_t* dims,
                                   std::size_t capacity, double* values) {
  DatasetHandle d;
  hsize_t n = 0;
  kr_status st = open_whole(loc, name, H5T_FLOAT, rank, dims, d, n);
  if (st < 0) return st;
  // An absent "Indices" is an ordinary failure here: its report goes to the error list.
  DatasetHandle indices(H5Dopen2(loc, "Indices", H5P_DEFAULT));
  if (!indices.ok()) {
    // Without Indices the values go straight into values, so the whole count must fit in capacity.
    if (n > capacity) return kr_bad_selection;
    if (n == 0) return 0;
    return H5Dread(d.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
  }
  std::vector<double> stored;
  std::vector<double> where;
  st = read_all_doubles(d.get(), stored);
  if (st < 0) return st;
  st = read_all_doubles(indices.get(), where);
  if (st < 0) return st;
  // One index per stored value; positions come from the file, so each is checked against the
  // caller's array before any value is placed.
  if (where.size() != stored.size()) return kr_bad_dataset;
  for (const double w : where) {
    // -1 marks a value that is dropped; other indices are truncated toward zero, so 2.9 lands at 2
    // and -0.5 at 0 (trunc gives -0.0, which passes pos >= 0), while NaN fails the test.
    if (w == -1.0) continue;
    const double pos = std::trunc(w);
    if (!(pos >= 0.0) || pos >= static_cast<double>(capacity)) return kr_bad_selection;
  }
  // Checking every index first leaves values unchanged when any is out of range; positions no
  // index names keep the caller's contents, and a repeated position takes the later value.
  for (std::size_t i = 0; i < stored.size(); ++i)
    if (where[i] != -1.0) values[static_cast<std::size_t>(std::trunc(where[i]))] = stored[i];
  return st;
}

// Each failure returns its step and that step's result, so a caller can name the failing HDF5
// call; success ends at the read step with the read's status.
PortionRead krpReadPortionSteps(hid_t loc, const char* name, int rank, H5T_class_t required,
                                hid_t mem_type, const hsize_t* start, const hsize_t* count,
                                bool box_memory, PortionRank rank_of, void* values) {
  using S = PortionStep;
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return {kr_bad_dataset, S::open, d.get()};
  TypeHandle t(H5Dget_type(d.get()));
  if (!t.ok()) return {t.status(), S::type, t.get()};
  const H5T_class_t cls = H5Tget_class(t.get());
  if (cls != required) return {kr_bad_dataset, S::type_class, cls};
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return {kr_bad_dataset, S::space, sp.get()};
  if (H5Sis_simple(sp.get()) <= 0) return {kr_bad_dataset, S::simple};
  int found = 0;
  // rank_of, when given, supplies the rank in place of the dataspace; without it ext and found
  // both hold the dataspace rank.
  const kr_status ext = rank_of ? rank_of(loc, name, sp.get(), found)
                                : (found = H5Sget_simple_extent_ndims(sp.get()));
  if (ext < 0 || found != rank) return {kr_bad_dataset, S::extent, ext, found};
  const herr_t sel = H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (sel < 0) return {sel, S::select, sel};
  // HDF5 checks a hyperslab against the extent only here: a box outside the dataset is refused.
  if (H5Sselect_valid(sp.get()) <= 0) return {kr_bad_selection, S::valid};
  const long long npoints = box_points(rank, count);
  const hsize_t flat[1] = {static_cast<hsize_t>(npoints)};
  // Memory is either shaped like the box or flat with npoints elements; values receives the box's
  // points in row-major order, e.g. 2 x 3 fills 6 elements.
  SpaceHandle mem(box_memory ? H5Screate_simple(rank, count, nullptr)
                             : H5Screate_simple(1, flat, nullptr));
  if (!mem.ok()) return {mem.status(), S::memory, mem.get(), npoints};
  if (npoints == 0) return {0, S::read};
  const herr_t st = H5Dread(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
  return {st, S::read, st};
}

kr_status krpAccessSelection(hid_t dset, hid_t space, bool write, hid_t mem_type,
                             std::size_t capacity, void* values) {
  if (H5Sselect_valid(space) <= 0) return kr_bad_selection;
  const hssize_t npoints = H5Sget_select_npoints(space);
  if (npoints < 0) return static_cast<kr_status>(npoints);
  // capacity counts elements of mem_type in values, so a selection of 9 points needs capacity at
  // least 9; an empty selection transfers nothing.
  if (static_cast<std::size_t>(npoints) > capacity) return kr_bad_selection;
  if (npoints == 0) return 0;
  const hsize_t m[1] = {static_cast<hsize_t>(npoints)};
  SpaceHandle mem(H5Screate_simple(1, m, nullptr));
  if (!mem.ok()) return mem.status();
  return write ? H5Dwrite(dset, mem_type, mem.get(), space, H5P_DEFAULT, values)
               : H5Dread(dset, mem_type, mem.get(), space, H5P_DEFAULT, values);
}

kr_status krpReadDset2DFloatPortions(hid_t loc, const char* name, const std::vector<Box2>& blocks,
                                     std::size_t capacity, float* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  TypeHandle t(H5Dget_type(d.get()));
  if (!t.ok()) return t.status();
  if (H5Tget_class(t.get()) != H5T_FLOAT) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  // Rank comes from the stored dataspace, not a counted extent.
  if (H5Sget_simple_extent_ndims(sp.get()) != 2) return kr_bad_dataset;
  const kr_status st = krpSelectBoxes(sp.get(), blocks);
  if (st < 0) return st;
  return krpAccessSelection(d.get(), sp.get(), false, H5T_NATIVE_FLOAT, capacity, values);
}

}  // namespace kav
