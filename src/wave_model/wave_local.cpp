// The local frame of a spectrum: the corner that serves as origin, the turned spectrum and
// depth, the depth clean-up, the structure cells, node depths, cell flags and reflection lists.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

constexpr double kPi = std::numbers::pi;

// The mean of the positive entries, or 10 when none is positive. For example, {-1, 2, 4} gives 3.
double mean_positive(const std::vector<double>& v) {
  double s = 0.0;
  int n = 0;
  for (double x : v)
    if (x > 0.0) {
      s += x;
      ++n;
    }
  return n > 0 ? s / n : 10.0;
}

// Directions that point out of the marching half plane after a quarter turn are dropped.
void turn_down(WaveModel& w, double c) {
  const int m0 = w.wave_dir_mid, last = w.wave_dir_last;
  auto& e = w.wave_spec;
  // For each frequency, bins m0+1..2m0-1 move down to 1..m0-1, scaled by c. The last bin moves to
  // m0 only when last equals 2·m0; otherwise bin m0 is zeroed.
  for (int k = 1; k <= kWaveMaxFreq; ++k) {
    for (int kp = 1; kp <= m0 - 1; ++kp) {
      e(k, kp) = c * e(k, kp + m0);
      e(k, kp + m0) = 0.0;
    }
    if (2 * m0 == last) {
      e(k, m0) = c * e(k, last);
      e(k, last) = 0.0;
    } else {
      e(k, m0) = 0.0;
    }
  }
}

void turn_up(WaveModel& w, double c) {
  const int m0 = w.wave_dir_mid, last = w.wave_dir_last;
  auto& e = w.wave_spec;
  // The mirror of turn_down: bins first..m0-1 move up by m0, scaled by c, and the last bin takes
  // bin m0 only when last equals 2·m0.
  for (int k = 1; k <= kWaveMaxFreq; ++k) {
    for (int m = w.wave_dir_first; m <= m0 - 1; ++m) {
      e(k, m + m0) = c * e(k, m);
      e(k, m) = 0.0;
    }
    if (2 * m0 == last) {
      e(k, last) = c * e(k, m0);
      e(k, m0) = 0.0;
    } else {
      e(k, m0) = 0.0;
    }
  }
}

// A coefficient of a reflection field; above 1 (or off the field) the constant one.
double field_coef(const Array2<double>& f, int i, int j, double constant) {
  if (i > f.dim1() || j > f.dim2()) return constant;
  return f(i, j) > 1.0 ? constant : f(i, j);
}

// A block cell, in local indices starting at 1.
struct BlockCell {
  int i, j;
};

// The file holds a count, then that many pairs of i and j, each checked against the local grid of
// nil by njl cells.
std::vector<BlockCell> read_blocks(const std::string& path, int nil, int njl, Diag& d) {
  WaveFile f;
  std::vector<BlockCell> cells;
  std::vector<std::string> tok;
  if (!f.open(path) || !f.values(1, tok))
    diag_error(d, {"Cannot read the number of block cells", "  File: " + path});
  const int n = wave_int(d, tok[0], path, f.line_number(), "the number of block cells");
  if (n < 0)
    diag_error(d, {"The number of block cells is negative: " + tok[0],
                   "  File: " + path + ", line " + std::to_string(f.line_number())});
  for (int r = 0; r < n; ++r) {
    if (!f.values(2, tok))
      diag_error(d, {"The block cell file ends before its " + std::to_string(n) + " cells",
                     "  File: " + path + ", line " + std::to_string(f.line_number())});
    const int i = wave_int(d, tok[0], path, f.line_number(), "a block cell's i");
    const int j = wave_int(d, tok[1], path, f.line_number(), "a block cell's j");
    if (i < 1 || i > nil || j < 1 || j > njl)
      diag_error(d, {"Block cell " + tok[0] + " " + tok[1] + " lies outside the local grid of " +
                         std::to_string(nil) + " by " + std::to_string(njl) + " cells",
                     "  File: " + path + ", line " + std::to_string(f.line_number())});
    cells.push_back({i, j});
  }
  return cells;
}

}  // namespace

// Grid cell to local cell for each quarter turn. For example, with imod 1 and njl 5, cell (2, 3)
// becomes (3, 4).
void wave_to_local(int imod, int nil, int njl, int i, int j, int& il, int& jl) {
  switch (imod) {
    case 1:
      il = j;
      jl = njl + 1 - i;
      break;
    case 2:
      il = nil + 1 - i;
      jl = njl + 1 - j;
      break;
    case 3:
      il = nil + 1 - j;
      jl = i;
      break;
    default:
      il = i;
      jl = j;
  }
}

