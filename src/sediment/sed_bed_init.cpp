// The initial bed of a multi-size run: the composition of every layer (log-normal spreads,
// fractions, percentile and fraction datasets), the layer thicknesses and the mixing layer cut
// out of the first layer; with the bed percentiles and the mixing-layer thickness that the
// sediment step uses again.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "numerics/special_functions.h"
#include "sediment/sed_formulas.h"
#include "sediment/sed_init_internal.h"
#include "sediment/sediment.h"

namespace kav {

using sed_detail::read_sed_dataset;

namespace {

// Maps a percentile to its 1-based slot in the pct array of a layer; callers subtract 1 to index
// the vector.
constexpr int slot(int p) {
  return sed_pct_slot(p);
}

// The log-normal family: per cell, the log of the median and of the geometric spread.
template <class Spread>
void frac_lognormal(int n, const Array1<double>& diam, const Array1<double>& bounds,
                    const Array1<double>& d50, int ncells, Array2<double>& frac, Spread spread) {
  // For each cell, the fraction of class k is the log-normal density at diam(k), using log(d50)
  // and the cell's log spread, times the class width. Each fraction is floored at 1e-20 so that
  // the cell's sum stays positive, and the cell is then scaled to sum to 1. Only cells 1..ncells
  // are filled.
  for (int i = 1; i <= ncells; ++i) {
    const double m = std::log(d50(i));
    const double sd = spread(i);
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      const double f = lognormal_pdf(diam(k), m, sd) * (bounds(k + 1) - bounds(k));
      frac(i, k) = std::max(f, 1e-20);
      sum += frac(i, k);
    }
    for (int k = 1; k <= n; ++k) frac(i, k) /= sum;
  }
}

void read_slot(const GridGeometry& g, const SedPctSlot& p, Array1<double>& values, Diag& d) {
  // values is resized to ncellsD and zero-filled before the read.
  values.resize(g.ncellsD, 0.0);
  if (!read_sed_dataset(g, p.file, p.path, values, d)) sed_pct_dataset_error(p.file, p.path, d);
}

[[noreturn]] void layer_error(Diag& d, const std::string& what, int j) {
  diag_error(d, {what, "  Bed Layer: " + list_int(j)});
}

// Step a: the composition code of a layer that names none, from the percentile datasets given.
void infer_composition(SedSettings& s, BedLayer& b, int j, Diag& d) {
  // The count of given percentile datasets is written to s.sed_npct_given, a shared setting that
  // sed_comp_from_percentiles sets again for the layer it reads.
  s.sed_npct_given = static_cast<int>(
      std::count_if(b.pct.begin(), b.pct.end(), [](const SedPctSlot& p) { return p.given; }));
  auto given = [&](int p) { return b.pct[static_cast<size_t>(slot(p) - 1)].given; };
  switch (s.sed_npct_given) {
    case 0:
      // With no percentiles, a fraction list gives code 4. Otherwise the code stays 0 and the
      // layer later takes the composition of the one above; for layer 1, compose_layer raises an
      // error.
      if (!b.fractions.empty()) b.comp_input = 4;
      break;
    case 1:
      // The single dataset must be the 50th percentile, with a sigma of at least 1, for the
      // constant-spread log-normal.
      if (!given(50) || b.sigma < 1.0)
        layer_error(d, "Could not determine bed layer composition mode for ", j);
      b.comp_input = 1;
      break;
    case 2:
      // No break is needed, because layer_error is declared noreturn.
      layer_error(d, "Invalid number of input percentile diameter datasets for ", j);
    case 3:
      // With three datasets, 16 and 84 give code 2, 35 and 90 give code 3, and anything else gives
      // the percentile interpolation, code 6. The third dataset of codes 2 and 3 is not checked
      // here, and compose_layer reads the 50th slot.
      b.comp_input = (given(16) && given(84)) ? 2 : (given(35) && given(90)) ? 3 : 6;
      break;
    default:
      b.comp_input = 6;
      break;
  }
}

void use_pct(SedSettings& s, std::initializer_list<int> pcts) {
  for (int p : pcts) s.sed_pct_used[static_cast<size_t>(slot(p) - 1)] = true;
}

// Step b: the fractions of layer j, classes and bounds still in mm.
void compose_layer(SedSettings& s, SedState& st, const GridGeometry& g, int j, Diag& d) {
  // Fills pbk(j) according to the layer's comp_input and marks in sed_pct_used the percentiles
  // each code relies on. infer_composition never sets code 5, so that code comes only from the
  // settings.
  BedLayer& b = s.bed_layers[static_cast<size_t>(j - 1)];
  const int n = s.nsed;
  Array2<double>& frac = st.pbk(j);
  auto pct = [&](int p) -> const SedPctSlot& { return b.pct[static_cast<size_t>(slot(p) - 1)]; };
  Array1<double> a, c, e;
  switch (b.comp_input) {
    case 0:
      if (j == 1) diag_error(d, {"Bed composition for first layer must be specified"});
      break;
    case 1:
      use_pct(s, {35, 50, 90});
      read_slot(g, pct(50), a, d);
      sed_frac_lognormal_a(n, st.diam, st.sed_class_bounds, a, b.sigma, g.ncells, frac);
      break;
    case 2:
      use_pct(s, {16, 50, 84});
      read_slot(g, pct(16), a, d);
      read_slot(g, pct(50), c, d);
      read_slot(g, pct(84), e, d);
      sed_frac_lognormal_b(n, st.diam, st.sed_class_bounds, a, c, e, g.ncells, frac);
      break;
    case 3:
      use_pct(s, {35, 50, 90});
      read_slot(g, pct(35), a, d);
      read_slot(g, pct(50), c, d);
      read_slot(g, pct(90), e, d);
      sed_frac_lognormal_c(n, st.diam, st.sed_class_bounds, a, c, e, g.ncells, frac);
      break;
    case 4: {
      use_pct(s, {35, 50, 90});
      if (static_cast<int>(b.fractions.size()) < n)
        layer_error(d, "Missing size class fractions for ", j);
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += b.fractions[static_cast<size_t>(k)];
      // The negated test also rejects a negative or not-a-number sum.
      if (!(sum > 0.0)) layer_error(d, "Size class fractions sum to zero for ", j);
      // The list is normalised in place, including any entries beyond the first nsed. The same
      // fractions then go to every cell up to ncellsD.
      for (double& f : b.fractions) f /= sum;
      for (int i = 1; i <= g.ncellsD; ++i)
        for (int k = 1; k <= n; ++k) frac(i, k) = b.fractions[static_cast<size_t>(k - 1)];
      break;
    }
    case 5:
      use_pct(s, {35, 50, 90});
      sed_comp_from_fractions(st, g, j, b.frac_file, b.frac_path, d);
      break;
    case 6:
      sed_comp_from_percentiles(s, st, g, j, d);
      // Code 6 marks exactly the slots the layer gave, out of all 13.
      for (int k = 0; k < 13; ++k)
        if (b.pct[static_cast<size_t>(k)].given) s.sed_pct_used[static_cast<size_t>(k)] = true;
      break;
    default:
      layer_error(d, "Could not determine bed layer composition mode for ", j);
  }
}

// Step 7: the thickness of every layer.
void layer_thicknesses(SedSettings& s, SedState& st, const GridGeometry& g, Diag& d) {
  // Layers are visited in ascending order, so layer j can copy the finished thicknesses and
  // settings of layer j-1.
  const int nd = g.ncellsD;
  for (int j = 1; j <= s.nlay; ++j) {
    BedLayer& b = s.bed_layers[static_cast<size_t>(j - 1)];
    // LAYER_THICKNESS with a thickness of its own is a constant layer; without one it is
    // treated as a layer given none.
    const bool own = b.thick_input == 1 || (b.thick_input == 2 && b.thickness >= 0.0);
    if (own) {
      for (int i = 1; i <= nd; ++i) st.db(i, j) = b.thickness;
    } else if (b.thick_input == 3) {
      Array1<double> t(nd, 0.0);
      if (!read_sed_dataset(g, b.thick_file, b.thick_path, t, d))
        diag_error(d,
                   {"Problem reading bed layer thickness dataset", "  File: " + rtrim(b.thick_file),
                    "  Path: " + rtrim(b.thick_path), "  Bed Layer: " + list_int(j)});
      for (int i = 1; i <= nd; ++i) st.db(i, j) = t(i);
    } else if (j == 1) {
      // Layer 1 with no thickness input takes bed_layer_max_thickness, which is also stored in its
      // settings.
      for (int i = 1; i <= nd; ++i) st.db(i, 1) = s.bed_layer_max_thickness;
      b.thickness = s.bed_layer_max_thickness;
    } else {
      // Layer 1 always holds a thickness by now, so the layer above serves.
      const BedLayer& up = s.bed_layers[static_cast<size_t>(j - 2)];
      for (int i = 1; i <= nd; ++i) st.db(i, j) = st.db(i, j - 1);
      // When the layer above is layer 1 without input, this layer becomes a constant layer of the
      // maximum thickness. Otherwise it inherits the input of the layer above, and this repeats
      // down the stack.
      if (j - 1 == 1 && up.thick_input == 0) {
        b.thick_input = 1;
        b.thickness = s.bed_layer_max_thickness;
      } else {
        b.thick_input = up.thick_input;
        b.thick_file = up.thick_file;
        b.thick_path = up.thick_path;
        b.thickness = up.thickness;
      }
    }
  }
}

}  // namespace

