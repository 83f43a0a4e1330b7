// Sediment properties and size classes: the property and grain-size cards, the size-class
// records and the SEDIMENT_SIZE_CLASS_BEGIN block.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/fortran_format.h"
#include "sediment/sediment_internal.h"

namespace kav {

using namespace sed_detail;

void sed_class_resize(SedSettings& s) {
  s.sed_classes.resize(static_cast<size_t>(std::max(s.nsed, 0)));
}

namespace {

constexpr std::string_view kClassBlock = "SEDIMENT_SIZE_CLASS_BEGIN";

SedSizeClass& sed_class(SedSettings& s, int k) {
  return s.sed_classes[static_cast<size_t>(k - 1)];
}

void read_porosity(SedSettings& s, Diag& d, const Card& c) {
  const double p = plain_real(d, c);
  if (p < 0.3) {
    diag_warning(d, {"Extremely low sediment porosity specified", "  Porosity: " + list_real(p),
                     "  Consider using a larger value",
                     "  Note: The sediment porosity is not a calibration parameter"});
  } else if (p > 0.46) {
    diag_warning(d, {"Extremely high sediment porosity specified", "  Porosity: " + list_real(p),
                     "  Note: The sediment porosity is not a calibration parameter"});
  }
  s.sediment_porosity = p;
}

void read_shape_factor(SedSettings& s, Diag& d, const Card& c) {
  const double v = plain_real(d, c);
  if (v < 0.3) {
    diag_warning(d, {"Relatively small Corey shape factor specified",
                     "  Corey Shape Factor: " + list_real(v)});
  } else if (v > 1.0) {
    diag_warning(d, {"Corey shape factor cannot be greater than 1.0", "  Setting to 1.0"});
  }
  s.sediment_corey_shape_factor = std::max(std::min(v, 1.0), 0.1);
}

// One grain size for the whole run: one class and one bed layer.
// A grain diameter in mm between fine clay (0.1 micrometre) and a boulder of 10 m: beyond, the
// transport formulas overflow and the run would end naming nothing.
double checked_diameter(Diag& d, const Card& c, double mm) {
  if (!(mm >= 1e-4 && mm <= 1e4))
    card_fail(d, c,
              {"Invalid grain size on card " + c.name + ": " + fmt::format("{}", mm) + " mm",
               "  A grain size is 0.0001 to 10000 mm"});
  return mm;
}

void single_size(SedSettings& s, Diag& d, const Card& c) {
  s.constant_grain_size = checked_diameter(d, c, card_read_real_units(d, c, "mm", "mm"));
  s.nsed = 1;
  s.nlay = 1;
  sed_class_resize(s);
  bed_layer_resize(s);
  s.singlesize = true;
  if (c.is("CONSTANT_GRAIN_SIZE")) {
    // Card value: number and optional unit word (mm without one): one grain size everywhere;
    //   default none
    s.constant_grain_size_given = true;
    s.variable_d50 = false;
    s.grain_size_from_d50 = false;
  } else if (c.is("SEDIMENT_GRAIN_SIZE")) {
    // Card value: number and optional unit word (mm without one): one grain size; default none
    s.variable_d50 = false;
  } else {
    s.variable_d50 = true;
    s.transport_grain_size_given = true;
    s.grain_size_from_d50 = false;
  }
  sed_class(s, 1).diameter = s.constant_grain_size;
}

void read_fall_velocity(SedSettings& s, Diag& d, const Card& c) {
  if (s.nsed >= 2) card_fail(d, c, {"Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes"});
  s.nlay = 1;
  bed_layer_resize(s);
  s.nsed = 1;
  sed_class_resize(s);
  sed_class(s, 1).fall_velocity = card_read_real_units(d, c, "m/s", "m/s");
  sed_class(s, 1).fall_formula = 1;
}

void read_fall_velocities(SedSettings& s, Diag& d, const Card& c) {
  const int n = plain_count(d, c);
  check_at_most(d, c, n, kMaxSizeClasses, "size classes");
  const std::vector<double> w = plain_list(d, c, n);
  s.nsed = n;
  sed_class_resize(s);
  for (int k = 1; k <= n; ++k) {
    sed_class(s, k).fall_velocity = w[static_cast<size_t>(k - 1)];
    sed_class(s, k).fall_formula = 1;
  }
}

// Class diameters from a list, smallest first.
void read_diameters(SedSettings& s, Diag& d, const Card& c, bool check_count) {
  const int n = plain_count(d, c);
  if (check_count && n < s.nsed)
    card_fail(d, c,
              {"Number of sediment classes is defined incorrectly",
               "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER"});
  check_at_most(d, c, n, kMaxSizeClasses, "size classes");
  std::vector<double> diam = plain_list(d, c, n);
  s.nsed = n;
  sed_class_resize(s);
  std::sort(diam.begin(), diam.end());
  for (int k = 1; k <= n; ++k) {
    sed_class(s, k).diameter = diam[static_cast<size_t>(k - 1)];
    sed_class(s, k).diam_input = 1;
  }
  s.singlesize = false;
}

void read_limits(SedSettings& s, Diag& d, const Card& c) {
  const int m = plain_count(d, c, 2);
  check_at_most(d, c, m - 1LL, kMaxSizeClasses, "size classes");
  std::vector<double> lim = plain_list(d, c, m);
  s.nsed = m - 1;
  sed_class_resize(s);
  std::sort(lim.begin(), lim.end());
  for (int k = 1; k <= s.nsed; ++k) {
    sed_class(s, k).diam_lower = lim[static_cast<size_t>(k - 1)];
    sed_class(s, k).diam_upper = lim[static_cast<size_t>(k)];
    sed_class(s, k).diam_input = 2;
  }
  s.singlesize = false;
}

// A formula named by its first two letters: code_so for SO..., code_wu for WU..., else 0.
int formula_code(std::string_view w, int code_so, int code_wu) {
  if (head(w, 2) == "SO") return code_so;
  if (head(w, 2) == "WU") return code_wu;
  return 0;
}

// Records by non-decreasing diameter. The swap moves the displaced record behind its equal
// neighbours, so equal diameters do not always keep their block order.
void sort_classes(SedSettings& s) {
  auto& v = s.sed_classes;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    double smallest = std::numeric_limits<double>::infinity();
    size_t j = i;
    for (size_t k = i; k < v.size(); ++k) {
      if (v[k].diameter < smallest) {
        smallest = v[k].diameter;
        j = k;
      }
    }
    if (j != i) std::swap(v[i], v[j]);
  }
}

}  // namespace

