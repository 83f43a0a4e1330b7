// What closes every sediment step: the totals over the size classes, the statistics line, and
// the dump of one cell whose bed misbehaves.
#include <algorithm>
#include <string>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_morph.h"
#include "sediment/sed_morph_internal.h"

namespace kav {

// Sums each cell over the classes: total and equilibrium concentration, the suspended share, and
// the transport vector. That vector is advection minus suspended diffusion minus bed-slope
// diffusion, with the wave-induced rates added when that transport is on.
void sed_total(SedState& st, const SedSettings& s, int ncells, const SedTotalInputs& in) {
  const int n = s.nsed;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      double ct = 0.0;
      double ctstar = 0.0;
      double susp = 0.0;
      double gx = 0.0;
      double gy = 0.0;
      double slope = 0.0;
      for (int ks = 1; ks <= n; ++ks) {
        ct += st.Ctk(i, ks);
        ctstar += st.Ctkstar(i, ks);
        susp += st.rsk(i, ks) * st.Ctk(i, ks);
        gx += st.rsk(i, ks) * st.dctkx(i, ks);
        gy += st.rsk(i, ks) * st.dctky(i, ks);
        slope += st.qbk_slope(i, ks);
      }
      st.ct(i) = ct;
      st.ctstar(i) = ctstar;
      // The suspended share is the sum of rsk Ctk over the sum of Ctk: Ctk 2 and 1 with rsk 0.5
      // and 0 give 1/3; the 1e-15 floor makes it 0 in an empty cell.
      st.fraction_suspended(i) = susp / std::max(ct, 1e-15);
      // The diffusivity is h times vis over the Schmidt number; the gradients were weighted by
      // rsk, so only the suspended part diffuses.
      const double diff = in.h(i) * in.vis(i) / s.schmidt_number;
      const double bs = s.bedslope_diffusion_coefficient;
      // The bed-slope term applies the class sum of qbk_slope, as bedslope left it, along the bed
      // gradient.
      st.qtx(i) = in.u(i) * in.h(i) * ct - diff * gx - bs * in.dzbx(i) * slope;
      st.qty(i) = in.v(i) * in.h(i) * ct - diff * gy - bs * in.dzby(i) * slope;
    }
  });
  if (!s.wave_induced_sed_trans) return;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      double w = 0.0;
      // The wave rates of all classes are added along the wave's unit direction.
      for (int ks = 1; ks <= n; ++ks) w += st.qws(i, ks);
      st.qtx(i) += w * in.wunitx(i);
      st.qty(i) += w * in.wunity(i);
    }
  });
}

namespace {

std::string stat_item(const char* name, const GridGeometry& g, int cell, double v) {
  return std::string(name) + "(" + fort_i(grid_cell_id(g, cell), 6) + ")=" + fort_f(v, 9, 5);
}

}  // namespace

// Over the wet cells it gathers Ct, dzb and, with several classes, the change of each class's
// mixing-layer share since pbk1, each through its tracker's offer. It then prints one line naming
// the cell of each result.
void sed_step_stat(const SedState& st, const SedSettings& s, const GridGeometry& g,
                   const Array1<int>& iwet, Diag& d) {
  const int n = g.ncells;
  const bool multi = s.nsed > 1;
  sed_detail::CellTop ct;
  sed_detail::CellMax dzb;
  sed_detail::CellMax dpbk;
  // The outer trackers are bound to other names so that each thread's own trackers, of the same
  // names, gather that thread's cells before they are merged one thread at a time.
  team_region(omp_get_max_threads(), [&, &all_ct = ct, &all_dzb = dzb, &all_dpbk = dpbk] {
    sed_detail::CellTop ct;
    sed_detail::CellMax dzb;
    sed_detail::CellMax dpbk;
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= n; ++i) {
      if (iwet(i) != 1) continue;
      ct.offer(st.ct(i), i);
      dzb.offer(st.dzb(i), i);
      if (multi)
        for (int ks = 1; ks <= s.nsed; ++ks) dpbk.offer(st.pbk1(i, ks) - st.pbk(1)(i, ks), i);
    }
#pragma omp critical(kav_sed_step_stat)
    {
      all_ct = sed_detail::cell_top_merge(all_ct, ct);
      all_dzb = sed_detail::cell_max_merge(all_dzb, dzb);
      all_dpbk = sed_detail::cell_max_merge(all_dpbk, dpbk);
    }
  });
  std::string line =
      "   " + stat_item("Ct", g, ct.cell, ct.v) + ", " + stat_item("dzb", g, dzb.cell, dzb.v);
  if (multi) line += ", " + stat_item("dpbk", g, dpbk.cell, dpbk.v);
  diag_print(d, {line});
}

// Writes one list-directed record per value for cell i and class ks: a blank record, the grid id,
// column and row on grid type 0, the sediment state, the flow values from c, and the wave values
// when run_mode exceeds 2.
void sed_cell_dump(int i, int ks, const SedState& st, const GridGeometry& g, const SedDumpCell& c,
                   int run_mode, Diag& d) {
  const int id = grid_cell_id(g, i);
  auto item = [](const std::string& label, double v) { return list_record(label + list_real(v)); };
  Lines r;
  r.emplace_back();
  r.push_back(list_record("id =" + list_int(id) + " ks =" + list_int(ks)));
  if (g.grid_type == 0)
    r.push_back(list_record(" Column =" + list_int(g.icol(i)) + " Row =" + list_int(g.irow(i))));
  r.push_back(item("Ctk1(i,ks) =", st.Ctk1(i, ks)));
  r.push_back(item("Ctk(i,ks) =", st.Ctk(i, ks)));
  r.push_back(item("Ctkstar(i,ks) =", st.Ctkstar(i, ks)));
  r.push_back(item("CtstarP(i,ks) =", st.CtstarP(i, ks)));
  r.push_back(item("pbk(i,ks,1) =", st.pbk(1)(i, ks)));
  r.push_back(item("Sb(i,ks) =", st.Sb(i, ks)));
  r.push_back(item("alphat(i) =", st.alphat(i)));
  r.push_back(item("su(i) =", c.su));
  r.push_back(item("sp(i) =", c.sp));
  r.push_back(item("h(i) =", c.h));
  r.push_back(item("eta(i) =", c.eta));
  r.push_back(item("zb(i) =", g.zb(i)));
  r.push_back(item("dzb(i) =", st.dzb(i)));
  r.push_back(item("uv(i) =", c.uv));
  r.push_back(item("u(i) =", c.u));
  r.push_back(item("v(i) =", c.v));
  if (run_mode > 2) {
    r.push_back(item("Whgt(i) =", c.whgt));
    r.push_back(item("Worb(i) ", c.worb));
    r.push_back(item("Worbrep(i) =", c.worbrep));
    r.push_back(item("Wang(i) =", c.wang));
    r.push_back(item("Wper(i) =", c.wper));
    r.push_back(item("Wlen(i) =", c.wlen));
  }
  diag_records(d, r);
}

}  // namespace kav
