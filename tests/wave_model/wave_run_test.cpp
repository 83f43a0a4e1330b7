// The wave model run whole: every input spectrum propagated and written, in the process and as
// the program run in its own folder.
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>

#include "core/fatal_error.h"
#include "core/text_utils.h"
#include "prop_case.h"
#include "runup_balance.h"
#include "support/threads.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_file;
using testing::TempDir;

// nf frequencies 0.06 Hz apart from 0.06, 7 direction bins, the energy in the middle bin.
constexpr int kNf = 5, kNd = 7;
double density(int k, int m) {
  return m == 4 ? (k == 3 ? 1.0 : 0.3) : 0.0;
}

std::string spec_file(const std::vector<std::string>& stamps, double scale = 1.0) {
  std::string s = "5 7\n0.06 0.08 0.10 0.12 0.14\n";
  for (const auto& st : stamps) {
    s += st + " 0 0 0.1 0\n";
    for (int k = 1; k <= kNf; ++k) {
      for (int m = 1; m <= kNd; ++m) s += std::to_string(scale * density(k, m)) + " ";
      s += "\n";
    }
  }
  return s;
}

std::string depth_file(int ni, int nj, const std::function<double(int)>& h,
                       const std::string& width = " 10.0") {
  std::string s = std::to_string(ni) + " " + std::to_string(nj) + width + "\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s += std::to_string(h(i)) + " ";
    s += "\n";
  }
  return s;
}

const std::vector<std::string> kStamps = {"202401101200", "202401151230", "202401201800"};

