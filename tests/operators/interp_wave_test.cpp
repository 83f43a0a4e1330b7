// Stencils between the flow grid and the wave grid: exactness for linear fields, the rules that
// choose a stencil, the appliers' extrapolation modes, and the bucket search against a scan of
// every cell.
#include "operators/interp_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "operators/interp.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::CapturedDiag;
constexpr double deg = std::numbers::pi / 180.0;

WaveGridFrame frame(int ni, int nj, double w, double x0, double y0, double az) {
  WaveGridFrame f;
  f.ni = ni;
  f.nj = nj;
  f.x0 = x0;
  f.y0 = y0;
  f.azimuth = az;
  f.wx.resize(ni, w);
  f.wy.resize(nj, w);
  f.xc.resize(ni);
  f.yc.resize(nj);
  for (int i = 1; i <= ni; ++i) f.xc(i) = (i - 0.5) * w;
  for (int j = 1; j <= nj; ++j) f.yc(j) = (j - 0.5) * w;
  return f;
}

std::pair<double, double> wave_xy(const WaveGridFrame& f, int i, int j) {
  const double a = f.azimuth * deg;
  return {f.x0 + f.xc(i) * std::cos(a) - f.yc(j) * std::sin(a),
          f.y0 + f.xc(i) * std::sin(a) + f.yc(j) * std::cos(a)};
}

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

// A flow grid and where it lies: cell centres are local for Cartesian and telescoping grids
// (origin, angle), global for a mesh.
struct Flow {
  std::string name;
  GridGeometry g;
  double ox = 0.0, oy = 0.0, angle = 0.0;
  bool mesh = false;
  std::pair<double, double> global(int c) const {
    const double t = angle * deg;
    return {ox + g.x(c) * std::cos(t) - g.y(c) * std::sin(t),
            oy + g.x(c) * std::sin(t) + g.y(c) * std::cos(t)};
  }
};

std::vector<Flow> flow_grids() {
  std::vector<Flow> v;
  for (double angle : {0.0, 30.0}) {
    v.push_back({"cartesian", testing::uniform_grid(12, 10, 10.0), 3.0, -4.0, angle});
    v.push_back(
        {"telescoping", testing::telescoping_grid(12, 10, 10.0, 5, 8, 3, 6), 3.0, -4.0, angle});
  }
  v.push_back({"mesh", read_mesh(testing::jittered_mesh(12, 10, false, 3.0, -4.0, 10.0)), 0.0, 0.0,
               0.0, true});
  return v;
}

FlowWaveStencil flow_to_wave(const Flow& f, const WaveGridFrame& w, double dist, Diag& d,
                             StencilSearch search = StencilSearch::indexed,
                             const std::string& folder = {}) {
  FlowWaveStencil s;
  if (f.mesh) {
    interp_coef_poly2cart(f.g, w, dist, s, d, folder, search);
  } else {
    interp_coef_tel2cart(f.g, f.ox, f.oy, f.angle, w, dist, Array1<int>(f.g.ncellsD, 0), s, d,
                         search);
  }
  return s;
}

WaveFlowStencil wave_to_flow(const Flow& f, const WaveGridFrame& w, double dist, Diag& d) {
  WaveFlowStencil s;
  if (f.mesh)
    interp_coef_cart2poly(w, f.g, dist, s, d);
  else
    interp_coef_cart2tel(w, f.g, f.ox, f.oy, f.angle, dist, s, d);
  return s;
}