void sed_class_block(SedSettings& s, Diag& d, const Card& begin, ControlFile& cf) {
  ++s.nsed;
  sed_class_resize(s);
  SedSizeClass& r = sed_class(s, s.nsed);
  Card c;
  for (;;) {
    if (!cf.next_line(c)) block_unended(d, kClassBlock, begin, nullptr);
    if (c.name.empty()) continue;  // comment or empty line
    if (any_of(c, {"SEDIMENT_SIZE_CLASS_END", "END"})) break;
    if (c.is("NAME")) {
      r.name = plain_word(d, c);
    } else if (any_of(c, {"DIAMETER", "CHARACTERISTIC_DIAMETER"})) {
      // Card default: none: required
      r.diameter = card_read_real_units(d, c, "mm", "mm");
      r.diam_input = 1;
    } else if (any_of(c, {"DIAMETER_LIMITS", "DIAMETER_BOUNDS"})) {
      // Card value: two numbers, the class's smallest and largest diameter in mm; default none
      r.diam_lower = plain_real(d, c, 1);
      r.diam_upper = plain_real(d, c, 2);
      r.diam_input = 2;
    } else if (any_of(c, {"COREY_SHAPE_FACTOR", "SHAPE_FACTOR", "SHAPE"})) {
      r.shape_factor = plain_real(d, c);
      r.shape_given = true;
    } else if (c.is("FALL_VELOCITY")) {
      // Card default: SOULSBY
      // A formula name or a number; a word that is neither is refused by the number reader.
      const int code = formula_code(plain_word(d, c), 2, 3);
      if (code > 0) {
        r.fall_formula = code;
      } else {
        r.fall_velocity = card_read_real_units(d, c, "m/s", "m/s");
        r.fall_formula = 1;
      }
    } else if (c.is("FALL_VELOCITY_FORMULA")) {
      // Card default: SOULSBY
      r.fall_formula = formula_code(plain_word(d, c), 2, 3);
      if (r.fall_formula == 0) {
        diag_warning(d, {"Invalid Sediment Fall Velocity Formula", "  Using SOULSBY"});
        r.fall_formula = 2;
      }
    } else if (any_of(c, {"SHIELDS_PARAMETER", "SHIELDS", "CRITICAL_SHIELDS",
                          "CRITICAL_SHIELDS_PARAMETER"})) {
      // Card default: none (CRITICAL_SHEAR_FORMULA decides)
      r.shields = plain_real(d, c);
      r.shear_formula = 1;
    } else if (any_of(c, {"CRITICAL_SHEAR_FORMULA", "CRITICAL_STRESS_FORMULA"})) {
      // Card default: SOULSBY
      r.shear_formula = formula_code(plain_word(d, c), 3, 4);
      if (r.shear_formula == 0) {
        diag_warning(d, {"Invalid Sediment Critical Shear Stress Formula", "  Using SOULSBY"});
        r.shear_formula = 3;
      }
    } else if (any_of(c, {"CRITICAL_SHEAR_STRESS", "CRITICAL_STRESS", "CRITICAL_SHEAR"})) {
      // Card default: SOULSBY
      const int code = formula_code(plain_word(d, c), 3, 4);
      if (code > 0) {
        r.shear_formula = code;
      } else {
        r.crit_shear = card_read_real_units(d, c, "Pa", "Pa");
        r.shear_formula = 2;
      }
    } else if (ends_block_early(c)) {
      block_unended(d, kClassBlock, begin, &c);
    } else {
      diag_warning(
          d, {"Invalid Card: ", c.name, "  Found in block: ", "    SEDIMENT_SIZE_CLASS_BEGIN"});
      card_not_taken(d, c, &begin);
    }
  }
  if (r.diameter < 0.0) {
    // The limits alone do not make the class: its characteristic diameter is a card of its own.
    Lines why{"No characteristic grain size specified for sediment size class",
              "  The block " + begin.name + " begun at line " + std::to_string(begin.line_no) +
                  " of " + begin.file + " has no DIAMETER (or CHARACTERISTIC_DIAMETER) card"};
    if (r.diam_lower >= 0.0 || r.diam_upper >= 0.0)
      why.push_back(
          fmt::format("  Its DIAMETER_LIMITS ({} to {} mm) bound the class; give the "
                      "class's own diameter in mm with DIAMETER as well",
                      r.diam_lower, r.diam_upper));
    diag_error(d, why);
  }
  if (s.nsed >= 2) sort_classes(s);
}

