#pragma once
// The salinity block reader that hands its result to its caller instead of a record.
#include <string>

#include "salinity/salinity.h"

namespace kav {

// A salinity block read to its end word (SALINITY_END, SALT_END, SAL_END or END) for its
// caller, without a record: kind 1 and the value of SALINITY_CONSTANT, kind 2 and the file and
// path of SALINITY_CURVE (the later card of the two wins), kind 0 with neither.
struct SalBlockResult {
  int kind = 0;
  double value = 0.0;
  std::string file, path;
};
SalBlockResult sal_block_read(Diag& d, const Card& begin, ControlFile& cf,
                              const SalCardPaths& paths);

}  // namespace kav
