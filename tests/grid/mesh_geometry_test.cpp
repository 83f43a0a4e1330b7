// Mesh geometry, the geometry dump, and the values carried between cells and nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "mesh_fixture.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

TEST_F(MeshTest, AnalyticCells) {
  struct Case {
    const char* mesh;
    double area, xc, yc;
    int face;                     // a face to check
    double ds, fnx, fny, rx, ry;  // its length, normal and centre-to-midpoint vector
  };
  const Case cases[] = {
      {"E4Q 1 1 2 3 4\nND 1 0 0 1\nND 2 1 0 1\nND 3 1 1 1\nND 4 0 1 1\n", 1.0, 0.5, 0.5, 1, 1.0,
       0.0, -1.0, 0.0, -0.5},
      {"E4Q 1 1 4 3 2\nND 1 0 0 1\nND 2 1 0 1\nND 3 1 1 1\nND 4 0 1 1\n", 1.0, 0.5, 0.5, 4, 1.0,
       0.0, -1.0, 0.0, -0.5},
      {"E3T 1 1 2 3\nND 1 0 0 1\nND 2 4 0 1\nND 3 0 3 1\n", 6.0, 4.0 / 3.0, 1.0, 2, 5.0, 0.6, 0.8,
       2.0 - 4.0 / 3.0, 0.5},
      {"E3T 1 1 3 2\nND 1 0 0 1\nND 2 4 0 1\nND 3 0 3 1\n", 6.0, 4.0 / 3.0, 1.0, 2, 5.0, 0.6, 0.8,
       2.0 - 4.0 / 3.0, 0.5},
  };
  for (const Case& c : cases) {
    GridGeometry h;
    g = h;
    read(c.mesh);
    SCOPED_TRACE(c.mesh);
    EXPECT_NEAR(g.areap(1), c.area, 1e-12);
    EXPECT_NEAR(g.x(1), c.xc, 1e-12);
    EXPECT_NEAR(g.y(1), c.yc, 1e-12);
    const int k = c.face;
    EXPECT_NEAR(g.ds(k, 1), c.ds, 1e-12);
    EXPECT_NEAR(g.fnx(k, 1), c.fnx, 1e-12);
    EXPECT_NEAR(g.fny(k, 1), c.fny, 1e-12);
    EXPECT_NEAR(g.rx(k, 1), c.rx, 1e-12);
    EXPECT_NEAR(g.ry(k, 1), c.ry, 1e-12);
    EXPECT_EQ(g.nfaces, g.ncells);
    // Every face is open: its dummy cell is the cell mirrored across it, seen from outside.
    for (int f = 1; f <= g.ncface(1); ++f) {
      const int o = g.cell2cell(f, 1);
      ASSERT_GT(o, g.ncells);
      EXPECT_NEAR(g.x(o), g.x(1) + 2.0 * g.rnx(f, 1), 1e-12);
      EXPECT_NEAR(g.y(o), g.y(1) + 2.0 * g.rny(f, 1), 1e-12);
      EXPECT_DOUBLE_EQ(g.fnx(1, o), -g.fnx(f, 1));
      EXPECT_DOUBLE_EQ(g.fny(1, o), -g.fny(f, 1));
      EXPECT_DOUBLE_EQ(g.dn(1, o), g.dn(f, 1));
      EXPECT_NEAR(g.dcell(1, o), g.dcell(f, 1), 1e-12);
      EXPECT_DOUBLE_EQ(g.areap(o), g.areap(1));
      // The mirrored centre's vector still ends at the face midpoint.
      EXPECT_NEAR(g.x(o) + g.rx(1, o), g.x(1) + g.rx(f, 1), 1e-12);
    }
  }
}

TEST_F(MeshTest, TwoTrianglesAreasOwnershipAndStencil) {
  read(kTwoTriangles);
  EXPECT_DOUBLE_EQ(g.areap(1), 2.0);
  EXPECT_DOUBLE_EQ(g.areap(2), 2.0);
  EXPECT_DOUBLE_EQ(g.grid_aux_a, 2.0);
  EXPECT_DOUBLE_EQ(g.grid_aux_b, 2.0);
  EXPECT_DOUBLE_EQ(g.grid_aux_c, 2.0);
  EXPECT_DOUBLE_EQ(g.zb(1), -2.0);  // mean of the depths 1, 2, 3 turned positive up
  EXPECT_DOUBLE_EQ(g.zb(2), -8.0 / 3.0);
  EXPECT_DOUBLE_EQ(g.zb(6), g.zb(2));
  // The diagonal belongs to cell 1.
  EXPECT_EQ(g.nface_sel(1), 3);
  EXPECT_EQ(g.nface_sel(2), 2);
  EXPECT_EQ(g.kface_sel(1, 2), 2);
  EXPECT_EQ(g.kface_sel(2, 2), 3);
  // Cells that share a node but no face.
  EXPECT_EQ(g.nstencil(1), 2);
  EXPECT_EQ(g.istencil(1, 1), 6);
  EXPECT_EQ(g.istencil(2, 1), 5);
  EXPECT_EQ(g.nstencil(2), 2);
  EXPECT_EQ(g.istencil(1, 2), 3);
  EXPECT_EQ(g.istencil(2, 2), 4);
  EXPECT_EQ(g.nstencil(3), 2);  // a dummy cell looks at its first node only
  EXPECT_EQ(g.istencil(1, 3), 2);
  EXPECT_EQ(g.istencil(2, 3), 6);
}

