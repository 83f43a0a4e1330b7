// The deferred corrections on whole grids: a Cartesian basin with dry cells, the example
// telescoping grid with its joint cells, and a jittered mesh of polygon cells. Nothing is
// created or lost, dry and dummy cells keep their sources, the thread count changes nothing, and
// on a linear field every face carries the flux times the field where the reconstructed values
// of its two sides meet halfway.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "defcor_fixture.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using test::Equation;

Equation cartesian_basin() {
  return Equation(testing::drawn_grid({
                                          "..1111111.",
                                          ".111111111",
                                          "1111..1111",
                                          "1111111111",
                                          "..11111...",
                                      })
                      .g);
}

// The fields every member may read: two velocity components and their gradients.
struct Fields {
  Array1<double> u, v, dux, duy, dvx, dvy;
};

Fields random_fields(const GridGeometry& g, unsigned seed) {
  return {test::random_field(g, seed),
          test::random_field(g, seed + 1),
          test::random_field(g, seed + 2, -0.05, 0.05),
          test::random_field(g, seed + 3, -0.05, 0.05),
          test::random_field(g, seed + 4, -0.05, 0.05),
          test::random_field(g, seed + 5, -0.05, 0.05)};
}

// A member run on u (into su) and, for the vector members, on v (into sv).
struct Member {
  std::string name;
  bool cartesian_only;
  std::function<void(const DefcorEquation&, const Fields&, Array1<double>&, Array1<double>&)> run;
};

const std::vector<Member>& members() {
  static const std::vector<Member> m = {
      {"defcorhlpa", true,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>&) {
         defcorhlpa(e, f.u, su);
       }},
      {"defcorgamma", true,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>&) {
         defcorgamma(e, nvd_alvsmart, f.u, su);
       }},
      {"defcorhlpavec", true,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>& sv) {
         defcorhlpavec(e, f.u, f.v, su, sv);
       }},
      {"defcorgammavec", true,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>& sv) {
         defcorgammavec(e, nvd_hoab, f.u, f.v, su, sv);
       }},
      {"defcorparagrad", false,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>&) {
         defcorparagrad(e, f.dux, f.duy, su);
       }},
      {"defcorhlpagrad", false,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>&) {
         defcorhlpagrad(e, f.u, f.dux, f.duy, su);
       }},
      {"defcorgammagrad", false,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>&) {
         defcorgammagrad(e, nvd_cubista, f.u, f.dux, f.duy, su);
       }},
      {"defcorparagradvec", false,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>& sv) {
         defcorparagradvec(e, f.dux, f.duy, f.dvx, f.dvy, su, sv);
       }},
      {"defcorhlpagradvec", false,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>& sv) {
         defcorhlpagradvec(e, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, su, sv);
       }},
      {"defcorgammagradvec", false,
       [](const DefcorEquation& e, const Fields& f, Array1<double>& su, Array1<double>& sv) {
         defcorgammagradvec(e, nvd_gamma, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, su, sv);
       }},
  };
  return m;
}

struct GridCase {
  const char* name;
  Equation (*make)();
  bool cartesian;
};

const GridCase kGrids[] = {
    {"Cartesian basin", cartesian_basin, true},
    {"telescoping example", test::telescoping_example, false},
    {"jittered mesh", test::jittered_mesh_equation, false},
};

// Every member on every grid it serves, with random fluxes, coefficients, dry cells and fields:
// the source changes sum to zero, dry cells and dummy cells keep their sources, and four threads
// give the same sources as one, to the bit.
TEST(DeferredCorrectionGrids, SourceChangesSumToZeroAndLeaveDryCellsAlone) {
  for (const GridCase& gc : kGrids) {
    Equation q = gc.make();
    q.randomise(17);
    ASSERT_EQ(defcor_cartesian(q.g), gc.cartesian) << gc.name;
    const Fields f = random_fields(q.g, 5);
    for (const Member& m : members()) {
      if (m.cartesian_only && !gc.cartesian) continue;
      SCOPED_TRACE(std::string(gc.name) + ", " + m.name);
      // Sources start from non-zero values: the members only add to them.
      const Array1<double> su0 = test::random_field(q.g, 91), sv0 = test::random_field(q.g, 92);
      Array1<double> su = su0, sv = sv0, su4 = su0, sv4 = sv0;
      m.run(q.eq(), f, su, sv);
      testing::on_threads(4, [&] { m.run(q.eq(), f, su4, sv4); });
      EXPECT_EQ(su.vec(), su4.vec());
      EXPECT_EQ(sv.vec(), sv4.vec());
      for (const auto& [s, s0] : {std::pair{&su, &su0}, std::pair{&sv, &sv0}}) {
        double sum = 0.0, moved = 0.0;
        for (int i = 1; i <= q.g.ncellsD; ++i) {
          const double ds = (*s)(i) - (*s0)(i);
          if (i > q.g.ncells || q.iwet(i) == 0) {
            EXPECT_EQ(ds, 0.0) << i;
          }
          sum += ds;
          moved += std::fabs(ds);
        }
        EXPECT_NEAR(sum, 0.0, 1e-13 * moved);
      }
      // A Cartesian grid has no offsets: the skewness correction alone does nothing there.
      const bool idle = gc.cartesian && m.name.starts_with("defcorpara");
      double moved_u = 0.0;
      for (int i = 1; i <= q.g.ncells; ++i) moved_u += std::fabs(su(i) - su0(i));
      EXPECT_EQ(moved_u > 0.0, !idle);
    }
  }
}

