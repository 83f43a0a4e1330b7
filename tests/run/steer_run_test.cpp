// Coupled runs (run mode 3): the flow model hands its state to the spectral wave model at each
// exchange, runs one spectrum and takes the wave fields back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fatal_error.h"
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

TEST(SteerRun, AnIntervalOfZeroRunsOneCyclePerStep) {
  SteerCase c;
  c.beach(20, 4, 10.0, plane_beach);
  c.setup(test::basic_cards(600.0, "STEERING_INTERVAL 0.0 hrs\nVARIABLE_TIMESTEP OFF\n"),
          "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4));
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(c.step()) << n;
  EXPECT_EQ(c.sim.steer.steer_cycle, 5);
}

// Between two wave times the forcing is the linear blend of the two runs' fields, or the earlier
// run's until the later time with temporal interpolation off.
TEST(SteerRun, MidwayBetweenTwoWaveTimesTheFieldsAreBlended) {
  for (const bool interpolate : {true, false}) {
    SteerCase c;
    c.beach(20, 4, 10.0, plane_beach);
    c.setup(test::basic_cards(600.0, std::string("STEERING_INTERVAL 1.0 hrs\nVARIABLE_TIMESTEP "
                                                 "OFF\nTEMPORAL_WAVE_INTERPOLATION ") +
                                         (interpolate ? "ON\n" : "OFF\n")),
            "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-2, 1.0));
    for (int n = 1; n <= 9; ++n) c.step();  // the exchange at step 7 ran for 2 h, from 1 h
    const WaveFields& w = c.m.waves;
    ASSERT_EQ(w.wave_time1, 3600.0);
    ASSERT_EQ(w.wave_time2, 7200.0);
    ASSERT_EQ(c.m.clock.time_sec, 5400.0);
    const double f = interpolate ? 0.5 : 0.0;
    int differ = 0;
    for (int i = 1; i <= c.m.grid.ncells; ++i) {
      if (c.m.flow.iwet(i) != 1) continue;
      differ += w.Whgt2(i) > 1.01 * w.Whgt1(i);
      EXPECT_NEAR(w.Whgt(i), w.Whgt1(i) + f * (w.Whgt2(i) - w.Whgt1(i)), 1e-12 * w.Whgt2(i)) << i;
      EXPECT_NEAR(w.Wper(i), std::max(1.0, w.Wper1(i) + f * (w.Wper2(i) - w.Wper1(i))), 1e-12);
      EXPECT_NEAR(w.wavestrx(i), w.wavestrx1(i) + f * (w.wavestrx2(i) - w.wavestrx1(i)), 1e-15);
    }
    EXPECT_GT(differ, 0) << w.Whgt1(5) << " " << w.Whgt2(5) << " " << w.Wper1(5) << " "
                         << w.Wper2(5) << " " << w.wavestrx2(5)
                         << c.screen().substr(c.screen().size() - 3000);
  }
}

TEST(SteerRun, ANegativeIntervalStopsNamingTheCycleAndBothWaveTimes) {
  SteerCase c;
  c.beach(20, 4, 10.0, plane_beach);
  c.setup(test::basic_cards(600.0, "STEERING_INTERVAL 1.0 hrs\nVARIABLE_TIMESTEP OFF\n"),
          "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4));
  // The run set-up replaces a negative card value by 3 hours; an interval that turns negative
  // later still stops the run.
  c.sim.steer.steering_interval = -3600.0;
  EXPECT_THROW(c.step(), FatalError);
  const std::string s = c.screen();
  EXPECT_NE(s.find("ERROR: Wave boundary input time series is wrong at:\n"), std::string::npos);
  EXPECT_NE(s.find("steering cycle 2: wave times 0.0 s and -3600.0 s"), std::string::npos)
      << s.substr(s.size() - 400);
  EXPECT_NE(s.find("*** KAV-Wave run succesful ***"), std::string::npos);
}

// The summary shows what runs: no temporal interpolation, and the bed method in use (none
// without sediment transport).
TEST(SteerRun, TheSummaryShowsTheMethodsInUse) {
  SteerCase c;
  c.beach(20, 4, 10.0, plane_beach);
  c.setup(test::basic_cards(600.0,
                            "STEERING_INTERVAL 2.0 hrs\nTEMPORAL_WAVE_INTERPOLATION OFF\n"
                            "FLOW_TO_WAVE_BED_ELEVATION LINEAR\n"),
          "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4));
  const std::string s = c.screen();
  EXPECT_NE(s.find("Steering Interval:              2.000 hrs"), std::string::npos);
  EXPECT_NE(s.find("  Temporal Interpolation:       OFF\n"), std::string::npos);
  EXPECT_EQ(s.find("LINEAR"), std::string::npos);
  EXPECT_NE(s.find("    Bed Elevation: \n      zb(wave_grid) = zb(wave_grid)\n"),
            std::string::npos);
  EXPECT_EQ(s.find("zb(wave_time,wave_grid) = zb(flow_time,flow_grid)"), std::string::npos);
}

}  // namespace
}  // namespace kav
