// The BOUNDARY_BEGIN block and its sub-blocks: flux, water level, velocity, tidal and harmonic
// constituents, tidal station, parent simulation and tidal database.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/boundary_cards_internal.h"
#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "core/units.h"
#include "tides/tides.h"

namespace kav {

using namespace bnd_detail;

namespace {

// Everything one BOUNDARY_BEGIN block says, gathered before its record is made.
struct BlockDesc {
  int idnum = -999;
  int idtype = -999;
  std::string bidfile, bidpath;
  std::string series_card;  // where the block names its series, for the messages about it
  int boundary_type = -999;
  bool flux_given = false, wse_given = false, vel_given = false;
  bool parent_given = false, tdb_given = false;
  // flux
  int fluxtype = 2;
  std::string q_datfile, q_datpath;
  double fluxconst = 0.0;
  int fluxunits = 0;
  std::optional<double> qangle_card;
  double conveyance = 0.667;
  int q_iorder = 1;
  int q_tsmooth_iter = 0, q_tsmooth_width = 0;
  // water level
  bool tidal = true;
  std::string wse_datfile, wse_datpath;
  std::string wse_outfile;
  double wseconst = 0.0, wseoffset = 0.0;
  double wsegradx_card = 0.0, wsegrady_card = 0.0;
  int interp_method = 1;
  int wse_iorder = 2;
  int wse_tsmooth_iter = 0, wse_tsmooth_width = 0;
  int wse_ssmooth_iter = 0, wse_ssmooth_width = 0;
  bool wse_out = false;
  bool wsecorr_on = true;
  // velocity
  std::string vel_datfile, vel_datpath;
  std::string vel_outfile;
  int vel_iorder = 1;
  int vel_tsmooth_iter = 0, vel_tsmooth_width = 0;
  int vel_ssmooth_iter = 0, vel_ssmooth_width = 0;
  bool vel_out = false;
  // constituents
  int nconst = 0;
  std::vector<std::string> conname;  // tidal and station constituents only
  std::vector<double> amp, phase, speed;
  std::optional<double> wangle_card;
  std::string station;
  // parent
  std::string ctlfile, gridfile;
  std::string wse_solfile, wse_solpath, vel_solfile, vel_solpath;
  ProjRecord parproj;
  double start_jday = -999.0, start_hours = -999.0;
  int start_kind = parent_start_none;
  // tidal database
  std::string dbname, dbpath;
  ProjRecord dbproj;
  std::vector<std::string> conreq;
  int tdb_ssmooth_iter = -999, tdb_ssmooth_width = -999;
};

int odd_up(int w) {
  return w % 2 != 0 ? w + 1 : w;
}

bool ends_in_separator(const std::string& s) {
  return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

// A path that names a directory ends in a separator; a blank one stays blank.
std::string as_directory(const std::string& s) {
  return s.empty() || ends_in_separator(s) ? s : s + "/";
}

// Card value: integer: passes of the smoothing along the boundary's cells; default 0
const char* const kSpaceIter[] = {
    "SPACE_SMOOTH_ITER",    "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS",
    "SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS",       "SMOOTHING_ITER"};
// Card value: integer: cells in the smoothing window along the boundary; default 0
const char* const kSpaceWidth[] = {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH",
                                   "SMOOTHING_WIDTH", "SMOOTH_WIDTH"};

template <size_t N>
bool in_list(const Card& c, const char* const (&names)[N]) {
  return std::find(std::begin(names), std::end(names), c.name) != std::end(names);
}

// ---- Flux, water-level and velocity blocks ----

// The time and space smoothing cards of the water-level and velocity blocks, read into the four
// settings given; false when the card is none of them.
bool smoothing_card(Diag& d, const Card& c, int& tsmooth_iter, int& tsmooth_width,
                    int& ssmooth_iter, int& ssmooth_width) {
  if (c.is("TIME_SMOOTH_ITER")) {
    // Card default: 0
    tsmooth_iter = std::clamp(card_int_at(d, c, 1), 0, 10);
  } else if (c.is("TIME_SMOOTH_WIDTH")) {
    // Card default: 0
    tsmooth_width = std::clamp(card_int_at(d, c, 1), 0, 9);
  } else if (in_list(c, kSpaceIter)) {
    ssmooth_iter = card_int_at(d, c, 1);
  } else if (in_list(c, kSpaceWidth)) {
    ssmooth_width = odd_up(card_int_at(d, c, 1));
  } else {
    return false;
  }
  return true;
}

// The code of the flux units; `from` is the card that named them (none: the default per cell).
namespace {

// The words of each flux unit, by its code: per cell or per boundary, in cubic metres or feet.
struct FluxUnitWords {
  int code;
  const char* meaning;
  std::vector<const char*> words;
};

const std::vector<FluxUnitWords>& flux_unit_words() {
  static const std::vector<FluxUnitWords> units = {
      {0, "cubic metres per second, each cell",
       {"CUBIC_METERS_PER_SECOND_PER_CELL", "m^3/s/cell", "m^3/sec/cell"}},
      {1, "cubic metres per second, the whole boundary",
       {"CUBIC_METERS_PER_SECOND_PER_BOUNDARY", "m^3/s", "m^3/s/boundary", "m^3/sec",
        "m^3/sec/boundary"}},
      {2, "cubic feet per second, the whole boundary",
       {"CUBIC_FEET_PER_SECOND_PER_BOUNDARY", "ft^3/s", "ft^3/sec", "ft^3/s/boundary",
        "ft^3/sec/boundary"}},
      {3, "cubic feet per second, each cell",
       {"CUBIC_FEET_PER_SECOND_PER_CELL", "ft^3/s/cell", "ft^3/sec/cell"}}};
  return units;
}

}  // namespace

int flux_units_code(Diag& d, const std::string& w, const Card* from) {
  if (w.starts_with("!") || w.starts_with("#")) return 0;
  for (const FluxUnitWords& u : flux_unit_words())
    for (const char* word : u.words)
      if (w == word) return u.code;
  // Every word the card takes, by what it means.
  Lines l = {"Unrecognized Flux Units", " Optional units are:"};
  for (const FluxUnitWords& u : flux_unit_words()) {
    std::string words;
    for (const char* word : u.words) words += std::string(words.empty() ? "" : ", ") + word;
    l.push_back("  " + words + " (" + u.meaning + ")");
  }
  l.push_back("  Units given: " + w);
  if (from) {
    l.push_back("  " + rtrim(from->line));
    if (!from->file.empty())
      l.push_back("  Line " + std::to_string(from->line_no) + " of " + from->file);
  }
  diag_error(d, l);
}

void bound_flux_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf,
                      const BoundCardFiles& files) {
  BlockLines lines(d, cf, begin);
  b.boundary_type = 0;
  std::string units = "m^3/s/cell";
  std::optional<Card> units_card;
  for (;;) {
    const Card c = lines.next();
    if (is_any(c, {"RATING_CURVE", "STAGE_FLOW_CURVE", "STAGE_FLUX_CURVE"})) {
      const DatasetRef r = card_read_dataset(d, c, files.default_dataset, files.flow_path);
      b.series_card = card_where(c);
      b.q_datfile = r.file;
      b.q_datpath = r.path;
      b.fluxtype = 3;
      b.boundary_type = 1;
    } else if (is_any(c, {"FLUX_CONSTANT", "FLUX_VALUE", "VALUE"})) {
      // Card value of FLUX_CONSTANT: number, the flow into the grid, and an optional unit word of FLUX_UNITS:
      //   without a word m^3/s per cell of the string (FLUX_CONSTANT 10.0 on a string of 5
      //   cells brings 50 m^3/s); with m^3/s (or another word for the whole boundary) the
      //   whole boundary's flow (FLUX_CONSTANT 50.0 m^3/s); default 0
      // The word after the number is read below as a flux unit word.
      if (c.nvalues() < 1) card_invalid(d, c, "  Missing Card Value");
      if (!parse_real(c.value(1), b.fluxconst))
        card_invalid(d, c, "  Invalid Card Value: " + c.value(1));
      if (!(std::fabs(b.fluxconst) <= kMaxBoundaryFlow))
        card_invalid(d, c, "  A flow lies between -1e7 and 1e7: " + c.value(1));
      // The word after the number, a comment mark included, names the units.
      const std::string w = raw_item(c.line, 2);
      if (!w.empty()) {
        units = w.substr(0, 40);
        units_card = c;
      }
      b.fluxtype = 1;
      b.boundary_type = 1;
    } else if (is_any(c, {"FLUX_CURVE", "FLUX_DATA", "FLUX_TIMESERIES", "CURVE"})) {
      const DatasetRef r = card_read_dataset(d, c, files.default_dataset, files.flow_path);
      b.series_card = card_where(c);
      b.q_datfile = r.file;
      b.q_datpath = r.path;
      b.fluxtype = 2;
      b.boundary_type = 1;
    } else if (is_any(c, {"FLUX_UNITS", "UNITS"})) {
      // Card value of FLUX_UNITS: a unit word for the block's flows. Per cell of the string (each cell takes
      //   the value, the boundary the value times its cells): m^3/s/cell, m^3/sec/cell,
      //   CUBIC_METERS_PER_SECOND_PER_CELL, ft^3/s/cell, ft^3/sec/cell,
      //   CUBIC_FEET_PER_SECOND_PER_CELL. For the whole boundary (shared over its cells by
      //   conveyance): m^3/s, m^3/sec, m^3/s/boundary, m^3/sec/boundary,
      //   CUBIC_METERS_PER_SECOND_PER_BOUNDARY, ft^3/s, ft^3/sec, ft^3/s/boundary,
      //   ft^3/sec/boundary, CUBIC_FEET_PER_SECOND_PER_BOUNDARY. Any other word stops the run,
      //   its message listing these words; default m^3/s/cell: a flow without a unit word is
      //   per cell
      // A units card without its word would leave the flux per cell: five times the inflow on a
      // string of five cells.
      const std::string w = raw_item(c.line, 1);
      if (w.empty() || w.starts_with("!") || w.starts_with("#"))
        card_invalid(d, c, "  Missing Card Value: the flux units");
      units = w.substr(0, 40);
      units_card = c;
    } else if (is_any(c, {"INFLOW_DIRECTION", "INFLOW_ANGLE", "ANGLE", "DIRECTION",
                          "POSITIVE_FLOW_DIRECTION"})) {
      // Card value of INFLOW_DIRECTION: number, degrees: the direction the inflow goes to, clockwise from north
      //   (90 flows east), in the frame of the grid's projection, whatever GRID_ANGLE is;
      //   default across the face of the string's middle cell, into the grid
      b.qangle_card = card_real_at(d, c, 1);
    } else if (is_any(c, {"CONVEYANCE_COEFFICIENT", "CONVEYANCE_COEF", "CONVEYANCE"})) {
      b.conveyance = std::clamp(card_real_at(d, c, 1), 0.5, 1.0);
    } else if (is_any(c, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      b.q_iorder = std::clamp(card_int_at(d, c, 1), 1, 3);
    } else if (c.is("TIME_SMOOTH_ITER")) {
      b.q_tsmooth_iter = std::clamp(card_int_at(d, c, 1), 0, 3);
    } else if (c.is("TIME_SMOOTH_WIDTH")) {
      b.q_tsmooth_width = std::clamp(card_int_at(d, c, 1), 0, 9);
    } else if (is_any(c, {"FLUX_BOUNDARY_END", "FLUX_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
  if (b.boundary_type == 0) {
    Lines l = {"Input flux data must be specified for flux block",
               "  The block " + begin.name +
                   " gives no FLUX_CONSTANT, FLUX_CURVE or RATING_CURVE card"};
    if (!begin.file.empty())
      l.push_back("  Block begins on line " + std::to_string(begin.line_no) + " of " + begin.file);
    diag_error(d, l);
  }
  b.fluxunits = flux_units_code(d, units, units_card ? &*units_card : nullptr);
}

void bound_wse_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf,
                     const BoundCardFiles& files) {
  BlockLines lines(d, cf, begin);
  b.boundary_type = 0;
  for (;;) {
    const Card c = lines.next();
    if (is_any(c, {"WSE_CONSTANT", "WSE_VALUE", "VALUE"})) {
      b.wseconst = card_read_real_units(d, c, "m", "m");
      if (!(std::fabs(b.wseconst) <= kMaxBoundaryLevel))
        card_invalid(d, c, "  A water level lies between -10000 and 10000 m: " + c.value(1));
      b.boundary_type = 3;
      b.tidal = false;
      b.wse_iorder = 0;
    } else if (is_any(c, {"WSE_CURVE", "CURVE"})) {
      const DatasetRef r = card_read_dataset(d, c, files.default_dataset, files.flow_path);
      b.series_card = card_where(c);
      b.wse_datfile = r.file;
      b.wse_datpath = r.path;
      b.boundary_type = 3;
      b.tidal = false;
    } else if (is_any(c, {"WSE_DATA", "WSE_DATASET", "DATASET", "DATA", "CURVES"})) {
      const DatasetRef r = card_read_dataset(d, c, files.default_dataset, files.flow_path);
      b.series_card = card_where(c);
      b.wse_datfile = r.file;
      b.wse_datpath = r.path;
      b.boundary_type = 4;
      b.tidal = false;
    } else if (is_any(c, {"WSE_OUTPUT", "OUT", "OUTPUT"})) {
      card_read_onoff(d, c, b.wse_out);
    } else if (is_any(c, {"WSE_OUTPUT_FILE", "OUTPUT_FILE"})) {
      b.wse_outfile = card_read_text(d, c);
      b.wse_out = true;
    } else if (is_any(c, {"WSE_NEST", "WSE_PARENT", "SIMULATION", "SOLUTION", "WSE_SOLUTION"})) {
      // Card value: no value: the water level comes from the parent simulation of the block's
      //   PARENT_BEGIN block; default none
      b.boundary_type = 7;
      b.tidal = false;
    } else if (c.is("INTERPOLATION_METHOD")) {
      // Card default: linear (any word but CUBIC_SPLINE or CS)
      const std::string w = c.value(1);
      b.interp_method = (w == "CUBIC_SPLINE" || w == "CS") ? 2 : 1;
    } else if (c.is("TIME_INTERP_ORDER")) {
      b.wse_iorder = std::clamp(card_int_at(d, c, 1), 1, 3);
      b.interp_method = 1;
    } else if (smoothing_card(d, c, b.wse_tsmooth_iter, b.wse_tsmooth_width, b.wse_ssmooth_iter,
                              b.wse_ssmooth_width)) {
      // Read into the block's smoothing settings.
    } else if (is_any(c, {"WSE_OFFSET", "OFFSET_WSE", "OFFSET"})) {
      b.wseoffset = card_read_real_units(d, c, "m", "m");
    } else if (is_any(c, {"WSE_ADJUSTMENT", "ADJUSTMENT", "WIND_WAVE_CORRECTION",
                          "WIND_WAVE_ADJUSTMENT", "CORRECTION"})) {
      card_read_onoff(d, c, b.wsecorr_on);
    } else if (c.is("WSE_GRADIENTS")) {
      // Card value: two numbers, the water level's gradient along x, then along y; default 0 and 0
      if (b.boundary_type == 4)
        diag_error(d, {"Cannot specify wse gradients for ", "   nested boundary conditions"});
      b.wsegradx_card = card_real_at(d, c, 1);
      b.wsegrady_card = card_real_at(d, c, 2);
    } else if (c.is("WSE_CONSTITUENTS")) {
      // Card value: TIDAL_CONSTITUENTS (or TIDAL), HARMONIC_CONSTITUENTS (or HARMONIC) or
      //   TIDAL_DATABASE: the constituents follow in a block of that name; default none: the
      //   block's cards decide (one of WSE_CONSTANT, WSE_CURVE, WSE_DATA, WSE_NEST or
      //   WSE_CONSTITUENTS is required)
      const std::string w = c.value(1);
      if (w == "TIDAL_CONSTITUENTS" || w == "TIDAL") {
        b.boundary_type = 2;
        b.tidal = true;
      } else if (w == "HARMONIC_CONSTITUENTS" || w == "HARMONIC") {
        b.boundary_type = 2;
        b.tidal = false;
      } else if (w == "TIDAL_DATABASE") {
        b.boundary_type = 9;
      } else {
        diag_error(d, {"Invalid value for card WSE_CONSTITUENTS",
                       "  Valid options are:", "    TIDAL_CONSTITUENTS",
                       "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE"});
      }
    } else if (is_any(c, {"WSE_BOUNDARY_END", "WSE_END", "WSE_FORCING_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
}

void bound_vel_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf,
                     const BoundCardFiles& files) {
  BlockLines lines(d, cf, begin);
  b.boundary_type = 0;
  for (;;) {
    const Card c = lines.next();
    if (is_any(c, {"VEL_DATA", "VEL_DATASET", "DATASET", "DATA", "CURVES"})) {
      const DatasetRef r = card_read_dataset(d, c, files.default_dataset, files.flow_path);
      b.vel_datfile = r.file;
      b.vel_datpath = r.path;
      b.boundary_type = 5;
    } else if (is_any(c, {"VEL_NEST", "VEL_PARENT", "SIMULATION", "SOLUTION", "VEL_SOLUTION"})) {
      // Card value: no value: the current comes from the parent simulation of the block's
      //   PARENT_BEGIN block; default none
      b.boundary_type = 8;
    } else if (is_any(c, {"VEL_OUTPUT", "OUT", "OUTPUT"})) {
      card_read_onoff(d, c, b.vel_out);
    } else if (is_any(c, {"VEL_OUTPUT_FILE", "OUTPUT_FILE"})) {
      b.vel_outfile = card_read_text(d, c);
      b.vel_out = true;
    } else if (is_any(c, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      b.vel_iorder = std::clamp(card_int_at(d, c, 1), 1, 3);
    } else if (smoothing_card(d, c, b.vel_tsmooth_iter, b.vel_tsmooth_width, b.vel_ssmooth_iter,
                              b.vel_ssmooth_width)) {
      // Read into the block's smoothing settings.
    } else if (c.is("VEL_CONSTITUENTS")) {
      // Card value: TIDAL_DATABASE (the only word taken): the constituents follow in a
      //   TIDAL_DATABASE_BEGIN block; default none: the block's cards decide (VEL_DATA, VEL_NEST
      //   or VEL_CONSTITUENTS)
      if (c.value(1) != "TIDAL_DATABASE")
        diag_error(d, {"Invalid value for card VEL_CONSTITUENTS",
                       "  Only valid options is:", "    TIDAL_DATABASE"});
      b.boundary_type = 9;
    } else if (is_any(c, {"VEL_BOUNDARY_END", "VEL_END", "VEL_FORCING_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
}

// ---- Constituent blocks ----

void set_constituents(BlockDesc& b, std::vector<std::string> names, std::vector<double> amp,
                      std::vector<double> phase, std::vector<double> speed) {
  b.nconst = static_cast<int>(amp.size());
  b.conname = std::move(names);
  b.amp = std::move(amp);
  b.phase = std::move(phase);
  b.speed = std::move(speed);
}

// An amplitude is a finite size of at least 0; a constituent's speed a finite frequency above 0
// whose period is at least a minute (in the block's speed unit per hour).
void check_constituent(Diag& d, const Card& c, double amp, const double* speed,
                       double speed_scale) {
  if (!std::isfinite(amp) || amp < 0.0)
    card_invalid(d, c, "  Invalid amplitude: " + c.value(2) + " (it must be 0 or more)");
  if (speed && (!std::isfinite(*speed) || *speed <= 0.0 ||
                !(*speed * speed_scale <= 2.0 * std::numbers::pi * 60.0)))
    card_invalid(d, c,
                 "  Invalid speed: " + c.value(1) + " (it must be above 0, a period of a minute "
                 "or more)");
}

// A number of a card line and the scale to the wanted unit of the unit word after it, when one
// follows (none without a word: the block's unit then holds).
struct ValueInUnit {
  double value = 0.0;
  std::optional<double> scale;
};

// The number at item `at` of the card and the unit word after it, if any; `at` moves past them.
// A word of no unit, or of a unit of another kind, stops the run naming the card and the word.
ValueInUnit value_in_unit(Diag& d, const Card& c, int& at, std::string_view wanted) {
  if (c.nvalues() < at) card_invalid(d, c, "  Missing Card Value");
  ValueInUnit r;
  if (!parse_real(c.value(at), r.value)) card_invalid(d, c, "  Invalid Card Value: " + c.value(at));
  ++at;
  const std::string w = c.value(at);
  double number = 0.0;
  if (!w.empty() && !w.starts_with('!') && !w.starts_with('#') && !parse_real(w, number)) {
    r.scale = card_unit_coef(d, c, w, wanted).scale;
    ++at;
  }
  return r;
}

[[noreturn]] void empty_constituent_block(Diag& d, const Card& begin) {
  card_invalid(d, begin, "  The block gives no constituent");
}

void bound_tidal_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf) {
  BlockLines lines(d, cf, begin);
  b.boundary_type = 2;
  std::string amp_unit = "m", phase_unit = "deg";
  std::vector<int> list;
  std::vector<ValueInUnit> amps, phases;
  for (;;) {
    const Card c = lines.next();
    if (c.is("AMPLITUDE_UNITS")) {
      amp_unit = card_read_text(d, c).substr(0, 6);
      card_unit_coef(d, c, amp_unit, "m");
    } else if (c.is("PHASE_UNITS")) {
      phase_unit = card_read_text(d, c).substr(0, 6);
      card_unit_coef(d, c, phase_unit, "rad");
    } else if (is_any(c, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      // Card value: number, degrees: the direction the tide comes from, clockwise from north
      //   (270: from the west), in the frame of the grid's projection; each cell of the string
      //   takes the phase lag of a long wave from there at the string's mean depth, relative
      //   to its middle cell; default none: every cell in phase
      b.wangle_card = card_real_at(d, c, 1);
    } else if (c.is("CONSTITUENT")) {
      // Card value: a constituent's name, its amplitude and its phase (in AMPLITUDE_UNITS and
      //   PHASE_UNITS); the phase is the Greenwich phase lag (epoch) of the published harmonic
      //   constants, for times in UTC: the level is the sum of f A cos(speed t + (V0+u) -
      //   phase), t in hours from 1 January 00:00 of the start year, f and V0+u the nodal
      //   factor and equilibrium argument of that 1 January, which the run summary prints (see
      //   TIDAL_CORRECTIONS); in a HARMONIC block, as HARMONIC. A unit word may follow the
      //   amplitude or the phase (CONSTITUENT M2 0.8 m 0.698 rad): that value is then in the
      //   word's unit, whatever the block's units; default none: at least one is required
      const std::string name = card_read_text(d, c).substr(0, 6);
      const int k = tide_index(name);
      if (k == 0) card_invalid(d, c, "  Unknown tidal constituent: \"" + name + "\"");
      int at = 2;
      const ValueInUnit amp = value_in_unit(d, c, at, "m");
      const ValueInUnit phase = value_in_unit(d, c, at, "rad");
      check_constituent(d, c, amp.value, nullptr, 1.0);
      const auto it = std::find(list.begin(), list.end(), k);
      if (it != list.end()) {
        diag_warning(d, {"Tidal constituent " + name + " given twice", where(c),
                         "  The later line replaces the earlier values"});
        amps[static_cast<size_t>(it - list.begin())] = amp;
        phases[static_cast<size_t>(it - list.begin())] = phase;
        continue;
      }
      list.push_back(k);
      amps.push_back(amp);
      phases.push_back(phase);
    } else if (is_any(c, {"TIDAL_CONSTITUENTS_END", "TIDAL_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
  if (list.empty()) empty_constituent_block(d, begin);
  const double a = unitconv_coef(d, amp_unit, "m").scale;
  const double p = unitconv_coef(d, phase_unit, "rad").scale;
  std::vector<std::string> names;
  std::vector<double> amps_si, phases_si, speeds;
  for (size_t i = 0; i < list.size(); ++i) {
    const TideConstituent& tc = tide_constituent(list[i]);
    names.emplace_back(tc.name);
    amps_si.push_back(amps[i].value * amps[i].scale.value_or(a));
    phases_si.push_back(phases[i].value * phases[i].scale.value_or(p));
    speeds.push_back(tc.speed * kDegToRad);
  }
  set_constituents(b, std::move(names), std::move(amps_si), std::move(phases_si),
                   std::move(speeds));
}

void bound_harmonic_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf) {
  BlockLines lines(d, cf, begin);
  b.boundary_type = 2;
  std::string amp_unit = "m", phase_unit = "deg", speed_unit = "deg";
  std::vector<double> amps, phases, speeds;
  std::vector<Card> lines_of;
  for (;;) {
    const Card c = lines.next();
    if (c.is("AMPLITUDE_UNITS")) {
      amp_unit = card_read_text(d, c).substr(0, 6);
      card_unit_coef(d, c, amp_unit, "m");
    } else if (c.is("PHASE_UNITS")) {
      phase_unit = card_read_text(d, c).substr(0, 6);
      card_unit_coef(d, c, phase_unit, "rad");
    } else if (c.is("SPEED_UNITS")) {
      speed_unit = card_read_text(d, c).substr(0, 6);
      card_unit_coef(d, c, speed_unit, "rad");
    } else if (is_any(c, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      b.wangle_card = card_real_at(d, c, 1);
    } else if (is_any(c, {"HARMONIC", "CONSTITUENT"})) {
      // Card value: three numbers, a harmonic's speed, amplitude and phase (in SPEED_UNITS,
      //   AMPLITUDE_UNITS and PHASE_UNITS); default none: at least one is required
      speeds.push_back(card_real_at(d, c, 1));
      amps.push_back(card_real_at(d, c, 2));
      phases.push_back(card_real_at(d, c, 3));
      lines_of.push_back(c);
    } else if (is_any(c, {"HARMONIC_CONSTITUENTS_END", "HARMONIC_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
  const double a = unitconv_coef(d, amp_unit, "m").scale;
  const double p = unitconv_coef(d, phase_unit, "rad").scale;
  const double s = unitconv_coef(d, speed_unit, "rad").scale;
  if (amps.empty()) empty_constituent_block(d, begin);
  for (size_t i = 0; i < amps.size(); ++i)
    check_constituent(d, lines_of[i], amps[i], &speeds[i], s);
  for (size_t i = 0; i < amps.size(); ++i) {
    amps[i] *= a;
    phases[i] *= p;
    speeds[i] *= s;
  }
  set_constituents(b, {}, std::move(amps), std::move(phases), std::move(speeds));
}

// ---- Tidal station, parent simulation and tidal database blocks ----

struct StationLine {
  std::string name;
  int id = 0;
  double lat = 0.0, lon = 0.0;
};

// The first five items of a station line; false when they cannot be read.
bool station_head(const std::vector<std::string>& v, StationLine& s) {
  int unused = 0;
  if (v.size() < 5 || !parse_int(v[0], unused) || !parse_int(v[2], s.id) ||
      !parse_real(v[3], s.lat) || !parse_real(v[4], s.lon))
    return false;
  s.name = v[1];
  return true;
}

// The station nearest to LONGITUDE and LATITUDE is found by the numbers as they stand.
constexpr std::string_view kDatabaseSign =
    "signed as the station database gives its stations' longitudes and latitudes (the station "
    "nearest to the two numbers as they stand is chosen)";

void bound_station_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf,
                         const BoundCardFiles& files) {
  BlockLines lines(d, cf, begin);
  b.boundary_type = 2;
  b.station.clear();
  b.nconst = 0;
  std::vector<std::string> names;
  int id = 0;
  double lon = -999.0, lat = -999.0;
  std::string dbname = "station_database.txt", dbpath;
  for (;;) {
    const Card c = lines.next();
    if (is_any(c, {"DATABASE_NAME", "STATION_DATABASE", "DATABASE_FILE", "DATABASE"})) {
      dbname = card_read_text(d, c);
    } else if (c.is("DATABASE_PATH")) {
      // Card default: the folder the run stands in, then the control file's
      dbpath = as_directory(card_read_text(d, c));
    } else if (is_any(c, {"STATION_NAME", "NAME"})) {
      b.station = card_read_text(d, c).substr(0, 100);
    } else if (is_any(c, {"STATION_ID", "ID", "ID_NUMBER"})) {
      id = card_int_at(d, c, 1);
    } else if (c.is("LONGITUDE")) {
      // Card value: number, signed as the station database's longitudes (a hemisphere letter is
      //   refused); default none (the station is chosen by name or ID)
      lon = card_place_at(d, c, 1, kDatabaseSign);
    } else if (c.is("LATITUDE")) {
      // Card value: number, signed as the station database's latitudes (a hemisphere letter is
      //   refused); default none (the station is chosen by name or ID)
      lat = card_place_at(d, c, 1, kDatabaseSign);
    } else if (c.is("CONSTITUENTS")) {
      // Card value: the number of constituents, then their names, on this line and the lines after
      //   it (CONSTITUENTS 4 M2 S2 K1 O1); default every constituent the station gives an
      //   amplitude of 0.001 or more
      names = constituent_names(d, c, lines);
    } else if (is_any(c, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      b.wangle_card = card_real_at(d, c, 1);
    } else if (is_any(c, {"TIDAL_STATION_END", "STATION_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }

  std::string file = dbpath + dbname;
  if (!file_exists(file) && !file.starts_with("/") && file_exists(files.flow_path + file))
    file = files.flow_path + file;
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open station database: " + file});
  std::string line;
  for (int i = 0; i < 3; ++i) read_line(in, line);
  const bool by_position = std::abs(lon + 999.0) > 0.001 && std::abs(lat + 999.0) > 0.001;
  const std::string wanted = lowercase(rtrim(b.station));
  std::string chosen;
  double best = 1.0e6;
  while (read_line(in, line)) {
    StationLine s;
    if (!station_head(split_values(line), s)) break;
    if (id > 0) {
      if (s.id == id) {
        chosen = line;
        break;
      }
    } else if (!wanted.empty()) {
      if (lowercase(rtrim(s.name)) == wanted) {
        chosen = line;
        break;
      }
    } else if (by_position) {
      const double dist = std::hypot(lon - s.lon, lat - s.lat);
      if (dist < best) {
        best = dist;
        chosen = line;
      }
    } else {
      break;
    }
  }
  const std::vector<std::string> v = split_values(chosen);
  StationLine s;
  std::vector<double> st_phase(tide_ncons + 1), st_amp(tide_ncons + 1);
  bool ok = !chosen.empty() && v.size() >= 5 + 2 * tide_ncons && station_head(v, s);
  for (int k = 1; ok && k <= tide_ncons; ++k) {
    const auto j = static_cast<size_t>(5 + 2 * (k - 1));
    ok = parse_real(v[j], st_phase[static_cast<size_t>(k)]) &&
         parse_real(v[j + 1], st_amp[static_cast<size_t>(k)]);
  }
  if (!ok) diag_error(d, {"Problem reading Station Constituents"});
  b.station = s.name.substr(0, 100);

  if (names.empty()) {
    for (int k = 1; k <= tide_ncons; ++k)
      if (st_amp[static_cast<size_t>(k)] >= 0.001) names.emplace_back(tide_constituent(k).name);
  }
  std::vector<double> amps, phases, speeds;
  for (const std::string& name : names) {
    const int k = tide_index(name);
    if (k == 0) {
      diag_warning(d, {"Tidal constituent " + name + " is not in the constituent table",
                       "  Station: " + b.station, "  It is given zero amplitude"});
      amps.push_back(0.0);
      phases.push_back(0.0);
      speeds.push_back(0.0);
      continue;
    }
    amps.push_back(st_amp[static_cast<size_t>(k)]);
    phases.push_back(st_phase[static_cast<size_t>(k)] * kDegToRad);
    speeds.push_back(tide_constituent(k).speed * kDegToRad);
  }
  set_constituents(b, std::move(names), std::move(amps), std::move(phases), std::move(speeds));
}

void bound_parent_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf) {
  BlockLines lines(d, cf, begin);
  std::string params_file, ctl_dir;
  for (;;) {
    const Card c = lines.next();
    if (is_any(c, {"CONTROL_FILE", "PARENT_CONTROL_FILE", "PARENT_CTL_FILE", "CTL_FILE"})) {
      b.ctlfile = card_read_text(d, c);
      ctl_dir = split_file_path(b.ctlfile).directory;
    } else if (is_any(c, {"GRID_FILE", "PARENT_GRID_FILE"})) {
      // Card default: the parent control file's grid file
      b.gridfile = card_read_text(d, c);
    } else if (is_any(c, {"PARAMS_FILE", "PARAMETERS_FILE", "PARENT_PARAMETERS_FILE"})) {
      // Card default: none (the parent's datasets name their own files)
      params_file = card_read_text(d, c);
    } else if (is_any(c, {"SOL_FILE", "SOLUTION_FILE"})) {
      // Card default: the parent control file's result files
      b.wse_solfile = card_read_text(d, c);
      b.vel_solfile = b.wse_solfile;
    } else if (is_any(c, {"WSE_FILE", "PARENT_WSE_FILE", "WSE_OUT_FILE", "WSE_SOL_FILE"})) {
      // Card default: the parent's water-level results named by SOL_FILE or its control file
      b.wse_solfile = card_read_text(d, c);
    } else if (is_any(c, {"VEL_FILE", "PARENT_VEL_FILE", "VEL_OUT_FILE", "VEL_SOL_FILE"})) {
      // Card default: the parent's current results named by SOL_FILE or its control file
      b.vel_solfile = card_read_text(d, c);
    } else if (is_any(c, {"WSE_SOLUTION", "WSE_DATASET"})) {
      const DatasetRef r = card_read_dataset(d, c, params_file, ctl_dir);
      b.wse_solfile = r.file;
      b.wse_solpath = r.path;
    } else if (is_any(c, {"VEL_SOLUTION", "VEL_DATASET"})) {
      const DatasetRef r = card_read_dataset(d, c, params_file, ctl_dir);
      b.vel_solfile = r.file;
      b.vel_solpath = r.path;
    } else if (is_any(c, {"STARTING_DATE_TIME", "START_DATE_TIME", "PARENT_STARTING_DATE_TIME"})) {
      // Card default: the parent control file's STARTING_DATE_TIME
      const CardDate t = card_read_date(d, c);
      b.start_jday = cal2julian(t.year, t.month, t.day, t.hour, t.minute, t.second);
      b.start_kind = parent_start_date;
    } else if (is_any(c, {"RELATIVE_START_TIME", "REFERENCE_TIME", "PARENT_STARTING_TIME"})) {
      // Card default: the parent control file's STARTING_DATE_TIME
      b.start_hours = card_read_real_units(d, c, "hrs", "hrs");
      b.start_kind = parent_start_relative;
    } else if (is_any(c, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      b.wse_iorder = std::clamp(card_int_at(d, c, 1), 1, 3);
    } else if (is_any(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      proj_horiz_block(b.parproj, d, c, cf);
    } else if (is_any(c, {"PARENT_END", "PARENT_SIMULATION_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
}

void bound_tdb_block(BlockDesc& b, Diag& d, const Card& begin, ControlFile& cf) {
  BlockLines lines(d, cf, begin);
  for (;;) {
    const Card c = lines.next();
    if (c.is("CONSTITUENTS")) {
      // Card value: the number of constituents, then their names, on this line and the lines after
      //   it (CONSTITUENTS 4 M2 S2 K1 O1); default the database's own list of constituents
      b.conreq = constituent_names(d, c, lines);
    } else if (is_any(c, {"TIDAL_DATABASE_NAME", "DATABASE_NAME", "NAME"})) {
      b.dbname = card_read_text(d, c).substr(0, 10);
    } else if (is_any(c, {"TIDAL_DATABASE_PATH", "DATABASE_PATH", "PATH"})) {
      // Card default: none (no folder before the database's file names)
      b.dbpath = as_directory(card_read_text(d, c));
    } else if (is_any(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      proj_horiz_block(b.dbproj, d, c, cf);
    } else if (in_list(c, kSpaceIter)) {
      b.tdb_ssmooth_iter = card_int_at(d, c, 1);
    } else if (in_list(c, kSpaceWidth)) {
      b.tdb_ssmooth_width = odd_up(card_int_at(d, c, 1));
    } else if (is_any(c, {"TIDAL_DATABASE_END", "DATABASE_END", "END"})) {
      break;
    } else if (outside_sub_block(c)) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
}

// ---- Closing the block ----

// The name of a nested boundary's output series: the given one or "Nest_bnd_<kind><id>.tsd", in
// the control file's directory unless a file of that name exists where the run stands.
std::string nest_output_name(const std::string& given, const char* kind, int idnum,
                             const std::string& flow_path) {
  std::string name =
      given.empty() ? std::string("Nest_bnd_") + kind + std::to_string(idnum) + ".tsd" : given;
  if (!file_exists(name) && !name.starts_with("/")) name = flow_path + name;
  return name;
}

// A relative name that does not stand where the run stands is looked for beside the control file.
void beside_control_file(std::string& name, const std::string& flow_path) {
  if (!name.empty() && !name.starts_with("/") && !file_exists(name) &&
      file_exists(flow_path + name))
    name = flow_path + name;
}

int use_parent(Boundaries& bs, Diag& d, BlockDesc& b, const std::string& flow_path) {
  beside_control_file(b.gridfile, flow_path);
  beside_control_file(b.ctlfile, flow_path);
  bound_parent_files(d, b.gridfile, b.ctlfile);
  size_t ip = 0;
  while (ip < bs.nest_parent.size() && bs.nest_parent[ip].gridfile != b.gridfile) ++ip;
  if (ip == bs.nest_parent.size()) bound_add_parent(bs);
  NestParent& p = bs.nest_parent[ip];
  p.ctlfile = b.ctlfile;
  p.gridfile = b.gridfile;
  p.parproj = b.parproj;
  p.start_jday = b.start_jday;
  p.start_hours = b.start_hours;
  p.start_kind = b.start_kind;
  p.wse_solfile = b.wse_solfile;
  p.wse_solpath = b.wse_solpath;
  p.wse_iorder = std::max(p.wse_iorder, b.wse_iorder);
  if (b.boundary_type == 8) {
    p.vel_needed = true;
    p.vel_iorder = std::max(p.vel_iorder, b.vel_iorder);
    p.vel_solfile = b.vel_solfile;
    p.vel_solpath = b.vel_solpath;
  }
  return static_cast<int>(ip) + 1;
}

template <class R>
void set_head(R& r, const BlockDesc& b) {
  r.idnum = b.idnum;
  r.idtype = b.idtype;
  r.bidfile = b.bidfile;
  r.bidpath = b.bidpath;
  r.series_card = b.series_card;
}

// The series a block reads: the dataset it names, else the one in the boundary ID file.
void own_or_id_file(const BlockDesc& b, const std::string& file, const std::string& path,
                    std::string& to_file, std::string& to_path) {
  to_file = file.empty() ? b.bidfile : file;
  to_path = file.empty() ? b.bidpath : path;
}

Array1<double> to_array(const std::vector<double>& v) {
  Array1<double> a(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

template <class R>
void set_tdb(R& r, const BlockDesc& b) {
  set_head(r, b);
  r.dbname = b.dbname;
  r.dbpath = b.dbpath;
  r.wseoffset = b.wseoffset;
  r.nconreq = static_cast<int>(b.conreq.size());
  r.conreq = b.conreq;
  r.dbproj = b.dbproj;
  r.wse_out = b.wse_out;
  r.wsecorr_on = b.wsecorr_on;
  r.ssmooth_iter = b.tdb_ssmooth_iter;
  r.ssmooth_width = b.tdb_ssmooth_width;
}

void close_block(Boundaries& bs, Diag& d, BlockDesc& b, const Card& begin,
                 const BoundCardFiles& files) {
  if (rtrim(b.bidfile).empty()) {
    Lines l = {"Missing Boundary ID file",
               "  The block " + begin.name + " gives no CELLSTRING or NODESTRING card"};
    if (!begin.file.empty())
      l.push_back("  Block begins on line " + std::to_string(begin.line_no) + " of " + begin.file);
    diag_error(d, l);
  }
  if (b.flux_given && (b.wse_given || b.vel_given))
    diag_error(d, {"Invalid boundary specification",
                   "  Cannot specify both flux and wse/vel conditions", "  at the same boundary"});
  int iparent = 0;
  if (b.parent_given) {
    if (!b.wse_given) diag_warning(d, {"WSE block not specified for nested BC"});
    b.boundary_type = b.vel_given ? 8 : 7;
    iparent = use_parent(bs, d, b, files.flow_path);
  }
  if (b.tdb_given) {
    if (!b.wse_given) diag_warning(d, {"WSE block not specified for tidal database BC"});
    b.boundary_type = b.vel_given ? 10 : 9;
  }
  switch (b.boundary_type) {
    case 1: {
      QStr& q = bound_add_flux(bs);
      set_head(q, b);
      q.fluxtype = b.fluxtype;
      if (b.fluxtype == 1) {
        q.fluxconst = b.fluxconst;
      } else {
        own_or_id_file(b, b.q_datfile, b.q_datpath, q.datfile, q.datpath);
      }
      q.qangle_card = b.qangle_card;
      q.conveyance = b.conveyance;
      q.fluxunits = b.fluxunits;
      q.iorder = b.q_iorder;
      q.tsmooth_iter = b.q_tsmooth_iter;
      q.tsmooth_width = b.q_tsmooth_width;
      break;
    }
    case 2: {
      // A tidal string without constituents would hold the level flat for the whole run.
      if (b.nconst <= 0) {
        Lines l = {"Missing tidal constituents for boundary " + b.bidpath + " in " + b.bidfile,
                   "  The block " + begin.name + " gives no constituent block"};
        if (!begin.file.empty())
          l.push_back("  Block begins on line " + std::to_string(begin.line_no) + " of " +
                      begin.file);
        diag_error(d, l);
      }
      TidStr& t = bound_add_tidal(bs);
      set_head(t, b);
      t.wangle_card = b.wangle_card;
      t.wseoffset = b.wseoffset;
      t.nconst = b.nconst;
      t.wsecorr_on = b.wsecorr_on;
      t.station = b.station;
      if (b.nconst > 0) {
        t.amp = to_array(b.amp);
        t.speed = to_array(b.speed);
        t.phase = to_array(b.phase);
        t.tidal = b.tidal;
        if (t.tidal) t.conname = b.conname;
      }
      break;
    }
    case 3: {
      HStr& h = bound_add_wse(bs);
      set_head(h, b);
      h.wseconst = b.wseconst;
      h.wseoffset = b.wseoffset;
      h.wsegradx_card = b.wsegradx_card;
      h.wsegrady_card = b.wsegrady_card;
      h.iorder = b.wse_iorder;
      h.tsmooth_iter = b.wse_tsmooth_iter;
      h.tsmooth_width = b.wse_tsmooth_width;
      h.datfile = b.wse_datfile;
      h.datpath = b.wse_datpath;
      h.wsecorr_on = b.wsecorr_on;
      break;
    }
    case 4: {
      MhStr& h = bound_add_multi_wse(bs);
      set_head(h, b);
      own_or_id_file(b, b.wse_datfile, b.wse_datpath, h.datfile, h.datpath);
      h.iorder = b.wse_iorder;
      h.tsmooth_iter = b.wse_tsmooth_iter;
      h.tsmooth_width = b.wse_tsmooth_width;
      h.ssmooth_iter = b.wse_ssmooth_iter;
      h.ssmooth_width = b.wse_ssmooth_width;
      h.wseoffset = b.wseoffset;
      break;
    }
    case 5: {
      MhvStr& h = bound_add_multi_wse_vel(bs);
      set_head(h, b);
      own_or_id_file(b, b.wse_datfile, b.wse_datpath, h.wse_datfile, h.wse_datpath);
      h.wse_iorder = b.wse_iorder;
      h.wse_tsmooth_iter = b.wse_tsmooth_iter;
      h.wse_tsmooth_width = b.wse_tsmooth_width;
      h.wse_ssmooth_iter = b.wse_ssmooth_iter;
      h.wse_ssmooth_width = b.wse_ssmooth_width;
      h.wseoffset = b.wseoffset;
      own_or_id_file(b, b.vel_datfile, b.vel_datpath, h.vel_datfile, h.vel_datpath);
      h.vel_tsmooth_iter = b.vel_tsmooth_iter;
      h.vel_tsmooth_width = b.vel_tsmooth_width;
      h.vel_ssmooth_iter = b.vel_ssmooth_iter;
      h.vel_ssmooth_width = b.vel_ssmooth_width;
      break;
    }
    case 7: {
      NhStr& h = bound_add_nest_wse(bs);
      set_head(h, b);
      h.iorder = b.wse_iorder;
      h.wseoffset = b.wseoffset;
      h.wse_out = b.wse_out;
      if (h.wse_out)
        h.wse_outfile = nest_output_name(b.wse_outfile, "wse", b.idnum, files.flow_path);
      h.iparent = iparent;
      break;
    }
    case 8: {
      NhvStr& h = bound_add_nest_wse_vel(bs);
      set_head(h, b);
      h.wse_iorder = b.wse_iorder;
      h.vel_iorder = b.vel_iorder;
      h.wseoffset = b.wseoffset;
      h.wse_out = b.wse_out;
      h.vel_out = b.vel_out;
      if (h.wse_out)
        h.wse_outfile = nest_output_name(b.wse_outfile, "wse", b.idnum, files.flow_path);
      if (h.vel_out)
        h.vel_outfile = nest_output_name(b.vel_outfile, "vel", b.idnum, files.flow_path);
      h.iparent = iparent;
      break;
    }
    case 9:
      set_tdb(bound_add_tdb_wse(bs), b);
      break;
    case 10: {
      TdbhvStr& h = bound_add_tdb_wse_vel(bs);
      set_tdb(h, b);
      h.vel_out = b.vel_out;
      break;
    }
    default:
      // A string without forcing would silently become a wall.
      diag_warning(d, {"No forcing given for the boundary " + b.bidpath + " in " + b.bidfile,
                       "  The block begun at line " + std::to_string(begin.line_no) + " of " +
                           begin.file + " makes no boundary"});
  }
}

}  // namespace

namespace bnd_detail {

void bound_block_cards(Boundaries& bs, Diag& d, const Card& begin, ControlFile& cf,
                       const BoundCardFiles& files) {
  BlockLines lines(d, cf, begin);
  BlockDesc b;
  proj_record_default(b.parproj);
  proj_record_default(b.dbproj);
  for (;;) {
    const Card c = lines.next();
    if (c.is("NAME")) {
      // The block's name is for the reader of the file only.
    } else if (is_any(c, {"CELLSTRING", "NODESTRING"})) {
      const BoundaryIdRef r = card_read_bid(d, c, files.flow_path);
      b.bidfile = r.file;
      b.bidpath = r.name;
      b.idnum = r.id;
      b.idtype = c.is("CELLSTRING") ? 1 : 2;
    } else if (is_any(c, {"FLUX_BEGIN", "FLUX_BOUNDARY_BEGIN"})) {
      bound_flux_block(b, d, c, cf, files);
      b.boundary_type = 1;
      b.flux_given = true;
    } else if (is_any(c, {"WSE_BEGIN", "WSE_BOUNDARY_BEGIN", "WSE_FORCING_BEGIN"})) {
      bound_wse_block(b, d, c, cf, files);
      b.wse_given = true;
    } else if (c.is("VEL_BEGIN")) {
      bound_vel_block(b, d, c, cf, files);
      b.vel_given = true;
    } else if (is_any(c, {"TIDAL_CONSTITUENTS_BEGIN", "TIDAL_BEGIN"})) {
      bound_tidal_block(b, d, c, cf);
      b.tidal = true;
    } else if (is_any(c, {"HARMONIC_CONSTITUENTS_BEGIN", "HARMONIC_BEGIN"})) {
      bound_harmonic_block(b, d, c, cf);
      b.tidal = false;
    } else if (is_any(c, {"TIDAL_STATION_BEGIN", "STATION_BEGIN"})) {
      bound_station_block(b, d, c, cf, files);
      b.tidal = true;
    } else if (is_any(c, {"PARENT_BEGIN", "PARENT_SIMULATION_BEGIN"})) {
      if (b.boundary_type == 0) b.boundary_type = 7;
      if (b.boundary_type != 7 && b.boundary_type != 8)
        diag_error(d, {"Found conflicing boundary specifications",
                       "  Parent block specification conflicts with the boundary type"});
      bound_parent_block(b, d, c, cf);
      b.parent_given = true;
    } else if (is_any(c, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"})) {
      bound_tdb_block(b, d, c, cf);
      b.tdb_given = true;
    } else if (is_any(c, {"SALINITY_BLOCK", "SALT_BLOCK", "SAL_BLOCK"})) {
      // Card value: taken here and read by the salinity cards; default none
      // Salinity at the boundary is read by the salinity cards.
    } else if (is_any(c, {"BOUNDARY_END", "END"})) {
      break;
    } else if (c.is("BOUNDARY_BEGIN") || c.name.starts_with("END_PARAMETERS")) {
      lines.unended(c);
    } else {
      lines.not_taken(c);
    }
  }
  close_block(bs, d, b, begin, files);
}

}  // namespace bnd_detail

void bound_parent_files(Diag& d, std::string& gridfile, std::string& ctlfile) {
  if (rtrim(gridfile).empty() && rtrim(ctlfile).empty())
    diag_error(d, {"Must specify at the parent grid or control file"});
  if (rtrim(gridfile).empty()) {
    const SplitPath sp = split_file_path(ctlfile);
    const std::string stem = sp.directory + sp.name;
    if (sp.extension.starts_with("15") || sp.extension.starts_with("ctl")) {
      gridfile = stem + ".14";
      if (!file_exists(gridfile)) gridfile = stem + ".grd";
    } else if (sp.extension.starts_with("kvcards")) {
      gridfile = stem + "_grid.h5";
    } else {
      diag_error(d, {"Invalid Parent Control File Name: ", ctlfile});
    }
  }
  if (!file_exists(gridfile)) diag_error(d, {"Could not find Parent Grid File:", gridfile});
  if (rtrim(ctlfile).empty()) {
    const SplitPath sp = split_file_path(gridfile);
    const std::string stem = sp.directory + sp.name;
    if (sp.extension.starts_with("14") || sp.extension.starts_with("grd")) {
      ctlfile = stem + ".15";
      if (!file_exists(ctlfile)) ctlfile = stem + ".ctl";
    } else if (sp.extension.starts_with("h5")) {
      ctlfile = stem + ".kvcards";
    } else {
      diag_error(d, {"Invalid Parent Grid File Name", gridfile});
    }
  }
  if (!file_exists(ctlfile)) diag_error(d, {"Could not find Parent Control File:", ctlfile});
}

}  // namespace kav
