// Face fluxes of the pressure-correction step and of the initial velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "flow/flow_forcing.h"
#include "flow/flow_variants.h"
#include "flow/hydro.h"
#include "flow_fixture.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

// A closed basin of 10 m cells, every cell wet, depth 2 m at the faces.
class FaceFlux : public ::testing::Test {
 protected:
  FaceFlux() : grid(drawn_grid({"5555", "5555", "5555"})), c2f(test::cell2face_weights(grid.g)) {
    hydro_alloc(f, s, grid.g);
    for (int i = grid.g.ncells + 1; i <= grid.g.ncellsD; ++i) f.iwet(i) = 0;  // walls
    f.hk.fill(2.0);
  }
  void fill(Array1<double>& a, double v) {
    for (int i = 1; i <= grid.g.ncells; ++i) a(i) = v;
  }
  // Random fields on every cell, the dummy cells included.
  void randomise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r(-1.0, 1.0);
    for (Array1<double>* a : {&f.uhat, &f.vhat, &f.p, &f.dpx, &f.dpy, &f.u, &f.v, &f.h}) {
      for (double& x : *a) x = r(rng);
    }
    for (double& x : f.dap) x = 0.5 + 0.5 * r(rng);
    for (double& x : f.hk.vec()) x = 1.5 + r(rng);
  }

  DrawnGrid grid;
  Array2<double> c2f;
  HydroSettings s;
  FlowState f;
};

TEST_F(FaceFlux, UniformPseudoVelocityCarriesItsNormalComponent) {
  fill(f.uhat, 0.3);
  fill(f.dap, 0.7);
  fill(f.p, 4.0);
  flow_imp_flux_noskew(f, grid.g, c2f);
  const GridGeometry& g = grid.g;
  const int i = grid.id(2, 2);
  EXPECT_DOUBLE_EQ(f.flux(2, i), 10.0 * 2.0 * 0.3);   // east face: ds * hk * U
  EXPECT_DOUBLE_EQ(f.flux(4, i), -10.0 * 2.0 * 0.3);  // west face, normal -x
  EXPECT_EQ(f.flux(1, i), 0.0);
  EXPECT_EQ(f.flux(3, i), 0.0);
  const int e = g.cell2cell(2, i);
  EXPECT_EQ(f.flux(g.kface_nb(2, i), e), -f.flux(2, i));
  // The walls carry nothing.
  EXPECT_EQ(f.flux(4, grid.id(1, 2)), 0.0);
}

// With the cell velocities, a uniform velocity and a linear level whose gradient the cells hold:
// the pressure difference and the interpolated gradient cancel, and every interior face carries
// the normal component of the velocity alone, in both forms.
TEST_F(FaceFlux, CellVelocityFormsCancelALinearLevel) {
  const GridGeometry& g = grid.g;
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    for (int i = 1; i <= g.ncellsD; ++i) {
      f.u(i) = 0.3;
      f.v(i) = -0.2;
      f.p(i) = 9.81 * (0.01 * g.x(i) - 0.02 * g.y(i));
      f.dpx(i) = 9.81 * 0.01;
      f.dpy(i) = -9.81 * 0.02;
      f.dap(i) = 0.7;
    }
    for (Array1<double>* a : {&f.dux, &f.duy, &f.dvx, &f.dvy}) a->fill(0.0);
    f.flux.fill(99.0);
    if (form == 0)
      flow_imp_flux_noskew_rc(f, g, c2f);
    else
      flow_imp_flux_skew_rc(f, g, c2f);
    int faces = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        if (g.cell2cell(k, i) > g.ncells) continue;
        ++faces;
        EXPECT_NEAR(f.flux(k, i), g.ds(k, i) * 2.0 * (0.3 * g.fnx(k, i) - 0.2 * g.fny(k, i)), 1e-12)
            << i << " face " << k;
      }
    }
    EXPECT_GT(faces, 0);
  }
}

TEST_F(FaceFlux, PressureDifferenceDrivesFlowAgainstIt) {
  fill(f.dap, 0.5);
  const int i = grid.id(2, 2);
  const int e = grid.id(3, 2);
  f.p(e) = 3.0;
  flow_imp_flux_noskew(f, grid.g, c2f);
  // -ds * hk^2 * dap_f * dp / dn
  EXPECT_DOUBLE_EQ(f.flux(2, i), -10.0 * 4.0 * 0.5 * 3.0 / 10.0);
  EXPECT_DOUBLE_EQ(f.flux(4, e), 10.0 * 4.0 * 0.5 * 3.0 / 10.0);
}

