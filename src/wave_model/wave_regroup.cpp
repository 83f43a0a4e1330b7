// The frequency axis of a spectrum for the propagation (peak, tails, groups of three, tail bins,
// bin energies), the wind sea of a calm input, the wind-wave check and the incident wave.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fortran_format.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

constexpr double kPi = std::numbers::pi;

// Appends each value of a(from..to), times scale, in list format; a range with from above to gives
// an empty string.
std::string values(const Array1<double>& a, int from, int to, double scale = 1.0) {
  std::string s;
  for (int k = from; k <= to; ++k) s += list_real(a(k) * scale);
  return s;
}

// p is the 1-based peak bin and smax the 1-D spectrum value there. The functions below keep both
// current as they move and merge bins.
struct Spectrum1d {
  int p = 1;
  double smax = 0.0;
};

// With smax at zero the scale is zero, so every value prints as 0 rather than dividing by zero.
void normalized(WaveModel& w, Diag& d, const Spectrum1d& s, int from, int to) {
  wave_screen(d, {"Normalized 1-D spec =" +
                  values(w.wave_spec1d, from, to, s.smax > 0.0 ? 1.0 / s.smax : 0.0)});
}

// shown is the index to print, which can differ from p (trim_tails prints the index after its
// shift). wave_fp is replaced only when opt.ibnd is at least 1.
void new_peak(WaveModel& w, Diag& d, int shown, int p) {
  wave_screen(d, {"New Peak Index=" + list_int(shown) + list_real(w.wave_freq(p))});
  if (w.opt.ibnd >= 1) w.wave_fp = w.wave_freq(p);
}

// Central-difference bin widths with copied ends. For example, f = 0.1, 0.2, 0.4 gives df(2) =
// 0.15, and df(1) and df(3) are also 0.15. With nf = 1 the widths are left untouched.
void widths(WaveModel& w) {
  const int nf = w.wave_nf;
  auto& f = w.wave_freq;
  auto& df = w.wave_df;
  if (nf >= 3) {
    for (int k = 2; k <= nf - 1; ++k) df(k) = 0.5 * (f(k + 1) - f(k - 1));
    df(1) = df(2);
    df(nf) = df(nf - 1);
  } else if (nf == 2) {
    df(1) = df(2) = f(2) - f(1);
  }
}

// Groups of three bins centred so that the peak is a centre.
void regroup(WaveModel& w, Diag& d, Spectrum1d& s) {
  if (w.wave_df(2) > 2.0) return;
  const int first = w.wave_dir_first, last = w.wave_dir_last;
  const int nf = w.wave_nf;
  auto& f = w.wave_freq;
  auto& S = w.wave_spec1d;
  auto& E = w.wave_spec;
  // Centres run r0, r0+3, …, so p ≡ r0 (mod 3) makes the peak a centre. For p = 9, r0 becomes 3
  // and bin 1 is first added into bin 2, so it is kept through the group 2–4.
  int r0 = s.p % 3;
  if (r0 == 0) {
    r0 = 3;
    for (int m = first; m <= last; ++m) E(2, m) += E(1, m);
    S(2) += S(1);
  }
  Array1<double> fn(kWaveMaxFreq, 0.0), sn(kWaveMaxFreq, 0.0);
  Array2<double> en(kWaveMaxFreq, kWaveMaxFreq, 0.0);
  int n = 0, last_c = 0, newp = 1;
  double wr = 0.0, W = 1.0;
  for (int c = r0; c <= nf; c += 3) {
    ++n;
    // An end centre has only two bins (1–2 or nf−1–nf), and their sum is divided by 3.
    if (c == 1 || c == nf) {
      const int a = c == 1 ? 1 : nf - 1, b = c == 1 ? 2 : nf;
      fn(n) = f(c);
      sn(n) = (S(a) + S(b)) / 3.0;
      for (int m = first; m <= last; ++m) en(n, m) = (E(a, m) + E(b, m)) / 3.0;
    } else {
      const double wc = 0.5 * (f(c + 1) - f(c - 1));
      // Beside an end bin, the width of the missing neighbour is taken as the centre width wc.
      const double wl = c == 2 ? wc : 0.5 * (f(c) - f(c - 2));
      wr = c + 1 >= nf ? wc : 0.5 * (f(c + 2) - f(c));
      W = wl + wc + wr;
      fn(n) = f(c);
      sn(n) = (wc * S(c) + wl * S(c - 1) + wr * S(c + 1)) / W;
      for (int m = first; m <= last; ++m)
        en(n, m) = (wc * E(c, m) + wl * E(c - 1, m) + wr * E(c + 1, m)) / W;
    }
    // The peak's group becomes the new peak and its averaged value the new smax.
    if (c == s.p) {
      newp = n;
      s.smax = sn(n);
    }
    last_c = c;
  }
  // When the last centre is nf−2, bin nf is in no group. Its share is added to that group using
  // the wr and W left from the last pass. For example, nf = 20 with r0 = 3 ends at centre 18.
  if (last_c == nf - 2) {
    sn(n) += wr * S(nf) / W;
    for (int m = first; m <= last; ++m) en(n, m) += wr * E(nf, m) / W;
  }
  w.wave_nf = n;
  s.p = std::min(newp, n);
  // Slots beyond the n groups are cleared so that no old bins remain past the new wave_nf.
  for (int k = 1; k <= kWaveMaxFreq; ++k) {
    f(k) = k <= n ? fn(k) : 0.0;
    S(k) = k <= n ? sn(k) : 0.0;
    for (int m = first; m <= last; ++m) E(k, m) = k <= n ? en(k, m) : 0.0;
  }
  wave_screen(d, {" ", "New group total frequency bin =" + list_int(n),
                  "New group fixed frequency bin =" + values(f, 1, n)});
  normalized(w, d, s, 1, n);
  new_peak(w, d, s.p, s.p);
}

