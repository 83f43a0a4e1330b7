// Text result files of the output step: Tecplot zones parsed back from the block format,
// observation-cell and save-point files laid out to the character, their hot-start handling,
// and whole runs of the program with SUPER ASCII output read back by the dataset reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/fortran_format.h"
#include "flow/flow_case.h"
#include "input/input.h"
#include "kora/kora.h"
#include "output/global_output.h"
#include "support/captured_diag.h"
#include "support/program_run.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;
using testing::CapturedDiag;
using testing::read_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

int results_count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A basin of nx by ny cells of 10 m, 2 m deep, whose output the test drives by hand. Cell
// `dry` (0: none) is a bank 1 m above the water.
struct TextCase {
  FlowCase c;
  TextCase(const std::string& cards, int nx = 5, int ny = 4, int dry = 0) {
    c.write("case.cart", cart_grid(nx, ny, 10.0, 10.0, [=](int i, int j) {
              return (j - 1) * nx + i == dry ? -1.0 : 2.0;
            }));
    c.setup("KAV_VERSION 4.1\nGRID_FILE case.cart\n" + basic_cards(30.0) + cards);
    c.set_level([](double, double) { return 0.0; });
  }
  FlowModel& m() { return c.m; }
  OutputFields fields() {
    FlowModel& m = c.m;
    TimeScheme ts;
    ts.dt = 30.0;
    return OutputFields{m.grid, m.flow, m.hydro,       m.friction, m.der_coef_b,
                        ts,     1.0,    m.step.precip, m.forcing};
  }
  // The output step at step n and time t (seconds).
  void output(int n, double t) {
    m().clock.nstep = n;
    m().clock.time_sec = m().clock.time_sec_d = t;
    m().clock.timehrs = t / 3600.0;
    output_eval(m().output, fields(), m().clock, c.d);
  }
  OutputContext context(bool cold = true) {
    OutputContext x;
    x.flow_path = c.t.dir();
    x.base_name = "case";
    x.cold_start = cold;
    return x;
  }
};

// ---- Tecplot ----

// A Tecplot ASCII file read as the format defines it: a zone is the title and variables records,
// a ZONE record with its T, F and I values, then I values of each variable in BLOCK order.
struct TecZone {
  std::vector<std::string> vars;
  std::string title, t;
  bool block = false;
  int i = 0;
  std::vector<std::vector<double>> values;  // per variable
};

std::vector<TecZone> parse_tecplot(const std::string& text) {
  // Tokens: quoted strings, '=' and ',' as separators, bare words and numbers.
  std::vector<std::string> tok;
  for (size_t k = 0; k < text.size();) {
    const char ch = text[k];
    if (ch == '"') {
      const size_t e = text.find('"', k + 1);
      tok.push_back(text.substr(k, e - k + 1));
      k = e + 1;
    } else if (ch == '=' || ch == ',') {
      tok.push_back(std::string(1, ch));
      ++k;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      ++k;
    } else {
      size_t e = k;
      while (e < text.size() && !std::isspace(static_cast<unsigned char>(text[e])) &&
             text[e] != '=' && text[e] != ',' && text[e] != '"')
        ++e;
      tok.push_back(text.substr(k, e - k));
      k = e;
    }
  }
  auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  auto unquote = [](const std::string& s) { return s.substr(1, s.size() - 2); };
  std::vector<TecZone> zones;
  TecZone z;
  size_t k = 0;
  while (k < tok.size()) {
    const std::string w = lower(tok[k]);
    if (w == "title") {
      z = TecZone{};
      z.title = unquote(tok[k + 2]);
      k += 3;
    } else if (w == "variables") {
      k += 2;
      while (k < tok.size() && (tok[k][0] == '"' || tok[k] == ",")) {
        if (tok[k][0] == '"') z.vars.push_back(unquote(tok[k]));
        ++k;
      }
    } else if (w == "zone") {
      ++k;
      // The zone record's name = value pairs, up to the data.
      while (k + 2 < tok.size() && tok[k + 1] == "=") {
        const std::string key = lower(tok[k]);
        const std::string v = tok[k + 2];
        if (key == "t") z.t = unquote(v);
        if (key == "f") z.block = lower(v) == "block";
        if (key == "i") z.i = std::stoi(v);
        k += 3;
        if (k < tok.size() && tok[k] == ",") ++k;
      }
      z.values.assign(z.vars.size(), {});
      for (size_t v = 0; v < z.vars.size(); ++v)
        for (int n = 0; n < z.i; ++n) z.values[v].push_back(std::stod(tok[k++]));
      zones.push_back(z);
    } else {
      ADD_FAILURE() << "unexpected token " << tok[k];
      return zones;
    }
  }
  return zones;
}

void expect_zone_holds_state(const TecZone& z, FlowModel& m) {
  const std::vector<std::string> names = {"x",  "y",  "u",    "v",   "uv",  "h",
                                          "zs", "zb", "taub", "vis", "iwet"};
  ASSERT_EQ(z.vars, names);
  EXPECT_EQ(z.title, "KAV2D Results");
  EXPECT_TRUE(z.block);
  const GridGeometry& g = m.grid;
  const FlowState& f = m.flow;
  ASSERT_EQ(z.i, g.ncellsD);
  const double ginv = m.hydro.gravinv;
  for (int i = 1; i <= g.ncellsD; ++i) {
    const double want[11] = {g.x(i),
                             g.y(i),
                             f.u(i),
                             f.v(i),
                             f.uv(i),
                             f.h(i),
                             f.p(i) * ginv,
                             g.zb(i),
                             m.friction.tau_bed_mean(i),
                             f.vis(i),
                             static_cast<double>(f.iwet(i))};
    for (size_t v = 0; v < 11; ++v)
      EXPECT_NEAR(z.values[v][static_cast<size_t>(i - 1)], want[v],
                  1e-14 * (1.0 + std::abs(want[v])))
          << names[v] << " cell " << i;
  }
}

