// Water volume budgets of the flow step: the balance of the whole model, step by step and over
// the run, and the residual of every cell.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/fortran_format.h"
#include "flow/flow_step.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

// Storage change of cell i over the step, in depth, by the step's own time derivative. The
// older level holds the water the step's trend counts: a cell's level then, or where it was dry
// the water it kept.
inline double depth_change(const FlowState& f, const GridGeometry& g, const TimeScheme& ts,
                           const WaterDepth& w, int i) {
  double older = 0.0;
  if (ts.time_levels == 2) older = ts.c * (f.p2(i) * w.gravinv - g.zb(i));
  return ts.a * water_new(f, g, w, i) - ts.b * water_old(f, g, w, i) + older;
}

inline double net_outflow(const FlowState& f, const GridGeometry& g, int i) {
  double s = 0.0;
  for (int k = 1; k <= g.ncface(i); ++k) s += f.flux(k, i);
  return s;
}

std::string e10(double v) {
  return fort_1pe(v, 10, 3);
}

}  // namespace

void flow_water_balance(WaterBalance& wb, const FlowState& f, const GridGeometry& g,
                        const FlowLinks& links, const TimeScheme& ts, double ramp,
                        const PrecipEvap& pe, const FlowForcing& fo, const WaterDepth& w, Diag& d) {
  const double dt = ts.dt;
  double S = 0.0;
  double Qf = 0.0;
  double area = 0.0;
  double volume = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    S += g.areap(i) * depth_change(f, g, ts, w, i);
    volume += g.areap(i) * water_new(f, g, w, i);
    Qf += net_outflow(f, g, i) * dt;
    area += g.areap(i);
  }
  // A rubble mound's cell keeps its water in its pores: the rock's share of its level's change
  // is no water gained or lost.
  for (const auto& [c, por] : links.pore_cells) {
    const double dS = g.areap(c) * depth_change(f, g, ts, w, c);
    S -= (1.0 - por) * dS;
    volume -= (1.0 - por) * g.areap(c) * water_new(f, g, w, c);
  }
  S += pe.dry_gain;
  wb.cum_storage += S;
  wb.cum_face_efflux += Qf;

  double Qb = 0.0;
  double Qb_through = 0.0;  // all the water that crossed the open boundaries, in or out
  for (const CellFace& cf : links.string_faces) {
    Qb += f.flux(cf.face, cf.cell) * dt;
    Qb_through += std::fabs(f.flux(cf.face, cf.cell)) * dt;
  }
  wb.cum_bnd_efflux += Qb;

  double P = 0.0;
  double E = 0.0;
  if (pe.on) {
    P = area * pe.precipitation * dt * ramp / 3600.0;
    E = -area * pe.evaporation * dt * ramp / 3600.0 + pe.evap_held;
  }
  P += forcing_mass_total(fo, g.ncells) * dt;
  wb.cum_precip += P;
  wb.cum_evap += E;
  wb.max_storage = std::max(wb.max_storage, std::fabs(wb.cum_storage));

  const double Bb = S + Qb - P - E;
  const double Bf = S + Qf - P - E;
  const double Cb = wb.cum_storage + wb.cum_bnd_efflux - wb.cum_precip - wb.cum_evap;
  const double Cf = wb.cum_storage + wb.cum_face_efflux - wb.cum_precip - wb.cum_evap;
  const double volume_roundoff =
      std::fabs(volume) * std::numeric_limits<double>::epsilon() * std::max(g.ncells, 1);
  // The run's error is measured against the water the model holds, or against the largest
  // storage change so far where that is the larger (a basin filled from nearly dry): a run whose
  // storage hardly changes (a closed basin, a dry-bed break) would otherwise read a share of a
  // near-nothing, 100 % for water kept to 1e-5 of the volume. The line says which it is.
  const bool of_volume = std::fabs(volume) >= wb.max_storage;
  // The step's error is measured against the water the step moved: its storage change and all
  // that crossed the open boundaries. Inflow and outflow that nearly cancel leave a net efflux
  // as small as the storage change, and the error of a steady through-flow would be a share of
  // that near-nothing (100 %). A step that moved less than the round-off of the volume is
  // measured against the volume, as the cumulative line is.
  const double moved = std::fabs(S) + Qb_through + P - E;
  const bool step_of_volume = moved < volume_roundoff;
  const double pct = step_of_volume ? 100.0 * Bb / std::max(std::fabs(volume), 1e-10)
                                    : 100.0 * Bb / std::max(moved, 1e-10);
  const double cum_pct = 100.0 * Cb / std::max(of_volume ? std::fabs(volume) : wb.max_storage, 1e-10);

  auto row = [](const char* title, double a, double b2, double c, double p, double e) {
    return std::string(title) + " " + e10(a) + "  " + e10(b2) + "  " + e10(c) + "    " + e10(p) +
           "  " + e10(e);
  };
  // A message like the step's own lines: the blank line and the header's tail are trimmed.
  diag_print(
      d, {" ", "              Storage, Net Efflux, Evaporation, Precipitation, Balance    ",
          row(" Current   ", S, Qf, E, P, Bf),
          row(" Cumulative", wb.cum_storage, wb.cum_bnd_efflux, wb.cum_evap, wb.cum_precip, Cb),
          row(" Cumulative", wb.cum_storage, wb.cum_face_efflux, wb.cum_evap, wb.cum_precip, Cf),
          " Current Water Percent Mass Error:  " + e10(pct) +
              (step_of_volume ? "  (of the water volume)" : ""),
          " Cumulative Water Percent Mass Error:  " + e10(cum_pct) +
              (of_volume ? "  (of the water volume)" : "  (of the largest storage change)")});
}

