// Input spectra: records and their stamps, the loop's resets and water levels, bins, measures,
// the calm case, frequency regrouping and the incident wave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::bare_grid;
using testing::CapturedDiag;
using testing::has;
using testing::value_after;
using testing::WaveCase;

constexpr double kPi = std::numbers::pi;
using Density = std::function<double(int k, int m)>;

std::string freq_line(const std::vector<double>& f) {
  std::string s;
  for (double v : f) s += std::to_string(v) + " ";
  return s + "\n";
}

std::string spectrum(int nf, int nd, const Density& e) {
  std::string s;
  for (int k = 1; k <= nf; ++k) {
    for (int m = 1; m <= nd; ++m) s += std::to_string(e(k, m)) + " ";
    s += "\n";
  }
  return s;
}

// A spectrum file of records that all hold the density `e`, with the given header lines.
std::string spec_text(const std::vector<double>& f, int nd, const std::vector<std::string>& heads,
                      const Density& e, const std::string& counts_extra = "") {
  const int nf = static_cast<int>(f.size());
  std::string s =
      std::to_string(nf) + " " + std::to_string(nd) + counts_extra + "\n" + freq_line(f);
  for (const auto& h : heads) s += h + "\n" + spectrum(nf, nd, e);
  return s;
}

std::vector<double> uniform_freq(int n, double f0, double step) {
  std::vector<double> f;
  for (int k = 0; k < n; ++k) f.push_back(f0 + k * step);
  return f;
}

WavePass prepare(WaveCase& c, int pass = 0) {
  return wave_pass_prepare(c.w, c.ctx, c.q.d, pass);
}

TEST(WaveSpectrum, ConstantDensityHeightAndJonswapMeasures) {
  {
    WaveCase c;
    c.t.write("spec.in", spec_text(uniform_freq(5, 0.05, 0.05), 7, {"1 0 0 0.1 0"},
                                   [](int, int) { return 0.3; }));
    c.start();
    EXPECT_EQ(prepare(c), WavePass::kReady);
    const double expect = 4.0 * std::sqrt(0.3 * (5 * 0.05) * (7 * kPi / 8.0));
    EXPECT_NEAR(value_after(c.screen(), "Original 4*sqrt(E) :"), expect, 1e-6 * expect);
  }
  // JONSWAP (gamma 3.3) with cos^2 spreading, peak 0.1 Hz, no wind; 49 bins and 35 directions.
  WaveCase c;
  c.t.write("dep.in", testing::depth_text(4, 3, 20.0));
  const auto f = uniform_freq(49, 0.06, 0.005);
  const int nd = 35;
  const double dth = kPi / 36.0, fp = 0.1;
  auto s = [&](double fr) {
    const double sig = fr <= fp ? 0.07 : 0.09;
    const double r = std::exp(-std::pow(fr - fp, 2) / (2 * sig * sig * fp * fp));
    return 8.1e-3 * 9.806 * 9.806 * std::pow(2 * kPi, -4) * std::pow(fr, -5) *
           std::exp(-1.25 * std::pow(fp / fr, 4)) * std::pow(3.3, r);
  };
  auto dist = [&](int m) { return 2.0 / kPi * std::pow(std::cos(m * dth - kPi / 2), 2); };
  const Density e = [&](int k, int m) { return s(f[static_cast<size_t>(k - 1)]) * dist(m); };
  c.t.write("spec.in", spec_text(f, nd, {"1 0 0 0.1 0"}, e));
  c.start();
  // The density as the file holds it (six significant digits), on the model's own bins.
  double m0 = 0.0;
  for (int k = 1; k <= 49; ++k)
    for (int m = 1; m <= nd; ++m) m0 += std::stod(std::to_string(e(k, m))) * 0.005 * dth;
  EXPECT_EQ(prepare(c), WavePass::kReady);
  const std::string out = c.screen();
  const double h0 = value_after(out, "Original 4*sqrt(E) :");
  EXPECT_NEAR(h0, 4.0 * std::sqrt(m0), 1e-6 * h0);
  EXPECT_TRUE(has(out, "Renew frequency bin ="));
  EXPECT_TRUE(has(out, "New group total frequency bin ="));
  EXPECT_NEAR(value_after(out, "Check 4*sqrt(E) ="), h0, 0.02 * h0);
  EXPECT_DOUBLE_EQ(c.w.wave_tp, 10.0);
  EXPECT_NEAR(c.w.wave_l0, 141.5, 0.05);
  wave_period_report(c.w, c.q.d);
  EXPECT_NEAR(value_after(c.screen(), "TS(=TP/1.05)"), 9.524, 5e-4);
  EXPECT_DOUBLE_EQ(c.w.wave_hinc(1), c.w.wave_hs);
}

