#pragma once
// Horizontal and vertical projections of georeferenced inputs: the projection record with its
// codes and name tables, the projection blocks of the control file, and the conversion of
// coordinates between records (UTM and UPS, SPCS 83 state plane, and NAD27 records through the
// General Cartographic Transformation Package).
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"

namespace kav {

// ---------------------------------------------------------------------------------------------
// Codes of the record's fields. Horizontal codes count from 0, the vertical units from 1.
// Coordinate systems 0 to 21 and horizontal units 0 to 4 are the codes of the cartographic
// package, handed to it unchanged for NAD27 records; system 22 is an unprojected local frame.

inline constexpr int kDatumNad27 = 0;
inline constexpr int kDatumNad83 = 1;
inline constexpr int kDatumLocal = 2;

inline constexpr int kSystemGeographic = 0;
inline constexpr int kSystemUtm = 1;
inline constexpr int kSystemStatePlane = 2;
inline constexpr int kSystemLocal = 22;

inline constexpr int kUnitsRadians = 0;
inline constexpr int kUnitsFeet = 1;
inline constexpr int kUnitsMeters = 2;
inline constexpr int kUnitsSeconds = 3;
inline constexpr int kUnitsDegrees = 4;
inline constexpr int kUnitsUsFeet = 5;
inline constexpr int kUnitsIntlFeet = 6;

inline constexpr int kVertDatumLocal = 9;  // 0 SWL ... 7 NAVD88, 8 NGVD29, 9 LOCAL
inline constexpr int kVertUnitsFeet = 1;
inline constexpr int kVertUnitsMeters = 2;

// A horizontal projection (datum, coordinate system, zone, units) and a vertical one (datum,
// units, offset), in that order. The zone is a UTM zone or an SPCS zone number (101, 5001, ...);
// 0 means none.
struct ProjRecord {
  int horiz_datum = kDatumLocal;
  int horiz_system = kSystemLocal;
  int zone = 0;
  int horiz_units = kUnitsMeters;
  int vert_datum = kVertDatumLocal;
  int vert_units = kVertUnitsMeters;
  double vert_offset = 0.0;  // in the vertical units
};

// Sets every field but the zone to its default (LOCAL, LOCAL, METERS, LOCAL, METERS, 0).
void proj_record_default(ProjRecord& p);
// Sets every field but the zone to one integer: the codes take it, the offset its value as a
// real.
void proj_record_assign(ProjRecord& p, int value);

// ---------------------------------------------------------------------------------------------
// Name tables, indexed by the codes above. Card values are matched against them and summaries
// and messages print them (trailing blanks are not part of the names).

inline constexpr std::array<std::string_view, 3> horiz_datum_names = {"NAD27", "NAD83", "LOCAL"};

inline constexpr std::array<std::string_view, 23> horiz_system_names = {
    "GEOGRAPHIC",
    "UTM",
    "STATE_PLANE",
    "ALBERS_CONICAL_EQUAL-AREA",
    "LAMBERT_CONFORMAL_CONIC",
    "MERCATOR",
    "POLAR_STEREOGRAPHIC",
    "POLYCONIC",
    "EQUIDISTANT_CONIC",
    "TRANSVERSE_MERCATOR",
    "STEREOGRAPHIC",
    "LAMBERT_AZIMUTHAL_EQUAL-AREA",
    "AZIMUTHAL_EQUIDISTANT",
    "GNOMONIC",
    "ORTHOGRAPHIC",
    "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE",
    "SINUSOIDAL",
    "EQUIRECTANGULAR",
    "MILLER_CYLINDRICAL",
    "VAN_DER_GRINTEN_I",
    "OBLIQUE_MERCATOR",
    "SPACE_OBLIQUE_MERCATOR",
    "LOCAL",
};

inline constexpr std::array<std::string_view, 7> horiz_unit_names = {
    "RADIANS", "FEET", "METERS", "SECONDS", "DEGREES", "US_FEET", "INTL_FEET"};

inline constexpr std::array<std::string_view, 10> vert_datum_names = {
    "SWL", "MSL", "MTL", "MLLW", "MLW", "MHHW", "MHW", "NAVD88", "NGVD29", "LOCAL"};

// Vertical units, codes 1 to 4 (element 0 is code 1). The names are six characters at most,
// so US_FEET and INTL_FEET appear as their first six characters.
inline constexpr std::array<std::string_view, 4> vert_unit_names = {"FEET", "METERS", "US_FEE",
                                                                    "INTL_F"};

// The name of a code; "UNKNOWN" for a code outside its table.
std::string_view horiz_datum_name(int code);
std::string_view horiz_system_name(int code);
std::string_view horiz_unit_name(int code);
std::string_view vert_datum_name(int code);
std::string_view vert_unit_name(int code);  // codes 1 to 4

// ---------------------------------------------------------------------------------------------
// Projection blocks of a control file. Each is called right after the card pass has read the
// block's BEGIN card `begin` (HORIZONTAL_PROJECTION_BEGIN or HORIZ_PROJ_BEGIN, and
// VERTICAL_PROJECTION_BEGIN or VERT_PROJ_BEGIN) and reads the block's lines with
// `ControlFile::next_line` up to its END card, filling the fields that the block names. A block
// that meets the end of the file or another block's BEGIN before its END card is a fatal error.

void proj_horiz_block(ProjRecord& p, Diag& d, const Card& begin, ControlFile& cf);
void proj_vert_block(ProjRecord& p, Diag& d, const Card& begin, ControlFile& cf);

// ---------------------------------------------------------------------------------------------
// Conversion between projection records.

// Converts the points (x(i), y(i)) in place from the projection `from` to the projection `to`;
// x holds the longitude or the easting, y the latitude or the northing. Records of different
// datums cannot be converted (fatal). NAD83 records are converted by the program's own UTM and
// state plane formulas (geographic values in degrees, east positive; projected values in metres,
// whatever the unit fields say); NAD27 records through the cartographic package in the records'
// units; LOCAL records are never converted. `latitude_average` is the grid's average latitude
// (card AVERAGE_LATITUDE), which picks the UTM latitude band and the Norway and Svalbard
// meridians; when it is not given 0 is used, with a warning.
void proj_convert(Diag& d, const ProjRecord& from, const ProjRecord& to, std::span<double> x,
                  std::span<double> y, std::optional<double> latitude_average = std::nullopt);
void proj_convert(Diag& d, const ProjRecord& from, const ProjRecord& to, Array1<double>& x,
                  Array1<double>& y, std::optional<double> latitude_average = std::nullopt);

// Converts the points in place through the cartographic package alone, whatever the datums: the
// system, zone and unit fields of both records, spheroid Clarke 1866 both ways. Returns 1 when
// there are no points, otherwise the package's error flag for the last point converted (0 when
// every point was). The first point that the package refuses ends the conversion: it and the
// points after it are left as they were. Nothing in the program calls it; proj_convert is the
// conversion of the model's inputs.
long proj_convert_gctp(const ProjRecord& from, const ProjRecord& to, std::span<double> x,
                       std::span<double> y);

// ---------------------------------------------------------------------------------------------
// UTM and UPS coordinates (transverse Mercator and polar stereographic series).

// Ellipsoid codes.
inline constexpr int kEllipsoidClarke1866 = 1;
inline constexpr int kEllipsoidGrs80 = 2;
inline constexpr int kEllipsoidWgs84 = 3;

// A UTM zone record: the zone number (1 to 60; 61 is accepted) and the latitude band index (band
// b covers the latitudes 8b - 80 to 8b - 72).
struct UtmZone {
  int zone = 0;
  int band = 0;
};

// The zone record of a point together with the central meridian (radians) that the forward
// conversion takes for it.
struct UtmZoneSetup {
  UtmZone record;
  double lambda0 = 0.0;
};

// A pair of coordinates: (easting, northing), or (longitude, latitude).
struct ProjPoint {
  double x = 0.0;
  double y = 0.0;
};

// The zone record of a point (degrees): zone, band floor((80 + lat) / 8), and the central
// meridian with the UPS, Svalbard and Norway rules applied to the point.
UtmZoneSetup proj_utm_zone(double lon, double lat);
// The central meridian (radians) of a zone record alone: the rules of proj_utm_zone applied to
// the band's southern latitude 8 band - 80 and the zone's western edge 6 (zone - 1) - 180. A zone
// outside 1 to 61 is reported ("Invalid grid zone format: ") and gives -1, lambda0 unchanged;
// otherwise 0.
int proj_utm_central_meridian(Diag& d, const UtmZone& z, double& lambda0);
// Geographic (degrees) to UTM or UPS (metres) about the central meridian lambda0 (radians, from
// proj_utm_zone). The point's own latitude chooses UPS north (above 84), UPS south (below -80)
// or transverse Mercator, where a negative northing gets the false northing of the southern
// hemisphere. An unknown ellipsoid code is fatal.
ProjPoint proj_ll_to_utm(Diag& d, double lon, double lat, double lambda0, int ellipsoid);
// UTM or UPS (metres) to geographic (degrees, east and north positive) in the zone record: the
// band's southern latitude chooses UPS or transverse Mercator and the hemisphere, and with the
// zone's western edge the central meridian (proj_utm_central_meridian). An unknown ellipsoid code
// or a zone outside 1 to 61 is fatal.
ProjPoint proj_utm_to_ll(Diag& d, double easting, double northing, const UtmZone& z, int ellipsoid);

// ---------------------------------------------------------------------------------------------
// State Plane Coordinate System of 1983 on GRS 80, by SPCS 83 zone number (101, 5001, ...).

// One row of the zone table. Type 'T' transverse Mercator, 'L' Lambert conformal conic,
// 'O' oblique Mercator, 'N' no SPCS 83 definition. Meaning of c1 to c6 by type:
//   T: central meridian (deg W), false easting, latitude of origin, scale denominator s
//      (k0 = 1 - 1/s; s = 1 marks a zone on true scale), false northing, 0.
//   L: central meridian (deg W), false easting, false northing, standard parallels 1 and 2,
//      latitude of origin.
//   O: longitude of the centre (deg W), false easting, false northing, azimuth of the central
//      line (radians), latitude of the centre, scale denominator s.
struct SpcsZone {
  std::string_view code;  // state abbreviation and zone, four characters ("AL E", "AK10")
  int number = 0;         // SPCS 83 zone number; 0 for a row that is never selected
  char type = 'N';
  double c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0;
};

// The whole zone table, in its fixed order (generated from the published zone definitions).
std::span<const SpcsZone> spcs_zone_table();
// The row of a zone number, or nullptr when no selectable row carries it.
const SpcsZone* spcs_find_zone(int number);

// Geographic (longitude in degrees WEST, latitude in degrees) to state plane (x easting,
// y northing, metres). A zone that the table lacks or that has no constants is fatal.
ProjPoint geo_to_spcs(Diag& d, double lon_west, double lat, int zone);
// State plane (metres) to geographic: x the longitude in radians WEST, y the latitude in radians.
ProjPoint spcs_to_geo(Diag& d, double northing, double easting, int zone);
// The same over a list of up to three zone numbers, ended by the first 0. With the low bit of
// east_flag set the longitude is taken as degrees EAST (converted to 360 - lon west). A number
// no row carries writes "IMPROPER STATE ZONE CODE-" and one without constants "THE ZONE
// CONSTANTS ARE NOT YET AVAILABLE FOR -", with the number in four digits, on the screen (the
// inverse first writes an empty line), and the next number is taken; the run goes on. The result
// is the last zone's that converted, or nothing when none did.
std::optional<ProjPoint> geo_to_spcs(Diag& d, double lon, double lat,
                                     const std::array<int, 3>& zones, int east_flag);
std::optional<ProjPoint> spcs_to_geo(Diag& d, double northing, double easting,
                                     const std::array<int, 3>& zones);

// A state plane point with the grid convergence (radians, positive where grid north lies east
// of true north, as east of a transverse Mercator or Lambert central meridian) and the point
// scale factor, on transverse Mercator, Lambert and oblique Mercator zones (ok false for a zone
// without constants or one the table lacks). Latitude
// and longitude (west) in radians.
struct SpcsFactors {
  bool ok = false;
  double easting = 0.0, northing = 0.0;
  double latitude = 0.0, longitude = 0.0;
  double convergence = 0.0, scale = 0.0;
};
// From geographic (degrees, longitude west) and from state plane coordinates (metres).
SpcsFactors spcs_forward_factors(int zone, double lon_west, double lat);
SpcsFactors spcs_inverse_factors(int zone, double northing, double easting);
// Checks a list of up to three zone numbers, ended by the first 0: a number no row carries
// writes "IMPROPER STATE ZONE CODE-" and one without constants "THE ZONE CONSTANTS ARE NOT YET
// AVAILABLE FOR -", each with the number in four digits, on the screen. -1 when any failed.
int spcs_zone_check(Diag& d, const std::array<int, 3>& zones);
// The central meridians of the 60 UTM zones, -177 to 177 degrees.
std::array<double, 60> utm_central_meridians();

// ---------------------------------------------------------------------------------------------
// State plane zone names ("ALABAMA EAST ZONE") to four-digit zone codes ("0101").

// The code of a zone name: underscores count as blanks and case does not matter, while inner
// blanks must agree exactly. Empty when no zone has that name.
std::string spcs_zone_code_of_name(std::string_view name);
// The UTM zones that the named state plane zone overlaps, as the table holds them (name exactly
// as in the table); empty for a name not in the table or a row without them.
std::string spcs_zone_utm_of_name(std::string_view name);

}  // namespace kav
