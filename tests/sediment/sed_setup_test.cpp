// The sediment set-up on small grids: size classes, the resolved settings, the initial bed and
// its mixing layer, bed percentiles, compositions from datasets and the hard bottom.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "sediment/sed_datasets.h"
#include "sediment/sed_formulas.h"
#include "sediment/sediment.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

SedSizeClass by_diameter(double mm) {
  SedSizeClass c;
  c.diam_input = 1;
  c.diameter = mm;
  return c;
}

// A multi-size bed: the classes by diameter (mm), every layer a constant thickness and
// layer 1 given by fractions.
SedSettings multi_size(const std::vector<double>& mm, const std::vector<double>& fractions,
                       double thickness = 0.1) {
  SedSettings s;
  s.calc_sediment_transport = true;
  s.singlesize = false;
  s.nsed = static_cast<int>(mm.size());
  for (double v : mm) s.sed_classes.push_back(by_diameter(v));
  s.nlay = 1;
  bed_layer_resize(s);
  BedLayer& b = s.bed_layers[0];
  b.defined = true;
  b.comp_input = 4;
  b.fractions = fractions;
  b.thick_input = 1;
  b.thickness = thickness;
  return s;
}

struct SedRun {
  SedState st;
  std::string screen;
  bool fatal = false;
};

SedRun run_init(SedSettings& s, const GridGeometry& g, int run_mode = 2) {
  CapturedDiag cd;
  HydroSettings h;
  SedRun r;
  try {
    sed_init(s, r.st, {&g, &h, run_mode, 1}, cd.d);
  } catch (const FatalError&) {
    r.fatal = true;
  }
  r.screen = cd.screen();
  return r;
}

// ---- Size classes ----

TEST(SedClasses, BoundsAreGeometricMeansAndLimitsAreKept) {
  CapturedDiag cd;
  const GridGeometry g = testing::uniform_grid(2, 1, 10.0);
  SedSettings s = multi_size({0.1, 0.2, 0.4}, {1, 1, 1});
  SedState st;
  sed_size_classes(s, st, g, cd.d);
  const std::vector<double> bounds = {0.0707, 0.1414, 0.2828, 0.5657};
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(st.sed_class_bounds(k), bounds[k - 1], 5e-5) << k;
  for (int k = 1; k <= 3; ++k)
    EXPECT_NEAR(std::sqrt(st.sed_class_bounds(k) * st.sed_class_bounds(k + 1)), st.diam(k), 1e-12);

  // One class given by its limits only keeps them exactly.
  SedSettings t = multi_size({0.1, 0.8}, {1, 1});
  t.sed_classes[0] = SedSizeClass{};
  t.sed_classes[0].diam_input = 2;
  t.sed_classes[0].diam_lower = 0.1;
  t.sed_classes[0].diam_upper = 0.4;
  SedState su;
  sed_size_classes(t, su, g, cd.d);
  EXPECT_DOUBLE_EQ(su.diam(1), 0.2);
  EXPECT_EQ(su.sed_class_bounds(1), 0.1);
  EXPECT_EQ(su.sed_class_bounds(2), 0.4);
}

TEST(SedClasses, SingleSizeGrainAndTheShapeFactorCard) {
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  SedSettings s;
  s.calc_sediment_transport = true;
  s.nsed = 1;
  s.nlay = 1;
  sed_class_resize(s);
  bed_layer_resize(s);
  s.sed_classes[0].diameter = 0.2;
  s.constant_grain_size_given = true;
  s.sediment_corey_shape_factor = 0.9;
  const SedRun r = run_init(s, g);
  ASSERT_FALSE(r.fatal) << r.screen;
  for (int i = 1; i <= g.ncellsD; ++i) {
    EXPECT_DOUBLE_EQ(r.st.d50(i), 2e-4);
    EXPECT_DOUBLE_EQ(r.st.d90(i), 2.5 * r.st.d50(i));
  }
  // The card reaches a class whose block gave no shape factor.
  EXPECT_EQ(r.st.corey_shape_factor(1), 0.9);
  EXPECT_NEAR(r.st.wsfall(1), 2.25e-2, 5e-5);
  EXPECT_NEAR(r.st.crit_shields(1),
              0.3 / (1 + 1.2 * r.st.dstar(1)) + 0.055 * (1 - std::exp(-0.02 * r.st.dstar(1))),
              1e-15);
  EXPECT_DOUBLE_EQ(r.st.crit_shear_stress(1),
                   (2650.0 - 1025.0) * 2e-4 * 9.81 * r.st.crit_shields(1));
  EXPECT_EQ(r.st.pbk(1).dim1(), g.ncellsD);
  EXPECT_EQ(r.st.pbk(1)(1, 1), 1.0);

  SedSettings t = s;
  t.sed_classes[0].shape_factor = 0.5;
  t.sed_classes[0].shape_given = true;
  EXPECT_EQ(run_init(t, g).st.corey_shape_factor(1), 0.5);
}

