// The sediment's share of the hot-start file: what a run writes for the next step to read, and
// what a hot start reads back, with the fallbacks for an initial-condition file that lacks part
// of the bed (layer thicknesses from the bed-layer limits, compositions from its D35, D50 and D90
// datasets or from its D50 and the first layer's spread).
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "model/flow_model.h"

namespace kav {

namespace {

std::string two_digits(int k) {
  return fort_i(k, 2, 2);
}

constexpr int kBudgetValues = 5;  // storage, bed volume, erosion, deposition, net efflux

// Reads the initial-condition file's datasets into one work array of the cells.
struct IcReader {
  const HotstartSettings& hs;
  const GridGeometry& g;
  Diag& d;
  Array1<double> a;
  IcReader(const HotstartSettings& h, const GridGeometry& gr, Diag& dg)
      : hs(h), g(gr), d(dg), a(gr.ncellsD, 0.0) {}
  // The path of the first of the names the file holds, read into a; empty when it holds none.
  std::string first(std::initializer_list<std::string> names) {
    for (const std::string& n : names) {
      std::string path = hotstart_read_dataset(hs, g, n, a, d);
      if (!path.empty()) return path;
    }
    return {};
  }
  void into(Array2<double>& dst, int k) const {
    for (int i = 1; i <= g.ncells; ++i) dst(i, k) = a(i);
  }
};

[[noreturn]] void grain_size_error(const IcReader& r, const std::string& path, int i,
                                   const std::string& what) {
  const int id = grid_cell_id(r.g, i);
  diag_error(r.d, {"Invalid grain size in initial condition file: " + r.hs.ic_file,
                   "  Dataset: " + path, "  Cell " + std::to_string(id) + ": " + what});
}

// A grain size (mm) that the log-normal spread takes the logarithm of: finite and positive.
void check_sizes(const IcReader& r, const std::string& path, const Array1<double>& mm) {
  for (int i = 1; i <= r.g.ncells; ++i)
    if (!(std::isfinite(mm(i)) && mm(i) > 0.0))
      grain_size_error(r, path, i, "value " + fmt::format("{}", mm(i)) + " mm is not positive");
}

// Layer thicknesses: a missing one gives every layer the largest thickness, the mixing layer its
// own and the layer below it the rest.
void read_thicknesses(const SedSettings& s, SedState& st, IcReader& r) {
  const int nl = st.db.dim2();
  for (int l = 1; l <= nl; ++l) {
    const std::string L = std::to_string(l);
    const std::string path =
        r.first({"Thickness(" + L + ")", "Thickness (" + L + ")", "Thickness_(" + L + ")"});
    if (!path.empty()) {
      r.into(st.db, l);
      diag_print(r.d, {"Read bed layer thickness: " + path});
      continue;
    }
    diag_warning(r.d, {"Unable to find initial bed layer thickness",
                       "  Setting thickness of layers to maximum thickness except for mixing "
                       "layer thickness"});
    const double top = s.active_layer_thickness_constant, most = s.bed_layer_max_thickness;
    for (int i = 1; i <= r.g.ncellsD; ++i) {
      for (int j = 1; j <= nl; ++j) st.db(i, j) = most;
      if (nl >= 2) st.db(i, 2) = most - top;
      st.db(i, 1) = top;
    }
    return;
  }
}

// The composition of every layer from the file's grain sizes (mm): D35, D50 and D90, or D50 and
// the spread that the first bed layer gives. Without them the fractions stay as they are.
void composition_from_sizes(const SedSettings& s, SedState& st, IcReader& r) {
  const GridGeometry& g = r.g;
  const int nd = g.ncellsD, nc = g.ncells, n = s.nsed;
  Array1<double> d35(nd, 0.0), d50(nd, 0.0), d90(nd, 0.0);
  for (int i = 1; i <= nd; ++i) {
    d50(i) = st.d50(i);
    d90(i) = st.d90(i);
  }
  // The datasets hold mm; the classes are kept in m.
  auto metres = [&](Array1<double>& dst, const std::string& path) {
    check_sizes(r, path, r.a);
    for (int i = 1; i <= nc; ++i) dst(i) = r.a(i) / 1000.0;
  };
  Array2<double>& top = st.pbk(1);
  const std::string p35 = r.first({"D35"});
  if (!p35.empty()) {
    metres(d35, p35);
    const std::string p90 = r.first({"D90"});
    if (!p90.empty()) {
      metres(d90, p90);
      diag_print(r.d, {"Read D90 dataset: " + p90});
    } else {
      diag_warning(r.d, {"Unable to find initial D90 dataset"});
    }
    const std::string p50 = r.first({"D50"});
    if (!p50.empty()) metres(d50, p50);
    for (int i = 1; i <= nc; ++i)
      if (!(d90(i) > d35(i)))
        grain_size_error(r, p90.empty() ? p35 : p90, i,
                         "D90 " + fmt::format("{}", 1000.0 * d90(i)) + " mm is not above D35 " +
                             fmt::format("{}", 1000.0 * d35(i)) + " mm");
    diag_print(r.d, {"  Read initial D35, D50 and D90 datasets ",
                     "    Calculating bed composition based on D35, D50, and D90 datasets"});
    sed_frac_lognormal_c(n, st.diam, st.sed_class_bounds, d35, d50, d90, nc, top);
  } else {
    diag_warning(r.d, {"Unable to find initial D35 dataset"});
    const std::string p50 = r.first({"D50"});
    if (p50.empty()) {
      diag_warning(r.d, {"Unable to find initial D50 dataset"});
      return;
    }
    metres(d50, p50);
    diag_print(r.d, {"Read D50 dataset ",
                     "   Calculating bed composition based on D50 dataset and standard deviation"});
    // A spread of 1 or less has no width (or none was given): the composition cannot be built.
    const double sigma = s.bed_layers.empty() ? -999.0 : s.bed_layers.front().sigma;
    if (!(sigma > 1.0)) {
      diag_warning(r.d, {"No geometric standard deviation above 1 in the first bed layer: " +
                             fmt::format("{}", sigma),
                         "  The bed composition of the set-up is kept"});
      return;
    }
    sed_frac_lognormal_a(n, st.diam, st.sed_class_bounds, d50, sigma, nc, top);
  }
  for (int l = 2; l <= st.db.dim2(); ++l)
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= nc; ++i) st.pbk(l)(i, k) = top(i, k);
}

// The fractions of every class in every layer; at the first one missing, the composition from
// the grain sizes (fractions read before it stay where no grain size replaces them).
void read_fractions(const SedSettings& s, SedState& st, IcReader& r) {
  for (int l = 1; l <= st.db.dim2(); ++l) {
    const std::string L = "(" + std::to_string(l) + ")";
    for (int k = 1; k <= s.nsed; ++k) {
      const std::string name = "Fraction_" + two_digits(k);
      if (!r.first({name + L, name + " " + L}).empty()) {
        r.into(st.pbk(l), k);
        continue;
      }
      diag_warning(r.d, {"Problem reading bed composition",
                         "  Setting the bed composition to the default values"});
      composition_from_sizes(s, st, r);
      return;
    }
  }
}

}  // namespace

