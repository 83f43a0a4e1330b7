// Runs with open boundaries, checked against what does not depend on the scheme: a lake held at
// its own level by a boundary stays at rest, a raised boundary level fills a closed channel to it
// on every grid form, a steady channel carries its inflow out with the surface slope of Manning's
// formula, a hydrograph's volume goes into storage and out through the other boundary, the water
// balance closes with the boundary fluxes, and the forcing takes the start date's hour of year.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "flow/flow_case.h"
#include "grid/grid.h"
#include "model/flow_model.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav::test {
namespace {

constexpr double kOpenGrav = 9.81;

enum class Form { cartesian, telescoping, mesh };

std::string form_name(Form f) {
  switch (f) {
    case Form::cartesian:
      return "Cartesian";
    case Form::telescoping:
      return "Telescoping";
    case Form::mesh:
      return "Mesh";
  }
  return {};
}

// A channel 300 m wide and about 2 km long, depth H, closed but for its west end, whose boundary
// string is named by the cards `west` returns for the form.
//   Cartesian: 20 by 3 cells of 100 m, the west column as a cell string.
//   Telescoping: 8 columns of 100 m cells, a band of 4 by 6 cells of 50 m across the whole
//     width, 8 more columns of 100 m cells: every cell beside the band has two neighbours across
//     one side. The west column as a cell string.
//   Mesh: a jittered lattice of 100 m, 20 by 3, every third square cut into two triangles; the
//     west edge as a node string.
struct OpenChannel {
  FlowCase c;
  Form form;

  OpenChannel(Form f, double H) : form(f) {
    switch (f) {
      case Form::cartesian:
        c.write("case.cart", cart_grid(20, 3, 100.0, 100.0, [H](int, int) { return H; }));
        c.write("west.bid", "1\n3\n1 21 41\n");
        break;
      case Form::telescoping:
        c.write("case.tel", telescoping_channel(H));
        c.write("west.bid", "1\n3\n1 2 3\n");
        break;
      case Form::mesh:
        c.write("case.2dm", mesh_channel(H));
        break;
    }
  }

  std::string grid_cards() const {
    return form == Form::mesh ? "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n"
                              : "GRID_FILE case.cart\n";
  }
  std::string west() const {
    return form == Form::mesh ? "  NODESTRING case.2dm 1\n" : "  CELLSTRING west.bid 1\n";
  }

  // Cells numbered column by column from the west: 8 by 3 coarse, 4 by 6 fine, 8 by 3 coarse.
  static std::string telescoping_channel(double H) {
    const int nw = 8, nf = 4, ne = 8;
    auto west_id = [](int c, int r) { return (c - 1) * 3 + r; };
    auto fine_id = [&](int c, int s) { return nw * 3 + (c - 1) * 6 + s; };
    auto east_id = [&](int c, int r) { return nw * 3 + nf * 6 + (c - 1) * 3 + r; };
    std::string t =
        "Telescoping channel\n0.0 0.0 0.0 " + std::to_string(nw * 3 + nf * 6 + ne * 3) + "\n";
    auto line = [&](int id, double x, double y, double d, std::array<int, 8> nb) {
      t += fmt::format("{} {} {} {} {}", id, x, y, d, d);
      for (int n : nb) t += fmt::format(" {}", n);
      t += fmt::format(" {}\n", H);
    };
    for (int c = 1; c <= nw; ++c) {
      for (int r = 1; r <= 3; ++r) {
        const int n = r < 3 ? west_id(c, r + 1) : 0;
        const int s = r > 1 ? west_id(c, r - 1) : 0;
        const int w = c > 1 ? west_id(c - 1, r) : 0;
        // The east side's halves run north then south.
        std::array<int, 2> e{c < nw ? west_id(c + 1, r) : fine_id(1, 2 * r),
                             c < nw ? 0 : fine_id(1, 2 * r - 1)};
        line(west_id(c, r), (c - 0.5) * 100.0, (r - 0.5) * 100.0, 100.0,
             {n, 0, e[0], e[1], s, 0, w, 0});
      }
    }
    for (int c = 1; c <= nf; ++c) {
      for (int s = 1; s <= 6; ++s) {
        const int n = s < 6 ? fine_id(c, s + 1) : 0;
        const int so = s > 1 ? fine_id(c, s - 1) : 0;
        const int e = c < nf ? fine_id(c + 1, s) : east_id(1, (s + 1) / 2);
        const int w = c > 1 ? fine_id(c - 1, s) : west_id(nw, (s + 1) / 2);
        line(fine_id(c, s), nw * 100.0 + (c - 0.5) * 50.0, (s - 0.5) * 50.0, 50.0,
             {n, 0, e, 0, so, 0, w, 0});
      }
    }
    for (int c = 1; c <= ne; ++c) {
      for (int r = 1; r <= 3; ++r) {
        const int n = r < 3 ? east_id(c, r + 1) : 0;
        const int s = r > 1 ? east_id(c, r - 1) : 0;
        const int e = c < ne ? east_id(c + 1, r) : 0;
        // The west side's halves run south then north.
        std::array<int, 2> w{c > 1 ? east_id(c - 1, r) : fine_id(nf, 2 * r - 1),
                             c > 1 ? 0 : fine_id(nf, 2 * r)};
        line(east_id(c, r), (nw + 2 + c - 0.5) * 100.0, (r - 0.5) * 100.0, 100.0,
             {n, 0, e, 0, s, 0, w[0], w[1]});
      }
    }
    return t;
  }

