// The total-load adaptation coefficient of every cell: how fast the transported load relaxes
// to its capacity, from an adaptation length or time and the cell's fall velocity; the
// composite methods build the length from a bed-load and a suspended-load length.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"
#include "sediment/sed_formulas.h"

namespace kav {

namespace {

// The floor of the composite lengths; a length that is not a number (a formula at zero
// current or depth) takes the floor too.
double floored(double v, double lmin) {
  return v > lmin ? v : lmin;
}

// Cell fall velocities, floored so that no method divides by zero.
Array1<double> cell_fall_velocity(const SedState& st, const SedSettings& s, int ncells,
                                  const SedFlowInputs& f) {
  // ws has the length of alphat. In the single-size case every entry takes wsfall(1); otherwise
  // only cells 1..ncells are set and the rest stay 0.
  Array1<double> ws(st.alphat.size(), 0.0);
  if (s.singlesize) {
    for (int i = 1; i <= ws.size(); ++i) ws(i) = std::max(st.wsfall(1), 1e-6);
    return ws;
  }
  const double visck = f.hydro.visck;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double d = st.d50(i);
      const double dstar = d * st.dstar_factor;
      double w;
      // Fall mode 1 uses sed_fallvel_soulsby. Any other mode uses sed_fallvel_wuwang, with a shape
      // factor averaged over the classes by the fractions of bed layer 1.
      if (s.sed_fall_mode == 1) {
        w = sed_fallvel_soulsby(visck, d, dstar, 0.0);
      } else {
        double sf = 0.0;
        for (int k = 1; k <= s.nsed; ++k) sf += st.pbk(1)(i, k) * st.corey_shape_factor(k);
        w = sed_fallvel_wuwang(sf, d, dstar, visck);
      }
      // The floor also replaces a fall velocity that is not a number, since the comparison is
      // false for it.
      ws(i) = w > 1e-6 ? w : 1e-6;
    }
  });
  return ws;
}

void bed_length(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                double lmin) {
  const int m = s.adaptation_method_bed;
  // Methods other than 2, 4 and 5 leave vlbed as it was.
  if (m != 2 && m != 4 && m != 5) return;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      double l = 0.0;
      if (m == 2) {
        // A time makes a length with the current that carries the load.
        l = f.uv(i) * s.adaptation_time_bed;
      } else if (m == 4) {
        // A rising bed (dzb above zero) takes the deposition length; a bed that is level or
        // falling takes the erosion length.
        l = st.dzb(i) > 0.0 ? s.adaptation_depo_length_bed : s.adaptation_eros_length_bed;
      } else {
        l = f.h(i) * s.adaptation_depth_factor_bed;
      }
      st.vlbed(i) = floored(l, lmin);
    }
  });
}

// Zero, negative and not-a-number values all fail the test and go to diag_error with the card
// name.
void check_positive(Diag& d, const char* card, double v) {
  if (v > 0.0) return;
  diag_error(d, {"Adaptation length, time or coefficient must be positive",
                 std::string("  Card: ") + card, "  Value: " + list_real(v)});
}

}  // namespace

// Fills vlsus for suspended methods 2 to 8 and leaves it alone for any other. Every result is
// floored at five times the drying depth, e.g. 0.05 for a drying depth of 0.01. ws divides here,
// so it relies on the 1e-6 floor that cell_fall_velocity gives it.
void adaptlensus(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                 const Array1<double>& ws) {
  const int m = s.adaptation_coeff_method_susp;
  if (m < 2 || m > 8) return;
  const double lmin = 5.0 * f.hydro.drying_depth;
  const double sqrt_grav = std::sqrt(f.hydro.grav);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double h = f.h(i);
      const double u = f.uv(i);
      const double w = ws(i);
      double l = 0.0;
      switch (m) {
        case 2:
          l = u * s.adaptation_time_suspended;
          break;
        case 3:
          // Length u*h/(w*coefficient): for u=0.5, h=2, w=0.01 and a coefficient of 1 it gives
          // 100.
          l = u * h / (w * s.adaptation_coefficient_suspended);
          break;
        case 4:
          l = st.dzb(i) > 0.0 ? s.adaptation_depos_length_suspended
                              : s.adaptation_eros_length_suspended;
          break;
        case 5:
          l = u * h / (adaptcoef_armanini_disilvio(h, st.d90(i), w, f.ustar(i), sqrt_grav) * w);
          break;
        case 6:
          l = u * h / (adaptcoef_lin(w, f.ustar(i)) * w);
          break;
        case 7:
          l = adapttime_gallappatti(h, u, w, f.ustar(i)) * u;
          break;
        default:
          // Only method 8 reaches here: u times the larger of 0.05h/w and 0.2. With h=2 and w=0.01
          // that is 10u; with h=0.02 and w=0.01 the 0.2 floor gives 0.2u.
          l = u * std::max(0.05 * h / w, 0.2);
          break;
      }
      st.vlsus(i) = floored(l, lmin);
    }
  });
}

