// Time-step forms of the dataset reads, appends and extensions.
#include "kora/kora_timestep.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <numeric>

namespace kav {

namespace {

// Name of the group attribute that holds the counted number of time steps.
constexpr const char* num_times_name = "NumTimes";

// A member opened for adding rows, with its extent and the first row after the counted ones.
struct RowsToAdd {
  // Kept open so the caller can extend and write the dataset that was checked.
  DatasetHandle dset;
  // The stored extent, not cut by NumTimes.
  Extent extent;
  // Counted length of the first dimension; the new rows begin here.
  hsize_t first_row = 0;
  // Stored sizes with the first raised to hold the new rows, never below the stored size.
  std::vector<hsize_t> new_extent;
};

// Checks the member and works out where rows go and the extent to set, writing nothing to the
// file. sizes[i - 1] is compared with dims[i], so sizes holds rank - 1 entries and is never read
// for rank 1.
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
  // Example: 10 stored rows, NumTimes 8, for writing: the counted length is 7, so first_row is 7,
  // and adding 2 rows needs 9, which fits within 10 so the extent stays 10.
  krtApplyCountedExtent(loc, counted, for_writing);
  r.first_row = counted.dims[0];
  // The first dimension's maximum must reach first_row + count, or the dataset could not grow to
  // hold the rows.
  if (r.extent.maxdims[0] < r.first_row + count) return kr_bad_dataset;
  r.new_extent = r.extent.dims;
  // max keeps stored rows past the counted ones when the new rows end inside the stored extent.
  r.new_extent[0] = std::max(r.extent.dims[0], r.first_row + count);
  return 0;
}

// The rank that the counted extent gives, for the block reader's check.
kr_status counted_rank(hid_t loc, const char* name, hid_t, int& rank) {
  // The rank comes from reopening the member by name; the dataspace handed in goes unused.
  Extent e;
  const kr_status st = krtGetSimpleDataspaceInfoFromName(loc, name, false, e);
  rank = e.rank;
  return st;
}

}  // namespace

kr_status krtGetNumTimes(hid_t group, int& n) {
  n = -1;
  bool exists = false;
  // A missing attribute or a failed read leaves n at -1; the result is 1 either way, so callers
  // test n, not the status.
  krpDoesAttributeExist(group, num_times_name, exists);
  int value = 0;
  if (exists && krpReadAttInt(group, num_times_name, 1, &value) >= 0) n = value;
  return 1;
}

kr_status krtIncrementNumTimes(hid_t group) {
  int n = -1;
  krtGetNumTimes(group, n);
  // A group without NumTimes is left as it is and still gets 1.
  if (n < 0) return 1;
  const int next = n + 1;
  const kr_status st = krpWriteAttInt(group, num_times_name, 1, &next);
  return st < 0 ? st : 1;
}

void krtApplyCountedExtent(hid_t group, Extent& e, bool for_writing) {
  // Without a first dimension there is nothing to cut.
  if (e.rank < 1) return;
  int n = -1;
  krtGetNumTimes(group, n);
  if (n < 0) return;
  // Example with dims[0] = 10: NumTimes 4 cuts to 4 for reading and 3 for writing; NumTimes 12
  // lies beyond 10 and leaves 10; for writing, NumTimes 0 gives -1 and leaves the extent as
  // stored.
  const long long c = for_writing ? n - 1LL : n;
  if (c >= 0 && static_cast<hsize_t>(c) <= e.dims[0]) e.dims[0] = static_cast<hsize_t>(c);
}

