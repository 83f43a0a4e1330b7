#pragma once
// Point formulas of waves shared by the flow model's wave routines and the spectral wave model:
// wave numbers with a current, orbital velocities, the largest height a depth carries, the
// breaking models and the breaking fraction. None keeps state; only wavenumber writes a message.
#include <span>
#include <vector>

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

// The bottom orbital velocity of a spectrum and its period: ub = sqrt(2 sum Su df) and
// tb = sqrt(sum Su / sum f^2 Su), Su = (2 pi f / sinh(k h))^2 S the spectrum of the bottom
// velocity, with k from wavenumber without current. `f` and `S` are the bins (Hz, m^2/Hz) of width
// `df`. Without bottom motion ub = 0 and tb is the period of the largest bin.
struct WaveOrbital {
  double ub = 0.0;  // m/s
  double tb = 0.0;  // s
};
WaveOrbital wave_orbital_spectrum(Diag& d, const std::vector<double>& f,
                                  const std::vector<double>& S, double df, double h, double grav);
// The same for a JONSWAP spectrum of significant height H and peak period Tp: 97 bins from 0.2 to
// 5.0 fp in steps of 0.05 fp.
WaveOrbital wave_orbital_jonswap(Diag& d, double H, double Tp, double h, double grav);

// First-order cnoidal waves of height H and period T over depth h: the elliptic parameter m, the
// Ursell number H L^2 / h^3 = 16/3 m K(m)^2, the wave length and the celerity. Newton steps on
// the complementary parameter m1 = 1 - m, each written as "i = ", ", em1 = ", ", Ur = ".
struct CnoidalWave {
  double m = 0.0, m1 = 1.0, ur = 0.0, length = 0.0, celerity = 0.0;
  int steps = 0;
  bool converged = false;
};
CnoidalWave wave_cnoidal(Diag& d, double H, double T, double h, double grav);

// The radiation stresses of waves of energy E (any consistent unit), group factor n, travelling
// along the unit vector (ux, uy).
struct RadStress {
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
};
RadStress wave_rad_stress_point(double E, double n, double ux, double uy);
// The group factor n = 1/2 + kh/sinh(2 kh), kh at most 10.
double wave_group_factor(double kh);

// The fraction of breaking waves of height H and length L over depth h with breaker index gamma:
// exp(-(Hmax/H)^2) with Hmax = 0.88/k tanh(gamma k h/0.88); H = 0 gives 0.
double wave_brk_fraction(double h, double H, double L, double gamma);

// The kinematics of one spectral component.
struct WaveKinematics {
  double c = 0.0;      // phase speed (m/s)
  double cg = 0.0;     // group speed (m/s)
  double sigma = 0.0;  // intrinsic angular frequency (rad/s)
  double k = 0.0;      // wave number (rad/m)
  bool blocked = false;  // the current stops or reverses the energy: the speeds are the fallback's
};

// The wave number of wavenumber with g = 9.806, at most 10 steps and the tolerance 1e-4, with the
// intrinsic angular frequency sigma - k Uk, the phase celerity and the group celerity (group factor
// 1/2 + kh/sinh(2 kh), kh at most 10). Blocking (2 k0) is a warning "Wave blocking detected in
// wavenumber", a NaN the fatal error "Calculated NaN value for wk in wavenumber", each with the
// arguments.
WaveKinematics wavenumber_celerity(Diag& d, double sigma, double theta, double h, double u,
                                   double v);

// The Doppler-shifted dispersion relation (omega - k U.e)^2 = g k tanh(k h) for direction
// `theta`, depth `h`, current (u, v) and absolute angular frequency `omega`, at any depth (past
// k h = 30 in the deep-water limit sigma^2 = g k, group speed c/2). A current that cannot be
// honoured (no convergence, blocking) gives the solution without current; blocking (no root, or
// cg + U <= 0) also marks the answer `blocked`.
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

// Model A at each of a list of points of depth h, wave height H (Hrms = H/sqrt 2) and period T:
// Hmax from the wave number without current, f = 1/T.
std::vector<WaveBreaking> wave_brk_model_a_list(Diag& d, std::span<const double> h,
                                                std::span<const double> H,
                                                std::span<const double> T, double grav);

// The breaking dissipation (W/m^2) of a single wave of height H, length L and period T over depth
// h: Hmax = 0.14 L tanh(2 pi h/L 0.78/0.88), R = (H/sqrt 2)^2/Hmax^2, Qb = exp((0.9698 R - 1) /
// (0.6574 R)) at most 1, and 0.25 rho g Qb Hmax^2 / T where Qb reaches 0.5 (0 below).
double wave_brk_diss_single(double h, double H, double L, double T, double rho, double grav);

}  // namespace kav
