// The pieces of the flow step one by one: storage terms, momentum coefficients, the
// pressure-correction equation and its correction, face values, the end of the step, the water
// balance and the volume residual.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "flow/flow_step.h"
#include "flow_fixture.h"
#include "numerics/loop_threads.h"
#include "operators/derivatives.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

constexpr double kGrav = 9.81;

// A closed 4 by 3 basin of 10 m cells, all wet, walls around it.
class StepKernels : public ::testing::Test {
 protected:
  StepKernels() : grid(drawn_grid({"5555", "5555", "5555"})), c2f(test::cell2face_weights(g())) {
    hydro_alloc(f, s, g());
    f.h2.resize(g().ncellsD);
    f.u2.resize(g().ncellsD);
    f.v2.resize(g().ncellsD);
    f.p2.resize(g().ncellsD);
    f.fc.resize(g().ncellsD);
    bound_init(b, g(), cd.diag);
    for (const CellFace& cf : b.bnd_list) f.iwet(g().cell2cell(cf.face, cf.cell)) = 0;
    fric_aux_b.resize(g().ncellsD);
  }
  const GridGeometry& g() const { return grid.g; }
  void randomise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r(-1.0, 1.0);
    for (Array1<double>* a :
         {&f.u, &f.v, &f.u1, &f.v1, &f.u2, &f.v2, &f.dpx, &f.dpy, &f.p, &f.p1, &f.p2}) {
      for (double& x : *a) x = r(rng);
    }
    for (Array1<double>* a : {&f.h, &f.h1, &f.h2}) {
      for (double& x : *a) x = 3.0 + r(rng);
    }
    for (double& x : f.hk.vec()) x = 2.0 + r(rng);
    for (double& x : f.visk.vec()) x = 0.1 + 0.05 * r(rng);
    for (double& x : f.fc) x = 1e-4;
  }

  testing::CapturedDiag cd;
  DrawnGrid grid;
  Array2<double> c2f;
  HydroSettings s;
  FlowState f;
  Boundaries b;
  Array1<double> fric_aux_b;
};

// ---- Storage terms ----

TEST_F(StepKernels, StorageOfStillWaterAndOfTwoLevels) {
  randomise(1);
  for (double& x : f.u1) x = 0.0;
  for (double& x : f.v1) x = 0.0;
  const TimeScheme two{60.0, 1, 1.0, 1.0, 0.0};
  flow_srcsnk_static(f, g(), two, kGrav, 0.05);
  const int i = grid.id(2, 2);
  const double A = g().areap(i);
  EXPECT_EQ(f.stat_src1(i), 0.0);
  EXPECT_EQ(f.stat_src2(i), 0.0);
  EXPECT_DOUBLE_EQ(f.stat_src3(i), -A * f.h1(i) / 60.0);
  EXPECT_DOUBLE_EQ(f.stat_src4(i), A * f.p1(i) / (kGrav * 60.0));
  EXPECT_DOUBLE_EQ(f.stat_src5(i), -A / (kGrav * 60.0));

  // Three levels with a weighting factor of 0 are the two-level terms.
  randomise(2);
  flow_srcsnk_static(f, g(), two, kGrav, 0.05);
  const FlowState saved = f;
  flow_srcsnk_static(f, g(), TimeScheme{60.0, 2, 1.0, 1.0, 0.0}, kGrav, 0.05);
  for (auto a : {&FlowState::stat_src1, &FlowState::stat_src2, &FlowState::stat_src3,
                 &FlowState::stat_src4, &FlowState::stat_src5}) {
    EXPECT_EQ(f.*a, saved.*a);
  }
}

TEST_F(StepKernels, ThreeLevelStorageNeverTurnsPositive) {
  randomise(3);
  const int i = grid.id(3, 2);
  const int j = grid.id(1, 1);
  f.h1(i) = 0.06;  // a cell drying fast: two levels back it was five times deeper
  f.h2(i) = 0.30;
  const TimeScheme three{60.0, 2, 1.5, 2.0, 0.5};  // weighting factor 1
  flow_srcsnk_static(f, g(), three, kGrav, 0.05);
  const double A = g().areap(i);
  EXPECT_DOUBLE_EQ(f.stat_src3(i), -A * 1.5 * 0.05 / 60.0);
  EXPECT_DOUBLE_EQ(f.stat_src3(j), -A * (2.0 * f.h1(j) - 0.5 * f.h2(j)) / 60.0);
  EXPECT_DOUBLE_EQ(f.stat_src1(i), A * (2.0 * 0.06 * f.u1(i) - 0.5 * 0.30 * f.u2(i)) / 60.0);
}

