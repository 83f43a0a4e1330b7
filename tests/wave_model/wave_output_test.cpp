// The wave model's result writer on fields set by hand: stamps, grid order for every corner,
// spectrum rows, output points, set-up, block cells and the model data file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::bare_grid;
using testing::CapturedDiag;
using testing::read_file;
using testing::TempDir;

TEST(WaveStamp, TheThreeFormsKeepTheTwelveDigits) {
  struct Case {
    long long t;
    int form;
    const char* text;
  } cases[] = {
      {202401101200LL, 0, " 202401101200"},  // day ending in 0: 7 + 6 columns
      {202401151230LL, 0, " 202401151230"},  // 8 + 5 columns
      {202401100005LL, 0, " 202401100005"},
      {7, 0, "       7"},
      {7, 1, "            7"},
      {7, 2, "        7"},
  };
  for (const auto& c : cases) {
    const long long hi = c.t < 100000000LL ? 0 : c.t / 100000,
                    lo = c.t < 100000000LL ? c.t : c.t % 100000;
    EXPECT_EQ(wave_stamp(hi, lo, c.form), c.text) << c.t;
  }
  // The two date forms differ in their columns.
  EXPECT_EQ(wave_stamp(2024011, 1200, 0).substr(0, 7), " 202401");
  EXPECT_EQ(wave_stamp(2024011, 51230, 0).substr(0, 8), " 2024011");
}

TEST(WavePeakIndex, NearestFrequencyWithinOneHertz) {
  Array1<double> f(3, 0.0);
  f(1) = 0.1;
  f(2) = 0.2;
  f(3) = 0.4;
  EXPECT_EQ(wave_peak_index(f, 3, 0.22), 2);
  EXPECT_EQ(wave_peak_index(f, 3, 0.5), 3);
  EXPECT_EQ(wave_peak_index(f, 3, 1.5), 1);  // every frequency more than 1 Hz away
}

// A grid of ni by nj cells of 10 m, its local frame at corner `imod`, with the writer's files in
// a folder of their own.
struct Writer {
  TempDir t;
  CapturedDiag q;
  WaveModel w;
  WaveRunContext ctx;
  int ni, nj;
  Writer(int ni_, int nj_, int imod) : ni(ni_), nj(nj_) {
    bare_grid(w, ni, nj, 5.0);
    ctx.work_dir = t.dir();
    w.imod = imod;
    w.wave_out_nj = imod % 2 == 0 ? ni : nj;
    w.wave_out_ni = imod % 2 == 0 ? nj : ni;
    // The input set-up is held in the local frame, as the depth reader leaves it for a turned
    // grid.
    w.wave_eta_in.resize(w.wave_out_nj, w.wave_out_ni, 0.0);
    w.wave_col_vary2.fill(1);  // no alongshore replication
    w.wave_grid_max2 = 5.0;
    w.wave_cell_size = 10.0;
    w.wave_file_names[kWaveDep] = "dep.in";
    w.wave_file_names[kWaveKora] = "out.h5";
    w.wave_spec_date_hi = 2024011;
    w.wave_spec_date = 51230;
    w.itms = 1;
  }
  // Local element of grid cell (i, j).
  void local(int i, int j, int& a, int& b) const { wave_grid_to_local(w.imod, ni, nj, i, j, a, b); }
  void open_fields() {
    w.results.wave = std::make_unique<std::ofstream>(t.file("wavfld"));
    w.results.rads = std::make_unique<std::ofstream>(t.file("radstress"));
  }
  void write() { wave_output_write(w, ctx, q.d); }
  std::string h5(const std::string& path) {
    const std::string out = t.file("dump.txt");
    const std::string cmd =
        "h5dump -w 0 -d " + path + " " + t.file("out.h5") + " > " + out + " 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    return read_file(out);
  }
};

// Numbers of the DATA part of an h5dump listing.
std::vector<double> h5_values(const std::string& dump) {
  std::vector<double> v;
  const size_t p = dump.find("DATA {");
  if (p == std::string::npos) return v;
  std::string s = dump.substr(p + 6);
  std::string num;
  bool in_index = false;
  for (char c : s) {
    if (c == '(') in_index = true;
    if (c == ')') {
      in_index = false;
      continue;
    }
    if (in_index) continue;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' ||
        c == '+') {
      num += c;
    } else {
      if (!num.empty()) v.push_back(std::stod(num));
      num.clear();
    }
  }
  return v;
}

