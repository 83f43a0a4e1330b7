// The sediment section of the run summary.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "core/fortran_format.h"
#include "sediment/sediment.h"

namespace kav {

namespace {

// Short names of the spatial derivative methods as the summaries print them (code 0 is the
// hybrid of old control files).
constexpr std::array<std::string_view, 9> derivative_scheme_name = {
    "HYBRID", "CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"};

// Codes outside the table print as plain numbers. With the nine derivative names, code 9 prints
// "9".
template <class T, size_t N>
std::string name_of(const std::array<T, N>& table, int code) {
  return code >= 0 && code < static_cast<int>(N) ? rtrim(table[static_cast<size_t>(code)])
                                                 : std::to_string(code);
}

// Minimum, maximum and mean over the active cells of each layer's share of each class, in %:
// v[L-1](k, 1..3).
struct Stats {
  // One nsed×3 table per layer, indexed layer−1, with columns minimum, maximum and mean.
  std::vector<Array2<double>> v;
};

// For each layer and class, the extremes and mean of the pbk fraction over cells 1 to ncells are
// turned into percent.
Stats layer_stats(const SedSettings& s, const SedState& st, int ncells) {
  Stats r;
  r.v.assign(static_cast<size_t>(s.nlay), Array2<double>(s.nsed, 3));
  for (int l = 1; l <= s.nlay; ++l) {
    Array2<double>& a = r.v[static_cast<size_t>(l - 1)];
    for (int k = 1; k <= s.nsed; ++k) {
      // Sentinels of ±1e6 give way to the first cell's value. A layer absent from pbk keeps them,
      // unscaled, with a mean of 0.
      a(k, 1) = 1000000.0;
      a(k, 2) = -1000000.0;
      a(k, 3) = 0.0;
    }
    if (st.pbk.size() < l) continue;
    const Array2<double>& p = st.pbk(l);
    for (int i = 1; i <= ncells; ++i) {
      for (int k = 1; k <= s.nsed; ++k) {
        a(k, 1) = std::min(a(k, 1), p(i, k));
        a(k, 2) = std::max(a(k, 2), p(i, k));
        a(k, 3) += p(i, k);
      }
    }
    for (int k = 1; k <= s.nsed; ++k) {
      a(k, 1) *= 100.0;
      a(k, 2) *= 100.0;
      // The divisor max(ncells, 1) gives a mean of 0 for no cells. For example, fractions 0.2 and
      // 0.4 over 2 cells give 30.
      a(k, 3) = a(k, 3) * 100.0 / std::max(ncells, 1);
    }
  }
  return r;
}

// A single size prints class 1 one property per line. Several sizes print a table with one row per
// class. Shields parameter and critical stress appear only for capacity formula 1.
void grain_lines(Lines& l, const SedSettings& s, const SedState& st) {
  if (s.singlesize) {
    l.push_back("    Charactestic Diameter:    " + fort_f(st.diam(1) * 1000.0, 8, 3) +
                fort_a("mm", 5));
    l.push_back("    Fall Velocity:          " + fort_f(st.wsfall(1), 10, 4) + " m/s");
    l.push_back("    Corey Shape Factor:     " + fort_f(st.corey_shape_factor(1), 10, 4));
    if (s.sed_capacity_formula == 1) {
      l.push_back("    Shields Parameter:      " + fort_f(st.crit_shields(1), 10, 4));
      l.push_back("    Critical Shear Stress:  " + fort_f(st.crit_shear_stress(1), 10, 4) + " Pa");
    }
    // Only one source line is printed, tested in this order.
    if (s.grain_size_from_d50) {
      l.push_back("    Grain Size Determined from D50 Dataset");
    } else if (s.transport_grain_size_given) {
      l.push_back("    Transport Grain Size Specified");
    } else if (s.constant_grain_size_given) {
      l.push_back("    Constant Grain Size Specified");
    }
    return;
  }
  const bool lv = s.sed_capacity_formula == 1;
  if (lv) {
    l.push_back("    Size   Characteristic    Fall        Shields    Critical   Corey Shape");
    l.push_back("    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor");
  } else {
    l.push_back("    Size   Characteristic    Fall      Corey Shape");
    l.push_back("    Class   Diameter,mm   Velocity,m/s   Factor");
  }
  for (int k = 1; k <= s.nsed; ++k) {
    std::string r = "   " + fort_i(k, 3) + " ";
    r += "   " + fort_f(st.diam(k) * 1000.0, 10, 4);
    r += "   " + fort_f(st.wsfall(k), 10, 4);
    if (lv) {
      r += "   " + fort_f(st.crit_shields(k), 10, 4);
      r += "   " + fort_f(st.crit_shear_stress(k), 10, 4);
      r += "  " + fort_f(st.corey_shape_factor(k), 10, 3);
    } else {
      r += "   " + fort_f(st.corey_shape_factor(k), 10, 4);
    }
    l.push_back(r);
  }
}

// Methods 1 to 4 print their total-load parameter and stop. Methods 5 and 6 go on to the bed-load
// and suspended-load blocks. Any other code prints only the method name.
void adaptation_lines(Lines& l, const SedSettings& s) {
  l.push_back("  Total-load Adaptation Coefficient");
  l.push_back("    Method:                     " +
              name_of(adapt_total_names, s.adaptation_method_total));
  switch (s.adaptation_method_total) {
    case 1:
      l.push_back("    Adaptation length:         " + fort_f(s.adaptation_length_total, 6, 2) +
                  " m");
      return;
    case 2:
      l.push_back("    Adaptation time:           " + fort_f(s.adaptation_time_total, 6, 2) +
                  " sec");
      return;
    case 3:
      l.push_back("    Adaptation length file:     " + rtrim(s.adaptation_length_file));
      l.push_back("    Adaptation length path:     " + rtrim(s.adaptation_length_path));
      return;
    case 4:
      l.push_back("    Erosion length:            " +
                  fort_f(s.adaptation_length_total_erosion, 6, 2) + " m");
      l.push_back("    Deposition length:         " +
                  fort_f(s.adaptation_length_total_deposition, 6, 2) + " m");
      return;
    case 5:
    case 6:
      break;
    default:
      return;
  }
  l.push_back("  Bed-load Adaptation Coefficient");
  l.push_back("    Method:                     " +
              name_of(adapt_bed_names, s.adaptation_method_bed));
  if (s.adaptation_method_bed == 1) {
    l.push_back("    Adaptation length:         " + fort_f(s.adaptation_length_bed, 6, 2) + " m");
  } else if (s.adaptation_method_bed == 2) {
    l.push_back("    Adaptation time:           " + fort_f(s.adaptation_time_bed, 6, 2) + " sec");
  } else if (s.adaptation_method_bed == 5) {
    l.push_back("    Depth dependant factor:    " + fort_f(s.adaptation_depth_factor_bed, 6, 2));
  }
  l.push_back("  Suspended-load Adaptation Coefficient ");
  l.push_back("    Method:                     " +
              name_of(adapt_susp_names, s.adaptation_coeff_method_susp));
  if (s.adaptation_coeff_method_susp == 1) {
    l.push_back("    Adaptation length:         " + fort_f(s.adaptation_length_suspended, 6, 2) +
                " m");
  } else if (s.adaptation_coeff_method_susp == 2) {
    l.push_back("    Adaptation time:           " + fort_f(s.adaptation_time_suspended, 6, 2) +
                " sec");
  } else if (s.adaptation_coeff_method_susp == 3) {
    l.push_back("    Adaptation coefficient:    " +
                fort_f(s.adaptation_coefficient_suspended, 6, 2));
  }
}

// The row reads bounds k and k+1, so sed_class_bounds must hold nsed+1 values.
std::string class_row_head(const SedState& st, int k) {
  return "   " + fort_i(k, 5) + "  " + fort_f(st.sed_class_bounds(k) * 1000.0, 8, 3) + "  " +
         fort_f(st.sed_class_bounds(k + 1) * 1000.0, 8, 3) + "  " +
         fort_f(st.diam(k) * 1000.0, 8, 3) + "    ";
}

void stats_table(Lines& l, const SedSettings& s, const SedState& st, const Array2<double>& a) {
  l.push_back("    Layer grain size distribution summary (all cells)");
  l.push_back("            Lower     Upper  Characteristic   Minimum    Maximum     Mean");
  l.push_back("    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%");
  for (int k = 1; k <= s.nsed; ++k) {
    l.push_back(class_row_head(st, k) + "   " + fort_f(a(k, 1), 8, 2) + "   " +
                fort_f(a(k, 2), 8, 2) + "   " + fort_f(a(k, 3), 8, 2));
  }
}

// sed_pct_slot is 1-based, hence the −1. For p = 50 the labels read "    D50 Dataset File/Path".
void file_path_lines(Lines& l, const BedLayer& b, int p) {
  const SedPctSlot& slot = b.pct[static_cast<size_t>(sed_pct_slot(p) - 1)];
  const std::string name = "    D" + std::to_string(p);
  l.push_back(name + " Dataset File:           " + rtrim(slot.file));
  l.push_back(name + " Dataset Path:           " + rtrim(slot.path));
}

// Layers are listed up to the smaller of nlay and the configured layers. A layer with composition
// method 0 is skipped entirely.
void bed_layer_lines(Lines& l, const SedSettings& s, const SedState& st, const Stats& stats) {
  l.push_back("  Mixing Layer");
  if (s.mixing_layer_constant) {
    l.push_back("    Formulation:                CONSTANT");
    l.push_back("    Thickness:                 " +
                fort_f(s.active_layer_thickness_constant, 6, 2));
  } else {
    l.push_back("    Formulation:                AUTOMATIC");
  }
  l.push_back("  Minimum Layer Thickness:    " + fort_f(s.bed_layer_min_thickness, 6, 2));
  l.push_back("  Maximum Layer Thickness:    " + fort_f(s.bed_layer_max_thickness, 6, 2));
  l.push_back("  Number of Bed Layers:         " + fort_i(s.nlay, 2));
  for (int j = 1; j <= s.nlay && j <= static_cast<int>(s.bed_layers.size()); ++j) {
    const BedLayer& b = s.bed_layers[static_cast<size_t>(j - 1)];
    if (b.comp_input == 0) continue;
    l.push_back("   Bed Layer: " + fort_i(j, 2));
    l.push_back("    Layer Thickness Method:     " + name_of(bed_thick_names, b.thick_input));
    // Thickness methods 0 to 2 print a value and method 3 a dataset. Others print only the method
    // name.
    if (b.thick_input >= 0 && b.thick_input <= 2) {
      l.push_back("    Layer Thickness:          " + fort_f(b.thickness, 6, 2) + " m");
    } else if (b.thick_input == 3) {
      l.push_back("    Layer Thickness Dataset File:   " + rtrim(b.thick_file));
      l.push_back("    Layer Thickness Dataset Path:   " + rtrim(b.thick_path));
    }
    l.push_back("    Composition Method:         " + name_of(bed_comp_names, b.comp_input));
    const Array2<double>& a = stats.v[static_cast<size_t>(j - 1)];
    // Methods 1 to 3 name their percentile datasets and print the layer's statistics. Method 4
    // lists the given fractions, 0 where none is given. Method 6 names each of 13 given percentile
    // slots.
    switch (b.comp_input) {
      case 1:
        file_path_lines(l, b, 50);
        l.push_back("    Geometric standard deviation:" + fort_f(b.sigma, 6, 3) + " mm");
        stats_table(l, s, st, a);
        break;
      case 2:
        for (int p : {16, 50, 84}) file_path_lines(l, b, p);
        stats_table(l, s, st, a);
        break;
      case 3:
        for (int p : {35, 50, 90}) file_path_lines(l, b, p);
        stats_table(l, s, st, a);
        break;
      case 4:
        l.push_back("            Lower     Upper  Characteristic  Size Class");
        l.push_back("    Class  bound,mm  bound,mm  diameter,mm   Fraction,% ");
        for (int k = 1; k <= s.nsed; ++k) {
          const double f = k <= static_cast<int>(b.fractions.size())
                               ? b.fractions[static_cast<size_t>(k - 1)]
                               : 0.0;
          l.push_back(class_row_head(st, k) + "   " + fort_f(f * 100.0, 8, 2));
        }
        break;
      case 6:
        // All 13 percentile slots are read, so pct must hold at least 13, and sed_percentiles
        // labels each one.
        for (int k = 1; k <= 13; ++k) {
          const SedPctSlot& slot = b.pct[static_cast<size_t>(k - 1)];
          if (!slot.given) continue;
          const std::string name =
              "    D" + fort_i(sed_percentiles[static_cast<size_t>(k - 1)], 2) + " Dataset";
          l.push_back(name + " File:            " + rtrim(slot.file));
          l.push_back(name + " Path:            " + rtrim(slot.path));
        }
        stats_table(l, s, st, a);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// The lines are gathered from a blank first line and written in one call. With transport off, only
// the OFF line follows.
void sed_print(const SedSettings& s, const SedState& st, const SedPrintInputs& in, Diag& d) {
  Lines l = {""};
  if (!s.calc_sediment_transport) {
    l.push_back("Sediment Transport:             OFF");
    diag_records(d, l);
    return;
  }
  Stats stats;
  // Layer statistics are computed only for several size classes, the only case that prints them.
  if (!s.singlesize) stats = layer_stats(s, st, in.ncells);
  l.push_back("Sediment Transport:             ON");
  l.push_back("  Transport Model:              " +
              name_of(sed_trans_model_names, s.sed_trans_formulation));
  if (s.sed_trans_formulation == 1)
    l.push_back("  Max Total-load Conc. Capacity: " + fort_f(s.capacity_max_total, 8, 2) +
                " kg/m^3");
  l.push_back("  Transport Capacity Formula:   " +
              name_of(sed_capacity_names, s.sed_capacity_formula));
  l.push_back("  Timing");
  l.push_back("    Transport Time Step:       " + fort_f(in.dt, 8, 2) + " sec");
  l.push_back("    Morphologic Time Step:     " + fort_f(in.dt, 8, 2) + " sec");
  l.push_back("    Morphology Starting Time:  " + fort_f(s.morph_start_time, 8, 2) + " hrs");
  if (s.nsed > 1)
    l.push_back("    Composition Starting Time: " + fort_f(s.bed_comp_start_time, 8, 2) + " hrs");
  l.push_back("  Sediment Properties");
  l.push_back("    Density:                   " + fort_f(s.sediment_density, 8, 2) + " kg/m^3");
  l.push_back("    Porosity:                 " + fort_f(s.sediment_porosity, 6, 2) + " ");
  grain_lines(l, s, st);
  adaptation_lines(l, s);
  if (s.hardbottom_on) {
    l.push_back("  Hardbottom:                   ON");
    l.push_back("    Hardbottom file:           " + rtrim(s.hardbottom_file));
    // The path line appears only when the trimmed path is not blank.
    if (!rtrim(s.hardbottom_path).empty())
      l.push_back("    Hardbottom path:           " + rtrim(s.hardbottom_path));
  } else {
    l.push_back("  Hardbottom:                   OFF");
  }
  if (s.use_avalanching) {
    // The critical slope becomes an angle in degrees: a slope of 1 prints 45.00 and 0.5774 prints
    // 30.00.
    const double angle = std::atan(s.avalanche_critical_bedslope) * 180.0 / std::numbers::pi;
    l.push_back("  Avalanching:                  ON");
    l.push_back("    Repose angle:               " + fort_f(angle, 6, 2) + " deg");
    l.push_back("    Relaxation coefficient:     " + fort_f(s.avalanche_relax_coefficient, 6, 2));
    l.push_back("    Maximum iterations:         " + fort_i(s.avalanche_max_iterations, 3));
  } else {
    l.push_back("  Avalanching:                  OFF");
  }
  l.push_back("  Scaling factors ");
  l.push_back("    Suspended Load:           " + fort_f(s.susp_load_scale_factor, 6, 2));
  l.push_back("    Bed Load:                 " + fort_f(s.bed_load_scale_factor, 6, 2));
  l.push_back("    Morphologic:              " + fort_f(s.morph_accel_factor, 6, 2));
  l.push_back("  Bed slope effects");
  l.push_back("    Diffusion coefficient:    " + fort_f(s.bedslope_diffusion_coefficient, 6, 2));
  l.push_back("    Transport Correction:       " +
              name_of(bedslope_names, s.bedslope_capacity_formulation));
  if (s.bedslope_capacity_formulation == 2) {
    l.push_back("    Bed-load coefficient:     " + fort_f(s.bedslope_bedload_coefficient, 6, 2));
    l.push_back("    Susp-load coefficient:    " + fort_f(s.bedslope_suspended_coefficient, 6, 2));
  }
  if (s.variable_d50 || !s.singlesize) {
    l.push_back("  Hiding and Exposure");
    l.push_back("    Formulation                 " +
                name_of(sed_hiding_names, s.hiding_exposure_formulation));
    if (s.hiding_exposure_formulation == 2 || s.hiding_exposure_formulation == 3)
      l.push_back("    Coefficient:              " + fort_f(s.hiding_exposure_coef, 6, 2));
  }
  // Formulations up to 2 also print the mixing and total-load correction settings.
  const bool net_or_ad = s.sed_trans_formulation <= 2;
  if (net_or_ad) {
    if (s.constant_mix_on) {
      l.push_back("  Constant Mixing Coefficient:" +
                  fort_f(s.sediment_constant_mix_coefficient, 6, 2));
    } else {
      l.push_back("  Schmidt Number:             " + fort_f(s.schmidt_number, 8, 2));
    }
  }
  l.push_back("  Inflow Loading Factor:      " + fort_f(s.sediment_inflow_loading_factor, 6, 2));
  if (net_or_ad) {
    if (s.total_load_corr_method == 0) {
      l.push_back("  Constant Total Load Correction Factor: " +
                  fort_f(s.total_load_corr_factor, 6, 2));
    } else {
      l.push_back(s.total_load_corr_method == 1 ? "  Concentration profile:        EXPONENTIAL"
                                                : "  Concentration profile:        ROUSE");
      l.push_back("   Note: Used for Total Load Correction Factor");
    }
  }
  if (s.singlesize) {
    if (s.variable_d50) {
      // The D50 dataset of a single-size run is read from the first bed layer, which must exist.
      const SedPctSlot& slot = s.bed_layers[0].pct[static_cast<size_t>(sed_pct_slot(50) - 1)];
      l.push_back("  Variable D50:                 ON");
      l.push_back("    D50 Dataset File:           " + rtrim(slot.file));
      l.push_back("    D50 Dataset Path:           " + rtrim(slot.path));
    } else {
      l.push_back("  Variable D50:                 OFF");
    }
  } else {
    bed_layer_lines(l, s, st, stats);
  }
  l.push_back(s.global_sediment_balance ? "  Global Sediment Balance Log:  ON"
                                        : "  Global Sediment Balance Log:  OFF");
  l.push_back("  Numerical Methods");
  l.push_back("    Matrix Solver:              " + name_of(solver_name, in.solver_type));
  // Time level 1 prints two-level. Any other value prints three-level together with its weighting.
  if (in.time_levels == 1) {
    l.push_back("    Temporal Scheme:            TWO-LEVEL");
  } else {
    l.push_back("    Temporal Scheme:            THREE-LEVEL");
    l.push_back("    Implicit Weighting Factor:  " + fort_f(in.implicit_weighting_factor, 6, 2));
  }
  l.push_back("    Advection Scheme:           " +
              name_of(advection_scheme_name, in.advection_scheme));
  l.push_back("    Spatial Derivative Scheme:  " + name_of(derivative_scheme_name, in.der_method));
  l.push_back("    Maximum transport iterations:" + fort_i(s.sediment_max_iter, 3));
  // The bed iteration limit appears only for several size classes.
  if (!s.singlesize) l.push_back("    Maximum bed iterations:    " + fort_i(s.sed_bed_max_iter, 3));
  diag_records(d, l);
}

}  // namespace kav
