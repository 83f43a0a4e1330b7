#pragma once
// The coefficients of the sediment transport equation that the transport step forms at every
// step: the transport capacity of each size class, the hiding and exposure factor, the
// total-load correction factor, the bed-slope terms and the adaptation coefficient. Rate and
// factor functions are pure; the cell routines work on the sediment state and take what they
// read of the flow and the waves as plain arrays from the caller.
#include <span>

#include "core/array.h"
#include "core/diag.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "sediment/sed_morph.h"
#include "sediment/sediment.h"

namespace kav {

// What the coefficient routines read of the flow: per-cell arrays of ncellsD entries, and the
// hydrodynamic constants (density, gravity, viscosity, minimum and drying depth).
struct SedFlowInputs {
  const Array1<double>& h;
  const Array1<double>& uv;
  const Array1<double>& u;
  const Array1<double>& v;
  const Array1<int>& iwet;
  const Array1<double>& tau_bed_mean;  // Pa
  const Array1<double>& cfrict;        // drag coefficient of the current
  const Array1<double>& coefman;       // Manning's n
  const Array1<double>& uelwc;         // velocity scale of the bed stress
  const Array1<double>& ustar;         // bed shear velocity
  const HydroSettings& hydro;
};

// The wave fields on the flow grid that the with-wave branches read; handed in only when waves
// act on the flow (a null pointer selects the branches without waves).
struct SedWaveFields {
  const Array1<double>& worb;     // bottom orbital velocity, m/s
  const Array1<double>& worbrep;  // representative bottom orbital velocity, m/s
  const Array1<double>& wper;     // period, s
  const Array1<double>& wang;     // direction, rad
  const Array1<double>& wlen;     // length, m
  const Array1<double>& whgt;     // height, m
  const Array1<double>& whgt2;    // height at the later wave time, m
  const Array1<double>& wdiss;    // dissipation by breaking
};

// ---- Transport capacity ----

// Volumetric bed-load and suspended-load rates per unit width (m2/s).
struct SedRates {
  double qb = 0.0;
  double qs = 0.0;
};

// Critical velocity of van Rijn for current alone (d50 and d90 in m, h in m), and for waves of
// period t with reduced gravity r = (s - 1) g.
double sedcap_ucr_current(double h, double d50, double d90);
double sedcap_ucr_wave(double r, double d50, double t);

// Soulsby-van Rijn and van Rijn's simplified rates; r is the reduced gravity, xi the hiding
// factor (it scales the critical stress, so sqrt(xi) the critical velocity).
SedRates sedcap_soulsby_current(double r, double h, double u, double d50, double d90, double dstar,
                                double xi);
SedRates sedcap_soulsby_wave(double r, double h, double u, double cd, double urms, double d50,
                             double d90, double dstar, double xi);
SedRates sedcap_vanrijn_current(double r, double h, double u, double d50, double d90, double dstar,
                                double xi);
SedRates sedcap_vanrijn_wave(double r, double h, double u, double uw, double t, double d50,
                             double d90, double dstar, double xi);
// Largest bed stress of waves and current after Watanabe (Pa), and the total-load rate.
double sedcap_watanabe_tau(double rhow, double d50, double tauc, double phi, double uw, double t);
double sedcap_watanabe_rate(double watanabe_coef, double u, double tau, double taucr, double xi);

// The cell routines: CtstarP and rsk of every active cell and class.
void sedcapac_soulsby(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                      const SedWaveFields* w);
void sedcapac_vanrijn(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                      const SedWaveFields* w);
void sedcapac_watanabe(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                       const SedWaveFields* w);
void sedcapac_wu(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                 const SedWaveFields* w);
// LUND-VETR also leaves the mixing coefficient (sedk_aux1), the reference concentration
// (sedk_aux2) and, with waves and wave-induced transport, sed_wave_aux.
void sedcapac_lundvetr(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                       const SedWaveFields* w);
// The formula of the run (sed_capacity_formula 1 to 5).
void sed_capacity(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                  const SedWaveFields* w);

// ---- LUND-VETR kernels ----

struct LundVetrShear {
  double fc = 0.0, fw = 0.0, fcw = 0.0, fcp = 0.0, fwp = 0.0;
  double tauc = 0.0, taucp = 0.0, tauwm = 0.0, tauw = 0.0;
  double taucwm = 0.0, taucwmax = 0.0, taucwmp = 0.0, taucwmaxp = 0.0;
  double kr_w = 0.0;  // wave ripple roughness, m
};
LundVetrShear lundvetr_bed_shear(double g, double h, double u, double uw, double t, double phi,
                                 double rhos, double rhow, double d50);
// Wave friction factor for relative roughness aw / kw (Swart's form, capped at 0.3).
double lundvetr_fw(double aw_over_kw);
// Ripple height (m) for mobility number psi and orbital excursion aw.
double lundvetr_ripple_height(double psi, double aw);

struct LundVetrSusp {
  double eps = 0.0, cr = 0.0, qs = 0.0, ustarc = 0.0, ustarw = 0.0;
};
LundVetrSusp lundvetr_susp_load(double g, double h, double u, double uw, double rhos, double rhow,
                                double d, double ws, double dstar, double tauc, double tauw,
                                double taucwm, double taucwmax, double fc, double fw, double db,
                                double taucr);
double lundvetr_bed_load(double g, double rhos, double rhow, double taucp, double taucwmp,
                         double taucwmaxp, double taucr);
struct LundVetrUndertow {
  double ur = 0.0, ur_ratio = 0.0, qsu = 0.0, qsr = 0.0, qbu = 0.0;
};
LundVetrUndertow lundvetr_undertow(double h, double hgt, double t, double len, double qb,
                                   double rhos, double rhow, double d, double ws, double fc,
                                   double taucr, double taucwmp, double taucwmaxp, double cr,
                                   double eps);
// The undertow with the roller's volume flux fr (m^2/s) in place of the breaking fraction, from
// the rms height itself; the loads as lundvetr_undertow's.
LundVetrUndertow lundvetr_undertow_roller(double h, double hrms, double t, double len, double fr,
                                          double rhos, double rhow, double d, double ws, double fc,
                                          double taucr, double taucwmp, double taucwmaxp, double cr,
                                          double eps);
// A fraction that rises from 0 at a = (q / (r p))^2 = 0.13 to 1 at a = 1 (a fifth-degree fit
// between).
double lundvetr_fraction(double p, double q, double r);
double lundvetr_asym_bed_load(double g, double h, double hrms, double t, double uw, double rhos,
                              double rhow, double d, double fw, double taucr, double taucwmp,
                              double taucwmaxp);

// ---- Hiding and exposure ----

double hidexp_egiazaroff_factor(double dk, double dm);
double hidexp_parker_factor(double dk, double d50, double m);
// Class k (1-based) of n classes with diameters d and fractions p.
double hidexp_wu_factor(int n, std::span<const double> d, int k, std::span<const double> p,
                        double m);
double hidexp_ashidamichiue_factor(double dk, double dm);
double hidexp_hayashi_factor(double dk, double dm);

void hidexpegiazaroff(SedState& st, const SedSettings& s, int ncells);
void hidexpparker(SedState& st, const SedSettings& s, int ncells);
void hidexpwu(SedState& st, const SedSettings& s, int ncells);
void hidexpashidamichiue(SedState& st, const SedSettings& s, int ncells);
void hidexphayashi(SedState& st, const SedSettings& s, int ncells);
// The method of the run; with none, varsigma of the active cells goes back to 1, so that the
// Dey correction that may follow never compounds over the steps.
void sed_hiding(SedState& st, const SedSettings& s, int ncells);

// ---- Total-load correction factor ----

// Builds the exponential (method 1) or Rouse (other methods) correction table of the run.
void btk_table_init(BtkTable& t, int method);
// The table entry of relative roughness x and profile parameter y by the rule of the table
// (before rounding and the one stored exception).
double btk_table_rule(bool rouse, double x, double y);
// Bilinear look-up; arguments beyond an axis take its edge value.
double btk_lookup(const BtkTable& t, double x, double y);
// The exponential profile's factor in closed form: the exact integral, from the reference level
// 30 z0 to the surface, of what the exponential table sums over 100 points (x = z0 / h, a the
// profile parameter ws h / eps); limited to [0.1, 1].
double btk_exp_analytic(double x, double a);
void btklogexp(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f);
void btklogrouse(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f);

// ---- Bed-slope terms ----

// What the diffusion term reads of the grid and the flow besides SedFlowInputs.
struct SedSlopeInputs {
  const Array2<double>& c2f;  // weight of the neighbour's value at each face
  const Array1<double>& zb;   // the current bed
  std::span<const SedOpenFace> open_faces;
};
void bedslopecor_dey(SedState& st, const SedSettings& s, const GridGeometry& g,
                     const SedFlowInputs& f);
void bedslopecor_bailard(SedState& st, const SedSettings& s, const GridGeometry& g,
                         const SedFlowInputs& f);
// Sb and qbk_slope of every class; acoef (nmaxfaces, ncellsD) is scratch and keeps the face
// coefficients of the last class.
void bedslope(SedState& st, const SedSettings& s, const GridGeometry& g, const SedFlowInputs& f,
              const SedSlopeInputs& in, Array2<double>& acoef);

// ---- Adaptation ----

// Stops the set-up when a selected adaptation method would divide by a length, time or
// coefficient of 0 or below (naming the card), or a cell of the adaptation-length dataset
// holds 0 or less (naming the cell).
void adapt_check(const SedSettings& s, const SedState& st, const GridGeometry& g, Diag& d);
// alphat of every active cell, with the bed and suspended lengths of the composite methods.
void adaptcoef(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f);
// The bed-load length vlbed alone, as adaptcoef forms it under the bed methods 2, 4 and 5;
// nothing under the others.
void adaptlenbed(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f);
// The suspended-load length vlsus for the cell fall velocities ws.
void adaptlensus(SedState& st, const SedSettings& s, int ncells, const SedFlowInputs& f,
                 const Array1<double>& ws);

}  // namespace kav
