// The bins of an input spectrum (direction width, frequency widths, weak winds, fast mode, seed,
// the boundary points of a nested record and the turn from the parent grid) and its measures.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fortran_format.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

constexpr double kPi = std::numbers::pi;

// Widths by central differences: an inner frequency gets half the gap between its neighbours, and
// each end copies its neighbour. For f = 0.05, 0.06, 0.08, df(2) = 0.5 * (0.08 - 0.05) = 0.015,
// and df(1) = df(3) = 0.015. With fewer than two frequencies the widths are left as they are.
void freq_widths(WaveModel& w) {
  const int nf = w.wave_nf;
  auto& f = w.wave_freq;
  auto& df = w.wave_df;
  if (nf >= 3) {
    for (int k = 2; k <= nf - 1; ++k) df(k) = 0.5 * (f(k + 1) - f(k - 1));
    df(1) = df(2);
    df(nf) = df(nf - 1);
  } else if (nf == 2) {
    // Two frequencies share one width.
    df(1) = df(2) = f(2) - f(1);
  }
}

void set_dtheta(WaveModel& w, int bins) {
  // With iview >= 1 the half turn is split into `bins` parts, otherwise into bins + 1. For 35 bins
  // and iview 0 that gives 180 / 36 = 5 degrees.
  const double deg = w.opt.iview >= 1 ? 180.0 / bins : 180.0 / (bins + 1);
  w.wave_dtheta = deg * kPi / 180.0;
}

// Merges the 35 bins into `b` bins of 35 / b each and rescales to the wider bins.
void merge_bins(Array2<double>& e, int nf, int b) {
  // Integer division gives 7 bins a group for b = 5 and 5 for b = 7, so every one of the 35 bins
  // lands in exactly one group.
  const int g = 35 / b;
  Array2<double> out(kWaveMaxFreq, kWaveMaxFreq, 0.0);
  for (int k = 1; k <= nf; ++k)
    for (int nb = 1; nb <= b; ++nb)
      for (int m = (nb - 1) * g + 1; m <= nb * g; ++m) out(k, nb) += e(k, m);
  // The ratio of the 36-part width to the (b + 1)-part width that set_dtheta gives, so the summed
  // densities are spread over the wider bin. For b = 5 that is 6 / 36.
  const double scale = (b + 1.0) / 36.0;
  for (auto& v : out.vec()) v *= scale;
  e = std::move(out);
}

// Takes the energy-weighted mean and spread of direction over all 35 bins, angles counted from
// -pi/2. A narrow spectrum (spread < 0.2 rad) with weak winds keeps a 7-bin window around its mean
// bin. Otherwise the spectrum is merged into 5 bins, or 7 when the winds are not weak.
void fast_mode(WaveModel& w, Diag& d) {
  wave_screen(d, {"********************** ", "* FAST MODE SELECTED * ", "********************** "});
  const double dt = w.wave_dtheta;
  double total = 0.0, s1 = 0.0, s2 = 0.0;
  for (int m = 1; m <= 35; ++m) {
    double dm = 0.0;
    for (int k = 1; k <= w.wave_nf; ++k) dm += w.wave_spec(k, m);
    const double th = m * dt - kPi / 2.0;
    total += dm;
    s1 += th * dm;
    s2 += th * th * dm;
  }
  const double a = s1 / (total + 1e-6);
  const double spread = std::sqrt(std::abs(s2 / (total + 1e-6) - a * a));
  if (spread < 0.2 && w.wave_in_value < 0.1) {
    // A mean on a bin's own angle picks that bin: the guard against an empty spectrum and the
    // round-off leave it a hair short of it.
    const int c = std::max(1, static_cast<int>((a + kPi / 2.0) / dt + 1e-3));
    int first = 0, last = 0;
    // Within 6 bins of the middle bin 18, the window is c-3..c+3 with its top held in 7..35. For c
    // = 18 that is 15..21, and for c = 12 it is 9..15. A higher c ends the window at c, and c <=
    // 11 starts it at c.
    if (std::abs(c - 18) < 7) {
      last = std::clamp(c + 3, 7, 35);
      first = last - 6;
    } else if (c >= 11) {
      first = c - 6;
      last = c;
    } else {
      first = c;
      last = c + 6;
    }
    w.wave_dir_first = first;
    w.wave_dir_last = last;
    w.wave_dir_mode = 1;
    wave_screen(d, {"New Bin Indices =" + list_int(first) + list_int(last)});
    // h is the height over the new window only. Since height goes as the square root of energy,
    // scaling by (hs / h)^2 brings the window back to the height of the full spectrum.
    const double h = wave_band_height(w, w.wave_nf);
    if (h > 0.01) {
      const double s = (w.wave_hs / h) * (w.wave_hs / h);
      for (int m = first; m <= last; ++m)
        for (int k = 1; k <= w.wave_nf; ++k) w.wave_spec(k, m) *= s;
    }
  } else {
    const int b = w.wave_in_value >= 0.1 ? 7 : 5;
    merge_bins(w.wave_spec, w.wave_nf, b);
    w.wave_dir_last = b;
    set_dtheta(w, b);
    // The middle of the merged bins: 3 for 5 bins, 4 for 7.
    w.wave_dir_mid = (b + 1) / 2;
    w.wave_dir_mode = 2;
    wave_screen(d, {"New Total Direction Bins =" + list_int(b)});
  }
}

