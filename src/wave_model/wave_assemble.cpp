// The column system of one wet stretch and one frequency: transport across the column and in
// direction, inflow from the previous column, diffraction, reflection at the stretch's edges, and
// the sources and sinks on the diagonal.
#include <algorithm>
#include <cmath>
#include <vector>

#include "wave_model/wave_prop.h"
#include "waves/wave_formulas.h"

namespace kav {

namespace {

double sq(double x) {
  return x * x;
}

// The terms the refraction and the sources take from the waves at a bin's lower and upper
// edges (km, kpl) in depth h0.
struct EdgeTerms {
  // rfac_lo and rfac_hi are the depth-refraction factors of the two edges. ka, cga and kha are
  // edge averages of the wavenumber, the group speed and the wavenumber times depth. na is the
  // ratio of the summed group speeds to the summed phase speeds.
  double rfac_lo = 0.0, rfac_hi = 0.0, ka = 0.0, cga = 0.0, kha = 0.0, na = 0.0;
  double tanh_kha = 0.0, sinh2_kha = 0.0;  // tanh(kha), sinh(min(5, kha))^2
};

EdgeTerms edge_terms(const WaveKinematics& km, const WaveKinematics& kpl, double h0, double g) {
  auto rfac = [&](const WaveKinematics& e) {
    // Computes g k^2 / (2 sigma cosh^2(kh)). The cosh argument is capped at 10 so deep water
    // cannot overflow.
    return 0.5 * g * e.k * e.k / (e.sigma * sq(std::cosh(std::min(10.0, e.k * h0))));
  };
  EdgeTerms t;
  t.rfac_lo = rfac(km);
  t.rfac_hi = rfac(kpl);
  t.ka = 0.5 * (km.k + kpl.k);
  t.cga = 0.5 * (km.cg + kpl.cg);
  t.kha = t.ka * h0;
  // When both edges are deep-water waves with cg = c / 2, na comes out as 0.5.
  t.na = (km.cg + kpl.cg) / (km.c + kpl.c);
  t.tanh_kha = std::tanh(t.kha);
  t.sinh2_kha = sq(std::sinh(std::min(5.0, t.kha)));
  return t;
}

bool same_wave(const WaveKinematics& a, const WaveKinematics& b) {
  // Uses exact equality, so the precomputed still-water terms are reused only when the dispersion
  // results match bit for bit.
  return a.k == b.k && a.sigma == b.sigma && a.c == b.c && a.cg == b.cg;
}

double brk_model(WaveModel& w, int code, int i, int m, int j, bool model_b) {
  WaveProp& p = w.prop;
  // Flag and dissipation are cleared first, so each early return leaves the cell marked as not
  // breaking and without dissipation.
  w.wave_break_flag(i, j) = 0;
  w.wave_dissip(i, j) = 0.0;
  // Model B returns no breaking rate when brk_switch is 1 or when the cell code is 6 or higher.
  if (model_b && (p.brk_switch == 1 || code >= 6)) return 0.0;
  const double k = w.wave_two_pi / p.row_len(m);
  // Written as a negation so that a NaN wavenumber also returns 0.
  if (!(k >= 1e-6)) return 0.0;
  const double h = p.row_depth(m);
  const double hmax = wave_height_max(h, k);
  // Height divided by sqrt(2); a height of 1.0 m gives 0.707.
  const double hrms = p.col_height(j) / std::sqrt(2.0);
  const double f = p.row_sigma(m) / w.wave_two_pi;
  const WaveBreaking b =
      model_b ? wave_brk_model_b(h, hmax, hrms, f) : wave_brk_model_a(hmax, hrms, f);
  w.wave_break_flag(i, j) = b.flag;
  w.wave_dissip(i, j) = b.diss;
  return b.rate;
}

// A bin's direction for the wind terms.
double bin_dir(const WaveModel& w, int d) {
  // Computes d * dtheta - pi/2, moved back half a bin when iview is positive. With 10-degree bins,
  // d = 9 gives 0, or -5 degrees with the shift.
  double phid = d * w.wave_dtheta - w.wave_half_pi;
  if (w.opt.iview > 0) phid -= 0.5 * w.wave_dtheta;
  return phid;
}

// The wind speed over cell (i, j): the record's, or the cell's own where each cell has one.
double row_wind(const WaveModel& w, int i, int j) {
  // With per-cell wind on, this is the magnitude of the cell's own components. Otherwise it is the
  // single record value.
  if (w.wave_wind_on > 0) return std::hypot(w.wave_wind_u(i, j), w.wave_wind_v(i, j));
  return w.wave_in_value;
}

}  // namespace

double wave_brk_diss_a(WaveModel& w, int code, int i, int m, int j) {
  return brk_model(w, code, i, m, j, false);
}

double wave_brk_diss_b(WaveModel& w, int code, int i, int m, int j) {
  return brk_model(w, code, i, m, j, true);
}

double wave_struc_angle(const WaveModel& w, int i, int j) {
  // Linear search in which the first matching (i, j) wins. A cell not in the list gets angle 0.
  for (size_t n = 0; n < w.refl_fwd_i.size(); ++n)
    if (w.refl_fwd_i[n] == i && w.refl_fwd_j[n] == j) return w.refl_fwd_angle[n];
  return 0.0;
}

double wave_struc_refl(const WaveModel& w, int i, int j) {
  for (size_t n = 0; n < w.refl_fwd_i.size(); ++n)
    if (w.refl_fwd_i[n] == i && w.refl_fwd_j[n] == j)
      return n < w.refl_fwd_coef.size() ? w.refl_fwd_coef[n] : 0.0;
  return 0.0;
}

// Stores in p.assembly the quantities that wave_assemble_row reads, so it must run for the same i,
// j1 and j2 before any row is built. It returns the number of unknowns: rows times bins.
int wave_assemble_prepare(WaveModel& w, int i, int j1, int j2, double f, double df,
                          int cap_column) {
  WaveProp& p = w.prop;
  WaveSystem& sys = p.sys;
  WaveAssembly& A = p.assembly;
  const WaveOptions& o = w.opt;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last, nb = kl - kf + 1;
  // For rows 3 to 7 with 12 bins, n is 5 * 12 = 60.
  const int n = (j2 - j1 + 1) * nb;
  sys.reserve(n);
  sys.n = n;
  A.f = f;
  A.df = df;
  const double g = w.wave_grav, om = w.wave_two_pi * f, dth = w.wave_dtheta;
  A.om = om;

  double kappa = o.akap;
  // Columns up to cap_column are forced to 1 when akap is at least 1. Columns whose wave_col_vary2
  // is 0 are capped at 1.
  if (i <= cap_column && o.akap >= 1.0) kappa = 1.0;
  if (w.wave_col_vary2(i) == 0) kappa = std::min(1.0, kappa);
  A.kp = 1e-4 * kappa;

  // Source coefficients of the call.
  double aw = 2e-5 * om * om / (g * dth * 0.03);
  double pw = 0.01 * std::pow(om, 3.5) / (g * dth * df);
  const double dx1 = w.wave_dx_local(i);
  // Wide columns weaken both sources. At dx = 1200, aw is halved and pw is scaled by 0.25^0.6,
  // about 0.435.
  if (dx1 > 300.0) {
    aw *= std::sqrt(300.0 / dx1);
    pw *= std::pow(300.0 / dx1, 0.6);
  }
  A.aw = aw;
  A.pw = pw;
  A.fb = 0.5 * om * om / std::sqrt(g);
  A.kv = 4.0 * om * om;
  A.n1 = 0.5 * std::pow(om, 5) / (sq(w.wave_two_pi) * std::pow(df, 4) * g);
  A.n2 = 2.0 * std::pow(om, 8) / (sq(w.wave_two_pi * dth) * std::pow(df, 3) * g);
  A.gd = w.wave_dir_mode == 2 ? std::pow((w.wave_nd + 1.0) / (kl + 1.0), 1.4) : 1.0;
  A.omw = std::min(1.25, 3.0 * w.wave_in_aux);

  // igrav: refraction damped by height and wind.
  A.grav = o.igrav >= 2;
  if (o.igrav == 1) {
    int edges = 0;
    for (int j = j1; j <= j2; ++j)
      if (w.wave_cell_flag(i, j) == 4 || w.wave_cell_flag(i, j) == 5) ++edges;
    // With igrav 1, the damping switches on only when at least two rows of the stretch carry flag
    // 4 or 5.
    A.grav = edges >= 2;
  }

  wave_dir_table(w);
  // With one wind direction for every cell, the cosine of each bin's angle to the wind, made
  // once for the call.
  A.cos_to_wind.clear();
  // With per-cell wind the list stays empty, and each row computes the cosine from its own wind
  // direction.
  if (w.wave_wind_on <= 0)
    for (int d = kf; d <= kl; ++d) A.cos_to_wind.push_back(std::cos(w.wave_in_dir - bin_dir(w, d)));
  // With the nonlinear transfer, the first row whose wind exceeds 0.1 m/s raises the wind growth
  // of itself and of every row after it in the stretch.
  A.strong_wind.assign(static_cast<size_t>(j2 - j1 + 2), 0);
  bool strong = false;
  for (int j = j1; j <= j2; ++j) {
    if (o.nonln == 1 && row_wind(w, i, j) > 0.1) strong = true;
    A.strong_wind[static_cast<size_t>(j - j1 + 1)] = strong ? 1 : 0;
  }
  return n;
}

// Fills the nb unknowns of row j in the banded system. Slot 1 is the diagonal; slots 2 and 3 are
// the same bin one row below and above (r ∓ nb); slots 4 and 5 are the neighbouring bins (r ∓ 1).
// q holds the column index, and 0 marks an empty slot.
void wave_assemble_row(WaveModel& w, int i, int j1, int j, int s) {
  WaveProp& p = w.prop;
  WaveSystem& sys = p.sys;
  const WaveAssembly& A = p.assembly;
  const WaveOptions& o = w.opt;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last, nb = kl - kf + 1;
  const double f = A.f;
  const double g = w.wave_grav, om = A.om, dth = w.wave_dtheta;
  const double ds = p.step_dx;
  const double kp = A.kp, aw = A.aw, pw = A.pw, fb = A.fb, kv = A.kv, n1 = A.n1, n2 = A.n2;
  const double gd = A.gd, omw = A.omw;
  const bool grav = A.grav;
  const auto& dn = w.wave_depth_node;
  const WaveDirTable& dirs = p.dirs;
  const std::vector<double>& cos_to_wind = A.cos_to_wind;
  auto bin_dir = [&](int d) { return kav::bin_dir(w, d); };
  auto cidx = [&](int m, int side, int d) {
    // node_cg and node_c are laid out by row m, then side 1 (upstream) or 2 (downstream), then
    // bin. For m = 1 and side 2, the block starts at 3 * nb.
    return static_cast<size_t>((m * 2 + side - 1) * nb + (d - kf));
  };
  const int r0 = (j - j1) * nb;
  // Clearing the rows first means that any slot left unset below stays 0 with q = 0.
  for (int r = r0 + 1; r <= r0 + nb; ++r) {
    for (int k = 1; k <= 5; ++k) {
      sys.a(k, r) = 0.0;
      sys.q(k, r) = 0;
    }
    sys.rhs[static_cast<size_t>(r)] = 0.0;
  }
  // Recovers j2 from sys.n, which wave_assemble_prepare set to (j2 - j1 + 1) * nb.
  const int j2 = j1 + sys.n / nb - 1;
  const bool strong_wind = A.strong_wind[static_cast<size_t>(j - j1 + 1)] != 0;
  const int m = j - j1 + 1;
  const int code = w.wave_cell_flag(i, j);
  const double h = w.wave_depth_local(i, j), h0 = std::max(0.01, h);
  const double U = w.wave_curr_u_local(i, j), V = w.wave_curr_v_local(i, j);
  const double dy = w.wave_dy_local(j);
  const auto& nu = p.node_u;
  const auto& nv = p.node_v;
  // The upstream face is the one the step starts from, so that a step of several columns
  // carries the change over its whole length (ds).
  const int iu = i - p.step_cols + 1;
  const double uup = 0.5 * (nu(iu, j) + nu(iu, j + 1)),
               udn = 0.5 * (nu(i + 1, j) + nu(i + 1, j + 1));
  const double vlo = 0.5 * (nv(iu, j) + nv(i + 1, j)),
               vhi = 0.5 * (nv(iu, j + 1) + nv(i + 1, j + 1));
  const double dxu = udn - uup, dyv = vhi - vlo;
  const double dyu = 0.5 * ((nu(i + 1, j + 1) + nu(iu, j + 1)) - (nu(i + 1, j) + nu(iu, j)));
  const double dxv = 0.5 * ((nv(i + 1, j) + nv(i + 1, j + 1)) - (nv(iu, j + 1) + nv(iu, j)));
  const double dxh = 0.5 * ((dn(i + 1, j) + dn(i + 1, j + 1)) - (dn(iu, j + 1) + dn(iu, j)));
  const double dyh = 0.5 * ((dn(i + 1, j + 1) + dn(iu, j + 1)) - (dn(i + 1, j) + dn(iu, j)));
  // Diffraction (W) applies only away from the two edge rows of the stretch.
  const bool interior = j != j1 && j != j2;

  // The dispersion relation's direction-free part. Where the current does not count (none, or
  // across the bin), both edges of a bin carry the wave without current, and so do their
  // terms, made here once for the cell.
  const WaveDispersionPoint& kept = p.row_point[static_cast<size_t>(j)];
  // Reuses the row's stored dispersion point when depth, current and frequency match it. Otherwise
  // it is recomputed.
  const WaveDispersionPoint pt =
      WaveDispersionMemo::same({h0, U, V, om}, {kept.h, kept.u, kept.v, kept.omega})
          ? kept
          : wave_dispersion_point(h0, U, V, om);
  EdgeTerms still;
  double still_sinh_2kha = 0.0, still_cosh_2kha = 0.0;
  if (pt.still_usable) {
    still = edge_terms(pt.still, pt.still, h0, g);
    still_sinh_2kha = std::sinh(std::min(5.0, 2.0 * still.kha));
    still_cosh_2kha = std::cosh(std::min(10.0, 2.0 * still.kha));
  }

  // The row's source quantities.
  double T = i >= 2 ? w.wave_period(i - 1, j) : w.wave_tp;
  // At the first column on a grid with wave_grid_max below 0.01, the period is 1 s.
  if (i == 1 && w.wave_grid_max < 0.01) T = 1.0;
  const double u10 = row_wind(w, i, j);
  double phi = w.wave_in_dir;
  if (w.wave_wind_on > 0) phi = std::atan2(w.wave_wind_v(i, j), w.wave_wind_u(i, j));
  // The ramp, the ratio limit and the target spectrum come from the cell's own wind, so that a
  // calm previous cell cannot leave the wind-sea floor without a finite value.
  const double uc = u10;
  // Ramps the wind up with the column index. For i = 1 and dx = 100, the ramp is tanh(0.5), about
  // 0.46.
  const double ur = std::tanh(50.0 * i / w.wave_dx_local(1)) * uc;
  double rmax = 10.0;
  if (uc >= 0.1 && w.wave_hs < 0.5) rmax = 1.5;
  // In a calm cell this is 0, which skips the wind-sea floor further on.
  const double pinv =
      uc < 0.1
          ? 0.0
          : std::pow(om, 5) * std::exp(0.74 * std::min(10.0, std::pow(omw / om, 4))) / (0.03 * dth);
  if (u10 > 0.1) T += 1.0;
  const double awr = strong_wind ? 1.5 * aw : aw;
  double fnl = 0.0;
  bool nl = false;
  if (o.nonln == 1) {
    // Compares the upstream peak frequency 2π/T with om. The transfer is on only when the ratio
    // stays below rmax; fnl uses the clipped ratio raised to the 12th power.
    const double ratio = (w.wave_two_pi / T) / om;
    const double rho = std::min(rmax, ratio);
    fnl = std::pow(rho, 12) *
          sq(std::min(std::tanh(sq(h / 100.0)),
                      std::cosh(std::min(9.424, om * om * std::abs(h) / g)) / 6200.0));
    nl = ratio < rmax;
  }
  const double hup = i >= 2 ? w.wave_height_pass(i - 1, j) : w.wave_hs;
  // Scales the mud term by upstream height over depth, with the scale capped at 1.
  const double mfac = std::min(1.0, hup / (std::abs(h) + 0.01));
  const double mv =
      o.imud >= 0 ? w.wave_mud(i, j) * mfac : std::sqrt(2.0 * w.wave_mud(i, j) / om) * mfac;
  const double hb = i >= 2 ? w.wave_height_pass(i - 1, j) / std::sqrt(std::max(0.01, h)) : 0.01;
  double cf = w.wave_fric(i, j);
  // Friction above 0.08 is eased under high waves. For cf = 0.16, this gives 0.10 when tp is at
  // least 8 s and 0.12 otherwise.
  if (cf > 0.08 && hb > 0.5) cf = 0.08 + (cf - 0.08) * (w.wave_tp >= 8.0 ? 0.25 : 0.5);
  const double db = wave_brk_select(w, o.iwvbk, code, i, m, j, U, V);
  const double hrow = p.col_height(j);
  const double fgrav =
      grav ? std::tanh(5.0 * f * hrow * hrow) * std::tanh(std::sqrt(g * hrow) / (u10 + 0.01)) / dth
           : 1.0 / dth;
  // The row's factors of the wind terms that do not depend on the bin.
  const double wc_damp = w.wave_march_flag == 0 ? 1.0 + 5.0 * std::tanh(w.wave_hinc(j)) : 1.0;
  const bool wind_growth = w.wave_march_flag == 0 && u10 >= 0.1;
  double shallow_u = 1.0, pdir_cos = 0.0, growth_div = 1.0;
  if (wind_growth) {
    if (h < 5.0) shallow_u = 2.0 - std::tanh(0.5 * h);
    if (i >= 2) {
      pdir_cos = std::cos(0.5 * (p.row_pdir(j) - phi));
      growth_div = (1.0 - std::tanh(h / 5.0)) * 0.5 + 0.8 + 3.0 * std::tanh(w.wave_hinc(j));
    }
  }

  // Carrying the previous bin's upper edge lets the next bin's lower edge reuse it when the
  // direction table marks the two as equal, which saves a dispersion call.
  WaveKinematics kpl_prev;  // the upper edge of the bin before
  for (int d = kf; d <= kl; ++d) {
    // Unknowns are numbered row first, then bin. With nb = 12, row j1 + 1 and bin kf + 2 give r =
    // 15.
    const int r = (j - j1) * nb + (d - kf) + 1;
    const double th = w.wave_dir_angle(d), cs = w.wave_dir_cos(d), sn = w.wave_dir_sin(d);
    auto CG = [&](int mm, int side) { return p.node_cg[cidx(mm, side, d)]; };
    auto C = [&](int mm, int side) { return p.node_c[cidx(mm, side, d)]; };
    const double cgup = 0.5 * (CG(m - 1, 1) + CG(m, 1)), cgdn = 0.5 * (CG(m - 1, 2) + CG(m, 2));
    const double cglo = 0.5 * (CG(m - 1, 1) + CG(m - 1, 2)), cghi = 0.5 * (CG(m, 1) + CG(m, 2));
    const double clo = 0.5 * (C(m - 1, 1) + C(m - 1, 2)), chi = 0.5 * (C(m, 1) + C(m, 2));
    const double cup = 0.5 * (C(m - 1, 1) + C(m, 1)), cdn = 0.5 * (C(m - 1, 2) + C(m, 2));
    const double ccglo = clo * cglo, ccghi = chi * cghi, A = 0.5 * (ccglo + ccghi);
    const double ax = 0.5 * (cup * cgup + cdn * cgdn);
    // Face transport rates are the group-velocity component plus the current, divided by the cell
    // length. Their signs decide upwinding further on.
    const double rup = (cgup * cs + uup) / ds, rdn = (cgdn * cs + udn) / ds;
    const double rlo = (cglo * sn + vlo) / dy, rhi = (cghi * sn + vhi) / dy;
    const double W = interior ? kp / (2.0 * om) * (ax / (dy * dy) + A / (ds * ds)) : 0.0;

    const auto b = static_cast<size_t>(d - kf);
    const WaveKinematics km =
        d > kf && dirs.hi_is_next_lo[b - 1]
            ? kpl_prev
            : wave_dispersion_dir(pt, th - 0.5 * dth, dirs.cos_lo[b], dirs.sin_lo[b]);
    const WaveKinematics kpl =
        wave_dispersion_dir(pt, th + 0.5 * dth, dirs.cos_hi[b], dirs.sin_hi[b]);
    kpl_prev = kpl;
    const bool reuse = pt.still_usable && same_wave(km, pt.still) && same_wave(kpl, pt.still);
    const EdgeTerms et = reuse ? still : edge_terms(km, kpl, h0, g);
    const double ka = et.ka, cga = et.cga, kha = et.kha, na = et.na;
    auto crate = [&](double st, double ct, double rfac, const WaveKinematics& e) {
      return fgrav * ((st * ct * dxu + st * st * dxv) / ds - (st * ct * dyv + ct * ct * dyu) / dy +
                      rfac * (st * dxh / ds - ct * dyh / dy) / e.k);
    };
    // Refraction rates at the bin's lower and upper direction edges come from current shear and
    // depth gradients, scaled by fgrav.
    const double cm = crate(dirs.sin_lo[b], dirs.cos_lo[b], et.rfac_lo, km),
                 cpl = crate(dirs.sin_hi[b], dirs.cos_hi[b], et.rfac_hi, kpl);
    const double E = 2.0 * kp / (om * dy * dy);
    const double Dy = E * A, Elo = E * (0.5 * A - ccglo), Ehi = E * (0.5 * A - ccghi);
    const double Dth = kp * ka * cga / (dth * dth);

    // Sources and sinks.
    const double phid = bin_dir(d);
    const double cos_wind =
        cos_to_wind.empty() ? std::cos(phi - phid) : cos_to_wind[static_cast<size_t>(d - kf)];
    double n0 = p.col_spec(j, d);
    const double x = n0 > 0.0 ? 2.0 * std::sqrt(n0 * om) / clo : 0.0;
    // pow(0, 1.5) is +0: the call is spared where the bin holds nothing.
    double wc =
        cglo * pw *
        std::min(2.0, (1.0 + 0.3 * u10) /
                          std::sqrt(u10 * u10 + 2.0 * u10 * cglo * cos_wind + cglo * cglo + 0.1)) /
        et.tanh_kha * (x == 0.0 ? 0.0 : std::pow(x, 1.5));
    if (w.wave_march_flag == 0) wc /= wc_damp;
    double G = 0.0;
    if (wind_growth) {
      double u = ur * cos_wind - cglo;
      if (h < 5.0) u *= shallow_u;
      u = std::max(0.0, u);
      if (o.nonln == 1) u = std::max(1.0, u);
      const double q = u10 > cglo ? u10 / cglo : 1.0;
      G = awr * u * std::log10(q) / q;
      if (i >= 2) G *= std::pow(pdir_cos * std::cos(0.5 * (phi - phid)), 10) / growth_div;
      // No target spectrum, no floor.
      if (pinv > 0.0) {
        double fl = u * w.wave_wind_weight(d) / q / pinv * gd;
        // No floor is applied behind a previous cell shallower than 0.1.
        if (i >= 2 && w.wave_depth_local(i - 1, j) < 0.1) fl = 0.0;
        n0 = std::max(n0, fl);
        // The floored density is stored, so later bins and rows see it.
        p.col_spec(j, d) = n0;
      }
    }
    G *= std::sqrt(gd);
    const double ff = hb * fb * cf / et.sinh2_kha;
    // With spectrum flag 3, closed-edge cells (code 2) get neither wind growth nor whitecapping.
    if (w.wave_spec_flag == 3 && code == 2) G = wc = 0.0;
    if (u10 < 0.01 && w.wave_march_flag == 0) wc = 0.0;
    const double vd =
        o.imud >= 0
            ? kv * mv / (clo * clo)
            : ka * ka * mv * cga /
                  (2.0 * kha + (reuse ? still_sinh_2kha : std::sinh(std::min(5.0, 2.0 * kha))));
    // The sink sum is mud, friction, the negative of growth, and the larger of breaking and
    // whitecapping.
    double S = vd + ff - G + std::max(db, wc);
    if (nl) {
      const double n0p = n0 + 1e-10;
      if (kha < w.wave_pi) {
        // At the ends of the direction range, n0 replaces the missing neighbour. Bin d - 1 already
        // carries any floor applied earlier in this row, but bin d + 1 does not yet.
        const double nm = d > kf ? p.col_spec(j, d - 1) : n0;
        const double npl = d < kl ? p.col_spec(j, d + 1) : n0;
        const double cosh_2kha = reuse ? still_cosh_2kha : std::cosh(std::min(10.0, 2.0 * kha));
        const double X =
            (((sq(2.0 * na - 1.0) * cosh_2kha + 1.0) * 0.5 / (na * na)) - 1.0) / na / om;
        S -= n2 * fnl * ka * ka * ka * X * std::pow(na, 4) *
             (nm * nm * nm - 2.0 * n0 * n0 * n0 + npl * npl * npl) / n0p;
      }
      // Neighbouring frequencies outside 1 to wave_nf count as zero energy.
      const double em = s > 1 ? p.energy(j, s - 1, d) : 0.0;
      const double ep = s < w.wave_nf ? p.energy(j, s + 1, d) : 0.0;
      const double e0 = p.energy(j, s, d);
      S -= n1 * fnl * ka * ka * ka * std::pow(na, 5) *
           (3.0 * ep * ep * ep - em * em * em - 2.0 * e0 * e0 * e0) / n0p;
    }

    // Only outgoing rates land on the diagonal. Incoming rates enter through the off-diagonal
    // slots, so the scheme is upwind in x, y and direction.
    double a = S + std::max(0.0, rdn) + Dy;
    a += std::max(0.0, rhi) - std::min(0.0, rlo);
    a += std::max(0.0, cpl) - std::min(0.0, cm);
    a += W;
    a += 2.0 * Dth;
    sys.a(1, r) = a;
    sys.q(1, r) = r;
    const double clow = Elo - std::max(0.0, rlo), chigh = Ehi + std::min(0.0, rhi);
    sys.a(2, r) = clow;
    sys.q(2, r) = r - nb;
    sys.a(3, r) = chigh;
    sys.q(3, r) = r + nb;
    if (d > kf) {
      sys.a(4, r) = -std::max(0.0, cm) - Dth;
      sys.q(4, r) = r - 1;
    }
    if (d < kl) {
      sys.a(5, r) = std::min(0.0, cpl) - Dth;
      sys.q(5, r) = r + 1;
    }
    double rhs = 0.0;
    // The inflow from the upstream column is max(0, rup) * n0, plus the diffraction share. Cell
    // codes 6 to 9 take no inflow.
    if (code < 6 || code > 9) rhs = std::max(0.0, rup) * n0 + W * n0;
    sys.rhs[static_cast<size_t>(r)] = rhs;

    // The edges of the stretch.
    auto couple = [&](bool lower) {
      // Adds the reflected share, coefficient squared times the outgoing rate, to the bin mirrored
      // about the structure angle. With kf = 1, kl = 12, qq = 0 and d = 3 on row j1, pp is 10. If
      // pp already holds a slot, the share is added to it; otherwise it takes over the edge slot.
      const double ts = wave_struc_angle(w, i, j);
      const double rr = o.iark > 0 ? wave_struc_refl(w, i, j) : 0.0;
      const double tsr = ts * w.wave_pi / 180.0;
      double c = 0.0;
      if (lower && tsr <= phid) c = clow * rr * rr;
      if (!lower && phid <= tsr) c = chigh * rr * rr;
      const int qq = static_cast<int>(2.0 * tsr / dth);
      const int pp = (j - j1) * nb + kl - 2 * kf + 3 + qq - d;
      const int own = lower ? 2 : 3, other = lower ? 3 : 2;
      if (pp == r) {
        sys.a(1, r) += c;
      } else if (pp == sys.q(other, r)) {
        sys.a(other, r) += c;
      } else if (pp == sys.q(4, r) && sys.q(4, r) != 0) {
        sys.a(4, r) += c;
      } else if (pp == sys.q(5, r) && sys.q(5, r) != 0) {
        sys.a(5, r) += c;
      } else {
        sys.a(own, r) = c;
        sys.q(own, r) = pp;
      }
    };
    // A closed edge (2) keeps what would leave, an open one (3, 9) lets it go, a reflecting one
    // (4 and 6 below, 5 and 7 above) sends it back; 6, 7 and 9 take no inflow.
    auto edge = [&](bool lower) {
      const int slot = lower ? 2 : 3, wall = lower ? 4 : 5, shut = lower ? 6 : 7;
      if (code == 2) {
        // At a closed edge, the coefficient that would leave is folded back onto the diagonal and
        // the outside link is dropped.
        sys.a(1, r) += lower ? clow : chigh;
        sys.a(slot, r) = 0.0;
        sys.q(slot, r) = 0;
      } else if (code == 3 || code == 9) {
        sys.a(slot, r) = 0.0;
        sys.q(slot, r) = 0;
        if (code == 9) sys.rhs[static_cast<size_t>(r)] = 0.0;
      } else if (code == wall || code == shut) {
        couple(lower);
        if (code == shut) sys.rhs[static_cast<size_t>(r)] = 0.0;
      }
    };
    // A stretch with a single row is treated as both lower and upper edge.
    if (j == j1) edge(true);
    if (j == j2) edge(false);
  }
}

// prepare must come first because every row reads the assembly it stores. Rows run in ascending
// order, so each row sees the floors that earlier rows wrote to col_spec.
int wave_column_assemble(WaveModel& w, int i, int j1, int j2, double f, double df, int s,
                         int cap_column) {
  const int n = wave_assemble_prepare(w, i, j1, j2, f, df, cap_column);
  for (int j = j1; j <= j2; ++j) wave_assemble_row(w, i, j1, j, s);
  return n;
}

}  // namespace kav