TEST(InterpWaveKernels, CutoffWeightAndPolygonWeights) {
  struct Case {
    double d, r, w;
  };
  for (const Case& k :
       {Case{0.0, 20.0, 1.0}, Case{10.0, 20.0, 0.5}, Case{20.0, 20.0, 0.0}, Case{35.0, 20.0, 0.0},
        Case{0.0, 0.0, 1.0}, Case{0.1, 0.0, 0.0}, Case{0.0, -5.0, 1.0}, Case{3.0, -5.0, 0.0}})
    EXPECT_NEAR(interp_cutoff_weight(k.d, k.r), k.w, 1e-15) << k.d << " " << k.r;

  CapturedDiag q;
  std::vector<double> w(6, 9.0);
  const std::vector<double> xp{0.0, 10.0, 10.0, 0.0}, yp{0.0, 0.0, 10.0, 10.0};
  interp_poly_coef(q.d, 5.0, 5.0, xp, yp, w);  // the centre: equal shares, unused slots 0
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[static_cast<size_t>(k)], 0.25, 1e-15);
  EXPECT_EQ(w[4], 0.0);
  EXPECT_EQ(w[5], 0.0);
  interp_poly_coef(q.d, 10.0, 10.0, xp, yp, w);  // on a vertex: nearly all of it
  EXPECT_GT(w[2], 0.99999);
  // Vertices on one line: the nearest takes all, with no division by a zero extent.
  interp_poly_coef(q.d, 7.0, 1.0, std::vector<double>{0.0, 5.0, 10.0},
                   std::vector<double>{2.0, 2.0, 2.0}, w);
  EXPECT_EQ(w[1], 1.0);
  EXPECT_EQ(w[0] + w[2], 0.0);
  // No vertices at all: the dump and the stop.
  EXPECT_THROW(interp_poly_coef(q.d, 0.0, 0.0, {}, {}, w), FatalError);
  EXPECT_NE(q.screen().find("ERROR: Problem calculating polygon interpolation coefficients"),
            std::string::npos);
  // A triangle without extent likewise gives its nearest vertex.
  std::array<double, 3> wt{};
  interp_tri_coef(q.d, 4.0, 0.0, {0.0, 5.0, 9.0}, {1.0, 1.0, 1.0}, wt);
  EXPECT_EQ(wt[1], 1.0);
}

// Flow to wave reproduces a + bX + cY where a block or a triangle serves the point (and
// a + bx + cy + dxy in a block), and within the offset where a matching cell does; the bucket
// search gives the stencils of a scan over every cell.
TEST(InterpFlowToWave, LinearFieldsExactAndBucketsEqualBruteForce) {
  for (const Flow& f : flow_grids()) {
    for (double az : {0.0, 17.0}) {
      SCOPED_TRACE(f.name + " angle " + std::to_string(f.angle) + " azimuth " + std::to_string(az));
      const WaveGridFrame w = frame(19, 16, 7.3, 20.0, -15.0, az);
      testing::TempDir dir;
      CapturedDiag q;
      const FlowWaveStencil s = flow_to_wave(f, w, 25.0, q.d, StencilSearch::indexed, dir.dir());
      const FlowWaveStencil b = flow_to_wave(f, w, 25.0, q.d, StencilSearch::brute, dir.dir());
      EXPECT_EQ(s.count, b.count);
      EXPECT_EQ(s.idx, b.idx);
      EXPECT_EQ(s.wt, b.wt);

      const double a0 = 1.5, bx = 0.3, cy = -0.7, dxy = 0.01;
      Array1<double> lin(f.g.ncellsD), bil(f.g.ncellsD);
      for (int c = 1; c <= f.g.ncellsD; ++c) {
        const auto [X, Y] = f.global(c);
        lin(c) = a0 + bx * X + cy * Y;
        bil(c) = a0 + bx * f.g.x(c) + cy * f.g.y(c) + dxy * f.g.x(c) * f.g.y(c);
      }
      Array2<double> out(w.ni, w.nj, 0.0), outb(w.ni, w.nj, 0.0);
      const Array1<int> wet(f.g.ncellsD, 1);
      interp_scal_tel2cart(s, lin, wet, out, -999.0, 1);
      interp_scal_tel2cart(s, bil, wet, outb, -999.0, 1);
      int exact = 0, blocks = 0, fans = 0;
      const double t = f.angle * deg;
      for (int i = 1; i <= w.ni; ++i) {
        for (int j = 1; j <= w.nj; ++j) {
          const int n = s.count(s.point(i, j));
          const auto [X, Y] = wave_xy(w, i, j);
          const double want = a0 + bx * X + cy * Y;
          if (n == 3 || (n == 4 && !f.mesh)) {
            EXPECT_NEAR(out(i, j), want, 1e-9) << i << " " << j;
            ++exact;
            fans += n == 3;
          }
          if (n == 4 && !f.mesh) {
            const double xl = (X - f.ox) * std::cos(t) + (Y - f.oy) * std::sin(t);
            const double yl = -(X - f.ox) * std::sin(t) + (Y - f.oy) * std::cos(t);
            EXPECT_NEAR(outb(i, j), a0 + bx * xl + cy * yl + dxy * xl * yl, 1e-9);
            ++blocks;
          }
          if (n == 1 && !f.mesh) {
            const int c = s.idx(1, s.point(i, j));
            const auto [xc, yc] = f.global(c);
            EXPECT_LE(std::fabs(out(i, j) - want),
                      std::hypot(bx, cy) * std::hypot(X - xc, Y - yc) + 1e-9);
          }
        }
      }
      EXPECT_GT(exact, 40);
      if (f.name == "cartesian") {
        EXPECT_GT(blocks, 40);
      }
      if (f.name != "cartesian") {
        EXPECT_GT(fans, 0);
      }
    }
  }
}

