// The local frame of a spectrum: corners and maps, the turned spectrum, depth clean-up, structure
// cells, node depths and flags, reflection lists, and the friction, current and wind fields.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/fatal_error.h"
#include "wave_case.h"

namespace kav {
namespace {

using testing::bare_grid;
using testing::CapturedDiag;
using testing::has;
using testing::TempDir;

// π as a double, for the direction bin width.
constexpr double kPi = std::numbers::pi;

// A model sized by bare_grid, with no start-up, whose working folder is a fresh temporary
// directory. Friction and current are looked up under the names set below.
struct Local {
  WaveModel w;
  CapturedDiag q;
  WaveRunContext ctx;
  TempDir t;
  Local(int ni, int nj, double h, int nd = 7) {
    bare_grid(w, ni, nj, h, 5, nd);
    ctx.work_dir = t.dir();
    // All slots 1 to 20 name none.dat, which no test writes, so only the friction and current
    // files a test writes can be found.
    for (int k = 1; k <= 20; ++k) w.wave_file_names[static_cast<size_t>(k)] = "none.dat";
    w.wave_file_names[kWaveFric] = "friction.dat";
    w.wave_file_names[kWaveCurr] = "current.in";
  }
  // The corner chosen from a wind-only spectrum's wind direction.
  void frame_from_wind(double dir) {
    w.wave_view_pass = 0;
    w.wave_wind_origin = true;
    w.wave_in_dir = dir;
    // With nd bins over half a circle, each bin is π / (nd + 1) wide.
    w.wave_dtheta = kPi / (w.wave_nd + 1);
    wave_local_frame(w, q.d);
  }
  void fields() { wave_local_fields(w, ctx, q.d); }
};

// Rows of a grid-frame field as the input files hold them: the last row first.
std::string grid_rows(int ni, int nj, const std::function<std::string(int, int)>& cell) {
  std::string s;
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s += cell(i, j) + " ";
    s += "\n";
  }
  return s;
}

TEST(WaveLocalFrame, EveryCornerTakesEachCellToItsLocalPlace) {
  const int ni = 5, nj = 3;
  struct Corner {
    double wind;
    int imod;
  };
  // Winds of 0 and 45 give imod 0, 90 gives 1, the values 135, -135 and 200 give 2, and -90 gives
  // 3. An odd imod swaps the counts, so nil equals nj.
  for (const Corner& c : {Corner{0, 0}, Corner{45, 0}, Corner{90, 1}, Corner{135, 2},
                          Corner{-135, 2}, Corner{200, 2}, Corner{-90, 3}}) {
    Local l(ni, nj, 0.0);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) l.w.wave_depth(i, j) = 100.0 * i + j;
    l.t.write("friction.dat", "5 3\n" + grid_rows(ni, nj, [](int i, int j) {
                                return std::to_string(100 * i + j);
                              }));
    l.t.write("current.in", "5 3\n1\n" + grid_rows(ni, nj, [](int, int) { return "1 0"; }));
    l.w.opt.ibf = 1;
    l.w.wave_fric_found = true;
    l.w.opt.icur = 1;
    l.w.itms = 1;
    l.frame_from_wind(c.wind);
    ASSERT_EQ(l.w.imod, c.imod) << c.wind;
    const int nil = l.w.wave_ni, njl = l.w.wave_nj;
    EXPECT_EQ(nil, c.imod % 2 ? nj : ni);
    l.fields();
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        int il = 0, jl = 0;
        wave_to_local(c.imod, nil, njl, i, j, il, jl);
        EXPECT_DOUBLE_EQ(l.w.wave_depth_local(il, jl), 100.0 * i + j);
        EXPECT_DOUBLE_EQ(l.w.wave_fric(il, jl), 100.0 * i + j);
      }
    // The current (1, 0) of the grid seen from each corner.
    const double u[] = {1, 0, -1, 0}, v[] = {0, -1, 0, 1};
    EXPECT_DOUBLE_EQ(l.w.wave_curr_u_local(2, 2), u[c.imod]);
    EXPECT_DOUBLE_EQ(l.w.wave_curr_v_local(2, 2), v[c.imod]);

