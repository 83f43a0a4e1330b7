// The total-load equation of one size class: its coefficients and boundary faces, and the
// iteration lines and convergence test of the sediment step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_step.h"

namespace kav {

void coeffsourcesink_c(SedState& st, const SedSettings& s, const SedEquationInputs& in, ConvFn fn,
                       int k, Array2<double>& acoef, Array1<double>& su, Array1<double>& sp,
                       Diag& d, const std::function<void(int)>& dump) {
  const GridGeometry& g = in.g;
  const FlowState& f = in.f;
  const TimeScheme& ts = in.ts;
  const int ncells = g.ncells;
  const bool two_levels = ts.time_levels == 1;
  const double rdt = 1.0 / ts.dt;

  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double fc = f.iwet(i) * g.areap(i) * rdt;
      if (fc == 0.0) {
        su(i) = sp(i) = 0.0;
        continue;
      }
      const double corr = 1.0 / st.btk(i, k) - 1.0;
      // The water the cell holds: where it runs dry in the step, less than the least depth that
      // holds h; where it wets, what it kept while dry.
      const TransportWater w =
          transport_water(f, g, in.water, ts.time_levels, in.shoreline_moves, i);
      if (two_levels) {
        su(i) = st.Ctk1(i, k) * w.old * fc / st.btk1(i, k);
        sp(i) = -(w.old + corr * w.now) * fc;
      } else {
        const SedLevel o = sed_older(st, f, i, k);
        su(i) = (ts.b * w.old * st.Ctk1(i, k) / st.btk1(i, k) - ts.c * w.older * o.conc / o.btk -
                 ts.c * sed_older_taken(st, i, k)) *
                fc;
        sp(i) = -((ts.b * w.old - ts.c * w.counted) + ts.a * w.now * corr) * fc;
      }
    }
  });

  // The erodible sediment above a hard bottom, released over one (accelerated) step at the
  // exchange rate, bounds the equilibrium concentration. A dry cell exchanges nothing.
  const double ws = st.wsfall(k);
  const double mdt = std::max(s.morph_accel_factor, 1.0) * ts.dt;
  for (int m = 1; m <= s.nhardbottom && m <= st.idhardbottom.size(); ++m) {
    const int i = st.idhardbottom(m);
    const double rate = st.alphat(i) * ws;
    if (!(rate > 0.0)) continue;
    const double p = st.pbk(1)(i, k);
    double cmax = s.sediment_density * st.one_minus_porosity * p * (g.zb(i) - st.hardbottom(i)) /
                      (mdt * rate) +
                  st.Ctk(i, k) + st.Sb(i, k) / (rate + 1e-6);
    cmax = std::max(cmax, 0.0);
    st.CtstarP(i, k) = std::min(st.CtstarP(i, k), cmax / std::max(p, 1e-6));
  }

  const double disp = s.bedload_dispersion_parameter * st.diam(k);
  int bad = 0;
  team_region(omp_get_max_threads(), [&, &all_bad = bad] {
    int bad = 0;
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= ncells; ++i) {
      st.Ctkstar(i, k) = st.CtstarP(i, k) * st.pbk(1)(i, k);
      const double e = g.areap(i) * st.alphat(i) * ws;
      sp(i) -= e;
      su(i) += st.Ctkstar(i, k) * e;
      for (int j = 1; j <= g.ncface(i); ++j) {
        const int n = g.cell2cell(j, i);
        const double w = in.c2f(j, i);
        const double r = (1.0 - w) * st.rsk(i, k) + w * st.rsk(n, k);
        const double D =
            st.sed_visk(j, i) * r * f.hk(j, i) * g.dsxy(j, i) + (1.0 - r) * disp * in.ustar(i);
        const double a = fn(D, f.flux(j, i));
        acoef(j, i) = a;
        if (!std::isfinite(a) || std::fabs(a) > 1e20) bad = std::max(bad, i);
      }
    }
#pragma omp critical(kav_sed_equation_bad)
    { all_bad = std::max(all_bad, bad); }
  });
  if (bad > 0) {
    dump(bad);
    diag_error(d, {"Problem calculating transport capacity",
                   "  Size class " + std::to_string(k) + ", cell " +
                       std::to_string(grid_cell_id(g, bad))});
  }

  // Closures towards dry cells, on one thread: several wet cells may write one dry dummy cell,
  // and the first wet neighbour in cell order gives it its value. No face to a dry cell carries
  // water; its diffusion is dropped on both sides.
  std::vector<unsigned char> given(static_cast<size_t>(g.ncellsD) + 1, 0);
  for (int i = 1; i <= ncells; ++i) {
    if (f.iwet(i) == 1) {
      for (int j = 1; j <= g.ncface(i); ++j) {
        const int n = g.cell2cell(j, i);
        if (f.iwet(n) != 0) continue;
        if (n > ncells && given[static_cast<size_t>(n)] == 0) {
          st.Ctk(n, k) = st.Ctk(i, k);
          given[static_cast<size_t>(n)] = 1;
        }
        acoef(j, i) = 0.0;
      }
      continue;
    }
    // A dry cell keeps the sediment of the water it holds, the water it kept when it ran dry: its
    // concentration and correction factor stay the old level's (its factor the one it had wet, not
    // the dry cell's 1, which would change what its water holds). Given its wet neighbours'
    // concentration, the dry cells of Thacker's bowl with a sand bed lost 38 m3 of sediment over
    // a period at 50 m cells, of some 800 m3 in the water.
    for (int j = 1; j <= g.ncface(i); ++j) acoef(j, i) = 0.0;
    st.btk(i, k) = st.btk1(i, k);
    st.Ctk(i, k) = st.Ctk1(i, k);
    su(i) = st.Ctk(i, k);
    sp(i) = -1.0;
  }
}

