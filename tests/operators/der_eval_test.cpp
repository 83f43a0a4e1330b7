// Gradient evaluation: exactness of every builder, the evaluators' handling of their arrays (the
// reconstruction variants included), the bed slopes of the set-up, and independence of the
// thread count.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "operators/derivatives.h"
#include "operators/interp.h"
#include "operators_fixture.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::CapturedDiag;

struct Model {
  GridGeometry g;
  Array2<double> c2f;
  Array1<int> iwet;
  DerSettings s;
  DerCoef a, b;
  CapturedDiag q;

  Model(GridGeometry grid, int method, std::function<void(GridGeometry&, Array1<int>&)> dry = {})
      : g(std::move(grid)) {
    c2f = interp_coef_cell2face(g);
    iwet.resize(g.ncellsD, 1);
    if (dry) dry(g, iwet);
    s.method = method;
    der_init(s, g, c2f, iwet, true, a, b, q.d);
  }
};

struct Gradient {
  Array1<double> x, y;
  explicit Gradient(int n, double v = 0.0) : x(n, v), y(n, v) {}
};

using Fn = std::function<double(double, double)>;

struct Exact {
  const char* what;
  Fn phi, dx, dy;
};

const Exact kConstant = {"constant", [](double, double) { return 3.7; },
                         [](double, double) { return 0.0; }, [](double, double) { return 0.0; }};
const Exact kLinear = {"linear", [](double x, double y) { return 2.0 + 0.3 * x - 0.7 * y; },
                       [](double, double) { return 0.3; }, [](double, double) { return -0.7; }};
const Exact kQuadratic = {"quadratic",
                          [](double x, double y) {
                            return 1.0 + 0.3 * x - 0.7 * y + 0.02 * x * x - 0.05 * x * y +
                                   0.01 * y * y;
                          },
                          [](double x, double y) { return 0.3 + 0.04 * x - 0.05 * y; },
                          [](double x, double y) { return -0.7 - 0.05 * x + 0.02 * y; }};

GridGeometry uneven_grid() {
  return testing::cartesian_grid({3, 7, 5, 11, 2, 6, 4}, {4, 9, 2, 8, 5, 3});
}

// The gradient of e at every active cell for which `check` holds, to a tolerance relative to
// the field's slopes.
void expect_exact(const GridGeometry& g, const DerCoef& coef, const Exact& e,
                  const std::function<bool(int)>& check = {}) {
  const Array1<double> phi = test::field(g, e.phi);
  Gradient grad(g.ncellsD);
  der_grad_eval(g, coef, limiter_none, phi, grad.x, grad.y);
  for (int i = 1; i <= g.ncells; ++i) {
    if (check && !check(i)) continue;
    EXPECT_NEAR(grad.x(i), e.dx(g.x(i), g.y(i)), 1e-12) << e.what << " cell " << i;
    EXPECT_NEAR(grad.y(i), e.dy(g.x(i), g.y(i)), 1e-12) << e.what << " cell " << i;
  }
}

TEST(DerExact, ConstantAndLinearFieldsOnCartesianGrids) {
  struct Case {
    const char* what;
    GridGeometry g;
  };
  Case grids[] = {{"uniform", testing::uniform_grid(6, 5, 10.0)}, {"uneven", uneven_grid()}};
  for (Case& c : grids) {
    for (int method : {der_cbgg, der_cbfd}) {
      SCOPED_TRACE(std::string(c.what) + " method " + std::to_string(method));
      Model m(c.g, method);
      for (const DerCoef* coef : {&m.a, &m.b}) {
        // Dummy cells carry the field too, so every cell is exact, not only the interior ones.
        expect_exact(m.g, *coef, kConstant);
        expect_exact(m.g, *coef, kLinear);
      }
    }
  }
}

TEST(DerExact, FiniteDifferencesAreExactForQuadratics) {
  Model m(uneven_grid(), der_cbfd);
  expect_exact(m.g, m.a, kQuadratic);
  expect_exact(m.g, m.b, kQuadratic);
}

