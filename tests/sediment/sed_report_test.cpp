// What closes a sediment step: the totals over the classes, the statistics line, the cell dump
// and the sediment budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sediment/sed_bed_state.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::bed_case;
using testing::BedCase;
using testing::CapturedDiag;
using testing::TempDir;

// Flow inputs for sed_total, one array per field of SedTotalInputs: depth starts at 1 and every
// other field at 0, so a test sets only what its hand calculation uses.
struct Flow {
  Array1<double> u, v, h, vis, dzbx, dzby, wx, wy;
  explicit Flow(int nd)
      : u(nd, 0.0),
        v(nd, 0.0),
        h(nd, 1.0),
        vis(nd, 0.0),
        dzbx(nd, 0.0),
        dzby(nd, 0.0),
        wx(nd, 0.0),
        wy(nd, 0.0) {}
  // Passes the arrays in the order the SedTotalInputs initializer lists them: velocities, depth,
  // viscosity, bed gradients, then wx and wy.
  SedTotalInputs inputs() const { return {u, v, h, vis, dzbx, dzby, wx, wy}; }
};

// Cell 1 is worked by hand: ct sums Ctk to 1 + 2 + 3 = 6, ctstar sums the capacities to 2, and the
// suspended fraction weights Ctk by rsk, (1 x 1 + 0.5 x 2 + 0 x 3) / 6 = 2 / 6.
TEST(SedTotals, AThreeClassCellByHand) {
  BedCase c = bed_case(3, 3);
  SedState& st = c.st;
  const double ctk[] = {1.0, 2.0, 3.0}, cap[] = {0.5, 0.5, 1.0}, rsk[] = {1.0, 0.5, 0.0};
  const double gx[] = {0.1, 0.2, 0.3}, gy[] = {-0.1, 0.0, 0.4}, slope[] = {0.01, 0.02, 0.03};
  for (int k = 1; k <= 3; ++k) {
    st.Ctk(1, k) = ctk[k - 1];
    st.Ctkstar(1, k) = cap[k - 1];
    st.rsk(1, k) = rsk[k - 1];
    st.dctkx(1, k) = gx[k - 1];
    st.dctky(1, k) = gy[k - 1];
    st.qbk_slope(1, k) = slope[k - 1];
    st.qws(1, k) = 0.1 * k;
  }
  Flow f(3);
  f.u(1) = 0.5;
  f.v(1) = -0.2;
  f.h(1) = 2.0;
  f.vis(1) = 0.1;
  f.dzbx(1) = 0.1;
  f.dzby(1) = -0.05;
  f.wx(1) = 0.6;
  f.wy(1) = 0.8;
  c.s.schmidt_number = 2.0;
  c.s.bedslope_diffusion_coefficient = 0.1;
  // The count of 2 takes in cell 2 as well, which stays all zero and checks the empty case.
  sed_total(st, c.s, 2, f.inputs());
  EXPECT_DOUBLE_EQ(st.ct(1), 6.0);
  EXPECT_DOUBLE_EQ(st.ctstar(1), 2.0);
  EXPECT_DOUBLE_EQ(st.fraction_suspended(1), 2.0 / 6.0);
  // K = 2 x 0.1 / 2 = 0.1; suspended gradients 0.2 and -0.1; slope terms 0.06.
  EXPECT_NEAR(st.qtx(1), 0.5 * 2.0 * 6.0 - 0.1 * 0.2 - 0.1 * 0.1 * 0.06, 1e-15);
  // Along y the advective part is -0.2 x 2 x 6 = -2.4; the diffusive and slope terms come out
  // positive because the y gradient -0.1 and dzby -0.05 are negative.
  EXPECT_NEAR(st.qty(1), -0.2 * 2.0 * 6.0 + 0.1 * 0.1 + 0.1 * 0.05 * 0.06, 1e-15);
  // An empty cell: no division by zero.
  EXPECT_EQ(st.fraction_suspended(2), 0.0);

  // With wave-induced transport on, each component gains the sum of qws over the classes, 0.1 +
  // 0.2 + 0.3 = 0.6, times wx or wy.
  c.s.wave_induced_sed_trans = true;
  sed_total(st, c.s, 2, f.inputs());
  EXPECT_NEAR(st.qtx(1), 6.0 - 0.02 - 0.0006 + 0.6 * 0.6, 1e-14);
  EXPECT_NEAR(st.qty(1), -2.4 + 0.01 + 0.0003 + 0.6 * 0.8, 1e-14);
}

