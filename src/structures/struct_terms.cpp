// The structures in the flow step: gate operation and the cells the flow keeps dry, the terms
// of the momentum and pressure-correction equations, the face velocities beside gates and weirs,
// and the totals, logs and report lines of the step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "structures/struct_internal.h"

namespace kav {

namespace {

// Whether gate j is open at the time by its schedule.
bool gate_open(const Structures& s, int j, const FlowState& f, const GridGeometry& g,
               const StructStepInputs& in) {
  const TideGateSet& t = s.tg;
  const int b = t.ctlcum[static_cast<size_t>(j) - 1];
  const double time = in.time_hrs;
  switch (t.optype(j)) {
    case 1: {
      const double start = t.sched(b + 1);
      const double period = t.sched(b + 2);
      const double duration = t.sched(b + 3);
      const double L = (time - start) / period;
      return (L - std::floor(L)) * period <= duration;
    }
    case 2: {
      const int m = (t.ctlcum[static_cast<size_t>(j)] - b) / 2;
      for (int i = 1; i <= m; ++i) {
        const double st = t.sched(b + 2 * i - 1);
        if (st <= time && time <= st + t.sched(b + 2 * i)) return true;
      }
      return false;
    }
    case 3: {
      // Ebb: open while the water on the orientation side stands lower, over the whole gate.
      CellSides sd;
      for (int k = t.icum[static_cast<size_t>(j) - 1] + 1; k <= t.icum[static_cast<size_t>(j)];
           ++k) {
        struct_cell_sides_add(
            sd, t.cells(k), t.orient2(j), g, [&](int n) { return f.p(n) / in.grav; }, f.iwet);
      }
      struct_cell_sides_mean(sd);
      return sd.nA > 0 && sd.nO > 0 && sd.zO < sd.zA;
    }
    default:
      return true;
  }
}

// Calls fn(k, n, kk, side) for every face k of cell c with its neighbour n, the face seen from
// n, and the side (1 orientation, -1 opposite, 0 side face).
template <typename F>
void each_face(const GridGeometry& g, int c, int orient, F fn) {
  for (int k = 1; k <= g.ncface(c); ++k)
    fn(k, g.cell2cell(k, c), g.kface_nb(k, c), CellSides::side(g.idirface(k, c), orient));
}

double face_sign(int dir) {
  return dir == 1 || dir == 2 ? 1.0 : -1.0;
}

// Jets and link cuts of one METH-1 gate or weir cell in the momentum equations.
void jet_terms(FlowState& f, const GridGeometry& g, int c, int orient, double q) {
  const double qp = std::max(q, 0.0);
  const double qm = std::max(-q, 0.0);
  each_face(g, c, orient, [&](int k, int n, int kk, int side) {
    // The downstream neighbour receives the jet; side faces carry none.
    const double fl = side > 0 ? qp : side < 0 ? qm : 0.0;
    const int dir = g.idirface(k, c);
    const double ds = g.ds(k, c);
    const double jet = face_sign(dir) * ds * fl * fl / f.h(n);
    if (dir % 2 == 0) {
      f.su(n) += jet;
      f.spu(n) -= ds * std::fabs(q);
      f.spv(n) -= f.acoef(kk, n);
    } else {
      f.sv(n) += jet;
      f.spv(n) -= ds * std::fabs(q);
      f.spu(n) -= f.acoef(kk, n);
    }
    f.acoef(kk, n) = 0.0;
  });
}

// The head loss of one METH-2 gate or weir cell: a bottom stress of roughness dcoef * C at the
// cell and its two neighbours along the axis.
void head_loss(FlowState& f, const GridGeometry& g, int c, int orient, double C1, double C2,
               double dcoef, double grav) {
  const CellSides sd = struct_cell_sides(c, orient, g, f, grav);
  const double m = dcoef * (sd.zA >= sd.zO ? C1 : C2);
  auto loss = [&](int j) {
    return f.uv(j) * g.areap(j) * f.iwet(j) * grav * m * m / std::pow(f.h(j), 0.33333);
  };
  const double lc = loss(c);
  f.spu(c) -= lc;
  f.spv(c) -= lc;
  each_face(g, c, orient, [&](int, int n, int, int side) {
    if (side == 0) return;
    const double ln = loss(n);
    f.spu(n) -= ln;
    f.spv(n) -= ln;
  });
}

// The discharge of one METH-1 gate or weir cell into and out of its neighbours' continuity,
// linearised in each neighbour's own level.
void discharge_terms(FlowState& f, const GridGeometry& g, int c, int orient, double q, double dqup,
                     double dqdn, double grav) {
  each_face(g, c, orient, [&](int k, int n, int, int side) {
    if (side == 0) return;
    const double ds = g.ds(k, c);
    if (side < 0) {
      f.su(n) -= q * ds;
      f.sp(n) -= std::fabs(q >= 0.0 ? dqup : dqdn) * ds / grav;
    } else {
      f.su(n) += q * ds;
      f.sp(n) -= std::fabs(q <= 0.0 ? dqup : dqdn) * ds / grav;
    }
  });
}

// The discharge of one METH-1 gate or weir cell between its two sides, with the cell as a
// junction of the pressure-correction equation: a link of 2 D ds to each neighbour across the
// orientation and opposite faces, and neither storage nor source of its own. The cell's row
// makes its correction the mean of its neighbours', so each side is linearised in the head
// across the structure, D (pp(A) - pp(O)) / grav, and what leaves one side enters the other. D
// is the larger of the two derivatives (for a gate dq/dzu = -dq/dzd; a weir's differ, and only
// the converged levels, where the corrections vanish, fix its discharge). Linearised in each
// side's own level only, the two sides' links to each other were missing: where the derivative
// outweighed a cell's storage (a gate at small heads) the outer iterations overshot by turns,
// and the water the two sides exchanged differed by D times the sum of their last corrections.
// Returns false (no terms added) when the derivatives are 0.
bool junction_terms(FlowState& f, const GridGeometry& g, int c, int orient, double q, double dqup,
                    double dqdn, double grav) {
  const double D = std::max(std::fabs(dqup), std::fabs(dqdn));
  if (!(D > 0.0)) return false;
  f.su(c) = 0.0;
  f.sp(c) = 0.0;
  each_face(g, c, orient, [&](int k, int n, int kk, int side) {
    f.acoef(k, c) = 0.0;
    if (side == 0) return;
    const double ds = g.ds(k, c);
    f.su(n) += side < 0 ? -q * ds : q * ds;
    const double link = 2.0 * D * ds / grav;
    f.acoef(k, c) = link;
    f.acoef(kk, n) = link;
  });
  return true;
}

bool in_mound(const RubbleMoundSet& r, int j, int n) {
  for (int k = r.icum[static_cast<size_t>(j) - 1] + 1; k <= r.icum[static_cast<size_t>(j)]; ++k)
    if (r.cells(k) == n) return true;
  return false;
}

// A gate's or a weir's log, by its METH.
int gate_log_unit(int meth) {
  return meth == 1 ? 107 : 207;
}

int weir_log_unit(int meth) {
  return meth == 1 ? 108 : 208;
}

void write_log(Structures& s, int unit, double time_hrs, double q, Diag& d) {
  auto& file = s.logs.files[unit];
  const std::string name = struct_log_name(unit);
  if (!file) {
    if (s.logs.continue_after >= 0.0) keep_earlier_lines(name, s.logs.continue_after, d);
    auto opened = std::make_unique<OutFile>(
        name, s.logs.continue_after >= 0.0 ? WriteMode::append : WriteMode::truncate);
    if (opened->refused())
      diag_error(d, foreign_link_lines(*opened->refused(), "The structure log", name));
    file = std::move(opened);
  }
  *file << list_real(time_hrs) << list_real(q) << '\n';
  if (!file->flush())
    diag_error(d, {"Could not write the structure log: " + name,
                   "  " + std::string(std::strerror(file->error()))});
}

}  // namespace

// A continued run's log keeps the earlier run's lines up to the restart time, to which it
// appends: the log is cut in place at its first later line (or one without a time, or a last
// line that a kill left without its line end, whatever it reads), read a line at a time, so that
// neither memory nor disk grows with it; a log with nothing to cut is left as it is. Written in
// place, as the log is appended to: never through another user's link.
void keep_earlier_lines(const std::string& name, double until_hrs, Diag& d) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return;
  std::uint64_t at = 0;
  bool cut = false;
  for (std::string line; !cut && std::getline(in, line);) {
    std::istringstream row(line);
    double t = 0.0;
    // A line of the restart time itself is the earlier run's last; list_real keeps 7 digits.
    cut = !(row >> t) || t > until_hrs + 1e-6 * std::max(1.0, std::fabs(until_hrs)) || in.eof();
    if (!cut) at += line.size() + 1;
  }
  in.close();
  if (!cut) return;
  OutFile out(name, WriteMode::in_place);
  if (out.refused()) diag_error(d, foreign_link_lines(*out.refused(), "The structure log", name));
  if (!out.truncate(static_cast<long long>(at)) || !out.close())
    diag_error(d, {"Could not write the structure log: " + name,
                   "  " + std::string(std::strerror(out.error()))});
}