// Next to dry cells the differences turn one-sided and stay exact for a linear field, as long
// as an axis keeps a wet neighbour.
TEST(DerExact, OneSidedFiniteDifferencesNextToDryCells) {
  Model m(uneven_grid(), der_cbfd, [](GridGeometry& g, Array1<int>& iwet) {
    for (int i : {3, 9, 10, 17, 24, 30}) iwet(i) = 0;
    for (int i = g.ncells + 1; i <= g.ncellsD; i += 3) iwet(i) = 0;
  });
  const Array1<int>& w = m.iwet;
  const GridGeometry& g = m.g;
  expect_exact(g, m.b, kLinear, [&](int i) {
    const auto& c = g.cell2cell;
    return w(i) == 1 && (w(c(2, i)) || w(c(4, i))) && (w(c(1, i)) || w(c(3, i)));
  });
}

// Green-Gauss with reconstruction on a telescoping grid, and on a grid of square polygons: a
// constant field has a zero gradient; where face centres lie on the lines between the cell
// centres (the polygons) a linear field is exact too.
TEST(DerExact, ReconstructionForms) {
  Model tel(testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), der_cbggcr);
  ASSERT_EQ(tel.a.method, der_cbggcr);
  for (const DerCoef* coef : {&tel.a, &tel.b}) expect_exact(tel.g, *coef, kConstant);

  GridGeometry poly = uneven_grid();
  poly.nfaces = poly.ncells;
  poly.ncells_simple = 0;
  poly.idcellsimple.clear();
  Model mesh(std::move(poly), der_cbggcr);
  ASSERT_EQ(mesh.a.method, der_cbggcr);
  expect_exact(mesh.g, mesh.a, kConstant);
  expect_exact(mesh.g, mesh.a, kLinear, [&](int i) { return test::interior(mesh.g, i); });
}

// The set-up's bed slopes: a text grid of uneven cells whose depths describe a plane.
TEST(DerSetup, PlanarBedGivesThePlaneSlopeInEveryInteriorCell) {
  const std::vector<double> wx = {30, 10, 20, 15, 25, 10};
  const std::vector<double> wy = {12, 18, 9, 21, 15};
  auto zb = [](double x, double y) { return -4.0 + 0.002 * x - 0.0035 * y; };
  std::string text =
      "GRID_TYPE RECTILINEAR\nGRID_VERSION 1.0\nGRID_NUMBER_CELLS_X 6\nGRID_NUMBER_CELLS_Y 5\n";
  auto block = [&](const std::string& name, const std::vector<std::string>& v) {
    text += name + "_BEGIN\n";
    for (const auto& s : v) text += s + "\n";
    text += name + "_END\n";
  };
  std::vector<std::string> sx, sy, depth, types;
  for (double w : wx) sx.push_back(fmt::format("{}", w));
  for (double w : wy) sy.push_back(fmt::format("{}", w));
  double yc = 0.0;
  for (double h : wy) {
    double xc = 0.0;
    for (double w : wx) {
      depth.push_back(fmt::format("{:.17g}", -zb(xc + 0.5 * w, yc + 0.5 * h)));
      types.push_back("1");
      xc += w;
    }
    yc += h;
  }
  block("GRID_RESOLUTION_X", sx);
  block("GRID_RESOLUTION_Y", sy);
  block("GRID_DEPTHS", depth);
  block("GRID_ACTIVITY", types);
  kav::testing::TempDir tmp;
  CapturedDiag q;
  GridSettings gs;
  gs.grid_file = tmp.write("plane.cart", text);
  GridGeometry g;
  grid_read_cart(gs, g, q.d);
  grid_geometry_cartesian(g, gs, q.d);

  // The set-up: face weights, both structures, then the bed slopes and the faces' bed.
  const Array2<double> c2f = interp_coef_cell2face(g);
  const Array1<int> iwet(g.ncellsD, 1);
  DerSettings s;
  DerCoef a, b;
  der_init(s, g, c2f, iwet, true, a, b, q.d);
  der_grad_eval(g, a, limiter_none, g.zb, g.dzbx, g.dzby);
  interp_scal_cell2face(g, c2f, iwet, true, g.zb, face_linear, g.zbk, g.dzbx, g.dzby);

  EXPECT_EQ(s.method, der_cbgg);
  int checked = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (!test::interior(g, i)) continue;
    ++checked;
    EXPECT_NEAR(g.dzbx(i), 0.002, 1e-13) << i;
    EXPECT_NEAR(g.dzby(i), -0.0035, 1e-13) << i;
    for (int k = 1; k <= 4; ++k) {
      EXPECT_NEAR(g.zbk(k, i), zb(g.x(i) + g.rx(k, i), g.y(i) + g.ry(k, i)), 1e-12) << i;
    }
  }
  EXPECT_EQ(checked, 4 * 3);
}

