// Bed-slope terms: the downslope diffusion of bed load moves sediment without creating any on
// every kind of grid and approaches the continuous diffusion; the hard bottom and the open
// boundaries close their faces; the slope corrections of Dey and Bailard.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sediment/sed_coef_case.h"
#include "sediment/sed_formulas.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::BedCase;
using testing::coef_case;
using testing::CoefFlow;

// A grid with a bed load q(i) in every active cell (all of it bed load, rsk 0) and the bed zb1.
struct SlopeCase {
  const GridGeometry& g;
  BedCase c;
  CoefFlow f;
  Array2<double> c2f, acoef;
  Array1<double> zb;
  std::vector<SedOpenFace> open;
  explicit SlopeCase(const GridGeometry& grid)
      : g(grid),
        c(coef_case(grid.ncellsD, {0.3e-3})),
        f(grid.ncellsD),
        c2f(grid.nmaxfaces, grid.ncellsD, 0.5),
        acoef(grid.nmaxfaces, grid.ncellsD, 0.0),
        zb(grid.ncellsD, 0.0) {
    for (int i = 1; i <= g.ncellsD; ++i) {
      c.st.rsk(i, 1) = 0.0;
      f.current(i, 1.0);
    }
  }
  void load(int i, double q) { c.st.Ctk(i, 1) = q; }  // h = uv = 1
  void run() {
    const SedSlopeInputs in{c2f, zb, open};
    bedslope(c.st, c.s, g, f.inputs(), in, acoef);
  }
  double area_sum() const {
    double s = 0.0;
    for (int i = 1; i <= g.ncells; ++i) s += g.areap(i) * c.st.Sb(i, 1);
    return s;
  }
};

TEST(BedSlope, ClosedBasinsMoveSedimentWithoutMakingAny) {
  const GridGeometry cart = testing::uniform_grid(7, 5, 10.0);
  const GridGeometry tel = testing::telescoping_grid(8, 8, 5.0, 3, 6, 3, 6);
  const GridGeometry mesh = testing::read_mesh(testing::jittered_mesh(8, 6, false, 0.0, 0.0, 3.0));
  for (const GridGeometry* g : {&cart, &tel, &mesh}) {
    SCOPED_TRACE(g->grid_type);
    SlopeCase sc(*g);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double scale = 0.0;
    for (int i = 1; i <= g->ncells; ++i) {
      sc.load(i, 0.01 + 0.2 * u(rng));
      sc.c.st.zb1(i) = -2.0 + u(rng);
      sc.c2f(1, i) = u(rng);
    }
    // A flat bed moves nothing, whatever the transport.
    SlopeCase flat(*g);
    for (int i = 1; i <= g->ncells; ++i) flat.load(i, sc.c.st.Ctk(i, 1));
    flat.run();
    for (int i = 1; i <= g->ncells; ++i) EXPECT_EQ(flat.c.st.Sb(i, 1), 0.0) << i;

    sc.run();
    for (int i = 1; i <= g->ncells; ++i) scale += g->areap(i) * std::abs(sc.c.st.Sb(i, 1));
    ASSERT_GT(scale, 0.0);
    EXPECT_LT(std::abs(sc.area_sum()), 1e-13 * scale);
  }
}

TEST(BedSlope, APitGainsFromItsNeighbours) {
  const GridGeometry g = testing::uniform_grid(3, 3, 10.0);
  SlopeCase sc(g);
  for (int i = 1; i <= g.ncells; ++i) sc.load(i, 0.05);
  sc.c.st.zb1(5) = -1.0;  // the middle cell
  sc.run();
  // Four faces of 10 m over 10 m, each with a 1 m drop, q = 0.05, D = 0.1, area 100 m2.
  EXPECT_NEAR(sc.c.st.Sb(5, 1), 0.1 * 4.0 * 0.05 * 1.0 / 100.0, 1e-15);
  for (int i : {2, 4, 6, 8}) EXPECT_NEAR(sc.c.st.Sb(i, 1), -0.1 * 0.05 / 100.0, 1e-15);
  for (int i : {1, 3, 7, 9}) EXPECT_EQ(sc.c.st.Sb(i, 1), 0.0);
  EXPECT_NEAR(sc.c.st.qbk_slope(5, 1), 0.05, 1e-15);
  // A dry neighbour, or one without bed load, exchanges nothing.
  sc.f.iwet(2) = 0;
  sc.load(4, 0.0);
  sc.run();
  EXPECT_NEAR(sc.c.st.Sb(5, 1), 0.1 * 2.0 * 0.05 / 100.0, 1e-15);
  EXPECT_EQ(sc.c.st.Sb(2, 1), 0.0);
  EXPECT_EQ(sc.c.st.Sb(4, 1), 0.0);
}

