#pragma once
// Point formulas of depth-limited waves shared by the flow model's wave routines and the
// spectral wave model: the largest height a depth carries and the two breaking models.
namespace kav {

// The largest wave height that depth `h` carries for wave number `k`: 0.88/k tanh(gamma k h/0.88)
// with the breaker index gamma = max(0.64, 0.76 k h + 0.29). The floor on k guards only the factor
// 0.88/k, so k = 0 gives 0.
double wave_height_max(double h, double k);

// What a breaking model gives for one cell: the breaking fraction, the dissipation (negative,
// m^3/s^3), the breaking flag and the relative dissipation D/E (1/s, positive).
struct WaveBreaking {
  double qb = 0.0;
  double diss = 0.0;
  int flag = 0;
  double rate = 0.0;
};

// Model A: the breaking fraction from an explicit fit, the dissipation from Hmax^2.
WaveBreaking wave_brk_model_a(double hmax, double hrms, double f);
// Model B: the breaking fraction with the error function, the dissipation from Hrms^3/h.
WaveBreaking wave_brk_model_b(double h, double hmax, double hrms, double f);

}  // namespace kav