TEST(DerEval, OutputArraysOfDummyAndDryCells) {
  Model m(uneven_grid(), der_cbgg, [](GridGeometry&, Array1<int>& iwet) { iwet(11) = 0; });
  const Array1<double> phi = test::field(m.g, kQuadratic.phi);
  Gradient g1(m.g.ncellsD, 99.0), g2(m.g.ncellsD, -5.0);
  der_grad_eval(m.g, m.b, limiter_none, phi, g1.x, g1.y);
  der_grad_eval(m.g, m.b, limiter_none, phi, g2.x, g2.y);
  EXPECT_EQ(g1.x(11), 0.0);
  EXPECT_EQ(g1.y(11), 0.0);
  for (int i = 1; i <= m.g.ncells; ++i) {
    // Without reconstruction the entry values play no part.
    EXPECT_EQ(g1.x(i), g2.x(i));
    EXPECT_EQ(g1.y(i), g2.y(i));
  }
  for (int i = m.g.ncells + 1; i <= m.g.ncellsD; ++i) {
    EXPECT_EQ(g1.x(i), 99.0);
    EXPECT_EQ(g2.y(i), -5.0);
  }
  // Codes outside the limiter table limit nothing.
  for (int code : {9, -1}) {
    Gradient g3(m.g.ncellsD);
    der_grad_eval(m.g, m.b, code, phi, g3.x, g3.y);
    for (int i = 1; i <= m.g.ncells; ++i) EXPECT_EQ(g3.x(i), g1.x(i));
  }
}

// Method 2 corrects with the gradient the arrays hold on entry, so a second evaluation into the
// same arrays changes the joint cells (and only cells with reconstruction terms).
TEST(DerEval, ReconstructionLagsOneEvaluation) {
  Model m(testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), der_cbggcr);
  const Array1<double> phi = test::field(m.g, [](double x, double y) { return x * y / 50.0; });
  Gradient grad(m.g.ncellsD);
  der_grad_eval(m.g, m.a, limiter_none, phi, grad.x, grad.y);
  const Gradient first = grad;
  der_grad_eval(m.g, m.a, limiter_none, phi, grad.x, grad.y);
  int changed = 0;
  for (int i = 1; i <= m.g.ncells; ++i) {
    const bool differs = grad.x(i) != first.x(i) || grad.y(i) != first.y(i);
    changed += differs ? 1 : 0;
    if (m.a.nrx(i) == 0 && m.a.nry(i) == 0) {
      EXPECT_FALSE(differs) << i;
    }
    // The first evaluation started from zero gradients: the plain sums.
    EXPECT_EQ(first.x(i), der_gradx_cell(m.a, i, phi)) << i;
  }
  EXPECT_GT(changed, 0);
}

TEST(DerEval, PerCellEvaluators) {
  Model m(uneven_grid(), der_cbfd);
  const Array1<double> phi = test::field(m.g, kQuadratic.phi);
  Gradient grad(m.g.ncellsD);
  der_grad_eval(m.g, m.a, limiter_none, phi, grad.x, grad.y);
  for (int i = 1; i <= m.g.ncells; ++i) {
    EXPECT_EQ(der_gradx_cell(m.a, i, phi), grad.x(i));
    EXPECT_EQ(der_grady_cell(m.a, i, phi), grad.y(i));
  }
  // Second derivatives from the exact first ones (the first derivatives are linear).
  const Array1<double> ux = test::field(m.g, kQuadratic.dx);
  const Array1<double> uy = test::field(m.g, kQuadratic.dy);
  for (int i = 1; i <= m.g.ncells; ++i) {
    double ax = 0.0, by = 0.0;
    der_grad_cell(m.a, i, ux, uy, ax, by);
    EXPECT_NEAR(ax, 0.04, 1e-13);
    EXPECT_NEAR(by, 0.02, 1e-13);
  }
}