TEST(Tecplot, ScheduleAndZonesReadBackAsTheState) {
  TextCase tc("GLOBAL_TECPLOT_FILES ON\n", 5, 4, 7);
  FlowModel& m = tc.m();
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    m.flow.u(i) = 0.01 * i;
    m.flow.v(i) = -0.003 * i;
    m.flow.uv(i) = std::hypot(m.flow.u(i), m.flow.v(i));
    m.flow.vis(i) = 0.1 + 1e-3 * i;
    m.friction.tau_bed_mean(i) = 1.0 / 3.0 * i;
  }
  ASSERT_EQ(m.flow.iwet(7), 0);
  EXPECT_EQ(m.flow.eta(7), -999.0);
  const std::string dat = m.output.tecplot_dat_file, his = m.output.tecplot_his_file;
  tc.output(0, 0.0);
  auto zones = parse_tecplot(read_file(his));
  ASSERT_EQ(zones.size(), 1u);
  expect_zone_holds_state(zones[0], m);
  EXPECT_DOUBLE_EQ(std::stod(zones[0].t), 0.0);
  // The dry bank's "zs" is its level from the pressure, not the null value.
  EXPECT_NEAR(zones[0].values[6][6], m.flow.p(7) * m.hydro.gravinv, 1e-14);
  EXPECT_NE(zones[0].values[6][6], -999.0);
  auto snap = parse_tecplot(read_file(dat));
  ASSERT_EQ(snap.size(), 1u);
  expect_zone_holds_state(snap[0], m);
  EXPECT_TRUE(snap[0].t.empty());

  m.flow.u(1) = 0.75;
  tc.output(6, 180.0);  // a snapshot only
  EXPECT_EQ(parse_tecplot(read_file(his)).size(), 1u);
  snap = parse_tecplot(read_file(dat));
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(snap[0].values[2][0], 0.75);
  const std::string before_dat = read_file(dat), before_his = read_file(his);
  m.flow.u(1) = 0.5;
  tc.output(7, 210.0);  // nothing
  EXPECT_EQ(read_file(dat), before_dat);
  EXPECT_EQ(read_file(his), before_his);
  tc.output(12, 360.0);
  zones = parse_tecplot(read_file(his));
  ASSERT_EQ(zones.size(), 2u);
  expect_zone_holds_state(zones[1], m);
  EXPECT_DOUBLE_EQ(std::stod(zones[1].t), 360.0);
  EXPECT_EQ(zones[1].values[2][0], 0.5);
  // The header lines as the files lay them out.
  const std::string h = read_file(his);
  EXPECT_EQ(h.rfind(" title= \"KAV2D Results\"\n variables = \"x\",\"y\",\"u\",\"v\",\n"
                    " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n zone t=\"",
                    0),
            0u);
  EXPECT_EQ(read_file(dat).find(" zone f=block,\n i = " + std::to_string(m.grid.ncellsD) + "\n"),
            read_file(dat).find(" zone"));
}

TEST(Tecplot, HistoryStartsAnewAtAColdStartAndContinuesAtAHotStart) {
  TextCase tc("GLOBAL_TECPLOT_FILES ON\n");
  FlowModel& m = tc.m();
  const std::string his = m.output.tecplot_his_file;
  { std::ofstream(his) << "stale text of an earlier run\n"; }
  tc.output(0, 0.0);
  EXPECT_EQ(read_file(his).find("stale"), std::string::npos);
  EXPECT_EQ(parse_tecplot(read_file(his)).size(), 1u);
  // A restarted run: its steps count from 0 again, and its zones follow the earlier ones.
  m.output.cold_start = false;
  m.output.tecplot_his_started = false;
  tc.output(0, 3600.0);
  tc.output(12, 3960.0);
  const auto zones = parse_tecplot(read_file(his));
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_DOUBLE_EQ(std::stod(zones[2].t), 3960.0);
}

// ---- Observation cells ----

