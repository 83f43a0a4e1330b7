// Salinity boundaries: the series read from the boundary ID files and evaluated in time, the
// refusals of bad series, the order of the records, and the boundary terms of the equation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fatal_error.h"
#include "flow/convection.h"
#include "flow/flow_step.h"
#include "model/flow_model.h"
#include "salinity/sal_support.h"
#include "salinity/salinity.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

SalBoundSource source(const std::string& file, const std::string& path) {
  SalBoundSource s{file, path, Array1<int>(2, 1), Array1<int>(2, 1)};
  s.cells(2) = 2;
  return s;
}

TEST(SalinitySeries, InterpolatesAndHoldsItsEndValuesWithOneWarning) {
  testing::TempDir t;
  write_bid(t.file("b.h5"), {{"S", {1, 2}, {0.0, 10.0, 20.0}, {30.0, 32.0, 28.0}}});
  testing::CapturedDiag cd;
  SalSettings s;
  SalState st;
  bound_sal_init(s, st, {source(t.file("b.h5"), "S")}, 0.0, 30.0, cd.d);
  ASSERT_EQ(st.sal_str.size(), 1u);
  const std::string setup = cd.screen();
  EXPECT_NE(setup.find("Salinity series does not cover the simulation"), std::string::npos);
  EXPECT_NE(setup.find("from 0.000 to 20.000 hours"), std::string::npos);
  struct Row {
    double t, sal;
  };
  for (const Row& r : {Row{5.0, 31.0}, Row{10.0, 32.0}, Row{15.0, 30.0}, Row{20.0, 28.0},
                       Row{25.0, 28.0}, Row{30.0, 28.0}}) {
    bound_sal_update(st.sal_str, r.t);
    EXPECT_NEAR(st.sal_str[0].salbc, r.sal, 1e-12) << r.t;
  }
  // The whole run added no message beyond the set-up's one warning.
  EXPECT_EQ(cd.screen(), setup);
  // A series of one entry is a constant, and a series that covers the run warns of nothing.
  write_bid(t.file("c.h5"),
            {{"One", {1, 2}, {3.0}, {12.0}}, {"All", {1, 2}, {-1.0, 40.0}, {1, 2}}});
  testing::CapturedDiag quiet;
  bound_sal_init(s, st, {source(t.file("c.h5"), "One"), source(t.file("c.h5"), "All")}, 0.0, 30.0,
                 quiet.d);
  bound_sal_update(st.sal_str, 17.0);
  EXPECT_EQ(st.sal_str[0].salbc, 12.0);
  EXPECT_EQ(quiet.screen(), "");
}

TEST(SalinitySeries, BadSeriesAreFatal) {
  testing::TempDir t;
  write_bid(t.file("b.h5"), {{"NoTimes", {1, 2}, {}, {30.0}},
                             {"NoSals", {1, 2}, {0.0, 1.0}, {}},
                             {"Unequal", {1, 2}, {0.0, 1.0, 2.0}, {30.0, 31.0}},
                             {"Backwards", {1, 2}, {0.0, 2.0, 1.0}, {30.0, 31.0, 32.0}}});
  t.write("b.bid", "1\n2\n1 2\n");
  struct Row {
    std::string file, path, message;
  };
  const std::vector<Row> rows = {
      {t.file("b.h5"), "NoTimes", "Salinity must be specified at every open boundary"},
      {t.file("b.h5"), "Missing", "Salinity must be specified at every open boundary"},
      {t.file("b.bid"), "1", "Salinity must be specified at every open boundary"},
      {t.file("none.h5"), "S", "Salinity must be specified at every open boundary"},
      {t.file("b.h5"), "NoSals", "Could not read the salinity series \"Salinity\""},
      {t.file("b.h5"), "Unequal", "Sal_Times: 3 values, Salinity: 2 values"},
      {t.file("b.h5"), "Backwards", "must increase"},
  };
  for (const Row& r : rows) {
    testing::CapturedDiag cd;
    SalSettings s;
    SalState st;
    EXPECT_THROW(bound_sal_init(s, st, {source(r.file, r.path)}, 0.0, 1.0, cd.d), FatalError)
        << r.path;
    EXPECT_NE(cd.screen().find(r.message), std::string::npos) << cd.screen();
    EXPECT_NE(cd.screen().find("Boundary string:  " + r.path), std::string::npos);
  }
}

TEST(SalinitySeries, CardBlocksAndCellStringsAreReportedUnused) {
  testing::TempDir t;
  write_bid(t.file("b.h5"), {{"S", {1, 2}, {0.0}, {30.0}}});
  // A block alone, a cell string alone, and neither.
  for (int kind : {1, 2, 0}) {
    testing::CapturedDiag cd;
    SalSettings s;
    if (kind == 1) sal_str_add(s.block_str);
    if (kind == 2) s.sal_cellstr_names.push_back("w.h5");
    SalState st;
    bound_sal_init(s, st, {source(t.file("b.h5"), "S")}, 0.0, 1.0, cd.d);
    EXPECT_EQ(cd.screen().find("SALINITY_BOUNDARY_BEGIN blocks and SALINITY_CELLSTRING cards are "
                               "not used") != std::string::npos,
              kind != 0)
        << kind;
    EXPECT_EQ(st.sal_str.size(), 1u);
  }
}

