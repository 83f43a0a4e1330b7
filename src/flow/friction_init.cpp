// Friction set-up: the friction arrays, the roughness from a constant or from a dataset of a
// model data file, and the coefficient tables of the parametric wave-current models.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "flow/friction.h"
#include "flow/roughness.h"
#include "input/input.h"

namespace kav {

namespace {

constexpr double kMinRoughnessHeight = 1e-5;  // m, floor of a roughness-height dataset

// Every active cell's value must be a number and, for a friction coefficient or Manning's n, not
// negative: the null value -999 of a dataset would drive the flow instead of braking it.
void check_dataset_values(const Array1<double>& values, const GridGeometry& g, const DatasetRef& ds,
                          bool nonnegative, Diag& d) {
  for (int i = 1; i <= g.ncells; ++i) {
    const double v = values(i);
    if (std::isfinite(v) && (!nonnegative || v >= 0.0)) continue;
    const int id = grid_cell_id(g, i);
    Lines l = {"Invalid value in roughness dataset", "  File: " + rtrim(ds.file),
               "  Path: " + rtrim(ds.path), fmt::format("  Cell: {}  Value: {}", id, v)};
    if (nonnegative) l.push_back("  Values must not be negative");
    diag_error(d, l);
  }
}

// The roughness input of the settings into cfrict, coefman or norm_rough.
void roughness_input(FricState& fr, const FricSettings& s, const GridGeometry& g, Diag& d) {
  Array1<double>* target = nullptr;
  switch (s.bottom_roughness_method) {
    case fric_coefficient:
      target = &fr.cfrict;
      break;
    case fric_manning:
      target = &fr.coefman;
      break;
    case fric_roughness_height:
      target = &fr.norm_rough;
      break;
    default:
      return;  // dynamic: the bed's own z0; linear: applied by the evaluation
  }
  // A roughness height ks is kept as the roughness length ks / 30.
  const bool height = s.bottom_roughness_method == fric_roughness_height;
  if (s.fric_constant) {
    target->fill(height ? s.fric_value / 30.0 : s.fric_value);
    return;
  }
  // Time step 1 of the dataset on the active cells (on a mesh each cell takes the mean of its
  // nodes); a dataset that cannot be read is fatal there.
  if (read_kora_scal(g, s.fric_dataset.file, s.fric_dataset.path, *target, d) < 0)
    fric_dataset_error(s.fric_dataset.file, s.fric_dataset.path, d);
  // Roughness heights below the floor, the null value among them, are raised to it.
  check_dataset_values(*target, g, s.fric_dataset, !height, d);
  if (height) {
    for (double& z : *target) z = std::max(z, kMinRoughnessHeight) / 30.0;
  }
}

// Each dummy cell takes the roughness of its first active neighbour in face order.
void dummy_cells(FricState& fr, const GridGeometry& g) {
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb < 1 || nb > g.ncells) continue;
      fr.cfrict(i) = fr.cfrict(nb);
      fr.coefman(i) = fr.coefman(nb);
      fr.norm_rough(i) = fr.norm_rough(nb);
      break;
    }
  }
}

}  // namespace

void fric_dataset_error(const std::string& file, const std::string& path, Diag& d) {
  diag_error(d, {"Could not find roughness dataset ", "       File: " + rtrim(file),
                 "       Path: " + rtrim(path), "  Check input files and restart"});
}