TEST(ObservationCells, HeadersLinesAndDueTimes) {
  TextCase tc(
      "ELEV_OBS_CELLS_BEGIN\n3\n7\n2\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 60.0\n"
      "FLOW_OBS_CELLS_BEGIN\n4\n99\nFLOW_OBS_CELLS_END\n",
      5, 4, 7);
  FlowModel& m = tc.m();
  // The id 99 names no cell: a warning, and the group goes on without it.
  EXPECT_NE(tc.c.screen().find("WARNING: Observation cell is not an active cell of the grid"),
            std::string::npos)
      << tc.c.screen();
  EXPECT_NE(tc.c.screen().find("  Cell ID: 99"), std::string::npos);
  EXPECT_EQ(m.output.obs_groups[1].cells, std::vector<int>{4});
  // An increment not given becomes the base step.
  EXPECT_EQ(m.output.obs_groups[1].increment, 30.0);
  EXPECT_NE(tc.c.diag_file().find("Observation Cells:              ON\n"
                                  "  Time series increment:        60.00 sec\n"
                                  "  Flow rate increment:          30.00 sec\n"),
            std::string::npos)
      << tc.c.diag_file();
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    m.flow.u(i) = 0.125 * i;
    m.flow.v(i) = -0.5 + 0.01 * i;
  }
  for (int n = 0; n <= 4; ++n) tc.output(n, 30.0 * n);
  const std::string u = read_file(tc.c.file("case_u.txt"));
  EXPECT_EQ(u.substr(0, u.find('\n') + 1), "% time(hrs)         3         7         2\n");
  EXPECT_EQ(results_count_of(u, "\n"), 4);  // the header and the times 0, 60 and 120 s
  EXPECT_NE(u.find("\n     0.0167  3.7500E-01  8.7500E-01  2.5000E-01\n"), std::string::npos) << u;
  EXPECT_EQ(read_file(tc.c.file("case_velpro.txt")), "% time(hrs)         3         7         2\n");
  EXPECT_EQ(results_count_of(read_file(tc.c.file("case_Qx.txt")), "\n"), 6);
  EXPECT_FALSE(std::filesystem::exists(tc.c.file("case_Csus.txt")));

  // Read back as a table whose comments start with "%".
  if (std::system("/usr/bin/python3 -c 'import numpy' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3 with numpy";
  tc.c.write("load.py",
             "import sys, numpy as np\n"
             "for name in sys.argv[2:]:\n"
             "    a = np.loadtxt(sys.argv[1] + name, comments='%', ndmin=2)\n"
             "    for row in a: print(' '.join(repr(float(x)) for x in row))\n");
  const std::string cmd = "/usr/bin/python3 " + tc.c.file("load.py") + " " + tc.c.t.dir() +
                          " case_u.txt case_v.txt case_eta.txt case_Qx.txt > " +
                          tc.c.file("table.txt") + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(tc.c.file("table.txt"));
  std::istringstream table(read_file(tc.c.file("table.txt")));
  const FlowState& f = m.flow;
  const int cells1[3] = {3, 7, 2};
  for (int var = 0; var < 4; ++var) {
    const int rows = var == 3 ? 5 : 3;
    const double step = var == 3 ? 30.0 : 60.0;
    for (int r = 0; r < rows; ++r) {
      double t = 0.0;
      table >> t;
      EXPECT_NEAR(t, r * step / 3600.0, 5e-5);
      const int ncol = var == 3 ? 1 : 3;
      for (int k = 0; k < ncol; ++k) {
        double v = 0.0;
        table >> v;
        const int i = var == 3 ? 4 : cells1[k];
        const double want = var == 0   ? f.u(i)
                            : var == 1 ? f.v(i)
                            : var == 2 ? f.eta(i)
                                       : f.u(i) * f.h(i);
        EXPECT_NEAR(v, want, 5e-5 * std::abs(want)) << var << " " << r << " " << k;
        if (var == 2 && i == 7) {
          EXPECT_EQ(v, -999.0);
        }
      }
    }
  }
}

TEST(ObservationCells, ThreeHundredCellsWrapAndLongTimesFillTheField) {
  std::string cards = "ELEV_OBS_CELLS_BEGIN\n";
  for (int n = 1; n <= 300; ++n) cards += std::to_string(n) + "\n";
  TextCase tc(cards + "ELEV_OBS_CELLS_END\n", 20, 15);
  tc.output(0, 0.0);
  tc.output(1, 3.6e8);  // 100000 h
  const auto l = lines_of(read_file(tc.c.file("case_eta.txt")));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].size(), 11u + 255u * 10u);
  EXPECT_EQ(l[0].substr(11, 10), "         1");
  EXPECT_EQ(
      l[1], "% time(hrs)" + [] {
        std::string t;
        for (int n = 256; n <= 300; ++n) t += fort_i(n, 10);
        return t;
      }());
  EXPECT_EQ(l[2].size(), 11u + 255u * 12u);
  EXPECT_EQ(l[3].size(), 45u * 12u);
  EXPECT_EQ(l[3].substr(0, 12), "  0.0000E+00");
  EXPECT_EQ(l[4].substr(0, 11), " **********");
}

TEST(ObservationCells, AHotStartAddsAHeaderAndDropsLaterRecords) {
  TextCase tc("ELEV_OBS_CELLS_BEGIN\n3\nELEV_OBS_CELLS_END\n");
  FlowModel& m = tc.m();
  for (int n = 0; n <= 4; ++n) tc.output(n, 1800.0 * n);  // 0 to 2 h
  const std::string file = tc.c.file("case_eta.txt");
  ASSERT_EQ(results_count_of(read_file(file), "\n"), 6);
  // The run restarted from its state at 1 h.
  m.output.cold_start = false;
  OutputContext x = tc.context(false);
  x.cold_start = false;
  obs_cell_files_init(m.output, x, m.clock, m.grid, tc.c.d);
  text_output_restart(m.output, 1.0, tc.c.d);
  const auto l = lines_of(read_file(file));
  ASSERT_EQ(l.size(), 5u) << read_file(file);
  EXPECT_EQ(l[0], "% time(hrs)         3");
  EXPECT_EQ(l[1].substr(0, 11), "     0.0000");
  EXPECT_EQ(l[3].substr(0, 11), "     1.0000");
  EXPECT_EQ(l[4], "% time(hrs)         3");
}

// A kill in the middle of the last record of 300 cells (two lines): the continued run's set-up
// drops what is left of that record before it adds its header below the records, so the series
// holds the earlier run's whole records and the new header, at whatever byte of the record the
// kill came. Continued from 1 h, the records later than it go too; from a time beyond the field
// (nothing compared) the other records stay.
TEST(ObservationCells, AHotStartDropsTheRecordThatAKillCutShort) {
  std::string cards = "ELEV_OBS_CELLS_BEGIN\n";
  for (int n = 1; n <= 300; ++n) cards += std::to_string(n) + "\n";
  for (const double restart : {1.0, 1e6}) {
    // The last record loses its line end, half its second line, that whole line, or half its
    // first line besides.
    for (int way = 0; way < 4; ++way) {
      TextCase tc(cards + "ELEV_OBS_CELLS_END\n", 20, 15);
      FlowModel& m = tc.m();
      for (int n = 0; n <= 4; ++n) tc.output(n, 1800.0 * n);  // 0 to 2 h
      const std::string file = tc.c.file("case_eta.txt");
      const std::string before = read_file(file);
      // Two lines of header, then five records of two lines.
      const std::vector<std::string> whole = lines_of(before);
      ASSERT_EQ(whole.size(), 12u);
      const size_t second = whole[11].size() + 1, first = whole[10].size() + 1;
      const size_t cut[] = {1, second / 2, second, second + first / 2};
      std::filesystem::resize_file(file, before.size() - cut[way]);
      m.output.cold_start = false;
      OutputContext x = tc.context(false);
      x.cold_start = false;
      obs_cell_files_init(m.output, x, m.clock, m.grid, tc.c.d);
      text_output_restart(m.output, restart, tc.c.d);
      // The records up to the restart time (all but the one cut short), then the header again.
      const size_t kept = restart == 1.0 ? 8 : 10;
      std::vector<std::string> want(whole.begin(), whole.begin() + static_cast<long>(kept));
      want.insert(want.end(), whole.begin(), whole.begin() + 2);
      EXPECT_EQ(lines_of(read_file(file)), want) << restart << " h, cut by " << cut[way];
    }
  }
}

