// The total-load correction factor: the ratio of the mean velocity of the moving sediment to the
// mean current, from a table of the suspended-load factor for a logarithmic velocity profile
// and the bed-load particle velocity, weighted by the suspended share of the load.
#include <algorithm>
#include <cmath>

#include "flow/friction.h"
#include "numerics/loop_threads.h"
#include "numerics/special_functions.h"
#include "sediment/sed_coef.h"
#include "sediment/sed_formulas.h"

namespace kav {

double btk_table_rule(bool rouse, double x, double y) {
  const double a = 30.0 * x;
  double num = 0.0;
  double den = 0.0;
  for (int k = 0; k <= 99; ++k) {
    const double z = a + k * (1.0 - a) / 99.0;
    const double c = rouse ? std::pow((1.0 - z) / z * a / (1.0 - a), y) : std::exp(-y * (z - a));
    num += std::log(z / x) * c;
    den += c;
  }
  return num / ((std::log(1.0 / x) - 1.0) * den);
}

void btk_table_init(BtkTable& t, int method) {
  const bool rouse = method != 1;
  t.x0 = 0.0001;
  t.dx = 0.0001;
  t.nx = 120;
  t.y0 = rouse ? 0.001 : 0.01;
  t.dy = rouse ? 0.05 : 1.01;
  t.ny = 100;
  t.t.resize(t.nx, t.ny);
  for (int j = 1; j <= t.ny; ++j) {
    for (int i = 1; i <= t.nx; ++i) {
      const double x = t.x0 + (i - 1) * t.dx;
      const double y = t.y0 + (j - 1) * t.dy;
      const double v = std::round(btk_table_rule(rouse, x, y) * 1000.0) / 1000.0;
      t.t(i, j) = std::min(1.0, v);
    }
  }
  // The one entry of the published Rouse table that its rule does not give.
  if (rouse) t.t(7, 2) = 0.999;
}

double btk_lookup(const BtkTable& t, double x, double y) {
  // Beyond an axis the edge value holds: the table changes little there, and reading the edge
  // interval again and again would give a sawtooth.
  const double xl = t.x0 + (t.nx - 1) * t.dx;
  const double yl = t.y0 + (t.ny - 1) * t.dy;
  const double px = (std::clamp(x, t.x0, xl) - t.x0) / t.dx + 1.0;
  const double py = (std::clamp(y, t.y0, yl) - t.y0) / t.dy + 1.0;
  const int i = std::max(std::min(static_cast<int>(px), t.nx - 1), 1);
  const int j = std::max(std::min(static_cast<int>(py), t.ny - 1), 1);
  const double wx = std::clamp(px - i, 0.0, 1.0);
  const double wy = std::clamp(py - j, 0.0, 1.0);
  return (t.t(i, j) * (1.0 - wx) + t.t(i + 1, j) * wx) * (1.0 - wy) +
         (t.t(i, j + 1) * (1.0 - wx) + t.t(i + 1, j + 1) * wx) * wy;
}

namespace {

void btk_per_step(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                  bool rouse) {
  const double r = st.sed_reduced_gravity;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) == 0) {
        for (int k = 1; k <= s.nsed; ++k) {
          st.btk(i, k) = 1.0;
          st.bsk(i, k) = 1.0;
        }
        continue;
      }
      const double x = fric_cd_limited(f.uelwc(i), f.uv(i), f.cfrict(i));
      const double ratio = std::min(0.05 * std::pow(st.d50(i), 1.0 / 6.0) / f.coefman(i), 1.0);
      const double tau_grain = std::pow(ratio, 1.5) * f.tau_bed_mean(i);
      for (int k = 1; k <= s.nsed; ++k) {
        const double y = rouse ? st.wsfall(k) / (0.4 * f.ustar(i))
                               : f.h(i) * st.wsfall(k) / std::max(st.sedk_aux1(i, k), 1e-6);
        st.bsk(i, k) = btk_lookup(st.btk_table, x, y);
        const double ub = sed_bedload_velocity(tau_grain, st.crit_shear_stress(k), st.diam(k), r);
        const double betab = std::clamp(ub / std::max(f.uv(i), 1e-6), 0.2, 1.0);
        const double rs = st.rsk(i, k);
        st.btk(i, k) = std::clamp(1.0 / (rs / st.bsk(i, k) + (1.0 - rs) / betab), 0.1, 1.0);
      }
    }
  });
}

}  // namespace

void btklogexp(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f) {
  btk_per_step(st, s, ncells, f, false);
}

void btklogrouse(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f) {
  btk_per_step(st, s, ncells, f, true);
}

double btk_exp_analytic(double x, double a) {
  const double l = std::log(1.0 / x);
  const double e30 = std::exp(30.0 * x * a);
  const double ea = std::exp(a);
  const double e1 = expint_e1(30.0 * x * a).real() - expint_e1(a).real();
  const double beta =
      e30 / ((l - 1.0) * (1.0 - e30 / ea)) * (e1 + 3.4011974 / e30 - l / ea);  // ln 30
  return std::clamp(beta, 0.1, 1.0);
}

}  // namespace kav