// ---- Momentum equations ----

TEST_F(StepKernels, MomentumCoefficientsAndSources) {
  randomise(4);
  flow_srcsnk_static(f, g(), TimeScheme{60.0, 1, 1.0, 1.0, 0.0}, kGrav, 0.05);
  const int i = grid.id(2, 2);
  f.flux(2, i) = 3.0;   // outflow east
  f.flux(4, i) = -2.0;  // inflow west
  FricState fr;
  fr.cfrict.resize(g().ncellsD, 0.003);
  fr.uelwc.resize(g().ncellsD, 0.5);
  coeffsourcesink_uv(f, g(), conv_upwind, fr, FlowForcing{}, fric_aux_b);
  const double A = g().areap(i);
  const double D2 = f.visk(2, i) * f.hk(2, i) * g().dsxy(2, i);
  const double D4 = f.visk(4, i) * f.hk(4, i) * g().dsxy(4, i);
  EXPECT_DOUBLE_EQ(f.acoef(2, i), D2);
  EXPECT_DOUBLE_EQ(f.acoef(4, i), D4 + 2.0);
  EXPECT_DOUBLE_EQ(f.su(i), (1e-4 * f.v(i) - f.dpx(i)) * f.h(i) * A + f.stat_src1(i));
  EXPECT_DOUBLE_EQ(f.sv(i), (-1e-4 * f.u(i) - f.dpy(i)) * f.h(i) * A + f.stat_src2(i));
  EXPECT_DOUBLE_EQ(fric_aux_b(i), 0.003 * 0.5 * A);
  EXPECT_DOUBLE_EQ(f.sp(i), f.stat_src3(i) - 0.003 * 0.5 * A);

  // Without friction arrays there is no friction; NONE switches off every face coefficient.
  coeffsourcesink_uv(f, g(), conv_none, FricState{}, FlowForcing{}, fric_aux_b);
  EXPECT_EQ(fric_aux_b(i), 0.0);
  EXPECT_EQ(f.sp(i), f.stat_src3(i));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(k, i), 0.0);
}

