// Weighted least-squares gradients and the velocity curvature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operators/derivatives.h"
#include "operators/interp.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;

GridGeometry read_mesh(const std::string& text) {
  testing::TempDir dir;
  GridSettings s;
  s.grid_file = dir.write("mesh.2dm", text);
  CapturedDiag q;
  GridGeometry g;
  grid_read_2dm(s, g, MeshDumps{}, q.d);
  grid_geometry_unstructured(g, MeshDumps{}, q.d);
  return g;
}

// A grid with its face weights, wet flags and both least-squares structures.
struct Wls {
  GridGeometry g;
  Array2<double> c2f;
  Array1<int> iwet;
  DerSettings s;
  DerCoef a, b;
  CapturedDiag q;

  Wls(GridGeometry grid, int power) : g(std::move(grid)) {
    c2f = interp_coef_cell2face(g);
    iwet.resize(g.ncellsD, 1);
    s.method = der_cbwlsfs;
    s.idw_power = power;
  }
  void init() { der_init(s, g, c2f, iwet, true, a, b, q.d); }
  Array1<double> field(double c, double gx, double gy) const {
    Array1<double> phi(g.ncellsD);
    for (int i = 1; i <= g.ncellsD; ++i) phi(i) = c + gx * g.x(i) + gy * g.y(i);
    return phi;
  }
};

TEST(DerWls, LinearFieldsAreExactOnAJitteredMesh) {
  // Spacings of 1 m and 1 km: with the power 2 the normal matrix of the coarse mesh is of order
  // 1e-12, which a threshold on its size rather than on its shape would refuse. Stored stencils
  // drop weights below 1e-8 1/m, which at kilometre spacing leaves errors of order 1e-5; field
  // values of order 1e7 (the mesh lies far from the origin) leave 1e-8 at metre spacing.
  for (const double h : {1.0, 1000.0}) {
    const double tol = h == 1.0 ? 1e-7 : 1e-4;
    for (const int p : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << "h " << h << " p " << p);
      Wls m(read_mesh(testing::jittered_mesh(8, 6, false, 5e5, 4e6, h)), p);
      m.init();
      EXPECT_EQ(m.q.out.str().find("WARNING"), std::string::npos) << m.q.out.str();
      const Array1<double> phi = m.field(3.0, 2.0, -5.0);
      for (const DerCoef* c : {&m.a, &m.b}) {
        for (int i = 1; i <= m.g.ncells; ++i) {
          EXPECT_NEAR(der_gradx_cell(*c, i, phi), 2.0, tol) << i;
          EXPECT_NEAR(der_grady_cell(*c, i, phi), -5.0, tol) << i;
        }
      }
    }
  }
}

TEST(DerWls, UniformCartesianInteriorCellUsesItsTwoNeighboursPerAxis) {
  for (const int p : {0, 1, 2}) {
    Wls m(testing::uniform_grid(5, 4, 10.0), p);
    m.init();
    const int i = m.g.idfull2active(2 * 5 + 3);  // column 3, row 3
    ASSERT_EQ(m.a.nsx(i), 2);
    ASSERT_EQ(m.a.nsy(i), 2);
    for (int k = 1; k <= 2; ++k) {
      const int nb = m.a.isx(k, i);
      EXPECT_NEAR(m.a.wx(k, i), (m.g.x(nb) > m.g.x(i) ? 1.0 : -1.0) / 20.0, 1e-14);
      const int nby = m.a.isy(k, i);
      EXPECT_NEAR(m.a.wy(k, i), (m.g.y(nby) > m.g.y(i) ? 1.0 : -1.0) / 20.0, 1e-14);
    }
  }
}