TEST(WaveSpectrum, DateStampsOfRecordsAndTheEndOfInput) {
  const auto f = uniform_freq(3, 0.05, 0.05);
  struct Row {
    long long hi, date;
    const char* shown;
  };
  // Dates of two lengths in one file; plain indices in another, the third raised to the count of
  // spectra (a file does not turn from dates to indices: that is a row read as a header).
  struct File {
    std::vector<std::string> heads;
    std::vector<Row> rows;
  };
  const File files[] = {
      {{"202301200830 0 0 0.1 0", "20230120 0 0 0.1 0", "202301251230 0 0 0.1 0"},
       {{2023012, 830, "Wave Input Index = 202301200830"},
        {0, 20230120, "Wave Input Index =20230120"},
        {2023012, 51230, "Wave Input Index = 202301251230"}}},
      {{"1 0 0 0.1 0", "1 0 0 0.1 0", "1 0 0 0.1 0"},
       {{0, 1, "Wave Input Index =       1"},
        {0, 2, "Wave Input Index =       2"},
        {0, 3, "Wave Input Index =       3"}}},
  };
  for (const File& file : files) {
    WaveCase c;
    c.t.write("spec.in", spec_text(f, 2, file.heads, [](int, int) { return 0.2; }));
    c.start();
    for (const Row& r : file.rows) {
      prepare(c);
      EXPECT_EQ(c.w.wave_spec_date_hi, r.hi);
      EXPECT_EQ(c.w.wave_spec_date, r.date);
      EXPECT_TRUE(has(c.screen(), std::string(r.shown) + "\n")) << r.shown;
    }
    EXPECT_EQ(prepare(c), WavePass::kEnded);
    EXPECT_FALSE(has(c.screen(), "end of file encountered"));
  }

  // A record that ends inside its values is cut short: the run stops naming the file and line,
  // where ending there would give fewer records than the file was meant to hold. The records are
  // all read through at the start, so it stops there.
  WaveCase e;
  e.t.write("spec.in", "3 2\n0.05 0.1 0.15\n1 0 0 0.1 0\n0.1 0.1\n");
  EXPECT_THROW(
      {
        e.start();
        prepare(e);
      },
      FatalError);
  EXPECT_TRUE(has(e.screen(), "ERROR: The spectrum file ends inside a record: 2 of its 6 spectrum "
                              "values found"))
      << e.screen();
}

TEST(WaveSpectrum, NestedInputRepeatsItsLastRecordAndRefusesAnEmptyFile) {
  const auto f = uniform_freq(3, 0.05, 0.05);
  const std::string nested = spec_text(
      f, 2, {"1 0 0 0.1 0.1 0 0 0", "2 0 0 0.1 0.2 0 0 0", "3 0 0 0.1 0.3 0 0 0"},
      [](int, int) { return 0.2; }, " 1 0.0");
  WaveCase c;
  c.t.write("options.std", "1  !iprp\n1  !ibnd\n");
  c.t.write("spec.in", "3 2 1 0.0\n0.05 0.1 0.15\n");
  c.t.write("nest.dat", nested);
  c.t.write("nest1.dat", "4\n");
  c.start();
  EXPECT_EQ(c.w.wave_nest_cycle, 4);
  EXPECT_EQ(prepare(c), WavePass::kReady);
  EXPECT_TRUE(has(c.screen(), " *** Reset Input Spectrum to No.           3"));
  EXPECT_DOUBLE_EQ(c.w.wave_in_eta, 0.3);

  WaveCase empty;
  empty.t.write("options.std", "1  !iprp\n1  !ibnd\n");
  empty.t.write("spec.in", "3 2 1 0.0\n0.05 0.1 0.15\n");
  empty.t.write("nest.dat", "3 2 1 0.0\n0.05 0.1 0.15\n");
  empty.start();
  EXPECT_THROW(prepare(empty), FatalError);
  EXPECT_TRUE(has(empty.screen(), "holds no record"));
}

