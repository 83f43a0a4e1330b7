#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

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
  const UtmZoneSetup s = proj_utm_zone(-73.5, 40.5);
  EXPECT_EQ(s.record.zone, 18);
  EXPECT_NEAR(s.lambda0, -75.0 * kDeg, 1e-15);
  const ProjPoint p = proj_ll_to_utm(cd.diag, -73.5, 40.5, s.lambda0, kEllipsoidClarke1866);
  EXPECT_NEAR(p.x, 627106.5, 0.1);
  EXPECT_NEAR(p.y, 4484124.4, 0.1);
  const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, s.record, kEllipsoidClarke1866);
  EXPECT_NEAR(g.x, -73.5, 1e-8);
  EXPECT_NEAR(g.y, 40.5, 1e-8);
}

TEST(Utm, ZoneBandAndMeridianRules) {
  struct {
    double lon, lat;
    int zone, band;
    double lambda0;  // degrees
  } cases[] = {
      {180.0, 0.0, 61, 10, 183.0},  // 61 is zone 1 under another number
      {-180.0, 0.0, 1, 10, -177.0}, {-3.0, 40.0, 30, 15, -3.0},
      {5.0, 60.0, 31, 17, 7.5},    // Norway
      {2.0, 60.0, 31, 17, 1.5},    // Norway, west of 3 degrees
      {5.0, 75.0, 31, 19, 4.5},    // Svalbard
      {20.0, 75.0, 34, 19, 15.0},  // Svalbard
      {30.0, 80.0, 36, 20, 27.0},  // Svalbard
      {40.0, 80.0, 37, 20, 37.5},  // Svalbard
      {5.0, 50.0, 31, 16, 3.0},     {10.5, 60.3, 32, 17, 7.5},
      {0.0, -3.0, 31, 9, 3.0},                                // band 9: southern
      {0.0, -5.0, 31, 9, 3.0},      {0.0, 0.0, 31, 10, 3.0},  // band 10: northern
      {0.0, 84.0, 31, 20, 3.0},     {0.0, 85.0, 31, 20, 0.0},
      {0.0, -80.0, 31, 0, 3.0},     {0.0, -81.0, 31, -1, 0.0},
  };
  for (const auto& c : cases) {
    const UtmZoneSetup s = proj_utm_zone(c.lon, c.lat);
    EXPECT_EQ(s.record.zone, c.zone) << c.lon << " " << c.lat;
    EXPECT_EQ(s.record.band, c.band) << c.lon << " " << c.lat;
    EXPECT_NEAR(s.lambda0, c.lambda0 * kDeg, 1e-15) << c.lon << " " << c.lat;
  }
}

