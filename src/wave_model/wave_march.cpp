// The march across the local grid: the seaward start, the column loop with its limiters and
// steps, the per-cell results of every column and the backward reflection pass.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "wave_model/wave_prop.h"
#include "waves/wave_formulas.h"

namespace kav {

namespace {

void radstress(WaveModel& w, int i, const Array2<double>& depth);

// The propagation's own arrays, sized for the local grid.
void allocate(WaveModel& w) {
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), nf = std::max(1, w.wave_nf);
  const int nb = kWaveMaxFreq;
  const int n = w.wave_depth_local.dim1();
  p.energy.resize(nr + 1, nf, nb);
  p.energy_prev.resize(nr + 1, nf, nb);
  p.k.resize(nr + 1, nf, nb);
  for (auto* a : {&p.etot, &p.etot_prev, &p.row_fp, &p.row_pdir, &p.col_dir, &p.col_height,
                  &p.row_depth, &p.row_slope, &p.row_len, &p.row_c, &p.row_sigma})
    a->resize(nr + 2, 0.0);
  for (auto* a : {&p.col_spec, &p.sigma_cur, &p.sigma_prev}) a->resize(nr + 2, nb + 1, 0.0);
  p.cell_memo.resize(nr + 1, nf, nb);
  p.node_memo.resize(nr + 2, nf, nb);
  p.row_point.assign(static_cast<size_t>(nr + 2), WaveDispersionPoint{});
  for (auto* a : {&p.node_u, &p.node_v, &p.sxx, &p.syy, &p.sxy, &p.flux_x, &p.flux_y, &p.setup,
                  &p.dsxx_dx, &p.dsxy_dx, &p.dsxy_dy, &p.dsyy_dy})
    if (a->dim1() != n) a->resize(n, n, 0.0);
  if (p.celerity.dim1() != n) p.celerity.resize(n, n, 0.0);
  const int npts = static_cast<int>(w.stations.size() + w.nests.size());
  p.station_spec.resize(std::max(1, npts), nf, nb);
  p.refl_spec.resize(std::max(1, w.refl_bwd_count), nf, nb);
}

}  // namespace

// Corner currents from the cell currents, as the corner depths are formed. They are formed for
// every spectrum in every run mode: under steering the flow model's currents reach the cells,
// and corners left unformed would hand the column solve no current (or a stale one) where the
// cells have one; without currents the cells' zeros give zero corners. They are formed before
// the driver turns the currents of steep slopes, which then sets the turned cells' corners
// itself.
void wave_node_currents(WaveModel& w) {
  WaveProp& p = w.prop;
  const int n = w.wave_depth_local.dim1();
  for (auto* a : {&p.node_u, &p.node_v})
    if (a->dim1() != n) a->resize(n, n, 0.0);
  const int nc = wave_march_cols(w), nr = wave_march_rows(w);
  auto cell = [&](const Array2<double>& a, int i, int j) {
    return a(std::clamp(i, 1, nc), std::clamp(j, 1, nr));
  };
  for (int i = 1; i <= nc + 1; ++i)
    for (int j = 1; j <= nr + 1; ++j)
      for (int q = 0; q < 2; ++q) {
        const auto& c = q == 0 ? w.wave_curr_u_local : w.wave_curr_v_local;
        auto& out = q == 0 ? p.node_u : p.node_v;
        out(i, j) =
            0.25 * (cell(c, i - 1, j - 1) + cell(c, i, j - 1) + cell(c, i - 1, j) + cell(c, i, j));
      }
}

