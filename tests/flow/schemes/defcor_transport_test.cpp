// A step carried along a row of cells by a uniform flux, implicitly with the upwind
// coefficients and the deferred correction of each scheme as the explicit source; and the
// correction each equation gets by grid and scheme code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "defcor_fixture.h"
#include "support/grids.h"

namespace kav {
namespace {

using test::Equation;

struct Transport {
  double l1 = 0.0;  // distance from the exact step, summed over the cells
  double lo = 0.0, hi = 0.0;
};

// 100 cells; the step starts behind cell 20 and the Courant number is 0.2, so after 200 steps
// the exact front lies behind cell 60. Each step solves the implicit upwind equation again and
// again with the correction of the previous iterate in its source, as the outer iterations of
// the model do, until the iterate settles (HOAB, the most compressive, may keep a tiny cycle:
// at most 50 iterations).
// `gradient`: the scalar gradient form with central differences instead of the Cartesian form.
Transport carry_step(int scheme, bool gradient) {
  constexpr int n = 100;
  constexpr double Q = 50.0;  // m3/s through every face
  Equation q = test::strip_with_flux(n, Q);
  const GridGeometry& g = q.g;
  const int inflow = g.cell2cell(test::kWest, 1);
  const int outflow = g.cell2cell(test::kEast, n);
  Array1<double> phi(g.ncellsD, 0.0);
  for (int i = 1; i <= 20; ++i) phi(i) = 1.0;
  phi(inflow) = 1.0;
  const double V = g.areap(1);
  const double dt = 0.2 * V / Q;
  Transport r;
  for (int step = 1; step <= 200; ++step) {
    const Array1<double> old = phi;
    for (int iteration = 1; iteration <= 50; ++iteration) {
      Array1<double> su(g.ncellsD, 0.0);
      if (gradient) {
        const Array1<double> gx = test::central_gradient(q, phi), gy(g.ncellsD, 0.0);
        if (scheme == adv_hlpa) {
          defcorhlpagrad(q.eq(), phi, gx, gy, su);
        } else {
          defcorgammagrad(q.eq(), nvd_weighting(scheme), phi, gx, gy, su);
        }
      } else {
        defcor_transport(q.eq(), scheme, false, phi, phi, phi, su);
      }
      // V (phi - old) / dt + Q phi(i) - Q phi(i - 1) = su(i), solved from the inflow end.
      double change = 0.0;
      double behind = phi(inflow);
      for (int i = 1; i <= n; ++i) {
        const double next = (V / dt * old(i) + Q * behind + su(i)) / (V / dt + Q);
        change = std::max(change, std::fabs(next - phi(i)));
        phi(i) = behind = next;
      }
      phi(outflow) = phi(n);
      if (change < 1e-13) break;
    }
  }
  r.lo = r.hi = phi(1);
  for (int i = 1; i <= n; ++i) {
    r.l1 += std::fabs(phi(i) - (i <= 60 ? 1.0 : 0.0));
    r.lo = std::min(r.lo, phi(i));
    r.hi = std::max(r.hi, phi(i));
  }
  return r;
}

TEST(DeferredCorrectionTransport, StepIsSharperThanUpwindWithoutNewExtrema) {
  const Transport upwind = carry_step(adv_upwind, false);
  EXPECT_GT(upwind.l1, 3.0);  // upwind smears the front over many cells
  for (const int scheme : {adv_hlpa, adv_gamma, adv_cubista, adv_alvsmart, adv_hoab}) {
    for (const bool gradient : {false, true}) {
      SCOPED_TRACE(std::string(advection_scheme_name[static_cast<size_t>(scheme)]) +
                   (gradient ? " gradient" : " Cartesian"));
      const Transport t = carry_step(scheme, gradient);
      EXPECT_LT(t.l1, 0.6 * upwind.l1) << t.l1 << " against " << upwind.l1;
      EXPECT_GE(t.lo, -1e-9);
      EXPECT_LE(t.hi, 1.0 + 1e-9);
    }
  }
}

// A flow state on the grid of q with random velocities, gradients and sources.
FlowState flow_state(const Equation& q) {
  FlowState f;
  f.flux = q.flux;
  f.acoef = q.acoef;
  f.iwet = q.iwet;
  Array1<double>* fields[] = {&f.u, &f.v, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.su, &f.sv};
  unsigned seed = 1;
  for (Array1<double>* a : fields) *a = test::random_field(q.g, seed++, -0.5, 0.5);
  return f;
}

// The correction of each scheme code: on a Cartesian grid HLPA and the GAMMA family only; on
// the other grids none for NONE, the schemes with their skewness part, and the skewness
// correction alone for every other code (momentum always, a scalar when switched on).
TEST(DeferredCorrectionChoice, EachCodeGetsItsMemberOnEveryGrid) {
  const std::pair<const char*, Equation (*)()> grids[] = {
      {"Cartesian", [] { return test::strip(7); }},
      {"telescoping", test::telescoping_example},
      {"mesh", test::jittered_mesh_equation},
  };
  for (const auto& [name, make] : grids) {
    Equation q = make();
    q.randomise(7);
    const bool cartesian = std::string(name) == "Cartesian";
    ASSERT_EQ(defcor_cartesian(q.g), cartesian);
    const Array2<double> c2f = q.c2f;
    for (int code = 0; code < n_advection_schemes; ++code) {
      SCOPED_TRACE(std::string(name) + " " +
                   std::string(advection_scheme_name[static_cast<size_t>(code)]));
      const NvdFn w = nvd_weighting(code);
      const FlowState f0 = flow_state(q);
      const DefcorEquation e = q.eq();

      FlowState f = f0;
      defcor_momentum(f, q.g, c2f, code);
      Array1<double> su = f0.su, sv = f0.sv;
      if (cartesian) {
        if (code == adv_hlpa) defcorhlpavec(e, f0.u, f0.v, su, sv);
        if (w != nullptr) defcorgammavec(e, w, f0.u, f0.v, su, sv);
      } else if (code == adv_hlpa) {
        defcorhlpagradvec(e, f0.u, f0.v, f0.dux, f0.duy, f0.dvx, f0.dvy, su, sv);
      } else if (w != nullptr) {
        defcorgammagradvec(e, w, f0.u, f0.v, f0.dux, f0.duy, f0.dvx, f0.dvy, su, sv);
      } else if (code != adv_none) {
        defcorparagradvec(e, f0.dux, f0.duy, f0.dvx, f0.dvy, su, sv);
      }
      EXPECT_EQ(f.su.vec(), su.vec());
      EXPECT_EQ(f.sv.vec(), sv.vec());
      // Only the sources change.
      EXPECT_EQ(f.u.vec(), f0.u.vec());
      EXPECT_EQ(f.dvy.vec(), f0.dvy.vec());

      for (const bool skew : {false, true}) {
        Array1<double> s = f0.su, expected = f0.su;
        defcor_transport(e, code, skew, f0.u, f0.dux, f0.duy, s);
        if (cartesian) {
          if (code == adv_hlpa) defcorhlpa(e, f0.u, expected);
          if (w != nullptr) defcorgamma(e, w, f0.u, expected);
        } else if (code == adv_hlpa) {
          defcorhlpagrad(e, f0.u, f0.dux, f0.duy, expected);
        } else if (w != nullptr) {
          defcorgammagrad(e, w, f0.u, f0.dux, f0.duy, expected);
        } else if (skew) {
          defcorparagrad(e, f0.dux, f0.duy, expected);
        }
        EXPECT_EQ(s.vec(), expected.vec()) << skew;
        const bool some = code == adv_hlpa || w != nullptr || (skew && !cartesian);
        EXPECT_EQ(s.vec() != f0.su.vec(), some) << skew;
      }
    }
  }
}

// A mesh of quadrilaterals only has neither joint nor regular cells: it takes the gradient
// forms, never the Cartesian ones with their face numbering.
TEST(DeferredCorrectionChoice, QuadrilateralMeshIsNotCartesian) {
  testing::MeshBuilder b;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) {
      b.element({b.node(i, j), b.node(i + 1, j), b.node(i + 1, j + 1), b.node(i, j + 1)});
    }
  }
  const Equation q = test::mesh_equation(b.text());
  EXPECT_EQ(q.g.ncells, 6);
  EXPECT_EQ(q.g.ncells_simple, 0);
  EXPECT_EQ(q.g.ncells_joint, 0);
  EXPECT_FALSE(defcor_cartesian(q.g));
}

}  // namespace
}  // namespace kav