TEST(WaveSpectrum, SteeredRunReadsTheFileAgainWithDatesCountingOn) {
  WaveCase c;
  const auto f = uniform_freq(3, 0.05, 0.05);
  c.t.write("spec.in",
            spec_text(f, 2, {"100 0 0 0.1 0", "200 0 0 0.1 0"}, [](int, int) { return 0.2; }));
  c.ctx.run_mode = 3;
  c.ctx.steer_cycle = 1;
  c.ctx.wave_path = c.t.dir();
  c.ctx.wave_sim_file = "case.sim";
  c.start();
  const long long dates[] = {100, 200, 102, 200};
  for (long long date : dates) {
    ASSERT_NE(prepare(c), WavePass::kEnded);
    EXPECT_EQ(c.w.wave_spec_date, date);
  }
  EXPECT_TRUE(has(c.screen(), " *** Reset Input Spectrum ***"));

  // A hot start that has already used more spectra than the file holds goes on as the run that
  // never stopped: past the end of the file, read again from its first record.
  WaveCase h;
  h.t.write("spec.in",
            spec_text(f, 2, {"100 0 0 0.1 0", "200 0 0 0.1 0"}, [](int, int) { return 0.2; }));
  h.ctx = c.ctx;
  h.ctx.work_dir = h.t.dir();
  h.ctx.wave_path = h.t.dir();
  h.ctx.cold_start = false;
  h.ctx.time_sec = 3.0 * h.ctx.steering_interval;
  h.start();
  ASSERT_NE(prepare(h), WavePass::kEnded);
  EXPECT_EQ(h.w.wave_spec_date, 200);
}

TEST(WaveSpectrum, WaterLevelRecordsPerSpectrum) {
  WaveCase c;
  const auto f = uniform_freq(3, 0.05, 0.05);
  std::vector<std::string> heads(6, "1 0 0 0.1 0");
  c.t.write("spec.in", spec_text(f, 2, heads, [](int, int) { return 0.2; }));
  auto rec = [](double v) {
    std::string s;
    for (int j = 0; j < 3; ++j)
      s += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(v) + " " +
           std::to_string(v) + "\n";
    return s;
  };
  // Three records, then one that ends inside its rows.
  c.t.write("eta.in", "header\n1.0\n" + rec(0.1) + "2.0\n" + rec(0.2) + "3.0\n" + rec(0.3) +
                          "4.0\n0.4 0.4 0.4 0.4\n");
  c.start();
  const double level[] = {0.1, 0.2, 0.3, 0.3, 0.3};
  for (double e : level) {
    prepare(c);
    EXPECT_DOUBLE_EQ(c.w.wave_eta_in(2, 2), e);
    EXPECT_DOUBLE_EQ(c.w.wave_depth(2, 2), 5.0 + e);
  }
  EXPECT_TRUE(has(c.screen(), "The water-level file ends inside a record"));
}

TEST(WaveSpectrum, ResetOfEachPass) {
  WaveModel w;
  bare_grid(w, 4, 3, 5.0);
  w.opt.iprp = -1;
  for (int pass : {1, 2}) {
    w.wave_cell_flag.fill(7);
    w.wave_row_weight.fill(3.0);
    w.wave_row_factor.fill(3.0);
    w.wave_col_min_depth.fill(1.0);
    w.wave_spec.fill(2.0);
    w.wave_mud.fill(2.0);
    w.wave_curr_u_local.fill(2.0);
    w.swell_height.fill(2.0);
    w.wave_cell_limit = 3;
    w.wave_dir_first = 4;
    w.wave_dir_mode = 2;
    w.wave_view_pass = pass;
    CapturedDiag q;
    wave_pass_reset(w, WaveRunContext{}, q.d);
    EXPECT_EQ(w.wave_cell_flag(2, 2), 1);
    EXPECT_DOUBLE_EQ(w.wave_row_weight(1), 1.0);
    EXPECT_DOUBLE_EQ(w.wave_row_factor(1), 1.0);
    EXPECT_DOUBLE_EQ(w.wave_col_min_depth(1), 999.0);
    EXPECT_DOUBLE_EQ(w.wave_spec(3, 3), 0.0);
    EXPECT_DOUBLE_EQ(w.wave_mud(1, 1), 0.0);
    EXPECT_EQ(w.wave_cell_limit, 10000);
    EXPECT_EQ(w.wave_dir_first, 1);
    EXPECT_EQ(w.wave_dir_mode, 0);
    EXPECT_EQ(w.wave_spec_flag, -1);
    EXPECT_EQ(w.wave_dir_last, 7);
    EXPECT_EQ(w.wave_nf, 5);
    // The second pass keeps the first pass's current and swell.
    EXPECT_DOUBLE_EQ(w.wave_curr_u_local(1, 1), pass == 2 ? 2.0 : 0.0);
    EXPECT_DOUBLE_EQ(w.swell_height(1, 1), pass == 2 ? 2.0 : 0.0);
  }
}

