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

#include "model/flow_model.h"
#include "run/flow_driver.h"
#include "run/simulation.h"
#include "support/temp_dir.h"

namespace kav::test {

// A text Cartesian grid of nx by ny cells of size dx by dy; depth(i, j) (positive down) for
// column i and row j counted from 1 at the south-west corner; every cell active, or those that
// active(i, j) names.
inline std::string cart_grid(int nx, int ny, double dx, double dy,
                             const std::function<double(int, int)>& depth,
                             const std::function<bool(int, int)>& active = {}) {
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
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) t += !active || active(i, j) ? "1\n" : "0\n";
  }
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
    sim.diag.out = &out;
    sim.diag.in = &in;
  }

  std::string write(const std::string& name, const std::string& text) const {
    return t.write(name, text);
  }
  std::string file(const std::string& name) const { return t.file(name); }

  // Writes "case.kvcards" with the cards (and END_PARAMETERS) and runs the program's set-up.
  void setup(const std::string& cards) {
    flow_open(sim, t.write("case.kvcards", cards + "END_PARAMETERS\n"));
  }

  // Gives every cell the water level eta(x, y) and derives the state from it, as the old level.
  void set_level(const std::function<double(double, double)>& eta) { flow_set_level(m, d, eta); }

  // One step of the time loop: the clock, the flow step, the new level made the old one.
  void step() { flow_advance(m, d); }

  // The water the active cells hold (m3), as the water balance counts it.
  double volume() const { return flow_volume(m); }

  std::string screen() const { return out.str(); }
  std::string diag_file() const { return testing::read_file(d.diag_file); }

  testing::TempDir t;
  std::ostringstream out;
  std::istringstream in;
  Simulation sim;
  FlowModel& m = sim.flow_model;
  Diag& d = sim.diag;
};

}  // namespace kav::test
