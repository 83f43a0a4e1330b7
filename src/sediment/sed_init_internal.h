#pragma once
// Helpers shared by the stages of the sediment set-up.
#include <string>

#include "core/array.h"
#include "core/diag.h"
#include "grid/grid.h"

namespace kav::sed_detail {

// Reads the first time step of a scalar dataset onto the active cells. A missing file stops the
// run in the reader; a missing dataset or a step that cannot be read returns false, so that
// the caller can name what it was looking for.
bool read_sed_dataset(const GridGeometry& g, const std::string& file, const std::string& path,
                      Array1<double>& values, Diag& d);

}  // namespace kav::sed_detail
