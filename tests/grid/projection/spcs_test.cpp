#include <dlfcn.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "grid/projection/projection.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

constexpr double kRad = 180.0 / std::numbers::pi;

std::vector<const SpcsZone*> selectable_zones() {
  std::vector<const SpcsZone*> zones;
  for (const SpcsZone& z : spcs_zone_table())
    if (z.number != 0 && z.type != 'N') zones.push_back(&z);
  return zones;
}

// A few points inside a zone (longitude WEST, latitude), around the middle of its area.
std::vector<ProjPoint> interior_points(const SpcsZone& z) {
  double lat = z.type == 'T' ? z.c3 + 1.5 : z.type == 'L' ? 0.5 * (z.c4 + z.c5) : z.c5;
  double lon = z.c1;
  std::vector<ProjPoint> pts;
  for (double dlat : {-0.7, 0.0, 0.7})
    for (double dlon : {-0.9, 0.0, 0.9}) pts.push_back({lon + dlon, lat + dlat});
  return pts;
}

TEST(Spcs, TableHoldsEveryZoneOnce) {
  const auto zones = selectable_zones();
  EXPECT_EQ(spcs_zone_table().size(), 135u);
  EXPECT_EQ(zones.size(), 124u);
  for (const SpcsZone* z : zones) {
    EXPECT_EQ(spcs_find_zone(z->number), z) << z->code;
    EXPECT_TRUE(z->type == 'T' || z->type == 'L' || z->type == 'O') << z->code;
  }
  // The old Michigan, Montana and Nebraska rows are never selected; the new zones are.
  EXPECT_EQ(spcs_find_zone(2111)->type, 'L');
  EXPECT_EQ(spcs_find_zone(2500)->code, "MT");
  EXPECT_EQ(spcs_find_zone(1600)->code, "KY1Z");
  EXPECT_EQ(spcs_find_zone(0), nullptr);
  EXPECT_EQ(spcs_find_zone(5400), nullptr);
}

// The defining constants that the table must carry, as the SPCS 83 definitions publish them.
TEST(Spcs, PublishedConstants) {
  struct {
    int number;
    char type;
    double c1, c2, c3, c4, c5, c6;
  } cases[] = {
      {101, 'T', 85 + 50 / 60.0, 200000, 30.5, 25000, 0, 0},
      {5001, 'O', 133 + 40 / 60.0, 5000000, -5000000, std::atan(-0.75), 57, 10000},
      {5010, 'L', 176, 1000000, 0, 51 + 50 / 60.0, 53 + 50 / 60.0, 51},
      {201, 'T', 110 + 10 / 60.0, 213360, 31, 10000, 0, 0},
      {501, 'L', 105.5, 914401.8289, 304800.6096, 39 + 43 / 60.0, 40 + 47 / 60.0, 39 + 20 / 60.0},
      {5105, 'T', 160 + 10 / 60.0, 500000, 21 + 40 / 60.0, 1, 0, 0},
      {1301, 'T', 85 + 40 / 60.0, 100000, 37.5, 30000, 250000, 0},
      {2111, 'L', 87, 8000000, 0, 45 + 29 / 60.0, 47 + 5 / 60.0, 44 + 47 / 60.0},
      {2701, 'T', 115 + 35 / 60.0, 200000, 34.75, 10000, 8000000, 0},
      {3200, 'L', 79, 609601.22, 0, 34 + 20 / 60.0, 36 + 10 / 60.0, 33.75},
      {1600, 'L', 85.75, 1500000, 1000000, 37 + 5 / 60.0, 38 + 40 / 60.0, 36 + 20 / 60.0},
  };
  for (const auto& c : cases) {
    const SpcsZone* z = spcs_find_zone(c.number);
    ASSERT_NE(z, nullptr) << c.number;
    EXPECT_EQ(z->type, c.type) << c.number;
    EXPECT_NEAR(z->c1, c.c1, 1e-12) << c.number;
    EXPECT_NEAR(z->c2, c.c2, 1e-9) << c.number;
    EXPECT_NEAR(z->c3, c.c3, 1e-9) << c.number;
    // The published azimuth of Alaska zone 1 is arctan(-3/4) to 0.0001 of a second of arc.
    EXPECT_NEAR(z->c4, c.c4, 1e-9) << c.number;
    EXPECT_NEAR(z->c5, c.c5, 1e-9) << c.number;
    EXPECT_NEAR(z->c6, c.c6, 1e-9) << c.number;
  }
}

