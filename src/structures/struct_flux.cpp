// Discharges through tide gates (orifice), weirs (broad crest with submergence) and culverts
// (full barrel, free outlet, part-full barrel under inlet or outlet control), with their
// derivatives with respect to the water levels on either side.
#include <algorithm>
#include <cmath>

#include "structures/struct_internal.h"

namespace kav {

namespace {

constexpr double kTiny = 1e-15;

}  // namespace

SqrtHead struct_sqrt_head(double dz) {
  dz = std::max(dz, 0.0);
  // Linear near zero head: the derivative stays finite where the levels meet, and the
  // pressure-correction diagonal with it.
  if (dz < kStructLinearHead) {
    const double s = 1.0 / std::sqrt(kStructLinearHead);
    return {dz * s, s};
  }
  const double r = std::sqrt(dz);
  return {r, 0.5 / r};
}

StructQ struct_gate_q(double zu, double zd, double zb, double zbot, double H, double C,
                      double dcoef, double grav) {
  const double K = std::sqrt(2.0 * grav) * H * dcoef;
  const double d = std::max(zu - zb, 0.0);
  const double e = std::max(zu - zbot, kTiny);
  // The opening is the smaller of the open height and the upstream depth.
  const double r1 = std::min(d / H, 1.0);
  const double r2 = std::min(d / e, 1.0);
  const double Q0 = r1 * C * r2 * K;
  const SqrtHead s = struct_sqrt_head(zu - zd);
  return {Q0 * s.v, Q0 * s.dv, -Q0 * s.dv};
}

StructQ struct_weir_q(double zu, double zd, double zb, double C, double dcoef, double grav) {
  const double dz = std::max(zu - zd, 0.0);
  const double H1 = std::max(zu - zb, 0.0);
  const double He = H1 + kTiny;
  const double S = std::exp(-8.5 * dz / He);  // 1 at equal levels, toward 0 as the drop grows
  const double K = C * std::sqrt(grav) * dcoef * std::sqrt(H1);
  const double qf = H1 * K;
  StructQ r;
  r.q = (1.0 - S) * qf;
  r.dqdn = -(8.5 * S / He) * qf;
  r.dqup = 1.5 * (1.0 - S) * K + 8.5 * S * (He - dz) / (He * He) * qf;
  return r;
}

Section struct_culvert_section(const CulvertGeom& cg, double y) {
  Section s;
  if (cg.type == 1) {
    const double R = cg.radius;
    y = std::clamp(y, 0.0, 2.0 * R);
    double theta = 0.0;
    if (y > R) {
      const double ey = y - R;
      const double hw = std::sqrt(std::max(R * R - ey * ey, 0.0));
      theta = kStructPi - std::acos(ey / R);
      s.area = R * R * theta + ey * hw;
      s.top = 2.0 * hw + kTiny;
      s.dtop = -2.0 * ey / (hw + kTiny);
    } else {
      const double ey = R - y;
      const double hw = std::sqrt(std::max(R * R - ey * ey, 0.0));
      theta = std::acos(ey / R);
      s.area = R * R * theta - ey * hw;
      s.top = 2.0 * hw + kTiny;
      s.dtop = 2.0 * ey / (hw + kTiny);
    }
    s.perim = 2.0 * R * theta;
  } else {
    s.area = y * cg.width;
    s.top = cg.width;
    s.dtop = 0.0;
    s.perim = 2.0 * y + cg.width;
  }
  return s;
}

CulvertQ struct_culvert_q(const CulvertGeom& cg, double zu, double zd, double zinv_u, double zinv_d,
                          double kent, double kex, double grav) {
  const double D = cg.height;
  const double f = cg.darcy;
  const double L = cg.length;
  double A = 0.0, Rh = 0.0;
  if (cg.type == 1) {
    A = kStructPi * cg.radius * cg.radius;
    Rh = cg.radius / 2.0;
  } else {
    A = D * cg.width;
    Rh = D * cg.width / (2.0 * (D + cg.width));
  }
  CulvertQ r;
  if (zd > zinv_d + D) {
    // Both ends under water: the full barrel against the head difference.
    const double Kf = A * std::sqrt(2.0 * grav / (kent + kex + f * L / (4.0 * Rh)));
    const SqrtHead s = struct_sqrt_head(zu - zd);
    return {Kf * s.v, Kf * s.dv, -Kf * s.dv, A};
  }
  if (zu > zinv_u + 1.5 * D) {
    // A full barrel that discharges against the crown of a free outlet.
    const double Kf = A * std::sqrt(2.0 * grav / (kent + 1.0 + f * L / (4.0 * Rh)));
    const SqrtHead s = struct_sqrt_head(zu - zinv_d - D);
    return {Kf * s.v, Kf * s.dv, 0.0, A};
  }
  // Part full: critical flow at the inlet unless the barrel's losses pass less.
  const double yu = 0.6666 * (zu - zinv_u);
  const double yd = zd - zinv_d;
  const bool by_upstream = yu >= yd;
  const double y = std::max(yu, yd);
  const Section sec = struct_culvert_section(cg, y);
  A = sec.area;
  Rh = A / (sec.perim + kTiny);
  const double Qc = A * std::sqrt(grav * A / sec.top);
  const double n = cg.manning;
  const double Ke =
      A * std::sqrt(2.0 * grav / (kent + kex + 2.0 * grav * n * n * L / std::pow(Rh, 1.3333)));
  const SqrtHead s = struct_sqrt_head(zu - zd);
  const double Qe = Ke * s.v;
  r.area = A;
  if (zd <= zinv_d || Qc < Qe) {
    // The critical discharge follows the depth, and the depth whichever level sets it.
    const double dQdy = 0.5 * std::sqrt(grav * A / (sec.top * sec.top * sec.top)) *
                        (3.0 * sec.top * sec.top - A * sec.dtop);
    r.q = Qc;
    r.dqup = by_upstream ? 0.6666 * dQdy : 0.0;
    r.dqdn = by_upstream ? 0.0 : dQdy;
  } else {
    r.q = Qe;
    r.dqup = Ke * s.dv;
    r.dqdn = -r.dqup;
  }
  return r;
}

void struct_flux(Structures& s, const FlowState& f, const GridGeometry& g,
                 const StructStepInputs& in) {
  const double grav = in.grav;
  // Gates and weirs with METH 1: unit discharges between the two sides of each cell.
  // one_way: only flow in the orientation direction passes.
  auto cell_flux = [&](int c, int orient, double C1, double C2, auto formula, double& q,
                       double& dqup, double& dqdn, bool one_way) {
    const CellSides sd = struct_cell_sides(c, orient, g, f, grav);
    q = dqup = dqdn = 0.0;
    // A cell with no neighbour on one side passes nothing.
    if (sd.nA == 0 || sd.nO == 0 || !sd.all_wet) return;
    const bool positive = sd.zA >= sd.zO;
    if (one_way && !positive) return;
    StructQ r = positive ? formula(sd.zA, sd.zO, C1) : formula(sd.zO, sd.zA, C2);
    if (one_way) {
      // The chord of the discharge law from zero head in place of its tangent: with the tangent
      // of a law that rises as the root of the head, a pressure correction that closes the head
      // overshoots to a head as far below zero, where a one-way gate passes nothing, and at
      // the next iteration back; a gate whose levels met as the tide crossed the basin's level
      // turned at every iteration, and the fixed-step run stopped as "Model is divergent" with
      // the pressure residual stalled at 5.5e-3. The chord's correction stops at zero head.
      const double dz = sd.zA - sd.zO;
      if (dz > 0.0) {
        r.dqup = std::max(r.dqup, r.q / dz);
        r.dqdn = std::min(r.dqdn, -r.q / dz);
      }
    }
    const double sign = positive ? 1.0 : -1.0;
    q = sign * r.q;
    dqup = sign * r.dqup;
    dqdn = sign * r.dqdn;
  };
  TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    if (t.meth(j) != 1) return;
    if (t.open(k) != 1) {
      t.q(k) = t.dqup(k) = t.dqdn(k) = 0.0;
      return;
    }
    const int c = t.cells(k);
    cell_flux(
        c, t.orient2(j), t.fcoef1(j), t.fcoef2(j),
        [&](double zu, double zd, double C) {
          return struct_gate_q(zu, zd, g.zb(c), t.zbot(j), t.hopen(j), C, t.dcoef(k), grav);
        },
        t.q(k), t.dqup(k), t.dqdn(k), t.optype(j) == 3);
  });
  WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) != 1) return;
    const int c = w.cells(k);
    cell_flux(
        c, w.orient2(j), w.fcoef1(j), w.fcoef2(j),
        [&](double zu, double zd, double C) {
          return struct_weir_q(zu, zd, g.zb(c), C, w.dcoef(k), grav);
        },
        w.q(k), w.dqup(k), w.dqdn(k), false);
  });

  CulvertSet& v = s.cv;
  for (int i = 1; i <= s.cv_n; ++i) {
    const int b = v.bay(i);
    const int sc = v.sea(i);
    const double zbay = f.p(b) / grav;
    const double zsea = f.p(sc) / grav;
    const double qold = v.q(i);
    const double nw = f.iwet(b) * f.iwet(sc);
    const double zinv_max = std::max(v.zinvbay(i), v.zinvsea(i));
    auto stop = [&] { v.q(i) = v.dqsea(i) = v.dqbay(i) = v.vel(i) = 0.0; };
    const CulvertGeom cg{v.type(i),   v.radius(i), v.width(i),  v.height(i),
                         v.length(i), v.darcy(i),  v.manning(i)};
    double Q = 0.0;
    if (zsea > zbay + kTiny) {
      // A flap gate closes the sea-to-bay direction at once.
      if (v.flap(i) == 1 || zsea <= zinv_max + in.hmin) {
        stop();
        continue;
      }
      const CulvertQ r = struct_culvert_q(cg, zsea, zbay, v.zinvsea(i), v.zinvbay(i), v.kentsea(i),
                                          v.kexbay(i), grav);
      Q = -r.q;
      v.dqsea(i) = -r.dqup;
      v.dqbay(i) = -r.dqdn;
      v.vel(i) = Q / (r.area + kTiny);
    } else if (zbay > zsea + kTiny) {
      if (zbay <= zinv_max + in.hmin) {
        stop();
        continue;
      }
      const CulvertQ r = struct_culvert_q(cg, zbay, zsea, v.zinvbay(i), v.zinvsea(i), v.kentbay(i),
                                          v.kexsea(i), grav);
      Q = r.q;
      v.dqbay(i) = r.dqup;
      v.dqsea(i) = r.dqdn;
      v.vel(i) = Q / (r.area + kTiny);
    } else {
      v.dqsea(i) = v.dqbay(i) = v.vel(i) = 0.0;
    }
    // Half way to the new discharge at every call; nothing through a dry end.
    v.q(i) = 0.5 * (qold + Q) * nw;
    v.dqsea(i) *= nw;
    v.dqbay(i) *= nw;
  }
}

}  // namespace kav
