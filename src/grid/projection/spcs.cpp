// State Plane Coordinate System of 1983: transverse Mercator, Lambert conformal conic and
// oblique Mercator zones on the GRS 80 ellipsoid, in the forms of the NGS manual for SPCS 83.
// Longitudes are positive WEST throughout, as the zone constants give them.
#include <fmt/format.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "core/fortran_format.h"
#include "grid/projection/projection.h"

namespace kav {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSpcsRad = 180.0 / kPi;  // degrees per radian
constexpr double kA = 6378137.0;
constexpr double kInvF = 298.257222101;
constexpr double kF = 1.0 / kInvF;
constexpr double kE2 = 2.0 * kF - kF * kF;

const double kE = std::sqrt(kE2);
const double kEp2 = kE2 / (1.0 - kE2);

// Isometric latitude and the radius-of-curvature factor.
double iso_lat(double phi) {
  const double s = std::sin(phi);
  return 0.5 * (std::log((1.0 + s) / (1.0 - s)) - kE * std::log((1.0 + kE * s) / (1.0 - kE * s)));
}
double w_of(double phi) {
  const double s = std::sin(phi);
  return std::sqrt(1.0 - kE2 * s * s);
}

// --- Transverse Mercator -----------------------------------------------------------------------

struct TmConstants {
  double k0, r, omega0, lambda0;
  double u2, u4, u6, u8;
};

TmConstants tm_constants(const SpcsZone& z) {
  const double n = kF / (2.0 - kF);  // (a - b) / (a + b)
  const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
  TmConstants t;
  // A denominator of 1 marks a zone on true scale.
  t.k0 = z.c4 == 1.0 ? 1.0 : 1.0 - 1.0 / z.c4;
  t.r = kA * (1.0 - n) * (1.0 - n2) * (1.0 + 9.0 * n2 / 4.0 + 225.0 * n4 / 64.0);
  t.u2 = -3.0 * n / 2.0 + 9.0 * n3 / 16.0;
  t.u4 = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
  t.u6 = -35.0 * n3 / 48.0;
  t.u8 = 315.0 * n4 / 512.0;
  const double phi0 = z.c3 / kSpcsRad;
  t.omega0 = phi0 + t.u2 * std::sin(2 * phi0) + t.u4 * std::sin(4 * phi0) +
             t.u6 * std::sin(6 * phi0) + t.u8 * std::sin(8 * phi0);
  t.lambda0 = z.c1 / kSpcsRad;
  return t;
}

ProjPoint tm_forward(const SpcsZone& z, double phi, double lambda) {
  const TmConstants k = tm_constants(z);
  const double omega = phi + k.u2 * std::sin(2 * phi) + k.u4 * std::sin(4 * phi) +
                       k.u6 * std::sin(6 * phi) + k.u8 * std::sin(8 * phi);
  const double s = k.k0 * k.r * (omega - k.omega0);
  const double c = std::cos(phi);
  const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double eta2 = kEp2 * c * c, eta4 = eta2 * eta2;
  const double nu = kA / w_of(phi);
  const double l = (lambda - k.lambda0) * c;
  const double l2 = l * l, l4 = l2 * l2, l6 = l4 * l2;
  const double northing =
      z.c5 + s +
      k.k0 * nu * (t / 2.0) * l2 *
          (1.0 + (5.0 - t2 + 9.0 * eta2 + 4.0 * eta4) * l2 / 12.0 +
           (61.0 - 58.0 * t2 + t4 + 270.0 * eta2 - 330.0 * t2 * eta2) * l4 / 360.0);
  const double easting =
      z.c2 - k.k0 * nu * l *
                 (1.0 + (1.0 - t2 + eta2) * l2 / 6.0 +
                  (5.0 - 18.0 * t2 + t4 + 14.0 * eta2 - 58.0 * t2 * eta2) * l4 / 120.0 +
                  (61.0 - 479.0 * t2 + 179.0 * t4 - t6) * l6 / 5040.0);
  return {easting, northing};
}

// Returns (longitude west, latitude), radians.
ProjPoint tm_inverse(const SpcsZone& z, double northing, double easting) {
  const TmConstants k = tm_constants(z);
  const double n = kF / (2.0 - kF);
  const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
  const double f2 = 3.0 * n / 2.0 - 27.0 * n3 / 32.0;
  const double f4 = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
  const double f6 = 151.0 * n3 / 96.0;
  const double f8 = 1097.0 * n4 / 512.0;
  const double omega = (northing - z.c5) / (k.k0 * k.r) + k.omega0;
  const double phif = omega + f2 * std::sin(2 * omega) + f4 * std::sin(4 * omega) +
                      f6 * std::sin(6 * omega) + f8 * std::sin(8 * omega);
  const double c = std::cos(phif);
  const double t = std::tan(phif), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double eta2 = kEp2 * c * c, eta4 = eta2 * eta2;
  const double nu = kA / w_of(phif);
  const double dd = (easting - z.c2) / (k.k0 * nu);
  const double d2 = dd * dd, d4 = d2 * d2, d6 = d4 * d2;
  const double phi =
      phif -
      (t / 2.0) * (1.0 + eta2) * d2 *
          (1.0 - (5.0 + 3.0 * t2 + eta2 - 9.0 * t2 * eta2 - 4.0 * eta4) * d2 / 12.0 +
           (61.0 + 90.0 * t2 + 45.0 * t4 + 46.0 * eta2 - 252.0 * t2 * eta2 - 60.0 * t4 * eta2) *
               d4 / 360.0);
  const double lambda =
      k.lambda0 - dd *
                      (1.0 - (1.0 + 2.0 * t2 + eta2) * d2 / 6.0 +
                       (5.0 + 28.0 * t2 + 24.0 * t4 + 6.0 * eta2 + 8.0 * t2 * eta2) * d4 / 120.0 -
                       (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) * d6 / 5040.0) /
                      c;
  return {lambda, phi};
}

// --- Lambert conformal conic -------------------------------------------------------------------

struct LambertConstants {
  double sin_phi0, k, rb, lambda0;
};

LambertConstants spcs_lambert_constants(const SpcsZone& z) {
  const double phi1 = z.c4 / kSpcsRad, phi2 = z.c5 / kSpcsRad, phib = z.c6 / kSpcsRad;
  const double q1 = iso_lat(phi1), q2 = iso_lat(phi2);
  const double w1 = w_of(phi1), w2 = w_of(phi2);
  LambertConstants l;
  l.sin_phi0 = std::log(w2 * std::cos(phi1) / (w1 * std::cos(phi2))) / (q2 - q1);
  l.k = kA * std::cos(phi1) * std::exp(q1 * l.sin_phi0) / (w1 * l.sin_phi0);
  l.rb = l.k / std::exp(iso_lat(phib) * l.sin_phi0);
  l.lambda0 = z.c1 / kSpcsRad;
  return l;
}

ProjPoint lambert_forward(const SpcsZone& z, double phi, double lambda) {
  const LambertConstants l = spcs_lambert_constants(z);
  const double r = l.k / std::exp(iso_lat(phi) * l.sin_phi0);
  const double theta = (l.lambda0 - lambda) * l.sin_phi0;
  return {z.c2 + r * std::sin(theta), z.c3 + l.rb - r * std::cos(theta)};
}

ProjPoint lambert_inverse(const SpcsZone& z, double northing, double easting) {
  const LambertConstants l = spcs_lambert_constants(z);
  const double w = l.rb + z.c3 - northing;
  const double de = easting - z.c2;
  const double theta = std::atan(de / w);
  const double lambda = l.lambda0 - theta / l.sin_phi0;
  const double r = std::sqrt(w * w + de * de);
  const double q = std::log(l.k / r) / l.sin_phi0;
  // Newton steps on sin(phi) from the spherical value; three settle it to round-off.
  const double e2q = std::exp(2.0 * q);
  double s = (e2q - 1.0) / (e2q + 1.0);
  for (int it = 0; it < 3; ++it) {
    const double f =
        0.5 * (std::log((1.0 + s) / (1.0 - s)) - kE * std::log((1.0 + kE * s) / (1.0 - kE * s))) -
        q;
    s -= f / (1.0 / (1.0 - s * s) - kE2 / (1.0 - kE2 * s * s));
  }
  return {lambda, std::asin(s)};
}

// --- Oblique Mercator (Alaska zone 1) ----------------------------------------------------------

struct ObliqueConstants {
  double b, a, g, sin_g0, cos_g0, lambda0, k0, sin_ac, cos_ac;
};

ObliqueConstants spcs_oblique_constants(const SpcsZone& z) {
  const double phic = z.c5 / kSpcsRad, lambdac = z.c1 / kSpcsRad, alphac = z.c4;
  const double sc = std::sin(phic), cc = std::cos(phic);
  ObliqueConstants o;
  o.k0 = 1.0 - 1.0 / z.c6;
  o.b = std::sqrt(1.0 + kE2 * std::pow(cc, 4) / (1.0 - kE2));
  const double ws = std::sqrt(1.0 - kE2 * sc * sc);
  o.a = kA * o.b * std::sqrt(1.0 - kE2) / (1.0 - kE2 * sc * sc);
  const double dd = o.b * std::sqrt(1.0 - kE2) / (cc * ws);
  const double qc = iso_lat(phic);
  o.g = std::log(dd + std::sqrt(std::max(dd * dd - 1.0, 0.0))) - o.b * qc;
  o.sin_g0 = kA * cc * std::sin(alphac) / (o.a * ws);
  o.cos_g0 = std::sqrt(1.0 - o.sin_g0 * o.sin_g0);
  o.lambda0 = lambdac + std::asin(o.sin_g0 * std::sinh(o.b * qc + o.g) / o.cos_g0) / o.b;
  o.sin_ac = std::sin(alphac);
  o.cos_ac = std::cos(alphac);
  return o;
}

ProjPoint oblique_forward(const SpcsZone& z, double phi, double lambda) {
  const ObliqueConstants o = spcs_oblique_constants(z);
  const double q = o.b * iso_lat(phi) + o.g;
  const double s = std::sinh(q), c = std::cosh(q);
  const double bl = o.b * (lambda - o.lambda0);
  const double v0 = std::sin(bl);
  const double scale = o.k0 * o.a / o.b;
  const double u = scale * std::atan((s * o.cos_g0 - v0 * o.sin_g0) / std::cos(bl));
  const double v =
      0.5 * scale *
      std::log((c - v0 * o.cos_g0 - s * o.sin_g0) / (c + v0 * o.cos_g0 + s * o.sin_g0));
  return {z.c2 + v * o.cos_ac + u * o.sin_ac, z.c3 + u * o.cos_ac - v * o.sin_ac};
}

ProjPoint oblique_inverse(const SpcsZone& z, double northing, double easting) {
  const ObliqueConstants o = spcs_oblique_constants(z);
  const double scale = o.k0 * o.a / o.b;
  const double de = easting - z.c2, dn = northing - z.c3;
  const double v = (o.cos_ac * de - o.sin_ac * dn) / scale;
  const double u = (dn * o.cos_ac + de * o.sin_ac) / scale;
  const double s = std::sinh(v), c = std::cosh(v);
  const double qp = std::log((c - s * o.sin_g0 + o.cos_g0 * std::sin(u)) /
                             (c + s * o.sin_g0 - o.cos_g0 * std::sin(u)));
  const double t = std::exp((qp / 2.0 - o.g) / o.b);
  const double chi = 2.0 * std::atan((t - 1.0) / (t + 1.0));
  const double e2 = kE2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  const double p = 7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0;
  const double qq = 7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0;
  const double rr = 4279.0 * e8 / 161280.0;
  const double g = 2.0 * (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) - 4.0 * p +
                   6.0 * qq - 8.0 * rr;
  const double h = 8.0 * p - 32.0 * qq + 80.0 * rr;
  const double l = 32.0 * qq - 192.0 * rr;
  const double m = 128.0 * rr;
  const double c2 = std::cos(chi) * std::cos(chi);
  const double phi = chi + std::sin(chi) * std::cos(chi) * (g + c2 * (h + c2 * (l + m * c2)));
  const double lambda =
      o.lambda0 - std::atan((o.sin_g0 * std::sin(u) + s * o.cos_g0) / std::cos(u)) / o.b;
  return {lambda, phi};
}

// --- Zone look-up ------------------------------------------------------------------------------

const SpcsZone& zone_row(Diag& d, int number, double x, double y) {
  const SpcsZone* z = spcs_find_zone(number);
  const std::string point = fmt::format("  Point: {}, {}", x, y);
  if (!z) diag_error(d, {"IMPROPER STATE ZONE CODE-" + fort_i(number, 4), point});
  if (z->type == 'N')
    diag_error(d, {"THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -" + fort_i(number, 4), point});
  return *z;
}

// A point far outside its zone can drive the series or the cone beyond their range.
std::string unconvertible(int zone, double x, double y) {
  return fmt::format("Cannot convert the point ({}, {}) in state plane zone {}", x, y, zone);
}

ProjPoint checked(Diag& d, ProjPoint p, int zone, double x, double y) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) diag_error(d, {unconvertible(zone, x, y)});
  return p;
}

