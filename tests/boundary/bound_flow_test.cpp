// Open boundaries driving the flow: a water-level boundary setting a channel's level, a flux
// boundary filling a closed basin at ramp * Q * t, and the boundary routines on their own: the
// forcing under the ramp, the flux distribution, the set-up along a string, the cross-shore
// sweeps and the pressure-correction terms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>

#include "boundary/boundary.h"
#include "flow/flow_case.h"
#include "grid/grid.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav::test {
namespace {

constexpr double kGrav = 9.81;

// A Cartesian grid of nx by ny square cells, its cells by column and row from the south-west
// corner, and the face of a cell with a direction code (1 north, 2 east, 3 south, 4 west).
struct CartesianGrid {
  testing::DrawnGrid dg;
  const GridGeometry& g = dg.g;
  CartesianGrid(int nx, int ny, double width)
      : dg(testing::drawn_grid(std::vector<std::string>(static_cast<size_t>(ny),
                                                        std::string(static_cast<size_t>(nx), '2')),
                               width)) {}
  int cell(int i, int j) const { return dg.id(i, j); }
  int face_toward(int c, int dir) const {
    for (int k = 1; k <= g.ncface(c); ++k)
      if (g.idirface(k, c) == dir) return k;
    return 0;
  }
};

// The ids of a column of cells of a Cartesian grid of nx by ny (row after row from the
// south-west corner) as a one-string ".bid" file.
std::string column_bid(int nx, int ny, int i) {
  std::string t = "1\n" + std::to_string(ny) + "\n";
  for (int j = 1; j <= ny; ++j) t += std::to_string((j - 1) * nx + i) + " ";
  return t + "\n";
}

// A channel of nx by 3 cells of 100 m, depth H, with a water-level boundary at its west end.
struct Channel {
  static constexpr int ny = 3;
  FlowCase c;
  Channel(int nx, double H, double dt, const std::string& bounds, const std::string& extra) {
    c.write("case.cart", cart_grid(nx, ny, 100.0, 100.0, [H](int, int) { return H; }));
    c.write("west.bid", column_bid(nx, ny, 1));
    c.write("east.bid", column_bid(nx, ny, nx));
    c.setup("GRID_FILE case.cart\n" +
            fmt::format("HYDRO_TIMESTEP {} sec\nSIMULATION_DURATION 1000.0 hrs\n"
                        "TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n",
                        dt) +
            extra + bounds);
    c.set_level([](double, double) { return 0.0; });
  }
};

std::string wse_block(const std::string& file, double level) {
  return "BOUNDARY_BEGIN\n  CELLSTRING " + file + " 1\n  WSE_BEGIN\n    WSE_CONSTANT " +
         std::to_string(level) + "\n  WSE_END\nBOUNDARY_END\n";
}

TEST(BoundFlow, WaterLevelBoundarySetsTheChannelLevelUnderTheRamp) {
  Channel ch(20, 5.0, 60.0, wse_block("west.bid", 0.1),
             "RAMP_DURATION 0.05 days\nMANNINGS_N_CONSTANT 0.03\n");
  FlowModel& m = ch.c.m;
  ASSERT_EQ(m.bound.h_str.size(), 1u);
  for (int j = 1; j <= m.bound.h_str[0].nbcells; ++j)
    EXPECT_LT(m.grid.x(m.bound.h_str[0].cells(j)), 100.0);
  const double v0 = ch.c.volume();
  const int nsteps = 600;  // 10 h
  for (int n = 0; n < nsteps; ++n) ch.c.step();
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_NEAR(m.flow.p(i) / kGrav, 0.1, 1e-3) << i;
    EXPECT_LT(std::hypot(m.flow.u(i), m.flow.v(i)), 1e-3) << i;
  }
  EXPECT_NEAR(ch.c.volume() - v0, 0.1 * 20 * 3 * 1e4, 0.1 * 60 * 1e4 * 0.01);
}

TEST(BoundFlow, QuarterWavePeriodOfAChannelClosedAtOneEnd) {
  const int nx = 40;
  const double H = 10.0, L = nx * 100.0;
  const double T = 4.0 * L / std::sqrt(kGrav * H);
  const double dt = T / 80.0;
  Channel ch(nx, H, dt, wse_block("west.bid", 0.01),
             "RAMP_DURATION 0.0001 days\nMANNINGS_N_CONSTANT 0.001\n");
  FlowModel& m = ch.c.m;
  const int east = nx;  // the first row's last cell
  std::vector<double> eta;
  for (int n = 0; n < 320; ++n) {
    ch.c.step();
    eta.push_back(m.flow.p(east) / kGrav - 0.01);
  }
  std::vector<double> up;
  for (size_t n = 1; n < eta.size(); ++n) {
    if (eta[n - 1] < 0.0 && eta[n] >= 0.0)
      up.push_back((n - 1 + eta[n - 1] / (eta[n - 1] - eta[n])) * dt);
  }
  ASSERT_GE(up.size(), 3u);
  const double Tn = (up.back() - up.front()) / (up.size() - 1);
  EXPECT_NEAR(Tn / T, 1.0, 0.02);
}