std::vector<int> struct_log_units(const Structures& s) {
  std::vector<int> units;
  for (int j = 1; j <= s.tg_n; ++j) units.push_back(gate_log_unit(s.tg.meth(j)));
  for (int j = 1; j <= s.wr_n; ++j) units.push_back(weir_log_unit(s.wr.meth(j)));
  std::sort(units.begin(), units.end());
  units.erase(std::unique(units.begin(), units.end()), units.end());
  return units;
}

std::string struct_log_name(int unit) {
  const std::string var = "FORT" + std::to_string(unit);
  if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') return v;
  return "fort." + std::to_string(unit);
}

std::string struct_log_origin(int unit) {
  return struct_log_name(unit) == "fort." + std::to_string(unit)
             ? "its fixed name in the folder the program is started from"
             : "FORT" + std::to_string(unit) + " in the environment";
}

void struct_links(const Structures& s, const GridGeometry& g, FlowLinks& links) {
  links.dry_cells.clear();
  links.reach_cells.clear();
  links.no_viscosity_faces.clear();
  links.pore_cells.clear();
  const TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    // METH-1 cells pass their water by the formulas and stay dry; a closed gate is dry.
    if (t.meth(j) == 1 || t.open(k) == 0) links.dry_cells.push_back(t.cells(k));
    links.reach_cells.push_back(t.cells(k));
  });
  const WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) == 1) links.dry_cells.push_back(w.cells(k));
    links.reach_cells.push_back(w.cells(k));
  });
  for (int i = 1; i <= s.cv_n; ++i) {
    links.reach_cells.push_back(s.cv.bay(i));
    links.reach_cells.push_back(s.cv.sea(i));
  }
  const RubbleMoundSet& r = s.rm;
  struct_each_cell(r.icum, s.rm_n, [&](int j, int k) {
    const int c = r.cells(k);
    for (int kf = 1; kf <= g.ncface(c); ++kf) links.no_viscosity_faces.push_back({c, kf});
    links.pore_cells.emplace_back(c, r.por(j));
  });
}

