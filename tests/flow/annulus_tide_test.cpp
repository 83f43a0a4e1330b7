// A tide in a quarter annulus: the classic analytic test of tidal models. Depth grows as r^2
// from the closed inner arc to the outer arc, where one harmonic constituent drives the level;
// the straight sides are walls. Without friction the linear equations have the radial answer
// eta(r) = A r^s1 + B r^s2, s = -1 +- sqrt(1 - beta), beta = w^2 / (g h0), with no flow through
// the inner arc. The implicit step answers the same equations with the time derivative
// (1 - exp(-i w dt)) / dt in place of i w (its transfer function); that is the answer each run
// must match. Triangles and quadrilaterals must both run for several periods without growth.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "flow_case.h"
#include "support/grids.h"

namespace kav::test {
namespace {

using cplx = std::complex<double>;
using testing::MeshBuilder;

constexpr double kGrav = 9.81;
constexpr double kR1 = 60960.0, kR2 = 152400.0;  // m
constexpr double kH1 = 3.048;                    // depth at the inner arc, m
constexpr double kH0 = kH1 / (kR1 * kR1);        // depth = kH0 r^2
constexpr double kSpeed = 28.984104;             // M2, degrees per hour
constexpr double kAmp = 0.03048;                 // m
constexpr double kOmega = kSpeed * std::numbers::pi / 180.0 / 3600.0;
constexpr double kPeriod = 2.0 * std::numbers::pi / kOmega;  // s

// The level's complex amplitude at radius r for a unit amplitude on the outer arc, under a
// time derivative whose symbol is iw.
cplx annulus_level(double r, cplx iw) {
  const cplx beta = -iw * iw / (kGrav * kH0);
  const cplx root = std::sqrt(cplx(1.0) - beta);
  const cplx s1 = -1.0 + root, s2 = -1.0 - root;
  // F(r) = r^s1 + B r^s2 with F'(r1) = 0.
  const cplx b = -s1 * std::pow(cplx(kR1), s1 - 1.0) / (s2 * std::pow(cplx(kR1), s2 - 1.0));
  auto f = [&](double x) { return std::pow(cplx(x), s1) + b * std::pow(cplx(x), s2); };
  return f(r) / f(kR2);
}

enum class Cells { quads, triangles };

// nr by nt cells of the annulus, as quadrilaterals or each cut in two; the outer arc is node
// string 1.
std::string annulus_mesh(int nr, int nt, Cells cells) {
  MeshBuilder b;
  auto node = [&](int i, int j) {
    const double r = kR1 + (kR2 - kR1) * i / nr;
    const double t = 0.5 * std::numbers::pi * j / nt;
    return b.node(r * std::cos(t), r * std::sin(t), kH0 * r * r);
  };
  for (int j = 0; j < nt; ++j) {
    for (int i = 0; i < nr; ++i) {
      if (cells == Cells::quads) {
        b.element({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
      } else if ((i + j) % 2 == 0) {
        b.element({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
        b.element({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
      } else {
        b.element({node(i, j), node(i + 1, j), node(i, j + 1)});
        b.element({node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
      }
    }
  }
  std::vector<int> outer;
  for (int j = 0; j <= nt; ++j) outer.push_back(node(nr, j));
  b.string(outer);
  return b.text();
}

struct AnnulusRun {
  double worst_ratio = 0.0;  // largest |measured / expected - 1| of the level's amplitude
  double worst_phase = 0.0;  // largest phase error of the level, radians
  double umax = 0.0;         // largest speed of the last period, m/s
  // At the end of each period: the energy (per unit density, m5/s2), and the work done on the
  // basin through the outer arc in that period.
  std::vector<double> energy, work;
  // The energy the step removed in period p (from 1): work minus gain; negative when the step
  // created energy.
  double dissipated(size_t p) const { return work[p] - (energy[p] - energy[p - 1]); }
};

// Runs nr by nt cells (of each kind) for the given periods of per_period steps each, and compares
// the level of the last period with the answer of the time scheme.
AnnulusRun run_annulus(Cells cells, const std::string& friction, int nr, int nt, int per_period,
                       int periods) {
  FlowCase c;
  c.write("case.2dm", annulus_mesh(nr, nt, cells));
  const double dt = kPeriod / per_period;
  c.setup(fmt::format(
      "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n{}"
      "BOUNDARY_BEGIN\n  NODESTRING case.2dm 1\n  WSE_BEGIN\n    WSE_CONSTITUENTS HARMONIC\n"
      "  END\n  HARMONIC_BEGIN\n    HARMONIC {} {} 0.0\n  END\nBOUNDARY_END\n",
      basic_cards(dt, friction), kSpeed, kAmp));
  c.set_level([](double, double) { return 0.0; });
  const GridGeometry& g = c.m.grid;
  const FlowState& f = c.m.flow;
  auto energy = [&] {
    double e = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      const double eta = f.p(i) / kGrav;
      e += g.areap(i) * (kGrav * eta * eta + f.h(i) * (f.u(i) * f.u(i) + f.v(i) * f.v(i)));
    }
    return 0.5 * e;
  };
  // The faces of the outer arc are those whose dummy cell lies beyond the last ring of centres.
  const double rb = kR2 - 0.25 * (kR2 - kR1) / nr;
  auto boundary_power = [&] {
    double w = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb <= g.ncells || std::hypot(g.x(nb), g.y(nb)) < rb) continue;
        w -= f.pk(k, i) * f.flux(k, i);  // g eta times the inflow
      }
    }
    return w;
  };
  AnnulusRun r;
  r.energy.push_back(energy());
  r.work.push_back(0.0);
  std::vector<cplx> fit(static_cast<size_t>(g.ncells) + 1, 0.0);
  double work = 0.0;
  for (int n = 1; n <= periods * per_period; ++n) {
    c.step();
    work += boundary_power() * dt;
    const double t = c.m.clock.time_sec;
    if (n > (periods - 1) * per_period) {
      for (int i = 1; i <= g.ncells; ++i) {
        fit[static_cast<size_t>(i)] += f.p(i) / kGrav * std::exp(cplx(0.0, -kOmega * t));
        r.umax = std::max(r.umax, std::hypot(f.u(i), f.v(i)));
      }
    }
    if (n % per_period == 0) {
      r.energy.push_back(energy());
      r.work.push_back(work);
      work = 0.0;
    }
  }
  // The forcing on the outer arc is kAmp cos(w t): complex amplitude kAmp.
  const cplx iw_scheme = (1.0 - std::exp(cplx(0.0, -kOmega * dt))) / dt;
  for (int i = 1; i <= g.ncells; ++i) {
    const cplx measured = 2.0 * fit[static_cast<size_t>(i)] / static_cast<double>(per_period);
    const cplx want = kAmp * annulus_level(std::hypot(g.x(i), g.y(i)), iw_scheme);
    r.worst_ratio = std::max(r.worst_ratio, std::abs(std::abs(measured) / std::abs(want) - 1.0));
    r.worst_phase = std::max(r.worst_phase, std::abs(std::arg(measured / want)));
  }
  return r;
}

// 36 steps a period damp the start within six periods; the tide of the last one is the time
// scheme's answer to within the error of 8 cells across (the radial profile's curvature).
TEST(AnnulusTide, QuadrilateralsAndTrianglesFollowTheAnalyticTide) {
  for (Cells cells : {Cells::quads, Cells::triangles}) {
    for (const char* friction : {"", "MANNINGS_N_CONSTANT 0.02\n"}) {
      SCOPED_TRACE(std::string(cells == Cells::quads ? "quadrilaterals" : "triangles") +
                   (*friction != 0 ? ", with friction" : ", frictionless"));
      const AnnulusRun r = run_annulus(cells, friction, 8, 8, 36, 6);
      // Friction at the currents of a 3 cm tide (3 cm/s) changes the level by little.
      EXPECT_LT(r.worst_ratio, 0.08);
      EXPECT_LT(r.worst_phase, 0.08);
      EXPECT_NEAR(r.energy[6] / r.energy[5], 1.0, 0.01);
      for (size_t p = 2; p < r.energy.size(); ++p) EXPECT_GT(r.dissipated(p), 0.0) << p;
    }
  }
}

// On a fine step the time scheme hardly damps, and the basin must not create energy: in every
// period the work done through the outer arc is at least the energy gained. A least-squares
// pressure gradient of wet triangles, which is not the partner of the divergence of the face
// fluxes, fed a mode that took the current from 3 cm/s to 0.75 m/s within four periods (energy
// created in the third period).
TEST(AnnulusTide, TrianglesCreateNoEnergyOnAFineStep) {
  const AnnulusRun r = run_annulus(Cells::triangles, "", 8, 8, 300, 4);
  for (size_t p = 2; p < r.energy.size(); ++p) {
    EXPECT_GT(r.dissipated(p), 0.0) << "period " << p;
    EXPECT_LT(r.energy[p], r.energy[1]) << "period " << p;
  }
  EXPECT_LT(r.umax, 0.1);
}

}  // namespace
}  // namespace kav::test
