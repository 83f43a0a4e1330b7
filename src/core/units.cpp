/*
 * Converts values between units of one physical kind using a fixed vocabulary: each kind, 1 to 12,
 * lists its units with their accepted spellings and a size in the kind's reference unit.
 * unitconv_parse maps a spelling to a kind and a 1-based unit index. unitconv_coef turns two such
 * ids into a linear scale and offset. unitconv_scal and unitconv_vec then apply value = scale *
 * value + offset. Unknown or mismatched units end in diag_error through unit_error, which does not
 * return.
 */
#include "core/units.h"

#include <array>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/text_utils.h"

namespace kav {

namespace {

// forms are compared with lowercased input, so a spelling must be written in lower case to ever
// match.
struct UnitDef {
  std::vector<const char*> forms;
  double size;  // in the kind's reference unit; for temperature the kelvin scale (see below)
};

constexpr double kPi = 3.14159265358979323846;
// Cubic feet, yards and inches follow from the international foot (0.3048 m), yard (0.9144 m) and
// inch (0.0254 m).
constexpr double kFt3 = 0.3048 * 0.3048 * 0.3048;
constexpr double kYd3 = 0.9144 * 0.9144 * 0.9144;
constexpr double kLb = 0.45359237;
constexpr double kTon = 2240.0 * kLb;
constexpr double kOz = kLb / 16.0;
constexpr double kIn3 = 0.0254 * 0.0254 * 0.0254;
// The gallon of 231 cubic inches is the US liquid gallon.
constexpr double kGal = 231.0 * kIn3;
constexpr double kMile = 1609.344;
constexpr double kGrav = 9.80665;

// The degree sign "º" is the byte 0xBA in the code pages the program's files were first written
// in; its UTF-8 form is accepted too, since files edited on this system are UTF-8.
#define DEG1 "\xBA"
#define DEG2 "\xC2\xBA"

// Slot 0 is empty so that a kind number indexes the array directly. Within a kind, unit index u +
// 1 names units[u], and the order of the lists is the order in which unitconv_parse searches them.
const std::array<std::vector<UnitDef>, 13>& vocabulary() {
  static const std::array<std::vector<UnitDef>, 13> v = {{
      {},
      // 1 angle (radian)
      {{{"rad", "radian", "radians"}, 1.0},
       {{"deg", DEG1, DEG2, "degree", "degrees"}, kPi / 180.0}},
      // 2 time (second)
      {{{"s", "sec", "second", "seconds"}, 1.0},
       {{"min", "minute", "minutes"}, 60.0},
       {{"h", "hr", "hrs", "hour", "hours"}, 3600.0},
       {{"d", "dy", "day", "days"}, 86400.0},
       {{"w", "wk", "week", "weeks"}, 604800.0},
       {{"y", "yr", "yrs", "year", "years"}, 31536000.0}},
      // 3 length (metre)
      {{{"um", "micron", "microns"}, 1e-6},
       {{"mm", "millimeter", "millimeters"}, 1e-3},
       {{"cm", "centimeter", "centimeters"}, 1e-2},
       {{"m", "meter", "meters"}, 1.0},
       {{"km", "kilometer", "kilometers"}, 1000.0},
       {{"in", "inch", "inches"}, 0.0254},
       {{"ft", "feet", "foot"}, 0.3048},
       {{"yd", "yds", "yard", "yards"}, 0.9144},
       {{"sm", "smi", "mile", "mi", "statutemile", "statmi"}, kMile},
       {{"nm", "nmi", "nauticalmile", "nautmi"}, 1852.0}},
      // 4 speed (metre per second)
      {{{"mmps", "mm/s", "mm/sec", "millimeter/second", "millimeters/second"}, 1e-3},
       {{"cmps", "cm/s", "cm/sec", "centimeter/second", "centimeters/second"}, 1e-2},
       {{"mps", "m/s", "m/sec", "meter/second", "meters/second"}, 1.0},
       {{"kph", "km/hr", "km/h", "kilometer/hour", "kilometers/hour"}, 1.0 / 3.6},
       {{"fps", "ftps", "ft/s", "ft/sec", "feet/sec", "feet/second", "foot/second"}, 0.3048},
       {{"knot", "knots"}, 1852.0 / 3600.0},
       {{"mph", "mile/hr", "mi/hr", "miles/hour", "mile/hour"}, kMile / 3600.0},
       {{"m/min", "meter/minute", "meters/minute"}, 1.0 / 60.0},
       {{"m/hr", "m/hrs", "meter/hour", "meters/hour", "meters/hours"}, 1.0 / 3600.0},
       {{"ft/min", "fpm", "feet/min", "foot/min"}, 0.3048 / 60.0},
       {{"ft/hr", "ft/hour", "feet/hr", "feet/hour"}, 0.3048 / 3600.0}},
      // 5 temperature: size is the scale to kelvin; the offsets are in temperature_to_kelvin
      {{{DEG1 "c", DEG2 "c", "c", "celcius", "cel", "centigrade", "cen"}, 1.0},
       {{DEG1 "f", DEG2 "f", "f", "fahrenheit", "fah"}, 5.0 / 9.0},
       {{DEG1 "k", DEG2 "k", "k", "kelvin", "kel"}, 1.0},
       {{DEG1 "r", DEG2 "r", "r", "rankine", "ran"}, 5.0 / 9.0}},
      // 6 mass (kilogram); the ton is the long ton of 2240 pounds
      {{{"mg", "milligram"}, 1e-6},
       {{"cg", "centigram"}, 1e-5},
       {{"g", "gram"}, 1e-3},
       {{"kg", "kilogram"}, 1.0},
       {{"oz", "once"}, kOz},
       {{"lb", "pound"}, kLb},
       {{"ton", "tonus"}, kTon}},
      // 7 density (kilogram per cubic metre)
      {{{"g/cm^3", "g/cm3", "gram/cm^3", "gram/centimeter^3"}, 1000.0},
       {{"g/m^3", "g/m3", "gram/meter^3"}, 1e-3},
       {{"kg/m^3", "kg/m3", "kilogram/meter^3"}, 1.0},
       {{"oz/gal"}, kOz / kGal},
       {{"oz/in^3", "oz/in3", "oz/cin"}, kOz / kIn3},
       {{"lb/in^3", "lbs/in^3", "lb/in3", "lbs/in3", "lb/cin", "lbs/cin"}, kLb / kIn3},
       {{"lb/ft^3", "lb/ft3", "lb/cft", "lb/cf", "lbs/ft^3", "lbs/ft3", "lbs/cft", "lbs/cf"},
        kLb / kFt3},
       {{"lb/yd^3", "lb/yd3", "lb/cyd", "lbs/yd^3", "lbs/yd3", "lbs/cyd"}, kLb / kYd3},
       {{"ton/yd^3", "ton/yd3", "ton/cyd", "tons/yd^3", "tons/yd3", "tons/cyd"}, kTon / kYd3}},
      // 8 pressure (pascal)
      {{{"pa", "pascal", "pascals"}, 1.0},
       {{"hpa", "heptopascal", "heptopascals"}, 100.0},
       {{"kpa", "kilopascal", "kilopascals"}, 1000.0},
       {{"kg/cm^2"}, kGrav * 1e4},
       {{"kg/m^2"}, kGrav},
       {{"mb", "milibar"}, 100.0},
       {{"b", "bar"}, 1e5},
       {{"mmhg"}, 133.322387415},
       {{"inhg"}, 3386.389},
       {{"psf", "lb/ft^2", "lb/ft2", "lb/foot^2", "lb/foot2"}, kLb * kGrav / (0.3048 * 0.3048)},
       {{"psi", "lb/in^2", "lb/inch^2", "lb/in2", "lb/inch2"}, kLb * kGrav / (0.0254 * 0.0254)}},
      // 9 concentration (mass fraction)
      {{{"pph", "%"}, 1e-2},
       {{"ppt", "g/kg", "psu"}, 1e-3},
       {{"ppm", "mg/kg", "mgr/kg"}, 1e-6},
       {{"kg/kg", "g/g"}, 1.0}},
      // 10 flow rate (cubic metre per second)
      {{{"m^3/s", "cu m/s", "m^3/sec", "meter^3/second", "meter^3/seconds"}, 1.0},
       {{"cmh", "m^3/hr", "cu m/hr", "m^3/hour", "meter^3/hour", "meter^3/hours"}, 1.0 / 3600.0},
       {{"cmd", "m^3/d", "cu m/d", "m^3/day", "meter^3/day", "meter^3/days"}, 1.0 / 86400.0},
       {{"cfs", "ft^3/s", "cu ft/s", "ft^3/sec", "feet^3/second", "feet^3/seconds"}, kFt3},
       {{"cfh", "ft^3/hr", "cu ft/hr", "ft^3/hour", "feet^3/hour", "feet^3/hours"}, kFt3 / 3600.0},
       {{"cfd", "ft^3/d", "cu ft/d", "ft^3/day", "feet^3/day", "feet^3/days"}, kFt3 / 86400.0},
       {{"ls", "l/s", "l/sec", "l/second", "l/seconds"}, 1e-3},
       {{"lh", "l/h", "l/hr", "l/hour", "l/hours"}, 1e-3 / 3600.0},
       {{"ld", "l/d", "l/day", "l/days"}, 1e-3 / 86400.0},
       {{"cys", "yd^3/s", "cu yd/s", "yd^3/sec", "yard^3/second", "yard^3/seconds"}, kYd3},
       {{"cyh", "yd^3/hr", "cu yd/hr", "yard^3/hour", "yard^3/hours"}, kYd3 / 3600.0},
       {{"cyd", "yd^3/d", "cu yd/d", "yd^3/day", "yard^3/day", "yard^3/days"}, kYd3 / 86400.0}},
      // 11 volume (cubic metre)
      {{{"mm^3", "millimeter^3", "cu millimeter", "cu millimeters"}, 1e-9},
       {{"cm^3", "centimeter^3", "cu centimeter", "cu centimeters"}, 1e-6},
       {{"m^3", "cu m", "cu meter", "cu meters"}, 1.0},
       {{"km^3", "cu kilometer", "cu kilometers"}, 1e9},
       {{"in^3", "inch^3", "cu inch", "cu inches"}, kIn3},
       {{"ft^3", "feet^3", "foot^3"}, kFt3},
       {{"yd^3", "yds^3", "yard^3", "cu yards"}, kYd3},
       {{"sm^3", "smi^3", "mile^3", "cu mile", "mi^3", "cu mi", "statutemile^3", "statmi^3"},
        kMile * kMile * kMile},
       {{"nm^3", "nmi^3", "nauticalmile^3", "cu nauticalmile", "nautmi^3"},
        1852.0 * 1852.0 * 1852.0},
       {{"gal", "gallon", "gallons"}, kGal},
       {{"ml", "mililiter", "mililitre"}, 1e-6},
       {{"l", "liter", "litre"}, 1e-3}},
      // 12 acceleration (metre per second squared)
      {{{"m/s^2", "meter/second^2"}, 1.0}, {{"ft/s^2", "feet/second^2"}, 0.3048}},
  }};
  return v;
}
#undef DEG1
#undef DEG2

// Temperature: kelvin = scale * value + offset.
constexpr std::array<double, 5> kTempOffset = {0.0, 273.15, 459.67 * 5.0 / 9.0, 0.0, 0.0};

// Puts the heading line before the caller's lines and reports them all.
[[noreturn]] void unit_error(Diag& d, Lines lines) {
  lines.insert(lines.begin(), "Unit conversion error");
  diag_error(d, lines);
}

}  // namespace

// Number of units of a kind, or 0 for a kind outside 1 to 12.
int unitconv_kind_size(int kind) {
  if (kind < 1 || kind > 12) return 0;
  return static_cast<int>(vocabulary()[static_cast<size_t>(kind)].size());
}

int unitconv_parse(std::string_view name, UnitId& id) {
  id = UnitId{};
  // Only trailing blanks are trimmed, so a name with leading blanks is unknown.
  std::string n = rtrim(lowercase(name));
  // A blank name, or a lone '!', '#' or '-', parses as success with kind 0 and index 0, meaning no
  // unit was given.
  if (n.empty() || n == "!" || n == "#" || n == "-") return 0;
  const auto& v = vocabulary();
  // Kinds are searched in order, and the first matching spelling wins.
  for (int k = 1; k <= 12; ++k) {
    const auto& units = v[static_cast<size_t>(k)];
    for (size_t u = 0; u < units.size(); ++u) {
      for (const char* f : units[u].forms) {
        if (n == f) {
          id.kind = k;
          id.index = static_cast<int>(u) + 1;
          return 0;
        }
      }
    }
  }
  return -1;
}

std::string unitconv_words_of_kind(std::string_view unit) {
  UnitId id;
  // Blank or unknown units give an empty list. Otherwise the result holds every spelling of the
  // unit's kind joined by ", "; for "m/s" that is all the speed words from "mmps" to "feet/hour".
  if (unitconv_parse(unit, id) != 0 || id.kind == 0) return {};
  std::string words;
  for (const UnitDef& u : vocabulary()[static_cast<size_t>(id.kind)]) {
    for (const char* f : u.forms) {
      // The degree sign's two byte forms stand for the words after them.
      if (static_cast<unsigned char>(f[0]) >= 0x80) continue;
      if (!words.empty()) words += ", ";
      words += f;
    }
  }
  return words;
}

UnitPair unitconv_coef(Diag& d, std::string_view from, std::string_view to) {
  UnitId f, t;
  if (unitconv_parse(from, f) != 0)
    unit_error(d, {list_record("   Unknown \"from\" unit type: " + std::string(from))});
  if (unitconv_parse(to, t) != 0)
    unit_error(d, {list_record("   Unknown \"to\" unit type: " + std::string(to))});
  // Since unit_error never returns, the code past these checks always has two parsed units of the
  // same kind. Two blank units both have kind 0 and pass.
  if (f.kind != t.kind)
    unit_error(d, {"   \"To\" and \"from\" units do not match ",
                   list_record("   \"To\" Units: " + std::string(to)),
                   list_record("   \"From\" Units: " + std::string(from))});
  UnitPair p;
  // Two blank units, or two spellings of one unit such as "m" and "meter", keep UnitPair's
  // defaults.
  if (f.index == 0 || t.index == 0 || f.index == t.index) return p;
  const auto& units = vocabulary()[static_cast<size_t>(f.kind)];
  const double sf = units[static_cast<size_t>(f.index - 1)].size;
  const double st = units[static_cast<size_t>(t.index - 1)].size;
  // The value goes into the reference unit by sf and out of it by 1/st: feet to metres gives
  // 0.3048 / 1.0.
  p.scale = sf / st;
  // For temperature, kelvin = size * value + kTempOffset[index] on both sides, so the result is
  // (sf * v + off_f - off_t) / st. Celsius to Fahrenheit: scale is 1 / (5/9) = 1.8 and offset is
  // (273.15 - 255.372) * 1.8 = 32, so 100 becomes 212.
  if (f.kind == 5) {
    p.offset =
        (kTempOffset[static_cast<size_t>(f.index)] - kTempOffset[static_cast<size_t>(t.index)]) /
        st;
  }
  return p;
}

void unitconv_scal(Diag& d, std::string_view from, std::string_view to, double& value) {
  // Each call parses both names again; an unknown or mismatched pair stops the program here.
  UnitPair p = unitconv_coef(d, from, to);
  value = p.scale * value + p.offset;
}

void unitconv_vec(Diag& d, std::string_view from, std::string_view to, int n, double* values) {
  // The units are checked before n, so a bad pair is reported even for an empty array.
  UnitPair p = unitconv_coef(d, from, to);
  if (n <= 0) return;
  const double s = p.scale, o = p.offset;
  // A short array is converted without entering the threading runtime.
  if (n <= 5000) {
    for (int i = 0; i < n; ++i) values[i] = s * values[i] + o;
    return;
  }
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) values[i] = s * values[i] + o;
}

}  // namespace kav
