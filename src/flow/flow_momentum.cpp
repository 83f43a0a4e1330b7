// The momentum equations of the flow step: the storage terms that stay constant within a step,
// and the coefficients and sources assembled in every outer iteration.
#include <algorithm>
#include <cmath>
#include <vector>

#include "flow/flow_step.h"
#include "flow/flow_step_internal.h"
#include "numerics/loop_threads.h"

namespace kav {

TimeScheme flow_time_scheme(const RunClock& clk, const HydroSettings& s) {
  TimeScheme ts;
  ts.dt = clk.dt;
  ts.time_levels = clk.time_levels;
  if (clk.time_levels == 2) {
    ts.a = s.flow_coef_a;
    ts.b = s.flow_coef_b;
    ts.c = s.flow_coef_c;
  }
  return ts;
}

// The three-level derivative, (a h - b h1 + c h2) / dt with b = a + c, moves a cell's water by
// its fluxes and by its trend, c (h1 - h2) / a over the step: summed over the steps, a cell that
// stays wet holds what its fluxes gave it less c (h1 - h2) times its area, the share of its trend
// still to come. A cell that leaves the solve took that share with it. On a falling shoreline the
// cells that dry drain, while the wet cells they drained into keep rising by their trend: over a
// period of Thacker's bowl at 50 m cells the water grew by 0.23 %, each step by c / a of the
// trends the cells that dried left behind and of the step before's gain (examples/inlet: 0.63 %
// over a tide). And a draining cell whose trend alone, b h1 - c h2, lies below its bed ended the
// step there with no outflow left to cut, then ran dry holding it (down to 0.026 m below the bed
// in the bowl's period). So such a cell hands the share of its trend still to come to its face
// neighbours that take part in the solve at both levels, by their areas, through their older
// levels p2 (the water each counts in its own trend; their momentum keeps its depths), and is left
// with none: a cell that dries holds what it had, at rest, and a wet one drains by its fluxes
// alone. A neighbour whose own trend then lies below its bed hands it on in turn. The water the
// cells hold and their trends still to come stay, together, what they were.
void flow_pass_on_trends(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav) {
  f.handed.clear();
  f.trend_takers.clear();
  if (ts.time_levels != 2) return;
  if (f.h2_taken.size() != g.ncellsD) f.h2_taken = Array1<double>(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) f.h2_taken(i) = 0.0;
  const double gravinv = 1.0 / grav;
  const double b = ts.b, c = ts.c;
  auto water1 = [&](int i) { return f.p1(i) * gravinv - g.zb(i); };
  auto water2 = [&](int i) { return f.p2(i) * gravinv - g.zb(i); };
  auto solved = [&](int i) { return i <= g.ncells && f.iwet(i) == 1 && f.iwet1(i) == 1; };
  auto below = [&](int i) { return solved(i) && b * water1(i) - c * water2(i) < 0.0; };
  // The cells that take the trend of cell i: its face neighbours taking part at both levels, or
  // where none does (a pair of triangles running dry together) the nearest such cells through
  // the faces of those that do not, ring by ring.
  constexpr int kRings = 8;
  std::vector<char> seen(static_cast<size_t>(g.ncells) + 1, 0);
  std::vector<int> takers, reached, front, further;
  auto find_takers = [&](int i) {
    takers.clear();
    reached.assign(1, i);
    seen[static_cast<size_t>(i)] = 1;
    front.assign(1, i);
    for (int ring = 0; ring < kRings && takers.empty() && !front.empty(); ++ring) {
      further.clear();
      for (const int m : front) {
        for (int k = 1; k <= g.ncface(m); ++k) {
          const int nb = g.cell2cell(k, m);
          if (nb > g.ncells || seen[static_cast<size_t>(nb)]) continue;
          seen[static_cast<size_t>(nb)] = 1;
          reached.push_back(nb);
          (solved(nb) ? takers : further).push_back(nb);
        }
      }
      std::swap(front, further);
    }
    for (const int m : reached) seen[static_cast<size_t>(m)] = 0;
  };
  std::vector<int> work;
  for (int i = 1; i <= g.ncells; ++i)
    if ((f.iwet1(i) == 1 && f.iwet(i) == 0) || below(i)) work.push_back(i);
  // Each pass hands on only trends that take a cell below its bed, which the cells with water
  // to spare take up; the bound is a guard.
  for (int pass = 0; pass < 1000 && !work.empty(); ++pass) {
    std::vector<int> next;
    for (const int i : work) {
      if (f.iwet(i) == 1 && !below(i)) continue;
      find_takers(i);
      double area = 0.0;
      for (const int m : takers) area += g.areap(m);
      if (!(area > 0.0)) continue;
      // The share of the trend still to come (m3), the rise it gives the takers' older level.
      const double trend = c * g.areap(i) * (water1(i) - water2(i));
      const double rise = -grav * trend / (c * area);
      const int first = static_cast<int>(f.trend_takers.size());
      f.trend_takers.insert(f.trend_takers.end(), takers.begin(), takers.end());
      f.handed.push_back({i, f.h2(i), first, static_cast<int>(f.trend_takers.size()), area});
      f.p2(i) = f.p1(i);
      f.h2(i) = f.h1(i);
      for (const int m : takers) {
        f.p2(m) += rise;
        f.h2_taken(m) += rise * gravinv;
        if (below(m)) next.push_back(m);
      }
    }
    work = std::move(next);
  }
}

void pass_on_older(const FlowState& f, const GridGeometry& g, const WaterDepth& w,
                   const std::function<double(int)>& old_conc,
                   const std::function<double(int)>& older_conc, Array1<double>& taken) {
  if (taken.size() != g.ncellsD) taken = Array1<double>(g.ncellsD, 0.0);
  taken.fill(0.0);
  if (f.handed.empty()) return;
  // Only the cells that handed a trend on or took one take part.
  std::vector<int> cells;
  for (const FlowState::HandedTrend& t : f.handed) {
    cells.push_back(t.cell);
    for (int j = t.first; j < t.last; ++j) cells.push_back(f.trend_takers[static_cast<size_t>(j)]);
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  Array1<double> s1(g.ncells, 0.0), s2(g.ncells, 0.0);
  for (const int i : cells) {
    s1(i) = water_old(f, g, w, i) * old_conc(i);
    s2(i) = f.h2(i) * older_conc(i);
  }
  // A cell that handed its trend on took its old depth as its older one: what it held two steps
  // back is what it held before its first hand-on.
  for (auto t = f.handed.rbegin(); t != f.handed.rend(); ++t)
    s2(t->cell) = t->h2 * older_conc(t->cell);
  for (const int i : cells) taken(i) = -(f.h2(i) * older_conc(i));
  for (const FlowState::HandedTrend& t : f.handed) {
    const int i = t.cell;
    const double trend = g.areap(i) * (s1(i) - s2(i));
    s2(i) = s1(i);
    for (int j = t.first; j < t.last; ++j)
      s2(f.trend_takers[static_cast<size_t>(j)]) -= trend / t.area;
  }
  for (const int i : cells) taken(i) += s2(i);
}

void flow_srcsnk_static(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav,
                        double hmin) {
  const double rdt = 1.0 / ts.dt;
  const double rgdt = 1.0 / (grav * ts.dt);
  const bool three = ts.time_levels == 2;
  const double b = ts.b;
  const double c = ts.c;
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= g.ncells; ++i) {
      const double A = g.areap(i);
      const double h2 = three ? f.h2(i) : 0.0;
      const double hu2 = three ? f.h2(i) * f.u2(i) : 0.0;
      const double hv2 = three ? f.h2(i) * f.v2(i) : 0.0;
      double p1 = f.p1(i);
      double p2 = three ? f.p2(i) : 0.0;
      // A cell that wets in this step starts from the water it held while dry, not from the level
      // it followed: what that level adds must flow in through its faces.
      if (f.iwet(i) == 1 && f.iwet1(i) == 0) p1 = p2 = grav * (g.zb(i) + f.hdry(i));
      f.stat_src5(i) = -A * rgdt;
      f.stat_src4(i) = A * (b * p1 - c * p2) * rgdt;
      // Three levels extrapolate the new depth from the old ones; a fast-drying cell can make
      // that negative, and the momentum diagonal with it. The depth used stays at least hmin.
      const double hext = std::max(b * f.h1(i) - c * h2, (b - c) * hmin);
      f.stat_src3(i) = -A * hext * rdt;
      f.stat_src1(i) = A * (b * f.h1(i) * f.u1(i) - c * hu2) * rdt;
      f.stat_src2(i) = A * (b * f.h1(i) * f.v1(i) - c * hv2) * rdt;
    }
  });
}