// Mean direction and energy of a spectrum over the band.
double mean_dir(const WaveModel& w, const Array2<double>& e, double& energy, double& ss,
                double& cs) {
  // The outputs are the band's energy and its sine- and cosine-weighted sums; the return is their
  // vector mean angle.
  energy = ss = cs = 0.0;
  for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
    for (int k = 1; k <= w.wave_nf; ++k) {
      energy += e(k, m);
      ss += std::sin(w.wave_dir_angle(m)) * e(k, m);
      cs += std::cos(w.wave_dir_angle(m)) * e(k, m);
    }
  return std::atan2(ss, cs);
}

// The mean spectrum of a nested record's points and its weighting along the boundary.
void nested_points(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const int nf = w.wave_nf;
  std::vector<double> dir(1), energy(1);
  double ss = 0.0, cs = 0.0, sum_s = 0.0, sum_c = 0.0;
  // Point 0 is the record's own spectrum; any further points are read from the record.
  dir[0] = mean_dir(w, w.wave_spec, energy[0], ss, cs);
  sum_s += ss;
  sum_c += cs;
  if (w.wave_nspec_rec >= 2) {
    std::vector<Array2<double>> pts;
    if (!wave_record_points(w, ctx, d, pts)) {
      w.spec_ended = true;
      return;
    }
    for (auto& e : pts) {
      if (w.wave_dir_mode == 2) merge_bins(e, nf, w.wave_dir_last);
      for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
        for (int k = 1; k <= nf; ++k) w.wave_spec(k, m) += e(k, m);
      double en = 0.0;
      dir.push_back(mean_dir(w, e, en, ss, cs));
      energy.push_back(en);
      sum_s += ss;
      sum_c += cs;
    }
  }
  const int p = static_cast<int>(dir.size());
  // Points without a position or height get zeros, so each point has one entry.
  for (auto* v : {&w.wave_pt_x, &w.wave_pt_y, &w.wave_pt_height})
    if (static_cast<int>(v->size()) < p) v->resize(static_cast<size_t>(p), 0.0);
  // Mean of the summed vectors, so energetic points weigh more than the others.
  const double mean = std::atan2(sum_s, sum_c);
  for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
    for (int k = 1; k <= nf; ++k) w.wave_spec(k, m) /= p;
  double emean = 0.0, h2 = 0.0;
  for (int q = 0; q < p; ++q) {
    emean += energy[static_cast<size_t>(q)] / p;
    const double h = w.wave_pt_height[static_cast<size_t>(q)];
    h2 += h * h / p;
  }
  for (int q = 0; q < p; ++q) {
    // Directions become offsets from the mean in bins, and energies become ratios to the mean
    // energy. Energies 2 and 6 give a mean of 4 and ratios 0.5 and 1.5; a zero mean gives 1
    // everywhere.
    dir[static_cast<size_t>(q)] = (dir[static_cast<size_t>(q)] - mean) / w.wave_dtheta;
    energy[static_cast<size_t>(q)] = emean > 0.0 ? energy[static_cast<size_t>(q)] / emean : 1.0;
  }
  // The boundary height is the rms of the point heights.
  w.wave_hmax_bnd = std::sqrt(h2);

  // The seaward side: the grid's first column, or in the second pass its last.
  const double s = w.wave_sin_azimuth, c = w.wave_cos_azimuth;
  const bool far = w.wave_view_pass == 2;
  const double xl = far ? w.wave_len_x : 0.0;
  // Turns grid-local (xl, y) by the azimuth about (x0, y0) into world coordinates.
  auto at = [&](double y, double& x, double& yy) {
    x = w.wave_x0 + xl * c - y * s;
    yy = w.wave_y0 + xl * s + y * c;
  };
  std::vector<double> ex(w.wave_pt_x.begin(), w.wave_pt_x.begin() + p);
  std::vector<double> ey(w.wave_pt_y.begin(), w.wave_pt_y.begin() + p);
  // Both corners of the seaward side copy the nearest point, so the weighting below always has
  // values at the ends. A tie keeps the lower index.
  for (double y : {0.0, w.wave_len_y}) {
    double x = 0.0, yy = 0.0;
    at(y, x, yy);
    int best = 0;
    double bd = 1e300;
    for (int q = 0; q < p; ++q) {
      const double dd = std::hypot(x - ex[static_cast<size_t>(q)], yy - ey[static_cast<size_t>(q)]);
      if (dd < bd) {
        bd = dd;
        best = q;
      }
    }
    ex.push_back(x);
    ey.push_back(yy);
    dir.push_back(dir[static_cast<size_t>(best)]);
    energy.push_back(energy[static_cast<size_t>(best)]);
  }
  w.wave_pt_dir = dir;
  w.wave_pt_energy = energy;
  const int nj = w.wave_nj;
  double y = far ? w.wave_len_y : 0.0;
  for (int j = 1; j <= nj; ++j) {
    double x = 0.0, yy = 0.0;
    at(y, x, yy);
    double sw = 0.0, se = 0.0, sd = 0.0;
    bool own = false;
    for (size_t q = 0; q < ex.size() && !own; ++q) {
      const double d2 = (x - ex[q]) * (x - ex[q]) + (yy - ey[q]) * (yy - ey[q]);
      // A point within 5 m (the squared distance under 25) gives its values outright. That also
      // catches a zero distance before the divisions below.
      if (d2 < 25.0) {
        own = true;
        w.wave_row_weight(j) = energy[q];
        w.wave_row_dir_shift(j) = dir[q];
      } else {
        sw += 1.0 / d2;
        se += energy[q] / d2;
        sd += dir[q] / d2;
      }
    }
    if (!own) {
      w.wave_row_weight(j) = se / sw;
      w.wave_row_dir_shift(j) = sd / sw;
    }
    // In the second pass the rows are walked down from len_y.
    y += far ? -w.wave_dy(nj + 1 - j) : w.wave_dy(j);
  }
}

