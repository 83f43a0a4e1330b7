// The package is C with K&R-era prototypes; this file alone includes it.
#include "grid/projection/gctp_adapter.h"

#include <algorithm>

extern "C" {
#include <gctp/proj.h>
}

namespace kav {

namespace {

// Clarke 1866, the package's spheroid 0, for the zones defined on an enlarged copy of it.
constexpr double kClarke1866Major = 6378206.4;
constexpr double kClarke1866Minor = 6356583.8;
constexpr double kUsFootMetres = 1200.0 / 3937.0;

// The record's systems follow the package's numbering except the space oblique Mercator, which
// this version of the package numbers 22 (its 21 is the Robinson projection).
long package_system(int system) {
  return system == 21 ? SOM : system;
}

// One side of a conversion as the package takes it.
struct Side {
  long system = 0, zone = 0, units = 0, spheroid = 0;
  double parm[15] = {};
};

double metres(double value, int units) {
  return units == kUnitsFeet ? value * kUsFootMetres : value;
}

// A state plane zone becomes its own projection with explicit parameters; the package wants
// false easting and northing in metres whatever the record's units.
Side zone_side(const Nad27Zone& z, int units) {
  Side s;
  s.system = z.projection;
  s.units = units;
  double* p = s.parm;
  if (z.ellipsoid_scale != 1.0) {
    s.spheroid = -1;  // the axes come from the first two parameters
    p[0] = kClarke1866Major * z.ellipsoid_scale;
    p[1] = kClarke1866Minor * z.ellipsoid_scale;
  }
  switch (z.projection) {
    case kNad27Lcc:
      p[2] = z.std_parallel_1;
      p[3] = z.std_parallel_2;
      break;
    case kNad27Hom:
      p[2] = z.scale_factor;
      p[3] = z.azimuth;
      p[12] = 1.0;  // centre and azimuth, not two points on the central line
      break;
    default:
      p[2] = z.scale_factor;
      break;
  }
  p[4] = z.central_meridian;
  p[5] = z.origin_latitude;
  p[6] = metres(z.false_easting, z.units);
  p[7] = metres(z.false_northing, z.units);
  return s;
}

bool side_of(const ProjRecord& r, Side& s) {
  if (r.horiz_system == kSystemStatePlane) {
    const Nad27Zone* z = nad27_find_zone(r.zone);
    if (z == nullptr) return false;
    s = zone_side(*z, r.horiz_units);
    return true;
  }
  // The records carry no projection parameters; UTM takes its own from the zone.
  s = Side{};
  s.system = package_system(r.horiz_system);
  s.zone = r.zone;
  s.units = r.horiz_units;
  return true;
}

// The package keeps the systems of its last call and skips their set-up when the next call
// names the same ones, even when that set-up was refused: the next call would then report
// success with whatever set-up it held before. A conversion that it takes, in UTM zone 1 on both
// sides, replaces the remembered systems, so that the next call sets up afresh.
void forget_refused_setup() {
  double in[2] = {500000.0, 0.0};
  double out[2] = {0.0, 0.0};
  long sys = UTM, zone = 1, units = METER, spheroid = 0, ipr = -1, jpr = -1, iflg = 0;
  double parm[15] = {};
  char efile[] = "", pfile[] = "", fn27[] = "", fn83[] = "";
  gctp(in, &sys, &zone, parm, &units, &spheroid, &ipr, efile, &jpr, pfile, out, &sys, &zone, parm,
       &units, &spheroid, fn27, fn83, &iflg);
}

}  // namespace

const Nad27Zone* nad27_find_zone(int number) {
  const auto zones = nad27_zone_table();
  const auto it = std::find_if(zones.begin(), zones.end(),
                               [number](const Nad27Zone& z) { return z.number == number; });
  return it == zones.end() ? nullptr : &*it;
}

long gctp_point(const ProjRecord& from, const ProjRecord& to, double& x, double& y) {
  Side in_side, out_side;
  if (!side_of(from, in_side) || !side_of(to, out_side)) return -1;
  double in[2] = {x, y};
  double out[2] = {x, y};
  // The package's own printing bypasses the diagnostic file and would repeat its projection
  // report on the console; the caller reports a refused point itself.
  long ipr = -1, jpr = -1;
  char efile[] = "", pfile[] = "", fn27[] = "", fn83[] = "";
  long iflg = 0;
  gctp(in, &in_side.system, &in_side.zone, in_side.parm, &in_side.units, &in_side.spheroid, &ipr,
       efile, &jpr, pfile, out, &out_side.system, &out_side.zone, out_side.parm, &out_side.units,
       &out_side.spheroid, fn27, fn83, &iflg);
  if (iflg == 0) {
    x = out[0];
    y = out[1];
  } else {
    forget_refused_setup();
  }
  return iflg;
}

}  // namespace kav