// A cell that wets held only the water it kept while dry, and that at rest. Taken as still water
// as deep as the level it followed (often ten times what it kept), each cell the shoreline wets
// started behind the flow and held it back: in Thacker's bowl the current three cells inside the
// shoreline stayed 0.12 of its amplitude off at every resolution. Held as it was, the cell's
// current is that of the water that the advection of momentum brings in through its wet faces, as
// where a cell floods in the momentum-conserving scheme of Stelling & Duinmeijer (Int. J. Numer.
// Meth. Fluids 43, 2003, 1329-1354). Without advection nothing brings that current in, and a cell
// holding almost nothing took the whole push of the slope: it is left to the level it followed
// then.
void flow_wetting_momentum(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double hmin) {
  const double rdt = 1.0 / ts.dt;
  const double share = ts.b - ts.c;  // of the new level's storage, the old levels all held
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 1 || f.iwet1(i) != 0) continue;
      f.stat_src3(i) = -g.areap(i) * share * std::max(f.hdry(i), hmin) * rdt;
      f.stat_src1(i) = f.stat_src2(i) = 0.0;
    }
  });
}

// Without the advection of momentum nothing brings a current into a cell that wets, and a
// triangle the shoreline wets along the flanks of Thacker's bowl started from rest while the
// water around it ran at the full current of the rocking. The pressure removes only the part of
// a current that diverges, and the lag, running along the shore, stayed for good: a period later
// such a triangle ran at 1.76 times the amplitude (1.79 with every drying threshold at 0.01 m).
// So the triangle takes the current of the water that fills it, its wet neighbours' (as where a
// cell floods in the momentum-conserving scheme of Stelling & Duinmeijer, Int. J. Numer. Meth.
// Fluids 43, 2003, 1329-1354). And its storage counts at least the water it holds in the
// iteration: counting only the level it followed while dry (0.0165 m where the step ended with
// 0.27 m), the push of the slope over the step was multiplied by the ratio of the two, and a
// triangle wetting at 0.01 m started at 2.7 times the amplitude. A neighbour holding less than
// kCarrying gives nothing: a puddle left on the slope has no slope across it and keeps the
// current it was left with, and that current handed to a film wetting below it stopped the
// triangle mesh at 0.01 m as "Model is divergent". The quadrilaterals of a mesh do the same: on
// the mesh with every second square of the bowl cut into triangles the fastest cell was a square
// that wet from rest (1.79 times the amplitude at 50 m cells). So do the cells of a Cartesian or
// telescoping grid, with the limit of their gradient at the front below: on the bowl's flanks at
// 25 and 12.5 m cells a thin cell of the rim wet from rest while the flow ran at 1.45 m/s, kept
// 0.9 to 1.1 m/s of that lag, and at the flow's turn ran at 1.39 and 1.58 times the amplitude.
// Given the filling current alone, the fastest cells were those of a staircase shore, running
// along it (1.49 at 25 m, 1.78 at 12.5 m). A neighbour that ended its step at the least depth
// (hmin, as deep as kCarrying at the default thresholds) had its current set to zero there and
// gives nothing either: counted, it halved the current a triangle wetting at the front of the
// bowl took (0.32 m/s where the water behind it ran at 0.64 m/s and the rocking at 1.45), and on
// the triangle mesh at 12.5 m cells such a triangle kept 1 m/s of that lag for the rest of the
// period, running at 1.62 times the amplitude at the flow's turn. Where the front passes two
// cells in one step, the outer one has no neighbour that was wet: it takes the current that the
// inner one takes from the water behind it, where it started from rest before.
namespace {

// The current of the water that fills cell i, which wets in this step, from the cells that were
// wet: the mean of its wet face neighbours' currents at the old level, those holding kCarrying or
// less left out. False where none is left.
bool carried_current(const FlowState& f, const GridGeometry& g, int i, double& u, double& v) {
  constexpr double kCarrying = 0.05;  // m
  if (f.iwet(i) != 1 || f.iwet1(i) != 0) return false;
  double su = 0.0, sv = 0.0;
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int nb = g.cell2cell(k, i);
    if (nb > g.ncells || f.iwet1(nb) != 1 || f.h1(nb) <= kCarrying) continue;
    su += f.u1(nb);
    sv += f.v1(nb);
    ++n;
  }
  if (n == 0) return false;
  u = su / n;
  v = sv / n;
  return true;
}