    // A bottom mound at each grid cell in turn lands on that cell's local place.
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        l.w.mound = WaveCellList{};
        l.w.mound.i = {i};
        l.w.mound.j = {j};
        // A crest of -777 with no level puts 777 of water over it. wave_cell_limit becomes the
        // column before the mound.
        l.w.mound.value = {-777.0};
        l.w.wave_mound_depth.assign(1, 0.0);
        l.w.wave_mound_slope_flag.assign(1, 0);
        l.w.wave_cell_limit = 10000;
        wave_struct_local(l.w);
        int il = 0, jl = 0;
        wave_to_local(c.imod, nil, njl, i, j, il, jl);
        EXPECT_DOUBLE_EQ(l.w.wave_depth_local(il, jl), 777.0);
        EXPECT_EQ(l.w.wave_cell_limit, il - 1);
      }
  }
  // Land is marked from -0.01 down.
  Local l(3, 3, 1.0);
  // -0.01 is marked as land (-2.0002); -0.009, just above it, is kept as given.
  l.w.wave_depth(2, 2) = -0.01;
  l.w.wave_depth(3, 2) = -0.009;
  l.frame_from_wind(0.0);
  EXPECT_DOUBLE_EQ(l.w.wave_depth_local(2, 2), -2.0002);
  EXPECT_DOUBLE_EQ(l.w.wave_depth_local(3, 2), -0.009);
}

TEST(WaveLocalFrame, QuarterTurnsMoveHalfTheBinsAndScaleByTheDepth) {
  struct Case {
    int nd;
    double wind;
    std::vector<std::pair<int, double>> expect;  // bin, value before the depth factor
  };
  // With 35 bins a turn of +90 moves bins 19..35 to 1..17 and clears 18..35. With 36 bins it moves
  // 19..36 to 1..18. A turn of -90 moves 1..17 to 19..35 and clears the rest.
  const Case cases[] = {
      {35, 90.0, {{1, 19}, {17, 35}, {18, 0}, {19, 0}, {35, 0}}},
      {36, 90.0, {{1, 19}, {17, 35}, {18, 36}, {19, 0}, {36, 0}}},
      {35, -90.0, {{19, 1}, {35, 17}, {18, 0}, {1, 0}, {17, 0}}},
  };
  for (const Case& cs : cases) {
    for (bool shallow : {false, true}) {
      Local l(3, 3, 10.0, cs.nd);
      if (shallow) l.w.wave_depth(2, 1) = l.w.wave_depth(3, 1) = 2.5;
      // Only frequency 2 is filled, with the bin index as its value, so each moved bin shows where
      // it came from.
      for (int m = 1; m <= cs.nd; ++m) l.w.wave_spec(2, m) = m;
      l.w.wave_nf = 5;
      l.w.wave_df(2) = 0.05;
      l.frame_from_wind(cs.wind);
      // Only the lower-right turn meets the shallow row: half the depth, a factor sqrt(0.5).
      const double c = shallow && cs.wind > 0 ? std::sqrt(0.5) : 1.0;
      for (const auto& [m, v] : cs.expect) EXPECT_NEAR(l.w.wave_spec(2, m), c * v, 1e-12);
      double m0 = 0.0;
      for (int m = 1; m <= cs.nd; ++m) m0 += l.w.wave_spec(2, m) * l.w.wave_df(2);
      // Hs = 4 √(dθ m0), with m0 the sum of the turned bins times df.
      EXPECT_NEAR(l.w.wave_hs, 4.0 * std::sqrt(l.w.wave_dtheta * m0), 1e-12);
    }
  }
}