void struct_wetdry(Structures& s, const FlowState& f, const GridGeometry& g,
                   const StructStepInputs& in, FlowLinks& links) {
  TideGateSet& t = s.tg;
  for (int j = 1; j <= s.tg_n; ++j) {
    const int open = gate_open(s, j, f, g, in) ? 1 : 0;
    for (int k = t.icum[static_cast<size_t>(j) - 1] + 1; k <= t.icum[static_cast<size_t>(j)]; ++k)
      t.open(k) = open;
  }
  struct_links(s, g, links);
}

void struct_bound_uv(const Structures& s, FlowState& f, const GridGeometry& g,
                     const StructStepInputs& in) {
  const TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    if (t.open(k) != 1) return;
    if (t.meth(j) == 1) jet_terms(f, g, t.cells(k), t.orient2(j), t.q(k));
    if (t.meth(j) == 2)
      head_loss(f, g, t.cells(k), t.orient2(j), t.fcoef1(j), t.fcoef2(j), t.dcoef(k), in.grav);
  });
  const WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) == 1) jet_terms(f, g, w.cells(k), w.orient2(j), w.q(k));
    if (w.meth(j) == 2)
      head_loss(f, g, w.cells(k), w.orient2(j), w.fcoef1(j), w.fcoef2(j), w.dcoef(k), in.grav);
  });
  const CulvertSet& v = s.cv;
  for (int i = 1; i <= s.cv_n; ++i) {
    const double Q = v.q(i);
    const int out = Q >= 0.0 ? v.sea(i) : v.bay(i);
    const double ang = Q >= 0.0 ? v.angsea(i) : v.angbay(i);
    if (std::fabs(ang - kStructPi) > kStructPi) continue;  // no outflow direction
    const double M = std::fabs(v.vel(i) * Q);
    f.su(out) += std::cos(ang) * M;
    f.sv(out) += std::sin(ang) * M;
    f.spu(out) -= std::fabs(Q);
    f.spv(out) -= std::fabs(Q);
  }
  // Rubble mounds: the cell's own explicit sources are the storage and the pressure gradient
  // alone, with the Forchheimer gradient a u + b u|u| as an implicit drag; the neighbours
  // outside the mound take half the drag.
  const RubbleMoundSet& r = s.rm;
  struct_each_cell(r.icum, s.rm_n, [&](int j, int k) {
    const int c = r.cells(k);
    const double A = g.areap(c);
    f.su(c) = f.stat_src1(c) - f.dpx(c) * f.h(c) * A;
    f.sv(c) = f.stat_src2(c) - f.dpy(c) * f.h(c) * A;
    const double R = (f.uv(c) * r.fb(j) + r.fa(j)) * in.grav * f.h(c) * A * f.iwet(c);
    f.spu(c) -= R;
    f.spv(c) -= R;
    for (int kf = 1; kf <= g.ncface(c); ++kf) {
      const int n = g.cell2cell(kf, c);
      if (n > g.ncells || in_mound(r, j, n)) continue;
      const double Rn =
          (f.uv(n) * r.fb(j) + r.fa(j)) * (in.grav / 2.0) * f.h(n) * g.areap(n) * f.iwet(n);
      f.spu(n) -= Rn;
      f.spv(n) -= Rn;
    }
  });
}