// Without the advection of momentum a cell that wets takes the current of the water that fills
// it: the mean of the currents its wet face neighbours held at the old level, a neighbour left at
// the least depth (its current set to zero there) or thinner giving nothing; and its storage in
// the iteration counts the water it holds at that current. A cell whose neighbours all wet with
// it takes the mean of what they take. Counting the neighbour left at the least depth halved the
// current of a triangle wetting at the front of Thacker's bowl, which kept the lag for good.
TEST_F(StepKernels, AWettingCellTakesTheCurrentOfTheWaterThatFillsIt) {
  randomise(5);
  const TimeScheme ts{60.0, 1, 1.0, 1.0, 0.0};
  for (int c = 1; c <= g().ncells; ++c) f.iwet1(c) = 1;
  // Cell (2, 2) wets, its neighbours: one dry, one left at the least depth at rest, one thin, one
  // carrying water; cell (1, 1) wets beside (2, 1), which also wets from (3, 1).
  const int i = grid.id(2, 2);
  const int corner = grid.id(1, 1);
  const int next = grid.id(2, 1);
  f.iwet1(i) = f.iwet1(corner) = f.iwet1(next) = 0;
  f.iwet1(grid.id(1, 2)) = f.iwet(grid.id(1, 2)) = 0;
  f.hdry(i) = f.hdry(corner) = f.hdry(next) = 0.02;
  auto set = [&](int c, double h1, double u1, double v1) {
    f.h1(c) = h1;
    f.u1(c) = u1;
    f.v1(c) = v1;
  };
  set(i, 0.05, 0.0, 0.0);  // each dry cell: the level it followed, at least hmin over its bed
  set(grid.id(1, 2), 0.05, 0.0, 0.0);
  set(grid.id(3, 2), 0.05, 0.0, 0.0);  // wet at the least depth: its current was set to zero
  set(grid.id(2, 3), 0.04, 0.9, 0.9);  // thin
  set(grid.id(3, 1), 0.30, 1.2, -0.4);
  set(next, 0.05, 0.0, 0.0);
  set(corner, 0.05, 0.0, 0.0);
  flow_srcsnk_static(f, g(), ts, kGrav, 0.05);
  flow_wetting_current(f, g());
  // Cell (2, 2): only (2, 1), wetting with it, has a current to give, from (3, 1).
  for (const int c : {i, next, corner}) {
    SCOPED_TRACE(c);
    EXPECT_DOUBLE_EQ(f.stat_src1(c), -f.stat_src3(c) * 1.2);
    EXPECT_DOUBLE_EQ(f.stat_src2(c), -f.stat_src3(c) * -0.4);
  }
  // A carrying neighbour of (2, 2) that was wet is taken alone.
  set(grid.id(2, 3), 0.20, 0.6, 0.2);
  flow_srcsnk_static(f, g(), ts, kGrav, 0.05);
  flow_wetting_current(f, g());
  EXPECT_DOUBLE_EQ(f.stat_src1(i), -f.stat_src3(i) * 0.6);
  EXPECT_DOUBLE_EQ(f.stat_src2(i), -f.stat_src3(i) * 0.2);

  f.h(i) = 0.4;
  coeffsourcesink_uv(f, g(), conv_none, FricState{}, FlowForcing{}, fric_aux_b);
  const double su = f.su(i), sv = f.sv(i), sp = f.sp(i);
  flow_wetting_storage(f, g(), ts);
  const double extra = g().areap(i) * 0.4 / 60.0 + f.stat_src3(i);
  EXPECT_DOUBLE_EQ(sp - f.sp(i), extra);
  EXPECT_NEAR(f.su(i) - su, extra * 0.6, 1e-12);
  EXPECT_NEAR(f.sv(i) - sv, extra * 0.2, 1e-12);
}

// ---- Pressure-correction equation ----

// Momentum coefficients, boundary rows and the pressure-correction equation of a random state.
class PressureEq : public StepKernels {
 protected:
  void assemble(double alpha) {
    flow_srcsnk_static(f, g(), ts, kGrav, 0.05);
    coeffsourcesink_uv(f, g(), conv_upwind, FricState{}, FlowForcing{}, fric_aux_b);
    {
      Boundaries nb;
      bound_uv(nb, f, g(), BoundTermInputs{});
    }
    skewcor.resize(g().nmaxfaces, g().ncellsD);
    coefsourcesink_pp(f, g(), c2f, ts, PressureEquation{alpha, false}, FlowForcing{}, nullptr,
                      skewcor);
  }
  TimeScheme ts{60.0, 1, 1.0, 1.0, 0.0};
  Array2<double> skewcor;
};

TEST_F(PressureEq, SourceIsTheContinuityResidualAndCoefficientsAreSymmetric) {
  randomise(5);
  assemble(0.8);
  const GridGeometry& gg = g();
  double sum_su = 0.0, sum_storage = 0.0;
  for (int i = 1; i <= gg.ncells; ++i) {
    double out = 0.0;
    for (int k = 1; k <= gg.ncface(i); ++k) {
      out += f.flux(k, i);
      const int nb = gg.cell2cell(k, i);
      if (nb <= gg.ncells) {
        EXPECT_EQ(f.acoef(k, i), f.acoef(gg.kface_nb(k, i), nb));
      } else {
        EXPECT_EQ(f.acoef(k, i), 0.0);  // walls
      }
    }
    const double A = gg.areap(i);
    EXPECT_DOUBLE_EQ(f.sp(i), -A / (kGrav * 60.0));
    EXPECT_NEAR(f.su(i), -A * (f.p(i) - f.p1(i)) / (kGrav * 60.0) - out, 1e-12);
    sum_su += f.su(i);
    sum_storage += -A * (f.p(i) - f.p1(i)) / (kGrav * 60.0);
  }
  // Interior fluxes cancel and walls carry none.
  EXPECT_NEAR(sum_su, sum_storage, 1e-10);

  // The SIMPLEC coefficient of one interior face by hand.
  const int i = grid.id(2, 2);
  const int k = 2;
  const int nb = gg.cell2cell(k, i);
  const double w = c2f(k, i);
  const double hf = f.hk(k, i);
  const double expected = hf * hf * gg.ds(k, i) * (w * f.dap(nb) + (1 - w) * f.dap(i)) /
                          (1 - w * f.anbap(nb) - (1 - w) * f.anbap(i)) / gg.dn(k, i);
  EXPECT_DOUBLE_EQ(f.acoef(k, i), expected);
}

