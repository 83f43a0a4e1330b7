#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "grid/projection/projection.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

ProjRecord rec(int datum, int system, int zone = 0, int units = kUnitsMeters) {
  ProjRecord p;
  p.horiz_datum = datum;
  p.horiz_system = system;
  p.zone = zone;
  p.horiz_units = units;
  return p;
}

const ProjRecord kGeo83 = rec(kDatumNad83, kSystemGeographic, 0, kUnitsDegrees);
const ProjRecord kGeo27 = rec(kDatumNad27, kSystemGeographic, 0, kUnitsDegrees);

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
      {rec(kDatumLocal, kSystemLocal), rec(kDatumLocal, kSystemUtm, 18)},  // LOCAL never converts
      {rec(kDatumNad83, kSystemUtm, 18), rec(kDatumNad83, kSystemUtm, 18)},
      {rec(kDatumNad83, kSystemUtm, 0), rec(kDatumNad83, kSystemUtm, 18)},  // zone never given
      {rec(kDatumNad27, kSystemStatePlane, 101), rec(kDatumNad27, kSystemStatePlane, 101)},
      {rec(kDatumNad83, kSystemGeographic, 3, kUnitsDegrees), kGeo83},  // zone is no matter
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
    ProjRecord to = rec(from.horiz_datum, kSystemUtm, 18);
    proj_convert(cd.diag, from, to, x, y);
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
}