// The maximum-stress fits of Soulsby et al. (1993), read only by fric_wavecur_max.
MaxStressFit fric_wavecur_max_fit(int model) {
  MaxStressFit t;
  switch (model) {
    case wc_ht91:
      t = {
          {-0.07, 1.87, -0.34, -0.12}, {0.72, -0.33, 0.08, 0.34}, {0.78, -0.23, 0.12, -0.12}, 0.82};
      break;
    case wc_f84:
      t = {{-0.06, 1.70, -0.29, 0.29}, {0.67, -0.29, 0.09, 0.42}, {0.75, -0.27, 0.11, -0.02}, 0.80};
      break;
    case wc_dsk88:
      t = {{0.05, 1.62, -0.38, 0.25}, {1.05, -0.72, -0.08, 0.59}, {0.66, -0.25, 0.19, -0.03}, 0.82};
      break;
    case wc_gm79:
      t = {{0.11, 1.95, -0.49, -0.28}, {0.65, -0.22, 0.15, 0.06}, {0.71, -0.19, 0.17, -0.15}, 0.67};
      break;
    default:
      break;  // DATA13, QUAD and DATA2 have none
  }
  return t;
}

WaveCurrentTable fric_wavecur_tables(int model) {
  WaveCurrentTable t;
  switch (model) {
    case wc_data13:
      t.b = {0.47, 0.69, -0.09, -0.08};
      t.p = {-0.53, 0.47, 0.07, -0.02};
      t.q = {2.34, -2.41, 0.45, -0.61};
      t.J = 8.8;
      break;
    case wc_ht91:
      t.fw = {-2.590267, -3.604538, -4.41455, -5.083206};
      t.b = {0.27, 0.51, -0.10, -0.24};
      t.p = {-0.75, 0.13, 0.12, 0.02};
      t.q = {0.89, 0.40, 0.50, -0.28};
      t.J = 2.7;
      t.cd = {-4.397343, -5.334981, -6.044866, -6.564166};
      break;
    case wc_f84:
      t.fw = {-2.826834, -3.812178, -4.585368, -5.184988};
      t.b = {0.29, 0.55, -0.10, -0.14};
      t.p = {-0.77, 0.10, 0.27, 0.14};
      t.q = {0.91, 0.25, 0.50, 0.45};
      t.J = 3.0;
      break;
    case wc_dsk88:
      t.fw = {-2.657832, -3.868006, -4.422849, -5.019172};
      t.b = {0.22, 0.73, -0.05, -0.35};
      t.p = {-0.86, 0.26, 0.34, -0.07};
      t.q = {-0.89, 2.33, 2.60, -2.50};
      t.J = 2.7;
      break;
    case wc_gm79:
      t.fw = {-2.24715, -3.454598, -4.305066, -4.976234};
      t.b = {0.73, 0.40, -0.23, -0.24};
      t.p = {-0.68, 0.13, 0.24, -0.07};
      t.q = {1.04, -0.56, 0.34, -0.27};
      t.J = 0.5;
      break;
    default:
      break;  // QUAD and DATA2 need no table
  }
  return t;
}

void fric_init(FricState& fr, const FricSettings& s, const GridGeometry& g, const FricSediment& sed,
               Diag& d) {
  const int n = g.ncellsD;
  fr.coefman.resize(n, 0.0);
  fr.cfrict.resize(n, 0.0);
  fr.norm_rough.resize(n, fric_dynamic_z0);
  fr.uelwc.resize(n, 0.0);
  fr.tau_bed_mean.resize(n, 0.0);
  fr.fric_aux_c.resize(n, 0.0);

  roughness_input(fr, s, g, d);
  fr.fric_aux_a.resize(n, 1.0);
  dummy_cells(fr, g);
  fr.wavecur = fric_wavecur_tables(s.wave_current_mean_stress);

  if (s.bottom_roughness_method != fric_dynamic) return;
  for (auto* a : {&fr.rough_ripple, &fr.rough_megaripple, &fr.rough_dune, &fr.rough_grain,
                  &fr.rough_transport}) {
    a->resize(n, 0.0);
  }
  if (!sed.calc_sediment_transport) {
    const double d50 = sed.singlesize ? sed.constant_grain_size / 1000.0 : 0.0002;
    fr.d50.resize(n, d50);
    fr.d90.resize(n, 1.5 * d50);
  }
}

}  // namespace kav
