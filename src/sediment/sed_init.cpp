// The sediment set-up: the order in which the state is built, the size classes and the hard
// bottom. The bed layers are built in sed_bed_init.cpp.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/fortran_format.h"
#include "input/input.h"
#include "sediment/sed_coef.h"
#include "sediment/sed_formulas.h"
#include "sediment/sed_init_internal.h"
#include "sediment/sed_step.h"
#include "sediment/sediment.h"

namespace kav {

namespace sed_detail {

// Reads the first time step into values and discards its time; a negative status or status 3
// counts as failure, which the callers report.
bool read_sed_dataset(const GridGeometry& g, const std::string& file, const std::string& path,
                      Array1<double>& values, Diag& d) {
  double time = 0.0;
  const int st = read_kora_scal_step(g, file, path, 1, time, values, d);
  return st >= 0 && st != 3;
}

}  // namespace sed_detail

using sed_detail::read_sed_dataset;

namespace {

constexpr int kSlotD50 = sed_pct_slot(50);

bool blank(const std::string& s) {
  return rtrim(s).empty();
}

// The one class of a single-size run, and the per-cell d50 and d90.
void single_size_classes(SedSettings& s, SedState& st, const GridGeometry& g, Diag& d) {
  // A D50 file on the first layer turns per-cell D50 on for a one-layer bed, but a given constant
  // grain size turns it off again.
  const bool d50_file = !s.bed_layers.empty() && !blank(s.bed_layers[0].pct[kSlotD50 - 1].file);
  if (s.nlay == 1 && d50_file) s.variable_d50 = true;
  if (s.constant_grain_size_given) s.variable_d50 = false;
  if (s.variable_d50) {
    if (d50_file) {
      const SedPctSlot& slot = s.bed_layers[0].pct[kSlotD50 - 1];
      if (!read_sed_dataset(g, slot.file, slot.path, st.d50, d))
        sed_pct_dataset_error(slot.file, slot.path, d);
      for (double& v : st.d50) v /= 1000.0;  // the dataset is in mm
    } else {
      diag_warning(d,
                   {"Missing D50 dataset for variable D50", "  Using transport grain size as D50"});
      s.variable_d50 = false;
    }
  }
  // A class without a diameter (none given, or only its fall velocity) takes the mean D50 of
  // the active cells; without a D50 dataset there is no grain size to take.
  const bool has_diameter = !s.sed_classes.empty() && s.sed_classes[0].diameter > 0.0;
  if (!has_diameter) {
    if (!s.variable_d50)
      diag_error(d, {"Missing grain size for single-size sediment",
                     "  Give CONSTANT_GRAIN_SIZE, TRANSPORT_GRAIN_SIZE, a size class or a D50 "
                     "dataset"});
    s.grain_size_from_d50 = true;
    s.nsed = 1;
    s.nlay = 1;
    sed_class_resize(s);
    bed_layer_resize(s);
    double sum = 0.0;
    for (int i = 1; i <= g.ncells; ++i) sum += st.d50(i);
    // The mean runs over the g.ncells active cells and is kept in mm like the given diameters, so
    // a D50 of 0.0002 m everywhere gives 0.2.
    s.sed_classes[0].diameter = 1000.0 * sum / g.ncells;
  }
  // Class diameters become metres here; without per-cell D50 every cell takes the one class
  // diameter.
  st.diam.resize(s.nsed, s.sed_classes[0].diameter / 1000.0);
  if (!s.variable_d50) st.d50.fill(st.diam(1));
  // d90 is 2.5 times d50 in each cell up to ncellsD: a D50 of 0.2 mm gives 0.5 mm.
  for (int i = 1; i <= g.ncellsD; ++i) st.d90(i) = 2.5 * st.d50(i);
}

// Diameters and bounds of the classes of a multi-size run, in mm.
void multi_size_classes(SedSettings& s, SedState& st, Diag& d) {
  const int n = s.nsed;
  auto rec = [&](int k) -> const SedSizeClass& {
    return s.sed_classes[static_cast<size_t>(k - 1)];
  };
  // True when any class gives its diameter, directly or by limits; with none, only a first layer
  // whose comp_input is 1 to 3 avoids the general error, and the loop then names each class.
  const bool any_code = std::any_of(s.sed_classes.begin(), s.sed_classes.end(),
                                    [](const SedSizeClass& c) { return c.diam_input != 0; });
  // Classes are not derived from the first layer's grain-size spread: each needs its own
  // diameter or limits. Only a layer that could have given a spread is told which class lacks
  // one.
  if (!any_code) {
    const int comp = s.bed_layers.empty() ? 0 : s.bed_layers[0].comp_input;
    if (comp < 1 || comp > 3) diag_error(d, {"Cannot determine sediment size class diameters"});
  }
  st.diam.resize(n, 0.0);
  st.sed_class_bounds.resize(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    const SedSizeClass& c = rec(k);
    // diam_input 1 takes the diameter as given, 2 the geometric mean of its limits (0.1 and 0.4
    // give 0.2); anything else is reported.
    if (c.diam_input == 1) {
      st.diam(k) = c.diameter;
    } else if (c.diam_input == 2) {
      st.diam(k) = std::sqrt(c.diam_lower * c.diam_upper);
    } else {
      diag_error(d, {"Missing grain size for ", "  Size class: " + list_int(k)});
    }
  }
  Array1<double>& b = st.sed_class_bounds;
  // Bounds fill in ascending order: a class given by diameter sets only its lower bound, the
  // geometric mean with the class below, while a class given by limits sets both, so a later
  // class, or the end classes handled after the loop, may overwrite them.
  for (int k = 2; k <= n; ++k) {
    if (rec(k).diam_input == 1) {
      b(k) = std::sqrt(st.diam(k) * st.diam(k - 1));
    } else {
      b(k) = rec(k).diam_lower;
      b(k + 1) = rec(k).diam_upper;
    }
  }
  // The first bound mirrors b(2) about the first diameter so that it stays the geometric mean of
  // its bounds: diameter 1 and b(2) = 2 give b(1) = 0.5.
  if (rec(1).diam_input == 1) {
    b(1) = st.diam(1) * st.diam(1) / b(2);
  } else {
    b(1) = rec(1).diam_lower;
    b(2) = rec(1).diam_upper;
  }
  // The last bound mirrors b(n) likewise; limits given for the last class replace both of its
  // bounds.
  if (rec(n).diam_input == 1) {
    b(n + 1) = st.diam(n) * st.diam(n) / b(n);
  } else {
    b(n) = rec(n).diam_lower;
    b(n + 1) = rec(n).diam_upper;
  }
}

void alloc(Array2<double>& a, int n1, int n2, double v = 0.0) {
  a.resize(n1, n2, v);
}

}  // namespace

void sed_size_classes(SedSettings& s, SedState& st, const GridGeometry& g, Diag& d) {
  // Two or more classes always make a multi-size run, whatever singlesize says.
  if (s.nsed >= 2) s.singlesize = false;
  if (s.singlesize) {
    single_size_classes(s, st, g, d);
  } else {
    multi_size_classes(s, st, d);
  }
}

void sed_class_properties(const SedSettings& s, SedState& st, const HydroSettings& h, Diag& d) {
  const int n = s.nsed;
  st.wsfall.resize(n, 0.0);
  st.dstar.resize(n, 0.0);
  st.crit_shields.resize(n, 0.0);
  st.crit_shear_stress.resize(n, 0.0);
  st.corey_shape_factor.resize(n, s.sediment_corey_shape_factor);
  for (int k = 1; k <= n; ++k) {
    const SedSizeClass& c = s.sed_classes[static_cast<size_t>(k - 1)];
    // The class's own shape factor only when its block gave one; otherwise the card's.
    if (c.shape_given) st.corey_shape_factor(k) = c.shape_factor;
    // st.dstar_factor and st.diam must be set before this call; sed_init sets the factor first.
    st.dstar(k) = st.dstar_factor * st.diam(k);
    // fall_formula 1 takes the given velocity, 3 uses Wu and Wang with the class's shape factor,
    // and any other value Soulsby in clear water.
    switch (c.fall_formula) {
      case 1:
        st.wsfall(k) = c.fall_velocity;
        break;
      case 3:
        st.wsfall(k) =
            sed_fallvel_wuwang(st.corey_shape_factor(k), st.diam(k), st.dstar(k), h.visck);
        break;
      default:
        st.wsfall(k) = sed_fallvel_soulsby(h.visck, st.diam(k), st.dstar(k), 0.0);
        break;
    }
    if (!(st.wsfall(k) >= 0.0))
      diag_error(d, {"Problem specifying sediment fall velocity", "  Size class: " + list_int(k)});
    // Submerged weight per unit area at Shields 1: with densities 2650 and 1000, d = 0.0002 m and
    // g = 9.81 it is about 3.24 Pa, so Shields 0.05 gives 0.162 Pa.
    const double w = (s.sediment_density - h.rhow) * st.diam(k) * h.grav;
    // shear_formula 1 gives the Shields value, 2 gives the stress and derives Shields by division,
    // 4 uses Wu and Wang's law, and others Soulsby's.
    switch (c.shear_formula) {
      case 1:
        st.crit_shields(k) = c.shields;
        st.crit_shear_stress(k) = w * c.shields;
        break;
      case 2:
        st.crit_shear_stress(k) = c.crit_shear;
        st.crit_shields(k) = c.crit_shear / w;
        break;
      case 4:
        st.crit_shields(k) = sed_shields_cr_wuwang(st.dstar(k));
        st.crit_shear_stress(k) = w * st.crit_shields(k);
        break;
      default:
        st.crit_shields(k) = sed_shields_cr_soulsby(st.dstar(k));
        st.crit_shear_stress(k) = w * st.crit_shields(k);
        break;
    }
    if (!(st.crit_shields(k) >= 0.0) || !(st.crit_shear_stress(k) >= 0.0))
      diag_error(d, {"Problem specifying incipient motion", "  Size class: " + list_int(k)});
  }
}

void sed_hardbottom_init(SedSettings& s, SedState& st, const GridGeometry& g, Diag& d) {
  if (!read_sed_dataset(g, s.hardbottom_file, s.hardbottom_path, st.hardbottom, d))
    diag_error(d, {"Could not open hardbottom dataset: ", "  File: " + rtrim(s.hardbottom_file),
                   "  Path: " + rtrim(s.hardbottom_path)});
  std::vector<int> cells;
  for (int i = 1; i <= g.ncells; ++i) {
    const double v = st.hardbottom(i);
    // -999 within 1e-4 marks a cell without hard bottom; in this negated form a NaN value is
    // marked the same way.
    if (!(std::abs(v + 999.0) > 1e-4)) {
      st.hardbottom(i) = -999.0;
      continue;
    }
    // The dataset holds depths, positive downward, while hardbottom holds elevations: a depth of 5
    // m becomes -5.
    st.hardbottom(i) = -v;
    cells.push_back(i);
    // More than 1 mm above the bed only warns; the clipping below applies to every cell.
    if (-v > g.zb(i) + 0.001) {
      diag_warning(d, {"Specified hard bottom above bed elevation", "  Cell: " + list_int(i),
                       "  Hard bottom depth: " + list_real(v) + " m",
                       "  Water Depth: " + list_real(-g.zb(i)) + " m",
                       "  Setting bed elevation as hard bottom"});
    }
    // std::min keeps the bed when the hard bottom is not a number.
    st.hardbottom(i) = st.hardbottom(i) < g.zb(i) ? st.hardbottom(i) : g.zb(i);
  }
  // The count adds to cells already counted rather than replacing them.
  s.nhardbottom += static_cast<int>(cells.size());
  if (cells.empty()) {
    s.hardbottom_on = false;
    return;
  }
  s.hardbottom_on = true;
  // idhardbottom lists the hard-bottom cells, numbered from 1, in ascending cell order.
  st.idhardbottom.resize(static_cast<int>(cells.size()));
  for (size_t j = 0; j < cells.size(); ++j) {
    const int c = cells[j];
    st.idhardbottom(static_cast<int>(j) + 1) = c;
    if (st.hardbottom(c) < -900.0)
      diag_error(d, {"Could not calculate hard bottom ID", "  Cell: " + list_int(c),
                     "  Hard bottom: " + list_real(st.hardbottom(c))});
  }
}

void sed_init(SedSettings& s, SedState& st, const SedInitInputs& in, Diag& d,
              const SedBoundInputs& b) {
  const GridGeometry& g = *in.grid;
  const HydroSettings& h = *in.hydro;
  const int nd = g.ncellsD;

  st.one_minus_porosity = 1.0 - s.sediment_porosity;
  // (rho_s / rho_w - 1) g: for example (2650 / 1000 - 1) x 9.81, about 16.2.
  st.sed_reduced_gravity = (s.sediment_density / h.rhow - 1.0) * h.grav;
  // With that value and visck 1e-6 the factor is about 2.53 / 1e-4 = 25300 per metre, so a 0.2 mm
  // grain has dstar about 5.06.
  st.dstar_factor = std::cbrt(st.sed_reduced_gravity) / std::pow(h.visck, 2.0 / 3.0);
  st.d50.resize(nd, 0.0);
  st.d90.resize(nd, 0.0);
  if (s.nsed >= 2) s.singlesize = false;

  // A single-size bed has one layer holding the only class at fraction 1 in every cell.
  if (s.singlesize) {
    st.pbk.resize(1);
    st.pbk(1).resize(nd, 1, 1.0);
    sed_size_classes(s, st, g, d);
  } else {
    if (s.nsed < 2)
      diag_error(d, {"At least two sediment size classes are needed for a multiple-size bed",
                     "  Size classes given: " + list_int(s.nsed),
                     "  Give the classes, or one grain size for a single-size run"});
    // A multi-size bed needs at least five layers and a maximum layer thickness of at least five
    // times the minimum; the initial bed is built only after the classes exist.
    if (s.nlay < 5) {
      s.nlay = 5;
      bed_layer_resize(s);
    }
    s.bed_layer_max_thickness =
        std::max(s.bed_layer_max_thickness, 5.0 * s.bed_layer_min_thickness);
    if (s.mixing_layer_constant)
      s.active_layer_thickness_constant =
          std::max(s.active_layer_thickness_constant, s.active_layer_min_thickness);
    sed_size_classes(s, st, g, d);
    sed_initial_bed(s, st, g, false, {}, {}, d);
  }
  sed_class_properties(s, st, h, d);

  const int n = s.nsed;
  alloc(st.Ctk, nd, n);
  alloc(st.Ctk1, nd, n);
  st.ct.resize(nd, 0.0);
  if (in.time_levels == 2) alloc(st.ctk2, nd, n);
  alloc(st.Ctkstar, nd, n);
  alloc(st.CtstarP, nd, n);
  st.ctstar.resize(nd, 0.0);
  alloc(st.rsk, nd, n, 1.0);
  st.fraction_suspended.resize(nd, 1.0);
  alloc(st.sedk_aux2, nd, n);
  alloc(st.sedk_aux1, nd, n);
  alloc(st.dctkx, nd, n);
  alloc(st.dctky, nd, n);
  st.rssed.resize(nd, 0.0);
  st.conc_res.resize(nd, 0.0);
  st.qtx.resize(nd, 0.0);
  st.qty.resize(nd, 0.0);
  st.dzb.resize(nd, 0.0);
  st.zb1 = g.zb;
  st.zbinit = g.zb;
  st.alphat.resize(nd, 1.0);

  // Methods 5 and above hold constant lengths for bed, suspended and total load; method 3 starts
  // from the constant total length and then overwrites it from a dataset.
  if (s.adaptation_method_total >= 5) {
    st.vlbed.resize(nd, s.adaptation_length_bed);
    st.vlsus.resize(nd, s.adaptation_length_suspended);
    st.vltot.resize(nd, s.adaptation_length_total);
  } else if (s.adaptation_method_total == 3) {
    st.vltot.resize(nd, s.adaptation_length_total);
    if (!read_sed_dataset(g, s.adaptation_length_file, s.adaptation_length_path, st.vltot, d))
      diag_error(d, {"Problem reading adaptation length dataset",
                     "  File: " + rtrim(s.adaptation_length_file),
                     "  Path: " + rtrim(s.adaptation_length_path)});
  }

  adapt_check(s, st, g, d);

  // Converted in place from degrees to a tangent, 32 degrees becoming about 0.625, so the setting
  // holds a tangent from here on.
  s.avalanche_critical_bedslope =
      std::tan(s.avalanche_critical_bedslope * std::numbers::pi / 180.0);
  alloc(st.Sb, nd, n);
  if (s.bedslope_capacity_formulation < 0) s.bedslope_capacity_formulation = 0;
  alloc(st.qbk_slope, nd, n);

  // A negative choice becomes case 2 of sed_hiding for one class with per-cell D50, else case 3.
  if (s.hiding_exposure_formulation < 0)
    s.hiding_exposure_formulation = (n == 1 && s.variable_d50) ? 2 : 3;
  // Every capacity formula multiplies by the correction, so it exists (as 1) even when no
  // hiding and exposure formula will change it.
  alloc(st.varsigma, nd, n, 1.0);
  // A negative exponent takes a default from the capacity formula; for a formula outside 1 to 5 it
  // stays negative.
  if (s.hiding_exposure_coef < 0.0) {
    switch (s.sed_capacity_formula) {
      case 1:
        s.hiding_exposure_coef = 1.0;
        break;
      case 2:
        s.hiding_exposure_coef = 0.3;
        break;
      case 3:
        s.hiding_exposure_coef = 0.5;
        break;
      case 4:
        s.hiding_exposure_coef = 0.3;
        break;
      case 5:
        s.hiding_exposure_coef = 0.6;
        break;
      default:
        break;
    }
  }

  // Every cell starts at -999, no hard bottom, before any dataset is read.
  st.hardbottom.resize(nd, -999.0);
  if (s.hardbottom_on) sed_hardbottom_init(s, st, g, d);

  if (s.sediment_max_iter < 0) {
    // The default grows with grid size, class count and morphological acceleration: 10000 cells,
    // three classes and factor 1 give sqrt(10) x 0.15 x 3^1.2, about 1.77, truncated to 1, plus 18
    // = 19.
    const double v = std::sqrt(g.ncells / 1000.0) * 0.15 * std::pow(n, 1.2) *
                     std::pow(s.morph_accel_factor, 0.8);
    s.sediment_max_iter = static_cast<int>(v) + 18;
  }
  // The floor of 5 applies to a given count as well.
  s.sediment_max_iter = std::max(s.sediment_max_iter, 5);

  if (s.global_sediment_balance) {
    for (auto* b : {&st.sed_balance_current, &st.sed_balance_cumulative, &st.sed_balance_net})
      b->assign(static_cast<size_t>(n) + 1, SedBalance{});
  }

  // Run modes below 3 turn wave-induced transport off whatever was asked.
  if (in.run_mode < 3) s.wave_induced_sed_trans = false;
  if (s.wave_induced_sed_trans) {
    st.sed_scale_roller_susp = s.roller_sed_trans_scale_factor * s.susp_load_scale_factor *
                               s.onshore_sed_trans_scale_factor;
    st.sed_scale_asym_bed = s.wave_asym_sed_trans_scale_factor * s.onshore_sed_trans_scale_factor *
                            s.bed_load_scale_factor;
    st.sed_scale_undertow_susp = s.susp_load_scale_factor * s.offshore_sed_trans_scale_factor *
                                 s.undertow_sed_trans_scale_factor;
    st.sed_scale_undertow_bed = s.offshore_sed_trans_scale_factor * s.bed_load_scale_factor *
                                s.undertow_sed_trans_scale_factor;
    alloc(st.qws, nd, n);
    alloc(st.sed_wave_aux, nd, n);
  }
  st.watanabe_coef = s.a_coefficient_watanabe / h.rhow * h.gravinv;

  alloc(st.btk, nd, n, s.total_load_corr_factor);
  alloc(st.btk1, nd, n, s.total_load_corr_factor);
  if (in.time_levels == 2) alloc(st.btk2, nd, n, s.total_load_corr_factor);
  alloc(st.bsk, nd, n, s.total_load_corr_factor);
  alloc(st.btk_aux, nd, n);
  st.sed_visk.resize(g.nmaxfaces, nd, 0.0);
  st.sed_imp_aux.resize(nd, 0.0);
  st.ghost_given.resize(nd, 0);
  st.phi.resize(nd, 0.0);
  st.phix.resize(nd, 0.0);
  st.phiy.resize(nd, 0.0);
  // The structures' sediment set-up (gate bottoms as hard bottom) is the caller's, which holds the
  // structures.
  SedBoundInputs bi = b;
  // Without a grid of its own the boundary set-up uses the model grid.
  if (bi.grid == nullptr) bi.grid = &g;
  sed_bound_init(s, st, bi, d);
  if (s.total_load_corr_method > 0) btk_table_init(st.btk_table, s.total_load_corr_method);

  if (s.constant_mix_on) {
    s.schmidt_number = 1e25;
  } else {
    s.sediment_constant_mix_coefficient = 0.0;
  }
  // The cap never exceeds the solid mass per unit bed volume: porosity 0.4 and density 2650 give
  // 1590.
  s.capacity_max_total =
      std::min(s.capacity_max_total, (1.0 - s.sediment_porosity) * s.sediment_density);
}

}  // namespace kav