struct RunCase {
  TempDir t;
  CapturedDiag q;
  WaveModel w;
  WaveRunContext ctx;
  RunCase(const std::string& options, const std::string& spec, int ni, int nj,
          const std::function<double(int)>& h) {
    t.write("case.sim", "KAV       0.0 0.0 0.0\n");
    t.write("options.std", options);
    t.write("dep.in", depth_file(ni, nj, h));
    t.write("spec.in", spec);
    ctx.run_mode = 1;
    ctx.work_dir = t.dir();
    ctx.sim_arg = t.file("case.sim");
  }
  void run() { wave_model_run(w, ctx, q.d); }
  // The program on the case in its folder: its exit status.
  int program() {
    const std::string cmd = "cd " + t.dir() + " && " + std::string(KAV2D_PATH) +
                            " case.sim < /dev/null > screen.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The values of one block of a field record: nj rows of ni values in columns of `width`.
std::vector<std::vector<double>> block(const std::vector<std::string>& l, size_t& k, int ni, int nj,
                                       int width) {
  std::vector<std::vector<double>> rows(static_cast<size_t>(nj + 1));
  for (int j = nj; j >= 1; --j) {
    while (static_cast<int>(rows[static_cast<size_t>(j)].size()) < ni) {
      const std::string& s = l[k++];
      for (size_t p = 0; p + static_cast<size_t>(width) <= s.size();
           p += static_cast<size_t>(width))
        rows[static_cast<size_t>(j)].push_back(std::stod(s.substr(p, static_cast<size_t>(width))));
    }
  }
  return rows;
}

double beach(int i) {
  return 8.0 - 0.35 * (i - 1);
}

TEST(WaveRun, ThreeSpectraOnAPlaneBeachAsTheProgramRuns) {
  RunCase c("1 0 1 1 0\n", spec_file(kStamps), 20, 5, beach);
  ASSERT_EQ(c.program(), 0) << read_file(c.t.file("screen.txt"));
  const std::string screen = read_file(c.t.file("screen.txt"));
  size_t echoes = 0;
  for (size_t p = screen.find("isolv   ikora"); p != std::string::npos;
       p = screen.find("isolv   ikora", p + 1))
    ++echoes;
  EXPECT_EQ(echoes, 4u);
  EXPECT_NE(screen.find("END OF SIMULATION"), std::string::npos);
  const auto l = lines_of(read_file(c.t.file("wavfld")));
  ASSERT_EQ(l.size(), 1u + 3u * (1u + 3u * 5u * 2u));
  std::istringstream head(l[0]);
  int ni = 0, nj = 0;
  double size = 0.0;
  head >> ni >> nj >> size;
  EXPECT_EQ(ni, 20);
  EXPECT_EQ(nj, 5);
  EXPECT_EQ(size, 10.0);
  EXPECT_EQ(l[1], " 202401101200");
  EXPECT_EQ(l[32], " 202401151230");
  EXPECT_EQ(l[63], " 202401201800");
  EXPECT_EQ(l[2].size(), 16u * 7u);
  EXPECT_EQ(l[3].size(), 4u * 7u);
  // The breaking and stress files hold a record per spectrum too.
  const auto b = lines_of(read_file(c.t.file("break")));
  EXPECT_EQ(b.size(), 1u + 3u * (1u + 5u * 2u));
  const auto r = lines_of(read_file(c.t.file("radstress")));
  EXPECT_EQ(r.size(), 1u + 3u * (1u + 5u));
}

TEST(WaveRun, TheFileHoldsThePropagatedFieldsToTheirDecimals) {
  RunCase c("1 0 0 0 0\n", spec_file(kStamps), 20, 5, beach);
  c.run();
  ASSERT_EQ(c.w.imod, 0);
  const auto l = lines_of(read_file(c.t.file("wavfld")));
  size_t k = 63 + 1;
  const auto h = block(l, k, 20, 5, 7);
  const auto tp = block(l, k, 20, 5, 5);
  int shoaled = 0;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 20; ++i) {
      EXPECT_NEAR(h[static_cast<size_t>(j)][static_cast<size_t>(i - 1)], c.w.wave_height(i, j),
                  0.0005);
      EXPECT_NEAR(tp[static_cast<size_t>(j)][static_cast<size_t>(i - 1)], c.w.wave_period(i, j),
                  0.05);
      if (c.w.wave_height(i, j) > 0.01) ++shoaled;
    }
  EXPECT_GT(shoaled, 50);
}

// The options' thread count reaches the sweep's team (with the team fixed, as OMP_DYNAMIC=false
// asks), and the fields are those of one thread.
TEST(WaveRun, TheOptionsThreadCountReachesTheSweep) {
  const testing::TeamSetting fixed("false");
  const int was = omp_get_max_threads();
  RunCase one("1 !iproc\n", spec_file(kStamps), 20, 5, beach);
  one.run();
  RunCase four("4 !iproc\n", spec_file(kStamps), 20, 5, beach);
  four.run();
  omp_set_num_threads(was);  // the options set the process's count outside steering
  EXPECT_EQ(one.w.prop.threads, 1);
  // The options cap the count at the processors where there are two or more.
  EXPECT_EQ(four.w.prop.threads, omp_get_num_procs() >= 2 ? std::min(4, omp_get_num_procs()) : 4);
  EXPECT_EQ(read_file(one.t.file("wavfld")), read_file(four.t.file("wavfld")));
}

TEST(WaveRun, FirstColumnCarriesTheInputSpectrumsHeightAndPeriod) {
  RunCase c("1 0 0 0 0\n", spec_file({"1"}), 10, 5, [](int) { return 50.0; });
  c.run();
  // m0 of the file: equal frequency widths, bins of 180 / (7 + 1) degrees.
  double m0 = 0.0;
  for (int k = 1; k <= kNf; ++k)
    for (int m = 1; m <= kNd; ++m) m0 += density(k, m) * 0.02 * (22.5 * std::acos(-1.0) / 180.0);
  EXPECT_NEAR(c.w.wave_height(1, 3), 4.0 * std::sqrt(m0), 0.01 * 4.0 * std::sqrt(m0));
  EXPECT_NEAR(c.w.wave_period(1, 3), 1.0 / 0.1, 0.1);
}

TEST(WaveRun, ACalmRecordWritesTheCalmValues) {
  RunCase c("1 0 0 0 0\n", spec_file({"1"}, 0.0), 4, 3, [](int) { return 5.0; });
  c.run();
  const auto l = lines_of(read_file(c.t.file("wavfld")));
  ASSERT_EQ(l.size(), 1u + 1u + 9u);
  EXPECT_EQ(l[1], "       1");
  for (size_t k = 2; k < 5; ++k) EXPECT_EQ(l[k], "  0.010  0.010  0.010  0.010");
  for (size_t k = 5; k < 8; ++k) EXPECT_EQ(l[k], "  1.0  1.0  1.0  1.0");
  for (size_t k = 8; k < 11; ++k) EXPECT_EQ(l[k], "   0.0   0.0   0.0   0.0");
}

// A beach whose shore lies a column and a half further on each row, with run-up cells over its
// edge and land listed in the structure file: the program writes in "setup.wav" the set-up that
// the march carries up the slope. From the depths of the grid and the heights of the WAVE file,
// each run-up cell's level is worked out by hand as runup_balance.h tells: the previous cell's
// plus a fifth of (the bed's rise - that level + the cell's offset, here minus its depth),
// averaged across the rows, within 2.3 times the row's smoothed height and 1.5 times the swash
// height left after climbing the slope, up to the first calm column past the middle of the grid
// where the march ends.
TEST(WaveRun, SetupFileHoldsTheSetupCarriedUpTheRunupSlope) {
  const int ni = 24, nj = 5;
  auto depth = [](int i, int j) { return 3.0 - (i - 0.5) * 0.2 + 0.3 * (j - 1); };
  RunCase c("1 0 1 1 0\n", spec_file({"1"}), ni, nj, beach);
  std::string dep = std::to_string(ni) + " " + std::to_string(nj) + " 10.0\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) dep += std::to_string(depth(i, j)) + " ";
    dep += "\n";
  }
  c.t.write("dep.in", dep);
  std::vector<std::pair<int, int>> cells;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (depth(i, j) > -3.0 && depth(i, j) < 0.05) cells.emplace_back(i, j);
  std::string st = std::to_string(cells.size()) + "\n";
  for (const auto& [i, j] : cells) st += std::to_string(i) + " " + std::to_string(j) + " 2 -1\n";
  c.t.write("struct.dat", st);
  ASSERT_EQ(c.program(), 0) << read_file(c.t.file("screen.txt"));
  const auto lw = lines_of(read_file(c.t.file("wavfld")));
  size_t k = 2;
  const auto H = block(lw, k, ni, nj, 7);
  const auto ls = lines_of(read_file(c.t.file("setup.wav")));
  ASSERT_GE(ls.size(), 3u);
  k = 2;
  const auto S = block(ls, k, ni, nj, 7);
  auto at = [](const std::vector<std::vector<double>>& a, int i, int j) {
    return a[static_cast<size_t>(j)][static_cast<size_t>(i - 1)];
  };
  auto listed = [&](int i, int j) {
    return std::find(cells.begin(), cells.end(), std::make_pair(i, j)) != cells.end();
  };
  // The set-up by hand from the depths and the heights written; the smoothed heights start from
  // the first column's (the incident height, within the few millimetres that the smoothing
  // forgets by the shore).
  double h1 = 0.0;
  for (int j = 1; j <= nj; ++j) h1 = std::max(h1, at(H, 1, j));
  const auto want = testing::runup_balance(
      ni, nj, [](int) { return 10.0; }, h1, depth, [&](int i, int j) { return at(H, i, j); },
      listed);
  int compared = 0;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      if (!listed(i, j)) continue;
      const double eta = want.eta[static_cast<size_t>(i)][static_cast<size_t>(j)];
      EXPECT_NEAR(at(S, i, j), eta, 0.004) << i << ", " << j;
      if (std::abs(eta) > 0.005) ++compared;
    }
  EXPECT_GE(compared, 8);
  // And the march's own levels, run in the process on the same files: the file holds them to its
  // three decimals.
  c.run();
  ASSERT_EQ(c.w.imod, 0);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      if (listed(i, j)) {
        EXPECT_NEAR(at(S, i, j), c.w.prop.setup(i, j), 0.0005 + 1e-9) << i << ", " << j;
      }
    }
  // The automatic search (irunup 1) finds the same cells on the land of the grid, so the program
  // writes the same set-up without the structure file's list.
  RunCase a("1 !iprp\n0 !icur\n1 !ibre\n1 !irs\n0 !kout\n1 !irunu\n", spec_file({"1"}), ni, nj,
            beach);
  a.t.write("dep.in", dep);
  a.t.write("struct.dat", "0\n");
  ASSERT_EQ(a.program(), 0) << read_file(a.t.file("screen.txt"));
  EXPECT_NE(read_file(a.t.file("screen.txt")).find("*** Automatic Runup trigger ***"),
            std::string::npos);
  const auto la = lines_of(read_file(a.t.file("setup.wav")));
  ASSERT_GE(la.size(), 3u);
  k = 2;
  EXPECT_EQ(block(la, k, ni, nj, 7), S);
}

