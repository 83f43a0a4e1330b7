// Observation cells: one text file per variable of each group, one line per output time with the
// values at the group's cells.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "output/global_output.h"
#include "output/text_file_internal.h"

namespace kav {

namespace {

constexpr int og_obs_time_series = 1, og_obs_flow_rate = 2, og_obs_transport = 3, og_obs_bed = 4;

// "% time(hrs)" and the ids in I10, at most 255 to a line; each further line starts anew.
std::string obs_header(const std::vector<int>& ids) {
  std::string t = "% time(hrs)";
  for (size_t k = 0; k < ids.size(); ++k) {
    if (k > 0 && k % 255 == 0) t += "\n% time(hrs)";
    t += fort_i(ids[k], 10);
  }
  return t + "\n";
}

// Whether variable j (from 0) of group i has a file in this run: the transport group's sediment
// variables need sediment transport, its salinity variable salinity.
bool obs_file_on(int i, size_t j, const OutputContext& x) {
  if (i != og_obs_transport) return true;
  if (j <= 2) return x.calc_sediment_transport;
  if (j == 3) return x.calc_salinity;
  return true;
}

// The lines of a series that are no records: its headers (one at each run's start) and blank
// lines.
bool obs_header_line(const TextLine& l) {
  return (!l.indented && l.head.starts_with('%')) || (l.whole && l.head.empty());
}

}  // namespace

void obs_cell_file_continue(const std::string& file, const std::string& header, size_t per_record,
                            Diag& d) {
  // The run's header goes below the earlier run's lines once the record that a kill cut short is
  // gone: below it, the header would end that record's last line, or pass for its next line,
  // before the trim at the restart time could tell.
  trim_time_records(file, std::numeric_limits<double>::infinity(), per_record, obs_header_line, d);
  output_append_file(file, header, d);
}

void obs_cell_files_init(OutputSettings& s, const OutputContext& x, const RunClock& c,
                         const GridGeometry& g, Diag& d) {
  for (int i = 1; i <= 4; ++i) {
    ObsCellGroup& grp = s.obs_groups[static_cast<size_t>(i - 1)];
    grp.file_names.clear();
    grp.file_on.clear();
    grp.active.clear();
    if (!grp.on) {
      grp.increment = -1.0;
      continue;
    }
    grp.increment = std::max(grp.increment, c.dt_base);
    // A cell that is not computed has no values: it is left out rather than read out of range.
    std::vector<int> kept;
    for (int id : grp.cells) {
      const int cell = grid_active_of_id(g, id);
      if (cell == 0) {
        diag_warning(d, {"Observation cell is not an active cell of the grid; it is left out",
                         "  Group: " + grp.name, "  Cell ID: " + std::to_string(id)});
        continue;
      }
      kept.push_back(id);
      grp.active.push_back(cell);
    }
    grp.cells = kept;
    const std::string header = obs_header(grp.cells);
    const size_t per_record = static_cast<size_t>(record_lines(static_cast<int>(grp.cells.size())));
    for (size_t j = 0; j < grp.var_names.size(); ++j) {
      grp.file_names.push_back(rtrim(x.flow_path) + rtrim(x.base_name) + "_" +
                               rtrim(grp.var_names[j]) + ".txt");
      grp.file_on.push_back(obs_file_on(i, j, x));
      if (!grp.file_on.back()) continue;
      const std::string& file = grp.file_names.back();
      if (!x.cold_start && file_exists(file))
        obs_cell_file_continue(file, header, per_record, d);
      else
        output_replace_file(file, header, d);
    }
  }
}

namespace {

bool obs_group_due(const ObsCellGroup& grp, const RunClock& c) {
  return grp.on && point_output_remainder(c.time_sec, grp.increment) < 0.5;
}

}  // namespace

void obs_cells_write(const OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d) {
  const FlowState& f = x.f;
  for (int i = 1; i <= 4; ++i) {
    const ObsCellGroup& grp = s.obs_groups[static_cast<size_t>(i - 1)];
    if (!obs_group_due(grp, c)) continue;
    const std::string head = " " + fort_f(c.timehrs, 10, 4);
    auto write = [&](size_t j, auto value) {
      std::vector<double> v;
      v.reserve(grp.active.size());
      for (int cell : grp.active) v.push_back(value(cell));
      output_append_file(grp.file_names[j], wrapped_record(head, v), d);
    };
    if (i == og_obs_time_series) {
      write(0, [&](int k) { return f.u(k); });
      write(1, [&](int k) { return f.v(k); });
      write(2, [&](int k) { return f.eta(k); });
    } else if (i == og_obs_flow_rate) {
      write(0, [&](int k) { return f.u(k) * f.h(k); });
      write(1, [&](int k) { return f.v(k) * f.h(k); });
    } else if (i == og_obs_transport) {
      if (x.sed != nullptr) {
        const OutputSediment& sd = *x.sed;
        write(0, [&](int k) {
          return f.iwet(k) != 0 ? (*sd.fraction_suspended)(k) * (*sd.ct)(k) : 0.0;
        });
        write(1, [&](int k) { return (*sd.qtx)(k); });
        write(2, [&](int k) { return (*sd.qty)(k); });
      }
      if (x.sal) write(3, [&](int k) { return (*x.sal)(k); });
    } else if (i == og_obs_bed && x.sed != nullptr && !grp.file_names.empty()) {
      // One line per size class, each with the output's time.
      for (const Array1<double>* frac : x.sed->bed_fraction)
        write(0, [&](int k) { return (*frac)(k); });
    }
    // The velocity profiles (obs_cell_profile_write) need the quasi-3D mode, which no run has
    // on: their file keeps its header.
  }
}

void obs_cell_profile_write(const OutputSettings& s, const RunClock& c, const Q3dSettings& qs,
                            const Q3dState& q, const Array1<Q3dCell>& cells, Diag& d) {
  const ObsCellGroup& grp = s.obs_groups[static_cast<size_t>(og_obs_time_series - 1)];
  constexpr size_t velpro = 3;
  if (!qs.q3d_mode || !obs_group_due(grp, c) || grp.file_names.size() <= velpro) return;
  const int nvert = std::max(qs.nvert, 0);
  std::vector<double> pu(static_cast<size_t>(nvert)), pv(static_cast<size_t>(nvert));
  std::string text;
  for (int cell : grp.active) {
    const Q3dCell& qc = cells(cell);
    const Q3dOutput o = q3d_output_profile(qs, q, qc, nvert, pu.data(), pv.data());
    std::vector<double> v = {qc.s.h, qc.s.u, qc.s.v, qc.s.us, qc.s.vs};
    v.insert(v.end(), o.r.begin(), o.r.end());
    for (size_t k = 0; k < pu.size(); ++k) {
      v.push_back(pu[k]);
      v.push_back(pv[k]);
    }
    text += wrapped_record(" " + fort_f(c.timehrs, 9, 3) + " " + fort_i(o.code, 3), v);
  }
  output_append_file(grp.file_names[velpro], text, d);
}

void obs_cells_restart(const OutputSettings& s, double restart_time, Diag& d) {
  double limit = 0.0;
  const bool comparable = parse_real(trim(fort_f(restart_time, 10, 4)), limit);
  if (!comparable) return;  // a time beyond the printed field: nothing can be compared
  // The headers stay, the one this run's set-up has just added below the records too.
  for (const ObsCellGroup& grp : s.obs_groups) {
    if (!grp.on) continue;
    const size_t per_record = static_cast<size_t>(record_lines(static_cast<int>(grp.cells.size())));
    for (size_t j = 0; j < grp.file_names.size(); ++j)
      if (grp.file_on[j] && file_exists(grp.file_names[j]))
        trim_time_records(grp.file_names[j], limit, per_record, obs_header_line, d);
  }
}

void obs_cells_write_field(const OutputSettings& s, int group, int var,
                           const Array1<double>& values, double timehrs, Diag& d) {
  if (group < 1 || group > 4)
    diag_error(d, {"No observation-cell group " + std::to_string(group), "  Groups: 1 to 4"});
  const ObsCellGroup& grp = s.obs_groups[static_cast<size_t>(group - 1)];
  if (var < 1 || var > static_cast<int>(grp.var_names.size()))
    diag_error(d, {"No variable " + std::to_string(var) + " in observation-cell group " + grp.name,
                   "  Variables: 1 to " + std::to_string(grp.var_names.size())});
  const size_t j = static_cast<size_t>(var - 1);
  if (!grp.on || j >= grp.file_names.size() || !grp.file_on[j]) return;
  std::vector<double> v;
  v.reserve(grp.active.size());
  for (int cell : grp.active) {
    if (cell > values.size())
      diag_error(d, {"Observation-cell field holds fewer values than the cells",
                     "  Group: " + grp.name, "  Cell: " + std::to_string(cell)});
    v.push_back(values(cell));
  }
  output_append_file(grp.file_names[j], wrapped_record(" " + fort_f(timehrs, 10, 4), v), d);
}

}  // namespace kav