// The meridian of a zone record alone: the rules at the band's southern latitude and the zone's
// western edge, with strict comparisons. No band's southern latitude lies strictly between 56
// and 64, so the Norway rule never applies; the Svalbard rule applies in band 20 (latitude 80)
// from the western edge 6 (zone 32) to 36 (zone 37).
TEST(Utm, CentralMeridianOfAZoneRecord) {
  struct {
    int zone, band;
    double lambda0;  // degrees
  } cases[] = {
      {32, 17, 9.0},  {32, 18, 9.0},  {31, 17, 3.0},   // Norway: none
      {31, 19, 3.0},  {33, 19, 15.0}, {37, 19, 39.0},  // latitude 72: not above 72
      {31, 20, 3.0},                                   // western edge 0: not east of 0
      {32, 20, 4.5},  {33, 20, 15.0}, {34, 20, 15.0},  {35, 20, 27.0},
      {36, 20, 27.0}, {37, 20, 37.5}, {38, 20, 45.0},  // western edge 42: not west of 42
      {31, 21, 0.0},  {18, -1, 0.0},                   // UPS
      {18, 0, -75.0}, {18, 8, -75.0}, {61, 11, 183.0}, {1, 10, -177.0},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    double lambda0 = -1.0;
    EXPECT_EQ(proj_utm_central_meridian(cd.diag, UtmZone{c.zone, c.band}, lambda0), 0);
    EXPECT_NEAR(lambda0, c.lambda0 * kDeg, 1e-15) << c.zone << " " << c.band;
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
  for (int zone : {0, 62}) {
    CapturedDiag cd;
    double lambda0 = 0.5;
    EXPECT_EQ(proj_utm_central_meridian(cd.diag, UtmZone{zone, 20}, lambda0), -1);
    EXPECT_EQ(lambda0, 0.5);
    EXPECT_NE(cd.screen().find("Invalid grid zone format: " + std::to_string(zone) + " 20"),
              std::string::npos)
        << cd.screen();
  }
}

// Geographic to UTM or UPS about a given central meridian, against PROJ 9.1.1. The transverse
// Mercator rows come from
//   cs2cs +proj=longlat +ellps=WGS84 +to +proj=tmerc +lon_0=L0 +k_0=0.9996 +x_0=500000 +y_0=Y0
//         +ellps=WGS84 -f %.4f
// with Y0 = 10000000 for the rows with a negative computed northing and 0 otherwise; the UPS
// rows from
//   cs2cs +proj=longlat +ellps=WGS84 +to +proj=stere +lat_0=+-90 +lon_0=L0 +k_0=0.994
//         +x_0=2000000 +y_0=2000000 +ellps=WGS84 -f %.4f
// (with lon_0=0 the same as +proj=ups [+south]). The point's own latitude chooses the grid:
// above 84 UPS north, below -80 UPS south, transverse Mercator between, whatever the meridian.
TEST(Utm, ForwardAgainstProj) {
  struct {
    double lon, lat, lambda0, e, n;
    const char* what;
  } cases[] = {
      {-75.0, 40.0, -75.0, 500000.0, 4427757.2187, "zone 18"},
      {-73.5, 40.5, -75.0, 627103.0873, 4484335.4017, "zone 18"},
      {10.5, 60.3, 7.5, 665777.1740, 6688593.4493, "Norway 32V, meridian 7.5"},
      {4.0, 60.0, 7.5, 304838.8273, 6656575.8591, "Norway 32V west of 6"},
      {11.9, 63.9, 7.5, 715852.1632, 7093319.0154, "Norway 32V"},
      {2.0, 58.0, 1.5, 529554.4402, 6428819.5205, "Norway 31V, meridian 1.5"},
      {10.5, 60.3, 9.0, 582903.0505, 6685764.9880, "zone 32 standard meridian"},
      {8.0, 78.5, 4.5, 577852.4923, 8716501.7535, "Svalbard 31X"},
      {1.0, 81.0, 4.5, 438910.8955, 8995047.8417, "Svalbard 31X"},
      {5.0, 75.0, 4.5, 514445.0637, 8323667.6935, "Svalbard 31X"},
      {19.0, 79.0, 15.0, 585140.1448, 8772892.6342, "Svalbard 33X"},
      {9.5, 81.0, 15.0, 404086.2885, 8997754.8679, "Svalbard 33X"},
      {31.5, 80.5, 27.0, 582835.3267, 8940604.3463, "Svalbard 35X"},
      {41.0, 81.5, 37.5, 557721.2634, 9050760.1387, "Svalbard 37X"},
      {34.0, 76.0, 37.5, 405534.1032, 8437985.9328, "Svalbard 37X"},
      {10.0, 83.0, 0.0, 635389.9599, 9228216.6990, "83 N: transverse Mercator on 0"},
      {20.0, 86.0, 0.0, 2151948.7519, 1582524.2353, "UPS north"},
      {20.0, 86.0, 15.0, 2038720.5449, 1557422.1461, "UPS north about 15"},
      {45.0, 84.5, 0.0, 2432099.7707, 1567900.2293, "UPS north"},
      {0.0, 90.0, 0.0, 2000000.0, 2000000.0, "north pole"},
      {-60.0, -85.0, 0.0, 1518959.7883, 2277728.6957, "UPS south"},
      {-60.0, -85.0, -75.0, 2143762.9516, 2536530.6397, "UPS south about -75"},
      {13.0, -81.0, 3.0, 2173854.9763, 2985980.5661, "UPS south about 3"},
      {0.0, -90.0, 0.0, 2000000.0, 2000000.0, "south pole"},
      {0.0, -80.0, 3.0, 441867.7849, 1116915.0441, "-80: transverse Mercator, southern"},
      {-77.25, -12.5, -75.0, 255470.3828, 8617116.7535, "southern, zone 18"},
      {150.0, -33.9, 153.0, 222584.0165, 6244878.7571, "southern, zone 56"},
      {-75.0, -0.0001, -75.0, 500000.0, 9999988.9470, "just south of the equator"},
      {-72.5, 0.5, -75.0, 778265.7783, 55318.0400, "just north of the equator"},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    const ProjPoint p = proj_ll_to_utm(cd.diag, c.lon, c.lat, c.lambda0 * kDeg, kEllipsoidWgs84);
    EXPECT_NEAR(p.x, c.e, 0.01) << c.what << ": " << c.lon << " " << c.lat;
    EXPECT_NEAR(p.y, c.n, 0.01) << c.what << ": " << c.lon << " " << c.lat;
  }
}

// UTM or UPS to geographic in a zone record, against PROJ 9.1.1:
//   cs2cs +proj=tmerc +lon_0=L0 +k_0=0.9996 +x_0=500000 +y_0=Y0 +ellps=WGS84
//         +to +proj=longlat +ellps=WGS84 -f %.9f
// with L0 the meridian of the zone record (CentralMeridianOfAZoneRecord) and Y0 = 10000000 for
// bands south of the equator; the UPS rows from +proj=ups [+south]. The coordinates are those
// of ForwardAgainstProj, so where the two directions take different meridians the point comes
// back moved by their difference.
TEST(Utm, InverseAgainstProj) {
  struct {
    double e, n;
    int zone, band;
    double lon, lat;
    const char* what;
  } cases[] = {
      {665777.1740, 6688593.4493, 32, 17, 12.000000000, 60.3, "Norway 32V: out 7.5, back 9"},
      {582903.0505, 6685764.9880, 32, 17, 10.5, 60.3, "zone 32 on its meridian 9"},
      {577852.4923, 8716501.7535, 31, 19, 6.499999998, 78.5, "Svalbard 31X: out 4.5, back 3"},
      {438910.8955, 8995047.8417, 31, 20, -0.499999999, 81.0, "Svalbard 31X: out 4.5, back 3"},
      {514445.0637, 8323667.6935, 31, 19, 3.499999999, 75.0, "Svalbard 31X: out 4.5, back 3"},
      {585140.1448, 8772892.6342, 33, 19, 19.000000001, 79.0, "Svalbard 33X"},
      {404086.2885, 8997754.8679, 32, 20, -0.999999999, 81.0, "zone 32 band 20: back 4.5"},
      {582835.3267, 8940604.3463, 35, 20, 31.500000001, 80.5, "Svalbard 35X"},
      {557721.2634, 9050760.1387, 37, 20, 41.000000003, 81.5, "Svalbard 37X"},
      {405534.1032, 8437985.9328, 37, 19, 35.499999999, 76.0, "Svalbard 37X: out 37.5, back 39"},
      {2151948.7519, 1582524.2353, 31, 21, 20.000000003, 86.0, "UPS north"},
      {1518959.7883, 2277728.6957, 31, -1, -60.000000001, -85.0, "UPS south"},
      {2173854.9763, 2985980.5661, 31, -1, 10.000000002, -81.0, "UPS south: out 3, back 0"},
      {255470.3828, 8617116.7535, 18, 8, -77.25, -12.5, "southern, zone 18"},
      {222584.0165, 6244878.7571, 56, 5, 150.0, -33.9, "southern, zone 56"},
      {441867.7849, 1116915.0441, 31, 0, 0.000000002, -80.0, "-80: transverse Mercator"},
      {500000.0, 9999988.9470, 18, 9, -75.0, -0.0001, "just south of the equator"},
      // PROJ gives the longitude in -180 to 180 (-177 and -177.909879532); the zone's meridian
      // is 183.
      {500000.0, 1000000.0, 61, 11, 183.0, 9.046562464, "zone 61"},
      {400000.0, 1000000.0, 61, 11, 182.090120468, 9.045433262, "zone 61"},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    const ProjPoint g = proj_utm_to_ll(cd.diag, c.e, c.n, UtmZone{c.zone, c.band}, kEllipsoidWgs84);
    // The inverse series lose digits with the distance from the meridian: about a centimetre
    // (1e-7 degrees of arc) at 100 km.
    EXPECT_NEAR((g.x - c.lon) * std::cos(c.lat * kDeg), 0.0, 1.5e-7) << c.what;
    EXPECT_NEAR(g.y, c.lat, 1.5e-7) << c.what;
  }
}

// The UPS inverse keeps the value before the last of its iteration: where the series' first
// value already lies within 1e-14 of the next, that first value is the latitude. At 86 degrees
// the series falls 1e-14 radians (5.5e-13 degrees) short of the latitude.
TEST(Utm, UpsIterationKeepsTheValueBeforeTheLast) {
  const double a = 6378137.0, b = 6356752.31425;
  const double f = 1.0 - b / a, e2 = 2.0 * f - f * f, e = std::sqrt(e2);
  const double e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  for (double lat : {86.0, 88.0, 85.0, 84.5}) {
    CapturedDiag cd;
    const ProjPoint p = proj_ll_to_utm(cd.diag, 20.0, lat, 0.0, kEllipsoidWgs84);
    const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, UtmZone{31, 21}, kEllipsoidWgs84);
    // The Part's steps, written out.
    const double dx = p.x - 2000000.0, dy = p.y - 2000000.0;
    const double t = std::sqrt(dx * dx + dy * dy) *
                     std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e)) / (2 * a * 0.994);
    const double chi = std::numbers::pi / 2 - 2 * std::atan(t);
    double phi = chi + (e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360) * std::sin(2 * chi) +
                 (7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520) * std::sin(4 * chi) +
                 (7 * e6 / 120 + 81 * e8 / 1120) * std::sin(6 * chi) +
                 (4279 * e8 / 161280) * std::sin(8 * chi);
    double next = phi;
    for (;;) {
      const double s = e * std::sin(phi);
      next = std::numbers::pi / 2 - 2 * std::atan(t * std::pow((1 - s) / (1 + s), e / 2));
      if (std::abs(next - phi) <= 1e-14) break;
      phi = next;
    }
    EXPECT_NEAR(g.y, phi / kDeg, 1e-13) << lat;
    if (lat == 86.0) {
      // The last value of the iteration lies farther off than the round-off.
      EXPECT_GT(std::abs(next - phi) / kDeg, 3e-13);
      EXPECT_GT(86.0 - g.y, 3e-13);
      EXPECT_LT(86.0 - g.y, 7e-13);
    }
  }
}