TEST_F(MeshTest, GeometryDumpReadsBackAsTheGeometry) {
  dumps.geo_cells = true;
  read(kTwoTriangles);
  std::ifstream in(dir() + "case_geo.txt");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  int n = 0, nmax = 0;
  std::istringstream(line) >> n >> nmax;
  EXPECT_EQ(n, 6);
  EXPECT_EQ(nmax, 3);
  for (int i = 1; i <= g.ncellsD; ++i) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "     i,       x,          y,        areap,   ncface");
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line.size(), 46u) << line;
    int id = 0, nf = 0;
    double x = 0, y = 0, a = 0;
    std::istringstream(line) >> id >> x >> y >> a >> nf;
    EXPECT_EQ(id, i);
    EXPECT_NEAR(x, g.x(i), 1e-4 * std::fabs(g.x(i)) + 1e-12);
    EXPECT_NEAR(y, g.y(i), 1e-4 * std::fabs(g.y(i)) + 1e-12);
    EXPECT_NEAR(a, g.areap(i), 1e-4 * g.areap(i));
    EXPECT_EQ(nf, g.ncface(i));
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line,
              "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
              "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,"
              "       dn");
    for (int k = 1; k <= g.ncface(i); ++k) {
      ASSERT_TRUE(std::getline(in, line));
      ASSERT_EQ(line.size(), 172u) << line;
      std::istringstream ls(line);
      int kk = 0, nb = 0;
      ls >> kk >> nb;
      EXPECT_EQ(kk, k);
      EXPECT_EQ(nb, g.cell2cell(k, i));
      for (const Array2<double>* arr : {&g.fnx, &g.fny, &g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx,
                                        &g.rny, &g.rpx, &g.rpy, &g.dsxy, &g.dn}) {
        double v = 0;
        ls >> v;
        EXPECT_NEAR(v, (*arr)(k, i), 1e-4 * std::fabs((*arr)(k, i)) + 1e-5) << line;
      }
    }
  }
  EXPECT_FALSE(std::getline(in, line));
  // Cell 1 in the file: centre (4/3, 2/3); its first face, the south side, towards dummy 3.
  const std::string text = testing::read_file(dir() + "case_geo.txt");
  EXPECT_NE(text.find("     1  1.3333E+00  6.6667E-01  2.0000E+00   3\n"), std::string::npos);
  EXPECT_NE(text.find("         1       3     0.00000  -1.00000  2.0000E+00  0.0000E+00"
                      " -2.0000E+00 -3.3333E-01 -6.6667E-01  0.0000E+00 -6.6667E-01"
                      " -3.3333E-01  0.0000E+00  1.5000E+00  1.3333E+00\n"),
            std::string::npos);
}

TEST_F(MeshTest, FacesAgreeFromBothSidesAndAreasTileTheDomain) {
  read(jittered_mesh(8, 6));
  double total = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    total += g.areap(i);
    double sx = 0.0, sy = 0.0, perimeter = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      sx += g.dsx(k, i);
      sy += g.dsy(k, i);
      perimeter += g.ds(k, i);
      const int nb = g.cell2cell(k, i), kb = g.kface_nb(k, i);
      EXPECT_NEAR(g.dn(k, i), g.dn(kb, nb), 1e-12);
      EXPECT_NEAR(g.dsxy(k, i), g.dsxy(kb, nb), 1e-12);
      EXPECT_NEAR(g.ds(k, i), g.ds(kb, nb), 1e-12);
      EXPECT_NEAR(g.fnx(k, i), -g.fnx(kb, nb), 1e-12);
      EXPECT_NEAR(g.fny(k, i), -g.fny(kb, nb), 1e-12);
      EXPECT_NEAR(g.dcell(k, i), g.dcell(kb, nb), 1e-12);
      EXPECT_GT(g.dn(k, i), 0.0);
    }
    // A closed polygon: its face vectors add up to nothing.
    EXPECT_NEAR(sx, 0.0, 1e-12 * perimeter);
    EXPECT_NEAR(sy, 0.0, 1e-12 * perimeter);
  }
  EXPECT_NEAR(total, 48.0, 1e-10);
  // Every face is visited once through the owned faces.
  int owned = 0, faces = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    owned += g.nface_sel(i);
    for (int k = 1; k <= g.ncface(i); ++k) faces += g.cell2cell(k, i) > g.ncells ? 2 : 1;
  }
  EXPECT_EQ(2 * owned, faces);
}