TEST(BoundFlow, FluxBoundaryFillsAClosedBasinAtRampTimesQ) {
  const int nx = 10;
  FlowCase c;
  c.write("case.cart", cart_grid(nx, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  c.write("west.bid", column_bid(nx, 3, 1));
  const double Q = 30.0;
  const double dt = 60.0;
  c.setup("GRID_FILE case.cart\n" + basic_cards(dt) +
          "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_CONSTANT " +
          std::to_string(Q) + " m^3/s\n  FLUX_END\nBOUNDARY_END\n");
  c.set_level([](double, double) { return 0.0; });
  FlowModel& m = c.m;
  double v = c.volume();
  const double area = nx * 3 * 1e4;
  for (int n = 0; n < 60; ++n) {
    c.step();
    double sum = 0.0;
    const QStr& q = m.bound.q_str[0];
    for (int j = 1; j <= q.nbcells; ++j) sum += m.flow.flux(q.faces(j), q.cells(j));
    EXPECT_NEAR(sum, -m.clock.ramp * Q, 1e-9 * Q);
    const double vn = c.volume();
    EXPECT_NEAR(vn - v, m.clock.ramp * Q * dt, area * m.hydro.pres_target_res / kGrav + 1e-6) << n;
    v = vn;
  }
  EXPECT_EQ(c.screen().find("Problem distributing flow"), std::string::npos);
}

// A flux string on a bank above the water carries nothing: the step says so in four lines, once in
// each time step however often it shares the flux, and the basin keeps its volume.
TEST(BoundFlow, FluxStringOnADryBankWarnsInTheStep) {
  const int nx = 6;
  FlowCase c;
  c.write("case.cart",
          cart_grid(nx, 3, 100.0, 100.0, [](int i, int) { return i == 1 ? -1.0 : 3.0; }));
  c.write("west.bid", column_bid(nx, 3, 1));
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0) +
          "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_CONSTANT 30 m^3/s\n"
          "  FLUX_END\nBOUNDARY_END\n");
  c.set_level([](double, double) { return 0.0; });
  const double v0 = c.volume();
  for (int n = 0; n < 3; ++n) c.step();
  EXPECT_NEAR(c.volume(), v0, 1e-6 * v0);
  const std::string screen = c.screen();
  const size_t at = screen.find("WARNING: Problem distributing flow at flux boundary");
  ASSERT_NE(at, std::string::npos) << screen;
  std::istringstream lines(screen.substr(at));
  std::string line;
  std::getline(lines, line);
  for (const char* label : {"  Flux Boundary:   ", "  Specified Flux:  ", "  Calculated Flux: "}) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(label, 0), 0u) << line;
  }
  EXPECT_NE(line.find(" m^3/s"), std::string::npos) << line;
  // Once in each of the three steps (it came in each of the step's two shares per outer iteration).
  size_t n = 0;
  for (size_t p = screen.find("Problem distributing"); p != std::string::npos;
       p = screen.find("Problem distributing", p + 1))
    ++n;
  EXPECT_EQ(n, 3u);
}

// ---- The routines alone ----

TEST(BoundEval, RampSeriesEndsAndOrder) {
  Boundaries b;
  QStr& q = bound_add_flux(b);
  q.fluxtype = 2;
  q.ntimes = 2;
  q.iorder = 3;
  q.times = Array1<double>(2);
  q.fluxes = Array1<double>(2);
  q.times(1) = 1.0, q.times(2) = 3.0;
  q.fluxes(1) = 10.0, q.fluxes(2) = 30.0;
  HStr& h = bound_add_wse(b);
  h.nbcells = 2;
  h.cells = Array1<int>(2, 1);
  h.faces = Array1<int>(2, 1);
  h.wseconst = 1.0;
  h.wseinit = Array1<double>(2, 0.2);
  h.wseadj = Array1<double>(2, 0.0);
  h.wseadj(2) = 0.5;
  const Array1<double> depth(4, 1.0);
  struct Row {
    double t, ramp, q, wse1, wse2;
  };
  for (const Row& r :
       {Row{2.0, 0.0, 0.0, 0.2, 0.2}, Row{2.0, 0.5, 10.0, 0.6, 0.85}, Row{0.0, 1.0, 10.0, 1.0, 1.5},
        Row{9.0, 1.0, 30.0, 1.0, 1.5}, Row{1.5, 1.0, 15.0, 1.0, 1.5}}) {
    bound_eval(b, r.t, r.ramp, depth);
    EXPECT_NEAR(b.q_str[0].qflux, r.q, 1e-12) << r.t << " " << r.ramp;
    EXPECT_NEAR(b.h_str[0].wsecell(1), r.wse1, 1e-12);
    EXPECT_NEAR(b.h_str[0].wsecell(2), r.wse2, 1e-12);
  }
}

