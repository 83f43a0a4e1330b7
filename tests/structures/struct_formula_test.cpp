// The discharge formulas of gates, weirs and culverts against their textbook forms, their
// derivatives against central differences, and the culvert's relaxation and flap gate.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "structures/structures.h"

namespace kav::test {
namespace {

constexpr double kG = 9.81;

// Central differences of q(zu, zd) in each level.
void expect_derivatives(const std::function<StructQ(double, double)>& fn, double zu, double zd,
                        double tol) {
  const double h = 1e-6;
  const StructQ r = fn(zu, zd);
  const double up = (fn(zu + h, zd).q - fn(zu - h, zd).q) / (2.0 * h);
  const double dn = (fn(zu, zd + h).q - fn(zu, zd - h).q) / (2.0 * h);
  EXPECT_NEAR(r.dqup, up, tol * std::max(1.0, std::fabs(up)));
  EXPECT_NEAR(r.dqdn, dn, tol * std::max(1.0, std::fabs(dn)));
}

TEST(StructFormulas, GateIsAnOrificeScaledByTheUpstreamDepth) {
  // Deep water: q = C H sqrt(2 g dz) dcoef.
  StructQ r = struct_gate_q(2.0, 1.0, -3.0, -3.0, 1.0, 0.6, 0.8, kG);
  EXPECT_NEAR(r.q, 0.6 * 1.0 * std::sqrt(2.0 * kG * 1.0) * 0.8, 1e-12);
  // Upstream depth 0.5 below an opening of 1: the opening is the depth.
  r = struct_gate_q(-2.5, -2.8, -3.0, -3.0, 1.0, 0.6, 1.0, kG);
  EXPECT_NEAR(r.q, 0.6 * 0.5 * std::sqrt(2.0 * kG * 0.3), 1e-12);
  expect_derivatives(
      [](double zu, double zd) { return struct_gate_q(zu, zd, -3.0, -3.0, 1.0, 0.6, 0.8, kG); },
      2.0, 1.5, 1e-6);
  // Equal levels: no flow, and a finite derivative (linear below a millimetre of head).
  r = struct_gate_q(1.0, 1.0, -3.0, -3.0, 1.0, 0.6, 1.0, kG);
  EXPECT_EQ(r.q, 0.0);
  EXPECT_NEAR(r.dqup, 0.6 * std::sqrt(2.0 * kG) / std::sqrt(kStructLinearHead), 1e-9);
  EXPECT_LT(r.dqup, 1e3);
}

TEST(StructFormulas, WeirWithTheCriticalDepthCoefficientIsTheBroadCrestedWeir) {
  const double C = std::pow(2.0 / 3.0, 1.5);
  const double H = 0.8;  // head over a crest at 0
  // Far below downstream: critical depth 2H/3 on the crest, q = sqrt(g yc^3).
  const StructQ r = struct_weir_q(H, -50.0, 0.0, C, 1.0, kG);
  const double yc = 2.0 * H / 3.0;
  EXPECT_NEAR(r.q, std::sqrt(kG * yc * yc * yc), 1e-9);
  EXPECT_NEAR(struct_weir_q(H, -50.0, 0.0, C, 0.5, kG).q, 0.5 * r.q, 1e-9);
  EXPECT_EQ(struct_weir_q(H, H, 0.0, C, 1.0, kG).q, 0.0);
  // Submergence lowers the flow as the levels approach.
  EXPECT_LT(struct_weir_q(H, 0.7, 0.0, C, 1.0, kG).q, struct_weir_q(H, 0.3, 0.0, C, 1.0, kG).q);
  expect_derivatives([&](double zu, double zd) { return struct_weir_q(zu, zd, 0.0, C, 1.0, kG); },
                     0.8, 0.6, 1e-6);
}

CulvertGeom box(double w, double h) {
  CulvertGeom c;
  c.type = 2;
  c.width = w;
  c.radius = w / 2.0;
  c.height = h;
  c.length = 20.0;
  return c;
}

CulvertGeom circle(double r) {
  CulvertGeom c;
  c.type = 1;
  c.radius = r;
  c.width = 2.0 * r;
  c.height = 2.0 * r;
  c.length = 20.0;
  return c;
}

TEST(StructFormulas, CulvertRegimes) {
  const double kent = 0.5, kex = 1.0;
  // Full barrel: both ends under water.
  for (const CulvertGeom& cg : {box(2.0, 1.0), circle(0.6)}) {
    const double A = cg.type == 1 ? M_PI * 0.36 : 2.0;
    const double Rh = cg.type == 1 ? 0.3 : 2.0 / (2.0 * 3.0);
    const CulvertQ r = struct_culvert_q(cg, 3.0, 2.5, 0.0, 0.0, kent, kex, kG);
    EXPECT_NEAR(r.q, A * std::sqrt(2.0 * kG * 0.5 / (kent + kex + 0.04 * 20.0 / (4.0 * Rh))),
                1e-6 * r.q)
        << cg.type;
    expect_derivatives(
        [&](double zu, double zd) {
          const CulvertQ q = struct_culvert_q(cg, zu, zd, 0.0, 0.0, kent, kex, kG);
          return StructQ{q.q, q.dqup, q.dqdn};
        },
        3.0, 2.5, 1e-5);
  }
  // Free outlet, submerged inlet: the head over the outlet's crown, exit loss 1.
  {
    const CulvertGeom cg = box(2.0, 1.0);
    const CulvertQ r = struct_culvert_q(cg, 3.0, 0.5, 0.0, 0.0, kent, 0.3, kG);
    const double Rh = 1.0 / 3.0;
    EXPECT_NEAR(r.q, 2.0 * std::sqrt(2.0 * kG * 2.0 / (kent + 1.0 + 0.04 * 20.0 / (4.0 * Rh))),
                1e-9);
    EXPECT_EQ(r.dqdn, 0.0);
  }
  // Inlet control of a box without tailwater: Q = W sqrt(g) y^1.5 at y = 0.6666 of the head.
  {
    const CulvertGeom cg = box(2.0, 1.0);
    const CulvertQ r = struct_culvert_q(cg, 1.2, -1.0, 0.0, 0.0, kent, kex, kG);
    const double y = 0.6666 * 1.2;
    EXPECT_NEAR(r.q, 2.0 * std::sqrt(kG) * std::pow(y, 1.5), 1e-9);
    expect_derivatives(
        [&](double zu, double zd) {
          const CulvertQ q = struct_culvert_q(cg, zu, zd, 0.0, 0.0, kent, kex, kG);
          return StructQ{q.q, q.dqup, q.dqdn};
        },
        1.2, -1.0, 1e-5);
  }
}

TEST(StructFormulas, APartFullCircleAtItsCentreHasHalfTheArea) {
  const CulvertGeom cg = circle(0.6);
  const Section s = struct_culvert_section(cg, 0.6);
  EXPECT_NEAR(s.area, M_PI * 0.36 / 2.0, 1e-12);
  EXPECT_NEAR(s.top, 1.2, 1e-12);
  EXPECT_NEAR(s.perim, M_PI * 0.6, 1e-12);
  // Full and beyond: the whole circle, never a number that is not one.
  EXPECT_NEAR(struct_culvert_section(cg, 1.2).area, M_PI * 0.36, 1e-12);
  EXPECT_NEAR(struct_culvert_section(cg, 1.5).area, M_PI * 0.36, 1e-12);
  // The top width is the derivative of the area.
  const double h = 1e-6;
  for (double y : {0.2, 0.9}) {
    const double dA =
        (struct_culvert_section(cg, y + h).area - struct_culvert_section(cg, y - h).area) / (2 * h);
    EXPECT_NEAR(struct_culvert_section(cg, y).top, dA, 1e-6) << y;
  }
}

// One culvert joining cells 1 (bay) and 2 (sea), with the given levels.
struct OneCulvert {
  Structures s;
  FlowState f;
  GridGeometry g;
  StructStepInputs in;
  OneCulvert(double zbay, double zsea, int flap) {
    s.cv_n = 1;
    CulvertSet& v = s.cv;
    for (Array1<int>* a : {&v.bay, &v.sea, &v.type, &v.flap}) a->resize(1, 0);
    for (Array1<double>* a : {&v.radius, &v.width, &v.height, &v.length, &v.zinvbay, &v.zinvsea,
                              &v.kentbay, &v.kentsea, &v.kexbay, &v.kexsea, &v.darcy, &v.manning,
                              &v.angbay, &v.angsea, &v.q, &v.dqsea, &v.dqbay, &v.vel})
      a->resize(1, 0.0);
    v.bay(1) = 1;
    v.sea(1) = 2;
    v.type(1) = 2;
    v.flap(1) = flap;
    v.width(1) = 1.0;
    v.height(1) = 1.0;
    v.length(1) = 10.0;
    v.zinvbay(1) = v.zinvsea(1) = -2.0;
    v.kentbay(1) = v.kentsea(1) = v.kexbay(1) = v.kexsea(1) = 0.5;
    v.darcy(1) = 0.04;
    v.manning(1) = 0.02;
    f.p.resize(2);
    f.iwet.resize(2, 1);
    f.p(1) = kG * zbay;
    f.p(2) = kG * zsea;
  }
};

TEST(StructFormulas, CulvertDischargeRelaxesHalfWayAtEveryCall) {
  OneCulvert c(1.0, 0.5, 0);
  CulvertGeom cg = box(1.0, 1.0);
  cg.length = 10.0;
  const CulvertQ full = struct_culvert_q(cg, 1.0, 0.5, -2.0, -2.0, 0.5, 0.5, kG);
  std::vector<double> seen;
  for (int k = 0; k < 3; ++k) {
    struct_flux(c.s, c.f, c.g, c.in);
    seen.push_back(c.s.cv.q(1));
  }
  EXPECT_NEAR(seen[0], 0.5 * full.q, 1e-12);
  EXPECT_NEAR(seen[1], 0.75 * full.q, 1e-12);
  EXPECT_NEAR(seen[2], 0.875 * full.q, 1e-12);
  // A dry end passes nothing.
  c.f.iwet(2) = 0;
  struct_flux(c.s, c.f, c.g, c.in);
  EXPECT_EQ(c.s.cv.q(1), 0.0);
}

TEST(StructFormulas, AFlapGateStopsSeaToBayFlowAtOnce) {
  OneCulvert c(1.0, 0.5, 1);
  struct_flux(c.s, c.f, c.g, c.in);
  EXPECT_GT(c.s.cv.q(1), 0.0);  // bay to sea passes
  c.f.p(2) = kG * 1.5;
  struct_flux(c.s, c.f, c.g, c.in);
  EXPECT_EQ(c.s.cv.q(1), 0.0);
  OneCulvert open(1.0, 1.5, 0);
  struct_flux(open.s, open.f, open.g, open.in);
  EXPECT_LT(open.s.cv.q(1), 0.0);
  // Levels within hmin of the higher invert pass nothing.
  OneCulvert low(-1.96, -1.99, 0);
  struct_flux(low.s, low.f, low.g, low.in);
  EXPECT_EQ(low.s.cv.q(1), 0.0);
}

}  // namespace
}  // namespace kav::test