// The velocity-profile lines of the first group, with a hand-made group of a wet and a dry cell
// and 120 levels: 5 + 12 + 240 = 257 numbers, so each record wraps after 255.
TEST(ObservationCells, VelocityProfileLinesReadBack) {
  testing::TempDir t;
  OutputSettings s;
  ObsCellGroup& g = s.obs_groups[0];
  g.on = true;
  g.increment = 60.0;
  g.cells = {7, 9};
  g.active = {1, 2};
  for (const char* v : {"u", "v", "eta", "velpro"}) g.file_names.push_back(t.file(v));
  Q3dSettings qs;
  q3d_default(qs);
  qs.nvert = 120;
  Q3dState q;
  q3d_init(qs, q, 2, 0, false, 1e-6);
  Array1<Q3dCell> cells(2);
  SurfaceStressCell& w = cells(1).s;
  w.h = 3.0;
  w.u = 0.5;
  w.v = -0.25;
  w.wind_x = 6.0;
  cells(1).uelwc = cells(1).uv = 0.5;
  cells(1).cfrict = 0.003;
  cells(2).wet = false;
  cells(2).s.h = 0.01;
  RunClock c;
  c.time_sec = 9000.0;
  c.timehrs = 2.5;
  CapturedDiag d;
  obs_cell_profile_write(s, c, qs, q, cells, d.d);  // the quasi-3D mode is off: nothing
  EXPECT_FALSE(std::filesystem::exists(t.file("velpro")));
  qs.q3d_mode = true;
  c.time_sec = 9030.0;  // not due
  obs_cell_profile_write(s, c, qs, q, cells, d.d);
  EXPECT_FALSE(std::filesystem::exists(t.file("velpro")));
  c.time_sec = 9000.0;
  std::ofstream(t.file("velpro")) << "% header\n";
  obs_cell_profile_write(s, c, qs, q, cells, d.d);
  c.time_sec = 3.6e8;
  c.timehrs = 100000.0;
  obs_cell_profile_write(s, c, qs, q, cells, d.d);

  const auto l = lines_of(read_file(t.file("velpro")));
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "% header");
  std::vector<double> pu(120), pv(120);
  const Q3dOutput o = q3d_output_profile(qs, q, cells(1), 120, pu.data(), pv.data());
  EXPECT_EQ(o.code, 1);  // LOG outside the surf zone
  std::vector<double> want = {3.0, 0.5, -0.25, 0.0, 0.0};
  want.insert(want.end(), o.r.begin(), o.r.end());
  for (size_t k = 0; k < 120; ++k) {
    want.push_back(pu[k]);
    want.push_back(pv[k]);
  }
  // The numbers of a record, each a blank and 11 characters, checked against the values.
  auto numbers = [](const std::string& line, size_t from) {
    std::vector<double> v;
    EXPECT_EQ((line.size() - from) % 12, 0u) << line.substr(0, 40);
    for (size_t at = from; at + 12 <= line.size(); at += 12) {
      EXPECT_EQ(line[at], ' ');
      EXPECT_EQ(line.substr(at + 3, 1) + line.substr(at + 8, 1), ".E");  // -1.2345E-03
      v.push_back(std::stod(line.substr(at + 1, 11)));
    }
    return v;
  };
  EXPECT_EQ(l[1].substr(0, 14), "     2.500   1");
  EXPECT_EQ(l[1].size(), 14u + 255u * 12u);
  EXPECT_EQ(l[2].size(), 2u * 12u);
  std::vector<double> got = numbers(l[1], 14);
  for (double v : numbers(l[2], 0)) got.push_back(v);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 5e-5 * std::abs(want[k]) + 1e-300) << k;
  EXPECT_EQ(l[1].substr(14, 12), "  3.0000E+00");
  // The dry cell: its depth and current, then code, parameters and profiles all zero.
  EXPECT_EQ(l[3].substr(0, 14), "     2.500   0");
  const std::vector<double> dry = numbers(l[3], 14);
  EXPECT_EQ(dry[0], 0.01);
  for (size_t k = 1; k < dry.size(); ++k) EXPECT_EQ(dry[k], 0.0) << k;
  EXPECT_EQ(l[4], "  0.0000E+00  0.0000E+00");
  // A time beyond the 9-character field.
  EXPECT_EQ(l[5].substr(0, 10), " *********");
}

// ---- Save points ----

// A grid of 4 by 3 cells whose first cell is not active, so input ids and active cells differ.
struct SavePointCase {
  FlowCase c;
  explicit SavePointCase(const std::string& cards) {
    std::string t = "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
    t += "100\n100\n100\n100\nGRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\n";
    t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int n = 1; n <= 12; ++n) t += "3.0\n";
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n0\n";
    for (int n = 2; n <= 12; ++n) t += "1\n";
    c.write("case.cart", t + "GRID_ACTIVITY_END\n");
    c.setup("KAV_VERSION 4.1\nGRID_FILE case.cart\n" + basic_cards(60.0) +
            "STARTING_DATE_TIME 2014-03-07 05:04:09\nSAVE_POINT_LABEL \"Bay run\"\n" + cards);
    c.set_level([](double, double) { return 0.0; });
  }
  OutputFields fields() {
    FlowModel& m = c.m;
    TimeScheme ts;
    return OutputFields{m.grid, m.flow, m.hydro,       m.friction, m.der_coef_b,
                        ts,     1.0,    m.step.precip, m.forcing};
  }
  void write(double t) {
    c.m.clock.time_sec = t;
    c.m.clock.timehrs = t / 3600.0;
    save_point_write(c.m.output, fields(), c.m.clock, c.d);
  }
};

