// Derived wave fields on the wave grid and the surface roller: the dissipation from the energy
// flux, the mass flux's momentum, and the roller's steady balance against its analytic solution.
#include "steering/steer_roller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace kav {
namespace {

constexpr double kRollerG = 9.806;
constexpr double kRho = 1025.0;

// A wave grid of cells of the given widths along i, nj rows of 1 m, uniform fields: depth h,
// height H, period T, waves along +x.
struct Grid {
  SteerState st;
  std::ostringstream out;
  Diag d;
  Grid(const std::vector<double>& wx, int nj, double h, double H, double T) {
    d.out = &out;
    st.nwavecells = static_cast<int>(wx.size());
    st.nwavecells_x = nj;
    steer_alloc_wavfl(st);
    steer_alloc_flwav(st, 1);
    for (int i = 1; i <= st.nwavecells; ++i) st.frame.wx(i) = wx[static_cast<size_t>(i - 1)];
    st.frame.wy.fill(1.0);
    st.frame.xc = steer_cell_centres(st.frame.wx);
    st.frame.yc = steer_cell_centres(st.frame.wy);
    bool fv = false;
    wave_grid_spacing(st, true, fv);
    st.wav_dep.fill(h);
    st.wav_hgt.fill(H);
    st.wav_per.fill(T);
    st.wav_unitx.fill(1.0);
    st.wav_brkind.fill(1.0);
  }
};

std::vector<double> uniform(int n, double w) {
  return std::vector<double>(static_cast<size_t>(n), w);
}

TEST(WaveDissipation, UniformWavesKeepTheModelsDissipationWhereTheyBreak) {
  Grid g(uniform(6, 10.0), 4, 5.0, 1.0, 8.0);
  g.st.wav_diss.fill(3.0);
  g.st.wav_brkind(2, 2) = 0.0;
  g.st.wav_brkind(3, 2) = 0.5;
  wave_dissipation(g.st, kRho, kRollerG);
  EXPECT_NEAR(g.st.wav_diss(4, 3), 3.0, 1e-9);
  EXPECT_EQ(g.st.wav_diss(2, 2), 0.0);
  EXPECT_NEAR(g.st.wav_diss(3, 2), 1.5, 1e-9);
}

// Shoaling waves that lose a known energy flux between cells: the dissipation is the flux's
// change over the distance, where that exceeds the model's own value.
TEST(WaveDissipation, TheEnergyFluxsChangeGivesTheDissipation) {
  Grid g(uniform(5, 10.0), 3, 5.0, 1.0, 8.0);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 5; ++i) g.st.wav_hgt(i, j) = 1.0 - 0.1 * i;
  wave_dissipation(g.st, kRho, kRollerG);
  // Energy flux at cell i from linear theory, independently: E cg with cg from k h.
  auto flux = [](double H) {
    const double h = 5.0, sigma = 2.0 * 3.141592653589793 / 8.0;
    double k = sigma / std::sqrt(kRollerG * h);
    for (int it = 0; it < 100; ++it) k = sigma * sigma / (kRollerG * std::tanh(k * h));
    const double c = sigma / k, n = 0.5 + k * h / std::sinh(2.0 * k * h);
    return 0.0625 * kRho * kRollerG * H * H * c * n;
  };
  const double want = std::abs(flux(0.6) - flux(0.8)) / 20.0;
  // The wave number is the wave model's own, found to its tolerance.
  EXPECT_NEAR(g.st.wav_diss(3, 2), want, 1.5e-2 * want);
}

TEST(WaveMassFlux, GridsNarrowerThanThreeCellsKeepTheirForcing) {
  Grid g(uniform(2, 10.0), 5, 2.0, 1.0, 8.0);
  g.st.wav_strx.fill(0.25);
  wave_mass_flux(g.st, kRho, kRollerG);
  EXPECT_EQ(g.st.wav_strx(2, 3), 0.25);
  // Uniform waves carry a uniform mass flux: no divergence inside a wider grid either.
  Grid w(uniform(5, 10.0), 5, 2.0, 1.0, 8.0);
  w.st.wav_strx.fill(0.25);
  wave_mass_flux(w.st, kRho, kRollerG);
  EXPECT_NEAR(w.st.wav_strx(3, 3), 0.25, 1e-12);
}

// Uniform waves on a flat bed carry uniform radiation stresses: no forcing, inside or at the
// edges, whatever forcing the fields held before, on uniform and varying cells alike.
TEST(WaveRadStress, UniformWavesOnAFlatBedGiveNoForcing) {
  for (const auto& widths : {uniform(6, 10.0), std::vector<double>{10, 20, 30, 15, 5, 40}}) {
    Grid g(widths, 5, 3.0, 1.2, 8.0);
    g.st.wav_unitx.fill(std::cos(0.6));
    g.st.wav_unity.fill(std::sin(0.6));
    g.st.wav_u.fill(0.3);
    g.st.wav_strx.fill(0.25);
    g.st.wav_stry.fill(-0.25);
    wave_rad_stress(g.st, kRho, kRollerG);
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(g.st.wav_strx(i, j), 0.0) << i << " " << j;
        EXPECT_EQ(g.st.wav_stry(i, j), 0.0) << i << " " << j;
      }
  }
}