namespace kav::test {
namespace {

// Whether a gate with the schedule (type and values) is open at each time (hours).
std::vector<int> open_at(int type, const std::vector<double>& sched,
                         const std::vector<double>& hours) {
  Structures s;
  s.tg_n = 1;
  TideGateSet& t = s.tg;
  t.icum = {0, 1};
  t.optype.resize(1, type);
  t.meth.resize(1, 1);
  t.orient2.resize(1, 2);
  t.cells.resize(1, 1);
  t.open.resize(1, 0);
  t.ctlcum = {0, static_cast<int>(sched.size())};
  t.sched.resize(static_cast<int>(sched.size()));
  for (size_t k = 0; k < sched.size(); ++k) t.sched(static_cast<int>(k) + 1) = sched[k];
  FlowState f;
  GridGeometry g;
  FlowLinks links;
  std::vector<int> r;
  for (double h : hours) {
    StructStepInputs in;
    in.time_hrs = h;
    struct_wetdry(s, f, g, in, links);
    r.push_back(t.open(1));
    // An open METH-1 gate still keeps its cell dry; it passes water by its formula.
    EXPECT_EQ(links.dry_cells, std::vector<int>{1});
  }
  return r;
}

TEST(StructSchedules, GatesOpenByTheirSchedules) {
  const std::vector<double> hours = {-5.0, 0.0, 2.0, 3.5, 5.0, 12.5, 16.0};
  // Regular: from 0, every 6 h for 3 h; the rule repeats before the start too.
  EXPECT_EQ(open_at(1, {0.0, 6.0, 3.0}, hours), (std::vector<int>{1, 1, 1, 0, 0, 1, 0}));
  // A duration of at least the period: always open; a negative one: never.
  EXPECT_EQ(open_at(1, {1.0, 6.0, 6.0}, hours), (std::vector<int>(7, 1)));
  EXPECT_EQ(open_at(1, {1.0, 6.0, -1.0}, hours), (std::vector<int>(7, 0)));
  // Designated pairs (start, duration); an odd last value is passed over.
  EXPECT_EQ(open_at(2, {2.0, 1.5, 12.0, 1.0, 15.5}, hours),
            (std::vector<int>{0, 0, 1, 1, 0, 1, 0}));
  // Any other type: always open.
  EXPECT_EQ(open_at(4, {}, hours), (std::vector<int>(7, 1)));
}

}  // namespace
}  // namespace kav::test