// Random placements of the wave grid over the three kinds of flow grid, and a coarse wave grid
// over a fine mesh (where points fall between triangles of centres into nodes' polygons).
TEST(InterpFlowToWave, BucketSearchEqualsScanOnRandomFixtures) {
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> u(-40.0, 40.0), az(0.0, 360.0), width(2.0, 15.0);
  std::vector<Flow> grids = flow_grids();
  grids.push_back(
      {"mesh", read_mesh(testing::jittered_mesh(9, 7, true, 1e5, 2e5, 3.0)), 0, 0, 0, true});
  for (Flow& f : grids) {
    for (int k = 0; k < 3; ++k) {
      const double x0 = (f.name == "mesh" && f.g.x(1) > 1e4 ? 1e5 : 0.0) + u(rng);
      const double y0 = (f.name == "mesh" && f.g.x(1) > 1e4 ? 2e5 : 0.0) + u(rng);
      const WaveGridFrame w = frame(17, 13, width(rng), x0, y0, az(rng));
      f.angle = f.mesh ? 0.0 : az(rng);
      testing::TempDir dir;
      CapturedDiag q;
      Array1<int> bnd(f.g.ncellsD, 0);
      for (int c = 1; c <= f.g.ncells; c += 3) bnd(c) = 1;
      FlowWaveStencil s, b;
      if (f.mesh) {
        interp_coef_poly2cart(f.g, w, 12.0, s, q.d, dir.dir(), StencilSearch::indexed);
        interp_coef_poly2cart(f.g, w, 12.0, b, q.d, dir.dir(), StencilSearch::brute);
      } else {
        interp_coef_tel2cart(f.g, f.ox, f.oy, f.angle, w, 12.0, bnd, s, q.d);
        interp_coef_tel2cart(f.g, f.ox, f.oy, f.angle, w, 12.0, bnd, b, q.d, StencilSearch::brute);
      }
      EXPECT_EQ(s.count, b.count) << f.name;
      EXPECT_EQ(s.idx, b.idx) << f.name;
      EXPECT_EQ(s.wt, b.wt) << f.name;
    }
  }
}

// Wave to flow reproduces a + bX + cY inside the span of the wave centres; a constant survives
// the round trip flow -> wave -> flow; aligned grids give matching stencils.
TEST(InterpWaveToFlow, LinearFieldsRoundTripAndAlignedGrids) {
  for (const Flow& f : flow_grids()) {
    for (double az : {0.0, 17.0}) {
      SCOPED_TRACE(f.name + " angle " + std::to_string(f.angle) + " azimuth " + std::to_string(az));
      const WaveGridFrame w = frame(19, 16, 7.3, 20.0, -15.0, az);
      CapturedDiag q;
      const WaveFlowStencil s = wave_to_flow(f, w, 15.0, q.d);
      Array2<double> lin(w.ni, w.nj);
      const double a0 = -2.0, bx = 0.11, cy = 0.23;
      for (int i = 1; i <= w.ni; ++i)
        for (int j = 1; j <= w.nj; ++j) {
          const auto [X, Y] = wave_xy(w, i, j);
          lin(i, j) = a0 + bx * X + cy * Y;
        }
      Array1<double> out(f.g.ncellsD, 0.0);
      const Array2<int> wet(w.ni, w.nj, 1);
      interp_scal_cart2tel(s, lin, wet, out, -999.0, 1);
      int inside = 0;
      for (int c = 1; c <= f.g.ncellsD; ++c) {
        const auto [X, Y] = f.global(c);
        const double a = az * deg;
        const double xl = (X - w.x0) * std::cos(a) + (Y - w.y0) * std::sin(a);
        const double yl = -(X - w.x0) * std::sin(a) + (Y - w.y0) * std::cos(a);
        if (xl > w.xc(1) && xl < w.xc(w.ni) && yl > w.yc(1) && yl < w.yc(w.nj)) {
          EXPECT_NEAR(out(c), a0 + bx * X + cy * Y, 1e-6) << c;  // 1e-6: a match is within 1 mm
          ++inside;
        }
      }
      EXPECT_GT(inside, 20);

      // The round trip of a constant: outside cells carry the border value (mode 3); a mesh's
      // points outside take the nearest cell's value under a weight that must not reach 0.
      testing::TempDir dir;
      const FlowWaveStencil fw = flow_to_wave(f, w, 1e4, q.d, StencilSearch::indexed, dir.dir());
      Array2<double> wave(w.ni, w.nj, 3.7);
      interp_scal_tel2cart(fw, Array1<double>(f.g.ncellsD, 3.7), Array1<int>(f.g.ncellsD, 1), wave,
                           -999.0, 3);
      for (double v : wave.vec()) ASSERT_NEAR(v, 3.7, 1e-12);
      Array1<double> back(f.g.ncellsD, 0.0);
      interp_scal_cart2tel(s, wave, wet, back, -999.0, 3);
      for (int c = 1; c <= f.g.ncellsD; ++c) EXPECT_NEAR(back(c), 3.7, 1e-12);
    }
  }

  // A flow grid at 30 degrees under a wave grid at the same azimuth and spacing: every wave
  // point over the grid matches one cell, and every cell one wave point.
  Flow f{"cartesian", testing::uniform_grid(6, 5, 10.0), 100.0, 50.0, 30.0};
  const WaveGridFrame w = frame(6, 5, 10.0, 100.0, 50.0, 30.0);
  CapturedDiag q;
  const FlowWaveStencil s = flow_to_wave(f, w, 20.0, q.d);
  const WaveFlowStencil b = wave_to_flow(f, w, 20.0, q.d);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 5; ++j) {
      const int p = s.point(i, j), c = f.g.idfull2active((j - 1) * 6 + i);
      EXPECT_EQ(s.count(p), 1);
      EXPECT_EQ(s.idx(1, p), c);
      EXPECT_EQ(b.wav_ij(1, c), i);
      EXPECT_EQ(b.wav_ij(2, c), j);
      EXPECT_NEAR(b.wav_wt(1, c), 1.0, 1e-15);
    }
}