TEST(DerWls, IllConditionedCellsFallBackToGreenGauss) {
  // One wet row in a dry grid: in the wet-aware structure each wet cell sees its east and west
  // neighbours only, all on one line.
  Wls m(testing::uniform_grid(5, 3, 10.0), 1);
  m.iwet.fill(0);
  for (int col = 1; col <= 5; ++col) m.iwet(m.g.idfull2active(5 + col)) = 1;
  m.init();
  const int i = m.g.idfull2active(5 + 3);
  const std::string out = m.q.out.str();
  EXPECT_NE(out.find("WARNING: Problem in Cell-based weighted least-squares method\n"
                     "  Ill conditioned matrix\n  Cell: " +
                     std::to_string(m.g.idmap(i)) + "\n  Calculating using CBGG\n"),
            std::string::npos)
      << out;

  DerCoef gg = m.b;
  der_coef_cbgg(gg, m.g, m.c2f, m.iwet, std::span<const int>(&i, 1), m.q.d);
  ASSERT_EQ(m.b.nsx(i), gg.nsx(i));
  for (int k = 1; k <= gg.nsx(i); ++k) {
    EXPECT_EQ(m.b.isx(k, i), gg.isx(k, i));
    EXPECT_DOUBLE_EQ(m.b.wx(k, i), gg.wx(k, i));
  }
  // A dry cell has empty stencils and no warning of its own; the structure that ignores the
  // wet state fits every cell.
  const int dry = m.g.idfull2active(3);
  EXPECT_EQ(m.b.nsx(dry), 0);
  EXPECT_EQ(m.b.nsy(dry), 0);
  EXPECT_EQ(out.find("  Cell: " + std::to_string(m.g.idmap(dry)) + "\n"), std::string::npos);
  EXPECT_EQ(m.a.nsx(i), 2);
  EXPECT_EQ(m.a.nsy(i), 2);
}

TEST(DerWls, MeshCellsAreNamedByNumberWhenTheFitFails) {
  // A strip of quadrilaterals whose dummy cells are dry: only east and west remain.
  testing::MeshBuilder mb;
  for (int i = 0; i < 4; ++i) {
    mb.element({mb.node(i, 0), mb.node(i + 1, 0), mb.node(i + 1, 1), mb.node(i, 1)});
  }
  Wls m(read_mesh(mb.text()), 1);
  for (int i = m.g.ncells + 1; i <= m.g.ncellsD; ++i) m.iwet(i) = 0;
  m.init();
  EXPECT_NE(m.q.out.str().find("  Ill conditioned matrix\n  Cell: 2\n"), std::string::npos)
      << m.q.out.str();
}

TEST(DerCurvature, PlainStencilSumsAtActiveCells) {
  Wls m(read_mesh(testing::jittered_mesh(6, 5)), 1);
  m.init();
  const Array1<double> gx = m.field(1.0, 0.5, 2.0), gy = m.field(-2.0, 3.0, -1.5);
  Array1<double> gxx(m.g.ncellsD, 99.0), gyy(m.g.ncellsD, 99.0);
  curvxy(m.g, m.b, gx, gy, gxx, gyy);
  for (int i = 1; i <= m.g.ncells; ++i) {
    EXPECT_DOUBLE_EQ(gxx(i), der_gradx_cell(m.b, i, gx));
    EXPECT_DOUBLE_EQ(gyy(i), der_grady_cell(m.b, i, gy));
    EXPECT_NEAR(gxx(i), 0.5, 1e-9);
    EXPECT_NEAR(gyy(i), -1.5, 1e-9);
  }
  for (int i = m.g.ncells + 1; i <= m.g.ncellsD; ++i) {
    EXPECT_EQ(gxx(i), 99.0);
    EXPECT_EQ(gyy(i), 99.0);
  }
  // A dry cell's empty stencils give zero.
  m.iwet(1) = 0;
  m.init();
  curvxy(m.g, m.b, gx, gy, gxx, gyy);
  EXPECT_EQ(gxx(1), 0.0);
  EXPECT_EQ(gyy(1), 0.0);
}

}  // namespace
}  // namespace kav