std::vector<double> h5_times(const TempDir& t, const std::string& set) {
  const std::string out = t.file("times.txt");
  const std::string cmd = "h5dump -w 0 -m %.17g -d /Dataset/" + set + "/Times " +
                          t.file("kav-wave_out.h5") + " > " + out + " 2>&1";
  std::vector<double> v;
  if (std::system(cmd.c_str()) != 0) return v;
  const std::string s = read_file(out);
  const size_t p = s.find("DATA {");
  if (p == std::string::npos) return v;
  std::istringstream in(s.substr(s.find(':', p) + 1));
  for (std::string tok; in >> tok;) {
    if (tok == "}") break;
    if (tok.front() == '(') continue;  // the index of the value
    if (!tok.empty() && tok.back() == ',') tok.pop_back();
    v.push_back(std::stod(tok));
  }
  return v;
}

TEST(WaveRun, ModelDataFileTakesOneStepPerSpectrumStampedExactly) {
  RunCase c("1 !ikora\n1 !irs\n1 !ibre\n", spec_file(kStamps), 6, 3, beach);
  c.run();
  EXPECT_FALSE(file_exists(c.t.file("wavfld")));
  const auto t = h5_times(c.t, "Height");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], 202401101200.0);
  EXPECT_EQ(t[1], 202401151230.0);
  EXPECT_EQ(t[2], 202401201800.0);
  EXPECT_EQ(h5_times(c.t, "RadStress").size(), 3u);
  EXPECT_EQ(h5_times(c.t, "Breaking_Dissipation").size(), 3u);
  EXPECT_EQ(h5_times(c.t, "Depth").size(), 0u);
  const std::string units = c.t.file("units.txt");
  ASSERT_EQ(std::system(("h5dump -A " + c.t.file("kav-wave_out.h5") + " > " + units).c_str()), 0);
  const std::string a = read_file(units);
  EXPECT_NE(a.find("\"Hours\""), std::string::npos);
  EXPECT_NE(a.find("\"none\""), std::string::npos);
  EXPECT_NE(a.find("DatasetLocationJ"), std::string::npos);
  // A second run starts the file again.
  RunCase again("1 !ikora\n", spec_file({kStamps[0]}), 6, 3, beach);
  again.t.write("kav-wave_out.h5", read_file(c.t.file("kav-wave_out.h5")));
  again.run();
  EXPECT_EQ(h5_times(again.t, "Height").size(), 1u);
}

struct Opening {
  const char* options;
  std::vector<const char*> present;  // files in the folder before the start
  std::vector<const char*> written;  // files with a header afterwards
  std::vector<const char*> absent;
};