TEST(BoundEval, RatingCurveBeyondItsEndGivesTheLastFlux) {
  Boundaries b;
  QStr& q = bound_add_flux(b);
  q.fluxtype = 3;
  q.nbcells = 1;
  q.cells = Array1<int>(1, 1);
  q.faces = Array1<int>(1, 1);
  q.nrating = 3;
  q.rating_wse = Array1<double>(3);
  q.rating_flux = Array1<double>(3);
  for (int k = 1; k <= 3; ++k) q.rating_wse(k) = k, q.rating_flux(k) = 10.0 * k * k;
  Array1<double> depth(1, 7.0);
  bound_eval(b, 0.0, 1.0, depth);
  EXPECT_DOUBLE_EQ(b.q_str[0].qflux, 90.0);
  depth(1) = 1.5;
  bound_eval(b, 0.0, 1.0, depth);
  EXPECT_DOUBLE_EQ(b.q_str[0].qflux, 25.0);
}

TEST(BoundEval, HarmonicSumAndNodalShiftAndDatabaseRotation) {
  TidStr t;
  t.nbcells = 1;
  t.tidal = false;
  t.nconst = 2;
  t.amp = Array1<double>(2);
  t.speed = Array1<double>(2);
  t.phase = Array1<double>(2);
  t.amp(1) = 0.5, t.speed(1) = 0.5, t.phase(1) = 0.3;
  t.amp(2) = 0.2, t.speed(2) = 1.1, t.phase(2) = 2.0;
  const double tt = 7.3;
  EXPECT_NEAR(bound_tidal_level(t, 1, tt, 100.0),
              0.5 * std::cos(0.5 * tt - 0.3) + 0.2 * std::cos(1.1 * tt - 2.0), 1e-12);
  t.tidal = true;
  t.nodal = Array1<double>(2, 1.0);
  t.eqarg = Array1<double>(2, 0.0);
  // A start one day later: every constituent's phase moves by 24 * speed.
  const double shifted = bound_tidal_level(t, 1, tt, 24.0);
  t.phase(1) -= 24.0 * 0.5;
  t.phase(2) -= 24.0 * 1.1;
  EXPECT_NEAR(bound_tidal_level(t, 1, tt, 0.0), shifted, 1e-9);

  Boundaries b;
  TdbhvStr& s = bound_add_tdb_wse_vel(b);
  s.nbcells = 1;
  s.ncon = 1;
  s.vel_rot_angle = 90.0;
  s.wse_amp = s.u_amp = s.v_amp = s.wse_phase = s.u_phase = s.v_phase = Array2<double>(1, 1);
  s.u_amp(1, 1) = 1.0;
  s.con_nodal = Array1<double>(1, 1.0);
  s.con_eqarg = s.con_speed = Array1<double>(1, 0.0);
  bound_eval(b, 0.0, 1.0, Array1<double>(1, 1.0));
  EXPECT_NEAR(b.tdbhv_str[0].ucell(1), 0.0, 1e-12);
  EXPECT_NEAR(b.tdbhv_str[0].vcell(1), -1.0, 1e-12);
}

// A flux string on the west column of a 4 by 3 grid of 10 m cells.
struct FluxGrid {
  CartesianGrid grid{4, 3, 10.0};
  FlowState f;
  Boundaries b;
  Array1<double> n;
  FluxGrid() {
    const GridGeometry& g = grid.g;
    f.iwet = Array1<int>(g.ncellsD, 1);
    f.u = f.v = Array1<double>(g.ncellsD, 0.0);
    f.hk = Array2<double>(g.nmaxfaces, g.ncellsD, 2.0);
    f.flux = Array2<double>(g.nmaxfaces, g.ncellsD, 0.0);
    n = Array1<double>(g.ncellsD, 0.02);
    QStr& q = bound_add_flux(b);
    q.nbcells = 3;
    q.cells = Array1<int>(3);
    q.faces = Array1<int>(3);
    for (int j = 1; j <= 3; ++j) {
      q.cells(j) = grid.cell(1, j);
      q.faces(j) = grid.face_toward(q.cells(j), 4);
    }
    q.qangle = 0.0;  // entering eastward through the west faces
  }
};

