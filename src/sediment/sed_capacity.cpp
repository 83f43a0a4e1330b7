// Transport capacity after Soulsby and van Rijn, van Rijn (2007) and Watanabe: the rates of
// each class and their conversion into the potential equilibrium concentration.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "flow/friction.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"

namespace kav {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The conversion of the scaled rates into a concentration over the column and the suspended
// share; e floors the depth-velocity product.
void convert(SedState& st, const SedSettings& s, int i, int k, SedRates q, double u, double h,
             double e) {
  // Each load gets its own scale factor before they are summed, so CtstarP is formed from the
  // scaled total and rsk is the scaled suspended share. The concentration is density times the
  // total rate per unit width, divided by the water flux u h. For example, qb + qs = 1e-5 m2/s
  // with density 2650 and u h = 0.5 gives 0.053, before the cap at capacity_max_total.
  const double qb = s.bed_load_scale_factor * q.qb;
  const double qs = s.susp_load_scale_factor * q.qs;
  st.CtstarP(i, k) =
      std::min(s.capacity_max_total, s.sediment_density * (qb + qs) / std::max(u * h, e));
  // The 1e-15 keeps rsk at 0 rather than NaN when both loads are zero.
  st.rsk(i, k) = qs / (qb + qs + 1e-15);
}

// Every class of the cell gets no capacity and a suspended share of 1.
void dry_cell(SedState& st, int nsed, int i) {
  for (int k = 1; k <= nsed; ++k) {
    st.CtstarP(i, k) = 0.0;
    st.rsk(i, k) = 1.0;
  }
}

// Runs `rates(i, h, u)` on each wet cell, in parallel, with its depth and current speed; a dry
// cell gets no capacity.
template <class CellRates>
void wet_cells(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
               const CellRates& rates) {
  // The rates callbacks write only row i of CtstarP and rsk, so the statically scheduled
  // iterations never touch the same entries.
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) == 0) {
        dry_cell(st, s.nsed, i);
        continue;
      }
      rates(i, f.h(i), f.uv(i));
    }
  });
}

// The two rates of the van Rijn family above their critical velocity ucr for the effective
// velocity ue; u multiplies both.
SedRates rates_above(double r, double h, double u, double ue, double ucr, double d50, double dstar,
                     double bed_coef, double bed_exp) {
  // This is the excess of the effective over the critical velocity, scaled by sqrt(r d50). Callers
  // return early unless ue exceeds ucr, so the non-integer powers below never see a negative base.
  const double me = (ue - ucr) / std::sqrt(r * d50);
  SedRates q;
  // The Soulsby callers pass 0.005 and 2.4 for the bed load, and the van Rijn callers pass 0.015
  // and 1.5. The suspended term is shared by both.
  q.qb = bed_coef * u * h * std::pow(d50 / h, 1.2) * std::pow(me, bed_exp);
  q.qs = 0.012 * u * d50 * std::pow(me, 2.4) * std::pow(dstar, -0.6);
  return q;
}

}  // namespace

double sedcap_ucr_current(double h, double d50, double d90) {
  if (d50 < 0.0005) return 0.19 * std::pow(d50, 0.1) * std::log10(4.0 * h / d90);
  return 8.5 * std::pow(d50, 0.6) * std::log10(4.0 * h / d90);
}

// The wave critical velocity uses the same 0.5 mm split, with t the wave period.
double sedcap_ucr_wave(double r, double d50, double t) {
  if (d50 < 0.0005) return 0.24 * std::pow(r, 0.66) * std::pow(d50, 0.33) * std::pow(t, 0.33);
  return 0.95 * std::pow(r, 0.57) * std::pow(d50, 0.43) * std::pow(t, 0.14);
}

SedRates sedcap_soulsby_current(double r, double h, double u, double d50, double d90, double dstar,
                                double xi) {
  // A velocity at or below the critical velocity moves nothing, so both rates come back as zero.
  const double ucr = std::sqrt(xi) * sedcap_ucr_current(h, d50, d90);
  if (u <= ucr) return {};
  return rates_above(r, h, u, u, ucr, d50, dstar, 0.005, 2.4);
}

