// Coupled runs (run mode 3): the flow model hands its state to the spectral wave model at each
// exchange, runs one spectrum and takes the wave fields back.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "run/steer_case.h"
#include "support/temp_dir.h"
#include "support/threads.h"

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

// An interval of 0 would give every wave run the time 0 in the wave results: it is refused.
TEST(SteerRun, AnIntervalOfZeroIsRefused) {
  SteerCase c;
  c.beach(20, 4, 10.0, plane_beach);
  EXPECT_THROW(c.setup(test::basic_cards(600.0, "STEERING_INTERVAL 0.0 hrs\nVARIABLE_TIMESTEP OFF\n"),
                       "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4)),
               FatalError);
  EXPECT_NE(c.screen().find("The steering interval must be more than 0: 0.0"), std::string::npos)
      << c.screen();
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

// The wave model's data file holds a time step per steering cycle at 0, 1, 2, ... hours with the
// run's reference time, and no depth when the bed is not handed over; with the roller on, the
// roller's datasets sit beside them on the wave grid, and the flow model's wave file holds the
// roller's rows on the flow grid.
TEST(SteerRun, TheDataFilesHoldEveryCycleAndTheRollersRows) {
  SteerCase c;
  c.beach(36, 3, 5.0, [](double x) { return 2.0 - x / 100.0; });
  c.setup(test::basic_cards(60.0,
                            "STEERING_INTERVAL 1.0 hrs\nVARIABLE_TIMESTEP OFF\n"
                            "STARTING_DATE_TIME 2011-03-01 00:00:00\nROLLER ON\n"
                            "TIME_LIST_1 1 0.0 3.0 1.0\nWAVE_OUT_TIMES_LIST 1\n"
                            "ROLLER_ENERGY_OUTPUT ON\nROLLER_STRESS_OUTPUT ON\n"
                            "ROLLER_DISSIPATION_OUTPUT ON\nWAVE_TRANSPORT_VELOCITY ON\n"),
          test::wave_options(1, 1), test::wave_spectrum_file(12, 0.12, 0.05));
  ASSERT_EQ(c.sim.wave_model.opt.ikora, 1);
  c.m.clock.end_time_sec = 3.0 * 3600.0;
  flow_time_loop(c.sim);
  const std::string wave_file = c.sim.wave_model.wave_kora_file();
  const std::string ref = fmt::format("{:.6f}", c.m.output.time_ref_out);
  const std::string out = test::run_h5py(
      c.t, wave_file,
      "d = f['Dataset']\n"
      "assert 'Depth' not in d, list(d)\n"
      "for n in ['Height', 'Roller_Energy', 'Roller_Stress_Mag', 'Dissipation', 'Roller_Stress']:\n"
      "    g = d[n]\n"
      "    t = [float(x) for x in np.array(g['Times']).ravel()]\n"
      "    assert t == [0.0, 1.0, 2.0, 3.0], (n, t)\n"
      "    assert '%.6f' % float(np.array(g.attrs['Reftime']).ravel()[0]) == '" +
          ref +
          "', (n, g.attrs['Reftime'])\n"
          "    v = np.array(g['Values'])\n"
          "    assert v.shape[1] == 36 * 3, (n, v.shape)\n"
          "e = np.array(d['Roller_Energy']['Values'])\n"
          "assert e.max() > 0.0, e.max()\n");
  EXPECT_NE(out.find("CHECKED"), std::string::npos) << out;
  const std::string flow_file = c.m.output.group(og_wave).file;
  const std::string rows =
      test::run_h5py(c.t, flow_file,
                     "names = []\n"
                     "f.visit(lambda n: names.append(n))\n"
                     "for n in ['Roller_Energy', 'Roller_Stress', 'Roller_Dissipation']:\n"
                     "    hit = [x for x in names if x.endswith('/' + n)]\n"
                     "    assert hit, (n, names)\n"
                     "    v = np.array(f[hit[0]]['Values'])\n"
                     "    assert v.shape[0] == 4, (n, v.shape)\n"
                     "for n in ['Roller_Energy', 'Roller_Dissipation']:\n"
                     "    e = np.array(f[[x for x in names if x.endswith('/' + n)][0]]['Values'])\n"
                     "    assert e[-1].max() > 0.0, n\n");
  EXPECT_NE(rows.find("CHECKED"), std::string::npos) << flow_file << "\n" << rows;
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// Set-up on a plane beach of slope 1:50 under normally incident breaking waves, at rest. In the
// surf zone, with H = gamma (h + eta) and S_xx = 3/16 rho g H^2 (H the r.m.s. height, the height
// handed over being the significant one), the balance rho g (h + eta) deta/dx = -dS_xx/dx gives
// deta/dx = -(3 gamma^2 / 8) / (1 + 3 gamma^2 / 8) dh/dx (Longuet-Higgins and Stewart).
struct SetupResult {
  std::vector<double> x, eta, h, H, force;
  double umax = 0.0;
  // The levels the wave model was last handed on its middle row: in its last column, between the
  // last flow cell's centre and the shore, and at that centre, carried on in a straight line from
  // the two wave columns offshore of it (both between the last two flow cells' centres).
  double wave_eta_shore = 0.0, wave_eta_centre = 0.0;
};

// The beach's waves: 5 frequencies around `fp` (Hz), `e0` the energy of the peak.
struct BeachWaves {
  double fp = 0.1, e0 = 1.0;
};

// The plane beach 1:50 from 3 m deep to 0.2 m at the shore, 140 m, in flow cells of `dx`, three
// rows wide, run for an hour to rest.
SetupResult setup_run(double angle, double wave_dx, double dx = 5.0, BeachWaves waves = {}) {
  SteerCase c;
  const int nx = static_cast<int>(std::lround(140.0 / dx));
  c.beach(
      nx, 3, dx, [](double x) { return 3.0 - x / 50.0; }, wave_dx, angle);
  c.setup(test::basic_cards(20.0,
                            "STEERING_INTERVAL 0.5 hrs\nVARIABLE_TIMESTEP OFF\n"
                            "MANNINGS_N_CONSTANT 0.03\n"),
          test::wave_options(1, 0), test::wave_spectrum_file(12, waves.fp, waves.e0));
  while (c.m.clock.time_sec < 1.0 * 3600.0 - 1.0) c.step();
  SetupResult r;
  const GridGeometry& g = c.m.grid;
  for (int i = 1; i <= g.ncells; ++i)
    r.umax = std::max(r.umax, std::hypot(c.m.flow.u(i), c.m.flow.v(i)));
  // The middle row, from offshore to the shore along the grid's first axis.
  for (int k = 1; k <= nx; ++k) {
    const int i = nx + k;
    r.x.push_back((k - 0.5) * dx);
    r.eta.push_back(c.m.flow.p(i) * c.m.hydro.gravinv);
    r.h.push_back(-g.zb(i));
    r.H.push_back(c.m.waves.Whgt(i));
    r.force.push_back(c.m.waves.wavestrx(i));
  }
  const WaveModel& w = c.sim.wave_model;
  const int jw = (w.wave_nj + 1) / 2, i1 = static_cast<int>((r.x.back() - 1e-9) / wave_dx);
  const double x1 = (i1 - 0.5) * wave_dx, e1 = w.wave_eta(i1, jw), e0 = w.wave_eta(i1 - 1, jw);
  r.wave_eta_shore = w.wave_eta(w.wave_ni, jw);
  r.wave_eta_centre = e1 + (r.x.back() - x1) * (e1 - e0) / wave_dx;
  return r;
}

std::string table(const SetupResult& r) {
  std::string t;
  for (size_t k = 0; k < r.x.size(); ++k)
    t += fmt::format("{:6.1f} {:9.5f} {:7.3f} {:7.3f} {:10.6f}\n", r.x[k], r.eta[k], r.h[k], r.H[k],
                     r.force[k]);
  return t;
}

TEST(SteerRun, SetUpOnAPlaneBeachBalancesTheForcingReceived) {
  const SetupResult r = setup_run(0.0, 5.0);
  EXPECT_LT(r.umax, 1e-2) << table(r);
  const double g = 9.806;
  double fmax = 0.0;
  for (const double f : r.force) fmax = std::max(fmax, f);
  ASSERT_GT(fmax, 1e-3) << table(r);
  int checked = 0, faces = 0;
  for (size_t k = 1; k + 2 < r.x.size(); ++k) {
    if (r.force[k] < 0.5 * fmax) continue;
    // At rest the level's slope carries the forcing: g (h + eta) deta/dx = F / rho.
    const double slope = (r.eta[k + 1] - r.eta[k - 1]) / (r.x[k + 1] - r.x[k - 1]);
    const double lhs = g * (r.h[k] + r.eta[k]) * slope;
    EXPECT_NEAR(lhs, r.force[k], 0.03 * r.force[k]) << r.x[k] << "\n" << table(r);
    // The flow model keeps its velocities at the cell centres and its fluxes through the faces
    // from the level's difference across them, so at rest it is each face that balances: there
    // g h_f (eta_k+1 - eta_k) / dx meets the mean forcing of its two cells closely, where the
    // centred slope above, a mean of two faces' slopes, is off by the curvature of the forcing
    // at its peak (some 2 %).
    if (r.force[k + 1] >= 0.5 * fmax) {
      const double hf = 0.5 * (r.h[k] + r.eta[k] + r.h[k + 1] + r.eta[k + 1]);
      const double face = g * hf * (r.eta[k + 1] - r.eta[k]) / (r.x[k + 1] - r.x[k]);
      const double fmean = 0.5 * (r.force[k] + r.force[k + 1]);
      EXPECT_NEAR(face, fmean, 0.02 * fmean) << r.x[k] << "\n" << table(r);
      ++faces;
    }
    // The forcing received is the change of S_xx = 3/16 rho g Hrms^2 of the heights handed
    // over (Hrms the significant height over sqrt 2).
    const double dS = 3.0 / 32.0 * g * (r.H[k + 1] * r.H[k + 1] - r.H[k - 1] * r.H[k - 1]) /
                      (r.x[k + 1] - r.x[k - 1]);
    EXPECT_NEAR(-dS, r.force[k], 0.15 * r.force[k]) << r.x[k] << "\n" << table(r);
    ++checked;
  }
  EXPECT_GE(checked, 3);
  EXPECT_GE(faces, 2);
  // Both grids turned by 30 degrees: the same set-up.
  const SetupResult t = setup_run(30.0, 5.0);
  for (size_t k = 0; k < r.x.size(); ++k)
    EXPECT_NEAR(t.eta[k], r.eta[k], 0.01 * r.eta.back()) << r.x[k] << "\n" << table(t);
}

// The wave model's march is of first order in its cell size: a column's breaking takes the
// height of the column before it, so on 5 m and 2.5 m wave cells the surf zone's set-up still
// differs by some 2 %. On wave cells of 1.25 m the march has converged, and halving them again
// leaves the set-up within 1 % of its height at the shore (it measures 0.6 %). The finer wave
// grid puts wave cells between the last flow cell's centre and the shore: they are handed that
// cell's level like every other wave cell in the flow grid, not left at the wave model's own.
TEST(SteerRun, SetUpIsTheSameOnAWaveGridOfHalfTheCellSize) {
  const SetupResult a = setup_run(0.0, 1.25), b = setup_run(0.0, 0.625);
  ASSERT_GT(b.eta.back(), 0.02) << table(b);
  for (size_t k = 0; k < a.x.size(); ++k)
    EXPECT_NEAR(a.eta[k], b.eta[k], 0.01 * b.eta.back()) << a.x[k] << "\n"
                                                         << table(a) << "\n"
                                                         << table(b);
  EXPECT_NEAR(b.wave_eta_shore, b.wave_eta_centre, 1e-3 * b.wave_eta_centre);
}

// Longer waves (20 s) break into a saturated surf zone: the wave model holds the r.m.s. height at
// the largest the depth allows, 0.88 / k tanh(0.64 k d / 0.88), nearly 0.62 of the depth d in
// such shallow water, with either breaking formula. There gamma is constant and the level
// follows Longuet-Higgins and Stewart's slope,
//   deta/dx = -(3 gamma^2 / 8) / (1 + 3 gamma^2 / 8) dh/dx,
// within 10 % (it measures 0.2-6.3 %). Offshore of it, where breaking has begun but gamma still
// rises, the same balance, rho g (h + eta) deta/dx = -d/dx (3/16 rho g gamma^2 (h + eta)^2),
// keeps the gradient of gamma:
//   deta/dx = -(3/8) (gamma^2 dh/dx + gamma (h + eta) dgamma/dx) / (1 + 3 gamma^2 / 8)
// (it measures 1.0-1.9 %). The cells beside the shore, whose centred slope reaches the wall cell,
// and the kink where gamma meets its cap, across which the centred difference of gamma says
// little (some 20 %), are left out.
TEST(SteerRun, SetUpFollowsTheBreakerIndexOfTheHeightsHandedOver) {
  const SetupResult r = setup_run(0.0, 2.5, 2.5, BeachWaves{0.05, 6.0});
  EXPECT_LT(r.umax, 1e-2) << table(r);
  const size_t n = r.x.size();
  std::vector<double> gamma(n);
  double gmax = 0.0, fmax = 0.0;
  for (size_t k = 0; k < n; ++k) {
    gamma[k] = r.H[k] / std::sqrt(2.0) / (r.h[k] + r.eta[k]);
    gmax = std::max(gmax, gamma[k]);
    fmax = std::max(fmax, r.force[k]);
  }
  ASSERT_GT(gmax, 0.6) << table(r);
  int constant = 0, rising = 0;
  // Spread of gamma over the cells k - w .. k + w.
  auto spread = [&](size_t k, size_t w) {
    const auto [lo, hi] = std::minmax_element(gamma.begin() + static_cast<long>(k - w),
                                              gamma.begin() + static_cast<long>(k + w + 1));
    return std::pair{*lo, *hi};
  };
  for (size_t k = 2; k + 3 < n; ++k) {
    const double dx = r.x[k + 1] - r.x[k - 1];
    const double slope = (r.eta[k + 1] - r.eta[k - 1]) / dx;
    const double dh = (r.h[k + 1] - r.h[k - 1]) / dx;
    const double g2 = 3.0 * gamma[k] * gamma[k] / 8.0;
    // Saturated: gamma at its cap and constant over two cells to either side.
    const auto [lo2, hi2] = spread(k, 2);
    if (hi2 - lo2 < 1e-3 * hi2 && lo2 > 0.99 * gmax) {
      const double want = -g2 / (1.0 + g2) * dh;
      EXPECT_NEAR(slope, want, 0.10 * want) << r.x[k] << " gamma " << gamma[k] << "\n" << table(r);
      ++constant;
    } else if (spread(k, 1).second < 0.99 * gmax && r.force[k] > 0.25 * fmax) {
      const double dgamma = (gamma[k + 1] - gamma[k - 1]) / dx;
      const double want = -3.0 / 8.0 *
                          (gamma[k] * gamma[k] * dh + gamma[k] * (r.h[k] + r.eta[k]) * dgamma) /
                          (1.0 + g2);
      EXPECT_NEAR(slope, want, 0.10 * want) << r.x[k] << " gamma " << gamma[k] << "\n" << table(r);
      ++rising;
    }
  }
  EXPECT_GE(constant, 5) << table(r);
  EXPECT_GE(rising, 5) << table(r);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A steered run continued from its hot-start file at 10.5 h with a 3 h interval: the file carries
// the exchange of the earlier run, whose fifth spectrum (read past 9 h for 12 h) it blends
// towards; the wave model passes over the 5 spectra read and runs no spectrum at the start, and
// the first exchange of the continued run, past 12 h, takes the sixth record for 15 h.
const char* const kHotStartCards = "STEERING_INTERVAL 3.0 hrs\nVARIABLE_TIMESTEP OFF\n";

// The earlier run, to 10.5 h, writing its hot-start file there.
void run_to_hot_start(SteerCase& a) {
  a.beach(20, 4, 10.0, plane_beach);
  a.setup(test::basic_cards(900.0, std::string(kHotStartCards) + "HOT_START_TIME 10.5 hrs\n"),
          "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4));
  a.m.clock.end_time_sec = 10.5 * 3600.0;
  flow_time_loop(a.sim);
  ASSERT_TRUE(std::filesystem::exists(a.t.file("Hot_Start.h5")));
}

// The run continued from `file` (the earlier run's hot-start file, perhaps changed by `edit`).
void continue_from(SteerCase& b, const std::string& file,
                   const std::function<void(const std::string&)>& edit = {}) {
  b.beach(20, 4, 10.0, plane_beach);
  std::filesystem::copy_file(file, b.t.file("Hot_Start.h5"));
  if (edit) edit(b.t.file("Hot_Start.h5"));
  b.setup(test::basic_cards(900.0, std::string(kHotStartCards) +
                                       "INITIAL_CONDITION_FILE Hot_Start.h5\n"),
          "1 0 1 1 0\n", test::wave_spectrum_file(12, 0.1, 1e-4));
}

// Removes the object at `path` of a model data file.
void remove_object(const std::string& file, const char* path) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0) << file;
  EXPECT_GE(H5Ldelete(f, path, H5P_DEFAULT), 0) << path;
  H5Fclose(f);
}

TEST(SteerRun, AHotStartSkipsTheSpectraOfTheTimeRun) {
  SteerCase a;
  run_to_hot_start(a);
  SteerCase b;
  continue_from(b, a.t.file("Hot_Start.h5"));
  EXPECT_DOUBLE_EQ(b.m.clock.time_sec, 10.5 * 3600.0);
  const std::string s = b.screen();
  const size_t skip = s.find("Skipping 5 spectra");
  ASSERT_NE(skip, std::string::npos) << s;
  EXPECT_EQ(s.find("Wave Input Index =", skip), std::string::npos) << s.substr(skip);
  EXPECT_DOUBLE_EQ(b.m.waves.wave_time1, 9.0 * 3600.0);
  EXPECT_DOUBLE_EQ(b.m.waves.wave_time2, 12.0 * 3600.0);
  EXPECT_EQ(b.m.waves.Whgt2, a.m.waves.Whgt2);
  EXPECT_EQ(b.sim.steer.steer_cycle, 5);
  while (b.m.clock.time_sec < 12.0 * 3600.0) EXPECT_FALSE(b.step());
  const size_t before = b.screen().size();
  EXPECT_TRUE(b.step());
  EXPECT_DOUBLE_EQ(b.m.waves.wave_time2, 15.0 * 3600.0);
  const std::string next = b.screen().substr(before);
  const size_t first = next.find("Wave Input Index =");
  ASSERT_NE(first, std::string::npos) << next;
  EXPECT_EQ(next.substr(first, 31), "Wave Input Index =   2024010600") << next.substr(first, 80);
}

// An older hot-start file, without the exchange: the wave model passes over the 3 spectra of the
// whole intervals run, runs the fourth record at the restart time, and the first exchange of the
// continued run is due at once, for 13.5 h.
TEST(SteerRun, AHotStartWithoutTheExchangeRunsTheWaveModelAtItsTime) {
  SteerCase a;
  run_to_hot_start(a);
  SteerCase b;
  continue_from(b, a.t.file("Hot_Start.h5"),
                [](const std::string& f) { remove_object(f, "/Steering_State"); });
  const std::string s = b.screen();
  const size_t skip = s.find("Skipping 3 spectra");
  ASSERT_NE(skip, std::string::npos) << s;
  const size_t first = s.find("Wave Input Index =", skip);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(s.substr(first, 31), "Wave Input Index =   2024010400") << s.substr(first, 80);
  EXPECT_TRUE(b.step());
  EXPECT_DOUBLE_EQ(b.m.waves.wave_time2, 13.5 * 3600.0);
}

// A file whose exchange lacks the fields stops the run naming the file.
TEST(SteerRun, AHotStartWithAPartOfTheExchangeStops) {
  SteerCase a;
  run_to_hot_start(a);
  SteerCase b;
  EXPECT_THROW(continue_from(b, a.t.file("Hot_Start.h5"),
                             [](const std::string& f) {
                               remove_object(f, "/Steering_State/PROPERTIES/Flow_Grid");
                             }),
               FatalError);
  EXPECT_NE(b.screen().find("The hot-start file's steering state does not fit this run's grids"),
            std::string::npos)
      << b.screen();
  EXPECT_NE(b.screen().find("Hot_Start.h5"), std::string::npos);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A coupled run gives the same fields on 1 and 4 threads, to the round-off of the solvers'
// reductions.
TEST(SteerRun, OneAndFourThreadsAgree) {
  auto run = [](int threads) {
    std::vector<double> v;
    testing::on_threads(threads, [&] {
      SteerCase c;
      c.beach(28, 3, 5.0, [](double x) { return 3.0 - x / 50.0; });
      c.setup(test::basic_cards(20.0,
                                "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                                "MANNINGS_N_CONSTANT 0.03\nROLLER ON\nNUM_THREADS " +
                                    std::to_string(threads) + "\n"),
              test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 1.0));
      testing::force_team(c.m.hydro, threads);
      while (c.m.clock.time_sec < 0.2 * 3600.0 - 1.0) c.step();
      for (int i = 1; i <= c.m.grid.ncells; ++i) {
        v.push_back(c.m.flow.p(i));
        v.push_back(c.m.flow.u(i));
        v.push_back(c.m.waves.wavestrx2(i));
        v.push_back(c.m.waves.Whgt2(i));
      }
    });
    return v;
  };
  const testing::TeamSetting team("false");
  const std::vector<double> a = run(1), b = run(4);
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-9 + 1e-9 * std::abs(a[k])) << k;
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A coupled run on a mesh builds the stencils and saves them; a second run of the same grids
// reads them from the cache files and takes the same wave fields.
TEST(SteerRun, AMeshRunsCoupledAndASecondRunReadsTheCachedStencils) {
  const std::string cards = "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n";
  auto beach = [](double x) { return 3.0 - x / 50.0; };
  SteerCase a;
  a.mesh_beach(28, 3, 5.0, beach);
  // "Poly2cart.xyz" lies in the working directory, not beside the control file.
  testing::TempDir work;
  {
    testing::InDirectory in(work.path());
    a.setup(test::basic_cards(5.0, cards), test::wave_options(1, 0),
            test::wave_spectrum_file(12, 0.1, 1.0));
  }
  EXPECT_TRUE(std::filesystem::exists(work.file("Poly2cart.xyz")));
  EXPECT_FALSE(std::filesystem::exists(a.t.file("Poly2cart.xyz")));
  EXPECT_NE(a.screen().find("Saving flow-to-wave interpolation coefficients"), std::string::npos);
  EXPECT_NE(a.screen().find("Saving wave-to-flow interpolation coefficients"), std::string::npos);
  for (int n = 0; n < 3; ++n) a.step();
  double hmax = 0.0;
  for (int i = 1; i <= a.m.grid.ncells; ++i) hmax = std::max(hmax, a.m.waves.Whgt2(i));
  EXPECT_GT(hmax, 0.3);

  SteerCase b;
  b.mesh_beach(28, 3, 5.0, beach);
  for (const char* f : {"Intpcoef_flwav.bin", "Intpcoef_wavfl.bin"})
    std::filesystem::copy_file(a.t.file(f), b.t.file(f));
  b.setup(test::basic_cards(5.0, cards), test::wave_options(1, 0),
          test::wave_spectrum_file(12, 0.1, 1.0));
  EXPECT_NE(b.screen().find("Reading flow-to-wave interpolation coefficients"), std::string::npos);
  EXPECT_NE(b.screen().find("Reading wave-to-flow interpolation coefficients"), std::string::npos);
  for (int n = 0; n < 3; ++n) b.step();
  ASSERT_EQ(a.m.grid.ncells, b.m.grid.ncells);
  for (int i = 1; i <= a.m.grid.ncells; ++i) {
    // The run that built the stencils interpolates with the weights as the cache keeps them:
    // the same fields to the bit.
    EXPECT_EQ(a.m.waves.Whgt2(i), b.m.waves.Whgt2(i)) << i;
    EXPECT_EQ(a.m.waves.wavestrx2(i), b.m.waves.wavestrx2(i)) << i;
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A coupled run on a telescoping grid (100 m cells with a patch of 50 m ones and a land cell)
// under a wave grid of 50 m cells: the wave heights reach every wet flow cell; a second run
// reads the cached stencils and takes the same fields.
TEST(SteerRun, ATelescopingGridRunsCoupledFromItsCachedStencilsToo) {
  const std::string tel =
      testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel");
  const std::string cards =
      "GRID_FILE case.tel\nGRID_ORIGIN_X 400000.0 m\nGRID_ORIGIN_Y 3300000.0 m\n"
      "STEERING_INTERVAL 0.5 hrs\nVARIABLE_TIMESTEP OFF\n";
  auto prepare = [&](SteerCase& c) {
    c.t.write("case.tel", tel);
    c.t.write("dep.in", test::wave_depth_file(16, 12, 50.0, [](double) { return 3.0; }));
    c.t.write("waves.sim", "KAV       400000.0 3300000.0 0.0\n");
    c.setup(test::basic_cards(300.0, cards), test::wave_options(0, 0),
            test::wave_spectrum_file(12, 0.1, 1e-2));
    for (int n = 0; n < 2; ++n) c.step();
  };
  SteerCase a;
  prepare(a);
  EXPECT_NE(a.screen().find("Saving wave-to-flow interpolation coefficients"), std::string::npos);
  int wet = 0;
  for (int i = 1; i <= a.m.grid.ncells; ++i) {
    if (a.m.flow.iwet(i) != 1) continue;
    ++wet;
    EXPECT_GT(a.m.waves.Whgt2(i), 0.01) << i;
  }
  EXPECT_GT(wet, 50);
  SteerCase b;
  for (const char* f : {"Intpcoef_flwav.bin", "Intpcoef_wavfl.bin"})
    std::filesystem::copy_file(a.t.file(f), b.t.file(f));
  prepare(b);
  EXPECT_NE(b.screen().find("Reading wave-to-flow interpolation coefficients"), std::string::npos);
  EXPECT_NE(b.screen().find("Reading flow-to-wave interpolation coefficients"), std::string::npos);
  for (int i = 1; i <= a.m.grid.ncells; ++i) EXPECT_EQ(a.m.waves.Whgt2(i), b.m.waves.Whgt2(i)) << i;
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The ids of row j of a Cartesian grid of nx cells a row, as a one-string ".bid" file.
std::string row_bid(int nx, int j) {
  std::string t = "1\n" + std::to_string(nx) + "\n";
  for (int i = 1; i <= nx; ++i) t += std::to_string((j - 1) * nx + i) + " ";
  return t + "\n";
}

// A longshore current on the plane beach 1:50 under waves at 30 degrees, with no lateral mixing:
// the south and north rows are water-level boundaries corrected for the set-up, so that the
// current runs through. Without mixing each surf-zone cell balances its own forcing by its bed
// stress, tau_b(V) = -dS_xy/dx (Longuet-Higgins). The wave model's heights do not follow one
// constant gamma here (H / h rises from about 0.6 to 0.8 across the surf zone), nor its
// directions Snell's law exactly (sin(theta) / c rises by some 30 % there), so the forcing is
// taken as the flow receives it from the run, and checked against -dS_xy/dx of the heights,
// periods and directions handed over; the current is then the root of the model's own
// quadratic law, tau_b / rho = cf V sqrt(cw Worb^2 + V^2).
TEST(SteerRun, LongshoreCurrentFollowsTheBedStressBalanceOfTheForcing) {
  SteerCase c;
  const int nx = 28, ny = 12;
  const double dx = 5.0;
  c.beach(nx, ny, dx, [](double x) { return 3.0 - x / 50.0; });
  c.t.write("south.bid", row_bid(nx, 1));
  c.t.write("north.bid", row_bid(nx, ny));
  auto wse = [](const std::string& f) {
    return "BOUNDARY_BEGIN\n  CELLSTRING " + f +
           " 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n    WSE_ADJUSTMENT ON\n  WSE_END\n"
           "BOUNDARY_END\n";
  };
  // 11 bins of 15 degrees: bin 8 is 30 degrees from the grid's first axis.
  c.setup(test::basic_cards(20.0,
                            "STEERING_INTERVAL 0.5 hrs\nVARIABLE_TIMESTEP OFF\n"
                            "MANNINGS_N_CONSTANT 0.03\n" +
                                wse("south.bid") + wse("north.bid")),
          test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 1.0, 0.0, 11, 8));
  while (c.m.clock.time_sec < 1.5 * 3600.0 - 1.0) c.step();
  const double g = 9.806, cw = c.m.fric.wave_bottom_friction_coefficient;
  std::string table;
  const int row = ny / 2;
  auto cell = [&](int k) { return (row - 1) * nx + k; };
  // S_xy / rho = E n sin(theta) cos(theta), E / rho = g Hrms^2 / 8 of the heights, periods and
  // directions handed over (linear dispersion).
  auto sxy = [&](int i) {
    const double h = c.m.flow.h(i), om = 2.0 * std::numbers::pi / c.m.waves.Wper(i);
    double kw = om / std::sqrt(g * h);
    for (int it = 0; it < 60; ++it) kw = om * om / (g * std::tanh(kw * h));
    const double n = 0.5 * (1.0 + 2.0 * kw * h / std::sinh(2.0 * kw * h));
    const double th = c.m.waves.Wang(i);
    return g * c.m.waves.Whgt(i) * c.m.waves.Whgt(i) / 16.0 * n * std::sin(th) * std::cos(th);
  };
  double fmax = 0.0;
  for (int k = 1; k <= nx; ++k) fmax = std::max(fmax, std::abs(c.m.waves.wavestry(cell(k))));
  for (int k = 1; k <= nx; ++k) {
    const int i = cell(k);
    table += fmt::format(
        "{:3d} {:7.3f} {:7.3f} {:7.3f} {:8.3f} {:10.6f} {:10.6f} {:9.5f} {:9.5f} "
        "{:8.5f} {:8.5f}\n",
        k, c.m.flow.h(i), c.m.waves.Whgt(i), c.m.waves.Wper(i), c.m.waves.Wang(i),
        c.m.waves.wavestrx(i), c.m.waves.wavestry(i), c.m.flow.u(i), c.m.flow.v(i),
        c.m.waves.Worb(i), sxy(i));
  }
  ASSERT_GT(fmax, 1e-4) << table;
  int checked = 0;
  for (int k = 2; k < nx; ++k) {
    const int i = cell(k);
    const double F = c.m.waves.wavestry(i);
    if (std::abs(F) < 0.5 * fmax) continue;
    const double cf = c.m.friction.cfrict(i), W2 = cw * c.m.waves.Worb(i) * c.m.waves.Worb(i);
    const double q = F / cf;
    const double V = std::copysign(std::sqrt(0.5 * (-W2 + std::sqrt(W2 * W2 + 4.0 * q * q))), F);
    EXPECT_NEAR(c.m.flow.v(i), V, 0.10 * std::abs(V)) << k << "\n" << table;
    const double dS = (sxy(cell(k + 1)) - sxy(cell(k - 1))) / (2.0 * dx);
    EXPECT_NEAR(-dS, F, 0.2 * std::abs(F)) << k << "\n" << table;
    ++checked;
  }
  EXPECT_GE(checked, 3) << table;
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// With sediment transport the exchange hands the bed over only where the flow has been wet since
// the last exchange, as the wave wet/dry pass records it at every step: after several exchanges
// every wave cell over the wet beach still receives the flow's depth and level, none is taken
// for dry.
TEST(SteerRun, WithSedimentTransportTheWaveGridStaysWetOverExchanges) {
  SteerCase c;
  c.beach(28, 3, 5.0, [](double x) { return 3.0 - x / 50.0; });
  c.setup(test::basic_cards(20.0,
                            "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                            "MANNINGS_N_CONSTANT 0.03\nCALC_SEDIMENT_TRANSPORT ON\n"
                            "CONSTANT_GRAIN_SIZE 0.2\n"),
          test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 1.0));
  ASSERT_TRUE(c.m.sed.calc_sediment_transport);
  int exchanges = 0;
  while (exchanges < 3) exchanges += c.step() ? 1 : 0;
  const SteerState& st = c.sim.steer_state;
  for (int i = 1; i <= st.nwavecells; ++i)
    for (int j = 1; j <= st.nwavecells_x; ++j) {
      const double h = 3.0 - (i - 0.5) * 5.0 / 50.0;
      EXPECT_NEAR(st.wav_dep(i, j), h, 0.05) << i << " " << j;
    }
}

// With the roller's flux velocity on, the roller carries water beside the waves: the flux
// velocity of a surf-zone cell is (g H^2 / 16 + R / rho) / (h c), R the roller field handed over
// (twice the roller energy); without it the roller is left out.
TEST(SteerRun, TheRollersFluxJoinsTheWavesInTheFluxVelocity) {
  for (const bool roller_flux : {true, false}) {
    SteerCase c;
    c.beach(28, 3, 5.0, [](double x) { return 3.0 - x / 50.0; });
    c.setup(test::basic_cards(20.0, std::string("STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                                                "MANNINGS_N_CONSTANT 0.03\nROLLER ON\n"
                                                "WAVE_TRANSPORT_VELOCITY ON\n") +
                                        (roller_flux ? "ROLLER_FLUX_VELOCITY ON\n" : "")),
            test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 1.0));
    for (int n = 0; n < 40; ++n) c.step();
    const WaveFields& w = c.m.waves;
    const double g = c.m.hydro.grav, rho = c.m.hydro.rhow;
    int strong = 0;
    for (int k = 1; k <= 28; ++k) {
      const int i = 28 + k;
      if (w.wave_aux1(i) <= 0.0) continue;
      const double hc = c.m.flow.h(i) * w.Wlen(i) / w.Wper(i);
      const double waves = g * w.Whgt(i) * w.Whgt(i) / 16.0 / hc * w.wunitx(i);
      const double roller = w.wave_aux1(i) / rho / hc * w.wunitx(i);
      const double want = roller_flux ? waves + roller : waves;
      EXPECT_NEAR(c.m.flow.us(i), want, 0.005 * want) << roller_flux << " " << k;
      strong += roller > 0.05 * waves ? 1 : 0;
    }
    EXPECT_GE(strong, 3) << roller_flux;
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A wave grid reaching 40 m offshore of a mesh, over a depth grid 0.5 m deeper than the mesh's
// bed, with sediment transport on (so the bed is handed over): the wave cells over the mesh take
// the flow's depth, those farther from it than the extrapolation distance keep the wave model's
// own.
TEST(SteerRun, FarFromAMeshTheWaveModelKeepsItsOwnDepth) {
  SteerCase c;
  auto beach = [](double x) { return 3.0 - x / 50.0; };
  c.mesh_beach(28, 3, 5.0, beach);
  c.t.write("dep.in",
            test::wave_depth_file(36, 3, 5.0, [&](double x) { return beach(x - 40.0) + 0.5; }));
  c.t.write("waves.sim", "KAV       -40.0 0.0 0.0\n");
  // The mesh's "Poly2cart.xyz" goes to the working directory: the test's own, not the caller's.
  testing::TempDir work;
  testing::InDirectory in(work.path());
  c.setup(test::basic_cards(5.0,
                            "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\n"),
          test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 1.0));
  ASSERT_TRUE(c.step());
  const WaveModel& w = c.sim.wave_model;
  const double reach = c.sim.steer.flow_to_wave_extrapolation_distance;
  ASSERT_GT(reach, 1.0);
  int far = 0, over = 0;
  for (int i = 1; i <= 36; ++i) {
    const double x = (i - 0.5) * 5.0 - 40.0;
    for (int j = 1; j <= 3; ++j) {
      if (x < -reach) {
        EXPECT_NEAR(w.wave_grid_aux(i, j), beach(x) + 0.5, 1e-6) << x;
        ++far;
      } else if (x > 0.0 && x < 135.0) {
        EXPECT_NEAR(w.wave_grid_aux(i, j), beach(x), 0.01) << x;
        ++over;
      }
    }
  }
  EXPECT_GT(far, 3);
  EXPECT_GT(over, 60);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A beach of 28 by 3 cells of 5 m under a water level held at its seaward side, steered every
// 0.1 hours.
void held_level_case(SteerCase& c, const std::function<double(double)>& bed, double level,
                     const std::string& extra) {
  c.beach(28, 3, 5.0, bed);
  c.t.write("west.bid", "1\n3\n1 29 57\n");
  c.setup(fmt::format("BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT {}\n"
                      "  WSE_END\nBOUNDARY_END\n",
                      level) +
              test::basic_cards(20.0, "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                                      "MANNINGS_N_CONSTANT 0.03\n" +
                                          extra),
          test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 0.5));
}

// The example's beach with its last five columns raised above the datum, under a sea level of
// 0.6 m held at the seaward side, without sediment transport: the flow floods the land, and every
// exchange hands the wave model the water over it as over the beach before it (the flow's level,
// and the depth under it), so that the waves run on over the flooded land.
TEST(SteerRun, LandThatTheSeaFloodsGetsItsWaterAndWaves) {
  auto bed = [](double x) { return x < 115.0 ? 3.0 - x / 50.0 : -0.1 - (x - 115.0) / 100.0; };
  SteerCase c;
  held_level_case(c, bed, 0.6, "");
  c.m.clock.end_time_sec = 0.5 * 3600.0;
  flow_time_loop(c.sim);
  const SteerState& st = c.sim.steer_state;
  const WaveModel& wm = c.sim.wave_model;
  const GridGeometry& g = c.m.grid;
  for (int i = 24; i <= 28; ++i) {
    const int cell = 28 + i;
    ASSERT_EQ(c.m.flow.iwet(cell), 1) << i;
    ASSERT_GT(c.m.flow.eta(cell) - g.zb(cell), 0.2) << i;
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(wm.wave_eta(i, j), c.m.flow.eta(cell), 0.05) << i << ", " << j;
      EXPECT_NEAR(st.wav_dep(i, j), c.m.flow.eta(cell) - g.zb(cell), 0.05) << i << ", " << j;
      EXPECT_GT(st.wav_hgt(i, j), 0.1) << i << ", " << j;
    }
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// Bed method 2 with sediment transport, through the time loop: at each exchange the wave model's
// depth is its start depth deepened by the lowering of the flow's bed since the start (as the
// bed stood at the exchange), so that the depth it is handed follows the moving bed.
TEST(SteerRun, BedMethodTwoHandsTheWaveModelTheBedsChange) {
  SteerCase c;
  c.beach(28, 3, 5.0, [](double x) { return 3.0 - x / 50.0; });
  c.setup(test::basic_cards(20.0,
                            "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                            "MANNINGS_N_CONSTANT 0.03\nCALC_SEDIMENT_TRANSPORT ON\n"
                            "CONSTANT_GRAIN_SIZE 0.2\nMORPH_ACCEL_FACTOR 500\n"
                            "FLOW_TO_WAVE_BED_ELEVATION 2\n"),
          test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 1.0));
  ASSERT_EQ(c.sim.steer.flow_to_wave_bed_elevation, 2);
  // Up to the third exchange's time; the exchange runs at the start of the next step, before the
  // bed moves in it.
  const double t_exchange = 0.3 * 3600.0;
  c.m.clock.end_time_sec = t_exchange;
  flow_time_loop(c.sim);
  const GridGeometry& g = c.m.grid;
  Array1<double> lowered(g.ncellsD, 0.0);
  double largest = 0.0;
  for (int k = 1; k <= g.ncells; ++k) {
    lowered(k) = c.m.sed_state.zbinit(k) - g.zb(k);
    largest = std::max(largest, std::abs(lowered(k)));
  }
  ASSERT_GT(largest, 0.002);
  const size_t runs = c.count_runs();
  c.m.clock.end_time_sec = t_exchange + 20.0;
  flow_time_loop(c.sim);
  ASSERT_EQ(c.count_runs(), runs + 1);
  const SteerState& st = c.sim.steer_state;
  const WaveModel& wm = c.sim.wave_model;
  // The grids coincide: each wave cell's depth has changed as the flow cell under it has, within
  // the spread of the change over its neighbours (the stencil blends them).
  for (int i = 2; i <= 27; ++i)
    for (int j = 1; j <= 3; ++j) {
      const int k = (j - 1) * 28 + i;
      const double lo = std::min({lowered(k - 1), lowered(k), lowered(k + 1)});
      const double hi = std::max({lowered(k - 1), lowered(k), lowered(k + 1)});
      const double got = wm.wave_grid_aux(i, j) - st.wav_dep0(i, j);
      EXPECT_GE(got, lo - 1e-4) << i << ", " << j;
      EXPECT_LE(got, hi + 1e-4) << i << ", " << j;
    }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A cross-shore profile: a wave grid one row wide over a beach is steered through the time loop
// (the exchanges at 0, 0.1 and 0.2 hours), and each flow cell, whose centre is a wave cell's,
// receives that cell's height.
TEST(SteerRun, AOneRowWaveGridSteers) {
  SteerCase c;
  c.beach(28, 1, 5.0, [](double x) { return 3.0 - x / 50.0; });
  c.setup(test::basic_cards(20.0, "STEERING_INTERVAL 0.1 hrs\nVARIABLE_TIMESTEP OFF\n"
                                  "MANNINGS_N_CONSTANT 0.03\n"),
          test::wave_options(1, 0), test::wave_spectrum_file(12, 0.1, 0.5));
  ASSERT_EQ(c.sim.steer_state.nwavecells_x, 1);
  c.m.clock.end_time_sec = 0.25 * 3600.0;
  flow_time_loop(c.sim);
  EXPECT_EQ(c.count_runs(), 3u);
  const WaveModel& wm = c.sim.wave_model;
  int waves = 0;
  for (int i = 1; i <= 28; ++i) {
    EXPECT_NEAR(c.m.waves.Whgt2(i), wm.wave_height(i, 1), 1e-9) << i;
    if (c.m.waves.Whgt2(i) > 0.1) ++waves;
  }
  EXPECT_GE(waves, 20);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// During the ramp the boundary water level ("tide") handed over is taken at the flow time and at
// the wave time under the same, present ramp: a level held constant at the boundary gives no
// change between the two, and each is the boundary's level at the flow time.
TEST(SteerRun, TheTideOfBothTimesTakesThePresentRamp) {
  SteerCase c;
  held_level_case(c, [](double x) { return 3.0 - x / 50.0; }, 0.3, "RAMP_DURATION 0.02 days\n");
  ASSERT_NEAR(c.m.clock.ramp_duration, 0.48, 1e-9);
  // Up to the exchange at 0.2 hours (the step that ends at 740 s).
  c.m.clock.end_time_sec = 740.0;
  flow_time_loop(c.sim);
  const SteerState& st = c.sim.steer_state;
  const double ramp = ramp_cosine(740.0 / 3600.0, 0.48);
  ASSERT_GT(ramp, 0.05);
  ASSERT_LT(ramp, 0.95);
  EXPECT_NEAR(st.wave_time_aux_a, 0.3 * ramp, 1e-6);
  EXPECT_NEAR(st.wave_time_aux_b, st.wave_time_aux_a, 1e-9);
}

}  // namespace
}  // namespace kav
