// The boundary terms on small grids, type by type: the ghost values each boundary sets and what
// it moves from a face's coefficient into the sources; a corner cell with two boundary faces;
// the damped balance of a single water level; the pressure formulation and the ghost update
// beside the pressure-correction terms; and the terms of a running model on one and on four
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "flow/convection.h"
#include "flow/flow_case.h"
#include "grid/grid.h"
#include "model/flow_model.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav::test {
namespace {

constexpr double kGrav = 9.81;

// A Cartesian grid of nx by ny cells of 10 m and a flow state on it with distinct values in
// every cell and face, so that a term reading the wrong cell or face shows.
struct Small {
  testing::DrawnGrid dg;
  const GridGeometry& g = dg.g;
  FlowState f;

  Small(int nx, int ny)
      : dg(testing::drawn_grid(std::vector<std::string>(static_cast<size_t>(ny),
                                                        std::string(static_cast<size_t>(nx), '2')),
                               10.0)) {
    fill(f, g);
  }
  static void fill(FlowState& f, const GridGeometry& g) {
    const int n = g.ncellsD;
    const int m = g.nmaxfaces;
    f.iwet = Array1<int>(n, 1);
    for (auto* a : {&f.u, &f.v, &f.p, &f.pp, &f.h, &f.su, &f.sv, &f.sp, &f.spu, &f.spv, &f.eta,
                    &f.uv, &f.dpx, &f.dpy, &f.vis, &f.dux, &f.dvx})
      *a = Array1<double>(n, 0.0);
    for (auto* a : {&f.acoef, &f.flux, &f.hk, &f.visk}) *a = Array2<double>(m, n, 0.0);
    for (int i = 1; i <= n; ++i) {
      f.u(i) = 0.1 + 0.01 * i;
      f.v(i) = -0.05 + 0.02 * i;
      f.h(i) = 2.0 + 0.1 * i;
      f.p(i) = kGrav * (0.2 + 0.001 * i);
      f.su(i) = 0.3 * i;
      f.sv(i) = -0.2 * i;
      f.sp(i) = -0.5 - 0.01 * i;
      for (int k = 1; k <= m; ++k) {
        f.acoef(k, i) = 1.0 + 0.1 * k + 0.01 * i;
        f.hk(k, i) = 2.0 + 0.05 * k + 0.01 * i;
        f.visk(k, i) = 0.5 + 0.01 * k;
      }
    }
  }
  int cell(int i, int j) const { return dg.id(i, j); }
  int face(int c, int dir) const {
    for (int k = 1; k <= g.ncface(c); ++k)
      if (g.idirface(k, c) == dir) return k;
    return 0;
  }
  int ghost(int c, int dir) const { return g.cell2cell(face(c, dir), c); }
  // The upwind coefficient the boundary face has before the terms.
  double upwind(int c, int k) const {
    return conv_upwind(f.visk(k, c) * f.hk(k, c) * g.dsxy(k, c), f.flux(k, c));
  }
};

// One string of one cell: the cell, the face toward dir.
struct One {
  Array1<int> cells, faces;
  One(const Small& s, int c, int dir) : cells(1, c), faces(1, s.face(c, dir)) {}
};

TEST(BoundTerms, MomentumGhostsAndSourcesByType) {
  BoundTermInputs in;
  in.hmin = 0.05;
  // The west face of the middle row's first cell (normal along x), inflow and outflow.
  for (double flux : {-3.0, 2.0}) {
    // A level boundary: the ghost's normal velocity carries the face's flux, the tangential one
    // the cell's unit discharge; only the normal one reaches the source.
    {
      Small s(3, 3);
      const int c = s.cell(1, 2);
      const One o(s, c, 4);
      const int k = o.faces(1), gh = s.ghost(c, 4);
      s.f.flux(k, c) = flux;
      const double a = s.upwind(c, k);
      const double su0 = s.f.su(c), sv0 = s.f.sv(c), sp0 = s.f.sp(c);
      bound_uv_wse(1, o.cells, o.faces, s.f, s.g, in.hmin);
      const double un = flux / (s.g.ds(k, c) * s.f.hk(k, c));
      EXPECT_NEAR(s.f.u(gh), -un, 1e-12) << flux;  // the outward normal is -x
      EXPECT_NEAR(s.f.v(gh), s.f.v(c) * s.f.h(c) / s.f.h(gh), 1e-12);
      EXPECT_NEAR(s.f.su(c), su0 + a * s.f.u(gh), 1e-12);
      EXPECT_EQ(s.f.sv(c), sv0);
      EXPECT_NEAR(s.f.sp(c), sp0 - a, 1e-12);
      EXPECT_EQ(s.f.acoef(k, c), 0.0);
    }
    // Level and velocity: the given velocity at inflow, the cell's carried on at outflow.
    {
      Small s(3, 3);
      const int c = s.cell(1, 2);
      const One o(s, c, 4);
      const int k = o.faces(1), gh = s.ghost(c, 4);
      s.f.flux(k, c) = flux;
      const double a = s.upwind(c, k);
      const double su0 = s.f.su(c), sv0 = s.f.sv(c), sp0 = s.f.sp(c);
      bound_uv_vel(1, o.cells, o.faces, Array1<double>(1, 0.7), Array1<double>(1, -0.4), s.f, s.g,
                   in.hmin);
      if (flux < 0.0) {
        EXPECT_EQ(s.f.u(gh), 0.7);
        EXPECT_EQ(s.f.v(gh), -0.4);
        EXPECT_NEAR(s.f.su(c), su0 + 0.7 * a, 1e-12);
        EXPECT_NEAR(s.f.sv(c), sv0 - 0.4 * a, 1e-12);
        EXPECT_NEAR(s.f.sp(c), sp0 - a, 1e-12);
      } else {
        EXPECT_NEAR(s.f.u(gh), s.f.u(c) * s.f.h(c) / s.f.h(gh), 1e-12);
        EXPECT_NEAR(s.f.v(gh), s.f.v(c) * s.f.h(c) / s.f.h(gh), 1e-12);
        EXPECT_EQ(s.f.su(c), su0);
        EXPECT_EQ(s.f.sv(c), sv0);
        EXPECT_EQ(s.f.sp(c), sp0);
      }
      EXPECT_EQ(s.f.acoef(k, c), 0.0);
    }
    // A flux face: the ghost velocities the distribution set move into both sources.
    {
      Small s(3, 3);
      const int c = s.cell(1, 2);
      const One o(s, c, 4);
      const int k = o.faces(1), gh = s.ghost(c, 4);
      s.f.flux(k, c) = flux;
      s.f.u(gh) = 0.25, s.f.v(gh) = 0.05;
      const double a = s.upwind(c, k);
      const double su0 = s.f.su(c), sv0 = s.f.sv(c), sp0 = s.f.sp(c);
      bound_uv_flux(1, o.cells, o.faces, s.f, s.g);
      EXPECT_NEAR(s.f.su(c), su0 + 0.25 * a, 1e-12);
      EXPECT_NEAR(s.f.sv(c), sv0 + 0.05 * a, 1e-12);
      EXPECT_NEAR(s.f.sp(c), sp0 - a, 1e-12);
      EXPECT_EQ(s.f.acoef(k, c), 0.0);
    }
  }
}

// A ghost without depth carries the unit discharge over the run's minimum depth, not over a
// depth of its own choosing.
TEST(BoundTerms, DrainedGhostCarriesOverTheRunsMinimumDepth) {
  for (double hmin : {0.05, 0.2}) {
    Small s(3, 3);
    const int c = s.cell(1, 2);
    const One o(s, c, 4);
    const int gh = s.ghost(c, 4);
    s.f.h(gh) = 0.0;
    bound_uv_wse(1, o.cells, o.faces, s.f, s.g, hmin);
    EXPECT_NEAR(s.f.v(gh), s.f.v(c) * s.f.h(c) / hmin, 1e-12) << hmin;
  }
  // A face without depth carries no flux velocity, rather than one divided by nothing.
  Small s(3, 3);
  const int c = s.cell(1, 2);
  const One o(s, c, 4);
  const int k = o.faces(1), gh = s.ghost(c, 4);
  s.f.flux(k, c) = -3.0;
  s.f.hk(k, c) = 0.0;
  bound_uv_wse(1, o.cells, o.faces, s.f, s.g, 0.05);
  EXPECT_EQ(s.f.u(gh), 0.0);
  EXPECT_TRUE(std::isfinite(s.f.su(c)));
}

// A single water level with damping: an inflow face's ghost takes the velocity that balances
// the along-boundary forcing and pressure gradient against friction and damping; an outflow face,
// a mesh, or no damping keep the flux velocity.
TEST(BoundTerms, SingleWaterLevelDampedBalanceAndMesh) {
  struct Row {
    const char* name;
    double flux;
    double damping;
    bool mesh;
    bool balanced;
  };
  for (const Row& r :
       {Row{"inflow damped", -3.0, 0.5, false, true}, Row{"outflow damped", 3.0, 0.5, false, false},
        Row{"no damping", -3.0, 0.0, false, false}, Row{"mesh", -3.0, 0.5, true, false}}) {
    Small s(3, 3);
    // The south face of the bottom row's middle cell: normal along y.
    const int c = s.cell(2, 1);
    const One o(s, c, 3);
    const int k = o.faces(1), gh = s.ghost(c, 3);
    s.f.flux(k, c) = r.flux;
    s.f.dpy(c) = 0.002;
    s.f.uv(c) = 0.3;
    Array1<double> fx(s.g.ncellsD, 0.0), fy(s.g.ncellsD, 0.01), cf(s.g.ncellsD, 0.0025);
    BoundTermInputs in;
    in.force_x = &fx;
    in.force_y = &fy;
    in.cfrict = &cf;
    in.mesh = r.mesh;
    const double a = s.upwind(c, k);
    const double sv0 = s.f.sv(c);
    bound_uv_wse_single(1, o.cells, o.faces, s.f, s.g, r.damping, in);
    const double un = r.flux / (s.g.ds(k, c) * s.f.hk(k, c));
    const double want = r.balanced ? (0.01 - s.f.h(c) * 0.002) / (0.0025 * 0.3 + r.damping)
                                   : -un;  // the outward normal is -y
    EXPECT_NEAR(s.f.v(gh), want, 1e-12) << r.name;
    EXPECT_NEAR(s.f.sv(c), sv0 + a * want, 1e-12) << r.name;
    EXPECT_EQ(s.f.acoef(k, c), 0.0) << r.name;
  }
}

// A corner cell standing twice in a string, once for each of its boundary faces: both faces
// leave the equations in both passes, each with its own ghost.
TEST(BoundTerms, CornerCellTakesBothFaces) {
  Small s(3, 3);
  const int c = s.cell(1, 1);
  Boundaries b;
  HStr& h = bound_add_wse(b);
  h.nbcells = 2;
  h.cells = Array1<int>(2, c);
  h.faces = Array1<int>(2);
  h.faces(1) = s.face(c, 4);
  h.faces(2) = s.face(c, 3);
  h.wsecell = Array1<double>(2, 0.5);
  h.wsecorr_on = false;
  const int kw = h.faces(1), ks = h.faces(2);
  const int gw = s.ghost(c, 4), gs = s.ghost(c, 3);
  s.f.flux(kw, c) = -2.0;
  s.f.flux(ks, c) = 1.0;
  BoundTermInputs in;
  in.grav = kGrav;
  const double aw = s.upwind(c, kw), as = s.upwind(c, ks);
  const double su0 = s.f.su(c), sv0 = s.f.sv(c), sp0 = s.f.sp(c);
  bound_uv(b, s.f, s.g, in);
  EXPECT_EQ(s.f.acoef(kw, c), 0.0);
  EXPECT_EQ(s.f.acoef(ks, c), 0.0);
  EXPECT_NEAR(s.f.su(c), su0 + aw * s.f.u(gw), 1e-12);
  EXPECT_NEAR(s.f.sv(c), sv0 + as * s.f.v(gs), 1e-12);
  EXPECT_NEAR(s.f.spu(c), sp0 - aw - as, 1e-12);
  EXPECT_NEAR(s.f.u(gw), 2.0 / (s.g.ds(kw, c) * s.f.hk(kw, c)), 1e-12);
  EXPECT_NEAR(s.f.v(gs), -1.0 / (s.g.ds(ks, c) * s.f.hk(ks, c)), 1e-12);

  // The pressure correction: each ghost's correction to the held level, both moved.
  Small t(3, 3);
  const double pw = t.f.p(gw), ps = t.f.p(gs);
  const double bw = t.f.acoef(kw, c), bs = t.f.acoef(ks, c);
  const double tsu0 = t.f.su(c), tsp0 = t.f.sp(c);
  bound_pp(b, t.f, t.g, in);
  EXPECT_NEAR(t.f.pp(gw), kGrav * 0.5 - pw, 1e-12);
  EXPECT_NEAR(t.f.pp(gs), kGrav * 0.5 - ps, 1e-12);
  EXPECT_NEAR(t.f.su(c), tsu0 + bw * t.f.pp(gw) + bs * t.f.pp(gs), 1e-12);
  EXPECT_NEAR(t.f.sp(c), tsp0 - bw - bs, 1e-12);
  EXPECT_EQ(t.f.acoef(kw, c), 0.0);
  EXPECT_EQ(t.f.acoef(ks, c), 0.0);
}

// A multiple water level, a flux string and a cross-shore string in the pressure-correction
// pass: the level's ghost takes its correction, the flux face closes, the cross-shore face
// takes the opposite faces' coefficients when water leaves and only closes when it enters.
TEST(BoundTerms, PressureCorrectionRowsByType) {
  Small s(4, 3);
  Boundaries b;
  MhStr& m = bound_add_multi_wse(b);
  const int cm = s.cell(1, 2);
  m.nbcells = 1;
  m.cells = Array1<int>(1, cm);
  m.faces = Array1<int>(1, s.face(cm, 4));
  m.wsecell = Array1<double>(1, 0.35);
  QStr& q = bound_add_flux(b);
  const int cq = s.cell(2, 1);
  q.nbcells = 1;
  q.cells = Array1<int>(1, cq);
  q.faces = Array1<int>(1, s.face(cq, 3));
  CsStr& x = bound_add_cross_shore(b);
  x.nbcells = 2;
  x.cells = Array1<int>(2);
  x.faces = Array1<int>(2);
  x.cells(1) = s.cell(4, 1), x.cells(2) = s.cell(4, 2);
  for (int j = 1; j <= 2; ++j) x.faces(j) = s.face(x.cells(j), 2);
  x.cswse = x.csu = x.csv = Array1<double>(2, 0.0);
  s.f.flux(x.faces(1), x.cells(1)) = 1.5;   // leaving
  s.f.flux(x.faces(2), x.cells(2)) = -1.5;  // entering
  const FlowState f0 = s.f;
  BoundTermInputs in;
  in.grav = kGrav;
  in.gravinv = 1.0 / kGrav;
  bound_pp(b, s.f, s.g, in);

  const int gm = s.ghost(cm, 4);
  EXPECT_NEAR(s.f.pp(gm), kGrav * 0.35 - f0.p(gm), 1e-12);
  EXPECT_NEAR(s.f.su(cm), f0.su(cm) + f0.acoef(m.faces(1), cm) * s.f.pp(gm), 1e-12);
  EXPECT_EQ(s.f.acoef(q.faces(1), cq), 0.0);
  EXPECT_EQ(s.f.su(cq), f0.su(cq));
  EXPECT_EQ(s.f.sp(cq), f0.sp(cq));
  // Leaving: the level integrated from the string's first cell, over the west face's
  // coefficient.
  const int c1 = x.cells(1), g1 = s.ghost(c1, 2);
  const double A = f0.acoef(s.face(c1, 4), c1);
  EXPECT_NEAR(s.f.pp(g1), kGrav * x.cswse(1) - f0.p(g1), 1e-12);
  EXPECT_NEAR(s.f.su(c1), f0.su(c1) + A * s.f.pp(g1), 1e-12);
  EXPECT_NEAR(s.f.sp(c1), f0.sp(c1) - A, 1e-12);
  EXPECT_EQ(s.f.acoef(x.faces(1), c1), 0.0);
  // Entering: the face closes, nothing else.
  const int c2 = x.cells(2), g2 = s.ghost(c2, 2);
  EXPECT_EQ(s.f.pp(g2), f0.pp(g2));
  EXPECT_EQ(s.f.su(c2), f0.su(c2));
  EXPECT_EQ(s.f.sp(c2), f0.sp(c2));
  EXPECT_EQ(s.f.acoef(x.faces(2), c2), 0.0);
}

// On a telescoping grid a cell's face numbers need not be its directions: a coarse cell on the
// east edge with two fine cells to its north and two to its west has its east face third. Water
// leaving through its east face takes the coefficients of both west faces, found by direction.
TEST(BoundTerms, CrossShoreOutflowFindsTheOppositeFacesByDirection) {
  const GridGeometry g = testing::telescoping_grid(4, 4, 10.0, 3, 4, 1, 2);
  int c = 0;
  for (int i = 1; i <= g.ncells && c == 0; ++i)
    if (g.dx(i) > 15.0 && g.y(i) < 15.0) c = i;
  ASSERT_GT(c, 0);
  int east = 0;
  std::vector<int> west;
  for (int k = 1; k <= g.ncface(c); ++k) {
    if (g.idirface(k, c) == 2) east = k;
    if (g.idirface(k, c) == 4) west.push_back(k);
  }
  ASSERT_EQ(west.size(), 2u);
  ASSERT_NE(east, 2);  // the face number is not the direction
  FlowState f;
  Small::fill(f, g);
  Boundaries b;
  CsStr& x = bound_add_cross_shore(b);
  x.nbcells = 1;
  x.cells = Array1<int>(1, c);
  x.faces = Array1<int>(1, east);
  x.cswse = x.csu = x.csv = Array1<double>(1, 0.0);
  f.flux(east, c) = 2.0;
  const FlowState f0 = f;
  BoundTermInputs in;
  in.grav = kGrav;
  in.gravinv = 1.0 / kGrav;
  bound_pp(b, f, g, in);
  const int gh = g.cell2cell(east, c);
  const double A = f0.acoef(west[0], c) + f0.acoef(west[1], c);
  EXPECT_NEAR(f.pp(gh), kGrav * x.cswse(1) - f0.p(gh), 1e-12);
  EXPECT_NEAR(f.su(c), f0.su(c) + A * f.pp(gh), 1e-12);
  EXPECT_NEAR(f.sp(c), f0.sp(c) - A, 1e-12);
  EXPECT_EQ(f.acoef(east, c), 0.0);
  EXPECT_EQ(f.acoef(west[0], c), f0.acoef(west[0], c));
}

// ---- The alternatives beside the pressure-correction terms ----

// The pressure formulation moves the ghost's full pressure and sets its pressure and depth; it
// leaves dry cells' rows alone and closes flux faces like the correction does.
TEST(BoundAlternatives, PressureFormulationBesideTheCorrection) {
  auto build = [](Small& s, Boundaries& b) {
    HStr& h = bound_add_wse(b);
    h.nbcells = 3;
    h.cells = h.faces = Array1<int>(3);
    for (int j = 1; j <= 3; ++j) {
      h.cells(j) = s.cell(1, j);
      h.faces(j) = s.face(h.cells(j), 4);
    }
    h.wsecell = Array1<double>(3);
    h.wsecell(1) = 0.3, h.wsecell(2) = 0.4, h.wsecell(3) = 0.5;
    h.wsecorr_on = false;
    QStr& q = bound_add_flux(b);
    q.nbcells = 1;
    q.cells = Array1<int>(1, s.cell(3, 1));
    q.faces = Array1<int>(1, s.face(q.cells(1), 2));
    s.f.iwet(s.cell(2, 3)) = 0;  // a dry cell inside
  };
  BoundTermInputs in;
  in.grav = kGrav;
  in.gravinv = 1.0 / kGrav;
  Small sp(3, 3), sc(3, 3);
  Boundaries bp, bc;
  build(sp, bp);
  build(sc, bc);
  const FlowState f0 = sp.f;
  bound_p(bp, sp.f, sp.g, in);
  bound_pp(bc, sc.f, sc.g, in);
  const HStr& h = bp.h_str[0];
  for (int j = 1; j <= 3; ++j) {
    const int c = h.cells(j), k = h.faces(j), gh = sp.g.cell2cell(k, c);
    EXPECT_NEAR(sp.f.p(gh), kGrav * h.wsecell(j), 1e-12);
    EXPECT_NEAR(sp.f.h(gh), h.wsecell(j) - sp.g.zb(gh), 1e-12);
    // su differs from the correction's by a times the ghost's old pressure.
    EXPECT_NEAR(sp.f.su(c) - sc.f.su(c), f0.acoef(k, c) * f0.p(gh), 1e-9) << j;
    EXPECT_EQ(sp.f.sp(c), sc.f.sp(c));
    EXPECT_EQ(sp.f.acoef(k, c), 0.0);
  }
  const int cq = bp.q_str[0].cells(1), kq = bp.q_str[0].faces(1);
  EXPECT_EQ(sp.f.acoef(kq, cq), 0.0);
  // The dry cell: the correction writes its row, the pressure formulation does not.
  const int dry = sp.cell(2, 3);
  EXPECT_EQ(sp.f.su(dry), f0.su(dry));
  EXPECT_EQ(sp.f.sp(dry), f0.sp(dry));
  EXPECT_NE(sc.f.sp(dry), f0.sp(dry));
  // A ghost bed above the level gives a negative ghost depth, kept as it is.
  Small sn(3, 3);
  const One o(sn, sn.cell(1, 1), 4);
  const int gn = sn.ghost(sn.cell(1, 1), 4);
  sn.dg.g.zb(gn) = 1.0;
  bound_p_wse(1, o.cells, o.faces, Array1<double>(1, 0.2), sn.f, sn.g, kGrav);
  EXPECT_NEAR(sn.f.h(gn), -0.8, 1e-12);

  // With the set-up correction on, the pressure formulation holds the corrected level.
  Small sw(3, 3);
  Boundaries bw;
  build(sw, bw);
  bw.h_str[0].wsecorr_on = true;
  Array1<double> fy(sw.g.ncellsD, 0.02);
  in.force_y = &fy;
  bound_p(bw, sw.f, sw.g, in);
  const HStr& hw = bw.h_str[0];
  ASSERT_EQ(hw.wsecorr.size(), 3);
  EXPECT_NE(hw.wsecorr(3), hw.wsecell(3));
  for (int j = 1; j <= 3; ++j)
    EXPECT_NEAR(sw.f.p(sw.g.cell2cell(hw.faces(j), hw.cells(j))), kGrav * hw.wsecorr(j), 1e-12);
}

// The ghost update sets the ghosts and touches no equation: a flux ghost takes its cell's depth
// over its own bed, a level ghost the level and the face's flux velocity; a face without depth
// gives no velocity; a grid without boundaries is left as it is.
TEST(BoundAlternatives, GhostUpdateSetsGhostsOnly) {
  Small s(3, 3);
  Boundaries b;
  QStr& q = bound_add_flux(b);
  const int cq = s.cell(3, 2);
  q.nbcells = 1;
  q.cells = Array1<int>(1, cq);
  q.faces = Array1<int>(1, s.face(cq, 2));
  TidStr& t = bound_add_tidal(b);
  t.nbcells = 2;
  t.cells = t.faces = Array1<int>(2);
  t.cells(1) = s.cell(1, 1), t.cells(2) = s.cell(2, 1);
  for (int j = 1; j <= 2; ++j) t.faces(j) = s.face(t.cells(j), 3);
  t.wsecell = Array1<double>(2, 0.6);
  t.wsecorr_on = false;
  s.f.flux(t.faces(1), t.cells(1)) = 4.0;
  s.f.flux(t.faces(2), t.cells(2)) = 4.0;
  s.f.hk(t.faces(2), t.cells(2)) = 0.0;  // a face without depth
  const int gq = s.ghost(cq, 2);
  s.dg.g.zb(gq) = -3.0;
  const FlowState f0 = s.f;
  BoundTermInputs in;
  in.grav = kGrav;
  bound_ghost_update(b, s.f, s.g, in);
  EXPECT_EQ(s.f.h(gq), f0.h(cq));
  EXPECT_NEAR(s.f.eta(gq), f0.h(cq) - 3.0, 1e-12);
  const int g1 = s.ghost(t.cells(1), 3), g2 = s.ghost(t.cells(2), 3);
  for (int gh : {g1, g2}) {
    EXPECT_EQ(s.f.eta(gh), 0.6);
    EXPECT_NEAR(s.f.p(gh), kGrav * 0.6, 1e-12);
    EXPECT_NEAR(s.f.h(gh), 0.6 - s.g.zb(gh), 1e-12);
  }
  const int k1 = t.faces(1), c1 = t.cells(1);
  EXPECT_NEAR(s.f.v(g1), -4.0 / (s.g.ds(k1, c1) * f0.hk(k1, c1)), 1e-12);  // outward is -y
  EXPECT_NEAR(s.f.u(g1), 0.0, 1e-12);
  EXPECT_EQ(s.f.u(g2), 0.0);
  EXPECT_EQ(s.f.v(g2), 0.0);
  for (int i = 1; i <= s.g.ncells; ++i) {
    EXPECT_EQ(s.f.su(i), f0.su(i));
    EXPECT_EQ(s.f.sp(i), f0.sp(i));
    for (int k = 1; k <= s.g.ncface(i); ++k) EXPECT_EQ(s.f.acoef(k, i), f0.acoef(k, i));
  }

  // Straight from the per-string step: a ghost bed above the level leaves a negative depth.
  Small sb(3, 3);
  const One ob(sb, sb.cell(1, 1), 4);
  const int gb = sb.ghost(sb.cell(1, 1), 4);
  sb.dg.g.zb(gb) = 1.0;
  bound_ghost_wse_flux(1, ob.cells, ob.faces, Array1<double>(1, 0.2), sb.f, sb.g, kGrav);
  EXPECT_NEAR(sb.f.h(gb), -0.8, 1e-12);
  EXPECT_EQ(sb.f.eta(gb), 0.2);

  Small e(3, 3);
  const FlowState e0 = e.f;
  Boundaries none;
  bound_ghost_update(none, e.f, e.g, in);
  for (int i = 1; i <= e.g.ncellsD; ++i) {
    EXPECT_EQ(e.f.h(i), e0.h(i));
    EXPECT_EQ(e.f.p(i), e0.p(i));
    EXPECT_EQ(e.f.u(i), e0.u(i));
    EXPECT_EQ(e.f.v(i), e0.v(i));
  }
}

// The three operations on one string, on a west string of three cells whose middle cell is dry:
// the ghost takes the cell's level over its own bed (never below hmin), carries the cell's unit
// discharge (none behind the dry cell), and the face flux follows the ghost's velocity on both
// sides of the face.
TEST(BoundAlternatives, GhostLevelVelocityAndFluxOfOneString) {
  Small s(3, 3);
  const int n = 3;
  Array1<int> cells(n), faces(n);
  for (int j = 1; j <= n; ++j) {
    cells(j) = s.cell(1, j);
    faces(j) = s.face(cells(j), 4);
  }
  const double hmin = 0.05, gravinv = 1.0 / kGrav;
  s.f.iwet(cells(2)) = 0;
  s.dg.g.zb(s.ghost(cells(3), 4)) = 5.0;  // a ghost bed above the level
  const FlowState f0 = s.f;
  bound_ghost_wse(n, cells, faces, s.f, s.g, gravinv, hmin);
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), gh = s.ghost(c, 4);
    EXPECT_EQ(s.f.p(gh), f0.p(c));
    EXPECT_DOUBLE_EQ(s.f.h(gh), std::max(hmin, f0.p(c) * gravinv - s.g.zb(gh)));
  }
  EXPECT_EQ(s.f.h(s.ghost(cells(3), 4)), hmin);
  bound_ghost_vel(n, cells, faces, s.f, s.g);
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), gh = s.ghost(c, 4);
    const double wet = j == 2 ? 0.0 : 1.0;
    EXPECT_NEAR(s.f.u(gh) * s.f.h(gh), wet * f0.u(c) * f0.h(c), 1e-12);
    EXPECT_NEAR(s.f.v(gh) * s.f.h(gh), wet * f0.v(c) * f0.h(c), 1e-12);
  }
  bound_ghost_flux(n, cells, faces, s.f, s.g);
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), k = faces(j), gh = s.ghost(c, 4);
    // The west face's outward normal is -x.
    const double want = j == 2 ? 0.0 : -s.g.ds(k, c) * s.f.hk(k, c) * s.f.u(gh);
    EXPECT_NEAR(s.f.flux(k, c), want, 1e-12);
    EXPECT_EQ(s.f.flux(s.g.kface_nb(k, c), gh), -s.f.flux(k, c));
  }
  // Nothing else moves: the other cells' state and fluxes.
  for (int i = 1; i <= s.g.ncells; ++i) {
    EXPECT_EQ(s.f.u(i), f0.u(i));
    EXPECT_EQ(s.f.p(i), f0.p(i));
    if (i == cells(1) || i == cells(2) || i == cells(3)) continue;
    for (int k = 1; k <= s.g.ncface(i); ++k) EXPECT_EQ(s.f.flux(k, i), f0.flux(k, i));
  }
}

