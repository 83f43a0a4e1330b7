#pragma once
// Face coefficients of the implicit transport equations (U and V momentum, sediment, salinity)
// and the normalised-variable weightings of the higher-order convection schemes.
//
// A face coefficient function turns the diffusive conductance D of a face (D >= 0) and the
// volume flux F through it (positive out of the cell) into the neighbour coefficient of that
// face: a = D*A(|P|) + max(-F, 0), A being the scheme's diffusion weight of the cell Peclet
// number |P| = |F|/D. A normalised-variable weighting turns the normalised value x of the upwind
// cell of a face into the weight of the higher-order part of the face value; the deferred
// corrections call it for 0 < x < 1, and every x outside (0, 1] gives 0 (pure upwind).

namespace kav {

// Convection scheme codes, as the card ADVECTION_SCHEME names them.
enum AdvectionScheme : int {
  adv_none = 0,
  adv_upwind = 1,
  adv_hybrid = 2,
  adv_powerlaw = 3,
  adv_exponential = 4,
  adv_hlpa = 5,
  adv_gamma = 6,
  adv_cubista = 7,
  adv_alvsmart = 8,
  adv_hoab = 9,
  adv_minmod = 10,  // 10 to 18: names the cards take, each run as UPWIND
};
inline constexpr int n_advection_schemes = 19;

using ConvFn = double (*)(double D, double F);
using NvdFn = double (*)(double x);

double conv_none(double D, double F);
double conv_upwind(double D, double F);
double conv_hybrid(double D, double F);
double conv_powerlaw(double D, double F);
double conv_exponential(double D, double F);

double nvd_gamma(double x);
double nvd_cubista(double x);
double nvd_alvsmart(double x);
double nvd_hoab(double x);

// The face function of the momentum equations for a scheme code: NONE, HYBRID, POWERLAW and
// EXPONENTIAL have their own, every other code (the deferred-correction schemes) upwind.
ConvFn conv_momentum(int scheme);
// The same for sediment and salinity, which treat NONE as upwind.
ConvFn conv_transport(int scheme);
// The weighting that the deferred correction applies for a scheme code; nullptr for the schemes
// that have none (HLPA carries a correction of its own).
NvdFn nvd_weighting(int scheme);

}  // namespace kav