  static std::string mesh_channel(double H) {
    const int nx = 20, ny = 3;
    testing::MeshBuilder b;
    auto id = [&](int i, int j) {
      const bool inner = i > 0 && i < nx && j > 0 && j < ny;
      const double jx = inner ? 15.0 * ((i * 7 + j * 3) % 5 - 2) : 0.0;
      return b.node(100.0 * i + jx, 100.0 * j - 0.5 * jx, H);
    };
    int k = 0;
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        if (++k % 3 == 0) {
          b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
          b.element({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        } else {
          b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
        }
      }
    }
    std::vector<int> west;
    for (int j = 0; j <= ny; ++j) west.push_back(id(0, j));
    b.string(west);
    return b.text();
  }
};

std::string wse_boundary(const std::string& string_card, double level) {
  return "BOUNDARY_BEGIN\n" + string_card + "  WSE_BEGIN\n    WSE_CONSTANT " +
         fmt::format("{}", level) + "\n  WSE_END\nBOUNDARY_END\n";
}

class OpenAtRest : public ::testing::TestWithParam<Form> {};

// A lake held at its own level by the boundary: nothing moves.
TEST_P(OpenAtRest, LakeHeldAtItsLevelStaysStill) {
  OpenChannel ch(GetParam(), 4.0);
  FlowCase& c = ch.c;
  c.setup(ch.grid_cards() + basic_cards(300.0, "MANNINGS_N_CONSTANT 0.025\n") +
          wse_boundary(ch.west(), 0.3));
  ASSERT_EQ(c.m.bound.h_str.size(), 1u);
  ASSERT_EQ(c.m.bound.h_str[0].nbcells, 3);
  c.set_level([](double, double) { return 0.3; });
  for (int n = 0; n < 50; ++n) c.step();
  const FlowState& f = c.m.flow;
  for (int i = 1; i <= c.m.grid.ncells; ++i) {
    EXPECT_NEAR(f.p(i) / kOpenGrav, 0.3, 1e-8) << i;
    EXPECT_LT(std::hypot(f.u(i), f.v(i)), 1e-8) << i;
  }
}

// The boundary raised to 0.1 m under the ramp fills the channel to it.
TEST_P(OpenAtRest, RaisedBoundaryFillsTheChannelToItsLevel) {
  OpenChannel ch(GetParam(), 5.0);
  FlowCase& c = ch.c;
  c.setup(ch.grid_cards() +
          "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000.0 hrs\nRAMP_DURATION 0.05 days\n"
          "TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\nMANNINGS_N_CONSTANT 0.03\n" +
          wse_boundary(ch.west(), 0.1));
  c.set_level([](double, double) { return 0.0; });
  double area = 0.0;
  for (int i = 1; i <= c.m.grid.ncells; ++i) area += c.m.grid.areap(i);
  const double v0 = c.volume();
  for (int n = 0; n < 600; ++n) c.step();  // 10 h
  const FlowState& f = c.m.flow;
  for (int i = 1; i <= c.m.grid.ncells; ++i) {
    EXPECT_NEAR(f.p(i) / kOpenGrav, 0.1, 1e-3) << i;
    EXPECT_LT(std::hypot(f.u(i), f.v(i)), 1e-3) << i;
  }
  EXPECT_NEAR(c.volume() - v0, 0.1 * area, 1e-3 * area);
}

INSTANTIATE_TEST_SUITE_P(GridForms, OpenAtRest,
                         ::testing::Values(Form::cartesian, Form::telescoping, Form::mesh),
                         [](const auto& info) { return form_name(info.param); });

// ---- A channel with flux in at one end and a water level at the other ----

// A Cartesian channel of nx by 3 cells of 100 m, depth H: a flux string on the west column, a
// water level of 0 on the east column.
struct FlowThrough {
  static constexpr int ny = 3;
  FlowCase c;
  FlowThrough(int nx, double H, const std::string& flux_block, const std::string& cards) {
    c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [H](int, int) { return H; }));
    std::string west = "1\n3\n", east = "1\n3\n";
    for (int j = 1; j <= ny; ++j) {
      west += std::to_string((j - 1) * nx + 1) + " ";
      east += std::to_string(j * nx) + " ";
    }
    c.write("west.bid", west + "\n");
    c.write("east.bid", east + "\n");
    c.setup("GRID_FILE case.cart\n" + cards +
            "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n" + flux_block +
            "  FLUX_END\nBOUNDARY_END\n" + wse_boundary("  CELLSTRING east.bid 1\n", 0.0));
    c.set_level([](double, double) { return 0.0; });
  }
  // The flux out through the water-level string (m3/s).
  double outflow() const {
    const HStr& h = c.m.bound.h_str.at(0);
    double q = 0.0;
    for (int j = 1; j <= h.nbcells; ++j) q += c.m.flow.flux(h.faces(j), h.cells(j));
    return q;
  }
  // The flux in through the flux string (m3/s).
  double inflow() const {
    const QStr& q = c.m.bound.q_str.at(0);
    double s = 0.0;
    for (int j = 1; j <= q.nbcells; ++j) s -= c.m.flow.flux(q.faces(j), q.cells(j));
    return s;
  }
};