TEST_F(PressureEq, DryCellHasNoCouplingAndNoPseudoVelocity) {
  randomise(6);
  const int d = grid.id(3, 2);
  f.iwet(d) = 0;
  assemble(0.8);
  EXPECT_EQ(f.anbap(d), 0.0);
  EXPECT_EQ(f.dap(d), 0.0);
  EXPECT_EQ(f.uhat(d), 0.0);
  EXPECT_EQ(f.vhat(d), 0.0);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(f.acoef(k, d), 0.0);
    const int nb = g().cell2cell(k, d);
    if (nb <= g().ncells) {
      EXPECT_EQ(f.acoef(g().kface_nb(k, d), nb), 0.0);
    }
    EXPECT_EQ(f.flux(k, d), 0.0);
  }
}

// No storage, no friction and no relaxation: the neighbour coefficients make up the whole
// momentum diagonal, and 1 - anbap is 0. The coefficients stay finite.
TEST_F(PressureEq, CellWithoutStorageKeepsFiniteCoefficients) {
  randomise(7);
  ts.dt = 1e30;
  assemble(1.0);
  const int i = grid.id(2, 2);
  EXPECT_NEAR(f.anbap(i), 1.0, 1e-12);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(std::isfinite(f.acoef(k, i)));
}

// ---- Correction ----

TEST_F(StepKernels, CorrectionWithTheDefaults) {
  randomise(8);
  DerSettings ds;
  DerCoef a, bcoef;
  der_init(ds, g(), c2f, f.iwet, false, a, bcoef, cd.diag);
  for (int i = 1; i <= g().ncells; ++i) {
    f.pp(i) = 0.1 * i;
    f.dap(i) = 0.01;
    f.anbap(i) = 0.5;
  }
  const int dry = grid.id(4, 3);
  f.iwet(dry) = 0;
  const FlowState before = f;
  const PressureUpdate pu{1.0, 0.2, 1.0 / kGrav, 0.05, false};
  pvfc(f, g(), bcoef, 0, bound_flow_links(b), pu);
  for (int i = 1; i <= g().ncells; ++i) {
    EXPECT_DOUBLE_EQ(f.p(i), before.p(i) + before.pp(i));
    EXPECT_DOUBLE_EQ(f.pp(i), 0.2 * before.pp(i));
    EXPECT_DOUBLE_EQ(f.h(i), std::max(0.05, f.p(i) / kGrav - g().zb(i)));
  }
  // A wall's dummy cell repeats its cell's correction and level, so no flux is corrected there.
  for (const CellFace& cf : b.bnd_list) {
    const int d = g().cell2cell(cf.face, cf.cell);
    EXPECT_EQ(f.pp(d), f.pp(cf.cell));
    EXPECT_EQ(f.p(d), f.p(cf.cell));
    EXPECT_EQ(f.flux(cf.face, cf.cell), before.flux(cf.face, cf.cell));
  }
  // A dry cell keeps its velocities and the fluxes of its faces.
  EXPECT_EQ(f.u(dry), before.u(dry));
  EXPECT_EQ(f.v(dry), before.v(dry));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.flux(k, dry), before.flux(k, dry));
  // A wet cell moves against the gradient of the correction, scaled by the SIMPLEC factor.
  const int i = grid.id(2, 2);
  const double c = before.h(i) * 0.01 / 0.5;
  EXPECT_DOUBLE_EQ(f.u(i), before.u(i) - c * f.dppx(i));
  EXPECT_GT(f.dppx(i), 0.0);  // pp grows with the cell number, eastwards
}