// Picks the origin corner (imod) and turns the spectrum to suit. It then fills the local depth and
// spacings, and swaps wave_ni and wave_nj for an odd imod, so they hold local sizes from then on.
void wave_local_frame(WaveModel& w, Diag& d) {
  const int ni = w.wave_ni, nj = w.wave_nj;
  // Pass 2 always takes imod 2 and leaves the spectrum and direction as they are.
  if (w.wave_view_pass == 2) {
    wave_screen(d, {" ", "*** Set Local Upper-Right Corner as Origin"});
    w.imod = 2;
  } else if (w.wave_view_pass == 0 && w.wave_wind_origin) {
    double wd = w.wave_in_dir;
    if (wd > 180.0) wd -= 360.0;
    if (wd < -180.0) wd += 360.0;
    std::vector<double> side;
    for (int j = 1; j <= nj; ++j) side.push_back(w.wave_depth(1, j));
    // dold is the mean positive depth of the first grid column.
    const double dold = mean_positive(side);
    // The factor is the square root of a row's mean positive depth over dold, capped at 1. For
    // example, 4 over 16 gives 0.5.
    auto factor = [&](int row) {
      std::vector<double> s;
      for (int i = 1; i <= ni; ++i) s.push_back(w.wave_depth(i, row));
      return std::min(1.0, std::sqrt(mean_positive(s) / dold));
    };
    // Sectors of the wrapped direction: within 45° of 0, of 90, of -90, or else the rest. Exactly
    // ±135 falls to the last sector, because its tests use a strict "less than".
    if (std::abs(wd) <= 45.0) {
      wave_screen(d, {"*** Set Local Lower-Left Corner as Origin"});
      w.imod = 0;
    } else if (std::abs(wd - 90.0) < 45.0) {
      wave_screen(d, {"*** Set Local Lower-Right Corner as Origin"});
      w.imod = 1;
      wd -= 90.0;
      turn_down(w, factor(1));
    } else if (std::abs(wd + 90.0) < 45.0) {
      wave_screen(d, {"*** Set Local Upper-Left Corner as Origin"});
      w.imod = 3;
      wd += 90.0;
      turn_up(w, factor(nj));
    } else {
      wave_screen(d, {"*** Set Local Upper-Right Corner as Origin"});
      w.imod = 2;
      if (wd < 0.0) wd += 360.0;
      // For example, -170 becomes 190 and then 10.
      wd -= 180.0;
      // Waves from this sector leave no spectrum, and the height is set to zero.
      w.wave_spec.fill(0.0);
      w.wave_hs = 0.0;
      wave_screen(d, {"Original 4*sqrt(E) =" + list_real(0.0) + " m"});
    }
    w.wave_in_dir = wd;
    wave_screen(d, {" "});
    // After a quarter turn, the height is recomputed from the turned spectrum.
    if (w.imod % 2 == 1) {
      w.wave_hs = wave_band_height(w, w.wave_nf);
      wave_screen(d, {"Original 4*sqrt(E) =" + list_real(w.wave_hs) + " m"});
    }
  }

  const int imod = w.imod;
  if (imod % 2 == 1) std::swap(w.wave_ni, w.wave_nj);
  const int nil = w.wave_ni, njl = w.wave_nj;
  const double we = w.wave_in_eta;
  // All flags reset to 1 before wave_node_flags sets the others.
  w.wave_cell_flag.fill(1);
  for (int jl = 1; jl <= njl; ++jl)
    for (int il = 1; il <= nil; ++il) {
      // The inverse of wave_to_local, using the grid sizes captured before the swap.
      int gi = il, gj = jl;
      switch (imod) {
        case 1:
          gi = ni - jl + 1;
          gj = il;
          break;
        case 2:
          gi = ni - il + 1;
          gj = nj - jl + 1;
          break;
        case 3:
          gi = jl;
          gj = nj - il + 1;
          break;
        default:
          break;
      }
      double h = w.wave_depth(gi, gj) + we;
      // Depth includes the water level, and any cell at or below -0.01 gets the single dry value
      // -2.0002.
      if (h <= -0.01) h = -2.0002;
      w.wave_depth_local(il, jl) = h;
    }
  // The spacings follow the same turn: with imod 1, local x steps are grid dy.
  for (int il = 1; il <= nil; ++il)
    w.wave_dx_local(il) = imod == 0   ? w.wave_dx(il)
                          : imod == 1 ? w.wave_dy(il)
                          : imod == 2 ? w.wave_dx(ni - il + 1)
                                      : w.wave_dy(nj - il + 1);
  for (int jl = 1; jl <= njl; ++jl)
    w.wave_dy_local(jl) = imod == 0   ? w.wave_dy(jl)
                          : imod == 1 ? w.wave_dx(ni - jl + 1)
                          : imod == 2 ? w.wave_dy(nj - jl + 1)
                                      : w.wave_dx(jl);
  if (w.wave_hs < 0.005 && w.wave_in_value >= 0.1)
    w.wave_incident_dir = w.wave_incident_dir_copy = w.wave_in_dir * kPi / 180.0;
}