// Sb at the top of a Gaussian mound of spread sigma on cells of size dx, against the
// continuous D q (laplacian zb) there, -2 D q A / sigma^2.
double mound_error(double dx) {
  const double half = 20.0;
  const int n = static_cast<int>(std::lround(2.0 * half / dx)) + 1;
  const GridGeometry g = testing::uniform_grid(n, n, dx);
  SlopeCase sc(g);
  const double sigma = 4.0, amp = 1.0, q = 0.02;
  int centre = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    sc.load(i, q);
    const double x = (g.icol(i) - 1) * dx - half;
    const double y = (g.irow(i) - 1) * dx - half;
    sc.c.st.zb1(i) = amp * std::exp(-(x * x + y * y) / (2.0 * sigma * sigma));
    if (std::abs(x) < 1e-9 && std::abs(y) < 1e-9) centre = i;
  }
  sc.run();
  const double exact = 0.1 * q * (-2.0 * amp / (sigma * sigma));
  return sc.c.st.Sb(centre, 1) - exact;
}

TEST(BedSlope, AMoundDiffusesAsTheContinuousEquationToSecondOrder) {
  const double e1 = mound_error(1.0);
  const double e2 = mound_error(0.5);
  EXPECT_LT(std::abs(e1), 0.02 * 0.1 * 0.02 * 2.0 / 16.0);
  EXPECT_NEAR(e1 / e2, 4.0, 0.2);
}

TEST(BedSlope, ExposedHardBottomTakesSedimentInButGivesNoneOut) {
  const GridGeometry g = testing::uniform_grid(3, 1, 10.0);
  struct Case {
    double zb_exposed;  // bed of the exposed middle cell (its hard bottom is at this level)
    bool east_exposed;  // the east neighbour lies on its hard bottom too
    double want_west, want_east;  // exchange of the middle cell across each face
  };
  const Case cases[] = {
      {-3.0, false, 1.0, 1.0},  // lower than both neighbours: fed by both
      {0.0, false, 0.0, 0.0},   // higher: nothing leaves
      {-3.0, true, 1.0, 0.0},   // the exposed neighbour gives nothing
  };
  for (const Case& cs : cases) {
    SlopeCase sc(g);
    for (int i = 1; i <= 3; ++i) sc.load(i, 0.05);
    sc.c.st.zb1(1) = sc.zb(1) = -1.0;
    sc.c.st.zb1(2) = sc.zb(2) = cs.zb_exposed;
    sc.c.st.zb1(3) = sc.zb(3) = -1.0;
    sc.c.st.hardbottom(2) = cs.zb_exposed;
    sc.c.st.idhardbottom.resize(cs.east_exposed ? 2 : 1);
    sc.c.st.idhardbottom(1) = 2;
    if (cs.east_exposed) {
      sc.c.st.idhardbottom(2) = 3;
      sc.c.st.hardbottom(3) = -1.0;
    }
    sc.c.s.nhardbottom = sc.c.st.idhardbottom.size();
    sc.run();
    const double per_face = 0.1 * 0.05 / 100.0;  // D q ds/dn / area per metre of drop
    const double drop = -1.0 - cs.zb_exposed;
    EXPECT_NEAR(sc.c.st.Sb(2, 1), per_face * (cs.want_west + cs.want_east) * drop, 1e-15)
        << cs.zb_exposed << cs.east_exposed;
    EXPECT_NEAR(sc.area_sum(), 0.0, 1e-15);
  }
}