// Places n+1 class bounds evenly in log space. lo is the 0.1% quantile of the finest d50 with
// spread log(sigma), floored at 0.05, and hi is the 98% quantile of the coarsest d50. Both become
// log-centres of the end classes, because the bounds sit half a step to either side. Example: n=3,
// log(lo)=0 and log(hi)=2 give step 1 and bounds exp(-0.5), exp(0.5), exp(1.5), exp(2.5). n must
// be at least 2.
void sed_class_bounds_lognormal(int n, std::span<const double> d50cells, double sigma,
                                std::span<double> bounds) {
  double dmin = 1000.0, dmax = -1000.0;
  for (const double d : d50cells) {
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  const double s = std::log(sigma);
  const double lo = lognormal_quantile(0.001, std::log(dmin), s);
  const double hi = lognormal_quantile(0.98, std::log(dmax), s);
  const double g = std::log(std::max(lo, 0.05));
  const double step = (std::log(hi) - g) / (n - 1);
  for (int k = 1; k <= n + 1; ++k)
    bounds[static_cast<size_t>(k - 1)] = std::exp(g + (k - 1.5) * step);
}

void sed_frac_lognormal_a(int n, const Array1<double>& diam, const Array1<double>& bounds,
                          const Array1<double>& d50cells, double sigma, int ncells,
                          Array2<double>& frac) {
  const double s = std::log(sigma);
  frac_lognormal(n, diam, bounds, d50cells, ncells, frac, [&](int) { return s; });
}

void sed_frac_lognormal_b(int n, const Array1<double>& diam, const Array1<double>& bounds,
                          const Array1<double>& d16, const Array1<double>& d50,
                          const Array1<double>& d84, int ncells, Array2<double>& frac) {
  frac_lognormal(n, diam, bounds, d50, ncells, frac,
                 [&](int i) { return std::log(std::sqrt(d84(i) / d16(i))); });
}

void sed_frac_lognormal_c(int n, const Array1<double>& diam, const Array1<double>& bounds,
                          const Array1<double>& d35, const Array1<double>& d50,
                          const Array1<double>& d90, int ncells, Array2<double>& frac) {
  frac_lognormal(n, diam, bounds, d50, ncells, frac,
                 [&](int i) { return std::log(std::pow(d90(i) / d35(i), 0.61)); });
}

void sed_pct_dataset_error(const std::string& file, const std::string& path, Diag& d) {
  diag_error(d, {"Could not find percentile dataset ", "       File: " + rtrim(file),
                 "       Path: " + rtrim(path), "Check input files and restart"});
}

// Reads every given percentile dataset of layer j in ascending slot order and keeps a copy in the
// slot's values. Per cell, it turns them into a cumulative percent finer at each class bound; the
// class fractions are the differences between neighbouring bounds.
void sed_comp_from_percentiles(SedSettings& s, SedState& st, const GridGeometry& g, int j,
                               Diag& d) {
  BedLayer& b = s.bed_layers[static_cast<size_t>(j - 1)];
  s.sed_npct_given = 0;
  std::vector<int> read;  // slots in ascending percentile
  std::vector<Array1<double>> values;
  for (int k = 1; k <= 13; ++k) {
    SedPctSlot& p = b.pct[static_cast<size_t>(k - 1)];
    if (!p.given) continue;
    Array1<double> v(g.ncellsD, 0.0);
    if (!read_sed_dataset(g, p.file, p.path, v, d)) {
      p.given = false;
      sed_pct_dataset_error(p.file, p.path, d);
    }
    p.values = std::make_shared<const std::vector<double>>(v.vec());
    values.push_back(std::move(v));
    read.push_back(k);
    ++s.sed_npct_given;
  }
  const int n = s.sed_npct_given;
  const int nb = s.nsed + 1;
  Array2<double>& frac = st.pbk(j);
  std::vector<double> c(static_cast<size_t>(nb) + 1);
  for (int i = 1; i <= g.ncells; ++i) {
    auto P = [&](int m) {
      return static_cast<double>(
          sed_percentiles[static_cast<size_t>(read[static_cast<size_t>(m - 1)] - 1)]);
    };
    auto D = [&](int m) { return values[static_cast<size_t>(m - 1)](i); };
    std::fill(c.begin(), c.end(), 0.0);
    int m0 = 1;
    for (int bnd = 1; bnd <= nb; ++bnd) {
      const double x = st.sed_class_bounds(bnd);
      // Bounds below the finest given diameter keep 0 percent finer. The first bound beyond the
      // coarsest given diameter sets itself and every later bound to 100.
      if (x < D(1)) continue;
      if (x > D(n)) {
        for (int r = bnd; r <= nb; ++r) c[static_cast<size_t>(r)] = 100.0;
        break;
      }
      for (int m = m0; m <= n - 1; ++m) {
        if (D(m) < x && x <= D(m + 1)) {
          // The interpolation is linear in diameter between the two given percentiles; e.g. D=0.2
          // at 10% and D=0.4 at 50% give 30% at a bound of 0.3. Because the bounds rise, m0 keeps
          // the search from going back.
          const double t = std::clamp((x - D(m)) / (D(m + 1) - D(m)), 0.0, 1.0);
          c[static_cast<size_t>(bnd)] = (1.0 - t) * P(m) + t * P(m + 1);
          m0 = m;
          break;
        }
      }
    }
    double sum = 0.0;
    for (int k = 1; k <= s.nsed; ++k) {
      double f = (c[static_cast<size_t>(k) + 1] - c[static_cast<size_t>(k)]) / 100.0;
      // A class with no share or a negative share is floored at 1e-10. A sum under 0.8, as when
      // the largest bound lies within the given diameters, draws a warning before the cell is
      // scaled to 1.
      if (f <= 1e-10) f = 1e-10;
      frac(i, k) = f;
      sum += f;
    }
    if (sum < 0.8)
      diag_warning(d, {"Sum of fractions is less than 0.8", "  Cell: " + list_int(i),
                       "  Sum of fractions: " + list_real(sum)});
    for (int k = 1; k <= s.nsed; ++k) frac(i, k) /= sum;
  }
}

// Reads one dataset per size class for layer j. It tries path + "_kk (j) " first, with a two-digit
// class and the layer in parentheses, and then path + "_kk" alone. For each read, v starts from
// the layer's present fractions. Afterwards every cell up to ncells is floored at 1e-20 and scaled
// to sum to 1.
void sed_comp_from_fractions(SedState& st, const GridGeometry& g, int j, const std::string& file,
                             const std::string& path, Diag& d) {
  // Layers below 10 get a trailing space, e.g. " (3) " but " (12)".
  const std::string layer =
      j < 10 ? " (" + std::to_string(j) + ") " : " (" + std::to_string(j) + ")";
  Array2<double>& frac = st.pbk(j);
  const int n = frac.dim2();
  Array1<double> v(g.ncellsD, 0.0);
  for (int k = 1; k <= n; ++k) {
    const std::string label = k < 10 ? "_0" + std::to_string(k) : "_" + std::to_string(k);
    const std::string full = rtrim(path) + label + layer;
    const std::string shorter = rtrim(path) + label;
    for (int i = 1; i <= g.ncellsD; ++i) v(i) = frac(i, k);
    if (!read_sed_dataset(g, file, full, v, d) && !read_sed_dataset(g, file, shorter, v, d))
      diag_error(d, {"Could not find size class fraction dataset", "  File: " + rtrim(file),
                     "  Path: " + full, "  or:   " + shorter, "  Bed Layer: " + list_int(j)});
    for (int i = 1; i <= g.ncellsD; ++i) frac(i, k) = v(i);
  }
  for (int i = 1; i <= g.ncells; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      frac(i, k) = std::max(frac(i, k), 1e-20);
      sum += frac(i, k);
    }
    for (int k = 1; k <= n; ++k) frac(i, k) /= sum;
  }
}