TEST(WaveLocalDepth, CleanUpRules) {
  struct Case {
    int ni, nj;
    std::vector<std::tuple<int, int, double>> set;
    std::vector<std::tuple<int, int, double>> expect;
  };
  // Seaward column: values below 0.01 become 0.01. An alongshore dry cell between wet cells takes
  // their depth, unless one of them is dry too. Inside, 0.004 becomes 0, and so does 0.02 between
  // dry cells above and below, but not beside only one.
  const Case cases[] = {
      {3, 3, {{1, 1, -1.0}, {1, 2, 0.005}, {1, 3, 2.0}}, {{1, 1, 0.01}, {1, 2, 0.01}, {1, 3, 2.0}}},
      {3, 3, {{3, 1, 1.0}, {3, 2, -0.5}, {3, 3, 1.0}}, {{3, 2, 1.0}}},
      {3, 3, {{3, 1, 1.0}, {3, 2, -0.5}, {3, 3, -2.0}}, {{3, 2, -0.5}}},
      {4, 5, {{3, 3, 0.004}}, {{3, 3, 0.0}}},
      {4, 5, {{3, 2, -1.0}, {3, 4, -1.0}, {3, 3, 0.02}}, {{3, 3, 0.0}}},
      {4, 5, {{3, 2, -1.0}, {3, 3, 0.02}}, {{3, 3, 0.02}}},
      // One column: only the seaward rules.
      {1, 3, {{1, 2, 0.005}}, {{1, 2, 0.01}}},
  };
  for (const Case& cs : cases) {
    Local l(cs.ni, cs.nj, 3.0);
    l.w.wave_depth_local.fill(3.0);
    for (const auto& [i, j, h] : cs.set) l.w.wave_depth_local(i, j) = h;
    wave_depth_cleanup(l.w);
    for (const auto& [i, j, h] : cs.expect) EXPECT_DOUBLE_EQ(l.w.wave_depth_local(i, j), h);
  }
}

TEST(WaveLocalDepth, StructureCellsAndCellLimit) {
  Local l(50, 10, 5.0);
  l.w.wave_dx_local.fill(10.0);
  l.w.wave_depth_local.fill(5.0);
  wave_struct_local(l.w);
  // With no structure the limit is 9999; there is one more node column than cells (51).
  EXPECT_EQ(l.w.wave_cell_limit, 9999);
  EXPECT_EQ(l.w.wave_node_ni, 51);
  l.w.runup.i = {5};
  l.w.runup.j = {7};
  for (int imod : {0, 2}) {
    l.w.imod = imod;
    l.w.wave_cell_limit = 10000;
    wave_struct_local(l.w);
    // A run-up cell at column 5 gives 5 - 1 = 4 unturned; mirrored by imod 2 it sits at 50 - 5 + 1
    // = 46, giving 45.
    EXPECT_EQ(l.w.wave_cell_limit, imod == 0 ? 4 : 45);
  }
  // Mound crests: the depth over the crest, raised to 0.01 unless a run-up cell lies there.
  struct Case {
    double crest;
    bool runup;
    double depth;
  };
  for (const Case& cs : {Case{-1.5, false, 2.0}, Case{1.0, false, 0.01}, Case{1.0, true, -0.5}}) {
    l.w.imod = 0;
    l.w.runup.i = cs.runup ? std::vector<int>{8} : std::vector<int>{};
    l.w.runup.j = cs.runup ? std::vector<int>{3} : std::vector<int>{};
    l.w.mound.i = {8};
    l.w.mound.j = {3};
    l.w.mound.value = {cs.crest};
    l.w.wave_mound_depth.assign(1, 0.0);
    l.w.wave_mound_slope_flag.assign(1, 0);
    l.w.wave_eta_in.fill(0.2);
    // A level that differs at the next column proves that only the crest cell's own level is used.
    l.w.wave_eta_in(9, 3) = 0.1;
    l.w.wave_in_eta = 0.3;
    l.w.wave_cell_limit = 10000;
    wave_struct_local(l.w);
    // Depth over the crest = cell level 0.2 + wave_in_eta 0.3 - crest: 0.5 + 1.5 = 2.0 and 0.5 -
    // 1.0 = -0.5.
    EXPECT_NEAR(l.w.wave_mound_depth[0], cs.crest < 0 ? 2.0 : -0.5, 1e-12);
    EXPECT_NEAR(l.w.wave_depth_local(8, 3), cs.depth, 1e-12);
    EXPECT_EQ(l.w.wave_mound_slope_flag[0], 1);
  }
}

