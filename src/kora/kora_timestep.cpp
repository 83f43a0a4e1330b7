// Time-step forms of the dataset reads, appends and extensions.
#include "kora/kora_timestep.h"

#include <algorithm>
#include <numeric>

namespace kav {

namespace {

constexpr const char* num_times_name = "NumTimes";

// A member opened for adding rows, with its extent and the first row after the counted ones.
struct RowsToAdd {
  DatasetHandle dset;
  Extent extent;
  hsize_t first_row = 0;
  std::vector<hsize_t> new_extent;
};

kr_status prepare_rows(hid_t loc, const char* name, int rank, hsize_t count, const hsize_t* sizes,
                       H5T_class_t cls, bool for_writing, RowsToAdd& r) {
  r.dset.reset(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!r.dset.ok()) return r.dset.status();
  SpaceHandle sp(H5Dget_space(r.dset.get()));
  if (!sp.ok()) return sp.status();
  if (H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  if (krpGetSpaceExtent(sp.get(), r.extent) != rank) return kr_bad_dataset;
  for (int i = 1; i < rank; ++i)
    if (r.extent.dims[static_cast<std::size_t>(i)] != sizes[i - 1]) return kr_bad_dataset;
  if (krpGetDsetClass(r.dset.get()) != cls) return kr_bad_dataset;
  Extent counted = r.extent;
  krtApplyCountedExtent(loc, counted, for_writing);
  r.first_row = counted.dims[0];
  if (r.extent.maxdims[0] < r.first_row + count) return kr_bad_dataset;
  r.new_extent = r.extent.dims;
  r.new_extent[0] = std::max(r.extent.dims[0], r.first_row + count);
  return 0;
}

}  // namespace

kr_status krtGetNumTimes(hid_t group, int& n) {
  n = -1;
  bool exists = false;
  krpDoesAttributeExist(group, num_times_name, exists);
  int value = 0;
  if (exists && krpReadAttInt(group, num_times_name, 1, &value) >= 0) n = value;
  return 1;
}

kr_status krtIncrementNumTimes(hid_t group) {
  int n = -1;
  krtGetNumTimes(group, n);
  if (n < 0) return 1;
  const int next = n + 1;
  const kr_status st = krpWriteAttInt(group, num_times_name, 1, &next);
  return st < 0 ? st : 1;
}

void krtApplyCountedExtent(hid_t group, Extent& e, bool for_writing) {
  if (e.rank < 1) return;
  int n = -1;
  krtGetNumTimes(group, n);
  if (n < 0) return;
  const long long c = for_writing ? n - 1LL : n;
  if (c >= 0 && static_cast<hsize_t>(c) <= e.dims[0]) e.dims[0] = static_cast<hsize_t>(c);
}

kr_status krtGetSimpleDataspaceInfoFromName(hid_t loc, const char* name, bool for_writing,
                                            Extent& e) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  const int rank = krpGetSpaceExtent(sp.get(), e);
  if (rank < 0) return rank;
  krtApplyCountedExtent(loc, e, for_writing);
  return 0;
}

kr_status krtReadDset1D(hid_t loc, const char* name, int n, hid_t mem_type, void* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  if (krpGetSpaceExtent(sp.get(), e) != 1) return kr_bad_dataset;
  krtApplyCountedExtent(loc, e, false);
  if (n < 0 || e.dims[0] != static_cast<hsize_t>(n)) return kr_bad_dataset;
  if (n == 0) return 0;
  const hsize_t start[1] = {0};
  const hsize_t count[1] = {static_cast<hsize_t>(n)};
  if (H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
    return kr_bad_selection;
  SpaceHandle mem(H5Screate_simple(1, count, nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dread(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status krtReadDsetPortion(hid_t loc, const char* name, int rank, H5T_class_t required,
                             hid_t mem_type, const hsize_t* start, const hsize_t* count,
                             void* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  if (required != H5T_NO_CLASS && krpGetDsetClass(d.get()) != required) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  if (krpGetSpaceExtent(sp.get(), e) != rank) return kr_bad_dataset;
  // The box is checked against the stored extent, not the counted one: a reader may name a
  // time step beyond "NumTimes".
  for (std::size_t i = 0; i < static_cast<std::size_t>(rank); ++i)
    if (count[i] == 0 || start[i] + count[i] > e.dims[i]) return kr_bad_selection;
  const herr_t st = H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (st < 0) return st;
  if (H5Sselect_valid(sp.get()) <= 0) return kr_bad_selection;
  const hsize_t n[1] = {std::accumulate(count, count + rank, hsize_t{1}, std::multiplies<>())};
  SpaceHandle mem(H5Screate_simple(1, n, nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dread(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status krtAccessDsetFloatPoints(hid_t loc, bool write, const char* name, std::size_t npoints,
                                   const hsize_t* coords, int rank, float* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  if (krpGetDsetClass(d.get()) != H5T_FLOAT) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  Extent e;
  if (krpGetSpaceExtent(sp.get(), e) != rank) return kr_bad_dataset;
  if (npoints == 0) return 0;
  for (std::size_t p = 0; p < npoints; ++p)
    for (std::size_t i = 0; i < static_cast<std::size_t>(rank); ++i)
      if (coords[p * static_cast<std::size_t>(rank) + i] >= e.dims[i]) return kr_bad_selection;
  const herr_t st = H5Sselect_elements(sp.get(), H5S_SELECT_SET, npoints, coords);
  if (st < 0) return st;
  if (H5Sselect_valid(sp.get()) <= 0) return kr_bad_selection;
  const hsize_t n[1] = {npoints};
  SpaceHandle mem(H5Screate_simple(1, n, nullptr));
  if (!mem.ok()) return mem.status();
  return write ? H5Dwrite(d.get(), H5T_NATIVE_FLOAT, mem.get(), sp.get(), H5P_DEFAULT, values)
               : H5Dread(d.get(), H5T_NATIVE_FLOAT, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status krtCheckAddRows(hid_t loc, const char* name, int rank, hsize_t count,
                          const hsize_t* sizes, H5T_class_t cls) {
  RowsToAdd r;
  const kr_status st = prepare_rows(loc, name, rank, count, sizes, cls, false, r);
  return st < 0 ? st : 0;
}

kr_status krtAppendDset1D(hid_t loc, const char* name, int n, hid_t mem_type, const void* values) {
  if (n < 1) return kr_no_values;
  RowsToAdd r;
  const auto count = static_cast<hsize_t>(n);
  kr_status st = prepare_rows(loc, name, 1, count, nullptr, H5T_FLOAT, true, r);
  if (st < 0) return st;
  if (H5Dset_extent(r.dset.get(), r.new_extent.data()) < 0) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(r.dset.get()));
  if (!sp.ok()) return sp.status();
  const hsize_t start[1] = {r.first_row};
  const hsize_t counts[1] = {count};
  st = H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, counts, nullptr);
  if (st < 0) return st;
  SpaceHandle mem(H5Screate_simple(1, counts, nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dwrite(r.dset.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status krtExtendDset(hid_t loc, const char* name, int rank, hsize_t count, const hsize_t* sizes,
                        hid_t mem_type) {
  RowsToAdd r;
  const kr_status st = prepare_rows(loc, name, rank, count, sizes, H5Tget_class(mem_type), true, r);
  if (st < 0) return st;
  return H5Dset_extent(r.dset.get(), r.new_extent.data()) < 0 ? kr_bad_dataset : 0;
}

}  // namespace kav
