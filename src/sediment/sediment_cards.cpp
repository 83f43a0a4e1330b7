// The sediment card reader: its shared value readers, the run cards and the transport-model,
// capacity and hiding-exposure cards.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "sediment/sediment_internal.h"

namespace kav {

namespace sed_detail {

// Adds the card's own text and, when the card came from a file, where it was found, then reports
// every line as one error; the list is taken by value, so the caller's lines are left as they
// were.
void card_fail(Diag& d, const Card& c, Lines lines) {
  lines.push_back("  Card: " + c.line);
  if (!c.file.empty()) lines.push_back(where(c));
  diag_error(d, lines);
}

// Value i counts from 1; a card with fewer than i values is reported as missing, and a value that
// parse_real refuses is reported as invalid, quoting the text as written.
double plain_real(Diag& d, const Card& c, int i) {
  if (c.nvalues() < i) card_invalid(d, c, "  Missing Card Value");
  double v = 0.0;
  if (!parse_real(c.value(i), v)) card_invalid(d, c, "  Invalid Card Value: " + c.value(i));
  return v;
}

// Works like plain_real, but the value must parse as an integer.
int plain_int(Diag& d, const Card& c, int i) {
  if (c.nvalues() < i) card_invalid(d, c, "  Missing Card Value");
  int v = 0;
  if (!parse_int(c.value(i), v)) card_invalid(d, c, "  Invalid Card Value: " + c.value(i));
  return v;
}

// The word is returned as written, with no parsing, so callers match it against their own keyword
// tables.
std::string plain_word(Diag& d, const Card& c, int i) {
  if (c.nvalues() < i) card_invalid(d, c, "  Missing Card Value");
  return c.value(i);
}

// The count is always the card's first value; with min 2, a count of 1 is reported together with
// the smallest count allowed.
int plain_count(Diag& d, const Card& c, int min) {
  const int n = plain_int(d, c, 1);
  if (n < min)
    card_fail(d, c,
              {"Invalid count on card " + c.name + ": " + std::to_string(n),
               "  The count must be at least " + std::to_string(min)});
  return n;
}

// The count is taken as long long, so a caller can pass a derived count such as m - 1 without
// overflowing an int.
void check_at_most(Diag& d, const Card& c, long long n, int max, const char* what) {
  if (n <= max) return;
  card_fail(d, c,
            {"Too many " + std::string(what) + " on card " + c.name + ": " + std::to_string(n),
             "  A run holds at most " + std::to_string(max)});
}

// The list follows the count, so its n values are card values 2 to n+1; with n = 3, the card must
// hold at least 4 values.
std::vector<double> plain_list(Diag& d, const Card& c, int n) {
  // Checked before the list is sized to the count, which may be far beyond the line.
  if (n > c.nvalues() - 1) card_invalid(d, c, "  Missing Card Value");
  std::vector<double> v(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) v[static_cast<size_t>(k - 1)] = plain_real(d, c, k + 1);
  return v;
}

// Blanks are skipped and the rest must be digits: " 5" and "05" both give 5. A field that is not
// exactly two characters, or that is all blanks, is refused before stoi runs. A slot of 0 from
// sed_pct_slot means the number is not one of the listed percentiles.
int pct_slot_from(Diag& d, const Card& c, std::string_view two_chars) {
  std::string digits;
  bool number = two_chars.size() == 2;
  for (char ch : two_chars) {
    if (ch == ' ') continue;
    if (!std::isdigit(static_cast<unsigned char>(ch))) number = false;
    digits += ch;
  }
  if (!number || digits.empty())
    card_fail(d, c, {"Invalid percentile on card " + c.name + ": " + std::string(two_chars)});
  const int p = std::stoi(digits);
  const int slot = sed_pct_slot(p);
  if (slot == 0)
    card_fail(d, c,
              {"Invalid percentile on card " + c.name + ": " + std::to_string(p),
               "  Percentiles: 5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95"});
  return slot;
}

// With found null, the file ended inside the block; otherwise found is the card that cut it short.
// Either way, the message names the line and file of the block's begin card.
void block_unended(Diag& d, std::string_view block, const Card& begin, const Card* found) {
  Lines lines;
  if (found) {
    lines.push_back("Found " + found->name + " within a " + std::string(block) + " block");
    lines.push_back(where(*found));
  } else {
    lines.push_back("End of file within a " + std::string(block) + " block");
  }
  lines.push_back("  The block begun at line " + std::to_string(begin.line_no) + " of " +
                  begin.file + " has no END card");
  diag_error(d, lines);
}

namespace {

// Cards whose only value is a real, kept as read.
struct PlainReal {
  // Any of several aliases can point at the same field, which is how the tables below give more
  // than one card name for a setting.
  std::string_view name;
  double SedSettings::*field;
};
// Each card name here stores its value straight into its field, with no range check.
constexpr PlainReal transport_reals[] = {
    {"CONCENTRATION_CAPACITY_MAX", &SedSettings::capacity_max_total},
    {"CONCENTRATION_CAPACITY_MAX_TOTAL", &SedSettings::capacity_max_total},
    {"CAPACITY_MAX_TOTAL", &SedSettings::capacity_max_total},
    {"BED_LOAD_SCALE_FACTOR", &SedSettings::bed_load_scale_factor},
    {"SUSP_LOAD_SCALE_FACTOR", &SedSettings::susp_load_scale_factor},
    {"A_COEFFICIENT_WATANABE", &SedSettings::a_coefficient_watanabe},
    {"BEDLOAD_DISPERSION_PARAMETER", &SedSettings::bedload_dispersion_parameter},
    {"ONSHORE_SED_TRANS_SCALE_FACTOR", &SedSettings::onshore_sed_trans_scale_factor},
    {"OFFSHORE_SED_TRANS_SCALE_FACTOR", &SedSettings::offshore_sed_trans_scale_factor},
    {"ROLLER_SED_TRANS_SCALE_FACTOR", &SedSettings::roller_sed_trans_scale_factor},
    {"UNDERTOW_SED_TRANS_SCALE_FACTOR", &SedSettings::undertow_sed_trans_scale_factor},
    {"WAVE_ASYM_SED_TRANS_SCALE_FACTOR", &SedSettings::wave_asym_sed_trans_scale_factor},
    {"HIDING_EXPOSURE_MINIMUM", &SedSettings::hid_exp_cor_min},
    {"HIDING_EXPOSURE_CORRECTION_MINIMUM", &SedSettings::hid_exp_cor_min},
    {"HID_EXP_COR_MIN", &SedSettings::hid_exp_cor_min},
};

struct OnOff {
  std::string_view name;
  bool SedSettings::*field;
};
// Both spellings of each switch write to the same flag, so the last card read decides its value.
constexpr OnOff run_switches[] = {
    {"CALC_SEDIMENT_TRANSPORT", &SedSettings::calc_sediment_transport},
    {"CALC_BED_COMPOSITION", &SedSettings::bed_composition_calc},
    {"BED_COMPOSITION_CALC", &SedSettings::bed_composition_calc},
    {"GLOBAL_SEDIMENT_BUDGET", &SedSettings::global_sediment_balance},
    {"GLOBAL_SEDIMENT_BALANCE", &SedSettings::global_sediment_balance},
    {"SEDIMENT_COUPLING", &SedSettings::sediment_coupling},
    {"WAVE_INDUCED_SED_TRANS", &SedSettings::wave_induced_sed_trans},
    {"WAVE-INDUCED_SED_TRANS", &SedSettings::wave_induced_sed_trans},
};

// Accepted values are 0 up to 1e-6 (off) or 0.999999 and above: 0.5 is refused, while 40 is kept
// with a warning.
void read_morph_accel(SedSettings& s, Diag& d, const Card& c) {
  const double f = plain_real(d, c);
  if (f < 0.0 || (f > 1.0e-6 && f < 0.999999))
    card_fail(d, c,
              {"Invalid value for morphologic acceleration factor",
               "  Must be larger than 1.0 or equal to 0.0"});
  if (f > 30.0)
    diag_warning(
        d, {"Morphologic acceleration factor set above", "   the recommended upper limit of 30"});
  s.morph_accel_factor = std::max(f, 0.0);
}

// Any first value other than 1 leaves every cohesive setting untouched. The full form copies
// values 2 to 20, so cohesive_params must hold at least 19 entries.
void read_cohesive(SedSettings& s, Diag& d, const Card& c, bool simple) {
  if (plain_int(d, c) != 1) return;
  s.cohesive_sediment = true;
  if (!simple) {
    const std::vector<double> v = plain_list(d, c, 19);
    std::copy(v.begin(), v.end(), s.cohesive_params.begin());
    return;
  }
  // The simple form gives eight parameters; the others take fixed values.
  static constexpr int given[] = {1, 3, 6, 9, 12, 13, 15, 16};
  const std::vector<double> v = plain_list(d, c, 8);
  auto& p = s.cohesive_params;
  // Given value k goes to 1-based parameter given[k], so the 8 given and 11 fixed entries cover
  // all 19 parameters once.
  for (size_t k = 0; k < 8; ++k) p[static_cast<size_t>(given[k] - 1)] = v[k];
  p[1] = 0.008;
  p[3] = 1.3;
  p[4] = 4.65;
  p[6] = 30.0;
  p[7] = 0.5;
  p[9] = 0.165;
  p[10] = 0.165;
  p[13] = 0.0;
  p[16] = 2.5;
  p[17] = 0.6;
  p[18] = 0.1;
}

// The value count depends on nlay, so the bed layers must be set before this card. With nlay = 2,
// values 2 to 9 are reals, value 10 is the integer (stored as a double) and values 11 to 14 are
// reals.
void read_consolidation(SedSettings& s, Diag& d, const Card& c) {
  if (plain_int(d, c) != 1) return;
  s.bed_consolidation = true;
  std::vector<double> p;
  int i = 2;
  for (int k = 0; k < 6 + s.nlay; ++k) p.push_back(plain_real(d, c, i++));
  p.push_back(plain_int(d, c, i++));
  for (int k = 0; k < 4; ++k) p.push_back(plain_real(d, c, i++));
  s.consolidation_params = std::move(p);
}

// An unmatched word keeps the current formulation. Codes 4 and 5 also choose a capacity formula
// and are then stored as 3: a match of 5 gives capacity formula 2 and formulation 3. Code 2 is
// refused.
void read_trans_formulation(SedSettings& s, Diag& d, const Card& c) {
  const int match = keyword_code(sed_trans_model_names, plain_word(d, c), 3);
  const int k = match > 0 ? match : s.sed_trans_formulation;
  if (k == 4) s.sed_capacity_formula = 3;
  if (k == 5) s.sed_capacity_formula = 2;
  s.sed_trans_formulation = std::min(k, 3);
  if (s.sed_trans_formulation == 2)
    card_fail(d, c, {"A-D model is currently not supported in the inline model"});
}

// The factor is clamped to 0.01 to 1: 1.5 becomes 1.0 and 0.001 becomes 0.01. The method is reset
// to 0 whatever the value, so this card and CONCENTRATION_PROFILE overwrite each other's method in
// the order they are read.
void read_total_load_factor(SedSettings& s, Diag& d, const Card& c) {
  const double f = plain_real(d, c);
  s.total_load_corr_factor = f;
  if (f > 1.0) {
    diag_warning(d, {"Total-load correction factor set larger than 1.0", "  Limiting to 1.0"});
    s.total_load_corr_factor = 1.0;
  } else if (f < 0.01) {
    diag_warning(d, {"Total-load correction factor set to unrealistically ",
                     "  small value lower than 0.01", "  Limiting to 0.01"});
    s.total_load_corr_factor = 0.01;
  }
  s.total_load_corr_method = 0;
}

}  // namespace

// Returns true when the card is one of this group's names, and false so that sed_cards can offer
// the card to the next group.
bool sed_run_cards(SedSettings& s, SolverSettings& ss, const RunClock& clk,
                   const SedCardFiles& files, Diag& d, const Card& c) {
  for (const OnOff& o : run_switches) {
    if (c.is(o.name)) {
      card_read_onoff(d, c, s.*o.field);
      return true;
    }
  }
  // The value is only reported back; nothing is stored.
  if (any_of(c, {"SED_TRAN_CALC_INTERVAL", "MORPH_UPDATE_INTERVAL"})) {
    // Card value: a number, accepted and not used: the sediment step runs with the flow step;
    //   default none
    // Old control files carry these; the sediment step runs with the flow step, and the user is
    // told that the interval asked for is not kept.
    diag_warning(d, {"The card " + c.name + " is not used: " + (c.nvalues() ? c.value(1) : "") +
                         " is not taken",
                     "  The sediment transport and bed change are computed at every flow step",
                     "  Line " + std::to_string(c.line_no) + " of " + c.file});
  } else if (c.is("MORPH_ACCEL_FACTOR")) {
    // Card default: 1
    read_morph_accel(s, d, c);
  } else if (any_of(c, {"CALC_MORPH_DURING_RAMP", "MORPH_DURING_RAMP_CALC"})) {
    card_read_onoff(d, c, s.morph_during_ramp_calc);
    // Switching this off moves the start time to the end of the ramp. A MORPH_START_TIME card read
    // later overrides that, and this card overrides an earlier one.
    if (!s.morph_during_ramp_calc) s.morph_start_time = clk.ramp_duration;
  } else if (any_of(c, {"MORPH_START_TIME", "BED_CHANGE_START_TIME"})) {
    // A negative start time is raised to 0.
    s.morph_start_time = std::max(card_read_real_units(d, c, "days", "hrs"), 0.0);
  } else if (any_of(c, {"BED_COMPOSITION_START_TIME", "BED_COMP_START_TIME"})) {
    s.bed_comp_start_time = std::max(card_read_real_units(d, c, "days", "hrs"), 0.0);
  } else if (any_of(c, {"SEDIMENT_MAX_ITERATIONS", "SEDIMENT_MAX_ITER"})) {
    // Card default: from the grid's size, the size classes and MORPH_ACCEL_FACTOR (18 or more)
    s.sediment_max_iter = std::max(plain_int(d, c), 5);
  } else if (any_of(c, {"SEDIMENT_CONCENTRATION_ITERATIONS", "SEDIMENT_TRANSPORT_ITERATIONS"})) {
    // Card default: by the matrix solver: 3 with GMRES
    const int n = std::max(plain_int(d, c), 5);
    // The sediment equation's slot, eq_sediment - 1 counted from 0, takes the same count in both
    // solver arrays and in the sediment settings; any count below 5 is raised to 5.
    ss.iter[eq_sediment - 1] = ss.iter_in[eq_sediment - 1] = n;
    s.sed_iter_in = n;
  } else if (c.is("HARDBOTTOM_DATASET")) {
    const DatasetRef r = card_read_dataset(d, c, files.params_file, files.flow_path,
                                           {s.hardbottom_file, s.hardbottom_path});
    s.hardbottom_file = r.file;
    s.hardbottom_path = r.path;
    // A path beginning with NONE switches the hard bottom off while still keeping the file and
    // path that were read.
    s.hardbottom_on = !r.path.starts_with("NONE");
  } else if (c.is("COHESIVE_SEDIMENT")) {
    // Card value: 1 to switch cohesive sediment on, then its 19 parameters; default off
    read_cohesive(s, d, c, false);
  } else if (c.is("COHESIVE_SEDIMENT_SIMPLE")) {
    // Card value: 1 to switch cohesive sediment on, then 8 of its parameters (the others fixed);
    //   default off
    read_cohesive(s, d, c, true);
  } else if (c.is("BED_CONSOLIDATION")) {
    // Card value: 1 to switch consolidation on, then six numbers, one more for each bed
    //   layer, and an integer; default off
    read_consolidation(s, d, c);
  } else {
    return false;
  }
  return true;
}

// The table of plain reals is searched first, then the named cards below; false means this group
// does not know the card.
bool sed_transport_cards(SedSettings& s, Diag& d, const Card& c) {
  for (const PlainReal& p : transport_reals) {
    if (c.is(p.name)) {
      s.*p.field = plain_real(d, c);
      return true;
    }
  }
  if (any_of(c, {"SED_TRAN_FORMULATION", "SED_TRANS_FORMULATION"})) {
    // Card default: NET
    read_trans_formulation(s, d, c);
  } else if (any_of(c, {"NET_TRANSPORT_CAPACITY", "TRANSPORT_FORMULA"})) {
    // Card default: LUND-VETR
    const int k = keyword_code(sed_capacity_names, plain_word(d, c), 2);
    // An unmatched word leaves the capacity formula as it was.
    if (k > 0) s.sed_capacity_formula = k;
  } else if (c.is("CONCENTRATION_PROFILE")) {
    // Card default: EXPONENTIAL
    const int k = keyword_code(sed_profile_names, plain_word(d, c), 3);
    // An unmatched word gives profile 1. Profiles 1 and 3 use correction method 1 and every other
    // profile uses 2.
    s.concentration_profile = k > 0 ? k : 1;
    s.total_load_corr_method =
        (s.concentration_profile == 1 || s.concentration_profile == 3) ? 1 : 2;
  } else if (any_of(c,
                    {"TOTAL_LOAD_CORR_FACTOR_CONSTANT", "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT"})) {
    read_total_load_factor(s, d, c);
  } else if (c.is("SCHMIDT_NUMBER")) {
    s.schmidt_number = plain_real(d, c);
    // SCHMIDT_NUMBER and the constant mixing coefficient cards each set the mixing switch, so
    // whichever is read last decides it.
    s.constant_mix_on = false;
  } else if (any_of(c, {"SEDIMENT_CONSTANT_MIX_COEFF", "SEDIMENT_CONSTANT_MIX_COEFFICIENT"})) {
    s.sediment_constant_mix_coefficient = plain_real(d, c);
    s.constant_mix_on = true;
  } else if (any_of(c, {"HIDING_EXPOSURE_FORMULA", "HIDING_EXPOSURE_FORMULATION"})) {
    // Card default: PARKER for one size class of a varying D50, else WU
    // Only the first three formulations can be chosen here; the others fall back to none.
    const std::string w = plain_word(d, c);
    const int k = keyword_code(sed_hiding_names, w, 2);
    // Codes outside 1 to 3, including unmatched words, give a warning and formulation 0.
    if (k >= 1 && k <= 3) {
      s.hiding_exposure_formulation = k;
    } else {
      diag_warning(d, {"Invalid Sediment Hiding and Exposure Formula: ", w});
      s.hiding_exposure_formulation = 0;
    }
  } else if (any_of(c, {"HIDING_EXPOSURE_COEFFICIENT", "HIDING_EXPOSURE_COEFF",
                        "HIDING_EXPOSURE_COEF"})) {
    // Card default: by NET_TRANSPORT_CAPACITY: 1 (LUND-VETR), 0.3 (VAN_RIJN, SOULSBY),
    //   0.5 (WATANABE) or 0.6 (WU)
    s.hiding_exposure_coef = std::max(std::min(plain_real(d, c), 10.0), 0.0);
  } else if (any_of(c, {"HIDING_EXPOSURE_MAXIMUM", "HIDING_EXPOSURE_CORRECTION_MAXIMUM",
                        "HID_EXP_COR_MAX"})) {
    // Empty unit words are passed, so the value is read with no unit conversion named.
    s.hid_exp_cor_max = card_read_real_units(d, c, "", "");
  } else {
    return false;
  }
  return true;
}

}  // namespace sed_detail

// The groups are tried in order, and the first one to claim the card ends the search, so a name
// claimed by an earlier group never reaches a later one.
bool sed_cards(SedSettings& s, SolverSettings& ss, const RunClock& clk, const SedCardFiles& files,
               Diag& d, const Card& c, ControlFile& cf) {
  using namespace sed_detail;
  if (sed_run_cards(s, ss, clk, files, d, c) || sed_transport_cards(s, d, c) ||
      sed_property_cards(s, d, c, cf) || sed_adaptation_cards(s, d, c) || sed_slope_cards(s, d, c))
    return true;
  // The bed cards hold the percentile-dataset pattern, which is tried after every named card.
  return sed_bed_cards(s, files, d, c, cf);
}

}  // namespace kav
