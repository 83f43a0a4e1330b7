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

// The zone record of a UTM zone about a reference latitude: the zone's central meridian with the
// polar, Norway and Svalbard rules.
UtmZone utm_setup(Diag& d, const ProjRecord& p, double latitude) {
  if (p.zone < 1 || p.zone > 61)
    diag_error(d, {fmt::format("Invalid UTM zone {} in the horizontal projection", p.zone),
                   "  " + describe(p), "  A UTM conversion needs a zone from 1 to 60"});
  return proj_utm_zone(6.0 * (p.zone - 1) - 177.0, latitude);
}

void geo_to_utm(Diag& d, const ProjRecord& to, std::span<double> x, std::span<double> y,
                std::optional<double> latitude_average) {
  // Without the grid's average latitude the points' own mean latitude places them in their
  // hemisphere and band.
  check_latitudes(d, x, y);
  double ref = 0.0;
  if (latitude_average) {
    ref = *latitude_average;
  } else {
    for (double v : y) ref += v;
    ref /= static_cast<double>(y.size());
  }
  const UtmZone z = utm_setup(d, to, ref);
  for (size_t i = 0; i < x.size(); ++i)
    store(d, x[i], y[i], proj_ll_to_utm(d, x[i], y[i], z, kEllipsoidWgs84));
}

void utm_to_geo(Diag& d, const ProjRecord& from, std::span<double> x, std::span<double> y,
                std::optional<double> latitude_average) {
  // Northings do not tell the hemisphere: the reference latitude does.
  if (!latitude_average)
    diag_warning(d, {"No average latitude given for the conversion from UTM to geographic",
                     fmt::format("  UTM zone {} is taken as northern (latitude 0)", from.zone),
                     "  Give AVERAGE_LATITUDE for a grid in the southern hemisphere"});
  const UtmZone z = utm_setup(d, from, latitude_average.value_or(0.0));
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
    geo_to_utm(d, to, x, y, latitude_average);
  } else if (s == kSystemGeographic && t == kSystemStatePlane) {
    geo_to_sp(d, to, x, y);
  } else if (s == kSystemUtm && t == kSystemGeographic) {
    utm_to_geo(d, from, x, y, latitude_average);
  } else if (s == kSystemStatePlane && t == kSystemGeographic) {
    sp_to_geo(d, from, x, y);
  } else if (s == t && zoned(s) && from.zone != to.zone) {
    // Two zones of one system meet through geographic coordinates.
    if (s == kSystemUtm) {
      utm_to_geo(d, from, x, y, latitude_average);
      geo_to_utm(d, to, x, y, latitude_average);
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

void proj_convert(Diag& d, const ProjRecord& from, const ProjRecord& to, Array1<double>& x,
                  Array1<double>& y, std::optional<double> latitude_average) {
  KAV_CHECK(x.size() == y.size());
  proj_convert(d, from, to, std::span<double>(x.data(), static_cast<size_t>(x.size())),
               std::span<double>(y.data(), static_cast<size_t>(y.size())), latitude_average);
}

}  // namespace kav