TEST(WaveRun, ResultFilesOpenedByOptionsAndSwitchFiles) {
  const Opening cases[] = {
      {"1 !ikora\n2 !irs\n1 !ibre\n", {}, {}, {"wavfld", "break", "radstress", "setup.wav"}},
      {"2 !irs\n",
       {"total.wav"},
       {"wavfld", "total.wav", "setup.wav", "radstress"},
       {"swell.wav", "sea.wav"}},
      {"0 !irs\n", {"total.wav", "swell.wav"}, {"total.wav", "swell.wav", "sea.wav"}, {}},
      {"-1 !iwet\n", {}, {"swell.wav", "sea.wav"}, {"total.wav"}},
      {"0 !kout\n2 !irs\n", {}, {"radstress", "setup.wav"}, {"spec.out"}},
  };
  for (const auto& oc : cases) {
    testing::WaveCase c;
    c.t.write("options.std", oc.options);
    for (const char* f : oc.present) c.t.write(f, "");
    c.start();
    c.w.results = WaveResultFiles{};
    for (const char* f : oc.written) {
      std::istringstream in(read_file(c.t.file(f)));
      int ni = 0, nj = 0;
      double size = 0.0;
      in >> ni >> nj >> size;
      EXPECT_EQ(ni, 4) << oc.options << f;
      EXPECT_EQ(nj, 3) << oc.options << f;
      EXPECT_EQ(size, 10.0) << oc.options << f;
    }
    for (const char* f : oc.absent) EXPECT_FALSE(file_exists(c.t.file(f))) << oc.options << f;
  }
}

// A result file that cannot be opened (here a folder holds its name) stops the start-up, naming
// the file, instead of losing the results.
TEST(WaveRun, AResultFileThatCannotBeOpenedStopsTheRunNamingIt) {
  testing::WaveCase c;
  std::filesystem::create_directory(c.t.file("wavfld"));
  const std::string screen = c.stop();
  EXPECT_NE(screen.find("Could not open the result file: " + c.t.file("wavfld")), std::string::npos)
      << screen;
}

// A result file named like one of the run's input files would be truncated: the run stops
// before it opens it, and the input is left as it was.
TEST(WaveRun, AResultFileNamedLikeAnInputFileStopsTheRun) {
  struct Case {
    const char* sim_line;
    const char* input;
  };
  const Case cases[] = {{"WAVE  dep.in\n", "dep.in"},
                        {"BREAK ./spec.in\n", "spec.in"},
                        {"NEST  options.std\n", "options.std"}};
  for (const Case& k : cases) {
    testing::WaveCase c;
    c.t.write("case.sim", std::string("KAV       0.0 0.0 0.0\n") + k.sim_line);
    c.t.write("options.std", "1 !ibre\n1 !inest\n2 2\n");
    const std::string before = read_file(c.t.file(k.input));
    const std::string screen = c.stop();
    EXPECT_NE(screen.find("is the input file"), std::string::npos) << k.sim_line << screen;
    EXPECT_EQ(read_file(c.t.file(k.input)), before) << k.sim_line;
  }
}

// A run of the steering convention: the first cycle starts every cycle file afresh, a later cycle
// appends to what earlier cycles wrote and adds no header; "nst.dat" is only ever started by the
// first cycle and otherwise taken as found.
struct CycleOpening {
  const char* sim;                   // the simulation file's name
  const char* options;               // beyond the nest point and the view passes
  std::vector<const char*> present;  // files holding "old" before the start
  std::vector<const char*> kept;     // still holding exactly "old" afterwards
  std::vector<const char*> started;  // begun again: no "old", a header first
  std::vector<const char*> absent;
  int nst_on;
};