kr_status krtGetSimpleDataspaceInfoFromName(hid_t loc, const char* name, bool for_writing,
                                            Extent& e) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  // A negative rank from the space comes back as the status; otherwise e holds the cut extent.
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
  // The counted length must equal n: with 100 stored values and NumTimes 40, only n = 40 is
  // accepted.
  if (n < 0 || e.dims[0] != static_cast<hsize_t>(n)) return kr_bad_dataset;
  if (n == 0) return 0;
  const hsize_t start[1] = {0};
  const hsize_t count[1] = {static_cast<hsize_t>(n)};
  // Selecting the first n points keeps stored values past the counted ones out of the read.
  if (H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
    return kr_bad_selection;
  SpaceHandle mem(H5Screate_simple(1, count, nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dread(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status krtReadDset1DDouble(hid_t loc, const char* name, int n, double* values) {
  return krtReadDset1D(loc, name, n, H5T_NATIVE_DOUBLE, values);
}

kr_status krtReadDset1DFloat(hid_t loc, const char* name, int n, float* values) {
  return krtReadDset1D(loc, name, n, H5T_NATIVE_FLOAT, values);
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
  // start and count hold rank entries each. Example: dims 10 x 6, start {8, 2} and count {2, 4}
  // end at 10 and 6 and pass; count {3, 4} ends at 11 and is refused, as is any zero count.
  if (krpGetSpaceExtent(sp.get(), e) != rank) return kr_bad_dataset;
  // The box is checked against the stored extent, not the counted one: a reader may name a
  // time step beyond "NumTimes".
  for (std::size_t i = 0; i < static_cast<std::size_t>(rank); ++i)
    if (count[i] == 0 || start[i] + count[i] > e.dims[i]) return kr_bad_selection;
  const herr_t st = H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (st < 0) return st;
  if (H5Sselect_valid(sp.get()) <= 0) return kr_bad_selection;
  // Memory is flat with the box's point count, so values receives the box in row-major order: a 2
  // x 4 box fills 8 elements.
  const hsize_t n[1] = {std::accumulate(count, count + rank, hsize_t{1}, std::multiplies<>())};
  SpaceHandle mem(H5Screate_simple(1, n, nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dread(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

namespace {

kr_status timestep_read_2d_portion(hid_t loc, const char* name, H5T_class_t cls, hid_t mem_type,
                                   hsize_t row_start, hsize_t row_count, hsize_t col_start,
                                   hsize_t col_count, void* values) {
  // The row comes first in each array, the time-step axis, whose counted length is not applied
  // here.
  const hsize_t start[2] = {row_start, col_start};
  const hsize_t count[2] = {row_count, col_count};
  return krtReadDsetPortion(loc, name, 2, cls, mem_type, start, count, values);
}

}  // namespace

kr_status krtReadDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    float* values) {
  return timestep_read_2d_portion(loc, name, H5T_FLOAT, H5T_NATIVE_FLOAT, row_start, row_count,
                                  col_start, col_count, values);
}

kr_status krtReadDset2DIntPortion(hid_t loc, const char* name, hsize_t row_start, hsize_t row_count,
                                  hsize_t col_start, hsize_t col_count, int* values) {
  return timestep_read_2d_portion(loc, name, H5T_INTEGER, H5T_NATIVE_INT, row_start, row_count,
                                  col_start, col_count, values);
}

kr_status krtReadDset2DUCharPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    unsigned char* values) {
  // Unsigned bytes come from an integer-class member, HDF5 converting the stored integers.
  return timestep_read_2d_portion(loc, name, H5T_INTEGER, H5T_NATIVE_UCHAR, row_start, row_count,
                                  col_start, col_count, values);
}

kr_status krtReadDset3DDoublePortion(hid_t loc, const char* name, const Box3& box, double* values) {
  return krtReadDsetPortion(loc, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, box.start, box.count,
                            values);
}

kr_status krtReadDset3DFloatPortion(hid_t loc, const char* name, const Box3& box, float* values) {
  return krtReadDsetPortion(loc, name, 3, H5T_FLOAT, H5T_NATIVE_FLOAT, box.start, box.count,
                            values);
}

kr_status krtReadDset2DDoublePortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     double* values) {
  const hsize_t start[2] = {row_start, col_start};
  const hsize_t count[2] = {row_count, col_count};
  // Unlike the other 2-D readers, this goes through krpReadPortionSteps with memory shaped as the
  // block and counted_rank for the rank test; bounds are left to HDF5's own selection check.
  const PortionRead r = krpReadPortionSteps(loc, name, 2, H5T_FLOAT, H5T_NATIVE_DOUBLE, start,
                                            count, true, counted_rank, values);
  constexpr const char* head = "ERROR in krtReadDset2DDoublePortion:";
  // Each step writes its own message through krpReportFailure; every path returns r.status.
  switch (r.step) {
    case PortionStep::open:
      krpReportFailure(fmt::format("{} H5Dopen = {}\n", head, r.result));
      break;
    case PortionStep::type:
      krpReportFailure(fmt::format("{} H5Dget_type = {}\n", head, r.result));
      break;
    case PortionStep::type_class:
      krpReportFailure(fmt::format("{} H5Tget_class H5T_FLOAT != {}\n", head, r.result));
      break;
    case PortionStep::space:
      krpReportFailure(fmt::format("{} H5Dget_space {} < 0\n", head, r.result));
      break;
    case PortionStep::simple:
      krpReportFailure(fmt::format("{} H5Sis_simple <= 0\n", head));
      break;
    case PortionStep::extent:
      krpReportFailure(fmt::format("{} krtGetSimpleDataspaceInfoFromName {} < 0 || Rank {} != 2\n",
                                   head, r.result, r.extra));
      break;
    case PortionStep::select:
      krpReportFailure(fmt::format("{} H5Sselect_hyperslab {} < 0\n", head, r.result));
      break;
    case PortionStep::valid:
      krpReportFailure(fmt::format("{} H5Sselect_valid < 0\n", head));
      break;
    case PortionStep::memory:
      krpReportFailure(fmt::format("{} H5Screate_simple {} < 0\n", head, r.result));
      break;
    case PortionStep::read:
      // Success and empty reads also end at this step, so only a negative status is reported.
      if (r.status < 0) krpReportFailure(fmt::format("{} H5Dread {} < 0\n", head, r.result));
      break;
  }
  return r.status;
}

kr_status krtSelectHyperslabs2D(hid_t dset, const std::vector<Box2>& blocks, SpaceHandle& space) {
  // Rank and bounds come from the stored dataspace; NumTimes plays no part.
  space.reset(H5Dget_space(dset));
  if (!space.ok()) return space.status();
  if (H5Sget_simple_extent_ndims(space.get()) != 2) {
    // space is emptied on every failure so the caller never holds a partial selection.
    space.reset();
    return kr_bad_dataset;
  }
  const kr_status st = krpSelectBoxes(space.get(), blocks);
  if (st < 0) {
    space.reset();
    return st;
  }
  if (H5Sselect_valid(space.get()) <= 0) {
    space.reset();
    return kr_bad_selection;
  }
  // Success is 1, not 0, so callers test for a negative status.
  return 1;
}

kr_status krtAccessDset2DFloatPortions(hid_t loc, bool write, const char* name,
                                       const std::vector<Box2>& blocks, std::size_t capacity,
                                       float* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  // The class is checked before any block, so a member of another class fails with kr_bad_dataset
  // whatever the blocks are.
  if (krpGetDsetClass(d.get()) != H5T_FLOAT) return kr_bad_dataset;
  SpaceHandle sp;
  const kr_status st = krtSelectHyperslabs2D(d.get(), blocks, sp);
  if (st < 0) return st;
  // The same selection serves both directions; write chooses H5Dwrite over H5Dread.
  return krpAccessSelection(d.get(), sp.get(), write, H5T_NATIVE_FLOAT, capacity, values);
}

kr_status krtSelectPoints(hid_t dset, int rank, std::size_t npoints, const hsize_t* coords,
                          SpaceHandle& space) {
  space.reset(H5Dget_space(dset));
  if (!space.ok()) return space.status();
  Extent e;
  if (krpGetSpaceExtent(space.get(), e) != rank) {
    space.reset();
    return kr_bad_dataset;
  }
  // With no points the space selects nothing and 1 is returned without looking at coords.
  if (npoints == 0) return H5Sselect_none(space.get()) < 0 ? kr_bad_selection : 1;
  // coords runs point by point: with rank 2, point p is coords[2p], coords[2p + 1]; each
  // coordinate is checked against the stored size before HDF5 sees it.
  for (std::size_t p = 0; p < npoints; ++p)
    for (std::size_t i = 0; i < static_cast<std::size_t>(rank); ++i)
      if (coords[p * static_cast<std::size_t>(rank) + i] >= e.dims[i]) {
        space.reset();
        return kr_bad_selection;
      }
  const herr_t st = H5Sselect_elements(space.get(), H5S_SELECT_SET, npoints, coords);
  if (st < 0) {
    space.reset();
    return st;
  }
  return 1;
}

kr_status krtAccessDsetFloatPoints(hid_t loc, bool write, const char* name, std::size_t npoints,
                                   const hsize_t* coords, int rank, float* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  if (krpGetDsetClass(d.get()) != H5T_FLOAT) return kr_bad_dataset;
  SpaceHandle sp;
  const kr_status st = krtSelectPoints(d.get(), rank, npoints, coords, sp);
  if (st < 0) return st;
  // No points, no transfer: values is not used.
  if (npoints == 0) return 0;
  // npoints doubles as the capacity, so values must hold npoints floats.
  return krpAccessSelection(d.get(), sp.get(), write, H5T_NATIVE_FLOAT, npoints, values);
}

kr_status krtCheckAddRows(hid_t loc, const char* name, int rank, hsize_t count,
                          const hsize_t* sizes, H5T_class_t cls) {
  RowsToAdd r;
  // The check measures against NumTimes as it stands (for_writing false) and discards the computed
  // extent.
  const kr_status st = prepare_rows(loc, name, rank, count, sizes, cls, false, r);
  return st < 0 ? st : 0;
}

kr_status krtAppendRows(hid_t loc, const char* name, int rank, hsize_t count, const hsize_t* sizes,
                        H5T_class_t cls, hid_t mem_type, bool skippable, const void* values) {
  // Zero rows are refused before the member is opened.
  if (count < 1) return kr_no_values;
  RowsToAdd r;
  kr_status st = prepare_rows(loc, name, rank, count, sizes, cls, true, r);
  if (st < 0) return st;
  // The extent grows before the values are written, so a later failure leaves the larger extent in
  // place.
  if (H5Dset_extent(r.dset.get(), r.new_extent.data()) < 0) return kr_bad_dataset;
  if (skippable && krpSkipsDataWrites()) return 0;
  SpaceHandle sp(H5Dget_space(r.dset.get()));
  if (!sp.ok()) return sp.status();
  // The block starts at row first_row and 0 in every other dimension, and spans the stored sizes,
  // which prepare_rows matched to sizes. Example: rank 2, width 5, first_row 7, count 2 covers
  // rows 7 and 8 over 5 columns, 10 values.
  std::vector<hsize_t> start(static_cast<std::size_t>(rank), 0);
  std::vector<hsize_t> counts = r.extent.dims;
  start[0] = r.first_row;
  counts[0] = count;
  st = H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start.data(), nullptr, counts.data(), nullptr);
  if (st < 0) return st;
  // Memory has the block's shape, so values holds count times the other sizes, row-major.
  SpaceHandle mem(H5Screate_simple(rank, counts.data(), nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dwrite(r.dset.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status krtAppendDset1D(hid_t loc, const char* name, int n, hid_t mem_type, const void* values) {
  if (n < 1) return kr_no_values;
  // A 1-D member has no other sizes, so sizes is null; it must be of floating class whatever
  // mem_type is, and the skip-data-writes switch may leave the values out.
  return krtAppendRows(loc, name, 1, static_cast<hsize_t>(n), nullptr, H5T_FLOAT, mem_type, true,
                       values);
}

kr_status krtAppendDset1DDouble(hid_t loc, const char* name, int n, const double* values) {
  return krtAppendDset1D(loc, name, n, H5T_NATIVE_DOUBLE, values);
}

kr_status krtAppendDset1DFloat(hid_t loc, const char* name, int n, const float* values) {
  return krtAppendDset1D(loc, name, n, H5T_NATIVE_FLOAT, values);
}

namespace {

// A counted append whose row count and other sizes are given as ints.
kr_status timestep_append_sized(hid_t loc, const char* name, int rank, int count,
                                std::initializer_list<int> given, H5T_class_t cls, hid_t mem_type,
                                const void* values) {
  if (count < 1) return kr_no_values;
  hsize_t sizes[2] = {0, 0};
  // krpSizesOf turns the int sizes into sizes; its refusal is reported as kr_bad_dataset. These
  // appends are never skipped by the skip-data-writes switch.
  if (!krpSizesOf(given, sizes)) return kr_bad_dataset;
  return krtAppendRows(loc, name, rank, static_cast<hsize_t>(count), sizes, cls, mem_type, false,
                       values);
}

}  // namespace

kr_status krtExtendWriteDset2DFloat(hid_t loc, const char* name, int count, int width,
                                    const float* values) {
  return timestep_append_sized(loc, name, 2, count, {width}, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

kr_status krtAppendDset2DDouble(hid_t loc, const char* name, int count, int width,
                                const double* values) {
  return timestep_append_sized(loc, name, 2, count, {width}, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

kr_status krtAppendDset2DUChar(hid_t loc, const char* name, int count, int width,
                               const unsigned char* values) {
  return timestep_append_sized(loc, name, 2, count, {width}, H5T_INTEGER, H5T_NATIVE_UCHAR, values);
}

kr_status krtAppendDset3DDouble(hid_t loc, const char* name, int count, int size2, int size3,
                                const double* values) {
  // Each plane holds size2 x size3 values, so values holds count x size2 x size3 of them.
  return timestep_append_sized(loc, name, 3, count, {size2, size3}, H5T_FLOAT, H5T_NATIVE_DOUBLE,
                               values);
}

kr_status krtAppendDset3DFloat(hid_t loc, const char* name, int count, int size2, int size3,
                               const float* values) {
  return timestep_append_sized(loc, name, 3, count, {size2, size3}, H5T_FLOAT, H5T_NATIVE_FLOAT,
                               values);
}

// The counted extent cannot change this write: growth takes each size to at least the block's
// end, and a dataset never shrinks, so measuring against the stored extent gives the same.
kr_status krtWriteDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     const float* values) {
  return krpWriteDset2DFloatPortion(loc, name, row_start, row_count, col_start, col_count, values);
}

kr_status krtExtendDset(hid_t loc, const char* name, int rank, hsize_t count, const hsize_t* sizes,
                        hid_t mem_type) {
  RowsToAdd r;
  // The class required is that of mem_type. Count 0 passes and sets the extent it already has.
  const kr_status st = prepare_rows(loc, name, rank, count, sizes, H5Tget_class(mem_type), true, r);
  if (st < 0) return st;
  return H5Dset_extent(r.dset.get(), r.new_extent.data()) < 0 ? kr_bad_dataset : 0;
}

kr_status krtExtendDset2D(hid_t loc, const char* name, int count, int width, hid_t type) {
  hsize_t sizes[1] = {0};
  // Negative counts are refused before the conversion to hsize_t.
  if (count < 0 || !krpSizesOf({width}, sizes)) return kr_bad_dataset;
  return krtExtendDset(loc, name, 2, static_cast<hsize_t>(count), sizes, type);
}

kr_status krtExtendDset3D(hid_t loc, const char* name, int count, int size2, int size3,
                          hid_t type) {
  hsize_t sizes[2] = {0, 0};
  if (count < 0 || !krpSizesOf({size2, size3}, sizes)) return kr_bad_dataset;
  return krtExtendDset(loc, name, 3, static_cast<hsize_t>(count), sizes, type);
}

}  // namespace kav