// A grid with a hole, so that input-grid ids differ from cell numbers.
testing::DrawnGrid holed_grid() {
  // The '.' leaves a hole, so cell numbers after it shift while input ids keep counting it: column
  // 2 of row 1 has id 2, column 4 of row 2 id 8.
  return testing::drawn_grid({"1.11", "1111"});
}

// For Ct, dzb and the top-layer fraction change, the line reports the signed value of largest
// magnitude among wet cells. Cell e holds the largest Ct, but its flag is 2, so Ct comes from a.
// For dzb, -0.2 at b beats 0.1 at a by magnitude, and the sign is kept.
TEST(SedStepStat, TheLineNamesTheInputGridIdsOfTheLargestValues) {
  const testing::DrawnGrid dg = holed_grid();
  const GridGeometry& g = dg.g;
  BedCase c = bed_case(g.ncellsD, 2);
  Array1<int> iwet(g.ncellsD, 1);
  const int a = dg.id(2, 1), b = dg.id(4, 2), e = dg.id(1, 2);
  c.st.ct(a) = 1.25;
  c.st.dzb(b) = -0.2;
  c.st.dzb(a) = 0.1;
  c.st.pbk1(e, 2) = 0.6;
  c.st.pbk(1)(e, 2) = 0.25;
  c.st.ct(e) = 9.0;
  iwet(e) = 2;  // only a flag of 1 is wet here
  c.st.pbk(1)(e, 2) = 0.5;
  c.st.pbk1(a, 1) = 0.125;  // d = 0.125 - 0.5 = -0.375
  CapturedDiag cd;
  sed_step_stat(c.st, c.s, g, iwet, cd.d);
  EXPECT_EQ(cd.screen(),
            "   Ct(     2)=  1.25000, dzb(     8)= -0.20000, dpbk(     2)= -0.37500\n");
  EXPECT_EQ(g.idmap(a), 2);
  EXPECT_EQ(g.idmap(b), 8);

  // Single size: no "dpbk(" part; all dry: the first cell and zeros.
  c.s.nsed = 1;
  iwet.fill(0);
  CapturedDiag dry;
  sed_step_stat(c.st, c.s, g, iwet, dry.d);
  EXPECT_EQ(dry.screen(), "   Ct(     1)=  0.00000, dzb(     1)=  0.00000\n");
}

// Every cell ties: Ct is 3, |dzb| is 0.5 and the change 0.75 - 0.5 = 0.25 everywhere, so cell 1,
// whose odd index gives +0.5, must be the one printed.
TEST(SedStepStat, TiesGoToTheLowestCellWithAnyNumberOfThreads) {
  const GridGeometry g = testing::uniform_grid(40, 10, 1.0);
  BedCase c = bed_case(g.ncellsD, 2);
  Array1<int> iwet(g.ncellsD, 1);
  for (int i = 1; i <= g.ncells; ++i) {
    c.st.ct(i) = 3.0;
    c.st.dzb(i) = i % 2 ? 0.5 : -0.5;
    c.st.pbk1(i, 1) = 0.75;
  }
  // One and four threads must print the same line, so however the cells are shared out the tie
  // resolves to the lowest cell.
  for (int threads : {1, 4}) {
    CapturedDiag cd;
    testing::on_threads(threads, [&] { sed_step_stat(c.st, c.s, g, iwet, cd.d); });
    EXPECT_EQ(cd.screen(),
              "   Ct(     1)=  3.00000, dzb(     1)=  0.50000, dpbk(     1)=  0.25000\n")
        << threads;
  }
}