TEST_F(StepKernels, FaceValuesAndPressureGradient) {
  DerSettings ds;
  DerCoef a, bcoef;
  der_init(ds, g(), c2f, f.iwet, false, a, bcoef, cd.diag);
  GridGeometry& gg = grid.g;
  gg.zbk.resize(gg.nmaxfaces, gg.ncellsD, -5.0);
  // A level of 0.4 m everywhere: no pressure gradient in any cell.
  for (double& x : f.p) x = 0.4 * kGrav;
  flow_grad_interp(f, gg, c2f, bcoef, 0, false, 1.0 / kGrav, 0.05);
  for (int i = 1; i <= gg.ncells; ++i) {
    EXPECT_NEAR(f.dpx(i), 0.0, 1e-14);
    EXPECT_NEAR(f.dpy(i), 0.0, 1e-14);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(f.hk(k, i), 5.4, 1e-12);
  }
  // A level sloping along x has that slope in the interior; a face between two dry cells takes
  // the mean of their levels and never a depth below the minimum.
  for (int i = 1; i <= gg.ncellsD; ++i) f.p(i) = 0.01 * kGrav * gg.x(i);
  const int i = grid.id(2, 2);
  const int d1 = grid.id(3, 3), d2 = grid.id(4, 3);
  f.iwet(d1) = f.iwet(d2) = 0;
  for (int k = 1; k <= 4; ++k) gg.zbk(k, d1) = 100.0;
  flow_grad_interp(f, gg, c2f, bcoef, 0, false, 1.0 / kGrav, 0.05);
  EXPECT_NEAR(f.dpx(i), 0.01 * kGrav, 1e-12);
  EXPECT_NEAR(f.dpy(i), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(f.pk(2, d1), 0.5 * (f.p(d1) + f.p(d2)));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.hk(k, d1), 0.05);
}

// With vis h uniform, u = x^2 and v = y^2 add 2 vis h A to su and to sv in the interior cells;
// linear u and v add nothing. The cross terms dv/dx = 3 y and du/dy = -x add their own slopes to
// su and sv respectively (3 and -1 times vis h A), so a swap of them would show. The gradients are
// given exactly.
TEST_F(StepKernels, CrossDiffusionOfQuadraticAndLinearVelocities) {
  DerSettings ds;
  DerCoef a, bcoef;
  der_init(ds, g(), c2f, f.iwet, false, a, bcoef, cd.diag);
  const std::vector<int> interior = {grid.id(2, 2), grid.id(3, 2)};
  struct Case {
    const char* name;
    double cu, cv;      // dux = cu x + 1 and dvy = cv y - 2
    double cvx, cuy;    // dvx = cvx y and duy = cuy x
    double want_u, want_v;  // the expected changes of su and sv per area
  };
  const double w = 0.5 * 3.0;
  for (const Case& k : {Case{"quadratic", 2.0, 2.0, 0.0, 0.0, 2.0 * w, 2.0 * w},
                        Case{"linear", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
                        Case{"cross terms", 0.0, 0.0, 3.0, -1.0, 3.0 * w, -1.0 * w}}) {
    SCOPED_TRACE(k.name);
    for (int i = 1; i <= g().ncellsD; ++i) {
      f.vis(i) = 0.5;
      f.h(i) = 3.0;
      f.dux(i) = k.cu * g().x(i) + 1.0;
      f.dvy(i) = k.cv * g().y(i) - 2.0;
      f.dvx(i) = k.cvx * g().y(i);
      f.duy(i) = k.cuy * g().x(i);
      f.su(i) = 7.0;
      f.sv(i) = -7.0;
    }
    flow_crossdiff(f, g(), bcoef);
    for (int i : interior) {
      EXPECT_NEAR(f.su(i) - 7.0, k.want_u * g().areap(i), 1e-9);
      EXPECT_NEAR(f.sv(i) + 7.0, k.want_v * g().areap(i), 1e-9);
    }
  }
}

// ---- End of the step ----

TEST_F(StepKernels, FaceVelocitiesBoundCellVelocitiesAndResetDryCells) {
  randomise(9);
  for (double& x : f.p) x = 0.2 * kGrav;
  const int i = grid.id(2, 2);
  const int dry = grid.id(4, 1);
  f.iwet(dry) = 0;
  f.h(dry) = 0.01;
  // Normal velocity 0.3 out through the east face, 0.1 in through the west face (its outward
  // normal is -x, so it gives +0.1) and none through the north and south faces (0 along x): u
  // lies in [0, 0.3].
  for (int k = 1; k <= 4; ++k) f.flux(k, i) = 0.0;
  f.flux(2, i) = 0.3 * f.hk(2, i) * g().ds(2, i);
  f.flux(4, i) = -0.1 * f.hk(4, i) * g().ds(4, i);
  f.u(i) = 0.5;
  f.v(i) = 0.0;
  const int j = grid.id(3, 2);
  for (int k = 1; k <= 4; ++k) f.flux(k, j) = 0.0;
  f.flux(2, j) = 0.3 * f.hk(2, j) * g().ds(2, j);
  f.u(j) = 0.2;  // inside the range [0, 0.3]: kept
  f.v(j) = 0.0;
  velface_eta(f, g(), bound_flow_links(b), 1.0 / kGrav, 0.05, b.flux_warned, cd.diag);
  EXPECT_NEAR(f.u(i), 0.3, 1e-12);
  EXPECT_EQ(f.u(j), 0.2);
  EXPECT_DOUBLE_EQ(f.eta(i), 0.2);
  EXPECT_DOUBLE_EQ(f.uv(i), std::hypot(f.u(i) - f.us(i), f.v(i) - f.vs(i)));
  EXPECT_EQ(f.u(dry), 0.0);
  EXPECT_EQ(f.v(dry), 0.0);
  EXPECT_EQ(f.eta(dry), -999.0);
  EXPECT_EQ(f.h(dry), 0.05);
  for (int c = 1; c <= g().ncells; ++c) {
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.facevel(k, c), f.visk(k, c));
  }
  EXPECT_EQ(cd.screen(), "");
}