TEST(BoundFlux, SharesByConveyanceAndTheWarning) {
  struct Row {
    const char* name;
    double qflux;
    double deep;  // face depth of the middle cell
    bool dry;
    double share_ratio;  // middle face flux over the first's
    bool warns;
  };
  for (const Row& r :
       {Row{"uniform", 12.0, 2.0, false, 1.0, false},
        Row{"twice as deep", 12.0, 4.0, false, std::pow(2.0, 1.667), false},
        Row{"no flux", 0.0, 2.0, false, 0.0, false}, Row{"all dry", 12.0, 2.0, true, 0.0, true}}) {
    FluxGrid t;
    const GridGeometry& g = t.grid.g;
    QStr& q = t.b.q_str[0];
    q.qflux = r.qflux;
    t.f.hk(q.faces(2), q.cells(2)) = r.deep;
    if (r.dry) t.f.iwet.fill(0);
    testing::CapturedDiag cd;
    bound_flux_distrib(t.b, t.f, g, t.n, &cd.d);
    double total = 0.0;
    for (int j = 1; j <= 3; ++j) total -= t.f.flux(q.faces(j), q.cells(j));
    if (!r.dry) {
      EXPECT_NEAR(total, r.qflux, 1e-9) << r.name;
    }
    const double f1 = t.f.flux(q.faces(1), q.cells(1));
    const double f2 = t.f.flux(q.faces(2), q.cells(2));
    if (r.qflux != 0.0 && !r.dry) {
      EXPECT_NEAR(f2 / f1, r.share_ratio, 1e-9) << r.name;
    } else {
      EXPECT_EQ(f1, 0.0) << r.name;
      EXPECT_EQ(f2, 0.0) << r.name;
    }
    const bool warned =
        cd.screen().find("Problem distributing flow at flux boundary") != std::string::npos;
    EXPECT_EQ(warned, r.warns) << r.name << cd.screen();
    if (r.warns) {
      EXPECT_NE(cd.screen().find("  Calculated Flux: "), std::string::npos);
    }
    // The faces again from the ghost velocities as they stand: the same fluxes.
    std::vector<FaceFlux> given;
    const double before = t.f.flux(q.faces(3), q.cells(3));
    bound_flux_faces(t.b, t.f, g, given);
    EXPECT_EQ(given.size(), 3u);
    EXPECT_NEAR(t.f.flux(q.faces(3), q.cells(3)), before, 1e-12);
  }
}

TEST(BoundWse, SetupOfUniformForcingIsLinearFromTheMiddleCell) {
  CartesianGrid grid(5, 2, 10.0);
  const GridGeometry& g = grid.g;
  const int n = 5;
  Array1<int> cells(n), faces(n);
  for (int j = 1; j <= n; ++j) {
    cells(j) = grid.cell(j, 1);
    faces(j) = grid.face_toward(cells(j), 3);  // south faces: the string runs along x
  }
  Array1<double> h(g.ncellsD, 4.0), fx(g.ncellsD, 0.02), fy(g.ncellsD, 0.0);
  BoundTermInputs in;
  in.grav = kGrav;
  in.gravinv = 1.0 / kGrav;
  in.force_x = &fx;
  in.force_y = &fy;
  const Array1<double> wse(n, 0.3);
  Array1<double> corr;
  bound_wse_correct(n, cells, faces, wse, corr, g, h, in);
  const double xmid = g.x(cells(n / 2));
  for (int j = 1; j <= n; ++j)
    EXPECT_NEAR(corr(j), 0.3 + 0.02 * (g.x(cells(j)) - xmid) / (kGrav * 4.0), 1e-12) << j;
  EXPECT_NEAR(bound_wse_step_x(cells(3), cells(2), g, h, in), corr(3) - corr(2), 1e-12);
  // A single cell and a zero depth sum add nothing.
  bound_wse_correct(1, cells, faces, wse, corr, g, h, in);
  EXPECT_EQ(corr(1), 0.3);
  h.fill(0.0);
  bound_wse_correct(n, cells, faces, wse, corr, g, h, in);
  for (int j = 1; j <= n; ++j) EXPECT_EQ(corr(j), 0.3);
}

