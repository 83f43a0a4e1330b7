// Writers offered beside the run's own output: a whole TSD series, one observation-cell line of
// a field, a dataset created in an open model data file, and the statistics groups written as
// their arrays stand between window ends. Each is read back by the program's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "flow/flow_case.h"
#include "input/input.h"
#include "kora/kora.h"
#include "output/global_output.h"
#include "output/output.h"
#include "output/statistics.h"
#include "output/text_output.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_stored;
using testing::TempDir;

// ---- TSD series ----

struct Series {
  Array1<double> times;
  Array2<double> values;
};

Series series(int nrow, int nval, double t0) {
  Series s{Array1<double>(std::max(nrow, 1), 0.0), Array2<double>(std::max(nrow, 1), nval, 0.0)};
  for (int i = 1; i <= std::max(nrow, 1); ++i) {
    s.times(i) = t0 + 900.0 * i;
    for (int j = 1; j <= nval; ++j) s.values(i, j) = -1234.5678901 * i + 1e6 * j + 1.0 / 3.0;
  }
  return s;
}

TEST(TsdSeries, WholeSeriesReadBackByTheTsdReader) {
  // The reference time goes into each write and is expected back in the header unchanged, to
  // within 1e-6.
  const double ref = cal2julian(2014, 11, 14, 6, 30, 0);
  struct Call {
    int index, nrow;
    double t0;
  };
  struct Case {
    const char* name;
    std::vector<Call> calls;
    std::vector<Call> rows;  // the rows read back, as written by these calls
  };
  // A new series, a second appended after it, and a count below 1 that still writes one row.
  const Case cases[] = {
      {"one series", {{1, 3, 0.0}}, {{1, 3, 0.0}}},
      {"appended", {{1, 3, 0.0}, {2, 2, 1e4}}, {{1, 3, 0.0}, {2, 2, 1e4}}},
      {"no rows counted", {{1, 0, 0.0}}, {{1, 1, 0.0}}},
      {"header anew", {{1, 2, 0.0}, {1, 1, 5e3}}, {{1, 1, 5e3}}},
  };
  // The "header anew" case shows that index 1 starts the file over. Only the second call's one row
  // at t0 = 5e3 is read back, and the two rows of the first call are gone.
  for (const Case& k : cases) {
    TempDir t;
    CapturedDiag cd;
    // The file is made empty first, because a path that does not exist stops the writer (see the
    // next test).
    const std::string file = t.write("s.tsd", "");
    for (const Call& c : k.calls) {
      const Series s = series(c.nrow, 2, c.t0);
      // The count goes in as given, even 0, while the arrays always hold at least one row.
      write_tsd_series(file, "Nest 1", c.index, "WSE", 2, c.nrow, ref, s.times, s.values, cd.d);
    }
    const TsdSeries r = read_tsd(file, cd.d);
    EXPECT_EQ(r.series_label, "Nest 1") << k.name;
    EXPECT_EQ(r.series_name, "WSE") << k.name;
    EXPECT_EQ(r.nval, 2) << k.name;
    EXPECT_NEAR(r.ref_julian, ref, 1e-6) << k.name;
    // The row counter runs on across the expected calls, so an appended series must follow the
    // first one in a single table. The check after the loop rules out any extra rows.
    int row = 0;
    for (const Call& c : k.rows) {
      const Series s = series(c.nrow, 2, c.t0);
      for (int i = 1; i <= std::max(c.nrow, 1); ++i) {
        ++row;
        ASSERT_LE(row, r.nrow) << k.name;
        EXPECT_DOUBLE_EQ(r.times(row), s.times(i)) << k.name;
        for (int j = 1; j <= 2; ++j) EXPECT_DOUBLE_EQ(r.values(row, j), s.values(i, j)) << k.name;
      }
    }
    EXPECT_EQ(r.nrow, row) << k.name;
  }
  // Index below 1: the header alone.
  TempDir t;
  CapturedDiag cd;
  // The old text shows that index 0 replaces the file's contents and does not append to them.
  const std::string file = t.write("h.tsd", "old text\n");
  const Series s = series(2, 1, 0.0);
  write_tsd_series(file, "L", 0, "N", 1, 2, ref, s.times, s.values, cd.d);
  const std::string text = testing::read_file(file);
  EXPECT_EQ(text.substr(0, 12), "TIME_SERIES\n");
  EXPECT_EQ(text.find("old text"), std::string::npos);
  // Two newlines mean the header's two lines and no data row, although two rows were passed.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(TsdSeries, AMissingFileOrShortArraysStop) {
  TempDir t;
  const Series s = series(2, 2, 0.0);
  {
    CapturedDiag cd;
    // The path is never created, so the writer fails on opening and reports the path with the
    // reason.
    EXPECT_THROW(
        write_tsd_series(t.file("none.tsd"), "L", 1, "N", 2, 2, 40000.0, s.times, s.values, cd.d),
        FatalError);
    EXPECT_NE(cd.screen().find("Could not open file:"), std::string::npos) << cd.screen();
    EXPECT_NE(cd.screen().find("none.tsd"), std::string::npos);
    EXPECT_NE(cd.screen().find("  File does not exist"), std::string::npos);
  }
  CapturedDiag cd;
  const std::string file = t.write("s.tsd", "");
  // Three values per row are asked of a two-column array, so the writer stops with the file's name
  // rather than read past the columns.
  EXPECT_THROW(write_tsd_series(file, "L", 1, "N", 3, 2, 40000.0, s.times, s.values, cd.d),
               FatalError);
  EXPECT_NE(cd.screen().find("s.tsd"), std::string::npos) << cd.screen();
}