// The same, or where no such neighbour is left the mean of the currents that its face neighbours
// wetting in this step take from the cells that were wet.
bool filling_current(const FlowState& f, const GridGeometry& g, int i, double& u, double& v) {
  if (carried_current(f, g, i, u, v)) return true;
  if (f.iwet(i) != 1 || f.iwet1(i) != 0) return false;
  double su = 0.0, sv = 0.0;
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int nb = g.cell2cell(k, i);
    double un = 0.0, vn = 0.0;
    if (nb > g.ncells || !carried_current(f, g, nb, un, vn)) continue;
    su += un;
    sv += vn;
    ++n;
  }
  if (n == 0) return false;
  u = su / n;
  v = sv / n;
  return true;
}

}  // namespace

void flow_wetting_current(FlowState& f, const GridGeometry& g) {
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      double u = 0.0, v = 0.0;
      if (!filling_current(f, g, i, u, v)) continue;
      // The storage's diagonal is -stat_src3: the water it counts, times area over the step.
      f.stat_src1(i) = -f.stat_src3(i) * u;
      f.stat_src2(i) = -f.stat_src3(i) * v;
    }
  });
}

void flow_wetting_storage(FlowState& f, const GridGeometry& g, const TimeScheme& ts) {
  const double rdt = 1.0 / ts.dt;
  const double share = ts.b - ts.c;
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      double u = 0.0, v = 0.0;
      if (!filling_current(f, g, i, u, v)) continue;
      const double extra = share * g.areap(i) * f.h(i) * rdt + f.stat_src3(i);
      if (!(extra > 0.0)) continue;
      f.sp(i) -= extra;
      f.su(i) += extra * u;
      f.sv(i) += extra * v;
    }
  });
}