// The flux boundary check: relative to the specified flux, and absolute near a flux of 0.
TEST_F(StepKernels, FluxBoundaryCheck) {
  QStr& q = bound_add_flux(b);
  q.idnum = 4;
  q.nbcells = 2;
  q.cells.resize(2);
  q.faces.resize(2);
  q.cells(1) = grid.id(1, 1);
  q.cells(2) = grid.id(1, 2);
  q.faces(1) = q.faces(2) = 4;  // west
  auto inflow = [&](double total) { f.flux(4, q.cells(1)) = f.flux(4, q.cells(2)) = -0.5 * total; };
  struct Case {
    double qflux, carried;
    bool warns;
  };
  for (const Case& c : {Case{10.0, 10.01, false}, Case{10.0, 10.02, true}, Case{0.0, 1e-12, false},
                        Case{0.0, 0.01, true}}) {
    q.qflux = c.qflux;
    inflow(c.carried);
    testing::CapturedDiag d;
    b.flux_warned.new_step();
    velface_eta(f, g(), bound_flow_links(b), 1.0 / kGrav, 0.05, b.flux_warned, d.diag);
    const std::string text = d.screen();
    EXPECT_EQ(text.find("WARNING: Problem distributing flow at flux boundary") != std::string::npos,
              c.warns)
        << c.qflux << " " << c.carried;
    if (c.warns) {
      EXPECT_NE(text.find("  Flux Boundary:   " + list_int(4)), std::string::npos);
      EXPECT_NE(text.find("  Calculated Flux: " + list_real(c.carried) + " m^3/s"),
                std::string::npos);
    }
  }
}

// ---- Volume budgets ----

