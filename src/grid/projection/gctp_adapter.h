#pragma once
// The one door to the General Cartographic Transformation Package, which converts NAD27 records,
// and the NAD27 state plane zones in the package's terms.
#include <span>

#include "grid/projection/projection.h"

namespace kav {

// Projections of the NAD27 state plane zones, by the package's projection codes.
inline constexpr int kNad27Tm = 9;    // transverse Mercator
inline constexpr int kNad27Lcc = 4;   // Lambert conformal conic, two standard parallels
inline constexpr int kNad27Hom = 20;  // Hotine oblique Mercator, centre and azimuth

// One NAD27 state plane zone: what the package needs to project it itself, since its own NAD27
// zone parameter file is not installed. Angles are packed degrees, minutes and seconds
// (DDDMMMSSS.SSSS, negative west and south), as the package reads them. Unused fields are 0.
struct Nad27Zone {
  int number = 0;  // state plane zone number (101, 5001, ...)
  int projection = kNad27Tm;
  double std_parallel_1 = 0.0, std_parallel_2 = 0.0;  // Lambert
  double central_meridian = 0.0;  // the centre's longitude for the oblique Mercator
  double origin_latitude = 0.0;   // the centre's latitude for the oblique Mercator
  double scale_factor = 0.0;      // transverse and oblique Mercator
  double azimuth = 0.0;           // of the oblique Mercator's central line, east of north
  // False easting and northing in `units`. For the oblique Mercator they are reckoned at the
  // centre, where the package puts its origin.
  double false_easting = 0.0, false_northing = 0.0;
  int units = kUnitsFeet;  // the package's FEET are US survey feet
  // Clarke 1866 enlarged by this factor (the Michigan zones); 1 elsewhere.
  double ellipsoid_scale = 1.0;
};

// Every NAD27 zone, ordered by zone number (generated from the published zone definitions).
std::span<const Nad27Zone> nad27_zone_table();
// The zone of a state plane zone number, or nullptr when NAD27 has no such zone.
const Nad27Zone* nad27_find_zone(int number);

// Converts one point (x, y) in place from the system, zone and units of `from` to those of `to`
// on the Clarke 1866 spheroid. A state plane record is projected with its zone's own projection
// and parameters; other systems get zero projection parameters (UTM takes its own from the
// zone). Returns the package's error flag: 0 when the point was converted, otherwise the point
// is left as it was; -1 for a state plane zone that NAD27 lacks.
long gctp_point(const ProjRecord& from, const ProjRecord& to, double& x, double& y);

}  // namespace kav