void struct_bound_pp(const Structures& s, FlowState& f, const GridGeometry& g,
                     const StructStepInputs& in) {
  const TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    if (t.meth(j) != 1 || t.open(k) != 1) return;
    if (!junction_terms(f, g, t.cells(k), t.orient2(j), t.q(k), t.dqup(k), t.dqdn(k), in.grav))
      discharge_terms(f, g, t.cells(k), t.orient2(j), t.q(k), t.dqup(k), t.dqdn(k), in.grav);
  });
  const WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) != 1) return;
    if (!junction_terms(f, g, w.cells(k), w.orient2(j), w.q(k), w.dqup(k), w.dqdn(k), in.grav))
      discharge_terms(f, g, w.cells(k), w.orient2(j), w.q(k), w.dqup(k), w.dqdn(k), in.grav);
  });
  const CulvertSet& v = s.cv;
  for (int i = 1; i <= s.cv_n; ++i) {
    const int b = v.bay(i);
    const int sc = v.sea(i);
    const double Q = v.q(i);
    f.su(b) -= Q;
    f.su(sc) += Q;
    f.sp(b) -= v.dqbay(i) / in.grav;
    f.sp(sc) += v.dqsea(i) / in.grav;
    // The other end's level enters explicitly, with the correction it holds now.
    f.su(b) -= v.dqsea(i) / in.grav * f.pp(sc);
    f.su(sc) += v.dqbay(i) / in.grav * f.pp(b);
  }
  // Rubble mounds store water in their pores only.
  const RubbleMoundSet& r = s.rm;
  struct_each_cell(r.icum, s.rm_n, [&](int j, int k) {
    const int c = r.cells(k);
    const double S = f.iwet(c) * g.areap(c) / (in.dt * in.grav) * (1.0 - r.por(j));
    if (in.time_levels == 2) {
      f.su(c) += (in.a * f.p(c) - in.b * f.p1(c) + in.c * f.p2(c)) * S;
    } else {
      f.su(c) += (f.p(c) - f.p1(c)) * S;
    }
    f.sp(c) += S;
  });
}

