// Wave numbers and speeds of the spectral components, with the current.
#include <algorithm>
#include <cmath>

#include "wave_model/wave_prop.h"

namespace kav {

const WaveDirTable& wave_dir_table(WaveModel& w) {
  WaveDirTable& t = w.prop.dirs;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  const double dth = w.wave_dtheta;
  bool same = t.key.size() == static_cast<size_t>(std::max(0, kl - kf + 1) + 1) && t.key[0] == dth;
  for (int d = kf; same && d <= kl; ++d)
    same = t.key[static_cast<size_t>(d - kf + 1)] == w.wave_dir_angle(d);
  if (same) return t;
  t.key.assign(1, dth);
  for (auto* v : {&t.cos_c, &t.sin_c, &t.cos_lo, &t.sin_lo, &t.cos_hi, &t.sin_hi}) v->clear();
  t.hi_is_next_lo.clear();
  for (int d = kf; d <= kl; ++d) {
    // The angles as the relation's callers form them, so that the values are theirs to the bit.
    const double th = w.wave_dir_angle(d), lo = th - 0.5 * dth, hi = th + 0.5 * dth;
    t.key.push_back(th);
    t.cos_c.push_back(std::cos(th));
    t.sin_c.push_back(std::sin(th));
    t.cos_lo.push_back(std::cos(lo));
    t.sin_lo.push_back(std::sin(lo));
    t.cos_hi.push_back(std::cos(hi));
    t.sin_hi.push_back(std::sin(hi));
    t.hi_is_next_lo.push_back(d < kl && hi == w.wave_dir_angle(d + 1) - 0.5 * dth);
  }
  return t;
}

namespace {

// The wave of bin d at a point, from the point's direction-free part and the table.
WaveKinematics at_bin(const WaveDispersionPoint& pt, const WaveModel& w, const WaveDirTable& t,
                      int d) {
  const auto b = static_cast<size_t>(d - w.wave_dir_first);
  return wave_dispersion_dir(pt, w.wave_dir_angle(d), t.cos_c[b], t.sin_c[b]);
}

}  // namespace

void wave_sigma_row(WaveModel& w, const WaveDirTable& t, int i, int j, int s) {
  WaveProp& p = w.prop;
  const double omega = w.wave_two_pi * w.wave_freq(s);
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  auto key = [&](int ic) {
    return WaveDispersionMemo::Key{std::max(0.01, w.wave_depth_local(ic, j)),
                                   w.wave_curr_u_local(ic, j), w.wave_curr_v_local(ic, j), omega};
  };
  // The column the step starts from first (the previous one, or the last solved one of a step of
  // several columns): its cells are most often those the last column kept.
  if (i > 1) {
    const auto k = key(std::max(1, i - p.step_cols));
    if (p.cell_memo.holds(j, s, k)) {
      for (int d = kf; d <= kl; ++d) p.sigma_prev(j, d) = p.cell_memo.first(j, s, d);
    } else {
      const WaveDispersionPoint pt = wave_dispersion_point(k[0], k[1], k[2], omega);
      for (int d = kf; d <= kl; ++d) p.sigma_prev(j, d) = at_bin(pt, w, t, d).sigma;
    }
  }
  const auto k = key(i);
  const WaveDispersionPoint& pt = p.row_point[static_cast<size_t>(j)] =
      wave_dispersion_point(k[0], k[1], k[2], omega);
  for (int d = kf; d <= kl; ++d) {
    const WaveKinematics r = at_bin(pt, w, t, d);
    // A bin the current blocks keeps no energy here (its steepest waves break): no intrinsic
    // frequency to turn its action into energy.
    p.sigma_cur(j, d) = r.blocked ? -1.0 : r.sigma;
    p.k(j, s, d) = r.k;
    p.cell_memo.first(j, s, d) = r.sigma;
  }
  p.cell_memo.keep(j, s, k);
  if (i == 1)
    for (int d = kf; d <= kl; ++d) p.sigma_prev(j, d) = p.cell_memo.first(j, s, d);
}

void wave_sigma_rows(WaveModel& w, int i, int j1, int j2, int s) {
  const WaveDirTable& t = wave_dir_table(w);
  for (int j = j1; j <= j2; ++j) wave_sigma_row(w, t, i, j, s);
}

void wave_face_prepare(WaveModel& w, int j1, int j2) {
  WaveProp& p = w.prop;
  const int nb = w.wave_dir_last - w.wave_dir_first + 1;
  const auto size = static_cast<size_t>((j2 - j1 + 2) * 2 * nb);
  // Every slot is written by the rows before it is read.
  if (p.node_c.size() < size) {
    p.node_c.resize(size, 0.0);
    p.node_cg.resize(size, 0.0);
  }
}

void wave_face_row(WaveModel& w, const WaveDirTable& t, int i, int j1, int m, int s) {
  WaveProp& p = w.prop;
  const double omega = w.wave_two_pi * w.wave_freq(s);
  const int kf = w.wave_dir_first, kl = w.wave_dir_last, nb = kl - kf + 1;
  auto idx = [&](int mm, int side, int d) {
    return static_cast<size_t>((mm * 2 + side - 1) * nb + (d - kf));
  };
  // A corner's speeds, taken from the memo when the column before solved the same corner (its
  // right side is this column's left) and kept there for the column after.
  auto corner = [&](int ic, int jc, int side) {
    const WaveDispersionMemo::Key k{std::max(0.01, w.wave_depth_node(ic, jc)), p.node_u(ic, jc),
                                    p.node_v(ic, jc), omega};
    if (p.node_memo.holds(jc, s, k)) {
      for (int d = kf; d <= kl; ++d) {
        p.node_c[idx(m, side, d)] = p.node_memo.first(jc, s, d);
        p.node_cg[idx(m, side, d)] = p.node_memo.second(jc, s, d);
      }
      return;
    }
    const WaveDispersionPoint pt = wave_dispersion_point(k[0], k[1], k[2], omega);
    for (int d = kf; d <= kl; ++d) {
      const WaveKinematics r = at_bin(pt, w, t, d);
      p.node_c[idx(m, side, d)] = p.node_memo.first(jc, s, d) = r.c;
      p.node_cg[idx(m, side, d)] = p.node_memo.second(jc, s, d) = r.cg;
    }
    p.node_memo.keep(jc, s, k);
  };
  // Corner row m lies above row j1 + m - 1 (corner row 0 below the stretch). The upstream side
  // is the face the step starts from: one column back for a step of several.
  corner(i - p.step_cols + 1, j1 + m, 1);
  corner(i + 1, j1 + m, 2);
  if (m == 0) return;
  const int j = j1 + m - 1;
  const auto& dn = w.wave_depth_node;
  const int nc = wave_march_cols(w);
  double tp = i >= 2 ? w.wave_period(i - 1, j) : w.wave_tp;
  if (i == 1 && w.wave_grid_max < 0.01) tp = 1.0;
  const double omr = w.wave_two_pi / tp;
  const double bl = std::max(0.01, dn(i, j)), br = std::max(0.01, dn(i + 1, j)),
               tl = std::max(0.01, dn(i, j + 1)), tr = std::max(0.01, dn(i + 1, j + 1));
  double hr = 0.25 * (bl + br + tl + tr);
  const double hc = w.wave_depth_local(i, j);
  const int code = w.wave_cell_flag(i, j);
  if (w.opt.iark > 0 && code >= 4) hr = hc;
  const double hdown = i + 1 <= nc ? w.wave_depth_local(i + 1, j) : hc;
  if (w.opt.iarkr > 0 && w.wave_march_flag == 0 && hc > 0.01 && hdown <= 0.0) hr = hc;
  hr = std::max(0.01, hr);
  const double th = p.col_dir(j);
  const WaveKinematics r =
      wave_dispersion_current(th, hr, w.wave_curr_u_local(i, j), w.wave_curr_v_local(i, j), omr);
  p.row_sigma(m) = r.sigma;
  p.row_c(m) = r.c;
  p.row_len(m) = w.wave_two_pi / r.k;
  p.row_depth(m) = hr;
  if (code > 5) {
    p.row_slope(m) = 0.0;
  } else {
    const double dxs = w.wave_dx_local(i) + w.wave_dx_local(std::min(i + 1, nc));
    const double dys = w.wave_dy_local(j) + w.wave_dy_local(std::min(j + 1, wave_march_rows(w)));
    p.row_slope(m) =
        ((bl + tl) - (br + tr)) / dxs * std::cos(th) + ((bl + br) - (tl + tr)) / dys * std::sin(th);
  }
}

void wave_face_celerity(WaveModel& w, int i, int j1, int j2, int s) {
  const WaveDirTable& t = wave_dir_table(w);
  wave_face_prepare(w, j1, j2);
  for (int m = 0; m <= j2 - j1 + 1; ++m) wave_face_row(w, t, i, j1, m, s);
}

}  // namespace kav