// ---- Settings resolved by the set-up ----

TEST(SedInit, IterationLimitsAndResolvedSettings) {
  GridGeometry big;  // only the counts and the bed matter to a single-size set-up
  big.ncells = big.ncellsD = 10000;
  big.zb.resize(10000, -2.0);
  SedSettings s;
  s.calc_sediment_transport = true;
  s.nsed = 1;
  s.nlay = 1;
  sed_class_resize(s);
  bed_layer_resize(s);
  s.sed_classes[0].diameter = 0.2;
  s.capacity_max_total = 2000.0;
  s.hiding_exposure_formulation = 0;
  SedSettings base = s;
  SedRun r = run_init(s, big);
  ASSERT_FALSE(r.fatal) << r.screen;
  EXPECT_EQ(s.sediment_max_iter, 18);
  EXPECT_DOUBLE_EQ(s.capacity_max_total, 1590.0);
  EXPECT_NEAR(s.avalanche_critical_bedslope, 0.6249, 5e-5);
  // No hiding formula, yet every capacity formula can multiply by the correction.
  EXPECT_EQ(r.st.varsigma.dim1(), 10000);
  EXPECT_EQ(r.st.varsigma(1, 1), 1.0);
  EXPECT_EQ(r.st.zbinit, big.zb);
  EXPECT_TRUE(r.st.vltot.empty());
  EXPECT_EQ(s.hiding_exposure_coef, 1.0);

  for (auto [given, expected] : std::vector<std::pair<int, int>>{{3, 5}, {6, 6}}) {
    SedSettings t = base;
    t.sediment_max_iter = given;
    run_init(t, big);
    EXPECT_EQ(t.sediment_max_iter, expected);
  }
  SedSettings w = base;
  w.hiding_exposure_formulation = -1;
  w.wave_induced_sed_trans = true;
  SedRun rw = run_init(w, big);
  EXPECT_EQ(w.hiding_exposure_formulation, 3);
  EXPECT_FALSE(w.wave_induced_sed_trans);  // a flow-only run
  EXPECT_TRUE(rw.st.qws.empty());

  // Four classes, morphologic factor 10, 10 000 cells.
  const GridGeometry g = testing::uniform_grid(100, 100, 10.0);
  SedSettings m = multi_size({0.1, 0.2, 0.4, 0.8}, {1, 1, 1, 1});
  m.morph_accel_factor = 10.0;
  m.adaptation_method_total = 5;
  SedRun rm = run_init(m, g);
  ASSERT_FALSE(rm.fatal) << rm.screen;
  EXPECT_EQ(m.sediment_max_iter, 33);
  EXPECT_EQ(m.hiding_exposure_formulation, 3);
  EXPECT_EQ(rm.st.vlbed.size(), g.ncellsD);
  EXPECT_EQ(rm.st.vltot(1), m.adaptation_length_total);
}

