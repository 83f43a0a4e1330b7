// Avalanching: slopes brought to the angle of repose, volume kept, the hard bottom respected,
// and the report lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sediment/sed_bed_state.h"
#include "sediment/sed_step.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::bed_case;
using testing::BedCase;
using testing::CapturedDiag;

constexpr double kTan = 0.62486935190932746;  // tan 32 degrees

double volume(const GridGeometry& g, const Array1<double>& zb) {
  double v = 0.0;
  for (int i = 1; i <= g.ncells; ++i) v += g.areap(i) * zb(i);
  return v;
}

// The steepest slope between two active cells.
double steepest(const GridGeometry& g, const Array1<double>& zb) {
  double s = 0.0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int b = g.cell2cell(k, i);
      if (b <= g.ncells) s = std::max(s, std::abs(zb(b) - zb(i)) / g.dcell(k, i));
    }
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

struct AvalancheRun {
  Array1<double> zb;
  BedCase c;
  std::string screen;
};

// A step of height h where x passes x0, avalanched on grid g.
AvalancheRun step_run(const GridGeometry& g, double x0, double h, double relax, int iterations,
                      int threads = 1, double hard = -999.0) {
  AvalancheRun r{Array1<double>(g.ncellsD, 0.0), bed_case(g.ncellsD, 1), {}};
  for (int i = 1; i <= g.ncells; ++i) {
    r.zb(i) = g.x(i) > x0 ? h : 0.0;
    if (g.x(i) > x0) r.c.st.hardbottom(i) = hard;
  }
  r.c.s.avalanche_relax_coefficient = relax;
  r.c.s.avalanche_max_iterations = iterations;
  CapturedDiag cd;
  testing::on_threads(threads, [&] { avalanche(r.c.st, r.c.s, g, r.zb, cd.d); });
  r.screen = cd.screen();
  return r;
}

TEST(Avalanche, AStepBecomesARampAtTheAngleOfRepose) {
  const GridGeometry g = testing::uniform_grid(24, 1, 1.0);
  Array1<double> start(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncells; ++i) start(i) = g.x(i) > 12.0 ? 3.0 : 0.0;
  const AvalancheRun r = step_run(g, 12.0, 3.0, 0.5, 2000);
  EXPECT_LE(steepest(g, r.zb), kTan + 1e-4);
  EXPECT_NEAR(volume(g, r.zb), volume(g, start), 1e-10);
  // Centred on the step: the ramp is symmetric about half the height.
  for (int j = 1; j <= 12; ++j) EXPECT_NEAR(r.zb(12 + j) + r.zb(13 - j), 3.0, 1e-9) << j;
  for (int i = 1; i <= g.ncells; ++i) EXPECT_NEAR(r.c.st.dzb(i), r.zb(i) - start(i), 1e-12);
}

TEST(Avalanche, TelescopingGridAndMeshKeepVolumeAndReachTheAngle) {
  const GridGeometry tel = testing::telescoping_grid(16, 8, 1.0, 5, 12, 3, 6);
  const GridGeometry mesh = testing::read_mesh(testing::jittered_mesh(10, 6, false, 0.0, 0.0, 1.0));
  for (const GridGeometry* g : {&tel, &mesh}) {
    const double x0 = g == &tel ? 8.0 : 5.0;
    Array1<double> start(g->ncellsD, 0.0);
    for (int i = 1; i <= g->ncells; ++i) start(i) = g->x(i) > x0 ? 2.0 : 0.0;
    const AvalancheRun r = step_run(*g, x0, 2.0, 0.5, 5000);
    EXPECT_LE(steepest(*g, r.zb), kTan + 1e-4) << g->grid_type;
    EXPECT_NEAR(volume(*g, r.zb), volume(*g, start), 1e-9) << g->grid_type;
    const AvalancheRun four = step_run(*g, x0, 2.0, 0.5, 5000, 4);
    EXPECT_EQ(four.zb, r.zb) << g->grid_type;
    EXPECT_EQ(four.screen, r.screen) << g->grid_type;
  }
}

