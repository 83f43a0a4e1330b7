// The adaptation coefficient: every total method against its definition, the composite
// lengths, dry cells, the lengths of the time methods, and the set-up's refusal of lengths,
// times and coefficients that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "sediment/sed_coef_case.h"
#include "sediment/sed_formulas.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::BedCase;
using testing::CapturedDiag;
using testing::coef_case;
using testing::CoefFlow;

// Three cells: two wet with different currents and depths, one dry.
struct AdaptCase {
  BedCase c = coef_case(4, {0.25e-3});
  CoefFlow f{4};
  AdaptCase() {
    f.h(1) = 2.0;
    f.current(1, 0.8);
    f.h(2) = 0.3;
    f.current(2, 0.2);
    f.h(3) = 0.0;  // dry and still: the formulas of the lengths meet 0/0 here
    f.current(3, 0.0);
    f.iwet(3) = 0;
    for (int i = 1; i <= 3; ++i) f.ustar(i) = 0.04;
    c.st.alphat(4) = 7.0;
  }
  double ws() const { return c.st.wsfall(1); }
  void run() { adaptcoef(c.st, c.s, 3, f.inputs()); }
};

TEST(Adaptation, TotalMethodsFollowTheirDefinitionsAndDryCellsGetNone) {
  for (int m = 1; m <= 6; ++m) {
    SCOPED_TRACE(m);
    AdaptCase a;
    a.c.s.adaptation_method_total = m;
    a.c.st.dzb(1) = 0.01;
    a.c.st.dzb(2) = 0.0;
    a.c.st.vltot(1) = 4.0;
    a.c.st.vltot(2) = 8.0;
    a.c.st.fraction_suspended(1) = 0.25;
    a.c.st.fraction_suspended(2) = 1.0;
    a.run();
    for (int i = 1; i <= 2; ++i) {
      const double uh = a.f.uv(i) * a.f.h(i);
      double want = 0.0;
      if (m == 1) want = uh / (a.ws() * 10.0);
      if (m == 2) want = a.f.h(i) / (a.ws() * 2.0);
      if (m == 3) want = uh / (a.c.st.vltot(i) * a.ws());
      if (m == 4) want = uh / (a.ws() * (i == 1 ? 5.0 : 10.0));  // no bed change: erosion
      if (m >= 5) {
        // Bed and suspended lengths keep their constants (10 m each) under the default methods.
        EXPECT_EQ(a.c.st.vltot(i), 10.0);
        want = uh / (10.0 * a.ws());
      }
      EXPECT_NEAR(a.c.st.alphat(i), want, 1e-12 * want) << i;
    }
    EXPECT_EQ(a.c.st.alphat(3), 0.0);
    EXPECT_EQ(a.c.st.alphat(4), 7.0) << "dummy cells untouched";
  }
  // Method 1: alphat ws = U h / L exactly.
  AdaptCase a;
  a.c.s.adaptation_length_total = 3.0;
  a.run();
  EXPECT_DOUBLE_EQ(a.c.st.alphat(1) * a.ws(), 0.8 * 2.0 / 3.0);
}

TEST(Adaptation, CompositeLengths) {
  struct Case {
    int total, bed, susp;
    double want1;  // vltot of cell 1 (h 2, U 0.8), drying depth 0.05 (floor 0.25 m)
  };
  const double ws = AdaptCase().ws();
  const double xb = std::max(0.05 * 2.0 / ws, 0.2);
  const Case cases[] = {
      {5, 5, 1, std::max({3.0 * 2.0, 0.25, 10.0})},       // depth factor 3
      {5, 5, 8, std::max(3.0 * 2.0, 0.8 * xb)},           // XBEACH
      {5, 2, 2, std::max(0.8 * 1.5, 0.8 * 4.0)},          // time methods: U T
      {6, 4, 4, 0.75 * 5.0 + 0.25 * 6.0},                 // erosion lengths (dzb = 0)
      {5, 1, 3, std::max(10.0, 0.8 * 2.0 / (ws * 0.5))},  // constant alpha 0.5
      {5, 1, 6, std::max(10.0, 0.8 * 2.0 / (adaptcoef_lin(ws, 0.04) * ws))},
      {5, 1, 7, std::max(10.0, adapttime_gallappatti(2.0, 0.8, ws, 0.04) * 0.8)},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(::testing::Message() << cs.total << " " << cs.bed << " " << cs.susp);
    AdaptCase a;
    SedSettings& s = a.c.s;
    s.adaptation_method_total = cs.total;
    s.adaptation_method_bed = cs.bed;
    s.adaptation_coeff_method_susp = cs.susp;
    s.adaptation_depth_factor_bed = 3.0;
    s.adaptation_time_bed = 1.5;
    s.adaptation_time_suspended = 4.0;
    s.adaptation_eros_length_bed = 5.0;
    s.adaptation_eros_length_suspended = 6.0;
    s.adaptation_coefficient_suspended = 0.5;
    a.c.st.fraction_suspended(1) = 0.25;
    a.run();
    EXPECT_NEAR(a.c.st.vltot(1), cs.want1, 1e-12 * cs.want1);
    EXPECT_NEAR(a.c.st.alphat(1), 0.8 * 2.0 / (cs.want1 * ws), 1e-9);
    // Lengths are formed for the dry cell too, never below the floor and never not a number.
    EXPECT_GE(a.c.st.vlbed(3), 0.25);
    EXPECT_GE(a.c.st.vlsus(3), 0.25);
    EXPECT_EQ(a.c.st.alphat(3), 0.0);
  }
  // XBEACH in shallow water uses 0.2 s: the length is the floor or 0.2 U.
  AdaptCase a;
  a.c.s.adaptation_method_total = 5;
  a.c.s.adaptation_coeff_method_susp = 8;
  a.f.h(2) = 0.001;
  a.f.current(2, 5.0);
  a.run();
  EXPECT_DOUBLE_EQ(a.c.st.vlsus(2), 1.0);
}