// As checked, for the zone lists: the line goes to the screen and the zone gives no result.
bool finite_point(Diag& d, ProjPoint p, int zone, double x, double y) {
  if (std::isfinite(p.x) && std::isfinite(p.y)) return true;
  diag_screen(d, unconvertible(zone, x, y));
  return false;
}

// The row of a zone number of a list, or nullptr after the screen line that says why not (in
// the inverse direction preceded by an empty line).
const SpcsZone* usable_zone(Diag& d, int number, bool blank_first) {
  const SpcsZone* z = spcs_find_zone(number);
  if (z && z->type != 'N') return z;
  if (blank_first) diag_screen(d, "");
  diag_screen(d, z ? "THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -" + fort_i(number, 4)
                   : "IMPROPER STATE ZONE CODE-" + fort_i(number, 4));
  return nullptr;
}

// Geographic (radians, longitude west) to (easting, northing) and back, by the zone's type.
ProjPoint project(const SpcsZone& z, double phi, double lambda) {
  switch (z.type) {
    case 'T':
      return tm_forward(z, phi, lambda);
    case 'L':
      return lambert_forward(z, phi, lambda);
    default:
      return oblique_forward(z, phi, lambda);
  }
}

ProjPoint unproject(const SpcsZone& z, double northing, double easting) {
  switch (z.type) {
    case 'T':
      return tm_inverse(z, northing, easting);
    case 'L':
      return lambert_inverse(z, northing, easting);
    default:
      return oblique_inverse(z, northing, easting);
  }
}

}  // namespace