// Height i + 10 j, period 1 + j, direction 10 i, stress (i, -j / 10) in the grid frame.
void grid_fields(Writer& c) {
  for (int j = 1; j <= c.nj; ++j)
    for (int i = 1; i <= c.ni; ++i) {
      int a = 0, b = 0;
      c.local(i, j, a, b);
      c.w.wave_height_pass(a, b) = i + 10.0 * j;
      c.w.wave_period(a, b) = 1.0 + j;
      c.w.wave_dir(a, b) = 10.0 * i - 90.0 * c.w.imod;
      const double x = i, y = -0.1 * j;
      double la = x, lb = y;  // the local pair that turns back to (x, y)
      switch (c.w.imod) {
        case 1:
          la = y;
          lb = -x;
          break;
        case 2:
          la = -x;
          lb = -y;
          break;
        case 3:
          la = -y;
          lb = x;
          break;
        default:
          break;
      }
      c.w.wave_rs_x(a, b) = la;
      c.w.wave_rs_y(a, b) = lb;
    }
}

TEST(WaveWriter, EveryCornerWritesTheFilesOfTheLowerLeftCorner) {
  std::string wave0, rads0;
  for (int imod = 0; imod < 4; ++imod) {
    Writer c(20, 3, imod);
    c.w.opt.irs = 1;
    c.w.wave_in_dir = 0.5;
    grid_fields(c);
    c.open_fields();
    c.write();
    c.w.results = WaveResultFiles{};
    const std::string wave = read_file(c.t.file("wavfld")), rads = read_file(c.t.file("radstress"));
    if (imod == 0) {
      wave0 = wave;
      rads0 = rads;
      // 20 cells a row: 16 values, then 4; rows from the last.
      std::istringstream in(wave);
      std::string stamp, l1, l2;
      std::getline(in, stamp);
      std::getline(in, l1);
      std::getline(in, l2);
      EXPECT_EQ(stamp, " 202401151230");
      EXPECT_EQ(l1.size(), 16u * 7u);
      EXPECT_EQ(l2.size(), 4u * 7u);
      EXPECT_EQ(l1.substr(0, 7), " 31.000");
      EXPECT_NE(rads.find("1.000000E+00  -3.000000E-01"), std::string::npos) << rads.substr(0, 200);
    } else {
      EXPECT_EQ(wave, wave0) << "corner " << imod;
      EXPECT_EQ(rads, rads0) << "corner " << imod;
    }
  }
}

TEST(WaveWriter, CalmFieldsAndTheShallowGridsPeriods) {
  Writer c(4, 2, 0);
  c.w.wave_height_pass.fill(0.01);
  c.w.wave_period.fill(1.0);
  c.w.wave_dir.fill(-120.0);
  c.w.wave_grid_max2 = 0.8;
  c.w.wave_spec_date_hi = 0;
  c.w.wave_spec_date = 3;
  c.w.wave_in_dir = 0.5;
  c.open_fields();
  c.write();
  c.w.results = WaveResultFiles{};
  EXPECT_EQ(read_file(c.t.file("wavfld")),
            "       3\n"
            "  0.010  0.010  0.010  0.010\n  0.010  0.010  0.010  0.010\n"
            "  1.000  1.000  1.000  1.000\n  1.000  1.000  1.000  1.000\n"
            " -99.9 -99.9 -99.9 -99.9\n -99.9 -99.9 -99.9 -99.9\n");
}