TEST(OpenChannel, SteadyFlowCarriesItsInflowOutWithManningsSlope) {
  const int nx = 30;
  const double H = 5.0, Q = 750.0, n = 0.04, B = 300.0;
  FlowThrough ch(nx, H, fmt::format("    FLUX_CONSTANT {} m^3/s\n", Q),
                 "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000.0 hrs\nRAMP_DURATION 0.05 "
                 "days\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n" +
                     fmt::format("MANNINGS_N_CONSTANT {}\n", n));
  FlowModel& m = ch.c.m;
  for (int s = 0; s < 600; ++s) ch.c.step();  // 10 h
  EXPECT_NEAR(ch.inflow(), Q, 1e-9 * Q);
  EXPECT_NEAR(ch.outflow(), Q, 1e-3 * Q);
  // The middle row, away from both ends: the surface slope against the friction slope of the
  // reach's mean depth.
  const int a = nx + 6, b = nx + nx - 5;
  const double slope = (m.flow.p(a) - m.flow.p(b)) / kOpenGrav / (m.grid.x(b) - m.grid.x(a));
  double hm = 0.0;
  for (int i = a; i <= b; ++i) hm += m.flow.h(i);
  hm /= b - a + 1;
  const double u = Q / (B * hm);
  EXPECT_NEAR(slope / (n * n * u * u / std::pow(hm, 4.0 / 3.0)), 1.0, 0.02);
}

