#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "grid/projection/gctp_adapter.h"
#include "grid/projection/projection.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

ProjRecord convert_rec(int datum, int system, int zone = 0, int units = kUnitsMeters) {
  ProjRecord p;
  p.horiz_datum = datum;
  p.horiz_system = system;
  p.zone = zone;
  p.horiz_units = units;
  return p;
}

const ProjRecord kGeo83 = convert_rec(kDatumNad83, kSystemGeographic, 0, kUnitsDegrees);
const ProjRecord kGeo27 = convert_rec(kDatumNad27, kSystemGeographic, 0, kUnitsDegrees);

struct Points {
  std::vector<double> x, y;
};

bool has(const CapturedDiag& cd, const std::string& text) {
  return cd.screen().find(text) != std::string::npos;
}

TEST(ProjConvert, NothingToDo) {
  struct {
    ProjRecord from, to;
  } cases[] = {
      {convert_rec(kDatumLocal, kSystemLocal),
       convert_rec(kDatumLocal, kSystemUtm, 18)},  // LOCAL never converts
      {convert_rec(kDatumNad83, kSystemUtm, 18), convert_rec(kDatumNad83, kSystemUtm, 18)},
      {convert_rec(kDatumNad83, kSystemUtm, 0),
       convert_rec(kDatumNad83, kSystemUtm, 18)},  // zone never given
      {convert_rec(kDatumNad27, kSystemStatePlane, 101),
       convert_rec(kDatumNad27, kSystemStatePlane, 101)},
      {convert_rec(kDatumNad83, kSystemGeographic, 3, kUnitsDegrees), kGeo83},  // zone is no matter
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    std::vector<double> x = {1.0, 2.0}, y = {3.0, 4.0};
    proj_convert(cd.diag, c.from, c.to, x, y);
    EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(y, (std::vector<double>{3.0, 4.0}));
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
  // No points: nothing happens under either engine.
  for (const ProjRecord& from : {kGeo83, kGeo27}) {
    CapturedDiag cd;
    std::vector<double> x, y;
    ProjRecord to = convert_rec(from.horiz_datum, kSystemUtm, 18);
    proj_convert(cd.diag, from, to, x, y);
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
}

TEST(ProjConvert, Nad83GeographicAndUtm) {
  CapturedDiag cd;
  // Under NAD83 the unit fields play no part: degrees in, metres out.
  const ProjRecord utm18 = convert_rec(kDatumNad83, kSystemUtm, 18, kUnitsFeet);
  std::vector<double> x = {-75.0, -73.5}, y = {40.0, 40.5};
  proj_convert(cd.diag, kGeo83, utm18, x, y, 40.0);
  EXPECT_NEAR(x[0], 500000.0, 1e-6);
  EXPECT_NEAR(y[0], 4427757.2187, 0.01);
  EXPECT_NEAR(x[1], 627103.0873, 0.01);
  EXPECT_NEAR(y[1], 4484335.4017, 0.01);
  proj_convert(cd.diag, utm18, kGeo83, x, y, 40.0);
  EXPECT_NEAR(x[0], -75.0, 1e-9);
  EXPECT_NEAR(y[0], 40.0, 1e-9);
  EXPECT_NEAR(x[1], -73.5, 1e-9);
  EXPECT_NEAR(y[1], 40.5, 1e-9);
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  // A latitude that is no latitude is not turned into coordinates.
  CapturedDiag bad;
  std::vector<double> bx = {-75.0}, by = {95.0};
  EXPECT_THROW(proj_convert(bad.diag, kGeo83, utm18, bx, by, 40.0), FatalError);
  EXPECT_TRUE(has(bad, "ERROR: Cannot convert the point (-75, 95)")) << bad.screen();
}

// Points and coordinates below are from PROJ 9.1.1 (see utm_test.cpp for the commands):
//   cs2cs +proj=longlat +ellps=WGS84 +to +proj=tmerc +lon_0=L0 +k_0=0.9996 +x_0=500000
//         +y_0=Y0 +ellps=WGS84 -f %.4f           (and the reverse with -f %.9f)
//   cs2cs +proj=longlat +ellps=WGS84 +to +proj=stere +lat_0=+-90 +lon_0=L0 +k_0=0.994
//         +x_0=2000000 +y_0=2000000 +ellps=WGS84 -f %.4f
// with L0 the meridian the conversion takes and Y0 = 10000000 for negative northings.

// In Norway the zone's meridian moves for the forward conversion (zone 32 at 60 degrees north:
// 7.5, not 9), while the inverse takes it from the band's southern latitude (56) and the zone's
// western edge (6), where no exception applies: the point comes back 1.5 degrees east.
TEST(ProjConvert, NorwayMeridianPerDirection) {
  CapturedDiag cd;
  const ProjRecord utm32 = convert_rec(kDatumNad83, kSystemUtm, 32);
  std::vector<double> x = {7.5, 10.5}, y = {60.0, 60.3};
  proj_convert(cd.diag, kGeo83, utm32, x, y, 60.0);
  EXPECT_NEAR(x[0], 500000.0, 1e-6);
  EXPECT_NEAR(x[1], 665777.1740, 0.01);
  EXPECT_NEAR(y[1], 6688593.4493, 0.01);
  proj_convert(cd.diag, utm32, kGeo83, x, y, 60.0);
  EXPECT_NEAR(x[0], 9.0, 1e-7);
  EXPECT_NEAR(y[0], 60.0, 1e-7);
  EXPECT_NEAR(x[1], 12.0, 1e-7);
  EXPECT_NEAR(y[1], 60.3, 1e-7);
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
}

// UTM to geographic in the Svalbard zones: the meridian of the zone record (band and western
// edge), not of the zone's middle at the average latitude.
TEST(ProjConvert, SvalbardInverseMeridians) {
  struct {
    int zone;
    double average_latitude, e, n, lon, lat;
  } cases[] = {
      {31, 78.0, 577852.4923, 8716501.7535, 6.499999998, 78.5},   // band 19: 3 (forward 4.5)
      {31, 81.0, 438910.8955, 8995047.8417, -0.499999999, 81.0},  // band 20, edge 0: 3
      {32, 81.0, 404086.2885, 8997754.8679, -0.999999999, 81.0},  // band 20, edge 6: 4.5
      {33, 79.0, 585140.1448, 8772892.6342, 19.000000001, 79.0},  // 15 both ways
      {35, 80.5, 582835.3267, 8940604.3463, 31.500000001, 80.5},  // 27 both ways
      {37, 81.5, 557721.2634, 9050760.1387, 41.000000003, 81.5},  // 37.5 both ways
      {37, 76.0, 405534.1032, 8437985.9328, 35.499999999, 76.0},  // band 19: 39 (forward 37.5)
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    const ProjRecord utm = convert_rec(kDatumNad83, kSystemUtm, c.zone);
    std::vector<double> x = {c.e}, y = {c.n};
    proj_convert(cd.diag, utm, kGeo83, x, y, c.average_latitude);
    // About a centimetre (1e-7 degrees of arc) at 100 km from the meridian: the inverse series.
    EXPECT_NEAR((x[0] - c.lon) * std::cos(c.lat * std::numbers::pi / 180.0), 0.0, 1.5e-7)
        << c.zone << " " << c.average_latitude;
    EXPECT_NEAR(y[0], c.lat, 1.5e-7) << c.zone << " " << c.average_latitude;
  }
}

// The forward conversion chooses UPS or transverse Mercator by each point's own latitude, about
// the meridian of the zone set-up at the average latitude.
TEST(ProjConvert, GridChosenByThePointsLatitude) {
  struct {
    int zone;
    double average_latitude, lon, lat, e, n;
  } cases[] = {
      {33, 80.0, 20.0, 86.0, 2038720.5449, 1557422.1461},     // UPS north about 15
      {31, 86.0, 10.0, 83.0, 635389.9599, 9228216.6990},      // transverse Mercator about 0
      {18, -40.0, -60.0, -85.0, 2143762.9516, 2536530.6397},  // UPS south about -75
      {31, -85.0, 5.0, -80.0, 596813.0548, 1114251.2923},     // transverse Mercator about 0
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    std::vector<double> x = {c.lon}, y = {c.lat};
    proj_convert(cd.diag, kGeo83, convert_rec(kDatumNad83, kSystemUtm, c.zone), x, y,
                 c.average_latitude);
    EXPECT_NEAR(x[0], c.e, 0.01) << c.zone << " " << c.lon << " " << c.lat;
    EXPECT_NEAR(y[0], c.n, 0.01) << c.zone << " " << c.lon << " " << c.lat;
  }
}

// The false northing goes to the points whose computed northing is negative, whatever the
// hemisphere of the average latitude.
TEST(ProjConvert, FalseNorthingByTheSignOfTheNorthing) {
  const ProjRecord utm18 = convert_rec(kDatumNad83, kSystemUtm, 18);
  {
    CapturedDiag cd;
    std::vector<double> x = {-72.5, -77.25}, y = {0.5, -12.5};
    proj_convert(cd.diag, kGeo83, utm18, x, y, -12.0);
    EXPECT_NEAR(x[0], 778265.7783, 0.01);
    EXPECT_NEAR(y[0], 55318.0400, 0.01);
    EXPECT_NEAR(x[1], 255470.3828, 0.01);
    EXPECT_NEAR(y[1], 8617116.7535, 0.01);
  }
  {
    CapturedDiag cd;
    std::vector<double> x = {-75.0}, y = {-0.0001};
    proj_convert(cd.diag, kGeo83, utm18, x, y, 1.0);
    EXPECT_NEAR(x[0], 500000.0, 1e-6);
    EXPECT_NEAR(y[0], 9999988.9470, 0.01);
  }
}

// The hemisphere of UTM northings comes from the band of the average latitude: a southern grid
// converts as southern, also when its average latitude lies within 4 degrees of the equator.
TEST(ProjConvert, SouthernReferenceLatitude) {
  const ProjRecord utm18 = convert_rec(kDatumNad83, kSystemUtm, 18);
  for (double ref : {-3.0, -12.0}) {
    CapturedDiag cd;
    std::vector<double> x = {255470.3828}, y = {8617116.7535};
    proj_convert(cd.diag, utm18, kGeo83, x, y, ref);
    EXPECT_NEAR(x[0], -77.25, 1e-7) << ref;
    EXPECT_NEAR(y[0], -12.5, 1e-7) << ref;
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
}

// Without an average latitude the zone is set up at latitude 0, as the Part's default says, and
// a warning says so, in both directions.
TEST(ProjConvert, NoAverageLatitude) {
  const ProjRecord utm18 = convert_rec(kDatumNad83, kSystemUtm, 18);
  const ProjRecord utm32 = convert_rec(kDatumNad83, kSystemUtm, 32);
  {
    // From UTM: the northings read as northern.
    CapturedDiag cd;
    std::vector<double> x = {500000.0}, y = {4427757.2187};
    proj_convert(cd.diag, utm18, kGeo83, x, y);
    EXPECT_TRUE(has(cd,
                    "WARNING: No average latitude given for the conversion from UTM to "
                    "GEOGRAPHIC"))
        << cd.screen();
    EXPECT_TRUE(has(cd, "UTM zone 18 is set up at latitude 0")) << cd.screen();
    EXPECT_NEAR(y[0], 40.0, 1e-7);
  }
  {
    // To UTM: zone 32 keeps its standard meridian 9 in Norway, and a southern point still gets
    // the false northing.
    CapturedDiag cd;
    std::vector<double> x = {10.5}, y = {60.3};
    proj_convert(cd.diag, kGeo83, utm32, x, y);
    EXPECT_NEAR(x[0], 582903.0505, 0.01);
    EXPECT_NEAR(y[0], 6685764.9880, 0.01);
    EXPECT_TRUE(has(cd,
                    "WARNING: No average latitude given for the conversion from GEOGRAPHIC "
                    "to UTM"))
        << cd.screen();
    EXPECT_TRUE(has(cd, "UTM zone 32 is set up at latitude 0")) << cd.screen();
    CapturedDiag cs;
    std::vector<double> sx = {-77.25}, sy = {-12.5};
    proj_convert(cs.diag, kGeo83, utm18, sx, sy);
    EXPECT_NEAR(sy[0], 8617116.7535, 0.01);
    EXPECT_TRUE(has(cs, "WARNING: No average latitude given")) << cs.screen();
  }
  {
    // Between two zones one warning serves both.
    CapturedDiag cd;
    std::vector<double> x = {500000.0}, y = {4427757.2187};
    proj_convert(cd.diag, utm18, convert_rec(kDatumNad83, kSystemUtm, 17), x, y);
    const std::string screen = cd.screen();
    EXPECT_EQ(screen.find("WARNING:"), screen.rfind("WARNING:")) << screen;
    EXPECT_TRUE(has(cd, "UTM zone 18 is set up")) << screen;
    EXPECT_TRUE(has(cd, "UTM zone 17 is set up")) << screen;
  }
}

// The UPS inverse keeps the value before the last of its iteration (at 86 degrees the series'
// own value, 5e-13 degrees short of the point).
TEST(ProjConvert, UpsInverseKeepsTheValueBeforeTheLast) {
  CapturedDiag cd;
  const ProjRecord utm31 = convert_rec(kDatumNad83, kSystemUtm, 31);
  std::vector<double> x = {20.0}, y = {86.0};
  proj_convert(cd.diag, kGeo83, utm31, x, y, 89.0);
  EXPECT_NEAR(x[0], 2151948.7519, 0.01);
  proj_convert(cd.diag, utm31, kGeo83, x, y, 89.0);
  EXPECT_NEAR(x[0], 20.0, 1e-9);
  EXPECT_GT(86.0 - y[0], 3e-13);
  EXPECT_LT(86.0 - y[0], 7e-13);
}

// Zone 61 is zone 1 under another number: its inverse gives longitudes about its meridian 183,
// and a conversion into zone 1 leaves the coordinates as they are.
TEST(ProjConvert, Zone61) {
  CapturedDiag cd;
  const ProjRecord utm61 = convert_rec(kDatumNad83, kSystemUtm, 61);
  std::vector<double> x = {500000.0, 400000.0}, y = {1000000.0, 1000000.0};
  proj_convert(cd.diag, utm61, kGeo83, x, y, 10.0);
  EXPECT_NEAR(x[0], 183.0, 1e-9);  // PROJ: -177
  EXPECT_NEAR(y[0], 9.046562464, 1e-7);
  EXPECT_NEAR(x[1], 182.090120468, 1e-7);  // PROJ: -177.909879532
  EXPECT_NEAR(y[1], 9.045433262, 1e-7);
  std::vector<double> ax = {500000.0, 400000.0}, ay = {1000000.0, 1000000.0};
  proj_convert(cd.diag, utm61, convert_rec(kDatumNad83, kSystemUtm, 1), ax, ay, 10.0);
  EXPECT_NEAR(ax[0], 500000.0, 1e-3);
  EXPECT_NEAR(ax[1], 400000.0, 1e-3);
  EXPECT_NEAR(ay[1], 1000000.0, 1e-3);
}

TEST(ProjConvert, Nad83StatePlane) {
  CapturedDiag cd;
  const ProjRecord la_south = convert_rec(kDatumNad83, kSystemStatePlane, 1702);
  std::vector<double> x = {-90.0}, y = {30.0};
  proj_convert(cd.diag, kGeo83, la_south, x, y);
  const double e = x[0], n = y[0];
  EXPECT_GT(e, 1e6);  // false easting of Louisiana South
  proj_convert(cd.diag, la_south, kGeo83, x, y);
  EXPECT_NEAR(x[0], -90.0, 1e-9);
  EXPECT_NEAR(y[0], 30.0, 1e-9);
  // The model's own arrays convert the same way.
  Array1<double> ax(1, -90.0), ay(1, 30.0);
  proj_convert(cd.diag, kGeo83, la_south, ax, ay);
  EXPECT_EQ(ax(1), e);
  EXPECT_EQ(ay(1), n);
  // A longitude given as degrees west reads the same.
  std::vector<double> wx = {90.0}, wy = {30.0};
  proj_convert(cd.diag, kGeo83, la_south, wx, wy);
  EXPECT_NEAR(wx[0], e, 1e-9);
  EXPECT_NEAR(wy[0], n, 1e-9);
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
}

// Records of one system in different zones are converted through geographic coordinates.
TEST(ProjConvert, DifferentZonesGoThroughGeographic) {
  struct {
    ProjRecord a, b;
    double lon, lat;
  } cases[] = {
      {convert_rec(kDatumNad83, kSystemUtm, 17), convert_rec(kDatumNad83, kSystemUtm, 18), -78.2,
       36.0},
      {convert_rec(kDatumNad83, kSystemStatePlane, 1701),
       convert_rec(kDatumNad83, kSystemStatePlane, 1702), -91.5, 31.0},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    std::vector<double> ax = {c.lon}, ay = {c.lat}, bx = {c.lon}, by = {c.lat};
    proj_convert(cd.diag, kGeo83, c.a, ax, ay, c.lat);
    proj_convert(cd.diag, kGeo83, c.b, bx, by, c.lat);
    ASSERT_GT(std::hypot(ax[0] - bx[0], ay[0] - by[0]), 1000.0);
    proj_convert(cd.diag, c.a, c.b, ax, ay, c.lat);
    EXPECT_NEAR(ax[0], bx[0], 1e-3);
    EXPECT_NEAR(ay[0], by[0], 1e-3);
  }
}

TEST(ProjConvert, FatalPairs) {
  struct {
    ProjRecord from, to;
    std::vector<std::string> message;
  } cases[] = {
      {convert_rec(kDatumNad83, kSystemUtm, 18),
       convert_rec(kDatumNad27, kSystemUtm, 18),
       {"ERROR: Cannot convert between different Horizontal Projections"}},
      {convert_rec(kDatumLocal, kSystemLocal),
       kGeo83,
       {"ERROR: Cannot convert between different Horizontal Projections"}},
      {convert_rec(kDatumNad83, kSystemUtm, 18),
       convert_rec(kDatumNad83, kSystemStatePlane, 101),
       {"ERROR: Cannot convert from\nUTM\n to\nSTATE_PLANE\n"}},
      {convert_rec(kDatumNad83, kSystemStatePlane, 101),
       convert_rec(kDatumNad83, kSystemUtm, 16),
       {"ERROR: Cannot convert from\nSTATE_PLANE\n to\nUTM\n"}},
      {kGeo83,
       convert_rec(kDatumNad83, kSystemGeographic, 0, kUnitsRadians),
       {"ERROR: Cannot convert from\nGEOGRAPHIC\n to\nGEOGRAPHIC\n"}},
      {kGeo83,
       convert_rec(kDatumNad83, 5),
       {"ERROR: Cannot convert from\nGEOGRAPHIC\n to\nMERCATOR"}},
      // Other systems would be left unconverted: they stop the run instead.
      {convert_rec(kDatumNad83, 5),
       kGeo83,
       {"ERROR: Cannot convert from\nMERCATOR\n to\nGEOGRAPHIC"}},
      {kGeo83, convert_rec(kDatumNad83, kSystemUtm, 0), {"ERROR: Invalid UTM zone 0"}},
      {convert_rec(kDatumNad83, kSystemUtm, 0), kGeo83, {"ERROR: Invalid UTM zone 0"}},
      {kGeo83,
       convert_rec(kDatumNad83, kSystemStatePlane, 5400),
       {"ERROR: IMPROPER STATE ZONE CODE-5400", "Point: 90, 30"}},
      {kGeo27,
       convert_rec(kDatumNad27, kSystemStatePlane, 5101),
       {"ERROR: NAD27 State Plane zone 5101 does not exist"}},
      {kGeo27, convert_rec(kDatumNad27, kSystemUtm, 0), {"ERROR: Invalid UTM zone 0"}},
      {kGeo27,
       convert_rec(kDatumNad27, kSystemLocal),
       {"ERROR: Cannot convert from\nGEOGRAPHIC\n to\nLOCAL"}},
      {kGeo27,
       convert_rec(kDatumNad27, kSystemUtm, 99),
       {"ERROR: Cannot convert the point (-90, 30)"}},
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    std::vector<double> x = {-90.0}, y = {30.0};
    EXPECT_THROW(proj_convert(cd.diag, c.from, c.to, x, y, 30.0), FatalError);
    for (const std::string& m : c.message) EXPECT_TRUE(has(cd, m)) << m << "\n" << cd.screen();
  }
}

// The cartographic package converts NAD27 records; on Clarke 1866 it must agree with the
// program's own series (Snyder's worked example).
TEST(ProjConvert, Nad27ThroughTheCartographicPackage) {
  CapturedDiag cd;
  const ProjRecord utm18 = convert_rec(kDatumNad27, kSystemUtm, 18);
  std::vector<double> x = {-73.5}, y = {40.5};
  proj_convert(cd.diag, kGeo27, utm18, x, y);
  EXPECT_NEAR(x[0], 627106.5, 0.1);
  EXPECT_NEAR(y[0], 4484124.4, 0.1);
  const ProjPoint own =
      proj_ll_to_utm(cd.diag, -73.5, 40.5, -75.0 * std::numbers::pi / 180.0, kEllipsoidClarke1866);
  EXPECT_NEAR(x[0], own.x, 0.1);
  EXPECT_NEAR(y[0], own.y, 0.1);
  // The same zone in US survey feet, and back, in the records' own units.
  const ProjRecord utm18ft = convert_rec(kDatumNad27, kSystemUtm, 18, kUnitsFeet);
  const double e = x[0], n = y[0];
  proj_convert(cd.diag, utm18, utm18ft, x, y);
  EXPECT_NEAR(x[0], e * 3937.0 / 1200.0, 1e-3);
  EXPECT_NEAR(y[0], n * 3937.0 / 1200.0, 1e-3);
  proj_convert(cd.diag, utm18ft, kGeo27, x, y);
  EXPECT_NEAR(x[0], -73.5, 1e-9);
  EXPECT_NEAR(y[0], 40.5, 1e-9);
  // Into the neighbouring zone directly and through geographic coordinates.
  std::vector<double> ax = {-78.2}, ay = {36.0}, bx = {-78.2}, by = {36.0};
  proj_convert(cd.diag, kGeo27, utm18, ax, ay);
  proj_convert(cd.diag, utm18, convert_rec(kDatumNad27, kSystemUtm, 17), ax, ay);
  proj_convert(cd.diag, kGeo27, convert_rec(kDatumNad27, kSystemUtm, 17), bx, by);
  EXPECT_NEAR(ax[0], bx[0], 0.01);
  EXPECT_NEAR(ay[0], by[0], 0.01);
  // State plane: the origin of Alabama East (30 30' N, 85 50' W) is 500000 ft east, 0 north.
  std::vector<double> sx = {-(85.0 + 50.0 / 60.0)}, sy = {30.5};
  proj_convert(cd.diag, kGeo27, convert_rec(kDatumNad27, kSystemStatePlane, 101, kUnitsFeet), sx,
               sy);
  EXPECT_NEAR(sx[0], 500000.0, 1e-3);
  EXPECT_NEAR(sy[0], 0.0, 1e-3);
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
}

// The second array converter hands every record to the cartographic package on Clarke 1866,
// whatever its datum, and reports the package's flag.
TEST(ProjConvert, ThroughTheCartographicPackageAlone) {
  const ProjRecord utm18_83 = convert_rec(kDatumNad83, kSystemUtm, 18);
  const ProjRecord utm18_27 = convert_rec(kDatumNad27, kSystemUtm, 18);
  std::vector<double> x, y;
  EXPECT_EQ(proj_convert_gctp(kGeo27, utm18_27, x, y), 1);  // no points
  // NAD83 records take no datum check and no WGS 84: Snyder's Clarke 1866 example.
  x = {-73.5, -75.0};
  y = {40.5, 40.0};
  EXPECT_EQ(proj_convert_gctp(kGeo83, utm18_83, x, y), 0);
  EXPECT_NEAR(x[0], 627106.5, 0.1);
  EXPECT_NEAR(y[0], 4484124.4, 0.1);
  EXPECT_NEAR(x[1], 500000.0, 1e-3);
  // Records of different datums are not refused.
  EXPECT_EQ(proj_convert_gctp(utm18_27, kGeo83, x, y), 0);
  EXPECT_NEAR(x[0], -73.5, 1e-9);
  EXPECT_NEAR(y[0], 40.5, 1e-9);
  // A point that the package refuses stays as it was, and so do the points after it: called
  // again with the records it refused, the package would report success and convert them with
  // its previous set-up (UTM zone 18 here).
  std::vector<double> bx = {-73.5, -73.5}, by = {40.5, 40.5};
  EXPECT_NE(proj_convert_gctp(kGeo27, convert_rec(kDatumNad27, kSystemUtm, 99), bx, by), 0);
  EXPECT_EQ(bx, (std::vector<double>{-73.5, -73.5}));
  EXPECT_EQ(by, (std::vector<double>{40.5, 40.5}));
  // A pair it takes converts again after the refusal.
  EXPECT_EQ(proj_convert_gctp(kGeo27, utm18_27, bx, by), 0);
}

// The package remembers the systems of its last call; a refused pair asked for again right after
// its refusal is refused again, not converted with an earlier set-up.
TEST(ProjConvert, RefusedRecordsStayRefused) {
  const ProjRecord utm18_27 = convert_rec(kDatumNad27, kSystemUtm, 18);
  double x = -73.5, y = 40.5;
  ASSERT_EQ(gctp_point(kGeo27, utm18_27, x, y), 0);
  for (int k = 0; k < 3; ++k) {
    double bx = -73.5, by = 40.5;
    EXPECT_NE(gctp_point(kGeo27, convert_rec(kDatumNad27, kSystemUtm, 99), bx, by), 0)
        << "call " << k;
    EXPECT_EQ(bx, -73.5);
    EXPECT_EQ(by, 40.5);
  }
}

}  // namespace
}  // namespace kav