TEST(WaveSpectrum, SecondPassWithoutWaveFileComputesOnlyWhatTheWindCanRaise) {
  for (double wind_dir : {0.0, 180.0}) {
    WaveCase c;
    c.t.write("options.std", "0  !iprp\n2  !iview\n");
    c.t.write("spec.in", spec_text(uniform_freq(3, 0.05, 0.05), 2,
                                   {"1 5 " + std::to_string(wind_dir) + " 0.1 0.5"},
                                   [](int, int) { return 0.2; }));
    c.start();
    ASSERT_EQ(c.w.opt.iview, 2);
    EXPECT_EQ(prepare(c, 1), WavePass::kReady);
    const WavePass p2 = prepare(c, 2);
    if (wind_dir == 0.0) {
      // Turned by half a turn the wind blows off the far side: nothing to compute.
      EXPECT_EQ(p2, WavePass::kCleared);
      EXPECT_EQ(c.w.imod, 2);
      EXPECT_DOUBLE_EQ(c.w.wave_height_pass(1, 1), 0.0);
      EXPECT_DOUBLE_EQ(c.w.wave_depth_local(1, 1), 5.5);
    } else {
      EXPECT_EQ(p2, WavePass::kReady);
      EXPECT_TRUE(has(c.screen(), "*** Set Local Upper-Right Corner as Origin"));
    }
  }
}

// ---- Bins ----

struct Bare {
  WaveModel w;
  CapturedDiag q;
  WaveRunContext ctx;
  Bare(int nf, int nd, int iview = 0) {
    w.opt.iview = iview;
    bare_grid(w, 4, 3, 5.0, nf, nd);
    w.wave_dry_depth = 0.05;
  }
  void bins() { wave_bins(w, ctx, q.d); }
};

TEST(WaveBins, DirectionBinsOfThirtyFiveDirections) {
  Bare a(5, 35, 0), b(5, 35, 1);
  a.bins();
  b.bins();
  EXPECT_NEAR(a.w.wave_dtheta * 180.0 / kPi, 5.0, 1e-12);
  EXPECT_NEAR(a.w.wave_dir_angle(1) * 180.0 / kPi, -85.0, 1e-9);
  EXPECT_NEAR(a.w.wave_dir_angle(35) * 180.0 / kPi, 85.0, 1e-9);
  EXPECT_NEAR(b.w.wave_dtheta * 180.0 / kPi, 180.0 / 35.0, 1e-12);
  // With view passes the bins are centred in the half plane.
  EXPECT_NEAR(b.w.wave_dir_angle(1) + b.w.wave_dir_angle(35), 0.0, 1e-12);
  EXPECT_NEAR(b.w.wave_dir_angle(1) * 180.0 / kPi, -90.0 + 90.0 / 35.0, 1e-9);
}

TEST(WaveBins, CalmInputAndWeakWinds) {
  struct Case {
    double hs_density, u;
    double u_after;
    std::vector<double> freq_after;
  };
  const Case cases[] = {
      // Hs about 0.005: the frequencies below 0.1 Hz are dropped and 0.1 Hz put first.
      {2.3e-6, 8.0, 8.0, {0.1, 0.15, 0.2, 0.25}},
      {0.0, 2.5, 4.0, {0.1, 0.15, 0.2, 0.25}},
      {0.0, 0.005, 0.005, {0.05, 0.1, 0.15, 0.2, 0.25}},
  };
  for (const Case& cs : cases) {
    Bare b(5, 7);
    for (int k = 1; k <= 5; ++k)
      for (int m = 1; m <= 7; ++m) b.w.wave_spec(k, m) = cs.hs_density;
    b.w.wave_in_value = cs.u;
    b.bins();
    EXPECT_LT(b.w.wave_hs, 0.01);
    EXPECT_DOUBLE_EQ(b.w.wave_in_value, cs.u_after);
    ASSERT_EQ(b.w.wave_nf, static_cast<int>(cs.freq_after.size()));
    for (size_t k = 0; k < cs.freq_after.size(); ++k)
      EXPECT_NEAR(b.w.wave_freq(static_cast<int>(k) + 1), cs.freq_after[k], 1e-12);
  }
}

