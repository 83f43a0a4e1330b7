// Wetting and drying: which cells take part in the flow equations, and water ponding.
#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "flow/flow_variants.h"
#include "flow/hydro.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

// Wet cells that lie across the faces of cell i with direction code `dir`.
int wet_across(const Array1<int>& iwet, const GridGeometry& g, int i, int dir) {
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (g.idirface(k, i) == dir) n += iwet(g.cell2cell(k, i));
  }
  return n;
}

// Wet cells two steps from cell i in direction `dir`: through each neighbour across a face of
// that direction, every cell across a face of the neighbour with the same direction.
int wet_second(const Array1<int>& iwet, const GridGeometry& g, int i, int dir) {
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (g.idirface(k, i) != dir) continue;
    const int nb = g.cell2cell(k, i);
    for (int kk = 1; kk <= g.ncface(nb); ++kk) {
      // Dummy cells carry no direction codes, so nothing is found behind them.
      if (g.idirface(kk, nb) == dir && g.cell2cell(kk, nb) >= 1) {
        n += iwet(g.cell2cell(kk, nb));
      }
    }
  }
  return n;
}

// The channel rules of Cartesian and telescoping grids: a wet cell dries with fewer than two
// wet neighbours, in a one-cell-wide channel shallower than the one-cell drying depth, or in a
// two-cell-wide channel shallower than the two-cell drying depth. Each rule only ever dries, so
// the sweeps reach the same flags in any order of the cells.
bool channel_dries(const FlowState& f, const HydroSettings& s, const GridGeometry& g, int i) {
  int nwet = 0;
  int s13 = 0;
  int s24 = 0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int w = f.iwet(g.cell2cell(k, i));
    nwet += w;
    const int code = g.idirface(k, i);
    if (code == 1 || code == 3) s13 += w;
    if (code == 2 || code == 4) s24 += w;
  }
  if (g.ncface(i) == 0 || nwet < 2) return true;
  const double h = f.h(i);
  if ((s13 == 0 || s24 == 0) && h < s.drying_depth_one_cell) return true;
  // A cell dries when the bank is on one side and the other bank two cells away on the other,
  // in each of the four directions: leaving one out would dry a channel on one bank and keep its
  // mirror image on the other.
  if (h < s.drying_depth_two_cell) {
    for (const auto& [across, second] : {std::pair{1, 3}, {3, 1}, {2, 4}, {4, 2}}) {
      if (wet_across(f.iwet, g, i, across) + wet_second(f.iwet, g, i, second) == 0) return true;
    }
  }
  return false;
}

// Narrow channels kept: only wet cells without any wet neighbour dry. Each sweep reads the flags
// as the previous sweep left them, so the threads never read a flag that another one writes;
// drying only ever removes cells, so the sweeps reach the same final flags in any order.
void dry_isolated_cells(FlowState& f, const GridGeometry& g) {
  Array1<int> before;
  int dried = 0;
  do {
    before = f.iwet;
    dried = 0;
    team_region(loop_threads(g.ncells), [&, &all_dried = dried] {
      int dried = 0;
#pragma omp for schedule(static) nowait
      for (int i = 1; i <= g.ncells; ++i) {
        if (before(i) != 1) continue;
        bool wet_neighbour = false;
        for (int k = 1; k <= g.ncface(i); ++k) wet_neighbour |= before(g.cell2cell(k, i)) == 1;
        if (!wet_neighbour) {
          f.iwet(i) = 0;
          ++dried;
        }
      }
#pragma omp critical(kav_dry_isolated_count)
      { all_dried += dried; }
    });
  } while (dried > 0);
}

// Narrow channels dried by the channel rules: serial sweeps in cell order (a cell dried earlier
// in a sweep is dry for the cells after it) until a sweep dries nothing.
void dry_narrow_channels(FlowState& f, const HydroSettings& s, const GridGeometry& g) {
  bool dried = true;
  while (dried) {
    dried = false;
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) == 1 && channel_dries(f, s, g, i)) {
        f.iwet(i) = 0;
        dried = true;
      }
    }
  }
}