// Finds the pct-th percentile diameter of bed layer 1 for each cell. It accumulates the fractions,
// finds the class j holding p and widens it over classes of equal diam. It then interpolates the
// log of the bounds linearly in the cumulative fraction. Example with two classes of 0.5 each:
// p=0.5 gives bound 2, and p=0.25 gives the geometric mean of bounds 1 and 2.
void sedpercentile(const SedState& st, int nsed, int ncells, int pct, Array1<double>& out) {
  const double p = pct / 100.0;
  const Array2<double>& f = st.pbk(1);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      // w is built per cell inside the parallel loop, so each thread works on its own vector.
      std::vector<double> w(static_cast<size_t>(nsed) + 1, 0.0);
      for (int k = 1; k <= nsed; ++k)
        w[static_cast<size_t>(k)] = w[static_cast<size_t>(k) - 1] + f(i, k);
      // A cumulative total at or below p returns the top bound.
      if (p >= w[static_cast<size_t>(nsed)]) {
        out(i) = st.sed_class_bounds(nsed + 1);
        continue;
      }
      int j = 1;
      while (!(w[static_cast<size_t>(j) - 1] < p && p <= w[static_cast<size_t>(j)])) ++j;
      int a = j;
      for (int k = 1; k <= j; ++k) {
        if (std::abs(st.diam(k) - st.diam(j)) < 1e-6) {
          a = k;
          break;
        }
      }
      int b = j + 1;
      for (int k = j; k <= nsed - 1; ++k)
        if (std::abs(st.diam(k) - st.diam(j)) < 1e-6) b = k + 1;
      const double wb = w[static_cast<size_t>(b) - 1];
      const double wa = w[static_cast<size_t>(a) - 1];
      const double t = (wb - p) / (wb - wa);
      out(i) = std::exp((1.0 - t) * st.sed_class_bounds_ln(b) + t * st.sed_class_bounds_ln(a));
    }
  });
}