// The bed-load length on its own is the one the composite methods form, for every bed method
// that has one; the others leave it as it was.
TEST(Adaptation, BedLengthAloneIsTheCompositeMethodsOwn) {
  for (int bed = 1; bed <= 5; ++bed) {
    SCOPED_TRACE(bed);
    AdaptCase a, b;
    for (AdaptCase* x : {&a, &b}) {
      x->c.s.adaptation_method_total = 5;
      x->c.s.adaptation_method_bed = bed;
      x->c.s.adaptation_time_bed = 3.0;
      x->c.s.adaptation_depo_length_bed = 2.0;
      x->c.s.adaptation_eros_length_bed = 6.0;
      x->c.s.adaptation_depth_factor_bed = 4.0;
      x->c.st.dzb(1) = 0.01;
      for (int i = 1; i <= 4; ++i) x->c.st.vlbed(i) = -1.0;
    }
    a.run();
    adaptlenbed(b.c.st, b.c.s, 3, b.f.inputs());
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(b.c.st.vlbed(i), a.c.st.vlbed(i)) << i;
      EXPECT_EQ(b.c.st.vlbed(i) == -1.0, i == 4 || bed == 1 || bed == 3) << i;
    }
  }
}

TEST(Adaptation, FallVelocityOfTheCell) {
  // A single grain size uses its class's fall velocity whatever the cell's d50; several classes
  // take Soulsby's of the cell's d50.
  AdaptCase one;
  one.c.st.d50(1) = 2e-3;
  one.run();
  EXPECT_NEAR(one.c.st.alphat(1), 0.8 * 2.0 / (one.ws() * 10.0), 1e-12);
  auto c = coef_case(3, {0.1e-3, 0.4e-3});
  c.s.singlesize = false;
  c.st.d50(1) = 0.3e-3;
  CoefFlow f(3);
  f.h(1) = 2.0;
  f.current(1, 0.8);
  adaptcoef(c.st, c.s, 1, f.inputs());
  const double ds = 0.3e-3 * c.st.dstar_factor;
  const double ws = sed_fallvel_soulsby(1.1812e-6, 0.3e-3, ds, 0.0);
  EXPECT_NEAR(c.st.alphat(1), 0.8 * 2.0 / (ws * 10.0), 1e-12);
  // A cell without grains settles at the floor rather than dividing by zero.
  c.st.d50(1) = 0.0;
  adaptcoef(c.st, c.s, 1, f.inputs());
  EXPECT_TRUE(std::isfinite(c.st.alphat(1)));
}

TEST(Adaptation, SetUpRefusesWhatWouldDivideByZero) {
  const GridGeometry g = testing::uniform_grid(2, 1, 10.0);
  struct Case {
    int total, bed, susp;
    double SedSettings::*field;
    const char* card;
  };
  const Case cases[] = {
      {1, 1, 1, &SedSettings::adaptation_length_total, "ADAPTATION_LENGTH_TOTAL"},
      {2, 1, 1, &SedSettings::adaptation_time_total, "ADAPTATION_TIME_TOTAL"},
      {4, 1, 1, &SedSettings::adaptation_length_total_erosion, "ADAPTATION_EROS_LENGTH_TOTAL"},
      {4, 1, 1, &SedSettings::adaptation_length_total_deposition, "ADAPTATION_DEPO_LENGTH_TOTAL"},
      {5, 1, 1, &SedSettings::adaptation_length_bed, "ADAPTATION_LENGTH_BED"},
      {5, 2, 1, &SedSettings::adaptation_time_bed, "ADAPTATION_TIME_BED"},
      {6, 1, 2, &SedSettings::adaptation_time_suspended, "ADAPTATION_TIME_SUSPENDED"},
      {6, 1, 3, &SedSettings::adaptation_coefficient_suspended, "ADAPTATION_COEFFICIENT_SUSPENDED"},
      {6, 4, 1, &SedSettings::adaptation_depo_length_bed, "ADAPTATION_DEPO_LENGTH_BED"},
  };
  for (const Case& cs : cases) {
    SedSettings s;
    SedState st;
    s.adaptation_method_total = cs.total;
    s.adaptation_method_bed = cs.bed;
    s.adaptation_coeff_method_susp = cs.susp;
    {
      CapturedDiag cd;
      adapt_check(s, st, g, cd.d);  // the defaults are all positive
    }
    s.*cs.field = 0.0;
    CapturedDiag cd;
    EXPECT_THROW(adapt_check(s, st, g, cd.d), FatalError) << cs.card;
    EXPECT_NE(cd.screen().find(std::string("Card: ") + cs.card), std::string::npos) << cd.screen();
  }
  // A cell of the length dataset with no length is named.
  SedSettings s;
  SedState st;
  s.adaptation_method_total = 3;
  st.vltot.resize(g.ncellsD, 5.0);
  st.vltot(2) = -1.0;
  CapturedDiag cd;
  EXPECT_THROW(adapt_check(s, st, g, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Cell: " + list_int(g.idmap.size() ? g.idmap(2) : 2)),
            std::string::npos)
      << cd.screen();
}

}  // namespace
}  // namespace kav