TEST_F(MeshTest, AreasAndCentresIgnoreNodeOrderAndLargeCoordinates) {
  read(jittered_mesh(5, 4));
  const GridGeometry base = g;
  for (const bool reverse : {false, true}) {
    GridGeometry h;
    g = h;
    read(jittered_mesh(5, 4, reverse, 5e5, 4e6));
    for (int i = 1; i <= g.ncells; ++i) {
      EXPECT_NEAR(g.areap(i), base.areap(i), 1e-8 * base.areap(i));
      EXPECT_NEAR(g.x(i) - 5e5, base.x(i), 1e-8);
      EXPECT_NEAR(g.y(i) - 4e6, base.y(i), 1e-8);
    }
  }
}

TEST_F(MeshTest, DegenerateCellsAreFatalNamingTheCell) {
  const std::string nodes = "ND 1 0 0 1\nND 2 1 0 1\nND 3 0 1 1\nND 4 2 0 1\n";
  EXPECT_NE(fatal([&] {
              read("E3T 1 1 2 3\nE3T 2 2 2 3\n" + nodes);
            }).find("Problem in calculating cell face length at:\n  Cell: 2"),
            std::string::npos);
  g = GridGeometry{};
  EXPECT_NE(fatal([&] {
              read("E3T 1 1 2 3\nE3T 2 1 2 4\n" + nodes);
            }).find("Problem in calculating cell area at:\n  Cell: 2"),
            std::string::npos);
  // A dart whose centroid is its inner corner: two of its face lines pass through the centre,
  // so the centre and its mirror image across such a face coincide.
  g = GridGeometry{};
  const std::string dart = "E4Q 1 1 2 3 4\nND 1 0 0 1\nND 2 2 1 1\nND 3 0 2 1\nND 4 1 1 1\n";
  EXPECT_NE(fatal([&] { read(dart); })
                .find("Problem in calculating distance between cell centres at:\n  Cell: 1\n"
                      "  Face: 3"),
            std::string::npos);
}