TEST(WaveWriter, SpectrumRowsOnTheInputFrequencies) {
  Writer c(3, 3, 0);
  WaveModel& w = c.w;
  w.wave_nf = 3;
  w.wave_freq(1) = 0.1;
  w.wave_freq(2) = 0.15;
  w.wave_freq(3) = 0.2;
  w.wave_freq_in = {0.05, 0.1, 0.125, 0.2, 0.25, 0.3};
  w.wave_nf_in = 6;
  w.wave_nd = 2;
  w.wave_dir_last = 2;
  w.wave_dir_mode = 0;
  w.prop.station_spec.resize(1, 3, kWaveMaxFreq);
  for (int k = 1; k <= 3; ++k)
    for (int m = 1; m <= 2; ++m) w.prop.station_spec(1, k, m) = k * m;
  w.wave_pass_propagated = true;
  const Lines rows = wave_spectrum_rows(w, 1);
  const Lines expect = {"    0.000    0.000", "    1.000    2.000", "    1.500    3.000",
                        "    3.000    6.000", "    1.500    3.000", "    0.000    0.000"};
  EXPECT_EQ(rows, expect);
  // Regrouped bins: five model bins onto three output bins.
  w.wave_dir_mode = 2;
  w.wave_dir_last = 5;
  w.wave_nd = 3;
  w.prop.station_spec.fill(0.0);
  for (int m = 1; m <= 5; ++m) w.prop.station_spec(1, 1, m) = m;
  w.wave_freq_in = {0.1};
  const Lines one = wave_spectrum_rows(w, 1);
  // Bins at positions 0, 2, 4 of the model's: 1, 3, 5 scaled by 4 / 6.
  EXPECT_EQ(one, Lines{"    0.667    2.000    3.333"});
}

TEST(WaveWriter, OutputPointsInterpolateBilinearFields) {
  Writer c(6, 5, 0);
  WaveModel& w = c.w;
  w.wave_dx_local.fill(10.0);
  w.wave_dy_local.fill(10.0);
  w.wave_in_dir = 0.5;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) {
      const double x = 10.0 * i - 5.0, y = 10.0 * j - 5.0;
      w.wave_height_pass(i, j) = 1.0 + 0.01 * x + 0.02 * y;
      w.wave_period(i, j) = 5.0 + 0.1 * x;
      w.wave_dir(i, j) = 20.0;
    }
  // Two dry corners and two dry cells beside them: a point among four dry cells.
  for (int i = 5; i <= 6; ++i)
    for (int j = 4; j <= 5; ++j) {
      w.wave_height_pass(i, j) = 0.0;
      w.wave_period(i, j) = 1.0;
    }
  // Points at (13, 17), (13, 27) and one among the dry cells (53, 47), one outside.
  c.t.write("simgrid.dat", "8 12 0\n1 2 10\n");
  c.write();
  c.t.write("simgrid.dat", "48 42 0\n2 1 5\n");
  c.write();
  c.w.results = WaveResultFiles{};
  std::istringstream in(read_file(c.t.file("wave.pts")));
  std::string stamp;
  std::getline(in, stamp);
  EXPECT_EQ(stamp, " 202401151230");
  for (double y : {17.0, 27.0}) {
    double X, Y, H, T, D;
    in >> X >> Y >> H >> T >> D;
    EXPECT_DOUBLE_EQ(Y, y);
    EXPECT_NEAR(H, 1.0 + 0.01 * 13.0 + 0.02 * y, 0.006);
    EXPECT_NEAR(T, 5.0 + 0.1 * 13.0, 0.051);
    EXPECT_NEAR(D, 20.0, 0.051);
  }
  std::getline(in, stamp);
  std::getline(in, stamp);
  double X, Y, H, T, D;
  in >> X >> Y >> H >> T >> D;
  EXPECT_EQ(H, 0.0);
  EXPECT_EQ(T, 1.0);
  EXPECT_EQ(D, 0.0);
  in >> X >> Y >> H >> T >> D;  // beyond the last cell centre
  EXPECT_EQ(H, -999.0);
}