namespace {

double tmin(const WaveModel& w) {
  return 1.0 / w.wave_freq(w.wave_nf);
}

// Results of column c (pass A, pass B, the summary and the carried heights).
void column_results(WaveModel& w, int c, Diag& d) {
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), nc = wave_march_cols(w), nf = w.wave_nf;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  const double dth = w.wave_dtheta, u = w.wave_in_value;
  auto dep = [&](int i, int j) { return w.wave_depth_local(i, j); };
  p.col_hmax = 0.0;
  p.col_hsum = 0.0;
  p.col_hcount = 0;
  // Pass A: height, the depth-limited cap and dry land within reach.
  for (int j = 1; j <= nr; ++j) {
    if (dep(c, j) < 0.01) continue;
    double H = 4.0 * std::sqrt(std::max(p.etot(j), 1e-15));
    bool broke = false;
    if (c >= 2) {
      // The bin of the previous column's mean direction: the cell's own is not known yet.
      const int b =
          std::clamp(static_cast<int>((w.wave_half_pi + p.col_dir(j) - dth) / dth + 1.5), kf, kl);
      const double k = std::abs(p.k(j, p.peak_index, b));
      if (k >= 1e-6) {
        const double hmax = wave_height_max(dep(c, j), k);
        const double hrms = H / 1.414214;
        if (hrms >= 1.01 * hmax) {
          const double f = (hmax / hrms) * (hmax / hrms);
          for (int s = 1; s <= nf; ++s)
            for (int dd = kf; dd <= kl; ++dd) p.energy(j, s, dd) *= f;
          p.etot(j) *= f;
          H = 1.4142135 * hmax;
          w.wave_break_flag(c, j) = 1;
          broke = true;
        }
      }
    }
    if (!broke && w.wave_break_flag(c, j) != 1) {
      const int jlo = std::max(1, j - 3), jhi = std::min(nr, j + 3);
      for (int ii = c; ii <= std::min(c + 3, nc) && w.wave_break_flag(c, j) != 1; ++ii)
        for (int jj = jlo; jj <= jhi; ++jj) {
          if (dep(ii, jj) >= 0.01 || w.wave_cell_flag(ii, jj) == -1) continue;
          const int a = jj - j, b = ii - c;
          const double dist =
              std::floor(std::pow(a * w.wave_dy_local(j), 2) + std::pow(b * w.wave_dx_local(c), 2));
          if (a * a + b * b <= 2 || dist <= 10.0 * H * H) {
            w.wave_break_flag(c, j) = 1;
            break;
          }
        }
    }
    w.wave_height_pass(c, j) = H;
    // Only a first view pass keeps its field for the second: in a single pass the second
    // component is the backward reflection alone.
    if (w.wave_view_pass == 1) w.wave_field_block2(c, j) = H;
    p.col_height(j) = H;
    p.col_hmax = std::max(p.col_hmax, H);
    if (H > 0.005) {
      p.col_hsum += H;
      ++p.col_hcount;
    }
  }
  // Pass B: period, peak and mean direction, sea and swell.
  std::vector<double> ef(static_cast<size_t>(nf + 1));
  for (int j = 1; j <= nr; ++j) {
    for (int s = 1; s <= nf; ++s) {
      double e = 0.0;
      for (int dd = kf; dd <= kl; ++dd) e += p.energy(j, s, dd);
      ef[static_cast<size_t>(s)] = e;
    }
    int ip = nf;
    double fp = w.wave_freq(nf);
    for (int s = nf; s >= 1; --s)
      if (w.wave_freq(s) >= 0.04 && ef[static_cast<size_t>(s)] > ef[static_cast<size_t>(ip)]) {
        ip = s;
        fp = w.wave_freq(s);
      }
    p.row_fp(j) = fp;
    double T = 1.0 / fp;
    if (w.wave_brk_flag == 0 && w.wave_hs < 0.3 && u > 0.1) {
      const double H = w.wave_height_pass(c, j);
      T = std::min(1.0 / fp, std::max(1.0, (std::sqrt(H / 0.04) + tmin(w)) / 2.0));
      p.row_fp(j) = 1.0 / T;
    }
    w.wave_period(c, j) = T;
    p.row_pdir(j) = w.wave_in_dir;
    double best = 0.0, ss = 0.0, cc = 0.0;
    for (int dd = kf; dd <= kl; ++dd) {
      double e = 0.0;
      for (int s = 1; s <= nf; ++s) e += p.energy(j, s, dd);
      if (e > best) {
        best = e;
        p.row_pdir(j) = w.wave_dir_angle(dd);
      }
      ss += e * w.wave_dir_sin(dd);
      cc += e * w.wave_dir_cos(dd);
    }
    const double t = std::atan2(ss, cc);
    p.col_dir(j) = t;
    if (w.wave_view_pass == 1) {
      w.wave_dir2(c, j) = t;
      w.wave_period2(c, j) = T;
    }
    w.wave_dir(c, j) = t / w.wave_deg2rad;
    if (w.opt.iwet < 0) {
      int sp = 0;
      if (fp <= 0.09) {
        sp = ip;
        if (ip + 1 < nf && w.wave_freq(ip + 1) <= 0.11) sp = ip + 1;
      } else {
        for (int s = 1; s <= nf; ++s)
          if (w.wave_freq(s) > 0.09) {
            sp = s == 1 ? 0 : s;
            break;
          }
      }
      auto part = [&](int s1, int s2, double tdef, double& h, double& tm, double& dir) {
        double m0 = 0.0, m1 = 0.0, ps = 0.0, pc = 0.0;
        for (int s = s1; s <= s2; ++s) {
          m0 += ef[static_cast<size_t>(s)];
          m1 += ef[static_cast<size_t>(s)] * w.wave_freq(s);
          for (int dd = kf; dd <= kl; ++dd) {
            ps += p.energy(j, s, dd) * w.wave_dir_sin(dd);
            pc += p.energy(j, s, dd) * w.wave_dir_cos(dd);
          }
        }
        h = 4.0 * std::sqrt(m0);
        tm = m0 > 1e-4 ? m0 / m1 : tdef;
        dir = std::atan2(ps, pc) / w.wave_deg2rad;
      };
      double h1, t1, d1, h2, t2, d2;
      part(1, sp, 10.0, h1, t1, d1);
      part(sp + 1, nf, 1.0, h2, t2, d2);
      auto store = [&](Array2<double>& H, Array2<double>& Tm, Array2<double>& D, double h,
                       double tm, double dir) {
        if (w.wave_view_pass == 2) {
          const double ho = H(c, j);
          const double dr = D(c, j) * w.wave_deg2rad + w.wave_pi, dn = dir * w.wave_deg2rad;
          const double wo = ho * ho, wn = h * h;
          Tm(c, j) = (Tm(c, j) * wo + tm * wn) / (wo + 0.01 + wn);
          D(c, j) = std::atan2(wo * std::sin(dr) + wn * std::sin(dn),
                               wo * std::cos(dr) + wn * std::cos(dn)) /
                    w.wave_deg2rad;
          H(c, j) = std::sqrt(wo + wn);
        } else {
          H(c, j) = h;
          Tm(c, j) = tm;
          D(c, j) = dir;
        }
      };
      store(w.swell_height, w.swell_period, w.swell_dir, h1, t1, d1);
      store(w.sea_height, w.sea_period, w.sea_dir, h2, t2, d2);
    }
  }
  // The carried per-row height.
  if (u >= 0.1 && nr >= 2) {
    auto& R = w.wave_hinc;
    std::vector<double> t(static_cast<size_t>(nr + 2));
    for (int j = 1; j <= nr; ++j) {
      const double dj = dep(c, j), wj = (std::max(dj, 0.01) + 2.5) / 5.0;
      double v = R(j);
      if (dj <= 2.5) {
        if (j == 1) {
          v = R(2) * wj;
        } else if (j == nr) {
          v = R(nr - 1) * wj;
        } else {
          const double a = dep(c, j - 1), b = dep(c, j + 1);
          if (a < 0.5 && b < 0.5)
            v = 0.0;
          else if (a < 2.5 && b < 2.5)
            v = (R(j - 1) + R(j) + R(j + 1)) / 3.0 * wj;
          else if (a < 2.5)
            v = (R(j - 1) + R(j)) / 2.0 * wj;
          else if (b < 2.5)
            v = (R(j) + R(j + 1)) / 2.0 * wj;
        }
      }
      t[static_cast<size_t>(j)] = v;
    }
    for (int j = 2; j <= nr - 1; ++j)
      R(j) = (t[static_cast<size_t>(j - 1)] + t[static_cast<size_t>(j)] +
              t[static_cast<size_t>(j + 1)]) /
             3.0;
    R(1) = (t[1] + t[2]) / 2.0;
    R(nr) = (t[static_cast<size_t>(nr - 1)] + t[static_cast<size_t>(nr)]) / 2.0;
  }
  // The summary line; a column without waves reports 0.
  const double avg = p.col_hcount > 0 ? p.col_hsum / p.col_hcount : 0.0;
  const std::string line =
      (w.wave_view_pass == 2 ? "Seaward wave height = " : "Average wave height = ") +
      fort_f(avg, 10, 2);
  diag_screen(d, line);
  if (c % 10 == 0) diag_file_only(d, line);
}