// defcorpara evaluates the gradients itself: on the telescoping grid it gives what
// defcorparagrad gives with the reconstructed gradients of the joint cells, and on the mesh its
// source changes sum to zero and leave dry cells alone.
TEST(DeferredCorrectionGrids, SkewnessCorrectionWithItsOwnGradients) {
  for (const GridCase& gc : kGrids) {
    if (gc.cartesian) continue;
    SCOPED_TRACE(gc.name);
    Equation q = gc.make();
    q.randomise(41);
    testing::CapturedDiag cd;
    DerSettings ds;
    DerCoef a, b;
    der_init(ds, q.g, q.c2f, q.iwet, true, a, b, cd.diag);
    const Array1<double> phi = test::random_field(q.g, 43);
    const Array1<double> su0 = test::random_field(q.g, 44);
    Array1<double> gx(q.g.ncellsD, 0.0), gy(q.g.ncellsD, 0.0);
    der_grad_eval_recon(q.g, b, limiter_minmod, phi, gx, gy);
    Array1<double> want = su0, su = su0;
    defcorparagrad(q.eq(), gx, gy, want);
    defcorpara(q.eq(), b, limiter_minmod, phi, su);
    EXPECT_EQ(su.vec(), want.vec());
    double sum = 0.0, moved = 0.0;
    for (int i = 1; i <= q.g.ncellsD; ++i) {
      const double d = su(i) - su0(i);
      if (i > q.g.ncells || q.iwet(i) == 0) {
        EXPECT_EQ(d, 0.0) << i;
      }
      sum += d;
      moved += std::fabs(d);
    }
    EXPECT_GT(moved, 0.0);
    EXPECT_NEAR(sum, 0.0, 1e-13 * moved);
  }
}

// The skewness correction alone on the telescoping grid: only joint cells have offsets, and
// regular cells keep their sources even beside a joint cell.
TEST(DeferredCorrectionGrids, SkewnessCorrectionChangesJointCellsOnly) {
  Equation q = test::telescoping_example();
  q.randomise(3);
  for (int i = 1; i <= q.g.ncells; ++i) q.iwet(i) = 1;
  const Fields f = random_fields(q.g, 8);
  std::set<int> joint;
  for (int j = 1; j <= q.g.ncells_joint; ++j) joint.insert(q.g.idcelljoint(j));
  ASSERT_FALSE(joint.empty());
  ASSERT_GT(q.g.ncells_simple, 0);
  for (const char* name : {"defcorparagrad", "defcorparagradvec"}) {
    SCOPED_TRACE(name);
    Array1<double> su(q.g.ncellsD, 0.0), sv(q.g.ncellsD, 0.0);
    for (const Member& m : members())
      if (m.name == name) m.run(q.eq(), f, su, sv);
    int changed = 0;
    for (int i = 1; i <= q.g.ncells; ++i) {
      if (joint.count(i) == 0) {
        EXPECT_EQ(su(i), 0.0) << i;
      } else {
        changed += su(i) != 0.0 ? 1 : 0;
      }
    }
    EXPECT_GT(changed, 0);
  }
}