// The flux in through a hydrograph goes into storage and out through the water-level string:
// every step's volume change matches ramp * Q(t) dt less the outflow, within what the pressure
// residual leaves, and the string's faces carry -ramp * Q(t) without a distribution warning.
TEST(OpenChannel, HydrographVolumeGoesIntoStorageAndOut) {
  struct Case {
    const char* name;
    bool outlet;
  };
  for (const Case& k : {Case{"basin", false}, Case{"channel", true}}) {
    FlowCase c;
    const int nx = 10, ny = 3;
    c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [](int, int) { return 3.0; }));
    c.write("west.bid", "1\n3\n1 11 21\n");
    c.write("east.bid", "1\n3\n10 20 30\n");
    // Fills for an hour, then drains for an hour (hours, m3/s).
    c.write("q.xys", "XYS 1 5 hydrograph\n0 0\n0.5 60\n1.0 0\n1.5 -40\n2.0 0\n");
    std::string cards = "GRID_FILE case.cart\n" + basic_cards(60.0) +
                        "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    CURVE q.xys\n"
                        "    FLUX_UNITS m^3/s\n    ORDER 1\n  FLUX_END\nBOUNDARY_END\n";
    if (k.outlet) cards += wse_boundary("  CELLSTRING east.bid 1\n", 0.0);
    c.setup(cards);
    c.set_level([](double, double) { return 0.0; });
    FlowModel& m = c.m;
    const double area = nx * ny * 1e4;
    auto hydrograph = [](double t) {
      const double pts[5][2] = {{0, 0}, {0.5, 60}, {1.0, 0}, {1.5, -40}, {2.0, 0}};
      for (int i = 0; i < 4; ++i)
        if (t <= pts[i + 1][0])
          return pts[i][1] + (pts[i + 1][1] - pts[i][1]) * (t - pts[i][0]) / 0.5;
      return 0.0;
    };
    double v = c.volume();
    double in_total = 0.0;
    for (int n = 0; n < 120; ++n) {
      c.step();
      const double Qt = m.clock.ramp * hydrograph(m.clock.timehrs);
      const QStr& q = m.bound.q_str[0];
      double sum = 0.0;
      for (int j = 1; j <= q.nbcells; ++j) sum += m.flow.flux(q.faces(j), q.cells(j));
      EXPECT_NEAR(sum, -Qt, 1e-9 * 60.0) << k.name << " step " << n;
      double out = 0.0;
      if (k.outlet) {
        const HStr& h = m.bound.h_str[0];
        for (int j = 1; j <= h.nbcells; ++j) out += m.flow.flux(h.faces(j), h.cells(j));
      }
      const double vn = c.volume();
      EXPECT_NEAR(vn - v, (Qt - out) * 60.0, area * m.hydro.pres_target_res / kOpenGrav + 1e-6)
          << k.name << " step " << n;
      v = vn;
      in_total += Qt * 60.0;
    }
    // Filled by 60 m3/s over an hour's half-triangle and drained by 40: 36000 m3 net in.
    EXPECT_NEAR(in_total, 0.5 * 3600 * (60.0 - 40.0), 0.5 * 3600 * 100.0 * 0.02) << k.name;
    EXPECT_EQ(c.screen().find("Problem distributing flow"), std::string::npos) << k.name;
  }
}

// The same channel on one and on four threads: the fields after two steps agree to the
// round-off of the solvers' sums.
TEST(OpenChannel, OneAndFourThreadsGiveTheSameFields) {
  auto run = [](int threads) {
    FlowThrough ch(12, 4.0, "    FLUX_CONSTANT 200 m^3/s\n",
                   "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000.0 hrs\nRAMP_DURATION 0.0 "
                   "days\nMANNINGS_N_CONSTANT 0.03\n" +
                       fmt::format("NUM_THREADS {}\n", threads));
    testing::force_team(ch.c.m.hydro, threads);
    for (int n = 0; n < 2; ++n) ch.c.step();
    const FlowState f = ch.c.m.flow;
    omp_set_num_threads(1);
    return f;
  };
  const testing::TeamSetting team("false");
  const FlowState one = run(1);
  const FlowState four = run(4);
  ASSERT_EQ(one.p.size(), four.p.size());
  for (int i = 1; i <= one.p.size(); ++i) {
    EXPECT_NEAR(one.p(i), four.p(i), 1e-9) << i;
    EXPECT_NEAR(one.u(i), four.u(i), 1e-9) << i;
    EXPECT_NEAR(one.v(i), four.v(i), 1e-9) << i;
  }
}

// ---- The water balance of open-boundary runs ----