void parent_rotation(WaveModel& w, Diag& d) {
  double r = w.wave_nest_azimuth - w.wave_azimuth;
  // Azimuths of many turns (a damaged header) come back to within half a turn each first: the
  // turn of one wrap below would leave a count of bins beyond any integer.
  if (!(std::abs(r) <= 720.0))
    r = std::remainder(
        std::remainder(w.wave_nest_azimuth, 360.0) - std::remainder(w.wave_azimuth, 360.0), 360.0);
  // The input direction takes the whole turn before it is brought within ±360.
  w.wave_in_dir += r;
  if (r > 360.0) r -= 360.0;
  if (r < -360.0) r += 360.0;
  const double nb = w.wave_dir_mode == 2 ? w.wave_dir_last : w.wave_nd;
  // The turn in bins, at (nb + 1) / 180 bins a degree. For r = 10 and nb = 35 that is 2.0 bins.
  const double b = r * (nb + 1.0) / 180.0;
  if (std::abs(b) < 0.01) return;
  wave_screen(d, {" ", "Child Grid total rotation bin(s) =" + list_int(std::lround(b)), " "});
  const int first = w.wave_dir_first, last = w.wave_dir_last;
  // Truncation toward zero, so the fraction b - n has the sign of b.
  const int n = static_cast<int>(b);
  auto& e = w.wave_spec;
  for (int k = 1; k <= w.wave_nf; ++k) {
    std::vector<double> v(static_cast<size_t>(last + 2), 0.0);
    for (int m = first; m <= last; ++m)
      v[static_cast<size_t>(std::clamp(m + n, first, last))] += e(k, m);
    const double f = b - n;
    if (std::abs(f) >= 0.01) {
      std::vector<double> t = v;
      const double a = std::abs(f);
      // Fractional shift: each bin keeps 1 - |f| and takes |f| from the neighbour on the side the
      // turn comes from. For b = 2.3, bin m gets 0.7 v[m] + 0.3 v[m-1].
      for (int m = first; m <= last; ++m) {
        const auto um = static_cast<size_t>(m);
        t[um] = (1.0 - a) * v[um];
        if (f > 0.0 && m > first) t[um] += a * v[um - 1];
        if (f < 0.0 && m < last) t[um] += a * v[um + 1];
      }
      v = t;
    }
    for (int m = first; m <= last; ++m) e(k, m) = v[static_cast<size_t>(m)];
  }
}

}  // namespace