// One wave point placed where the test wants it: the centre of a 2 m cell at (X, Y).
WaveGridFrame point_at(double X, double Y) {
  return frame(1, 1, 2.0, X - 1.0, Y - 1.0, 0.0);
}

TEST(InterpFlowToWave, RulesMatchingBlockTolerancesAndExtrapolation) {
  // Matching before the block, the 1% tolerance inclusive (100 m cells: 1 m).
  const GridGeometry g = testing::uniform_grid(3, 3, 100.0);
  const int mid = g.idfull2active(5);
  struct Case {
    double dx;
    int count;
  };
  for (const Case& k : {Case{0.0, 1}, Case{1.0, 1}, Case{1.5, 4}}) {
    CapturedDiag q;
    FlowWaveStencil s;
    interp_coef_tel2cart(g, 0.0, 0.0, 0.0, point_at(150.0 + k.dx, 150.0), 10.0,
                         Array1<int>(g.ncellsD, 0), s, q.d);
    EXPECT_EQ(s.count(1), k.count) << k.dx;
    if (k.count == 1) {
      EXPECT_EQ(s.idx(1, 1), mid);
    }
    EXPECT_NE(q.screen().find("  Percent complete: 100.00"), std::string::npos);
  }

  // A joint cell: the 20 m cell at (50, 30) has two 10 m cells to its west and south; the
  // corner blocks there are no rectangles of centres, so a point in it takes one of its fan
  // triangles, and the triangle reproduces a linear field.
  {
    const GridGeometry tg = testing::telescoping_grid(12, 10, 10.0, 5, 8, 3, 6);
    int coarse = 0;
    for (int c = 1; c <= tg.ncells; ++c)
      if (tg.x(c) == 50.0 && tg.y(c) == 30.0) coarse = c;
    ASSERT_GT(coarse, 0);
    CapturedDiag q;
    FlowWaveStencil s;
    interp_coef_tel2cart(tg, 0.0, 0.0, 0.0, point_at(45.0, 25.0), 10.0, Array1<int>(tg.ncellsD, 0),
                         s, q.d);
    EXPECT_EQ(s.count(1), 3);
    EXPECT_EQ(s.idx(1, 1), coarse);
    double v = 0.0;
    for (int k = 1; k <= 3; ++k) v += s.wt(k, 1) * (2.0 * tg.x(s.idx(k, 1)) - tg.y(s.idx(k, 1)));
    EXPECT_NEAR(v, 2.0 * 45.0 - 25.0, 1e-9);
  }

  // Beyond a cell on a boundary string: count 0 from it; beyond a wall: count -1 from the
  // nearest dummy cell, both under the cut-off weight.
  const testing::DrawnGrid dg = testing::drawn_grid({"2222", "2222", "2222"});
  Array1<int> bnd(dg.g.ncellsD, 0);
  for (int j = 1; j <= 3; ++j) bnd(dg.id(1, j)) = 1;
  {
    CapturedDiag q;
    FlowWaveStencil s;
    interp_coef_tel2cart(dg.g, 0.0, 0.0, 0.0, point_at(-7.0, 15.0), 40.0, bnd, s, q.d);
    EXPECT_EQ(s.count(1), 0);
    EXPECT_EQ(s.idx(1, 1), dg.id(1, 2));
    EXPECT_NEAR(s.wt(1, 1), interp_cutoff_weight(12.0, 40.0), 1e-12);
  }
  {
    CapturedDiag q;
    FlowWaveStencil s;
    interp_coef_tel2cart(dg.g, 0.0, 0.0, 0.0, point_at(49.0, 15.0), 40.0, bnd, s, q.d);
    EXPECT_EQ(s.count(1), -1);
    int m = 0;
    double dm = 1e20;
    for (int c = dg.g.ncells + 1; c <= dg.g.ncellsD; ++c) {
      const double dist = std::hypot(dg.g.x(c) - 49.0, dg.g.y(c) - 15.0);
      if (dist < dm - 1e-12) {
        dm = dist;
        m = c;
      }
    }
    ASSERT_GT(m, 0);
    EXPECT_EQ(s.idx(1, 1), m);
    EXPECT_NEAR(s.wt(1, 1), interp_cutoff_weight(dm, 40.0), 1e-9);
  }
}

