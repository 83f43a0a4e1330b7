// Result file names, the groups' output times, the switches fitted to the active components, the
// "Global Output" summary and the output-time test.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "core/clock.h"
#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "grid/grid.h"
#include "kora/kora.h"
#include "output/output.h"
#include "output/text_output.h"

namespace kav {

namespace {

struct GroupName {
  const char* name;
  const char* suffix;
};

const GroupName kGroups[n_output_groups] = {
    {"WSE", "_wse.h5"},         {"VEL", "_vel.h5"},         {"EDDY", "_visc.h5"},
    {"SED", "_sed.h5"},         {"MORPH", "_morph.h5"},     {"SALT", "_salt.h5"},
    {"WAVE", "_wave.h5"},       {"MET", "_met.h5"},         {"TRANS", "_trans.h5"},
    {"BEDCOMP", "_bedcomp.h5"}, {"SEDFRAC", "_sedfrac.h5"}, {"WAVEADV", "_wave.h5"},
    {"FRIC", "_fric.h5"},
};

// Removes an old result file; one that exists and cannot be removed stops the run, and one that is
// an input file of the run is never touched.
void remove_old(const std::string& file, Diag& d) {
  diag_guard_output(d, file, "The result file", kResultAdvice);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  std::filesystem::remove(file, ec);
  if (ec) diag_error(d, {"Could not access output file ", "  File: " + file, "  " + ec.message()});
}

// Datasets asked for that the run cannot have, each named once at set-up by its card: the
// implicit scheme, the only one that runs, has no predictor step, so the predicted fields do not
// exist whatever PREDICTOR_CORRECTOR says; without a pressure curve or file there is no
// atmospheric pressure; without salinity no salinity result.
void warn_unwritten(const OutputSettings& s, const OutputContext& x, Diag& d) {
  const OutputSwitches& w = s.sw;
  const bool pressure = x.pressure_curve_on || x.pressure_file_on;
  const std::pair<bool, const char*> asked[] = {
      {w.pred_water_depth_output, "  PRED_WATER_DEPTH_OUTPUT ON: no \"Pred_Water_Depth\""},
      {w.predicted_water_level_output,
       "  PREDICTED_WATER_LEVEL_OUTPUT ON: no \"Pred_Water_Elevation\""},
      {w.pred_cur_vel_output, "  PRED_CUR_VEL_OUTPUT ON: no \"Predicted_Current_Velocity\""}};
  Lines l;
  for (const auto& [on, text] : asked)
    if (on) l.emplace_back(text);
  if (!l.empty()) {
    l.insert(l.begin(), std::string("Predicted datasets are not written: the implicit scheme has "
                                    "no predictor step") +
                            (x.predictor_corrector ? " (PREDICTOR_CORRECTOR ON)" : ""));
    diag_warning(d, l);
  }
  l.clear();
  if (w.atm_press_output && !pressure) l.emplace_back("  ATM_PRESS_OUTPUT ON: no \"Atm_Pressure\"");
  if (w.atm_press_grad_output && !pressure)
    l.emplace_back("  ATM_PRESS_GRAD_OUTPUT ON: no \"Atm_Pressure_GradX\", \"Atm_Pressure_GradY\"");
  if (!l.empty()) {
    l.insert(l.begin(), "Pressure datasets are not written: no pressure curve or file is given");
    diag_warning(d, l);
  }
  // The steering hands the roller's energy to the flow grid only when the wave flux carries it.
  if (w.roller_energy_output && x.roller && x.run_mode == 3 && !x.wave_transport_velocity)
    diag_warning(d, {"ROLLER_ENERGY_OUTPUT ON: \"Roller_Energy\" holds zeros",
                     "  The roller's energy reaches the flow grid only with WAVE_FLUX ON"});
  l.clear();
  // Salinity results asked for in a run without salinity (CALC_SALINITY off, or misspelt): their
  // files would simply be missing at the end.
  if (!x.calc_salinity) {
    if (s.group(og_salt).time_list_id != 0)
      l.emplace_back("  SALT_OUT_TIMES_LIST: no \"Salinity\" in " + x.base_name + "_salt.h5");
    if (s.obs_groups[2].on)
      l.emplace_back("  Q_TRANS_OBS_CELLS_BEGIN: no " + x.base_name +
                     "_sal.txt (the observation cells' salinity)");
    if (s.save_point_groups[2].on)
      l.emplace_back("  SAVE_POINT ... SALINITY: no salinity save-point file");
  }
  if (!l.empty()) {
    l.insert(l.begin(), "Salinity results asked for are not written: salinity is off (CALC_SALINITY "
                        "ON computes it)");
    diag_warning(d, l);
  }
}

void fit_switches(OutputSettings& s, const OutputContext& x) {
  OutputSwitches& w = s.sw;
  if (!x.calc_sediment_transport) {
    for (int g : {og_sed, og_morph, og_bedcomp, og_sedfrac}) s.group(g).time_list_id = 0;
  } else if (x.singlesize) {
    s.group(og_bedcomp).time_list_id = s.group(og_sedfrac).time_list_id = 0;
  } else if (s.group(og_bedcomp).time_list_id == 0) {
    s.group(og_bedcomp).time_list_id = s.group(og_morph).time_list_id;
  }
  if (!x.calc_salinity) s.group(og_salt).time_list_id = 0;
  if (!x.calc_sediment_transport && !x.calc_salinity) s.group(og_trans).time_list_id = 0;
  if (x.adaptation_method_total == 3) {
    w.adaptation_length_suspended_output = w.adaptation_length_bed_output = false;
  } else if (x.adaptation_method_total >= 5) {
    w.adaptation_length_total_output = false;
  } else {
    w.adaptation_length_total_output = w.adaptation_length_suspended_output =
        w.adaptation_length_bed_output = false;
  }
  if (x.run_mode <= 2) {
    s.group(og_wave).time_list_id = s.group(og_waveadv).time_list_id = 0;
    w.output_wave_details = w.wave_diss_output = w.wave_rad_output = w.wave_frac_break_output =
        w.wave_dissip_coef_output = w.wave_bot_orb_vel_output = w.wave_length_output =
            w.wave_velocity_output = w.wave_velocity_magnitude_output = w.roller_energy_output =
                w.roller_stress_output = false;
  } else {
    if (w.output_wave_details)
      w.wave_diss_output = w.wave_break_index_output = w.wave_rad_output =
          w.wave_frac_break_output = w.wave_bot_orb_vel_output = w.wave_length_output =
              w.roller_energy_output = w.roller_stress_output = true;
    if (!x.roller)
      w.roller_energy_output = w.roller_stress_output = w.roller_dissipation_output = false;
    if (!x.wave_transport_velocity)
      w.wave_velocity_output = w.wave_velocity_magnitude_output = false;
  }
  if (x.met_time_list > 0) s.group(og_met).time_list_id = x.met_time_list;
  if (x.stress_file) w.wind_velocity_output = w.output_wind_magnitude = false;
  // Pressure alone keeps the group when its datasets are asked for.
  const bool pressure_asked = (x.pressure_curve_on || x.pressure_file_on) &&
                              (w.atm_press_output || w.atm_press_grad_output);
  if (!x.met_station_on && !x.wind_curve_on && !x.wind_file_on) {
    if (!pressure_asked) s.group(og_met).time_list_id = 0;
    w.output_wind_magnitude = w.wind_stress_output = w.wind_stress_mag_output = false;
  }
  if (!x.pressure_curve_on && !x.pressure_file_on)
    w.atm_press_output = w.atm_press_grad_output = false;
  w.pred_water_depth_output = w.predicted_water_level_output = w.pred_cur_vel_output = false;
  if (x.solution_scheme == 0) {
    if (x.debug_mode) w.pressure_residuals_output = w.velocity_residuals_output = true;
  } else {
    w.pressure_residuals_output = w.velocity_residuals_output = false;
  }
  if ((w.mean_bed_shear_stress_output || w.normalized_bed_roughness_output ||
       w.normalized_apparent_roughness_output) &&
      s.group(og_fric).time_list_id == 0)
    s.group(og_fric) = s.group(og_vel);
  if (s.group(og_fric).time_list_id > 0)
    w.roughness_height_output = w.ripple_roughness_height_output =
        w.megaripple_roughness_height_output = w.dune_roughness_height_output =
            w.grain_roughness_height_output = w.transport_roughness_height_output =
                w.mannings_coefficient_output = true;
}

std::string ltrim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// The file name of a path, as the summary shows it.
std::string name_of(const std::string& path) {
  const SplitPath sp = split_file_path(path);
  return sp.extension.empty() ? sp.name : sp.name + "." + sp.extension;
}

}  // namespace

std::vector<NamedOutput> output_result_names(const OutputSettings& s, const std::string& base_name,
                                             const std::string& flow_path, double input_version) {
  std::vector<NamedOutput> v;
  const bool one_file = static_cast<float>(input_version) < 3.8f;
  const std::string by =
      s.output_path_card.empty()
          ? std::string("named after the control file")
          : "named after the control file in the folder of " + s.output_path_card;
  for (int n = 1; n <= n_output_groups; ++n) {
    const OutputGroup& grp = s.groups[static_cast<size_t>(n - 1)];
    if (grp.time_list_id == 0) continue;
    std::string file = s.output_path + base_name + (one_file ? "_sol.h5" : kGroups[n - 1].suffix);
    if (split_file_path(file).directory.empty()) file = flow_path + file;
    v.push_back({file, std::string("the result file of group ") + kGroups[n - 1].name, by});
  }
  return v;
}

void output_names_check(const std::vector<NamedOutput>& outputs, const std::string& diag_file,
                        Diag& d) {
  namespace fs = std::filesystem;
  auto key = [](const std::string& f) {
    std::error_code ec;
    const fs::path p = fs::absolute(fs::path(f), ec);
    return (ec ? fs::path(f) : p).lexically_normal().string();
  };
  for (size_t a = 0; a < outputs.size(); ++a)
    for (size_t b = a + 1; b < outputs.size(); ++b) {
      const NamedOutput& x = outputs[a];
      const NamedOutput& y = outputs[b];
      // Result groups share a file among themselves by design.
      if (x.named_by == y.named_by && x.what.rfind("the result file", 0) == 0 &&
          y.what.rfind("the result file", 0) == 0)
        continue;
      if (!(key(x.file) == key(y.file) || same_file_on_disk(x.file, y.file))) continue;
      // A device keeps nothing of either (two logs thrown away at /dev/null).
      if (is_device(x.file)) continue;
      const Lines l = {"Two outputs of the run share one file: " + x.file,
                       "  " + x.what + ": " + x.named_by, "  " + y.what + ": " + y.named_by,
                       "  Give one of them another name"};
      // Nothing is written into the diagnostic file when it is one of the two.
      if (!diag_file.empty() && (key(diag_file) == key(x.file) || key(diag_file) == key(y.file))) {
        Lines m = l;
        m[0] = "ERROR: " + m[0];
        console_error(d, m);
      }
      diag_error(d, l);
    }
}

void output_init(OutputSettings& s, const OutputContext& x, const RunClock& c,
                 const GridGeometry& g, const Array1<int>& iwet, Diag& d) {
  kr_status st = 0;
  kr_calendar_to_julian(1, c.start_year, c.start_month, c.start_day, c.start_hour, c.start_minute,
                        c.start_second, s.time_ref_out, st);

  const std::string prefix = s.output_path + x.base_name;
  s.tecplot_his_file = prefix + "_tecplot.his";
  s.tecplot_dat_file = prefix + "_tecplot.dat";
  s.sol_file = prefix + "_sol.h5";
  s.diag_kora_file = prefix + "_diag.h5";
  s.grid_cart_file = prefix + "_grid.cart";
  // Versions before 3.8 (and control files without a version) keep every group in one file.
  const bool one_file = static_cast<float>(x.input_version) < 3.8f;
  for (int n = 1; n <= n_output_groups; ++n) {
    OutputGroup& grp = s.group(n);
    grp.file = one_file ? s.sol_file : prefix + kGroups[n - 1].suffix;
    grp.name = kGroups[n - 1].name;
    grp.next_index = 1;
  }

  warn_unwritten(s, x, d);
  fit_switches(s, x);

  for (int n = 1; n <= n_output_groups; ++n) {
    OutputGroup& grp = s.group(n);
    grp.on = false;
    grp.times.clear();
    if (grp.time_list_id == 0) continue;
    const std::vector<double>& list = s.time_lists[static_cast<size_t>(grp.time_list_id - 1)];
    if (list.empty()) continue;
    grp.times = list;
    grp.on = true;
    if (split_file_path(grp.file).directory.empty()) grp.file = x.flow_path + grp.file;
  }

  if (s.group(og_trans).time_list_id > 0) {
    if (s.group(og_sed).time_list_id == 0 && x.calc_sediment_transport)
      s.group(og_sed) = s.group(og_trans);
    if (s.group(og_salt).time_list_id == 0 && x.calc_salinity) s.group(og_salt) = s.group(og_trans);
  }
  if (!x.wave_transport_velocity) {
    s.sw.total_vel_output = s.sw.total_vel_mag_output = false;
    s.sw.wave_velocity_output = s.sw.wave_velocity_magnitude_output = false;
  }
  if (!s.sw.total_vel_output) s.sw.total_vel_mag_output = false;

  // A restarted run appends to its result files, and cuts its text files in place: none of them
  // may be an input either, nor be reached through another user's link at its name. All are
  // looked at here, before any file changes.
  const AtName continued = x.cold_start ? AtName::replaced : AtName::opened;
  for (const OutputGroup& grp : s.groups)
    if (grp.on)
      diag_guard_output(d, grp.file, "The result file of group " + grp.name,
                        "The run writes this result file (named after the control file and the "
                        "card " +
                            grp.name + "_OUT_TIMES_LIST); give the input file another name",
                        continued);
  // The snapshot is replaced whole at every output; the history is added to.
  const char* tecplot_advice =
      "The card GLOBAL_TECPLOT_FILES writes it; give the input file another name";
  if (s.global_tecplot_files) {
    diag_guard_output(d, s.tecplot_his_file, "The Tecplot file", tecplot_advice, continued);
    diag_guard_output(d, s.tecplot_dat_file, "The Tecplot file", tecplot_advice);
  }
  // The SUPER files stand beside the control file, whatever the output path: the dataset files
  // that the index lists are cut and added to by a continuation.
  s.super_prefix = rtrim(x.flow_path) + rtrim(x.base_name);
  if (s.global_super_ascii && !x.cold_start)
    for (const std::string& f : super_files_listed(s.super_prefix))
      if (f.ends_with(".dat")) diag_guard_output(d, f, "The result file", kResultAdvice, continued);
  if (x.cold_start) {
    remove_old(s.sol_file, d);
    for (const OutputGroup& grp : s.groups)
      if (grp.on) remove_old(grp.file, d);
  }
  remove_old(s.diag_kora_file, d);
  output_start_at(s, c.timehrs);
  s.cold_start = x.cold_start;
  s.grid_angle = x.grid_angle;
  s.tecplot_his_started = false;
  s.super_claimed = false;

  const int npoints = x.debug_mode ? g.ncellsD : g.ncells;
  if (s.global_super_ascii) {
    super_files_init(s.super_prefix, d, !x.cold_start);
    write_super_xy(s.super_prefix, x.base_name, g.x, g.y, npoints, x.grid_angle, x.grid_origin_x,
                   x.grid_origin_y, d);
  }
  // The cells' areas once, at the run's start: a continuation whose files hold them already
  // adds no second record at its own start, which the run that never stopped does not have.
  const std::string area_path = s.simulation_label + "/Cell_Area";
  if (s.sw.cell_area_output && s.global_super_ascii &&
      (x.cold_start || !file_exists(rtrim(s.super_prefix) + "_area.dat")))
    write_ascii_scal(SuperAscii{s.super_prefix, npoints, s.time_ref_out, x.grid_angle}, c.timehrs,
                     "area", "area", g.areap, d);
  if (s.sw.cell_area_output && (x.cold_start || !kora_dataset_present(s.sol_file, area_path)))
    write_kora_scal(KoraTarget{g, iwet, s.time_ref_out, s.kora_compression}, s.sol_file,
                    s.simulation_label + "/", "Cell_Area", g.areap, "m^2", c.timehrs, 1, d);
}

void output_files_written(const OutputSettings& s, Diag& d) {
  std::vector<std::string> files;
  for (int g = 1; g <= n_output_groups; ++g) {
    const OutputGroup& og = s.group(g);
    if (og.last_written == 0 || !file_exists(og.file)) continue;
    if (std::find(files.begin(), files.end(), og.file) == files.end()) files.push_back(og.file);
  }
  // The observation cells' time series, one text file a variable.
  for (const ObsCellGroup& grp : s.obs_groups)
    for (size_t j = 0; j < grp.file_names.size(); ++j)
      if (grp.file_on[j] && file_exists(grp.file_names[j])) files.push_back(grp.file_names[j]);
  // The save points' files, one a variable.
  if (s.save_points_on)
    for (const SavePointGroup& grp : s.save_point_groups)
      if (grp.on)
        for (const std::string& f : grp.file_names)
          if (file_exists(f)) files.push_back(f);
  if (s.global_tecplot_files)
    for (const std::string& f : {s.tecplot_his_file, s.tecplot_dat_file})
      if (file_exists(f)) files.push_back(f);
  if (s.global_super_ascii)
    for (const std::string& f : super_files_listed(s.super_prefix)) files.push_back(f);
  list_files_written(files, d);
}

void list_files_written(std::vector<std::string> files, Diag& d) {
  // Every other file the run wrote: the statistics and hot-start files, the grid's dumps, the
  // caches, the logs and the wave model's files.
  for (const std::string& f : diag_files_written(d)) files.push_back(f);
  // And the run's own record, the diagnostic file.
  if (!d.diag_file.empty() && file_exists(d.diag_file)) files.push_back(d.diag_file);
  std::vector<std::string> unique;
  for (const std::string& f : files)
    if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
  if (unique.empty()) return;
  Lines l = {"", "Result files written:"};
  // A file named without a folder is in the working folder.
  for (const std::string& f : unique)
    l.push_back("  " + (std::filesystem::path(f).has_parent_path() ? f : "./" + f));
  l.push_back("  h5dump -H <file> lists the datasets of a file; docs/results.md shows how to read");
  l.push_back("  them with h5py into fields on the grid, with their times as dates.");
  // The grid's dumps are text files too, but no time series.
  const auto series = [&d](const std::string& f) {
    if (!f.ends_with(".txt") || f == d.diag_file) return false;
    for (const char* dump : {"_geo.txt", "_cell2cell.txt", "_cell2node.txt", "_node2cell.txt"})
      if (f.ends_with(dump)) return false;
    return true;
  };
  if (std::any_of(unique.begin(), unique.end(), series))
    l.push_back(
        "  numpy.loadtxt(file, comments='%') reads a .txt time series (hours, then a cell each).");
  diag_records(d, l);
}

void output_print(const OutputSettings& s, bool debug_mode, bool sediment, bool salinity, Diag& d) {
  auto line = [](const char* label, const std::string& value) {
    return pad_right(label, 31) + " " + rtrim(value);
  };
  Lines b = {"", "Global Output"};
  if (!rtrim(s.output_path).empty()) b.push_back(line("  Output Path:", s.output_path));
  b.push_back(line("  Simulation Label:", s.simulation_label));
  b.push_back(line("  Water Level File:", name_of(s.group(og_wse).file)));
  b.push_back(line("  Current Velocity File:", name_of(s.group(og_vel).file)));
  if (s.group(og_eddy).on)
    b.push_back(line("  Eddy Viscosity File:", name_of(s.group(og_eddy).file)));
  // The file the transport datasets go to: the sediment and salinity groups' own, which take
  // the transport group's file only when they borrow its times.
  if (sediment) b.push_back(line("  Transport File:", name_of(s.group(og_sed).file)));
  if (salinity && (!sediment || s.group(og_salt).file != s.group(og_sed).file))
    b.push_back(line("  Transport File:", name_of(s.group(og_salt).file)));
  if (sediment) b.push_back(line("  Morphology Change File:", name_of(s.group(og_morph).file)));
  if (s.group(og_wave).on) b.push_back(line("  Wave File:", name_of(s.group(og_wave).file)));
  if (s.group(og_met).on)
    b.push_back(line("  Meteorological File:", name_of(s.group(og_met).file)));
  if (s.group(og_bedcomp).on)
    b.push_back(line("  Bed Composition File:", name_of(s.group(og_bedcomp).file)));
  if (s.group(og_fric).on)
    b.push_back(line("  Bed Friction/Roughness File:", name_of(s.group(og_fric).file)));
  if (s.global_tecplot_files) b.push_back(line("  Tecplot Snapshot File:", s.tecplot_dat_file));
  if (debug_mode) b.push_back(line("  Diagnostic File:", s.diag_kora_file));
  if (s.obs_cells_on) {
    b.push_back("Observation Cells:              ON");
    const char* labels[4] = {"  Time series increment:     ", "  Flow rate increment:       ",
                             "  Transport increment:       ", "  Bed increment:             "};
    for (size_t i = 0; i < 4; ++i)
      if (s.obs_groups[i].on)
        b.push_back(labels[i] + fort_f(s.obs_groups[i].increment, 8, 2) + " sec");
  }
  if (s.save_points_on) {
    b.push_back("Save Points:                    ON");
    for (const SavePointGroup& g : s.save_point_groups) {
      if (!g.on) continue;
      b.push_back("  Group:                        " + rtrim(g.name));
      b.push_back("  Number of variables:          " +
                  fort_i(static_cast<long long>(g.vars.size()), 2));
      b.push_back("    Variable,   File,                                   Units");
      for (size_t j = 0; j < g.vars.size(); ++j)
        b.push_back("    " + fort_a(pad_right(g.vars[j].name, 10), 12) +
                    pad_right(j < g.file_names.size() ? name_of(g.file_names[j]) : "", 40) + "'" +
                    rtrim(g.vars[j].units) + "'");
      b.push_back("  Number of Points:            " +
                  fort_i(static_cast<long long>(g.points.size()), 4));
      b.push_back(
          "  Point ID, Point Name,          Cell ID,   X-Coordinate (m),  Y-Coordinate (m)");
      for (size_t i = 0; i < g.points.size(); ++i) {
        const SavePoint& p = g.points[i];
        b.push_back("  " + fort_i(static_cast<long long>(i + 1), 6) + "     " +
                    pad_right(p.name, 20) + fort_i(p.cell, 6) + fort_f(p.x, 12, 3) + "       " +
                    fort_f(p.y, 12, 3));
      }
    }
  }
  diag_records(d, b);
}

void output_start_at(OutputSettings& s, double timehrs, double written_until) {
  for (OutputGroup& grp : s.groups) {
    grp.next_index = 1;
    grp.last_written = 0;
    while (grp.next_index <= grp.ntimes() &&
           timehrs > grp.times[static_cast<size_t>(grp.next_index - 1)] + 1e-4)
      ++grp.next_index;
  }
  // A restart continues results that the earlier run may have written beyond its hot-start
  // time: those times are not missed.
  s.missed_after = std::max(timehrs, written_until);
}

void output_end(const OutputSettings& s, double timehrs, Diag& d) {
  for (int n = 1; n <= n_output_groups; ++n) {
    // The transport group only lends its times, and no writer tests the advection group's; the
    // fractions are tested by the SUPER ASCII writer alone.
    if (n == og_trans || n == og_waveadv || (n == og_sedfrac && !s.global_super_ascii)) continue;
    const OutputGroup& g = s.group(n);
    if (!g.on) continue;
    int count = 0;
    double first = 0.0, last = 0.0;
    for (int i = g.next_index; i <= g.ntimes(); ++i) {
      if (i == g.last_written) continue;
      const double t = g.times[static_cast<size_t>(i - 1)];
      if (t <= s.missed_after + 1e-4) continue;  // written by the run this one continues
      if (count++ == 0) first = t;
      last = t;
    }
    if (count == 0) continue;
    const std::string span = count == 1 ? ltrim(fort_f(first, 12, 4)) + " hrs"
                                        : "from " + ltrim(fort_f(first, 12, 4)) + " to " +
                                              ltrim(fort_f(last, 12, 4)) + " hrs";
    diag_warning(d,
                 {"Output times after the end of the run: group " + g.name,
                  "  " + std::to_string(count) + (count == 1 ? " time, " : " times, ") + span +
                      ", not reached; the run ended at " + ltrim(fort_f(timehrs, 12, 4)) + " hrs"});
  }
}

bool output_time_check(OutputSettings& s, int n, const RunClock& c, int solution_scheme, Diag& d) {
  OutputGroup& g = s.group(n);
  if (!g.on) return false;
  const double tol = solution_scheme == 0 ? c.dt / 10800.0 : c.dt / 7200.0;
  // The search only moves forward and stops after the last listed time.
  while (g.next_index <= g.ntimes() &&
         c.timehrs > g.times[static_cast<size_t>(g.next_index - 1)] + tol) {
    const double t = g.times[static_cast<size_t>(g.next_index - 1)];
    if (g.next_index != g.last_written && t > s.missed_after + 1e-4)
      diag_warning(d, {"Output time passed without output: group " + g.name,
                       "  Time: " + ltrim(fort_f(t, 12, 4)) + " hrs, passed at " +
                           ltrim(fort_f(c.timehrs, 12, 4)) + " hrs"});
    ++g.next_index;
  }
  if (g.next_index > g.ntimes()) return false;
  const double t = g.times[static_cast<size_t>(g.next_index - 1)];
  if (!(tol > std::abs(c.timehrs - t))) return false;
  // The records carry the listed time; the clock keeps the step's own, which the end of the run,
  // the hot-start files and the other outputs compare with.
  s.output_time = t;
  g.last_written = g.next_index;
  return true;
}

void output_time_print(bool& printed, const RunClock& c, Diag& d) {
  if (printed) return;
  diag_print(d, {" WRITING GLOBAL OUTPUT - " + rtrim(time_sec2str(d, c.time_sec_d, 50))});
  printed = true;
}

}  // namespace kav