// The origin of every transverse Mercator and Lambert zone maps to its false easting and northing.
TEST(Spcs, ZoneOriginsMapToFalseEastingAndNorthing) {
  for (const SpcsZone* z : selectable_zones()) {
    if (z->type == 'O') continue;
    CapturedDiag cd;
    const double lat = z->type == 'T' ? z->c3 : z->c6;
    const ProjPoint p = geo_to_spcs(cd.diag, z->c1, lat, z->number);
    EXPECT_NEAR(p.x, z->c2, 1e-6) << z->code;
    EXPECT_NEAR(p.y, z->type == 'T' ? z->c5 : z->c3, 1e-6) << z->code;
  }
  CapturedDiag cd;
  const ProjPoint p = geo_to_spcs(cd.diag, 85 + 50 / 60.0, 30.5, 101);
  EXPECT_NEAR(p.x, 200000.0, 1e-6);
  EXPECT_NEAR(p.y, 0.0, 1e-6);
}

TEST(Spcs, ForwardThenInverseInEveryZone) {
  for (const SpcsZone* z : selectable_zones()) {
    for (const ProjPoint& g : interior_points(*z)) {
      CapturedDiag cd;
      const ProjPoint p = geo_to_spcs(cd.diag, g.x, g.y, z->number);
      const ProjPoint b = spcs_to_geo(cd.diag, p.y, p.x, z->number);
      const ProjPoint q = geo_to_spcs(cd.diag, b.x * kRad, b.y * kRad, z->number);
      EXPECT_NEAR(q.x, p.x, 1e-3) << z->code << " " << g.x << " " << g.y;
      EXPECT_NEAR(q.y, p.y, 1e-3) << z->code << " " << g.x << " " << g.y;
      EXPECT_NEAR(b.x * kRad, g.x, 1e-8) << z->code;
      EXPECT_NEAR(b.y * kRad, g.y, 1e-8) << z->code;
    }
  }
}

// The point scale along the central meridian at the origin is k0: 1 exactly in Hawaii zone 5,
// 1 - 1/30000 in Hawaii zone 1.
TEST(Spcs, ScaleOnTheCentralMeridian) {
  const double a = 6378137.0, f = 1 / 298.257222101, e2 = 2 * f - f * f;
  for (auto [zone, k0] : {std::pair{5105, 1.0}, std::pair{5101, 1.0 - 1.0 / 30000.0}}) {
    const SpcsZone* z = spcs_find_zone(zone);
    CapturedDiag cd;
    const double h = 1e-5, phi = z->c3 / kRad, s = std::sin(phi);
    const double rho = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
    const ProjPoint n = geo_to_spcs(cd.diag, z->c1, z->c3 + h, zone);
    const ProjPoint m = geo_to_spcs(cd.diag, z->c1, z->c3 - h, zone);
    EXPECT_NEAR((n.y - m.y) / (rho * 2 * h / kRad), k0, 1e-9) << zone;
  }
}