// A cross-shore string along the faces of direction dir of the first n cells of a column: the
// string runs along y.
CsStr& column_cross_shore(Boundaries& b, const CartesianGrid& grid, int n, int column, int dir) {
  CsStr& c = bound_add_cross_shore(b);
  c.nbcells = n;
  c.cells = c.faces = Array1<int>(n);
  for (int j = 1; j <= n; ++j) {
    c.cells(j) = grid.cell(column, j);
    c.faces(j) = grid.face_toward(c.cells(j), dir);
  }
  c.cswse = c.csu = c.csv = Array1<double>(n, 0.0);
  return c;
}

// The same along the west faces of the first column.
CsStr& west_cross_shore(Boundaries& b, const CartesianGrid& grid, int n) {
  return column_cross_shore(b, grid, n, 1, 4);
}

// Two strings whose held levels follow their first cells within the solve: given each string's
// response to a unit rise of its levels, the rises d make each first cell rise by its string's d
// (d_w = 0.3 + 0.8 d_w + 0.2 d_e, d_e = -0.1 + 0.1 d_w + 0.5 d_e: d_w = 1.625, d_e = 0.125); every
// cell takes the responses so weighted, and the dummy cells of the outflow faces the rise of
// their string. A face closed to the correction keeps its dummy cell's value.
TEST(BoundCrossShore, HeldLevelsFollowTheFirstCellWithinTheSolve) {
  CartesianGrid grid(4, 3, 10.0);
  const GridGeometry& g = grid.g;
  Boundaries b;
  west_cross_shore(b, grid, 3);
  column_cross_shore(b, grid, 3, 4, 2);  // the east faces of the last column
  west_cross_shore(b, grid, 1);
  CsStr& w = b.cs_str[0];
  CsStr& e = b.cs_str[1];
  CsStr& closed = b.cs_str[2];
  w.cscoef = Array1<double>(3, 0.0);
  w.cscoef(1) = 2.0, w.cscoef(3) = 3.0;  // the second face lets water in
  e.cscoef = Array1<double>(3, 1.0);
  closed.cscoef = Array1<double>(1, 0.0);

  Array1<double> su(g.ncellsD, 7.0);
  EXPECT_TRUE(bound_cs_unit_sources(w, su));
  for (int i = 1; i <= g.ncellsD; ++i) {
    const double want = i == w.cells(1) ? 2.0 : i == w.cells(3) ? 3.0 : 0.0;
    EXPECT_EQ(su(i), want) << i;
  }
  EXPECT_FALSE(bound_cs_unit_sources(closed, su));
  for (int i = 1; i <= g.ncellsD; ++i) EXPECT_EQ(su(i), 0.0) << i;

  const int cw = w.cells(1), ce = e.cells(1);
  Array1<double> rw(g.ncellsD, 0.0), re(g.ncellsD, 0.0);
  FlowState f;
  f.pp = Array1<double>(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncells; ++i) {
    rw(i) = 0.05 * i;
    re(i) = 0.02 * (g.ncells - i);
    f.pp(i) = 0.01 * i - 0.05;
  }
  rw(cw) = 0.8, rw(ce) = 0.1, re(cw) = 0.2, re(ce) = 0.5;
  f.pp(cw) = 0.3, f.pp(ce) = -0.1;
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i) f.pp(i) = 0.5;
  const FlowState f0 = f;
  bound_cs_follow_first_cell(b, f, g, {0, 1}, {rw, re});

  const double dw = 1.625, de = 0.125;
  EXPECT_NEAR(f.pp(cw), dw, 1e-12);
  EXPECT_NEAR(f.pp(ce), de, 1e-12);
  for (int i = 1; i <= g.ncells; ++i)
    EXPECT_NEAR(f.pp(i), f0.pp(i) + dw * rw(i) + de * re(i), 1e-12) << i;
  auto ghost = [&](const CsStr& c, int j) { return g.cell2cell(c.faces(j), c.cells(j)); };
  EXPECT_NEAR(f.pp(ghost(w, 1)), 0.5 + dw, 1e-12);
  EXPECT_EQ(f.pp(ghost(w, 2)), 0.5);
  EXPECT_NEAR(f.pp(ghost(w, 3)), 0.5 + dw, 1e-12);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(f.pp(ghost(e, j)), 0.5 + de, 1e-12) << j;
}