void wave_depth_cleanup(WaveModel& w) {
  const int ni = w.wave_ni, nj = w.wave_nj;
  auto& h = w.wave_depth_local;
  // The seaward column never stays dry.
  for (int j = 1; j <= nj; ++j) h(1, j) = std::max(h(1, j), 0.01);
  // A single dry cell of the landward column between wet ones takes their mean. For example, 0.4
  // and 0.2 give 0.3, floored at 0.01.
  for (int j = 2; j <= nj - 1; ++j)
    if (h(ni, j) < 0.01 && h(ni, j - 1) >= 0.0 && h(ni, j + 1) >= 0.0)
      h(ni, j) = std::max(0.01, 0.5 * (h(ni, j - 1) + h(ni, j + 1)));
  if (nj >= 2) {
    if (h(ni, nj) > 0.0 && h(ni, nj - 1) <= 0.0) h(ni, nj) = 0.0;
    if (h(ni, 1) > 0.0 && h(ni, 2) <= 0.0) h(ni, 1) = 0.0;
  }
  if (ni >= 2 && nj >= 2)
    for (int i = 2; i <= ni; ++i) {
      // On the two side rows, a wet cell beside an inner neighbour shallower than 0.01 is made 0.
      if (h(i, 1) >= 0.01 && h(i, 2) < 0.01) h(i, 1) = 0.0;
      if (h(i, nj) >= 0.01 && h(i, nj - 1) < 0.01) h(i, nj) = 0.0;
    }
  if (nj >= 3 && ni >= 2) {
    for (int j = 2; j <= nj - 1; ++j)
      for (int i = 2; i <= ni; ++i)
        if (h(i, j) >= 0.0 && h(i, j) < 0.01) h(i, j) = 0.0;
    for (int j = 2; j <= nj - 1; ++j)
      for (int i = 2; i <= ni; ++i)
        if (h(i, j) >= 0.01 && h(i, j - 1) <= 0.0 && h(i, j + 1) <= 0.0) h(i, j) = 0.0;
  }
}

// Sets the node grid sizes, writes mound depths into the local depth, and lowers wave_cell_limit
// to one less than the smallest local i among runup, structure and mound cells.
void wave_struct_local(WaveModel& w) {
  const int nil = w.wave_ni, njl = w.wave_nj, imod = w.imod;
  w.wave_node_ni = nil + 1;
  w.wave_node_nj = njl + 1;
  // lim starts from the value already held, so the limit can only fall.
  int lim = w.wave_cell_limit;
  int il = 0, jl = 0;
  for (const WaveCellList* l : {&w.runup, &w.struc})
    for (int n = 0; n < l->count(); ++n) {
      wave_to_local(imod, nil, njl, l->i[static_cast<size_t>(n)], l->j[static_cast<size_t>(n)], il,
                    jl);
      lim = std::min(lim, il);
    }
  auto is_runup = [&](int a, int b) {
    for (int n = 0; n < w.runup.count(); ++n) {
      int ri = 0, rj = 0;
      wave_to_local(imod, nil, njl, w.runup.i[static_cast<size_t>(n)],
                    w.runup.j[static_cast<size_t>(n)], ri, rj);
      if (ri == a && rj == b) return true;
    }
    return false;
  };
  for (int n = 0; n < w.mound.count(); ++n) {
    const auto un = static_cast<size_t>(n);
    const int i = w.mound.i[un], j = w.mound.j[un];
    wave_to_local(imod, nil, njl, i, j, il, jl);
    // (ni2, nj2) is the grid neighbour one cell along the marching direction, clamped to the grid.
    int ni2 = i, nj2 = j;
    switch (imod) {
      case 0:
        ni2 = std::min(i + 1, nil);
        break;
      case 1:
        nj2 = std::min(j + 1, nil);
        break;
      case 2:
        ni2 = std::max(i - 1, 1);
        break;
      default:
        nj2 = std::max(j - 1, 1);
        break;
    }
    const double depth = w.wave_in_eta + w.wave_eta_in(i, j) - w.mound.value[un];
    w.wave_mound_depth[un] = depth;
    // The water-level slope toward that neighbour; a positive slope sets the mound's flag.
    const double s = (w.wave_eta_in(i, j) - w.wave_eta_in(ni2, nj2)) / w.wave_dx_local(il);
    if (s > 0.0) w.wave_mound_slope_flag[un] = 1;
    // Runup cells keep their depth even below 0.01.
    w.wave_depth_local(il, jl) = is_runup(il, jl) ? depth : std::max(depth, 0.01);
    lim = std::min(lim, il);
  }
  w.wave_cell_limit = lim - 1;
}