TEST(SalinitySeries, RecordsFollowTheBoundaryTypeOrder) {
  Boundaries b;
  HStr& h = bound_add_wse(b);
  h.bidfile = "w.h5";
  h.bidpath = "Level";
  QStr& q = bound_add_flux(b);
  q.bidfile = "q.h5";
  q.bidpath = "River";
  const std::vector<SalBoundSource> src = sal_bound_sources(b);
  ASSERT_EQ(src.size(), 2u);
  EXPECT_EQ(src[0].path, "River");
  EXPECT_EQ(src[1].path, "Level");
}

// ---- The coefficients ----

// The time term on the old depths, and one face coefficient from the conductance facevel / Schmidt
// number x hk x dsxy and the flux, by the weighting function handed in.
TEST(SalinityCoefficients, TimeTermAndFaceConductances) {
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  const int nd = g.ncellsD, nf = g.nmaxfaces;
  FlowState f;
  f.iwet = f.iwet1 = Array1<int>(nd, 1);
  f.h = f.h1 = Array1<double>(nd, 2.0);
  f.h2 = Array1<double>(nd, 3.0);
  f.hdry = Array1<double>(nd, 0.0);
  f.hk = Array2<double>(nf, nd, 2.5);
  f.facevel = Array2<double>(nf, nd, 0.4);
  f.flux = Array2<double>(nf, nd, 0.0);
  SalState st;
  st.sal1 = Array1<double>(nd, 30.0);
  st.sal2 = Array1<double>(nd, 28.0);
  st.sal_aux = Array1<double>(nd, 0.0);
  Array2<double> acoef(nf, nd, -1.0);
  Array1<double> sp(nd, 0.0);
  const TimeScheme two{60.0, 1, 1.0, 1.0, 0.0};
  // No flux, upwind: each face coefficient is the conductance; a Schmidt number of 2 halves it.
  for (double schmidt : {1.0, 2.0}) {
    sal_coefficients(g, f, schmidt, two, WaterDepth{}, conv_upwind, acoef, sp, st);
    for (int i = 1; i <= g.ncells; ++i) {
      EXPECT_DOUBLE_EQ(sp(i), -100.0 * 2.0 / 60.0);
      EXPECT_DOUBLE_EQ(st.sal_aux(i), 100.0 * 2.0 / 60.0 * 30.0);
      for (int k = 1; k <= g.ncface(i); ++k)
        EXPECT_DOUBLE_EQ(acoef(k, i), 0.4 / schmidt * 2.5 * g.dsxy(k, i)) << i << " " << k;
    }
  }
  // Inflow through a face adds its flux to the upwind coefficient; outflow adds nothing.
  f.flux(1, 1) = -0.7;
  f.flux(2, 1) = 0.7;
  sal_coefficients(g, f, 1.0, two, WaterDepth{}, conv_upwind, acoef, sp, st);
  EXPECT_DOUBLE_EQ(acoef(1, 1), 0.4 * 2.5 * g.dsxy(1, 1) + 0.7);
  EXPECT_DOUBLE_EQ(acoef(2, 1), 0.4 * 2.5 * g.dsxy(2, 1));
  // Three levels: coefficients b and c on the depths and salinities one and two levels back.
  const TimeScheme three{60.0, 2, 1.25, 1.5, 0.25};
  sal_coefficients(g, f, 1.0, three, WaterDepth{}, conv_upwind, acoef, sp, st);
  const double c1 = 1.5 * 2.0 * 100.0 / 60.0, c2 = 0.25 * 3.0 * 100.0 / 60.0;
  EXPECT_DOUBLE_EQ(sp(1), c2 - c1);
  EXPECT_DOUBLE_EQ(st.sal_aux(1), c1 * 30.0 - c2 * 28.0);
  // A cell that wets held the water it kept while dry at both old levels, not the depth it
  // followed: 0.4 m here, at its old salinity.
  f.iwet1(1) = 0;
  f.hdry(1) = 0.4;
  f.p2 = Array1<double>(nd, 0.0);  // where the shoreline moves, the others count their older level
  sal_coefficients(g, f, 1.0, two, WaterDepth{}, conv_upwind, acoef, sp, st);
  EXPECT_DOUBLE_EQ(sp(1), -100.0 * 0.4 / 60.0);
  EXPECT_DOUBLE_EQ(st.sal_aux(1), 100.0 * 0.4 / 60.0 * 30.0);
  sal_coefficients(g, f, 1.0, three, WaterDepth{}, conv_upwind, acoef, sp, st);
  EXPECT_DOUBLE_EQ(sp(1), (0.25 - 1.5) * 0.4 * 100.0 / 60.0);
  EXPECT_DOUBLE_EQ(st.sal_aux(1), (1.5 * 30.0 - 0.25 * 28.0) * 0.4 * 100.0 / 60.0);
}

