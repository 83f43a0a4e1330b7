// TVD and two-slope limiters, and approximate Riemann fluxes of the depth-averaged equations.
#include "flow/riemann.h"

#include <algorithm>
#include <cmath>

namespace kav {

namespace tvd {

double lim_superbee(double r) {
  return std::max({0.0, std::min(2.0 * r, 1.0), std::min(r, 2.0)});
}
double lim_minmod(double r) {
  return std::max(0.0, std::min(r, 1.0));
}
double lim_osher(double r) {
  return std::max(0.0, std::min(r, 2.0));
}
double lim_vanleer(double r) {
  return (r + std::abs(r)) / (1.0 + std::abs(r));
}
double lim_charm(double r) {
  return r > 0.0 ? r * (1.0 + 3.0 * r) / ((r + 1.0) * (r + 1.0)) : 0.0;
}
double lim_hcus(double r) {
  return 1.5 * (r + std::abs(r)) / (r + 2.0);
}
double lim_hquick(double r) {
  return 2.0 * (r + std::abs(r)) / (r + 3.0);
}
double lim_ospre(double r) {
  return 1.5 * (r + r * r) / (1.0 + r + r * r);
}
double lim_koren(double r) {
  return std::max(0.0, std::min({2.0 * r, r / 3.0 + 2.0 / 3.0, 2.0}));
}
double lim_vanalbada(double r) {
  return (r + r * r) / (1.0 + r * r);
}
double lim_smart(double r) {
  return std::max(0.0, std::min({2.0 * r, 0.75 * r + 0.25, 4.0}));
}

}  // namespace tvd

namespace {
constexpr double slope_eps = 1e-15;
}

double slope_minmod(double a, double b) {
  return a * b < slope_eps ? 0.0 : std::copysign(std::min(std::abs(a), std::abs(b)), a);
}
double slope_average(double a, double b) {
  return 0.5 * (a + b);
}
double slope_harmonic(double a, double b) {
  return a * b < slope_eps ? 0.0 : 2.0 * a * b / (a + b);
}
double slope_vanalbada(double a, double b) {
  return (a * (slope_eps + b * b) + b * (slope_eps + a * a)) / (2.0 * slope_eps + a * a + b * b);
}
double slope_mc(double a, double b) {
  if (a * b < slope_eps) return 0.0;
  const double m =
      std::min({2.0 * std::abs(a), 2.0 * std::abs(b), 0.5 * (std::abs(a) + std::abs(b))});
  return std::copysign(m, a);
}

namespace {

// A side in the face's frame: normal and tangential velocity, celerity.
struct Normal {
  double h, eta, un, ut, c;
};

Normal to_normal(const RiemannSide& s, double nx, double ny, double grav) {
  return {s.h, s.eta, s.u * nx + s.v * ny, -s.u * ny + s.v * nx,
          std::sqrt(grav * std::max(s.h, 0.0))};
}

// Physical flux along the normal: volume, normal and tangential momentum.
struct Flux3 {
  double m, n, t;
};

Flux3 physical(const Normal& s, double grav) {
  const double q = s.h * s.un;
  return {q, q * s.un + 0.5 * grav * s.h * s.h, q * s.ut};
}

RiemannFlux to_xy(const Flux3& f, double nx, double ny) {
  return {f.m, f.n * nx - f.t * ny, f.n * ny + f.t * nx};
}

// Wave speeds of the HLL family: the star depth of the primitive-variable estimate (mean depth
// less the velocity jump over the celerities) raises each outer speed where the star depth
// exceeds that side's depth (a shock), after Toro (2001, "Shock-capturing methods for
// free-surface shallow flows", Wiley, sections 10.5.1-10.5.2); a dry side takes the dry-bed
// speeds u -+ 2c of the wet side.
void hll_speeds(const Normal& l, const Normal& r, bool ldry, bool rdry, double& sl, double& sr) {
  if (ldry) {
    sl = r.un - 2.0 * r.c;
    sr = r.un + r.c;
    return;
  }
  if (rdry) {
    sl = l.un - l.c;
    sr = l.un + 2.0 * l.c;
    return;
  }
  const double hs =
      std::max(0.0, 0.5 * (l.h + r.h) - 0.25 * (r.un - l.un) * (l.h + r.h) / (l.c + r.c));
  auto q = [&](double hk) { return hs > hk ? std::sqrt(0.5 * hs * (hs + hk)) / hk : 1.0; };
  sl = l.un - l.c * q(l.h);
  sr = r.un + r.c * q(r.h);
}

// The HLL flux of the volume (dissipation by the jump of the water level) and normal momentum.
Flux3 hll_flux(const Normal& l, const Normal& r, double sl, double sr, double grav) {
  const Flux3 fl = physical(l, grav), fr = physical(r, grav);
  if (sl >= 0.0) return fl;
  if (sr <= 0.0) return fr;
  const double d = sr - sl;
  return {(sr * fl.m - sl * fr.m + sl * sr * (r.eta - l.eta)) / d,
          (sr * fl.n - sl * fr.n + sl * sr * (r.h * r.un - l.h * l.un)) / d,
          (sr * fl.t - sl * fr.t + sl * sr * (r.h * r.ut - l.h * l.ut)) / d};
}

}  // namespace

RiemannFlux riemann_hll(const RiemannSide& left, const RiemannSide& right, double nx, double ny,
                        double grav, double hdry) {
  const bool ldry = left.h <= hdry, rdry = right.h <= hdry;
  if (ldry && rdry) return {};
  const Normal l = to_normal(left, nx, ny, grav), r = to_normal(right, nx, ny, grav);
  double sl = 0.0, sr = 0.0;
  hll_speeds(l, r, ldry, rdry, sl, sr);
  return to_xy(hll_flux(l, r, sl, sr, grav), nx, ny);
}

// HLLC for the shallow-water equations (Toro 2001, section 10.5): volume and normal momentum as
// HLL, the tangential momentum carried by the volume flux with the tangential velocity of the
// side the contact wave S* leaves behind.
RiemannFlux riemann_hllc(const RiemannSide& left, const RiemannSide& right, double nx, double ny,
                         double grav, double hdry) {
  const bool ldry = left.h < hdry, rdry = right.h < hdry;
  if (ldry && rdry) return {};
  const Normal l = to_normal(left, nx, ny, grav), r = to_normal(right, nx, ny, grav);
  double sl = 0.0, sr = 0.0;
  hll_speeds(l, r, ldry, rdry, sl, sr);
  Flux3 f = hll_flux(l, r, sl, sr, grav);
  if (sl < 0.0 && sr > 0.0) {
    const double den = r.h * (r.un - sr) - l.h * (l.un - sl);
    const double sstar =
        den != 0.0 ? (sl * r.h * (r.un - sr) - sr * l.h * (l.un - sl)) / den : 0.5 * (sl + sr);
    f.t = f.m * (sstar >= 0.0 ? l.ut : r.ut);
  }
  return to_xy(f, nx, ny);
}

// Roe's flux (Roe 1981, J. Comput. Phys. 43) for the shallow-water equations: central flux less
// the wave strengths times |eigenvalues| of the linearisation at the square-root-of-depth
// averaged velocity and the celerity sqrt(g (hL + hR) / 2).
RiemannFlux riemann_roe(const RiemannSide& left, const RiemannSide& right, double nx, double ny,
                        double grav, double hdry) {
  if (left.h <= hdry && right.h <= hdry) return {};
  const Normal l = to_normal(left, nx, ny, grav), r = to_normal(right, nx, ny, grav);
  const double sqrl = std::sqrt(std::max(l.h, 0.0)), sqrr = std::sqrt(std::max(r.h, 0.0));
  const double un = (sqrl * l.un + sqrr * r.un) / (sqrl + sqrr);
  const double ut = (sqrl * l.ut + sqrr * r.ut) / (sqrl + sqrr);
  const double c = std::sqrt(grav * 0.5 * (l.h + r.h));
  const double dh = r.h - l.h, dqn = r.h * r.un - l.h * l.un, dqt = r.h * r.ut - l.h * l.ut;
  const double a1 = ((un + c) * dh - dqn) / (2.0 * c);
  const double a3 = (dqn - (un - c) * dh) / (2.0 * c);
  const double a2 = dqt - ut * dh;
  const double l1 = std::abs(un - c), l2 = std::abs(un), l3 = std::abs(un + c);
  const Flux3 fl = physical(l, grav), fr = physical(r, grav);
  const Flux3 f = {0.5 * (fl.m + fr.m) - 0.5 * (l1 * a1 + l3 * a3),
                   0.5 * (fl.n + fr.n) - 0.5 * (l1 * a1 * (un - c) + l3 * a3 * (un + c)),
                   0.5 * (fl.t + fr.t) - 0.5 * (l1 * a1 * ut + l2 * a2 + l3 * a3 * ut)};
  return to_xy(f, nx, ny);
}

}  // namespace kav