TEST(Utm, EquatorAndHemispheres) {
  CapturedDiag cd;
  const ProjPoint on = proj_ll_to_utm(cd.diag, -75.0, 0.0, -75.0 * kDeg, 3);
  EXPECT_NEAR(on.x, 500000.0, 1e-6);
  EXPECT_NEAR(on.y, 0.0, 1e-6);
  // The hemisphere of the northing is that of the point, whatever zone record the meridian came
  // from: a grid over the equator gets northings just below 10000000 south of it.
  const ProjPoint south = proj_ll_to_utm(cd.diag, -75.0, -1e-4, -75.0 * kDeg, 3);
  EXPECT_LT(south.y, 10000000.0);
  EXPECT_GT(south.y, 10000000.0 - 20.0);
  // The inverse reads northings by the band: southern below the equator.
  const ProjPoint back = proj_utm_to_ll(cd.diag, south.x, south.y, UtmZone{18, 9}, 3);
  EXPECT_NEAR(back.y, -1e-4, 1e-10);
}

// Forward then inverse with the zone record of the same point gives the point back, outside the
// Norway and Svalbard areas and away from the latitudes where the point and its band choose
// different grids (84 to 88 north).
TEST(Utm, RoundTripsWithTheZoneRecordOfThePoint) {
  const double points[][2] = {{-75.0, 40.0},  {-72.1, 40.5},   {-77.9, -33.0}, {13.0, 60.3},
                              {5.0, 50.0},    {0.1, -3.0},     {179.9, 10.0},  {-0.2, 84.0},
                              {-60.0, -85.0}, {0.0, -80.0},    {13.0, -81.0},  {120.0, 89.99},
                              {20.0, 88.0},   {-170.0, -89.0}, {45.0, 75.0},   {1.0, 70.0}};
  for (int ellipsoid : {kEllipsoidClarke1866, kEllipsoidGrs80, kEllipsoidWgs84}) {
    for (const auto& pt : points) {
      CapturedDiag cd;
      const UtmZoneSetup s = proj_utm_zone(pt[0], pt[1]);
      const ProjPoint p = proj_ll_to_utm(cd.diag, pt[0], pt[1], s.lambda0, ellipsoid);
      const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, s.record, ellipsoid);
      // 1e-8 degrees of arc is a millimetre.
      EXPECT_NEAR((g.x - pt[0]) * std::cos(pt[1] * kDeg), 0.0, 1e-8)
          << pt[0] << " " << pt[1] << " ellipsoid " << ellipsoid;
      EXPECT_NEAR(g.y, pt[1], 1e-8) << pt[0] << " " << pt[1] << " ellipsoid " << ellipsoid;
    }
  }
}

