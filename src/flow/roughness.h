#pragma once
// Friction and bed-roughness formulas that no step of the run calls: the maximum bed stress of
// the parametric wave-current models, drag across the smooth-rough transition, wave friction
// factors, and the dynamic roughness predictor with its bedform formulas and their relaxation.
#include <array>
#include <vector>

#include "flow/friction.h"

namespace kav {

// The maximum-stress fit of a parametric wave-current model (the a, m, n coefficients and the
// exponent I; all zero for the models without one).
struct MaxStressFit {
  std::array<double, 4> a{}, m{}, n{};
  double I = 0.0;
};
MaxStressFit fric_wavecur_max_fit(int model);
// The maximum bed stress (tau_c + tau_w)(1 + a X^m (1 - X)^n), X = tau_c / (tau_c + tau_w), with
// a, m, n formed from the fit as the mean-stress coefficients are (c = |cos phi|^I,
// L = log10(fw / cd)); tau_w alone when tau_c < 1e-15.
double fric_wavecur_max(const MaxStressFit& t, double tau_c, double tau_w, double fw, double cd,
                        double phi);

// Drag coefficient of a current of depth-averaged speed u over a bed of roughness ks = 30 z0, by
// iteration between hydraulically smooth and rough flow (nu the kinematic viscosity).
double fric_cd_transition(double u, double h, double z0, double nu);
// Manning's n of a roughness length: h^(1/6) / (18 ln(0.4 h / z)), z = z0 within 1e-5..h/2.
double fric_manning_from_z0(double h, double z0);
// Wave friction factors of the relative roughness r = A / ks, capped at 0.3.
double fric_fw_swart(double r);
double fric_fw_nielsen(double r);
// Wave Reynolds number Uw A / nu, A = Uw T / (2 pi).
double fric_wave_reynolds(double uw, double period, double nu);

// Megaripples of a depth h and two flow measures x and y (height not below 0; length h within
// 0.3..5 m).
Bedform bedform_megaripple(double h, double x, double y);
// A bedform relaxed from its previous state towards the equilibrium over dt with time scale tr:
// each dimension moves by the fraction 1 - exp(-dt / tr).
Bedform bedform_relax(const Bedform& previous, const Bedform& equilibrium, double dt, double tr);
// Wave ripples (Soulsby and Whitehouse) relaxed over dt from `previous`: the rate per wave period
// 2.996 psi^1.07 / (21700 + psi^1.07) of the mobility psi.
Bedform bedform_wave_ripple_sw_relaxed(const Bedform& previous, double excursion, double d50,
                                       double psi, double period, double dt);
// Current ripples (Soulsby and Whitehouse) relaxed over dt from `previous` with the time scale
// ripple_time_scale.
Bedform bedform_current_ripple_sw_relaxed(const Bedform& previous, double d50, double dstar,
                                          double theta, double ripple_time_scale, double dt);
// Ripples under waves and current: the larger of the wave and current mobility decides which
// predictor applies; with a previous state (dt > 0) the ripples relax towards it.
Bedform bedform_ripple_sw(const Bedform& previous, double excursion, double period, double d50,
                          double dstar, double theta, double psi_wave, double psi_current,
                          double ripple_time_scale, double dt);

// One point of the dynamic roughness predictor.
struct RoughnessPoint {
  double h = 0.0, speed = 0.0;    // depth (m), current speed (m/s)
  double d50 = 0.0, d90 = 0.0;    // m
  double uw = 0.0, period = 0.0;  // wave orbital velocity (m/s) and period (s); 0: no waves
  double dune_ratio = 0.0;        // the cell ratio r of the dune factor 0.5 + 0.5 cos(pi min(r, 1))
  double mr_x = 0.6, mr_y = 0.0;  // the two flow measures of the megaripples (0.6: none)
  Bedform ripple;                 // the ripples held (method 3 keeps them, method 4 relaxes them)
};
struct RoughnessParams {
  double rhos = 2650.0, rho = 1025.0, grav = 9.81, nu = 1.0e-6;
  double dt = 0.0;                               // time since the previous state (0: equilibrium)
  double (*shields_cr)(double dstar) = nullptr;  // critical Shields number of D*
};
struct RoughnessHeights {
  double grain = 0.0, dune = 0.0, megaripple = 0.0, ripple = 0.0, transport = 0.0;
  double z0 = 0.0;  // their sum over 30
  Bedform ripples;  // the ripples after the step
};
RoughnessHeights fric_dynamic_roughness_point(const FricSettings& s, const RoughnessParams& p,
                                              const RoughnessPoint& pt);
// The same over the active cells 1..ncells: the five heights into the state's arrays and their
// sum over 30 into norm_rough; `ripples` holds each cell's ripples (sized ncells, kept between
// calls).
void fric_dynamic_roughness(FricState& fr, const FricSettings& s, const RoughnessParams& p,
                            int ncells, const Array1<double>& h, const Array1<double>& speed,
                            const Array1<double>& d50, const Array1<double>& d90,
                            const Array1<double>& uw, const Array1<double>& period,
                            std::vector<Bedform>& ripples);

}  // namespace kav