// Without the advection of momentum, a triangle at the shoreline stands apart from the plane of
// the water around it by about the drying depth: the one the front is about to pass holds back
// the water its dry neighbour takes only once its level has passed that cell's bed by the drying
// depth, a triangle that has just wet still lacks the water the plane would give it, and a
// draining one lags the falling level. Its pressure gradient, fitted through its own level, turns
// that into a slope of the drying depth over the cell size, which grows as the cells shrink: in
// Thacker's bowl at 25 m cells a triangle that wet behind a piled one felt a slope of 0.25 to
// 0.33 % against the flow for three steps, where the plane's was under 0.05 %, and ran 0.8 m/s
// behind the flow for good (the neighbour that wet after it took that current and, at the turn
// of the flow, as the last of its water to drain, a slope across it: 1.55 times the amplitude).
// So a wet triangle with a dry face neighbour takes in its momentum, of each component of its
// gradient, the smaller of its own and that of the plane through the wet cells around it (its
// face neighbours and those sharing a node), its own level left out; none where the two differ in
// sign. It takes no more push than its own level gives (the plane alone, without it, ran the
// bowl's front cells at 3.5 to 8.6 times the amplitude), and a lake at rest stays at rest. The
// fastest water of the bowl at 25 m now runs at 1.17 times the amplitude at the default
// thresholds and 1.30 at 0.01 m; the rocking is damped by 0.001 to 0.002 a period more. A
// quadrilateral of a mesh takes the same where its current at the old level runs towards a dry
// face neighbour, with the current of the water that fills it when it wets (above): the bowl's
// fastest cell on the mesh of squares ran at 1.42 times the amplitude at 50 and 25 m cells, 1.23
// now, and at 1.79 and 1.60 on the mesh with every second square cut, 1.18 and 1.26 now. Limited
// where the water drains from it too, a square 0.017 m deep on the receding shore at 25 m drained
// into its wet neighbour faster than it held, the outer iterations moved its level by 0.17 m
// each, and the run stopped as "Model is divergent" (as it did without the current that fills
// a square, one that wet 1.2 m/s behind the flow keeping that lag). The cells of a Cartesian or
// telescoping grid take it as a triangle does, wherever a face neighbour is dry, the plane fitted
// through their face neighbours and theirs: with the filling current, the bowl's fastest cell at
// 25 and 12.5 m ran at 1.49 and 1.78 times the amplitude without the limit, 1.25 and 1.50 with it
// where the current runs towards the dry cell (a band of cells of the staircase shore at 12.5 m
// running 1.0 to 1.4 m/s along it), 1.13 and 1.20 with it wherever one is dry (1.17 at 12.5 m
// with every drying threshold at 0.01 m, against 1.46 and 1.69 before either). A quadrilateral
// beside a triangle takes its face levels as a triangle does (flow_grad_interp) and the limit
// wherever a face neighbour is dry, as a triangle: on the bowl's mesh with every second square
// cut, at 12.5 m cells, a square on the flank with the dry cell across the shore and its current
// running along it felt a slope along the shore two to three times the plane's and ran 1 m/s
// ahead of the flow, at the flow's turn 1.53 times the amplitude (1.47 now). In a three-level
// step a quadrilateral of a mesh takes it only where the face its current at the old level runs
// most towards is dry: on the mesh of squares at 50 m cells with every drying threshold at
// 0.01 m, a square holding 0.021 m on the receding shore, its current running at 1.86 m/s into
// its deep neighbour and 0.08 m/s towards a dry one, lost its own push as the plane around it
// sloped the other way, so nothing in its momentum answered its level; its face to the deep
// neighbour, as deep as the level between the two (0.29 m), carried out eleven times what it
// held in a step, its level swung 0.14 m below its bed from one outer iteration to the next and
// the run stopped at its 13th step as "Model is divergent". It now completes the period, its
// fastest current 1.75 times the amplitude (1.89 at the default thresholds, 1.92 before).
namespace {

// A triangle, a quadrilateral of a mesh beside one, or a cell of a Cartesian or telescoping grid,
// with a dry face neighbour; another quadrilateral of a mesh whose current at the old level runs
// towards one (in a three-level step, only where the face it runs most towards is dry).
bool at_front(const FlowState& f, const GridGeometry& g, int i, bool three) {
  const bool any = g.ncface(i) == 3 || g.nfaces == 0 || flow_internal::beside_triangle(g, i);
  if (!any && three) {
    int ahead = 0;
    double most = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const double un = f.u1(i) * g.fnx(k, i) + f.v1(i) * g.fny(k, i);
      if (un > most) {
        most = un;
        ahead = k;
      }
    }
    if (ahead == 0) return false;
    const int n = g.cell2cell(ahead, i);
    return n <= g.ncells && f.iwet(n) != 1;
  }
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int n = g.cell2cell(k, i);
    if (n > g.ncells || f.iwet(n) == 1) continue;
    if (any || f.u1(i) * g.fnx(k, i) + f.v1(i) * g.fny(k, i) > 0.0) return true;
  }
  return false;
}