// Spectra of the output points that lie in column c.
void output_points(WaveModel& w, int c) {
  WaveProp& p = w.prop;
  const int nc = wave_march_cols(w), nr = wave_march_rows(w);
  int k = 0;
  for (const auto* list : {&w.stations, &w.nests})
    for (const WaveGridPoint& pt : *list) {
      ++k;
      int col = pt.i, row = pt.j;
      switch (w.imod) {
        case 1:
          col = pt.j;
          row = nr - pt.i + 1;
          break;
        case 2:
          col = nc - pt.i + 1;
          row = nr - pt.j + 1;
          break;
        case 3:
          col = nc - pt.j + 1;
          row = pt.i;
          break;
        default:
          break;
      }
      if (col != c || row < 1 || row > nr) continue;
      for (int s = 1; s <= w.wave_nf; ++s)
        for (int dd = w.wave_dir_first; dd <= w.wave_dir_last; ++dd)
          p.station_spec(k, s, dd) = p.energy(row, s, dd) / w.wave_df(s) / w.wave_dtheta;
    }
}

// Structure cells of type 2 in column c: transmission through the structure.
void structure_cells(WaveModel& w, int c) {
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), kf = w.wave_dir_first, kl = w.wave_dir_last;
  const double dth = w.wave_dtheta;
  for (int n = 0; n < w.struc.count(); ++n) {
    const auto un = static_cast<size_t>(n);
    int ci = 0, j = 0;
    wave_to_local(w.imod, wave_march_cols(w), nr, w.struc.i[un], w.struc.j[un], ci, j);
    if (ci != c || j < 1 || j > nr) continue;
    const int kind = w.struc.type[un];
    // The entry's two values in their order: the record's value (a floating breakwater's draft)
    // and the depth the cell had before the record (kinds 6 and above).
    const double sv = w.struc.value[un], cv = w.struc.depth0[un];
    const double wdt = w.wave_dx_local(c);
    double F = 1.0;
    if (kind < 6) {
      w.wave_brk_flag = 1;
      const double f0 = c >= 2 ? 1.0 / w.wave_period(c - 1, j) : 1.0 / w.wave_tp;
      int q = 1;
      for (int s = 2; s <= w.wave_nf; ++s)
        if (std::abs(w.wave_freq(s) - f0) < std::abs(w.wave_freq(q) - f0)) q = s;
      const int b =
          std::clamp(static_cast<int>((w.wave_half_pi + p.col_dir(j) - dth) / dth + 1.5), kf, kl);
      const double k = std::abs(p.k(j, q, b)), dd = w.wave_depth_local(c, j);
      F = 1.0 + std::pow(k * wdt * std::sinh(std::min(10.0, k * dd)) /
                             std::cosh(std::min(10.0, k * std::abs(dd - sv))),
                         2);
    } else {
      // The height in front of the structure: the previous column's (the incident one at the
      // seaward column), not the cleared value of the column being formed.
      const double hp = c >= 2 ? w.wave_height_pass(c - 1, j) : w.wave_hs;
      const double kt = std::clamp(
          0.64 * std::pow(hp / wdt, 0.31) + 0.4 * std::max(cv, 0.0) / (0.01 + hp), 0.01, 0.99);
      F = 1.0 / (kt * kt);
      const double r = 4.0 * std::sqrt(std::max(p.etot(j), 0.0)) / (0.01 + hp);
      if (kind == 6 && r > 0.9) F = 1.25 * r * r;
      if (kind == 7 && r > 1.01) F = 1.5 * r * r;
    }
    if (!(F > 0.0) || !std::isfinite(F)) continue;
    p.etot(j) /= F;
    for (int s = 1; s <= w.wave_nf; ++s)
      for (int dd = kf; dd <= kl; ++dd) p.energy(j, s, dd) /= F;
  }
}

}  // namespace