SedRates sedcap_soulsby_wave(double r, double h, double u, double cd, double urms, double d50,
                             double d90, double dstar, double xi) {
  const double ucr = std::sqrt(xi) * sedcap_ucr_current(h, d50, d90);
  // The rms orbital velocity adds to the current with weight 0.018 / cd. For u = 0.5, urms = 0.7
  // and cd = 0.003, ue = sqrt(0.25 + 6 × 0.49) ≈ 1.79. The caller forms cd only when waves are
  // present.
  const double ue = std::sqrt(u * u + 0.018 / cd * urms * urms);
  if (ucr >= ue) return {};
  // The effective velocity sets only the excess; the current speed u still multiplies both rates.
  return rates_above(r, h, u, ue, ucr, d50, dstar, 0.005, 2.4);
}

SedRates sedcap_vanrijn_current(double r, double h, double u, double d50, double d90, double dstar,
                                double xi) {
  const double ucr = std::sqrt(xi) * sedcap_ucr_current(h, d50, d90);
  if (u <= ucr) return {};
  return rates_above(r, h, u, u, ucr, d50, dstar, 0.015, 1.5);
}

SedRates sedcap_vanrijn_wave(double r, double h, double u, double uw, double t, double d50,
                             double d90, double dstar, double xi) {
  // beta is the current's share of u + uw; for u = 0.3 and uw = 0.6 it is 1/3. The floor on the
  // denominator makes beta 0 in still water without waves, so ucr is then the wave value alone.
  const double beta = u / std::max(u + uw, 1e-6);
  const double ucr = std::sqrt(xi) * (beta * sedcap_ucr_current(h, d50, d90) +
                                      (1.0 - beta) * sedcap_ucr_wave(r, d50, t));
  const double ue = u + 0.4 * uw;
  // The 1e-6 margin returns zero rates when ue only just exceeds ucr.
  if (ucr + 1e-6 >= ue) return {};
  return rates_above(r, h, u, ue, ucr, d50, dstar, 0.015, 1.5);
}

double sedcap_watanabe_tau(double rhow, double d50, double tauc, double phi, double uw, double t) {
  // The orbital excursion aw = uw t / 2π over 2.5 d50, floored at 1, sets the wave friction
  // factor. At the floor it is exp(-0.8) ≈ 0.45.
  const double aw = uw * t / kTwoPi;
  const double r = std::max(aw / (2.5 * d50), 1.0);
  const double fw = std::exp(5.5 * std::pow(r, -0.2) - 6.3);
  const double tauw = 0.5 * rhow * fw * uw * uw;
  return fric_wavecur_vecsum(tauc, tauw, phi);
}

double sedcap_watanabe_rate(double watanabe_coef, double u, double tau, double taucr, double xi) {
  // The rate is never negative: at or below the critical stress scaled by xi it is 0.
  return watanabe_coef * std::max(0.0, tau - xi * taucr) * u;
}

void sedcapac_soulsby(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                      const SedWaveFields* w) {
  const double r = st.sed_reduced_gravity;
  wet_cells(st, s, ncells, f, [&](int i, double h, double u) {
    double cd = 0.0;
    double urms = 0.0;
    if (w) {
      // For h = 1, ln(1 / 0.0006) - 1 ≈ 6.42 gives cd ≈ 0.0039. A depth at or below 0.0006 makes
      // z0 = h, so the logarithm is 0 and cd is 0.16.
      const double z0 = std::min(0.0006, h);
      cd = std::pow(0.4 / (std::log(h / z0) - 1.0), 2);
      urms = w->worbrep(i) / std::numbers::sqrt2;
    }
    for (int k = 1; k <= s.nsed; ++k) {
      const double dk = st.diam(k);
      // The class diameter stands for both d50 and d90 in the critical velocity.
      const SedRates q =
          w ? sedcap_soulsby_wave(r, h, u, cd, urms, dk, dk, st.dstar(k), st.varsigma(i, k))
            : sedcap_soulsby_current(r, h, u, dk, dk, st.dstar(k), st.varsigma(i, k));
      // The depth-velocity floor here is 1e-5, whereas the van Rijn routine uses 1e-15.
      convert(st, s, i, k, q, u, h, 1e-5);
    }
  });
}

