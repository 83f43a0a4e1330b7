// Universal Transverse Mercator and Universal Polar Stereographic coordinates: the ellipsoidal
// transverse Mercator series and the ellipsoidal polar stereographic formulas (Snyder, Map
// Projections: A Working Manual).
#include <fmt/format.h>

#include <cmath>
#include <numbers>

#include "grid/projection/projection.h"

namespace kav {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kUtmK0 = 0.9996;
constexpr double kUtmFalseEasting = 500000.0;
constexpr double kUtmFalseNorthingSouth = 10000000.0;
constexpr double kUpsK0 = 0.994;
constexpr double kUpsFalseOrigin = 2000000.0;
constexpr double kUtmNorthLimit = 84.0;
constexpr double kUtmSouthLimit = -80.0;

struct Ellipsoid {
  double a, e2, e, ep2;
};

Ellipsoid ellipsoid_of(Diag& d, int code, double x, double y) {
  double a = 0.0, b = 0.0;
  switch (code) {
    case kEllipsoidClarke1866:
      a = 6378206.4, b = 6356583.8;
      break;
    case kEllipsoidGrs80:
      a = 6378137.0, b = 6356752.3;
      break;
    case kEllipsoidWgs84:
      a = 6378137.0, b = 6356752.31425;
      break;
    default:
      diag_error(d, {fmt::format("Unknown datum: {}", code),
                     fmt::format("  Cannot convert the point ({}, {})", x, y)});
  }
  const double f = 1.0 - b / a;
  const double e2 = 2.0 * f - f * f;
  return {a, e2, std::sqrt(e2), e2 / (1.0 - e2)};
}

// An angle difference brought into [-pi, pi), so that zones at the date line (zone 61 is zone 1
// under another number) take points from both sides of it. Within a zone it changes nothing.
double wrap(double dl) {
  return dl - 2.0 * kPi * std::floor((dl + kPi) / (2.0 * kPi));
}

// The square root of (1 + e)^(1 + e) (1 - e)^(1 - e), which turns the UPS t into the radius.
double ups_root(const Ellipsoid& el) {
  return std::sqrt(std::pow(1.0 + el.e, 1.0 + el.e) * std::pow(1.0 - el.e, 1.0 - el.e));
}

// Polar stereographic about the north pole; the south pole is its mirror image (-phi, -lambda,
// -lambda0). `dl` is the longitude difference lambda - lambda0 of the point, unmirrored.
ProjPoint ups_forward(const Ellipsoid& el, double phi, double dl, bool south) {
  if (south) phi = -phi;
  const double s = std::sin(phi);
  const double t =
      std::sqrt((1.0 - s) / (1.0 + s) * std::pow((1.0 + el.e * s) / (1.0 - el.e * s), el.e));
  const double rho = 2.0 * el.a * kUpsK0 * t / ups_root(el);
  // Seen from the south pole the meridians turn the other way, which the sign of the northing
  // carries.
  return {kUpsFalseOrigin + rho * std::sin(dl),
          south ? kUpsFalseOrigin + rho * std::cos(dl) : kUpsFalseOrigin - rho * std::cos(dl)};
}

// Returns (longitude, latitude) in radians.
ProjPoint ups_inverse(const Ellipsoid& el, double easting, double northing, bool south) {
  const double dx = south ? kUpsFalseOrigin - easting : easting - kUpsFalseOrigin;
  const double dy = south ? kUpsFalseOrigin - northing : northing - kUpsFalseOrigin;
  const double rho = std::sqrt(dx * dx + dy * dy);
  const double t = rho * ups_root(el) / (2.0 * el.a * kUpsK0);
  const double chi = kPi / 2.0 - 2.0 * std::atan(t);
  const double e2 = el.e2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  double phi = chi +
               (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * std::sin(2 * chi) +
               (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * std::sin(4 * chi) +
               (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * std::sin(6 * chi) +
               (4279.0 * e8 / 161280.0) * std::sin(8 * chi);
  if (std::abs(phi) > 1e-14) {
    // Fixed-point steps until two successive values agree to 1e-14; the earlier of the two is
    // kept. Each step gains about three digits, so a handful always settles; the bound only
    // guards against a value that never does.
    for (int it = 0; it < 100; ++it) {
      const double s = el.e * std::sin(phi);
      const double next =
          kPi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - s) / (1.0 + s), el.e / 2.0));
      if (std::abs(next - phi) <= 1e-14) break;
      phi = next;
    }
  } else {
    phi = 0.0;
  }
  double lambda = std::atan2(dx, -dy);
  if (south) phi = -phi, lambda = -lambda;
  return {lambda, phi};
}

ProjPoint tm_forward(const Ellipsoid& el, double phi, double dl) {
  const double e2 = el.e2, e4 = e2 * e2, e6 = e4 * e2, ep2 = el.ep2;
  const double s = std::sin(phi), c = std::cos(phi), tn = std::tan(phi);
  const double n = el.a / std::sqrt(1.0 - e2 * s * s);
  const double t = tn * tn;
  const double cc = ep2 * c * c;
  const double a = dl * c;
  const double m =
      el.a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
              (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2 * phi) +
              (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4 * phi) -
              (35.0 * e6 / 3072.0) * std::sin(6 * phi));
  const double a2 = a * a, a3 = a2 * a, a4 = a2 * a2, a5 = a4 * a, a6 = a4 * a2;
  const double northing =
      kUtmK0 * (m + n * tn *
                        (a2 / 2.0 + (5.0 - t + 9.0 * cc + 4.0 * cc * cc) * a4 / 24.0 +
                         (61.0 - 58.0 * t + t * t + 600.0 * cc - 330.0 * ep2) * a6 / 720.0));
  const double easting = kUtmK0 * n *
                             (a + (1.0 - t + cc) * a3 / 6.0 +
                              (5.0 - 18.0 * t + t * t + 72.0 * cc - 58.0 * ep2) * a5 / 120.0) +
                         kUtmFalseEasting;
  return {easting, northing};
}

