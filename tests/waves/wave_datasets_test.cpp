// Wave fields from wave datasets written with the library into a model data file: the first
// records, the blending of two records in time, the ramp, the end of the records, and the wave
// wet/dry pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kora/kora.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"
#include "wave_input.h"
#include "waves/wave_formulas.h"
#include "waves/waves.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

constexpr double kRho = 1025.0;

class WaveDatasets : public ::testing::Test {
 protected:
  WaveDatasets() : grid(testing::drawn_grid({"2222"})) {
    in = testing::wave_input_of(tmp.file("grid.h5"));
    iwet.resize(grid.g.ncellsD, 1);
  }

  // One dataset of the five with a value per step for every cell (vectors: x value, y = 0).
  void write(const std::string& name, const std::vector<double>& steps,
             const std::vector<double>& times, bool vector = false) {
    kr_status st = 0;
    kora_id fid = -1;
    if (kr_open_file(in.file, false, fid, st) < 0) {
      ASSERT_EQ(kr_create_file(in.file, true, fid, st), 0);
    }
    kora_id parent = -1;
    ASSERT_EQ(kr_create_generic_group(fid, "Waves", parent, st), 0);
    kora_id ds = -1;
    if (vector) {
      ASSERT_EQ(kr_create_vector_dataset(parent, name, "m2/s2", "Seconds", -1, ds, st), 0);
    } else {
      ASSERT_EQ(kr_create_scalar_dataset(parent, name, "-", "Seconds", -1, ds, st), 0);
    }
    const int n = grid.g.ncellsfull;
    for (size_t k = 0; k < steps.size(); ++k) {
      std::vector<double> row(static_cast<size_t>(vector ? 2 * n : n), 0.0);
      for (int f = 0; f < n; ++f) row[static_cast<size_t>(vector ? 2 * f : f)] = steps[k];
      if (vector) {
        ASSERT_GE(kr_write_vector_timestep(ds, times[k], n, 2, row.data(), st), 0);
      } else {
        ASSERT_GE(kr_write_scalar_timestep(ds, times[k], n, row.data(), st), 0);
      }
    }
    ASSERT_EQ(kr_close_file(fid, st), 0);
  }

  // Heights, periods, directions, dissipations (as the file holds them) and forcing per step.
  void write_all(const std::vector<double>& times, const std::vector<double>& h,
                 const std::vector<double>& t, const std::vector<double>& dir,
                 const std::vector<double>& diss, const std::vector<double>& f) {
    write("Height", h, times);
    write("Period", t, times);
    write("Direction", dir, times);
    write("Diss", diss, times);
    write("Stress", f, times, true);
  }

  void start(double time, double ramp) {
    wave_init_datasets(w, in, grid.g, iwet, 0.0, kRho, time, ramp, cd.d);
  }
  void eval(double time, double ramp) {
    wave_eval(w, true, in, grid.g, iwet, 0.0, kRho, time, ramp, cd.d);
  }
  // Still water 2 m deep over every cell, all wet but cell 2, which has water left.
  FlowState flow_with_a_dry_cell() const {
    FlowState f;
    const int nD = grid.g.ncellsD;
    f.h.resize(nD, 2.0);
    for (Array1<double>* a : {&f.u, &f.v, &f.us, &f.vs}) a->resize(nD, 0.0);
    f.iwet.resize(nD, 1);
    f.iwet(2) = 0;
    return f;
  }

  TempDir tmp;
  testing::DrawnGrid grid;
  CapturedDiag cd;
  WaveDatasetInput in;
  WaveFields w;
  Array1<int> iwet;
};