TEST(WaveWriter, SetupCasesAndTheirFile) {
  Writer c(5, 3, 0);
  WaveModel& w = c.w;
  c.t.write("dep.in", testing::depth_text(5, 3, 5.0));
  w.opt.irs = 2;
  w.wave_in_dir = 0.5;
  w.wave_hs = 1.0;
  w.wave_in_eta = 0.3;
  w.wave_depth_local.fill(5.0);
  // (1, 2): no set-up, 0.5 m waves, 1 m incident height over 0.8 m.
  w.wave_height_pass(1, 2) = 0.5;
  w.wave_depth_local(1, 2) = 0.8;
  // (3, 2): interior wet cell with 0.2 m set-up under 0.1 m waves.
  w.wave_eta_in(3, 2) = 0.2;
  w.wave_height_pass(3, 2) = 0.1;
  // (4, 2): negative set-up.
  w.wave_eta_in(4, 2) = -0.4;
  w.wave_dir(4, 2) = 30.0;
  w.results.setup = std::make_unique<std::ofstream>(c.t.file("setup.wav"));
  c.write();
  EXPECT_DOUBLE_EQ(w.wave_depth_local(1, 2), 0.25);
  EXPECT_DOUBLE_EQ(w.wave_eta_in(1, 2), 0.25 + 0.3);
  EXPECT_DOUBLE_EQ(w.max_water_level(1, 2), 0.5 + 0.3);
  EXPECT_DOUBLE_EQ(w.max_water_level(3, 2), 0.5 + 0.3);
  EXPECT_DOUBLE_EQ(w.max_water_level(4, 2), -0.4);  // no water level added to nothing
  // With irunup 2 neither field takes the record's water level.
  w.opt.irunup = 2;
  w.wave_eta_in.fill(0.0);
  w.wave_eta_in(3, 2) = 0.2;
  w.wave_height_pass.fill(0.0);
  w.wave_height_pass(3, 2) = 0.1;
  c.write();
  EXPECT_DOUBLE_EQ(w.max_water_level(3, 2), 0.5);
  EXPECT_DOUBLE_EQ(w.wave_eta_in(3, 2), 0.2);
  w.results = WaveResultFiles{};
  const std::string f = read_file(c.t.file("setup.wav"));
  // Stamp of 8 + 10 columns; the direction of the negative set-up turned by 180 degrees.
  EXPECT_EQ(f.substr(0, 19), " 2024011     51230\n");
  EXPECT_NE(f.find(" -150."), std::string::npos) << f;
}

// The stamp line of "setup.wav" for index stamps (hi 0), dates and cycle numbers.
TEST(WaveWriter, SetupStampForEveryKindOfRecord) {
  struct Case {
    int hi, lo, isteer;
    const char* line;
  };
  const Case cases[] = {
      {0, 12, 0, "      0    12"},
      {0, 9999, 0, "      0  9999"},
      {0, 51230, 0, "       0     51230"},
      {2024011, 1230, 0, " 202401101230"},
      {2024011, 51230, 0, " 2024011     51230"},
      {0, 12, 1, "           7"},  // a steering cycle counts its records from the name's number
  };
  for (const auto& sc : cases) {
    Writer c(5, 3, 0);
    c.t.write("dep.in", testing::depth_text(5, 3, 5.0));
    c.w.opt.irs = 2;
    c.w.wave_spec_date_hi = sc.hi;
    c.w.wave_spec_date = sc.lo;
    c.w.isteer = sc.isteer;
    c.w.iidate = 7;
    c.w.results.setup = std::make_unique<std::ofstream>(c.t.file("setup.wav"));
    c.write();
    c.w.results = WaveResultFiles{};
    const std::string f = read_file(c.t.file("setup.wav"));
    EXPECT_EQ(f.substr(0, f.find('\n')), sc.line) << sc.hi << " " << sc.lo << " " << sc.isteer;
  }
}

TEST(WaveWriter, TwoViewPassesCarryTheFullStampThroughTheScratchFile) {
  Writer c(4, 3, 0);
  WaveModel& w = c.w;
  c.t.write("dep.in", testing::depth_text(4, 3, 5.0));
  w.opt.irs = 2;
  w.opt.iview = 1;
  w.wave_in_dir = 0.5;
  w.wave_spec_date_hi = 2024011;
  w.wave_spec_date = 1200;
  w.results.setup = std::make_unique<std::ofstream>(c.t.file("setup.wav"));
  w.results.wave = std::make_unique<std::ofstream>(c.t.file("wavfld"));
  w.wave_view_pass = 1;
  w.wave_height_pass.fill(0.4);
  c.write();
  w.results.wave->flush();
  EXPECT_EQ(read_file(c.t.file("wavfld")), "");  // the first pass writes no field
  w.wave_spec_date_hi = 0;
  w.wave_spec_date = 9;
  w.wave_view_pass = 2;
  w.wave_field_block2.fill(0.3);
  c.write();
  w.results = WaveResultFiles{};
  const std::string f = read_file(c.t.file("wavfld"));
  EXPECT_EQ(f.substr(0, 14), " 202401101200\n");
  EXPECT_EQ(f.substr(14, 7), "  0.500");  // sqrt(0.4^2 + 0.3^2)
  EXPECT_EQ(read_file(c.t.file("setup.wav")).substr(0, 14), " 202401101200\n");
}