void trim_tails(WaveModel& w, Diag& d, Spectrum1d& s) {
  const int first = w.wave_dir_first, last = w.wave_dir_last;
  const int nf = w.wave_nf, p = s.p;
  auto& S = w.wave_spec1d;
  auto& E = w.wave_spec;
  auto& df = w.wave_df;
  double alow = 0.0, ahigh = 0.0;
  int k1 = 1, k2 = nf;
  if (s.smax > 0.0) {
    // Low-end bins at or below 5% of the peak are folded into the peak bin, scaled by df(k)/df(p).
    // The fold stops at the first larger bin or at p−2.
    for (int k = 1; k <= p - 2 && S(k) / s.smax <= 0.05; ++k) {
      const double r = df(k) / df(p);
      alow += r * S(k);
      for (int m = first; m <= last; ++m) E(p, m) += r * E(k, m);
      k1 = k + 1;
    }
    // The high end is tested against the peak value already raised by the low tail.
    for (int k = nf; k >= p + 2 && S(k) / (s.smax + alow) <= 0.05; --k) {
      const double r = df(k) / df(p);
      ahigh += r * S(k);
      for (int m = first; m <= last; ++m) E(p, m) += r * E(k, m);
      k2 = k - 1;
    }
  }
  // Keeps one bin beside the peak. When p is 1, k1 becomes 0 and then is clamped to 1.
  if (k1 == p) k1 = p - 1;
  k1 = std::max(1, k1);
  if (k2 == p) k2 = p + 1;
  k2 = std::min(nf, k2);
  s.smax += alow + ahigh;
  S(p) = s.smax;
  const int n = k2 - k1 + 1;
  // Nothing was cut. The peak value has still been rewritten, but with zero added.
  if (n >= nf) {
    wave_screen(d, {"NO CHANGE OF INPUT SPECTRUM"});
    return;
  }
  wave_screen(d, {" ", "Renew frequency bin =" + list_int(n),
                  "Write frequency bin =" + values(w.wave_freq, k1, k2)});
  normalized(w, d, s, k1, k2);
  new_peak(w, d, p - k1 + 1, p);
  double m0 = 0.0;
  for (int m = first; m <= last; ++m)
    for (int k = k1; k <= k2; ++k) m0 += E(k, m) * df(k);
  // 4·sqrt(dtheta·Σ E·df) over the kept bins estimates the height after truncation.
  wave_screen(d, {"Truncated 4*sqrt(E) =" + list_real(4.0 * std::sqrt(w.wave_dtheta * m0)) + " m"});
  w.wave_nf = n;
  s.p = p - k1 + 1;
  // Shifts the kept bins k1..k2 down to start at 1, to match s.p = p−k1+1.
  if (k1 != 1)
    for (int k = 1; k <= n; ++k) {
      w.wave_freq(k) = w.wave_freq(k + k1 - 1);
      df(k) = df(k + k1 - 1);
      S(k) = S(k + k1 - 1);
      for (int m = first; m <= last; ++m) E(k, m) = E(k + k1 - 1, m);
    }
}