TEST(BoundCrossShore, SweepsVelocityAndLevel) {
  EXPECT_EQ(bound_cs_sweeps(1), 29);
  EXPECT_EQ(bound_cs_sweeps(2), 26);
  EXPECT_EQ(bound_cs_sweeps(3), 21);
  EXPECT_EQ(bound_cs_sweeps(4), 14);
  EXPECT_EQ(bound_cs_sweeps(5), 5);
  EXPECT_EQ(bound_cs_sweeps(9), 5);

  CartesianGrid grid(2, 6, 10.0);
  const GridGeometry& g = grid.g;
  Boundaries b;
  CsStr& c = west_cross_shore(b, grid, 6);
  c.csv.fill(1.0);
  FlowState f;
  f.iwet = Array1<int>(g.ncellsD, 1);
  f.h = Array1<double>(g.ncellsD, 2.0);
  f.p = Array1<double>(g.ncellsD, 0.5 * kGrav);
  f.vis = Array1<double>(g.ncellsD, 1.0);
  Array1<double> fx(g.ncellsD, 0.003), fy(g.ncellsD, 0.001), cf(g.ncellsD, 0.0025);
  BoundTermInputs in;
  in.gravinv = 1.0 / kGrav;
  in.force_x = &fx;
  in.force_y = &fy;
  in.cfrict = &cf;
  for (int it = 1; it <= 30; ++it) {
    in.flow_iter = it;
    bound_cs_velocity(b, f, g, in);
  }
  for (int j = 1; j <= 6; ++j) {
    EXPECT_NEAR(c.csu(j), 0.003 / 0.0025, 1e-4) << j;
    EXPECT_EQ(c.csv(j), 0.0);
  }
  bound_cs_wse(b, f, g, in);
  EXPECT_DOUBLE_EQ(c.cswse(1), 0.5);
  for (int j = 2; j <= 6; ++j)
    EXPECT_NEAR(c.cswse(j), 0.5 + 0.001 * (g.y(c.cells(j)) - g.y(c.cells(1))) / (kGrav * 2.0),
                1e-12);
}

// Under waves the friction of the balance is the drag coefficient times the velocity scale of
// the wave-current model: with QUAD, cf sqrt(cw Uorb^2 + U^2), so the velocity solves
// U cf sqrt(cw Uorb^2 + U^2) = F, that is U^2 = (sqrt(a^2 + 4 (F / cf)^2) - a) / 2 with
// a = cw Uorb^2; the current it sees is the solved component with the ghost's other one.
TEST(BoundCrossShore, WavesTakeTheWaveCurrentStress) {
  CartesianGrid grid(2, 4, 10.0);
  const GridGeometry& g = grid.g;
  Boundaries b;
  CsStr& c = west_cross_shore(b, grid, 4);
  FlowState f;
  f.iwet = Array1<int>(g.ncellsD, 1);
  f.h = Array1<double>(g.ncellsD, 2.0);
  f.vis = Array1<double>(g.ncellsD, 1.0);
  f.u = f.v = f.us = f.vs = Array1<double>(g.ncellsD, 0.0);
  const double F = 0.003, cf = 0.0025, cw = 0.5, worb = 1.0;
  Array1<double> fx(g.ncellsD, F), fy(g.ncellsD, 0.0), cfa(g.ncellsD, cf), z0(g.ncellsD, 1e-3);
  Array1<double> orb(g.ncellsD, worb), per(g.ncellsD, 8.0), dir(g.ncellsD, 0.0);
  FricSettings fs;
  fric_default(fs);
  fs.wave_current_mean_stress = wc_quad;
  fs.wave_bottom_friction_coefficient = cw;
  const WaveCurrentTable table;
  BoundTermInputs in;
  in.force_x = &fx;
  in.force_y = &fy;
  in.cfrict = &cfa;
  in.norm_rough = &z0;
  in.fric = &fs;
  in.wavecur = &table;
  in.waves.waves = true;
  in.waves.worb = in.waves.worbrep = &orb;
  in.waves.wper = &per;
  in.waves.wang = &dir;
  for (int it = 1; it <= 30; ++it) {
    in.flow_iter = it;
    bound_cs_velocity(b, f, g, in);
  }
  const double a = cw * worb * worb;
  const double r = F / cf;
  const double U = std::sqrt((std::sqrt(a * a + 4.0 * r * r) - a) / 2.0);
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(c.csu(j), U, 1e-6) << j;
  // Without the waves the bare drag coefficient: F / cf.
  in.waves.waves = false;
  for (int it = 1; it <= 30; ++it) {
    in.flow_iter = it;
    bound_cs_velocity(b, f, g, in);
  }
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(c.csu(j), r, 1e-4) << j;
  // The ghost's alongshore current adds to the speed the waves' friction sees.
  in.waves.waves = true;
  for (int j = 1; j <= 4; ++j) f.v(g.cell2cell(c.faces(j), c.cells(j))) = 0.5;
  for (int it = 1; it <= 30; ++it) {
    in.flow_iter = it;
    bound_cs_velocity(b, f, g, in);
  }
  for (int j = 1; j <= 4; ++j) {
    const double u = c.csu(j);
    EXPECT_NEAR(u * cf * std::sqrt(a + u * u + 0.25), F, 1e-8) << j;
  }
}