void flow_precip_evap(FlowState& f, const GridGeometry& g, PrecipEvap& pe, double ramp, double dt,
                      double grav, double hmin) {
  pe.evap_held = 0.0;
  pe.dry_gain = 0.0;
  if (!pe.on) return;
  if (pe.volres_adjust.size() != g.ncells) pe.volres_adjust.resize(g.ncells);
  if (pe.held_cell.size() != g.ncells) pe.held_cell.resize(g.ncells);
  if (pe.dry_gain_cell.size() != g.ncells) pe.dry_gain_cell.resize(g.ncells);
  const double gain = ramp * (pe.precipitation - pe.evaporation) * dt / 3600.0;
  const double gravinv = 1.0 / grav;
  team_region(loop_threads(g.ncellsD), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncellsD; ++i) {
      if (i > g.ncells) {
        f.p(i) += grav * gain;
        continue;
      }
      const bool wet = f.iwet(i) == 1;
      const double holds = wet ? f.p(i) * gravinv - g.zb(i) : f.hdry(i);
      const double delta = gain >= 0.0 ? gain : std::max(gain, -std::max(holds, 0.0));
      const double held = (delta - gain) * g.areap(i);
      double dry_gain = 0.0;
      double adjust = -(delta - gain) * g.areap(i);
      f.p(i) += grav * delta;
      if (wet) {
        f.eta(i) = f.p(i) * gravinv;
        f.h(i) = std::max(hmin, f.eta(i) - g.zb(i));
      } else {
        f.hdry(i) += delta;
        if (f.iwet1(i) != 1) {
          dry_gain = delta * g.areap(i);
          adjust += delta * g.areap(i);
        }
      }
      pe.volres_adjust(i) = adjust;
      pe.held_cell(i) = held;
      pe.dry_gain_cell(i) = dry_gain;
    }
  });
  // Summed in cell order, so that the balance is the same to the bit whatever the team.
  double held = 0.0;
  double dry_gain = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    held += pe.held_cell(i);
    dry_gain += pe.dry_gain_cell(i);
  }
  pe.evap_held = held;
  pe.dry_gain = dry_gain;
}