TEST(SedInit, CorrectionTableOfTheProfileAndAdaptationSettingsThatDivide) {
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  SedSettings base;
  base.calc_sediment_transport = true;
  base.nsed = 1;
  base.nlay = 1;
  sed_class_resize(base);
  bed_layer_resize(base);
  base.sed_classes[0].diameter = 0.2;
  struct Case {
    int method;
    int nx;        // 0: no table
    double first;  // its first profile parameter
  };
  for (const Case& cs : {Case{0, 0, 0.0}, Case{1, 120, 0.01}, Case{2, 120, 0.001}}) {
    SedSettings s = base;
    s.total_load_corr_method = cs.method;
    SedRun r = run_init(s, g);
    ASSERT_FALSE(r.fatal) << r.screen;
    EXPECT_EQ(r.st.btk_table.nx, cs.nx) << cs.method;
    if (cs.nx) {
      EXPECT_EQ(r.st.btk_table.y0, cs.first);
      EXPECT_EQ(r.st.btk_table.t.dim1(), 120);
      EXPECT_EQ(r.st.btk_table.t.dim2(), 100);
    }
    EXPECT_EQ(r.st.btk(1, 1), s.total_load_corr_factor);
  }
  SedSettings s = base;
  s.adaptation_method_total = 2;
  s.adaptation_time_total = 0.0;
  SedRun r = run_init(s, g);
  EXPECT_TRUE(r.fatal);
  EXPECT_NE(r.screen.find("  Card: ADAPTATION_TIME_TOTAL"), std::string::npos) << r.screen;
}

// ---- The bed ----

TEST(SedBed, LayersFillDownAndTheMixingLayerIsCutFromTheFirst) {
  const GridGeometry g = testing::uniform_grid(2, 2, 10.0);
  SedSettings s = multi_size({0.1, 0.2, 0.4}, {1, 1, 2});
  s.mixing_layer_constant = true;
  s.active_layer_thickness_constant = 0.02;
  SedRun r = run_init(s, g);
  ASSERT_FALSE(r.fatal) << r.screen;
  EXPECT_EQ(s.nlay, 5);
  EXPECT_EQ(s.bed_layers[0].fractions, (std::vector<double>{0.25, 0.25, 0.5}));
  const std::vector<double> db = {0.02, 0.08, 0.1, 0.1, 0.2};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_NEAR(r.st.db(1, j), db[j - 1], 1e-12) << j;
    EXPECT_EQ(s.bed_layers[j - 1].comp_input, 4) << j;
    EXPECT_NEAR(r.st.pbk(j)(1, 3), 0.5, 1e-12) << j;
  }
  // Dummy cells keep the layers as given.
  EXPECT_NEAR(r.st.db(g.ncellsD, 2), 0.1, 1e-12);
  EXPECT_EQ(r.st.db1, r.st.db);

  // A first layer under twice the minimum thickness is the mixing layer whole.
  SedSettings t = multi_size({0.1, 0.2, 0.4}, {1, 1, 2}, 0.09);
  t.mixing_layer_constant = true;
  t.active_layer_thickness_constant = 0.02;
  EXPECT_NEAR(run_init(t, g).st.db(1, 1), 0.09, 1e-12);

  // A mixing layer thicker than the first layer takes that layer and no more.
  SedSettings u = multi_size({0.1, 0.2, 0.4}, {1, 1, 2}, 0.12);
  u.mixing_layer_constant = true;
  u.active_layer_thickness_constant = 0.3;
  SedRun ru = run_init(u, g);
  EXPECT_NEAR(ru.st.db(1, 1), 0.12, 1e-12);
  EXPECT_NEAR(ru.st.db(1, 2), 0.0, 1e-12);
}

TEST(SedBed, MixingLayerFormulations) {
  SedSettings s;
  SedState st;
  st.sed_reduced_gravity = (2650.0 / 1025.0 - 1.0) * 9.81;
  st.d50.resize(1, 1e-4);
  st.db.resize(1, 1, 0.0);
  mixing_layer(s, st, 1, false, {}, {});
  EXPECT_NEAR(st.db(1, 1), 7.142857e-3, 1e-9);
  // Waves that do not move the bed give the current-only thickness.
  mixing_layer(s, st, 1, true, Array1<double>(1, 0.0), Array1<double>(1, 8.0));
  EXPECT_NEAR(st.db(1, 1), 7.142857e-3, 1e-9);
  // The ripple relation is continuous at a mobility of 10.
  auto ripple = [&](double psi) {
    const double ub = std::sqrt(psi * st.sed_reduced_gravity * 1e-4);
    st.d50(1) = 1e-4;
    s.bed_layer_max_thickness = 10.0;
    mixing_layer(s, st, 1, true, Array1<double>(1, ub), Array1<double>(1, 60.0));
    return st.db(1, 1);
  };
  EXPECT_NEAR(ripple(10.0 + 1e-9) / ripple(10.0), 1.0, 0.02);
  EXPECT_NEAR(ripple(250.0), 7.142857e-3, 1e-9);
  s.mixing_layer_constant = true;
  s.active_layer_thickness_constant = 1e-4;
  s.bed_layer_max_thickness = 0.5;
  mixing_layer(s, st, 1, false, {}, {});
  EXPECT_DOUBLE_EQ(st.db(1, 1), 2e-4);
  s.active_layer_thickness_constant = 0.8;
  mixing_layer(s, st, 1, false, {}, {});
  EXPECT_DOUBLE_EQ(st.db(1, 1), 0.5);
}

