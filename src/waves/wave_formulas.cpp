#include "waves/wave_formulas.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/fatal_error.h"
#include "numerics/special_functions.h"

namespace kav {

namespace {

constexpr double kG = 9.806;

double cosh2(double x) {
  const double c = std::cosh(x);
  return c * c;
}

// Whether the along-wave current b stops waves of absolute angular frequency omega in depth h:
// against it (b < 0) the relation omega = sigma(k) + k b has a root with cg + b > 0 only up to
// the frequency sigma(k*) + k* b of the wave number k* whose group speed is -b (the group speed
// falls from sqrt(g h) as k grows). Exact dispersion, whatever an iteration made of it.
bool blocked_by(double h, double b, double omega) {
  if (!(b < 0.0) || !(h > 0.0)) return false;
  if (-b >= std::sqrt(kG * h)) return true;
  auto kinematics = [&](double k, double& sigma, double& cg) {
    const double kh = k * h;
    sigma = std::sqrt(kG * k * std::tanh(std::min(kh, 20.0)));
    cg = sigma / k * (kh > 20.0 ? 0.5 : 0.5 + kh / std::sinh(2.0 * kh));
  };
  double sigma = 0.0, cg = 0.0, lo = 1e-6 / h, hi = lo;
  do {
    lo = hi;
    hi *= 2.0;
    kinematics(hi, sigma, cg);
  } while (cg + b > 0.0 && hi < 1e9);
  for (int it = 0; it < 80; ++it) {
    const double mid = 0.5 * (lo + hi);
    kinematics(mid, sigma, cg);
    (cg + b > 0.0 ? lo : hi) = mid;
  }
  kinematics(lo, sigma, cg);
  return omega >= sigma + lo * b;
}

}  // namespace

WaveDispersionPoint wave_dispersion_point(double h, double u, double v, double omega) {
  WaveDispersionPoint p;
  p.h = h;
  p.u = u;
  p.v = v;
  p.omega = omega;
  p.speed = std::sqrt(u * u + v * v);
  if (p.speed >= 0.01) p.current_dir = std::atan2(v, u);
  const double x = omega * std::sqrt(h / kG);
  p.k0h = x * x / std::pow(1.0 - std::exp(-std::pow(x, 2.5)), 0.4);
  p.k0 = p.k0h / h;
  WaveKinematics& f = p.fallback;
  f.k = p.k0;
  f.sigma = omega;
  f.c = omega / p.k0;
  f.cg = f.c * (0.5 + p.k0h / std::sinh(std::min(2.0 * p.k0h, 10.0)));
  p.k0_usable = p.k0 > 0.0 && std::isfinite(p.k0);
  if (!p.k0_usable) return p;
  if (p.speed >= 0.01) {
    p.t0 = kG * std::tanh(std::min(p.k0h, 10.0));
    p.s0 = kG * h / cosh2(std::min(p.k0h, 10.0));
  }
  p.still_usable = !(p.k0 < 1e-5);
  if (p.still_usable) {
    const double kh = p.k0 * h;
    WaveKinematics& r = p.still;
    r.k = p.k0;
    r.sigma = std::sqrt(kG * p.k0 * std::tanh(std::min(kh, 10.0)));
    r.c = r.sigma / p.k0;
    r.cg = r.c * (0.5 + kh / std::sinh(std::min(2.0 * kh, 10.0)));
  }
  return p;
}

WaveKinematics wave_dispersion_dir(const WaveDispersionPoint& p, double theta, double cos_theta,
                                   double sin_theta) {
  if (!p.k0_usable) return p.fallback;
  const double b = p.u * cos_theta + p.v * sin_theta;
  const double e = p.speed >= 0.01 ? std::cos(theta - p.current_dir) : 0.0;
  // The answer without current, marked where the current blocks the waves.
  auto fallback = [&] {
    WaveKinematics r = p.fallback;
    r.blocked = blocked_by(p.h, b, p.omega);
    return r;
  };
  if (!(p.speed >= 0.01 && std::abs(e) >= 0.5)) {
    // The current does not count: the answer without it, unless it blocks the energy.
    if (!p.still_usable) return p.fallback;
    if (p.still.cg + b <= 0.0) return fallback();
    return p.still;
  }
  const double h = p.h, omega = p.omega, speed = p.speed;
  double t0 = p.t0, s0 = p.s0;
  double k = p.k0;
  bool ok = false, deep = false;
  for (int step = 1; step <= 40; ++step) {
    const double q = k * speed * e - omega;
    const double rr = 2.0 * q * b - t0 - k * s0;
    if (std::abs(rr) < 1e-10) break;
    const double kn = k - (q * q - k * t0) / rr;
    if (std::abs(kn - k) / kn < 1e-5) {
      k = kn;
      ok = true;
      break;
    }
    if (kn * h <= 0.0) break;
    // Past k h = 30 the relation is the deep-water one, sigma^2 = g k, at any depth.
    if (kn * h >= 30.0) {
      deep = true;
      t0 = kG;
      s0 = 0.0;
    }
    k = kn;
  }
  if (!ok || k < 1e-5) return fallback();
  const double kh = k * h;
  WaveKinematics r;
  r.k = k;
  if (deep) {
    r.sigma = std::sqrt(kG * k);
    r.c = r.sigma / k;
    r.cg = 0.5 * r.c;
  } else {
    r.sigma = std::sqrt(kG * k * std::tanh(std::min(kh, 10.0)));
    r.c = r.sigma / k;
    r.cg = r.c * (0.5 + kh / std::sinh(std::min(2.0 * kh, 10.0)));
  }
  // The current stops or reverses the energy: blocking.
  if (r.cg + b <= 0.0) return fallback();
  return r;
}

WaveKinematics wave_dispersion_current(double theta, double h, double u, double v, double omega) {
  return wave_dispersion_dir(wave_dispersion_point(h, u, v, omega), theta, std::cos(theta),
                             std::sin(theta));
}

double wave_height_max(double h, double k) {
  const double gamma = std::max(0.64, 0.76 * k * h + 0.29);
  return 0.88 / std::max(k, 1e-6) * std::tanh(gamma * k * h / 0.88);
}

WaveBreaking wave_brk_model_a(double hmax, double hrms, double f) {
  WaveBreaking b;
  if (hrms < 1e-4) return b;
  const double qb = hrms >= hmax ? 1.0 : 15.7053 * std::exp(-2.754 * std::pow(hmax / hrms, 1.342));
  if (qb <= 0.02) return b;
  b.qb = qb;
  b.diss = -2.4525 * f * qb * hmax * hmax;
  b.flag = 1;
  b.rate = 0.815494418 * b.diss / (-hrms * hrms);
  return b;
}

WaveBreaking wave_brk_model_b(double h, double hmax, double hrms, double f) {
  WaveBreaking b;
  if (hrms < 1e-4) return b;
  const double r = hmax / hrms;
  const double qb = std::clamp(
      1.0 + 0.942808986 * (r * r * r + 1.5 * r) * std::exp(-r * r) - erf_series(r), 0.0, 1.0);
  if (qb <= 0.05) return b;
  b.qb = qb;
  b.diss = -2.601269 * f * qb * hrms * hrms * hrms / std::max(h, 1e-4);
  b.flag = 1;
  b.rate = 0.815494418 * b.diss / (-hrms * hrms);
  return b;
}

namespace {

constexpr double kFormulasTwoPi = 6.283185307179586;

std::string labelled(const char* label, double v) {
  std::ostringstream o;
  o << ' ' << label << ' ' << v;
  return o.str();
}

}  // namespace

namespace {

// How the Newton iteration on the dispersion relation with a current ended.
enum class KEnd { converged, steps_out, blocked, nan };

struct KSolve {
  double k = 0.0, k0 = 0.0;
  KEnd end = KEnd::converged;
};

// Newton steps on F(k) = g k tanh(k h) - (sigma - k Uk)^2 from an explicit deep-to-shallow guess
// without current (exponents 2.4908 and 0.4015) blended towards the Doppler-shifted one. A step
// that leaves 1e-6..1e6 gives 2 k0, a NaN step k0; otherwise the first step that moves less than
// `tol`, or the last step.
KSolve wavenumber_solve(double sigma, double theta, double h, double u, double v, double grav,
                        double tol, int max_steps) {
  KSolve s;
  const double x = sigma * std::sqrt(h / grav);
  const double k0 = x * x / std::pow(1.0 - std::exp(-std::pow(x, 2.4908)), 0.4015) / h;
  s.k0 = k0;
  const double uk = u * std::cos(theta) + v * std::sin(theta);
  double k = 0.7 * (sigma - k0 * uk) * (sigma - k0 * uk) / (grav * std::tanh(k0 * h)) + 0.3 * k0;
  for (int step = 1; step <= max_steps; ++step) {
    const double t = std::tanh(k * h);
    const double r = sigma - k * uk;
    const double f = grav * k * t - r * r;
    const double df = grav * (t + k * h * (1.0 - t * t)) + 2.0 * uk * r;
    const double kn = k - f / df;
    if (kn < 1e-6 || kn > 1e6) {
      s.k = 2.0 * k0;
      s.end = KEnd::blocked;
      return s;
    }
    if (std::isnan(kn)) {
      s.k = k0;
      s.end = KEnd::nan;
      return s;
    }
    if (std::abs(kn - k) < tol) {
      s.k = kn;
      return s;
    }
    k = kn;
  }
  s.k = k;
  s.end = KEnd::steps_out;
  return s;
}

Lines wavenumber_arguments(double sigma, double theta, double h, double u, double v) {
  return {labelled("wa=", sigma), labelled("wd=", theta), labelled("h=", h), labelled("u=", u),
          labelled("v=", v)};
}

}  // namespace

double wavenumber(Diag& d, double sigma, double theta, double h, double u, double v, double grav,
                  double tol) {
  const KSolve s = wavenumber_solve(sigma, theta, h, u, v, grav, tol, 6);
  if (s.end == KEnd::nan) {
    Lines lines = wavenumber_arguments(sigma, theta, h, u, v);
    lines.insert(lines.begin(), "ERROR: Calculated NaN value for wk in wavenumber");
#pragma omp critical(kav_wavenumber_message)
    diag_print(d, lines);
  }
  return s.k;
}

WaveKinematics wavenumber_celerity(Diag& d, double sigma, double theta, double h, double u,
                                   double v) {
  const KSolve s = wavenumber_solve(sigma, theta, h, u, v, 9.806, 1e-4, 10);
  if (s.end == KEnd::nan) {
    Lines lines = wavenumber_arguments(sigma, theta, h, u, v);
    lines.insert(lines.begin(), "Calculated NaN value for wk in wavenumber");
    diag_error(d, lines);
  }
  if (s.end == KEnd::blocked) {
    Lines lines = wavenumber_arguments(sigma, theta, h, u, v);
    lines.insert(lines.begin(), "Wave blocking detected in wavenumber");
#pragma omp critical(kav_wavenumber_message)
    diag_warning(d, lines);
  }
  WaveKinematics r;
  r.k = s.k;
  r.sigma = sigma - s.k * (u * std::cos(theta) + v * std::sin(theta));
  r.c = r.sigma / s.k;
  r.cg = r.c * wave_group_factor(s.k * h);
  return r;
}

double wavelength(Diag& d, double sigma, double theta, double h, double u, double v, double grav,
                  double tol) {
  return kFormulasTwoPi / wavenumber(d, sigma, theta, h, u, v, grav, tol);
}

double wave_orbital_velocity(double h, double H, double T, double L) {
  const double kh = std::min(kFormulasTwoPi * h / L, 10.0);
  return std::min(H, 0.78 * h) * (kFormulasTwoPi / 2.0) / (std::max(T, 2.0) * std::sinh(kh));
}

double wave_orbital_velocity_rep(double grav, double h, double H, double T) {
  const double x = std::sqrt(h / grav);
  return 0.19 * (1.0 + std::tanh(1.34 - 7.76 * x / T)) * H / x;
}

double wave_brk_fraction(double h, double H, double L, double gamma) {
  const double k = kFormulasTwoPi / L;
  const double hmax = 0.88 / k * std::tanh(gamma * k * h / 0.88);
  const double q = hmax / H;
  return std::exp(-q * q);
}

double wave_group_factor(double kh) {
  const double x = std::min(kh, 10.0);
  // kh/sinh(2 kh) tends to 1/2 in shallow water; at no depth it is that limit, not 0/0.
  if (x == 0.0) return 1.0;
  return 0.5 + x / std::sinh(2.0 * x);
}

RadStress wave_rad_stress_point(double E, double n, double ux, double uy) {
  RadStress s;
  s.sxx = E * ((ux * ux + 1.0) * n - 0.5);
  s.syy = E * ((uy * uy + 1.0) * n - 0.5);
  s.sxy = E * n * ux * uy;
  return s;
}

std::vector<WaveBreaking> wave_brk_model_a_list(Diag& d, std::span<const double> h,
                                                std::span<const double> H,
                                                std::span<const double> T, double grav) {
  KAV_CHECK(H.size() == h.size() && T.size() == h.size());
  std::vector<WaveBreaking> out(h.size());
  for (size_t p = 0; p < h.size(); ++p) {
    const double k = wavenumber(d, kFormulasTwoPi / T[p], 0.0, h[p], 0.0, 0.0, grav);
    out[p] = wave_brk_model_a(wave_height_max(h[p], k), H[p] / std::sqrt(2.0), 1.0 / T[p]);
  }
  return out;
}

double wave_brk_diss_single(double h, double H, double L, double T, double rho, double grav) {
  const double hmax = 0.14 * L * std::tanh(kFormulasTwoPi * h / L * 0.78 / 0.88);
  // No depth carries no wave to break.
  if (!(hmax > 0.0)) return 0.0;
  const double hrms = H / std::sqrt(2.0);
  const double r = hrms * hrms / (hmax * hmax);
  if (!(r > 0.0)) return 0.0;
  // The fit passes 1 a little beyond R = 1 (Hrms = Hmax), where every wave breaks: no more than
  // all of them break.
  const double qb = std::min(std::exp((0.9698 * r - 1.0) / (0.6574 * r)), 1.0);
  if (qb < 0.5) return 0.0;
  return 0.25 * rho * grav * qb * hmax * hmax / T;
}

}  // namespace kav