// Newly wet cells start from their neighbours' velocity (reduced by 1.25) and eddy viscosity:
// sums over every face, divided by the number of wet neighbours. Five passes, each reading what
// the previous pass left, so that a newly wet neighbour's update counts from the next pass on.
void start_newly_wet(FlowState& f, const GridGeometry& g) {
  std::vector<int> fresh;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) == 1 && f.iwet1(i) == 0) fresh.push_back(i);
  }
  if (fresh.empty()) return;
  const int m = static_cast<int>(fresh.size());
  std::vector<double> nu(fresh.size()), nv(fresh.size()), nvis(fresh.size());
  for (int pass = 1; pass <= 5; ++pass) {
    team_region(loop_threads(m), [&] {
#pragma omp for schedule(static)
      for (int j = 0; j < m; ++j) {
        const int i = fresh[static_cast<size_t>(j)];
        double su = 0.0;
        double sv = 0.0;
        double svis = 0.0;
        int nwet = 0;
        for (int k = 1; k <= g.ncface(i); ++k) {
          const int nb = g.cell2cell(k, i);
          su += f.u(nb);
          sv += f.v(nb);
          svis += f.vis(nb);
          nwet += f.iwet(nb);
        }
        const double div = nwet + 1e-15;
        nu[static_cast<size_t>(j)] = su / div / 1.25;
        nv[static_cast<size_t>(j)] = sv / div / 1.25;
        nvis[static_cast<size_t>(j)] = svis / div;
      }
    });
    for (int j = 0; j < m; ++j) {
      const int i = fresh[static_cast<size_t>(j)];
      f.u(i) = nu[static_cast<size_t>(j)];
      f.v(i) = nv[static_cast<size_t>(j)];
      f.vis(i) = nvis[static_cast<size_t>(j)];
    }
  }
}

}  // namespace

FlowLinks flow_links_from_strings(const GridGeometry& g, std::vector<CellFace> string_faces) {
  FlowLinks links;
  std::vector<char> on_string(static_cast<size_t>(g.ncellsD) + 1, 0);
  for (const CellFace& cf : string_faces) {
    KAV_CHECK(cf.cell >= 1 && cf.cell <= g.ncells && cf.face >= 1 && cf.face <= g.ncface(cf.cell));
    on_string[static_cast<size_t>(g.cell2cell(cf.face, cf.cell))] = 1;
  }
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > g.ncells && !on_string[static_cast<size_t>(nb)])
        links.closed_faces.push_back({i, k});
    }
  }
  links.string_faces = std::move(string_faces);
  return links;
}

namespace {

// Depth and flag from the water level in every cell, then the closed boundaries and the
// structure cells held dry.
void wetdry_flags(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                  const FlowLinks& links) {
  team_region(loop_threads(g.ncellsD), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncellsD; ++i) {
      const double h = f.p(i) * s.gravinv - g.zb(i);
      if (h < s.drying_depth) {
        f.iwet(i) = 0;
        f.h(i) = std::max(h, s.hmin);
      } else {
        f.iwet(i) = 1;
        f.h(i) = h;
      }
    }
  });
  for (const CellFace& cf : links.closed_faces) f.iwet(g.cell2cell(cf.face, cf.cell)) = 0;
  for (const int c : links.dry_cells) f.iwet(c) = 0;
}

// How far (m) a dry cell's level may stand above its own water and still be its own (round-off).
constexpr double kOwnLevel = 1e-6;

