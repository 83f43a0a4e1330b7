// Transport capacity after Wu, Wang and Jia (2000): bed load and suspended load from the excess
// of the bed stress over a critical Shields parameter of 0.03; with waves, the bed load of the
// crest and trough half cycles combined as vectors.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"

namespace kav {

namespace {

constexpr double kWuTwoPi = 2.0 * std::numbers::pi;
constexpr double kWuPi = std::numbers::pi;

// Half the angle between the current and the combined velocity of one half cycle, from the
// triangle of the orbital velocity sqrt(f), the current u and the combined velocity sqrt(gg).
double half_angle(double f, double u, double gg) {
  // The semi-perimeter is floored by c and u, so s - u and s - c stay non-negative. The half-angle
  // relation sin(A/2) = sqrt((s - u)(s - c) / (u c)) then uses 1e-15 against a zero side, and the
  // clamp at 1 keeps asin in its domain.
  const double a = std::sqrt(f);
  const double c = std::sqrt(gg);
  const double s = std::max({0.5 * (a + u + c), c, u});
  return std::asin(std::min(1.0, std::sqrt((s - u) * (s - c) / (c + 1e-15) / (u + 1e-15))));
}

}  // namespace

void sedcapac_wu(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                 const SedWaveFields* w) {
  const double rhow = f.hydro.rhow;
  const double rhos = s.sediment_density;
  const double g = f.hydro.grav;
  const double r = st.sed_reduced_gravity;
  const double fb = s.bed_load_scale_factor;
  const double fs = s.susp_load_scale_factor;
  // The depth in the conversion is floored at three times hmin.
  const double hfloor = 3.0 * f.hydro.hmin;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      // wet multiplies every load, so a dry cell gets zero loads, giving CtstarP 0 and rsk 0 (not
      // the 1 that dry_cell sets).
      const double wet = f.iwet(i) != 0 ? 1.0 : 0.0;
      const double u = f.uv(i);
      const double h = f.h(i);
      // The 1e-15 in the denominator keeps a cell with u = 0 finite.
      auto convert = [&](int k, double qb, double qs) {
        st.CtstarP(i, k) =
            std::min(s.capacity_max_total, rhos * (qb + qs) / (std::max(h, hfloor) * u + 1e-15));
        st.rsk(i, k) = qs / (qb + qs + 1e-15);
      };
      if (!w) {
        const double taub = f.tau_bed_mean(i);
        // The grain's share of Manning's n; a bed without friction (n = 0) is grain alone.
        const double rn =
            f.coefman(i) > 0.0 ? (std::pow(st.d50(i), 0.166667) / 20.0) / f.coefman(i) : 1.0;
        for (int k = 1; k <= s.nsed; ++k) {
          const double dk = st.diam(k);
          // The critical stress is Shields 0.03 scaled by xi. For dk = 0.0002 m, densities 2650
          // and 1000, g = 9.81 and xi = 1, it is about 0.097 Pa.
          const double taucr = st.varsigma(i, k) * 0.03 * (rhos - rhow) * g * dk;
          const double phik = std::sqrt(r * dk * dk * dk);
          const double qs = fs * 2.62e-5 * phik *
                            std::pow(std::max(0.0, taub / taucr - 1.0) * u / st.wsfall(k), 1.74) *
                            wet;
          // Only the grain share rn^1.5 of the bed stress drives the bed load; the suspended load
          // takes the whole stress.
          const double qb = fb * 0.0053 * phik *
                            std::pow(std::max(0.0, std::pow(rn, 1.5) * taub / taucr - 1.0), 2.2) *
                            wet;
          convert(k, qb, qs);
        }
        continue;
      }
      const double uw = w->worbrep(i);
      const double t = w->wper(i);
      const double d50 = st.d50(i);
      const double d90 = st.d90(i);
      const double cf = f.cfrict(i);
      // A negative angle is moved up by 2π; angles of 2π or more are left as they are.
      double phi = w->wang(i) - std::atan2(f.v(i), f.u(i));
      if (phi < 0.0) phi += kWuTwoPi;
      const double aw = std::max(0.01, uw * t / kWuTwoPi);
      const double lr =
          aw / (1.0 + 0.00187 * (aw / d50) * (1.0 - std::exp(-std::pow(0.0002 * aw / d50, 1.5))));
      // hr and lr enter only the wave stress, through the roughness 3 d90 + 12 hr² / lr.
      const double hr = 0.15 * lr * (1.0 - std::exp(-std::pow(5000.0 * d50 / aw, 3.5)));
      const double rn = std::min((std::pow(d50, 0.1666667) / 20.0) / f.coefman(i), 1.0);
      // With tc = tt = t / 2, bc = bt = π / 2 and sin(2bc) ≈ 0, so fcr = ftr ≈ 0.5 uw².
      const double tc = 0.5 * t;
      const double tt = t - tc;
      const double bc = kWuPi * tc / t;
      const double bt = kWuPi * tt / t;
      const double fcr = 0.5 * uw * uw * std::abs(1.0 + std::sin(2.0 * bc) / (12.0 * bc));
      const double ftr = 0.5 * uw * uw * std::abs(1.0 + std::sin(2.0 * bt) / (12.0 * bt));
      // beta is the current's share of u² + 0.5 uw², and it weighs current friction against wave
      // friction in fcw.
      const double beta = u * u / (1e-15 + u * u + 0.5 * uw * uw);
      // The law of cosines gives the squared combined velocity of each half cycle. The trough acts
      // at π - phi.
      const double gc = fcr + u * u + 2.0 * u * std::sqrt(fcr) * std::cos(phi);
      const double gt = ftr + u * u + 2.0 * u * std::sqrt(ftr) * std::cos(kWuPi - phi);
      const double ac = half_angle(fcr, u, gc);
      const double at = half_angle(ftr, u, gt);
      const double fcw = 0.5 * (2.0 * std::pow(rn, 1.5) * cf * beta +
                                0.237 * std::pow(aw / (3.0 * d90), -0.52) * (1.0 - beta));
      const double tbc = rhow * fcw * gc;
      const double tbt = rhow * fcw * gt;
      const double tauc = rhow * cf * u * u;
      const double tauw =
          0.05925 * std::pow(aw / (3.0 * d90 + 12.0 * hr * hr / lr), -0.52) * rhow * uw * uw;
      const double taucw = std::sqrt(tauc * tauc + tauw * tauw + 2.0 * tauc * tauw * std::cos(phi));
      // This is the cosine of the angle between the crest and trough bed-load vectors.
      const double ctheta = std::cos(2.0 * ac + 2.0 * at);
      for (int k = 1; k <= s.nsed; ++k) {
        const double dk = st.diam(k);
        const double taucr = st.varsigma(i, k) * 0.03 * (rhos - rhow) * g * dk;
        const double phik = std::sqrt(r * dk * dk * dk);
        // Each half cycle's transport is weighted by its fraction of the period.
        const double sc = 0.0053 * (tc / t) * std::pow(std::max(0.0, tbc / taucr - 1.0), 2.2);
        const double stt = 0.0053 * (tt / t) * std::pow(std::max(0.0, tbt / taucr - 1.0), 2.2);
        // The vector sum's magnitude is floored at 0 against rounding, and a NaN from the inputs
        // becomes 0.
        double sm = std::sqrt(std::max(0.0, sc * sc + stt * stt + 2.0 * sc * stt * ctheta));
        if (std::isnan(sm)) sm = 0.0;
        const double qb = fb * phik * wet * sm;
        // The suspended load uses the vector sum of current and wave stress at angle phi.
        const double qs = fs * 2.62e-5 * phik *
                          std::pow(std::max(0.0, taucw / taucr - 1.0) * u / st.wsfall(k), 1.74) *
                          wet;
        convert(k, qb, qs);
      }
    }
  });
}

}  // namespace kav