TEST(WaveLocalGrid, NodeDepthsFlagsBlocksAndFirstShallowColumn) {
  {
    Local l(3, 3, 2.0);
    auto& h = l.w.wave_depth_local;
    h.fill(2.0);
    h(2, 2) = h(2, 3) = 4.0;  // around node (2, 3): 2, 4 (row 2) and 2, 4 (row 3)
    h(2, 1) = 0.005;
    h(1, 1) = -1.0;
    h(3, 2) = h(3, 3) = h(2, 2);
    wave_node_flags(l.w, l.ctx, l.q.d);
    // An inner node takes the mean of its four cells: (2 + 4 + 2 + 4) / 4 = 3.
    EXPECT_DOUBLE_EQ(l.w.wave_depth_node(2, 3), 3.0);
    // A first-row node averages its two cells: (-1 + 0.005) / 2 = -0.4975.
    EXPECT_DOUBLE_EQ(l.w.wave_depth_node(2, 1), -0.4975);
  }
  {
    Local l(3, 3, -2.0002);
    l.w.wave_depth_local.fill(-2.0002);
    wave_node_flags(l.w, l.ctx, l.q.d);
    // All cells are land, yet the node depth is raised to 0.01.
    EXPECT_DOUBLE_EQ(l.w.wave_depth_node(2, 2), 0.01);
  }
  // Flags: dry cells on both sides give 5; with a dry cell behind as well, 7.
  for (bool behind : {false, true}) {
    Local l(4, 5, 3.0);
    auto& h = l.w.wave_depth_local;
    h.fill(3.0);
    h(3, 2) = h(3, 4) = 0.0;
    if (behind) h(2, 3) = 0.0;
    wave_node_flags(l.w, l.ctx, l.q.d);
    EXPECT_EQ(l.w.wave_cell_flag(3, 3), behind ? 7 : 5);
    EXPECT_EQ(l.w.wave_cell_flag(3, 2), 0);
    EXPECT_EQ(l.w.wave_cell_flag(2, 1), 2);
  }
  // A block in the seaward column keeps its depth; its flag is -1 all the same.
  {
    Local l(4, 6, 3.0);
    l.w.wave_depth_local.fill(3.0);
    // A count line, then the cells (1, 5) and (3, 3). The seaward one keeps its depth; the inner
    // one is dried to 0.
    l.t.write("block.dat", "2\n1 5\n3 3\n");
    wave_node_flags(l.w, l.ctx, l.q.d);
    EXPECT_DOUBLE_EQ(l.w.wave_depth_local(1, 5), 3.0);
    EXPECT_EQ(l.w.wave_cell_flag(1, 5), -1);
    EXPECT_DOUBLE_EQ(l.w.wave_depth_local(3, 3), 0.0);
    EXPECT_EQ(l.w.wave_cell_flag(3, 4), 2);  // was 4, beside the block
    EXPECT_TRUE(has(l.q.screen(), " *** block.dat FILE FOUND ***"));
    l.t.write("block.dat", "1\n5 2\n");
    EXPECT_THROW(wave_node_flags(l.w, l.ctx, l.q.d), FatalError);
    EXPECT_TRUE(has(l.q.screen(), "Block cell 5 2 lies outside the local grid of 4 by 6 cells"));
    EXPECT_TRUE(has(l.q.screen(), "block.dat, line 2"));
  }
  // Alongshore variation: a bump at column 20, row 5.
  {
    Local l(30, 9, 4.0);
    l.w.wave_depth_local.fill(4.0);
    l.w.wave_depth_local(20, 5) = 6.0;
    wave_node_flags(l.w, l.ctx, l.q.d);
    for (int c = 1; c <= 29; ++c) {
      // A bump at column 20 marks vary2 from column 19 and vary3 from column 18 on, through the
      // last column.
      EXPECT_EQ(l.w.wave_col_vary2(c), c >= 19 ? 1 : 0) << c;
      EXPECT_EQ(l.w.wave_col_vary3(c), c >= 18 ? 1 : 0) << c;
    }
  }
  // First shallow column.
  for (double bnd : {0.5, 2.0}) {
    Local l(10, 5, 8.0);
    l.w.wave_depth_local.fill(8.0);
    l.w.wave_depth_local(6, 3) = 4.0;
    l.w.wave_depth_local(6, 2) = 0.0;
    l.w.wave_bnd_depth_min = bnd;
    wave_node_flags(l.w, l.ctx, l.q.d);
    EXPECT_EQ(l.w.wave_cell_flag(6, 3), 4);
    // The result depends only on wave_bnd_depth_min: 5 with 2.0 and 1 with 0.5.
    EXPECT_EQ(l.w.wave_first_shallow, bnd > 1.0 ? 5 : 1);
  }
}