// A face between a joint cell and a regular cell has no offset on a grid of halved cells, but
// where it has one (cells of nearly equal size off line), the correction the joint cell makes
// there reaches the regular cell too, so the skewness correction still creates nothing.
TEST(DeferredCorrectionGrids, SkewnessCorrectionAtAJointCellsRegularNeighbourConserves) {
  Equation q = test::telescoping_example();
  q.randomise(5);
  for (int i = 1; i <= q.g.ncells; ++i) q.iwet(i) = 1;
  GridGeometry& g = q.g;
  std::set<int> joint;
  for (int j = 1; j <= g.ncells_joint; ++j) joint.insert(g.idcelljoint(j));
  int cell = 0, face = 0;
  for (int j = 1; j <= g.ncells_joint && cell == 0; ++j) {
    const int i = g.idcelljoint(j);
    for (int m = 1; m <= g.nnbrx(i) && cell == 0; ++m) {
      const int nb = g.cell2cell(g.inbrx(m, i), i);
      if (nb <= g.ncells && joint.count(nb) == 0) cell = i, face = g.inbrx(m, i);
    }
  }
  ASSERT_NE(cell, 0);
  const int regular = g.cell2cell(face, cell);
  g.rpy(face, cell) = 3.0;  // the joint cell's centre line misses the face centre by 3 m
  const Fields f = random_fields(g, 12);
  for (const char* name : {"defcorparagrad", "defcorparagradvec"}) {
    SCOPED_TRACE(name);
    Array1<double> su(g.ncellsD, 0.0), sv(g.ncellsD, 0.0);
    for (const Member& m : members())
      if (m.name == name) m.run(q.eq(), f, su, sv);
    const double c = (q.acoef(face, cell) + q.flux(face, cell)) * f.duy(cell) * 3.0;
    EXPECT_NEAR(su(regular), c, 1e-14);
    double sum = 0.0, moved = 0.0;
    for (int i = 1; i <= g.ncells; ++i) sum += su(i), moved += std::fabs(su(i));
    EXPECT_NEAR(sum, 0.0, 1e-13 * moved);
  }
}

// The vector skewness correction leaves out every polygon cell that touches a dummy cell, with
// all the faces it owns; the scalar one and the scheme forms leave out only the faces onto dummy
// cells. With a gradient at one boundary cell only, the faces that cell owns towards active
// cells carry the whole correction.
TEST(DeferredCorrectionGrids, PolygonCellAtTheBoundary) {
  Equation q = test::jittered_mesh_equation();
  q.randomise(29);
  for (int i = 1; i <= q.g.ncells; ++i) q.iwet(i) = 1;
  const GridGeometry& g = q.g;
  // A boundary cell owning a face towards an active cell that does not own it back.
  int cell = 0;
  for (int i = 1; i <= g.ncells && cell == 0; ++i) {
    bool boundary = false, owns_inner = false;
    for (int k = 1; k <= g.ncface(i); ++k) boundary = boundary || g.cell2cell(k, i) > g.ncells;
    for (int j = 1; j <= g.nface_sel(i); ++j)
      owns_inner = owns_inner || g.cell2cell(g.kface_sel(j, i), i) <= g.ncells;
    if (boundary && owns_inner) cell = i;
  }
  ASSERT_NE(cell, 0);
  Fields f{Array1<double>(g.ncellsD, 0.0), Array1<double>(g.ncellsD, 0.0),
           Array1<double>(g.ncellsD, 0.0), Array1<double>(g.ncellsD, 0.0),
           Array1<double>(g.ncellsD, 0.0), Array1<double>(g.ncellsD, 0.0)};
  f.dux(cell) = f.dvx(cell) = 0.3;
  f.duy(cell) = f.dvy(cell) = -0.2;
  auto run = [&](const char* name) {
    Array1<double> su(g.ncellsD, 0.0), sv(g.ncellsD, 0.0);
    for (const Member& m : members())
      if (m.name == name) m.run(q.eq(), f, su, sv);
    return su;
  };
  const Array1<double> scalar = run("defcorparagrad");
  const Array1<double> vec = run("defcorparagradvec");
  int owned = 0;
  for (int j = 1; j <= g.nface_sel(cell); ++j) {
    const int nb = g.cell2cell(g.kface_sel(j, cell), cell);
    if (nb > g.ncells) continue;
    ++owned;
    EXPECT_EQ(vec(nb), 0.0) << nb;
    EXPECT_NE(scalar(nb), 0.0) << nb;
  }
  EXPECT_GT(owned, 0);
  // The faces of the cell that its neighbours own are corrected by both.
  for (int k = 1; k <= g.ncface(cell); ++k) {
    const int nb = g.cell2cell(k, cell);
    bool owned_by_cell = false;
    for (int j = 1; j <= g.nface_sel(cell); ++j) owned_by_cell |= g.kface_sel(j, cell) == k;
    if (nb <= g.ncells && !owned_by_cell) {
      EXPECT_EQ(vec(nb), scalar(nb)) << nb;
    }
  }
}

// On a linear field with its exact gradient, the upwind gradient along rf equals the difference
// of the two reconstructed values, so phin = 1/2 on every face: HLPA takes the mean of the two
// reconstructed values, GAMMA (beta = 1) their linear interpolation. With upwind coefficients
// and no diffusion, each face's total outflow is then F times that face value. The expected
// source of each cell is built from the geometry alone: the points where the cell centres are
// moved to along the face (the joint faces along their own axis on one side, polygon faces on
// both), and the linear field evaluated there.
class LinearField : public ::testing::TestWithParam<int> {};

