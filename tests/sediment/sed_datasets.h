#pragma once
// Scalar datasets written with the model data file library, one time step each, in the group
// "Data" of a new file: the path of dataset "D50" is "Data/D50".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kora/kora.h"

namespace kav::testing {

inline void write_datasets(const std::string& file,
                           const std::map<std::string, std::vector<double>>& sets) {
  kr_status st = 0;
  kora_id fid = -1;
  ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  kora_id group = -1;
  ASSERT_EQ(kr_create_generic_group(fid, "Data", group, st), 0);
  for (const auto& [name, values] : sets) {
    kora_id ds = -1;
    ASSERT_EQ(kr_create_scalar_dataset(group, name, "mm", "Hours", -1, ds, st), 0);
    ASSERT_GE(kr_write_scalar_timestep(ds, 0.0, static_cast<int>(values.size()), values.data(), st),
              0);
  }
  ASSERT_EQ(kr_close_file(fid, st), 0);
}

}  // namespace kav::testing