TEST(Avalanche, OneSteepFaceWithFullRelaxationIsFixedInOneIteration) {
  const GridGeometry g = testing::uniform_grid(2, 1, 1.0);
  AvalancheRun r{Array1<double>(g.ncellsD, 0.0), bed_case(g.ncellsD, 2), {}};
  r.zb(2) = 2.0;
  r.c.s.avalanche_relax_coefficient = 1.0;
  r.c.st.pbk(1)(1, 1) = 0.25;
  r.c.st.pbk(1)(1, 2) = 0.75;
  CapturedDiag cd;
  avalanche(r.c.st, r.c.s, g, r.zb, cd.d);
  const double half = (2.0 - kTan) / 2.0;
  EXPECT_NEAR(r.zb(1), half, 1e-15);
  EXPECT_NEAR(r.zb(2), 2.0 - half, 1e-15);
  EXPECT_NEAR(r.zb(2) - r.zb(1), kTan, 1e-15);
  EXPECT_NEAR(r.c.st.dzbk(1, 1), 0.25 * half, 1e-15);
  EXPECT_NEAR(r.c.st.dzbk(1, 2), 0.75 * half, 1e-15);
  // Both cells changed as much; the lower-numbered one is reported.
  EXPECT_EQ(cd.screen(),
            " Avalanching:  Iteration    Number\n"
            "                   1           1\n"
            "                   2           0\n"
            "   dzbav(     1) =   0.68757\n");
}

TEST(Avalanche, ReportLinesEveryFiftyIterationsAndAtConvergence) {
  const GridGeometry g = testing::uniform_grid(12, 1, 1.0);
  const AvalancheRun r = step_run(g, 6.0, 2.0, 0.1, 1000);
  const std::vector<std::string> l = lines_of(r.screen);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], " Avalanching:  Iteration    Number");
  EXPECT_EQ(l[1].substr(0, 20), "                   1");
  for (size_t j = 2; j + 2 < l.size(); ++j)
    EXPECT_EQ(std::stoi(l[j].substr(12, 8)) % 50, 0) << l[j];
  const std::string last = l[l.size() - 2];
  EXPECT_NE(std::stoi(last.substr(12, 8)) % 50, 0);
  EXPECT_EQ(last.substr(20), "           0");
  EXPECT_EQ(l.back().substr(0, 9), "   dzbav(");
  EXPECT_EQ(l.back().size(), 28u);

  // Stopped by the limit: the last line before "dzbav(" is that of the last multiple of 50.
  const AvalancheRun cut = step_run(g, 6.0, 2.0, 0.1, 60);
  const std::vector<std::string> m = lines_of(cut.screen);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(std::stoi(m[2].substr(12, 8)), 50);
  EXPECT_EQ(m[3].substr(0, 9), "   dzbav(");
}

TEST(Avalanche, GentleBedsAndZeroIterationsAreLeftAlone) {
  const GridGeometry g = testing::uniform_grid(6, 1, 1.0);
  for (int iterations : {200, 0}) {
    AvalancheRun r{Array1<double>(g.ncellsD, 0.0), bed_case(g.ncellsD, 1), {}};
    for (int i = 1; i <= g.ncells; ++i) r.zb(i) = iterations == 0 ? 5.0 * i : 0.6 * i;
    const Array1<double> start = r.zb;
    r.c.s.avalanche_max_iterations = iterations;
    CapturedDiag cd;
    avalanche(r.c.st, r.c.s, g, r.zb, cd.d);
    EXPECT_EQ(r.zb, start);
    EXPECT_EQ(cd.screen(), "");
  }
}

TEST(Avalanche, TheHardBottomIsNeverBreached) {
  const GridGeometry g = testing::uniform_grid(2, 1, 1.0);
  // The higher cell on its hard bottom: never corrected, however steep.
  {
    AvalancheRun r{Array1<double>(g.ncellsD, 0.0), bed_case(g.ncellsD, 1), {}};
    r.zb(2) = 5.0;
    r.c.st.hardbottom(2) = 5.0;
    const Array1<double> start = r.zb;
    CapturedDiag cd;
    avalanche(r.c.st, r.c.s, g, r.zb, cd.d);
    EXPECT_EQ(r.zb, start);
    EXPECT_EQ(cd.screen(), "");
  }
  // A hard bottom just below the higher cell, and a step over a strip whose upper side has its
  // hard bottom 0.1 m down: no cell ends below it, and volume is kept.
  for (double relax : {1.0, 0.1}) {
    AvalancheRun r{Array1<double>(g.ncellsD, 0.0), bed_case(g.ncellsD, 1), {}};
    r.zb(2) = 2.0;
    r.c.st.hardbottom(2) = 1.9;
    r.c.s.avalanche_relax_coefficient = relax;
    CapturedDiag cd;
    avalanche(r.c.st, r.c.s, g, r.zb, cd.d);
    EXPECT_GE(r.zb(2), 1.9);
    EXPECT_LT(r.zb(2), 2.0);
    EXPECT_NEAR(r.zb(1) + r.zb(2), 2.0, 1e-13);
  }
  const GridGeometry strip = testing::uniform_grid(12, 3, 1.0);
  const AvalancheRun r = step_run(strip, 6.0, 2.0, 0.3, 500, 1, 1.9);
  double start = 0.0;
  for (int i = 1; i <= strip.ncells; ++i) {
    start += strip.x(i) > 6.0 ? 2.0 : 0.0;
    EXPECT_GE(r.zb(i), r.c.st.hardbottom(i)) << i;
  }
  EXPECT_NEAR(volume(strip, r.zb), start, 1e-10);
}

