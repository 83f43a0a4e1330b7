#pragma once
// Water-property and porous-flow formulas that no step of the run calls (the ones in use are
// declared in flow/hydro.h).
#include <utility>

namespace kav {

// Linear equation of state (kg/m3) about 1027 kg/m3 at 10 C and 35 ppt.
double density_linear(double T, double S);
// Two coefficients of flow through a porous medium from a and b:
// 0.00333 b^0.06 a^-1.5 and 0.194 a^-1.265 b^-1.14.
std::pair<double, double> porous_coef_a(double a, double b);
// The same from a, b, c and the porosity n: 255 a (1 - n) / (n^3.7 b c^2) and
// 2 (1 - n) / (b n^3 c).
std::pair<double, double> porous_coef_b(double a, double b, double c, double n);

}  // namespace kav