// Returns (longitude difference from the meridian, latitude), radians.
ProjPoint tm_inverse(const Ellipsoid& el, double easting, double northing) {
  const double e2 = el.e2, e4 = e2 * e2, e6 = e4 * e2, ep2 = el.ep2;
  const double m = northing / kUtmK0;
  const double mu = m / (el.a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
  const double r = std::sqrt(1.0 - e2);
  const double e1 = (1.0 - r) / (1.0 + r);
  const double e12 = e1 * e1, e13 = e12 * e1, e14 = e12 * e12;
  const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e13 / 32.0) * std::sin(2 * mu) +
                      (21.0 * e12 / 16.0 - 55.0 * e14 / 32.0) * std::sin(4 * mu) +
                      (151.0 * e13 / 96.0) * std::sin(6 * mu) +
                      (1097.0 * e14 / 512.0) * std::sin(8 * mu);
  const double s = std::sin(phi1), c = std::cos(phi1), tn = std::tan(phi1);
  const double c1 = ep2 * c * c;
  const double t1 = tn * tn;
  const double w = 1.0 - e2 * s * s;
  const double n1 = el.a / std::sqrt(w);
  const double r1 = el.a * (1.0 - e2) / (w * std::sqrt(w));
  const double dd = (easting - kUtmFalseEasting) / (n1 * kUtmK0);
  const double d2 = dd * dd, d3 = d2 * dd, d4 = d2 * d2, d5 = d4 * dd, d6 = d4 * d2;
  const double phi =
      phi1 - (n1 * tn / r1) *
                 (d2 / 2.0 - (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - 9.0 * ep2) * d4 / 24.0 +
                  (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - 252.0 * ep2 - 3.0 * c1 * c1) *
                      d6 / 720.0);
  const double dl =
      (dd - (1.0 + 2.0 * t1 + c1) * d3 / 6.0 +
       (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + 8.0 * ep2 + 24.0 * t1 * t1) * d5 / 120.0) /
      c;
  return {dl, phi};
}

// The central meridian in degrees for a latitude and a longitude (a point's, or a band's southern
// latitude and a zone's western edge). The exceptions give the middles of the widened Norway and
// Svalbard zones; the zone number itself never changes.
double meridian_degrees(double lon, double lat, int zone) {
  if (lat < kUtmSouthLimit || lat > kUtmNorthLimit) return 0.0;  // the UPS meridian
  if (lat > 72.0 && lon > 0.0 && lon < 42.0)                     // Svalbard
    return lon < 9.0 ? 4.5 : lon < 21.0 ? 15.0 : lon < 33.0 ? 27.0 : 37.5;
  if (lat > 56.0 && lat < 64.0 && lon > 0.0 && lon < 12.0) return lon < 3.0 ? 1.5 : 7.5;  // Norway
  return 6.0 * (zone - 1) - 177.0;
}

double band_latitude(const UtmZone& z) {
  return 8.0 * z.band - 80.0;
}

}  // namespace

UtmZoneSetup proj_utm_zone(double lon, double lat) {
  UtmZoneSetup s;
  s.record.zone = static_cast<int>((180.0 + lon) / 6.0) + 1;
  s.record.band = static_cast<int>(std::floor((80.0 + lat) / 8.0));
  s.lambda0 = meridian_degrees(lon, lat, s.record.zone) * kDeg;
  return s;
}

int proj_utm_central_meridian(Diag& d, const UtmZone& z, double& lambda0) {
  if (z.zone < 1 || z.zone > 61) {
    diag_print(d, {fmt::format("Invalid grid zone format: {} {}", z.zone, z.band)});
    return -1;
  }
  lambda0 = meridian_degrees(6.0 * (z.zone - 1) - 180.0, band_latitude(z), z.zone) * kDeg;
  return 0;
}

ProjPoint proj_ll_to_utm(Diag& d, double lon, double lat, double lambda0, int ellipsoid) {
  const Ellipsoid el = ellipsoid_of(d, ellipsoid, lon, lat);
  const double phi = lat * kDeg;
  const double lambda = lon * kDeg;
  if (lat > kUtmNorthLimit) return ups_forward(el, phi, lambda - lambda0, false);
  if (lat < kUtmSouthLimit) return ups_forward(el, phi, lambda - lambda0, true);
  ProjPoint p = tm_forward(el, phi, wrap(lambda - lambda0));
  if (p.y < 0.0) p.y += kUtmFalseNorthingSouth;
  return p;
}

ProjPoint proj_utm_to_ll(Diag& d, double easting, double northing, const UtmZone& z,
                         int ellipsoid) {
  const Ellipsoid el = ellipsoid_of(d, ellipsoid, easting, northing);
  double lambda0 = 0.0;
  if (proj_utm_central_meridian(d, z, lambda0) != 0)
    diag_error(d, {"Unable to translate UTM to LL",
                   fmt::format("  Point: easting {}, northing {}", easting, northing)});
  const double q = band_latitude(z);
  if (q > kUtmNorthLimit || q < kUtmSouthLimit) {
    const ProjPoint g = ups_inverse(el, easting, northing, q < kUtmSouthLimit);
    return {g.x / kDeg, g.y / kDeg};
  }
  const ProjPoint g =
      tm_inverse(el, easting, q < 0.0 ? northing - kUtmFalseNorthingSouth : northing);
  return {(lambda0 + g.x) / kDeg, g.y / kDeg};
}

}  // namespace kav
