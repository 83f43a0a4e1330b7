// Cell-to-face interpolation: the weights, the modes, and the skewness correction.
#include "operators/interp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "operators_fixture.h"
#include "support/grids.h"

namespace kav {
namespace {

// Every face between two active cells is described from both sides with weights that add up to
// one, each leaning towards the nearer centre.
void expect_complementary(const GridGeometry& g, const Array2<double>& c) {
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      if (n > g.ncells) continue;
      EXPECT_NEAR(c(k, i) + c(g.kface_nb(k, i), n), 1.0, 1e-15) << i << " " << k;
    }
  }
}

TEST(FaceWeights, UniformGridHalves) {
  const GridGeometry g = testing::uniform_grid(4, 3, 10.0);
  const Array2<double> c = interp_coef_cell2face(g);
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(c(k, i), 0.5);
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(c(k, i), 0.0);
}

// The small cell's value counts 2/3 on a face between a 20 m and a 10 m cell.
TEST(FaceWeights, TelescopingFaceThirds) {
  const GridGeometry g = testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6);
  const Array2<double> c = interp_coef_cell2face(g);
  int unequal = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      if (g.dx(n) == g.dx(i)) {
        EXPECT_DOUBLE_EQ(c(k, i), 0.5);
      } else {
        ++unequal;
        EXPECT_DOUBLE_EQ(c(k, i), g.dx(i) > g.dx(n) ? 2.0 / 3.0 : 1.0 / 3.0);
      }
    }
  }
  EXPECT_EQ(unequal, 2 * 16);
  expect_complementary(g, c);
}

// Seen as a mesh (centre-to-face distances), a Cartesian grid has its Cartesian weights.
TEST(FaceWeights, MeshWeightsFromCentreToFaceDistances) {
  GridGeometry g = testing::cartesian_grid({3, 7, 5, 11}, {4, 9, 2});
  const Array2<double> cart = interp_coef_cell2face(g);
  g.nfaces = g.ncells;
  g.ncells_simple = 0;
  g.idcellsimple.clear();
  const Array2<double> mesh = interp_coef_cell2face(g);
  expect_complementary(g, mesh);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= 4; ++k) {
      if (g.cell2cell(k, i) <= g.ncells) {
        EXPECT_NEAR(mesh(k, i), cart(k, i), 1e-15);
      }
    }
  }
}

TEST(FaceValues, LinearFieldIsExactAtFaceCentres) {
  const GridGeometry g = testing::cartesian_grid({3, 7, 5, 11, 2}, {4, 9, 2, 8});
  const Array2<double> c = interp_coef_cell2face(g);
  auto f = [](double x, double y) { return 1.5 - 0.2 * x + 0.45 * y; };
  Array2<double> valk(g.nmaxfaces, g.ncellsD, 0.0);
  interp_scal_cell2face(g, c, Array1<int>(g.ncellsD, 1), true, test::field(g, f), face_linear,
                        valk);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= 4; ++k) {
      EXPECT_NEAR(valk(k, i), f(g.x(i) + g.rx(k, i), g.y(i) + g.ry(k, i)), 1e-13) << i << k;
    }
  }
}

// One face between cell i (value 1) and its east neighbour n (value 3), in every mode and wet
// state; with gradients 0.3 at i and 0 at n the sides reconstruct 2.5 and 3 at the face.
TEST(FaceValues, ModesByWetState) {
  const GridGeometry g = testing::uniform_grid(4, 3, 10.0);
  const Array2<double> c = interp_coef_cell2face(g);
  const int i = 6, n = 7, k = 2, kn = 4;
  ASSERT_EQ(g.cell2cell(k, i), n);
  Array1<double> val(g.ncellsD, 0.0), gx(g.ncellsD, 0.0), gy(g.ncellsD, 0.0);
  val(i) = 1.0;
  val(n) = 3.0;
  gx(i) = 0.3;
  struct Case {
    int mode;
    double both, only_i, only_n, neither;
  };
  const Case cases[] = {{face_linear, 2, 2, 2, 2},
                        {face_wet_side, 2, 1, 3, 2},
                        {face_dry_dummy_own, 2, 2, 2, 2},
                        {face_wet_only, 2, 0, 0, 0},
                        {face_reconstructed, 2.75, 2.5, 3, 2}};
  for (const Case& cs : cases) {
    const double want[4] = {cs.both, cs.only_i, cs.only_n, cs.neither};
    for (int state = 0; state < 4; ++state) {
      Array1<int> iwet(g.ncellsD, 1);
      iwet(i) = state == 0 || state == 1;
      iwet(n) = state == 0 || state == 2;
      Array2<double> valk(g.nmaxfaces, g.ncellsD, -7.0);
      interp_scal_cell2face(g, c, iwet, true, val, cs.mode, valk, gx, gy);
      EXPECT_DOUBLE_EQ(valk(k, i), want[state]) << cs.mode << " " << state;
      EXPECT_EQ(valk(kn, n), valk(k, i));
    }
  }
  // Reconstructed values between two wet cells stay between them.
  gx(i) = 1.0;
  Array2<double> valk(g.nmaxfaces, g.ncellsD, 0.0);
  interp_scal_cell2face(g, c, Array1<int>(g.ncellsD, 1), true, val, face_reconstructed, valk, gx,
                        gy);
  EXPECT_EQ(valk(k, i), 3.0);
}