void wave_march_limiters(WaveModel& w, int c, int step) {
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), nf = w.wave_nf, kf = w.wave_dir_first, kl = w.wave_dir_last;
  const double U = w.wave_in_value;
  auto& E = p.etot;
  auto scale_row = [&](int j, double f) {
    for (int s = 1; s <= nf; ++s)
      for (int dd = kf; dd <= kl; ++dd) p.energy(j, s, dd) *= f;
  };
  auto copy_row = [&](int to, int from, double f) {
    for (int s = 1; s <= nf; ++s)
      for (int dd = kf; dd <= kl; ++dd) p.energy(to, s, dd) = f * p.energy(from, s, dd);
    E(to) = f * E(from);
  };
  if (w.wave_view_pass >= 2 && c >= 2 && U >= 3.0) {
    const double F = 1.02 + 0.001 * U * std::abs(std::sin(w.wave_in_dir));
    for (int r = 1; r <= nr - 1; ++r)
      if (std::sin(p.row_pdir(r + 1)) > 0.0 && E(r + 1) >= 0.001 &&
          w.wave_depth_local(c, r) >= 1.0 && E(r) >= 0.01 && E(r + 1) / E(r) > F)
        copy_row(r + 1, r, F);
    for (int r = nr; r >= 2; --r)
      if (std::sin(p.row_pdir(r - 1)) < 0.0 && E(r - 1) >= 0.001 &&
          w.wave_depth_local(c, r) >= 1.0 && E(r) >= 0.01 && E(r - 1) / E(r) > F)
        copy_row(r - 1, r, F);
  }
  if (step != 1) return;
  for (int j = 1; j <= nr; ++j) {
    if (w.wave_depth_local(c, j) < 0.01) continue;
    const double H = 4.0 * std::sqrt(std::max(E(j), 0.0));
    double hp = c >= 2 ? w.wave_height_pass(c - 1, j) : 0.0;
    if (U < 0.1 && c > 1) {
      if (H >= 0.5 && hp >= 0.5 && H / hp >= 1.15) {
        const double r = H / hp;
        E(j) = 1.32 * (hp / 4.0) * (hp / 4.0);
        scale_row(j, 1.32 / (r * r));
      }
    } else if (U >= 0.1 && c == 1 && w.opt.ibnd == 0) {
      const double hin = w.wave_hinc(j);
      if (hin <= 0.0) continue;
      const double r = 4.0 * std::sqrt(std::max(E(j), 1e-15)) / hin;
      if (r >= 1.2) {
        E(j) = (hin / 4.0) * (hin / 4.0);
        scale_row(j, 1.0 / (r * r));
      }
    } else if (U >= 0.1 && c > 1) {
      if (E(j) < 1e-5 || H <= 0.0 || hp / H > 0.85) continue;
      if (w.wave_depth_local(c - 1, j) < 0.01) {
        hp = 0.5;
      } else if (hp < 0.012) {
        if (w.wave_depth_local(c, j) < 0.1) continue;
        hp = 0.012;
      }
      const double r = H / hp;
      if (r >= 1.5) {
        E(j) = 2.0 * (hp / 4.0) * (hp / 4.0);
        scale_row(j, 2.0 / (r * r));
      }
    }
  }
}

namespace {

// The backward reflection pass: the grid mirrored along the march, the reflected incident
// spectra injected at the reflection cells, and the march run again.
void backward_pass(WaveModel& w, int cap_column, const Array2<int>& codes0, Diag& d) {
  WaveProp& p = w.prop;
  const int nc = wave_march_cols(w), nr = wave_march_rows(w), nf = w.wave_nf;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  p.brk_switch = 1;
  w.wave_march_flag = 1;
  p.step_cols = 1;  // the pass solves every column
  diag_screen(d, " ");
  diag_screen(d, "*** Backward Reflection Calculation ***");
  diag_screen(d, " ");
  // Everything the pass mirrors is restored at its end.
  const Array2<double> depth = w.wave_depth_local, node = w.wave_depth_node,
                       cu = w.wave_curr_u_local, cv = w.wave_curr_v_local, nu = p.node_u,
                       nv = p.node_v;
  const Array2<int> codes = w.wave_cell_flag;
  const Array1<double> dx = w.wave_dx_local;
  const std::vector<int> sti = w.refl_fwd_i;
  const std::vector<double> sta = w.refl_fwd_angle;
  const Array2<double> hfwd = w.wave_height_pass;

  auto mirror = [&](Array2<double>& a, const Array2<double>& src, int ncols, double sign) {
    for (int i = 1; i <= ncols; ++i)
      for (int j = 1; j <= a.dim2(); ++j) a(i, j) = sign * src(ncols + 1 - i, j);
  };
  for (int i = 1; i <= nc; ++i) w.wave_dx_local(i) = dx(nc + 1 - i);
  mirror(w.wave_depth_local, depth, nc, 1.0);
  mirror(w.wave_curr_u_local, cu, nc, -1.0);
  mirror(w.wave_curr_v_local, cv, nc, 1.0);
  // Corners: corner column i of the mirrored grid is corner column nc + 2 - i of the forward one.
  for (int i = 1; i <= nc + 1; ++i)
    for (int j = 1; j <= w.wave_depth_node.dim2(); ++j) {
      w.wave_depth_node(i, j) = node(nc + 2 - i, j);
      p.node_u(i, j) = -nu(nc + 2 - i, j);
      p.node_v(i, j) = nv(nc + 2 - i, j);
    }
  auto is_refl = [&](int i, int j) {
    for (int n = 0; n < w.refl_bwd_count; ++n)
      if (w.refl_bwd_i[static_cast<size_t>(n)] == i && w.refl_bwd_j[static_cast<size_t>(n)] == j)
        return true;
    return false;
  };
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j <= nr; ++j) {
      int v = codes0(i, j);
      const int next = i + 1 <= nc ? codes0(i + 1, j) : 0;
      const bool keep = is_refl(i, j) || (next >= 1 && next <= 5);
      switch (v) {
        case 1:
          if (!keep) v = 8;
          break;
        case 3:
          if (!keep) v = 9;
          break;
        case 4:
          if (!keep) v = 6;
          break;
        case 5:
          if (!keep) v = 7;
          break;
        case 2:
        case 9:
          v = 3;
          break;
        case 6:
          v = 4;
          break;
        case 7:
          v = 5;
          break;
        case 8:
          v = 1;
          break;
        default:
          break;
      }
      w.wave_cell_flag(nc + 1 - i, j) = v;
    }
  for (int i = 1; i <= nc; ++i) {
    if (w.wave_cell_flag(i, 1) == 3) w.wave_cell_flag(i, 1) = 2;
    if (w.wave_cell_flag(i, nr) == 3) w.wave_cell_flag(i, nr) = 2;
  }
  for (int j = 1; j <= w.wave_depth_node.dim2(); ++j)
    w.wave_depth_node(nc + 1, j) = w.wave_depth_node(nc, j);
  if (w.opt.iark > 0)
    for (size_t n = 0; n < w.refl_fwd_i.size(); ++n) {
      w.refl_fwd_i[n] = nc + 1 - w.refl_fwd_i[n];
      w.refl_fwd_angle[n] = -w.refl_fwd_angle[n];
    }
  p.energy.fill(0.0);

