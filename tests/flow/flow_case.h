#pragma once
// A flow model set up by the program itself from a control file and a grid written into a
// temporary folder, a way to give it a starting water level, and the time loop's step.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_step.h"
#include "operators/interp.h"
#include "run/flow_driver.h"
#include "core/run_clock.h"
#include "run/run_setup.h"
#include "support/temp_dir.h"

namespace kav::test {

// A text Cartesian grid of nx by ny cells of size dx by dy; depth(i, j) (positive down) for
// column i and row j counted from 1 at the south-west corner; every cell active.
inline std::string cart_grid(int nx, int ny, double dx, double dy,
                             const std::function<double(int, int)>& depth) {
  std::string t = fmt::format("GRID_NUMBER_CELLS_X {}\nGRID_NUMBER_CELLS_Y {}\n", nx, ny);
  t += "GRID_RESOLUTION_X_BEGIN\n";
  for (int i = 1; i <= nx; ++i) t += fmt::format("{}\n", dx);
  t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
  for (int j = 1; j <= ny; ++j) t += fmt::format("{}\n", dy);
  t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) t += fmt::format("{:.17g}\n", depth(i, j));
  }
  t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int n = 0; n < nx * ny; ++n) t += "1\n";
  return t + "GRID_ACTIVITY_END\n";
}

// The cards every case shares: a time step, a long enough run, no ramp, no turbulence model.
inline std::string basic_cards(double dt, const std::string& extra = {}) {
  return fmt::format(
      "HYDRO_TIMESTEP {} sec\nSIMULATION_DURATION 1000.0 hrs\nRAMP_DURATION 0.0 days\n"
      "TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n{}",
      dt, extra);
}

class FlowCase {
 public:
  FlowCase() {
    m.diag.out = &out;
    m.diag.in = &in;
  }

  std::string write(const std::string& name, const std::string& text) const {
    return t.write(name, text);
  }
  std::string file(const std::string& name) const { return t.file(name); }

  // Writes "case.kvcards" with the cards (and END_PARAMETERS) and runs the program's set-up.
  void setup(const std::string& cards) {
    const std::string control = t.write("case.kvcards", cards + "END_PARAMETERS\n");
    steer_default(m.run, m.steer);
    run_setup(m, {control});
    write_banner(m);
    flow_init(m);
  }

  // Gives every cell the water level eta(x, y) (at its centre; dummy cells that of their cell)
  // and derives the state from it as the set-up does for its starting level, as the old level.
  void set_level(const std::function<double(double, double)>& eta) {
    FlowState& f = m.flow;
    GridGeometry& g = m.grid;
    for (int i = 1; i <= g.ncells; ++i) {
      f.p(i) = m.hydro.grav * eta(g.x(i), g.y(i));
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb > g.ncells) f.p(nb) = f.p(i);
      }
    }
    flow_wetdry(f, m.hydro, g, m.links);
    // The wet-only gradients follow the new flags, as the set-up makes them follow its own.
    der_coef_update(m.der, g, m.c2f, f.iwet, f.iwet1, m.der_coef_b, m.diag);
    for (int i = 1; i <= g.ncellsD; ++i) {
      f.eta(i) = f.iwet(i) == 1 ? f.p(i) * m.hydro.gravinv : -999.0;
    }
    flow_grad_interp(f, g, m.c2f, m.der_coef_b, m.der.limiter, m.hydro.skewness_correction,
                     m.hydro.gravinv, m.hydro.hmin);
    flow_convflux(f, g, m.c2f, m.links);
    flow_update(m);
  }

  // One step of the time loop: the clock, the flow step, the new level made the old one.
  void step() {
    flow_timestep(m.clock, m.diag, m.solvers.solver_status, m.solvers.residual[0],
                  m.hydro.pres_target_res, m.hydro.implicit_weighting_factor);
    flow_imp(m);
    flow_update(m);
  }

  // The water the active cells hold (m3): a wet cell its level above its bed, a dry cell what it
  // kept when it ran dry. Depths h are no measure of it: they never fall below the minimum
  // depth, and a dry cell's h follows the level of its wet neighbours.
  double volume() const {
    const FlowState& f = m.flow;
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      const double depth = f.iwet(i) == 1 ? f.p(i) * m.hydro.gravinv - m.grid.zb(i) : f.hdry(i);
      v += depth * m.grid.areap(i);
    }
    return v;
  }

  std::string screen() const { return out.str(); }
  std::string diag_file() const { return testing::read_file(m.diag.diag_file); }

  testing::TempDir t;
  std::ostringstream out;
  std::istringstream in;
  FlowModel m;
};

}  // namespace kav::test