// PROJ, the standard tool, converts the same points with its own formulas from the zone
// definitions in its database (EPSG conversion 10000 + 100*SS + 30 + ZZ of zone SSZZ; Kentucky
// North's conversion under that code was deprecated for 15303).
// PROJ's own library, the one its tools cct and projinfo are built on, loaded at run time through
// its stable C interface: one process takes every zone, where a projinfo and a cct for each of
// the 124 zones (nearly 500 processes with their shells) took a minute of processor time. The
// calls are theirs: projinfo's "-k operation -o PROJ" reads the conversion from the database and
// writes its PROJ string; cct builds the operation from that string, turns degrees into radians
// where the operation takes angles, and transforms each point forward.
class ProjLibrary {
 public:
  // The library that cct itself loads, so that the test asks the PROJ installed as its tools.
  ProjLibrary() {
    const std::string libs = read_command("ldd \"$(command -v cct)\" 2>/dev/null");
    const size_t name = libs.find("libproj.so");
    if (name == std::string::npos) return;
    const size_t arrow = libs.find("=> ", name);
    if (arrow == std::string::npos) return;
    const size_t from = arrow + 3, to = libs.find_first_of(" \n", from);
    path_ = libs.substr(from, to - from);
    // Never closed: the library's own exit handlers stay valid to the end of the process.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    ok_ = bind(context_create_, "proj_context_create") &&
          bind(context_destroy_, "proj_context_destroy") &&
          bind(create_from_database_, "proj_create_from_database") &&
          bind(create_, "proj_create") && bind(as_proj_string_, "proj_as_proj_string") &&
          bind(angular_input_, "proj_angular_input") && bind(trans_, "proj_trans") &&
          bind(destroy_, "proj_destroy");
    if (ok_) context_ = context_create_();
    ok_ = ok_ && context_ != nullptr;
  }
  ~ProjLibrary() {
    if (context_) context_destroy_(context_);
  }
  ProjLibrary(const ProjLibrary&) = delete;
  ProjLibrary& operator=(const ProjLibrary&) = delete;

  bool loaded() const { return ok_; }
  const std::string& path() const { return path_; }

  // The PROJ string of an EPSG coordinate operation, or "" with PROJ's refusal unknown.
  std::string operation_definition(int epsg) const {
    Pj* op = create_from_database_(context_, "EPSG", std::to_string(epsg).c_str(),
                                   kCategoryCoordinateOperation, 0, nullptr);
    if (!op) return "";
    const char* text = as_proj_string_(context_, op, kProj5, nullptr);
    std::string def = text ? text : "";
    destroy_(op);
    return def;
  }

  // The points (longitude, latitude in degrees) through the operation a definition gives, forward;
  // empty where PROJ cannot build it.
  std::vector<ProjPoint> forward(const std::string& def,
                                 const std::vector<ProjPoint>& lonlat) const {
    std::vector<ProjPoint> out;
    Pj* op = create_(context_, def.c_str());
    if (!op) return out;
    const bool radians = angular_input_(op, kForward) != 0;
    for (const ProjPoint& g : lonlat) {
      Coord c{};
      c.v[0] = radians ? g.x / kRad : g.x;
      c.v[1] = radians ? g.y / kRad : g.y;
      c = trans_(op, kForward, c);
      out.push_back({c.v[0], c.v[1]});
    }
    destroy_(op);
    return out;
  }

 private:
  struct Context;
  struct Pj;
  // PJ_COORD: four doubles.
  union Coord {
    double v[4];
  };
  static constexpr int kCategoryCoordinateOperation = 4;  // PJ_CATEGORY_COORDINATE_OPERATION
  static constexpr int kProj5 = 0;                        // PJ_PROJ_5
  static constexpr int kForward = 1;                      // PJ_FWD

  static std::string read_command(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
  template <class F>
  bool bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle_, name));
    return f != nullptr;
  }

  std::string path_;
  void* handle_ = nullptr;
  bool ok_ = false;
  Context* context_ = nullptr;
  Context* (*context_create_)() = nullptr;
  Context* (*context_destroy_)(Context*) = nullptr;
  Pj* (*create_from_database_)(Context*, const char*, const char*, int, int,
                               const char* const*) = nullptr;
  Pj* (*create_)(Context*, const char*) = nullptr;
  const char* (*as_proj_string_)(Context*, const Pj*, int, const char* const*) = nullptr;
  int (*angular_input_)(Pj*, int) = nullptr;
  Coord (*trans_)(Pj*, int, Coord) = nullptr;
  Pj* (*destroy_)(Pj*) = nullptr;
};