void sed_hotstart_fields(const FlowModel& m, HotstartFields& hf, SedFieldWork& work) {
  const SedSettings& s = m.sed;
  const SedState& st = m.sed_state;
  const GridGeometry& g = m.grid;
  const int nd = g.ncellsD;
  if (!s.calc_sediment_transport || st.Ctk.dim1() != nd) return;
  auto column = [&](const Array2<double>& a, int k) -> const Array1<double>& {
    Array1<double>& c = work.arrays.emplace_back(nd, 0.0);
    for (int i = 1; i <= nd; ++i) c(i) = a(i, k);
    return c;
  };
  Array1<double>& depth = work.arrays.emplace_back(nd, 0.0);
  for (int i = 1; i <= nd; ++i) depth(i) = -g.zb(i);
  hf.sediment.push_back({"Depth", "m", &depth});
  const int n = s.nsed;
  if (n == 1) {
    hf.sediment.push_back({"Concentration", "kg/m^3", &column(st.Ctk, 1)});
  } else {
    for (int k = 1; k <= n; ++k)
      hf.sediment.push_back({"Concentration_" + two_digits(k), "kg/m^3", &column(st.Ctk, k)});
    for (int l = 1; l <= st.db.dim2(); ++l) {
      const std::string layer = " (" + std::to_string(l) + ")";
      hf.sediment.push_back({"Thickness" + layer, "m", &column(st.db, l)});
      for (int k = 1; k <= n; ++k)
        hf.sediment.push_back({"Fraction_" + two_digits(k) + layer, "none", &column(st.pbk(l), k)});
    }
  }
  // What the next step reads besides: the bed change (the sorting starts from it) and the
  // correction factors where they vary.
  hf.sediment.push_back({"Bed_Change", "m", &st.dzb});
  if (s.total_load_corr_method > 0)
    for (int k = 1; k <= n; ++k)
      hf.sediment.push_back(
          {n == 1 ? std::string("Correction_Factor") : "Correction_Factor_" + two_digits(k), "none",
           &column(st.btk, k)});
  for (const SedBalance& b : st.sed_balance_cumulative)
    for (double v : {b.storage, b.bed_volume, b.erosion, b.deposition, b.net_efflux})
      hf.sed_budget.push_back(v);
}

