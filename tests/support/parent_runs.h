#pragma once
// Parent runs written for the nesting tests: a Cartesian grid in a model data file, its control
// file, and result datasets whose values are given per cell and time.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kora/kora.h"
#include "support/temp_dir.h"

namespace kav::test {

// "Grid/CoordsI", "Grid/CoordsJ" (far edges of the columns and rows) and
// "Grid/PROPERTIES/CellTypes".
inline void write_parent_grid(const std::string& file, const std::vector<double>& ci,
                              const std::vector<double>& cj, std::vector<int> types = {},
                              bool with_cj = true, const std::vector<double>& depth = {}) {
  if (types.empty()) types.assign(ci.size() * cj.size(), 1);
  kr_status st = 0;
  kora_id fid = -1, grid = -1, props = -1;
  ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  ASSERT_EQ(kr_create_generic_group(fid, "Grid", grid, st), 0);
  ASSERT_GE(
      kr_write_property_float(grid, "CoordsI", static_cast<int>(ci.size()), ci.data(), -1, st), 0);
  if (with_cj) {
    ASSERT_GE(
        kr_write_property_float(grid, "CoordsJ", static_cast<int>(cj.size()), cj.data(), -1, st),
        0);
  }
  ASSERT_EQ(kr_create_property_group(grid, props, st), 0);
  ASSERT_GE(
      kr_write_property_int(props, "CellTypes", static_cast<int>(types.size()), types.data(), -1),
      0);
  if (!depth.empty()) {
    kora_id ds = -1;
    ASSERT_EQ(kr_create_scalar_dataset(grid, "Depth", "m", "Hours", -1, ds, st), 0);
    ASSERT_GE(kr_write_scalar_timestep(ds, 0.0, static_cast<int>(depth.size()), depth.data(), st),
              0);
  }
  ASSERT_EQ(kr_close_file(fid, st), 0);
}

// A scalar (or, with v, vector) time-step dataset at `path` ("Group/Name") of n values per step,
// at the given times (hours): value(i, t) for point i.
inline void write_parent_results(const std::string& file, const std::string& path, int n,
                                 const std::vector<double>& times,
                                 const std::function<double(int, double)>& value,
                                 const std::function<double(int, double)>& v = {},
                                 bool append = false) {
  kr_status st = 0;
  kora_id fid = -1, group = -1, ds = -1;
  if (append) {
    ASSERT_GE(kr_open_file(file, false, fid, st), 0);
  } else {
    ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  }
  const std::string g = path.substr(0, path.find('/'));
  const std::string name = path.substr(path.find('/') + 1);
  if (kr_open_group(fid, g, group, st) < 0) {
    ASSERT_EQ(kr_create_generic_group(fid, g, group, st), 0);
  }
  if (v) {
    ASSERT_EQ(kr_create_vector_dataset(group, name, "m/s", "Hours", -1, ds, st), 0);
  } else {
    ASSERT_EQ(kr_create_scalar_dataset(group, name, "m", "Hours", -1, ds, st), 0);
  }
  for (double t : times) {
    std::vector<double> row;
    for (int i = 1; i <= n; ++i) {
      row.push_back(value(i, t));
      if (v) row.push_back(v(i, t));
    }
    if (v) {
      ASSERT_GE(kr_write_vector_timestep(ds, t, n, 2, row.data(), st), 0);
    } else {
      ASSERT_GE(kr_write_scalar_timestep(ds, t, n, row.data(), st), 0);
    }
  }
  ASSERT_EQ(kr_close_file(fid, st), 0);
}

}  // namespace kav::test
