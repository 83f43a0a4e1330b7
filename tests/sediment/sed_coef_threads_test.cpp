// The coefficient routines give the same arrays on one thread and on four.
#include <gtest/gtest.h>
#include <omp.h>

#include <random>

#include "sediment/sed_coef_case.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::BedCase;
using testing::coef_case;
using testing::CoefFlow;
using testing::CoefWaves;

// Holds one run's sediment state and the face array that bedslope fills, returned by value so the
// one-thread and four-thread results can be compared side by side.
struct CoefRun {
  BedCase c;
  Array2<double> acoef;
};

// Every routine over a varied state of three classes, with and without waves.
CoefRun run_all(const GridGeometry& g, int threads) {
  // The thread count holds for every later parallel region, so it is put back to one before
  // returning.
  omp_set_num_threads(threads);
  CoefRun r{coef_case(g.ncellsD, {0.1e-3, 0.3e-3, 0.9e-3}),
            Array2<double>(g.nmaxfaces, g.ncellsD, 0.0)};
  SedState& st = r.c.st;
  SedSettings& s = r.c.s;
  s.singlesize = false;
  s.wave_induced_sed_trans = true;
  st.sed_scale_asym_bed = st.sed_scale_roller_susp = st.sed_scale_undertow_bed =
      st.sed_scale_undertow_susp = 1.0;
  CoefFlow f(g.ncellsD);
  CoefWaves w(g.ncellsD);
  // The fixed seed and the fixed order of draws give both runs the same inputs, so only the thread
  // count differs between them.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.h(i) = 0.2 + 4.0 * u(rng);
    f.u(i) = 1.5 * u(rng) - 0.5;
    f.v(i) = u(rng) - 0.5;
    f.uv(i) = std::hypot(f.u(i), f.v(i));
    f.uelwc(i) = f.uv(i);
    f.tau(i) = 3.0 * u(rng);
    f.ustar(i) = 0.01 + 0.05 * u(rng);
    // About one cell in ten is left dry.
    f.iwet(i) = u(rng) < 0.9 ? 1 : 0;
    w.worb(i) = w.worbrep(i) = u(rng);
    w.wang(i) = 6.0 * u(rng);
    w.whgt(i) = w.whgt2(i) = 1.5 * u(rng);
    st.d50(i) = st.d90(i) = 0.1e-3 + 0.8e-3 * u(rng);
    st.zb1(i) = -u(rng);
    for (int k = 1; k <= 3; ++k) {
      st.pbk(1)(i, k) = u(rng);
      st.Ctk(i, k) = 0.3 * u(rng);
    }
  }
  const SedWaveFields wf = w.fields();
  const SedFlowInputs in = f.inputs();
  btk_table_init(st.btk_table, 1);
  s.hiding_exposure_coef = 0.6;
  // Each capacity formula runs after all five hiding formulations; the last one, formulation 5, is
  // what it sees.
  for (int formula = 1; formula <= 5; ++formula) {
    for (int hid = 1; hid <= 5; ++hid) {
      s.hiding_exposure_formulation = hid;
      sed_hiding(st, s, g.ncells);
    }
    s.sed_capacity_formula = formula;
    // Odd formulas get the wave fields and even ones none: formula 2 gets a null pointer, formula
    // 3 gets &wf.
    sed_capacity(st, s, g.ncells, in, formula % 2 ? &wf : nullptr);
  }
  bedslopecor_bailard(st, s, g, in);
  bedslopecor_dey(st, s, g, in);
  btklogexp(st, s, g.ncells, in);
  s.adaptation_method_total = 5;
  s.adaptation_coeff_method_susp = 7;
  s.adaptation_method_bed = 5;
  adaptcoef(st, s, g.ncells, in);
  const Array2<double> c2f(g.nmaxfaces, g.ncellsD, 0.4);
  const SedSlopeInputs sl{c2f, g.zb, {}};
  bedslope(st, s, g, in, sl, r.acoef);
  omp_set_num_threads(1);
  return r;
}

// The bed slopes are drawn once on the shared grid, so both runs read the same slopes.
TEST(CoefficientThreads, OneAndFourThreadsGiveIdenticalArrays) {
  GridGeometry g = testing::uniform_grid(23, 17, 5.0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  for (int i = 1; i <= g.ncellsD; ++i) {
    g.dzbx(i) = u(rng);
    g.dzby(i) = u(rng);
  }
  const CoefRun a = run_all(g, 1);
  const CoefRun b = run_all(g, 4);
  const SedState& x = a.c.st;
  const SedState& y = b.c.st;
  for (int i = 1; i <= g.ncellsD; ++i) {
    // Exact equality with no tolerance: any reordering of a floating-point sum across threads
    // shows up here.
    EXPECT_EQ(x.alphat(i), y.alphat(i));
    EXPECT_EQ(x.vltot(i), y.vltot(i));
    for (int k = 1; k <= 3; ++k) {
      // Member pointers walk the per-class arrays, and the assertion stops at the first mismatch,
      // naming its cell and class.
      for (auto m :
           {&SedState::CtstarP, &SedState::rsk, &SedState::varsigma, &SedState::btk, &SedState::bsk,
            &SedState::Sb, &SedState::qbk_slope, &SedState::sedk_aux1, &SedState::sed_wave_aux})
        ASSERT_EQ((x.*m)(i, k), (y.*m)(i, k)) << i << " " << k;
    }
  }
}

}  // namespace
}  // namespace kav