TEST(WaveRun, SteeringCyclesStartOrAppendTheCycleFiles) {
  const CycleOpening cases[] = {
      // A "swell.wav" found selects all three wave files.
      {"1swsteer.sim",
       "",
       {"swell.wav", "sea.wav", "wav.spc"},
       {},
       {"total.wav", "swell.wav", "sea.wav", "wav.spc", "nst.dat"},
       {},
       1},
      {"2swsteer.sim",
       "",
       {"swell.wav", "sea.wav", "wav.spc", "nst.dat"},
       {"swell.wav", "sea.wav", "wav.spc", "nst.dat"},
       {},
       {},
       1},
      {"2swsteer.sim", "-1 !iwet\n", {}, {}, {"wav.spc"}, {"nst.dat", "total.wav"}, 0},
      {"2swsteer.sim",
       "2 !irs\n",
       {"total.wav", "setup.wav"},
       {"total.wav", "setup.wav"},
       {"wavfld", "radstress"},
       {"swell.wav", "sea.wav"},
       0},
      {"1swsteer.sim",
       "2 !irs\n",
       {"total.wav", "setup.wav"},
       {},
       {"total.wav", "setup.wav"},
       {},
       1},
      // Outside the convention "wav.spc" is begun again, while "nst.dat" is appended to as found.
      {"case.sim", "0 !iwet\n", {"wav.spc", "nst.dat"}, {"nst.dat"}, {"wav.spc"}, {}, 1},
      {"case.sim", "0 !iwet\n", {}, {}, {"wav.spc"}, {"nst.dat"}, 0},
  };
  for (const auto& oc : cases) {
    testing::WaveCase c;
    c.t.write(oc.sim, "KAV       0.0 0.0 0.0\n");
    c.ctx.sim_arg = c.t.file(oc.sim);
    c.t.write("options.std", std::string(oc.options) + "0 !iprp\n1 !iview\n1 !inest\n2 2\n");
    for (const char* f : oc.present) c.t.write(f, "old\n");
    c.start();
    const std::string tag = std::string(oc.sim) + " " + oc.options;
    EXPECT_EQ(c.w.wave_nst_on, oc.nst_on) << tag;
    c.w.results = WaveResultFiles{};
    for (const char* f : oc.kept) EXPECT_EQ(read_file(c.t.file(f)), "old\n") << tag << f;
    for (const char* f : oc.started) {
      const std::string text = read_file(c.t.file(f));
      EXPECT_EQ(text.find("old"), std::string::npos) << tag << f;
      std::istringstream in(text);
      int a = 0, b = 0;
      in >> a >> b;
      // The spectrum files start with the spectrum's counts and the one nest point, the field
      // files with the grid's cells.
      const std::string name = f;
      int points = 0;
      if (name == "wav.spc" || name == "nst.dat") {
        in >> points;
        EXPECT_TRUE(a == 3 && b == 2 && points == 1) << tag << f << ": " << text;
      } else {
        EXPECT_TRUE(a == 4 && b == 3) << tag << f << ": " << text;
      }
    }
    for (const char* f : oc.absent) EXPECT_FALSE(file_exists(c.t.file(f))) << tag << f;
  }
}

// Nothing goes to the station file without stations, while the stress and set-up files open.
TEST(WaveRun, NoStationsStillOpensTheStressFiles) {
  testing::WaveCase c;
  c.t.write("options.std", "0 !kout\n2 !irs\n");
  c.start();
  EXPECT_EQ(c.w.obse_out, nullptr);
  EXPECT_NE(c.w.results.rads, nullptr);
  EXPECT_NE(c.w.results.setup, nullptr);
}

// A field record of the WAVE file (heights, periods, directions) and of the RADS file (x, y
// pairs), each indexed [j][i] in grid order.
struct Record {
  std::vector<std::vector<double>> h, t, d, sx, sy;
};

Record record_of(const TempDir& t, int ni, int nj) {
  Record r;
  const auto l = lines_of(read_file(t.file("wavfld")));
  size_t k = 2;  // past the grid header and the stamp
  // Rows from the block reader start at the first cell; put them on 1-based cells.
  auto one_based = [](std::vector<std::vector<double>> rows) {
    for (auto& row : rows) row.insert(row.begin(), 0.0);
    return rows;
  };
  r.h = one_based(block(l, k, ni, nj, 7));
  r.t = one_based(block(l, k, ni, nj, 5));
  r.d = one_based(block(l, k, ni, nj, 6));
  std::istringstream in(read_file(t.file("radstress")));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  r.sx.assign(static_cast<size_t>(nj + 1), std::vector<double>(static_cast<size_t>(ni + 1)));
  r.sy = r.sx;
  for (int j = nj; j >= 1; --j)
    for (int i = 1; i <= ni; ++i)
      in >> r.sx[static_cast<size_t>(j)][static_cast<size_t>(i)] >>
          r.sy[static_cast<size_t>(j)][static_cast<size_t>(i)];
  EXPECT_TRUE(in) << "the stress record ends early";
  return r;
}

// A wind-only run on a depth field `h`(i, j) with the wind blowing towards `wind_dir` degrees.
Record wind_run(int ni, int nj, const std::function<double(int, int)>& h, double wind_dir) {
  std::string spec =
      "5 7\n0.06 0.08 0.10 0.12 0.14\n1 12.0 " + std::to_string(wind_dir) + " 0.1 0\n";
  for (int k = 1; k <= kNf; ++k) spec += "0 0 0 0 0 0 0\n";
  RunCase c("0 !iprp\n1 !irs\n", spec, ni, nj, [](int) { return 1.0; });
  std::string dep = std::to_string(ni) + " " + std::to_string(nj) + " 10.0\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) dep += std::to_string(h(i, j)) + " ";
    dep += "\n";
  }
  c.t.write("dep.in", dep);
  c.run();
  c.w.results = WaveResultFiles{};
  return record_of(c.t, ni, nj);
}

