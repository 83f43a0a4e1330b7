#pragma once
// Conversion of numbers between named units of the same kind (angle, time, length, speed,
// temperature, mass, density, pressure, concentration, flow rate, volume, acceleration).
#include <string_view>
#include <vector>

#include "core/diag.h"

namespace kav {

struct UnitId {
  int kind = 0;   // 0 none (blank or a placeholder), 1..12 the kinds above
  int index = 0;  // 1-based within the kind; 0 with kind 0
};

// Status 0 for a known name or a placeholder (blank, "!", "#", "-"); -1 for an unknown name.
int unitconv_parse(std::string_view name, UnitId& id);

struct UnitPair {
  double scale = 1.0;
  double offset = 0.0;
};
// The pair that turns a value in `from` into `to` (value * scale + offset). Unknown names and
// units of different kinds are fatal "Unit conversion error".
UnitPair unitconv_coef(Diag& d, std::string_view from, std::string_view to);
void unitconv_scal(Diag& d, std::string_view from, std::string_view to, double& value);
void unitconv_vec(Diag& d, std::string_view from, std::string_view to, int n, double* values);
inline void unitconv_vec(Diag& d, std::string_view from, std::string_view to,
                         std::vector<double>& values) {
  unitconv_vec(d, from, to, static_cast<int>(values.size()), values.data());
}

// Every word of the units of the kind that `unit` belongs to ("s, sec, second, ..."), for
// messages that say what is accepted; empty for an unknown unit.
std::string unitconv_words_of_kind(std::string_view unit);

// Number of units of a kind, and the size of a unit in its kind's reference unit (every kind
// but temperature); for tests and tables.
int unitconv_kind_size(int kind);

}  // namespace kav
