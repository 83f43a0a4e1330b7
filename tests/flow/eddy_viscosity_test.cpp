// Eddy viscosity by turbulence model, next to dry cells and walls, and at the faces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/hydro.h"
#include "flow_fixture.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

// A closed basin 1 m deep in still water, ponding on so that it stays wet.
class EddyVis : public ::testing::Test {
 protected:
  void make(const std::vector<std::string>& rows, int model, bool walls = true) {
    grid = drawn_grid(rows);
    c2f = test::cell2face_weights(grid.g);
    s = HydroSettings{};
    s.gravinv = 1.0 / s.grav;
    s.hmin = s.drying_depth;
    s.water_ponding = true;
    s.narrow_channels = true;
    s.turb_model = model;
    s.hmix_coef = grid.g.grid_aux_a * s.eddy_coef_horiz * s.eddy_coef_horiz;
    s.hmix_coef_sq = s.hmix_coef * s.hmix_coef;
    f = FlowState{};
    hydro_alloc(f, s, grid.g);
    links = walls ? flow_links_from_strings(grid.g, {}) : FlowLinks{};
    flow_wetdry(f, s, grid.g, links);
    const int n = grid.g.ncellsD;
    cfrict.resize(n, 0.0);
    ustar.resize(n, 0.0);
    whgt.resize(n, 0.0);
    worb.resize(n, 0.0);
    wdiss.resize(n, 0.0);
    in = EddyInputs{&cfrict, &ustar, false, &whgt, &worb, &wdiss};
  }
  void run() {
    flow_eddyvis_cells(f, s, grid.g, in);
    flow_eddyvis_adjust(f, s, grid.g, c2f, links);
  }
  double vis(int i, int j) const { return f.vis(grid.id(i, j)); }

  DrawnGrid grid;
  Array2<double> c2f;
  HydroSettings s;
  FlowState f;
  FlowLinks links;
  Array1<double> cfrict, ustar, whgt, worb, wdiss;
  EddyInputs in;
};

const std::vector<std::string> basin5 = {"11111", "11111", "11111", "11111", "11111"};
// A ring of water round a block of land whose centre has only dry neighbours.
const std::vector<std::string> ring5 = {"11111", "10001", "10001", "10001", "11111"};

// Cells next to the walls take the viscosity of the cells on their far side; the corners, wall
// cells, then the mean of their wet neighbours. Worked by hand for a 5 x 5 basin, cells taken in
// order (row by row from the south-west) and faces north, east, south, west.
TEST_F(EddyVis, PassesNextToWallsWorkedByHand) {
  for (const int threads : {1, 4}) {
    make(basin5, turb_subgrid);
    for (int i = 1; i <= grid.g.ncells; ++i) ustar(i) = 0.01 * i;
    testing::on_threads(threads, [&] { run(); });
    const double nu0 = s.eddy_visc_const;
    auto vis0 = [&](int i) { return nu0 + s.eddy_coef_bottom * 0.01 * i * 1.0; };
    const int from[26] = {0,  7,  7,  8,  9,  9,  7,  7,  8,  9,  9,  12, 12,
                          13, 14, 14, 17, 17, 18, 19, 19, 17, 17, 18, 19, 19};
    SCOPED_TRACE(threads);
    for (int i = 1; i <= 25; ++i) EXPECT_NEAR(f.vis(i), vis0(from[i]), 1e-15) << "cell " << i;
    // The wall's dummy cell takes the value given to its wet cell at that face.
    EXPECT_NEAR(f.vis(grid.g.cell2cell(3, 3)), vis0(8), 1e-15);
    // Faces: the mean between two wet cells, nothing across a wall.
    const int c = grid.id(3, 3);
    EXPECT_NEAR(f.visk(2, c), 0.5 * (vis0(13) + vis0(14)), 1e-15);
    EXPECT_EQ(f.visk(grid.g.kface_nb(2, c), grid.id(4, 3)), f.visk(2, c));
    EXPECT_EQ(f.visk(3, grid.id(2, 1)), 0.0);
  }
}