// ---- The boundary terms ----

// A 3 by 1 strip of 10 m cells: wet flags, fluxes and coefficients set by hand.
struct Strip {
  GridGeometry g = testing::uniform_grid(3, 1, 10.0);
  Array1<int> iwet{g.ncellsD, 1};
  Array2<double> flux{g.nmaxfaces, g.ncellsD, 0.0};
  Array2<double> acoef{g.nmaxfaces, g.ncellsD, 0.0};
  Array1<double> sp{g.ncellsD, 0.0};
  SalState st;
  Strip() {
    for (Array1<double>* a : {&st.sal, &st.sal1, &st.sal_aux}) a->resize(g.ncellsD, 0.0);
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) acoef(k, i) = 2.0;
  }
  int face_to(int i, int nb) const {
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) == nb) return k;
    return 0;
  }
  // The face of cell i onto a dummy cell in direction dir (2 east, 4 west).
  int dummy_face(int i, int dir) const {
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.idirface(k, i) == dir) return k;
    return 0;
  }
};

TEST(SalinityBoundaryTerms, DryCellsAndFacesToThem) {
  Strip s;
  s.iwet(2) = 0;
  s.st.sal(1) = 30.0;
  s.st.sal(3) = 34.0;
  s.st.sal(2) = 31.0;
  s.st.sal1(2) = 29.0;
  s.st.sal_aux(2) = 7.0;
  s.sp(1) = s.sp(2) = -5.0;
  bound_sal(s.g, s.iwet, s.flux, s.acoef, s.sp, s.st);
  // A wet cell loses its face to the dry cell, and nothing else.
  EXPECT_EQ(s.acoef(s.face_to(1, 2), 1), 0.0);
  EXPECT_EQ(s.sp(1), -5.0);
  // The dry cell keeps the salt of the water it holds: no face, and solved, its old salinity,
  // not its wet neighbours' mean.
  for (int k = 1; k <= s.g.ncface(2); ++k) EXPECT_EQ(s.acoef(k, 2), 0.0) << k;
  EXPECT_EQ(s.sp(2), -1.0);
  EXPECT_EQ(s.st.sal_aux(2), 29.0);
  EXPECT_EQ(s.st.sal(2), 29.0);
  // With every cell dry, every cell keeps its own.
  Strip all;
  all.iwet.fill(0);
  for (int i = 1; i <= all.g.ncells; ++i) all.st.sal1(i) = 20.0 + i;
  bound_sal(all.g, all.iwet, all.flux, all.acoef, all.sp, all.st);
  for (int i = 1; i <= all.g.ncells; ++i) {
    for (int k = 1; k <= all.g.ncface(i); ++k) EXPECT_EQ(all.acoef(k, i), 0.0) << i << " " << k;
    EXPECT_EQ(all.st.sal_aux(i), 20.0 + i);
  }
}

TEST(SalinityBoundaryTerms, InflowFixesTheSeriesValueAndOutflowContinuesTheCell) {
  Strip s;
  s.st.sal(1) = 35.0;
  s.st.sal(3) = 20.0;
  const int kw = s.dummy_face(1, 4), ke = s.dummy_face(3, 2);
  const int gw = s.g.cell2cell(kw, 1), ge = s.g.cell2cell(ke, 3);
  SalBoundRec w, e;
  w.ncell = e.ncell = 1;
  w.cells = Array1<int>(1, 1);
  w.faces = Array1<int>(1, kw);
  e.cells = Array1<int>(1, 3);
  e.faces = Array1<int>(1, ke);
  w.salbc = e.salbc = 30.0;
  // The cell's own starting salinity does not add to what flows in.
  w.salcell = e.salcell = Array1<double>(1, 35.0);
  s.st.sal_str = {w, e};
  s.flux(kw, 1) = -3.0;  // into cell 1
  s.flux(ke, 3) = 0.0;   // no flow: a zero gradient
  bound_sal(s.g, s.iwet, s.flux, s.acoef, s.sp, s.st);
  EXPECT_EQ(s.st.sal(gw), 30.0);
  EXPECT_EQ(s.st.sal_aux(1), 60.0);
  EXPECT_EQ(s.sp(1), -2.0);
  EXPECT_EQ(s.acoef(kw, 1), 0.0);
  EXPECT_EQ(s.st.sal(ge), 20.0);
  EXPECT_EQ(s.st.sal_aux(3), 0.0);
  EXPECT_EQ(s.sp(3), 0.0);
  EXPECT_EQ(s.acoef(ke, 3), 0.0);
  // Two inflow faces of one cell both count.
  Strip two;
  const int kn = two.dummy_face(1, 1);
  SalBoundRec n = w;
  n.faces(1) = kn;
  two.st.sal_str = {w, n};
  two.flux(kw, 1) = two.flux(kn, 1) = -1.0;
  bound_sal(two.g, two.iwet, two.flux, two.acoef, two.sp, two.st);
  EXPECT_EQ(two.st.sal_aux(1), 120.0);
  EXPECT_EQ(two.sp(1), -4.0);
}

}  // namespace
}  // namespace kav::test
