// Avalanching: slopes steeper than the angle of repose give material to the lower side until
// they stand at the angle of repose.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_morph.h"
#include "sediment/sed_morph_internal.h"

namespace kav {

namespace {

std::string iteration_line(int it, int count) {
  return std::string(12, ' ') + fort_i(it, 8) + "   " + fort_i(count, 9);
}

}  // namespace

void avalanche(SedState& st, const SedSettings& s, const GridGeometry& g, Array1<double>& zb,
               Diag& d) {
  const int n = g.ncells;
  // The settings hold the tangent of the angle of repose from the set-up on.
  const double tan_r = s.avalanche_critical_bedslope;
  const double e = tan_r + 1e-4;
  const double relax = s.avalanche_relax_coefficient;
  const bool mesh = g.grid_type == 2;

  // Faces between two simple cells of a Cartesian or telescoping grid share their length with
  // both cells, so the move is weighted by the neighbour's width across the face; every other
  // face by the two areas.
  Array1<char> simple(g.ncellsD, 0);
  if (!mesh)
    for (int j = 1; j <= g.ncells_simple; ++j) simple(g.idcellsimple(j)) = 1;

  Array1<double> zav(g.ncellsD, 0.0);
  Array2<double> corr(g.nmaxfaces, g.ncellsD, 0.0);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c) zav(c) = zb(c);
  });

  int first_count = 0;
  int last = 0;  // the last iteration run
  bool converged = false;
  for (int it = 1; it <= s.avalanche_max_iterations; ++it) {
    last = it;
    int count = 0;
    // Each face is visited once, from the cell that owns it, so each corr entry has one writer.
    team_region(omp_get_max_threads(), [&, &all_count = count] {
      int count = 0;
#pragma omp for schedule(static) nowait
      for (int c = 1; c <= n; ++c) {
        for (int m = 1; m <= g.nface_sel(c); ++m) {
          const int k = g.kface_sel(m, c);
          const int b = g.cell2cell(k, c);
          if (b > n) continue;
          const double slope = (zav(b) - zav(c)) / g.dcell(k, c);
          double x = 0.0;
          int high = 0;
          if (slope < -e && zav(c) > st.hardbottom(c)) {
            x = slope + tan_r;
            high = c;
          } else if (slope > e && zav(b) > st.hardbottom(b)) {
            x = slope - tan_r;
            high = b;
          } else {
            continue;
          }
          double to_c = 0.0;
          double to_b = 0.0;
          if (simple(c) && simple(b)) {
            const int code = g.idirface(k, c);
            const bool along_x = code == 2 || code == 4;
            const double wb = along_x ? g.dx(b) : g.dy(b);
            const double wc = along_x ? g.dx(c) : g.dy(c);
            to_c = wb * x / 2.0;
            to_b = -wc * x / 2.0;
          } else {
            const double y = g.dcell(k, c) * x;
            const double sum = g.areap(b) + g.areap(c);
            to_c = g.areap(b) * y / sum;
            to_b = -g.areap(c) * y / sum;
          }
          // The higher cell gives no more than its share of what lies above its hard bottom, so
          // that all its faces together cannot take it below; both sides scale alike, keeping the
          // volume.
          const double drop = high == c ? -to_c : -to_b;
          const double room = (zav(high) - st.hardbottom(high)) / (relax * g.ncface(high));
          if (drop > room) {
            to_c *= room / drop;
            to_b *= room / drop;
          }
          corr(k, c) = to_c;
          corr(g.kface_nb(k, c), b) = to_b;
          ++count;
        }
      }
#pragma omp critical(kav_avalanche_count)
      { all_count += count; }
    });
    if (it == 1) first_count = count;
    if (count == 0) {
      converged = true;
      break;
    }
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int c = 1; c <= n; ++c) {
        double sum = 0.0;
        for (int k = 1; k <= g.ncface(c); ++k) {
          sum += corr(k, c);
          corr(k, c) = 0.0;
        }
        zav(c) += relax * sum;
      }
    });
    if (it == 1)
      diag_print(d, {" Avalanching:  Iteration    Number", iteration_line(it, count)});
    else if (it % 50 == 0)
      diag_print(d, {iteration_line(it, count)});
  }
  if (first_count == 0) return;

  if (converged && last % 50 != 0 && last < s.avalanche_max_iterations)
    diag_print(d, {iteration_line(last, 0)});
  const bool multi = s.nsed > 1 && !st.dzbk.empty();
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c) {
      const double dz = zav(c) - zb(c);
      st.dzb(c) += dz;
      if (multi)
        for (int ks = 1; ks <= s.nsed; ++ks) st.dzbk(c, ks) += dz * st.pbk(1)(c, ks);
    }
  });
  sed_detail::CellMax big;
  team_region(omp_get_max_threads(), [&, &all_big = big] {
    sed_detail::CellMax big;
#pragma omp for schedule(static) nowait
    for (int c = 1; c <= n; ++c) big.offer(zav(c) - zb(c), c);
#pragma omp critical(kav_avalanche_big)
    { all_big = sed_detail::cell_max_merge(all_big, big); }
  });
  for (int c = 1; c <= n; ++c) zb(c) = zav(c);
  const int id = grid_cell_id(g, big.cell);
  diag_print(d, {"   dzbav(" + fort_i(id, 6) + ") = " + fort_f(big.v, 9, 5)});
}

}  // namespace kav
