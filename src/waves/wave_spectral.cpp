// Wave formulas beyond a single linear wave: the bottom orbital velocity of a spectrum, and
// first-order cnoidal waves.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/fatal_error.h"
#include "waves/wave_formulas.h"

namespace kav {

namespace {

constexpr double kSpectralTwoPi = 6.283185307179586;
constexpr double kSpectralPi = 3.141592653589793;

}  // namespace

// The representative orbital amplitude and period of a spectrum of bottom velocity (Soulsby, 1987,
// Coastal Engineering 11, 371-380; Wiberg and Sherwood, 2008, Computers & Geosciences 34,
// 1243-1262): sqrt(2 m0) and sqrt(m0 / m2) of its moments.
WaveOrbital wave_orbital_spectrum(Diag& d, const std::vector<double>& f,
                                  const std::vector<double>& S, double df, double h, double grav) {
  KAV_CHECK(f.size() == S.size());
  WaveOrbital r;
  double m0 = 0.0, m2 = 0.0, top = 0.0;
  for (size_t n = 0; n < f.size(); ++n) {
    if (S[n] > top) {
      top = S[n];
      r.tb = 1.0 / f[n];
    }
    if (!(S[n] > 0.0)) continue;
    const double k = wavenumber(d, kSpectralTwoPi * f[n], 0.0, h, 0.0, 0.0, grav);
    const double a = kSpectralTwoPi * f[n] / std::sinh(k * h);
    const double su = a * a * S[n];
    m0 += su * df;
    m2 += f[n] * f[n] * su * df;
  }
  r.ub = std::sqrt(2.0 * m0);
  if (m2 > 0.0) r.tb = std::sqrt(m0 / m2);
  return r;
}

WaveOrbital wave_orbital_jonswap(Diag& d, double H, double Tp, double h, double grav) {
  if (!(H > 0.0 && Tp > 0.0 && h > 0.0)) return {};
  // The JONSWAP shape with the mean peak enhancement 3.3 of Hasselmann et al. (1973, Dtsch.
  // Hydrogr. Z. A8(12)); the factor 0.20519374 makes the 97 bins below hold the variance H^2/16
  // for that enhancement.
  constexpr double gamma = 3.3;
  const double fp = 1.0 / Tp;
  const double df = 0.05 * fp;
  std::vector<double> f(97), S(97);
  for (int n = 0; n < 97; ++n) {
    const double fn = (0.2 + 0.05 * n) * fp;
    const double width = fn <= fp ? 0.07 : 0.09;
    const double x = (fn - fp) / (width * fp);
    const double ratio = fp / fn;
    f[static_cast<size_t>(n)] = fn;
    S[static_cast<size_t>(n)] = 0.20519374 * H * H * std::pow(Tp, -4.0) * std::pow(fn, -5.0) *
                                std::exp(-1.25 * std::pow(ratio, 4.0)) *
                                std::pow(gamma, std::exp(-0.5 * x * x));
  }
  return wave_orbital_spectrum(d, f, S, df, h, grav);
}

namespace {

// The complete elliptic integrals K and E of parameter m = 1 - m1 and their derivatives with
// respect to m1, by the polynomial approximations of Abramowitz and Stegun (1964), 17.3.34 and
// 17.3.36 (error below 2e-8), which stay accurate as m1 tends to 0, the solitary wave.
struct Elliptic {
  double K, E, dK, dE;
};

Elliptic elliptic_series(double m1) {
  static constexpr double ka[] = {1.38629436112, 0.09666344259, 0.03590092383, 0.03742563713,
                                  0.01451196212};
  static constexpr double kb[] = {0.5, 0.12498593597, 0.06880248576, 0.03328355346, 0.00441787012};
  static constexpr double ea[] = {1.0, 0.44325141463, 0.06260601220, 0.04757383546, 0.01736506451};
  static constexpr double eb[] = {0.0, 0.24998368310, 0.09200180037, 0.04069697526, 0.00526449639};
  const double lg = std::log(1.0 / m1);
  auto poly = [m1](const double* c, double& value, double& slope) {
    value = 0.0;
    slope = 0.0;
    for (int n = 4; n >= 0; --n) {
      slope = slope * m1 + value;
      value = value * m1 + c[n];
    }
  };
  double pa, dpa, pb, dpb;
  Elliptic r{};
  poly(ka, pa, dpa);
  poly(kb, pb, dpb);
  r.K = pa + pb * lg;
  r.dK = dpa + dpb * lg - pb / m1;
  poly(ea, pa, dpa);
  poly(eb, pb, dpb);
  r.E = pa + pb * lg;
  r.dE = dpa + dpb * lg - pb / m1;
  return r;
}

// The period relation of first-order cnoidal waves (Svendsen, 2006, Introduction to Nearshore
// Hydrodynamics, ch. 10, with h the mean depth): L/h = sqrt(16 m / (3 H/h)) K and
// c^2 = g h (1 + H/(m h) (2 - m - 3 E/K)), so that G = L/h - T sqrt(g/h) c/sqrt(g h) = 0.
struct Relation {
  double G = 0.0, dG = 0.0;  // dG with respect to m1
  double c2 = 0.0;           // (c / sqrt(g h))^2
  double K = 0.0;
};

Relation cnoidal_relation(double m1, double eps, double tau) {
  const double m = 1.0 - m1;
  const Elliptic e = elliptic_series(m1);
  Relation r;
  r.K = e.K;
  const double s = std::sqrt(16.0 / (3.0 * eps));
  const double a = s * std::sqrt(m) * e.K;
  const double da = s * (-e.K / (2.0 * std::sqrt(m)) + std::sqrt(m) * e.dK);
  const double p = 2.0 - m - 3.0 * e.E / e.K;
  const double dp = 1.0 - 3.0 * (e.dE * e.K - e.E * e.dK) / (e.K * e.K);
  r.c2 = 1.0 + eps / m * p;
  const double dc2 = eps * (p / (m * m) + dp / m);
  const double b = std::sqrt(std::max(r.c2, 0.0));
  r.G = a - tau * b;
  r.dG = da - tau * dc2 / (2.0 * std::max(b, 1e-12));
  return r;
}

std::string step_line(int i, double m1, double ur) {
  std::ostringstream o;
  o << " i = " << i << ", em1 = " << m1 << ", Ur = " << ur;
  return o.str();
}

}  // namespace

CnoidalWave wave_cnoidal(Diag& d, double H, double T, double h, double grav) {
  CnoidalWave w;
  if (!(H > 0.0 && T > 0.0 && h > 0.0)) return w;
  const double eps = H / h, tau = T * std::sqrt(grav / h);
  // The start: the Ursell number of the linear wave, turned into m with K of the sinusoidal wave
  // (small Ursell numbers) or of the solitary wave, K = ln(4 / sqrt(m1)) (large ones). The
  // relation has a second, spurious root where c^2 is nearly 0; starting from the linear wave
  // keeps the iteration on the wave's own branch.
  const double kh = wavenumber(d, kSpectralTwoPi / T, 0.0, h, 0.0, 0.0, grav) * h;
  const double ur0 = eps * (kSpectralTwoPi / kh) * (kSpectralTwoPi / kh);
  const double m_sin = 3.0 * ur0 / (4.0 * kSpectralPi * kSpectralPi);
  double m1 = m_sin < 0.5 ? 1.0 - m_sin
                          : std::min(16.0 * std::exp(-2.0 * std::sqrt(3.0 * ur0 / 16.0)), 0.5);
  m1 = std::clamp(m1, 1e-300, 1.0 - 1e-12);
  Relation r = cnoidal_relation(m1, eps, tau);
  for (int i = 1; i <= 10; ++i) {
    // Newton on q = ln(m1): smooth as the wave tends to the solitary one, and m1 stays positive.
    const double q = std::log(m1);
    double step = -r.G / (m1 * r.dG);
    double next = m1;
    Relation rn;
    for (int halve = 0; halve < 40; ++halve) {
      const double qn = std::min(q + step, -1e-12);
      next = std::exp(qn);
      rn = cnoidal_relation(next, eps, tau);
      if (rn.c2 > 0.0 && std::isfinite(rn.G)) break;
      step *= 0.5;
    }
    const double change = std::abs(next - m1);
    m1 = next;
    r = rn;
    w.steps = i;
    const double ur = 16.0 / 3.0 * (1.0 - m1) * r.K * r.K;
    diag_print(d, {step_line(i, m1, ur)});
    if (change < 0.001 * std::min(m1, 1.0 - m1)) {
      w.converged = true;
      break;
    }
  }
  w.m1 = m1;
  w.m = 1.0 - m1;
  w.ur = 16.0 / 3.0 * w.m * r.K * r.K;
  w.length = h * std::sqrt(w.ur / eps);
  w.celerity = std::sqrt(grav * h * r.c2);
  return w;
}

}  // namespace kav
