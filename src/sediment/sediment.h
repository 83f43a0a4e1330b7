#pragma once
// Sediment transport and morphology: the settings that the control file gives, with the size
// classes and bed layers that its cards and blocks describe, and the sediment state that the
// set-up builds from them (grain properties of every class, the initial bed with its layers,
// the hard bottom, the transport arrays) and the records of specified sediment rates at open
// boundaries. The transport step's parts are declared in sed_step.h.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/run_clock.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "solvers/solve.h"

namespace kav {

// The thirteen grain-size percentiles that bed layers may be given by; percentile
// sed_percentiles[k-1] lives in slot k of every bed-layer record.
inline constexpr std::array<int, 13> sed_percentiles = {5,  10, 16, 20, 30, 35, 40,
                                                        50, 65, 75, 84, 90, 95};
// The slot (1 to 13) of a percentile number, 0 for a number that is none of the thirteen.
constexpr int sed_pct_slot(int p) {
  for (int k = 0; k < static_cast<int>(sed_percentiles.size()); ++k)
    if (sed_percentiles[static_cast<size_t>(k)] == p) return k + 1;
  return 0;
}

// One size class as its cards gave it; -1 marks a number not given, code 0 an input not given.
struct SedSizeClass {
  std::string name;
  int diam_input = 0;           // 1 characteristic diameter, 2 diameter limits
  double diameter = -1.0;       // mm
  double diam_lower = -1.0;     // mm
  double diam_upper = -1.0;     // mm
  int fall_formula = 0;         // 1 value given, 2 Soulsby, 3 Wu
  double fall_velocity = -1.0;  // m/s
  int shear_formula = 0;        // 1 Shields parameter, 2 critical stress, 3 Soulsby, 4 Wu
  double shields = -1.0;
  double crit_shear = -1.0;  // Pa
  double shape_factor = 0.7;
  // Whether the block gave a shape factor: otherwise the initialisation takes the
  // SEDIMENT_COREY_SHAPE_FACTOR card rather than the record's 0.7.
  bool shape_given = false;
};

// A percentile dataset of a bed layer. The per-cell values are shared, not owned, by the
// records that name the same dataset.
struct SedPctSlot {
  std::string file;
  std::string path;
  std::shared_ptr<const std::vector<double>> values;
  bool given = false;
};

// How one bed layer's initial thickness and composition are given.
struct BedLayer {
  int thick_input = 0;        // 1 CONSTANT, 2 LAYER_THICKNESS, 3 LAYER_DATASET
  double thickness = -999.0;  // m
  std::string thick_file;
  std::string thick_path;
  bool defined = false;
  // 1 D50_SIGMA, 2 D16_D50_D84, 3 D35_D50_D90, 4 SIZE_CLASS_FRACTIONS, 5 FRACTIONS_DATASET,
  // 6 PERCENTILES
  int comp_input = 0;
  std::vector<double> fractions;  // empty until given
  double sigma = -999.0;
  std::array<SedPctSlot, 13> pct{};
  std::string frac_file;
  std::string frac_path;
};

// Keyword tables; the code of an entry is its position (from 0 where NONE stands first).
inline constexpr std::array<const char*, 6> sed_trans_model_names = {
    "", "NET", "A-D", "EXNER", "WATANABE", "LUND_VETR"};
inline constexpr std::array<const char*, 6> sed_capacity_names = {
    "", "LUND-VETR", "VAN_RIJN", "WATANABE", "SOULSBY", "WU"};
inline constexpr std::array<const char*, 5> sed_profile_names = {"", "EXPONENTIAL", "ROUSE",
                                                                 "LUND-VETR", "VAN_RIJN"};
inline constexpr std::array<const char*, 6> sed_hiding_names = {
    "NONE", "EGIAZAROFF", "PARKER", "WU", "ASHIDA_MICHIUE", "HAYASHI"};
inline constexpr std::array<const char*, 7> bed_comp_names = {"NONE",
                                                              "D50_SIGMA",
                                                              "D16_D50_D84",
                                                              "D35_D50_D90",
                                                              "SIZE_CLASS_FRACTIONS",
                                                              "FRACTIONS_DATASET",
                                                              "PERCENTILES"};
inline constexpr std::array<const char*, 4> bed_thick_names = {"NONE", "CONSTANT",
                                                               "LAYER_THICKNESS", "LAYER_DATASET"};
inline constexpr std::array<const char*, 7> adapt_total_names = {"",
                                                                 "CONSTANT_LENGTH",
                                                                 "CONSTANT_TIME",
                                                                 "SPATIAL_LENGTH",
                                                                 "CONSTANT_EROS_DEPO_LENGTH",
                                                                 "MAX_BED_SUSP_LENGTH",
                                                                 "WGHT_AVG_BED_SUSP_LENGTH"};
inline constexpr std::array<const char*, 9> adapt_susp_names = {"",
                                                                "CONSTANT_LENGTH",
                                                                "CONSTANT_TIME",
                                                                "CONSTANT_ALPHA",
                                                                "CONSTANT_EROS_DEPO_LENGTH",
                                                                "ARMANINI_DISILVIO",
                                                                "LIN",
                                                                "GALLAPPATTI",
                                                                "XBEACH"};
inline constexpr std::array<const char*, 6> adapt_bed_names = {"",
                                                               "CONSTANT_LENGTH",
                                                               "CONSTANT_TIME",
                                                               "SPATIAL_LENGTH",
                                                               "CONSTANT_EROS_DEPO_LENGTH",
                                                               "DEPTH_DEPENDANT"};
inline constexpr std::array<const char*, 4> bedslope_names = {"NONE", "DEY", "BAILARD", "WU"};

// Every sediment setting with its default. Integer codes of -1 mean "not given"; the sediment
// initialisation resolves them. Grain sizes are kept in mm as the cards give them.
struct SedSettings {
  // Run
  bool calc_sediment_transport = false;
  double morph_accel_factor = 1.0;
  bool morph_during_ramp_calc = false;
  double morph_start_time = 0.0;  // h
  bool bed_composition_calc = true;
  double bed_comp_start_time = 0.0;  // h
  bool global_sediment_balance = false;
  int sediment_max_iter = -1;
  int sed_bed_max_iter = 10;
  bool sediment_coupling = true;
  double sed_conc_res_tol = 1.0e-8;
  double sed_bed_res_tol = 1.0e-8;
  int sed_iter_in = 0;
  bool hardbottom_on = false;
  std::string hardbottom_file;
  std::string hardbottom_path;
  int nhardbottom = 0;
  bool cohesive_sediment = false;
  std::array<double, 19> cohesive_params{};
  bool bed_consolidation = false;
  // 6 reals, one per bed layer, the integer (kept as a real) and 4 reals, in card order
  std::vector<double> consolidation_params;
  int sed_fall_mode = 1;
  int nsed_bnd_aux = 0;