  for (int col = 1; col <= nc; ++col) {
    const int cf = nc + 1 - col;
    if ((col - 1) % 25 == 0) diag_screen(d, "Calc. Backward Reflection at " + list_int(col));
    for (int n = 0; n < w.refl_bwd_count; ++n) {
      const auto un = static_cast<size_t>(n);
      if (w.refl_bwd_i[un] != cf) continue;
      const int j = w.refl_bwd_j[un];
      const double R = w.refl_bwd_coef[un];
      // The wall turns the spectrum by twice its angle, rounded to the nearest bin.
      const int b = static_cast<int>(
          std::lround(2.0 * w.refl_bwd_angle[un] * w.wave_deg2rad / w.wave_dtheta));
      for (int s = 1; s <= nf; ++s)
        for (int dd = kf; dd <= kl; ++dd)
          if (dd - b >= kf && dd - b <= kl)
            p.energy(j, s, dd - b) = R * R * p.refl_spec(n + 1, s, dd);
    }
    wave_column_solve(w, col, cap_column, d);
    for (int j = 1; j <= nr; ++j) {
      // The reflected wave and the forward one at the same cell together fit the depth.
      const double dep = w.wave_depth_local(col, j), hf = hfwd(cf, j);
      const double emax = std::max(0.0, (dep * dep - hf * hf) / 16.0);
      if (p.etot(j) > emax) {
        if (p.etot(j) > 1e-15) {
          const double f = emax / p.etot(j);
          for (int s = 1; s <= nf; ++s)
            for (int dd = kf; dd <= kl; ++dd) p.energy(j, s, dd) *= f;
        }
        p.etot(j) = emax;
      }
      if (p.etot(j) < 1e-15) continue;
      w.wave_field_block2(cf, j) = 4.0 * std::sqrt(p.etot(j));
      w.wave_period2(cf, j) = 1.0 / p.row_fp(j);
      double ss = 0.0, cc = 0.0;
      for (int dd = kf; dd <= kl; ++dd) {
        double e = 0.0;
        for (int s = 1; s <= nf; ++s) e += p.energy(j, s, dd);
        ss += e * w.wave_dir_sin(dd);
        cc += e * w.wave_dir_cos(dd);
      }
      const double t = std::atan2(ss, cc);
      w.wave_dir2(cf, j) = t >= 0.0 ? 180.0 - t / w.wave_deg2rad : -180.0 - t / w.wave_deg2rad;
    }
    // The stresses of the reflected wave belong to the forward cells of column cf.
    if (w.opt.irs > 0) radstress(w, cf, depth);
  }
  w.wave_march_flag = 0;
  p.brk_switch = 0;
  w.wave_depth_local = depth;
  w.wave_depth_node = node;
  w.wave_curr_u_local = cu;
  w.wave_curr_v_local = cv;
  p.node_u = nu;
  p.node_v = nv;
  w.wave_cell_flag = codes;
  w.wave_dx_local = dx;
  w.refl_fwd_i = sti;
  w.refl_fwd_angle = sta;
}

// The offsets of the run-up cells (their height above the water level) in the local frame; NaN
// where a cell is none.
Array2<double> runup_offsets(const WaveModel& w) {
  const int nc = wave_march_cols(w), nr = wave_march_rows(w);
  Array2<double> off(nc + 1, nr + 1, std::numeric_limits<double>::quiet_NaN());
  for (int n = 0; n < w.runup.count(); ++n) {
    const auto un = static_cast<size_t>(n);
    int ci = 0, j = 0;
    wave_to_local(w.imod, nc, nr, w.runup.i[un], w.runup.j[un], ci, j);
    if (ci >= 1 && ci <= nc && j >= 1 && j <= nr) off(ci, j) = w.runup.value[un];
  }
  return off;
}

// The share of the swash height that a run-up cell passes on to the next cell up the slope, for
// a bed that rises by `rise` (m) over `width` (m) under a swash of height `reach` (m). A bore
// running up a beach climbs twice its height, so on a gentle slope the swash loses half of each
// rise; a face of 1:4 or steeper sends the level straight up the face, and land that does not
// rise keeps what reached it: both then keep the height (to a hair below 1).
double runup_slope_factor(double rise, double width, double reach) {
  const double slope = rise / width;
  if (slope >= 0.25 || slope <= 0.0) return 0.99999;
  return reach > 0.5 * rise ? 1.0 - 0.5 * rise / reach : 0.0;
}