TEST(SpcsAgainstProj, EveryZoneAgreesWithin1Cm) {
  const ProjLibrary proj;
  if (!proj.loaded()) GTEST_SKIP() << "PROJ (proj-bin) is not installed";
  for (const SpcsZone* z : selectable_zones()) {
    const int epsg =
        z->number == 1601 ? 15303 : 10000 + 100 * (z->number / 100) + 30 + z->number % 100;
    const std::string def = proj.operation_definition(epsg);
    ASSERT_NE(def.find("+proj="), std::string::npos)
        << z->code << ": EPSG:" << epsg << " in " << proj.path();
    const auto pts = interior_points(*z);
    std::vector<ProjPoint> lonlat;
    for (const ProjPoint& g : pts) lonlat.push_back({-g.x, g.y});
    const std::vector<ProjPoint> en = proj.forward(def + " +ellps=GRS80", lonlat);
    ASSERT_EQ(en.size(), pts.size()) << z->code << ": " << def;
    for (size_t i = 0; i < pts.size(); ++i) {
      const ProjPoint& g = pts[i];
      ASSERT_TRUE(std::isfinite(en[i].x) && std::isfinite(en[i].y)) << z->code << ": " << def;
      CapturedDiag cd;
      const ProjPoint p = geo_to_spcs(cd.diag, g.x, g.y, z->number);
      EXPECT_NEAR(p.x, en[i].x, 0.01) << z->code << " at " << g.x << " W " << g.y;
      EXPECT_NEAR(p.y, en[i].y, 0.01) << z->code << " at " << g.x << " W " << g.y;
    }
  }
}

TEST(Spcs, UnknownZonesAndZonesWithoutConstantsAreFatal) {
  struct {
    int zone;
    const char* message;
  } cases[] = {
      {5300, "ERROR: THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300"},
      {5400, "ERROR: IMPROPER STATE ZONE CODE-5400"},
      {0, "ERROR: IMPROPER STATE ZONE CODE-   0"},
      {407, "ERROR: IMPROPER STATE ZONE CODE- 407"},  // California zone VII was merged away
  };
  for (const auto& c : cases) {
    CapturedDiag cd;
    EXPECT_THROW(geo_to_spcs(cd.diag, 90.0, 30.0, c.zone), FatalError);
    EXPECT_NE(cd.screen().find(c.message), std::string::npos) << cd.screen();
    CapturedDiag ci;
    EXPECT_THROW(spcs_to_geo(ci.diag, 100.0, 100.0, c.zone), FatalError);
    EXPECT_NE(ci.screen().find(c.message), std::string::npos) << ci.screen();
  }
}

