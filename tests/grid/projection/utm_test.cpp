#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/fatal_error.h"
#include "grid/projection/projection.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

constexpr double kDeg = std::numbers::pi / 180.0;

// Snyder, Map Projections: A Working Manual, the worked transverse Mercator example on the
// Clarke 1866 ellipsoid.
TEST(Utm, SnyderWorkedExampleOnClarke1866) {
  CapturedDiag cd;
  const UtmZone z = proj_utm_zone(-73.5, 40.5);
  EXPECT_EQ(z.zone, 18);
  EXPECT_NEAR(z.lambda0, -75.0 * kDeg, 1e-15);
  const ProjPoint p = proj_ll_to_utm(cd.diag, -73.5, 40.5, z, kEllipsoidClarke1866);
  EXPECT_NEAR(p.x, 627106.5, 0.1);
  EXPECT_NEAR(p.y, 4484124.4, 0.1);
  const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, z, kEllipsoidClarke1866);
  EXPECT_NEAR(g.x, -73.5, 1e-8);
  EXPECT_NEAR(g.y, 40.5, 1e-8);
}

// WGS 84 values from PROJ's exact transverse Mercator and UPS (+proj=utm, +proj=ups).
TEST(Utm, Wgs84AgreesWithIndependentValues) {
  struct {
    double lon, lat, e, n;
  } cases[] = {
      {-75.0, 40.0, 500000.0, 4427757.2187},      {-73.5, 40.5, 627103.0873, 4484335.4017},
      {-77.25, -12.5, 255470.3828, 8617116.7535},  // southern hemisphere, zone 18
      {20.0, 86.0, 2151948.7519, 1582524.2353},    // UPS north
      {-60.0, -85.0, 1518959.7883, 2277728.6957},  // UPS south
      {0.0, 90.0, 2000000.0, 2000000.0},           // the pole
      {10.5, 60.3, 665777.1740, 6688593.4493},     // Norway: meridian 7.5
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    const UtmZone z = proj_utm_zone(c.lon, c.lat);
    const ProjPoint p = proj_ll_to_utm(cd.diag, c.lon, c.lat, z, kEllipsoidWgs84);
    EXPECT_NEAR(p.x, c.e, 0.01) << c.lon << " " << c.lat;
    EXPECT_NEAR(p.y, c.n, 0.01) << c.lon << " " << c.lat;
  }
}

TEST(Utm, ZoneBandAndMeridianRules) {
  struct {
    double lon, lat;
    int zone, band, pole;
    double lambda0;  // degrees
  } cases[] = {
      {180.0, 0.0, 61, 10, 0, 183.0},  // 61 is zone 1 under another number
      {-180.0, 0.0, 1, 10, 0, -177.0}, {-3.0, 40.0, 30, 15, 0, -3.0},
      {5.0, 60.0, 31, 17, 0, 7.5},    // Norway
      {2.0, 60.0, 31, 17, 0, 1.5},    // Norway, west of 3 degrees
      {5.0, 75.0, 31, 19, 0, 4.5},    // Svalbard
      {20.0, 75.0, 34, 19, 0, 15.0},  // Svalbard
      {30.0, 80.0, 36, 20, 0, 27.0},  // Svalbard
      {40.0, 80.0, 37, 20, 0, 37.5},  // Svalbard
      {5.0, 50.0, 31, 16, 0, 3.0},     {10.5, 60.3, 32, 17, 0, 7.5},
      {0.0, -3.0, 31, 9, 0, 3.0},                                   // band 9: southern
      {0.0, -5.0, 31, 9, 0, 3.0},      {0.0, 0.0, 31, 10, 0, 3.0},  // band 10: northern
      {0.0, 84.0, 31, 20, 0, 3.0},     {0.0, 85.0, 31, 20, 1, 0.0},
      {0.0, -80.0, 31, 0, 0, 3.0},     {0.0, -81.0, 31, -1, -1, 0.0},
  };
  for (const auto& c : cases) {
    const UtmZone z = proj_utm_zone(c.lon, c.lat);
    EXPECT_EQ(z.zone, c.zone) << c.lon << " " << c.lat;
    EXPECT_EQ(z.band, c.band) << c.lon << " " << c.lat;
    EXPECT_EQ(z.pole, c.pole) << c.lon << " " << c.lat;
    EXPECT_NEAR(z.lambda0, c.lambda0 * kDeg, 1e-15) << c.lon << " " << c.lat;
  }
}

