// Conversion of coordinate arrays between projection records: NAD83 by the program's own UTM and
// state plane formulas, NAD27 through the cartographic package, LOCAL never.
#include <fmt/format.h>

#include <cmath>
#include <numbers>

#include "core/fatal_error.h"
#include "grid/projection/gctp_adapter.h"
#include "grid/projection/projection.h"

namespace kav {

namespace {

constexpr double kRad = 180.0 / std::numbers::pi;

bool zoned(int system) {
  return system == kSystemUtm || system == kSystemStatePlane;
}

std::string describe(const ProjRecord& p) {
  return fmt::format("{}, {}, ZONE {}, {}", horiz_datum_name(p.horiz_datum),
                     horiz_system_name(p.horiz_system), p.zone, horiz_unit_name(p.horiz_units));
}

[[noreturn]] void cannot_convert(Diag& d, const ProjRecord& from, const ProjRecord& to) {
  diag_error(d, {"Cannot convert from ", std::string(horiz_system_name(from.horiz_system)), " to ",
                 std::string(horiz_system_name(to.horiz_system))});
}

// Stores a converted point; a point that the formulas could not take never passes on as
// coordinates.
void store(Diag& d, double& x, double& y, ProjPoint p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    diag_error(d, {fmt::format("Cannot convert the point ({}, {})", x, y)});
  x = p.x;
  y = p.y;
}

void check_latitudes(Diag& d, std::span<const double> x, std::span<const double> y) {
  for (size_t i = 0; i < y.size(); ++i)
    if (!(std::abs(y[i]) <= 90.0))
      diag_error(d, {fmt::format("Cannot convert the point ({}, {})", x[i], y[i]),
                     "  A latitude lies between -90 and 90 degrees"});
}

// The zone set-up of a UTM record at a reference latitude: the zone's central meridian put
// through the polar, Norway and Svalbard rules, and the latitude band.
UtmZoneSetup utm_setup(Diag& d, const ProjRecord& p, double latitude) {
  if (p.zone < 1 || p.zone > 61)
    diag_error(d, {fmt::format("Invalid UTM zone {} in the horizontal projection", p.zone),
                   "  " + describe(p), "  A UTM conversion needs a zone from 1 to 60"});
  return proj_utm_zone(6.0 * (p.zone - 1) - 177.0, latitude);
}

// The reference latitude of a UTM set-up: the grid's average latitude, or 0 with a warning, since
// the band then decides the hemisphere of the northings and the meridians of Norway, Svalbard
// and the poles are missed.
double utm_reference_latitude(Diag& d, const ProjRecord& from, const ProjRecord& to,
                              std::optional<double> latitude_average) {
  if (latitude_average) return *latitude_average;
  Lines lines = {fmt::format("No average latitude given for the conversion from {} to {}",
                             horiz_system_name(from.horiz_system),
                             horiz_system_name(to.horiz_system))};
  if (from.horiz_system == kSystemUtm)
    lines.push_back(fmt::format(
        "  UTM zone {} is set up at latitude 0: northings read as northern, standard meridian",
        from.zone));
  if (to.horiz_system == kSystemUtm)
    lines.push_back(fmt::format(
        "  UTM zone {} is set up at latitude 0: its standard central meridian", to.zone));
  lines.push_back(
      "  Give AVERAGE_LATITUDE for a grid in the southern hemisphere, in Norway, in Svalbard "
      "or near a pole");
  diag_warning(d, lines);
  return 0.0;
}

void geo_to_utm(Diag& d, const ProjRecord& to, std::span<double> x, std::span<double> y,
                double reference_latitude) {
  check_latitudes(d, x, y);
  const double lambda0 = utm_setup(d, to, reference_latitude).lambda0;
  for (size_t i = 0; i < x.size(); ++i)
    store(d, x[i], y[i], proj_ll_to_utm(d, x[i], y[i], lambda0, kEllipsoidWgs84));
}

void utm_to_geo(Diag& d, const ProjRecord& from, std::span<double> x, std::span<double> y,
                double reference_latitude) {
  // Northings do not tell the hemisphere: the band of the reference latitude does, and with the
  // zone it gives the meridian.
  const UtmZone z = utm_setup(d, from, reference_latitude).record;
  for (size_t i = 0; i < x.size(); ++i)
    store(d, x[i], y[i], proj_utm_to_ll(d, x[i], y[i], z, kEllipsoidWgs84));
}

void geo_to_sp(Diag& d, const ProjRecord& to, std::span<double> x, std::span<double> y) {
  check_latitudes(d, x, y);
  for (size_t i = 0; i < x.size(); ++i)
    store(d, x[i], y[i], geo_to_spcs(d, std::abs(x[i]), y[i], to.zone));
}

void sp_to_geo(Diag& d, const ProjRecord& from, std::span<double> x, std::span<double> y) {
  for (size_t i = 0; i < x.size(); ++i) {
    const ProjPoint p = spcs_to_geo(d, y[i], x[i], from.zone);
    double lon = p.x * kRad;
    // West longitudes become negative (east positive).
    if (lon < 180.0) lon = -lon;
    x[i] = lon;
    y[i] = p.y * kRad;
  }
}

void proj_convert_nad83(Diag& d, const ProjRecord& from, const ProjRecord& to, std::span<double> x,
                        std::span<double> y, std::optional<double> latitude_average) {
  const int s = from.horiz_system, t = to.horiz_system;
  if (s == kSystemGeographic && t == kSystemUtm) {
    geo_to_utm(d, to, x, y, utm_reference_latitude(d, from, to, latitude_average));
  } else if (s == kSystemGeographic && t == kSystemStatePlane) {
    geo_to_sp(d, to, x, y);
  } else if (s == kSystemUtm && t == kSystemGeographic) {
    utm_to_geo(d, from, x, y, utm_reference_latitude(d, from, to, latitude_average));
  } else if (s == kSystemStatePlane && t == kSystemGeographic) {
    sp_to_geo(d, from, x, y);
  } else if (s == t && zoned(s) && from.zone != to.zone) {
    // Two zones of one system meet through geographic coordinates.
    if (s == kSystemUtm) {
      const double ref = utm_reference_latitude(d, from, to, latitude_average);
      utm_to_geo(d, from, x, y, ref);
      geo_to_utm(d, to, x, y, ref);
    } else {
      sp_to_geo(d, from, x, y);
      geo_to_sp(d, to, x, y);
    }
  } else {
    // Every other pair, including the systems that only the cartographic package knows, would
    // leave the points in the wrong projection.
    cannot_convert(d, from, to);
  }
}

void proj_convert_nad27(Diag& d, const ProjRecord& from, const ProjRecord& to, std::span<double> x,
                        std::span<double> y) {
  // State plane zones are projected by the package from the program's own NAD27 zone table.
  for (const ProjRecord* p : {&from, &to})
    if (p->horiz_system == kSystemStatePlane && nad27_find_zone(p->zone) == nullptr)
      diag_error(d, {fmt::format("NAD27 State Plane zone {} does not exist", p->zone),
                     "  " + describe(*p)});
  // The package knows systems 0 to 21 and units 0 to 4; LOCAL (22) is the program's own.
  for (const ProjRecord* p : {&from, &to})
    if (p->horiz_system < 0 || p->horiz_system > 21) cannot_convert(d, from, to);
  for (const ProjRecord* p : {&from, &to})
    if (p->horiz_units < kUnitsRadians || p->horiz_units > kUnitsDegrees)
      diag_error(d, {fmt::format("Horizontal units {} cannot be converted under NAD27",
                                 horiz_unit_name(p->horiz_units)),
                     "  " + describe(*p)});
  for (const ProjRecord* p : {&from, &to})
    if (p->horiz_system == kSystemUtm && p->zone == 0)
      diag_error(d, {"Invalid UTM zone 0 in the horizontal projection", "  " + describe(*p),
                     "  A UTM conversion needs a zone (negative for the southern hemisphere)"});
  for (size_t i = 0; i < x.size(); ++i) {
    const double x0 = x[i], y0 = y[i];
    const long iflg = gctp_point(from, to, x[i], y[i]);
    if (iflg != 0)
      diag_error(d, {fmt::format("Cannot convert the point ({}, {}), error {}", x0, y0, iflg),
                     "  From: " + describe(from), "  To:   " + describe(to)});
  }
}

}  // namespace

void proj_convert(Diag& d, const ProjRecord& from, const ProjRecord& to, std::span<double> x,
                  std::span<double> y, std::optional<double> latitude_average) {
  KAV_CHECK(x.size() == y.size());
  if (from.horiz_datum != to.horiz_datum)
    diag_error(d, {"Cannot convert between different Horizontal Projections",
                   "  From: " + describe(from), "  To:   " + describe(to)});
  // The same projection: a zone of 0 on either side means the zone was never given.
  const bool same_zone =
      !zoned(from.horiz_system) || from.zone == to.zone || from.zone == 0 || to.zone == 0;
  if (from.horiz_system == to.horiz_system && from.horiz_units == to.horiz_units && same_zone)
    return;
  if (from.horiz_datum == kDatumLocal || x.empty()) return;
  if (from.horiz_datum == kDatumNad27)
    proj_convert_nad27(d, from, to, x, y);
  else if (from.horiz_datum == kDatumNad83)
    proj_convert_nad83(d, from, to, x, y, latitude_average);
  else
    diag_error(d, {fmt::format("Unknown horizontal datum {}", from.horiz_datum)});
}

long proj_convert_gctp(const ProjRecord& from, const ProjRecord& to, std::span<double> x,
                       std::span<double> y) {
  KAV_CHECK(x.size() == y.size());
  if (x.empty()) return 1;
  long iflg = 0;
  // The package keeps its set-up between calls and does not repeat one that it refused: called
  // again with the same records it reports success and converts with the previous set-up. So
  // the first refusal ends the conversion, and its flag is the result.
  for (size_t i = 0; i < x.size() && iflg == 0; ++i) iflg = gctp_point(from, to, x[i], y[i]);
  return iflg;
}

void proj_convert(Diag& d, const ProjRecord& from, const ProjRecord& to, Array1<double>& x,
                  Array1<double>& y, std::optional<double> latitude_average) {
  KAV_CHECK(x.size() == y.size());
  proj_convert(d, from, to, std::span<double>(x.data(), static_cast<size_t>(x.size())),
               std::span<double>(y.data(), static_cast<size_t>(y.size())), latitude_average);
}

}  // namespace kav