// A dry cell's level follows its neighbours' through the pressure correction, and the cells with
// no wet neighbour follow one another: over a step's outer iterations a closed dry plain takes the
// level of the water beside it, however far it reaches. Taken as depth, that level wetted a whole
// flat plain at once behind a dam break, with water no face had brought; the next step's storage
// then asked for it all back within the step, the more the shorter the step, and the step failed
// at any length. A cell beside water of the previous time level wets by its level, as ever, and
// so does one whose level is its own water. One farther off whose level stands above the water it
// holds wets only when water could have reached it in the step: within the distance, along
// wetting cells from one beside that water, that the fastest front runs in the step. A front on a
// dry bed runs at most at its water's current plus twice its long-wave speed (Ritter's solution,
// Stoker, Water Waves, 1957, ch. 10), taken here as the largest over the wet cells. Cells farther
// off stay dry, keeping their water and their level, and wet in a later step as the front nears.
void hold_unreached_cells(FlowState& f, const HydroSettings& s, const GridGeometry& g, double dt) {
  const int ncells = g.ncells;
  // Distance along wetting cells from a wetting cell beside the water; -1 not reached (yet).
  std::vector<double> dist(static_cast<size_t>(ncells) + 1, -1.0);
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> front;
  std::vector<int> far;
  for (int i = 1; i <= ncells; ++i) {
    if (f.iwet(i) != 1 || f.iwet1(i) != 0) continue;
    bool beside_water = false;
    for (int k = 1; k <= g.ncface(i); ++k) beside_water |= f.iwet1(g.cell2cell(k, i)) == 1;
    if (beside_water) {
      dist[static_cast<size_t>(i)] = 0.0;
      front.push({0.0, i});
    } else if (f.p(i) * s.gravinv - g.zb(i) > std::max(f.hdry(i), 0.0) + kOwnLevel) {
      far.push_back(i);
    }  // else the level is the cell's own water (rain on it, a cell with no one to follow)
  }
  if (far.empty()) return;

  double speed = 0.0;
  for (int i = 1; i <= ncells; ++i) {
    if (f.iwet1(i) != 1) continue;
    speed = std::max(speed, std::hypot(f.u1(i), f.v1(i)) +
                                2.0 * std::sqrt(s.grav * std::max(f.h1(i), 0.0)));
  }
  const double reach = speed * dt;

  while (!front.empty()) {
    const auto [d, i] = front.top();
    front.pop();
    if (d > dist[static_cast<size_t>(i)] || d > reach) continue;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > ncells || f.iwet(nb) != 1 || f.iwet1(nb) != 0) continue;
      const double dn = d + std::hypot(g.x(nb) - g.x(i), g.y(nb) - g.y(i));
      double& known = dist[static_cast<size_t>(nb)];
      if (known < 0.0 || dn < known) {
        known = dn;
        front.push({dn, nb});
      }
    }
  }
  for (const int i : far) {
    const double d = dist[static_cast<size_t>(i)];
    if (d < 0.0 || d > reach) f.iwet(i) = 0;
  }
}

// Narrow channels, ponding, the depth kept by cells that just ran dry, wall flags, the starting
// values of newly wet cells and the wall distance.
void wetdry_cells(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                  const FlowLinks& links, bool after_step) {
  if (s.narrow_channels) {
    dry_isolated_cells(f, g);
  } else if (g.nfaces == 0) {
    dry_narrow_channels(f, s, g);
  }
  if (!s.water_ponding) flow_pond(f.iwet, g, links);

  // A cell that has just run dry keeps the water it has. Its level is still its own here; from
  // now on it follows the wet neighbours and no longer tells what the cell holds.
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet1(i) == 1 && f.iwet(i) == 0) {
        const double depth = f.p(i) * s.gravinv - g.zb(i);
        f.hdry(i) = after_step ? depth : std::max(depth, 0.0);
      }
    }
  });

  if (g.nfaces == 0) {
    team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= g.ncells; ++i) {
        int ndry = 0;
        for (int k = 1; k <= g.ncface(i); ++k) ndry += f.iwet(g.cell2cell(k, i)) == 0 ? 1 : 0;
        f.iwall(i) = f.iwet(i) == 1 && ndry >= 2 ? 1 : 0;
      }
    });
  }
  start_newly_wet(f, g);
  if (s.turb_model == turb_mixing_length) flow_wall_distance(f.iwet, g, f.dwall);
}

}  // namespace

void flow_wetdry(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                 const FlowLinks& links, bool after_step, double dt) {
  wetdry_flags(f, s, g, links);
  if (dt > 0.0) hold_unreached_cells(f, s, g, dt);
  wetdry_cells(f, s, g, links, after_step);

  // A face with a dry side carries neither flux nor viscosity.
  for (int i = 1; i <= g.ncells; ++i) {
    for (int j = 1; j <= g.nface_sel(i); ++j) {
      const int k = g.kface_sel(j, i);
      const int nb = g.cell2cell(k, i);
      if (f.iwet(i) * f.iwet(nb) != 0) continue;
      const int kb = g.kface_nb(k, i);
      f.flux(k, i) = f.visk(k, i) = 0.0;
      f.flux(kb, nb) = f.visk(kb, nb) = 0.0;
    }
  }
}

