// Boundary records, the strings of all boundary types, the wall faces, and the dry-cell and wall
// terms of the flow equations.
#include "boundary/boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/fatal_error.h"
#include "flow/friction.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

// ---- Records ----

TEST(BoundaryRecords, NewRecordsHoldTheirDefaults) {
  Boundaries b;
  bound_default(b);
  const QStr& q = bound_add_flux(b);
  EXPECT_EQ(b.q_str.size(), 1u);
  EXPECT_EQ(q.fluxtype, 2);
  EXPECT_EQ(q.itime, 1);
  EXPECT_EQ(q.conveyance, 0.667);
  EXPECT_EQ(q.qangle, -999.0);
  EXPECT_EQ(q.iorder, 1);
  EXPECT_EQ(q.fluxunits, 0);
  for (double v : {q.qflux, q.fluxconst}) EXPECT_EQ(v, 0.0);
  for (int v : {q.ntimes, q.nrating, q.tsmooth_iter, q.tsmooth_width, q.nbcells, q.idnum})
    EXPECT_EQ(v, 0);
  const TidStr& t = bound_add_tidal(b);
  EXPECT_TRUE(t.tidal);
  EXPECT_TRUE(t.wsecorr_on);
  EXPECT_EQ(t.wangle, -999.0);
  EXPECT_EQ(t.nconst, 0);
  EXPECT_EQ(t.station, "");
  const MhvStr& mv = bound_add_multi_wse_vel(b);
  EXPECT_EQ(mv.wse_iorder, 2);
  EXPECT_EQ(mv.vel_iorder, 2);
  EXPECT_EQ(mv.wse_itime, 1);
  EXPECT_EQ(mv.vel_itime, 1);
  EXPECT_EQ(bound_add_wse(b).iorder, 2);
  EXPECT_EQ(bound_add_multi_wse(b).iorder, 2);
  EXPECT_EQ(bound_add_cross_shore(b).nbcells, 0);
}

TEST(BoundaryRecords, AppendingKeepsEarlierRecordsApart) {
  Boundaries b;
  TidStr& first = bound_add_tidal(b);
  first.nconst = 8;
  first.amp.resize(8, 0.5);
  first.conname.assign(8, "M2");
  TidStr& second = bound_add_tidal(b);
  second.nconst = 2;
  second.amp.resize(2, 0.1);
  second.amp(1) = 9.0;
  EXPECT_EQ(b.tid_str.size(), 2u);
  EXPECT_EQ(b.tid_str[0].nconst, 8);
  EXPECT_EQ(b.tid_str[0].amp.size(), 8);
  EXPECT_EQ(b.tid_str[0].amp(1), 0.5);
  EXPECT_EQ(b.tid_str[0].conname[7], "M2");
  EXPECT_EQ(b.tid_str[1].amp(1), 9.0);
}

// ---- Strings and walls ----

// A 3 by 3 basin of 10 m cells.
class Strings : public ::testing::Test {
 protected:
  Strings() : grid(drawn_grid({"555", "555", "555"})) {}
  const GridGeometry& g() const { return grid.g; }
  // A string of (cell, face) pairs.
  template <class R>
  void set(R& r, std::initializer_list<CellFace> faces) {
    r.nbcells = static_cast<int>(faces.size());
    r.cells.resize(r.nbcells);
    r.faces.resize(r.nbcells);
    int j = 0;
    for (const CellFace& cf : faces) {
      ++j;
      r.cells(j) = cf.cell;
      r.faces(j) = cf.face;
    }
  }
  testing::CapturedDiag cd;
  DrawnGrid grid;
  Boundaries b;
};

TEST_F(Strings, WithoutBoundariesEveryOpenFaceIsAWallInCellAndFaceOrder) {
  bound_init(b, g(), cd.diag);
  EXPECT_EQ(b.nbndstr(), 0);
  ASSERT_EQ(b.bnd_list.size(), 12u);
  std::vector<CellFace> expected;
  for (int i = 1; i <= g().ncells; ++i) {
    for (int k = 1; k <= g().ncface(i); ++k) {
      if (g().cell2cell(k, i) > g().ncells) expected.push_back({i, k});
    }
  }
  for (size_t n = 0; n < expected.size(); ++n) {
    EXPECT_EQ(b.bnd_list[n].cell, expected[n].cell);
    EXPECT_EQ(b.bnd_list[n].face, expected[n].face);
  }
}

// ---- Terms of the flow equations ----

class Terms : public Strings {
 protected:
  Terms() {
    hydro_alloc(f, HydroSettings{}, g());
    bound_init(b, g(), cd.diag);
    for (const CellFace& cf : b.bnd_list) f.iwet(g().cell2cell(cf.face, cf.cell)) = 0;
    for (int i = 1; i <= g().ncellsD; ++i) {
      f.p(i) = 0.1 * i;
      f.u(i) = 0.2;
      f.v(i) = -0.3;
      f.su(i) = 1.0;
      f.sv(i) = 2.0;
      f.sp(i) = -3.0;
    }
    f.acoef.fill(0.7);
    f.hk.fill(2.0);
  }
  FlowState f;
};

TEST_F(Terms, MomentumRowsOfDryAndWetCells) {
  const int dry = grid.id(2, 2);
  f.iwet(dry) = 0;
  {
    Boundaries nb;
    bound_uv(nb, f, g(), BoundTermInputs{});
  }
  EXPECT_EQ(f.u(dry), 0.0);
  EXPECT_EQ(f.v(dry), 0.0);
  EXPECT_EQ(f.su(dry), 0.0);
  EXPECT_EQ(f.sv(dry), 0.0);
  EXPECT_EQ(f.sp(dry), -1.0);
  EXPECT_EQ(f.spu(dry), -1.0);
  EXPECT_EQ(f.spv(dry), -1.0);
  EXPECT_EQ(f.acoef(1, dry), 0.7);  // the face coefficients stay
  const int wet = grid.id(1, 1);
  EXPECT_EQ(f.spu(wet), -3.0);
  EXPECT_EQ(f.spv(wet), -3.0);
  EXPECT_EQ(f.su(wet), 1.0);
}