// The balance block counts what crosses every boundary string, the cross-shore ones included:
// its boundary efflux is the sum of the strings' face fluxes step by step, and storage change
// plus that efflux closes. With a flux in and a level out it closes to what the pressure residual
// leaves each step. A cross-shore face that water leaves by holds its level through the
// coefficient of the cell's opposite face, and its flux takes the correction that coefficient
// gives, so the cross-shore strings close to the residual as well.
TEST(OpenWaterBalance, ClosesWithTheBoundaryFluxes) {
  struct Case {
    const char* name;
    std::string boundaries;
    double of_storage;  // the imbalance allowed beyond the residual's, as a part of the storage
  };
  const std::vector<Case> cases{
      {"flux and water level",
       "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_CONSTANT 50 m^3/s\n"
       "  FLUX_END\nBOUNDARY_END\n" +
           wse_boundary("  CELLSTRING east.bid 1\n", 0.05),
       0.0},
      {"cross-shore",
       wse_boundary("  CELLSTRING south.bid 1\n", 0.1) +
           "CROSS-SHORE_CELLSTRING west.bid 1\nCROSS-SHORE_CELLSTRING east.bid 1\n",
       0.0}};
  for (const Case& k : cases) {
    FlowCase c;
    const int nx = 8, ny = 6;
    c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [](int, int j) { return 6.0 - 0.5 * j; }));
    // The west and east columns above the south row; the south row.
    std::string west = "1\n5\n", east = "1\n5\n", south = "1\n8\n";
    for (int j = 2; j <= ny; ++j) {
      west += std::to_string((j - 1) * nx + 1) + " ";
      east += std::to_string(j * nx) + " ";
    }
    for (int i = 1; i <= nx; ++i) south += std::to_string(i) + " ";
    c.write("west.bid", west + "\n");
    c.write("east.bid", east + "\n");
    c.write("south.bid", south + "\n");
    c.setup(
        "GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1000.0 hrs\n"
        "RAMP_DURATION 0.02 days\nMANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n" +
        k.boundaries);
    c.set_level([](double, double) { return 0.0; });
    const FlowModel& m = c.m;
    const double v0 = c.volume();
    double efflux = 0.0;
    double last = 0.0;
    for (int n = 0; n < 180; ++n) {
      const double before = m.step.wb.cum_storage + m.step.wb.cum_bnd_efflux;
      c.step();
      for (const BndStr& s : m.bound.bnd_str)
        for (int j = 1; j <= s.ncells; ++j)
          efflux += m.flow.flux(s.faces(j), s.cells(j)) * m.clock.dt;
      last = m.step.wb.cum_storage + m.step.wb.cum_bnd_efflux - before;
    }
    const WaterBalance& wb = m.step.wb;
    const double area = nx * ny * 1e4;
    const double per_step = area * m.hydro.pres_target_res / kOpenGrav;
    EXPECT_GT(std::fabs(wb.cum_storage), 1000.0) << k.name;  // water did cross
    EXPECT_NEAR(wb.cum_bnd_efflux, efflux, 1e-9 * std::fabs(wb.cum_storage)) << k.name;
    EXPECT_NEAR(wb.cum_bnd_efflux, wb.cum_face_efflux, 1e-9 * std::fabs(wb.cum_storage)) << k.name;
    EXPECT_NEAR(wb.cum_storage, c.volume() - v0, 1e-6 * std::fabs(wb.cum_storage)) << k.name;
    EXPECT_NEAR(wb.cum_storage + wb.cum_bnd_efflux, 0.0,
                180 * per_step + k.of_storage * std::fabs(wb.cum_storage))
        << k.name;
    EXPECT_LT(std::fabs(last), per_step) << k.name;
    EXPECT_NE(c.diag_file().find(" Cumulative Water Percent Mass Error:"), std::string::npos);
  }
}

// ---- The hour of the year of nodal phases ----

// A tidal string's nodal phases count from 1 January 00:00 of the start year: the step's forcing
// takes the clock's hours since then. Without a start date the hours are the run's own.
TEST(OpenForcing, NodalPhasesCountFromTheStartOfTheYear) {
  struct Case {
    std::string date;
    double hours_of_year;
  };
  for (const Case& k : {Case{"STARTING_DATE_TIME 2014-03-02 06:00:00\n", (31 + 28 + 1) * 24.0 + 6},
                        Case{"", 0.0}}) {
    FlowCase c;
    c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
    c.write("west.bid", "1\n3\n1 5 9\n");
    c.setup("GRID_FILE case.cart\n" + basic_cards(600.0) + k.date +
            wse_boundary("  CELLSTRING west.bid 1\n", 0.0));
    c.set_level([](double, double) { return 0.0; });
    FlowModel& m = c.m;
    EXPECT_NEAR(m.clock.bnd_time_ref, k.hours_of_year, 1e-9) << k.date;
    // A tidal record on the same cells (its own set-up comes with the tidal boundaries).
    TidStr& t = bound_add_tidal(m.bound);
    const HStr& h = m.bound.h_str[0];
    t.nbcells = h.nbcells;
    t.cells = h.cells;
    t.faces = h.faces;
    t.tidal = true;
    t.nconst = 1;
    t.amp = Array1<double>(1, 0.8);
    t.speed = Array1<double>(1, 0.5058681);  // M2, rad/h
    t.phase = Array1<double>(1, 0.4);
    t.nodal = Array1<double>(1, 1.02);
    t.eqarg = Array1<double>(1, 1.3);
    t.wseinit = t.wseadj = Array1<double>(t.nbcells, 0.0);
    m.clock.timehrs = 7.5;
    m.clock.ramp = 1.0;
    flow_forcing_eval(m, c.d);
    const double want = 0.8 * 1.02 * std::cos(0.5058681 * (7.5 + k.hours_of_year) + 1.3 - 0.4);
    for (int j = 1; j <= t.nbcells; ++j)
      EXPECT_NEAR(m.bound.tid_str[0].wsecell(j), want, 1e-12) << k.date;
  }
}

}  // namespace
}  // namespace kav::test