// Run-up bookkeeping of column c, every column of the march. Each row carries the height of its
// wet cells smoothed over the columns (0.6666 of the carried value, 0.3333 of the cell's) and
// the swash height that leaves its last wet cell and climbs the run-up slope, shrinking there by
// the slope factor. In the run-up cells of a column that is neither the first nor the last, the
// set-up is carried from the previous column with a fifth of (rise of the bed - previous level
// + the cell's offset), and a height grown by 5 % or more is cut to 1.1 times the previous
// column's, the level with it. The levels of the column's run-up cells are then smoothed across
// the rows (half the cell's own, a quarter from each side, a side that is no run-up cell
// standing in with the cell's own), and each is kept within 2.3 times the row's smoothed height
// and 1.5 times its swash height: no set-up beyond the reach of the run-up.
void runup_cells(WaveModel& w, int c, const Array2<double>& off) {
  WaveProp& p = w.prop;
  const int nc = wave_march_cols(w), nr = wave_march_rows(w);
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  const bool active = c > 1 && c < nc;
  auto& level = p.runup_level;
  for (int j = 1; j <= nr; ++j) {
    const double offset = off(c, j);
    const bool runup = active && !std::isnan(offset);
    if (runup) {
      // The depth of a run-up cell is minus its offset: the working depth of land is only a mark
      // of dry land.
      const double before =
          std::isnan(off(c - 1, j)) ? w.wave_depth_local(c - 1, j) : -off(c - 1, j);
      const double rise = before + offset;  // the previous cell's depth less this cell's
      const double prev = p.setup(c - 1, j);
      double eta = prev + (rise - prev + offset) / 5.0;
      const double H = w.wave_height_pass(c, j), Hp = w.wave_height_pass(c - 1, j);
      if (Hp > 0.0 && H / Hp >= 1.05) {
        const double r = H / Hp;
        w.wave_height_pass(c, j) = H * 1.1 / r;
        if (w.wave_view_pass == 1) w.wave_field_block2(c, j) = w.wave_height_pass(c, j);
        p.col_height(j) = w.wave_height_pass(c, j);
        eta *= 1.1 / r;
        p.etot(j) /= r * r;
        for (int s = 1; s <= w.wave_nf; ++s)
          for (int dd = kf; dd <= kl; ++dd) p.energy(j, s, dd) /= r * r;
      }
      level(j) = eta;
      // The slope between the centres of the previous cell and this one.
      const double span = 0.5 * (w.wave_dx_local(c - 1) + w.wave_dx_local(c));
      p.runup_reach(j) *= runup_slope_factor(rise, span, p.runup_reach(j));
    }
    if (w.wave_depth_local(c, j) >= 0.01) {
      p.runup_height(j) = 0.6666 * p.runup_height(j) + 0.3333 * w.wave_height_pass(c, j);
      if (!runup) p.runup_reach(j) = p.runup_height(j);
    }
  }
  if (!active) return;
  auto is_runup = [&](int j) { return j >= 1 && j <= nr && !std::isnan(off(c, j)); };
  for (int j = 1; j <= nr; ++j) {
    if (!is_runup(j)) continue;
    const double lo = is_runup(j - 1) ? level(j - 1) : level(j);
    const double hi = is_runup(j + 1) ? level(j + 1) : level(j);
    const double bound = std::min(2.3 * p.runup_height(j), 1.5 * p.runup_reach(j));
    const double eta = std::clamp(0.5 * level(j) + 0.25 * (lo + hi), -bound, bound);
    p.setup(c, j) = eta;
    w.wave_eta_in(c, j) = eta;
  }
}

}  // namespace

void wave_prepare(WaveModel& w) {
  allocate(w);
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), nf = w.wave_nf, kf = w.wave_dir_first, kl = w.wave_dir_last;
  p.step_dx = w.wave_dx_local(1);
  p.step_cols = 1;
  // The peak of the input spectrum.
  p.peak_index = 1;
  double best = -1.0;
  for (int s = 1; s <= nf; ++s) {
    double e = 0.0;
    for (int dd = kf; dd <= kl; ++dd) e += w.wave_spec(s, dd);
    if (e > best) {
      best = e;
      p.peak_index = s;
    }
  }
  if (nf < 1 || nr < 1) return;
  for (int j = 1; j <= nr; ++j)
    for (int s = 1; s <= nf; ++s)
      for (int dd = kf; dd <= kl; ++dd) {
        p.energy(j, s, dd) = w.wave_spec(s, dd) * w.wave_row_weight(j);
        p.energy_prev(j, s, dd) = p.energy(j, s, dd);
      }
  if (w.opt.ibnd == 2) {
    std::vector<double> v(static_cast<size_t>(kl + 2));
    for (int j = 1; j <= nr; ++j) {
      const double r = w.wave_row_dir_shift(j);
      if (std::abs(r) < 0.01) continue;
      const int k = static_cast<int>(r);
      const double a = r - k;
      for (int s = 1; s <= nf; ++s) {
        if (k != 0) {
          std::fill(v.begin(), v.end(), 0.0);
          for (int m = kf; m <= kl; ++m)
            v[static_cast<size_t>(std::clamp(m + k, kf, kl))] += p.energy(j, s, m);
          for (int m = kf; m <= kl; ++m) p.energy(j, s, m) = v[static_cast<size_t>(m)];
        }
        for (int m = kf; m <= kl; ++m) v[static_cast<size_t>(m)] = p.energy(j, s, m);
        if (std::abs(a) >= 0.01) {
          if (a > 0.0) {
            const double b = 1.0 - a;
            p.energy(j, s, kf) = b * v[static_cast<size_t>(kf)];
            for (int m = kf + 1; m <= kl; ++m)
              p.energy(j, s, m) = b * v[static_cast<size_t>(m)] + a * v[static_cast<size_t>(m - 1)];
          } else {
            const double a2 = -a, b = 1.0 - a2;
            for (int m = kf; m <= kl - 1; ++m)
              p.energy(j, s, m) =
                  b * v[static_cast<size_t>(m)] + a2 * v[static_cast<size_t>(m + 1)];
            p.energy(j, s, kl) = b * v[static_cast<size_t>(kl)];
          }
        }
        for (int m = kf; m <= kl; ++m) p.energy_prev(j, s, m) = p.energy(j, s, m);
      }
    }
  }
  for (int j = 1; j <= nr; ++j) {
    p.col_height(j) = w.wave_hs;
    p.col_dir(j) = w.wave_incident_dir;
    p.etot_prev(j) = std::pow(w.wave_hs / w.wave_height_factor, 2);
  }
}