// The set-up re-reads the depth file: one that ends early or holds another grid stops the run,
// naming the file, the row and the counts.
TEST(WaveWriter, ADepthFileReadAgainThatEndsEarlyStopsTheRun) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"5 3 10.0\n5 5 5 5 5\n5 5 5 5 5\n",
       "The file ends before all 5 values of the depth row j = 1"},
      {"5 3 10.0\n5 5 5 5 5\n5 5 5\n", "The file ends before all 5 values of the depth row j = 2"},
      {"4 3 10.0\n", "grid of 4 by 3 cells differs from the wave grid of 5 by 3"},
      {"", "The depth file holds no grid counts"},
  };
  for (const Case& k : cases) {
    Writer c(5, 3, 0);
    c.w.opt.irs = 2;
    c.w.wave_in_dir = 0.5;
    c.w.wave_depth_local.fill(5.0);
    c.t.write("dep.in", k.text);
    EXPECT_THROW(c.write(), FatalError) << k.message;
    EXPECT_NE(c.q.screen().find(k.message), std::string::npos) << c.q.screen();
    EXPECT_NE(c.q.screen().find(c.t.file("dep.in")), std::string::npos) << c.q.screen();
  }
}

TEST(WaveWriter, ABlockFileThatEndsEarlyStopsTheRun) {
  Writer c(4, 3, 0);
  c.w.wave_block_found = 1;
  c.t.write("block.dat", "2\n1 2\n");
  EXPECT_THROW(c.write(), FatalError);
  EXPECT_NE(c.q.screen().find("block.dat"), std::string::npos);
  Writer o(4, 3, 0);
  o.w.wave_block_found = 1;
  o.t.write("block.dat", "1\n1 9\n");
  EXPECT_THROW(o.write(), FatalError);
  EXPECT_NE(o.q.screen().find("(1, 9) lies outside"), std::string::npos);
  Writer g(4, 3, 0);
  g.w.wave_block_found = 1;
  g.w.wave_height_pass.fill(1.0);
  g.t.write("block.dat", "1\n1 2\n");
  g.write();
  EXPECT_EQ(g.w.wave_height(1, 2), 0.0);
  EXPECT_EQ(g.w.wave_height(1, 1), 1.0);
}

TEST(WaveWriter, StationLinesAndTheirIndicator) {
  struct Case {
    int icur;
    bool runup;
    double depth;
    double expect;
  } cases[] = {
      {0, false, 2.0, 0.0},  // a plain wet cell without current: no indicator
      {1, false, 2.0, 1.0},  // depth 2 m times 0.5 m/s over the cells up to the station
      {0, true, 2.0, 0.18 * std::pow(9.806, 0.55) * std::pow(0.5, 1.45) * std::pow(8.0, 0.1)},
      {1, false, 0.005, 0.0},  // no cell deep enough to average over
  };
  for (const auto& k : cases) {
    Writer c(6, 3, 0);
    WaveModel& w = c.w;
    w.opt.kout = -1;
    w.opt.icur = k.icur;
    w.stations = {{4, 2, 1}};
    if (k.runup) {
      w.runup.i = {4};
      w.runup.j = {2};
      w.runup.type = {1};
      w.runup.value = {1.0};
      w.runup.depth0 = {0.0};
    }
    w.wave_depth_local.fill(k.depth);
    w.wave_curr_u_local.fill(0.5);
    w.wave_height_pass.fill(0.5);
    w.wave_period.fill(8.0);
    w.wave_in_dir = 0.5;
    w.selht_out = std::make_unique<std::ofstream>(c.t.file("selhts.out"));
    c.write();
    w.selht_out.reset();
    const std::string l = read_file(c.t.file("selhts.out"));
    ASSERT_EQ(l.size(), 13u + 10u + 20u + 2u * 21u + 6u + 7u + 7u + 1u) << l;
    EXPECT_EQ(l.substr(0, 23), " 202401151230    4    2");
    EXPECT_NEAR(std::stod(l.substr(l.size() - 8)), k.expect, 0.006) << l;
  }
}