TEST_F(FaceFlux, DrySideCarriesNothing) {
  fill(f.uhat, 1.0);
  fill(f.vhat, 1.0);
  fill(f.u, 1.0);
  fill(f.dap, 1.0);
  const int dry = grid.id(2, 2);
  f.iwet(dry) = 0;
  f.flux.fill(9.0);
  flow_imp_flux_noskew(f, grid.g, c2f);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.flux(k, dry), 0.0);
  f.flux.fill(9.0);
  flow_imp_flux_skew(f, grid.g, c2f, {});
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.flux(k, dry), 0.0);
  f.flux.fill(9.0);
  flow_convflux(f, grid.g, c2f);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.flux(k, dry), 0.0);
}

// Every face holds opposite values on its two sides, so the fluxes out of all cells of a closed
// basin sum to nothing: the volume is conserved whatever the fields.
TEST_F(FaceFlux, ClosedBasinConservesVolume) {
  randomise(3);
  const GridGeometry& g = grid.g;
  auto check = [&](const char* form) {
    SCOPED_TRACE(form);
    double total = 0.0;
    double scale = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        EXPECT_EQ(f.flux(g.kface_nb(k, i), nb), -f.flux(k, i));
        total += f.flux(k, i);
        scale += std::fabs(f.flux(k, i));
      }
    }
    EXPECT_GT(scale, 1.0);
    EXPECT_NEAR(total, 0.0, 1e-12 * scale);
  };
  flow_imp_flux_noskew(f, g, c2f);
  check("noskew");
  flow_imp_flux_skew(f, g, c2f, {});
  check("skew");
  flow_convflux(f, g, c2f);
  check("convflux");
}

// On simple Cartesian cells the skew form corrects nothing: x faces take only the x terms.
TEST_F(FaceFlux, SkewFormOnSimpleCellsEqualsThePlainForm) {
  randomise(5);
  flow_imp_flux_noskew(f, grid.g, c2f);
  const Array2<double> plain = f.flux;
  bool called = false;
  flow_imp_flux_skew(f, grid.g, c2f, [&](FlowState&) { called = true; });
  EXPECT_TRUE(called);
  for (size_t n = 0; n < plain.vec().size(); ++n)
    EXPECT_NEAR(f.flux.vec()[n], plain.vec()[n], 1e-14);
}

// A joint cell carries the side whose face centre lies off the line of centres; its own first.
TEST_F(FaceFlux, JointCellCarriesOneSideAlongTheFace) {
  GridGeometry g = grid.g;
  const int i = grid.id(2, 2);
  const int e = grid.id(3, 2);
  g.ncells_simple = 0;
  g.ncells_joint = g.ncells;
  g.idcelljoint.resize(g.ncells);
  for (int n = 1; n <= g.ncells; ++n) g.idcelljoint(n) = n;
  fill(f.uhat, 1.0);
  fill(f.dap, 0.5);
  f.duhaty(i) = 2.0;
  f.duhaty(e) = 4.0;
  f.ddapy(i) = 0.1;
  f.dpy(i) = 3.0;
  f.dpy(e) = 5.0;
  const int kb = g.kface_nb(2, i);

  // The neighbour's offset only: its side is carried.
  g.rpy(2, i) = 0.0;
  g.rpy(kb, e) = 0.25;
  flow_imp_flux_skew(f, g, c2f, {});
  double uf = 0.5 * (1.0 + 4.0 * 0.25) + 0.5 * 1.0;
  double dp = 5.0 * 0.25;
  EXPECT_DOUBLE_EQ(f.flux(2, i), 10.0 * 2.0 * (uf - 2.0 * 0.5 * dp / 10.0));

  // Both offsets: only the cell's own side is carried.
  g.rpy(2, i) = -0.5;
  flow_imp_flux_skew(f, g, c2f, {});
  uf = 0.5 * 1.0 + 0.5 * (1.0 + 2.0 * -0.5);
  const double dapf = 0.5 * 0.5 + 0.5 * (0.5 + 0.1 * -0.5);
  dp = 0.0 - 3.0 * -0.5;
  EXPECT_DOUBLE_EQ(f.flux(2, i), 10.0 * 2.0 * (uf - 2.0 * dapf * dp / 10.0));
  EXPECT_DOUBLE_EQ(f.flux(kb, e), -f.flux(2, i));
}