double wave_band_height(const WaveModel& w, int nf) {
  double m0 = 0.0;
  for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
    for (int k = 1; k <= nf; ++k) m0 += w.wave_spec(k, m) * w.wave_df(k);
  // Hm0 = 4 sqrt(m0), with m0 the band's energy times df and dtheta. For dtheta * m0 = 0.25 the
  // height is 2 m; a negative sum gives 0.
  return 4.0 * std::sqrt(std::max(0.0, w.wave_dtheta * m0));
}

void wave_bins(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const WaveOptions& o = w.opt;
  set_dtheta(w, w.wave_nd);
  if (w.wave_in_dir > 270.0) w.wave_in_dir -= 360.0;
  if (w.wave_in_dir < -270.0) w.wave_in_dir += 360.0;
  freq_widths(w);
  w.wave_hs = wave_band_height(w, w.wave_nf);

  // Calm input and weak winds.
  double& u = w.wave_in_value;
  // An empty spectrum whose peak lies above the lowest frequency gets a peak frequency of 0.04.
  if (w.wave_hs < 0.01 && w.wave_fp > w.wave_freq(1)) w.wave_fp = 0.04;
  if (o.ibnd < 1 && w.wave_hs < 0.02 && u >= 0.1) {
    auto& f = w.wave_freq;
    // The downward scan leaves k0 at the lowest frequency that is at least 0.1, or at 1 if there
    // is none.
    int k0 = 1;
    for (int k = w.wave_nf; k >= 1; --k)
      if (f(k) >= 0.1) k0 = k;
    const int n = w.wave_nf - k0 + 1;
    for (int k = 1; k <= n; ++k) f(k) = f(k + k0 - 1);
    w.wave_nf = n;
    if (f(1) != 0.1) {
      // The list keeps within its 50 places: the highest frequency makes room.
      const int keep = std::min(w.wave_nf, kWaveMaxFreq - 1);
      for (int k = keep; k >= 1; --k) f(k + 1) = f(k);
      f(1) = 0.1;
      w.wave_nf = keep + 1;
    }
    freq_widths(w);
  }
  // A wind value strictly between 0.01 and 3.99 becomes 4.0.
  if ((w.wave_hs < 0.01 || o.iview >= 1) && std::abs(u - 2.0) < 1.99) u = 4.0;

  if (w.wave_spec_flag == -1 && w.wave_nd == 35) fast_mode(w, d);

  // Bins start at -pi/2; with iview >= 1 they move half a bin. Either way bin 18 of 35 falls on
  // angle 0.
  const double off = kPi / 2.0 + (o.iview >= 1 ? w.wave_dtheta / 2.0 : 0.0);
  // After fast mode, wave_dir_last may be the merged count.
  for (int m = 1; m <= w.wave_dir_last; ++m) {
    w.wave_dir_angle(m) = m * w.wave_dtheta - off;
    w.wave_dir_cos(m) = std::cos(w.wave_dir_angle(m));
    w.wave_dir_sin(m) = std::sin(w.wave_dir_angle(m));
  }

  // An empty spectrum gets a seed from which the propagation grows the wind sea.
  double sum = 0.0;
  for (int m = w.wave_dir_first; m <= w.wave_dir_last; ++m)
    for (int k = 1; k <= w.wave_nf; ++k) sum += w.wave_spec(k, m);
  if (sum < 1e-4) {
    // For u = 30 and g = 9.81, 0.9 g / u = 0.294; smaller winds reach the 0.36 cap. The seed goes
    // in at the lowest frequency above this value, or the highest frequency if there is none.
    w.wave_in_aux = u > 0.0 ? std::min(0.9 * w.wave_grav / u, 0.36) : 0.36;
    int ks = w.wave_nf;
    for (int k = w.wave_nf; k >= 1; --k)
      if (w.wave_freq(k) > w.wave_in_aux) ks = k;
    w.wave_spec(ks, (w.wave_dir_first + w.wave_dir_last) / 2) = 1e-4;
  }

  if (o.ibnd >= 1) {
    nested_points(w, ctx, d);
    if (w.spec_ended) return;
    parent_rotation(w, d);
  }
}