TEST(WaveBins, FastModeNarrowsOrMergesAndEmptySpectrumIsSeeded) {
  {
    Bare b(5, 35);
    b.w.wave_spec_flag = -1;
    for (int k = 1; k <= 5; ++k) {
      b.w.wave_spec(k, 30) = 1.0;
      b.w.wave_spec(k, 29) = b.w.wave_spec(k, 31) = 0.1;
    }
    b.bins();
    EXPECT_EQ(b.w.wave_dir_first, 24);
    EXPECT_EQ(b.w.wave_dir_last, 30);
    EXPECT_TRUE(has(b.q.screen(), "New Bin Indices =          24          30"));
  }
  {
    Bare b(5, 35);
    b.w.wave_spec_flag = -1;
    b.w.wave_in_value = 10.0;
    for (int k = 1; k <= 5; ++k)
      for (int m = 1; m <= 35; ++m) b.w.wave_spec(k, m) = 0.01 * m + k;
    double first = 0.0;
    for (int m = 1; m <= 5; ++m) first += 0.01 * m + 2;
    b.bins();
    EXPECT_EQ(b.w.wave_dir_last, 7);
    EXPECT_TRUE(has(b.q.screen(), "New Total Direction Bins =           7"));
    EXPECT_NEAR(b.w.wave_spec(2, 1), first * 8.0 / 36.0, 1e-12);
    EXPECT_NEAR(b.w.wave_dtheta, kPi / 8.0, 1e-12);
  }
  {
    Bare b(10, 7);
    b.bins();
    EXPECT_DOUBLE_EQ(b.w.wave_in_aux, 0.36);
    EXPECT_DOUBLE_EQ(b.w.wave_spec(8, 4), 1e-4);  // 0.40 Hz, the middle bin
  }
}

TEST(WaveBins, NestedPointsWeightTheRowsAndTheParentGridTurnsTheSpectrum) {
  Bare b(3, 35);
  b.w.opt.ibnd = 1;
  b.w.wave_nspec_rec = 2;
  b.w.wave_pt_x = {0.0};
  b.w.wave_pt_y = {0.0};
  b.w.wave_pt_height = {1.0};
  for (int k = 1; k <= 3; ++k) b.w.wave_spec(k, 18) = 1.0;
  // The second point lies at the far end of the seaward side and holds three times the energy.
  testing::TempDir t;
  b.w.spec_file.open(t.write("pts", "1 0 0 0.1 0 0.0 30.0 2.0\n" + spectrum(3, 35, [](int, int m) {
                                      return m == 18 ? 3.0 : 0.0;
                                    })));
  b.w.wave_nest_azimuth = 0.0;
  b.bins();
  EXPECT_NEAR(b.w.wave_hmax_bnd, std::sqrt(2.5), 1e-12);
  EXPECT_DOUBLE_EQ(b.w.wave_spec(2, 18), 2.0);
  // Row 1 lies on the first point; row 2 10 m from it and 20 m from the second.
  EXPECT_DOUBLE_EQ(b.w.wave_row_weight(1), 0.5);
  const double w1 = 2.0 / 100.0, w2 = 2.0 / 400.0;
  EXPECT_NEAR(b.w.wave_row_weight(2), (0.5 * w1 + 1.5 * w2) / (w1 + w2), 1e-12);

  // In the second pass the seaward side is the grid's last column, its rows counted from the
  // far end: the point at (40, 30) lies on the turned grid's first row.
  Bare far(3, 35);
  far.w.opt.ibnd = 1;
  far.w.wave_view_pass = 2;
  far.w.wave_nspec_rec = 2;
  far.w.wave_pt_x = {40.0};
  far.w.wave_pt_y = {30.0};
  far.w.wave_pt_height = {1.0};
  for (int k = 1; k <= 3; ++k) far.w.wave_spec(k, 18) = 1.0;
  far.w.spec2_file.open(
      t.write("pts2", "1 0 0 0.1 0 40.0 0.0 2.0\n" +
                          spectrum(3, 35, [](int, int m) { return m == 18 ? 3.0 : 0.0; })));
  far.bins();
  EXPECT_DOUBLE_EQ(far.w.wave_row_weight(1), 0.5);
  EXPECT_NEAR(far.w.wave_row_weight(2), (0.5 * w1 + 1.5 * w2) / (w1 + w2), 1e-12);

  // Child azimuth 355 and parent 10: the parent's is taken as 370, a turn of 15 degrees. A parent
  // azimuth of a million million turns and 10 degrees turns the spectrum as 10 does.
  struct Parent {
    const char* header;
    double azimuth;
  };
  for (const Parent& p :
       {Parent{" 1 10.0", 370.0}, Parent{" 1 360000000000010", 360000000000010.0}}) {
    SCOPED_TRACE(p.header);
    WaveCase c;
    c.t.write("case.sim", "KAV       0.0 0.0 355.0\n");
    c.t.write("options.std", "1  !iprp\n1  !ibnd\n");
    c.t.write("spec.in", spec_text(
                             uniform_freq(3, 0.05, 0.05), 35, {"1 0 0 0.1 0 0 0 1.0"},
                             [](int, int m) { return m == 10 ? 1.0 : 0.0; }, p.header));
    c.start();
    EXPECT_DOUBLE_EQ(c.w.wave_nest_azimuth, p.azimuth);
    c.w.itms = 1;
    c.w.wave_view_pass = 0;
    c.w.wave_nspec_rec = 1;
    wave_pass_reset(c.w, c.ctx, c.q.d);
    ASSERT_TRUE(wave_record_read(c.w, c.ctx, c.q.d));
    wave_bins(c.w, c.ctx, c.q.d);
    EXPECT_TRUE(has(c.screen(), "Child Grid total rotation bin(s) =           3"));
    EXPECT_DOUBLE_EQ(c.w.wave_spec(2, 13), 1.0);
    EXPECT_DOUBLE_EQ(c.w.wave_spec(2, 10), 0.0);
  }
}

