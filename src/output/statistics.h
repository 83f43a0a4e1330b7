#pragma once
// Simulation statistics: per-cell extremes, means and diagnostic maxima gathered over windows of
// simulated time and written, one time step per window end, into the statistics file. Four
// groups (flow, sediment, salinity, waves) each have a window; a fifth, global group switches
// them on and lends them its window.
#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/run_clock.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"
#include "waves/waves.h"

namespace kav {

// Running maxima start below any value and minima above: a level that stays below 0 still gets
// its true maximum. A cell that no accumulation reached in a window is written as -999.
inline constexpr double stat_max_start = -1.0e20;
inline constexpr double stat_min_start = 1.0e20;

struct StatGroup {
  bool on = false;
  int count = 0;           // accumulations since the group's last output
  double start = -1.0;     // s
  double end = -1.0;       // s; end - start is the window length
  double interval = -1.0;  // s
  double next_end = -1.0;  // s: the window end the group waits for; set at its first update
  bool started = false;    // next_end has been placed
  // s: the time of the last accumulation. A run continued from a hot-start file that carries the
  // running statistics has that step in its sums already and must not add it twice.
  double last_sec = -1.0e300;
};

// The flow group's arrays, one value per cell (extent ncellsD).
struct StatFlow {
  Array1<double> wse_max, wse_min, wse_max_time, wse_min_time, wse_sum, wet_count;
  Array1<double> wse_grad_max, cur_max_x, cur_max_y, cur_max_mag, cur_max_time;
  Array1<double> cur_sum_x, cur_sum_y, cur_res_mag, curv_sum, cur_grad_max;
  Array1<double> rsu_sum, rsv_sum, rsp_sum, rsu_max, rsv_max, rsp_max;
  Array1<double> fr_max_x, fr_max_y, dudx_max, dudy_max, dvdx_max, dvdy_max;
  Array1<double> smoothness;
  // Cartesian and telescoping grids only.
  Array1<double> cr_max_x, cr_max_y, gq_cr_x, gq_cr_y, gq_fr_x, gq_fr_y;
};

// The salinity group's arrays (extent ncellsD); every active cell, wet or dry, takes part.
struct StatSal {
  Array1<double> sal_max, sal_min, sal_sum, res_sum;
};

// The wave group's arrays (extent ncellsD); wet cells take part.
struct StatWave {
  Array1<double> hgt_max, brk_max, ursell_max;  // maxima of Whgt, wdiss, Whgt Wlen^2 / h^3
  Array1<double> hgt_sum_x, hgt_sum_y;          // sums of Whgt along the wave direction
  Array1<double> hgt_mean;                      // magnitude of the mean height vector
  Array1<double> per_sum;                       // sum of Wper
};

// The sediment group's arrays (extent ncellsD); wet cells take part. The maxima of the two
// transport components are taken by absolute value, each on its own. The maximum's magnitude
// starts at stat_max_start and becomes 0 at a cell's first accumulation, so that it marks the
// cells the window reached; the window end forms it from the two maxima.
struct StatSed {
  Array1<double> max_x, max_y, max_mag;  // kg/m/s
  Array1<double> net_x, net_y, net_mag;  // sums of qtx, qty; the net transport at the end
  Array1<double> gross;                  // sum of |(qtx, qty)|
  Array1<double> res_sum;                // sum of the concentration residual
};

struct StatSettings {
  StatGroup global, flow, sed, sal, wave;
  std::string stat_file;  // the control file's folder and base name + "_stat.h5"
  std::string stat_path;  // the simulation label + "/"
  bool cartesian = true;  // Cartesian or telescoping grid: the Courant and grid-quality datasets
  StatFlow f;
  StatSal sa;
  StatWave wa;
  StatSed se;
};

// Every array of the running statistics of the groups that are on, each with the name it has in
// a hot-start file, for the hot start to carry them: the sums, extremes, counts and times of the
// window under way (the fixed grid smoothness is not among them).
template <class S, class F>
void stat_running_each(S& s, F f) {
  if (s.flow.on) {
    auto& a = s.f;
    const std::pair<const char*, decltype(&a.wse_max)> flow[] = {
        {"wse_max", &a.wse_max},           {"wse_min", &a.wse_min},
        {"wse_max_time", &a.wse_max_time}, {"wse_min_time", &a.wse_min_time},
        {"wse_sum", &a.wse_sum},           {"wet_count", &a.wet_count},
        {"wse_grad_max", &a.wse_grad_max}, {"cur_max_x", &a.cur_max_x},
        {"cur_max_y", &a.cur_max_y},       {"cur_max_mag", &a.cur_max_mag},
        {"cur_max_time", &a.cur_max_time}, {"cur_sum_x", &a.cur_sum_x},
        {"cur_sum_y", &a.cur_sum_y},       {"cur_res_mag", &a.cur_res_mag},
        {"curv_sum", &a.curv_sum},         {"cur_grad_max", &a.cur_grad_max},
        {"rsu_sum", &a.rsu_sum},           {"rsv_sum", &a.rsv_sum},
        {"rsp_sum", &a.rsp_sum},           {"rsu_max", &a.rsu_max},
        {"rsv_max", &a.rsv_max},           {"rsp_max", &a.rsp_max},
        {"fr_max_x", &a.fr_max_x},         {"fr_max_y", &a.fr_max_y},
        {"dudx_max", &a.dudx_max},         {"dudy_max", &a.dudy_max},
        {"dvdx_max", &a.dvdx_max},         {"dvdy_max", &a.dvdy_max}};
    for (const auto& [name, arr] : flow) f(std::string("Stat_Flow_") + name, *arr);
    if (s.cartesian) {
      const std::pair<const char*, decltype(&a.wse_max)> cart[] = {
          {"cr_max_x", &a.cr_max_x}, {"cr_max_y", &a.cr_max_y}, {"gq_cr_x", &a.gq_cr_x},
          {"gq_cr_y", &a.gq_cr_y},   {"gq_fr_x", &a.gq_fr_x},   {"gq_fr_y", &a.gq_fr_y}};
      for (const auto& [name, arr] : cart) f(std::string("Stat_Flow_") + name, *arr);
    }
  }
  if (s.sed.on) {
    auto& a = s.se;
    const std::pair<const char*, decltype(&a.max_x)> sed[] = {
        {"max_x", &a.max_x}, {"max_y", &a.max_y}, {"max_mag", &a.max_mag}, {"net_x", &a.net_x},
        {"net_y", &a.net_y}, {"gross", &a.gross}, {"res_sum", &a.res_sum}};
    for (const auto& [name, arr] : sed) f(std::string("Stat_Sed_") + name, *arr);
  }
  if (s.sal.on) {
    auto& a = s.sa;
    f(std::string("Stat_Sal_max"), a.sal_max);
    f(std::string("Stat_Sal_min"), a.sal_min);
    f(std::string("Stat_Sal_sum"), a.sal_sum);
    f(std::string("Stat_Sal_res_sum"), a.res_sum);
  }
  if (s.wave.on) {
    auto& a = s.wa;
    const std::pair<const char*, decltype(&a.hgt_max)> wave[] = {
        {"hgt_max", &a.hgt_max},     {"brk_max", &a.brk_max},     {"ursell_max", &a.ursell_max},
        {"hgt_sum_x", &a.hgt_sum_x}, {"hgt_sum_y", &a.hgt_sum_y}, {"per_sum", &a.per_sum}};
    for (const auto& [name, arr] : wave) f(std::string("Stat_Wave_") + name, *arr);
  }
}

// The window state of the four groups (on, count, start, end, next window end, whether it was
// placed, last accumulation), seven numbers a group, as a hot-start file stores it.
std::vector<double> stat_running_state(const StatSettings& s);

// At a hot start: the running statistics that the initial-condition file `file` carries (the
// arrays under `path`, per active cell, and the window state), into the groups that are on with
// the same window. Returns whether the file carried them; without them the caller reads the
// statistics file back instead. A group whose window differs starts afresh.
bool stat_hotstart_restore(StatSettings& s, const GridGeometry& g, const std::string& file,
                           const std::string& path, Diag& d);

// The defaults of the five groups and the file name from the control file's folder and name.
void stat_default(StatSettings& s, const std::string& flow_path, const std::string& base_name);
// The statistics cards: start, end and interval with an optional unit word (hours by default).
// Values that a card does not give keep their earlier contents and are converted again.
bool stat_cards(StatSettings& s, Diag& d, const Card& c, ControlFile& cf);

struct StatContext {
  std::string simulation_label = "Simulation";
  bool cold_start = true;
  int run_mode = 2;
  double dt_base = 0.0;  // s
  bool calc_sediment_transport = false;
  bool calc_salinity = false;
};
// Group path, an old file removed at a cold start, groups switched on by the global card or off
// for components that do not run, windows settled and the flow arrays (with the grid
// smoothness) made.
void stat_init(StatSettings& s, const StatContext& x, const GridGeometry& g);

// The statistics block of the run summary: six lines for each group that is on.
void stat_print(const StatSettings& s, Diag& d);
Lines stat_print_group(const std::string& name, double start, double end, double interval);

// Whether a hot start at time_sec (s) lies within the global window, so that the stored
// statistics are read back.
bool stat_hotstart_due(const StatSettings& s, double time_sec);
// At a hot start: the maxima of the flow group from the last stored step of the statistics file.
// A missing file or label group gives a warning, a missing dataset one too, and that statistic
// starts afresh.
void stat_hotstart_read(StatSettings& s, const GridGeometry& g, Diag& d);

// The window of a group at one update (count already increased): whether the step reached or
// passed the window end it waits for. The end moves on by whole windows past the step's time.
bool stat_window_due(StatGroup& g, double time_sec);

// What the statistics read of the model at a step.
struct StatFields {
  const GridGeometry& g;
  const FlowState& f;
  const HydroSettings& hydro;
  const DerCoef& der_coef_b;
  double time_ref_out = 0.0;
  int kora_compression = 0;
  // Salinity now and the residual of its last solve, when salinity transport is on.
  const Array1<double>* sal = nullptr;
  const Array1<double>* rssal = nullptr;
  // The wave fields on the flow grid, when waves act on the flow.
  const WaveFields* waves = nullptr;
  // The total sediment transport (kg/m/s) and the concentration residual of the last sediment
  // step, when sediment transport is on.
  const Array1<double>* qtx = nullptr;
  const Array1<double>* qty = nullptr;
  const Array1<double>* conc_res = nullptr;
};

// One accumulation of the flow fields into the flow group's arrays (no window test).
void stat_accum_flow(StatFlow& a, const StatFields& x, double dt, double timehrs, bool cartesian);
// One update of the flow group: start test, accumulation, and at a window end the averages,
// the message, the datasets and the reset.
void stat_udate_flow(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d);

// One accumulation of the total transport and the concentration residual into the sediment
// group's arrays, wet active cells only.
void stat_accum_sed(StatSed& a, const Array1<double>& qtx, const Array1<double>& qty,
                    const Array1<double>& conc_res, const Array1<int>& iwet, int ncells);
// One update of the sediment group: "Ones", "Sed_Transp_Max", "Sed_Transp_Max_Mag",
// "Sed_Transp_Net", "Sed_Transp_Net_Mag", "Sed_Transp_Gross_Mag", "Conc_Norm_Res_Avg" at a
// window end. The net and gross transports are the sums times the update interval over the window
// length, the residual the mean over the window's accumulations, in every cell the window
// reached, wet or dry at its end.
void stat_udate_sed(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d);

// One accumulation of the salinity and its residual into the salinity group's arrays, every
// active cell.
void stat_accum_sal(StatSal& a, const Array1<double>& sal, const Array1<double>& rssal, int ncells);
// One update of the salinity group, as the flow group's: "Salinity_Max", "Salinity_Min",
// "Salinity_Avg", "Salinity_Norm_Res" at a window end.
void stat_udate_sal(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d);

// One accumulation of the wave fields into the wave group's arrays, wet active cells only:
// maxima of the height, the dissipation and the Ursell number H L^2 / h^3, sums of the height
// vector and the period.
void stat_accum_wave(StatWave& a, const WaveFields& w, const FlowState& f, int ncells);
// One update of the wave group: "Wave_Height_Max", "Wave_Breaking_Max", "Ursell_Max",
// "Wave_Height_Mean", "Wave_Height_Mean_Vec", "Wave_Period_Mean" at a window end, the means over
// the window's accumulations.
void stat_update_wave(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d);

// One group's message and datasets at timehrs (hours) with the arrays as they stand: between
// window ends the sums rather than the means, and the extremes so far. Nothing is divided,
// formed, reset or counted.
void stat_write_flow(const StatSettings& s, const StatFields& x, double timehrs, Diag& d);
void stat_write_sed(const StatSettings& s, const StatFields& x, double timehrs, Diag& d);
void stat_write_sal(const StatSettings& s, const StatFields& x, double timehrs, Diag& d);
void stat_write_wave(const StatSettings& s, const StatFields& x, double timehrs, Diag& d);

// The statistics step of the time loop: each group that is on and has its accumulation.
void stat_eval(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d);

}  // namespace kav
