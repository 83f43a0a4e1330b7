// The bed change of each sediment iteration: one grain size, or several size classes sorted
// through the mixing layer; and the capacity cut where a bed would sink below its hard bottom.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numerics/loop_threads.h"
#include "sediment/sed_morph.h"

namespace kav {

void bedchange(SedState& st, const SedSettings& s, int ncells, double dt) {
  // This turns a mass exchange rate into a bed height change: the accelerated step divided by the
  // solid fraction and the grain density. Factor 10, dt 2, 0.6 and 2650 give b ≈ 0.0126.
  const double b = ((s.morph_accel_factor * dt) / st.one_minus_porosity) / s.sediment_density;
  const double ws = st.wsfall(1);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    // The change is class 1's settling deficit alphat·ws·(Ctk − Ctkstar) plus the bed source, so a
    // concentration above capacity raises the bed.
    for (int i = 1; i <= ncells; ++i)
      st.dzb(i) = (st.alphat(i) * ws * (st.Ctk(i, 1) - st.Ctkstar(i, 1)) + st.Sb(i, 1)) * b;
  });
}

// This only compares zb1 + dzb with the hard bottom and cuts each class's CtstarP by 30%; dzb is
// not changed.
void sed_hardbottom_limit(SedState& st, const SedSettings& s) {
  for (int m = 1; m <= s.nhardbottom && m <= st.idhardbottom.size(); ++m) {
    const int i = st.idhardbottom(m);
    if (st.hardbottom(i) > st.zb1(i) + st.dzb(i)) {
      for (int k = 1; k <= s.nsed; ++k) st.CtstarP(i, k) *= 0.7;
    }
  }
}

void bedchangesort(SedState& st, const SedSettings& s, int ncells, double dt,
                   const Array1<int>& iwet, double& sed_bed_res) {
  const int n = s.nsed;
  const double f = s.morph_accel_factor * dt;
  const double rho_bulk = s.sediment_density * st.one_minus_porosity;
  // The new fraction is half the mass-balance value and half the entry value. The floor keeps p1
  // positive, so the division by it in a later call stays finite.
  constexpr double w_new = 0.5;
  constexpr double w_old = 0.5;
  constexpr double floor = 1e-20;
  Array2<double>& p1 = st.pbk(1);
  const Array2<double>& p2 = st.pbk(2);
  double res = std::numeric_limits<double>::lowest();
  bool any_wet = false;

  team_region(omp_get_max_threads(), [&, &all_res = res, &all_any_wet = any_wet] {
    double res = std::numeric_limits<double>::lowest();
    bool any_wet = false;
    // Per-class scratch of this thread, reused for all its cells.
    std::vector<double> pk(static_cast<size_t>(n)), ak(pk), dk(pk), rk(pk), ek(pk), q(pk);
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= ncells; ++i) {
      if (iwet(i) == 0) {
        st.dzb(i) = 0.0;
        for (int k = 1; k <= n; ++k) st.dzbk(i, k) = 0.0;
        continue;
      }
      any_wet = true;
      const double del = st.db(i, 1);
      const double del1 = st.db1(i, 1);
      // The bottom of the mixing layer rising leaves mixing-layer material behind; sinking, it
      // takes in layer 2.
      const bool rises = st.dzb(i) - del + del1 >= 0.0;
      for (int k = 1; k <= n; ++k) st.pbk_exch(i, k) = rises ? st.pbk1(i, k) : p2(i, k);
      double sum_r = 0.0;
      double sum_e = 0.0;
      for (int k = 1; k <= n; ++k) {
        const size_t j = static_cast<size_t>(k - 1);
        const double x = st.pbk_exch(i, k);
        pk[j] = st.Ctkstar(i, k) / p1(i, k);
        ak[j] = st.wsfall(k) * st.alphat(i);
        dk[j] = f * ak[j] * pk[j] + rho_bulk * del;
        const double mk = (del - del1) * x + del1 * st.pbk1(i, k);
        rk[j] = f * (st.Sb(i, k) * del + ak[j] * (st.Ctk(i, k) * del - pk[j] * mk));
        ek[j] = f * x * ak[j] * pk[j];
        sum_r += rk[j] / dk[j];
        sum_e += ek[j] / dk[j];
      }
      // Each dzbk = (rk + ek·dzb)/dk is linear in dzb, and summing the classes to dzb gives dzb =
      // sum_r + sum_e·dzb. sum_r 0.003 and sum_e 0.2 give 0.00375.
      const double dzb = sum_r / (1.0 - sum_e);
      st.dzb(i) = dzb;
      double sum = 0.0;
      for (int k = 1; k <= n; ++k) {
        const size_t j = static_cast<size_t>(k - 1);
        st.dzbk(i, k) = (ek[j] * dzb + rk[j]) / dk[j];
        const double x = st.pbk_exch(i, k);
        // This is the mixing layer's balance: what stays of the old layer, plus the class change,
        // less what passes its moving bottom, all over the new thickness.
        const double fresh = (del1 * st.pbk1(i, k) + st.dzbk(i, k) - x * (dzb - del + del1)) / del;
        q[j] = p1(i, k);
        double v = w_new * fresh + w_old * q[j];
        if (v < floor) v = floor;
        p1(i, k) = v;
        sum += v;
      }
      double change = 0.0;
      for (int k = 1; k <= n; ++k) {
        p1(i, k) /= sum;
        change = std::max(change, std::abs(p1(i, k) - q[static_cast<size_t>(k - 1)]));
      }
      res = std::max(res, change);
    }

#pragma omp critical(kav_bed_change_sums)
    {
      all_res = std::max(all_res, res);
      all_any_wet = all_any_wet || any_wet;
    }
  });
  // With no wet cell, res stays at lowest and sed_bed_res keeps its value.
  if (any_wet) sed_bed_res = std::max(sed_bed_res, res);
}

}  // namespace kav