void flow_crossdiff(FlowState& f, const GridGeometry& g, const DerCoef& coef) {
  const int n = g.ncells;
  Array1<double> a1(g.ncellsD, 0.0), a2(g.ncellsD, 0.0), a3(g.ncellsD, 0.0), a4(g.ncellsD, 0.0);
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const double w = f.vis(i) * f.h(i);
      a1(i) = w * f.dux(i);
      a2(i) = w * f.dvx(i);
      a3(i) = w * f.duy(i);
      a4(i) = w * f.dvy(i);
    }
  });
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      // The cell whose value a stencil entry reads: itself when active and wet, else the centre.
      auto at = [&](int c) { return c >= 1 && c <= n && f.iwet(c) == 1 ? c : i; };
      double x1 = 0.0, x3 = 0.0, y2 = 0.0, y4 = 0.0;
      for (int k = 1; k <= coef.nsx(i); ++k) {
        const int c = at(coef.isx(k, i));
        x1 += coef.wx(k, i) * a1(c);
        x3 += coef.wx(k, i) * a3(c);
      }
      for (int k = 1; k <= coef.nsy(i); ++k) {
        const int c = at(coef.isy(k, i));
        y2 += coef.wy(k, i) * a2(c);
        y4 += coef.wy(k, i) * a4(c);
      }
      f.su(i) += g.areap(i) * (x1 + y2);
      f.sv(i) += g.areap(i) * (x3 + y4);
    }
  });
}