std::string without_creation_date(const std::string& text) {
  const size_t at = text.find("CREATION_DATE       ");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

TEST(SavePoints, HeadersIndexRecordsAndClosingLines) {
  SavePointCase sp(
      "HYDRO_OUTPUT_INTERVAL 0.5 hrs\n"
      "SAVE_POINT Mouth 5 50.0 150.0 HYDRO\n"     // id 5 is the cell at (50, 150): no warning
      "SAVE_POINT Far 0 10000000.0 -1.5 HYDRO\n"  // placed by its coordinates
      "SAVE_POINT_BEGIN\nNAME Lost\nCELL 6\nGROUPS HYDRO\nSAVE_POINT_END\n");
  FlowModel& m = sp.c.m;
  const std::string screen = sp.c.screen();
  EXPECT_EQ(screen.find("Specific cell ID"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Save point has no coordinates; the point is left out\n"
                        "  Save point: \"Lost\", group HYDRO\n"),
            std::string::npos);
  const SavePointGroup& hydro = m.output.save_point_groups[0];
  ASSERT_EQ(hydro.points.size(), 2u);
  EXPECT_EQ(hydro.points[0].cell, 5);
  EXPECT_EQ(hydro.points[1].cell, 4);  // the cell nearest to the far east: the south-east one
  EXPECT_EQ(hydro.interval, 1800.0);

  const std::string dir = sp.c.t.dir();
  std::string index = "KAV_FLOW_SAVE_PTS_FILENAMES\nSAVE_POINT_LABEL    \"Bay run\"\n";
  for (const char* v : {"eta", "uv", "flux", "totdep"})
    index += pad_right(dir + "case_" + v + ".sp", 200) + "\n";
  EXPECT_EQ(read_file(sp.c.file("case.spx")), index);
  // The grid's own projection names stand in the header.
  ASSERT_FALSE(m.grid.horiz_projection_name.empty());
  const std::string head =
      "SAVE_POINT_OUTPUT   eta\n"
      "REFERENCE_TIME      2014-03-07 05:04:00 UTC\n"
      "SAVE_POINT_LABEL    \"Bay run\"\n"
      "KAV_VERSION         4.10.49\n"
      "HORIZ_PROJECTION    " +
      m.grid.horiz_projection_name +
      "\n"
      "VERT_DATUM          " +
      m.grid.vert_datum_name +
      "\n"
      "TIME_UNITS          hrs\n"
      "OUTPUT_UNITS        m         \n"
      "NUMBER_POINTS       2\n"
      " \n"
      "NAME_BEGIN\n  \"Mouth\"\n  \"Far\"\nNAME_END\n \n"
      "XY_BEGIN\n       50.0000     150.0000\n  ************      -1.5000\nXY_END\n \n"
      "SCALAR_TS_BEGIN\n";
  EXPECT_EQ(without_creation_date(read_file(sp.c.file("case_eta.sp"))), head);
  EXPECT_NE(read_file(sp.c.file("case_eta.sp")).find("\nCREATION_DATE       2"), std::string::npos);
  EXPECT_NE(
      read_file(sp.c.file("case_uv.sp")).find("XY_END\n \nVECTOR_TS_BEGIN    !Global space\n"),
      std::string::npos);

  m.flow.u(m.grid.idfull2active(5)) = 1.25;
  m.flow.v(m.grid.idfull2active(5)) = -0.003;
  sp.write(0.0);
  sp.write(60.0);  // not due
  sp.write(1800.0);
  save_point_close(m.output, sp.c.d);
  const std::string uv = read_file(sp.c.file("case_uv.sp"));
  EXPECT_NE(
      uv.find("!Global space\n  0.0000E+00  1.2500E+00 -3.0000E-03  0.0000E+00  0.0000E+00\n"
              "  5.0000E-01  1.2500E+00 -3.0000E-03  0.0000E+00  0.0000E+00\nVECTOR_TS_END\n"),
      std::string::npos)
      << uv;
  EXPECT_EQ(results_count_of(uv, "TS_END"), 1);
  const std::string flux = read_file(sp.c.file("case_flux.sp"));
  EXPECT_NE(flux.find("  5.0000E-01  3.7500E+00 -9.0000E-03"), std::string::npos) << flux;
  EXPECT_TRUE(read_file(sp.c.file("case_totdep.sp")).ends_with("SCALAR_TS_END\n"));

  // The summary names the points by their input-grid ids.
  EXPECT_NE(sp.c.diag_file().find("Save Points:                    ON\n"
                                  "  Group:                        HYDRO\n"
                                  "  Number of variables:           4\n"
                                  "    Variable,   File,                                   Units\n"
                                  "      eta       case_eta.sp                             'm'\n"),
            std::string::npos)
      << sp.c.diag_file();
  EXPECT_NE(sp.c.diag_file().find(
                "\n       1     \"Mouth\"                  5      50.000            150.000\n"),
            std::string::npos)
      << sp.c.diag_file();
}

TEST(SavePoints, WrongIdWarnsAndTiesTakeTheLowerCell) {
  // (150, 100) lies midway between the cells 2 and 6 (input ids): the lower one wins.
  // A cell id that names no active cell (id 1) is warned of, and the point is placed all the
  // same: (50, 50) lies equally near the cells 2 and 5.
  SavePointCase sp(
      "SAVE_POINT Mid 0 150.0 100.0 HYDRO\nSAVE_POINT Off 7 250.0 250.0 HYDRO\n"
      "SAVE_POINT Ghost 1 50.0 50.0 HYDRO\n");
  const SavePointGroup& hydro = sp.c.m.output.save_point_groups[0];
  ASSERT_EQ(hydro.points.size(), 3u);
  EXPECT_EQ(hydro.points[0].cell, 2);
  EXPECT_EQ(hydro.points[1].cell, 11);
  EXPECT_EQ(hydro.points[2].cell, 2);
  EXPECT_NE(sp.c.screen().find("Specific cell ID for Save Point may be incorrect\n"
                               " Specified Cell ID: 7\n Calculated Cell ID: 11\n"),
            std::string::npos)
      << sp.c.screen();
  EXPECT_NE(sp.c.screen().find("Save point cell is not an active cell of the grid; the point is "
                               "placed in the nearest cell\n  Save point: \"Ghost\", group "
                               "HYDRO\n  Cell ID: 1\n  Calculated Cell ID: 2\n"),
            std::string::npos)
      << sp.c.screen();
}

int run_results_program(const testing::TempDir& t, const std::string& control) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file(control) + " < /dev/null > " +
                          t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Through the program: a save point whose cell id names an inactive cell still records its
// series, from the nearest cell, with the warning on the screen.
TEST(SavePointProgram, APointOnAnInactiveCellIsPlacedAndRecorded) {
  testing::TempDir t;
  std::string grid = cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; });
  grid.replace(grid.find("GRID_ACTIVITY_BEGIN\n1\n"), 22, "GRID_ACTIVITY_BEGIN\n0\n");
  t.write("case.cart", grid);
  t.write("case.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE case.cart\nHYDRO_TIMESTEP 600 sec\n"
          "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0 days\n"
          "STARTING_DATE_TIME 2000-01-01 00:00:00\nHYDRO_OUTPUT_INTERVAL 0.5 hrs\n"
          "SAVE_POINT Ghost 1 50.0 50.0 HYDRO\nEND_PARAMETERS\n");
  ASSERT_EQ(run_results_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  const std::string screen = read_file(t.file("screen.txt"));
  EXPECT_NE(screen.find("Save point cell is not an active cell of the grid; the point is placed in "
                        "the nearest cell\n"),
            std::string::npos)
      << screen;
  const std::string eta = read_file(t.file("case_eta.sp"));
  EXPECT_NE(eta.find("NUMBER_POINTS       1\n"), std::string::npos) << eta;
  EXPECT_NE(eta.find("NAME_BEGIN\n  \"Ghost\"\nNAME_END\n"), std::string::npos) << eta;
  // Records at 0, 0.5 and 1 h, each the time and the level of the water at rest.
  const std::string series = eta.substr(eta.find("SCALAR_TS_BEGIN\n"));
  EXPECT_EQ(series,
            "SCALAR_TS_BEGIN\n  0.0000E+00  0.0000E+00\n  5.0000E-01  0.0000E+00\n"
            "  1.0000E+00  0.0000E+00\nSCALAR_TS_END\n");
}