TEST_F(WaveDatasets, BlendingIsLinearBetweenRecordsAndTheRampScalesHeightAndForcing) {
  write_all({0.0, 3600.0, 7200.0}, {1.0, 2.0, 0.5}, {6.0, 8.0, 8.0}, {0.0, 90.0, 90.0},
            {-0.002, -0.004, 0.0}, {0.01, 0.03, 0.0});
  start(0.0, 1.0);
  EXPECT_EQ(w.steer_cycle, 2);
  EXPECT_EQ(w.wave_time1, 0.0);
  EXPECT_EQ(w.wave_time2, 3600.0);
  // The file's dissipation is turned to rho times its negative; breaking where it is above the
  // threshold, and the forcing kept there.
  EXPECT_NEAR(w.wdiss1(1), 2.05, 1e-6);
  EXPECT_EQ(w.wbrkind1(1), 1.0);
  EXPECT_NEAR(w.wavestrx1(1), 0.01, 1e-6);

  for (const double ramp : {1.0, 0.25}) {
    eval(1800.0, ramp);
    for (int i = 1; i <= grid.g.ncells; ++i) {
      EXPECT_NEAR(w.Whgt(i), 1.5 * std::sqrt(ramp), 1e-6);
      EXPECT_NEAR(w.Wper(i), 7.0, 1e-6);
      EXPECT_NEAR(w.wavestrx(i), 0.02 * ramp, 1e-6);
      EXPECT_NEAR(w.wdiss(i), 0.5 * (2.05 + 4.1), 1e-6);
      // Directions blend as unit vectors, normalised: halfway between 0 and 90 degrees.
      EXPECT_NEAR(w.Wang(i), M_PI / 4, 1e-6);
    }
  }
  // Past the second record the third is read; past the last, its fields hold, converted once.
  eval(3600.0 + 1.0, 1.0);
  EXPECT_EQ(w.steer_cycle, 3);
  EXPECT_EQ(w.wave_time2, 7200.0);
  for (double t : {7200.0, 9000.0, 20000.0}) {
    eval(t, 1.0);
    EXPECT_NEAR(w.Whgt(1), 0.5, 1e-6) << t;
    EXPECT_EQ(w.wdiss(1), 0.0) << t;
    EXPECT_NEAR(w.wunity(1), 1.0, 1e-6) << t;
    EXPECT_NEAR(w.Wang(1), M_PI / 2, 1e-6) << t;
  }
  EXPECT_EQ(w.steer_cycle, 3);
}

TEST_F(WaveDatasets, ASingleRecordHoldsAndBreakingDecidesTheForcing) {
  write_all({0.0}, {1.2}, {7.0}, {45.0}, {-0.0000001}, {0.05});
  start(0.0, 1.0);
  // No breaking (dissipation below the threshold): no forcing, no dissipation.
  EXPECT_EQ(w.wbrkind1(1), 0.0);
  EXPECT_EQ(w.wdiss1(1), 0.0);
  for (double t : {0.0, 600.0, 86400.0}) {
    eval(t, 1.0);
    EXPECT_NEAR(w.Whgt(2), 1.2, 1e-6) << t;
    EXPECT_NEAR(w.Wper(2), 7.0, 1e-6) << t;
    EXPECT_EQ(w.wavestrx(2), 0.0) << t;
    EXPECT_NEAR(w.wunitx(2), std::sqrt(0.5), 1e-6) << t;
  }
}

// A record that does not break has no breaking index, whatever the records before it had: its
// forcing is not kept.
TEST_F(WaveDatasets, BreakingComesFromEachRecordAlone) {
  write_all({0.0, 3600.0, 7200.0}, {1.0, 1.0, 1.0}, {8.0, 8.0, 8.0}, {0.0, 0.0, 0.0},
            {-0.004, -0.004, -0.0000001}, {0.02, 0.02, 0.02});
  start(0.0, 1.0);
  EXPECT_EQ(w.wbrkind2(1), 1.0);
  eval(3600.0 + 1.0, 1.0);
  ASSERT_EQ(w.steer_cycle, 3);
  for (int i = 1; i <= grid.g.ncells; ++i) {
    EXPECT_EQ(w.wbrkind2(i), 0.0) << i;
    EXPECT_EQ(w.wavestrx2(i), 0.0) << i;
    EXPECT_EQ(w.wbrkind1(i), 1.0) << i;
  }
}