// Distinct flow and wave values, so each line of a dump shows which field it printed.
SedDumpCell dump_values() {
  SedDumpCell c;
  c.su = 1.5;
  c.sp = -2.0;
  c.h = 3.0;
  c.eta = 0.25;
  c.uv = 0.5;
  c.u = 0.3;
  c.v = -0.4;
  c.whgt = 1.0;
  c.worb = 0.75;
  c.worbrep = 0.5;
  c.wang = 90.0;
  c.wper = 8.0;
  c.wlen = 64.0;
  return c;
}

// Mode 3 prints the wave lines; column 4, row 2 is input id 8 on the holed grid.
TEST(SedCellDump, ACartesianCellVerbatimOnScreenAndInTheDiagnosticFile) {
  const testing::DrawnGrid dg = holed_grid();
  const GridGeometry& g = dg.g;
  BedCase c = bed_case(g.ncellsD, 2);
  const int i = dg.id(4, 2);
  c.st.Ctk1(i, 2) = 0.125;
  c.st.Ctk(i, 2) = 0.25;
  c.st.Ctkstar(i, 2) = 0.5;
  c.st.CtstarP(i, 2) = 1.0;
  c.st.Sb(i, 2) = -0.001;
  c.st.dzb(i) = -1.75;
  TempDir dir;
  // Given a file, the captured diagnostics also go to KAV_DIAG.txt, which is then compared with
  // the screen text.
  CapturedDiag cd({}, dir.file("KAV_DIAG.txt"));
  sed_cell_dump(i, 2, c.st, g, dump_values(), 3, cd.d);
  const std::string expected =
      "\n"
      " id =           8 ks =           2\n"
      "  Column =           4 Row =           2\n"
      " Ctk1(i,ks) =   1.250000000000000E-01\n"
      " Ctk(i,ks) =   2.500000000000000E-01\n"
      " Ctkstar(i,ks) =   5.000000000000000E-01\n"
      " CtstarP(i,ks) =   1.000000000000000E+00\n"
      " pbk(i,ks,1) =   5.000000000000000E-01\n"
      " Sb(i,ks) =  -1.000000000000000E-03\n"
      " alphat(i) =   1.000000000000000E+00\n"
      " su(i) =   1.500000000000000E+00\n"
      " sp(i) =  -2.000000000000000E+00\n"
      " h(i) =   3.000000000000000E+00\n"
      " eta(i) =   2.500000000000000E-01\n"
      " zb(i) =  -1.000000000000000E+00\n"
      " dzb(i) =  -1.750000000000000E+00\n"
      " uv(i) =   5.000000000000000E-01\n"
      " u(i) =   3.000000000000000E-01\n"
      " v(i) =  -4.000000000000000E-01\n"
      " Whgt(i) =   1.000000000000000E+00\n"
      " Worb(i)    7.500000000000000E-01\n"
      " Worbrep(i) =   5.000000000000000E-01\n"
      " Wang(i) =   9.000000000000000E+01\n"
      " Wper(i) =   8.000000000000000E+00\n"
      " Wlen(i) =   6.400000000000000E+01\n";
  EXPECT_EQ(cd.screen(), expected);
  EXPECT_EQ(testing::read_file(dir.file("KAV_DIAG.txt")), expected);
}

TEST(SedCellDump, NoColumnAndRowOffCartesianGridsAndNoWavesInModeTwo) {
  const GridGeometry mesh = testing::read_mesh(testing::jittered_mesh(3, 2));
  const GridGeometry tel = testing::telescoping_grid(8, 4, 1.0, 3, 6, 1, 2);
  for (const GridGeometry* g : {&mesh, &tel}) {
    BedCase c = bed_case(g->ncellsD, 1);
    CapturedDiag cd;
    sed_cell_dump(2, 1, c.st, *g, dump_values(), 2, cd.d);
    const std::string out = cd.screen();
    EXPECT_EQ(out.find("Column"), std::string::npos);
    EXPECT_EQ(out.find("Whgt"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\n v(i) =  -4.000000000000000E-01\n")) << out;
    // The Cartesian dump's 25 newlines, less the Column line and the six wave lines, leave 18.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 18);
  }
}

}  // namespace
}  // namespace kav