TEST(SavePoints, RecordsWrapAtTwoHundredFiftyFiveNumbersAndTurnWithTheGrid) {
  SavePointCase sp("SAVE_POINT One 0 50.0 150.0 HYDRO\n");
  FlowModel& m = sp.c.m;
  OutputSettings& s = m.output;
  SavePointGroup& hydro = s.save_point_groups[0];
  const SavePoint p = hydro.points[0];
  hydro.points.assign(300, p);
  hydro.points[299].x = 10.0;
  OutputContext x;
  x.flow_path = sp.c.t.dir();
  x.base_name = "case";
  save_point_init(s, x, m.clock, m.grid, sp.c.d);
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    m.flow.u(i) = 1.0;
    m.flow.v(i) = 0.0;
  }
  s.grid_angle = 90.0;
  sp.write(0.0);
  auto l = lines_of(read_file(sp.c.file("case_eta.sp")));
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[l.size() - 2].size(), 12u * 256u);
  EXPECT_EQ(l.back().size(), 12u * 45u);
  l = lines_of(read_file(sp.c.file("case_uv.sp")));
  EXPECT_EQ(l[l.size() - 3].substr(0, 36), "  0.0000E+00  0.0000E+00  1.0000E+00");
  EXPECT_EQ(l[l.size() - 3].size(), 12u * 256u);
  EXPECT_EQ(l.back().size(), 12u * 90u);

  hydro.points.assign(200, p);
  save_point_init(s, x, m.clock, m.grid, sp.c.d);
  sp.write(0.0);
  l = lines_of(read_file(sp.c.file("case_uv.sp")));
  EXPECT_EQ(l[l.size() - 2].size(), 12u * 256u);
  EXPECT_EQ(l.back().size(), 12u * 145u);
  // A point's x component ends the first line, its y component begins the second.
  EXPECT_EQ(l.back().substr(0, 12), "  1.0000E+00");
}

TEST(SavePoints, AHotStartContinuesTheFilesOfTheEarlierRun) {
  SavePointCase sp("SAVE_POINT One 0 50.0 150.0 HYDRO\n");
  FlowModel& m = sp.c.m;
  for (int n = 0; n <= 4; ++n) sp.write(900.0 * n);  // every step: 0 to 1 h
  save_point_close(m.output, sp.c.d);
  const std::string file = sp.c.file("case_eta.sp");
  ASSERT_EQ(results_count_of(read_file(file), "SCALAR_TS_END"), 1);
  // The run restarted from its state at 0.5 h.
  OutputContext x;
  x.flow_path = sp.c.t.dir();
  x.base_name = "case";
  x.cold_start = false;
  m.output.cold_start = false;
  m.grid.horiz_projection_name = "UTM 17";
  save_point_init(m.output, x, m.clock, m.grid, sp.c.d);
  text_output_restart(m.output, 0.5, sp.c.d);
  sp.write(1800.0);  // the restart time itself: its record is the earlier run's
  sp.write(2700.0);
  save_point_close(m.output, sp.c.d);
  const std::string t = read_file(file);
  EXPECT_EQ(results_count_of(t, "SCALAR_TS_END"), 1);
  EXPECT_EQ(results_count_of(t, "  5.0000E-01"), 1);
  EXPECT_TRUE(
      t.ends_with("  2.5000E-01  0.0000E+00\n  5.0000E-01  0.0000E+00\n"
                  "  7.5000E-01  0.0000E+00\nSCALAR_TS_END\n"))
      << t;
  // The set-up leaves the grid's names alone; a new file's header shows them.
  EXPECT_EQ(m.grid.horiz_projection_name, "UTM 17");
  std::filesystem::remove(sp.c.file("case_totdep.sp"));
  save_point_init(m.output, x, m.clock, m.grid, sp.c.d);
  EXPECT_NE(read_file(sp.c.file("case_totdep.sp")).find("\nHORIZ_PROJECTION    UTM 17\n"),
            std::string::npos);
}