// The cells around cell i beyond its face neighbours: on a mesh those sharing a node with it, on
// a Cartesian or telescoping grid its face neighbours' face neighbours other than itself (those
// reached twice counted once: the diagonal neighbours of a Cartesian cell).
int stencil_size(const GridGeometry& g, int i) {
  if (g.nfaces > 0) return g.nstencil(i);
  int n = 0;
  for (int k = 1; k <= g.ncface(i); ++k) n += g.ncface(g.cell2cell(k, i));
  return n;
}

// The m-th of them (1-based), or 0 where that slot repeats an earlier cell, is cell i or lies
// beyond the boundary.
int stencil_cell(const GridGeometry& g, int i, int m) {
  if (g.nfaces > 0) return g.istencil(m, i);
  auto nth = [&](int m) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (m <= g.ncface(nb)) return nb > g.ncells ? 0 : g.cell2cell(m, nb);
      m -= g.ncface(nb);
    }
    return 0;
  };
  const int c = nth(m);
  if (c == i || c > g.ncells) return 0;
  for (int q = 1; q < m; ++q)
    if (nth(q) == c) return 0;
  for (int k = 1; k <= g.ncface(i); ++k)
    if (g.cell2cell(k, i) == c) return 0;
  return c;
}

// The gradient of p over the wet cells around cell i, by a plane fitted by least squares
// (weights 1/d) with its own level left out; false where they lie on one line (or are fewer than
// three).
bool surrounding_gradient(const FlowState& f, const GridGeometry& g, int i, double& gx,
                          double& gy) {
  double sw = 0.0, sx = 0.0, sy = 0.0, sp = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0, sxp = 0.0,
         syp = 0.0;
  for (int m = 1; m <= g.ncface(i) + stencil_size(g, i); ++m) {
    const int c = m <= g.ncface(i) ? g.cell2cell(m, i) : stencil_cell(g, i, m - g.ncface(i));
    if (c < 1 || c > g.ncells || f.iwet(c) != 1) continue;
    const double dx = g.x(c) - g.x(i), dy = g.y(c) - g.y(i);
    const double d = std::hypot(dx, dy);
    if (d == 0.0) continue;
    const double w = 1.0 / d;
    const double dp = f.p(c) - f.p(i);
    sw += w;
    sx += w * dx;
    sy += w * dy;
    sp += w * dp;
    sxx += w * dx * dx;
    syy += w * dy * dy;
    sxy += w * dx * dy;
    sxp += w * dx * dp;
    syp += w * dy * dp;
  }
  if (sw == 0.0) return false;
  // About the weighted centre of the cells, which takes the plane's own level.
  sxx -= sx * sx / sw;
  syy -= sy * sy / sw;
  sxy -= sx * sy / sw;
  sxp -= sx * sp / sw;
  syp -= sy * sp / sw;
  const double det = sxx * syy - sxy * sxy;
  if (!(det > 1e-6 * sxx * syy)) return false;
  gx = (syy * sxp - sxy * syp) / det;
  gy = (sxx * syp - sxy * sxp) / det;
  return true;
}

