// Gradient coefficient structures: set-up, stencil shapes, the storage rule and the renewal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "operators/derivatives.h"
#include "operators/interp.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::CapturedDiag;

// One stencil as (cell, weight) pairs in stored order.
using Stencil = std::vector<std::pair<int, double>>;

Stencil x_stencil(const DerCoef& c, int i) {
  Stencil s;
  for (int k = 1; k <= c.nsx(i); ++k) s.push_back({c.isx(k, i), c.wx(k, i)});
  return s;
}

Stencil y_stencil(const DerCoef& c, int i) {
  Stencil s;
  for (int k = 1; k <= c.nsy(i); ++k) s.push_back({c.isy(k, i), c.wy(k, i)});
  return s;
}

void expect_stencil(const Stencil& got, const Stencil& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].first, want[k].first) << k;
    EXPECT_NEAR(got[k].second, want[k].second, 1e-14) << k;
  }
}

// A structure of ndim cells and nmax slots with every stencil empty.
DerCoef empty_coef(int ndim, int nmax, const GridGeometry& g = {}) {
  DerCoef c;
  c.ndim = ndim;
  c.nmax = nmax;
  der_coef_alloc(c, g);
  return c;
}

// A grid with its face weights, wet flags and both structures.
struct Built {
  GridGeometry g;
  Array2<double> c2f;
  Array1<int> iwet;
  DerSettings s;
  DerCoef a, b;
  CapturedDiag q;

  Built(GridGeometry grid, int method, bool skew = true) : g(std::move(grid)) {
    c2f = interp_coef_cell2face(g);
    iwet.resize(g.ncellsD, 1);
    s.method = method;
    init(skew);
  }
  void init(bool skew = true) { der_init(s, g, c2f, iwet, skew, a, b, q.d); }
  // The cell at column i, row j of a Cartesian grid.
  int at(int i, int j) const { return g.idfull2active((j - 1) * g.ncellx + i); }
};

TEST(DerInit, MethodTwoStaysOnlyWithJointCellsAndSkewnessCorrection) {
  struct Case {
    const char* what;
    GridGeometry g;
    bool skew;
    int method;
    int nmax;
  };
  Case cases[] = {
      {"Cartesian", testing::uniform_grid(4, 3, 10.0), true, der_cbgg, 3},
      {"Cartesian, no correction", testing::uniform_grid(4, 3, 10.0), false, der_cbgg, 3},
      {"telescoping", testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), true, der_cbggcr, 7},
      {"telescoping, no correction", testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6), false,
       der_cbgg, 7},
      {"telescoping file, no joint cell", testing::telescoping_grid(4, 4, 10.0, 9, 8, 9, 8), true,
       der_cbgg, 5},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built m(c.g, der_cbggcr, c.skew);
    EXPECT_EQ(m.s.method, c.method);
    for (const DerCoef* coef : {&m.a, &m.b}) {
      EXPECT_EQ(coef->method, c.method);
      EXPECT_EQ(coef->ndim, m.g.ncellsD);
      EXPECT_EQ(coef->nmax, c.nmax);
      // Reconstruction arrays exist for method 2 only, the diagonal ones on meshes only.
      EXPECT_EQ(coef->nrx.empty(), c.method != der_cbggcr);
      EXPECT_TRUE(coef->wxx.empty());
    }
    EXPECT_EQ(m.a.iwetdry, 0);
    EXPECT_EQ(m.b.iwetdry, 1);
  }
}

TEST(DerInit, MethodsWithoutBuilderAreFatal) {
  const std::pair<int, const char*> cases[] = {{der_cbgglr, "CBGGLR"}, {der_nbgg, "NBGG"}};
  for (const auto& [method, name] : cases) {
    CapturedDiag q;
    GridGeometry g = testing::uniform_grid(3, 3, 1.0);
    DerSettings s;
    s.method = method;
    DerCoef a, b;
    EXPECT_THROW(
        der_init(s, g, interp_coef_cell2face(g), Array1<int>(g.ncellsD, 1), true, a, b, q.d),
        FatalError);
    EXPECT_NE(
        q.out.str().find(std::string("ERROR: Spatial derivative method ") + name +
                         " is not available\n  Available methods: CBGG, CBGGCR, CBWLSFS, CBFD"),
        std::string::npos)
        << q.out.str();
  }
}