// Every evaluation, every limiter and the face values, on 1 and on 4 threads.
TEST(DerEval, ThreadCountDoesNotChangeResults) {
  struct Case {
    const char* what;
    GridGeometry g;
    int method;
  };
  std::vector<double> wx, wy;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> width(2.0, 9.0), value(-1.0, 1.0);
  for (int i = 0; i < 40; ++i) wx.push_back(width(rng));
  for (int j = 0; j < 30; ++j) wy.push_back(width(rng));
  Case cases[] = {
      {"uneven", testing::cartesian_grid(wx, wy), der_cbgg},
      {"uneven FD", testing::cartesian_grid(wx, wy), der_cbfd},
      {"telescoping", testing::telescoping_grid(24, 20, 5.0, 5, 16, 7, 14), der_cbggcr}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m(c.g, c.method, [&](GridGeometry& g, Array1<int>& iwet) {
      for (int i = 1; i <= g.ncellsD; ++i) iwet(i) = value(rng) > -0.8 ? 1 : 0;
    });
    Array1<double> u(m.g.ncellsD), v(m.g.ncellsD);
    for (int i = 1; i <= m.g.ncellsD; ++i) {
      u(i) = value(rng);
      v(i) = std::sin(0.1 * m.g.x(i)) + value(rng) * 0.1;
    }
    auto run = [&](int threads, int limiter) {
      std::vector<Array1<double>> out(6, Array1<double>(m.g.ncellsD, 0.25));
      Array2<double> valk(m.g.nmaxfaces, m.g.ncellsD, 0.0);
      testing::on_threads(threads, [&] {
        der_grad_eval(m.g, m.b, limiter, u, out[0], out[1]);
        der_gradvec_eval(m.g, m.b, limiter, u, v, out[2], out[3], out[4], out[5]);
        interp_scal_cell2face(m.g, m.c2f, m.iwet, true, u, face_reconstructed, valk, out[0],
                              out[1]);
      });
      return std::make_pair(out, valk);
    };
    for (int limiter = 0; limiter <= 8; ++limiter) {
      const auto one = run(1, limiter);
      const auto four = run(4, limiter);
      for (size_t k = 0; k < one.first.size(); ++k) EXPECT_EQ(one.first[k], four.first[k]);
      EXPECT_EQ(one.second, four.second) << limiter;
    }
  }
}

// ---- The reconstruction variants: on a telescoping grid the scalar one refreshes the joint
// cells alone and limits nothing; on a plain Cartesian grid it changes nothing; on a mesh, and for
// vectors everywhere, it is the ordinary evaluator.

double plane(double x, double y) {
  return 2.0 + 0.3 * x - 0.7 * y;
}
constexpr double kSx = 0.3, kSy = -0.7;
constexpr double kMark = 99.0;  // a value no evaluation produces

bool is_joint(const GridGeometry& g, int i) {
  for (int j = 1; j <= g.ncells_joint; ++j) {
    if (g.idcelljoint(j) == i) return true;
  }
  return false;
}

