#pragma once
// A wave model left as the preparation of a pass leaves it, built directly: a local grid of
// columns along the march and rows across it, a depth per cell, one input spectrum of a few
// frequencies in 5-degree bins, and no wind, current, friction or structures unless a test sets
// them.
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "support/captured_diag.h"
#include "wave_model/wave_prop.h"

namespace kav::testing {

struct PropCase {
  WaveModel w;
  CapturedDiag q;

  // nc columns, nr rows of dx by dy metres; depth(i, j) of each cell.
  PropCase(int nc, int nr, double dx, double dy, const std::function<double(int, int)>& depth) {
    w.wave_ni = w.wave_out_nj = nc;
    w.wave_nj = w.wave_out_ni = nr;
    const int n = std::max(nc, nr) + 2;
    for (auto* a : {&w.wave_dx_local, &w.wave_dy_local, &w.wave_col_min_depth, &w.wave_row_weight,
                    &w.wave_row_dir_shift, &w.wave_hinc, &w.wave_row_factor})
      a->resize(n, 0.0);
    w.wave_dx_local.fill(dx);
    w.wave_dy_local.fill(dy);
    w.wave_row_weight.fill(1.0);
    w.wave_col_vary2.resize(n, 0);
    w.wave_col_vary3.resize(n, 0);
    for (auto* a :
         {&w.wave_depth_local, &w.wave_curr_u_local, &w.wave_curr_v_local, &w.wave_fric,
          &w.wave_mud,         &w.wave_wind_u,       &w.wave_wind_v,       &w.wave_depth_node,
          &w.wave_height_pass, &w.wave_period,       &w.wave_dir,          &w.wave_field_block2,
          &w.wave_period2,     &w.wave_dir2,         &w.swell_height,      &w.sea_height,
          &w.swell_period,     &w.sea_period,        &w.swell_dir,         &w.sea_dir,
          &w.wave_rs_x,        &w.wave_rs_y,         &w.wave_dissip})
      a->resize(n, n, 0.0);
    w.wave_cell_flag.resize(n, n, 1);
    w.wave_break_flag.resize(n, n, 0);
    w.wave_cell_size = std::min(dx, dy);
    w.wave_grid_max = 1.0;
    for (int i = 1; i <= nc; ++i)
      for (int j = 1; j <= nr; ++j) w.wave_depth_local(i, j) = depth(i, j);
    codes();
    w.opt.iwvbk = 2;
  }

  // Corner depths, cell codes and smallest depths from the cell depths.
  void codes() {
    const int nc = w.wave_out_nj, nr = w.wave_out_ni;
    auto h = [&](int i, int j) {
      return w.wave_depth_local(std::clamp(i, 1, nc), std::clamp(j, 1, nr));
    };
    for (int i = 1; i <= nc + 1; ++i)
      for (int j = 1; j <= nr + 1; ++j)
        w.wave_depth_node(i, j) = 0.25 * (h(i - 1, j - 1) + h(i, j - 1) + h(i - 1, j) + h(i, j));
    w.wave_col_min_depth.fill(999.0);
    for (int i = 1; i <= nc; ++i)
      for (int j = 1; j <= nr; ++j) {
        w.wave_cell_flag(i, j) = h(i, j) <= 0.0 ? 0 : (j == 1 || j == nr ? 2 : 1);
        w.wave_col_min_depth(i) = std::min(w.wave_col_min_depth(i), h(i, j));
      }
  }

  // Frequencies f(1..nf) of equal width df; `nd` bins of 5 degrees from -90 + 5 degrees; the
  // energy of height `hs` in bin `bin` at frequency `peak`.
  void spectrum(const std::vector<double>& f, double df, int nd, int bin, int peak, double hs) {
    w.wave_nf = static_cast<int>(f.size());
    for (auto* a : {&w.wave_freq, &w.wave_df, &w.wave_spec1d, &w.wave_dir_angle, &w.wave_dir_cos,
                    &w.wave_dir_sin, &w.wave_wind_weight})
      a->resize(kWaveMaxFreq, 0.0);
    w.wave_spec.resize(kWaveMaxFreq, kWaveMaxFreq, 0.0);
    for (int s = 1; s <= w.wave_nf; ++s) {
      w.wave_freq(s) = f[static_cast<size_t>(s - 1)];
      w.wave_df(s) = df;
    }
    w.wave_nd = nd;
    w.wave_dir_first = 1;
    w.wave_dir_last = nd;
    w.wave_dtheta = 5.0 * std::numbers::pi / 180.0;
    for (int d = 1; d <= nd; ++d) {
      w.wave_dir_angle(d) = d * w.wave_dtheta - std::numbers::pi / 2.0;
      w.wave_dir_cos(d) = std::cos(w.wave_dir_angle(d));
      w.wave_dir_sin(d) = std::sin(w.wave_dir_angle(d));
    }
    w.wave_spec(peak, bin) = hs * hs / 16.0;
    w.wave_hs = hs;
    w.wave_tp = 1.0 / f[static_cast<size_t>(peak - 1)];
    w.wave_l0 = 1.56 * std::pow(w.wave_tp / 1.05, 2);
    w.wave_incident_dir = w.wave_dir_angle(bin);
    w.wave_height_factor = 4.0;
    w.wave_hinc.fill(hs);
  }

  void run() {
    wave_node_currents(w);
    wave_prepare(w);
    wave_propagate(w, w.wave_first_shallow, q.d);
  }
  double H(int i, int j) const { return w.wave_height_pass(i, j); }
};

// The linear dispersion relation (sigma - k U)^2 = g k tanh(k h) solved by bisection (an answer
// independent of the model's Newton iteration), with the group speed.
struct Linear {
  double k = 0.0, sigma = 0.0, cg = 0.0;
};
inline Linear linear_wave(double omega, double h, double U = 0.0, double g = 9.806) {
  auto F = [&](double k) {
    const double s = omega - k * U;
    return s * s - g * k * std::tanh(k * h);
  };
  // The first sign change of F from k = 0 up is the root with sigma > 0; none means blocking.
  Linear r;
  double a = 0.0, b = 0.0;
  for (b = 1e-4; b < 100.0; b *= 1.01)
    if (F(b) < 0.0) break;
  if (b >= 100.0) return r;
  a = b / 1.01;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (a + b);
    (F(mid) > 0.0 ? a : b) = mid;
  }
  r.k = 0.5 * (a + b);
  r.sigma = std::sqrt(g * r.k * std::tanh(r.k * h));
  const double kh = r.k * h;
  r.cg = r.sigma / r.k * (0.5 + kh / std::sinh(2.0 * kh));
  return r;
}

}  // namespace kav::testing
