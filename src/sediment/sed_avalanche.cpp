// Avalanching: slopes steeper than the angle of repose give material to the lower side until
// they stand at the angle of repose; and the erosion of a wet cell shared with the dry slopes
// above it.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_morph.h"
#include "sediment/sed_morph_internal.h"
#include "sediment/sed_step.h"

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

int sed_dry_erosion(const GridGeometry& g, const Array1<int>& iwet, const Array1<double>& zb1,
                    Array1<double>& zb, Array1<double>& dzb, Diag& d, double factor) {
  std::vector<char> marked(static_cast<size_t>(g.ncellsD) + 1, 0);
  std::vector<int> nb;
  std::vector<double> wt;
  int reduced = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (iwet(i) != 1 || dzb(i) > -1e-15) continue;
    nb.clear();
    wt.clear();
    for (int j = 1; j <= g.ncface(i); ++j) {
      const int n = g.cell2cell(j, i);
      if (n < 1 || n > g.ncells || iwet(n) != 0) continue;
      const double slope = (zb(n) - zb(i)) / g.dcell(j, i);
      if (slope <= 0.05) continue;
      nb.push_back(n);
      wt.push_back(2.0 * std::min(slope - 0.05, 0.5));
    }
    if (nb.empty()) continue;
    ++reduced;
    const double vol = dzb(i) * g.areap(i);
    const double m = static_cast<double>(nb.size());
    double wsum = 0.0;
    for (double& w : wt) {
      w *= factor / m;
      wsum += w;
    }
    dzb(i) *= 1.0 - wsum;
    zb(i) = zb1(i) + dzb(i);
    double moved = 0.0;
    for (size_t q = 0; q < nb.size(); ++q) {
      const int n = nb[q];
      // Added, not set: a dry cell beside two eroding wet cells takes its share from each.
      dzb(n) += wt[q] * vol / g.areap(n);
      zb(n) = zb1(n) + dzb(n);
      marked[static_cast<size_t>(n)] = 1;
      moved += wt[q] * vol;
    }
    const double kept = dzb(i) * g.areap(i);
    if (std::abs(kept - vol + moved) > 1e-6 * std::abs(vol)) {
      diag_warning(d, {"Problem distributing erosion at dry cells", " i = " + std::to_string(i),
                       fmt::format("volorig,volnew,volsum,volbal = {} {} {} {}", vol, kept, moved,
                                   kept - vol + moved)});
    }
  }
  if (reduced > 0) {
    int dry = 0;
    double deepest = 0.0;
    for (int n = 1; n <= g.ncells; ++n) {
      if (!marked[static_cast<size_t>(n)]) continue;
      ++dry;
      deepest = std::min(deepest, dzb(n));
    }
    diag_print(
        d,
        {"  Erosion of dry cells:",
         "    Number of wet cells with reduced erosion: " + std::to_string(reduced),
         "    Number of dry cells with erosion:         " + std::to_string(dry),
         "    Maximum erosion of dry cell:             " + fmt::format("{:.6g}", deepest) + " m"});
  }
  return reduced;
}

}  // namespace kav
