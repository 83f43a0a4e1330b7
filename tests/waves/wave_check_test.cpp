// The check of the wave fields on the flow grid through their radiation-stress forcing, and the
// wave lengths and orbital velocities of constant waves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "operators/derivatives.h"
#include "operators/interp.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "waves/wave_formulas.h"
#include "waves/waves.h"

namespace kav {
namespace {

using testing::CapturedDiag;

constexpr double kG = 9.81;

// Waves on a Cartesian grid of 10 m cells at rest over a depth h: fields and gradient
// coefficients.
struct Case {
  GridGeometry g;
  DerCoef a, b;
  FlowState f;
  WaveFields w;
  CapturedDiag q;

  Case(int nx, int ny, double h, double H, double L) : g(testing::uniform_grid(nx, ny, 10.0)) {
    const Array2<double> c2f = interp_coef_cell2face(g);
    Array1<int> iwet(g.ncellsD, 1);
    DerSettings s;
    der_init(s, g, c2f, iwet, true, a, b, q.d);
    f.h.resize(g.ncellsD, h);
    f.u.resize(g.ncellsD, 0.0);
    f.v.resize(g.ncellsD, 0.0);
    wave_alloc(w, g.ncellsD);
    w.Whgt.fill(H);
    w.Wlen.fill(L);
    w.Wper.fill(6.0);
    w.wunitx.fill(std::cos(0.4));
    w.wunity.fill(std::sin(0.4));
  }
  WaveStressCheck check() { return wave_stress_check(w, f, b, g.ncells, g.ncellsD, kG, q.d); }
};

// Uniform waves on a flat bed: no forcing anywhere, nothing reported.
TEST(WaveStressCheck, UniformWavesOnAFlatBedGiveNoForcing) {
  Case c(7, 5, 3.0, 1.0, 40.0);
  const WaveStressCheck r = c.check();
  for (int i = 1; i <= c.g.ncells; ++i) {
    EXPECT_NEAR(r.wavstrx(i), 0.0, 1e-12) << i;
    EXPECT_NEAR(r.wavstry(i), 0.0, 1e-12) << i;
  }
  EXPECT_TRUE(r.cells.empty());
  EXPECT_EQ(c.q.screen(), "");
}

// Waves whose energy E = g H^2/16 grows linearly along x in deep water (k h cut to 10): the
// stresses are linear too, the gradients exact, and the forcing is
// -(dE/dx ((cos^2 a + 1) n - 1/2), dE/dx n cos a sin a).
TEST(WaveStressCheck, ForcingOfAnEnergyGradientInDeepWater) {
  Case c(7, 5, 10.0, 0.0, 1.0);
  const double slope = 0.01;  // d(H^2)/dx, 1/m
  for (int i = 1; i <= c.g.ncellsD; ++i) c.w.Whgt(i) = std::sqrt(0.5 + slope * c.g.x(i));
  const WaveStressCheck r = c.check();
  const double n = 0.5 + 10.0 / std::sinh(20.0), cs = std::cos(0.4), sn = std::sin(0.4);
  const double dE = kG * slope / 16.0;
  for (int i = 1; i <= c.g.ncells; ++i) {
    EXPECT_NEAR(r.wavstrx(i), -dE * ((cs * cs + 1.0) * n - 0.5), 1e-12) << i;
    EXPECT_NEAR(r.wavstry(i), -dE * n * cs * sn, 1e-12) << i;
  }
  EXPECT_TRUE(r.cells.empty());
}

// A NaN height is reported at its own cell and at every cell whose gradient stencils reach it, each
// report with the cell's fields and a key asked for; the check goes on to the end.
TEST(WaveStressCheck, ANanHeightIsReportedWhereItsStencilsReach) {
  Case c(7, 5, 3.0, 1.0, 40.0);
  // The cell at the centre of the grid.
  int bad = 0;
  for (int i = 1; i <= c.g.ncells; ++i)
    if (std::abs(c.g.x(i) - 35.0) < 1e-9 && std::abs(c.g.y(i) - 25.0) < 1e-9) bad = i;
  ASSERT_GT(bad, 0);
  c.w.Whgt(bad) = std::numeric_limits<double>::quiet_NaN();
  const WaveStressCheck r = c.check();
  std::set<int> reach = {bad};
  for (int i = 1; i <= c.g.ncells; ++i) {
    for (int k = 1; k <= c.b.nsx(i); ++k)
      if (c.b.isx(k, i) == bad) reach.insert(i);
    for (int k = 1; k <= c.b.nsy(i); ++k)
      if (c.b.isy(k, i) == bad) reach.insert(i);
  }
  EXPECT_EQ(std::set<int>(r.cells.begin(), r.cells.end()), reach);
  EXPECT_TRUE(std::is_sorted(r.cells.begin(), r.cells.end()));
  EXPECT_GE(reach.size(), 5u);

  std::vector<std::string> lines;
  std::istringstream in(c.q.screen());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 14 * r.cells.size());
  const char* labels[] = {" ERROR: Found NaN", " i:          ",
                          " h(i):       ",     " wavstrx(i): ",
                          " wavstry(i): ",     " whgt(i):    ",
                          " wunitx(i):  ",     " wunity(i):  ",
                          " wlen(i):    ",     " wper(i):    ",
                          " Sxx(i):     ",     " Sxy(i):     ",
                          " Syy(i):     ",     "  Press any key to continue"};
  for (size_t n = 0; n < lines.size(); ++n)
    EXPECT_EQ(lines[n].rfind(labels[n % 14], 0), 0u) << lines[n];
  // The report of the bad cell names it and its NaN height.
  const size_t at =
      14 * static_cast<size_t>(std::find(r.cells.begin(), r.cells.end(), bad) - r.cells.begin());
  EXPECT_EQ(std::stoi(lines[at + 1].substr(13)), bad);
  EXPECT_NE(lines[at + 5].find("NaN"), std::string::npos) << lines[at + 5];
}

// A cell with no depth is shallow water (n = 1), not 0/0; a zero wave length cuts k h to 10.
TEST(WaveStressCheck, NoDepthAndNoWaveLengthAreNotReported) {
  Case c(5, 4, 3.0, 1.0, 40.0);
  c.f.h.fill(0.0);
  EXPECT_TRUE(c.check().cells.empty());
  Case d(5, 4, 3.0, 1.0, 0.0);
  EXPECT_TRUE(d.check().cells.empty());
}

// The constant-wave lengths and orbital velocities, on their own: the same values as the
// start-up, from any earlier state; no height, no waves.
TEST(ConstantWaveOrbital, RepeatsTheStartUpValues) {
  Case c(5, 4, 2.0, 0.0, 0.0);
  for (int i = 1; i <= c.g.ncellsD; ++i) {
    c.f.h(i) = 1.0 + 0.2 * i;
    c.f.u(i) = 0.1 * std::sin(i);
    c.f.v(i) = 0.1 * std::cos(i);
  }
  WaveSettings s;
  s.const_wave_height = 0.7;
  s.const_wave_period = 7.0;
  s.const_wave_direction = 50.0;
  WaveFields start;
  wave_init_constant(start, s, 20.0, c.f, c.g.ncells, c.g.ncellsD, kG, c.q.d);
  WaveFields w = start;
  w.Worb.fill(-1.0);
  w.Worbrep.fill(-1.0);
  w.Wlen.fill(-1.0);
  wave_const_orbital(w, s, 20.0, c.f, c.g.ncells, kG, c.q.d);
  for (int i = 1; i <= c.g.ncells; ++i) {
    EXPECT_EQ(w.Wlen(i), start.Wlen(i)) << i;
    EXPECT_EQ(w.Worb(i), start.Worb(i)) << i;
    EXPECT_EQ(w.Worbrep(i), start.Worbrep(i)) << i;
    // The length honours the dispersion relation with the current along the grid-frame
    // direction 30 degrees.
    const double k = 2 * 3.141592653589793 / w.Wlen(i), sigma = 2 * 3.141592653589793 / 7.0;
    const double a = 30.0 * 3.141592653589793 / 180.0;
    const double r = sigma - k * (c.f.u(i) * std::cos(a) + c.f.v(i) * std::sin(a));
    EXPECT_NEAR(r * r, kG * k * std::tanh(k * c.f.h(i)), 2e-3 * r * r) << i;
  }
  // Dummy cells are not visited.
  for (int i = c.g.ncells + 1; i <= c.g.ncellsD; ++i) EXPECT_EQ(w.Wlen(i), -1.0);
  s.const_wave_height = 0.0;
  wave_const_orbital(w, s, 20.0, c.f, c.g.ncells, kG, c.q.d);
  for (int i = 1; i <= c.g.ncells; ++i) {
    EXPECT_EQ(w.Worb(i), 0.0);
    EXPECT_EQ(w.Worbrep(i), 0.0);
    EXPECT_EQ(w.Wlen(i), 10.0);
  }
}

}  // namespace
}  // namespace kav