// Of two gradients' components, the one nearer zero; zero where they differ in sign.
double nearer_zero(double a, double b) {
  if (a * b <= 0.0) return 0.0;
  return std::fabs(a) < std::fabs(b) ? a : b;
}

}  // namespace

void flow_front_gradient(FlowState& f, const GridGeometry& g, const TimeScheme& ts) {
  const bool three = ts.time_levels == 2;
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 1 || !at_front(f, g, i, three)) continue;
      double gx = 0.0, gy = 0.0;
      if (!surrounding_gradient(f, g, i, gx, gy)) continue;
      const double hA = f.h(i) * g.areap(i);
      f.su(i) += (f.dpx(i) - nearer_zero(f.dpx(i), gx)) * hA;
      f.sv(i) += (f.dpy(i) - nearer_zero(f.dpy(i), gy)) * hA;
    }
  });
}

// A wet cell whose level the iteration has taken below its bed plus hmin holds no water of its
// own, while its faces, as deep as the level between it and its neighbours stands over their
// beds, still carry many times what it held. The momentum equation in the form the step solves
// counts on its diagonal the water the cell held and the water that flows in; the water that
// leaves it carries its momentum only through the balance of the two, which the iteration has
// not reached. Where the water leaving is more than the cell held and received, the diagonal
// takes the form that conserves momentum (as in the scheme of Stelling & Duinmeijer above), the
// new water (hmin deep) and the water leaving it, so the cell gives out no more momentum than it
// held and received. Without it a film of 0.01 m on the slope of a bowl took its momentum from
// the few millimetres it held, its neighbours' face fluxes followed the sign of its inflow from
// one iteration to the next, and the step stopped as "Model is divergent". Elsewhere, at
// convergence, the two diagonals agree.
void flow_draining_momentum(FlowState& f, const GridGeometry& g, const TimeScheme& ts,
                            double hmin) {
  const double rdt = 1.0 / ts.dt;
  const double share = ts.b - ts.c;  // the new level's storage coefficient
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 1 || f.h(i) > hmin) continue;
      double out = 0.0, in = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const double F = f.flux(k, i);
        if (F > 0.0) {
          out += F;
        } else {
          in -= F;
        }
      }
      const double conserving = share * g.areap(i) * f.h(i) * rdt + out;
      const double solved = -f.stat_src3(i) + in;
      if (conserving > solved) f.sp(i) -= conserving - solved;
    }
  });
}