// The cells beside dry land are kept between calls with the wet flags: a flag changed on the
// same state gives what a state seen for the first time gives.
TEST_F(EddyVis, AWetFlagChangedBetweenCallsIsSeen) {
  make(basin5, turb_subgrid);
  for (int i = 1; i <= grid.g.ncells; ++i) ustar(i) = 0.01 * i;
  run();
  const int north = grid.id(3, 4);
  const double before = f.vis(north);
  for (const int wet : {0, 1}) {
    f.iwet(grid.id(3, 3)) = wet;  // the centre falls dry, then wets again
    run();
    const Array1<double> kept = f.vis;
    f.beside_dry = {};
    run();
    for (int i = 1; i <= grid.g.ncells; ++i) EXPECT_EQ(kept(i), f.vis(i)) << wet << " " << i;
    if (wet == 0)
      EXPECT_NE(f.vis(north), before);
    else
      EXPECT_EQ(f.vis(north), before);
  }
}

TEST_F(EddyVis, ConstantEverywhereAndUncapped) {
  make(ring5, turb_constant);
  s.eddy_visc_const = 30.0;  // above the cap
  run();
  for (int i = 1; i <= grid.g.ncells; ++i) EXPECT_EQ(f.vis(i), 30.0) << i;
  EXPECT_EQ(f.visk(2, grid.id(1, 1)), 30.0);
  EXPECT_EQ(f.visk(1, grid.id(2, 1)), 0.0);  // towards the dry block
}

TEST_F(EddyVis, ShearModelsGiveDryCellsAFixedValue) {
  for (const int model : {turb_subgrid_wu, turb_mixing_length, turb_subgrid}) {
    make(ring5, model);
    ustar.fill(0.02);
    run();
    EXPECT_EQ(vis(3, 3), 1e-6) << model;
  }
  for (const int model : {turb_falconer, turb_parabolic}) {
    make(ring5, model);
    ustar.fill(0.02);
    cfrict.fill(0.003);
    f.uv.fill(0.5);
    run();
    // Dry cells by the same formula: their depth is the minimum depth.
    const double expected =
        model == turb_falconer ? 1e-6 + 0.0667 * 0.003 * 0.5 * 0.05 : 1e-6 + 0.0667 * 0.02 * 0.05;
    EXPECT_NEAR(vis(3, 3), expected, 1e-18) << model;
  }
}

// The centre cell of a 5 x 5 basin is untouched by the passes next to the walls.
TEST_F(EddyVis, ModelsAtTheCentreCell) {
  const double dux = 0.01, dvy = -0.02, duy = 0.03, dvx = 0.01;
  const double S = std::sqrt(2 * dux * dux + 2 * dvy * dvy + (duy + dvx) * (duy + dvx));
  const double nu0 = 1e-6, cb = 0.0667, ch = 0.2, us = 0.02, h = 1.0;
  const double B = cb * us * h;
  const double Ls = 100.0 * ch * ch;  // 10 m cells
  struct Case {
    int model;
    double expected;
  };
  for (const Case c :
       {Case{turb_falconer, nu0 + cb * 0.003 * 0.5 * h}, Case{turb_parabolic, nu0 + B},
        Case{turb_subgrid_wu, nu0 + std::sqrt(B * B + Ls * Ls * S * S)},
        Case{turb_mixing_length, nu0 + std::sqrt(B * B + std::pow(0.41 * ch * h, 4) * S * S)},
        Case{turb_subgrid, nu0 + B + Ls * S}}) {
    // No walls, so that no cell is dry and the wall distance is 1e6 everywhere.
    make(basin5, c.model, false);
    const int i = grid.id(3, 3);
    ustar.fill(us);
    cfrict(i) = 0.003;
    f.uv(i) = 0.5;
    f.dux(i) = dux;
    f.dvy(i) = dvy;
    f.duy(i) = duy;
    f.dvx(i) = dvx;
    if (c.model == turb_mixing_length) {
      EXPECT_EQ(f.dwall(i), 1.0e6);
    }
    run();
    EXPECT_NEAR(f.vis(i), c.expected, 1e-15) << turb_model_name[static_cast<size_t>(c.model)];
  }
}