void sed_hotstart_read(FlowModel& m, Diag& d) {
  const SedSettings& s = m.sed;
  SedState& st = m.sed_state;
  GridGeometry& g = m.grid;
  const int nd = g.ncellsD, nc = g.ncells, n = s.nsed;
  if (st.Ctk.dim1() != nd) return;
  IcReader r(m.hotstart, g, d);
  std::string path = r.first({"Depth"});
  if (!path.empty()) {
    for (int i = 1; i <= nc; ++i) g.zb(i) = -r.a(i);
    diag_print(d, {"Read initial water depths: " + path});
  } else {
    diag_warning(d, {"Unable to find depths ", "   Using grid depths as depths"});
  }
  bool found = false;
  if (n == 1) {
    path = r.first({"Concentration"});
    found = !path.empty();
    if (found) r.into(st.Ctk, 1);
  } else {
    read_thicknesses(s, st, r);
    read_fractions(s, st, r);
    // The classes' own concentrations carry more than their total: they are taken first.
    found = true;
    for (int k = 1; k <= n && found; ++k) {
      path = r.first({"Concentration_" + two_digits(k)});
      found = !path.empty();
      if (found) r.into(st.Ctk, k);
    }
    if (!found) {
      // A total of all classes shared by the top layer's fractions; only it is named (the
      // classes' own datasets are read without a line).
      path = r.first({"Concentration"});
      found = !path.empty();
      if (found) {
        for (int k = 1; k <= n; ++k)
          for (int i = 1; i <= nc; ++i) st.Ctk(i, k) = st.pbk(1)(i, k) * r.a(i);
        diag_print(d, {list_record("Read sediment concentration: " + path)});
      }
    }
    sedpercentile(st, n, nc, 50, st.d50);
    sedpercentile(st, n, nc, 90, st.d90);
  }
  if (found) {
    if (n == 1) diag_print(d, {"Read sediment concentrations: " + path});
  } else {
    diag_warning(d, {"Unable to find initial sediment concentrations",
                     "   Setting initial sediment concentrations to equilibrium concentration"});
    st.ic_conc_equilibrium = true;
  }
  if (!r.first({"Bed_Change"}).empty())
    for (int i = 1; i <= nc; ++i) st.dzb(i) = r.a(i);
  if (s.total_load_corr_method > 0)
    for (int k = 1; k <= n; ++k)
      if (!r.first(
                {n == 1 ? std::string("Correction_Factor") : "Correction_Factor_" + two_digits(k)})
               .empty())
        r.into(st.btk, k);
  const std::vector<double> budget =
      hotstart_read_property(m.hotstart, "Sediment_State", "Budget", d);
  if (budget.size() == static_cast<size_t>(kBudgetValues * (n + 1))) {
    st.sed_balance_cumulative.assign(static_cast<size_t>(n) + 1, SedBalance{});
    for (size_t e = 0; e < st.sed_balance_cumulative.size(); ++e) {
      SedBalance& b = st.sed_balance_cumulative[e];
      const double* v = &budget[e * kBudgetValues];
      b.storage = v[0];
      b.bed_volume = v[1];
      b.erosion = v[2];
      b.deposition = v[3];
      b.net_efflux = v[4];
    }
  }
}

}  // namespace kav