  // Counts shared by the size-class and bed cards
  int nsed = 0;
  int nlay = 0;
  bool singlesize = true;
  std::array<bool, 13> sed_pct_used{};
  int sed_npct_given = 0;

  // Transport model, capacity, loads, hiding and exposure
  int sed_trans_formulation = 1;
  int sed_capacity_formula = 1;
  int concentration_profile = 1;
  int total_load_corr_method = 1;
  double total_load_corr_factor = 0.3;
  double capacity_max_total = 200.0;  // kg/m^3
  double bed_load_scale_factor = 1.0;
  double susp_load_scale_factor = 1.0;
  double a_coefficient_watanabe = 0.5;
  double schmidt_number = 1.0;
  double sediment_constant_mix_coefficient = 0.0;
  bool constant_mix_on = false;
  double bedload_dispersion_parameter = 0.0;
  bool wave_induced_sed_trans = false;
  double onshore_sed_trans_scale_factor = 1.0;
  double offshore_sed_trans_scale_factor = 1.0;
  double roller_sed_trans_scale_factor = 1.0;
  double undertow_sed_trans_scale_factor = 1.0;
  double wave_asym_sed_trans_scale_factor = 1.0;
  int hiding_exposure_formulation = -1;
  double hiding_exposure_coef = -1.0;
  double hid_exp_cor_min = 0.01;
  double hid_exp_cor_max = 100.0;

  // Sediment properties and grain sizes
  double sediment_density = 2650.0;  // kg/m^3
  double sediment_porosity = 0.4;
  double sediment_corey_shape_factor = 0.7;
  double constant_grain_size = 0.0;  // mm
  bool constant_grain_size_given = false;
  bool transport_grain_size_given = false;
  bool grain_size_from_d50 = false;
  bool variable_d50 = false;
  std::vector<SedSizeClass> sed_classes;  // class k at position k-1

  // Bed layers and the mixing layer
  std::vector<BedLayer> bed_layers;  // layer L at position L-1, layer 1 on top
  int nbed_layer_blocks = 0;
  bool mixing_layer_constant = false;
  double active_layer_thickness_constant = 0.01;  // m
  double bed_layer_min_thickness = 0.05;          // m
  double active_layer_min_thickness = 1.0e-4;     // m
  double bed_layer_max_thickness = 0.5;           // m

