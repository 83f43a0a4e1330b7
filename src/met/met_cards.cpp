// The meteorological settings' defaults and their cards and blocks.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "met/met.h"

namespace kav {

namespace {

// Cards are matched on their whole first word: ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS is
// longer than a card name is kept.
bool is_any(const Card& c, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return c.full_name() == n; });
}

int smoothing_iterations(Diag& d, const Card& c) {
  return std::clamp(card_int_at(d, c, 1), 0, 100);
}

void grid_parameters(MetSettings& s, Diag& d, const Card& c) {
  s.wind_grid_ni = card_int_at(d, c, 1);
  s.wind_grid_nj = card_int_at(d, c, 2);
  // Where the wind grid is geographic, a latitude and a longitude.
  constexpr std::string_view sign =
      "y and x in the wind grid's projection; a geographic grid's are a latitude in degrees north "
      "and a longitude in degrees east, so 30 S is -30 and 80 W is -80";
  s.wind_grid_y0 = card_place_at(d, c, 3, sign);
  s.wind_grid_x0 = card_place_at(d, c, 4, sign);
  s.wind_grid_dy = card_real_at(d, c, 5);
  s.wind_grid_dx = card_real_at(d, c, 6);
}

bool is_h5(const std::string& file) {
  return file_extension(file).rfind("h5", 0) == 0;
}

// A curve card of the form "file [path]": the file as written; a model data file takes the path.
void curve_file(Diag& d, const Card& c, std::string& file_slot, std::string& file,
                std::string& path) {
  const std::string v = card_read_text(d, c);
  if (is_h5(v)) {
    file = v;
    path = c.value(2);
    if (path.empty()) diag_warning(d, {"Path not specified for dataset card: ", c.name});
  } else {
    file_slot = v;
  }
}