// Tail bins of a wind sea; the arrays hold 50 bins, so a bin without room is not added.
void tail_bins(WaveModel& w, Diag& d, Spectrum1d& s) {
  const int first = w.wave_dir_first, last = w.wave_dir_last;
  auto& f = w.wave_freq;
  auto& S = w.wave_spec1d;
  auto& E = w.wave_spec;
  int& nf = w.wave_nf;
  // Adds one high bin at the same spacing with half the energy. For example, f = 0.30, 0.32 gives
  // 0.34. This reads f(nf−1), so it needs nf ≥ 2.
  if (nf < kWaveMaxFreq) {
    for (int m = first; m <= last; ++m) E(nf + 1, m) = E(nf, m) / 2.0;
    f(nf + 1) = 2.0 * f(nf) - f(nf - 1);
    S(nf + 1) = S(nf) / 2.0;
    ++nf;
  }
  // For an input value of 25 or more, a bin one spacing below f(1) is put in front. The loop
  // shifts from the top down so that no bin is overwritten. The peak index moves up by one.
  if (w.wave_in_value >= 25.0 && nf < kWaveMaxFreq) {
    const double f0 = 2.0 * f(1) - f(2);
    if (f0 > 0.001 && f(1) > 0.1) {
      for (int k = nf; k >= 1; --k) {
        f(k + 1) = f(k);
        S(k + 1) = S(k);
        for (int m = first; m <= last; ++m) E(k + 1, m) = E(k, m);
      }
      f(1) = f0;
      for (int m = first; m <= last; ++m) E(1, m) = 0.0;
      ++nf;
      ++s.p;
    }
  }
  wave_screen(d, {" ", "Final total frequency bin =" + list_int(nf),
                  "Final fixed frequency bin =" + values(f, 1, nf)});
  normalized(w, d, s, 1, nf);
  new_peak(w, d, s.p, s.p);
}

void wind_sea(WaveModel& w, double tw) {
  const double g = w.wave_grav, u = w.wave_in_value, dt = w.wave_dtheta;
  // For example, g = 9.81 and u = 20 give 0.441, capped at 2π.
  w.wave_in_aux = std::min(0.9 * g / u, 2.0 * kPi);
  // The directional weight is cos⁴ of half the angle between bin direction and wind.
  for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
    w.wave_wind_weight(m) =
        g * 2.666e-4 / kPi * std::pow(std::cos((w.wave_dir_angle(m) - tw) / 2.0), 4);
  if (w.wave_hs >= 0.05) return;
  // A calm input: a wind sea of Pierson-Moskowitz shape grows from the wind alone.
  const int nf = w.wave_nf;
  // For example, aux = 0.441 gives fw = 3·0.441/2π ≈ 0.211.
  const double fw = std::min(0.33, 3.0 * w.wave_in_aux / (2.0 * kPi));
  const double dfl = w.wave_freq(nf) - w.wave_freq(nf - 1);
  for (int k = 1; k <= nf; ++k) {
    const double f = w.wave_freq(k), om = 2.0 * kPi * f;
    // Capping (fw/f)⁴ at 10 bounds the exponential for the lowest frequencies.
    const double x = std::min(std::pow(fw / f, 4), 10.0);
    const double p = std::pow(om, 5) * std::exp(0.74 * x) / (dt * dfl);
    // Only direction bins passing this angle test are written; the others keep their energy.
    for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
      if (std::abs(m * dt - kPi / 2.0 - dt / 2.0 - tw / 2.0) < kPi / 2.0)
        w.wave_spec(k, m) = 2000.0 * g * w.wave_wind_weight(m) / p;
  }
}

}  // namespace