  // Adaptation
  int adaptation_method_total = 1;
  double adaptation_length_total = 10.0;  // m
  double adaptation_time_total = 2.0;     // s
  double adaptation_length_total_erosion = 10.0;
  double adaptation_length_total_deposition = 5.0;
  std::string adaptation_length_file;
  std::string adaptation_length_path;
  int adaptation_coeff_method_susp = 1;
  double adaptation_length_suspended = 10.0;
  double adaptation_time_suspended = 2.0;
  double adaptation_coefficient_suspended = 2.0;
  double adaptation_eros_length_suspended = 10.0;
  double adaptation_depos_length_suspended = 5.0;
  int adaptation_method_bed = 1;
  double adaptation_length_bed = 10.0;
  double adaptation_time_bed = 2.0;
  double adaptation_depth_factor_bed = 10.0;
  double adaptation_eros_length_bed = 10.0;
  double adaptation_depo_length_bed = 5.0;

  // Bed slope, avalanching, inflow and sediment cell strings
  bool use_avalanching = false;
  double avalanche_critical_bedslope = 32.0;  // degrees
  int avalanche_max_iterations = 200;
  double avalanche_relax_coefficient = 0.1;
  double bedslope_diffusion_coefficient = 0.1;
  bool bedslope_diffusion_on = true;
  int bedslope_capacity_formulation = -1;
  double bedslope_bedload_coefficient = 1.6;
  double bedslope_suspended_coefficient = 0.02;
  int sediment_inflow_bc = 1;                   // 1 capacity, 2 given rate
  double sediment_inflow_transport_rate = 0.0;  // kg/s
  double sediment_inflow_loading_factor = 1.0;
  std::string sed_flux_file;
  std::vector<std::string> sed_flux_cellstrings;  // nsed_flux_str is its size
  std::string sed_source_file;
  std::vector<std::string> sed_source_cellstrings;  // nsed_src_str is its size
};

// Where the sediment cards look for the datasets they name: a value without extension is a path
// inside `params_file`; a file not found as written is looked for in `flow_path`.
struct SedCardFiles {
  std::string flow_path;
  std::string params_file;
};

inline void sed_default(SedSettings& s) {
  s = SedSettings{};
}

// Takes the card when it is a sediment card (true) and reads it. The ramp duration is read as
// the earlier cards left it; the sediment iteration card also sets the solvers' sediment count.
bool sed_cards(SedSettings& s, SolverSettings& ss, const RunClock& clk, const SedCardFiles& files,
               Diag& d, const Card& c, ControlFile& cf);

// Make the records as many as nsed (nlay; an nlay of 0 first becomes 1), keeping the records
// that stand by their position; new records take their defaults.
void sed_class_resize(SedSettings& s);
void bed_layer_resize(SedSettings& s);

// The blocks that the card pass hands over at their BEGIN card: one size class (kept sorted by
// diameter) and one bed layer.
void sed_class_block(SedSettings& s, Diag& d, const Card& begin, ControlFile& cf);
void bed_layer_block(SedSettings& s, const SedCardFiles& files, Diag& d, const Card& begin,
                     ControlFile& cf);

// One line of the sediment budget, in m3 of solid sediment.
struct SedBalance {
  double storage = 0.0;
  double bed_volume = 0.0;
  double erosion = 0.0;
  double deposition = 0.0;
  double balance = 0.0;
  double net_efflux = 0.0;
  double volume_sum = 0.0;
  double error_percent = 0.0;
};

// The total-load correction table of the run: t(i, j) for relative roughness
// x = x0 + (i - 1) dx and profile parameter y = y0 + (j - 1) dy. Empty until built.
struct BtkTable {
  double x0 = 0.0, dx = 0.0, y0 = 0.0, dy = 0.0;
  int nx = 0, ny = 0;
  Array2<double> t;
};

// A series of specified sediment rates on a cell string: the boundary-side records (from a
// SEDIMENT_FLUX_CELLSTRING card or an open boundary's group) let sediment in through the
// string's faces; source records (SEDIMENT_SOURCE_CELLSTRING) are kept but not applied.
struct SedBoundRec {
  int ncell = 0;
  Array1<int> cells;  // active cells, in string order
  Array1<int> faces;  // the open face of each cell
  int ntimes = 0;
  int itime = 0;         // interval of the series where the last search ended; never decreases
  int iform = 0;         // 1 one total series, 2 one series per class; 3 and 4 the same for sources
  Array1<double> times;  // hours
  Array2<double> rates;  // (time, class), kg/s through the whole string
  std::string source;    // file and group, for messages
  bool warned = false;   // the one warning for a time beyond the series was given
};

// The sediment state that sed_init builds. Per-cell arrays have ncellsD entries; (cell, class)
// arrays are indexed a(i, k) with the cell fastest; per-class arrays have nsed entries. Arrays
// marked "multi" exist only with several size classes; the others marked with a condition exist
// only when it holds (empty otherwise).
struct SedState {
  // Derived constants
  double one_minus_porosity = 0.6;
  double sed_reduced_gravity = 0.0;  // (rho_s / rho_w - 1) g, m/s2
  double dstar_factor = 0.0;         // times a diameter (m) gives the dimensionless grain size
  double watanabe_coef = 0.0;
  double sed_scale_roller_susp = 0.0;  // the four only with wave-induced transport
  double sed_scale_asym_bed = 0.0;
  double sed_scale_undertow_susp = 0.0;
  double sed_scale_undertow_bed = 0.0;

