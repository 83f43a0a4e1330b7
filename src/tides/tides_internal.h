#pragma once
// The generated yearly tables and the constituent numbers the astronomy refers to.
#include <array>

#include "tides/tides.h"

namespace kav {

inline constexpr int tide_table_years = tide_table_last_year - tide_table_first_year + 1;

// One row per year, first to last: the year followed by the 37 values in list order.
using TideTableRow = std::array<double, tide_ncons + 1>;
extern const std::array<TideTableRow, tide_table_years> tide_factor_rows;
extern const std::array<TideTableRow, tide_table_years> tide_arg_rows;

// Positions in the constituent list.
enum TideIndex : int {
  tide_m2 = 1,
  tide_s2,
  tide_n2,
  tide_k1,
  tide_m4,
  tide_o1,
  tide_m6,
  tide_mk3,
  tide_s4,
  tide_mn4,
  tide_nu2,
  tide_s6,
  tide_mu2,
  tide_2n2,
  tide_oo1,
  tide_lambda2,
  tide_s1,
  tide_m1,
  tide_j1,
  tide_mm,
  tide_ssa,
  tide_sa,
  tide_msf,
  tide_mf,
  tide_rho1,
  tide_q1,
  tide_t2,
  tide_r2,
  tide_2q1,
  tide_p1,
  tide_2sm2,
  tide_m3,
  tide_l2,
  tide_2mk3,
  tide_k2,
  tide_m8,
  tide_ms4
};

}  // namespace kav
