#pragma once
// Limiters and approximate Riemann fluxes that no step of the flow model selects: TVD limiters
// of a ratio of differences, limited slopes of two one-sided slopes, and the HLL, HLLC and Roe
// fluxes of the depth-averaged equations across a face.

namespace kav {

// TVD limiters psi(r) of the ratio r of successive differences. Their own namespace keeps them
// apart from the gradient limiters of the same names (lim_minmod, lim_vanleer, lim_vanalbada),
// which are factors of a different form.
namespace tvd {
double lim_superbee(double r);
double lim_minmod(double r);
double lim_osher(double r);  // beta = 2
double lim_vanleer(double r);
double lim_charm(double r);
double lim_hcus(double r);
double lim_hquick(double r);
double lim_ospre(double r);
double lim_koren(double r);
double lim_vanalbada(double r);
double lim_smart(double r);
}  // namespace tvd

// Limited slopes of two one-sided slopes a and b.
double slope_minmod(double a, double b);
double slope_average(double a, double b);
double slope_harmonic(double a, double b);
double slope_vanalbada(double a, double b);
double slope_mc(double a, double b);

// One side of a face for the approximate Riemann fluxes of the depth-averaged equations: depth,
// water level and velocity components.
struct RiemannSide {
  double h = 0.0, eta = 0.0, u = 0.0, v = 0.0;
};
// Flux through the face, per unit length, along the normal (nx, ny) from left to right: volume
// (m2/s) and the x and y momentum (m3/s2).
struct RiemannFlux {
  double mass = 0.0, mom_x = 0.0, mom_y = 0.0;
};
// HLL: a side not above hdry is dry. HLLC: a side below hdry is dry (the tangential momentum
// follows the contact wave). Roe: square-root-of-depth averages; both sides at or below hdry
// give zero fluxes.
RiemannFlux riemann_hll(const RiemannSide& l, const RiemannSide& r, double nx, double ny,
                        double grav, double hdry);
RiemannFlux riemann_hllc(const RiemannSide& l, const RiemannSide& r, double nx, double ny,
                         double grav, double hdry);
RiemannFlux riemann_roe(const RiemannSide& l, const RiemannSide& r, double nx, double ny,
                        double grav, double hdry);

}  // namespace kav