TEST(WaveRun, AWindFromAnotherSideWritesWhatTheGridTurnedByHandWrites) {
  constexpr int ni = 7, nj = 5;
  // Deepest along the side the wind comes from, sloping a little across it too.
  auto h = [](int i, int j) { return 9.0 - 0.4 * (i - 1) - 0.3 * (j - 1); };
  struct Corner {
    int imod;
    double wind, turn;  // the wind's direction, and the local frame's turn from the grid
  };
  for (const Corner cn :
       {Corner{1, 90.0, 90.0}, Corner{2, 180.0, 180.0}, Corner{3, -90.0, -90.0}}) {
    // The depth as seen from the corner: depths of the lower-right corner's depths etc.
    const int la = cn.imod % 2 == 0 ? ni : nj, lb = cn.imod % 2 == 0 ? nj : ni;
    std::vector<std::vector<int>> gi(static_cast<size_t>(la + 1), std::vector<int>(lb + 1)),
        gj = gi;
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        int a = 0, b = 0;
        wave_grid_to_local(cn.imod, ni, nj, i, j, a, b);
        gi[static_cast<size_t>(a)][static_cast<size_t>(b)] = i;
        gj[static_cast<size_t>(a)][static_cast<size_t>(b)] = j;
      }
    auto turned_h = [&](int a, int b) {
      return h(gi[static_cast<size_t>(a)][static_cast<size_t>(b)],
               gj[static_cast<size_t>(a)][static_cast<size_t>(b)]);
    };
    const Record r = wind_run(ni, nj, h, cn.wind);
    const Record by_hand = wind_run(la, lb, turned_h, cn.wind - cn.turn);
    const double c = std::cos(cn.turn * std::numbers::pi / 180.0),
                 s = std::sin(cn.turn * std::numbers::pi / 180.0);
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        int a = 0, b = 0;
        wave_grid_to_local(cn.imod, ni, nj, i, j, a, b);
        const auto I = static_cast<size_t>(i), J = static_cast<size_t>(j);
        const auto A = static_cast<size_t>(a), B = static_cast<size_t>(b);
        const std::string at = "corner " + std::to_string(cn.imod) + " cell " + std::to_string(i) +
                               "," + std::to_string(j);
        EXPECT_EQ(r.h[J][I], by_hand.h[B][A]) << at;
        EXPECT_EQ(r.t[J][I], by_hand.t[B][A]) << at;
        const double dd = std::remainder(r.d[J][I] - by_hand.d[B][A] - cn.turn, 360.0);
        EXPECT_LE(std::abs(dd), 1.0) << at << ": " << r.d[J][I] << " " << by_hand.d[B][A];
        const double x = c * by_hand.sx[B][A] - s * by_hand.sy[B][A];
        const double y = s * by_hand.sx[B][A] + c * by_hand.sy[B][A];
        const double tol = 1e-6 * (std::abs(x) + std::abs(y)) + 1e-15;
        EXPECT_NEAR(r.sx[J][I], x, tol) << at;
        EXPECT_NEAR(r.sy[J][I], y, tol) << at;
      }
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// All numbers of a text, in order.
std::vector<double> numbers_of(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The nest-point spectrum one run writes is the seaward spectrum of a run nested in it: read as
// "nest.dat" (ibnd 1), it comes in rescaled to the point's height, as nested input always is.
TEST(WaveRun, NestSpectrumOfOneRunIsTheSeawardSpectrumOfTheNext) {
  RunCase parent("1 !iprp\n1 !inest\n5 3\n", spec_file({kStamps[0]}), 10, 5,
                 [](int) { return 20.0; });
  parent.run();
  const auto l = lines_of(read_file(parent.t.file("nest.out")));
  // The header (counts, point count, azimuth; the frequencies), a record's header line, rows.
  ASSERT_GE(l.size(), 4u);
  const auto head = numbers_of(l[0]);
  ASSERT_EQ(head.size(), 4u);
  EXPECT_EQ(head[0], kNf);
  EXPECT_EQ(head[1], kNd);
  EXPECT_EQ(head[2], 1.0);
  const auto rec = numbers_of(l[2]);
  ASSERT_EQ(rec.size(), 8u);
  EXPECT_EQ(rec[0], 202401101200.0);
  const double hp = rec[7];
  EXPECT_NEAR(hp, parent.w.wave_height(5, 3), 0.0005);
  std::string rows_text;
  for (size_t k = 3; k < l.size(); ++k) rows_text += l[k] + "\n";
  const auto rows = numbers_of(rows_text);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kNf * kNd));

  RunCase child("1 !iprp\n1 !ibnd\n", l[0] + "\n" + l[1] + "\n", 8, 4, [](int) { return 20.0; });
  child.t.write("nest.dat", read_file(parent.t.file("nest.out")));
  WaveModel& w = child.w;
  Diag& d = child.q.d;
  wave_model_start(w, child.ctx, d);
  ASSERT_TRUE(w.nest_in_use);
  // The preparation of the pass up to the measures of the record, where the spectrum stands on
  // the input's bins (the regrouping that follows moves it onto the propagation's).
  w.itms = 1;
  w.wave_view_pass = 0;
  w.wave_nspec_rec = w.wave_nspec_rec1;
  wave_pass_reset(w, child.ctx, d);
  wave_eta_next(w, child.ctx, d);
  ASSERT_TRUE(wave_record_read(w, child.ctx, d));
  wave_bins(w, child.ctx, d);
  ASSERT_FALSE(wave_measure(w, child.ctx, d));
  // The height of the point, and its spectrum scaled to it: m0 over equal widths of 0.02 Hz and
  // bins of 180 / (7 + 1) degrees.
  EXPECT_NEAR(w.wave_hs, hp, 1e-9);
  double m0 = 0.0;
  for (double e : rows) m0 += e * 0.02 * (22.5 * std::numbers::pi / 180.0);
  const double scale = hp * hp / (16.0 * m0);
  EXPECT_NEAR(testing::value_after(child.q.screen(), "Original 4*sqrt(E) :"), hp, 0.0005);
  for (int k = 1; k <= kNf; ++k)
    for (int m = 1; m <= kNd; ++m)
      EXPECT_NEAR(w.wave_spec(k, m), scale * rows[static_cast<size_t>((k - 1) * kNd + (m - 1))],
                  scale * 0.0005)
          << k << " " << m;
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// Waves of one direction, along the march, in 5-degree bins (35 of them, bin 18 along the first
// axis): `nf` frequencies `f0`, `f0` + `df`, ..., the energy `e` in each bin of `hot` (all when
// empty).
std::string along_file(double f0, double df, int nf, double e, const std::vector<int>& hot = {}) {
  std::string s = std::to_string(nf) + " 35\n";
  for (int k = 0; k < nf; ++k) s += std::to_string(f0 + k * df) + " ";
  s += "\n1 0 0 " + std::to_string(f0) + " 0\n";
  for (int k = 1; k <= nf; ++k) {
    const bool on = hot.empty() || std::find(hot.begin(), hot.end(), k) != hot.end();
    for (int m = 1; m <= 35; ++m) s += (on && m == 18 ? std::to_string(e) : "0") + " ";
    s += "\n";
  }
  return s;
}

