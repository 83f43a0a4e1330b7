// The flow step with every convection scheme on the three grid forms of the example cases: a
// lake at rest on a sloping bed (dry cells along its shores) stays at rest, and a gyre turns with
// its water conserved, its speed bounded, and the higher-order schemes giving a current of their
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "flow/flow_case.h"

namespace kav {
namespace {

using test::FlowCase;

// An example grid written beside the control file of a case, and the cards that name it (a
// telescoping grid is found by the control file's base name).
struct GridForm {
  const char* name;
  const char* example;
  const char* as;
  const char* cards;
};
const GridForm kForms[] = {
    {"Cartesian", "basin/basin.cart", "case.cart", "GRID_FILE case.cart\n"},
    {"telescoping", "telescoping/tel.tel", "case.tel", ""},
    {"mesh", "mesh/mesh.2dm", "case.2dm", "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n"},
};

// The schemes without a correction of their own (NONE; UPWIND and SMART, which runs as UPWIND
// and on telescoping grids and meshes still carries the skewness correction) and the five with
// one.
const char* const kStepSchemes[] = {"NONE",    "UPWIND",   "HLPA", "GAMMA",
                                    "CUBISTA", "ALVSMART", "HOAB", "SMART"};

void setup(FlowCase& c, const GridForm& form, const std::string& scheme) {
  c.write(form.as, testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/" + form.example));
  c.setup(std::string(form.cards) + test::basic_cards(300.0, "ADVECTION_SCHEME " + scheme + "\n"));
  const std::string runs = scheme == "SMART" ? "UPWIND" : scheme;
  ASSERT_EQ(advection_scheme_name[static_cast<size_t>(c.m.hydro.advection_scheme)], runs);
}

// Still water halfway up the bed of every example: the cells above it dry, the rest at rest.
TEST(DeferredCorrectionFlowStep, LakeAtRestStaysAtRestWithEveryScheme) {
  for (const GridForm& form : kForms) {
    for (const char* scheme : kStepSchemes) {
      SCOPED_TRACE(std::string(form.name) + " " + scheme);
      FlowCase c;
      setup(c, form, scheme);
      const GridGeometry& g = c.m.grid;
      FlowState& f = c.m.flow;
      double lo = 1e30, hi = -1e30;
      for (int i = 1; i <= g.ncells; ++i) lo = std::min(lo, g.zb(i)), hi = std::max(hi, g.zb(i));
      const double eta0 = 0.5 * (lo + hi);
      c.set_level([&](double, double) { return eta0; });
      for (int i = 1; i <= g.ncells; ++i) {
        if (f.iwet(i) == 0) f.p(i) = f.p1(i) = c.m.hydro.grav * g.zb(i);
      }
      const Array1<int> wet0 = f.iwet;
      int ndry = 0;
      for (int i = 1; i <= g.ncells; ++i) ndry += 1 - wet0(i);
      ASSERT_GT(ndry, 0);
      ASSERT_LT(ndry, g.ncells);
      for (int n = 0; n < 6; ++n) c.step();
      double drift = 0.0;
      for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(f.iwet(i), wet0(i)) << i;
        if (wet0(i) == 0) continue;
        drift = std::max({drift, std::fabs(f.u(i)), std::fabs(f.v(i)), std::fabs(f.eta(i) - eta0)});
      }
      EXPECT_LT(drift, 1e-8);
    }
  }
}

// A gyre that keeps clear of the shores: the stream function sin(pi X) sin(pi Y) over the box of
// the cell centres (X, Y from 0 to 1), scaled to a largest speed near `speed`, made the old
// level of the next step.
void start_gyre(FlowCase& c, double speed) {
  FlowModel& m = c.m;
  FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  for (int i = 1; i <= g.ncells; ++i) {
    x0 = std::min(x0, g.x(i)), x1 = std::max(x1, g.x(i));
    y0 = std::min(y0, g.y(i)), y1 = std::max(y1, g.y(i));
  }
  const double pi = std::numbers::pi;
  for (int i = 1; i <= g.ncells; ++i) {
    const double X = (g.x(i) - x0) / (x1 - x0), Y = (g.y(i) - y0) / (y1 - y0);
    f.u(i) = speed * std::sin(pi * X) * std::cos(pi * Y);
    f.v(i) = -speed * std::cos(pi * X) * std::sin(pi * Y) * (x1 - x0) / (y1 - y0);
  }
  // The fluxes, gradients and face values follow the velocities, as after a hot start.
  flow_derive_state(m, c.d);
  flow_update(m);
}

double top_speed(const FlowCase& c) {
  double s = 0.0;
  for (int i = 1; i <= c.m.grid.ncells; ++i)
    s = std::max(s, std::hypot(c.m.flow.u(i), c.m.flow.v(i)));
  return s;
}

TEST(DeferredCorrectionFlowStep, GyreTurnsWithEveryScheme) {
  for (const GridForm& form : kForms) {
    std::vector<double> upwind_u;
    for (const char* scheme : kStepSchemes) {
      SCOPED_TRACE(std::string(form.name) + " " + scheme);
      FlowCase c;
      setup(c, form, scheme);
      start_gyre(c, 0.3);
      const double v0 = c.volume();
      const double s0 = top_speed(c);
      for (int n = 0; n < 6; ++n) c.step();
      EXPECT_NEAR(c.volume(), v0, 1e-6 * v0);  // within the outer iteration's tolerance
      EXPECT_LT(top_speed(c), 1.05 * s0);
      EXPECT_GT(top_speed(c), 0.2 * s0);
      const std::vector<double>& u = c.m.flow.u.vec();
      const int code = c.m.hydro.advection_scheme;
      if (code == adv_upwind) upwind_u = u;
      if (code >= adv_hlpa && code <= adv_hoab) {
        ASSERT_FALSE(upwind_u.empty());
        double diff = 0.0;
        for (size_t i = 0; i < static_cast<size_t>(c.m.grid.ncells); ++i)
          diff = std::max(diff, std::fabs(u[i] - upwind_u[i]));
        EXPECT_GT(diff, 1e-6 * s0);
      }
    }
  }
}

}  // namespace
}  // namespace kav
