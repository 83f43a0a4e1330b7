// NAD27 state plane zones through the cartographic package, against PROJ's projection of the
// same zones (reference points generated with the zone table; PROJ is not needed here).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "grid/projection/gctp_adapter.h"
#include "grid/projection/nad27_reference.h"
#include "grid/projection/projection.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::kNad27Reference;

constexpr double kUsFoot = 1200.0 / 3937.0;  // metres
constexpr double kMetresPerDegree = 111320.0;

ProjRecord rec(int system, int zone, int units) {
  ProjRecord p;
  p.horiz_datum = kDatumNad27;
  p.horiz_system = system;
  p.zone = zone;
  p.horiz_units = units;
  return p;
}

const ProjRecord kGeo = rec(kSystemGeographic, 0, kUnitsDegrees);

ProjRecord zone_ft(int zone) {
  return rec(kSystemStatePlane, zone, kUnitsFeet);
}

// Ground distance in metres between two geographic points a few metres apart at most.
double ground(double lon1, double lat1, double lon2, double lat2) {
  const double c = std::cos(lat1 * 3.141592653589793 / 180.0);
  return kMetresPerDegree * std::hypot((lon1 - lon2) * c, lat1 - lat2);
}

TEST(Nad27StatePlane, EveryZoneHasReferencePoints) {
  std::set<int> referenced;
  for (const auto& r : kNad27Reference) referenced.insert(r.zone);
  for (const Nad27Zone& z : nad27_zone_table()) EXPECT_TRUE(referenced.count(z.number)) << z.number;
  EXPECT_EQ(referenced.size(), nad27_zone_table().size());
}

// Geographic to each zone and back, point by point, in the zones' US survey feet: PROJ's
// eastings and northings within 1 cm, its longitudes and latitudes within 1 cm on the ground.
TEST(Nad27StatePlane, AgreesWithProjInEveryZone) {
  CapturedDiag cd;
  for (const auto& r : kNad27Reference) {
    SCOPED_TRACE(::testing::Message() << "zone " << r.zone << " at " << r.lon << ", " << r.lat);
    std::vector<double> x = {r.lon}, y = {r.lat};
    proj_convert(cd.diag, kGeo, zone_ft(r.zone), x, y);
    EXPECT_NEAR(x[0] * kUsFoot, r.x * kUsFoot, 0.01);
    EXPECT_NEAR(y[0] * kUsFoot, r.y * kUsFoot, 0.01);
    x = {r.x};
    y = {r.y};
    proj_convert(cd.diag, zone_ft(r.zone), kGeo, x, y);
    EXPECT_LT(ground(x[0], y[0], r.lon, r.lat), 0.01);
  }
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
}

// Round trips within 1 mm: geographic to the zone and back, and the zone in feet to the same
// zone in metres and back.
TEST(Nad27StatePlane, RoundTrips) {
  CapturedDiag cd;
  for (const auto& r : kNad27Reference) {
    SCOPED_TRACE(::testing::Message() << "zone " << r.zone << " at " << r.lon << ", " << r.lat);
    std::vector<double> x = {r.lon}, y = {r.lat};
    proj_convert(cd.diag, kGeo, zone_ft(r.zone), x, y);
    proj_convert(cd.diag, zone_ft(r.zone), kGeo, x, y);
    EXPECT_LT(ground(x[0], y[0], r.lon, r.lat), 0.001);

    const ProjRecord metres = rec(kSystemStatePlane, r.zone, kUnitsMeters);
    x = {r.x};
    y = {r.y};
    proj_convert(cd.diag, zone_ft(r.zone), metres, x, y);
    EXPECT_NEAR(x[0], r.x * kUsFoot, 0.001);
    EXPECT_NEAR(y[0], r.y * kUsFoot, 0.001);
    proj_convert(cd.diag, metres, zone_ft(r.zone), x, y);
    EXPECT_NEAR(x[0] * kUsFoot, r.x * kUsFoot, 0.001);
    EXPECT_NEAR(y[0] * kUsFoot, r.y * kUsFoot, 0.001);
  }
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
}

// A zone converts straight into a neighbouring zone or UTM as it does through geographic
// coordinates; several points go in one call.
TEST(Nad27StatePlane, ZoneToZoneAndUtm) {
  struct {
    ProjRecord from, to;
    double lon, lat;
  } cases[] = {
      {zone_ft(101), zone_ft(102), -87.2, 31.1},                          // Alabama East to West
      {zone_ft(5001), zone_ft(5002), -141.5, 59.9},                       // oblique to transverse
      {zone_ft(2112), zone_ft(2113), -84.5, 43.6},                        // Michigan, enlarged
      {zone_ft(4203), rec(kSystemUtm, 14, kUnitsMeters), -98.5, 30.8},    // Lambert to UTM
      {rec(kSystemUtm, 16, kUnitsMeters), zone_ft(1301), -86.0, 39.75}};  // UTM to Indiana East
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zone " << c.from.zone << " to " << c.to.zone);
    CapturedDiag cd;
    std::vector<double> ax = {c.lon, c.lon + 0.1}, ay = {c.lat, c.lat - 0.1};
    std::vector<double> bx = ax, by = ay;
    proj_convert(cd.diag, kGeo, c.from, ax, ay);
    proj_convert(cd.diag, c.from, c.to, ax, ay);
    proj_convert(cd.diag, kGeo, c.to, bx, by);
    const double unit = c.to.horiz_units == kUnitsFeet ? kUsFoot : 1.0;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(ax[i] * unit, bx[i] * unit, 0.001);
      EXPECT_NEAR(ay[i] * unit, by[i] * unit, 0.001);
    }
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
}

// Zone numbers that NAD27 never had (Hawaii used its own datum; SPCS 83 made single zones of
// Montana, Nebraska and South Carolina) stop the run, on either side, naming the zone.
TEST(Nad27StatePlane, ZoneWithoutNad27IsFatal) {
  struct {
    ProjRecord from, to;
    std::string message;
  } cases[] = {
      {kGeo, zone_ft(5101), "ERROR: NAD27 State Plane zone 5101 does not exist"},
      {zone_ft(2500), kGeo, "ERROR: NAD27 State Plane zone 2500 does not exist"},
      {zone_ft(101), zone_ft(3900), "ERROR: NAD27 State Plane zone 3900 does not exist"},
      {kGeo, zone_ft(9999), "ERROR: NAD27 State Plane zone 9999 does not exist"},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    std::vector<double> x = {-90.0}, y = {30.0};
    EXPECT_THROW(proj_convert(cd.diag, c.from, c.to, x, y), FatalError);
    EXPECT_NE(cd.screen().find(c.message), std::string::npos) << cd.screen();
    EXPECT_NE(cd.screen().find("NAD27, STATE_PLANE, ZONE"), std::string::npos) << cd.screen();
    EXPECT_EQ(x[0], -90.0);
    EXPECT_EQ(y[0], 30.0);
  }
}

}  // namespace
}  // namespace kav