// Computes alphat per cell as u*h/(L*ws) from a length L, or as h/(ws*T) from a time T. ws is
// computed before the method check. Methods 5 and 6 build vlbed and vlsus first, because their
// combined length reads both. Methods outside 1 to 6 return and leave alphat unchanged.
void adaptcoef(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f) {
  const Array1<double> ws = cell_fall_velocity(st, s, ncells, f);
  const int m = s.adaptation_method_total;
  if (m < 1 || m > 6) return;
  if (m >= 5) {
    bed_length(st, s, ncells, f, 5.0 * f.hydro.drying_depth);
    adaptlensus(st, s, ncells, f, ws);
  }
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double uh = f.uv(i) * f.h(i);
      double a = 0.0;
      switch (m) {
        case 1:
          a = uh / (ws(i) * s.adaptation_length_total);
          break;
        case 2:
          a = f.h(i) / (ws(i) * s.adaptation_time_total);
          break;
        case 3:
          // Method 3 takes vltot as it already stands in the state; adapt_check requires it to be
          // positive in every cell.
          a = uh / (st.vltot(i) * ws(i));
          break;
        case 4:
          a = uh / (ws(i) * (st.dzb(i) > 0.0 ? s.adaptation_length_total_deposition
                                             : s.adaptation_length_total_erosion));
          break;
        default: {
          const double fs = st.fraction_suspended(i);
          // Method 5 takes the longer length, and method 6 blends the two by the suspended
          // fraction. For example, vlbed 2, vlsus 10 and fs 0.25 give 0.75*2+0.25*10 = 4, where
          // method 5 gives 10.
          st.vltot(i) = m == 5 ? std::max(st.vlbed(i), st.vlsus(i))
                               : (1.0 - fs) * st.vlbed(i) + fs * st.vlsus(i);
          a = uh / (st.vltot(i) * ws(i));
          break;
        }
      }
      // Any nonzero iwet counts as wet. Dry cells get alphat 0, though methods 5 and 6 still write
      // their vltot.
      st.alphat(i) = f.iwet(i) != 0 ? a : 0.0;
    }
  });
}

// Uses the same floor as adaptcoef, five times the drying depth.
void adaptlenbed(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f) {
  bed_length(st, s, ncells, f, 5.0 * f.hydro.drying_depth);
}

// Checks only the inputs of the selected total method. For methods 5 and 6 it checks the bed and
// suspended parts: any bed method other than 2, 4 and 5 needs ADAPTATION_LENGTH_BED, and suspended
// methods outside 1 to 4 need no input here.
void adapt_check(const SedSettings& s, const SedState& st, const GridGeometry& g, Diag& d) {
  switch (s.adaptation_method_total) {
    case 1:
      check_positive(d, "ADAPTATION_LENGTH_TOTAL", s.adaptation_length_total);
      break;
    case 2:
      check_positive(d, "ADAPTATION_TIME_TOTAL", s.adaptation_time_total);
      break;
    case 3:
      for (int i = 1; i <= g.ncells; ++i) {
        if (st.vltot(i) > 0.0) continue;
        // Each cell whose vltot is not above zero is reported with its grid id rather than its
        // internal index.
        const int id = grid_cell_id(g, i);
        diag_error(d, {"Adaptation length must be positive",
                       "  Dataset: " + s.adaptation_length_file + " " + s.adaptation_length_path,
                       "  Cell: " + list_int(id), "  Value: " + list_real(st.vltot(i))});
      }
      break;
    case 4:
      check_positive(d, "ADAPTATION_EROS_LENGTH_TOTAL", s.adaptation_length_total_erosion);
      check_positive(d, "ADAPTATION_DEPO_LENGTH_TOTAL", s.adaptation_length_total_deposition);
      break;
    case 5:
    case 6:
      switch (s.adaptation_method_bed) {
        case 2:
          check_positive(d, "ADAPTATION_TIME_BED", s.adaptation_time_bed);
          break;
        case 4:
          check_positive(d, "ADAPTATION_EROS_LENGTH_BED", s.adaptation_eros_length_bed);
          check_positive(d, "ADAPTATION_DEPO_LENGTH_BED", s.adaptation_depo_length_bed);
          break;
        case 5:
          check_positive(d, "ADAPTATION_DEPTH_FACTOR_BED", s.adaptation_depth_factor_bed);
          break;
        default:
          check_positive(d, "ADAPTATION_LENGTH_BED", s.adaptation_length_bed);
          break;
      }
      switch (s.adaptation_coeff_method_susp) {
        case 1:
          check_positive(d, "ADAPTATION_LENGTH_SUSPENDED", s.adaptation_length_suspended);
          break;
        case 2:
          check_positive(d, "ADAPTATION_TIME_SUSPENDED", s.adaptation_time_suspended);
          break;
        case 3:
          check_positive(d, "ADAPTATION_COEFFICIENT_SUSPENDED", s.adaptation_coefficient_suspended);
          break;
        case 4:
          check_positive(d, "ADAPTATION_EROS_LENGTH_SUSPENDED", s.adaptation_eros_length_suspended);
          check_positive(d, "ADAPTATION_DEPO_LENGTH_SUSPENDED",
                         s.adaptation_depos_length_suspended);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace kav
