// The package is C with K&R-era prototypes; this file alone includes it.
#include "grid/projection/gctp_adapter.h"

extern "C" {
#include <gctp/proj.h>
}

namespace kav {

namespace {

// The record's systems follow the package's numbering except the space oblique Mercator, which
// this version of the package numbers 22 (its 21 is the Robinson projection).
long package_system(int system) {
  return system == 21 ? SOM : system;
}

}  // namespace

long gctp_point(const ProjRecord& from, const ProjRecord& to, double& x, double& y) {
  double in[2] = {x, y};
  double out[2] = {x, y};
  // The records carry no projection parameters; UTM takes its own from the zone.
  double inparm[15] = {};
  double outparm[15] = {};
  long insys = package_system(from.horiz_system), inzone = from.zone, inunit = from.horiz_units;
  long outsys = package_system(to.horiz_system), outzone = to.zone, outunit = to.horiz_units;
  long spheroid_in = 0, spheroid_out = 0;  // Clarke 1866, the NAD27 spheroid
  // The package's own printing bypasses the diagnostic file and would repeat its projection
  // report on the console; the caller reports a refused point itself.
  long ipr = -1, jpr = -1;
  char efile[] = "", pfile[] = "", fn27[] = "", fn83[] = "";
  long iflg = 0;
  gctp(in, &insys, &inzone, inparm, &inunit, &spheroid_in, &ipr, efile, &jpr, pfile, out, &outsys,
       &outzone, outparm, &outunit, &spheroid_out, fn27, fn83, &iflg);
  if (iflg == 0) {
    x = out[0];
    y = out[1];
  }
  return iflg;
}

}  // namespace kav