// A telescoping grid, with a field that is linear along x and quadratic along y. The joint cells
// get what der_grad_eval gives them from the same entry, the other cells keep their entries to the
// bit, and no limiter acts. A constant field gets a zero gradient at every joint cell.
TEST(DerEvalRecon, TelescopingJointCellsAloneAreRefreshed) {
  Model m(testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), der_cbggcr);
  ASSERT_EQ(m.a.method, der_cbggcr);
  ASSERT_GT(m.g.ncells_joint, 0);
  const Array1<double> phi =
      test::field(m.g, [](double x, double y) { return plane(x, y) + 0.01 * y * y; });
  const Array1<double> flat = test::field(m.g, [](double, double) { return 3.7; });
  const int n = m.g.ncellsD;
  Array1<double> entry_x(n), entry_y(n);
  for (int i = 1; i <= n; ++i) {
    entry_x(i) = 0.01 * i;
    entry_y(i) = -0.02 * i;
  }
  Array1<double> want_x = entry_x, want_y = entry_y;
  der_grad_eval(m.g, m.a, limiter_none, phi, want_x, want_y);
  for (int limiter = limiter_none; limiter <= limiter_lcdv; ++limiter) {
    SCOPED_TRACE("limiter " + std::to_string(limiter));
    Array1<double> gx = entry_x, gy = entry_y;
    der_grad_eval_recon(m.g, m.a, limiter, phi, gx, gy);
    for (int i = 1; i <= n; ++i) {
      const bool joint = i <= m.g.ncells && is_joint(m.g, i);
      ASSERT_EQ(gx(i), joint ? want_x(i) : entry_x(i)) << "cell " << i;
      ASSERT_EQ(gy(i), joint ? want_y(i) : entry_y(i)) << "cell " << i;
    }
    Array1<double> zx(n, 0.0), zy(n, 0.0);
    der_grad_eval_recon(m.g, m.a, limiter, flat, zx, zy);
    for (int i = 1; i <= m.g.ncells; ++i) {
      EXPECT_NEAR(zx(i), 0.0, 1e-13) << i;
      EXPECT_NEAR(zy(i), 0.0, 1e-13) << i;
    }
  }
}

// Method 1: the joint cells get their plain stencil sums, the other cells keep what they held.
// A joint cell whose x stencil is empty gets 0 in x before its reconstruction terms; with
// method 2 those terms are the cross weights times the y-gradient held on entry.
TEST(DerEvalRecon, PlainSumsAndEmptyStencils) {
  Model m1(testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), der_cbggcr);
  const Array1<double> phi = test::field(m1.g, plane);
  DerCoef plain = m1.a;
  plain.method = der_cbgg;
  Array1<double> gx(m1.g.ncellsD, kMark), gy(m1.g.ncellsD, kMark);
  der_grad_eval_recon(m1.g, plain, limiter_minmod, phi, gx, gy);
  for (int i = 1; i <= m1.g.ncells; ++i) {
    if (is_joint(m1.g, i)) {
      EXPECT_EQ(gx(i), der_gradx_cell(plain, i, phi)) << i;
      EXPECT_EQ(gy(i), der_grady_cell(plain, i, phi)) << i;
    } else {
      EXPECT_EQ(gx(i), kMark) << i;
      EXPECT_EQ(gy(i), kMark) << i;
    }
  }

  DerCoef recon = m1.a;
  int cell = 0;
  for (int j = 1; j <= m1.g.ncells_joint && cell == 0; ++j) {
    if (recon.nrx(m1.g.idcelljoint(j)) > 0) cell = m1.g.idcelljoint(j);
  }
  ASSERT_NE(cell, 0) << "no joint cell with x reconstruction terms";
  recon.nsx(cell) = 0;
  Array1<double> hx(m1.g.ncellsD, 0.0), hy(m1.g.ncellsD, 0.0);
  for (int i = 1; i <= m1.g.ncellsD; ++i) hy(i) = 0.01 * i;
  const Array1<double> hy_in = hy;
  double expect = 0.0;
  for (int k = 1; k <= recon.nrx(cell); ++k)
    expect += recon.wxy(k, cell) * hy_in(recon.irx(k, cell));
  der_grad_eval_recon(m1.g, recon, limiter_none, phi, hx, hy);
  EXPECT_DOUBLE_EQ(hx(cell), expect);
  EXPECT_NE(expect, 0.0);
}

