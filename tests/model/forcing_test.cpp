// The forcing seam of the flow step: momentum and mass sources that a component puts into the
// forcing input act on the flow as the equations say.
#include <gtest/gtest.h>

#include <cmath>

#include "flow/flow_case.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

// A closed basin of nx by ny square cells of side dx and depth h, at rest.
void closed_basin(FlowCase& c, int nx, int ny, double dx, double h, double dt,
                  const std::string& extra = {}) {
  c.write("basin.cart", cart_grid(nx, ny, dx, dx, [h](int, int) { return h; }));
  c.setup("GRID_FILE basin.cart\n" + basic_cards(dt, extra));
  c.set_level([](double, double) { return 0.0; });
}

// Least-squares slope of the water level against x over the active cells.
double level_slope(const FlowModel& m) {
  const GridGeometry& g = m.grid;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = g.ncells;
  for (int i = 1; i <= g.ncells; ++i) {
    const double x = g.x(i);
    const double eta = m.flow.p(i) * m.hydro.gravinv;
    sx += x, sy += eta, sxx += x * x, sxy += x * eta;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// A uniform wind stress on a closed basin of uniform depth piles the water up against the lee
// shore until the pressure gradient balances it: the steady slope is tau / (rho g h), and the
// water stays where it was.
TEST(FlowForcing, UniformSurfaceStressSetsUpTheSteadySlope) {
  FlowCase c;
  const double h = 10.0;
  closed_basin(c, 20, 4, 500.0, h, 300.0, "MANNINGS_N_CONSTANT 0.03\n");
  FlowModel& m = c.m;
  const double volume0 = c.volume();
  const double rho = 1025.0;
  const double tau = 0.1;  // Pa, along +x
  forcing_momentum_on(m.forcing, m.grid.ncellsD);
  for (int i = 1; i <= m.grid.ncells; ++i) m.forcing.mom_x(i) = tau / rho;
  for (int s = 0; s < 300; ++s) c.step();

  const double expected = tau / (rho * m.hydro.grav * h);
  // The depth grows by the set-up itself (a few mm of 10 m) and the level holds what the
  // pressure residual target leaves: the slope within 1 %.
  EXPECT_NEAR(level_slope(m), expected, 0.01 * expected);
  double umax = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    umax = std::max(umax, std::hypot(m.flow.u(i), m.flow.v(i)));
  EXPECT_LT(umax, 1e-4);  // at rest again
  EXPECT_NEAR(c.volume(), volume0,
              20.0 * 500.0 * 4.0 * 500.0 * m.hydro.pres_target_res / m.hydro.grav);

  // The opposite stress tilts the water the other way.
  for (int i = 1; i <= m.grid.ncells; ++i) m.forcing.mom_x(i) = -tau / rho;
  for (int s = 0; s < 300; ++s) c.step();
  EXPECT_NEAR(level_slope(m), -expected, 0.01 * expected);
}

// A source of Q m3/s in one cell of a closed basin adds Q t to the water the basin holds, to
// the pressure residual target over the basin's area; the water balance counts it.
TEST(FlowForcing, MassSourceAddsItsVolume) {
  FlowCase c;
  closed_basin(c, 8, 6, 100.0, 4.0, 60.0, "WATER_BALANCE ON\n");
  FlowModel& m = c.m;
  const double volume0 = c.volume();
  const double Q = 2.5;
  const int cell = 20;
  forcing_mass_on(m.forcing, m.grid.ncellsD);
  m.forcing.mass_src(cell) = Q;
  const int steps = 50;
  for (int s = 0; s < steps; ++s) c.step();
  const double area = 8 * 6 * 100.0 * 100.0;
  const double tol = area * m.hydro.pres_target_res / m.hydro.grav;
  EXPECT_NEAR(c.volume() - volume0, Q * steps * 60.0, tol);
  // The balance takes the source with the precipitation: what is stored is what came in.
  const WaterBalance& wb = m.step.wb;
  EXPECT_NEAR(wb.cum_precip, Q * steps * 60.0, 1e-9 * Q * steps * 60.0);
  EXPECT_NEAR(wb.cum_storage, wb.cum_precip, tol);
  // The water spreads: the far corner rises with the rest.
  EXPECT_GT(m.flow.p(1) * m.hydro.gravinv, 0.5 * Q * steps * 60.0 / area);
}

}  // namespace
}  // namespace kav