void sed_pass_on_older(SedState& st, const FlowState& f, const GridGeometry& g, const WaterDepth& w,
                       int nsed) {
  if (st.older_taken.dim1() != g.ncellsD || st.older_taken.dim2() != nsed)
    st.older_taken = Array2<double>(g.ncellsD, nsed, 0.0);
  Array1<double> taken;
  for (int k = 1; k <= nsed; ++k) {
    pass_on_older(
        f, g, w, [&](int i) { return st.Ctk1(i, k) / st.btk1(i, k); },
        [&](int i) { return st.ctk2(i, k) / st.btk2(i, k); }, taken);
    for (int i = 1; i <= g.ncellsD; ++i) st.older_taken(i, k) = taken(i);
  }
}

void sed_bound_faces(SedState& st, const SedEquationInputs& in, int k,
                     std::span<const SedOpenFace> open_faces, Array2<double>& acoef,
                     Array1<double>& su, Array1<double>& sp) {
  const GridGeometry& g = in.g;
  const FlowState& f = in.f;
  const bool given = st.ghost_given.size() == g.ncellsD;
  for (const SedOpenFace& o : open_faces) {
    const int i = o.cell, j = o.face, gc = g.cell2cell(j, i);
    if (f.iwet(i) == 0) continue;
    if (f.flux(j, i) < 0.0) {
      st.Ctk(gc, k) = given && st.ghost_given(gc) != 0 ? st.Ctkstar(gc, k)
                                                       : st.pbk(1)(i, k) * st.CtstarP(gc, k);
      sp(i) -= acoef(j, i);
      su(i) += acoef(j, i) * st.Ctk(gc, k);
    } else {
      st.Ctk(gc, k) = st.Ctk(i, k);
      st.pbk(1)(gc, k) = st.pbk(1)(i, k);
    }
    acoef(j, i) = 0.0;
  }
}

std::string sed_iter_header(bool coupled) {
  return coupled ? " Sediment: iter     Ctk_res       pbk_err" : " Sediment: iter      Ctk_res";
}

std::string sed_iter_line(int iter, double ctk_res, double bed_res, bool coupled) {
  std::string l = "     " + fort_i(iter, 9) + " " + fort_es(ctk_res, 13, 4) + " ";
  if (coupled) l += fort_es(bed_res, 13, 4) + " ";
  return l;
}

bool sed_converged(const SedSettings& s, int iter, double ctk_res, double bed_res,
                   SedConvState& c) {
  if (!(iter >= s.sediment_max_iter / 2 || ctk_res < 1e-13)) return false;
  if (s.singlesize) {
    const double dres = std::fabs(ctk_res - c.ctk_res_prev);
    if (ctk_res <= s.sed_conc_res_tol || dres <= 1e-8 ||
        dres / std::max(c.ctk_res_prev, s.sed_conc_res_tol) <= 0.01)
      return true;
    c.ctk_res_prev = ctk_res;
    return false;
  }
  if (ctk_res <= s.sed_conc_res_tol && bed_res <= s.sed_bed_res_tol) return true;
  c.ctk_res_prev = ctk_res;
  c.bed_res_prev = bed_res;
  return false;
}

}  // namespace kav
