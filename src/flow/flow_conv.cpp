// The convergence test of the outer iteration of the flow step.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/fortran_format.h"
#include "flow/flow_step.h"
#include "solvers/solve.h"

namespace kav {

namespace {

constexpr double kResFloor = 1e-15;
constexpr double kBlowUp = 5.0;
constexpr double kDebugResMax = 0.1;
constexpr int kStartUp = 5;

// The coded line that debug mode writes for a decision.
void decision_line(bool debug_mode, Diag& d, int code, int iter,
                   std::initializer_list<double> values) {
  if (!debug_mode) return;
  std::string line = fort_i(code, 3) + " " + fort_i(iter, 5);
  for (double v : values) line += "   " + fort_1pe(v, 12, 5);
  diag_print(d, {line});
}

}  // namespace

int flow_conv_test(ConvTest& t, const HydroSettings& s, int iter, const std::array<double, 5>& res,
                   const StepStats& stats, bool debug_mode, Diag& d) {
  const double p = res[eq_pressure - 1];
  const double U = res[eq_u - 1];
  const double V = res[eq_v - 1];
  const double m = std::max(U, V);
  const double r = std::max(p, m);
  const int N = s.hydro_max_iter;
  const double Rp = s.pres_res_ratio;
  const double Ruv = s.vel_res_ratio;
  const int reduce = s.variable_timestep ? status_reduce_dt : status_diverged;

  if (iter <= 2) {
    t.res_ref = {std::max(p, kResFloor), std::max(U, kResFloor), std::max(V, kResFloor)};
    t.res_prev = t.res_ref;
  }
  if (r > kBlowUp) return status_diverged;
  if (iter <= kStartUp) return status_continue;
  if (debug_mode && (r > kDebugResMax || std::fabs(stats.max_u) > s.vel_max ||
                     std::fabs(stats.max_v) > s.vel_max || std::fabs(stats.max_wse) > s.wse_max)) {
    return status_diverged;
  }

  t.res_ratio_p = p / t.res_ref[0];
  t.res_ratio_uv = std::max(U / t.res_ref[1], V / t.res_ref[2]);
  const double rp = t.res_ratio_p;
  const double ruv = t.res_ratio_uv;
  // Growth tells a diverging step only where the residual matters: the pressure's while it is
  // above its target, and a velocity component's while it is above its own. A component at the
  // noise of the solves, such as V in a channel flowing along x (3e-7 after the second iteration,
  // 7e-6 four iterations later, while U fell from 0.69 to 3.5e-4), ended a converging step.
  const double ruv_growth = std::max(U > s.vel_target_res ? U / t.res_ref[1] : 0.0,
                                     V > s.vel_target_res ? V / t.res_ref[2] : 0.0);
  if ((rp >= 10.0 * Rp || ruv_growth >= 10.0 * Ruv) && p > s.pres_target_res) {
    decision_line(debug_mode, d, 2, iter, {rp, ruv, p});
    return status_diverged;
  }
  if (iter == N) {
    if ((rp >= Rp || ruv >= Ruv) && p > s.pres_max_res) {
      decision_line(debug_mode, d, 4, iter, {rp, ruv, p});
      return status_diverged;
    }
    if ((rp >= Rp / 5.0 || ruv >= Ruv / 5.0) && p > s.pres_target_res) {
      decision_line(debug_mode, d, 12, iter, {rp, ruv, p});
      return reduce;
    }
  }
  if (p <= s.pres_min_res && m <= s.vel_min_res) {
    decision_line(debug_mode, d, 5, iter, {p, m});
    return status_converged;
  }
  if (iter == N) {
    if (p > s.pres_max_res || m > s.vel_max_res) {
      decision_line(debug_mode, d, 8, iter, {p, m});
      return status_diverged;
    }
    if (p > s.pres_target_res || m > s.vel_target_res) {
      decision_line(debug_mode, d, 13, iter, {rp, ruv, p, m});
      return reduce;
    }
  }

  // Stagnation: on even iterations past half the budget, residuals that no longer fall by more
  // than the minimum residuals end the iteration.
  if (iter <= N / 2 || iter % 2 != 0) return status_continue;
  t.res_drop_p = t.res_prev[0] - p;
  t.res_drop_uv = std::max(t.res_prev[1], t.res_prev[2]) - m;
  if (t.res_drop_p < 0.0 || t.res_drop_uv < 0.0) return status_continue;
  if (t.res_drop_p <= s.pres_min_res && t.res_drop_uv <= s.vel_min_res) {
    decision_line(debug_mode, d, 9, iter, {t.res_drop_p, t.res_drop_uv, p, m});
    return status_converged;
  }
  t.res_prev = {p, U, V};
  return status_continue;
}

}  // namespace kav