// ---- Measures ----

TEST(WaveMeasure, CapScalesToTheCapOrTheNestHeight) {
  struct Case {
    int ibnd;
    double cap, factor;
  };
  for (const Case& cs : {Case{0, 2.0, 4.0 / 9.0}, Case{1, 3.5, 49.0 / 36.0}, Case{0, 4.0, 1.0}}) {
    Bare b(5, 7);
    b.w.opt.ibnd = cs.ibnd;
    b.bins();
    // A density that gives 3.0 m.
    const double e = 9.0 / 16.0 / (0.25 * b.w.wave_dtheta * 7);
    b.w.wave_spec.fill(0.0);
    for (int k = 1; k <= 5; ++k)
      for (int m = 1; m <= 7; ++m) b.w.wave_spec(k, m) = e;
    b.w.wave_hmax_bnd = cs.cap;
    b.w.wave_in_value = 1.0;
    EXPECT_FALSE(wave_measure(b.w, b.ctx, b.q.d));
    EXPECT_NEAR(b.w.wave_spec(1, 1), e * cs.factor, 1e-12);
    EXPECT_NEAR(b.w.wave_hs, std::min(3.0, cs.cap) + (cs.ibnd ? cs.cap - std::min(3.0, cs.cap) : 0),
                1e-9);
  }
  // No energy under nesting: nothing to scale, no division by zero.
  Bare z(5, 7);
  z.w.opt.ibnd = 1;
  z.w.wave_hmax_bnd = 2.0;
  z.w.wave_in_value = 1.0;
  z.w.wave_dtheta = kPi / 8.0;
  EXPECT_FALSE(wave_measure(z.w, z.ctx, z.q.d));
  EXPECT_TRUE(std::isfinite(z.w.wave_spec(1, 1)));
  EXPECT_DOUBLE_EQ(z.w.wave_hs, 0.02);
}

TEST(WaveMeasure, CalmRecordWithoutWindGivesCalmFields) {
  WaveCase c;
  c.t.write("spec.in", spec_text(uniform_freq(3, 0.05, 0.05), 2, {"1 0 0 0.1 0.2"},
                                 [](int, int) { return 0.0; }));
  c.start();
  EXPECT_EQ(prepare(c), WavePass::kCalm);
  const std::string out = c.screen();
  for (int i = 1; i <= 4; ++i)
    EXPECT_TRUE(has(
        out, "Column            " + std::to_string(i) + "\nAverage wave height =     0.0100\n"));
  EXPECT_FALSE(has(out, "Column            5"));
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      EXPECT_DOUBLE_EQ(c.w.wave_height_pass(i, j), 0.01);
      EXPECT_DOUBLE_EQ(c.w.wave_period(i, j), 1.0);
      EXPECT_DOUBLE_EQ(c.w.wave_dir(i, j), 0.0);
      EXPECT_DOUBLE_EQ(c.w.wave_depth_local(i, j), 5.2);
    }
  EXPECT_EQ(c.w.wave_out_nj, 4);
  EXPECT_EQ(c.w.wave_node_nj, 4);
  // The preparation stopped before the local frame.
  EXPECT_FALSE(has(out, "Check 4*sqrt(E)"));
}

// ---- Frequencies and wind sea ----