TEST(DerInit, FiniteDifferencesOnATelescopingGridAreFatal) {
  CapturedDiag q;
  GridGeometry g = testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6);
  DerSettings s;
  s.method = der_cbfd;
  DerCoef a, b;
  EXPECT_THROW(der_init(s, g, interp_coef_cell2face(g), Array1<int>(g.ncellsD, 1), true, a, b, q.d),
               FatalError);
  EXPECT_NE(q.out.str().find("ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids"),
            std::string::npos);
}

// Weights above 1e-8 in magnitude are kept in index order; the threshold itself, smaller
// weights and NaN are dropped.
TEST(DerCompact, KeepsWeightsAboveTheThreshold) {
  CapturedDiag q;
  DerCoef c = empty_coef(2, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> wx = {1e-8, 5e-9, -2e-8, nan, 0.5};
  const std::vector<double> wy = {0.25, 0.0, -1e-8, 1e-7, nan};
  const std::vector<int> cells = {2, 10, 11, 12, 13};
  der_coef_compact(c, 2, wx, wy, cells, cells, q.d);
  expect_stencil(x_stencil(c, 2), {{11, -2e-8}, {13, 0.5}});
  expect_stencil(y_stencil(c, 2), {{2, 0.25}, {12, 1e-7}});
  // Storing also removes the mean: the kept weights then sum to zero.
  der_coef_store(c, 2, wx, wy, cells, cells, q.d);
  expect_stencil(x_stencil(c, 2), {{11, -2e-8 - (0.5 - 2e-8) / 2}, {13, 0.5 - (0.5 - 2e-8) / 2}});
}

TEST(DerCompact, TooManyWeightsAreFatal) {
  CapturedDiag q;
  DerCoef c = empty_coef(5, 2);
  const std::vector<double> w = {1.0, 1.0, -2.0};
  const std::vector<double> zero = {0.0, 0.0, 0.0};
  const std::vector<int> cells = {5, 1, 2};
  EXPECT_THROW(der_coef_compact(c, 5, w, zero, cells, cells, q.d), FatalError);
  EXPECT_NE(q.out.str().find("ERROR: Gradient stencil too large\n  Cell: 5\n  Direction: x"),
            std::string::npos)
      << q.out.str();
}

// A uniform 5 by 5 grid of 10 m cells; cell (3, 3) is in the middle.
TEST(DerStencil, UniformInteriorCellUsesItsTwoNeighboursPerAxis) {
  for (int method : {der_cbgg, der_cbfd}) {
    SCOPED_TRACE(method);
    Built m(testing::uniform_grid(5, 5, 10.0), method);
    const int c = m.at(3, 3);
    for (const DerCoef* coef : {&m.a, &m.b}) {
      expect_stencil(x_stencil(*coef, c), {{m.at(4, 3), 0.05}, {m.at(2, 3), -0.05}});
      expect_stencil(y_stencil(*coef, c), {{m.at(3, 4), 0.05}, {m.at(3, 2), -0.05}});
    }
  }
}

TEST(DerStencil, DryNeighboursInTheWetAwareStructure) {
  for (int method : {der_cbgg, der_cbfd}) {
    SCOPED_TRACE(method);
    Built m(testing::uniform_grid(5, 5, 10.0), method);
    const int c = m.at(3, 3), e = m.at(4, 3), w = m.at(2, 3), n = m.at(3, 4), s = m.at(3, 2);
    // East dry: Green-Gauss gives the face the cell's own value, finite differences go
    // backward; both are (phi(c) - phi(w)) / dx on this grid, with Green-Gauss halving it.
    m.iwet(e) = 0;
    m.init();
    const double own = method == der_cbgg ? 0.05 : 0.1;
    expect_stencil(x_stencil(m.b, c), {{c, own}, {w, -own}});
    expect_stencil(x_stencil(m.a, c), {{e, 0.05}, {w, -0.05}});
    // South dry as well: north forward; the x stencil stays as it was.
    m.iwet(s) = 0;
    m.init();
    expect_stencil(y_stencil(m.b, c), {{c, -own}, {n, own}});
    expect_stencil(x_stencil(m.b, c), {{c, own}, {w, -own}});
  }
}

TEST(DerStencil, DryCells) {
  for (int method : {der_cbgg, der_cbfd}) {
    SCOPED_TRACE(method);
    Built m(testing::uniform_grid(5, 5, 10.0), method);
    const int c = m.at(3, 3), c2 = m.at(2, 2);
    // A dry cell: empty in the wet-aware structure, whole in the other.
    m.iwet(c) = 0;
    // A wet cell whose four neighbours are dry: nothing to difference against.
    for (int k = 1; k <= 4; ++k) m.iwet(m.g.cell2cell(k, c2)) = 0;
    m.init();
    for (int cell : {c, c2}) {
      EXPECT_EQ(m.b.nsx(cell), 0);
      EXPECT_EQ(m.b.nsy(cell), 0);
      EXPECT_EQ(m.a.nsx(cell), 2);
      EXPECT_EQ(m.a.nsy(cell), 2);
    }
  }
}

// Centre spacings 1 m to the west and 2 m to the east: the three-point difference exact for
// quadratics.
TEST(DerStencil, FiniteDifferencesOnUnevenSpacing) {
  Built m(testing::cartesian_grid({1, 1, 3}, {1, 1, 1}), der_cbfd);
  const int c = m.at(2, 2);
  expect_stencil(x_stencil(m.a, c), {{c, 0.5}, {m.at(3, 2), 1.0 / 6.0}, {m.at(1, 2), -2.0 / 3.0}});
}

TEST(DerStencil, InconsistentWeightsAreFatal) {
  {
    // A face vector that does not close the cell.
    GridGeometry g = testing::uniform_grid(3, 3, 10.0);
    g.dsx(2, 5) *= 2.0;
    CapturedDiag q;
    DerCoef c = empty_coef(g.ncellsD, 3, g);
    const std::vector<int> cells = {5};
    EXPECT_THROW(
        der_coef_cbgg(c, g, interp_coef_cell2face(g), Array1<int>(g.ncellsD, 1), cells, q.d),
        FatalError);
    EXPECT_NE(q.out.str().find("ERROR: Problem calculating gradient coefficients\n5 "),
              std::string::npos);
    EXPECT_NE(q.out.str().find("\nwcxt:  0.05 0 0.1 0 -0.05\nwcyt:  0 0.05 0 -0.05 0\n"),
              std::string::npos)
        << q.out.str();
  }
  {
    // Two centres at the same x: infinite weights.
    GridGeometry g = testing::uniform_grid(3, 3, 10.0);
    g.x(g.cell2cell(2, 5)) = g.x(5);
    CapturedDiag q;
    DerCoef c = empty_coef(g.ncellsD, 3, g);
    const std::vector<int> cells = {5};
    EXPECT_THROW(der_coef_cbfd(c, g, Array1<int>(g.ncellsD, 1), cells, q.d), FatalError);
    EXPECT_NE(q.out.str().find("ERROR: Problem calculating gradient coefficients\nCell: 5\n"
                               "sumwx,sumwy: "),
              std::string::npos)
        << q.out.str();
  }
}

// A 100 m cell (1) at the south-west corner of a grid of 50 m cells: cells 6 and 7 lie across
// its north side, cells 2 and 4 across its east side.
TEST(DerReconstruction, TelescopingEntriesAcrossOwnedFacesBetweenUnequalCells) {
  Built m(testing::telescoping_grid(4, 4, 50.0, 1, 2, 1, 2), der_cbggcr);
  ASSERT_EQ(m.s.method, der_cbggcr);
  ASSERT_EQ(m.g.ncface(1), 6);
  auto entries = [](const Array1<int>& n, const Array2<int>& cell, const Array2<double>& w, int i) {
    Stencil s;
    for (int k = 1; k <= n(i); ++k) s.push_back({cell(k, i), w(k, i)});
    return s;
  };
  // Face weight 2/3 on the small cell, its centre 25 m off the big cell's along the face.
  const double e = 50.0 * (2.0 / 3.0) * 25.0 / (100.0 * 100.0);
  expect_stencil(entries(m.a.nry, m.a.iry, m.a.wyx, 1), {{6, e}, {7, -e}});
  expect_stencil(entries(m.a.nrx, m.a.irx, m.a.wxy, 1), {{2, e}, {4, -e}});
  // The small cells' faces towards cell 1 are owned by cell 1; their other neighbours are of
  // their own size or dummy cells.
  for (int i : {2, 4, 6, 7}) {
    EXPECT_EQ(m.a.nrx(i), 0) << i;
    EXPECT_EQ(m.a.nry(i), 0) << i;
  }
  // Wet-aware: a dry neighbour drops out, and the cell's own term no longer cancels; a dry cell
  // has none.
  m.iwet(6) = 0;
  m.init();
  expect_stencil(entries(m.b.nry, m.b.iry, m.b.wyx, 1), {{1, 50.0 / 3.0 * 25.0 / 1e4}, {7, -e}});
  m.iwet(1) = 0;
  m.init();
  EXPECT_EQ(m.b.nrx(1), 0);
  EXPECT_EQ(m.b.nry(1), 0);
  EXPECT_EQ(m.a.nry(1), 2);
}

// A Cartesian grid seen as a mesh of square polygons: every cell takes itself and each usable
// active neighbour into its reconstruction stencil, whatever the coefficients.
TEST(DerReconstruction, MeshFormCountsUsableNeighbours) {
  GridGeometry g = testing::uniform_grid(3, 3, 10.0);
  g.nfaces = g.ncells;
  g.ncells_simple = 0;
  g.idcellsimple.clear();
  Built m(std::move(g), der_cbggcr);
  ASSERT_EQ(m.a.method, der_cbggcr);
  EXPECT_EQ(m.a.nmax, 4 + 1 + 12);
  EXPECT_FALSE(m.a.wxx.empty());
  EXPECT_EQ(m.a.nrx(5), 5);
  EXPECT_EQ(m.a.nrx(1), 3);
  EXPECT_EQ(m.a.irx(1, 5), 5);
  m.iwet(2) = 0;
  m.init();
  EXPECT_EQ(m.b.nrx(5), 4);
  EXPECT_EQ(m.b.nry(1), 2);
  EXPECT_EQ(m.a.nrx(5), 5);
}

class DerUpdate : public ::testing::Test {
 protected:
  DerUpdate() : m(testing::uniform_grid(5, 4, 10.0), der_cbgg), iwet1(m.iwet) {}
  std::vector<int> update() { return der_coef_update(m.s, m.g, m.c2f, m.iwet, iwet1, m.b, m.q.d); }
  Built m;
  Array1<int> iwet1;
};

TEST_F(DerUpdate, NoChangeTouchesNothing) {
  const DerCoef before = m.b;
  EXPECT_TRUE(update().empty());
  EXPECT_EQ(m.b.wx, before.wx);
  EXPECT_EQ(m.b.nsx, before.nsx);
}

TEST_F(DerUpdate, DryingCellRenewsItselfAndItsActiveNeighbours) {
  const int c = m.at(3, 2);
  m.iwet(c) = 0;
  const DerCoef a_before = m.a;
  EXPECT_EQ(update(), (std::vector<int>{m.at(3, 1), m.at(2, 2), c, m.at(4, 2), m.at(3, 3)}));
  EXPECT_EQ(m.b.nsx(c), 0);
  // The west neighbour now sees its east face at its own value.
  expect_stencil(x_stencil(m.b, m.at(2, 2)), {{m.at(2, 2), 0.05}, {m.at(1, 2), -0.05}});
  EXPECT_EQ(m.a.wx, a_before.wx);
  // The same structure as a set-up with these flags gives.
  Built fresh(testing::uniform_grid(5, 4, 10.0), der_cbgg);
  fresh.iwet = m.iwet;
  fresh.init();
  EXPECT_EQ(m.b.nsx, fresh.b.nsx);
  EXPECT_EQ(m.b.nsy, fresh.b.nsy);
}

// A wall's dummy cell that turns dry renews the cell beside it, and no other: afterwards the
// structure is what a set-up with the present flags gives, whenever the cell was built before.
TEST_F(DerUpdate, ADummyCellThatDriesRenewsItsCell) {
  const int c = m.at(3, 1);  // a dummy cell to the south
  int dummy = 0;
  for (int k = 1; k <= m.g.ncface(c); ++k)
    if (m.g.cell2cell(k, c) > m.g.ncells) dummy = m.g.cell2cell(k, c);
  ASSERT_GT(dummy, 0);
  m.iwet(dummy) = 0;
  EXPECT_EQ(update(), (std::vector<int>{c}));
  Built fresh(testing::uniform_grid(5, 4, 10.0), der_cbgg);
  fresh.iwet = m.iwet;
  fresh.init();
  for (int i = 1; i <= m.g.ncells; ++i) {
    EXPECT_EQ(y_stencil(m.b, i), y_stencil(fresh.b, i)) << "cell " << i;
    EXPECT_EQ(x_stencil(m.b, i), x_stencil(fresh.b, i)) << "cell " << i;
  }
  iwet1 = m.iwet;
  EXPECT_TRUE(update().empty());
}

TEST_F(DerUpdate, DummyNeighboursAreFlaggedButNotRebuilt) {
  const int c = m.at(1, 1);  // south-west corner: two dummy neighbours
  m.iwet(c) = 0;
  EXPECT_EQ(update(), (std::vector<int>{c, m.at(2, 1), m.at(1, 2)}));
}

}  // namespace
}  // namespace kav
