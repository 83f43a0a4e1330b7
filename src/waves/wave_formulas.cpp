#include "waves/wave_formulas.h"

#include <algorithm>
#include <cmath>

namespace kav {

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
      1.0 + 0.942808986 * (r * r * r + 1.5 * r) * std::exp(-r * r) - std::erf(r), 0.0, 1.0);
  if (qb <= 0.05) return b;
  b.qb = qb;
  b.diss = -2.601269 * f * qb * hrms * hrms * hrms / std::max(h, 1e-4);
  b.flag = 1;
  b.rate = 0.815494418 * b.diss / (-hrms * hrms);
  return b;
}

}  // namespace kav