// Sets the mixing-layer thickness db(i,1) for cells 1..ncells, always capped at
// bed_layer_max_thickness. With a constant setting it is the constant, raised to at least 2*d50.
// Otherwise it also has at least active_layer_min_thickness, and is computed from d50 alone
// without waves, or from half the larger of eta and d50/0.007 with waves.
void mixing_layer(const SedSettings& s, SedState& st, int ncells, bool waves,
                  const Array1<double>& worb, const Array1<double>& wper) {
  const double dmin = s.active_layer_min_thickness;
  const double dmax = s.bed_layer_max_thickness;
  const double r = st.sed_reduced_gravity;
  if (s.mixing_layer_constant) {
    const double c = s.active_layer_thickness_constant;
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= ncells; ++i) st.db(i, 1) = std::min(std::max(c, 2.0 * st.d50(i)), dmax);
    });
  } else if (!waves) {
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= ncells; ++i) {
        const double d50 = st.d50(i);
        // d50/0.014 is about 71*d50, so it exceeds 2*d50. For example, d50 = 0.0002 gives 0.0143,
        // unless dmin or dmax binds.
        st.db(i, 1) = std::min(std::max(d50 / 0.014, std::max(2.0 * d50, dmin)), dmax);
      }
    });
  } else {
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= ncells; ++i) {
        const double d50 = st.d50(i);
        const double ub = worb.empty() ? 0.0 : worb(i);
        const double t = wper.empty() ? 0.0 : wper(i);
        // psi is ub^2/(r*d50), where the 1e-15 keeps a zero d50 from dividing by zero. Missing
        // wave arrays count as zero, which gives eta 0.
        const double psi = ub * ub / (r * d50 + 1e-15);
        const double a = ub * t / (2.0 * std::numbers::pi);
        double eta = 0.0;
        if (psi <= 10.0) {
          eta = 0.22 * a;
        } else if (psi < 250.0) {
          // The two branches nearly meet at psi = 10, where 2.8e-13*240^5 is about 0.223 against
          // 0.22. At 250 and above, eta stays 0.
          eta = 2.8e-13 * std::pow(250.0 - psi, 5) * a;
        }
        // 0.5*d50/0.007 equals the no-wave d50/0.014, so weak waves fall back to the same
        // thickness.
        st.db(i, 1) =
            std::min(std::max(0.5 * std::max(eta, d50 / 0.007), std::max(2.0 * d50, dmin)), dmax);
      }
    });
  }
}