// The rows of the along-boundary forcing one by one against hand computations, and their sum.
TEST(BoundForce, EachRowAgainstAHandComputation) {
  const int n = 3, i = 2;
  auto one = [&](double x) { return Array1<double>(n, x); };
  const Array1<double> mom_x = one(0.004), mom_y = one(-0.002), u = one(0.3), v = one(-0.2);
  const Array1<double> us = one(0.1), vs = one(0.05), area = one(100.0), fric = one(50.0);
  const Array1<double> drag = one(0.002), px = one(0.01), py = one(-0.03), depth = one(2.0);
  const Array1<double> orb = one(0.8), per = one(8.0), len = one(60.0), ux = one(0.6),
                       uy = one(0.8);
  // The streaming stress 0.0637 rho fw Uw^3 L / T, fw = 1.39 (A / z0)^-0.52 with A = Uw T / 2 pi
  // and z0 = 1.25e-5 m, per unit density and along the waves.
  const double A = 0.8 * 8.0 / (2.0 * std::numbers::pi);
  const double fw = 1.39 * std::pow(A / 1.25e-5, -0.52);
  const double stream = 0.0637 * fw * 0.8 * 0.8 * 0.8 * 60.0 / 8.0;
  struct Row {
    const char* name;
    std::function<void(BoundTermInputs&)> set;
    double fx, fy;
  };
  const std::vector<Row> rows = {
      {"momentum sources",
       [&](BoundTermInputs& in) {
         in.force_x = &mom_x;
         in.force_y = &mom_y;
       },
       0.004, -0.002},
      {"relative wind -u c",
       [&](BoundTermInputs& in) {
         in.wind_drag = &drag;
         in.u = &u;
         in.v = &v;
       },
       -0.002 * 0.3, 0.002 * 0.2},
      {"friction on the wave mass flux",
       [&](BoundTermInputs& in) {
         in.waves.waves = true;
         in.fric_area = &fric;
         in.us = &us;
         in.vs = &vs;
         in.areap = &area;
       },
       50.0 * 0.1 / 100.0, 50.0 * 0.05 / 100.0},
      {"the same without waves",
       [&](BoundTermInputs& in) {
         in.fric_area = &fric;
         in.us = &us;
         in.vs = &vs;
         in.areap = &area;
       },
       0.0, 0.0},
      {"streaming",
       [&](BoundTermInputs& in) {
         in.waves.waves = true;
         in.streaming = true;
         in.waves.worbrep = &orb;
         in.waves.wper = &per;
         in.wlen = &len;
         in.wunitx = &ux;
         in.wunity = &uy;
       },
       stream * 0.6, stream * 0.8},
      {"streaming off",
       [&](BoundTermInputs& in) {
         in.waves.waves = true;
         in.waves.worbrep = &orb;
         in.waves.wper = &per;
         in.wlen = &len;
         in.wunitx = &ux;
         in.wunity = &uy;
       },
       0.0, 0.0},
      {"pressure gradient",
       [&](BoundTermInputs& in) {
         in.pres_x = &px;
         in.pres_y = &py;
         in.depth = &depth;
       },
       -0.01 * 2.0, 0.03 * 2.0},
  };
  BoundTermInputs all;
  double sx = 0.0, sy = 0.0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BoundTermInputs in;
    r.set(in);
    // The constant 3.6147 of the program's friction factor rounds 1.39 (2 pi)^0.52.
    EXPECT_NEAR(bound_force_x(in, i), r.fx, 1e-4 * std::fabs(r.fx) + 1e-12);
    EXPECT_NEAR(bound_force_y(in, i), r.fy, 1e-4 * std::fabs(r.fy) + 1e-12);
    r.set(all);
    sx += r.fx;
    sy += r.fy;
  }
  all.waves.waves = true;
  all.streaming = true;
  EXPECT_NEAR(bound_force_x(all, i), sx, 1e-4 * stream);
  EXPECT_NEAR(bound_force_y(all, i), sy, 1e-4 * stream);
}