// Sets the column variation flags, node depths, column minimum depths, block cells, cell flags and
// the first shallow column, in that order.
void wave_node_flags(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const int ni = w.wave_ni, nj = w.wave_nj;
  const auto& h = w.wave_depth_local;
  auto& v2 = w.wave_col_vary2;
  auto& v3 = w.wave_col_vary3;
  v2.fill(0);
  v3.fill(0);
  // True when, in any row, the sum over the width columns differs by more than 1e-5 from that
  // sum's mean over the rows.
  auto varies = [&](int c, int width) {
    double a = 0.0;
    for (int j = 1; j <= nj; ++j)
      for (int q = 0; q < width; ++q) a += h(c + q, j) / nj;
    for (int j = 1; j <= nj; ++j) {
      double s = 0.0;
      for (int q = 0; q < width; ++q) s += h(c + q, j);
      if (std::abs(s - a) > 1e-5) return true;
    }
    return false;
  };
  // The scan stops at the first column that reaches the cell limit (both flags set) or whose pair
  // of columns varies; a varying triple is flagged without stopping.
  for (int c = 1; c <= ni - 1; ++c) {
    if (c + 1 >= w.wave_cell_limit) {
      v2(c) = v3(c) = 1;
      break;
    }
    if (varies(c, 2)) {
      v2(c) = 1;
      break;
    }
    if (c + 2 <= ni && varies(c, 3)) v3(c) = 1;
  }
  // The loop runs upward and reads what it just set, so each flag spreads to every later column.
  for (int c = 1; c <= ni - 1; ++c) {
    if (v2(c) == 1) v2(c + 1) = 1;
    if (v3(c) == 1) v3(c + 1) = 1;
  }

  auto& dn = w.wave_depth_node;
  // The end nodes copy the edge cells; the inner nodes average two cells, floored at 0.01.
  auto side_column = [&](int p, int c) {
    dn(p, 1) = h(c, 1);
    dn(p, nj + 1) = h(c, nj);
    for (int q = 2; q <= nj; ++q) dn(p, q) = std::max(0.01, 0.5 * (h(c, q - 1) + h(c, q)));
  };
  side_column(1, 1);
  for (int p = 2; p <= ni; ++p) {
    // Edge nodes average two cells without a floor; interior nodes average four cells with one.
    dn(p, 1) = 0.5 * (h(p - 1, 1) + h(p, 1));
    dn(p, nj + 1) = 0.5 * (h(p - 1, nj) + h(p, nj));
    for (int q = 2; q <= nj; ++q)
      dn(p, q) = std::max(0.01, 0.25 * (h(p - 1, q - 1) + h(p, q - 1) + h(p - 1, q) + h(p, q)));
  }
  // Each column's minimum is taken together with the value already held, so these values only
  // fall.
  for (int p = 2; p <= ni; ++p)
    for (int j = 1; j <= nj; ++j)
      w.wave_col_min_depth(p) = std::min(w.wave_col_min_depth(p), h(p, j));
  w.wave_col_min_depth(1) = w.wave_col_min_depth(2);
  bool wet = false;
  for (int q = 2; q <= nj; ++q) wet = wet || dn(1, q) > 0.01;
  // A first column with no inner node above 0.01 gets its second node column rebuilt from cell
  // column 2.
  if (!wet && ni >= 2) side_column(2, 2);
  side_column(ni + 1, ni);

  // Block cells of the seaward column keep their depth: the incident wave enters there.
  w.wave_block_found = 0;
  std::vector<BlockCell> blocks;
  const std::string block = wave_in_work_dir(ctx, "block.dat");
  if (file_exists(block)) {
    w.wave_block_found = 1;
    wave_screen(d, {" *** block.dat FILE FOUND ***", "     Read block cell file", " "});
    blocks = read_blocks(block, ni, nj, d);
    // The zeroed depth is written after the node depths, so the nodes keep their earlier values,
    // while the flags below see these cells as dry.
    for (const auto& b : blocks)
      if (b.i != 1) w.wave_depth_local(b.i, b.j) = 0.0;
  }

  auto& fl = w.wave_cell_flag;
  // Flags: 2 on the side rows and 0 on dry cells. Wet interior cells get 4 with dry below and 5
  // with dry above (5 wins). With dry behind they get 8, or 6 or 7 when also dry below or above.
  for (int i = 1; i <= ni; ++i) fl(i, 1) = fl(i, nj) = 2;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (h(i, j) <= 0.0) fl(i, j) = 0;
  for (int j = 2; j <= nj - 1; ++j)
    for (int i = 2; i <= ni; ++i) {
      if (h(i, j) <= 0.0) continue;
      const bool below = h(i, j - 1) <= 0.0, above = h(i, j + 1) <= 0.0,
                 behind = h(i - 1, j) <= 0.0;
      if (below) fl(i, j) = 4;
      if (above) fl(i, j) = 5;
      if (behind) {
        fl(i, j) = 8;
        if (below) fl(i, j) = 6;
        if (above) fl(i, j) = 7;
      }
    }
  for (int i = 2; i <= ni; ++i) {
    // A side-row cell that is wet after a dry one gets 9.
    if (h(i, 1) > 0.0 && h(i - 1, 1) <= 0.0) fl(i, 1) = 9;
    if (h(i, nj) > 0.0 && h(i - 1, nj) <= 0.0) fl(i, nj) = 9;
  }
  for (const auto& b : blocks) {
    fl(b.i, b.j) = -1;
    // Block cells get -1. A neighbour flagged only for that block as its dry side goes back to 2.
    if (b.j + 1 <= nj && fl(b.i, b.j + 1) == 4) fl(b.i, b.j + 1) = 2;
    if (b.j - 1 >= 1 && fl(b.i, b.j - 1) == 5) fl(b.i, b.j - 1) = 2;
  }

  // When wave_bnd_depth_min exceeds 1, the value becomes the last column i for which every column
  // from 2 to i has no interior cell that is not flagged 1 or -1 and shallower than 5.
  w.wave_first_shallow = 1;
  if (w.wave_bnd_depth_min > 1.0) {
    for (int i = 2; i <= ni; ++i) {
      bool shallow = false;
      for (int j = 2; j <= nj - 1 && !shallow; ++j)
        shallow = fl(i, j) != 1 && fl(i, j) != -1 && h(i, j) < 5.0;
      if (shallow) break;
      w.wave_first_shallow = i;
    }
  }
}

