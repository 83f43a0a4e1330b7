#pragma once
// Point formulas of waves shared by the flow model's wave routines and the spectral wave model:
// wave numbers with a current, orbital velocities, the largest height a depth carries, the
// breaking models and the breaking fraction. None keeps state; only wavenumber writes a message.
#include "core/diag.h"

namespace kav {

// The wave number (rad/m) of angular frequency `sigma` (rad/s) travelling in direction `theta`
// (rad, in the frame of the current (u, v)) over depth `h`: Newton steps (at most 6, ending when a
// step changes k by less than `tol`) on (sigma - k Uk)^2 = g k tanh(k h) from an explicit
// deep-to-shallow guess k0. A step leaving 1e-6..1e6 (blocking) gives 2 k0 silently; a NaN step
// writes "ERROR: Calculated NaN value for wk in wavenumber" with the arguments and gives k0.
// The message is written one caller at a time, so parallel loops keep whole lines.
double wavenumber(Diag& d, double sigma, double theta, double h, double u, double v, double grav,
                  double tol = 0.001);
// 2 pi over the wave number above.
double wavelength(Diag& d, double sigma, double theta, double h, double u, double v, double grav,
                  double tol = 0.001);

// Bottom orbital velocity of height H (at most 0.78 h), period T (at least 2 s) and length L
// (k h at most 10).
double wave_orbital_velocity(double h, double H, double T, double L);
// Representative bottom orbital velocity 0.19 (1 + tanh(1.34 - 7.76 x / T)) H / x, x = sqrt(h/g).
double wave_orbital_velocity_rep(double grav, double h, double H, double T);

// The fraction of breaking waves of height H and length L over depth h with breaker index gamma:
// exp(-(Hmax/H)^2) with Hmax = 0.88/k tanh(gamma k h/0.88); H = 0 gives 0.
double wave_brk_fraction(double h, double H, double L, double gamma);

// The kinematics of one spectral component.
struct WaveKinematics {
  double c = 0.0;      // phase speed (m/s)
  double cg = 0.0;     // group speed (m/s)
  double sigma = 0.0;  // intrinsic angular frequency (rad/s)
  double k = 0.0;      // wave number (rad/m)
};

// The Doppler-shifted dispersion relation (omega - k U.e)^2 = g k tanh(k h) for direction
// `theta`, depth `h`, current (u, v) and absolute angular frequency `omega`. A current that
// cannot be honoured (no convergence, blocking) gives the solution without current.
WaveKinematics wave_dispersion_current(double theta, double h, double u, double v, double omega);

// The parts of that relation that do not depend on the direction, for one depth, current and
// frequency: the start of the iteration, its terms, the answer without a current and the answer
// an unsolved or blocked current falls back to. A model that asks for many directions at one
// point makes this once and then asks wave_dispersion_dir for each direction.
struct WaveDispersionPoint {
  double h = 0.0, u = 0.0, v = 0.0, omega = 0.0;
  double speed = 0.0;        // of the current
  double current_dir = 0.0;  // atan2(v, u), made only where the current counts
  double k0h = 0.0, k0 = 0.0, t0 = 0.0, s0 = 0.0;
  bool k0_usable = false;     // k0 positive and finite
  bool still_usable = false;  // k0 not below the floor: `still` holds unless blocked
  WaveKinematics still, fallback;
};
WaveDispersionPoint wave_dispersion_point(double h, double u, double v, double omega);

// The relation of the point for direction `theta`, whose cosine and sine are given: bitwise the
// answer of wave_dispersion_current(theta, h, u, v, omega).
WaveKinematics wave_dispersion_dir(const WaveDispersionPoint& p, double theta, double cos_theta,
                                   double sin_theta);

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