// Rain of 2^-8 m/h (about 3.9 mm/h) for an hour on one square kilometre, every number exact in
// binary: a step that keeps all of it balances to zero.
TEST(WaterBalance, RainOnOneSquareKilometre) {
  DrawnGrid grid = drawn_grid({"55", "55"}, 500.0);
  const GridGeometry& g = grid.g;
  HydroSettings s;
  FlowState f;
  hydro_alloc(f, s, g);
  const double rate = std::ldexp(1.0, -8);
  for (int i = 1; i <= 4; ++i) {
    f.h1(i) = 5.0;
    f.h(i) = 5.0 + rate;
  }
  Boundaries b;
  testing::CapturedDiag cd;
  WaterBalance wb;
  const TimeScheme ts{3600.0, 1, 1.0, 1.0, 0.0};
  const PrecipEvap rain{true, rate, 0.0};
  flow_water_balance(wb, f, g, bound_flow_links(b), ts, 1.0, rain, FlowForcing{}, {}, cd.diag);
  EXPECT_EQ(wb.cum_precip, 3906.25);
  EXPECT_EQ(wb.cum_storage, 3906.25);
  const std::string e0 = fort_1pe(0.0, 10, 3);
  const std::string v = fort_1pe(3906.25, 10, 3);
  const std::string row = v + "  " + e0 + "  " + e0 + "    " + v + "  " + e0 + "\n";
  EXPECT_EQ(cd.screen(),
            "\n              Storage, Net Efflux, Evaporation, Precipitation, Balance\n"
            " Current    " +
                row + " Cumulative " + row + " Cumulative " + row +
                " Current Water Percent Mass Error:  " + e0 + "\n" +
                " Cumulative Water Percent Mass Error:  " + e0 + "  (of the water volume)\n");

  // The step's volume residual is zero; with the ramp at 0 the rain does not count.
  Array1<double> volres(g.ncellsD);
  flow_volres(f, g, ts, 1.0, rain, FlowForcing{}, {}, volres);
  EXPECT_EQ(volres(1), 0.0);
  flow_volres(f, g, ts, 0.0, rain, FlowForcing{}, {}, volres);
  EXPECT_EQ(volres(1), 3906.25 / 4.0);
}

TEST(WaterBalance, EvaporationAndThreeLevels) {
  DrawnGrid grid = drawn_grid({"55"}, 100.0);
  const GridGeometry& g = grid.g;
  HydroSettings s;
  FlowState f;
  hydro_alloc(f, s, g);
  f.h2.resize(g.ncellsD);
  f.p2.resize(g.ncellsD);
  for (int i = 1; i <= 2; ++i) {
    f.h2(i) = 3.0;
    f.p2(i) = kGrav * (g.zb(i) + 3.0);
    f.h1(i) = 3.0;
    f.h(i) = 3.0 - 0.01 / 1.5;  // a (h - h1) + c (h1 - h2) with theta 1: a = 1.5
  }
  Boundaries b;
  testing::CapturedDiag cd;
  WaterBalance wb;
  const TimeScheme ts{3600.0, 2, 1.5, 2.0, 0.5};
  flow_water_balance(wb, f, g, bound_flow_links(b), ts, 1.0, PrecipEvap{true, 0.0, 0.01},
                     FlowForcing{}, {}, cd.diag);
  EXPECT_NEAR(wb.cum_evap, -200.0, 1e-9);
  EXPECT_NEAR(wb.cum_storage, -200.0, 1e-9);
  EXPECT_NEAR(wb.cum_storage + wb.cum_bnd_efflux - wb.cum_precip - wb.cum_evap, 0.0, 1e-9);
}

// Evaporation on a grid wide enough for a team: the water it finds no water to take and the
// water dry cells gain are summed in cell order, the same to the bit on one thread and on four.
TEST(WaterBalance, EvaporationSumsAreTheSameOnAnyTeam) {
  DrawnGrid grid = drawn_grid(std::vector<std::string>(170, std::string(200, '5')), 10.0);
  const GridGeometry& g = grid.g;
  ASSERT_GE(g.ncells, 4 * loop_min_per_thread);
  const testing::TeamSetting team("false");
  double held[2], gained[2];
  for (int k = 0; k < 2; ++k) {
    HydroSettings s;
    FlowState f;
    hydro_alloc(f, s, g);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> r(0.0, 1.0);
    for (int i = 1; i <= g.ncells; ++i) {
      f.iwet(i) = r(rng) < 0.3 ? 0 : 1;
      f.iwet1(i) = f.iwet(i);
      f.hdry(i) = 0.02 * r(rng);
      f.p(i) = kGrav * (g.zb(i) + 0.05 * r(rng));
    }
    PrecipEvap pe{true, 0.0, 0.5};
    testing::on_threads(k == 0 ? 1 : 4,
                        [&] { flow_precip_evap(f, g, pe, 1.0, 600.0, kGrav, s.hmin); });
    held[k] = pe.evap_held;
    gained[k] = pe.dry_gain;
  }
  EXPECT_GT(held[0], 0.0);
  EXPECT_LT(gained[0], 0.0);
  EXPECT_EQ(held[0], held[1]);
  EXPECT_EQ(gained[0], gained[1]);
}

}  // namespace
}  // namespace kav
