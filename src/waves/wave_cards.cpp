// The constant-wave cards and the surface roller's settings, cards and summary.
#include <algorithm>
#include <array>
#include <string_view>

#include "core/fortran_format.h"
#include "waves/waves.h"

namespace kav {

namespace {

// Tests the card against every alias in the list with Card::is, so any of the listed names selects
// the same setting.
template <size_t N>
bool one_of(const Card& c, const std::array<std::string_view, N>& names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return c.is(n); });
}

// Each array holds the names accepted for one setting; the if-chains below test them in order and
// act on the first group that matches.
constexpr std::array<std::string_view, 3> kHeight = {"CONSTANT_WAVE_HEIGHT", "WAVE_HEIGHT_CONSTANT",
                                                     "SIGNIFICANT_WAVE_HEIGHT_CONSTANT"};
constexpr std::array<std::string_view, 3> kPeriod = {"CONSTANT_WAVE_PERIOD", "WAVE_PERIOD_CONSTANT",
                                                     "PEAK_WAVE_PERIOD_CONSTANT"};
constexpr std::array<std::string_view, 3> kDirection = {
    "CONSTANT_WAVE_DIRECTION", "WAVE_DIRECTION_CONSTANT", "MEAN_WAVE_DIRECTION_CONSTANT"};

constexpr std::array<std::string_view, 3> kRoller = {"CALC_ROLLER", "SURFACE_ROLLER", "ROLLER"};
constexpr std::array<std::string_view, 2> kDissCoef = {"ROLLER_DISSIPATION_COEFFICIENT",
                                                       "ROLLER_DISSIPATION_COEF"};
constexpr std::array<std::string_view, 2> kEffCoef = {"ROLLER_EFFICIENCY_COEFFICIENT",
                                                      "ROLLER_EFFICIENCY_COEF"};
constexpr std::array<std::string_view, 3> kScheme = {"ROLLER_SCHEME", "ROLLER_TRANSPORT_SCHEME",
                                                     "ROLLER_ADVECTION_SCHEME"};
constexpr std::array<std::string_view, 2> kCourant = {"ROLLER_COURANT", "ROLLER_COURANT_NUMBER"};

// Pads a summary label to 31 columns so that the values of all summary lines start in the same
// column.
std::string label31(std::string_view text) {
  return pad_right(text, 31);
}

}  // namespace

// Resets every wave setting to the default-constructed values of WaveSettings.
void wave_default(WaveSettings& s) {
  s = WaveSettings{};
}

// Returns false for a card that is not one of the three constant-wave settings, so the caller can
// pass it to another handler; the ControlFile is not used here.
bool wave_cards(WaveSettings& s, Diag& d, const Card& c, ControlFile&) {
  if (one_of(c, kHeight)) {
    s.const_wave_height = card_read_real_units(d, c, "m", "m");
  } else if (one_of(c, kPeriod)) {
    s.const_wave_period = card_read_real_units(d, c, "s", "s");
  } else if (one_of(c, kDirection)) {
    s.const_wave_direction = card_read_real_units(d, c, "deg", "deg");
  } else {
    return false;
  }
  // Any one of the three cards turns constant waves on, even when the other two are never given.
  s.const_waves = true;
  return true;
}

void rol_default(RollerSettings& s) {
  s = RollerSettings{};
}

// Matches by prefix and case as written: "LAX" or "LAXW" gives 2, "UPWIND2" or "SOU" gives 3, and
// anything else, including "UPWIND1" and an empty word, gives 1.
int rol_scheme_code(const std::string& word) {
  const std::string_view w(word);
  if (w.rfind("LAX", 0) == 0) return 2;
  if (w.rfind("UPWIND2", 0) == 0 || w.rfind("SOU", 0) == 0) return 3;
  return 1;
}

// Returns false for an unknown card so that another handler can be tried.
bool rol_cards(RollerSettings& s, Diag& d, const Card& c, ControlFile&) {
  if (one_of(c, kRoller)) {
    card_read_onoff(d, c, s.roller);
  } else if (one_of(c, kDissCoef)) {
    s.roller_dissipation_coefficient = card_read_real(d, c);
  } else if (one_of(c, kEffCoef)) {
    s.roller_efficiency_coefficient = card_read_real(d, c);
  } else if (c.is("ROLLER_NORM_TOLERANCE")) {
    s.roller_norm_tolerance = card_read_real(d, c);
  } else if (one_of(c, kScheme)) {
    // Card value: word: UPWIND1, LAX, UPWIND2 (or SOU); any other word UPWIND1; default UPWIND1
    s.roller_scheme = rol_scheme_code(card_read_text(d, c).substr(0, 37));
  } else if (one_of(c, kCourant)) {
    // Card value: number, kept between 0.01 and 1; default 0.5
    double v = card_read_real(d, c);
    // Worked values: 1.5 becomes 1.0, 0.0 becomes 0.01, and 0.3 is kept.
    if (v >= 1.0) v = 1.0;
    if (v <= 0.01) v = 0.01;
    s.roller_courant = v;
  } else {
    return false;
  }
  return true;
}

void rol_print(const RollerSettings& s, bool roller_flux_velocity, Diag& d) {
  // Starts with an empty record, so the summary is preceded by a blank line.
  Lines b{""};
  if (!s.roller) {
    b.push_back("Roller Model:                   OFF");
  } else {
    b.push_back("Roller Model:                   ON");
    b.push_back(std::string("  Mass Flux:                    ") +
                (roller_flux_velocity ? "ON" : "OFF"));
    b.push_back(label31("  Dissipation Coefficient:") +
                fort_f(s.roller_dissipation_coefficient, 6, 2));
    b.push_back(label31("  Wave Breaking Efficiency:") +
                fort_f(s.roller_efficiency_coefficient, 6, 2));
    b.push_back(label31("  Courant Number:") + fort_f(s.roller_courant, 6, 2));
    // Code 1 prints UPWIND1, code 2 prints LAX, and every other code prints UPWIND2.
    const char* scheme = s.roller_scheme == 1   ? "UPWIND1"
                         : s.roller_scheme == 2 ? "LAX"
                                                : "UPWIND2";
    b.push_back(std::string("  Transport Scheme:             ") + scheme);
  }
  diag_records(d, b);
}

}  // namespace kav