// A wet cell eroding beside a dry slope of 0.3 shares its erosion with the slope: the weight
// 2 min(0.3 - 0.05, 0.5) times 0.5 is 0.25, so the wet cell loses three quarters and the dry cell
// one quarter of the volume, which is kept. A second dry cell at the same level takes nothing.
TEST(DryErosion, AWetCellSharesItsErosionWithTheDrySlopeAboveIt) {
  const GridGeometry g = testing::uniform_grid(3, 1, 2.0);
  Array1<int> iwet(g.ncellsD, 0);
  iwet(2) = 1;
  Array1<double> zb1(g.ncellsD, 0.0), dzb(g.ncellsD, 0.0);
  zb1(1) = 0.6;  // 0.3 above the wet cell's new bed over the 2 m between the centres
  zb1(2) = 0.1;
  dzb(2) = -0.1;
  Array1<double> zb = zb1;
  zb(2) += dzb(2);
  // The dry cell 3 lies level with the wet cell's new bed.
  zb1(3) = zb(3) = zb(2);
  const double before = dzb(2) * g.areap(2);
  CapturedDiag cd;
  EXPECT_EQ(sed_dry_erosion(g, iwet, zb1, zb, dzb, cd.d), 1);
  double after = 0.0;
  for (int i = 1; i <= 3; ++i) after += dzb(i) * g.areap(i);
  EXPECT_NEAR(after, before, 1e-6 * std::abs(before));
  EXPECT_NEAR(dzb(2), -0.075, 1e-15);
  EXPECT_NEAR(dzb(1), -0.025, 1e-15);
  EXPECT_EQ(dzb(3), 0.0);
  EXPECT_NEAR(zb(1), 0.575, 1e-15);
  EXPECT_NEAR(zb(2), 0.025, 1e-15);
  const std::vector<std::string> l = lines_of(cd.screen());
  EXPECT_NE(std::find(l.begin(), l.end(), "    Number of wet cells with reduced erosion: 1"),
            l.end())
      << cd.screen();
  EXPECT_NE(std::find(l.begin(), l.end(), "    Maximum erosion of dry cell:             -0.025 m"),
            l.end())
      << cd.screen();
  EXPECT_EQ(cd.screen().find("Problem distributing"), std::string::npos);
  // A dry cell between two eroding wet cells takes its share from each: the volume is kept.
  Array1<int> wet_ends(g.ncellsD, 1);
  wet_ends(2) = 0;
  Array1<double> b1(g.ncellsD, 0.0), dz(g.ncellsD, 0.0);
  b1(2) = 0.6;
  dz(1) = -0.1;
  dz(3) = -0.2;
  Array1<double> b = b1;
  CapturedDiag both;
  EXPECT_EQ(sed_dry_erosion(g, wet_ends, b1, b, dz, both.d), 2);
  EXPECT_NEAR(dz(1) + dz(2) + dz(3), -0.3, 1e-15);
  EXPECT_LT(dz(2), 0.0);
  // Nothing eroding, nothing shared, nothing written.
  CapturedDiag quiet;
  Array1<double> none(g.ncellsD, 0.0);
  EXPECT_EQ(sed_dry_erosion(g, iwet, zb1, zb, none, quiet.d), 0);
  EXPECT_EQ(quiet.screen(), "");
}

}  // namespace
}  // namespace kav