const SpcsZone* spcs_find_zone(int number) {
  if (number == 0) return nullptr;
  for (const SpcsZone& z : spcs_zone_table())
    if (z.number == number) return &z;
  return nullptr;
}

ProjPoint geo_to_spcs(Diag& d, double lon_west, double lat, int zone) {
  const SpcsZone& z = zone_row(d, zone, lon_west, lat);
  return checked(d, project(z, lat / kSpcsRad, lon_west / kSpcsRad), zone, lon_west, lat);
}

ProjPoint spcs_to_geo(Diag& d, double northing, double easting, int zone) {
  const SpcsZone& z = zone_row(d, zone, easting, northing);
  return checked(d, unproject(z, northing, easting), zone, easting, northing);
}

std::optional<ProjPoint> geo_to_spcs(Diag& d, double lon, double lat,
                                     const std::array<int, 3>& zones, int east_flag) {
  const double lon_west = (east_flag & 1) != 0 ? 360.0 - lon : lon;
  std::optional<ProjPoint> out;
  for (const int number : zones) {
    if (number == 0) break;
    const SpcsZone* z = usable_zone(d, number, false);
    if (!z) continue;
    const ProjPoint p = project(*z, lat / kSpcsRad, lon_west / kSpcsRad);
    if (finite_point(d, p, number, lon_west, lat)) out = p;
  }
  return out;
}