// Order matters here. Compositions and class bounds are built in mm, then diam and the bounds are
// turned into metres before d50 and d90 are taken and the mixing layer is sized. The thicknesses
// are then set and snapshot in db1, and each cell's stack is rebuilt with the mixing layer on top.
void sed_initial_bed(SedSettings& s, SedState& st, const GridGeometry& g, bool waves,
                     const Array1<double>& worb, const Array1<double>& wper, Diag& d) {
  const int n = s.nsed;
  const int nl = s.nlay;
  const int nd = g.ncellsD;
  st.dzbk.resize(nd, n, 0.0);
  st.pbk.resize(nl);
  for (int j = 1; j <= nl; ++j) st.pbk(j).resize(nd, n, 0.0);
  st.pbk1.resize(nd, n, 0.0);
  st.pbk_exch.resize(nd, n, 0.0);

  if (!s.bed_layers[0].defined && s.bed_layers[0].comp_input == 0)
    diag_error(d, {"Bed composition for first layer must be specified"});
  for (int j = 1; j <= nl; ++j) {
    BedLayer& b = s.bed_layers[static_cast<size_t>(j - 1)];
    // Undefined layers below layer 1 skip composing here and are filled by the next loop.
    if (!b.defined && j > 1) continue;
    if (b.comp_input == 0) infer_composition(s, b, j, d);
    compose_layer(s, st, g, j, d);
  }
  // A layer with no composition takes the nearest one above it that has one.
  for (int j = 2; j <= nl; ++j) {
    BedLayer& b = s.bed_layers[static_cast<size_t>(j - 1)];
    if (b.comp_input != 0) continue;
    const BedLayer& up = s.bed_layers[static_cast<size_t>(j - 2)];
    // Ascending j lets a chain of empty layers each copy the layer just filled above it.
    if (up.comp_input == 0) continue;
    st.pbk(j) = st.pbk(j - 1);
    b.comp_input = up.comp_input;
    b.frac_file = up.frac_file;
    b.frac_path = up.frac_path;
    b.pct = up.pct;
    b.fractions = up.fractions;  // so that the summary shows the list the layer took
  }

  // From here on, diam and the bounds are in metres; the composition steps above worked with them
  // in mm.
  for (double& v : st.diam) v /= 1000.0;
  for (double& v : st.sed_class_bounds) v /= 1000.0;
  // pbk1 takes the layer-1 composition over all ncellsD cells.
  for (int i = 1; i <= nd; ++i)
    for (int k = 1; k <= n; ++k) st.pbk1(i, k) = st.pbk(1)(i, k);
  st.sed_class_bounds_ln.resize(n + 1);
  for (int k = 1; k <= n + 1; ++k) st.sed_class_bounds_ln(k) = std::log(st.sed_class_bounds(k));
  // d50 and d90 come from layer 1, in metres, and mixing_layer reads d50.
  sedpercentile(st, n, g.ncells, 50, st.d50);
  sedpercentile(st, n, g.ncells, 90, st.d90);

  st.db.resize(nd, nl, 0.0);
  layer_thicknesses(s, st, g, d);
  // db1 keeps the thicknesses before the cut, and the loop below reads db1 and writes db.
  st.db1 = st.db;
  mixing_layer(s, st, g.ncells, waves, worb, wper);

  for (int i = 1; i <= g.ncells; ++i) {
    // The mixing layer is cut out of the first layer, so it cannot be thicker than that layer.
    st.db(i, 1) = std::min(st.db(i, 1), st.db1(i, 1));
    // A first layer thinner than twice the minimum layer thickness (plus 1e-6) becomes the mixing
    // layer whole, and the rest of the stack stays as it is.
    if (st.db1(i, 1) + 1e-6 < 2.0 * s.bed_layer_min_thickness) {
      st.db(i, 1) = st.db1(i, 1);
      continue;
    }
    // Otherwise the stack keeps nl layers. The remainder of layer 1 becomes layer 2, layers
    // 2..nl-2 shift down one, and old layers nl-1 and nl merge with thickness-weighted fractions.
    // Example: nl=3, thicknesses 1.0, 0.5, 2.0 and a mixing layer of 0.1 give the new stack 0.1,
    // 0.9, 2.5, with the same total of 3.5.
    st.db(i, nl) = st.db1(i, nl - 1) + st.db1(i, nl);
    for (int k = 1; k <= n; ++k) {
      st.pbk(nl)(i, k) =
          (st.db1(i, nl - 1) * st.pbk(nl - 1)(i, k) + st.db1(i, nl) * st.pbk(nl)(i, k)) /
          st.db(i, nl);
    }
    // Runs from the bottom up, so each layer's old fractions are read before they are overwritten.
    for (int m = nl - 2; m >= 2; --m) {
      st.db(i, m + 1) = st.db1(i, m);
      for (int k = 1; k <= n; ++k) st.pbk(m + 1)(i, k) = st.pbk(m)(i, k);
    }
    // Layer 2 gets what is left of layer 1, with the same composition.
    st.db(i, 2) = st.db1(i, 1) - st.db(i, 1);
    for (int k = 1; k <= n; ++k) st.pbk(2)(i, k) = st.pbk(1)(i, k);
  }
  // db1 then matches the final stack.
  st.db1 = st.db;
}

}  // namespace kav