// Deep-water waves (k h cut to 10) whose energy grows linearly along x, on cells of varying
// width: the stresses are linear, so every difference is exact: -(dSxx/dx, dSxy/dx) / rho with
// S = rho g H^2/16 ((cos^2 a + 1) n - 1/2) and n cos a sin a. Below 0.01 m there are no waves.
TEST(WaveRadStress, AnEnergyGradientInDeepWater) {
  const std::vector<double> widths = {10, 20, 30, 15, 5, 40};
  Grid g(widths, 4, 100.0, 0.0, 4.0);
  const double slope = 0.02, a = 0.6, cs = std::cos(a), sn = std::sin(a);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 6; ++i) {
      g.st.wav_hgt(i, j) = std::sqrt(0.5 + slope * g.st.frame.xc(i));
      g.st.wav_unitx(i, j) = cs;
      g.st.wav_unity(i, j) = sn;
    }
  wave_rad_stress(g.st, kRho, kRollerG);
  const double n = 0.5 + 10.0 / std::sinh(20.0), dE = kRollerG * slope / 16.0;
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(g.st.wav_strx(i, j), -dE * ((cs * cs + 1.0) * n - 0.5), 1e-12) << i << " " << j;
      EXPECT_NEAR(g.st.wav_stry(i, j), -dE * n * cs * sn, 1e-12) << i << " " << j;
    }
  // A dry row: no stress there, so the rows beside it feel its edge.
  for (int i = 1; i <= 6; ++i) g.st.wav_dep(i, 4) = 0.005;
  wave_rad_stress(g.st, kRho, kRollerG);
  EXPECT_EQ(g.st.wav_stry(3, 4) > 0.0, true);
}

// Steady roller over a flat bed with a uniform source: c dR/dx = alpha D - g beta R / c from
// R = 0 at the first cell gives R(x) = R_inf (1 - exp(-g beta x / c^2)), R_inf = alpha D c /
// (g beta). The converged solve meets it to the first-order scheme's error, on uniform cells and
// on cells of varying width alike.
TEST(RollerSolve, ConvergedRollerMeetsItsEnergyBalance) {
  const double h = 0.5, D = 10.0;
  const double c = std::sqrt(kRollerG * h);
  RollerSettings r;
  const double rinf =
      r.roller_efficiency_coefficient * D * c / (kRollerG * r.roller_dissipation_coefficient);
  const double k = kRollerG * r.roller_dissipation_coefficient / (c * c);
  std::vector<double> varying;
  for (int i = 0; i < 120; ++i) varying.push_back((i / 5) % 2 == 0 ? 0.1 : 0.15);
  for (const auto& widths : {uniform(120, 0.1), varying}) {
    for (const int scheme : {1, 3}) {
      Grid g(widths, 3, h, 0.3, 6.0);
      g.st.wav_diss.fill(D);
      r.roller_scheme = scheme;
      RollerOutput out;
      ASSERT_TRUE(rol_solve(g.st, r, kRollerG, kRho, 0.05, out, g.d)) << g.out.str();
      double worst = 0.0;
      for (int i = 2; i < g.st.nwavecells; ++i) {
        const double x = g.st.frame.xc(i) - g.st.frame.xc(1);
        const double want = rinf * (1.0 - std::exp(-k * x));
        worst = std::max(worst, std::abs(g.st.roller_energy(i, 2) - want) / rinf);
      }
      EXPECT_LT(worst, 0.03) << "scheme " << scheme << " widths " << widths[1];
      // The first-order balance itself, each difference over the distance between the centres
      // it joins: met to the solve's tolerance in every cell.
      if (scheme == 1)
        for (int i = 2; i < g.st.nwavecells; ++i) {
          const double dx = g.st.frame.xc(i) - g.st.frame.xc(i - 1);
          const double R = g.st.roller_energy(i, 2), Rm = g.st.roller_energy(i - 1, 2);
          const double residual = c * (R - Rm) / dx +
                                  kRollerG * r.roller_dissipation_coefficient * R / c -
                                  r.roller_efficiency_coefficient * D;
          EXPECT_LT(std::abs(residual), 3e-2 * D) << i << " widths " << widths[1];
        }
      // The dissipation grows by the roller's, which balances the source far from the edge.
      EXPECT_NEAR(g.st.wav_diss(100, 2), D + g.st.roller_diss(100, 2), 1e-9);
      EXPECT_EQ(g.st.roller_energy(1, 2), 0.0);
    }
  }
}

TEST(RollerSolve, WithoutBreakingTheRollerEndsAfterTwentySweepsAndAddsNothing) {
  Grid g(uniform(8, 10.0), 4, 5.0, 1.0, 8.0);
  g.st.wav_strx.fill(0.5);
  RollerSettings r;
  ASSERT_TRUE(rol_solve(g.st, r, kRollerG, kRho, 0.05, RollerOutput{}, g.d));
  EXPECT_NE(g.out.str().find("\n     20     0.000E+00\n"), std::string::npos)
      << "[" << g.out.str() << "]";
  EXPECT_NE(g.out.str().find("*** Starting Roller ****"), std::string::npos);
  EXPECT_NE(g.out.str().find("*** Roller Finished ****"), std::string::npos);
  EXPECT_EQ(g.st.wav_strx(4, 2), 0.5);
}

// No force where the water is shallower than the taper depth (5 drying depths), the full force
// where it is twice as deep.
TEST(RollerSolve, TheForceFadesOutInShallowWater) {
  for (const double h : {0.2, 0.6}) {
    Grid g(uniform(40, 0.5), 3, h, 0.1, 6.0);
    g.st.wav_diss.fill(10.0);
    RollerSettings r;
    ASSERT_TRUE(rol_solve(g.st, r, kRollerG, kRho, 0.05, RollerOutput{}, g.d));
    const double dsxx = (g.st.roller_energy(6, 2) - g.st.roller_energy(4, 2)) / 1.0;
    if (h < 0.25) {
      EXPECT_EQ(g.st.wav_strx(5, 2), 0.0);
    } else {
      EXPECT_NEAR(g.st.wav_strx(5, 2), -dsxx / kRho, 1e-12);
      EXPECT_LT(g.st.wav_strx(5, 2), 0.0);
    }
  }
}

}  // namespace
}  // namespace kav