// Returns true only when a calm, unsteered input below the dry depth fills the fields with fixed
// values.
bool wave_measure(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const int first = w.wave_dir_first, last = w.wave_dir_last, nf = w.wave_nf;
  int peak = 1;
  double best = 0.0;
  for (int m = first; m <= last; ++m) {
    double s = 0.0;
    for (int k = 1; k <= nf; ++k) s += w.wave_spec(k, m);
    // The strict comparison keeps the first largest bin; an empty band leaves bin 1.
    if (s > best) {
      best = s;
      peak = m;
    }
  }
  w.wave_incident_dir = w.wave_incident_dir_copy = w.wave_dir_angle(peak);
  freq_widths(w);
  double hs = wave_band_height(w, nf);
  // Without a boundary height, the spectrum's own height stands in for it.
  if (w.wave_hmax_bnd < 1e-4) w.wave_hmax_bnd = hs;
  // Energies or bin widths so large that the height overflows would scale the spectrum by NaN.
  if (!std::isfinite(hs) || !std::isfinite(w.wave_hmax_bnd))
    diag_error(d, {"The spectrum input's wave height is too large to compute: 4*sqrt(E) =" +
                       list_real(hs) + ", boundary height =" + list_real(w.wave_hmax_bnd),
                   "  File: " + w.spec_file.name()});
  // A spectrum without energy has no scale: it stays empty.
  if ((w.opt.ibnd >= 1 || hs > w.wave_hmax_bnd) && hs > 0.0) {
    // With nesting, the spectrum is always scaled to the boundary height; without it, the height
    // is only capped. For hs = 2 and a boundary height of 1.5, s = 0.5625.
    const double s = (w.wave_hmax_bnd / hs) * (w.wave_hmax_bnd / hs);
    for (int m = first; m <= last; ++m)
      for (int k = 1; k <= nf; ++k) w.wave_spec(k, m) *= s;
    hs = w.wave_hmax_bnd;
  }
  w.wave_hs = hs;
  // The second pass needs only the height.
  if (w.wave_view_pass == 2) return false;
  w.wave_hs_orig = hs;

  const std::string line = "Original 4*sqrt(E) :" + list_real(hs) + " m";
  wave_say(ctx, d, {line});
  wave_screen(d, {"isteer,iidate =" + list_int(w.isteer) + list_int(w.iidate)});
  if (w.wave_wind_on == 1) w.wave_in_value = 1.0;
  const double u = w.wave_in_value;
  if (u < 0.1 && w.isteer == 0 && hs < w.wave_dry_depth) {
    const int ni = w.wave_ni, nj = w.wave_nj;
    // The output counts take the grid counts crosswise: out_nj gets ni.
    w.wave_out_nj = ni;
    w.wave_out_ni = nj;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) w.wave_depth_local(i, j) = w.wave_depth(i, j) + w.wave_in_eta;
    w.wave_height_pass.fill(0.01);
    w.wave_period.fill(1.0);
    w.wave_dir.fill(0.0);
    w.wave_field_block2.fill(0.0);
    w.wave_period2.fill(1.0);
    w.wave_dir2.fill(0.0);
    w.wave_node_ni = ni + 1;
    w.wave_node_nj = nj + 1;
    for (int i = 1; i <= ni; ++i)
      wave_screen(d, {"Column " + fort_i(i, 12), "Average wave height = " + fort_f(0.01, 10, 4)});
    return true;
  }
  w.wave_wind_origin = false;
  // The first pass ends before the wind decision.
  if (w.wave_view_pass == 1) return false;
  bool wind = false;
  if (w.opt.ibnd >= 1 && hs >= 0.01) {
    wind = u >= 0.1;
  } else {
    // A nested input without height gets 0.02 m.
    if (w.opt.ibnd >= 1) w.wave_hs = 0.02;
    if (u >= 0.1) {
      if (w.wave_hs < 0.01) w.wave_spec_flag = 2;
      wind = true;
    }
  }
  // Wind counts as the origin only when the spectrum flag is 2.
  w.wave_wind_origin = wind && w.wave_spec_flag == 2;
  wave_screen(d, {" "});
  return false;
}

}  // namespace kav