// A point between an edge cell's centre and its outer side lies in the flow grid though no block
// or triangle of centres holds it: it takes the cell that holds it, whole, beside a wall and
// beside a boundary string alike, so that the wave grid's strip along the edge gets the flow
// model's level and depth instead of keeping its own.
TEST(InterpFlowToWave, PointsInTheOuterHalfOfAnEdgeCellTakeThatCell) {
  const testing::DrawnGrid dg = testing::drawn_grid({"2222", "2222", "2222"});
  Array1<int> bnd(dg.g.ncellsD, 0);
  for (int j = 1; j <= 3; ++j) bnd(dg.id(1, j)) = 1;
  struct Case {
    double x, y;
    int i, j;  // the cell that holds the point
  };
  for (const Case k : {Case{38.0, 15.0, 4, 2}, Case{2.0, 15.0, 1, 2}, Case{38.0, 28.0, 4, 3},
                       Case{22.0, 28.0, 3, 3}, Case{12.0, 1.0, 2, 1}, Case{39.99, 0.01, 4, 1}}) {
    CapturedDiag q;
    FlowWaveStencil s;
    interp_coef_tel2cart(dg.g, 0.0, 0.0, 0.0, point_at(k.x, k.y), 40.0, bnd, s, q.d);
    EXPECT_EQ(s.count(1), 1) << k.x << " " << k.y;
    EXPECT_EQ(s.idx(1, 1), dg.id(k.i, k.j)) << k.x << " " << k.y;
    EXPECT_EQ(s.wt(1, 1), 1.0) << k.x << " " << k.y;
  }
}

