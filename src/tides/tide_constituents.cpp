// The constituent list and the built-in yearly table.
#include <array>

#include "tides/tides.h"
#include "tides/tides_internal.h"

namespace kav {

namespace {

// Position k-1 holds constituent k, so this order must match TideIndex: tide_m2 = 1 sits at index
// 0. species counts the cycles per day. S2, at 30 degrees per hour, turns 720 degrees in 24 hours,
// which is 2 cycles.
constexpr std::array<TideConstituent, tide_ncons> kConstituents = {{
    {"M2", 28.984104, 2},   {"S2", 30.0, 2},       {"N2", 28.43973, 2},    {"K1", 15.041069, 1},
    {"M4", 57.96821, 4},    {"O1", 13.943035, 1},  {"M6", 86.95232, 6},    {"MK3", 44.025173, 3},
    {"S4", 60.0, 4},        {"MN4", 57.423832, 4}, {"NU2", 28.512583, 2},  {"S6", 90.0, 6},
    {"MU2", 27.968208, 2},  {"2N2", 27.895355, 2}, {"OO1", 16.139101, 1},  {"LDA2", 29.455626, 2},
    {"S1", 15.0, 1},        {"M1", 14.496694, 1},  {"J1", 15.5854435, 1},  {"MM", 0.5443747, 0},
    {"SSA", 0.0821373, 0},  {"SA", 0.0410686, 0},  {"MSF", 1.0158958, 0},  {"MF", 1.0980331, 0},
    {"RHO1", 13.471515, 1}, {"Q1", 13.398661, 1},  {"T2", 29.958933, 2},   {"R2", 30.041067, 2},
    {"2Q1", 12.854286, 1},  {"P1", 14.958931, 1},  {"2SM2", 31.015896, 2}, {"M3", 43.47616, 3},
    {"L2", 29.528479, 2},   {"2MK3", 42.92714, 3}, {"K2", 30.082138, 2},   {"M8", 115.93642, 8},
    {"MS4", 58.984104, 4},
}};

}  // namespace

const TideConstituent& tide_constituent(int k) {
  // Numbering starts at 1 to match Array1 and TideIndex. The check rejects 0 and 38.
  KAV_CHECK(k >= 1 && k <= tide_ncons, "constituent number out of range");
  return kConstituents[static_cast<size_t>(k - 1)];
}

std::string_view tide_run_name(int k) {
  // The run list spells lambda-2 out in full; everything else is named as in the table.
  if (k == tide_lambda2) return "LAMBDA2";
  return tide_constituent(k).name;
}

void tide_const_table(int year, Array1<std::string>& names, Array1<double>& speeds,
                      Array1<int>& species, Array1<double>& factors, Array1<double>& args) {
  // The arrays only grow. Entries beyond the 37th in a longer array are left untouched.
  if (names.size() < tide_ncons) names.resize(tide_ncons);
  if (speeds.size() < tide_ncons) speeds.resize(tide_ncons);
  if (species.size() < tide_ncons) species.resize(tide_ncons);
  if (factors.size() < tide_ncons) factors.resize(tide_ncons);
  if (args.size() < tide_ncons) args.resize(tide_ncons);
  for (int k = 1; k <= tide_ncons; ++k) {
    const TideConstituent& c = tide_constituent(k);
    names(k) = std::string(c.name);
    speeds(k) = c.speed;
    species(k) = c.species;
    // The defaults are written first, so a year outside the table returns with factor 1 and
    // argument 0 for every constituent.
    factors(k) = 1.0;
    args(k) = 0.0;
  }
  if (year < tide_table_first_year || year > tide_table_last_year) return;
  // The row index is the year minus 1850: 1850 is row 0 and 2050 is row 200.
  const auto& f = tide_factor_rows[static_cast<size_t>(year - tide_table_first_year)];
  const auto& v = tide_arg_rows[static_cast<size_t>(year - tide_table_first_year)];
  // The rows carry their year; a mismatch means the generated tables are out of order.
  KAV_CHECK(f[0] == year && v[0] == year, "tidal table rows out of order");
  for (int k = 1; k <= tide_ncons; ++k) {
    // Element 0 is the year, so constituent k sits at element k.
    factors(k) = f[static_cast<size_t>(k)];
    args(k) = v[static_cast<size_t>(k)];
  }
}

}  // namespace kav