void coeffsourcesink_uv(FlowState& f, const GridGeometry& g, ConvFn weight, const FricState& fr,
                        const FlowForcing& fo, Array1<double>& fric_aux_b) {
  const bool friction = !fr.cfrict.empty() && !fr.uelwc.empty();
  const bool slope = !fr.fric_aux_a.empty();
  const bool forced = fo.momentum;
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= g.ncells; ++i) {
      const double A = g.areap(i);
      const double hA = f.h(i) * A;
      f.su(i) = (f.fc(i) * f.v(i) - f.dpx(i)) * hA + f.stat_src1(i);
      f.sv(i) = (-f.fc(i) * f.u(i) - f.dpy(i)) * hA + f.stat_src2(i);
      double fb = 0.0;
      if (friction) fb = (slope ? fr.fric_aux_a(i) : 1.0) * fr.cfrict(i) * fr.uelwc(i) * A;
      fric_aux_b(i) = fb;
      f.sp(i) = f.stat_src3(i) - fb;
      if (forced) {
        f.su(i) += fo.mom_x(i) * A;
        f.sv(i) += fo.mom_y(i) * A;
        f.sp(i) -= fo.mom_imp(i) * A;
      }
      if (fo.pressure) {
        f.su(i) -= fo.pres_x(i) * hA;
        f.sv(i) -= fo.pres_y(i) * hA;
      }
      if (fo.stokes_drag) {
        f.su(i) += f.us(i) * fb;
        f.sv(i) += f.vs(i) * fb;
      }
      for (int k = 1; k <= g.ncface(i); ++k) {
        const double D = f.visk(k, i) * f.hk(k, i) * g.dsxy(k, i);
        f.acoef(k, i) = weight(D, f.flux(k, i));
      }
    }
  });
}

}  // namespace kav
