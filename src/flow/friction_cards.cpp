// Friction settings: defaults, the friction cards and the "Bottom and Wall Friction" block of
// the run summary.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/card_effects.h"
#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "flow/friction.h"

namespace kav {

namespace {

// A fatal error about a card's value: the message, the card and its value, and where it stands.
[[noreturn]] void card_value_error(Diag& d, const Card& c, const std::string& what,
                                   const std::string& why = {}) {
  Lines l = {what, "  Card: " + c.name + "  Value: " + c.value(1)};
  if (!why.empty()) l.push_back(why);
  if (!c.file.empty()) l.push_back("  Line " + std::to_string(c.line_no) + " of " + c.file);
  diag_error(d, l);
}

// A real that the friction takes as a size: finite and not negative (positive when it divides).
double checked_real(Diag& d, const Card& c, double v, bool positive) {
  if (!std::isfinite(v) || v < 0.0 || (positive && v == 0.0)) {
    card_value_error(
        d, c, "Invalid value for card " + c.name,
        positive ? "  The value must be positive" : "  The value must not be negative");
  }
  return v;
}

// Cards whose only value is a real kept as read.
struct FricReal {
  std::string_view name;
  double FricSettings::*field;
};
constexpr FricReal fric_reals[] = {
    {"WALL_FRICTION_FACTOR", &FricSettings::wall_friction_factor},
    {"RIPPLE_ROUGHNESS_SCALE_FACTOR", &FricSettings::ripple_roughness_scale_factor},
    {"RIPPLE_ROUGHNESS_SCALING_FACTOR", &FricSettings::ripple_roughness_scale_factor},
    {"RIPPLE_ROUGH_SCALE_FACTOR", &FricSettings::ripple_roughness_scale_factor},
    {"DUNE_ROUGHNESS_SCALE_FACTOR", &FricSettings::dune_roughness_scale_factor},
    {"DUEN_ROUGHNESS_SCALING_FACTOR", &FricSettings::dune_roughness_scale_factor},
    {"DUNE_ROUGH_SCALE_FACTOR", &FricSettings::dune_roughness_scale_factor},
    {"GRAIN_ROUGHNESS_SCALE_FACTOR", &FricSettings::grain_roughness_scale_factor},
    {"GRAIN_ROUGHNESS_SCALING_FACTOR", &FricSettings::grain_roughness_scale_factor},
    {"GRAIN_ROUGH_SCALE_FACTOR", &FricSettings::grain_roughness_scale_factor},
    {"TRANSPORT_ROUGHNESS_SCALE_FACTOR", &FricSettings::transport_roughness_scale_factor},
    {"TRANSPORT_ROUGHNESS_SCALING_FACTOR", &FricSettings::transport_roughness_scale_factor},
    {"WAVE_BOTTOM_FRICTION_COEFFICIENT", &FricSettings::wave_bottom_friction_coefficient},
    {"WAVE_BOTTOM_FRICTION_COEF", &FricSettings::wave_bottom_friction_coefficient},
};

struct FricSwitch {
  std::string_view name;
  bool FricSettings::*field;
};
constexpr FricSwitch fric_switches[] = {
    {"USE_WALL_FRICTION_TERMS", &FricSettings::use_wall_friction},
    {"USE_WALL_FRICTION", &FricSettings::use_wall_friction},
    {"FLOW_BBL_STREAMING", &FricSettings::flow_bbl_streaming},
    {"BED_SLOPE_FRICTION_FACTOR", &FricSettings::bed_slope_friction_factor},
    {"BEDSLOPE_FRICTION_FACTOR", &FricSettings::bed_slope_friction_factor},
};

// Cards that give the roughness as one value for the whole grid, and as a dataset.
struct MethodCard {
  std::string_view name;
  int method;
};
// Card value: number: Manning's n in s/m^(1/3), the bottom friction coefficient, the linear
//   coefficient, or the roughness height in m (a unit word may follow it); default none (without
//   a friction card the bed takes a roughness length of 1e-5 m)
constexpr MethodCard constant_cards[] = {
    {"MANNINGS_N_CONSTANT", fric_manning},
    {"MANNINGS_N_VALUE", fric_manning},
    {"BOTTOM_FRICTION_COEF_CONSTANT", fric_coefficient},
    {"BOTTOM_FRICTION_CONSTANT", fric_coefficient},
    {"FRICTION_COEFFICIENT_CONSTANT", fric_coefficient},
    {"BOTTOM_FRICTION_COEF_VALUE", fric_coefficient},
    {"BOTTOM_FRICTION_VALUE", fric_coefficient},
    {"FRICTION_COEFFICIENT_VALUE", fric_coefficient},
    {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT", fric_linear},
    {"LINEAR_FRICTION_COEF_CONSTANT", fric_linear},
    {"ROUGHNESS_HEIGHT_CONSTANT", fric_roughness_height},
    {"ROUGHNESS_CONSTANT", fric_roughness_height},
    {"ROUGHNESS_HEIGHT_VALUE", fric_roughness_height},
    {"ROUGHNESS_VALUE", fric_roughness_height},
};
constexpr MethodCard dataset_cards[] = {
    {"MANNINGS_N_DATASET", fric_manning},
    {"MANNING_N_DATASET", fric_manning},
    {"MANNINGS_DATASET", fric_manning},
    {"MANNNING_DATASET", fric_manning},
    {"BOTTOM_FRICTION_COEF_DATASET", fric_coefficient},
    {"BOTTOM_FRICTION_DATASET", fric_coefficient},
    {"FRICTION_COEFFICIENT_DATASET", fric_coefficient},
    {"ROUGHNESS_HEIGHT_DATASET", fric_roughness_height},
    {"ROUGHNESS_DATASET", fric_roughness_height},
};

// Words of BOTTOM_ROUGHNESS_METHOD.
constexpr MethodCard method_words[] = {
    {"DYNAMIC", fric_dynamic},
    {"AUTOMATIC", fric_dynamic},
    {"COEFFICIENT", fric_coefficient},
    {"FRICTION_COEFFICIENT", fric_coefficient},
    {"MANNINGS", fric_manning},
    {"ROUGHNESS", fric_roughness_height},
    {"ROUGHNESS_HEIGHT", fric_roughness_height},
    {"HEIGHT", fric_roughness_height},
    {"LINEAR_FRICTION_COEFFICIENT", fric_linear},
};
// Words of RIPPPLE_METHOD and of TRANSPORT_ROUGHNESS_METHOD, which reads Soulsby and Whitehouse
// as code 2.
constexpr MethodCard ripple_words[] = {
    {"SOULSBY", 1},
    {"RAUDKIVI", 2},
    {"VAN_RIJN", 3},
    {"SOULSBY_WHITEHOUSE", 4},
    {"SOULSBY-WHITEHOUSE", 4},
};
constexpr MethodCard transport_words[] = {
    {"SOULSBY", 1},
    {"RAUDKIVI", 2},
    {"SOULSBY_WHITEHOUSE", 2},
    {"SOULSBY-WHITEHOUSE", 2},
};

template <size_t N>
const MethodCard* find_card(const MethodCard (&table)[N], std::string_view name) {
  for (const MethodCard& m : table) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// The code of a word in a name table (its position), 0 when it is not there.
template <size_t N>
int table_code(const std::array<std::string_view, N>& table, std::string_view word) {
  for (size_t k = 1; k < N; ++k) {
    if (table[k] == word) return static_cast<int>(k);
  }
  return 0;
}

void unknown_method_word(Diag& d, const Card& c, const std::string& word, std::string_view kept) {
  diag_warning(
      d, {"Unknown value on card " + c.name + ": " + word, "  Value kept: " + std::string(kept)});
}

}  // namespace

void fric_default(FricSettings& s) {
  s = FricSettings{};
}

bool fric_cards(FricSettings& s, Diag& d, const Card& c, ControlFile&, const std::string& flow_path,
                const std::string& params_file) {
  for (const FricReal& p : fric_reals) {
    if (c.is(p.name)) {
      s.*p.field = checked_real(d, c, card_read_real(d, c), false);
      if (p.field == &FricSettings::ripple_roughness_scale_factor ||
          p.field == &FricSettings::dune_roughness_scale_factor ||
          p.field == &FricSettings::grain_roughness_scale_factor ||
          p.field == &FricSettings::transport_roughness_scale_factor)
        card_without_effect(d, c,
                            "No step derives a bedform roughness: the bed keeps its own roughness "
                            "length");
      return true;
    }
  }
  for (const FricSwitch& o : fric_switches) {
    if (c.is(o.name)) {
      card_read_onoff(d, c, s.*o.field);
      return true;
    }
  }
  if (const MethodCard* m = find_card(constant_cards, c.name)) {
    const bool height = m->method == fric_roughness_height;
    const double v = height ? card_read_real_units(d, c, "m", "m") : card_read_real(d, c);
    // The logarithmic profile divides by the roughness length; Manning's n may be 0, a bed
    // without friction.
    s.fric_value = checked_real(d, c, v, height);
    // A Manning's n far above any bed's (0.01 to 0.2) stops the flow dead and the run ends only
    // as "divergent", naming nothing.
    if (m->method == fric_manning && v > 1.0)
      card_value_error(d, c, "Invalid value for card " + c.name,
                       "  Manning's n must be at most 1 s/m^(1/3)");
    s.bottom_roughness_method = m->method;
    s.fric_constant = true;
    return true;
  }
  if (const MethodCard* m = find_card(dataset_cards, c.name)) {
    s.fric_dataset = card_read_dataset(d, c, params_file, flow_path, s.fric_dataset);
    s.bottom_roughness_method = m->method;
    s.fric_constant = false;
    return true;
  }
  if (c.is("BOTTOM_ROUGHNESS_METHOD")) {
    // Card default: DYNAMIC
    const std::string word = card_read_text(d, c);
    const MethodCard* m = find_card(method_words, word);
    if (!m) card_value_error(d, c, "Invalid bottom roughness method");
    s.bottom_roughness_method = m->method;
  } else if (c.is("RIPPPLE_METHOD") || c.is("TRANSPORT_ROUGHNESS_METHOD")) {
    // Card default: SOULSBY
    const std::string word = card_read_text(d, c);
    const MethodCard* m =
        c.is("RIPPPLE_METHOD") ? find_card(ripple_words, word) : find_card(transport_words, word);
    if (!m) card_value_error(d, c, "Invalid wave ripple method");
    s.ripple_method = m->method;
  } else if (c.is("BED_FRICTION_COEF")) {
    // Card default: 0 (DYNAMIC)
    // A code outside the methods would leave the friction unset for the whole run.
    const int code = card_read_int(d, c);
    if (code < fric_dynamic || code > fric_linear) {
      card_value_error(d, c, "Invalid bottom roughness method", "  The code must be 0 to 4");
    }
    s.bottom_roughness_method = code;
  } else if (c.is("BOTTOM_FRICTION_INPUT")) {
    // Card default: none (the DYNAMIC method)
    const std::string word = card_read_text(d, c);
    const int code = table_code(friction_input_name, word);
    if (code > 0) {
      s.bottom_roughness_method = code;
    } else {
      unknown_method_word(d, c, word, std::to_string(s.bottom_roughness_method));
    }
  } else if (c.is("WAVE-CURRENT_MEAN_STRESS") || c.is("WAVE_CURRENT_MEAN_STRESS")) {
    // Card default: QUAD
    const std::string word = card_read_text(d, c);
    const int code = table_code(wave_current_model_name, word);
    if (code > 0) {
      s.wave_current_mean_stress = code;
    } else {
      unknown_method_word(d, c, word,
                   wave_current_model_name[static_cast<size_t>(
                       std::clamp(s.wave_current_mean_stress, 1, 7))]);
    }
  } else {
    return false;
  }
  return true;
}

namespace {

std::string on_off_text(bool v) {
  return v ? "ON" : "OFF";
}

// The roughness input lines: the constant, or the dataset's file (without its directory) and
// path.
void input_lines(Lines& l, const FricSettings& s, const char* constant, const char* file,
                 const char* path, const char* unit = "", double factor = 1.0) {
  if (s.fric_constant) {
    l.push_back(constant + fort_f(s.fric_value * factor, 6, 3) + unit);
    return;
  }
  const SplitPath sp = split_file_path(rtrim(s.fric_dataset.file));
  l.push_back(file + sp.name + "." + sp.extension);
  l.push_back(path + rtrim(s.fric_dataset.path));
}

}  // namespace

void fric_print(const FricSettings& s, const RunControl& rc, Diag& d) {
  Lines l = {"  Bottom and Wall Friction"};
  switch (s.bottom_roughness_method) {
    case fric_dynamic:
      l.push_back("    Dynamic bottom friction:    ON");
      // The ripple methods and roughness scaling factors are read but no step applies them: the
      // summary shows the roughness the friction is computed from.
      l.push_back("    Bed Roughness Length:       " + fort_1pe(fric_dynamic_z0, 10, 3) + " m");
      break;
    case fric_coefficient:
      input_lines(l, s, "    Constant Friction Coeff    ",
                  "    Friction Coeff File:       ", "    Friction Coeff Path:       ");
      break;
    case fric_manning:
      input_lines(l, s, "    Constant Mannings N:       ", "    Mannings N File:           ",
                  "    Mannings N Path:           ");
      break;
    case fric_roughness_height:
      input_lines(l, s, "    Constant Roughness Height: ", "    Roughness Height File:     ",
                  "    Roughness Height Path:     ", " mm", 1000.0);
      break;
    case fric_linear:
      if (!s.fric_constant) {
        // Stops at once, on the screen, without asking for a key.
        screen_stop(d, {l.front(), "ERROR: Linear bottom friction must be spatially constant"},
                    "Linear bottom friction must be spatially constant");
      }
      l.push_back("    Constant Linear Friction Coeff: " + fort_f(s.fric_value, 6, 3));
      break;
    default:
      break;
  }
  if (s.use_wall_friction) {
    l.push_back("    Wall Friction:              ON");
    l.push_back("    Wall Friction Factor:       " + fort_f(s.wall_friction_factor, 6, 3));
  } else {
    l.push_back("    Wall Friction:              OFF");
  }
  l.push_back("    Bed-slope Friction Factor:  " + on_off_text(s.bed_slope_friction_factor));
  if (rc.run_mode >= 3) {
    const int model = std::clamp(s.wave_current_mean_stress, 1, 7);
    l.push_back("    Wave-Current Mean Bottom Shear Stress Model: " +
                std::string(wave_current_model_name[static_cast<size_t>(model)]));
    if (model == wc_quad) {
      l.push_back("      Wave Bottom Friction Coefficient:        " +
                  fort_f(s.wave_bottom_friction_coefficient, 6, 3));
    }
  }
  if (s.flow_bbl_streaming) l.push_back("    Bottom boundary layer streaming: ON");
  diag_records(d, l);
}

}  // namespace kav
