#pragma once
// Meteorological forcing: wind from spatially constant curves or from meteorological stations
// spread over the cells, the inverse-barometer head of a pressure curve, and precipitation and
// evaporation at constant rates. The cards of the gridded wind and pressure files are read and
// shown in the summary; gridded wind and pressure files are read record by record onto the cells
// (met_gridded.cpp), their interpolation coefficients kept in a cache file beside the run.
//
// Winds are given as the direction they come from, clockwise from north; the components along
// the grid's axes are speed times sin and cos of (direction + 180 + grid angle), times the
// wind-profile factor to 10 m and the wind factor. Stresses are kept per unit water density
// (m2/s2), as the flow step's forcing takes them.
#include <optional>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "flow/flow_forcing.h"
#include "grid/grid.h"
#include "grid/projection/projection.h"
#include "met/met_files.h"
#include "operators/derivatives.h"
#include "operators/interp.h"

namespace kav {

// The ratio of air to water density in the stress formulas.
inline constexpr double kAirWaterDensity = 0.0012;

// One MET_STATION block and, after set-up, its wind series at 10 m.
struct MetStation {
  std::string name;
  std::string file;
  std::string path;
  int count = 0;
  int search_index = 1;
  double wind_factor = 1.0;
  double anemometer_height = 10.0;  // m
  double x = -999.0, y = -999.0;
  double longitude = -999.0, latitude = -999.0;
  Array1<double> times;             // h since the simulation start
  Array1<double> wind_x;            // speed as read, then the x component at 10 m
  Array1<double> wind_y;            // direction as read, then the y component at 10 m
  double cur_x = 0.0, cur_y = 0.0;  // the wind at the model time (ramp included)
  double power = 1.0;               // exponent of the inverse-distance weights, 1..5
  int smooth_iter = 0;
  int smooth_width = 0;
};

struct MetSettings {
  // Switches and counts.
  bool wind_curve_on = false;
  bool met_station_on = false;
  bool wind_file_on = false;
  bool pressure_file_on = false;
  bool pressure_curve_on = false;
  bool precip_evap_on = false;
  bool wind_grid_file_on = false;
  bool wind_grid_output_on = false;
  bool wind_relative_velocity = false;  // the Lagrangian frame
  // 0 Oceanweather, 1 Blended Sea Winds (no card selects it), 3 fleet, 6 wind and pressure,
  // 7 stress and pressure
  int wind_file_format = 0;
  int wind_out_times_list = 0;  // output time list of the meteorological datasets (0 none)
  int wind_curve_index = 1, pressure_curve_index = 1;

  // Physical settings.
  double anemometer_height = 10.0;  // m
  double wind_factor = 1.0;
  double wind_drag_coefficient = 0.4;
  double ambient_atm_pressure = 101325.0;  // Pa
  int wind_smoothing_iterations = 0;
  int pressure_smoothing_iterations = 5;
  double precipitation_value = 0.0;   // m/h
  double evaporation_constant = 0.0;  // m/h

  // Files and names: what wind_file and wind_path hold depends on the card that wrote them last.
  std::string wind_file, wind_path;
  std::string pressure_file, pressure_path;
  std::string wind_grid_file;
  std::string wind_grid_output_file = "wind_grid.xyz";
  std::string precip_evap_curve_file, precip_curve_file, evap_curve_file;
  std::string wind_intpcoef_file;

  // Gridded input settings.
  int wind_grid_ni = 0, wind_grid_nj = 0;
  double wind_grid_y0 = 0.0, wind_grid_x0 = 0.0, wind_grid_dy = 0.0, wind_grid_dx = 0.0;
  double wind_time_increment = 0.0;  // h
  double wind_time1 = -1.0, wind_time2 = -1.0, pressure_time1 = -1.0, pressure_time2 = -1.0;
  double undefined_velocity = -9999.0;
  double velocity_min = -100.0, velocity_max = 100.0;
  double default_velocity = 0.0;
  double undefined_pressure = -9999.0;
  double pressure_min = 100000.0, pressure_max = 110000.0;
  // A cell without usable corners takes the ambient pressure unless DEFAULT_PRESSURE says
  // otherwise: a fixed -9999 Pa would give absurd levels and gradients.
  double default_pressure = 101325.0;
  bool default_pressure_given = false;