TEST(ProjConvert, Nad83GeographicAndUtm) {
  CapturedDiag cd;
  // Under NAD83 the unit fields play no part: degrees in, metres out.
  const ProjRecord utm18 = rec(kDatumNad83, kSystemUtm, 18, kUnitsFeet);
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

// In Norway the zone's meridian moves (zone 32 at 60 degrees north: 7.5, not 9), the same way in
// both directions.
TEST(ProjConvert, NorwayMeridianBothWays) {
  CapturedDiag cd;
  const ProjRecord utm32 = rec(kDatumNad83, kSystemUtm, 32);
  std::vector<double> x = {7.5, 10.5}, y = {60.0, 60.3};
  proj_convert(cd.diag, kGeo83, utm32, x, y, 60.0);
  EXPECT_NEAR(x[0], 500000.0, 1e-6);
  EXPECT_NEAR(x[1], 665777.1740, 0.01);
  proj_convert(cd.diag, utm32, kGeo83, x, y, 60.0);
  EXPECT_NEAR(x[1], 10.5, 1e-7);  // 3 degrees from the meridian: the series' last millimetre
  EXPECT_NEAR(y[1], 60.3, 1e-7);
}

// The hemisphere of a UTM grid comes from its reference latitude: a southern grid converts as
// southern, also when its reference latitude lies within 4 degrees of the equator.
TEST(ProjConvert, SouthernReferenceLatitude) {
  const ProjRecord utm18 = rec(kDatumNad83, kSystemUtm, 18);
  for (double ref : {-3.0, -12.0}) {
    CapturedDiag cd;
    std::vector<double> x = {255470.3828}, y = {8617116.7535};
    proj_convert(cd.diag, utm18, kGeo83, x, y, ref);
    EXPECT_NEAR(x[0], -77.25, 1e-7) << ref;
    EXPECT_NEAR(y[0], -12.5, 1e-7) << ref;
    EXPECT_TRUE(cd.screen().empty()) << cd.screen();
  }
  // Without an average latitude the conversion from UTM runs as northern and says so.
  CapturedDiag cd;
  std::vector<double> x = {500000.0}, y = {4427757.2187};
  proj_convert(cd.diag, utm18, kGeo83, x, y);
  EXPECT_TRUE(has(cd, "WARNING: No average latitude given")) << cd.screen();
  EXPECT_NEAR(y[0], 40.0, 1e-7);
  // From geographic the points' own latitudes place a grid without one.
  CapturedDiag cg;
  std::vector<double> gx = {-77.25}, gy = {-12.5};
  proj_convert(cg.diag, kGeo83, utm18, gx, gy);
  EXPECT_NEAR(gy[0], 8617116.7535, 0.01);
  EXPECT_TRUE(cg.screen().empty()) << cg.screen();
}

TEST(ProjConvert, Nad83StatePlane) {
  CapturedDiag cd;
  const ProjRecord la_south = rec(kDatumNad83, kSystemStatePlane, 1702);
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
      {rec(kDatumNad83, kSystemUtm, 17), rec(kDatumNad83, kSystemUtm, 18), -78.2, 36.0},
      {rec(kDatumNad83, kSystemStatePlane, 1701), rec(kDatumNad83, kSystemStatePlane, 1702), -91.5,
       31.0},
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
      {rec(kDatumNad83, kSystemUtm, 18),
       rec(kDatumNad27, kSystemUtm, 18),
       {"ERROR: Cannot convert between different Horizontal Projections"}},
      {rec(kDatumLocal, kSystemLocal),
       kGeo83,
       {"ERROR: Cannot convert between different Horizontal Projections"}},
      {rec(kDatumNad83, kSystemUtm, 18),
       rec(kDatumNad83, kSystemStatePlane, 101),
       {"ERROR: Cannot convert from\nUTM\n to\nSTATE_PLANE\n"}},
      {rec(kDatumNad83, kSystemStatePlane, 101),
       rec(kDatumNad83, kSystemUtm, 16),
       {"ERROR: Cannot convert from\nSTATE_PLANE\n to\nUTM\n"}},
      {kGeo83,
       rec(kDatumNad83, kSystemGeographic, 0, kUnitsRadians),
       {"ERROR: Cannot convert from\nGEOGRAPHIC\n to\nGEOGRAPHIC\n"}},
      {kGeo83, rec(kDatumNad83, 5), {"ERROR: Cannot convert from\nGEOGRAPHIC\n to\nMERCATOR"}},
      // Other systems would be left unconverted: they stop the run instead.
      {rec(kDatumNad83, 5), kGeo83, {"ERROR: Cannot convert from\nMERCATOR\n to\nGEOGRAPHIC"}},
      {kGeo83, rec(kDatumNad83, kSystemUtm, 0), {"ERROR: Invalid UTM zone 0"}},
      {rec(kDatumNad83, kSystemUtm, 0), kGeo83, {"ERROR: Invalid UTM zone 0"}},
      {kGeo83,
       rec(kDatumNad83, kSystemStatePlane, 5400),
       {"ERROR: IMPROPER STATE ZONE CODE-5400", "Point: 90, 30"}},
      {kGeo27,
       rec(kDatumNad27, kSystemStatePlane, 5101),
       {"ERROR: NAD27 State Plane zone 5101 does not exist"}},
      {kGeo27, rec(kDatumNad27, kSystemUtm, 0), {"ERROR: Invalid UTM zone 0"}},
      {kGeo27,
       rec(kDatumNad27, kSystemLocal),
       {"ERROR: Cannot convert from\nGEOGRAPHIC\n to\nLOCAL"}},
      {kGeo27, rec(kDatumNad27, kSystemUtm, 99), {"ERROR: Cannot convert the point (-90, 30)"}},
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
  const ProjRecord utm18 = rec(kDatumNad27, kSystemUtm, 18);
  std::vector<double> x = {-73.5}, y = {40.5};
  proj_convert(cd.diag, kGeo27, utm18, x, y);
  EXPECT_NEAR(x[0], 627106.5, 0.1);
  EXPECT_NEAR(y[0], 4484124.4, 0.1);
  const ProjPoint own =
      proj_ll_to_utm(cd.diag, -73.5, 40.5, proj_utm_zone(-73.5, 40.5), kEllipsoidClarke1866);
  EXPECT_NEAR(x[0], own.x, 0.1);
  EXPECT_NEAR(y[0], own.y, 0.1);
  // The same zone in US survey feet, and back, in the records' own units.
  const ProjRecord utm18ft = rec(kDatumNad27, kSystemUtm, 18, kUnitsFeet);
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
  proj_convert(cd.diag, utm18, rec(kDatumNad27, kSystemUtm, 17), ax, ay);
  proj_convert(cd.diag, kGeo27, rec(kDatumNad27, kSystemUtm, 17), bx, by);
  EXPECT_NEAR(ax[0], bx[0], 0.01);
  EXPECT_NEAR(ay[0], by[0], 0.01);
  // State plane: the origin of Alabama East (30 30' N, 85 50' W) is 500000 ft east, 0 north.
  std::vector<double> sx = {-(85.0 + 50.0 / 60.0)}, sy = {30.5};
  proj_convert(cd.diag, kGeo27, rec(kDatumNad27, kSystemStatePlane, 101, kUnitsFeet), sx, sy);
  EXPECT_NEAR(sx[0], 500000.0, 1e-3);
  EXPECT_NEAR(sy[0], 0.0, 1e-3);
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();
}

}  // namespace
}  // namespace kav