// The sediment quantities come from the model's sediment fields: a quantity that a run does not
// give (no mixing coefficient without LUND-VETR) holds the null value.
TEST(SavePoints, SedimentQuantitiesNotGivenHoldTheNullValue) {
  SavePointCase sp("SAVE_POINT One 0 50.0 150.0 SEDIMENT\n");
  FlowModel& m = sp.c.m;
  EXPECT_FALSE(m.output.save_point_groups[1].on);  // no sediment transport in this run
  m.output.save_point_groups[1].on = true;
  OutputContext x;
  x.flow_path = sp.c.t.dir();
  x.base_name = "case";
  x.calc_sediment_transport = true;
  save_point_init(m.output, x, m.clock, m.grid, sp.c.d);
  const int n = m.grid.ncellsD;
  const Array1<double> zero(n, 0.0), null(n, -999.0), beta(n, 1.25);
  OutputSediment sed;
  sed.ct = sed.qtx = sed.qty = sed.fraction_suspended = &zero;
  sed.susp_epsv = &null;
  sed.susp_beta = &beta;
  OutputFields f = sp.fields();
  f.sed = &sed;
  m.clock.time_sec = 0.0;
  m.clock.timehrs = 0.0;
  save_point_write(m.output, f, m.clock, sp.c.d);
  EXPECT_TRUE(read_file(sp.c.file("case_susp_epsv.sp"))
                  .ends_with("SCALAR_TS_BEGIN\n  0.0000E+00 -9.9900E+02\n"));
  EXPECT_TRUE(read_file(sp.c.file("case_susp_beta.sp"))
                  .ends_with("SCALAR_TS_BEGIN\n  0.0000E+00  1.2500E+00\n"));
}

// ---- SUPER ASCII ----

TEST(SuperAscii, TheModelsWaterLevelIsLeftAlone) {
  TextCase tc("GLOBAL_SUPER_ASCII ON\nTIME_SERIES_1 1 0.0\nWSE_OUT_TIMES_LIST 1\n");
  FlowModel& m = tc.m();
  const int dummy = m.grid.ncells + 1;
  m.flow.eta(dummy) = 123.0;
  m.flow.p(dummy) = 9.81;
  tc.output(0, 0.0);
  EXPECT_EQ(m.flow.eta(dummy), 123.0);
  EXPECT_TRUE(std::filesystem::exists(tc.c.file("case_eta.dat")));
}

std::vector<float> stored_rows(const std::string& file, const std::string& path, int n, int comps) {
  std::vector<float> all;
  kr_status st = 0;
  kora_id f = -1, g = -1;
  kr_open_file(file, true, f, st);
  EXPECT_GE(st, 0) << file;
  kr_open_group(f, path, g, st);
  EXPECT_GE(st, 0) << path;
  int nt = 0;
  kr_get_dataset_num_times(g, nt, st);
  for (int k = 1; k <= nt; ++k) {
    std::vector<double> row(static_cast<size_t>(n * comps));
    if (comps == 1)
      kr_read_scalar_values_timestep(g, k, n, row.data(), st);
    else
      kr_read_vector_values_timestep(g, k, n, comps, row.data(), st);
    for (double v : row) all.push_back(static_cast<float>(v));
  }
  kr_close_group(g, st);
  kr_close_file(f, st);
  return all;
}

TEST(SuperAsciiProgram, IndexPointFileAndDatasetsOfARunReadBack) {
  const int nx = 4, ny = 3;
  const double dx = 100.0, dy = 50.0, angle = 30.0, x0 = 1000.0, y0 = -2000.0;
  const std::string grid = cart_grid(nx, ny, dx, dy, [](int i, int) { return 2.0 + 0.5 * i; });
  const std::string cards =
      "KAV_VERSION 4.1\nGRID_FILE case.cart\nGRID_ANGLE 330.0\nGRID_ORIGIN_X 1000.0\n"
      "GRID_ORIGIN_Y -2000.0\nHYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION 1.0 hrs\n"
      "RAMP_DURATION 0 days\nSTARTING_DATE_TIME 2000-01-01 00:00:00\n"
      "TIME_SERIES_1 2 0.0 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
      "GLOBAL_TECPLOT_FILES ON\nELEV_OBS_CELLS_BEGIN\n2\nELEV_OBS_CELLS_END\n"
      "SAVE_POINT P 0 150.0 25.0 HYDRO\n";
  testing::TempDir with, without;
  for (testing::TempDir* t : {&with, &without}) {
    t->write("case.cart", grid);
    t->write("case.kvcards",
             cards + (t == &with ? "GLOBAL_SUPER_ASCII ON\n" : "") + "END_PARAMETERS\n");
    ASSERT_EQ(run_results_program(*t, "case.kvcards"), 0) << read_file(t->file("screen.txt"));
  }
  const std::string p = with.dir() + "case";
  EXPECT_EQ(read_file(p + "_sol.sup"), "SUPER\nSCAT2D\t\"" + p + ".xy\"\nDATA    \"" + p +
                                           "_eta.dat\"\nDATA    \"" + p + "_vel.dat\"\n");
  // The point file: cells from the last to the first, turned by the angle and moved.
  const auto xy = lines_of(read_file(p + ".xy"));
  const int n = nx * ny;
  ASSERT_EQ(xy.size(), static_cast<size_t>(n + 7));
  EXPECT_EQ(xy[2], "NAME  \"case\"");
  EXPECT_EQ(xy[5], "IXY     12");
  const double th = angle * std::numbers::pi / 180.0;
  for (int k = 0; k < n; ++k) {
    const int i = n - k;
    const double xc = ((i - 1) % nx + 0.5) * dx, yc = ((i - 1) / nx + 0.5) * dy;
    std::istringstream in(xy[static_cast<size_t>(6 + k)]);
    int id = 0;
    double X = 0.0, Y = 0.0;
    in >> id >> X >> Y;
    EXPECT_EQ(id, i);
    EXPECT_NEAR(X, xc * std::cos(th) - yc * std::sin(th) + x0, 6e-6) << i;
    EXPECT_NEAR(Y, xc * std::sin(th) + yc * std::cos(th) + y0, 6e-6) << i;
  }
  EXPECT_EQ(xy.back(), "ENDSET");
  // Each dataset reads back whole: one point per point of the point file, both times.
  CapturedDiag cd;
  const AsciiDatasets eta = read_dataset_ascii(p + "_eta.dat", cd.d);
  const AsciiDatasets vel = read_dataset_ascii(p + "_vel.dat", cd.d);
  ASSERT_EQ(eta.scal.size(), 1u);
  ASSERT_EQ(vel.vec.size(), 1u);
  for (const AsciiDataset* ds : {&eta.scal[0], &vel.vec[0]}) {
    EXPECT_EQ(ds->nd, n);
    EXPECT_EQ(ds->nt, 2);
    EXPECT_EQ(ds->times(2), 1.0);
  }
  EXPECT_EQ(eta.scal[0].name, "Water_Elevation");
  // The result files do not depend on whether SUPER ASCII output is on.
  for (const auto& [file, path, comps] :
       {std::tuple{"case_wse.h5", "Simulation/Water_Elevation", 1},
        std::tuple{"case_vel.h5", "Simulation/Current_Velocity", 2}}) {
    const auto a = stored_rows(with.file(file), path, n, comps);
    const auto b = stored_rows(without.file(file), path, n, comps);
    ASSERT_EQ(a.size(), static_cast<size_t>(2 * n * comps));
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << path;
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR(eta.scal[0].value(k + 1, 1, 2), a[static_cast<size_t>(n + k)],
                  1e-5 * (1.0 + std::abs(a[static_cast<size_t>(n + k)])));
  }
  // The other text files of the run: a history zone at step 0, observation lines at every step,
  // and one closing line per save-point file.
  EXPECT_EQ(parse_tecplot(read_file(with.file("case_tecplot.his"))).size(), 1u);
  EXPECT_EQ(results_count_of(read_file(with.file("case_eta.txt")), "\n"), 8);
  for (const char* v : {"eta", "uv", "flux", "totdep"}) {
    const std::string t = read_file(with.file(std::string("case_") + v + ".sp"));
    EXPECT_EQ(results_count_of(t, "_TS_END"), 1) << v;
    EXPECT_TRUE(t.ends_with("_TS_END\n")) << v;
  }
}