  ProjRecord met_proj;
  std::vector<MetStation> stations;
  int met_station_count() const { return static_cast<int>(stations.size()); }

  // ---- State built by met_init and the per-step evaluation ----
  int wind_curve_count = 0;
  Array1<double> wind_curve_time, wind_curve_u, wind_curve_v;
  int pressure_curve_count = 0;
  Array1<double> pressure_curve_time, pressure_curve_value;
  double wndx_const = 0.0, wndy_const = 0.0;
  double tauwindx_const = 0.0, tauwindy_const = 0.0;
  double pressure_head = 0.0;         // m, the inverse-barometer head of the step
  double pressure_const = 0.0;        // Pa, the pressure curve's value at the step's time
  Array1<double> wndx, wndy;          // ncellsD: the wind of the stations
  Array1<double> tauwindx, tauwindy;  // ncellsD: their stress (Eulerian frame)
  Array1<double> met_cell_aux;        // ncellsD: the Lagrangian drag coefficient (m/s)
  Array2<double> met_station_weight;  // (ncells, stations)
  // What the Lagrangian update last put into the forcing, taken out again before the next.
  Array1<double> lag_x, lag_y, lag_imp;

  // ---- Gridded files ----
  Array2<double> xwind, ywind;  // (ni, nj): the wind grid in the flow grid's projection
  WindStencil wind_stencil;     // per cell (ncellsD) its wind-grid corners and weights
  MetTextFile wind_in, pressure_in;
  double start_day = 0.0;  // day count of the run's start: record dates to hours
  bool wind_ended = false, pressure_ended = false;
  Array2<double> wndx_grid, wndy_grid, pressatm_grid;  // the last record read
  Array1<double> wndx1, wndy1, wndx2, wndy2;           // ncellsD: older and newer wind record
  Array1<double> pressatm1, pressatm2;                 // ncellsD: older and newer pressure
  Array1<double> pressatm, pressatmdx, pressatmdy;     // ncellsD: pressure (Pa), gradient (Pa/m)
};

// ---- Settings and cards ----

void met_default(MetSettings& s);
// Takes the meteorological cards and blocks; false for any other card. Blocks read to their END
// card; a block that meets the end of the file or a BEGIN card it does not know stops the run.
bool met_cards(MetSettings& s, Diag& d, const Card& c, ControlFile& cf);

// ---- Formulas ----

// Drag coefficient of the sea surface at the 10 m wind speed w; k is the drag constant.
double met_drag_coef(double w, double k = 0.4);
// The power-law factor (zref / max(z, 0.01))^p that brings a wind measured at z to zref.
double met_wind_profile_factor(double z, double zref = 10.0, double p = 1.0 / 7.0);
// Drag coefficient from the wind speed a (m/s) and a second parameter b of the same log form
// (a roughness-type argument), von Karman constant 0.4 fixed.
double met_drag_coef2(double a, double b);
// y1 up to x1, y2 beyond x2, a straight line between.
double met_linear_ramp(double x, double x1, double x2, double y1, double y2);

// ---- Stations and curves ----

// A station's yearly files path + name + "h" + year + ".txt" from the year of `start` to that of
// `end` (day counts): records of the window [start - 1 h, end + 1 h] with times in hours since
// start (before the start negative), speeds and directions as read. A missing file or an empty
// window stops the run.
struct StationSeries {
  Array1<double> times, speed, direction;
  int count() const { return times.size(); }
};
// `named_by` says which cards named the station, for the message when its files are missing.
StationSeries met_station_file_read(const std::string& name, const std::string& path, double start,
                                    double end, Diag& d, const std::string& named_by = "");

// What the set-up hands the meteorology.
struct MetContext {
  const GridGeometry* grid = nullptr;
  ProjRecord grid_proj;
  double grid_angle = 0.0;           // degrees
  double start_time_ref = 0.0;       // day count of the start
  double simulation_duration = 0.0;  // h
  std::string flow_path;             // the control file's directory, with its separator
  bool debug_mode = false;
  double ramp = 1.0;
  double timehrs = 0.0;
  double grav = 9.81, rhow = 1025.0;
  std::optional<double> latitude_average;  // degrees, when the grid gives one
  const Array1<int>* iwet = nullptr;       // wet flags, for the smoothing of gridded fields
  const DerCoef* der_coef_a = nullptr;     // gradient coefficients of the pressure field
};

// Allocates the cell arrays, reads the stations and curves and evaluates them at the start.
void met_init(MetSettings& s, const MetContext& x, Diag& d);

// ---- Per step ----

// The uniform wind (and in the Eulerian frame its stress) of the curve at timehrs.
void wind_curve_eval(MetSettings& s, double timehrs, double ramp);
// The inverse-barometer head (m) of the pressure curve at timehrs, kept in pressure_head.
double pres_curve_eval(MetSettings& s, double timehrs, double ramp, double grav, double rhow);
// The stations' wind (and in the Eulerian frame stress) on the active cells.
void metsta_eval(MetSettings& s, int ncells, double timehrs, double ramp);

// Every evaluation of the step in order (curve, pressure, gridded files, stations), the gridded
// pressure gradient into the forcing's pressure part, then the surface stress of
// the Eulerian frame into the forcing's momentum sources (the curve wins over the stations). The
// Lagrangian frame's stress comes from wind_lagrangian_update inside the iteration.
struct MetStep {
  double timehrs = 0.0;
  double ramp = 1.0;
  double grav = 9.81, rhow = 1025.0;
  int ncells = 0, ncellsD = 0;
  // What the gridded fields need: the grid, its angle, wet flags and gradient coefficients.
  const GridGeometry* grid = nullptr;
  double grid_angle = 0.0;
  const Array1<int>* iwet = nullptr;
  const DerCoef* der_coef_a = nullptr;
};
void met_eval(MetSettings& s, const MetStep& x, FlowForcing& fo, Diag& d);
// Whether met_eval gives momentum sources.
bool met_wind_on(const MetSettings& s);

// The Lagrangian frame, once per outer iteration: per cell the drag of the wind relative to the
// current (us, vs the wave transport velocity, empty for none), as an implicit coefficient
// mom_imp and the explicit part (wind + us) * mom_imp; the previous iteration's part is taken
// out of the forcing first.
void wind_lagrangian_update(MetSettings& s, const Array1<double>& u, const Array1<double>& v,
                            const Array1<double>* us, const Array1<double>* vs, int ncells,
                            double ramp, FlowForcing& fo);

// ---- Gridded wind and pressure files ----

// The cache of the wind-to-cell stencils, beside the run.
inline constexpr const char* kWindCacheName = "Intpcoef_wndfl.bin";

// Time interpolation of ramped values: t <= t1 the older, t > t2 the newer, between them linear.
void interp_met2hr(double t, double t1, double t2, double ramp, const Array1<double>& old1,
                   const Array1<double>& new1, Array1<double>& out1);
// The wind grid: from the first Oceanweather header, the grid-parameter card or a coordinates
// file, in the flow grid's projection; the grid file written when asked.
void met_wind_grid(MetSettings& s, const MetContext& x, Diag& d);
// The stencils of a cache file whose layout and counts are those given: false for any other
// file, a short one or one whose corners lie off the wind grid.
bool met_wind_cache_read(const std::string& file, int ncells, int ncellsD, int ni, int nj,
                         WindStencil& st, Diag& d);
// The stencils of every cell from the cache file when it matches the grids, else computed and
// saved.
void met_intpcoef_wndfl(MetSettings& s, const MetContext& x, Diag& d);
// Whether cached stencils fit the wind grid and the cell centres: every stencil's quadrilateral
// holds its cell with the weights it gives, and every nearest-node cell lies outside the grid
// at that node.
bool wind_stencil_matches(const WindStencil& st, const Array2<double>& xw, const Array2<double>& yw,
                          const Array1<double>& xc, const Array1<double>& yc);
// Set-up of the gridded files: checks, wind grid, stencils, fields, files opened, evaluation.
void windpresfield_init(MetSettings& s, const MetContext& x, Diag& d);
// The records the model time has reached read, interpolated in space and time under the ramp,
// smoothed; the stress (Eulerian frame) and the pressure with its gradient formed.
struct MetFieldStep {
  double timehrs = 0.0, ramp = 1.0;
  const GridGeometry* grid = nullptr;
  double grid_angle = 0.0;
  const Array1<int>* iwet = nullptr;
  const DerCoef* der_coef_a = nullptr;
};
void windpresfield_eval(MetSettings& s, const MetFieldStep& x, Diag& d);

// ---- Summary ----

void met_print(const MetSettings& s, Diag& d);

}  // namespace kav
