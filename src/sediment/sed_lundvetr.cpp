// Transport capacity after the LUND-VETR formula: bed shear stresses from grain, sheet-flow and
// ripple roughness for current alone or waves and current at an angle, suspended load from an
// exponential profile, bed load, and the wave-induced rates of undertow, roller and asymmetry.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"
#include "waves/wave_formulas.h"

namespace kav {

namespace {

// The orbital amplitude below is uw·T/(2π); with uw = 1 m/s and T = 8 s that gives about 1.27 m.
constexpr double kLundTwoPi = 2.0 * std::numbers::pi;
constexpr double kLundPi = std::numbers::pi;

// The suspended-profile coefficient of one stress; a, b below the ratio 1 and c, d above it.
double sigma_of(double ws, double ustar, double a, double b, double c, double dd) {
  // With no shear velocity the ratio ws/ustar has no finite value, so the coefficient is taken as
  // zero.
  if (ustar <= 0.0) return 0.0;
  const double ratio = ws / ustar;
  // Below ratio 1 the sine takes the ratio, above it the inverse, so the argument stays within [0,
  // π/2]. Example with the current constants 3.5 and 0.4: ws = 0.02 and ustar = 0.04 give ratio
  // 0.5, sin²(π/4) = 0.5, and 3.5·0.5 + 0.4 = 2.15.
  if (ratio <= 1.0) return a * std::pow(std::sin(0.5 * kLundPi * ratio), 2) + b;
  return c * std::pow(std::sin(0.5 * kLundPi * ustar / ws), 2) + dd;
}

// Friction factor from the log of roughness over depth, capped at 0.3. Example: h = 2 m and z0 =
// 0.002 m give ln(0.001) + 1 = −5.91, then (0.4/−5.91)² = 0.00458, doubled to 0.0092.
double current_fc(double h, double z0) {
  return std::min(2.0 * std::pow(0.4 / (std::log(z0 / h) + 1.0), 2), 0.3);
}

}  // namespace

// The ratio is raised to at least 1, so the factor is never above exp(5.2 − 5.98) = 0.46, which
// the 0.3 cap then cuts. A ratio of 100 gives 100^−0.194 = 0.409 and exp(2.127 − 5.98) = 0.021.
double lundvetr_fw(double aw_over_kw) {
  return std::min(std::exp(5.2 * std::pow(std::max(aw_over_kw, 1.0), -0.194) - 5.98), 0.3);
}

// Ripple height falls with mobility psi. It is 0.22·aw up to psi 10, then decays as (250 − psi)^5
// to zero at 250, with a flat bed beyond. At psi 10, 2.8e-13·240^5 = 0.223, so the two pieces
// nearly meet; psi 100 gives 0.021·aw.
double lundvetr_ripple_height(double psi, double aw) {
  if (psi <= 10.0) return 0.22 * aw;
  if (psi <= 250.0) return 2.8e-13 * std::pow(250.0 - psi, 5) * aw;
  return 0.0;
}

// Roughness from wave ripples, current ripples, grain size and sheet flow sets the friction
// factors. The primed factors and stresses leave out the ripple roughness. Current and wave
// stresses are then combined at the angle phi. Fields not set here keep the struct's defaults.
LundVetrShear lundvetr_bed_shear(double g, double h, double u, double uw, double t, double phi,
                                 double rhos, double rhow, double d50) {
  const double sm1g = (rhos / rhow - 1.0) * g;
  // Without waves aw is zero, which turns off the wave ripple, sheet-flow and fw branches below.
  const double aw = uw > 0.0 ? uw * t / kLundTwoPi : 0.0;
  LundVetrShear r;
  if (uw > 0.0) {
    const double psi = uw * uw / (sm1g * d50);
    const double eta = lundvetr_ripple_height(psi, aw);
    if (eta > 0.0) {
      // A steepness eta/lambda multiplies the height. At psi ≤ 10 it is 0.22/1.25 = 0.176, so kr_w
      // = 7.5·0.22·0.176·aw ≈ 0.29·aw.
      const double lambda = psi <= 10.0 ? 1.25 * aw : 1.4e-6 * std::pow(250.0 - psi, 2.5) * aw;
      r.kr_w = 7.5 * eta * (eta / lambda);
    }
  }
  double kr_c = 0.0;
  // Current ripples depend only on d50: eta/lambda = 1/7, so kr_c = 7.5·(1000·d50/7)/7 ≈ 153·d50.
  // A d50 of 0.2 mm gives 0.031 m.
  if (u > 0.0) {
    const double eta = 1000.0 * d50 / 7.0;
    const double lambda = 1000.0 * d50;
    kr_c = 7.5 * eta * (eta / lambda);
  }
  double ks_w = 0.0;
  // Sheet-flow wave roughness comes from a piecewise polynomial in the log of uw/((s−1)gT), split
  // at −5 and −3, and scales with aw.
  if (uw > 0.0 && t > 0.0) {
    const double x = std::log(uw / (sm1g * t));
    double y;
    if (x < -5.0)
      y = (0.03004 * x + 1.62956) * x + 0.58184;
    else if (x < -3.0)
      y = (0.1411 * x + 2.70983) * x + 3.23319;
    else
      y = ((2.43875 * x + 19.85308) * x + 56.02861) * x + 51.59618;
    ks_w = std::exp(y) * aw;
  }
  double ks_c = 0.0;
  // The thresholds keep the log argument positive and finite; below them the current sheet-flow
  // roughness stays zero.
  if (u > 0.001 && h >= 0.001) {
    const double x = std::log(u * u / (sm1g * h));
    double y;
    if (x < -4.0)
      y = (0.0083 * x + 1.269405) * x - 4.167248;
    else if (x < -1.0)
      y = (0.022333 * x + 1.376399) * x - 3.95803;
    else
      y = ((0.028461 * x + 0.086438) * x + 1.461098) * x - 3.907731;
    ks_c = std::exp(y) * h;
  }
  // 30·z0g equals 2·d50, the grain roughness that every friction factor includes.
  const double z0g = 2.0 * d50 / 30.0;
  if (h > 0.0) {
    // fc includes ripple, grain and sheet-flow roughness. fcp omits the ripples and feeds the
    // primed stresses that bed load uses.
    r.fc = current_fc(h, kr_c / 30.0 + z0g + ks_c / 30.0);
    r.fcp = current_fc(h, z0g + ks_c / 30.0);
  }
  if (aw > 0.0) {
    // The denominators always include 2·d50, so with a positive grain size they are never zero.
    r.fw = lundvetr_fw(aw / (r.kr_w + 30.0 * z0g + ks_w));
    r.fwp = lundvetr_fw(aw / (30.0 * z0g + ks_w));
  }
  // x is the current's share of the velocity. For example, u = 0.5 and uw = 1.0 give x = 1/3 and
  // fcw = 2/3·fw + 1/3·fc. A zero current gives pure wave friction.
  const double x = u == 0.0 ? 0.0 : std::abs(u) / (uw + std::abs(u));
  r.fcw = (1.0 - x) * r.fw + x * r.fc;
  r.tauc = 0.5 * rhow * r.fc * u * u;
  r.taucp = 0.5 * rhow * r.fcp * u * u;
  // Half the peak wave stress serves as its cycle mean, tauwm; tauw is the peak.
  r.tauwm = 0.25 * rhow * r.fw * uw * uw;
  r.tauw = 0.5 * rhow * r.fw * uw * uw;
  const double c = std::abs(std::cos(phi));
  // The stresses are added as vectors at the angle phi, with |cos phi|, so opposing directions add
  // like aligned ones. With a = b = 1, perpendicular gives √2 and aligned gives 2.
  auto comb = [c](double a, double b) { return std::sqrt(a * a + 2.0 * b * a * c + b * b); };
  r.taucwm = comb(r.tauwm, r.tauc);
  r.taucwmax = comb(r.tauw, r.tauc);
  r.taucwmp = comb(0.25 * rhow * r.fwp * uw * uw, r.taucp);
  r.taucwmaxp = comb(0.5 * rhow * r.fwp * uw * uw, r.taucp);
  return r;
}

// Shear velocities give the profile coefficients and mixing coefficients. Their energy terms give
// the diffusivity eps. The reference concentration cr is set above a stress threshold, and qs
// integrates the exponential profile over the depth.
LundVetrSusp lundvetr_susp_load(double g, double h, double u, double uw, double rhos, double rhow,
                                double d, double ws, double dstar, double tauc, double tauw,
                                double taucwm, double taucwmax, double fc, double fw, double db,
                                double taucr) {
  LundVetrSusp r;
  r.ustarc = std::sqrt(0.5 * fc * u * u);
  r.ustarw = std::sqrt(0.5 * fw * uw * uw);
  const double sc = sigma_of(ws, r.ustarc, 3.5, 0.4, 2.9, 1.0);
  const double sw = sigma_of(ws, r.ustarw, 1.5, 0.15, 0.65, 1.0);
  double kc = 0.4 * sc / 6.0;
  double kw = 0.4 * sw / 9.42;
  // With both current and waves, a single sigma weighted by the current's share of stress replaces
  // the two. For example, tauc = 1 and tauw = 3 weight sc by 0.25.
  if (tauc > 0.0 && tauw > 0.0) {
    const double x = tauc / (tauc + tauw);
    const double sigma = x * sc + (1.0 - x) * sw;
    kc = 0.4 * sigma / 6.0;
    kw = 0.4 * sigma / 9.42;
  }
  // The floor of 1e-6 keeps ws/eps and the exponent below finite when all stress and dissipation
  // terms vanish.
  r.eps = std::max(
      h * std::cbrt((1e-6 * db + kc * kc * kc * tauc * r.ustarc + kw * kw * kw * tauw * r.ustarw) /
                    rhow),
      1e-6);
  const double fgrain = (rhos - rhow) * g * d;
  // Below 0.2·taucr the reference concentration is not set and keeps the struct's default.
  if (taucwmax > 0.2 * taucr)
    r.cr = 0.0035 * std::exp(-0.3 * dstar) * (taucwm / fgrain) * std::exp(-4.5 * taucr / taucwmax);
  // This is the depth integral of cr·exp(−ws·z/eps) times u. With ws·h/eps = 1 the bracket is 1 −
  // e^−1 = 0.632.
  if (h > 0.0 && r.eps > 0.0 && ws > 0.0)
    r.qs = u * r.cr * (r.eps / ws) * (1.0 - std::exp(-ws * h / r.eps));
  return r;
}

double lundvetr_bed_load(double g, double rhos, double rhow, double taucp, double taucwmp,
                         double taucwmaxp, double taucr) {
  // The negated test also returns zero when the stress is not a number.
  if (!(taucwmaxp > 0.2 * taucr)) return 0.0;
  // Bed load scales with the current shear velocity √(taucp/rhow), the mean combined stress and an
  // exponential threshold factor in taucr over the peak stress.
  return 12.0 * std::sqrt(taucp / rhow) * taucwmp * std::exp(-4.5 * taucr / taucwmaxp) /
         ((rhos - rhow) * g);
}

namespace {

// The undertow's and the roller's loads once the undertow velocity r.ur is known.
LundVetrUndertow undertow_loads(LundVetrUndertow r, double hrms, double ht, double rhos,
                                double rhow, double d, double ws, double fc, double taucr,
                                double taucwmp, double taucwmaxp, double cr, double eps) {
  // A value-initialised result is returned below 1e-4, so even ur is dropped and every load is
  // zero.
  if (r.ur < 1e-4) return LundVetrUndertow{};
  r.ur_ratio = r.ur * ht / hrms;
  // e is the profile's relative concentration at the trough depth ht, which splits the load below
  // the trough from the roller part above it.
  const double e = std::exp(-ht * ws / eps);
  r.qsu = r.ur * cr * (eps / ws) * (1.0 - e);
  // The sinh argument is capped at 10, which keeps the term finite for very thin eps.
  r.qsr = r.ur_ratio * cr * (eps / ws) * e * 2.0 * std::sinh(std::min(0.5 * hrms * ws / eps, 10.0));
  r.qbu = 12.0 * std::sqrt(fc / 2.0) * d * r.ur * (taucwmp / ((rhos - rhow) * 9.81 * d)) *
          std::exp(-4.5 * taucr / taucwmaxp);
  return r;
}

}  // namespace

LundVetrUndertow lundvetr_undertow(double h, double hgt, double t, double len, double qb,
                                   double rhos, double rhow, double d, double ws, double fc,
                                   double taucr, double taucwmp, double taucwmaxp, double cr,
                                   double eps) {
  // The wave height becomes its root-mean-square value, ht is the depth below the trough, and c
  // the phase speed. Example: h = 2, hgt = 1.414, len = 40 and t = 8 give hrms = 1, ht = 1.5 and c
  // = 5.
  const double hrms = hgt / std::numbers::sqrt2;
  const double ht = h - 0.5 * hrms;
  const double c = len / t;
  LundVetrUndertow r;
  // This is a mass-flux term plus a breaking term weighted by qb. Continuing the example with qb =
  // 0.2: 0.0795 + 0.0932 gives ur ≈ 0.17.
  r.ur = 0.596448 * hrms * hrms / (c * ht) + 0.0896 * c * (0.78 * h) * qb / ht;
  return undertow_loads(r, hrms, ht, rhos, rhow, d, ws, fc, taucr, taucwmp, taucwmaxp, cr, eps);
}

LundVetrUndertow lundvetr_undertow_roller(double h, double hrms, double t, double len, double fr,
                                          double rhos, double rhow, double d, double ws, double fc,
                                          double taucr, double taucwmp, double taucwmaxp, double cr,
                                          double eps) {
  const double ht = h - 0.5 * hrms;
  const double c = len / t;
  LundVetrUndertow r;
  // The roller variant takes hrms directly and replaces the breaking term with the roller term
  // 1.12·fr/ht.
  r.ur = 0.596448 * hrms * hrms / (c * ht) + 1.12 * fr / ht;
  return undertow_loads(r, hrms, ht, rhos, rhow, d, ws, fc, taucr, taucwmp, taucwmaxp, cr, eps);
}

// a is the squared ratio q/(r·p). The polynomial is about 0.0002 at a = 0.13 and about 1.0002 at a
// = 1, so it nearly joins both flat ends.
double lundvetr_fraction(double p, double q, double r) {
  const double a = std::pow(q / (r * p), 2);
  if (a < 0.13) return 0.0;
  if (a >= 1.0) return 1.0;
  return ((((0.5046975858 * a - 1.420121016) * a + 0.9925638881) * a + 1.2953117) * a -
          0.40087873) *
             a +
         0.028625855;
}

double lundvetr_asym_bed_load(double g, double h, double hrms, double t, double uw, double rhos,
                              double rhow, double d, double fw, double taucr, double taucwmp,
                              double taucwmaxp) {
  // Ursell-type number. For example, hrms = 1, T = 8 and h = 4 give 9.81·64/16 = 39.2, which falls
  // in the first branch with x = 3.92.
  const double urs = hrms * g * t * t / (h * h);
  double r;
  if (urs < 290.0) {
    const double x = urs / 10.0;
    r = ((((8.6494616e-8 * x - 7.9351275e-6) * x + 0.00028412385) * x - 0.0050567635) * x +
         0.046810836) *
            x +
        0.049211383;
  } else if (urs < 2000.0) {
    const double x = urs / 100.0;
    r = ((((5.6885128e-8 * x - 3.6777149e-6) * x + 9.043785e-5) * x - 0.0009955405) * x +
         0.0023223518) *
            x +
        0.24426563;
  } else {
    r = 0.21;
  }
  // The velocity 2·uw is cut by 0.4·hrms/h, and the load grows with the mean primed combined
  // stress over the grain weight.
  return 6.0 * std::sqrt(fw / 2.0) * d * (2.0 * uw * (1.0 - 0.4 * hrms / h)) * r *
         (taucwmp / ((rhos - rhow) * g * d)) * std::exp(-4.5 * taucr / taucwmaxp);
}

// Dry cells get zero capacity and an all-suspended ratio. Each wet cell computes its shear once,
// then for each class the suspended and bed loads, the capacity, their ratio and, with
// wave-induced transport, the net wave rate.
void sedcapac_lundvetr(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                       const SedWaveFields* w) {
  const double g = f.hydro.grav;
  const double rhow = f.hydro.rhow;
  const double rhos = s.sediment_density;
  const double hmin = f.hydro.hmin;
  // Wave-induced rates need both the wave fields and the setting.
  const bool induced = w && s.wave_induced_sed_trans;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) == 0) {
        for (int k = 1; k <= s.nsed; ++k) {
          st.CtstarP(i, k) = 0.0;
          st.rsk(i, k) = 1.0;
        }
        continue;
      }
      const double h = f.h(i);
      const double u = f.uv(i);
      const double uw = w ? w->worb(i) : 0.0;
      // phi is the angle between the wave direction and the current direction atan2(v, u). Without
      // waves, uw = 0 makes the period of 10 irrelevant, because aw is then zero.
      const double phi = w ? std::abs(w->wang(i) - std::atan2(f.v(i), f.u(i))) : 0.0;
      const LundVetrShear sh =
          lundvetr_bed_shear(g, h, u, uw, w ? w->wper(i) : 10.0, phi, rhos, rhow, st.d50(i));
      double hrms = 0.0, qbrk = 0.0, taper = 0.0;
      if (induced) {
        hrms = w->whgt(i) / std::numbers::sqrt2;
        qbrk = wave_brk_fraction(h, hrms, w->wlen(i), 0.78);
        // The taper is 1 up to h = whgt2, falls by a cosine and reaches 0 at h = 3·whgt2. At h =
        // 2·whgt2, x = 0.5 and the taper is 0.5. whgt2 is floored at 0.01.
        const double x = std::min(0.5 * std::max(h / std::max(w->whgt2(i), 0.01) - 1.0, 0.0), 1.0);
        taper = 0.5 + 0.5 * std::cos(kLundPi * x);
      }
      const double db = w ? w->wdiss(i) : 0.0;
      for (int k = 1; k <= s.nsed; ++k) {
        const double d = st.diam(k);
        const double ws = st.wsfall(k);
        const double taucr = st.crit_shear_stress(k);
        const LundVetrSusp su =
            lundvetr_susp_load(g, h, u, uw, rhos, rhow, d, ws, st.dstar(k), sh.tauc, sh.tauw,
                               sh.taucwm, sh.taucwmax, sh.fc, sh.fw, db, taucr);
        st.sedk_aux1(i, k) = su.eps;
        st.sedk_aux2(i, k) = su.cr;
        const double qb0 =
            lundvetr_bed_load(g, rhos, rhow, sh.taucp, sh.taucwmp, sh.taucwmaxp, taucr);
        const double xi = st.varsigma(i, k);
        // Both loads are scaled by their factors and divided by varsigma of the cell and class.
        const double qb = s.bed_load_scale_factor * qb0 / xi;
        const double qs = s.susp_load_scale_factor * su.qs / xi;
        // Without waves the discharge is floored at 1e-15; with waves only 1e-15 is added.
        const double den = w ? u * h + 1e-15 : std::max(u * h, 1e-15);
        // Capacity is the mass of both loads per unit discharge, capped at capacity_max_total.
        st.CtstarP(i, k) = std::min(s.capacity_max_total, rhos * (qb + qs) / den);
        // The floors make a cell with no load count as fully suspended: 1e-15/1e-15 = 1.
        st.rsk(i, k) = std::max(qs, 1e-15) / std::max(qb + qs, 1e-15);
        // Shallow water or small waves skip this block, and sed_wave_aux is then not written.
        if (induced && w->whgt(i) > 2.0 * hmin && h > 3.0 * hmin) {
          const LundVetrUndertow ut =
              lundvetr_undertow(h, w->whgt(i), w->wper(i), w->wlen(i), qbrk, rhos, rhow, d, ws,
                                sh.fc, taucr, sh.taucwmp, sh.taucwmaxp, su.cr, su.eps);
          const double qba =
              lundvetr_asym_bed_load(g, h, hrms, w->wper(i), w->worbrep(i), rhos, rhow, d, sh.fw,
                                     taucr, sh.taucwmp, sh.taucwmaxp);
          // Asymmetry bed load and the tapered roller load act against the tapered undertow loads,
          // each with its own scale factor, converted to mass by rhos.
          st.sed_wave_aux(i, k) =
              rhos * (st.sed_scale_asym_bed * qba + taper * (st.sed_scale_roller_susp * ut.qsr -
                                                             st.sed_scale_undertow_susp * ut.qsu -
                                                             st.sed_scale_undertow_bed * ut.qbu));
        }
      }
    }
  });
}

}  // namespace kav