TEST(InterpFlowToWave, MeshStagesStrictToleranceProgressTableAndXyzFile) {
  // A 3 by 3 mesh of 10 m squares: the smallest area 100 gives the tolerance 1 m, strict.
  testing::MeshBuilder mb;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      mb.element({mb.node(10.0 * i, 10.0 * j), mb.node(10.0 * (i + 1), 10.0 * j),
                  mb.node(10.0 * (i + 1), 10.0 * (j + 1)), mb.node(10.0 * i, 10.0 * (j + 1))});
  const Flow f{"mesh", read_mesh(mb.text()), 0, 0, 0, true};
  int centre = 0;
  for (int c = 1; c <= f.g.ncells; ++c)
    if (f.g.x(c) == 15.0 && f.g.y(c) == 15.0) centre = c;
  ASSERT_GT(centre, 0);
  struct Case {
    double X, Y;
    int count;
  };
  for (const Case& k : {Case{15.5, 15.0, 1}, Case{16.0, 15.0, 3}, Case{40.0, 15.0, 1}}) {
    testing::TempDir dir;
    CapturedDiag q;
    FlowWaveStencil s;
    interp_coef_poly2cart(f.g, point_at(k.X, k.Y), 20.0, s, q.d, dir.dir());
    EXPECT_EQ(s.count(1), k.count) << k.X;
    if (k.count == 3) {
      EXPECT_EQ(s.idx(1, 1), centre);  // a triangle, though also in polygons
    }
    if (k.X == 40.0) {
      EXPECT_NEAR(s.wt(1, 1), interp_cutoff_weight(15.0, 20.0), 1e-12);
    }
  }

  // The progress table's closing row counts every point once; the file lists the points with
  // i outer and their stage.
  const WaveGridFrame w = frame(9, 7, 5.0, -8.0, -6.0, 10.0);
  testing::TempDir dir;
  CapturedDiag q;
  FlowWaveStencil s;
  interp_coef_poly2cart(f.g, w, 20.0, s, q.d, dir.dir());
  const std::string screen = q.screen();
  EXPECT_EQ(screen.find(" Percent   Matching  Interp.    Interp.   \n"
                        " Complete   Points   Triangles  Polygons  Extrap.\n"),
            0u);
  const std::string last = screen.substr(screen.rfind('\n', screen.size() - 2) + 1);
  EXPECT_EQ(last.substr(0, 7), " 100.00");
  int total = 0;
  for (int k = 0; k < 4; ++k) total += std::stoi(last.substr(7 + 10 * k, 10));
  EXPECT_EQ(total, w.ni * w.nj);
  std::ifstream xyz(dir.file("Poly2cart.xyz"));
  std::string line;
  int n = 0;
  while (std::getline(xyz, line)) {
    ++n;
    const int i = (n - 1) / w.nj + 1, j = (n - 1) % w.nj + 1;
    std::istringstream is(line);
    double X = 0, Y = 0;
    int code = 0;
    is >> X >> Y >> code;
    const auto [wx, wy] = wave_xy(w, i, j);
    EXPECT_NEAR(X, wx, 1e-6);
    EXPECT_NEAR(Y, wy, 1e-6);
    EXPECT_TRUE(code >= 1 && code <= 4);
    if (code == 2) {
      EXPECT_EQ(s.count(s.point(i, j)), 3);
    }
  }
  EXPECT_EQ(n, w.ni * w.nj);
  // Written through a temporary file, which is gone.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().string().ends_with(".partial")) << e.path();
}

TEST(InterpWaveToFlow, EdgeStripBorderOrderAndSingleColumn) {
  // Cells placed in the wave grid's frame: a mesh-like set of centres in global coordinates.
  struct Case {
    double x, y;
    int i, j;
    double w1;
  };
  const double L = 60.0;
  const std::vector<Case> cases{
      {5.0, 5.0, 1, 1, 1.0},     // on a centre
      {10.0, 10.0, 1, 1, 0.25},  // between four centres
      {2.0, 12.0, 1, 2, 1.0},    // the outer half of an edge cell
      {28.0, 28.0, 3, 3, 1.0},   // the outer corner
      {-5.0, 10.0, -1, -1, interp_cutoff_weight(std::sqrt(125.0), L)},  // tie: first column
      {10.0, -5.0, -1, -1, interp_cutoff_weight(std::sqrt(125.0), L)},  // columns before rows
      {20.0, -5.0, -3, -1, interp_cutoff_weight(std::sqrt(125.0), L)},  // the last column first
      {15.0, 100.0, -2, -3, interp_cutoff_weight(75.0, L)},             // beyond L: 0
  };
  GridGeometry g;
  g.ncells = g.ncellsD = static_cast<int>(cases.size());
  g.x.resize(g.ncellsD);
  g.y.resize(g.ncellsD);
  for (int c = 1; c <= g.ncellsD; ++c) {
    g.x(c) = cases[static_cast<size_t>(c - 1)].x;
    g.y(c) = cases[static_cast<size_t>(c - 1)].y;
  }
  CapturedDiag q;
  WaveFlowStencil s;
  interp_coef_cart2poly(frame(3, 3, 10.0, 0.0, 0.0, 0.0), g, L, s, q.d);
  for (int c = 1; c <= g.ncellsD; ++c) {
    const Case& k = cases[static_cast<size_t>(c - 1)];
    EXPECT_EQ(s.wav_ij(1, c), k.i) << c;
    EXPECT_EQ(s.wav_ij(2, c), k.j) << c;
    EXPECT_NEAR(s.wav_wt(1, c), k.w1, 1e-12) << c;
  }
  EXPECT_EQ(q.screen(), "");  // fewer than 2000 cells, and no closing line for a mesh

  // A single column of wave points: within the column the points are interpolated along it (the
  // column's one cell takes the whole weight across), beyond it the border search serves.
  WaveFlowStencil one;
  g.x(1) = 3.0;
  g.y(1) = 15.0;
  g.x(2) = -5.0;
  g.y(2) = 15.0;
  g.x(3) = 9.0;
  g.y(3) = 12.0;
  interp_coef_cart2poly(frame(1, 3, 10.0, 0.0, 0.0, 0.0), g, L, one, q.d);
  EXPECT_EQ(one.wav_ij(1, 2), -1);
  EXPECT_EQ(one.wav_ij(2, 2), -2);
  EXPECT_NEAR(one.wav_wt(1, 2), interp_cutoff_weight(10.0, L), 1e-12);
  // A field linear along the column is reproduced: 10 j at the centres.
  Array2<double> f(1, 3, 0.0);
  for (int j = 1; j <= 3; ++j) f(1, j) = 10.0 * j;
  Array1<double> out(g.ncellsD, -1.0);
  interp_scal_cart2tel(one, f, Array2<int>(1, 3, 1), out, -999.0, 0);
  EXPECT_NEAR(out(1), 20.0, 1e-12);  // on the centre of row 2
  EXPECT_NEAR(out(3), 17.0, 1e-12);  // 7 m past the centre of row 1
  // The same along a single row.
  WaveFlowStencil row;
  for (int c = 1; c <= 3; ++c) std::swap(g.x(c), g.y(c));
  interp_coef_cart2poly(frame(3, 1, 10.0, 0.0, 0.0, 0.0), g, L, row, q.d);
  Array2<double> fr(3, 1, 0.0);
  for (int i = 1; i <= 3; ++i) fr(i, 1) = 10.0 * i;
  interp_scal_cart2tel(row, fr, Array2<int>(3, 1, 1), out, -999.0, 0);
  EXPECT_NEAR(out(1), 20.0, 1e-12);
  EXPECT_NEAR(out(3), 17.0, 1e-12);
  EXPECT_EQ(row.wav_ij(1, 2), -2);
  EXPECT_EQ(row.wav_ij(2, 2), -1);
}