std::optional<ProjPoint> spcs_to_geo(Diag& d, double northing, double easting,
                                     const std::array<int, 3>& zones) {
  std::optional<ProjPoint> out;
  for (const int number : zones) {
    if (number == 0) break;
    const SpcsZone* z = usable_zone(d, number, true);
    if (!z) continue;
    const ProjPoint p = unproject(*z, northing, easting);
    if (finite_point(d, p, number, easting, northing)) out = p;
  }
  return out;
}

namespace {

// Grid convergence and point scale of the oblique Mercator zone, in the Hotine form of
// Snyder (1987, "Map projections: a working manual", USGS Professional Paper 1395, ch. 9):
// the point scale k = A cos(B u / A) (1 - e^2 sin^2 phi)^(1/2) / (a cos phi cos(B (lambda -
// lambda0))), Snyder's A carrying k0, where B u / A is the arctangent of the forward equations.
// The convergence is the direction in which the meridian is drawn: the derivatives of u and v
// along the meridian, taken in the aposphere's isometric latitude q = B Q(phi) + G (which grows
// with phi, so only the direction counts), turned by the azimuth of the central line into
// easting and northing.
void oblique_factors(const SpcsZone& z, double phi, double lambda, SpcsFactors& f) {
  const ObliqueConstants o = spcs_oblique_constants(z);
  const double q = o.b * iso_lat(phi) + o.g;
  const double s = std::sinh(q), c = std::cosh(q);
  const double bl = o.b * (lambda - o.lambda0);
  const double vb = std::sin(bl), cb = std::cos(bl);
  const double num = s * o.cos_g0 - vb * o.sin_g0;
  const double minus = c - vb * o.cos_g0 - s * o.sin_g0;
  const double plus = c + vb * o.cos_g0 + s * o.sin_g0;
  // d/dq of u = atan(num / cb) and of v = ln(minus / plus) / 2, both without the factor k0 A / B.
  const double du = cb * c * o.cos_g0 / (num * num + cb * cb);
  const double dv = 0.5 * ((s - c * o.sin_g0) / minus - (s + c * o.sin_g0) / plus);
  const double de = dv * o.cos_ac + du * o.sin_ac;
  const double dn = du * o.cos_ac - dv * o.sin_ac;
  f.convergence = std::atan2(-de, dn);
  f.scale = o.k0 * o.a * std::cos(std::atan(num / cb)) * w_of(phi) / (kA * std::cos(phi) * cb);
}

// Grid convergence and point scale at (phi, lambda west) in radians. Transverse Mercator: the
// series of Snyder (1987, "Map projections: a working manual", USGS Professional Paper 1395,
// eq. 8-11 for k) and of the NGS manual for SPCS 83 (Stem 1990, NOAA Manual NOS NGS 5) for the
// convergence, with dl = lambda0 - lambda (east of the central meridian positive). Lambert: the
// cone's angle theta and k = R sin(phi0) W(phi) / (a cos phi) (Snyder eq. 15-4).
SpcsFactors factors_at(const SpcsZone& z, double phi, double lambda) {
  SpcsFactors f;
  f.latitude = phi;
  f.longitude = lambda;
  const double c = std::cos(phi), sn = std::sin(phi);
  if (z.type == 'T') {
    const TmConstants k = tm_constants(z);
    const double dl = k.lambda0 - lambda;
    const double t2 = std::tan(phi) * std::tan(phi);
    const double eta2 = kEp2 * c * c, eta4 = eta2 * eta2;
    const double a = dl * c, a2 = a * a, a4 = a2 * a2, a6 = a4 * a2;
    f.convergence =
        dl * sn * (1.0 + a2 / 3.0 * (1.0 + 3.0 * eta2 + 2.0 * eta4) + a4 / 15.0 * (2.0 - t2));
    f.scale = k.k0 * (1.0 + (1.0 + eta2) * a2 / 2.0 +
                      (5.0 - 4.0 * t2 + 42.0 * eta2 + 13.0 * eta4 - 28.0 * kEp2) * a4 / 24.0 +
                      (61.0 - 148.0 * t2 + 16.0 * t2 * t2) * a6 / 720.0);
  } else if (z.type == 'L') {
    const LambertConstants l = spcs_lambert_constants(z);
    const double r = l.k / std::exp(iso_lat(phi) * l.sin_phi0);
    f.convergence = (l.lambda0 - lambda) * l.sin_phi0;
    f.scale = r * l.sin_phi0 * w_of(phi) / (kA * c);
  } else if (z.type == 'O') {
    oblique_factors(z, phi, lambda, f);
  }
  return f;
}

bool has_factors(const SpcsZone* z) {
  return z && (z->type == 'T' || z->type == 'L' || z->type == 'O');
}

}  // namespace