void struct_after_pressure(const Structures& s, FlowState& f) {
  const TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    if (t.meth(j) == 1) f.pp(t.cells(k)) = 0.0;
  });
  const WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) == 1) f.pp(w.cells(k)) = 0.0;
  });
}

void struct_velface(const Structures& s, FlowState& f, const GridGeometry& g) {
  auto twice = [&](int c, int orient) {
    each_face(g, c, orient, [&](int k, int n, int, int side) {
      if (side == 0) return;
      if (g.idirface(k, c) % 2 == 0) {
        f.u(n) *= 2.0;
      } else {
        f.v(n) *= 2.0;
      }
    });
  };
  const TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    if (t.meth(j) == 1 && t.open(k) == 1) twice(t.cells(k), t.orient2(j));
  });
  const WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) == 1) twice(w.cells(k), w.orient2(j));
  });
}

void struct_update(Structures& s, const FlowState& f, const GridGeometry& g, double time_sec,
                   Diag& d) {
  const double hrs = time_sec / 3600.0;
  // The total of one gate or weir: its unit discharges over the faces of the opposite side
  // (METH 1), or the face fluxes out of that side into the cells (METH 2).
  auto total = [&](int meth, int c, int orient, double q) {
    double sum = 0.0;
    each_face(g, c, orient, [&](int k, int, int, int side) {
      if (side >= 0) return;
      sum += meth == 1 ? q * g.ds(k, c) : -f.flux(k, c);
    });
    return sum;
  };
  TideGateSet& t = s.tg;
  for (int j = 1; j <= s.tg_n; ++j) {
    if (t.meth(j) != 1 && t.meth(j) != 2) continue;
    t.qsum(j) = 0.0;
    for (int k = t.icum[static_cast<size_t>(j) - 1] + 1; k <= t.icum[static_cast<size_t>(j)]; ++k)
      if (t.open(k) == 1) t.qsum(j) += total(t.meth(j), t.cells(k), t.orient2(j), t.q(k));
    write_log(s, gate_log_unit(t.meth(j)), hrs, t.qsum(j), d);
  }
  WeirSet& w = s.wr;
  for (int j = 1; j <= s.wr_n; ++j) {
    if (w.meth(j) != 1 && w.meth(j) != 2) continue;
    w.qsum(j) = 0.0;
    for (int k = w.icum[static_cast<size_t>(j) - 1] + 1; k <= w.icum[static_cast<size_t>(j)]; ++k)
      w.qsum(j) += total(w.meth(j), w.cells(k), w.orient2(j), w.q(k));
    write_log(s, weir_log_unit(w.meth(j)), hrs, w.qsum(j), d);
  }
  for (int i = 1; i <= s.cv_n; ++i)
    diag_print(d, {"   Culvert " + fort_i(i, 4) + " Flow" + fort_f(s.cv.q(i), 12, 5) + " m^3/s"});
}

}  // namespace kav