TEST(SedBed, LognormalRoundTripThroughThePercentiles) {
  const int n = 14;
  SedState st;
  st.diam.resize(n);
  st.sed_class_bounds.resize(n + 1);
  st.sed_class_bounds_ln.resize(n + 1);
  for (int k = 1; k <= n + 1; ++k) {
    st.sed_class_bounds(k) = 0.02 * std::pow(1.4, k - 1);  // mm
    st.sed_class_bounds_ln(k) = std::log(st.sed_class_bounds(k));
  }
  for (int k = 1; k <= n; ++k)
    st.diam(k) = std::sqrt(st.sed_class_bounds(k) * st.sed_class_bounds(k + 1));
  const double sigma = 1.6;
  const double half_class = std::log(1.4) / 2.0;
  st.pbk.resize(1);
  st.pbk(1).resize(2, n);
  Array1<double> d50(2), d16(2), d84(2);
  d50(1) = 0.3;
  d50(2) = 0.5;
  d16(1) = 0.3 / sigma;
  d84(1) = 0.3 * sigma;
  d16(2) = 0.5 / sigma;
  d84(2) = 0.5 * sigma;
  for (int form = 0; form < 2; ++form) {
    if (form == 0) {
      sed_frac_lognormal_a(n, st.diam, st.sed_class_bounds, d50, sigma, 2, st.pbk(1));
    } else {
      sed_frac_lognormal_b(n, st.diam, st.sed_class_bounds, d16, d50, d84, 2, st.pbk(1));
    }
    for (int i = 1; i <= 2; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= n; ++k) sum += st.pbk(1)(i, k);
      EXPECT_NEAR(sum, 1.0, 1e-12);
    }
    Array1<double> p50(2), p16(2), p84(2);
    sedpercentile(st, n, 2, 50, p50);
    sedpercentile(st, n, 2, 16, p16);
    sedpercentile(st, n, 2, 84, p84);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(std::log(p50(i) / d50(i)), 0.0, half_class) << form << " " << i;
      EXPECT_NEAR(std::log(p16(i) / (d50(i) / sigma)), 0.0, half_class) << form << " " << i;
      EXPECT_NEAR(std::log(p84(i) / (d50(i) * sigma)), 0.0, half_class) << form << " " << i;
    }
  }
}