  // Grain sizes and classes (m). With sediment on, d50 and d90 are the model's grain sizes:
  // the friction reads these, not its own.
  Array1<double> d50, d90;
  Array1<double> diam;
  Array1<double> sed_class_bounds;     // nsed + 1 (multi)
  Array1<double> sed_class_bounds_ln;  // nsed + 1 (multi)
  Array1<double> dstar, corey_shape_factor, wsfall, crit_shields, crit_shear_stress;

  // The bed. pbk(j)(i, k): share of class k in layer j of cell i, layer 1 the mixing layer;
  // (ncellsD, 1) and all 1 in a single-size run.
  Array1<Array2<double>> pbk;
  Array2<double> pbk1, pbk_exch, dzbk;  // (cell, class), multi
  Array2<double> db, db1;               // (cell, layer) thickness (m), multi

  // Concentrations, capacities, loads and correction factors (cell, class)
  Array2<double> Ctk, Ctk1, ctk2;  // ctk2 only with three time levels
  // What the trends handed on at the start of a three-level step add to each cell's older
  // sediment (kg/m2 over the correction factor, per class; sed_pass_on_older).
  Array2<double> older_taken;
  Array2<double> Ctkstar, CtstarP, rsk, sedk_aux1, sedk_aux2, dctkx, dctky, Sb, qbk_slope;
  Array2<double> varsigma;  // hiding and exposure correction, 1 until a formula sets it
  Array2<double> btk, btk1, btk2, bsk, btk_aux;  // btk2 only with three time levels
  Array2<double> qws, sed_wave_aux;              // only with wave-induced transport
  BtkTable btk_table;                            // with a profile-based correction

  // Per cell
  Array1<double> ct, ctstar, fraction_suspended, rssed, conc_res, qtx, qty, dzb, zb1, zbinit;
  Array1<double> alphat;
  Array1<double> vltot;         // adaptation method 3 (SPATIAL_LENGTH) and 5 or more
  Array1<double> vlbed, vlsus;  // adaptation method 5 or more
  Array1<double> hardbottom;    // elevation (m), -999 none
  Array1<int> idhardbottom;     // the hard-bottom cells, ascending

  // Budget records 0..nsed (entry 0 all classes), when the budget is on.
  std::vector<SedBalance> sed_balance_current, sed_balance_cumulative, sed_balance_net;

  // Specified rates: boundary-side records 1..nsed_flux_str, then the source records; the rate
  // of each record and class at the step's time (kg/s).
  std::vector<SedBoundRec> sed_str;
  int nsed_flux_str = 0;
  int nsed_src_str = 0;
  Array2<double> sed_str_rate;

  // The transport step's own arrays: the face diffusivity of the sediment (its own, so that the
  // flow keeps its face eddy viscosity), the per-cell residual of the class just solved, the
  // ghost cells whose inflow concentration a record gives directly (Ctkstar of the ghost), and
  // one class's concentration and gradients as the solver and the gradients take them.
  Array2<double> sed_visk;
  Array1<double> sed_imp_aux;
  Array1<int> ghost_given;
  Array1<double> phi, phix, phiy;

  // A hot start found no concentrations: they start at equilibrium.
  bool ic_conc_equilibrium = false;