TEST(WaveWriter, NestRecordsGoToTheFileOfTheirPass) {
  Writer c(6, 3, 0);
  WaveModel& w = c.w;
  w.opt.inest = 1;
  w.nests = {{3, 2, 1}};
  w.wave_x0 = 1000.0;
  w.wave_y0 = 2000.0;
  w.wave_in_value = 5.0;
  w.wave_spec_flag = 0;  // the direction held in radians
  w.wave_in_dir = 0.5;
  w.wave_period.fill(8.0);
  w.wave_height_pass.fill(1.25);
  w.wave_nf = 1;
  w.wave_freq(1) = 0.125;
  w.wave_freq_in = {0.125};
  w.wave_nd = 2;
  w.wave_dir_last = 2;
  w.prop.station_spec.resize(1, 1, kWaveMaxFreq);
  w.prop.station_spec(1, 1, 1) = 0.5;
  w.prop.station_spec(1, 1, 2) = 1.5;
  w.wave_pass_propagated = true;
  w.nest_out = std::make_unique<std::ofstream>(c.t.file("nest.out"));
  w.results.wav_spc = std::make_unique<std::ofstream>(c.t.file("wav.spc"));
  c.write();
  w.nest_out.reset();
  w.results = WaveResultFiles{};
  const std::string n = read_file(c.t.file("nest.out"));
  const std::string head = " 202401151230    5.00   28.65  0.1250    0.00        1025.00        " +
                           std::string("2015.00   1.250\n");
  EXPECT_EQ(n, head + "    0.500    1.500\n");
  EXPECT_EQ(read_file(c.t.file("wav.spc")), "");
}

TEST(WaveKora, DirectionsWrapAndStressTurnsAlikeForEveryCorner) {
  std::vector<double> rs0;
  for (int imod = 0; imod < 4; ++imod) {
    Writer c(3, 2, imod);
    c.w.opt.ikora = 1;
    c.w.opt.irs = 1;
    c.w.opt.ibk = 3;
    c.w.wave_azimuth = 10.0;
    c.w.wave_in_dir = 0.5;
    grid_fields(c);
    c.w.wave_dissip.fill(0.25);
    c.write();
    if (imod == 0) {
      c.w.wave_dir(1, 1) = -30.0;
      c.w.wave_dir(2, 1) = 355.0;
      c.w.wave_dir(3, 1) = 350.0;
    }
    wave_kora_write(c.w, c.ctx, c.q.d);
    const auto rs = h5_values(c.h5("/Dataset/RadStress/Values"));
    ASSERT_EQ(rs.size(), 12u) << c.h5("/Dataset/RadStress/Values");
    if (imod == 0) {
      rs0 = rs;
      const double a = 10.0 * std::acos(-1.0) / 180.0;
      EXPECT_NEAR(rs[0], std::cos(a) * 1.0 - std::sin(a) * -0.1, 1e-5);
      EXPECT_NEAR(rs[1], std::sin(a) * 1.0 + std::cos(a) * -0.1, 1e-5);
      const auto dir = h5_values(c.h5("/Dataset/Direction/Values"));
      ASSERT_GE(dir.size(), 3u);
      EXPECT_NEAR(dir[0], 340.0, 1e-4);
      EXPECT_NEAR(dir[1], 5.0, 1e-4);
      EXPECT_NEAR(dir[2], 360.0, 1e-4);
      const auto brk = h5_values(c.h5("/Dataset/Breaking_Dissipation/Values"));
      ASSERT_EQ(brk.size(), 6u);
      EXPECT_EQ(brk[0], 0.25);
    } else {
      for (size_t k = 0; k < rs.size(); ++k) EXPECT_NEAR(rs[k], rs0[k], 1e-5) << imod << " " << k;
    }
  }
}

}  // namespace
}  // namespace kav