// One step of the set-up along y is the step of the correction along a string that runs along
// y, and the trapezoid of the forcing over the mean depth.
TEST(BoundAlternatives, SetupStepAlongYMatchesTheCorrection) {
  Small s(2, 5);
  const GridGeometry& g = s.g;
  const int n = 5;
  Array1<int> cells(n), faces(n);
  for (int j = 1; j <= n; ++j) {
    cells(j) = s.cell(1, j);
    faces(j) = s.face(cells(j), 4);  // west faces: the string runs along y
  }
  Array1<double> fx(g.ncellsD, 0.0), fy(g.ncellsD);
  for (int i = 1; i <= g.ncellsD; ++i) fy(i) = 0.01 + 0.001 * i;
  BoundTermInputs in;
  in.grav = kGrav;
  in.gravinv = 1.0 / kGrav;
  in.force_x = &fx;
  in.force_y = &fy;
  Array1<double> corr;
  bound_wse_correct(n, cells, faces, Array1<double>(n, 0.0), corr, g, s.f.h, in);
  for (int j = n / 2 + 1; j <= n; ++j) {
    const int a = cells(j), b = cells(j - 1);
    const double step = bound_wse_step_y(a, b, g, s.f.h, in);
    EXPECT_NEAR(step, corr(j) - corr(j - 1), 1e-14) << j;
    EXPECT_NEAR(step, (g.y(a) - g.y(b)) * (fy(a) + fy(b)) / (s.f.h(a) + s.f.h(b)) / kGrav, 1e-15);
    EXPECT_EQ(bound_wse_step_x(a, b, g, s.f.h, in), 0.0);  // same x, and no x forcing
  }
}