namespace sed_detail {

bool sed_property_cards(SedSettings& s, Diag& d, const Card& c, ControlFile& cf) {
  if (c.is("SEDIMENT_DENSITY")) {
    s.sediment_density = card_read_real_units(d, c, "kg/m^3", "kg/m^3");
  } else if (c.is("SEDIMENT_POROSITY")) {
    read_porosity(s, d, c);
  } else if (c.is("SEDIMENT_COREY_SHAPE_FACTOR")) {
    // Card default: 0.7
    read_shape_factor(s, d, c);
  } else if (any_of(c, {"SEDIMENT_FALL_VELOCITY_FORMULA", "SEDIMENT_FALL_VEL_FORM",
                        "FALL_VELOCITY_FORMULA"})) {
    // Card default: SOULSBY
    // Reaches the classes that exist now; later classes keep "not given".
    const int code = formula_code(plain_word(d, c), 2, 3);
    if (code > 0)
      for (SedSizeClass& r : s.sed_classes) r.fall_formula = code;
  } else if (c.is("SEDIMENT_FALL_VELOCITY")) {
    // Card default: none (SOULSBY's formula)
    read_fall_velocity(s, d, c);
  } else if (c.is("SEDIMENT_FALL_VELOCITIES")) {
    // Card default: none (SOULSBY's formula)
    read_fall_velocities(s, d, c);
  } else if (any_of(c, {"CONSTANT_GRAIN_SIZE", "SEDIMENT_GRAIN_SIZE", "TRANSPORT_GRAIN_SIZE"})) {
    single_size(s, d, c);
  } else if (c.is("SEDIMENT_SIZE_CLASS_NUMBER")) {
    // Card default: as many as the size-class cards give (1 for a single grain size)
    s.nsed = std::max(plain_int(d, c), 1);
    check_at_most(d, c, s.nsed, kMaxSizeClasses, "size classes");
  } else if (c.is("MULTIPLE_GRAIN_SIZES")) {
    // Card default: none
    read_diameters(s, d, c, false);
  } else if (c.is("SEDIMENT_SIZE_CLASS_DIAMETERS")) {
    // Card default: none
    read_diameters(s, d, c, true);
  } else if (c.is("SEDIMENT_SIZE_CLASS_LIMITS")) {
    // Card default: none
    read_limits(s, d, c);
  } else if (c.is("SEDIMENT_SIZE_CLASS_BEGIN")) {
    sed_class_block(s, d, c, cf);
  } else {
    return false;
  }
  return true;
}

}  // namespace sed_detail

}  // namespace kav