SpcsFactors spcs_forward_factors(int zone, double lon_west, double lat) {
  const SpcsZone* z = spcs_find_zone(zone);
  if (!has_factors(z)) return {};
  const double phi = lat / kSpcsRad, lambda = lon_west / kSpcsRad;
  SpcsFactors f = factors_at(*z, phi, lambda);
  const ProjPoint p = project(*z, phi, lambda);
  f.easting = p.x;
  f.northing = p.y;
  f.ok = true;
  return f;
}

SpcsFactors spcs_inverse_factors(int zone, double northing, double easting) {
  const SpcsZone* z = spcs_find_zone(zone);
  if (!has_factors(z)) return {};
  const ProjPoint p = unproject(*z, northing, easting);
  SpcsFactors f = factors_at(*z, p.y, p.x);
  f.easting = easting;
  f.northing = northing;
  f.ok = true;
  return f;
}

int spcs_zone_check(Diag& d, const std::array<int, 3>& zones) {
  int status = 0;
  for (const int number : zones) {
    if (number == 0) break;
    if (!usable_zone(d, number, false)) status = -1;
  }
  return status;
}

std::array<double, 60> utm_central_meridians() {
  std::array<double, 60> m{};
  for (int k = 0; k < 60; ++k) m[static_cast<size_t>(k)] = -177.0 + 6.0 * k;
  return m;
}

}  // namespace kav