// The appliers: a count-0 or border stencil by extrapolation mode, inside and beyond the
// distance; count -1 untouched; an all-dry stencil gives the fill value.
TEST(InterpWaveAppliers, ExtrapolationModesAndDrySources) {
  struct Case {
    int mode;
    double w, want;
  };
  const double f = 10.0, before = 4.0;
  const std::vector<Case> cases{{0, 0.5, before}, {1, 0.5, 5.0},    {2, 0.5, 7.0}, {3, 0.5, f},
                                {1, 0.0, 0.0},    {2, 0.0, before}, {3, 0.0, f}};
  for (const Case& k : cases) {
    FlowWaveStencil s;
    s.resize(4, 1, 1);
    s.idx(1, 1) = 1;
    s.wt(1, 1) = k.w;
    Array2<double> out(1, 1, before);
    interp_scal_tel2cart(s, Array1<double>(1, f), Array1<int>(1, 1), out, -999.0, k.mode);
    EXPECT_DOUBLE_EQ(out(1, 1), k.want) << k.mode << " " << k.w;
    s.count(1) = -1;
    out(1, 1) = before;
    interp_scal_tel2cart(s, Array1<double>(1, f), Array1<int>(1, 1), out, -999.0, k.mode);
    EXPECT_DOUBLE_EQ(out(1, 1), before);

    WaveFlowStencil b;
    b.resize(1);
    b.wav_ij(1, 1) = -2;
    b.wav_ij(2, 1) = -1;
    b.wav_wt(1, 1) = k.w;
    Array2<double> wave(2, 2, 0.0);
    wave(2, 1) = f;
    Array1<double> cell(1, before);
    interp_scal_cart2tel(b, wave, Array2<int>(2, 2, 1), cell, -999.0, k.mode);
    EXPECT_DOUBLE_EQ(cell(1), k.want) << k.mode << " " << k.w;
  }

  // Three sources: all dry gives the fill; one wet gives its value; both vector components alike.
  FlowWaveStencil s;
  s.resize(4, 1, 1);
  s.count(1) = 3;
  for (int k = 1; k <= 3; ++k) {
    s.idx(k, 1) = k;
    s.wt(k, 1) = 1.0 / 3.0;
  }
  Array1<double> fx(3), fy(3);
  for (int k = 1; k <= 3; ++k) {
    fx(k) = k;
    fy(k) = -k;
  }
  Array2<double> ox(1, 1), oy(1, 1);
  interp_vec_tel2cart(s, fx, fy, Array1<int>(3, 0), ox, oy, -999.0, 1);
  EXPECT_EQ(ox(1, 1), -999.0);
  EXPECT_EQ(oy(1, 1), -999.0);
  Array1<int> one_wet(3, 0);
  one_wet(2) = 1;
  interp_vec_tel2cart(s, fx, fy, one_wet, ox, oy, -999.0, 1);
  EXPECT_DOUBLE_EQ(ox(1, 1), 2.0);
  EXPECT_DOUBLE_EQ(oy(1, 1), -2.0);

  WaveFlowStencil b;
  b.resize(1);
  b.wav_ij(1, 1) = b.wav_ij(2, 1) = 1;
  b.wav_wt(1, 1) = b.wav_wt(2, 1) = b.wav_wt(3, 1) = b.wav_wt(4, 1) = 0.25;
  Array1<double> cx(1), cy(1);
  interp_vec_cart2tel(b, Array2<double>(2, 2, 5.0), Array2<double>(2, 2, 6.0), Array2<int>(2, 2, 0),
                      cx, cy, -999.0, 1);
  EXPECT_EQ(cx(1), -999.0);
  EXPECT_EQ(cy(1), -999.0);
}