TEST_P(LinearField, FacesCarryTheFieldBetweenTheReconstructedPoints) {
  Equation q = GetParam() == 0 ? test::telescoping_example() : test::jittered_mesh_equation();
  const GridGeometry& g = q.g;
  q.randomise(41);
  for (int i = 1; i <= g.ncells; ++i) q.iwet(i) = 1;
  q.upwind_coefficients();
  // u and v with different gradients, so a component that met the other's gradient would show.
  const double ux = 0.013, uy = -0.021, vx = -0.007, vy = 0.017;
  const Array1<double> u = test::linear_field(g, 1.0, ux, uy);
  const Array1<double> v = test::linear_field(g, -2.0, vx, vy);
  auto constant = [&](double c) { return Array1<double>(g.ncellsD, c); };
  const Array1<double> dux = constant(ux), duy = constant(uy), dvx = constant(vx),
                       dvy = constant(vy);

  // The owner of each face and the class of the owner.
  std::map<std::pair<int, int>, bool> owned;  // (cell, face) -> listed for that cell
  for (int i = 1; i <= g.ncells; ++i)
    for (int j = 1; j <= g.nface_sel(i); ++j) owned[{i, g.kface_sel(j, i)}] = true;
  std::set<int> joint;
  for (int j = 1; j <= g.ncells_joint; ++j) joint.insert(g.idcelljoint(j));

  // The expected source change of the field a + bx x + by y, face value by `mix` of the two
  // reconstructed values (weight of the neighbour's).
  auto expected = [&](double a, double bx, double by, bool linear_weight) {
    auto field = [&](double x, double y) { return a + bx * x + by * y; };
    Array1<double> s(g.ncellsD, 0.0);
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb > g.ncells) continue;
        const int kk = g.kface_nb(k, i);
        const bool mine = owned.count({i, k}) > 0;
        const int P = mine ? i : nb, kp = mine ? k : kk;  // the owner's view
        const int N = mine ? nb : i, kn = mine ? kk : k;
        double xp = g.x(P), yp = g.y(P), xn = g.x(N), yn = g.y(N);
        if (g.nfaces > 0) {
          xp += g.rpx(kp, P), yp += g.rpy(kp, P), xn += g.rpx(kn, N), yn += g.rpy(kn, N);
        } else if (joint.count(P) > 0) {
          const bool x_face = g.idirface(kp, P) == 2 || g.idirface(kp, P) == 4;
          const Array2<double>& rp = x_face ? g.rpy : g.rpx;
          double& sp = x_face ? yp : xp;
          double& sn = x_face ? yn : xn;
          if (std::fabs(rp(kp, P)) > 1e-6) {
            sp += rp(kp, P);
          } else if (std::fabs(rp(kn, N)) > 1e-6) {
            sn += rp(kn, N);
          }
        }
        const double w = linear_weight ? q.c2f(kp, P) : 0.5;
        const double face = (1.0 - w) * field(xp, yp) + w * field(xn, yn);
        const double F = q.flux(k, i);
        const double upwind = F > 0.0 ? field(g.x(i), g.y(i)) : field(g.x(nb), g.y(nb));
        s(i) -= F * (face - upwind);
      }
    }
    return s;
  };
  const Array1<double> eu_h = expected(1.0, ux, uy, false), ev_h = expected(-2.0, vx, vy, false);
  const Array1<double> eu_g = expected(1.0, ux, uy, true), ev_g = expected(-2.0, vx, vy, true);

  Array1<double> su = constant(0.0), sv = constant(0.0), s1 = constant(0.0);
  defcorhlpagradvec(q.eq(), u, v, dux, duy, dvx, dvy, su, sv);
  defcorhlpagrad(q.eq(), u, dux, duy, s1);
  Array1<double> gu = constant(0.0), gv = constant(0.0), g1 = constant(0.0);
  defcorgammagradvec(q.eq(), nvd_gamma, u, v, dux, duy, dvx, dvy, gu, gv);
  defcorgammagrad(q.eq(), nvd_gamma, v, dvx, dvy, g1);
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(su(i), eu_h(i), 1e-10);
    EXPECT_NEAR(sv(i), ev_h(i), 1e-10);
    EXPECT_NEAR(s1(i), eu_h(i), 1e-10);
    EXPECT_NEAR(gu(i), eu_g(i), 1e-10);
    EXPECT_NEAR(gv(i), ev_g(i), 1e-10);
    EXPECT_NEAR(g1(i), ev_g(i), 1e-10);
  }
}

INSTANTIATE_TEST_SUITE_P(TelescopingAndMesh, LinearField, ::testing::Values(0, 1),
                         [](const auto& info) {
                           return info.param == 0 ? std::string("Telescoping")
                                                  : std::string("Mesh");
                         });

}  // namespace
}  // namespace kav