void sedcapac_vanrijn(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                      const SedWaveFields* w) {
  const double r = st.sed_reduced_gravity;
  wet_cells(st, s, ncells, f, [&](int i, double h, double u) {
    for (int k = 1; k <= s.nsed; ++k) {
      const double dk = st.diam(k);
      const SedRates q =
          w ? sedcap_vanrijn_wave(r, h, u, w->worb(i), w->wper(i), dk, dk, st.dstar(k),
                                  st.varsigma(i, k))
            : sedcap_vanrijn_current(r, h, u, dk, dk, st.dstar(k), st.varsigma(i, k));
      convert(st, s, i, k, q, u, h, 1e-15);
    }
  });
}

void sedcapac_watanabe(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                       const SedWaveFields* w) {
  const double r = st.sed_reduced_gravity;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double h = f.h(i);
      const double u = f.uv(i);
      // A cell counts as dry when it is not wet or its current speed is at most 1e-4 m/s, even
      // when waves act.
      if (f.iwet(i) * u <= 1e-4) {
        dry_cell(st, s.nsed, i);
        continue;
      }
      double tau = f.tau_bed_mean(i);
      if (w) {
        // phi is the absolute difference between the wave direction and the current direction,
        // with no wrapping. Without waves tau stays the mean bed stress, and with waves it is
        // formed from the cell's d50.
        const double phi = std::abs(w->wang(i) - std::atan2(f.v(i), f.u(i)));
        tau = sedcap_watanabe_tau(f.hydro.rhow, st.d50(i), f.tau_bed_mean(i), phi, w->worb(i),
                                  w->wper(i));
      }
      for (int k = 1; k <= s.nsed; ++k) {
        const double xi = st.varsigma(i, k);
        const double q =
            sedcap_watanabe_rate(st.watanabe_coef, u, tau, st.crit_shear_stress(k), xi);
        const double c = s.sediment_density * q / std::max(u * h, 1e-15);
        // The van Rijn rates serve only to split the total into bed and suspended shares. Here d90
        // is the cell's, not the class diameter.
        const SedRates split =
            w ? sedcap_vanrijn_wave(r, h, u, w->worb(i), w->wper(i), st.diam(k), st.d90(i),
                                    st.dstar(k), xi)
              : sedcap_vanrijn_current(r, h, u, st.diam(k), st.d90(i), st.dstar(k), xi);
        const double rs = split.qs / std::max(split.qb + split.qs, 1e-15);
        // The two scale factors, weighted by the suspended share, scale the single total
        // concentration, which is then capped.
        st.CtstarP(i, k) =
            std::min(s.capacity_max_total,
                     ((1.0 - rs) * s.bed_load_scale_factor + rs * s.susp_load_scale_factor) * c);
        st.rsk(i, k) = rs;
      }
    }
  });
}

void sed_capacity(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                  const SedWaveFields* w) {
  // A formula number outside 1 to 5 leaves CtstarP and rsk untouched.
  switch (s.sed_capacity_formula) {
    case 1:
      sedcapac_lundvetr(st, s, ncells, f, w);
      break;
    case 2:
      sedcapac_vanrijn(st, s, ncells, f, w);
      break;
    case 3:
      sedcapac_watanabe(st, s, ncells, f, w);
      break;
    case 4:
      sedcapac_soulsby(st, s, ncells, f, w);
      break;
    case 5:
      sedcapac_wu(st, s, ncells, f, w);
      break;
    default:
      break;
  }
}

}  // namespace kav