// Forward list: interior cells flagged 4 or 5. Backward list: wet cells whose next cell along the
// march is dry. Each entry gets an angle and a coefficient.
void wave_reflection_lists(WaveModel& w, Diag& d) {
  const int ni = w.wave_ni, nj = w.wave_nj;
  const auto& fl = w.wave_cell_flag;
  // Cells beyond the grid are neither walls nor dry.
  auto flag = [&](int i, int j) { return i < 1 || i > ni || j < 1 || j > nj ? 1 : fl(i, j); };
  auto wall = [&](int i, int j) { return flag(i, j) >= 4; };
  auto dry = [&](int i, int j) { return flag(i, j) == 0; };
  const WaveOptions& o = w.opt;
  // The coefficients are indexed by count-1 in vectors sized to the cap, while i, j and angle are
  // pushed.
  w.refl_fwd_coef.resize(kWaveMaxFwdRefl);
  w.refl_bwd_coef.resize(kWaveMaxBwdRefl);
  w.refl_fwd_i.clear();
  w.refl_fwd_j.clear();
  w.refl_fwd_angle.clear();
  w.refl_bwd_i.clear();
  w.refl_bwd_j.clear();
  w.refl_bwd_angle.clear();
  auto overflow = [&](const char* eq, const char* gt, int count, int cap) {
    wave_screen(d, {std::string(eq) + list_int(count), std::string(gt) + list_int(cap),
                    "Need to increase total reflection cells", "allowed -- Stop run"});
    diag_error(d, {"More reflection cells than the " + std::to_string(cap) + " the list holds"});
  };

  int count = 0;
  for (int j = 2; j <= nj - 1; ++j)
    for (int i = 2; i <= ni - 1; ++i) {
      if (fl(i, j) != 4 && fl(i, j) != 5) continue;
      // Past the cap, the enabled option stops the run through the error; otherwise the list is
      // cut at the cap and the goto leaves both loops.
      if (++count > kWaveMaxFwdRefl) {
        if (o.iark >= 1)
          overflow("Total forward reflection cells  =", "Total forward reflection cells >", count,
                   kWaveMaxFwdRefl);
        count = kWaveMaxFwdRefl;
        goto fwd_done;
      }
      {
        double a = 0.0;
        // Later tests override earlier ones, so a side wall with the opposite diagonal (30°) wins
        // over a lone diagonal (45°).
        if (wall(i - 1, j - 1) && !wall(i + 1, j - 1)) a = 45.0;
        if (wall(i - 1, j + 1) && !wall(i + 1, j + 1)) a = -45.0;
        if (wall(i + 1, j - 1) && !wall(i - 1, j - 1)) a = -45.0;
        if (wall(i + 1, j + 1) && !wall(i - 1, j + 1)) a = 45.0;
        if (wall(i - 1, j) && wall(i + 1, j + 1)) a = 30.0;
        if (wall(i - 1, j) && wall(i + 1, j - 1)) a = -30.0;
        if (wall(i + 1, j) && wall(i - 1, j + 1)) a = -30.0;
        if (wall(i + 1, j) && wall(i - 1, j - 1)) a = 30.0;
        w.refl_fwd_i.push_back(i);
        w.refl_fwd_j.push_back(j);
        w.refl_fwd_angle.push_back(a);
        // The coefficient is the constant ark, or the field value when iark is 2 or more.
        double c = o.ark;
        if (o.iark >= 2) c = field_coef(w.wave_fref, i, j, o.ark);
        w.refl_fwd_coef[static_cast<size_t>(count - 1)] = c;
      }
    }
fwd_done:
  w.refl_fwd_count = count;

  count = 0;
  for (int j = 1; j <= nj; ++j)
    for (int i = 2; i <= ni - 1; ++i) {
      if (fl(i, j) == 0 || fl(i + 1, j) != 0) continue;
      if (++count > kWaveMaxBwdRefl) {
        if (o.iarkr >= 1)
          overflow("Total backward reflection cells =", "Total backward reflection cells >", count,
                   kWaveMaxBwdRefl);
        count = kWaveMaxBwdRefl;
        goto bwd_done;
      }
      {
        // Row indices are clamped, so the side rows test themselves in place of the missing
        // neighbour.
        const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
        double a = 0.0;
        if (dry(i + 1, jp) && !dry(i + 1, jm)) a = 30.0;
        if (dry(i + 1, jm) && !dry(i + 1, jp)) a = -30.0;
        if (dry(i, jp) && !dry(i, jm)) {
          a = 45.0;
          if (dry(i + 1, jm)) a = 30.0;
        }
        if (dry(i, jm) && !dry(i, jp)) {
          a = -45.0;
          if (dry(i + 1, jp)) a = -30.0;
        }
        // The side rows replace the angle with their own patterns.
        if (j == 1) {
          a = 0.0;
          if (dry(i, j + 1)) a = -30.0;
          if (dry(i - 1, j + 1)) a = -45.0;
        }
        if (j == nj) {
          a = 0.0;
          if (dry(i, j - 1)) a = 30.0;
          if (dry(i - 1, j - 1)) a = 45.0;
        }
        w.refl_bwd_i.push_back(i);
        w.refl_bwd_j.push_back(j);
        w.refl_bwd_angle.push_back(a);
        double c = o.arkr;
        if (o.iarkr >= 2) c = field_coef(w.wave_bref, i, j, o.arkr);
        w.refl_bwd_coef[static_cast<size_t>(count - 1)] = c;
      }
    }
bwd_done:
  w.refl_bwd_count = count;
  // Counts are shown only for the options that are on.
  if (o.iark >= 1)
    wave_screen(d, {"Total forward reflection cells  =" + list_int(w.refl_fwd_count), " "});
  if (o.iarkr >= 1)
    wave_screen(d, {"Total backward reflection cells =" + list_int(w.refl_bwd_count), " "});
}

}  // namespace kav