TEST_F(MeshTest, ExtendedStencilStopsAtTwelveWithAWarning) {
  // A unit square whose neighbours across its sides are cut into three triangles each and whose
  // corner neighbours into two, so that seven cells meet at each of its corners.
  MeshBuilder b;
  const int q = b.element({b.node(0, 0), b.node(1, 0), b.node(1, 1), b.node(0, 1)});
  // Sides: inner edge (p, q), outer edge (r, s) with r beyond p, e its midpoint.
  const double sides[4][8] = {{1, 0, 1, 1, 2, 0, 2, 1},
                              {1, 1, 0, 1, 1, 2, 0, 2},
                              {0, 1, 0, 0, -1, 1, -1, 0},
                              {0, 0, 1, 0, 0, -1, 1, -1}};
  for (const auto& c : sides) {
    const int p = b.node(c[0], c[1]), qq = b.node(c[2], c[3]);
    const int r = b.node(c[4], c[5]), s = b.node(c[6], c[7]);
    const int e = b.node((c[4] + c[6]) / 2, (c[5] + c[7]) / 2);
    b.element({p, r, e});
    b.element({p, e, qq});
    b.element({qq, e, s});
  }
  // Corners: the diagonal runs through the square's corner.
  const double corners[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  for (const auto& c : corners) {
    const double ox = c[0] == 1 ? 2 : -1, oy = c[1] == 1 ? 2 : -1;
    const int k = b.node(c[0], c[1]), o = b.node(ox, oy);
    b.element({k, b.node(ox, c[1]), o});
    b.element({k, o, b.node(c[0], oy)});
  }
  read(b.text());
  EXPECT_EQ(g.nstencil(q), 12);
  EXPECT_NE(out.str().find("WARNING: Reached limit for extended stencil"), std::string::npos);
  for (int i = 1; i <= g.ncellsD; ++i) EXPECT_LE(g.nstencil(i), 12);
}

TEST_F(MeshTest, NodeWeightsFollowInverseAreas) {
  // Cells of areas 1 and 3 side by side.
  read(
      "E4Q 1 1 2 3 4\nE4Q 2 2 5 6 3\nND 1 0 0 1\nND 2 1 0 1\nND 3 1 1 1\nND 4 0 1 1\n"
      "ND 5 4 0 1\nND 6 4 1 1\nND 7 9 9 1\n");
  grid_node_weights(g);
  ASSERT_EQ(g.nncell(2), 4);  // cells 1 and 2 and two dummy cells
  for (int k = 1; k <= g.nncell(2); ++k) {
    const int c = g.node2cell(k, 2);
    EXPECT_DOUBLE_EQ(g.interp_out_coef(k, 2), c == 1 ? 0.75 : c == 2 ? 0.25 : 0.0) << c;
  }
  // Node 7 belongs to no cell: it keeps zero weights and has no value to show.
  EXPECT_EQ(g.nncell(7), 0);
  Array1<double> phi(g.ncellsD, 0.0), node(g.nnodes, 0.0);
  Array1<int> iwet(g.ncellsD, 1);
  phi(1) = 10.0;
  phi(2) = 30.0;
  interp_out_scal(g, phi, node, 1, iwet);
  EXPECT_DOUBLE_EQ(node(2), 15.0);
  EXPECT_DOUBLE_EQ(node(1), 10.0);
  EXPECT_DOUBLE_EQ(node(7), 0.0);
  iwet(1) = 0;
  interp_out_scal(g, phi, node, 0, iwet);
  EXPECT_DOUBLE_EQ(node(2), 30.0);  // the dry cell drops out, the rest renormalised
  EXPECT_DOUBLE_EQ(node(1), -999.0);
  EXPECT_DOUBLE_EQ(node(7), -999.0);
  iwet(2) = 0;
  interp_out_scal(g, phi, node, 0, iwet);
  EXPECT_DOUBLE_EQ(node(2), -999.0);
  interp_out_scal(g, phi, node, 1, iwet);  // wetness does not matter with mode 1
  EXPECT_DOUBLE_EQ(node(2), 15.0);

  Array1<double> v(g.ncellsD, 0.0);
  v(1) = -1.0;
  v(2) = 3.0;
  Array2<double> vec(2, g.nnodes, 0.0);
  iwet.fill(1);
  interp_out_vec(g, phi, v, vec, 0, iwet);
  EXPECT_DOUBLE_EQ(vec(1, 2), 15.0);
  EXPECT_DOUBLE_EQ(vec(2, 2), 0.0);
  EXPECT_DOUBLE_EQ(vec(1, 7), -999.0);
  EXPECT_DOUBLE_EQ(vec(2, 7), -999.0);
}

TEST_F(MeshTest, NodeWeightsOfEveryNodeSumToOne) {
  read(jittered_mesh(8, 6));
  grid_node_weights(g);
  for (int n = 1; n <= g.nnodes; ++n) {
    double sum = 0.0;
    for (int k = 1; k <= g.nncell(n); ++k) {
      sum += g.interp_out_coef(k, n);
      if (g.node2cell(k, n) > g.ncells) {
        EXPECT_EQ(g.interp_out_coef(k, n), 0.0);
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << n;
  }
  // A target whose every source lies above the highest one that counts keeps zero weights.
  Array1<int> nsrc(1, 2);
  Array2<int> src(3, 1, 0);
  src(1, 1) = 4;
  src(2, 1) = 5;
  Array2<double> w(3, 1, 7.0);
  interp_coef_idw(nsrc, src, 3, Array1<double>(5, 2.0), w);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(w(k, 1), 0.0);

  GridGeometry cart;  // no mesh, no node weights
  grid_node_weights(cart);
  EXPECT_TRUE(cart.interp_out_coef.empty());
}

TEST_F(MeshTest, CellValuesFromNodesAreTheMeanOfTheirNodes) {
  read(
      "E3T 1 1 2 3\nE4Q 2 2 5 6 3\nND 1 0 0 1\nND 2 1 0 1\nND 3 1 1 1\nND 5 3 0 1\n"
      "ND 6 3 1 1\nND 4 7 7 1\n");
  Array1<double> node(g.nnodes, 0.0), phi(g.ncellsD, -5.0), u(g.ncellsD, 0.0), v(g.ncellsD, 0.0);
  Array2<double> vec(2, g.nnodes, 0.0);
  for (int n = 1; n <= g.nnodes; ++n) {
    node(n) = g.xnode(n);
    vec(1, n) = g.xnode(n);
    vec(2, n) = g.ynode(n);
  }
  interp_node2cell_scal(g, node, phi);
  EXPECT_DOUBLE_EQ(phi(1), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(phi(2), 2.0);
  EXPECT_DOUBLE_EQ(phi(3), -5.0);  // dummy cells keep their values
  interp_node2cell_vec(g, vec, u, v);
  EXPECT_DOUBLE_EQ(u(2), 2.0);
  EXPECT_DOUBLE_EQ(v(1), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(v(2), 0.5);
}

}  // namespace
}  // namespace kav::test