int flow_keep_water(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav,
                    double hmin, const FlowForcing& fo) {
  const double gravinv = 1.0 / grav;
  auto depth = [&](int i) { return f.p(i) * gravinv - g.zb(i); };
  auto emptied = [&](int i) { return i <= g.ncells && f.iwet(i) == 1 && depth(i) < 0.0; };
  std::vector<int> work;
  for (int i = 1; i <= g.ncells; ++i)
    if (emptied(i)) work.push_back(i);
  if (work.empty()) return 0;

  // The level change of cell i for a volume flux q leaving it over the step.
  auto level_drop = [&](int i, double q) { return grav * ts.dt * q / (ts.a * g.areap(i)); };
  std::vector<char> cut(static_cast<size_t>(g.ncells) + 1, 0);
  std::vector<int> touched;  // the cells cut back and their neighbours, in order
  // Every pass only lowers outflows towards zero; a cell can only be emptied by a cut inflow
  // while it still gives water, so the passes end. The bound is a guard.
  for (int pass = 0; pass < 1000 && !work.empty(); ++pass) {
    std::vector<int> next;
    for (const int i : work) {
      if (!emptied(i)) continue;
      double out = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb <= g.ncells && f.iwet(nb) == 1 && f.flux(k, i) > 0.0) out += f.flux(k, i);
      }
      if (!(out > 0.0)) continue;
      // The volume flux the cell lacks to end the step empty.
      const double lack = -depth(i) * ts.a * g.areap(i) / ts.dt;
      const double keep = lack >= out ? 0.0 : 1.0 - lack / out;
      double held = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (!(nb <= g.ncells && f.iwet(nb) == 1 && f.flux(k, i) > 0.0)) continue;
        const double q = f.flux(k, i) * (1.0 - keep);
        f.flux(k, i) -= q;
        f.flux(g.kface_nb(k, i), nb) = -f.flux(k, i);
        held += q;
        f.p(nb) -= level_drop(nb, q);
        f.h(nb) = std::max(hmin, depth(nb));
        touched.push_back(nb);
        if (emptied(nb)) next.push_back(nb);
      }
      f.p(i) += level_drop(i, held);
      f.h(i) = std::max(hmin, depth(i));
      cut[static_cast<size_t>(i)] = 1;
      touched.push_back(i);
    }
    work = std::move(next);
  }
  // A cell still below its bed gives no water to a wet neighbour any more: what holds its level
  // there is the continuity residual the outer iterations left, its level below what its storage
  // and fluxes give while its neighbours stand above theirs. In Thacker's bowl a pair of
  // triangles that wet with no water of their own and no flux through any face ended the step
  // 1.1e-6 m below their beds at 50 m cells (8.5e-11 m at 12.5 m) and ran dry holding that, each
  // 1.4e-3 m3 short of its balance and its wet neighbour 4.3e-3 m3 over (lifting them alone to
  // their balance gained 1.5e-10 of the bowl's water). The cell takes what it lacks by its
  // balance back from the wet face neighbours holding more than theirs gives, in proportion to
  // their excess, up to what they hold.
  const WaterDepth w{gravinv, hmin};
  // The water a cell holds beyond what its storage, fluxes and sources give (m3).
  auto excess = [&](int i) {
    const double source = fo.mass ? fo.mass_src(i) : 0.0;
    return g.areap(i) *
           (depth_change(f, g, ts, w, i) + ts.dt * (net_outflow(f, g, i) - source) / g.areap(i)) /
           ts.a;
  };
  // A level within round-off of the bed is left to the lift below.
  auto within_roundoff = [&](int i) {
    double p = f.p(i);
    for (int ulp = 0; ulp < 64; ++ulp) p = std::nextafter(p, 1e300);
    return p * gravinv - g.zb(i) >= 0.0;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (!emptied(i) || within_roundoff(i)) continue;
    const double lacks = std::min(-excess(i), -depth(i) * g.areap(i));
    if (!(lacks > 0.0)) continue;
    double spare = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb <= g.ncells && f.iwet(nb) == 1) spare += std::max(excess(nb), 0.0);
    }
    if (!(spare > 0.0)) continue;
    const double share = std::min(1.0, lacks / spare);
    double taken = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (!(nb <= g.ncells && f.iwet(nb) == 1)) continue;
      const double q =
          std::min(share * std::max(excess(nb), 0.0), std::max(depth(nb), 0.0) * g.areap(nb));
      if (!(q > 0.0)) continue;
      f.p(nb) -= grav * q / g.areap(nb);
      f.h(nb) = std::max(hmin, depth(nb));
      taken += q;
      touched.push_back(nb);
    }
    f.p(i) += grav * taken / g.areap(i);
    f.h(i) = std::max(hmin, depth(i));
    cut[static_cast<size_t>(i)] = 1;
    touched.push_back(i);
  }
  // What round-off leaves below the bed of a cell that now gives only what it holds, or of a
  // neighbour whose inflow was cut when it gave nothing: a few units in the last place of its
  // level, which lift it to its bed. A cell further below loses water through faces that are not
  // cut (an open boundary), and is left as it is.
  for (const int i : touched) {
    if (!(depth(i) < 0.0)) continue;
    double p = f.p(i);
    for (int ulp = 0; ulp < 64 && p * gravinv - g.zb(i) < 0.0; ++ulp) p = std::nextafter(p, 1e300);
    if (p * gravinv - g.zb(i) < 0.0) continue;
    f.p(i) = p;
    f.h(i) = std::max(hmin, depth(i));
  }
  return static_cast<int>(std::count(cut.begin(), cut.end(), 1));
}

void flow_volres(const FlowState& f, const GridGeometry& g, const TimeScheme& ts, double ramp,
                 const PrecipEvap& pe, const FlowForcing& fo, const WaterDepth& w,
                 Array1<double>& volres) {
  const double rain = pe.on ? (pe.precipitation - pe.evaporation) * ramp * ts.dt / 3600.0 : 0.0;
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      volres(i) = depth_change(f, g, ts, w, i) * g.areap(i) + ts.dt * net_outflow(f, g, i) -
                  g.areap(i) * rain - (fo.mass ? fo.mass_src(i) * ts.dt : 0.0) +
                  (pe.on && pe.volres_adjust.size() >= i ? pe.volres_adjust(i) : 0.0);
    }
  });
}

}  // namespace kav