TEST(Spcs, ZoneNamesToCodes) {
  struct {
    const char* name;
    const char* code;
  } cases[] = {
      {"Alabama_East_Zone", "0101"},
      {"ALABAMA EAST ZONE   ", "0101"},
      {"ALABAMA  EAST ZONE", ""},  // inner blanks must agree
      {"SOUTH_CAROLINA_NORTH_ZONE_(NAD27)", "3901"},
      {"alaska zone 10", "5010"},
      {"wyoming_west_zone", "4904"},
      {"TEXAS SOUTH ZONE", ""},
      {"NORTH CAROLINA", ""},
      {" ALABAMA EAST ZONE", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(spcs_zone_code_of_name(c.name), c.code) << c.name;
}

// The UTM zones the table gives: lists longer than ten characters are cut, two rows hold none.
TEST(Spcs, ZoneNamesCarryTheirUtmZones) {
  struct {
    const char* name;
    const char* utm;
  } cases[] = {
      {"ALASKA ZONE 1", "8 & 9"},
      {"ALASKA ZONE 10", "1 & 4"},
      {"ALABAMA EAST ZONE", "16"},
      {"CALIFORNIA ZONE II", "10 & 11"},
      {"MONTANA CENTRAL ZONE", "11 & 12 &"},
      {"NEBRASKA", "13 & 14 &"},
      {"TEXAS CENTRAL ZONE", "13 & 14 &"},
      {"ALASKA ZONE 9", ""},
      {"CALIFORNIA ZONE VII", ""},
      {"NORTH CAROLINA", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(spcs_zone_utm_of_name(c.name), c.utm) << c.name;
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// Convergence and scale: 0 and k0 on a transverse Mercator central meridian, 1 on a Lambert
// standard parallel, and against finite differences of the forward projection in every T and
// L zone; the inverse variant gives the same at the point it recovers.
TEST(SpcsFactors, ConvergenceAndScaleAgainstTheProjection) {
  const SpcsZone* al = spcs_find_zone(101);
  ASSERT_NE(al, nullptr);
  SpcsFactors f = spcs_forward_factors(101, al->c1, 31.0);
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.convergence, 0.0, 1e-15);
  EXPECT_NEAR(f.scale, 1.0 - 1.0 / 25000.0, 1e-15);
  const SpcsZone* co = spcs_find_zone(501);
  f = spcs_forward_factors(501, co->c1 + 0.7, co->c4);
  EXPECT_NEAR(f.scale, 1.0, 1e-12);

  CapturedDiag q;
  const double a = 6378137.0, f_inv = 298.257222101, e2 = 2.0 / f_inv - 1.0 / (f_inv * f_inv);
  int zones = 0;
  for (const SpcsZone* z : selectable_zones()) {
    ++zones;
    std::vector<ProjPoint> points = interior_points(*z);
    if (z->type == 'O') {  // the panhandle, far from the centre of the line, at both ends
      points.push_back({130.5, 55.3});
      points.push_back({139.5, 59.4});
    }
    for (const ProjPoint& p : points) {
      SCOPED_TRACE(fmt::format("zone {} at {} W {} N", z->number, p.x, p.y));
      const SpcsFactors g = spcs_forward_factors(z->number, p.x, p.y);
      ASSERT_TRUE(g.ok);
      const double h = 1e-4;  // degrees
      const ProjPoint n1 = geo_to_spcs(q.d, p.x, p.y + h, z->number);
      const ProjPoint n0 = geo_to_spcs(q.d, p.x, p.y - h, z->number);
      const ProjPoint w1 = geo_to_spcs(q.d, p.x + h, p.y, z->number);
      const ProjPoint w0 = geo_to_spcs(q.d, p.x - h, p.y, z->number);
      // Heading north, grid north lies east of the meridian where the meridian runs west.
      EXPECT_NEAR(g.convergence, std::atan2(-(n1.x - n0.x), n1.y - n0.y), 1e-8);
      const double phi = p.y / kRad, s = std::sin(phi);
      const double nu = a / std::sqrt(1.0 - e2 * s * s);
      const double along =
          std::hypot(w1.x - w0.x, w1.y - w0.y) / (nu * std::cos(phi) * 2 * h / kRad);
      EXPECT_NEAR(g.scale, along, 1e-8);
      const ProjPoint xy = geo_to_spcs(q.d, p.x, p.y, z->number);
      const SpcsFactors back = spcs_inverse_factors(z->number, xy.y, xy.x);
      ASSERT_TRUE(back.ok);
      EXPECT_NEAR(back.latitude * kRad, p.y, 1e-7);
      EXPECT_NEAR(back.convergence, g.convergence, 1e-10);
      EXPECT_NEAR(back.scale, g.scale, 1e-10);
    }
  }
  EXPECT_GT(zones, 100);
  EXPECT_FALSE(spcs_forward_factors(5300, 170.0, -14.0).ok);  // no constants
  EXPECT_FALSE(spcs_forward_factors(5400, 90.0, 30.0).ok);    // no such zone
  // At the centre of the oblique Mercator zone the scale is k0 (the centre lies on the central
  // line) and the grid, turned back by the line's azimuth, has grid north on the meridian.
  const SpcsZone* ak = spcs_find_zone(5001);
  ASSERT_NE(ak, nullptr);
  f = spcs_forward_factors(5001, ak->c1, ak->c5);
  EXPECT_NEAR(f.scale, 0.9999, 1e-12);
  EXPECT_NEAR(f.convergence, 0.0, 1e-12);
}

// The zone lists: every number up to the first 0 converts in turn and the last that converts
// gives the result; bad numbers are said on the screen and skipped, and the run goes on. The
// east flag's low bit takes the longitude as degrees east.
TEST(SpcsFactors, ZoneListsAndTheEastFlag) {
  const double lon = 85.0 + 50.0 / 60.0, lat = 30.5;  // the origin of zone 101
  CapturedDiag ref;
  const ProjPoint in101 = geo_to_spcs(ref.d, lon, lat, 101);
  const ProjPoint in102 = geo_to_spcs(ref.d, lon, lat, 102);
  EXPECT_NEAR(in101.x, 200000.0, 1e-6);
  EXPECT_NEAR(in101.y, 0.0, 1e-6);
  struct {
    std::array<int, 3> zones;
    double lon;
    int east_flag;
    std::optional<ProjPoint> want;
    const char* screen;
  } cases[] = {
      {{101, 0, 0}, lon, 0, in101, ""},
      {{101, 102, 0}, lon, 0, in102, ""},
      {{102, 101, 0}, lon, 0, in101, ""},
      {{101, 0, 102}, lon, 0, in101, ""},  // the first 0 ends the list
      {{101, 5400, 0}, lon, 0, in101, "IMPROPER STATE ZONE CODE-5400\n"},
      {{5300, 101, 407},
       lon,
       0,
       in101,
       "THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\nIMPROPER STATE ZONE CODE- 407\n"},
      {{0, 101, 0}, lon, 0, std::nullopt, ""},
      {{5400, 0, 0}, lon, 0, std::nullopt, "IMPROPER STATE ZONE CODE-5400\n"},
      {{101, 0, 0}, 360.0 - lon, 1, in101, ""},  // degrees east
      {{101, 0, 0}, 360.0 - lon, 3, in101, ""},  // only the low bit counts
      {{101, 0, 0}, lon, 2, in101, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        fmt::format("zones {} {} {}, flag {}", c.zones[0], c.zones[1], c.zones[2], c.east_flag));
    CapturedDiag q;
    const std::optional<ProjPoint> got = geo_to_spcs(q.d, c.lon, lat, c.zones, c.east_flag);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(got->x, c.want->x, 1e-6);
      EXPECT_NEAR(got->y, c.want->y, 1e-6);
    }
    EXPECT_EQ(q.screen(), c.screen);
    // Back again over the same list: the inverse writes an empty line before each bad number.
    CapturedDiag r;
    const ProjPoint xy = c.want.value_or(in101);
    const std::optional<ProjPoint> back = spcs_to_geo(r.d, xy.y, xy.x, c.zones);
    ASSERT_EQ(back.has_value(), c.want.has_value());
    if (back) {
      EXPECT_NEAR(back->x * kRad, lon, 1e-8);
      EXPECT_NEAR(back->y * kRad, lat, 1e-8);
    }
    std::string blanked;
    for (const char* p = c.screen; *p; ++p)
      blanked += (p == c.screen || p[-1] == '\n' ? "\n" : "") + std::string(1, *p);
    EXPECT_EQ(r.screen(), blanked);
  }
}

// The zone checker stops at the first 0 and reports each bad number; the UTM meridians.
TEST(SpcsFactors, ZoneCheckerAndUtmMeridians) {
  CapturedDiag q;
  EXPECT_EQ(spcs_zone_check(q.d, {101, 5300, 5400}), -1);
  EXPECT_NE(q.screen().find("THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300"),
            std::string::npos);
  EXPECT_NE(q.screen().find("IMPROPER STATE ZONE CODE-5400"), std::string::npos);
  CapturedDiag r;
  EXPECT_EQ(spcs_zone_check(r.d, {101, 0, 5400}), 0);
  EXPECT_EQ(r.screen(), "");
  const std::array<double, 60> m = utm_central_meridians();
  EXPECT_EQ(m[0], -177.0);
  EXPECT_EQ(m[30], 3.0);
  EXPECT_EQ(m[59], 177.0);
}

}  // namespace
}  // namespace kav
