#pragma once
// Grain physics of the sediment component: class diameters from their bounds, fall velocities,
// thresholds of motion, the bed-slope factor of Dey, adaptation coefficients and the bed-load
// particle velocity. Pure functions of their arguments, safe in parallel loops. SI units: m,
// m/s, Pa; dstar is the dimensionless grain size d ((s - 1) g / nu^2)^(1/3).
#include <span>

namespace kav {

// diam[k] = sqrt(bounds[k] bounds[k+1]) for the n classes; nothing for n < 1.
void sed_class_diameters(int n, std::span<const double> bounds, std::span<double> diam);

// Soulsby (1997) with hindered settling at volume concentration c (0 for clear water).
double sed_fallvel_soulsby(double visck, double d, double dstar, double c);
// Wu and Wang (2006) for Corey shape factor sf.
double sed_fallvel_wuwang(double sf, double d, double dstar, double visck);

// Critical Shields parameter: Soulsby and Whitehouse (1997), and Wu and Wang's power law.
double sed_shields_cr_soulsby(double dstar);
double sed_shields_cr_wuwang(double dstar);

// Dey's correction of the threshold on a slope: sl along the flow, st across it, tan_phi the
// tangent of the angle of repose. A slope at or past the angle of repose (downslope along the
// flow, or either way across it) gives 0, the grain's threshold there, instead of the NaN of a
// fractional power of a negative number.
double sed_dey_factor(double sl, double st, double tan_phi);

// Suspended-load adaptation after Armanini and di Silvio, and after Lin, limited to [0.1, 30];
// sqrt_grav is the square root of gravity.
double adaptcoef_armanini_disilvio(double h, double d90, double ws, double ustar, double sqrt_grav);
double adaptcoef_lin(double ws, double ustar);
// Adaptation time after Gallappatti (s), at least 0.2 s.
double adapttime_gallappatti(double h, double u, double ws, double ustar);

// Bed-load particle velocity from the bed stress tau, its threshold tau_cr and the grain d;
// reduced_gravity is (s - 1) g. Tiny but positive below the threshold.
double sed_bedload_velocity(double tau, double tau_cr, double d, double reduced_gravity);

// ---- Formulas that no step calls ----

// Class bounds (n + 1, ascending) that span the sediment of the cells whose medians d50cells
// holds: n classes log-evenly spaced from the 0.1 % quantile of the finest cell's log-normal
// distribution of geometric standard deviation sigma (not below 0.05) to the 98 % quantile of
// the coarsest, each reaching half a step either side.
void sed_class_bounds_lognormal(int n, std::span<const double> d50cells, double sigma,
                                std::span<double> bounds);

// Class bounds (n + 1) around n >= 2 class diameters, the inverse of sed_class_diameters:
// geometric means of neighbouring diameters inside, the end bounds mirrored about the end
// diameters. Nothing for n < 2.
void sed_class_bounds_from_diameters(int n, std::span<const double> diam, std::span<double> bounds);
// The diameter below which the fraction p of the n classes' fractions lies, log-linear within
// its class; a p that no class holds gives the nearer end bound.
double sed_percentile_diameter(int n, std::span<const double> frac, std::span<const double> bounds,
                               double p);
// Fall velocity in three ranges of grain size: Stokes, Zanke's transition (van Rijn, 1984) and
// the square-root law of coarse grains.
double sed_fallvel_ranges(double reduced_gravity, double visck, double d);
// Fall velocity after Zhang (1961); s is the relative density and g gravity.
double sed_fallvel_zhang(double visck, double g, double s, double d);
// 0.21 / (x + 0.002)^0.21 + 0.13.
double sed_power_021(double x);
// p + e f with f = sin a / sin b, raised by 1 + 0.22 (p / e)^0.15 exp(2 f) when a > 0.
double sed_angle_ratio_term(double a, double b, double p, double e);
// Critical depth-averaged velocity after Soulsby (1997), with his threshold of motion.
double sed_ucr_soulsby(double d50, double dstar, double h, double reduced_gravity);
// Armanini and di Silvio's coefficient with the relative reference height 33 q / p.
double adaptcoef_armanini_disilvio_ratio(double p, double q, double ws, double ustar);
// 10 sqrt(q / p) (1 - 0.7 sqrt(q / s)) when s > r, else 0.
double sed_sqrt_ratio_term(double p, double q, double r, double s);

}  // namespace kav
