// The meteorological block of the run summary.
#include <string>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "met/met.h"

namespace kav {

namespace {

// The file name with its extension but without the directory. A name without an extension is
// returned bare.
std::string name_only(const std::string& path) {
  const SplitPath sp = split_file_path(path);
  return sp.extension.empty() ? sp.name : sp.name + "." + sp.extension;
}

// Datum and zone are printed only for a non-local system, and the zone only when it is nonzero.
// Units are printed for every system.
void projection_lines(const ProjRecord& p, Lines& b) {
  b.push_back("    Horizontal Projection");
  b.push_back("      Coordinate System:        " + std::string(horiz_system_name(p.horiz_system)));
  if (p.horiz_system != kSystemLocal) {
    b.push_back("      Datum:                    " + std::string(horiz_datum_name(p.horiz_datum)));
    if (p.zone != 0) b.push_back("      Zone:                     " + fort_i(p.zone, 4));
  }
  b.push_back("      Units:                    " + std::string(horiz_unit_name(p.horiz_units)));
}

// The relative-velocity frame prints as LAGRANGIAN and the other frame as EULERIAN.
std::string frame_line(const MetSettings& s) {
  return s.wind_relative_velocity ? "  Reference frame:              LAGRANGIAN"
                                  : "  Reference frame:              EULERIAN";
}

}  // namespace

// Collects the summary lines in order and hands them all to diag_records in one call at the end.
void met_print(const MetSettings& s, Diag& d) {
  Lines b;
  b.push_back("");
  const bool wind = s.wind_curve_on || s.wind_file_on || s.met_station_on;
  b.push_back(std::string("Wind Forcing:                   ") + (wind ? "ON" : "OFF"));
  if (s.wind_curve_on) {
    const std::string ext = lowercase(file_extension(s.wind_file));
    // The branches follow the reading. No extension means a station's name. XYS pairs the speed
    // file with the direction curve kept in wind_path. Any other extension, txt included, prints
    // as a single curve file.
    if (ext.empty()) {
      b.push_back("  Met Station Name:             " + s.wind_file);
      if (!s.wind_path.empty()) b.push_back("  Met Station Path:             " + s.wind_path);
    } else if (ext.rfind("xys", 0) == 0) {
      b.push_back("  Wind Speed:                   " + s.wind_file);
      b.push_back("  Wind Direction:               " + s.wind_path);
    } else {
      // The file, and the group inside a model data file.
      std::string curve = s.wind_file;
      if (ext.rfind("h5", 0) == 0 && !s.wind_path.empty()) curve += " " + s.wind_path;
      b.push_back("  Wind Curve:                   " + curve);
    }
    // The record count set when the curve was read, which stays 0 if reading never ran.
    b.push_back("    Length of Wind Data:       " + fort_i(s.wind_curve_count, 8));
  } else if (s.wind_file_on) {
    b.push_back("  Wind Field:                   " + name_only(s.wind_file));
    projection_lines(s.met_proj, b);
  }
  if (s.wind_curve_on || s.wind_file_on) {
    b.push_back("  Anemometer Height:         " + fort_f(s.anemometer_height, 9, 3) + " m");
    // Printed as a ratio to 0.4, so a coefficient of 0.4 shows 1.000 and 0.2 shows 0.500.
    b.push_back("  Drag Coefficient Factor:   " + fort_f(s.wind_drag_coefficient / 0.4, 8, 3));
    b.push_back(frame_line(s));
  }
  if (s.met_station_on) {
    // The frame line is printed again here when a wind curve or field is also on.
    b.push_back(frame_line(s));
    b.push_back("  Number of Met Stations:    " + fort_i(s.met_station_count(), 8));
    for (const MetStation& st : s.stations) {
      b.push_back("  Met Station:                  " + st.name);
      b.push_back("    Anemometer Height:       " + fort_f(st.anemometer_height, 9, 3) + " m");
      b.push_back("    Wind Scaling Factor:     " + fort_f(st.wind_factor, 8, 3));
      b.push_back("    Coordinates:             " + fort_f(st.x, 12, 3) + fort_f(st.y, 12, 3) +
                  " m");
      b.push_back("    Power Parameter:         " + fort_f(st.power, 8, 3));
      b.push_back("    Time Series Length:      " + fort_i(st.count, 8));
      // File and path lines appear only for stations with a file set. A station read by its name
      // has its file set to that name, with the path used for its yearly files.
      if (!st.file.empty()) {
        b.push_back("    File:                       " + st.file);
        b.push_back("    Path:                       " + st.path);
      }
    }
  }
  // A pressure field is listed only with wind_file_format 0, and its file must exist. Otherwise a
  // pressure curve is listed if one is on.
  if (s.pressure_file_on && s.wind_file_format == 0) {
    if (!file_exists(s.pressure_file))
      diag_error(d, {"Could not find pressure file: ", s.pressure_file});
    b.push_back("");
    b.push_back("Atm Pressure Forcing:           ON");
    b.push_back("  Pressure Field:               " + name_only(s.pressure_file));
    b.push_back("  Ambient Atm Pressure:        " + fort_f(s.ambient_atm_pressure, 10, 2) + " Pa");
    projection_lines(s.met_proj, b);
  } else if (s.pressure_curve_on) {
    b.push_back("");
    b.push_back("Atm Pressure Forcing:           ON");
    b.push_back("  Pressure Curve:               " + s.pressure_file);
    b.push_back("  Ambient Atm Pressure:        " + fort_f(s.ambient_atm_pressure, 10, 2) + " Pa");
  }
  if (s.precip_evap_on) {
    b.push_back("");
    b.push_back("Precipitation/Evaporation:      ON");
    // Without a curve file the constant rates are printed; with one, only the file's name.
    if (s.precip_evap_curve_file.empty()) {
      b.push_back("  Precipitation:          " + fort_f(s.precipitation_value, 10, 2) + " m/hr");
      b.push_back("  Evaporation:            " + fort_f(s.evaporation_constant, 10, 2) + " m/hr");
    } else {
      b.push_back(std::string("  File:                      ") + " " + s.precip_evap_curve_file);
    }
  }
  diag_records(d, b);
}

}  // namespace kav