// A spectrum of `nf` bins 0.01 Hz apart from 0.05 Hz, all in the middle direction, with the
// one-dimensional shape `s`, prepared for the regrouping.
struct Regroup {
  Bare b;
  Regroup(int nf, const std::function<double(int)>& s, double u = 0.0, double f1 = 0.05)
      : b(nf, 7) {
    for (int k = 1; k <= nf; ++k) b.w.wave_freq(k) = f1 + 0.01 * (k - 1);
    b.bins();
    for (int k = 1; k <= nf; ++k) b.w.wave_spec(k, 4) = s(k);
    b.w.wave_in_value = u;
    b.w.wave_fp = 0.1;
    b.w.wave_hs = 1.0;
    wave_spectrum_regroup(b.w, b.ctx, b.q.d);
  }
};

TEST(WaveRegroup, TrimmingGroupsAndTailBins) {
  // Broad spectra: no tail falls below 5 % of the peak.
  auto peak_at = [](int p) { return [p](int k) { return k == p ? 1.0 : 0.5; }; };
  {
    Regroup r(5, peak_at(3));
    EXPECT_TRUE(has(r.b.q.screen(), "NO CHANGE OF INPUT SPECTRUM"));
    EXPECT_EQ(r.b.w.wave_nf, 5);
  }
  {
    // The peak in bin 2: the low end is never trimmed; the high end is.
    Regroup r(6, [](int k) { return k == 2 ? 1.0 : k <= 3 ? 0.5 : 0.01; });
    EXPECT_TRUE(has(r.b.q.screen(), "Renew frequency bin =           3"));
    EXPECT_NEAR(r.b.w.wave_freq(1), 0.05, 1e-12);
  }
  {
    Regroup r(24, peak_at(9));
    EXPECT_EQ(r.b.w.wave_nf, 8);
    EXPECT_NEAR(r.b.w.wave_freq(1), 0.07, 1e-12);
    EXPECT_NEAR(r.b.w.wave_freq(8), 0.28, 1e-12);
    EXPECT_TRUE(has(r.b.q.screen(), "New Peak Index=           3"));
  }
  {
    Regroup r(20, peak_at(7));
    EXPECT_EQ(r.b.w.wave_nf, 7);
    EXPECT_NEAR(r.b.w.wave_freq(1), 0.05, 1e-12);
    // (S(1) + S(2)) / 3 times the width of the new first bin and the bin's angle width.
    EXPECT_NEAR(r.b.w.wave_spec(1, 4), (0.5 + 0.5) / 3.0 * 0.03 * r.b.w.wave_dtheta, 1e-12);
  }
  {
    Regroup r(17, peak_at(5), 25.0);
    EXPECT_EQ(r.b.w.wave_nf, 18);
    EXPECT_NEAR(r.b.w.wave_freq(18), 0.22, 1e-12);
    EXPECT_NEAR(r.b.w.wave_freq(1), 0.05, 1e-12);
  }
  {
    // The arrays hold 50 bins: a full list gets no tail bin.
    Bare b(50, 7);
    for (int k = 1; k <= 50; ++k) b.w.wave_freq(k) = 0.05 + 3.0 * k;
    b.bins();
    for (int k = 1; k <= 50; ++k) b.w.wave_spec(k, 4) = 1.0;
    b.w.wave_in_value = 30.0;
    b.w.wave_hs = 1.0;
    wave_spectrum_regroup(b.w, b.ctx, b.q.d);
    EXPECT_EQ(b.w.wave_nf, 50);
  }
}

TEST(WaveRegroup, SeedWindSeaAndWindWaveCheck) {
  {
    // An empty input without wind: the seed sits at the last frequency in the middle bin.
    Bare s(5, 9);
    s.bins();
    s.w.wave_spec.fill(0.0);
    s.w.wave_hs = 0.0;
    s.w.wave_in_value = 0.05;
    s.w.wave_in_dir = 36.0;
    wave_spectrum_regroup(s.w, s.ctx, s.q.d);
    const int nf = s.w.wave_nf;
    EXPECT_GT(s.w.wave_spec(nf, 5), 0.0);
    EXPECT_DOUBLE_EQ(s.w.wave_spec(nf, 7), 0.0);
    EXPECT_NEAR(s.w.wave_freq(nf), 0.25, 1e-12);
  }
  Bare b(10, 7);
  for (int k = 1; k <= 10; ++k) b.w.wave_freq(k) = 0.05 * k;
  b.bins();
  b.w.wave_spec.fill(0.0);
  b.w.wave_hs = 0.0;
  b.w.wave_in_value = 15.0;
  b.w.wave_in_dir = 0.5 * 180.0 / kPi;
  b.w.opt.iwvbk = 0;
  wave_spectrum_regroup(b.w, b.ctx, b.q.d);
  EXPECT_EQ(b.w.opt.iwvbk, 2);
  // The wind sea's shape, bin energies over frequency: fw = 2.7 g / (2 pi 15) = 0.281 Hz.
  const double fw = 2.7 * 9.806 / (2.0 * kPi * 15.0);
  EXPECT_NEAR(fw, 0.281, 5e-4);
  auto shape = [&](double f) {
    return std::exp(-0.74 * std::pow(fw / f, 4)) / std::pow(2 * kPi * f, 5);
  };
  const int m = 4;
  EXPECT_NEAR(b.w.wave_spec(6, m) / b.w.wave_spec(4, m), shape(0.30) / shape(0.20), 1e-9);

  // Wind straight along the marching direction never inflates the incident wave.
  Regroup r(
      5, [](int k) { return k == 3 ? 1.0 : 0.5; }, 20.0);
  r.b.w.wave_hs_orig = 1.0;
  r.b.w.wave_in_dir = 0.0;
  wave_incident(r.b.w, r.b.q.d);
  EXPECT_FALSE(has(r.b.q.screen(), "Inflat"));

  // A wind of 12 m/s selects the breaking of a wind sea.
  Regroup r12(
      5, [](int k) { return k == 3 ? 1.0 : 0.5; }, 12.0);
  EXPECT_EQ(r12.b.w.opt.iwvbk, 2);
}