TEST(FaceValues, DryDummyCellTakesTheActiveCellsValue) {
  const GridGeometry g = testing::uniform_grid(4, 3, 10.0);
  const Array2<double> c = interp_coef_cell2face(g);
  const int i = 1, dummy = g.cell2cell(3, 1);
  ASSERT_GT(dummy, g.ncells);
  Array1<double> val(g.ncellsD, 0.0);
  val(i) = 4.0;
  val(dummy) = 8.0;
  Array1<int> iwet(g.ncellsD, 1);
  Array2<double> valk(g.nmaxfaces, g.ncellsD, 0.0);
  interp_scal_cell2face(g, c, iwet, false, val, face_dry_dummy_own, valk);
  EXPECT_EQ(valk(3, i), 6.0);
  iwet(dummy) = 0;
  interp_scal_cell2face(g, c, iwet, false, val, face_dry_dummy_own, valk);
  EXPECT_EQ(valk(3, i), 4.0);
}

TEST(FaceValues, UnknownModeWritesNothing) {
  const GridGeometry g = testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6);
  const Array2<double> c = interp_coef_cell2face(g);
  Array2<double> valk(g.nmaxfaces, g.ncellsD, 7.0);
  const Array1<double> val = test::field(g, [](double x, double) { return x; });
  interp_scal_cell2face(g, c, Array1<int>(g.ncellsD, 1), true, val, 4, valk);
  EXPECT_EQ(valk, Array2<double>(g.nmaxfaces, g.ncellsD, 7.0));
}

// The correction acts on joint faces only when it is on and the gradients are given, and the
// corrected values stay within the range of the face's two cells whatever the gradients.
TEST(FaceValues, SkewnessCorrectionOnJointFaces) {
  const GridGeometry g = testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6);
  const Array2<double> c = interp_coef_cell2face(g);
  const Array1<double> val = test::field(g, [](double x, double y) { return 2.0 + x - y; });
  const Array1<double> gx(g.ncellsD, 0.01), gy(g.ncellsD, -0.01);
  const Array1<int> iwet(g.ncellsD, 1);
  Array2<double> on(g.nmaxfaces, g.ncellsD, 0.0), off = on, plain = on;
  interp_scal_cell2face(g, c, iwet, true, val, face_linear, on, gx, gy);
  interp_scal_cell2face(g, c, iwet, false, val, face_linear, off, gx, gy);
  interp_scal_cell2face(g, c, iwet, true, val, face_linear, plain);
  EXPECT_EQ(off, plain);
  int corrected = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const bool moved = std::fabs(off(k, i) - on(k, i)) > 1e-9;
      corrected += moved ? 1 : 0;
      const bool joint =
          std::find(g.idcelljoint.begin(), g.idcelljoint.end(), i) != g.idcelljoint.end();
      if (!joint) {
        EXPECT_FALSE(moved) << i << " " << k;
      }
    }
  }
  EXPECT_GT(corrected, 0);

  // Any gradient: the corrected joint faces stay within their two cells' values.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> r(-2.0, 2.0);
  Array1<double> rx(g.ncellsD), ry(g.ncellsD);
  for (int i = 1; i <= g.ncellsD; ++i) {
    rx(i) = r(rng);
    ry(i) = r(rng);
  }
  interp_scal_cell2face(g, c, iwet, true, val, face_linear, on, rx, ry);
  for (int j = 1; j <= g.ncells_joint; ++j) {
    const int i = g.idcelljoint(j);
    for (int m = 1; m <= g.nface_sel(i); ++m) {
      const int k = g.kface_sel(m, i), n = g.cell2cell(k, i);
      EXPECT_GE(on(k, i), std::min(val(i), val(n)));
      EXPECT_LE(on(k, i), std::max(val(i), val(n)));
    }
  }
}

// With the field's own gradient, a field linear along one axis has at every face the value at
// the face's centre: on a half face between a fine and a coarse cell the centre is the fine
// cell's along the face, a quarter of the coarse cell off the coarse centre.
TEST(FaceValues, JointFacesCarryEachSideToTheFaceCentre) {
  const GridGeometry g = testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6);
  const Array2<double> c = interp_coef_cell2face(g);
  const Array1<int> iwet(g.ncellsD, 1);
  const struct {
    const char* name;
    double ax, ay;  // the field 1 + ax x + ay y
  } fields[] = {{"along x", 0.3, 0.0}, {"along y", 0.0, -0.7}};
  for (const auto& fl : fields) {
    const Array1<double> val =
        test::field(g, [&](double x, double y) { return 1.0 + fl.ax * x + fl.ay * y; });
    const Array1<double> gx(g.ncellsD, fl.ax), gy(g.ncellsD, fl.ay);
    Array2<double> valk(g.nmaxfaces, g.ncellsD, 0.0);
    interp_scal_cell2face(g, c, iwet, true, val, face_linear, valk, gx, gy);
    int half = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int n = g.cell2cell(k, i);
        if (n > g.ncells) continue;
        // The face's centre: half the cell across it; along it, the narrower cell's centre.
        const bool across_x = std::fabs(g.fnx(k, i)) > 0.5;
        const int narrow = (across_x ? g.dy(n) < g.dy(i) : g.dx(n) < g.dx(i)) ? n : i;
        const double xf = across_x ? g.x(i) + 0.5 * g.fnx(k, i) * g.dx(i) : g.x(narrow);
        const double yf = across_x ? g.y(narrow) : g.y(i) + 0.5 * g.fny(k, i) * g.dy(i);
        half += g.dx(n) != g.dx(i) ? 1 : 0;
        EXPECT_NEAR(valk(k, i), 1.0 + fl.ax * xf + fl.ay * yf, 1e-12)
            << fl.name << " cell " << i << " face " << k;
      }
    }
    EXPECT_EQ(half, 2 * 16) << fl.name;
  }
}

}  // namespace
}  // namespace kav