// The settings that a card sets the same way at the top level and inside the wind-curve block.
bool common_card(MetSettings& s, Diag& d, const Card& c, bool in_block) {
  if (is_any(c, {"WIND_REFERENCE_FRAME", "WIND_RELATIVE_VELOCITY"})) {
    // Card default: EULERIAN (any word not beginning with LAG)
    s.wind_relative_velocity = card_read_text(d, c).rfind("LAG", 0) == 0;
  } else if (c.is("WIND_DRAG_COEFFICIENT")) {
    // Card value: number, no unit: the constant k of the drag law. The wind's stress on the water
    //   (per unit density of water, m^2/s^2) is 0.0012 Cd S W, W the wind at 10 m (m/s; the
    //   wind given times WIND_FACTOR times (10 / ANEMOMETER_HEIGHT)^(1/7)) and S its speed, with
    //   Cd = (k / (14.56 - 2 ln S))^2 up to 30 m/s (1.6e-3 at 10 m/s with k = 0.4) and
    //   max(0.00386 - 0.00004 S, 0.0015) above, whatever k; the summary's "Drag Coefficient
    //   Factor" is k / 0.4; default 0.4
    s.wind_drag_coefficient = card_real_at(d, c, 1);
  } else if (c.is("WIND_DRAG_SCALE_FACTOR")) {
    // Card value: number, no unit: k / 0.4, the drag law's constant k of WIND_DRAG_COEFFICIENT
    //   given as a factor on its default (2 doubles k, and so Cd four times up to 30 m/s); the
    //   summary's "Drag Coefficient Factor"; default 1
    s.wind_drag_coefficient = 0.4 * card_real_at(d, c, 1);
  } else if (is_any(c, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
    s.wind_factor = card_real_at(d, c, 1);
  } else if (c.is("ANEMOMETER_HEIGHT")) {
    s.anemometer_height = card_read_real_units(d, c, "m", "m");
  } else if (is_any(c, {"AMBIENT_ATM_PRESSURE", "AMBIENT_ATMOSPHERIC_PRESSURE",
                        "ATMOSPHERIC_PRESSURE"}) ||
             (!in_block && is_any(c, {"AMB_ATM_PRESSURE", "AMB_ATM_PRES"}))) {
    // Card value: number and optional unit word (mb without one, kept in Pa); default 101325 Pa
    s.ambient_atm_pressure = card_read_real_units(d, c, "mb", "pa");
  } else {
    return false;
  }
  return true;
}

// The lines of a block, read to its end card. The end of the file, or a BEGIN card other than a
// projection block, before the end card stops the run: the cards after it would otherwise be
// lost to the block or taken by the card pass.
class MetBlock {
 public:
  MetBlock(Diag& d, ControlFile& cf, const Card& begin) : d_(d), cf_(cf), begin_(begin) {}
  // The next card of the block (comments and empty lines skipped); false at its end card.
  bool next(Card& c, std::initializer_list<std::string_view> ends) {
    for (;;) {
      if (!cf_.next_line(c)) {
        diag_error(d_, {"End of file within a " + begin_.name + " block",
                        "  The block begun at line " + std::to_string(begin_.line_no) + " of " +
                            begin_.file + " has no END card"});
      }
      if (c.name.empty()) continue;
      if (is_any(c, ends)) return false;
      const bool projection = is_any(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"});
      if ((c.name.ends_with("_BEGIN") && !projection) || c.name.starts_with("END_PARAMETERS")) {
        diag_error(d_, {"Found " + c.name + " within a " + begin_.name + " block",
                        "  Line " + std::to_string(c.line_no) + " of " + c.file,
                        "  The block begun at line " + std::to_string(begin_.line_no) + " of " +
                            begin_.file + " has no END card"});
      }
      return true;
    }
  }
  // Notes a card of the block that no reader of the block takes.
  void not_taken(const Card& c) { card_not_taken(d_, c, &begin_); }

 private:
  Diag& d_;
  ControlFile& cf_;
  Card begin_;
};

bool projection_card(MetSettings& s, Diag& d, const Card& c, ControlFile& cf) {
  if (!is_any(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) return false;
  proj_horiz_block(s.met_proj, d, c, cf);
  return true;
}

void wind_curve_block(MetSettings& s, Diag& d, const Card& begin, ControlFile& cf) {
  s.wind_curve_on = true;
  const std::string dir = file_directory(cf.path());
  MetBlock b(d, cf, begin);
  Card c;
  while (b.next(c, {"WIND_CURVE_END", "END"})) {
    if (c.is("WIND_FILE")) {
      const DatasetRef r = card_read_dataset(d, c, "", dir);
      s.wind_file = r.file;
      s.wind_path = r.path;
      if (s.wind_file.empty()) {
        s.wind_file = s.wind_path;
        s.wind_path.clear();
      }
    } else if (c.is("STATION_NAME")) {
      s.wind_file = card_read_text(d, c);
    } else if (c.is("STATION_PATH")) {
      s.wind_path = card_read_text(d, c);
    } else if (!common_card(s, d, c, true) && !projection_card(s, d, c, cf)) {
      b.not_taken(c);
    }
  }
  if (s.wind_path.empty()) s.wind_path = dir;
}

void oceanweather_block(MetSettings& s, Diag& d, const Card& begin, ControlFile& cf) {
  s.wind_file_format = 0;
  bool projection = false;
  MetBlock b(d, cf, begin);
  Card c;
  while (b.next(c, {"OCEANWEATHER_END", "END"})) {
    if (c.is("WIND_FILE")) {
      s.wind_file = card_read_text(d, c);
      s.wind_file_on = true;
      s.wind_path = file_directory(s.wind_file);
    } else if (is_any(c, {"PRESSURE_FILE", "PRES_FILE", "PRESS_FILE"})) {
      s.pressure_file = card_read_text(d, c);
      s.pressure_file_on = true;
      s.pressure_path = file_directory(s.pressure_file);
    } else if (projection_card(s, d, c, cf)) {
      projection = true;
    } else {
      b.not_taken(c);
    }
  }
  // Oceanweather files give longitudes and latitudes.
  if (!projection) {
    s.met_proj.horiz_datum = kDatumNad83;
    s.met_proj.horiz_system = kSystemGeographic;
    s.met_proj.zone = 0;
    s.met_proj.horiz_units = kUnitsDegrees;
  }
}

void wind_pressure_block(MetSettings& s, Diag& d, const Card& begin, ControlFile& cf) {
  s.wind_file_format = 6;
  s.wind_file_on = s.pressure_file_on = true;
  MetBlock b(d, cf, begin);
  Card c;
  while (b.next(c, {"WIND_PRESSURE_SINGLE_END", "WIND_PRESSURE_END", "END"})) {
    if (is_any(c, {"FILE", "WIND_PRESSURE_FILE"})) {
      s.wind_file = card_read_text(d, c);
    } else if (is_any(c, {"GRID_PARAM", "GRID_PARAMETERS"})) {
      // Card value: nI and nJ (integers), then y of the first row, x of the first column, the y
      //   spacing and the x spacing; default none
      grid_parameters(s, d, c);
    } else if (c.is("TIME_INCREMENT")) {
      s.wind_time_increment = card_read_real_units(d, c, "sec", "hrs");
    } else if (is_any(c, {"XY_FILE", "COORDINATES_FILE"})) {
      s.wind_grid_file = card_read_text(d, c);
      s.wind_grid_file_on = true;
    } else if (is_any(c, {"UNDEFINED_VELOCITY", "VELOCITY_UNDEFINED"})) {
      // Card default: -9999
      s.undefined_velocity = card_real_at(d, c, 1);
    } else if (is_any(c, {"DEFAULT_VELOCITY", "VELOCITY_DEFAULT"})) {
      s.default_velocity = card_real_at(d, c, 1);
    } else if (is_any(c, {"UNDEFINED_PRESSURE", "PRESSURE_UNDEFINED"})) {
      // Card default: -9999
      s.undefined_pressure = card_real_at(d, c, 1);
    } else if (is_any(c, {"DEFAULT_PRESSURE", "PRESSURE_DEFAULT"})) {
      // Card default: the AMBIENT_ATM_PRESSURE
      s.default_pressure = card_real_at(d, c, 1);
      s.default_pressure_given = true;
    } else if (c.is("OUTPUT_GRID_FILE")) {
      s.wind_grid_output_file = card_read_text(d, c);
      s.wind_grid_output_on = true;
    } else if (!projection_card(s, d, c, cf)) {
      b.not_taken(c);
    }
  }
}

void geographic(MetSettings& s) {
  s.met_proj.horiz_system = kSystemGeographic;
  s.met_proj.horiz_units = kUnitsDegrees;
}

// Station longitudes are read as degrees west.
constexpr std::string_view kWestSign = "a longitude in degrees west, so 80 W is 80 and 80 E is -80";

double west(double lon) {
  return lon < 180.0 ? -lon : lon;
}

void station_block(MetSettings& s, Diag& d, const Card& begin, ControlFile& cf) {
  s.met_station_on = true;
  MetStation& st = s.stations.emplace_back();
  MetBlock b(d, cf, begin);
  Card c;
  while (b.next(c, {"MET_STATION_END", "METEOROLOGICAL_STATION_END", "MET_STA_END", "END"})) {
    if (is_any(c, {"NAME", "STATION_NAME"})) {
      st.name = card_read_text(d, c).substr(0, 100);
    } else if (is_any(c,
                      {"MET_FILE", "METEOROLOGICAL_FILE", "FILE", "WIND_DATASET", "WIND_DATA"})) {
      st.file = card_read_text(d, c);
    } else if (is_any(c, {"WIND_PATH", "PATH"})) {
      st.path = card_read_text(d, c);
    } else if (is_any(c, {"WIND_INPUT_CURVE", "WIND_CURVE"})) {
      // Card value: file, and the curve's path in a model data file; default none
      st.file = card_read_text(d, c);
      st.path = card_read_text(d, c, 2);
    } else if (c.is("WIND_SPEED_CURVE")) {
      // Card default: none: the station's MET_FILE, or its NAME looked up in the WIND_PATH
      curve_file(d, c, st.file, st.file, st.path);
    } else if (c.is("WIND_DIRECTION_CURVE")) {
      // Card value: file, and the curve's path in a model data file: the direction the wind
      //   blows from, degrees clockwise from north (270: a west wind, blowing east), in the
      //   frame of the grid's projection whatever GRID_ANGLE is, against hours from the start;
      //   default none: the station's MET_FILE, or its NAME looked up in the WIND_PATH
      curve_file(d, c, st.path, st.file, st.path);
    } else if (c.is("COORDINATES")) {
      // Card value: two numbers, the station's x and y; default -999 and -999 (no place given)
      constexpr std::string_view sign =
          "x and y in the grid's projection, signed as the grid's (LATITUDE_LONGITUDE gives a "
          "latitude and a longitude)";
      st.x = card_place_at(d, c, 1, sign);
      st.y = card_place_at(d, c, 2, sign);
    } else if (c.is("LATITUDE_LONGITUDE")) {
      // Card value: two numbers, the station's latitude in degrees north, then its longitude in
      //   degrees west (30 80 is 30 N 80 W; a hemisphere letter is refused); default -999 (no
      //   place given)
      st.latitude = card_place_at(d, c, 1, kLatitudeSign);
      st.longitude = west(card_place_at(d, c, 2, kWestSign));
      geographic(s);
    } else if (c.is("LATITUDE")) {
      // Card value: number, the station's latitude in degrees north (30 S is -30; a hemisphere
      //   letter is refused); default -999 (no place given)
      st.latitude = card_place_at(d, c, 1, kLatitudeSign);
      geographic(s);
    } else if (c.is("LONGITUDE")) {
      // Card value: number, the station's longitude in degrees west (80 E is -80; a hemisphere
      //   letter is refused); default -999 (no place given)
      st.longitude = west(card_place_at(d, c, 1, kWestSign));
      geographic(s);
    } else if (is_any(c, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
      st.wind_factor = card_real_at(d, c, 1);
    } else if (c.is("ANEMOMETER_HEIGHT")) {
      st.anemometer_height = card_read_real_units(d, c, "m", "m");
    } else if (is_any(c, {"TIME_SMOOTH_ITER", "SMOOTHING_ITERATIONS"})) {
      st.smooth_iter = card_int_at(d, c, 1);
    } else if (is_any(c, {"TIME_SMOOTH_WIDTH", "SMOOTHING_WIDTH"})) {
      // Card default: 0
      const int w = card_int_at(d, c, 1);
      st.smooth_width = w % 2 == 0 ? w + 1 : w;
    } else if (c.is("POWER_PARAMETER")) {
      st.power = std::clamp(card_real_at(d, c, 1), 1.0, 5.0);
    } else if (!projection_card(s, d, c, cf)) {
      b.not_taken(c);
    }
  }
}

}  // namespace

void met_default(MetSettings& s) {
  s = MetSettings{};
  proj_record_default(s.met_proj);
}

bool met_cards(MetSettings& s, Diag& d, const Card& c, ControlFile& cf) {
  if (c.is("WIND_OUT_TIMES_LIST")) {
    const int id = card_int_at(d, c, 1);
    if (id < 0 || id > 4)
      card_invalid(d, c, "  The time list must be 1 to 4 (0 for none): " + c.value(1));
    s.wind_out_times_list = id;
  } else if (common_card(s, d, c, false)) {
  } else if (c.is("WIND_INPUT_CURVE")) {
    const DatasetRef r = card_read_dataset(d, c, "", file_directory(cf.path()));
    s.wind_file = r.file;
    s.wind_path = r.path;
    s.wind_curve_on = true;
  } else if (c.is("WIND_SPEED_CURVE")) {
    curve_file(d, c, s.wind_file, s.wind_file, s.wind_path);
    s.wind_curve_on = true;
  } else if (c.is("WIND_DIRECTION_CURVE")) {
    curve_file(d, c, s.wind_path, s.wind_file, s.wind_path);
    s.wind_curve_on = true;
  } else if (c.is("WIND_CURVE_BEGIN")) {
    wind_curve_block(s, d, c, cf);
  } else if (is_any(c, {"ATM_PRESSURE_INPUT_CURVE", "ATM_PRESSURE_CURVE", "PRESSURE_INPUT_CURVE",
                        "PRESSURE_CURVE"})) {
    const DatasetRef r = card_read_dataset(d, c, "", file_directory(cf.path()));
    s.pressure_file = r.file;
    s.pressure_path = r.path;
    s.pressure_curve_on = true;
  } else if (c.is("OCEANWEATHER_WIND_FILE")) {
    s.wind_file = card_read_text(d, c);
    s.wind_file_on = true;
    s.wind_file_format = 0;
  } else if (is_any(c, {"OCEANWEATHER_PRES_FILE", "OCEANWEATHER_PRESSURE_FILE"})) {
    s.pressure_file = card_read_text(d, c);
    s.pressure_file_on = true;
    s.wind_file_format = 0;
  } else if (c.is("OCEANWEATHER_XY_FILE")) {
    s.wind_grid_file = card_read_text(d, c);
    s.wind_grid_file_on = true;
    s.wind_file_format = 0;
  } else if (c.is("OCEANWEATHER_BEGIN")) {
    oceanweather_block(s, d, c, cf);
  } else if (c.is("WIND_FLEET_FILE")) {
    s.wind_file = card_read_text(d, c);
    s.wind_file_on = true;
    s.pressure_file_on = false;
    s.wind_file_format = 3;
  } else if (is_any(c, {"WIND_PRESSURE_SINGLE_FILE", "WIND_PRESSURE_FLEET_FILE",
                        "WIND_AND_PRESSURE_FILE"})) {
    s.wind_file = card_read_text(d, c);
    s.wind_file_on = s.pressure_file_on = true;
    s.wind_file_format = 6;
  } else if (c.is("STRESS_PRESSURE_SINGLE_FILE")) {
    s.wind_file = card_read_text(d, c);
    s.wind_file_on = s.pressure_file_on = true;
    s.wind_file_format = 7;
  } else if (is_any(c, {"WIND_PRESSURE_XY_FILE", "WIND_PRES_XY_FILE",
                        "WIND_PRESSURE_COORDINATES_FILE"})) {
    s.wind_grid_file = card_read_text(d, c);
    s.wind_grid_file_on = true;
  } else if (is_any(c, {"WIND_PRESSURE_GRID_PARAM", "WIND_GRID_PARAMETERS",
                        "STRESS_PRESSURE_GRID_PARAMETERS"})) {
    // Card value: nI and nJ (integers), then y of the first row, x of the first column, the y
    //   spacing and the x spacing; default none
    grid_parameters(s, d, c);
  } else if (is_any(c, {"WIND_PRESSURE_TIME_INCREMENT", "WIND_TIME_INCREMENT",
                        "STRESS_PRESSURE_TIME_INCREMENT"})) {
    s.wind_time_increment = card_read_real_units(d, c, "sec", "hrs");
  } else if (is_any(c, {"WIND_PRESSURE_SINGLE_BEGIN", "WIND_PRESSURE_BEGIN"})) {
    wind_pressure_block(s, d, c, cf);
  } else if (is_any(c, {"MET_STATION_BEGIN", "METEOROLOGICAL_STATION_BEGIN", "MET_STA_BEGIN"})) {
    station_block(s, d, c, cf);
  } else if (c.is("OUTPUT_WIND_PRESSURE_GRID")) {
    card_read_onoff(d, c, s.wind_grid_output_on);
  } else if (c.is("OUTPUT_WIND_PRESSURE_GRID_FILE")) {
    s.wind_grid_output_file = card_read_text(d, c);
    s.wind_grid_output_on = true;
  } else if (is_any(c, {"WIND_SPATIAL_SMOOTHING_ITERATIONS", "WIND_SPATIAL_SMOOTH_ITER"})) {
    s.wind_smoothing_iterations = smoothing_iterations(d, c);
  } else if (is_any(c, {"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS",
                        "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS", "ATM_PRES_SPATIAL_SMOOTH_ITER"})) {
    s.pressure_smoothing_iterations = smoothing_iterations(d, c);
  } else if (is_any(c, {"RAIN_EVAP_INPUT_CURVE", "PRECIP_EVAP_INPUT_CURVE", "RAIN_EVAP_CURVE",
                        "PRECIP_EVAP_CURVE"})) {
    s.precip_evap_curve_file = card_read_text(d, c);
    s.precip_evap_on = true;
  } else if (is_any(c, {"RAIN_INPUT_CURVE", "PRECIPITATION_INPUT_CURVE", "RAIN_CURVE",
                        "PRECIPITATION_CURVE"})) {
    s.precip_curve_file = card_read_text(d, c);
    s.precip_evap_on = true;
  } else if (is_any(c, {"EVAP_INPUT_CURVE", "EVAPORATION_INPUT_CURVE", "EVAP_CURVE",
                        "EVAPORATION_CURVE"})) {
    s.evap_curve_file = card_read_text(d, c);
    s.precip_evap_on = true;
  } else if (is_any(c, {"RAIN_VALUE", "RAIN", "RAIN_CONSTANT", "PRECIPITATION_CONSTANT",
                        "PRECIPITATION_VALUE"})) {
    s.precipitation_value = card_read_real_units(d, c, "m/hr", "m/hr");
    s.precip_evap_on = true;
  } else if (is_any(c, {"EVAPORATION_VALUE", "EVAPORATION", "EVAPORATION_CONSTANT"})) {
    s.evaporation_constant = card_read_real_units(d, c, "m/hr", "m/hr");
    s.precip_evap_on = true;
  } else {
    return false;
  }
  // Curve files of precipitation and evaporation are kept for the summary; the flow takes the
  // two constant rates, so a run given only a curve must not believe the curve acts.
  if (is_any(c, {"RAIN_EVAP_INPUT_CURVE", "PRECIP_EVAP_INPUT_CURVE", "RAIN_EVAP_CURVE",
                 "PRECIP_EVAP_CURVE", "RAIN_INPUT_CURVE", "PRECIPITATION_INPUT_CURVE", "RAIN_CURVE",
                 "PRECIPITATION_CURVE", "EVAP_INPUT_CURVE", "EVAPORATION_INPUT_CURVE", "EVAP_CURVE",
                 "EVAPORATION_CURVE"})) {
    diag_warning(d, {"Precipitation and evaporation curves are not read: " + c.value(1),
                     "  Card " + c.name + " at line " + std::to_string(c.line_no) + " of " + c.file,
                     "  The constant rates of RAIN_VALUE and EVAPORATION_VALUE are applied"});
  }
  return true;
}

}  // namespace kav