TEST(WaveReflection, WallAnglesCoefficientsAndCapacity) {
  struct Case {
    std::vector<std::tuple<int, int, int>> flags;
    double angle;
  };
  const Case fwd[] = {
      {{{3, 3, 4}}, 0.0},
      {{{3, 3, 4}, {2, 2, 4}}, 45.0},
      {{{3, 3, 4}, {4, 2, 4}}, -45.0},
      {{{3, 3, 4}, {2, 3, 4}, {4, 4, 4}}, 30.0},
  };
  for (const Case& cs : fwd) {
    Local l(6, 6, 3.0);
    l.w.wave_cell_flag.fill(1);
    for (const auto& [i, j, f] : cs.flags) l.w.wave_cell_flag(i, j) = f;
    wave_reflection_lists(l.w, l.q.d);
    ASSERT_GE(l.w.refl_fwd_count, 1);
    const auto& I = l.w.refl_fwd_i;
    // The angle is looked up at the entry for column 3, wherever it lands in the list.
    const auto k = static_cast<size_t>(std::find(I.begin(), I.end(), 3) - I.begin());
    EXPECT_DOUBLE_EQ(l.w.refl_fwd_angle[k], cs.angle);
  }
  // Backward: a first-row cell with land ahead and at (i, 2) and (i - 1, 2).
  {
    Local l(6, 4, 3.0);
    l.w.wave_cell_flag.fill(1);
    l.w.wave_cell_flag(4, 1) = l.w.wave_cell_flag(3, 2) = l.w.wave_cell_flag(2, 2) = 0;
    wave_reflection_lists(l.w, l.q.d);
    ASSERT_GE(l.w.refl_bwd_count, 1);
    EXPECT_EQ(l.w.refl_bwd_i[0], 3);
    EXPECT_EQ(l.w.refl_bwd_j[0], 1);
    EXPECT_DOUBLE_EQ(l.w.refl_bwd_angle[0], -45.0);
  }
  // Coefficients from the field; above 1 the constant one.
  {
    Local l(6, 6, 3.0);
    l.w.opt.iark = 2;
    l.w.opt.ark = 0.5;
    l.w.wave_cell_flag.fill(1);
    // With iark 2 each cell takes its field value, and one above 1 is replaced by the constant ark
    // (1.3 becomes 0.5).
    l.w.wave_cell_flag(3, 3) = l.w.wave_cell_flag(4, 3) = 5;
    l.w.wave_fref(3, 3) = 1.3;
    l.w.wave_fref(4, 3) = 0.6;
    wave_reflection_lists(l.w, l.q.d);
    ASSERT_EQ(l.w.refl_fwd_count, 2);
    EXPECT_DOUBLE_EQ(l.w.refl_fwd_coef[0], 0.5);
    EXPECT_DOUBLE_EQ(l.w.refl_fwd_coef[1], 0.6);
    EXPECT_TRUE(has(l.q.screen(), "Total forward reflection cells  =           2"));
  }
  // 10,000 forward cells fit; the 10,001st stops the run when forward reflection is on.
  for (int extra : {0, 1}) {
    for (int iark : {0, 1}) {
      Local l(103, 102, 3.0);
      l.w.opt.iark = iark;
      l.w.wave_cell_flag.fill(1);
      int n = 0;
      for (int j = 2; j <= 101; ++j)
        for (int i = 2; i <= 102 && n < 10000 + extra; ++i, ++n) l.w.wave_cell_flag(i, j) = 4;
      if (extra == 1 && iark == 1) {
        EXPECT_THROW(wave_reflection_lists(l.w, l.q.d), FatalError);
        EXPECT_TRUE(has(l.q.screen(),
                        "Total forward reflection cells  =       10001\n"
                        "Total forward reflection cells >       10000\n"
                        "Need to increase total reflection cells\n"
                        "allowed -- Stop run\n"));
      } else {
        wave_reflection_lists(l.w, l.q.d);
        // With forward reflection off, the extra cell is dropped and the list stays at 10000.
        EXPECT_EQ(l.w.refl_fwd_count, 10000);
        EXPECT_EQ(l.w.refl_fwd_i.size(), 10000u);
      }
    }
  }
}