void flow_wetdry0(FlowState& f, const HydroSettings& s, const GridGeometry& g,
                  const FlowLinks& links, const Array2<double>& c2f) {
  wetdry_flags(f, s, g, links);
  // The dummy cell behind a boundary string's face follows its cell.
  for (const CellFace& cf : links.string_faces)
    f.iwet(g.cell2cell(cf.face, cf.cell)) = f.iwet(cf.cell);
  wetdry_cells(f, s, g, links, false);

  // Only the faces whose wet state changed: one that dried carries nothing; one that became wet
  // takes the flux of the interpolated normal velocity and the interpolated eddy viscosity.
  for (int i = 1; i <= g.ncells; ++i) {
    for (int j = 1; j <= g.nface_sel(i); ++j) {
      const int k = g.kface_sel(j, i);
      const int nb = g.cell2cell(k, i);
      const int kb = g.kface_nb(k, i);
      const bool wet = f.iwet(i) * f.iwet(nb) != 0;
      const bool was_wet = f.iwet1(i) * f.iwet1(nb) != 0;
      if (wet == was_wet) continue;
      if (!wet) {
        f.flux(k, i) = f.visk(k, i) = 0.0;
        f.flux(kb, nb) = f.visk(kb, nb) = 0.0;
        continue;
      }
      const double w = c2f(k, i);
      const double fnx = g.fnx(k, i), fny = g.fny(k, i);
      const double vn =
          (1.0 - w) * (f.u(i) * fnx + f.v(i) * fny) + w * (f.u(nb) * fnx + f.v(nb) * fny);
      const double F = g.ds(k, i) * f.hk(k, i) * vn;
      const double vis = (1.0 - w) * f.vis(i) + w * f.vis(nb);
      f.flux(k, i) = F;
      f.flux(kb, nb) = -F;
      f.visk(k, i) = f.visk(kb, nb) = vis;
    }
  }
}

std::vector<int> flow_channel_dried(const FlowState& f, const HydroSettings& s,
                                    const GridGeometry& g, const FlowLinks& links) {
  if (s.narrow_channels || g.nfaces != 0) return {};
  FlowState channels = f;
  wetdry_flags(channels, s, g, links);
  FlowState isolated = channels;
  dry_narrow_channels(channels, s, g);
  dry_isolated_cells(isolated, g);
  std::vector<int> dried;
  for (int i = 1; i <= g.ncells; ++i)
    if (isolated.iwet(i) == 1 && channels.iwet(i) == 0) dried.push_back(i);
  return dried;
}

void flow_wall_distance(const Array1<int>& iwet, const GridGeometry& g, Array1<double>& dwall) {
  std::vector<int> dry;
  for (int j = 1; j <= g.ncellsD; ++j) {
    if (iwet(j) == 0) dry.push_back(j);
  }
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      double dmin = 1.0e6;
      for (const int j : dry) {
        if (j == i) continue;
        const double d = std::hypot(g.x(i) - g.x(j), g.y(i) - g.y(j)) - 0.5 * std::sqrt(g.areap(j));
        dmin = std::min(dmin, d);
      }
      dwall(i) = dmin;
    }
  });
}

void flow_pond(Array1<int>& iwet, const GridGeometry& g, const FlowLinks& links) {
  Array1<int> reach(g.ncellsD, 0);
  for (const CellFace& cf : links.string_faces) {
    reach(cf.cell) = iwet(cf.cell);
    const int d = g.cell2cell(cf.face, cf.cell);
    reach(d) = iwet(d);
  }
  for (const int c : links.reach_cells) {
    reach(c) = iwet(c);
    for (int k = 1; k <= g.ncface(c); ++k) reach(g.cell2cell(k, c)) = iwet(g.cell2cell(k, c));
  }

  // Reach spreads from reached active cells into wet neighbours; dummy cells receive it but are
  // not swept, so they never pass it on. Forward and backward sweeps carry it either way.
  int added = 0;
  auto spread = [&](int i) {
    if (reach(i) != 1) return;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      added += std::max(0, iwet(nb) - reach(nb));
      reach(nb) = iwet(nb);
    }
  };
  do {
    added = 0;
    for (int i = 1; i <= g.ncells; ++i) spread(i);
    for (int i = g.ncells; i >= 1; --i) spread(i);
  } while (added > 0);

  team_region(loop_threads(g.ncellsD), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncellsD; ++i) {
      if (reach(i) == 0 && iwet(i) == 1) iwet(i) = 0;
    }
  });
}

}  // namespace kav