// ---- The terms of a running model on one and on four threads ----

TEST(BoundTerms, OneAndFourThreadsGiveIdenticalTerms) {
  FlowCase c;
  const int nx = 12, ny = 8;
  c.write("case.cart",
          cart_grid(nx, ny, 100.0, 100.0, [](int i, int j) { return 1.0 + 0.3 * i - 0.1 * j; }));
  std::string west = "1\n7\n", east = "1\n7\n", south = "1\n12\n";
  for (int j = 2; j <= ny; ++j) {
    west += std::to_string((j - 1) * nx + 1) + " ";
    east += std::to_string(j * nx) + " ";
  }
  for (int i = 1; i <= nx; ++i) south += std::to_string(i) + " ";
  c.write("west.bid", west + "\n");
  c.write("east.bid", east + "\n");
  c.write("south.bid", south + "\n");
  c.setup(
      "GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 100 hrs\n"
      "RAMP_DURATION 0.01 days\nMANNINGS_N_CONSTANT 0.025\n"
      "BOUNDARY_BEGIN\n  CELLSTRING south.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.2\n"
      "  WSE_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  FLUX_BEGIN\n"
      "    FLUX_CONSTANT 20 m^3/s\n  FLUX_END\nBOUNDARY_END\n"
      "CROSS-SHORE_CELLSTRING west.bid 1\n");
  c.set_level([](double, double) { return 0.0; });
  for (int n = 0; n < 10; ++n) c.step();
  FlowModel& m = c.m;
  BoundTermInputs in;
  in.grav = m.hydro.grav;
  in.gravinv = m.hydro.gravinv;
  in.hmin = m.hydro.hmin;
  in.flow_iter = 1;
  in.wall = WallFriction{true, 1.0};
  in.norm_rough = &m.friction.norm_rough;
  in.cfrict = &m.friction.cfrict;
  in.der_coef_b = &m.der_coef_b;
  auto terms = [&](int threads) {
    FlowState f = m.flow;
    Boundaries b = m.bound;
    testing::on_threads(threads, [&] {
      bound_uv(b, f, m.grid, in);
      bound_pp(b, f, m.grid, in);
    });
    return f;
  };
  const FlowState one = terms(1);
  const FlowState four = terms(4);
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    for (Array1<double> FlowState::*a :
         {&FlowState::u, &FlowState::v, &FlowState::su, &FlowState::sv, &FlowState::sp,
          &FlowState::spu, &FlowState::spv, &FlowState::pp})
      ASSERT_EQ((one.*a)(i), (four.*a)(i)) << i;
    for (int k = 1; k <= m.grid.nmaxfaces; ++k) ASSERT_EQ(one.acoef(k, i), four.acoef(k, i));
  }
}

}  // namespace
}  // namespace kav::test