TEST(Utm, EquatorAndHemispheres) {
  CapturedDiag cd;
  const ProjPoint on = proj_ll_to_utm(cd.diag, -75.0, 0.0, proj_utm_zone(-75.0, 0.0), 3);
  EXPECT_NEAR(on.x, 500000.0, 1e-6);
  EXPECT_NEAR(on.y, 0.0, 1e-6);
  const ProjPoint south = proj_ll_to_utm(cd.diag, -75.0, -1e-4, proj_utm_zone(-75.0, -1e-4), 3);
  EXPECT_LT(south.y, 10000000.0);
  EXPECT_GT(south.y, 10000000.0 - 20.0);
  // A grid that reaches over the equator keeps the hemisphere of its reference latitude, so its
  // coordinates run on without a jump of ten thousand kilometres.
  const UtmZone ref = proj_utm_zone(-75.0, 1.0);
  const ProjPoint over = proj_ll_to_utm(cd.diag, -75.0, -1e-4, ref, 3);
  EXPECT_NEAR(over.y, -11.053, 0.01);
  const ProjPoint back = proj_utm_to_ll(cd.diag, over.x, over.y, ref, 3);
  EXPECT_NEAR(back.y, -1e-4, 1e-10);
}

// Forward then inverse with the zone record of the same point gives the point back, in the
// Norway and Svalbard areas, near the latitude limits and just south of the equator too.
TEST(Utm, RoundTripsWithTheZoneRecordOfThePoint) {
  const double points[][2] = {
      {-75.0, 40.0}, {-72.1, 40.5}, {-77.9, -33.0}, {10.5, 60.3}, {5.0, 75.0},    {2.0, 58.0},
      {3.1, 63.9},   {0.1, -3.0},   {179.9, 10.0},  {-0.2, 84.0}, {20.0, 86.0},   {-60.0, -85.0},
      {0.0, -80.0},  {13.0, -81.0}, {120.0, 89.99}, {45.0, 84.5}, {-170.0, -89.0}};
  for (int ellipsoid : {kEllipsoidClarke1866, kEllipsoidGrs80, kEllipsoidWgs84}) {
    for (const auto& pt : points) {
      CapturedDiag cd;
      const UtmZone z = proj_utm_zone(pt[0], pt[1]);
      const ProjPoint p = proj_ll_to_utm(cd.diag, pt[0], pt[1], z, ellipsoid);
      const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, z, ellipsoid);
      // The series lose digits with the distance from the meridian (4.4 degrees in the widened
      // Norway zone): 1e-8 degrees of arc is a millimetre.
      const double tol = std::abs(pt[0] - z.lambda0 / kDeg) > 3.5 ? 3e-7 : 1e-8;
      EXPECT_NEAR((g.x - pt[0]) * std::cos(pt[1] * kDeg), 0.0, tol)
          << pt[0] << " " << pt[1] << " ellipsoid " << ellipsoid;
      EXPECT_NEAR(g.y, pt[1], tol) << pt[0] << " " << pt[1] << " ellipsoid " << ellipsoid;
    }
  }
}

// Zone 61 and zone 1 share their meridian: either takes points from both sides of the date line.
TEST(Utm, DateLine) {
  CapturedDiag cd;
  const UtmZone z61 = proj_utm_zone(180.0, 10.0);
  const UtmZone z1 = proj_utm_zone(-179.0, 10.0);
  for (double lon : {179.0, -179.0, -176.0}) {
    const ProjPoint a = proj_ll_to_utm(cd.diag, lon, 10.0, z61, 3);
    const ProjPoint b = proj_ll_to_utm(cd.diag, lon, 10.0, z1, 3);
    EXPECT_NEAR(a.x, b.x, 1e-6) << lon;
    EXPECT_NEAR(a.y, b.y, 1e-6) << lon;
    EXPECT_NEAR(proj_utm_to_ll(cd.diag, a.x, a.y, z61, 3).x, lon, 1e-8);
  }
}

TEST(Utm, RefusedConversionsAreFatal) {
  {
    CapturedDiag cd;
    EXPECT_THROW(proj_ll_to_utm(cd.diag, 1.0, 2.0, proj_utm_zone(1.0, 2.0), 4), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: Unknown datum: 4"), std::string::npos) << cd.screen();
  }
  {
    CapturedDiag cd;
    UtmZone z = proj_utm_zone(1.0, 2.0);
    z.zone = 62;
    EXPECT_THROW(proj_utm_to_ll(cd.diag, 500000.0, 100.0, z, 3), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: Invalid grid zone format: 62 10"), std::string::npos);
    EXPECT_NE(cd.screen().find("Unable to translate UTM to LL"), std::string::npos);
  }
}

}  // namespace
}  // namespace kav