// On a mesh the face onto a dummy cell takes the cell's depth in the pressure term in the skew
// form and the face depth in the plain one.
TEST_F(FaceFlux, MeshBoundaryFaceUsesTheCellDepthInTheSkewForm) {
  GridGeometry g = grid.g;
  g.ncells_simple = 0;
  g.nfaces = g.ncells;
  const int i = grid.id(1, 2);
  const int d = g.cell2cell(4, i);  // west wall
  f.iwet(d) = 1;
  fill(f.dap, 0.5);
  fill(f.h, 3.0);
  f.p(d) = 2.0;
  flow_imp_flux_skew(f, g, c2f, {});
  EXPECT_DOUBLE_EQ(f.flux(4, i), -10.0 * 2.0 * 0.5 * 3.0 * 2.0 / 10.0);
  flow_imp_flux_noskew(f, g, c2f);
  EXPECT_DOUBLE_EQ(f.flux(4, i), -10.0 * 2.0 * 2.0 * 0.5 * 2.0 / 10.0);
}

TEST_F(FaceFlux, MeshInteriorFacesCarryBothSides) {
  GridGeometry g = grid.g;
  g.ncells_simple = 0;
  g.nfaces = g.ncells;
  randomise(11);
  for (Array1<double>* a : {&f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty, &f.dpx, &f.dpy})
    a->fill(0.0);
  flow_imp_flux_skew(f, g, c2f, {});
  const Array2<double> skew = f.flux;
  flow_imp_flux_noskew(f, g, c2f);
  // Without gradients nothing is carried: the two forms agree away from the boundary.
  const int i = grid.id(2, 2);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(skew(k, i), f.flux(k, i), 1e-14);
  // A gradient along the face shifts both sides by their own offsets.
  const int e = grid.id(3, 2);
  g.rpy(2, i) = 1.0;
  g.rpy(g.kface_nb(2, i), e) = -1.0;
  f.duhaty(i) = 0.2;
  f.duhaty(e) = 0.4;
  flow_imp_flux_skew(f, g, c2f, {});
  const double ui = f.uhat(i) + 0.2;
  const double ue = f.uhat(e) - 0.4;
  const double dapf = 0.5 * (f.dap(i) + f.dap(e));
  EXPECT_NEAR(f.flux(2, i),
              10.0 * f.hk(2, i) * (0.5 * (ui + ue) - f.hk(2, i) * dapf * (f.p(e) - f.p(i)) / 10.0),
              1e-13);
}

TEST_F(FaceFlux, InitialFluxesFromTheCellVelocities) {
  const GridGeometry& g = grid.g;
  flow_convflux(f, g, c2f);
  for (double x : f.flux.vec()) EXPECT_EQ(x, 0.0);

  const int i = grid.id(2, 2);
  const int n = grid.id(2, 3);
  f.v(i) = 1.0;
  f.v(n) = 3.0;
  flow_convflux(f, g, c2f);
  EXPECT_DOUBLE_EQ(f.flux(1, i), 10.0 * 2.0 * 2.0);
  EXPECT_DOUBLE_EQ(f.flux(3, n), -40.0);
  EXPECT_DOUBLE_EQ(f.flux(3, i), 10.0 * 2.0 * -0.5);

  // A flux that the forcing gives replaces the face's and its mirror's.
  FlowForcing fo;
  fo.face_flux = {{i, 3, 7.5}};
  flow_given_fluxes(f, g, fo);
  EXPECT_EQ(f.flux(3, i), 7.5);
  EXPECT_EQ(f.flux(g.kface_nb(3, i), g.cell2cell(3, i)), -7.5);
  EXPECT_DOUBLE_EQ(f.flux(1, i), 40.0);
}

TEST_F(FaceFlux, SameFluxesOnOneAndFourThreads) {
  const DrawnGrid big =
      drawn_grid({std::string(30, '5'), std::string(30, '5'), std::string(30, '5'),
                  std::string(30, '5'), std::string(30, '5'), std::string(30, '5')});
  const Array2<double> w = test::cell2face_weights(big.g);
  FlowState base;
  hydro_alloc(base, s, big.g);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> r(-1.0, 1.0);
  for (Array1<double>* a : {&base.uhat, &base.vhat, &base.p, &base.dap, &base.u, &base.v}) {
    for (double& x : *a) x = r(rng);
  }
  for (int& x : base.iwet) x = r(rng) > -0.8 ? 1 : 0;
  base.hk.fill(1.0);
  for (int form = 0; form < 3; ++form) {
    FlowState one = base;
    FlowState four = base;
    auto run = [&](FlowState& st) {
      if (form == 0) flow_imp_flux_noskew(st, big.g, w);
      if (form == 1) flow_imp_flux_skew(st, big.g, w, {});
      if (form == 2) flow_convflux(st, big.g, w);
    };
    testing::on_threads(1, [&] { run(one); });
    testing::on_threads(4, [&] { run(four); });
    EXPECT_EQ(one.flux, four.flux) << form;
  }
}

}  // namespace
}  // namespace kav
