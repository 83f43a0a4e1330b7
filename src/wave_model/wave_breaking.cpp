// The three breaking formulas of the column solve that the driver never selects (it keeps the
// option to models A and B): a slope-dependent breaker height, the same with breaking carried
// on while the upstream cell breaks, and a bulk rms dissipation. Each records the cell's
// breaking index and dissipation as models A and B do.
#include <algorithm>
#include <cmath>

#include "wave_model/wave_prop.h"

namespace kav {

namespace {

constexpr double kG = 9.806;
constexpr double kGSquared = 96.15763;
constexpr double kQuarterPi = 0.7853982;

void no_breaking(WaveModel& w, int i, int j) {
  w.wave_break_flag(i, j) = 0;
  w.wave_dissip(i, j) = 0.0;
}

}  // namespace

double wave_brk_rayleigh_q(double x_limit, double h) {
  if (!(h > 0.0)) return 0.0;
  const double x = std::pow(1.6 * x_limit / h, 2);
  if (!(x <= 25.0)) return 0.0;
  return (1.0 + kQuarterPi * x) * std::exp(-kQuarterPi * x);
}

double wave_brk_rayleigh(double h_plus, double h_minus, double h, double c, double ds) {
  const double q_plus = wave_brk_rayleigh_q(h_plus, h);
  const double below = 1.0 - q_plus;
  // No wave lies below a zero upper limit: nothing can break between the limits.
  if (!(below > 0.0) || !(ds > 0.0)) return 0.0;
  return (wave_brk_rayleigh_q(h_minus, h) - q_plus) / below * c / ds;
}

double wave_brk_slope(WaveModel& w, int code, int i, int m, int j, double u, double v) {
  (void)code;
  const WaveProp& p = w.prop;
  const double mb = p.row_slope(m);
  if (mb < 0.0) {
    no_breaking(w, i, j);
    return 0.0;
  }
  const double l0 = w.wave_l0, t = w.wave_tp;
  double gamma = 1.0;
  if (u < 0.0) {
    const double xc = (std::hypot(u, v) / kGSquared) / (t * t * t) * std::pow(mb, 0.25) * l0;
    gamma = xc < 0.0005 ? 1.0 : xc < 0.0024 ? 1.13 - 260.0 * xc : 0.506;
  }
  const double a = 1.0 + 15.0 * std::pow(mb, 4.0 / 3.0);
  const double e = std::exp(-4.712389 * p.row_depth(m) * a / l0);
  const double hb = 0.17 * l0 * (1.0 - e) * gamma;
  const double delta = w.wave_pi * 0.1275 * p.step_dx * a * mb * e * gamma;
  const double h = p.col_height(j);
  const double rate = wave_brk_rayleigh(hb + delta, hb - delta, h, p.row_c(m), p.step_dx);
  if (rate <= 1e-10) {
    no_breaking(w, i, j);
  } else {
    w.wave_dissip(i, j) = -0.125 * kG * (h * h / 2.0) * rate;
    w.wave_break_flag(i, j) = 1;
  }
  return rate;
}

double wave_brk_persist(WaveModel& w, int code, int i, int m, int j) {
  const WaveProp& p = w.prop;
  const double len = p.row_len(m);
  if (!(len > 0.0) || p.brk_switch == 1 || code >= 6) {
    no_breaking(w, i, j);
    return 0.0;
  }
  const double mb = p.row_slope(m);
  const double a = mb <= 0.1 ? 5.0 * mb + 0.8 : 1.3;
  const double x = std::min(10.0, a * 7.14 * p.row_depth(m) / len);
  const double hb = 0.14 * len * std::tanh(x);
  const double h = p.col_height(j);
  const double hrms = h / std::sqrt(2.0);
  if (hrms <= hb) {
    w.wave_break_flag(i, j) = 0;
    // At the first column the upstream cell is the cell itself, just cleared.
    if (w.wave_break_flag(std::max(1, i - 1), j) == 0) {
      w.wave_dissip(i, j) = 0.0;
      return 0.0;
    }
  }
  const double delta = 0.5 * p.step_dx * a * mb / std::pow(std::cosh(x), 2);
  const double rate = wave_brk_rayleigh(hb + delta, hb - delta, h, p.row_c(m), p.step_dx);
  w.wave_dissip(i, j) = -0.125 * kG * hrms * hrms * rate;
  w.wave_break_flag(i, j) = 1;
  return rate;
}

double wave_brk_rms(WaveModel& w, int code, int i, int m, int j) {
  (void)code;
  const WaveProp& p = w.prop;
  const double len = p.row_len(m);
  if (!(len > 0.0)) {
    no_breaking(w, i, j);
    return 0.0;
  }
  const double k = w.wave_two_pi / len;
  const double hrms = p.col_height(j) / std::sqrt(2.0);
  const double kappa = k / std::tanh(k * p.row_depth(m));
  const double eps = 0.02116 * k * std::sqrt(kG * kappa) * std::pow(kappa / 0.6, 2) *
                     std::pow(hrms, 5) *
                     (1.0 - std::pow(1.0 + std::pow(hrms * kappa / 0.6, 2), -2.5));
  // The rate grows like hrms^5 at small heights: a row without waves loses nothing.
  const double rate = hrms > 0.0 ? 8.0 * eps / (kG * hrms * hrms) : 0.0;
  w.wave_dissip(i, j) = -eps;
  w.wave_break_flag(i, j) = eps > 1e-6 ? 1 : 0;
  return rate;
}

double wave_brk_select(WaveModel& w, int iwvbk, int code, int i, int m, int j, double u, double v) {
  switch (iwvbk) {
    case 1:
      return wave_brk_persist(w, code, i, m, j);
    case 2:
      return wave_brk_diss_a(w, code, i, m, j);
    case 3:
      return wave_brk_rms(w, code, i, m, j);
    case 4:
      return wave_brk_diss_b(w, code, i, m, j);
    default:
      return wave_brk_slope(w, code, i, m, j, u, v);
  }
}

}  // namespace kav