TEST(BedSlope, OpenBoundaryFacesCarryNoSlopeExchange) {
  const GridGeometry g = testing::uniform_grid(2, 1, 10.0);
  SlopeCase sc(g);
  for (int i = 1; i <= g.ncellsD; ++i) sc.load(i, 0.05);  // the dummy cells carry load too
  sc.c.st.zb1(1) = -1.0;
  for (int k = 1; k <= g.ncface(1); ++k)
    if (g.cell2cell(k, 1) > g.ncells) sc.open.push_back({1, k});
  sc.run();
  for (const SedOpenFace& o : sc.open) EXPECT_EQ(sc.acoef(o.face, o.cell), 0.0);
  EXPECT_NEAR(sc.area_sum(), 0.0, 1e-15);
}

TEST(SlopeCorrections, DeyAndBailard) {
  GridGeometry g = testing::uniform_grid(4, 1, 10.0);
  auto c = coef_case(g.ncellsD, {0.3e-3});
  c.s.avalanche_critical_bedslope = std::tan(32.0 * std::numbers::pi / 180.0);
  CoefFlow f(g.ncellsD);
  for (int i = 1; i <= 4; ++i) {
    f.current(i, 1.0);
    c.st.CtstarP(i, 1) = 0.5;
    c.st.rsk(i, 1) = 0.6;
    c.st.varsigma(i, 1) = 1.3;
  }
  for (int i = 1; i <= g.ncellsD; ++i) g.dzbx(i) = g.dzby(i) = 0.0;
  g.dzbx(2) = 0.1;  // upslope along the current
  g.dzby(3) = 0.2;  // across it
  g.dzbx(4) = 5.0;  // steeper than repose upslope; current below the threshold in cell 4
  f.current(4, 1e-4);
  bedslopecor_dey(c.st, c.s, g, f.inputs());
  const double tp = c.s.avalanche_critical_bedslope;
  EXPECT_EQ(c.st.varsigma(1, 1), 1.3);
  EXPECT_NEAR(c.st.varsigma(2, 1), 1.3 * std::pow(1.0 + 0.1 / tp, 0.75), 1e-12);
  EXPECT_NEAR(c.st.varsigma(3, 1), 1.3 * std::pow(1.0 - 0.2 / tp, 0.37), 1e-12);
  EXPECT_LT(c.st.varsigma(3, 1), 1.3);
  EXPECT_EQ(c.st.varsigma(4, 1), 1.3);
  // Past the angle of repose a grain needs no stress to move, never a number that is none.
  EXPECT_EQ(sed_dey_factor(-1.0, 0.0, tp), 0.0);
  EXPECT_EQ(sed_dey_factor(0.0, 1.0, tp), 0.0);

  c.s.bedslope_bedload_coefficient = 1.6;
  c.s.bedslope_suspended_coefficient = 0.02;
  for (int i = 1; i <= g.ncellsD; ++i) g.dzbx(i) = g.dzby(i) = 0.0;
  g.dzbx(2) = 0.2;
  g.dzbx(3) = 1.0;         // beyond 1 / cb: the bed-load part stops rather than turning negative
  c.st.wsfall(1) = 0.001;  // and the suspended part with es above ws
  bedslopecor_bailard(c.st, c.s, g, f.inputs());
  EXPECT_EQ(c.st.CtstarP(1, 1), 0.5);
  EXPECT_EQ(c.st.rsk(1, 1), 0.6);
  const double cs2 = std::max(1.0 - 0.02 * 1.0 * 0.2 / 0.001, 0.0) * 0.6 * 0.5;
  EXPECT_NEAR(c.st.CtstarP(2, 1), 0.4 * (1.0 - 1.6 * 0.2) * 0.5 + cs2, 1e-12);
  EXPECT_EQ(c.st.CtstarP(3, 1), 0.0);
  EXPECT_EQ(c.st.rsk(3, 1), 0.0);
  c.st.wsfall(1) = 1.0;
  c.st.CtstarP(2, 1) = 0.5;
  c.st.rsk(2, 1) = 0.6;
  bedslopecor_bailard(c.st, c.s, g, f.inputs());
  const double cs = (1.0 - 0.02 * 0.2) * 0.6 * 0.5;
  const double total = 0.4 * (1.0 - 0.32) * 0.5 + cs;
  EXPECT_NEAR(c.st.CtstarP(2, 1), total, 1e-12);
  EXPECT_NEAR(c.st.rsk(2, 1), cs / total, 1e-12);
}

}  // namespace
}  // namespace kav
