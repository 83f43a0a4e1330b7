#pragma once
// Bottom and wall friction: how the bed roughness is given (a friction coefficient, Manning's n,
// a roughness height or a linear coefficient, as one constant or as a dataset), the per-cell
// friction arrays, their evaluation from the depth and the current each outer iteration, the
// mean bed shear stress under current alone or under waves and current, and a library of drag,
// wave-friction and bedform formulas.
//
// The three forms of the bed roughness are tied by the depth-averaged logarithmic profile:
// cf = (kappa / (ln(h / z0) - 1))^2 with the roughness length z0 = ks / 30, and by Manning's law
// cf = g n^2 / h^(1/3) (the depth capped at 10 m).
#include <array>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/run_control.h"
#include "flow/hydro.h"
#include "grid/grid.h"

namespace kav {

// The roughness length (m) of the dynamic method: no step derives a bedform roughness, so the
// bed keeps this one.
inline constexpr double fric_dynamic_z0 = 1e-5;

// How the bed roughness is given.
enum FricMethod : int {
  fric_dynamic = 0,           // roughness length of the bed itself (fric_dynamic_z0)
  fric_coefficient = 1,       // bottom friction (drag) coefficient
  fric_manning = 2,           // Manning's n (s/m^(1/3))
  fric_roughness_height = 3,  // Nikuradse roughness height ks (m)
  fric_linear = 4,            // linear friction coefficient (m/s): bed stress rho r U
};

// Wave-current mean bed stress models; the code is the position in the name table.
enum WaveCurrentModel : int {
  wc_quad = 1,
  wc_data2 = 2,
  wc_data13 = 3,
  wc_ht91 = 4,
  wc_f84 = 5,
  wc_dsk88 = 6,
  wc_gm79 = 7,
};
inline constexpr std::array<std::string_view, 8> wave_current_model_name = {
    "", "QUAD", "DATA2", "DATA13", "HT91", "F84", "DSK88", "GM79"};
// Words of BOTTOM_FRICTION_INPUT (code = position).
inline constexpr std::array<std::string_view, 4> friction_input_name = {
    "", "DRAG_COEF", "MANNING_COEF", "ROUGHNESS_HEIGHT"};

struct FricSettings {
  int bottom_roughness_method = fric_dynamic;
  bool fric_constant = false;  // one value for the whole grid (else fric_dataset)
  double fric_value = 0.0;     // the constant, in the unit of the method
  DatasetRef fric_dataset;
  int wave_current_mean_stress = wc_quad;
  double wave_bottom_friction_coefficient = 0.65;  // weight of the orbital velocity in QUAD
  bool flow_bbl_streaming = false;                 // bottom boundary-layer streaming
  bool bed_slope_friction_factor = false;
  bool use_wall_friction = true;
  double wall_friction_factor = 1.0;
  int ripple_method = 1;          // 1 Soulsby, 2 Raudkivi, 3 Van Rijn, 4 Soulsby and Whitehouse
  int wave_ripple_method = 1;     // 1 VAN_RIJN, 2 SOULSBY_WHITEHOUSE
  int current_ripple_method = 1;  // 1 SOULSBY, 2 SOULSBY_WHITEHOUSE
  int transport_roughness_form = 1;
  double ripple_roughness_scale_factor = 1.0;
  double megaripple_roughness_scale_factor = 1.0;
  double dune_roughness_scale_factor = 1.0;
  double grain_roughness_scale_factor = 1.0;
  double transport_roughness_scale_factor = 1.0;
  double ripple_time_scale = 180000.0;  // s
};

// Coefficients of a parametric wave-current model: the wave friction factor as ln fw at
// log10(A/z0) = 2, 3, 4, 5 (A the orbital excursion), the mean-stress fit Y = 1 + b X^p (1-X)^q
// (each of b, p, q formed from four coefficients and |cos phi|^J) and, for HT91, the current drag
// as ln CD at log10(h/z0) = 2, 3, 4, 5.
struct WaveCurrentTable {
  std::array<double, 4> fw{};
  std::array<double, 4> b{}, p{}, q{};
  double J = 0.0;
  std::array<double, 4> cd{};
};

// The friction arrays, ncellsD entries each (dummy cells copy their first active neighbour at
// set-up and keep it).
struct FricState {
  Array1<double> coefman;       // Manning's n (s/m^(1/3))
  Array1<double> cfrict;        // bottom friction (drag) coefficient
  Array1<double> norm_rough;    // roughness length z0 (m)
  Array1<double> uelwc;         // velocity scale of the bed stress (m/s): tau = rho cf U uelwc
  Array1<double> tau_bed_mean;  // mean bed shear stress (Pa)
  Array1<double> fric_aux_c;    // bed shear velocity u* (m/s)
  Array1<double> fric_aux_a;    // bed-slope friction factor
  // Bedform roughness heights (m), dynamic method only.
  Array1<double> rough_ripple, rough_megaripple, rough_dune, rough_grain, rough_transport;
  // Grain sizes (m), here when sediment transport is off.
  Array1<double> d50, d90;
  WaveCurrentTable wavecur;  // coefficients of the selected wave-current model
};

// Wall friction of the momentum equations at faces between a wet cell and a dry one, on the
// cell's roughness length (FricState::norm_rough) times factor.
struct WallFriction {
  bool on = false;
  double factor = 1.0;
};

// What the friction set-up reads of the sediment settings.
struct FricSediment {
  bool calc_sediment_transport = false;
  bool singlesize = false;           // one grain size for the whole bed
  double constant_grain_size = 0.0;  // mm
};

// What the friction evaluation reads besides the flow state: the wave fields on the flow grid
// (present when waves is true, ncellsD entries each) and the sediment switch that lets the
// bed-slope factor act.
struct FricInputs {
  bool waves = false;
  const Array1<double>* worb = nullptr;     // bottom orbital velocity (m/s), for QUAD
  const Array1<double>* worbrep = nullptr;  // representative orbital velocity (m/s)
  const Array1<double>* wper = nullptr;     // wave period (s)
  const Array1<double>* wang = nullptr;     // wave direction (radians, as atan2(v, u))
  bool morph_during_ramp_calc = false;
};

// ---- Settings, cards, summary ----

void fric_default(FricSettings& s);
// Takes the card if it is a friction card (true) and reads its value. Dataset cards complete a
// bare file name with flow_path; a value without extension is a path inside params_file. An
// unknown method word, a method code outside 0..4 and a negative or non-finite value are fatal.
bool fric_cards(FricSettings& s, Diag& d, const Card& c, ControlFile& cf,
                const std::string& flow_path, const std::string& params_file);
// The "Bottom and Wall Friction" block of the run summary. Linear friction given as a dataset
// stops the run here.
void fric_print(const FricSettings& s, const RunControl& rc, Diag& d);

// ---- Set-up ----

// Creates the friction arrays for the grid and fills them from the constant or the dataset of
// the settings, with the coefficients of the wave-current model; for the dynamic method also the
// bedform roughness arrays and, with sediment transport off, the grain sizes.
void fric_init(FricState& fr, const FricSettings& s, const GridGeometry& g, const FricSediment& sed,
               Diag& d);
// Stops the run for a roughness dataset whose values could not be read, naming file and path.
[[noreturn]] void fric_dataset_error(const std::string& file, const std::string& path, Diag& d);
// Coefficients of a wave-current model (zeros for QUAD and DATA2, which have none).
WaveCurrentTable fric_wavecur_tables(int model);

// ---- Evaluation ----

// Brings cfrict, coefman, norm_rough, the bed-slope factor, uv, uelwc, tau_bed_mean and u* of
// every active cell up to date with the depth and the current, under current alone or, when
// in.waves, under waves and current by the selected model.
void fric_eval(FricState& fr, const FricSettings& s, const HydroSettings& hs, FlowState& f,
               const GridGeometry& g, const FricInputs& in);

// Conversions between the roughness forms (hcap: the depth cap of Manning's law, 10 m).
double fric_cf_from_z0(double z0, double h);
double fric_z0_from_cf(double cf, double h);
double fric_manning_from_cf(double g, double cf, double h, double hcap = 10.0);
double fric_cf_from_manning(double g, double n, double h, double hcap = 10.0);

// One point of the bed as the stress models see it.
struct BedPoint {
  double h = 0.0;             // depth (m)
  double cf = 0.0;            // drag coefficient
  double z0 = 0.0;            // roughness length (m)
  double u = 0.0, v = 0.0;    // current
  double us = 0.0, vs = 0.0;  // wave mass-flux velocity
};
// The waves at that point.
struct WavePoint {
  double worb = 0.0;    // bottom orbital velocity (QUAD)
  double uw = 0.0;      // representative orbital velocity (the other models)
  double period = 0.0;  // s
  double dir = 0.0;     // radians
};
// What a stress model gives: the current speed it used, the velocity scale Uwc with
// tau = rho cf U Uwc, the mean bed stress and the shear velocity.
struct BedStress {
  double uv = 0.0;
  double uwc = 0.0;
  double tau = 0.0;
  double ustar = 0.0;
};

BedStress fric_current_stress(double rho, double cf, double u, double v);
BedStress fric_wavecur_quad(double rho, double cw, const BedPoint& p, double worb);
BedStress fric_wavecur_data2(double rho, const BedPoint& p, double uw, double period);
// DATA13, HT91, F84, DSK88, GM79 with their coefficient table.
BedStress fric_wavecur_parametric(int model, const WaveCurrentTable& t, double rho,
                                  const BedPoint& p, double uw, double period, double dir);
// The model of the settings (any code above 6 is GM79).
BedStress fric_bed_stress(const FricSettings& s, const WaveCurrentTable& t, double rho,
                          const BedPoint& p, const WavePoint& w);
// cf times the velocity scale of the selected model at one point (the cross-shore boundary).
double fric_wave_current_stress(const FricSettings& s, const WaveCurrentTable& t, const BedPoint& p,
                                const WavePoint& w);

// Parts of the parametric models: the table wave friction factor (capped at 0.3), the HT91 table
// drag coefficient, and the mean-stress factor Y from the current and wave stresses, fw, CD and
// the angle between waves and current (1 when tau_c < 1e-15).
double fric_fw_table(const WaveCurrentTable& t, double uw, double period, double z0);
double fric_cd_table(const WaveCurrentTable& t, double h, double z0);
double fric_wavecur_factor(const WaveCurrentTable& t, double tau_c, double tau_w, double fw,
                           double cd, double phi);

// ---- Formula library ----

// Log-law drag (kappa / ln(h / z))^2, z = z0 floored at 1e-6; a z0 at or above the depth is
// taken as half the depth.
double fric_cd_loglaw(double h, double z0);
// Magnitude of a along the current plus b at angle phi to it.
double fric_wavecur_vecsum(double a, double b, double phi);
// Apparent roughness over the depth of the apparent friction a / b * c, capped at 0.01.
double fric_cd_limited(double a, double b, double c);
double fric_neg2log10(double x);
// The bed stress tau along the current relative to the wave mass flux.
struct EulerianStress {
  double ue = 0.0, ve = 0.0;  // current relative to the wave mass flux
  double speed = 0.0;         // its magnitude, floored at 1e-8
  double taux = 0.0, tauy = 0.0;
};
EulerianStress fric_eulerian_stress(double tau, double u, double v, double us, double vs);
// Wave friction dissipation term 0.0637 c fw Uw^3 q / T with fw for a fixed z0 of 1.25e-5 m.
double fric_wave_term(double c, double uw, double period, double q);
// Wave friction factor from the relative roughness r = A / ks (Soulsby), r floored at 0.3.
double fric_fw_soulsby(double r);
double fric_rel_roughness(double uw, double period, double z0);  // A / (30 z0)

// ---- Bedforms: height and length (m) ----

struct Bedform {
  double height = 0.0;
  double length = 0.0;
};
Bedform bedform_ripple_soulsby(double d50);
Bedform bedform_ripple_raudkivi(double d50);
// Equilibrium wave ripples from the orbital excursion A (Soulsby and Whitehouse).
Bedform bedform_wave_ripple_sw(double excursion, double d50);
// Equilibrium current ripples of grains d50 with dimensionless size dstar, washed out between
// two Shields numbers of the skin friction theta.
Bedform bedform_current_ripple_sw(double d50, double dstar, double theta);
// Wave ripples from the mobility psi = Uw^2 / ((s - 1) g d50) (Nielsen).
Bedform bedform_wave_ripple_nielsen(double excursion, double psi);
// Dunes of a depth h and transport stage T (Van Rijn).
Bedform bedform_dune_vanrijn(double h, double d50, double stage);
// Roughness heights of a bedform.
double rough_dune_form(const Bedform& b);
double rough_from_bedform(const Bedform& b);
// Sheet-flow (transport) roughness from the grain Shields number and its critical value, and
// from the transport stage.
double rough_transport_a(double d50, double theta, double theta_cr);
double rough_transport_b(double d50, double stage);

}  // namespace kav