// The Part's examples where the two directions part: in Norway and Svalbard the forward takes
// the point's meridian and the inverse the band's, and between 84 and 88 degrees north the point
// goes out as UPS and its band (latitude 80) reads it back as transverse Mercator.
TEST(Utm, RoundTripsWhereTheDirectionsPart) {
  struct {
    double lon, lat;
    double back_lon;
  } cases[] = {
      {10.5, 60.3, 12.0},  // zone 32: out 7.5, back 9
      {5.0, 75.0, 3.5},    // zone 31: out 4.5, back 3
      {2.0, 58.0, 3.5},    // zone 31: out 1.5, back 3
      {41.0, 76.0, 42.5},  // zone 37: out 37.5, back 39
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    const UtmZoneSetup s = proj_utm_zone(c.lon, c.lat);
    const ProjPoint p = proj_ll_to_utm(cd.diag, c.lon, c.lat, s.lambda0, kEllipsoidWgs84);
    const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, s.record, kEllipsoidWgs84);
    EXPECT_NEAR((g.x - c.back_lon) * std::cos(c.lat * kDeg), 0.0, 1e-7) << c.lon << " " << c.lat;
    EXPECT_NEAR(g.y, c.lat, 1e-7) << c.lon << " " << c.lat;
  }
  CapturedDiag cd;
  const UtmZoneSetup s = proj_utm_zone(20.0, 86.0);
  EXPECT_EQ(s.record.band, 20);
  const ProjPoint p = proj_ll_to_utm(cd.diag, 20.0, 86.0, s.lambda0, kEllipsoidWgs84);
  EXPECT_NEAR(p.x, 2151948.7519, 0.01);  // UPS
  const ProjPoint g = proj_utm_to_ll(cd.diag, p.x, p.y, s.record, kEllipsoidWgs84);
  EXPECT_GT(std::abs(g.y - 86.0), 1.0);
}

