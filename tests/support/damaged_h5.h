#pragma once
// Model data files damaged in place with the HDF5 library itself, as another program or a broken
// copy could leave them.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

namespace kav::testing {

// Every value of an HDF5 dataset (a time-step dataset's "Values" or "Times", or a property array)
// set to `value`.
inline void set_all(const std::string& file, const std::string& path, double value) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0) << file;
  const hid_t ds = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
  ASSERT_GE(ds, 0) << path;
  const hid_t sp = H5Dget_space(ds);
  const auto n = static_cast<size_t>(H5Sget_simple_extent_npoints(sp));
  std::vector<double> v(n, value);
  EXPECT_GE(H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
  H5Sclose(sp);
  H5Dclose(ds);
  H5Fclose(f);
}

// The "Times" of a dataset replaced by text, which cannot be read as numbers.
inline void unreadable_times(const std::string& file, const std::string& group) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0) << file;
  const std::string path = group + "/Times";
  const hid_t old = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
  ASSERT_GE(old, 0) << path;
  hsize_t n = 0;
  const hid_t stored = H5Dget_space(old);
  H5Sget_simple_extent_dims(stored, &n, nullptr);
  H5Sclose(stored);
  H5Dclose(old);
  const hid_t sp = H5Screate_simple(1, &n, nullptr);
  ASSERT_GE(H5Ldelete(f, path.c_str(), H5P_DEFAULT), 0);
  const hid_t text = H5Tcopy(H5T_C_S1);
  H5Tset_size(text, 4);
  const hid_t ds = H5Dcreate2(f, path.c_str(), text, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  EXPECT_GE(ds, 0);
  H5Dclose(ds);
  H5Tclose(text);
  H5Sclose(sp);
  H5Fclose(f);
}

}  // namespace kav::testing
