// The wave model's march over a small plane beach, without and with a current, with run-up cells
// past the shoreline and a wall that reflects the waves back, gives exactly the fields stored in
// data/wave_reference.txt. The file was written by the program before the dispersion relation's
// work was shared between directions (the wind cases before the per-row wind factors were made
// once per row): a change of speed that alters any result in its last bit shows here. The runs
// use one thread, and again a team of four that shares every column's rows and every system's
// sweeps (the team is forced, whatever the machine's cores).
//
// To write the file anew (only after a change that is meant to alter the results), run the test
// with KAV_WRITE_WAVE_REFERENCE=1 in the environment.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "prop_case.h"
#include "support/reference_fields.h"

namespace kav::testing {
namespace {

const std::string reference_file =
    std::string(KAV_SOURCE_DIR) + "/tests/wave_model/data/wave_reference.txt";

constexpr int kCols = 24, kRows = 6;

// A 1:67 beach of 10 m cells from 3 m down to dry land at column 21, three frequencies over
// seven bins, bed friction, the nonlinear transfer, run-up cells on the first three dry columns
// and a reflecting last wet column; with a current, one that varies over the cells and is nil
// in one row, so that both kinds of cell meet in one column. The wind cases add wind growth:
// one wind over every cell ("wind"), or a wind of their own on the upper rows with the current
// ("cell-wind").
std::unique_ptr<PropCase> beach(const std::string& name) {
  const bool current = name == "current" || name == "cell-wind";
  auto c = std::make_unique<PropCase>(kCols, kRows, 10.0, 10.0,
                                      [](int i, int) { return 3.0 - 0.15 * (i - 1); });
  c->spectrum({0.08, 0.1, 0.125}, 0.02, 35, 18, 2, 0.8);
  WaveModel& w = c->w;
  for (int s = 1; s <= 3; ++s)
    for (int d = 15; d <= 21; ++d) w.wave_spec(s, d) += 2e-3 * s;
  const int n = w.wave_depth_local.dim1();
  w.wave_eta_in.resize(n, n, 0.0);
  for (int i = 1; i <= kCols; ++i)
    for (int j = 1; j <= kRows; ++j) {
      w.wave_fric(i, j) = 0.01;
      if (current && j != 3) {
        w.wave_curr_u_local(i, j) = 0.02 * i - 0.1;
        w.wave_curr_v_local(i, j) = 0.05 * j - 0.1;
      }
      if (i >= 21 && i <= 23) {
        w.runup.i.push_back(i);
        w.runup.j.push_back(j);
        w.runup.type.push_back(2);
        w.runup.value.push_back(-w.wave_depth_local(i, j));
        w.runup.depth0.push_back(0.0);
      }
    }
  w.opt.irs = 2;
  w.opt.nonln = 1;
  w.opt.iarkr = 1;
  if (name == "wind" || name == "cell-wind") {
    w.wave_in_value = 12.0;
    w.wave_in_dir = 0.3;
    w.wave_in_aux = 0.9 * 9.806 / 12.0;
    for (int d = 1; d <= 35; ++d)
      w.wave_wind_weight(d) =
          9.806 * 2.666e-4 / std::numbers::pi * std::pow(std::cos(w.wave_dir_angle(d) / 2.0), 4);
    if (name == "cell-wind") {
      w.wave_wind_on = 1;
      for (int i = 1; i <= kCols + 1; ++i)
        for (int j = 4; j <= kRows; ++j) {
          w.wave_wind_u(i, j) = 10.0;
          w.wave_wind_v(i, j) = 0.2 * j;
        }
    }
  }
  w.refl_bwd_count = kRows;
  w.refl_bwd_coef.assign(static_cast<size_t>(kRows), 0.6);
  for (int j = 1; j <= kRows; ++j) {
    w.refl_bwd_i.push_back(20);
    w.refl_bwd_j.push_back(j);
    w.refl_bwd_angle.push_back(0.0);
  }
  return c;
}

// Every field the march leaves, cell by cell, on `threads` threads (all shared, however small).
std::vector<double> run(const std::string& name, int threads = 1) {
  auto c = beach(name);
  c->w.prop.threads = threads;
  c->w.prop.par_min = 0;
  c->w.prop.team_cores = threads;
  c->run();
  const WaveModel& w = c->w;
  std::vector<double> v;
  for (const auto* a :
       {&w.wave_height_pass, &w.wave_period, &w.wave_dir, &w.wave_dissip, &w.wave_rs_x,
        &w.wave_rs_y, &w.wave_field_block2, &w.wave_period2, &w.wave_dir2, &w.wave_eta_in})
    for (int i = 1; i <= kCols; ++i)
      for (int j = 1; j <= kRows; ++j) v.push_back((*a)(i, j));
  for (int i = 1; i <= kCols; ++i)
    for (int j = 1; j <= kRows; ++j) v.push_back(w.wave_break_flag(i, j));
  return v;
}

const char* const cases[] = {"still", "current", "wind", "cell-wind"};

TEST(WaveReference, ThePlaneBeachGivesTheStoredFieldsToTheBit) {
  if (std::getenv("KAV_WRITE_WAVE_REFERENCE")) {
    std::ofstream out(reference_file);
    for (const char* name : cases) {
      const std::vector<double> v = run(name);
      testing::write_reference_case(out, name, v);
    }
    GTEST_SKIP() << "wrote " << reference_file;
  }
  const auto ref = testing::read_reference(reference_file);
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ref.count(name), 1u) << reference_file;
    const std::vector<double>& want = ref.at(name);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      const std::vector<double> got = run(name, threads);
      ASSERT_EQ(got.size(), want.size());
      const size_t cells = static_cast<size_t>(kCols * kRows);
      // The waves must reach the shore, break, run up and come back, or the comparison shows
      // little.
      double reflected = 0.0, setup = 0.0, broken = 0.0;
      for (size_t k = 0; k < cells; ++k) {
        reflected = std::max(reflected, got[6 * cells + k]);
        setup = std::max(setup, std::fabs(got[9 * cells + k]));
        broken = std::max(broken, got[10 * cells + k]);
      }
      EXPECT_GT(got[0], 0.1);
      EXPECT_GT(reflected, 0.01);
      EXPECT_GT(setup, 1e-4);
      EXPECT_GT(broken, 0.0);
      int differ = 0;
      for (size_t k = 0; k < got.size(); ++k) {
        if (got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k]))) continue;
        if (++differ <= 5)
          ADD_FAILURE() << "field " << k / cells << ", cell " << k % cells << ": "
                        << fmt::format("{:.17g} against {:.17g}", got[k], want[k]);
      }
      EXPECT_EQ(differ, 0);
    }
  }
}

}  // namespace
}  // namespace kav::testing