// Zone 61 and zone 1 share their meridian: either takes points from both sides of the date line,
// and the inverse gives the longitude about the zone's own meridian.
TEST(Utm, DateLine) {
  CapturedDiag cd;
  const UtmZoneSetup z61 = proj_utm_zone(180.0, 10.0);
  const UtmZoneSetup z1 = proj_utm_zone(-179.0, 10.0);
  for (double lon : {179.0, -179.0, -176.0}) {
    const ProjPoint a = proj_ll_to_utm(cd.diag, lon, 10.0, z61.lambda0, 3);
    const ProjPoint b = proj_ll_to_utm(cd.diag, lon, 10.0, z1.lambda0, 3);
    EXPECT_NEAR(a.x, b.x, 1e-6) << lon;
    EXPECT_NEAR(a.y, b.y, 1e-6) << lon;
    EXPECT_NEAR(proj_utm_to_ll(cd.diag, a.x, a.y, z61.record, 3).x, lon < 0 ? lon + 360 : lon,
                1e-8);
    EXPECT_NEAR(proj_utm_to_ll(cd.diag, b.x, b.y, z1.record, 3).x, lon > 0 ? lon - 360 : lon, 1e-8);
  }
}

TEST(Utm, RefusedConversionsAreFatal) {
  {
    CapturedDiag cd;
    EXPECT_THROW(proj_ll_to_utm(cd.diag, 1.0, 2.0, 3.0 * kDeg, 4), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: Unknown datum: 4"), std::string::npos) << cd.screen();
  }
  {
    CapturedDiag cd;
    EXPECT_THROW(proj_utm_to_ll(cd.diag, 500000.0, 100.0, UtmZone{62, 10}, 3), FatalError);
    EXPECT_NE(cd.screen().find("Invalid grid zone format: 62 10"), std::string::npos);
    EXPECT_NE(cd.screen().find("ERROR: Unable to translate UTM to LL"), std::string::npos);
    EXPECT_NE(cd.screen().find("Point: easting 500000, northing 100"), std::string::npos)
        << cd.screen();
  }
}

}  // namespace
}  // namespace kav