// The steered example of a plane beach with the roller, run by kav2d for an hour with the cards
// `extra` added (later cards override earlier ones).
testing::ProgramOutcome run_coupled(const testing::TempDir& t, const std::string& extra) {
  testing::copy_example(t, "coupled");
  std::string cards = read_file(t.file("coupled.kvcards"));
  const size_t at = cards.find("END_PARAMETERS");
  cards.replace(at, 14, "SIMULATION_DURATION 1.0 hrs\n" + extra + "END_PARAMETERS");
  t.write("coupled.kvcards", cards);
  return testing::run_kav2d(t, "coupled.kvcards");
}

// A steered run with the roller: the roller's SUPER ASCII datasets hold, time by time, the values
// of the result datasets of the same names (the grid is not turned, so the vector's frames agree).
TEST(SuperAsciiProgram, RollerDatasetsMatchTheResultDatasets) {
  testing::TempDir t;
  const testing::ProgramOutcome r = run_coupled(
      t, "GLOBAL_SUPER_ASCII ON\nWAVE_TRANSPORT_VELOCITY ON\nROLLER_ENERGY_OUTPUT ON\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  const int n = 28 * 3;
  const std::string p = t.dir() + "coupled";
  const std::string sup = read_file(p + "_sol.sup");
  for (const char* tag : {"rolenergy", "rolstress", "roldiss"})
    EXPECT_NE(sup.find(p + "_" + tag + ".dat"), std::string::npos) << tag << "\n" << sup;
  CapturedDiag cd;
  for (const auto& [tag, name, comps] :
       {std::tuple{"rolenergy", "Roller_Energy", 1}, std::tuple{"rolstress", "Roller_Stress", 2},
        std::tuple{"roldiss", "Roller_Dissipation", 1}}) {
    const AsciiDatasets a = read_dataset_ascii(p + "_" + tag + ".dat", cd.d);
    const std::vector<AsciiDataset>& list = comps == 1 ? a.scal : a.vec;
    ASSERT_EQ(list.size(), 1u) << tag;
    const AsciiDataset& ds = list[0];
    EXPECT_EQ(ds.name, name);
    ASSERT_EQ(ds.nd, n);
    const auto rows =
        stored_rows(t.file("coupled_wave.h5"), std::string("coupled/") + name, n, comps);
    ASSERT_EQ(ds.nt, 3) << tag;  // 0, 0.5 and 1 h
    ASSERT_EQ(rows.size(), static_cast<size_t>(3 * n * comps)) << tag;
    double largest = 0.0;
    for (int k = 1; k <= ds.nt; ++k)
      for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= comps; ++c) {
          const double want = rows[static_cast<size_t>(((k - 1) * n + (i - 1)) * comps + c - 1)];
          largest = std::max(largest, std::abs(want));
          EXPECT_NEAR(ds.value(i, c, k), want, 1e-5 * (1.0 + std::abs(want)))
              << tag << " cell " << i << " step " << k;
        }
    EXPECT_GT(largest, 0.0) << tag;
  }
}

// Under a ramp the steered run starts from calm water: at time 0 the wave height and the
// dissipation are both zero everywhere; half an hour on, with the ramp at 0.5 h / 2.4 h, both
// have grown.
TEST(WaveProgram, TheRampStartsTheDissipationAtZero) {
  testing::TempDir t;
  const testing::ProgramOutcome r = run_coupled(t, "RAMP_DURATION 0.1 days\nWAVE_DISS_OUTPUT ON\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  const int n = 28 * 3;
  for (const char* name : {"Wave_Height", "Wave_Dissipation"}) {
    const auto rows = stored_rows(t.file("coupled_wave.h5"), std::string("coupled/") + name, n, 1);
    ASSERT_EQ(rows.size(), static_cast<size_t>(3 * n)) << name;
    double first = 0.0, second = 0.0;
    for (int i = 0; i < n; ++i) {
      first = std::max(first, std::abs(static_cast<double>(rows[static_cast<size_t>(i)])));
      second = std::max(second, static_cast<double>(rows[static_cast<size_t>(n + i)]));
    }
    EXPECT_EQ(first, 0.0) << name;
    EXPECT_GT(second, 0.0) << name;
  }
}

}  // namespace
}  // namespace kav