// A wet cell between two dry cells along y (north and south) is a channel with two walls: both
// slow its u with the log-law drag at half the cell width; v is untouched.
TEST_F(Terms, WallFrictionAtFacesTowardsDryCells) {
  const int i = grid.id(2, 2);
  f.iwet(grid.id(2, 1)) = f.iwet(grid.id(2, 3)) = 0;
  f.iwet(grid.id(1, 2)) = f.iwet(grid.id(3, 2)) = 1;
  Array1<double> rough(g().ncellsD, 0.001);
  {
    Boundaries nb;
    BoundTermInputs in;
    in.wall = WallFriction{true, 2.0};
    in.norm_rough = &rough;
    bound_uv(nb, f, g(), in);
  }
  const double c = fric_cd_loglaw(5.0, 0.002);
  EXPECT_DOUBLE_EQ(f.spu(i), -3.0 - 2.0 * c * 0.2 * 2.0 * 10.0);
  EXPECT_EQ(f.spv(i), -3.0);
  // The walls of the basin are dry dummy cells: the corner cell feels two of them.
  const int corner = grid.id(1, 1);
  EXPECT_LT(f.spu(corner), -3.0);
  EXPECT_LT(f.spv(corner), -3.0);
  // Without wall friction no face is visited.
  f.sp.fill(-3.0);
  {
    Boundaries nb;
    BoundTermInputs in;
    in.wall = WallFriction{false, 2.0};
    in.norm_rough = &rough;
    bound_uv(nb, f, g(), in);
  }
  EXPECT_EQ(f.spu(corner), -3.0);
  EXPECT_EQ(f.spu(i), -3.0);
}

TEST_F(Terms, PressureRowsOfDryCells) {
  // Every cell wet: nothing changes.
  {
    const FlowState before = f;
    bound_pp(b, f, g(), BoundTermInputs{});
    EXPECT_EQ(f.acoef, before.acoef);
    EXPECT_EQ(f.su, before.su);
    EXPECT_EQ(f.sp, before.sp);
  }
  // A dry corner cell whose active neighbours are both dry, the wall behind it wet: no wet
  // active neighbour, so its active neighbours weighted by ds/dn and the walls not at all.
  const int c = grid.id(1, 1), e = grid.id(2, 1), n = grid.id(1, 2);
  f.iwet(c) = f.iwet(e) = f.iwet(n) = 0;
  f.iwet(g().cell2cell(3, c)) = 1;
  bound_pp(b, f, g(), BoundTermInputs{});
  EXPECT_EQ(f.acoef(3, c), 0.0);
  EXPECT_EQ(f.acoef(4, c), 0.0);
  EXPECT_EQ(f.acoef(2, c), g().dsxy(2, c));
  EXPECT_EQ(f.acoef(1, c), g().dsxy(1, c));
  EXPECT_EQ(f.sp(c), 0.0);
  EXPECT_DOUBLE_EQ(f.su(c),
                   g().dsxy(2, c) * (f.p(e) - f.p(c)) + g().dsxy(1, c) * (f.p(n) - f.p(c)));
  // The same cell with a wet active neighbour: weights 1 for every wet neighbour, the wall's
  // dummy cell included.
  f.iwet(e) = 1;
  bound_pp(b, f, g(), BoundTermInputs{});
  EXPECT_EQ(f.acoef(2, c), 1.0);
  EXPECT_EQ(f.acoef(3, c), 1.0);
  EXPECT_EQ(f.acoef(1, c), 0.0);
  EXPECT_DOUBLE_EQ(f.su(c), f.p(e) + f.p(g().cell2cell(3, c)) - 2.0 * f.p(c));
}

TEST_F(Terms, PressureFacesOfFluxBoundariesAreClosed) {
  Boundaries fb;
  set(bound_add_flux(fb), {{grid.id(3, 2), 2}});
  bound_pp(fb, f, g(), BoundTermInputs{});
  EXPECT_EQ(f.acoef(2, grid.id(3, 2)), 0.0);
  EXPECT_EQ(f.acoef(1, grid.id(3, 2)), 0.7);
}

// A lone dry triangle has no active neighbour at all: its row holds its level instead of
// having no diagonal.
TEST(BoundaryTerms, DryCellWithoutActiveNeighboursHoldsItsLevel) {
  testing::MeshBuilder mb;
  mb.element({mb.node(0, 0), mb.node(10, 0), mb.node(0, 10)});
  testing::TempDir t;
  testing::CapturedDiag cd;
  GridSettings s;
  s.grid_file = t.write("lone.2dm", mb.text());
  GridGeometry g;
  MeshDumps dumps;
  grid_read_2dm(s, g, dumps, cd.diag);
  grid_geometry_unstructured(g, dumps, cd.diag);
  FlowState f;
  hydro_alloc(f, HydroSettings{}, g);
  f.iwet.fill(0);
  f.acoef.fill(0.5);
  f.su(1) = 3.0;
  Boundaries b;
  bound_pp(b, f, g, BoundTermInputs{});
  EXPECT_EQ(f.sp(1), -1.0);
  EXPECT_EQ(f.su(1), 0.0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(f.acoef(k, 1), 0.0);
}

}  // namespace
}  // namespace kav