void wave_propagate(WaveModel& w, int cap_column, Diag& d) {
  WaveProp& p = w.prop;
  const int nc = wave_march_cols(w), nr = wave_march_rows(w), nf = w.wave_nf;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  if (nc < 1 || nr < 1 || nf < 1) return;
  if (w.opt.isolv < 0 || w.opt.isolv > 2) {
    diag_warning(d, {"Unknown column solver isolv = " + std::to_string(w.opt.isolv) +
                     ": the point solver gsr (isolv = 0) is used"});
    w.opt.isolv = 0;
  }
  const Array2<int> codes0 = w.wave_cell_flag;
  const double t0 = tmin(w);
  w.wave_height_pass.fill(0.0);
  w.wave_dir.fill(0.0);
  p.setup.fill(0.0);
  p.station_spec.fill(0.0);
  w.wave_period.fill(t0);
  if (w.wave_view_pass < 2) {
    w.wave_field_block2.fill(0.0);
    w.wave_dir2.fill(0.0);
    w.wave_period2.fill(t0);
  }
  p.brk_switch = 0;
  p.step_lock = 0;
  w.wave_march_flag = 0;
  const double U = w.wave_in_value;
  const bool back = w.opt.iarkr > 0;
  const Array2<double> runup = runup_offsets(w);
  for (auto* a : {&p.runup_height, &p.runup_reach}) a->resize(nr + 2, w.wave_hs);
  p.runup_level.resize(nr + 2, 0.0);
  int s = 1, c = 1;
  p.step_dx = w.wave_dx_local(1);
  p.step_cols = 1;
  for (;;) {
    wave_column_solve(w, c, cap_column, d);
    wave_march_limiters(w, c, s);
    if (w.wave_block_found == 1)
      for (int j = 5; j <= nr - 4; ++j) {
        if (w.wave_cell_flag(c, j) != 2) continue;
        int from = 0;
        if (w.wave_cell_flag(c, j + 1) == 0)
          from = j - 1;
        else if (w.wave_cell_flag(c, j - 1) == 0)
          from = j + 1;
        if (from == 0) continue;
        for (int f = 1; f <= nf; ++f)
          for (int dd = kf; dd <= kl; ++dd) p.energy(j, f, dd) = p.energy(from, f, dd);
        p.etot(j) = p.etot(from);
      }
    if (nr >= 2) {
      double s1 = 0.0, s2 = 0.0;
      for (int f = 1; f <= nf; ++f)
        for (int dd = kf; dd <= kl; ++dd) {
          s1 += p.k(1, f, dd);
          s2 += p.k(2, f, dd);
        }
      if (s2 != 0.0 && std::abs(s1 / s2 - 1.0) > 0.05) {
        for (int f = 1; f <= nf; ++f)
          for (int dd = kf; dd <= kl; ++dd) {
            p.k(1, f, dd) = p.k(2, f, dd);
            p.energy(1, f, dd) = p.energy(2, f, dd);
          }
        p.etot(1) = p.etot(2);
      }
    }
    // The bins a step's end column has lost while its start held them: where the current blocks
    // one on the way, nothing of it passes that column.
    struct Stop {
      int j, f, d;
      bool stopped;
    };
    std::vector<Stop> stops;
    if (s > 1) {
      for (int j = 1; j <= nr; ++j) {
        for (int f = 1; f <= nf; ++f)
          for (int dd = kf; dd <= kl; ++dd) {
            const double e = p.energy(j, f, dd), e0 = p.energy_prev(j, f, dd);
            if (e == 0.0 && e0 > 0.0) stops.push_back({j, f, dd, false});
            p.energy(j, f, dd) = e0;
            p.energy_prev(j, f, dd) = (e - e0) / s;
          }
        const double e = p.etot(j), e0 = p.etot_prev(j);
        p.etot(j) = e0;
        p.etot_prev(j) = (e - e0) / s;
      }
    }
    for (int cc = c - s + 1; cc <= c; ++cc) {
      if (s > 1)
        for (int j = 1; j <= nr; ++j) {
          for (int f = 1; f <= nf; ++f)
            for (int dd = kf; dd <= kl; ++dd) p.energy(j, f, dd) += p.energy_prev(j, f, dd);
          p.etot(j) += p.etot_prev(j);
        }
      for (Stop& b : stops) {
        if (!b.stopped)
          b.stopped = wave_dispersion_current(w.wave_dir_angle(b.d),
                                              std::max(0.01, w.wave_depth_local(cc, b.j)),
                                              w.wave_curr_u_local(cc, b.j),
                                              w.wave_curr_v_local(cc, b.j),
                                              w.wave_two_pi * w.wave_freq(b.f))
                          .blocked;
        if (!b.stopped) continue;
        p.etot(b.j) -= p.energy(b.j, b.f, b.d);
        p.energy(b.j, b.f, b.d) = 0.0;
      }
      structure_cells(w, cc);
      output_points(w, cc);
      diag_screen(d, "Column " + list_int(cc));
      if (cc % 10 == 0) diag_file_only(d, "Column " + list_int(cc));
      column_results(w, cc, d);
      if (w.opt.irs > 0) wave_col_radstress(w, cc);
      if (w.opt.irs >= 2) runup_cells(w, cc, runup);
      if (w.opt.ibk == 2) wave_col_eflux(w, cc);
      if (back)
        for (int n = 0; n < w.refl_bwd_count; ++n) {
          if (w.refl_bwd_i[static_cast<size_t>(n)] != cc) continue;
          const int j = w.refl_bwd_j[static_cast<size_t>(n)];
          for (int f = 1; f <= nf; ++f)
            for (int dd = kf; dd <= kl; ++dd) p.refl_spec(n + 1, f, dd) = p.energy(j, f, dd);
        }
    }
    p.energy_prev.vec() = p.energy.vec();
    p.etot_prev = p.etot;
    if ((p.col_hmax < 1e-15 && c >= nc / 2) || c >= nc) break;
    // The next step.
    s = 1;
    p.step_dx = 0.0;
    if (p.step_lock != 1) {
      bool lock = false;
      for (int j = 2; j <= nr - 1; ++j)
        if (w.wave_cell_flag(c, j) != -1 &&
            (w.wave_depth_local(c, j) < 0.01 || w.wave_break_flag(c, j) == 1))
          lock = true;
      if (lock) {
        p.step_lock = 1;
      } else {
        int count = 0;
        for (int cc = c + 2; cc <= nc && cc < w.wave_cell_limit; ++cc) {
          bool deep = true;
          for (int j = 2; j <= nr - 1; ++j) {
            const double h = w.wave_cell_flag(cc, j) == -1 ? 10.0 : w.wave_depth_local(cc, j);
            if (h < 25.0) deep = false;
          }
          if (!deep) break;
          ++count;
        }
        s = 1 + count;
        if (s > 10 && U >= 0.1) s = 10;
        if (U >= 10.0) {
          const double m = w.wave_col_min_depth(c);
          s = m >= 30.0 ? std::min(s, 3) : 2;
          if (m < 20.0) s = 1;
          if (c < 20) s = 1;
        }
      }
    }
    s = std::max(1, std::min(s, nc - c));
    double sum = 0.0;
    int taken = s;
    for (int q = 0; q < s; ++q) {
      const double nx = sum + w.wave_dx_local(c + q);
      if (nx > 250.0 && s > 1) {
        taken = q;
        break;
      }
      sum = nx;
    }
    if (taken < 1) {
      taken = 1;
      sum = w.wave_dx_local(c);
    }
    s = taken;
    p.step_dx = sum;
    p.step_cols = s;
    if (s > 1)
      for (int j = 1; j <= nr; ++j) w.wave_period(c + s - 1, j) = w.wave_period(c, j);
    c += s;
  }
  if (back && w.refl_bwd_count > 0) backward_pass(w, cap_column, codes0, d);
}