// The heights of the first record of "wavfld", by cell (row j, then column i - 1).
std::vector<std::vector<double>> heights_written(const TempDir& t, int ni, int nj) {
  const auto l = lines_of(read_file(t.file("wavfld")));
  size_t k = 2;
  return block(l, k, ni, nj, 7);
}

// Waves of 0.23 to 0.27 Hz (five bins of equal energy, 0.5 m together) travel 2 km along the
// first axis, on 10 m cells, into a current along it that grows from 0 to 2 m/s against them or
// with them, U(x) = +-2 x / 2000, read from a current file. Each bin keeps its wave action flux:
// E / E0 = (sigma / sigma0) (cg0 + U0) / (cg + U), with the exact finite-depth dispersion worked
// out here by bisection; the height is the root of the bins' mean. Where a bin's cg + U falls to
// 0 (no root of the relation with cg + U > 0) it is blocked: nothing of it passes. Over 25 m of
// water or more the march takes steps of many columns, which must carry the change of their
// whole length; the current counts in deep water too.
TEST(WaveRun, WavesOnACurrentKeepTheirActionFluxAndStopWhereBlocked) {
  const int ni = 200, nj = 5, nf = 5;
  const double f0 = 0.23, dfq = 0.01;
  struct Case {
    double depth, sign;
    bool blocks;
  } const cases[] = {{20.0, -1.0, true}, {200.0, -1.0, true}, {50.0, 1.0, false}};
  for (const Case& k : cases) {
    const std::string tag = "depth " + std::to_string(k.depth) + " sign " + std::to_string(k.sign);
    RunCase c("1 !iprp\n1 !icur\n0 !akap\n", along_file(f0, dfq, nf, 3.58), ni, nj,
              [&](int) { return k.depth; });
    auto U = [&](int i) { return k.sign * 2.0 * (i - 0.5) * 10.0 / 2000.0; };
    std::string cur = std::to_string(ni) + " " + std::to_string(nj) + "\n1\n";
    for (int j = nj; j >= 1; --j) {
      for (int i = 1; i <= ni; ++i) cur += std::to_string(U(i)) + " 0 ";
      cur += "\n";
    }
    c.t.write("current.in", cur);
    ASSERT_EQ(c.program(), 0) << tag << read_file(c.t.file("screen.txt"));
    const auto H = heights_written(c.t, ni, nj);
    const int j = 3;
    const double h1 = H[j][0];
    ASSERT_GT(h1, 0.4) << tag;
    // Column 1's current, below 0.01 m/s, does not count: the theory starts from still water.
    std::vector<testing::Linear> still;
    for (int f = 0; f < nf; ++f)
      still.push_back(testing::linear_wave(2.0 * std::numbers::pi * (f0 + f * dfq), k.depth));
    int checked = 0, dark = 0;
    for (int i = 2; i <= ni; ++i) {
      double sum = 0.0, worst = 0.0;
      int blocked = 0;
      for (int f = 0; f < nf; ++f) {
        const double om = 2.0 * std::numbers::pi * (f0 + f * dfq);
        const testing::Linear w = testing::linear_wave(om, k.depth, U(i));
        if (w.k == 0.0 || w.cg + U(i) <= 0.0) {
          ++blocked;
          continue;
        }
        const double r = w.sigma / still[f].sigma * still[f].cg / (w.cg + U(i));
        sum += r / nf;
        worst = std::max(worst, r);
      }
      const double Hi = H[j][static_cast<size_t>(i - 1)];
      // Beyond the last blocking point (and a cell for the march's upwind face) nothing passes.
      const testing::Linear before = testing::linear_wave(
          2.0 * std::numbers::pi * f0, k.depth, U(i - 1));
      if (blocked == nf && (before.k == 0.0 || before.cg + U(i - 1) <= 0.0)) {
        EXPECT_EQ(Hi, 0.0) << tag << " column " << i;
        ++dark;
      }
      // Up to twice the energy of a bin the discretisation follows the theory closely.
      if (blocked > 0 || worst > 2.0) continue;
      const double expect = h1 * std::sqrt(sum);
      EXPECT_NEAR(Hi, expect, 0.03 * expect) << tag << " column " << i;
      ++checked;
    }
    EXPECT_GT(checked, k.blocks ? 60 : 190) << tag;
    if (k.blocks) {
      EXPECT_GT(dark, 10) << tag;
    } else {
      EXPECT_LT(H[j][ni - 1], 0.75 * h1) << tag;
    }
  }
}