  // The iterations of the last step.
  int sed_iter = 0;
  double Ctk_res = 0.0;
  double sed_bed_res = 0.0;
  double sed_residual = 0.0;
};

// What the sediment set-up reads of the rest of the model.
struct SedInitInputs {
  const GridGeometry* grid = nullptr;  // counts and the bed zb
  const HydroSettings* hydro = nullptr;
  int run_mode = 2;  // 3 or more: waves act on the flow
  int time_levels = 1;
};

// What the input of the specified sediment rates reads: the grid (to map the cards' cell
// strings; without it they keep their input-grid ids), the open boundaries whose groups may carry
// series (their cells and faces read; without them only the cards' strings are read), and where
// the cards' files are looked for.
struct SedBoundInputs {
  const GridGeometry* grid = nullptr;
  const Boundaries* bound = nullptr;
  std::string flow_path;
  std::string params_file;
};

// Builds the sediment state before the first step: derived constants, settings that depend on
// others, the size classes with their fall velocities and thresholds, the initial bed layers
// and mixing layer, the transport arrays, the adaptation lengths, the hard bottom. Settings it
// resolves are changed in place (the summary prints them). Every fault in the input is fatal.
// The specified sediment rates are read from the sources `b` names (its grid defaults to the
// set-up's).
void sed_init(SedSettings& s, SedState& st, const SedInitInputs& in, Diag& d,
              const SedBoundInputs& b = {});

// The sediment section of the run summary, identical on the screen and in the diagnostic file.
struct SedPrintInputs {
  double dt = 0.0;  // s
  int solver_type = 0;
  int time_levels = 1;
  double implicit_weighting_factor = 0.0;
  int advection_scheme = 0;
  int der_method = 0;
  int ncells = 0;
};
void sed_print(const SedSettings& s, const SedState& st, const SedPrintInputs& in, Diag& d);

// ---- Parts of the set-up, callable alone ----

// The size-class stage: the kind of run, class diameters and bounds (mm while the bed is built),
// per-cell d50 and d90 of a single-size run. Then, after the bed, the per-class properties.
void sed_size_classes(SedSettings& s, SedState& st, const GridGeometry& g, Diag& d);
void sed_class_properties(const SedSettings& s, SedState& st, const HydroSettings& h, Diag& d);

// The bed stage of a multi-size run (after the class diameters): compositions, thicknesses,
// the mixing layer cut out of the first layer. Worb and Wper may be empty (no waves).
void sed_initial_bed(SedSettings& s, SedState& st, const GridGeometry& g, bool waves,
                     const Array1<double>& worb, const Array1<double>& wper, Diag& d);

// Hard-bottom elevations and cells from the hard-bottom dataset; hardbottom must hold -999.
void sed_hardbottom_init(SedSettings& s, SedState& st, const GridGeometry& g, Diag& d);

// Log-normal fractions of every active cell (frac(i, k)): from a median and one geometric
// standard deviation sigma_g, from D16/D50/D84, from D35/D50/D90. Diameters and bounds in one
// unit.
void sed_frac_lognormal_a(int n, const Array1<double>& diam, const Array1<double>& bounds,
                          const Array1<double>& d50cells, double sigma, int ncells,
                          Array2<double>& frac);
void sed_frac_lognormal_b(int n, const Array1<double>& diam, const Array1<double>& bounds,
                          const Array1<double>& d16, const Array1<double>& d50,
                          const Array1<double>& d84, int ncells, Array2<double>& frac);
void sed_frac_lognormal_c(int n, const Array1<double>& diam, const Array1<double>& bounds,
                          const Array1<double>& d35, const Array1<double>& d50,
                          const Array1<double>& d90, int ncells, Array2<double>& frac);

// Layer j's fractions from its percentile datasets, and from its fraction datasets.
void sed_comp_from_percentiles(SedSettings& s, SedState& st, const GridGeometry& g, int j, Diag& d);
void sed_comp_from_fractions(SedState& st, const GridGeometry& g, int j, const std::string& file,
                             const std::string& path, Diag& d);
// The stop for a grain-size dataset that cannot be read.
[[noreturn]] void sed_pct_dataset_error(const std::string& file, const std::string& path, Diag& d);

// The diameter below which pct per cent of the mixing layer lies, for the active cells.
void sedpercentile(const SedState& st, int nsed, int ncells, int pct, Array1<double>& out);

// The mixing-layer thickness db(i, 1) of the active cells. Worb and Wper may be empty.
void mixing_layer(const SedSettings& s, SedState& st, int ncells, bool waves,
                  const Array1<double>& worb, const Array1<double>& wper);

}  // namespace kav