// Class bounds from the cells' medians: the classes run log-evenly from the 0.1 % quantile of the
// finest cell (not below 0.05) to the 98 % quantile of the coarsest, and the class diameters
// (geometric means of neighbouring bounds) are those two ends and the points between.
TEST(SedBed, ClassBoundsSpanTheCellsDistributions) {
  // Standard normal quantiles at 0.001 and 0.98.
  const double z_lo = -3.090232306167814, z_hi = 2.053748910631823;
  const double sigma = 1.5, s = std::log(sigma);
  struct Case {
    const char* what;
    int n;
    std::vector<double> d50;
    double first, last;  // the first and last class diameters
  };
  const std::vector<Case> cases = {
      {"two classes, one median",
       2,
       {0.3, 0.3},
       0.3 * std::exp(s * z_lo),
       0.3 * std::exp(s * z_hi)},
      {"the finest cell's lower end below the floor",
       4,
       {0.1, 0.8, 0.4},
       0.05,
       0.8 * std::exp(s * z_hi)},
      {"five classes from the finest to the coarsest",
       5,
       {0.6, 0.25, 2.0},
       0.25 * std::exp(s * z_lo),
       2.0 * std::exp(s * z_hi)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<double> bv(static_cast<size_t>(k.n) + 1, -1.0);
    sed_class_bounds_lognormal(k.n, k.d50, sigma, bv);
    auto b = [&](int j) { return bv[static_cast<size_t>(j - 1)]; };
    // The quantiles come from the program's inverse error function, good to 5e-3 in the tails; the
    // floor is exact.
    const double tol = k.first == 0.05 ? 1e-12 : 5e-3;
    EXPECT_NEAR(std::sqrt(b(1) * b(2)) / k.first, 1.0, tol);
    EXPECT_NEAR(std::sqrt(b(k.n) * b(k.n + 1)) / k.last, 1.0, 5e-3);
    // Log-even: every class spans the same ratio, half of it either side of its diameter.
    const double ratio = std::pow(b(k.n + 1) / b(1), 1.0 / k.n);
    for (int j = 1; j <= k.n; ++j) EXPECT_NEAR(b(j + 1) / b(j) / ratio, 1.0, 1e-12) << j;
  }
}

TEST(SedBed, PercentilesOfSimpleBeds) {
  SedState st;
  st.diam.resize(2);
  st.sed_class_bounds.resize(3);
  st.sed_class_bounds_ln.resize(3);
  const std::vector<double> b = {0.1, 0.2, 0.4};
  for (int k = 1; k <= 3; ++k) {
    st.sed_class_bounds(k) = b[k - 1];
    st.sed_class_bounds_ln(k) = std::log(b[k - 1]);
  }
  st.diam(1) = std::sqrt(0.02);
  st.diam(2) = std::sqrt(0.08);
  st.pbk.resize(1);
  st.pbk(1).resize(3, 2);
  const std::vector<std::pair<double, double>> f = {{1.0, 0.0}, {0.5, 0.5}, {0.5, 0.35}};
  for (int i = 1; i <= 3; ++i) {
    st.pbk(1)(i, 1) = f[i - 1].first;
    st.pbk(1)(i, 2) = f[i - 1].second;
  }
  Array1<double> out(3);
  sedpercentile(st, 2, 3, 50, out);
  EXPECT_NEAR(out(1), st.diam(1), 1e-12);  // all class 1: its geometric mean
  EXPECT_NEAR(out(2), 0.2, 1e-12);         // the upper bound of class 1
  sedpercentile(st, 2, 3, 90, out);
  EXPECT_EQ(out(3), 0.4);  // fractions short of 90 %: the top bound
}

// ---- Compositions and hard bottom from datasets ----

class SedDatasets : public ::testing::Test {
 protected:
  SedDatasets() : g(testing::uniform_grid(3, 1, 10.0)) { file = tmp.file("bed.h5"); }
  TempDir tmp;
  GridGeometry g;
  std::string file;
  CapturedDiag cd;
};

TEST_F(SedDatasets, PercentileCurveGivesTheClassFractions) {
  testing::write_datasets(
      file, {{"D16", {0.2, 0.2, 0.01}}, {"D50", {0.3, 0.3, 0.02}}, {"D84", {0.5, 0.4, 0.03}}});
  SedSettings s;
  s.nsed = 3;
  s.nlay = 1;
  bed_layer_resize(s);
  for (int p : {16, 50, 84}) {
    SedPctSlot& slot = s.bed_layers[0].pct[sed_pct_slot(p) - 1];
    slot = {file, "Data/D" + std::to_string(p), nullptr, true};
  }
  SedState st;
  st.sed_class_bounds.resize(4);
  const std::vector<double> b = {0.1, 0.25, 0.4, 0.6};
  for (int k = 1; k <= 4; ++k) st.sed_class_bounds(k) = b[k - 1];
  st.pbk.resize(1);
  st.pbk(1).resize(g.ncellsD, 3);
  sed_comp_from_percentiles(s, st, g, 1, cd.d);
  EXPECT_EQ(s.sed_npct_given, 3);
  EXPECT_NEAR(st.pbk(1)(1, 1), 0.33, 0.005);
  EXPECT_NEAR(st.pbk(1)(1, 2), 0.34, 0.005);
  EXPECT_NEAR(st.pbk(1)(1, 3), 0.33, 0.005);
  // Every bound below the finest grain: an even split after the warning that names the cell.
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(st.pbk(1)(3, k), 1.0 / 3.0, 1e-12);
  EXPECT_EQ(cd.screen().find("Cell:            1"), std::string::npos);
  EXPECT_NE(cd.screen().find("WARNING: Sum of fractions is less than 0.8"), std::string::npos);
  EXPECT_NE(cd.screen().find("  Cell:            3"), std::string::npos) << cd.screen();
}

TEST_F(SedDatasets, FractionDatasetsInPercentOrUnitsGiveTheSameLayer) {
  testing::write_datasets(file, {{"F_01 (2) ", {50, 0, 20}},
                                 {"F_02 (2) ", {50, 100, 20}},
                                 {"G_01", {0.5, 0.0, 0.2}},
                                 {"G_02", {0.5, 1.0, 0.2}}});
  SedState st;
  st.pbk.resize(2);
  st.pbk(2).resize(g.ncellsD, 2);
  sed_comp_from_fractions(st, g, 2, file, "Data/F", cd.d);
  const Array2<double> percent = st.pbk(2);
  sed_comp_from_fractions(st, g, 2, file, "Data/G", cd.d);  // the shorter name
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= 2; ++k) EXPECT_NEAR(st.pbk(2)(i, k), percent(i, k), 1e-7);
  EXPECT_NEAR(st.pbk(2)(1, 1), 0.5, 1e-7);
  EXPECT_NEAR(st.pbk(2)(2, 1), 1e-20, 1e-27);  // a zero is floored, never lost
  // Neither name exists: a stop naming both.
  EXPECT_THROW(sed_comp_from_fractions(st, g, 2, file, "Data/H", cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Data/H_01 (2)"), std::string::npos) << cd.screen();
}

TEST_F(SedDatasets, HardBottomCases) {
  // Beds at -1 m; depths of the hard bottom below datum.
  testing::write_datasets(file, {{"None", {-999.0, -999.00005, -999.0}},
                                 {"Some", {-999.00005, 1.0, 1.5}},
                                 {"High", {-998.9, 0.9995, 2.0}},
                                 {"Deep", {900.5, 2.0, -999.0}}});
  auto run = [&](const std::string& path, SedState& st, SedSettings& s) {
    s.hardbottom_on = true;
    s.hardbottom_file = file;
    s.hardbottom_path = "Data/" + path;
    st.hardbottom.resize(g.ncellsD, -999.0);
    sed_hardbottom_init(s, st, g, cd.d);
  };
  {
    SedState st;
    SedSettings s;
    run("None", st, s);
    EXPECT_FALSE(s.hardbottom_on);
    EXPECT_EQ(s.nhardbottom, 0);
    EXPECT_TRUE(st.idhardbottom.empty());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(st.hardbottom(i), -999.0);
  }
  {
    SedState st;
    SedSettings s;
    run("Some", st, s);
    EXPECT_TRUE(s.hardbottom_on);
    EXPECT_EQ(s.nhardbottom, 2);
    EXPECT_EQ(st.idhardbottom(1), 2);
    EXPECT_EQ(st.idhardbottom(2), 3);
    EXPECT_EQ(st.hardbottom(1), -999.0);
    EXPECT_EQ(st.hardbottom(2), -1.0);  // at the bed
    EXPECT_EQ(st.hardbottom(3), -1.5);
    EXPECT_EQ(cd.screen().find("WARNING"), std::string::npos);
  }
  {
    SedState st;
    SedSettings s;
    run("High", st, s);
    EXPECT_EQ(st.hardbottom(1), -1.0);  // 998.9 m up, lowered to the bed
    EXPECT_EQ(st.hardbottom(2), -1.0);  // half a millimetre up: no warning
    const std::string screen = cd.screen();
    EXPECT_NE(screen.find("WARNING: Specified hard bottom above bed elevation"), std::string::npos);
    EXPECT_EQ(screen.find("Specified hard bottom"), screen.rfind("Specified hard bottom"));
    EXPECT_NE(screen.find("Water Depth:"), std::string::npos);
  }
  {
    SedState st;
    SedSettings s;
    EXPECT_THROW(run("Deep", st, s), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: Could not calculate hard bottom ID"), std::string::npos);
  }
  {
    SedState st;
    SedSettings s;
    EXPECT_THROW(run("Missing", st, s), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: Could not open hardbottom dataset:"), std::string::npos);
  }
}

}  // namespace
}  // namespace kav