void wave_col_radstress(WaveModel& w, int i) {
  radstress(w, i, w.wave_depth_local);
}

namespace {

void radstress(WaveModel& w, int i, const Array2<double>& depth) {
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), nf = w.wave_nf, kf = w.wave_dir_first, kl = w.wave_dir_last;
  if (nr < 3) return;
  const bool add = w.wave_march_flag == 1;
  for (int j = 2; j <= nr - 1; ++j) {
    const double hc = depth(i, j);
    if (hc <= 0.001) continue;
    double dd = (depth(i, j - 1) + hc + depth(i, j + 1)) / 3.0;
    if (dd <= 0.01) dd = hc;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int s = 1; s <= nf; ++s)
      for (int m = kf; m <= kl; ++m) {
        const double k = p.k(j, s, m);
        if (k <= 1e-10) continue;
        const double N = 0.5 * (1.0 + 2.0 * k * dd / std::sinh(std::min(2.0 * k * dd, 10.0)));
        const double E = p.energy(j, s, m), cs = w.wave_dir_cos(m), sn = w.wave_dir_sin(m);
        sxx += E * ((cs * cs + 1.0) * N - 0.5);
        syy += E * ((sn * sn + 1.0) * N - 0.5);
        sxy += E * cs * sn * N;
      }
    const double g = w.wave_grav;
    if (add) {
      p.sxx(i, j) += g * sxx;
      p.syy(i, j) += g * syy;
      p.sxy(i, j) -= g * sxy;
    } else {
      p.sxx(i, j) = g * sxx;
      p.syy(i, j) = g * syy;
      p.sxy(i, j) = g * sxy;
    }
  }
  for (auto* a : {&p.sxx, &p.syy, &p.sxy}) {
    (*a)(i, 1) = (*a)(i, 2);
    (*a)(i, nr) = (*a)(i, nr - 1);
  }
}

}  // namespace

void wave_col_eflux(WaveModel& w, int i) {
  WaveProp& p = w.prop;
  const int nr = wave_march_rows(w), nf = w.wave_nf, kf = w.wave_dir_first, kl = w.wave_dir_last;
  for (int j = 2; j <= nr - 1; ++j) {
    const double dd = w.wave_depth_local(i, j);
    if (dd <= 0.001) continue;
    double fx = 0.0, fy = 0.0;
    for (int s = 1; s <= nf; ++s)
      for (int m = kf; m <= kl; ++m) {
        const double k = p.k(j, s, m);
        if (k <= 1e-10) continue;
        const double cg = w.wave_pi * w.wave_freq(s) *
                          (1.0 + 2.0 * k * dd / std::sinh(std::min(2.0 * k * dd, 10.0))) / k;
        fx += w.wave_grav * w.wave_dir_cos(m) * p.energy(j, s, m) * cg;
        fy += w.wave_grav * w.wave_dir_sin(m) * p.energy(j, s, m) * cg;
      }
    if (w.wave_view_pass == 2) {
      p.flux_x(i, j) += fx;
      p.flux_y(i, j) += fy;
    } else {
      p.flux_x(i, j) = fx;
      p.flux_y(i, j) = fy;
    }
  }
}

}  // namespace kav