// The quasi-3D row: minus the ramp times the divergence of the terms as the forcing takes them
// (x: d/dx of the yy term plus d/dy of the xy term; y: d/dx of the xy term plus d/dy of the xx
// term), from the cell gradients of the model's grid. No card switches the quasi-3D mode on, so
// the fields are set by hand: linear in x and y, whose gradients the cell stencil holds exactly.
// The row needs the mode, its feedback to the flow and the waves; the model's own terms are
// never allocated and add nothing.
TEST(BoundForce, QuasiThreeDimensionalRowIsMinusTheRampedDivergence) {
  FlowCase c;
  c.write("case.cart", cart_grid(5, 4, 100.0, 50.0, [](int, int) { return 3.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0));
  c.set_level([](double, double) { return 0.0; });
  const GridGeometry& g = c.m.grid;
  Array1<double> a(g.ncellsD, 0.0), b(g.ncellsD, 0.0), cc(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    a(i) = 0.2 + 3e-4 * g.x(i) - 2e-4 * g.y(i);   // xx: d/dy -2e-4
    b(i) = -0.1 + 5e-4 * g.x(i) + 7e-4 * g.y(i);  // xy: d/dx 5e-4, d/dy 7e-4
    cc(i) = 0.05 - 6e-4 * g.x(i) + 1e-4 * g.y(i);  // yy: d/dx -6e-4
  }
  BoundTermInputs in;
  in.der_coef_b = &c.m.der_coef_b;
  in.q3d_a = &a;
  in.q3d_b = &b;
  in.q3d_c = &cc;
  in.ramp = 0.75;
  const int i = 2 * 5 + 3;  // an inner cell of the 5 by 4 grid
  struct Case {
    const char* name;
    bool q3d, waves;
    double fx, fy;
  };
  for (const Case& k : {Case{"on under waves", true, true, -0.75 * (-6e-4 + 7e-4),
                             -0.75 * (5e-4 - 2e-4)},
                        Case{"mode off", false, true, 0.0, 0.0},
                        Case{"without waves", true, false, 0.0, 0.0}}) {
    SCOPED_TRACE(k.name);
    in.q3d = k.q3d;
    in.waves.waves = k.waves;
    EXPECT_NEAR(bound_force_x(in, i), k.fx, 1e-12);
    EXPECT_NEAR(bound_force_y(in, i), k.fy, 1e-12);
  }
  // The model's terms: switched on by hand, but never computed, they read as zero.
  in.q3d = in.waves.waves = true;
  in.q3d_a = &c.m.q3d_terms.bnd_a;
  in.q3d_b = &c.m.q3d_terms.bnd_b;
  in.q3d_c = &c.m.q3d_terms.bnd_c;
  EXPECT_EQ(bound_force_x(in, i), 0.0);
  EXPECT_EQ(bound_force_y(in, i), 0.0);
}

TEST(BoundPp, WaterLevelAtRestAndThePressureFormulation) {
  CartesianGrid grid(3, 1, 10.0);
  const GridGeometry& g = grid.g;
  Array1<int> cells(1, grid.cell(1, 1)), faces(1, grid.face_toward(grid.cell(1, 1), 4));
  const int gh = g.cell2cell(faces(1), cells(1));
  auto state = [&] {
    FlowState f;
    f.p = f.pp = f.su = f.sp = f.h = Array1<double>(g.ncellsD, 0.0);
    f.acoef = Array2<double>(g.nmaxfaces, g.ncellsD, 2.0);
    f.p.fill(0.4 * kGrav);
    return f;
  };
  FlowState f = state();
  bound_pp_wse(1, cells, faces, Array1<double>(1, 0.4), f, g, kGrav);
  EXPECT_NEAR(f.pp(gh), 0.0, 1e-12);
  EXPECT_NEAR(f.su(cells(1)), 0.0, 1e-12);
  EXPECT_EQ(f.sp(cells(1)), -2.0);
  EXPECT_EQ(f.acoef(faces(1), cells(1)), 0.0);
  // The pressure formulation moves the full pressure: su = a g wse, p(g) = g wse.
  FlowState fp = state();
  bound_p_wse(1, cells, faces, Array1<double>(1, 0.7), fp, g, kGrav);
  FlowState fc = state();
  bound_pp_wse(1, cells, faces, Array1<double>(1, 0.7), fc, g, kGrav);
  EXPECT_NEAR(fp.su(cells(1)), fc.su(cells(1)) + 2.0 * 0.4 * kGrav, 1e-9);
  EXPECT_NEAR(fp.p(gh), 0.4 * kGrav + fc.pp(gh), 1e-9);
  EXPECT_EQ(fp.sp(cells(1)), fc.sp(cells(1)));
}

}  // namespace
}  // namespace kav::test