TEST(WaveLocalFields, FrictionCoefficients) {
  {
    Local l(3, 3, 8.0);
    l.w.opt.ibf = 3;
    l.w.opt.bf = 0.02;
    l.w.wave_depth_local.fill(8.0);
    l.w.wave_depth_local(2, 2) = 0.1;
    l.fields();
    // Coefficient = bf² / h^0.333333 = 0.0004 / 8^0.333333. At (2,2) the depth of 0.1 is raised to
    // 0.3 first.
    EXPECT_NEAR(l.w.wave_fric(1, 1), 0.0004 / std::pow(8.0, 0.333333), 1e-15);
    EXPECT_NEAR(l.w.wave_fric(2, 2), 0.0004 / std::pow(0.3, 0.333333), 1e-15);
  }
  {
    Local l(3, 3, 8.0);
    l.w.opt.ibf = 1;
    l.w.opt.bf = 0.06;
    l.w.wave_hs = 1.0;
    l.fields();
    // ibf 1 with no friction file found switches to the constant coefficient (ibf 3) and reports
    // it.
    EXPECT_EQ(l.w.opt.ibf, 3);
    EXPECT_TRUE(has(l.q.screen(), "Use friction coef="));
  }
  {
    Local l(3, 3, 8.0);
    l.fields();
    // With no friction option set, every cell gets 0.001.
    EXPECT_DOUBLE_EQ(l.w.wave_fric(2, 3), 0.001);
  }
}

TEST(WaveLocalFields, CurrentAndWindRecordsOverSpectra) {
  Local l(3, 2, 5.0);
  std::string cur = "3 2\n";
  for (int r = 1; r <= 3; ++r)
    cur += std::to_string(r) + "\n" +
           grid_rows(3, 2, [r](int, int) { return std::to_string(r) + " 0"; });
  l.t.write("current.in", cur);
  l.w.opt.icur = 1;
  std::string wind = "3 2\n";
  for (int r = 1; r <= 2; ++r)
    wind += std::to_string(r) + "\n" +
            grid_rows(3, 2, [r](int, int) { return std::to_string(r == 1 ? 10 : 20) + " 0"; });
  l.w.wind_file.open(l.t.write("wind.dat", wind));
  std::string skip;
  // Skips the wind file's "3 2" header; the fields start reading from the first record's index
  // line.
  l.w.wind_file.line(skip);
  l.w.wave_wind_on = 1;
  // Current records 1 to 3 serve spectra 1 to 3, and record 1 serves the spectra after them. Wind
  // records of 10 and 20 alternate, and wave_in_value is half the record's speed here.
  const double cur_used[] = {1, 2, 3, 1, 1};
  const double wind_used[] = {5, 10, 5, 10, 5};
  for (int s = 1; s <= 5; ++s) {
    l.w.itms = s;
    // A direction of 99 is set before each pass, so 0 can only come from the record's (speed, 0)
    // vectors.
    l.w.wave_in_dir = 99.0;
    l.fields();
    EXPECT_DOUBLE_EQ(l.w.wave_curr_u_local(2, 2), cur_used[s - 1]) << s;
    EXPECT_DOUBLE_EQ(l.w.wave_in_value, wind_used[s - 1]) << s;
    // The strongest cell of this record sets the direction, after a stronger record as well.
    EXPECT_NEAR(l.w.wave_in_dir, 0.0, 1e-12) << s;
  }
  // Running out of current records leaves icur at 3.
  EXPECT_EQ(l.w.opt.icur, 3);

  // A current record that cannot be read stops the run with the file and the record named.
  Local b(3, 2, 5.0);
  // The second row holds "x" where a number should be; the stop names record 7, the bad token and
  // the file.
  b.t.write("current.in", "3 2\n7\n1 0 1 0 1 0\n1 0 x 0 1 0\n");
  b.w.opt.icur = 1;
  b.w.itms = 1;
  EXPECT_THROW(b.fields(), FatalError);
  EXPECT_TRUE(has(b.q.screen(), "Cannot read the current record with index 7"));
  EXPECT_TRUE(has(b.q.screen(), "\"x\""));
  EXPECT_TRUE(has(b.q.screen(), "current.in"));
}

}  // namespace
}  // namespace kav