TEST(InterpWaveAppliers, SameFieldsOnOneAndFourThreads) {
  const Flow f{"telescoping", testing::telescoping_grid(12, 10, 10.0, 5, 8, 3, 6), 0, 0, 12.0};
  const WaveGridFrame w = frame(31, 27, 4.1, -10.0, -5.0, 17.0);
  CapturedDiag q;
  const FlowWaveStencil s = flow_to_wave(f, w, 15.0, q.d);
  const WaveFlowStencil b = wave_to_flow(f, w, 15.0, q.d);
  Array1<double> fc(f.g.ncellsD);
  for (int c = 1; c <= f.g.ncellsD; ++c) fc(c) = std::sin(0.1 * f.g.x(c)) + 0.01 * f.g.y(c);
  auto run = [&](int threads) {
    Array2<double> ow(w.ni, w.nj, 0.5);
    Array1<double> oc(f.g.ncellsD, 0.5);
    testing::on_threads(threads, [&] {
      interp_scal_tel2cart(s, fc, Array1<int>(f.g.ncellsD, 1), ow, -999.0, 2);
      interp_scal_cart2tel(b, ow, Array2<int>(w.ni, w.nj, 1), oc, -999.0, 1);
    });
    return std::make_pair(ow, oc);
  };
  EXPECT_EQ(run(1), run(4));
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The list form of the Cartesian and telescoping builder gives, at the wave points, the stencils
// of the whole-grid builder wherever a block, a triangle or a holding cell serves the point (the
// rules for a matching centre and for points outside differ by design), and reproduces a linear
// field there.
TEST(InterpFlowToPoints, SameStencilsAsTheGridBuilderInside) {
  for (const Flow& f : flow_grids()) {
    if (f.mesh) continue;
    SCOPED_TRACE(f.name + " angle " + std::to_string(f.angle));
    const WaveGridFrame w = frame(19, 16, 7.3, 20.0, -15.0, 17.0);
    CapturedDiag q;
    const FlowWaveStencil s = flow_to_wave(f, w, 25.0, q.d);
    Array1<double> xp(w.ni * w.nj), yp(w.ni * w.nj);
    for (int j = 1; j <= w.nj; ++j) {
      for (int i = 1; i <= w.ni; ++i) {
        xp(s.point(i, j)) = w.xc(i);
        yp(s.point(i, j)) = w.yc(j);
      }
    }
    PointStencil p;
    interp_coef_tel2pts(f.g, f.ox, f.oy, f.angle, xp, yp, w.x0, w.y0, w.azimuth, 25.0, p, q.d);
    int compared = 0;
    for (int k = 1; k <= xp.size(); ++k) {
      if (s.count(k) >= 2) {
        ++compared;
        ASSERT_EQ(p.count(k), s.count(k)) << k;
        double value = 0.0;
        for (int m = 1; m <= 4; ++m) {
          ASSERT_EQ(p.idx(m, k), s.idx(m, k)) << k;
          ASSERT_EQ(p.wt(m, k), s.wt(m, k)) << k;
          if (p.idx(m, k) > 0) {
            const auto [X, Y] = f.global(p.idx(m, k));
            value += p.wt(m, k) * (1.5 + 0.3 * X - 0.7 * Y);
          }
        }
        const auto [X, Y] = wave_xy(w, (k - 1) % w.ni + 1, (k - 1) / w.ni + 1);
        EXPECT_NEAR(value, 1.5 + 0.3 * X - 0.7 * Y, 1e-9) << k;
      } else if (s.count(k) <= 0) {
        // Outside: the nearest active cell under the cut-off weight, never "no value".
        EXPECT_EQ(p.count(k), 0) << k;
        EXPECT_GE(p.idx(1, k), 1) << k;
      }
    }
    EXPECT_GT(compared, 50);
  }
}

}  // namespace
}  // namespace kav
