#pragma once
// The one door to the General Cartographic Transformation Package, which converts NAD27 records.
#include "grid/projection/projection.h"

namespace kav {

// Converts one point (x, y) in place from the system, zone and units of `from` to those of `to`
// on the Clarke 1866 spheroid, with zero projection parameters. Returns the package's error flag:
// 0 when the point was converted, otherwise the point is left as it was.
long gctp_point(const ProjRecord& from, const ProjRecord& to, double& x, double& y);

}  // namespace kav
