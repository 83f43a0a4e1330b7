// Coupled runs (run mode 3): the flow model hands its state to the spectral wave model at each
// exchange, runs one spectrum and takes the wave fields back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "run/steer_case.h"

namespace kav {
namespace {

using test::SteerCase;

double plane_beach(double x) {
  return 4.0 - x / 50.0;
}

// The steps at which an exchange starts a wave run, derived from the cards: the first step
// whose time is past the later wave time, which then moves one interval on.
std::vector<int> exchange_steps(double dt, double interval, int nsteps) {
  std::vector<int> v;
  double t2 = 0.0;
  for (int n = 1; n <= nsteps; ++n) {
    const double t = n * dt;
    if (t > t2) {
      v.push_back(n);
      t2 += interval;
    }
  }
  return v;
}

TEST(SteerRun, ExchangesStartAtTheFirstStepPastEachLaterWaveTime) {
  SteerCase c;
  c.beach(20, 4, 10.0, plane_beach);
  c.setup(test::basic_cards(600.0, "STEERING_INTERVAL 1.0 hrs\nVARIABLE_TIMESTEP OFF\n"),
          "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4));
  ASSERT_EQ(c.sim.run.run_mode, 3);
  EXPECT_EQ(c.count_runs(), 0u);  // the start-up run is framed otherwise
  EXPECT_NE(c.screen().find("*** Finished KAV-Wave Run ***"), std::string::npos);
  std::vector<int> got;
  for (int n = 1; n <= 30; ++n)
    if (c.step()) got.push_back(n);
  EXPECT_EQ(got, exchange_steps(600.0, 3600.0, 30))
      << c.sim.steer.steering_interval << " " << c.m.waves.wave_time2 << " " << c.m.clock.time_sec
      << "\n"
      << c.screen().substr(c.screen().size() > 6000 ? c.screen().size() - 6000 : 0);
  EXPECT_EQ(c.sim.steer.steer_cycle, 1 + static_cast<int>(got.size()));
}

}  // namespace
}  // namespace kav
