#pragma once
// What the targets that write and read HDF5 files share. Every file HDF5 opens gets a metadata
// cache of about a megabyte; past its default free-list limits the library hands such blocks
// back to the allocator, and under the sanitizers each one is a fresh mapping whose pages fault
// in one by one, so a target spends most of its time zeroing memory. Unbounded free lists keep
// the blocks for the next input.
#include <hdf5.h>

namespace kav::fuzz {

inline const bool hdf5_free_lists_unbounded = [] {
  H5set_free_list_limits(-1, -1, -1, -1, -1, -1);
  return true;
}();

}  // namespace kav::fuzz