// A plain Cartesian grid has no joint cells: nothing changes, whatever the limiter.
TEST(DerEvalRecon, CartesianGridIsLeftUntouched) {
  Model m(testing::cartesian_grid({3, 7, 5, 11, 2, 6, 4}, {4, 9, 2, 8, 5, 3}), der_cbgg);
  ASSERT_EQ(m.g.ncells_joint, 0);
  const Array1<double> phi = test::field(m.g, plane);
  for (int limiter = 0; limiter <= 9; ++limiter) {
    Array1<double> gx(m.g.ncellsD, kMark), gy(m.g.ncellsD, -kMark);
    der_grad_eval_recon(m.g, m.a, limiter, phi, gx, gy);
    for (int i = 1; i <= m.g.ncellsD; ++i) {
      ASSERT_EQ(gx(i), kMark) << "limiter " << limiter << " cell " << i;
      ASSERT_EQ(gy(i), -kMark) << "limiter " << limiter << " cell " << i;
    }
  }
}

// On a mesh both variants are the ordinary evaluators, limiter included. On Cartesian and
// telescoping grids the vector variant is der_gradvec_eval for codes 0 to 6 but applies no
// limiter for the neighbour-bounds codes 7 and 8. A linear field is exact at the interior mesh
// cells.
TEST(DerEvalRecon, MeshAndVectorVariantsAreTheOrdinaryEvaluators) {
  GridGeometry poly = testing::cartesian_grid({3, 7, 5, 11, 2, 6, 4}, {4, 9, 2, 8, 5, 3});
  poly.nfaces = poly.ncells;
  poly.ncells_simple = 0;
  poly.idcellsimple.clear();
  Model mesh(std::move(poly), der_cbggcr);
  Model tel(testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), der_cbggcr);
  Model cart(testing::uniform_grid(6, 5, 10.0), der_cbgg);
  auto curl = [](double x, double y) { return 1.0 + 0.01 * x * y - 0.002 * x * x; };
  for (Model* m : {&mesh, &tel, &cart}) {
    const Array1<double> phi = test::field(m->g, plane);
    const Array1<double> psi = test::field(m->g, curl);
    for (int limiter = 0; limiter <= 8; ++limiter) {
      SCOPED_TRACE("nfaces " + std::to_string(m->g.nfaces) + " limiter " + std::to_string(limiter));
      const int n = m->g.ncellsD;
      Array1<double> ax(n, 0.1), ay(n, 0.2), bx(n, 0.1), by(n, 0.2), cx(n, 0.3), cy(n, 0.4);
      Array1<double> ex(n, 0.3), ey(n, 0.4);
      const bool unlimited = m != &mesh && (limiter == limiter_lcd || limiter == limiter_lcdv);
      der_gradvec_eval(m->g, m->a, unlimited ? limiter_none : limiter, phi, psi, ax, ay, cx, cy);
      der_gradvec_eval_recon(m->g, m->a, limiter, phi, psi, bx, by, ex, ey);
      if (unlimited && m == &tel) {
        // The limiter would have changed this field: the equality below is not vacuous.
        Array1<double> lx(n, 0.1), ly(n, 0.2), mx(n, 0.3), my(n, 0.4);
        der_gradvec_eval(m->g, m->a, limiter, phi, psi, lx, ly, mx, my);
        int changed = 0;
        for (int i = 1; i <= n; ++i) changed += (lx(i) != ax(i)) + (mx(i) != cx(i));
        EXPECT_GT(changed, 0);
      }
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(ax(i), bx(i)) << i;
        ASSERT_EQ(ay(i), by(i)) << i;
        ASSERT_EQ(cx(i), ex(i)) << i;
        ASSERT_EQ(cy(i), ey(i)) << i;
      }
      if (m != &mesh) continue;
      Array1<double> sx(n, 0.1), sy(n, 0.2), tx(n, 0.1), ty(n, 0.2);
      der_grad_eval(m->g, m->a, limiter, psi, sx, sy);
      der_grad_eval_recon(m->g, m->a, limiter, psi, tx, ty);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(sx(i), tx(i)) << i;
        ASSERT_EQ(sy(i), ty(i)) << i;
      }
      if (limiter != limiter_none) continue;
      Array1<double> lx(n, kSx), ly(n, kSy);
      der_grad_eval_recon(m->g, m->a, limiter, phi, lx, ly);
      for (int i = 1; i <= m->g.ncells; ++i) {
        if (!test::interior(m->g, i)) continue;
        EXPECT_NEAR(lx(i), kSx, 1e-12) << i;
        EXPECT_NEAR(ly(i), kSy, 1e-12) << i;
      }
    }
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The routines of the module that the flow step does not call: the per-cell pair, the normal
// derivative at a face, the vector limiter dispatcher and the sizing of the distance ratios.
TEST(DerUncalled, FaceNormalDerivativeVectorLimiterAndRatios) {
  auto wavy = [](double x, double y) { return std::sin(0.05 * x) + 0.02 * x * y; };
  for (GridGeometry grid : {testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6),
                            testing::cartesian_grid({3, 7, 5, 11, 2, 6, 4}, {4, 9, 2, 8, 5, 3})}) {
    Model m(std::move(grid), der_cbgg);
    const GridGeometry& g = m.g;
    const int n = g.ncellsD;
    const Array1<double> lin = test::field(g, kLinear.phi);
    const Array1<double> gx(n, 0.3), gy(n, -0.7);
    int faces = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      double rx = 0.0, ry = 0.0;
      der_gradxy_cell(m.a, i, lin, rx, ry);
      ASSERT_EQ(rx, der_gradx_cell(m.a, i, lin));
      ASSERT_EQ(ry, der_grady_cell(m.a, i, lin));
      for (int k = 1; k <= g.ncface(i); ++k) {
        // Across the faces between cells of different sizes of a telescoping grid the face
        // offsets and distances follow the grid's own conventions; the check is made on the
        // Cartesian grid.
        if (g.cell2cell(k, i) > g.ncells || g.ncells_joint > 0) continue;
        ++faces;
        // A linear field's normal derivative, exact at every face between active cells.
        EXPECT_NEAR(der_gradn_face(g, i, k, lin, gx, gy), 0.3 * g.fnx(k, i) - 0.7 * g.fny(k, i),
                    1e-12)
            << i << " face " << k;
      }
    }
    if (g.ncells_joint == 0) {
      EXPECT_GT(faces, 0);
    }

    // The vector dispatcher limits each component as the scalar one does, for codes 1 to 6.
    const Array1<double> u = test::field(g, wavy);
    const Array1<double> v = test::field(g, [](double x, double y) { return 0.01 * x * x - y; });
    Array1<double> ux(n, 0.0), uy(n, 0.0), vx(n, 0.0), vy(n, 0.0);
    der_gradvec_eval(g, m.a, limiter_none, u, v, ux, uy, vx, vy);
    for (int limiter = -1; limiter <= 9; ++limiter) {
      SCOPED_TRACE("limiter " + std::to_string(limiter));
      Array1<double> ax = ux, ay = uy, bx = vx, by = vy, cx = ux, cy = uy, dx = vx, dy = vy;
      der_limit_vec(g, m.a, limiter, u, v, ax, ay, bx, by);
      if (limiter >= limiter_minmod && limiter <= limiter_bjv) {
        der_limit_scal(g, m.a, limiter, u, cx, cy);
        der_limit_scal(g, m.a, limiter, v, dx, dy);
      }
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(ax(i), cx(i)) << i;
        ASSERT_EQ(ay(i), cy(i)) << i;
        ASSERT_EQ(bx(i), dx(i)) << i;
        ASSERT_EQ(by(i), dy(i)) << i;
      }
    }

    // The distance ratios are sized to 1 only when a limiter is selected.
    DerCoef c;
    der_limiter_alloc(c, g, limiter_none);
    EXPECT_EQ(c.fx.size(), 0);
    der_limiter_alloc(c, g, limiter_minmod);
    ASSERT_EQ(c.fx.size(), n);
    ASSERT_EQ(c.fy.size(), n);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(c.fx(i) + c.fy(i), 2.0);
  }
}

}  // namespace
}  // namespace kav