TEST_F(WaveDatasets, WetDryCapsHeightClearsDryCellsAndGuardsCellsWithoutDepth) {
  write_all({0.0}, {3.0}, {8.0}, {0.0}, {-0.01}, {0.05});
  start(0.0, 1.0);
  eval(10.0, 1.0);
  FlowState f = flow_with_a_dry_cell();
  f.h(3) = 0.0;  // no depth at all
  wave_wetdry(w, f, grid.g.ncells,
              WaveWetDrySettings{.grav = 9.81, .rhow = 1025.0, .transport_velocity = true}, cd.d);
  const double k = wave_dispersion_current(0.0, 2.0, 0.0, 0.0, 2 * M_PI / 8.0).k;
  EXPECT_NEAR(w.Whgt(1), 0.88 * 2.0, 1e-6);
  EXPECT_NEAR(w.Wlen(1), 6.2831855 / k, 1e-5);
  EXPECT_NEAR(w.Worb(1), wave_orbital_velocity(2.0, 1.76, 8.0, w.Wlen(1)), 1e-6);
  // The mass flux E/(rho c) over the depth along the waves.
  EXPECT_NEAR(f.us(1), 9.81 * 1.76 * 1.76 / 16.0 / (w.Wlen(1) / 8.0) / 2.0, 1e-9);
  EXPECT_EQ(f.vs(1), 0.0);
  for (int i : {2, 3}) {
    EXPECT_EQ(w.Whgt(i), 0.0) << i;
    EXPECT_EQ(w.wavestrx(i), 0.0) << i;
    EXPECT_EQ(w.Worb(i), 0.0) << i;
    EXPECT_EQ(w.Worbrep(i), 0.0) << i;
    EXPECT_EQ(f.us(i), 0.0) << i;
    EXPECT_TRUE(std::isfinite(w.Wlen(i))) << i;
  }
  EXPECT_NEAR(w.Wlen(2), w.Wlen(1), 1e-9);
}

// With the roller's flux velocity the roller carries water too: R = 2 E_r (wave_aux1) adds
// R / (rho c) to the waves' E / (rho c), and a dry cell loses its roller. The wet indicator of a
// steered run takes every wet cell and keeps what it held.
TEST_F(WaveDatasets, WetDryAddsTheRollersFluxAndRecordsTheWetCells) {
  write_all({0.0}, {1.0}, {8.0}, {0.0}, {-0.01}, {0.05});
  start(0.0, 1.0);
  eval(10.0, 1.0);
  FlowState f = flow_with_a_dry_cell();
  w.wave_aux1.fill(300.0);  // J/m2
  w.iwet_max.resize(grid.g.ncellsD, 0.0);
  w.iwet_max(2) = 1.0;  // wet before, dry now
  struct Case {
    bool roller_flux, record_wet;
  };
  for (const Case k : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    w.wave_aux1(2) = 300.0;
    const WaveWetDrySettings s{.grav = 9.81,
                               .rhow = 1025.0,
                               .transport_velocity = true,
                               .roller_flux = k.roller_flux,
                               .record_wet = k.record_wet};
    wave_wetdry(w, f, grid.g.ncells, s, cd.d);
    const double c = w.Wlen(1) / 8.0, E = 9.81 * 1.0 / 16.0;
    const double R = k.roller_flux ? 300.0 / 1025.0 : 0.0;
    EXPECT_NEAR(f.us(1), (E + R) / c / 2.0, 1e-9) << k.roller_flux;
    EXPECT_EQ(f.us(2), 0.0);
    EXPECT_EQ(w.wave_aux1(2), k.roller_flux ? 0.0 : 300.0) << k.roller_flux;
    EXPECT_EQ(w.iwet_max(1), k.record_wet ? 1.0 : 0.0) << k.record_wet;
    EXPECT_EQ(w.iwet_max(2), 1.0);
  }
}

}  // namespace
}  // namespace kav
