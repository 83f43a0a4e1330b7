#pragma once
// Shared by the tests of the access layer and the time-step helpers: small datasets of known
// values made through the layer, and their contents and extents read back through HDF5.
#include <algorithm>
#include <vector>

#include "kora/kora_private.h"
#include "kora/kora_test_util.h"

namespace kav::test {

// A dataset of the file type with the given extent and maxima (chunked when any maximum
// exceeds its size), written from doubles 1, 2, 3, ...
inline void make_dataset(hid_t loc, const char* name, hid_t file_type, std::vector<hsize_t> dims,
                         std::vector<hsize_t> maxdims) {
  const int rank = static_cast<int>(dims.size());
  bool grows = false;
  for (std::size_t i = 0; i < dims.size(); ++i) grows = grows || maxdims[i] != dims[i];
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, rank, grows, -1);
  hsize_t n = 1;
  for (int i = 0; i < rank; ++i) {
    const auto k = static_cast<std::size_t>(i);
    krpSetCreateDim(s, i, dims[k], maxdims[k], std::max<hsize_t>(dims[k], 1));
    n *= dims[k];
  }
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i + 1);
  ASSERT_GE(krpCreateAndWriteDset(loc, name, s, file_type, H5T_NATIVE_DOUBLE, v.data()), 0) << name;
}

// The whole dataset as doubles, read back through HDF5 itself.
inline std::vector<double> read_all(hid_t loc, const char* name) {
  const hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
  const hid_t sp = H5Dget_space(d);
  std::vector<double> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp)));
  if (!v.empty()) H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
  H5Sclose(sp);
  H5Dclose(d);
  return v;
}

inline std::vector<hsize_t> dims_of(hid_t loc, const char* name) {
  Extent e;
  krpGetDsetExtent(loc, name, e);
  return e.dims;
}

}  // namespace kav::test