void wave_spectrum_regroup(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const int first = w.wave_dir_first, last = w.wave_dir_last;
  const double u = w.wave_in_value, tw = w.wave_in_dir * kPi / 180.0;
  auto& E = w.wave_spec;
  auto& S = w.wave_spec1d;
  int nf = w.wave_nf;
  // A nearly empty spectrum gets a tiny seed in the top bin, in the wind's direction bin (or the
  // middle bin in calm). This gives the peak search a peak. For example, tw = 0 with dtheta = π/36
  // gives bin 18.
  if (w.wave_hs < 1e-4) {
    int mw = (first + last) / 2;
    if (u >= 0.1) mw = std::clamp(static_cast<int>((tw + kPi / 2.0) / w.wave_dtheta), first, last);
    E(nf, mw) = 1e-4;
    w.wave_fp = w.wave_freq(nf);
  }
  Spectrum1d s;
  s.p = 0;
  // Strict > keeps the lowest bin among equal maxima.
  for (int k = 1; k <= nf; ++k) {
    S(k) = 0.0;
    for (int m = first; m <= last; ++m) S(k) += E(k, m);
    if (S(k) > s.smax) {
      s.smax = S(k);
      s.p = k;
    }
  }
  // An all-zero spectrum takes the top bin as its peak.
  if (s.p == 0) {
    s.p = nf;
    s.smax = 0.0;
  }
  const Lines report = {
      "Total frequency bin =" + list_int(nf), "exist frequency bin =" + values(w.wave_freq, 1, nf),
      "Normalized 1-D spec =" + values(S, 1, nf, s.smax > 0.0 ? 1.0 / s.smax : 0.0),
      "Peak Index=" + list_int(s.p) + list_real(w.wave_fp) + list_real(w.wave_freq(s.p))};
  wave_screen(d, report);
  if (ctx.run_mode == 3 && ctx.steer_cycle <= 1)
    for (const auto& l : report) diag_file_only(d, l);
  if (w.wave_fp == 0.0) w.wave_fp = w.wave_freq(s.p);

  if (u > 10.0 || w.wave_wind_on >= 1) w.opt.iwvbk = 2;
  // From here on wave_in_dir holds radians. wave_incident reads it as radians, so it must run
  // after this function.
  w.wave_in_dir = tw;

  // In wind the bins are regrouped before tail bins are added. In calm the tails are trimmed
  // first, and regrouping only follows if 18 or more bins remain.
  if (u >= 0.1) {
    wind_sea(w, tw);
    if (w.wave_nf >= 18) regroup(w, d, s);
    tail_bins(w, d, s);
  } else {
    trim_tails(w, d, s);
    if (w.wave_nf >= 18) regroup(w, d, s);
  }

  // Widths are recomputed because wave_nf and the frequencies may have changed.
  widths(w);
  nf = w.wave_nf;
  double m0 = 0.0;
  w.wave_sum_sin = w.wave_sum_cos = 0.0;
  for (int m = first; m <= last; ++m)
    for (int k = 1; k <= nf; ++k) {
      // Turns densities into energy per bin. The sine and cosine sums later give wave_incident its
      // mean direction through atan2.
      E(k, m) *= w.wave_dtheta * w.wave_df(k);
      m0 += E(k, m);
      w.wave_sum_sin += E(k, m) * w.wave_dir_sin(m);
      w.wave_sum_cos += E(k, m) * w.wave_dir_cos(m);
    }
  w.wave_hs = 4.0 * std::sqrt(m0);
  wave_screen(d, {" ", "Check 4*sqrt(E) =" + list_real(w.wave_hs) + " m"});
}

void wave_incident(WaveModel& w, Diag& d) {
  const double u = w.wave_in_value, tw = w.wave_in_dir;
  if (w.wave_hs_orig > 0.01 && w.opt.ibnd == 0 && u >= 5.0) {
    const double mean = std::atan2(w.wave_sum_sin, w.wave_sum_cos);
    const double hw = u * std::sqrt(u) / std::sqrt(w.wave_fp * w.wave_grav) / 17.8 *
                      std::cos(tw - mean) * std::abs(std::sin(tw));
    // Energy scales with height squared. For example, hs = 1 m and hw = 1.5 m multiply the
    // spectrum by 2.25.
    if (hw > w.wave_hs) {
      wave_screen(d, {"Max Windwave(m) =" + list_real(hw) + " m, wind speed =" + list_real(u),
                      "*** Inflat incident wave ***"});
      const double s = (hw / w.wave_hs) * (hw / w.wave_hs);
      for (auto& v : w.wave_spec.vec()) v *= s;
      w.wave_hs = hw;
      double dmax = 0.0;
      // The row weights are scaled by the fourth root of each row's depth in the first column,
      // relative to the deepest.
      for (int j = 1; j <= w.wave_nj; ++j) dmax = std::max(dmax, w.wave_depth_local(1, j));
      // A dry seaward column has no depth to weight the rows by.
      if (dmax > 0.0)
        for (int j = 1; j <= w.wave_nj; ++j)
          w.wave_row_weight(j) *= std::pow(std::abs(w.wave_depth_local(1, j)) / dmax, 0.25);
    }
  }
  w.wave_height_factor = 4.0;
  w.wave_hinc.fill(w.wave_hs);
  wave_screen(d, {" "});
  // This divides by wave_fp, so a peak frequency must be set by now.
  w.wave_tp = 1.0 / w.wave_fp;
  const double ts = w.wave_tp / 1.05;
  // 1.56 is g/2π in metres per second squared. For example, ts = 10 s gives l0 = 156 m.
  w.wave_l0 = 1.56 * ts * ts;
}

void wave_period_report(const WaveModel& w, Diag& d) {
  wave_screen(d, {"TS(=TP/1.05)" + list_real(w.wave_tp / 1.05), " "});
}

}  // namespace kav