// Rows of breakwater cells across a flat 10 m bottom of 5 m cells, in 5 s waves of 0.60 m, each
// row's transmission worked from the height Hp of the column before it (w the cell's width):
// - floating breakwaters (kind 3), drafts 5.0 m and 1.0 m: Kt = 1 / sqrt(F),
//   F = 1 + (k w sinh(k d) / cosh(k |d - s|))^2 with s the draft (0.515 and 0.727 here);
// - kinds 6 and 7 take the depth the cell had before its record, c (the depth over the crest; the
//   record's own value, 10 m, is the depth without the breakwater, which the cell gets):
//   Kt = max(0.01, min(0.99, 0.64 (Hp/w)^0.31 + 0.4 max(c, 0) / (0.01 + Hp))), F = 1 / Kt^2,
//   except that with r = H / (0.01 + Hp) > 0.9 (H the column's height before the row) kind 6 has
//   F = 1.25 r^2, so that it leaves (0.01 + Hp) / sqrt(1.25) whatever Kt. A kind 7 row over a crest
//   0.3 m deep transmits 0.64 (Hp/w)^0.31 + 0.4 * 0.3 / (0.01 + Hp), 0.53 for Hp = 0.60 m, and
//   an emergent one (the grid's depth -1 m there: c taken as 0) 0.64 (Hp/w)^0.31 alone, 0.20 for
//   Hp = 0.11 m; the record's value in place of c would give 0.99 for both.
TEST(WaveRun, FloatingBreakwatersTransmitAsTheirDraftsSay) {
  struct Wall {
    int column, kind;
    double value, grid_depth;
  } const walls[] = {{20, 7, 10.0, 0.3},
                     {40, 6, 10.0, 10.0},
                     {60, 3, 5.0, 10.0},
                     {80, 3, 1.0, 10.0},
                     {100, 7, 10.0, -1.0}};
  const int ni = 120, nj = 5;
  const double d = 10.0, wdt = 5.0, T = 5.0;
  const auto depth = [&](int i) {
    for (const Wall& b : walls)
      if (b.column == i) return b.grid_depth;
    return d;
  };
  RunCase c("1 !iprp\n", along_file(0.19, 0.01, 3, 26.0, {2}), ni, nj, [&](int) { return d; });
  c.t.write("dep.in", depth_file(ni, nj, depth, " 5.0"));
  std::string st = std::to_string(std::size(walls) * nj) + "\n";
  for (const Wall& b : walls)
    for (int j = 1; j <= nj; ++j)
      st += std::to_string(b.column) + " " + std::to_string(j) + " " + std::to_string(b.kind) +
            " " + std::to_string(b.value) + "\n";
  c.t.write("struct.dat", st);
  ASSERT_EQ(c.program(), 0) << read_file(c.t.file("screen.txt"));
  const auto H = heights_written(c.t, ni, nj);
  const testing::Linear w = testing::linear_wave(2.0 * std::numbers::pi / T, d);
  const int j = 3;
  for (const Wall& b : walls) {
    const double before = H[j][static_cast<size_t>(b.column - 2)];
    ASSERT_GT(before, 0.1) << "column " << b.column;
    const double after = H[j][static_cast<size_t>(b.column - 1)];
    if (b.kind == 3) {
      const double x = w.k * wdt * std::sinh(w.k * d) / std::cosh(w.k * std::abs(d - b.value));
      EXPECT_NEAR(after / before, 1.0 / std::sqrt(1.0 + x * x), 0.02) << "draft " << b.value;
    } else if (b.kind == 6) {
      EXPECT_NEAR(after, (0.01 + before) / std::sqrt(1.25), 0.02 * after) << "kind 6";
    } else {
      const double kt = std::clamp(0.64 * std::pow(before / wdt, 0.31) +
                                       0.4 * std::max(b.grid_depth, 0.0) / (0.01 + before),
                                   0.01, 0.99);
      EXPECT_NEAR(after / before, kt, 0.02) << "kind 7 over a depth of " << b.grid_depth;
      EXPECT_LT(kt, 0.75) << "kind 7 over a depth of " << b.grid_depth;
    }
    // Over the flat bottom behind the row the height holds to the next row.
    EXPECT_NEAR(H[j][static_cast<size_t>(b.column + 17)], after, 0.01 * after)
        << "behind column " << b.column;
  }
}

}  // namespace
}  // namespace kav