// ---- Observation cells ----

TEST(ObsCells, OneLineOfAFieldAtTheGroupsCells) {
  TempDir t;
  OutputSettings s;
  // The calls below reach this entry as group 2, and the error cases show that groups 0 and 5 are
  // refused.
  ObsCellGroup& g = s.obs_groups[1];
  g.name = "FLOW_RATE";
  g.on = true;
  g.var_names = {"qx", "qy"};
  // The cells are the input numbers written in the header, while the matching active indices pick
  // the values. With v(i) = 0.25 i - 3 they are v(7) = -1.25, v(2) = -2.5 and v(30) = 4.5.
  g.cells = {12, 3, 40};
  g.active = {7, 2, 30};
  // Only the first variable's file exists, already holding its header line. The second is switched
  // off by file_on and must not appear.
  g.file_names = {t.write("qx.txt", "% time(hrs)        12         3        40\n"),
                  t.file("qy.txt")};
  g.file_on = {true, false};
  // There are 30 values, exactly reaching the largest active index.
  Array1<double> v(30, 0.0);
  for (int i = 1; i <= 30; ++i) v(i) = 0.25 * i - 3.0;
  CapturedDiag cd;
  // Each call appends one record, the time followed by one value per cell, after the header that
  // is already there.
  obs_cells_write_field(s, 2, 1, v, 1.5, cd.d);
  obs_cells_write_field(s, 2, 1, v, 2.75, cd.d);
  obs_cells_write_field(s, 2, 2, v, 2.75, cd.d);  // a variable without its file this run
  EXPECT_FALSE(file_exists(t.file("qy.txt")));
  std::vector<std::string> lines;
  {
    std::istringstream in(testing::read_file(g.file_names[0]));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // The header plus the two records written for variable 1.
  ASSERT_EQ(lines.size(), 3u);
  for (size_t r = 1; r < 3; ++r) {
    const std::vector<std::string> w = split_values(lines[r]);
    ASSERT_EQ(w.size(), 4u) << lines[r];
    // The first word of each record is its time.
    EXPECT_DOUBLE_EQ(std::atof(w[0].c_str()), r == 1 ? 1.5 : 2.75);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(std::atof(w[k + 1].c_str()), v(g.active[k]), 1e-4) << lines[r];
  }
  struct Bad {
    int group, var;
    const char* message;
  };
  // Group 0 lies below the numbering and group 5 past the groups present. Variable 3 lies past the
  // two names of FLOW_RATE, which the message names.
  for (const Bad& b : {Bad{0, 1, "No observation-cell group 0"}, Bad{5, 1, "group 5"},
                       Bad{2, 3, "No variable 3 in observation-cell group FLOW_RATE"}}) {
    CapturedDiag e;
    EXPECT_THROW(obs_cells_write_field(s, b.group, b.var, v, 1.0, e.d), FatalError);
    EXPECT_NE(e.screen().find(b.message), std::string::npos) << e.screen();
  }
  // A field shorter than the cells is refused rather than read past its end.
  CapturedDiag e;
  EXPECT_THROW(obs_cells_write_field(s, 2, 1, Array1<double>(10, 0.0), 1.0, e.d), FatalError);
}

// ---- A dataset created in an open file ----

TEST(KoraDataset, CreatedWithItsHeaderOrOpenedAndLeftOpen) {
  TempDir t;
  CapturedDiag cd;
  const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  const Array1<int> iwet(g.ncellsD, 1);
  // The reference time 41957.25 is expected back as reftime from the first call's header.
  const KoraTarget kt{g, iwet, 41957.25, 0};
  const std::string file = t.file("made.h5");
  struct Case {
    const char* name;
    int kind;
    bool created;  // on the first call
  };
  // Kinds 1 and 2 make a scalar and a vector dataset. Kind 3 makes neither and leaves gid at -1.
  for (const Case& k : {Case{"Group/Scalar", 1, true}, Case{"Group/Vector", 2, true},
                        Case{"Group/Neither", 3, false}}) {
    // Two calls per case: on the second the dataset already exists, so nothing is made, yet a
    // group is still opened and the second time step is appended.
    for (int call = 0; call < 2; ++call) {
      kora_id fid = -1;
      kr_status st = 0;
      // The file is opened when it exists; the very first call creates it.
      if (kr_open_file(file, false, fid, st) < 0) kr_create_file(file, false, fid, st);
      ASSERT_GE(fid, 0);
      kora_id gid = -1;
      const bool made = create_kora_dataset(kt, fid, file, k.name, k.kind, "m", gid, st, cd.d);
      EXPECT_EQ(made, call == 0 && k.created) << k.name << call;
      if (k.kind == 3) {
        EXPECT_EQ(gid, -1) << k.name;
      } else {
        ASSERT_GT(gid, 0) << k.name;
        const int n = g.ncellsfull;
        // A vector row holds 2n numbers, interleaved as u then v per cell. Each value is offset by
        // the call number, so the last step differs from the first.
        std::vector<double> row(static_cast<size_t>(k.kind == 2 ? 2 * n : n));
        for (size_t i = 0; i < row.size(); ++i) row[i] = 0.5 * static_cast<double>(i) + call;
        if (k.kind == 1)
          kr_write_scalar_timestep(gid, 1.0 + call, n, row.data(), st);
        else
          kr_write_vector_timestep(gid, 1.0 + call, n, 2, row.data(), st);
        EXPECT_GE(st, 0) << k.name;
        // The group is closed before the file that holds it.
        kr_close_group(gid, st);
      }
      kr_close_file(fid, st);
    }
  }
  // Read back: two steps under the header of the first call.
  int nt = 0;
  double reftime = 0.0, time = 0.0;
  Array1<double> v(g.ncellsD, 0.0), u(g.ncellsD, 0.0);
  // Only the last step is read: nt = 2 and time = 1.0 + 1. For example, cell 3 reads 0.5 * 2 + 1 =
  // 2.0.
  ASSERT_GE(read_kora_scal_last(g, file, "Group/Scalar", nt, v, reftime, time, cd.d), 0);
  EXPECT_EQ(nt, 2);
  EXPECT_DOUBLE_EQ(time, 2.0);
  EXPECT_DOUBLE_EQ(reftime, 41957.25);
  for (int i = 1; i <= g.ncells; ++i) EXPECT_DOUBLE_EQ(v(i), 0.5 * (i - 1) + 1.0);
  ASSERT_GE(read_kora_vec_last(g, file, "Group/Vector", nt, u, v, reftime, time, cd.d), 0);
  EXPECT_EQ(nt, 2);
  for (int i = 1; i <= g.ncells; ++i) {
    // For cell 2, u = 0.5 * 2 + 1 = 2.0 and v = 0.5 * 3 + 1 = 2.5.
    EXPECT_DOUBLE_EQ(u(i), 0.5 * (2 * (i - 1)) + 1.0);
    EXPECT_DOUBLE_EQ(v(i), 0.5 * (2 * (i - 1) + 1) + 1.0);
  }
  const testing::Stored s = read_stored(file, "Group/Scalar");
  EXPECT_EQ(s.units, "m");
  // Kind 3 left no dataset in the file.
  EXPECT_FALSE(read_stored(file, "Group/Neither").found);
}

// ---- Statistics written as they stand ----

// Between window ends each group's write gives the sums (and extremes) so far and leaves the
// count and the arrays alone, so the window's own output still gives the means of every step.
TEST(StatWrite, BetweenOutputsTheSumsAndTheCountKept) {
  test::FlowCase c;
  c.write("case.cart", test::cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  c.setup("GRID_FILE case.cart\n" + test::basic_cards(60.0));
  c.set_level([](double, double) { return 0.0; });
  FlowModel& m = c.m;
  const GridGeometry& g = m.grid;
  constexpr int N = 6, M = 3;  // steps of the window; the write after step M
  constexpr double dt = 60.0;
  StatSettings s;
  stat_default(s, c.t.dir(), "case");
  // All four groups run over one window from 0 to N * dt, with one step's interval, so the window
  // ends at step N.
  for (StatGroup* grp : {&s.flow, &s.sed, &s.sal, &s.wave}) {
    grp->on = true;
    grp->start = 0.0;
    grp->end = N * dt;
    grp->interval = dt;
  }
  StatContext ctx;
  ctx.run_mode = 4;
  ctx.dt_base = dt;
  // Both switches are on, so the salinity and sediment groups gather too.
  ctx.calc_salinity = ctx.calc_sediment_transport = true;
  stat_init(s, ctx, g);
  const int nD = g.ncellsD;
  Array1<double> sal(nD, 0.0), rssal(nD, 0.0), qx(nD, 0.0), qy(nD, 0.0), res(nD, 0.0);
  WaveFields w;
  w.on = true;
  for (Array1<double>* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.wunitx, &w.wunity, &w.wdiss})
    a->resize(nD, 0.0);
  StatFields x{g, m.flow, m.hydro, m.der_coef_b};
  x.sal = &sal;
  x.rssal = &rssal;
  x.qtx = &qx;
  x.qty = &qy;
  x.conc_res = &res;
  x.waves = &w;
  // Every group's summed field is n at step n (the level 0.1 n).
  auto step = [&](int n) {
    for (int i = 1; i <= g.ncells; ++i) {
      m.flow.eta(i) = 0.1 * n;
      sal(i) = qx(i) = w.Wper(i) = n;
    }
    m.clock.dt = dt;
    // The clock time is set to n * dt, so step 0 falls at the window's start.
    m.clock.time_sec = m.clock.time_sec_d = n * dt;
    m.clock.timehrs = m.clock.time_sec / 3600.0;
    stat_eval(s, x, m.clock, c.d);
  };
  // Steps 0..M: the count check below shows that step 0 is not counted, leaving M = 3 counted
  // steps summing 1 + 2 + 3 = 6.
  for (int n = 0; n <= M; ++n) step(n);
  struct Case {
    const char* dataset;
    const char* words;
    StatGroup* group;
    std::function<void(double)> write;
    double scale;  // of n in the summed field
  };
  // 3 * 60 / 3600 = 0.05 hrs, which the screen message must show.
  const double hrs = M * dt / 3600.0;
  const Case cases[] = {
      {"Water_Elevation_Avg", "Writing Flow Statistics at:", &s.flow,
       [&](double h) { stat_write_flow(s, x, h, c.d); }, 0.1},
      {"Sed_Transp_Gross_Mag", "Writing Sediment Statistics at:", &s.sed,
       [&](double h) { stat_write_sed(s, x, h, c.d); }, 1.0},
      {"Salinity_Avg", "Writing Salinity Statistics at:", &s.sal,
       [&](double h) { stat_write_sal(s, x, h, c.d); }, 1.0},
      {"Wave_Period_Mean", "Writing Wave Statistics at:", &s.wave,
       [&](double h) { stat_write_wave(s, x, h, c.d); }, 1.0},
  };
  for (const Case& k : cases) {
    // The count is M before the write and still M after it, so the intermediate write does not
    // reset the window.
    ASSERT_EQ(k.group->count, M) << k.dataset;
    k.write(hrs);
    EXPECT_EQ(k.group->count, M) << k.dataset;
    EXPECT_NE(c.screen().find(std::string(k.words) + "    0.05 hrs"), std::string::npos)
        << k.dataset;
  }
  // The remaining steps up to N, where the window's own output writes the means.
  for (int n = M + 1; n <= N; ++n) step(n);
  for (const Case& k : cases) {
    const testing::Stored st = read_stored(s.stat_file, std::string("Simulation/") + k.dataset);
    // Three records: time 0, the intermediate write at hrs, and the window's end.
    ASSERT_EQ(st.times.size(), 3u) << k.dataset;
    EXPECT_DOUBLE_EQ(st.times[1], hrs) << k.dataset;
    for (int i = 1; i <= g.ncells; ++i) {
      const size_t e = static_cast<size_t>(i - 1);
      // Time 0 alone; the sum of steps 1..M; the window's mean of steps 1..N.
      EXPECT_NEAR(st.rows[0][e], 0.0, 1e-12) << k.dataset;
      // The sum is scale * 3 * 4 / 2, which gives 6 for salinity and 0.6 for the level.
      EXPECT_NEAR(st.rows[1][e], k.scale * M * (M + 1) / 2.0, 1e-12) << k.dataset;
      // The mean of steps 1..6 is 21 / 6 = 3.5, or 0.35 for the level.
      EXPECT_NEAR(st.rows[2][e], k.scale * (N + 1) / 2.0, 1e-12) << k.dataset;
    }
  }
  // The sediment write carries its "Ones" as well.
  EXPECT_EQ(read_stored(s.stat_file, "Simulation/Ones").times.size(), 3u);
}

}  // namespace
}  // namespace kav
