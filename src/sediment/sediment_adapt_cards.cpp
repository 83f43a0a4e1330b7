// Sediment cards of the adaptation coefficients, the bed slope, avalanching, the inflow
// condition and the sediment cell strings.
#include <cmath>

#include "core/fortran_format.h"
#include "sediment/sediment_internal.h"

namespace kav::sed_detail {

namespace {

// Binds a card name to a SedSettings double member and to the unit that card_read_real_units gets
// as both its unit arguments; several names may point at one field, so they act as aliases.
struct UnitReal {
  std::string_view name;
  double SedSettings::*field;
  const char* unit;
};
// Lengths and times that are only stored: the method cards decide which of them is used.
constexpr UnitReal adaptation_values[] = {
    {"ADAPTATION_EROS_LENGTH_TOTAL", &SedSettings::adaptation_length_total_erosion, "m"},
    {"ADAPTATION_LENGTH_TOTAL_EROSION", &SedSettings::adaptation_length_total_erosion, "m"},
    {"ADAPTATION_DEPO_LENGTH_TOTAL", &SedSettings::adaptation_length_total_deposition, "m"},
    {"ADAPTATION_DEPOS_LENGTH_TOTAL", &SedSettings::adaptation_length_total_deposition, "m"},
    {"ADAPTATION_DEPOSITION_LENGTH_TOTAL", &SedSettings::adaptation_length_total_deposition, "m"},
    {"ADAPTATION_LENGTH_TOTAL_DEPOSITION", &SedSettings::adaptation_length_total_deposition, "m"},
    {"ADAPTATION_LENGTH_SUSPENDED", &SedSettings::adaptation_length_suspended, "m"},
    {"ADAPTATION_TIME_SUSPENDED", &SedSettings::adaptation_time_suspended, "s"},
    {"ADAPTATION_EROS_LENGTH_SUSPENDED", &SedSettings::adaptation_eros_length_suspended, "m"},
    {"ADAPTATION_DEPO_LENGTH_SUSPENDED", &SedSettings::adaptation_depos_length_suspended, "m"},
    {"ADAPTATION_DEPOS_LENGTH_SUSPENDED", &SedSettings::adaptation_depos_length_suspended, "m"},
    {"ADAPTATION_TIME_BED", &SedSettings::adaptation_time_bed, "s"},
    {"ADAPTATION_EROS_LENGTH_BED", &SedSettings::adaptation_eros_length_bed, "m"},
    {"ADAPTATION_DEPO_LENGTH_BED", &SedSettings::adaptation_depo_length_bed, "m"},
};

// Like UnitReal but without a unit: sed_slope_cards reads these fields with plain_real.
struct AdaptReal {
  std::string_view name;
  double SedSettings::*field;
};
// sed_slope_cards checks these names before its other branches. A later SEDIMENT_INFLOW_BC of
// CLEAR_WATER sets the loading factor to 0, so the order of the cards decides which value stays.
constexpr AdaptReal slope_reals[] = {
    {"AVALANCHE_RELAX", &SedSettings::avalanche_relax_coefficient},
    {"AVALANCHE_RELAX_COEF", &SedSettings::avalanche_relax_coefficient},
    {"AVALANCHE_RELAX_COEFFICIENT", &SedSettings::avalanche_relax_coefficient},
    {"AVALANCHE_RELAXATION_COEFFICIENT", &SedSettings::avalanche_relax_coefficient},
    {"SEDIMENT_INFLOW_TRANSPORT_RATE", &SedSettings::sediment_inflow_transport_rate},
    {"SEDIMENT_INFLOW_LOADING_FACTOR", &SedSettings::sediment_inflow_loading_factor},
};

// Turns the length into a method code. For example, -1.05 gives |−0.05| < 0.1, so method 5 with
// -1.05 stored. -2 gives method 6. 0.05 gives method 1 with length 0.1. -1.5 matches neither code,
// so it becomes method 1 with its length raised to 0.1.
void read_length_total(SedSettings& s, Diag& d, const Card& c) {
  const double len = card_read_real_units(d, c, "m", "m");
  // -1 and anything below -1.9 are the codes of the two bed-and-suspended averages.
  if (std::fabs(len + 1.0) < 0.1) {
    s.adaptation_method_total = 5;
    s.adaptation_length_total = len;
  } else if (len < -1.9) {
    s.adaptation_method_total = 6;
    s.adaptation_length_total = len;
  } else {
    s.adaptation_method_total = 1;
    s.adaptation_length_total = std::max(len, 0.1);
  }
}

// The check on adaptation_method_bed means that, once an earlier card has set method 5, every
// later length is read as a depth factor. For example, -0.05 stores length 0.05 but factor 0.1.
void read_length_bed(SedSettings& s, Diag& d, const Card& c) {
  const double len = card_read_real_units(d, c, "m", "m");
  // A negative length, or any length once the length is depth dependent, is a depth factor.
  if (len < 0.0 || s.adaptation_method_bed == 5) {
    s.adaptation_length_bed = std::fabs(len);
    s.adaptation_method_bed = 5;
    s.adaptation_depth_factor_bed = std::max(std::fabs(len), 0.1);
  } else {
    s.adaptation_length_bed = len;
    s.adaptation_method_bed = 1;
  }
}

// The angle is stored in every case. A value of 90 or more, within 1e-5, switches avalanching off;
// for example, 89.99999 + 1e-5 reaches 90. A value at or below 5 only warns and leaves
// use_avalanching as it was. Anything in between switches it on.
void read_repose_angle(SedSettings& s, Diag& d, const Card& c) {
  const double a = card_read_real_units(d, c, "deg", "deg");
  s.avalanche_critical_bedslope = a;
  if (a + 1.0e-5 >= 90.0) {
    s.use_avalanching = false;
  } else if (a <= 5.0) {
    diag_warning(d, {"Small input avalanching bed-slope angle:", "Repose angle: " + list_real(a)});
  } else {
    s.use_avalanching = true;
  }
}

// Both words are read before anything is assigned. Each card replaces the file but appends its
// name, so the last card's file holds for every collected name.
void add_cellstring(Diag& d, const Card& c, std::string& file, std::vector<std::string>& names) {
  const std::string f = plain_word(d, c, 1);
  const std::string name = plain_word(d, c, 2);
  file = f;
  names.push_back(name);
}

}  // namespace

// Returns true when it takes the card and false otherwise, so the caller can offer the card
// elsewhere. Names in adaptation_values are matched first and never reach the chain below.
bool sed_adaptation_cards(SedSettings& s, Diag& d, const Card& c) {
  for (const UnitReal& u : adaptation_values) {
    if (c.is(u.name)) {
      s.*u.field = card_read_real_units(d, c, u.unit, u.unit);
      return true;
    }
  }
  if (c.is("ADAPTATION_METHOD_TOTAL")) {
    // Card default: CONSTANT_LENGTH
    const int k = keyword_code(adapt_total_names, plain_word(d, c), 0);
    // Only a positive code replaces the method; otherwise the earlier value stays.
    if (k > 0) s.adaptation_method_total = k;
  } else if (c.is("ADAPTATION_LENGTH_TOTAL")) {
    read_length_total(s, d, c);
  } else if (c.is("ADAPTATION_TIME_TOTAL")) {
    s.adaptation_time_total = card_read_real_units(d, c, "s", "s");
    // A time card switches the total method to 2. A later ADAPTATION_METHOD_TOTAL or
    // ADAPTATION_LENGTH_TOTAL card can switch it back, so card order matters.
    s.adaptation_method_total = 2;
  } else if (c.is("ADAPTATION_LENGTH_DATASET")) {
    s.adaptation_length_file = plain_word(d, c, 1);
    s.adaptation_length_path = plain_word(d, c, 2);
  } else if (c.is("ADAPTATION_METHOD_SUSPENDED")) {
    // Card default: CONSTANT_LENGTH
    const int k = keyword_code(adapt_susp_names, plain_word(d, c), 0);
    if (k > 0) s.adaptation_coeff_method_susp = k;
  } else if (any_of(c, {"ADAPTATION_COEFF_SUSPENDED", "ADAPTATION_COEFF_METHOD_SUSP"})) {
    // Card default: none (ADAPTATION_METHOD_SUSPENDED decides)
    const int n = plain_int(d, c);
    // Only 1 and 2 are mapped, to codes 6 and 5; any other integer leaves the method unchanged.
    if (n == 2) s.adaptation_coeff_method_susp = 5;
    if (n == 1) s.adaptation_coeff_method_susp = 6;
  } else if (c.is("ADAPTATION_COEFFICIENT_SUSPENDED")) {
    // A negative coefficient is stored as 0.
    s.adaptation_coefficient_suspended = std::max(plain_real(d, c), 0.0);
  } else if (c.is("ADAPTATION_METHOD_BED")) {
    // Card default: CONSTANT_LENGTH
    const int k = keyword_code(adapt_bed_names, plain_word(d, c), 0);
    if (k > 0) s.adaptation_method_bed = k;
  } else if (c.is("ADAPTATION_LENGTH_BED")) {
    read_length_bed(s, d, c);
  } else if (c.is("ADAPTATION_DEPTH_FACTOR_BED")) {
    // Card default: 10 (used only with the DEPTH_DEPENDANT method)
    s.adaptation_depth_factor_bed = std::max(std::fabs(plain_real(d, c)), 0.1);
    // Forcing method 5 makes any later ADAPTATION_LENGTH_BED card be read as a depth factor.
    s.adaptation_method_bed = 5;
  } else {
    return false;
  }
  return true;
}

// Same contract as sed_adaptation_cards: true when the card is taken, false to let the caller try
// elsewhere.
bool sed_slope_cards(SedSettings& s, Diag& d, const Card& c) {
  for (const AdaptReal& p : slope_reals) {
    if (c.is(p.name)) {
      s.*p.field = plain_real(d, c);
      return true;
    }
  }
  if (c.is("USE_AVALANCHING")) {
    card_read_onoff(d, c, s.use_avalanching);
  } else if (any_of(c, {"REPOSE_ANGLE", "AVALANCHE_CRITICAL_BEDSLOPE"})) {
    read_repose_angle(s, d, c);
  } else if (any_of(c, {"AVALANCHE_MAXIMUM_ITERATIONS", "AVALANCHE_MAX_ITERATIONS",
                        "AVALANCHING_MAX_ITERATIONS"})) {
    s.avalanche_max_iterations = plain_int(d, c);
  } else if (any_of(c, {"SLOPE_COEFFICIENT", "BEDSLOPE_COEFFICIENT", "BEDSLOPE_DIFFUSION_COEF",
                        "BEDSLOPE_DIFFUSION_COEFFICIENT"})) {
    const double v = plain_real(d, c);
    s.bedslope_diffusion_coefficient = v;
    // A small value switches diffusion off, but a larger one never switches it back on.
    if (v < 1.0e-4) s.bedslope_diffusion_on = false;
  } else if (any_of(c, {"BEDSLOPE_TRANSPORT_FORMULATION", "BEDSLOPE_CAPACITY_FORMULATION"})) {
    // Card default: NONE
    const std::string w = plain_word(d, c);
    // Words are matched by their first letters, so "DEY" as a prefix gives 1, "BA" gives 2 and
    // "WU" gives 3. Any other word, NONE included, leaves the formulation unchanged.
    if (head(w, 3) == "DEY") {
      s.bedslope_capacity_formulation = 1;
    } else if (head(w, 2) == "BA") {
      s.bedslope_capacity_formulation = 2;
    } else if (head(w, 2) == "WU") {
      s.bedslope_capacity_formulation = 3;
    }
  } else if (c.is("BEDSLOPE_BEDLOAD_COEFFICIENT")) {
    // Clamped to the range 0 to 4; for example, -1 becomes 0 and 7 becomes 4.
    s.bedslope_bedload_coefficient = std::min(std::max(plain_real(d, c), 0.0), 4.0);
  } else if (c.is("BEDSLOPE_SUSPENDED_COEFFICIENT")) {
    // Clamped to the range 0 to 0.06; for example, 0.1 becomes 0.06.
    s.bedslope_suspended_coefficient = std::min(std::max(plain_real(d, c), 0.0), 0.06);
  } else if (c.is("SEDIMENT_INFLOW_BC")) {
    // Card default: CAPACITY
    const std::string w = plain_word(d, c);
    // CLEAR_WATER and CAPACITY both give code 1 and differ only in that CLEAR_WATER zeroes the
    // loading factor. Any other word leaves the condition unchanged.
    if (w == "CLEAR_WATER") {
      s.sediment_inflow_bc = 1;
      s.sediment_inflow_loading_factor = 0.0;
    } else if (w == "INFLOW_RATE") {
      s.sediment_inflow_bc = 2;
    } else if (w == "CAPACITY") {
      s.sediment_inflow_bc = 1;
    }
  } else if (c.is("SEDIMENT_FLUX_CELLSTRING")) {
    // Card value: boundary ID file, then the boundary name; default none
    add_cellstring(d, c, s.sed_flux_file, s.sed_flux_cellstrings);
  } else if (c.is("SEDIMENT_SOURCE_CELLSTRING")) {
    // Card value: boundary ID file, then the boundary name; default none
    add_cellstring(d, c, s.sed_source_file, s.sed_source_cellstrings);
  } else {
    return false;
  }
  return true;
}

}  // namespace kav::sed_detail