TEST_F(EddyVis, WavesAddBottomShearAndBreaking) {
  make(basin5, turb_parabolic, false);
  const int i = grid.id(3, 3);
  in.waves = true;
  whgt(i) = 1.2;
  worb(i) = 0.4;
  run();
  // No dissipation still leaves the floor value in the breaking term.
  const double breaking = 0.1 * 1.0 * std::pow(1e-15 / s.rhow, 0.33333);
  EXPECT_GT(breaking, 0.0);
  EXPECT_NEAR(f.vis(i), 1e-6 + 0.5 * 1.2 * 0.4 + breaking, 1e-15);
  wdiss(i) = 50.0;
  run();
  EXPECT_NEAR(f.vis(i), 1e-6 + 0.5 * 1.2 * 0.4 + 0.1 * std::pow(50.0 / s.rhow, 0.33333), 1e-15);
  // The cap comes after the wave term.
  whgt(i) = 100.0;
  run();
  EXPECT_EQ(f.vis(i), 20.0);
  // Without waves on the grid the wave fields are not read.
  in.waves = false;
  run();
  EXPECT_EQ(f.vis(i), 1e-6);
}

TEST_F(EddyVis, FarSideWithoutFacesGivesTheBaseValue) {
  // A wet cell whose west neighbour is dry and which has no east face gets the base value.
  make(basin5, turb_parabolic, false);
  ustar.fill(0.02);
  GridGeometry& g = grid.g;
  const int i = grid.id(3, 3);
  g.idirface(2, i) = 0;  // the east face no longer counts as one
  f.iwet(grid.id(2, 3)) = 0;
  run();
  EXPECT_EQ(f.vis(i), s.eddy_visc_const);
}

TEST_F(EddyVis, MeshCopiesTheWetCellToItsDryNeighbours) {
  make(basin5, turb_parabolic);
  grid.g.nfaces = grid.g.ncells;
  for (int i = 1; i <= grid.g.ncells; ++i) f.iwall(i) = 0;
  for (int i = 1; i <= grid.g.ncells; ++i) ustar(i) = 0.01 * i;
  run();
  for (int i = 1; i <= grid.g.ncells; ++i) EXPECT_NEAR(f.vis(i), 1e-6 + 0.0667 * 0.01 * i, 1e-15);
  EXPECT_EQ(f.vis(grid.g.cell2cell(3, 1)), f.vis(1));
  EXPECT_EQ(f.vis(grid.g.cell2cell(4, 1)), f.vis(1));
}

TEST_F(EddyVis, RubbleMoundFacesCarryNone) {
  make(basin5, turb_constant);
  const int mound = grid.id(3, 3);
  for (int k = 1; k <= grid.g.ncface(mound); ++k) links.no_viscosity_faces.push_back({mound, k});
  run();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.visk(k, mound), 0.0);
  EXPECT_EQ(f.visk(4, grid.id(4, 3)), 0.0);
  EXPECT_EQ(f.visk(2, grid.id(4, 3)), 1e-6);
}

TEST_F(EddyVis, BoundaryStringDummiesTakeTheirCellsValue) {
  make(basin5, turb_subgrid, false);
  const int c = grid.id(3, 1);
  links = flow_links_from_strings(grid.g, {{c, 3}});
  flow_wetdry(f, s, grid.g, links);
  for (int i = 1; i <= grid.g.ncells; ++i) ustar(i) = 0.01 * i;
  const int d = grid.g.cell2cell(3, c);
  ASSERT_EQ(f.iwet(d), 1);
  run();
  // A face onto a dummy cell, even a wet one, takes the far side's value to both sides.
  EXPECT_NEAR(f.vis(c), 1e-6 + 0.0667 * 0.08, 1e-15);
  EXPECT_EQ(f.vis(d), f.vis(c));
  EXPECT_NEAR(f.visk(3, c), f.vis(c), 1e-15);
}

}  // namespace
}  // namespace kav