TEST(WaveRegroup, InflationWeightsRowsByDepthAndSkipsADrySeawardColumn) {
  for (bool dry : {false, true}) {
    Bare b(5, 7);
    b.bins();
    b.w.wave_spec.fill(0.0);
    for (int k = 1; k <= 5; ++k) b.w.wave_spec(k, 6) = k == 3 ? 0.01 : 0.005;  // at 45 degrees
    b.w.wave_hs = 0.1;
    b.w.wave_hs_orig = 0.5;
    b.w.wave_in_value = 20.0;
    b.w.wave_in_dir = 45.0;
    b.w.wave_fp = 0.1;
    wave_spectrum_regroup(b.w, b.ctx, b.q.d);
    const double hs = b.w.wave_hs;
    for (int j = 1; j <= 3; ++j) b.w.wave_depth_local(1, j) = dry ? -100.0 : 4.0 * j;
    wave_incident(b.w, b.q.d);
    const double hw = 20.0 * std::sqrt(20.0) / std::sqrt(0.1 * 9.806) / 17.8 *
                      std::cos(kPi / 4 - std::atan2(b.w.wave_sum_sin, b.w.wave_sum_cos)) *
                      std::sin(kPi / 4);
    ASSERT_GT(hw, hs);
    EXPECT_TRUE(has(b.q.screen(), "*** Inflat incident wave ***"));
    EXPECT_NEAR(b.w.wave_hs, hw, 1e-12);
    EXPECT_DOUBLE_EQ(b.w.wave_hinc(2), hw);
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(b.w.wave_row_weight(j), dry ? 1.0 : std::pow(j / 3.0, 0.25), 1e-12);
  }
}

TEST(WaveBins, RoomForFrequenciesAndTwoFrequencyWidths) {
  // Fifty frequencies below 0.1 Hz under a wind: 0.1 Hz is put first and the list keeps 50.
  Bare b(50, 7);
  for (int k = 1; k <= 50; ++k) b.w.wave_freq(k) = 0.04 + 0.001 * k;
  b.w.wave_in_value = 8.0;
  b.bins();
  EXPECT_EQ(b.w.wave_nf, 50);
  EXPECT_DOUBLE_EQ(b.w.wave_freq(1), 0.1);
  EXPECT_NEAR(b.w.wave_freq(50), 0.089, 1e-12);

  // Two frequencies share one width: the height does not depend on what came before.
  Bare two(2, 7);
  two.w.wave_df.fill(7.0);
  for (int m = 1; m <= 7; ++m) two.w.wave_spec(1, m) = two.w.wave_spec(2, m) = 1.0;
  two.bins();
  EXPECT_NEAR(two.w.wave_df(1), 0.05, 1e-15);
  EXPECT_NEAR(two.w.wave_hs, 4.0 * std::sqrt(2 * 7 * 0.05 * kPi / 8.0), 1e-12);

  // A spectrum file of one frequency or a nested header of more than 50 is refused.
  for (const char* header : {"1 2\n0.1\n", "51 2 1 0.0\n"}) {
    WaveCase c;
    if (header[1] == '1') {
      c.t.write("options.std", "1  !iprp\n1  !ibnd\n");
      c.t.write("nest.dat", header);
    } else {
      c.t.write("spec.in", header);
    }
    EXPECT_THROW(c.start(), FatalError) << header;
  }
}

}  // namespace
}  // namespace kav
