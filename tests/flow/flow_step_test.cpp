// The flow step against physics with known answers: a lake at rest stays at rest, water is
// conserved, a seiche oscillates with the period of the basin's first mode and is damped as the
// time scheme's own amplification factor predicts, symmetric starts stay symmetric, the thread
// count changes nothing beyond round-off, and a diverged step is recomputed with half the step.
#include "flow/flow_step.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "flow_case.h"
#include "grid/mesh_fixture.h"
#include "support/region_count.h"
#include "support/threads.h"

namespace kav::test {
namespace {

constexpr double kGrav = 9.81;

// ---- Seiche ----

// A 40 by 3 basin of 100 m cells and 10 m depth started from a cosine surface of 1 cm.
struct Seiche {
  static constexpr int nx = 40;
  static constexpr double dx = 100.0, H = 10.0, a = 0.01;
  static constexpr double L = nx * dx;
  double dt = 0.0;
  FlowCase c;
  explicit Seiche(double dt_in, const std::string& extra = {}) : dt(dt_in) {
    c.write("case.cart", cart_grid(nx, 3, dx, dx, [](int, int) { return H; }));
    c.setup("GRID_FILE case.cart\n" + basic_cards(dt, extra));
    c.set_level([](double x, double) { return a * std::cos(std::numbers::pi * x / L); });
  }
  // Kinetic plus potential energy per unit density.
  double energy() const {
    const FlowState& f = c.m.flow;
    double e = 0.0;
    for (int i = 1; i <= c.m.grid.ncells; ++i) {
      const double eta = f.p(i) / kGrav;
      e += c.m.grid.areap(i) * (kGrav * eta * eta + f.h(i) * (f.u(i) * f.u(i) + f.v(i) * f.v(i)));
    }
    return 0.5 * e;
  }
};

TEST(FlowStepSeiche, PeriodOfFirstModeAndDampingOfTheTimeScheme) {
  const double c0 = std::sqrt(kGrav * Seiche::H);
  const double T = 2.0 * Seiche::L / c0;  // 807.7 s
  const int per_period = 40;
  Seiche s(T / per_period);
  const int periods = 3;
  const int nsteps = periods * per_period + per_period / 4;
  std::vector<double> eta_west{s.c.m.flow.p(1) / kGrav};
  std::vector<double> energy{s.energy()};
  for (int n = 1; n <= nsteps; ++n) {
    s.c.step();
    eta_west.push_back(s.c.m.flow.p(1) / kGrav);
    energy.push_back(s.energy());
  }

  // Zero crossings of the level at the west wall, by linear interpolation between steps.
  std::vector<double> crossings;
  for (size_t n = 1; n < eta_west.size(); ++n) {
    const double e0 = eta_west[n - 1], e1 = eta_west[n];
    if (e0 * e1 < 0.0) crossings.push_back((n - 1 + e0 / (e0 - e1)) * s.dt);
  }
  ASSERT_GE(crossings.size(), 6u);
  const double T_num = 2.0 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
  EXPECT_NEAR(T_num / T, 1.0, 0.02);

  // Backward Euler in time: each step multiplies the mode by 1 / (1 - i w dt), so its amplitude
  // by 1 / sqrt(1 + (w dt)^2) and its energy by the square of that.
  const double wdt = 2.0 * std::numbers::pi / T * s.dt;
  // The scheme's phase lag lengthens the period a little: atan(w dt) per step in place of w dt.
  EXPECT_NEAR(T_num / T, wdt / std::atan(wdt), 0.003);
  const double steps_per_period = T_num / s.dt;
  const double predicted = std::pow(1.0 + wdt * wdt, -0.5 * steps_per_period);
  const int n1 = per_period / 4;
  const int n2 = n1 + 2 * per_period;
  const double measured = std::pow(energy[n2] / energy[n1], 0.5 * steps_per_period / (n2 - n1));
  EXPECT_NEAR(measured / predicted, 1.0, 0.03)
      << "measured " << measured << " predicted " << predicted;
  EXPECT_LT(measured, 0.8);  // the damping is real, not a round-off effect
}

// A long wave on meshes: the 12 km basin of 200 m cells and 7 m depth, three cells wide, started
// from a cosine surface of 5 cm, as quadrilaterals and as triangles (each square cut by its
// diagonals, all one way or alternating). The mode's amplitude is its projection on the cosine.
enum class Cut { none, one_way, alternating };

// Square (i, j) of a lattice whose nodes are id(i, j): whole, or cut into two triangles along its
// diagonal rising from the south-west corner or falling from the north-west corner.
enum class Square { whole, rising, falling };
template <class Id>
void add_square(MeshBuilder& b, Id id, int i, int j, Square s) {
  if (s == Square::whole) {
    b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
  } else if (s == Square::falling) {
    b.element({id(i, j), id(i + 1, j), id(i, j + 1)});
    b.element({id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
  } else {
    b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
    b.element({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
  }
}

struct MeshSeiche {
  static constexpr int nx = 60, ny = 3;
  static constexpr double dx = 200.0, H = 7.0, a = 0.05;
  static constexpr double L = nx * dx;
  double dt = 0.0;
  FlowCase c;
  MeshSeiche(Cut cut, double dt_in) : dt(dt_in) {
    MeshBuilder b;
    auto id = [&](int i, int j) { return b.node(dx * i, dx * j, H); };
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        add_square(b, id, i, j,
                   cut == Cut::none                              ? Square::whole
                   : cut == Cut::alternating && (i + j) % 2 == 1 ? Square::falling
                                                                 : Square::rising);
      }
    }
    c.write("case.2dm", b.text());
    c.setup("GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n" + basic_cards(dt));
    c.set_level([](double x, double) { return a * std::cos(std::numbers::pi * x / L); });
  }
  double amplitude() const {
    const GridGeometry& g = c.m.grid;
    double s = 0.0, w = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      const double m = std::cos(std::numbers::pi * g.x(i) / L);
      s += g.areap(i) * c.m.flow.p(i) / kGrav * m;
      w += g.areap(i) * m * m;
    }
    return s / w;
  }
  double energy() const {
    const FlowState& f = c.m.flow;
    double e = 0.0;
    for (int i = 1; i <= c.m.grid.ncells; ++i) {
      const double eta = f.p(i) / kGrav;
      e += c.m.grid.areap(i) * (kGrav * eta * eta + f.h(i) * (f.u(i) * f.u(i) + f.v(i) * f.v(i)));
    }
    return 0.5 * e;
  }
};

struct Oscillation {
  double period = 0.0;   // s
  double damping = 0.0;  // amplitude factor per period
};

Oscillation mesh_seiche(Cut cut, double dt, int per_period) {
  MeshSeiche s(cut, dt);
  const int nsteps = 3 * per_period + per_period / 4;
  std::vector<double> amp{s.amplitude()}, energy{s.energy()};
  for (int n = 1; n <= nsteps; ++n) {
    s.c.step();
    amp.push_back(s.amplitude());
    energy.push_back(s.energy());
  }
  std::vector<double> crossings;
  for (size_t n = 1; n < amp.size(); ++n) {
    const double e0 = amp[n - 1], e1 = amp[n];
    if (e0 * e1 < 0.0) crossings.push_back((n - 1 + e0 / (e0 - e1)) * dt);
  }
  EXPECT_GE(crossings.size(), 6u);
  Oscillation o;
  if (crossings.size() < 2) return o;
  o.period = 2.0 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
  const int n1 = per_period / 4;
  const int n2 = n1 + 2 * per_period;
  o.damping = std::pow(energy[n2] / energy[n1], 0.5 * (o.period / dt) / (n2 - n1));
  return o;
}

// Triangles damp a long wave as the time scheme does, like quadrilaterals of the same size: the
// pressure gradient of a triangle must not feed a diffusion of the level through the momentum
// interpolation of the face fluxes.
TEST(FlowStepSeiche, TrianglesDampAsTheTimeSchemeAndKeepThePeriod) {
  const double T = 2.0 * MeshSeiche::L / std::sqrt(kGrav * MeshSeiche::H);  // 2897 s
  const int per_period = 40;
  const double dt = T / per_period;
  const Oscillation quad = mesh_seiche(Cut::none, dt, per_period);
  const double wdt = 2.0 * std::numbers::pi / T * dt;
  for (Cut cut : {Cut::alternating, Cut::one_way}) {
    SCOPED_TRACE(cut == Cut::alternating ? "alternating diagonals" : "diagonals one way");
    const Oscillation tri = mesh_seiche(cut, dt, per_period);
    EXPECT_NEAR(tri.period / quad.period, 1.0, 0.005);
    // Backward Euler: the amplitude shrinks by 1 / sqrt(1 + (w dt)^2) per step.
    const double predicted = std::pow(1.0 + wdt * wdt, -0.5 * tri.period / dt);
    EXPECT_NEAR(tri.damping / predicted, 1.0, 0.02)
        << "measured " << tri.damping << " predicted " << predicted;
    EXPECT_NEAR(tri.damping / quad.damping, 1.0, 0.01);
  }
  EXPECT_NEAR(quad.period / T, wdt / std::atan(wdt), 0.003);
}

// A 6 by 6 mesh of 10 m squares, every second one cut into two triangles along one diagonal (the
// southern half) or the other (the northern half), as a mesh graded from squares into triangles
// has them side by side.
void squares_cut_in_turn(FlowCase& c) {
  constexpr int n = 6;
  constexpr double dx = 10.0;
  MeshBuilder b;
  auto id = [&](int i, int j) { return b.node(dx * i, dx * j, 5.0); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      add_square(b, id, i, j,
                 (i + j) % 2 == 0 ? Square::whole
                 : j < n / 2      ? Square::falling
                                  : Square::rising);
    }
  }
  c.write("case.2dm", b.text());
  c.setup("GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n" + basic_cards(10.0));
}

// A tilted plane of water on it: every cell whose faces all lie inside takes the plane's slope as
// its pressure gradient. A square between triangles whose face levels lay between the two
// centres' levels felt across it a fifth of the slope along it (their centres lie a sixth of a
// cell off its faces' normals).
TEST(FlowStepMesh, SquaresBetweenTrianglesTakeTheSlopeOfAPlane) {
  FlowCase c;
  squares_cut_in_turn(c);
  struct Slope {
    double x, y;
  };
  for (const Slope s : {Slope{1e-3, 0.0}, Slope{0.0, 1e-3}, Slope{2e-3, -1e-3}}) {
    SCOPED_TRACE(fmt::format("slope {} {}", s.x, s.y));
    c.set_level([&](double x, double y) { return 0.5 + s.x * x + s.y * y; });
    const GridGeometry& g = c.m.grid;
    int squares = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      bool inside = true;
      for (int k = 1; k <= g.ncface(i); ++k) inside = inside && g.cell2cell(k, i) <= g.ncells;
      if (!inside) continue;
      squares += g.ncface(i) == 4 ? 1 : 0;
      SCOPED_TRACE(fmt::format("cell {} of {} faces at {} {}", i, g.ncface(i), g.x(i), g.y(i)));
      EXPECT_NEAR(c.m.flow.dpx(i), kGrav * s.x, 1e-12);
      EXPECT_NEAR(c.m.flow.dpy(i), kGrav * s.y, 1e-12);
    }
    EXPECT_GT(squares, 0);
  }
}

// A square beside a triangle with a dry face neighbour takes no more push along the shore than
// the plane through the wet cells around it gives, whichever way its current runs: a square on
// the flank of Thacker's bowl, its current along the shore and the dry cell across it, felt two
// to three times the plane's slope along the shore and ran 1 m/s ahead of the flow.
TEST(FlowStepMesh, ASquareBesideATriangleTakesTheFrontsLimitAlongTheShore) {
  FlowCase c;
  squares_cut_in_turn(c);
  const double slope = 1e-3;
  c.set_level([&](double x, double) { return 0.5 + slope * x; });
  FlowState& f = c.m.flow;
  const GridGeometry& g = c.m.grid;
  // The square whose centre is (25, 25), and the triangle south of it run dry.
  int i = 0;
  for (int k = 1; k <= g.ncells; ++k)
    if (g.ncface(k) == 4 && std::fabs(g.x(k) - 25.0) < 1e-9 && std::fabs(g.y(k) - 25.0) < 1e-9)
      i = k;
  ASSERT_GT(i, 0);
  int south = 0;
  for (int k = 1; k <= 4; ++k)
    if (g.fny(k, i) < -0.99) south = g.cell2cell(k, i);
  ASSERT_TRUE(south > 0 && south <= g.ncells && g.ncface(south) == 3);
  f.iwet(south) = 0;
  f.u1(i) = 1.0;  // along the shore
  f.v1(i) = 0.0;
  f.h(i) = 1.0;
  f.dpx(i) = 3.0 * kGrav * slope;
  f.dpy(i) = 0.0;
  f.su(i) = f.sv(i) = 0.0;
  flow_front_gradient(f, g, TimeScheme{});
  EXPECT_NEAR(f.su(i), 2.0 * kGrav * slope * g.areap(i), 1e-9);
  EXPECT_NEAR(f.sv(i), 0.0, 1e-12);
}

// ---- Lake at rest ----

// The three grid forms, each with a rough bed and an emergent island, started at rest with the
// water at 0.3 m and the island cells at their own bed level.
enum class Form { cartesian, telescoping, mesh };

void write_grid(FlowCase& c, Form form) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> rough(1.0, 5.0);
  switch (form) {
    case Form::cartesian:
      c.write("case.cart", cart_grid(12, 8, 100.0, 100.0, [&](int i, int j) {
                const bool island = (i == 6 || i == 7) && (j == 4 || j == 5);
                return island ? -1.0 : rough(rng);
              }));
      break;
    case Form::telescoping: {
      // The example grid (100 m cells around a patch of 50 m cells) with one cell of each size
      // raised above the water.
      std::istringstream in(
          testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
      std::string text, line;
      while (std::getline(in, line)) {
        std::istringstream ls(line);
        int id = 0;
        if (ls >> id && (id == 28 || id == 50)) line = line.substr(0, line.rfind(' ')) + " -1.0";
        text += line + '\n';
      }
      c.write("case.tel", text);
      break;
    }
    case Form::mesh: {
      MeshBuilder b;
      const int n = 8;
      auto id = [&](int i, int j) {
        const bool island = i >= 3 && i <= 5 && j >= 3 && j <= 5;
        const double jx =
            (i > 0 && i < n && j > 0 && j < n) ? 20.0 * ((i * 7 + j * 3) % 5 - 2) : 0.0;
        return b.node(100.0 * i + jx, 100.0 * j - 0.5 * jx, island ? -1.0 : rough(rng));
      };
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          if ((i + j) % 3 == 0) {
            b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            b.element({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
          } else {
            b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
          }
        }
      }
      c.write("case.2dm", b.text());
      break;
    }
  }
}

class LakeAtRest : public ::testing::TestWithParam<Form> {};

TEST_P(LakeAtRest, StillWaterStaysStillAndDryCellsStayDry) {
  FlowCase c;
  write_grid(c, GetParam());
  const std::string grid = GetParam() == Form::mesh ? "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n"
                                                    : "GRID_FILE case.cart\n";
  c.setup(grid + basic_cards(300.0, "VARIABLE_TIMESTEP OFF\n"));
  const GridGeometry& g = c.m.grid;
  constexpr double eta0 = 0.3;
  c.set_level([](double, double) { return eta0; });
  FlowState& f = c.m.flow;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) == 0) f.p(i) = f.p1(i) = kGrav * g.zb(i);
  }
  const Array1<int> wet0 = f.iwet;
  int ndry = 0;
  for (int i = 1; i <= g.ncells; ++i) ndry += 1 - wet0(i);
  ASSERT_GT(ndry, 0);
  ASSERT_LT(ndry, g.ncells / 2);

  for (int n = 0; n < 200; ++n) c.step();
  double umax = 0.0, dlevel = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(f.iwet(i), wet0(i)) << "cell " << i;
    if (wet0(i) == 0) continue;
    umax = std::max({umax, std::fabs(f.u(i)), std::fabs(f.v(i))});
    dlevel = std::max(dlevel, std::fabs(f.eta(i) - eta0));
  }
  EXPECT_LT(umax, 1e-8);
  EXPECT_LT(dlevel, 1e-8);
  // No water crosses a wall or the edge of the island.
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (f.iwet(i) * f.iwet(g.cell2cell(k, i)) == 0) {
        EXPECT_EQ(f.flux(k, i), 0.0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GridForms, LakeAtRest,
                         ::testing::Values(Form::cartesian, Form::telescoping, Form::mesh),
                         [](const auto& info) {
                           switch (info.param) {
                             case Form::cartesian:
                               return std::string("Cartesian");
                             case Form::telescoping:
                               return std::string("Telescoping");
                             default:
                               return std::string("Mesh");
                           }
                         });

// ---- Mass ----

// A 12 by 6 basin of 100 m cells started with its surface tilted along x.
struct Slosh {
  FlowCase c;
  Slosh(const std::function<double(int, int)>& depth, double tilt, const std::string& extra = {},
        double dt = 30.0) {
    c.write("case.cart", cart_grid(12, 6, 100.0, 100.0, depth));
    c.setup("GRID_FILE case.cart\n" + basic_cards(dt, extra));
    c.set_level([tilt](double x, double) { return tilt * (x - 600.0) / 600.0; });
  }
};

TEST(FlowStepMass, SloshingBasinKeepsItsVolume) {
  Slosh s([](int, int) { return 5.0; }, 0.05);
  const double v0 = s.c.volume();
  double worst = 0.0, umax = 0.0;
  for (int n = 0; n < 1000; ++n) {
    s.c.step();
    worst = std::max(worst, std::fabs(s.c.volume() - v0) / v0);
    umax = std::max(umax, std::fabs(s.c.m.step.stats.max_u));
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_GT(umax, 0.01);  // the water did move
}

// On a beach that wets and dries the water is kept too: a cell that runs dry keeps what it
// holds, one that wets starts from it, and the model's own water balance agrees. Neither the
// volume nor the balance may drift by more than a layer over the basin as thick as the level
// error that the pressure residual target admits. The second start sends the water down the beach
// in long steps: cells running dry give more in their last wet step than they hold, and owe the
// difference.
TEST(FlowStepMass, SloshingOnABeachThatWetsAndDries) {
  struct Start {
    double tilt;  // level (m) near the east wall, and its negative near the west wall
    double dt;
    int steps;
    bool overdrawn;
  };
  for (const Start& st : {Start{-0.3, 30.0, 1000, false}, Start{1.5, 300.0, 100, true}}) {
    SCOPED_TRACE(st.tilt);
    // The bed rises from 3 m below the datum in the east to 0.4 m above it in the west.
    Slosh s([](int i, int) { return -0.4 + 3.4 * (i - 1) / 11.0; }, st.tilt, "WATER_BALANCE ON\n",
            st.dt);
    const GridGeometry& g = s.c.m.grid;
    const FlowState& f = s.c.m.flow;
    double area = 0.0;
    for (int i = 1; i <= g.ncells; ++i) area += g.areap(i);
    const double tolerance = area * s.c.m.hydro.pres_target_res / kGrav;
    const double v0 = s.c.volume();
    int changes = 0;
    double worst = 0.0, owed = 0.0;
    for (int n = 0; n < st.steps; ++n) {
      const Array1<int> wet = f.iwet;
      s.c.step();
      for (int i = 1; i <= g.ncells; ++i) {
        ASSERT_FALSE(std::isnan(f.p(i)) || std::isnan(f.u(i)) || std::isnan(f.v(i)));
        ASSERT_GE(f.h(i), s.c.m.hydro.hmin);
        changes += f.iwet(i) != wet(i);
        if (f.iwet(i) == 0) owed = std::min(owed, f.hdry(i));
      }
      worst = std::max(worst, std::fabs(s.c.volume() - v0));
    }
    EXPECT_GT(changes, 0);  // cells did wet and dry
    EXPECT_EQ(owed < 0.0, st.overdrawn);
    EXPECT_LT(worst, tolerance);
    const WaterBalance& wb = s.c.m.step.wb;
    EXPECT_LT(std::fabs(wb.cum_storage + wb.cum_face_efflux), tolerance);
  }
}

// Skewed faces (the joint cells of a telescoping grid, the cells of a mesh) get the skewness
// terms in their fluxes and corrections: the water still sloshes without loss and settles.
TEST_P(LakeAtRest, TiltedSurfaceSettlesWithoutLoss) {
  FlowCase c;
  write_grid(c, GetParam());
  const std::string grid = GetParam() == Form::mesh ? "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n"
                                                    : "GRID_FILE case.cart\n";
  c.setup(grid + basic_cards(60.0));
  ASSERT_EQ(c.m.hydro.skewness_correction, GetParam() != Form::cartesian);
  c.set_level([](double x, double) { return 0.3 + 1e-4 * (x - 400.0); });
  const double v0 = c.volume();
  double first = 0.0, last = 0.0;
  for (int n = 1; n <= 120; ++n) {
    c.step();
    EXPECT_LT(std::fabs(c.volume() - v0) / v0, 1e-6) << "step " << n;
    const double speed = std::fabs(c.m.step.stats.max_u) + std::fabs(c.m.step.stats.max_v);
    if (n == 5) first = speed;
    last = speed;
  }
  EXPECT_GT(first, 1e-3);
  EXPECT_LT(last, 0.2 * first);
}

// ---- Symmetry and threads ----

// A square basin of uniform depth started from a hump in its middle: the solution keeps the
// basin's mirror symmetries and its symmetry about the diagonal.
TEST(FlowStepSymmetry, SymmetricHumpStaysSymmetric) {
  const int n = 10;
  FlowCase c;
  c.write("case.cart", cart_grid(n, n, 100.0, 100.0, [](int, int) { return 4.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(20.0));
  c.set_level([](double x, double y) {
    return 0.05 * std::exp(-((x - 500.0) * (x - 500.0) + (y - 500.0) * (y - 500.0)) / 40000.0);
  });
  for (int s = 0; s < 4; ++s) c.step();
  const FlowState& f = c.m.flow;
  auto at = [](int i, int j) { return (j - 1) * n + i; };
  double pscale = 0.0, uscale = 0.0;
  for (int i = 1; i <= n * n; ++i) {
    pscale = std::max(pscale, std::fabs(f.p(i)));
    uscale = std::max(uscale, std::fabs(f.u(i)));
  }
  ASSERT_GT(uscale, 1e-4);
  const double tol = 1e-6;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const int a = at(i, j), mx = at(n + 1 - i, j), my = at(i, n + 1 - j), t = at(j, i);
      EXPECT_NEAR(f.p(a), f.p(mx), tol * pscale);
      EXPECT_NEAR(f.p(a), f.p(my), tol * pscale);
      EXPECT_NEAR(f.p(a), f.p(t), tol * pscale);
      EXPECT_NEAR(f.u(a), -f.u(mx), tol * uscale);
      EXPECT_NEAR(f.v(a), -f.v(my), tol * uscale);
      EXPECT_NEAR(f.u(a), f.v(t), tol * uscale);
    }
  }
}

TEST(FlowStepThreads, OneAndFourThreadsGiveTheSameFields) {
  std::vector<std::vector<double>> runs;
  // The last run leaves the step to choose its thread count from the machine's other work.
  struct Run {
    int threads;
    bool fixed;
  };
  for (const Run r : {Run{1, true}, Run{4, true}, Run{4, false}}) {
    std::optional<testing::TeamSetting> team(r.fixed ? "false" : nullptr);
    Slosh s([](int i, int j) { return 3.0 + 0.1 * i + 0.05 * j; }, 0.05,
            "NUM_THREADS " + std::to_string(r.threads) + "\n");
    if (r.fixed) testing::force_team(s.c.m.hydro, r.threads);
    for (int n = 0; n < 30; ++n) s.c.step();
    team.reset();
    const FlowState& f = s.c.m.flow;
    std::vector<double> v;
    for (int i = 1; i <= s.c.m.grid.ncells; ++i) {
      v.push_back(f.p(i));
      v.push_back(f.u(i));
      v.push_back(f.v(i));
    }
    runs.push_back(v);
    omp_set_num_threads(1);
  }
  double pscale = 0.0;
  for (double x : runs[0]) pscale = std::max(pscale, std::fabs(x));
  for (size_t r = 1; r < runs.size(); ++r)
    for (size_t k = 0; k < runs[0].size(); ++k)
      EXPECT_NEAR(runs[0][k], runs[r][k], 1e-9 * pscale) << "run " << r;
}

// A basin of 120 by 80 cells with a tilted surface, on the thread count asked for.
void large_case(FlowCase& c, int threads, int ni = 120, int nj = 80) {
  c.write("case.cart",
          cart_grid(ni, nj, 100.0, 100.0, [](int i, int j) { return 4.0 + 0.02 * i + 0.01 * j; }));
  c.setup("GRID_FILE case.cart\n" +
          basic_cards(30.0, "NUM_THREADS " + std::to_string(threads) + "\n"));
  testing::force_team(c.m.hydro, threads);
  c.set_level([](double x, double y) { return 0.05 * (x - 6000.0) / 6000.0 + 0.01 * y / 8000.0; });
}

// Its level and current, cell by cell.
std::vector<double> large_case_fields(const FlowCase& c) {
  std::vector<double> v;
  for (int i = 1; i <= c.m.grid.ncells; ++i) {
    v.push_back(c.m.flow.p(i));
    v.push_back(c.m.flow.u(i));
    v.push_back(c.m.flow.v(i));
  }
  return v;
}

// Above a few thousand cells the solvers' sums run on several threads. Their order is fixed, so
// a run on 4 threads gives the bits of a run on 1 (an OpenMP reduction adds the threads' sums in
// the order they finish, and the last bits then vary from run to run).
TEST(FlowStepThreads, ALargeGridGivesTheSameBitsOnOneAndFourThreads) {
  // The thread counts asked for, also on a busy machine.
  const testing::TeamSetting team("false");
  std::vector<std::vector<double>> runs;
  // The last run takes the factorisation and the substitutions through the row pipeline, which
  // only larger grids reach by themselves.
  const int last = 3;
  for (int run = 0; run <= last; ++run) {
    const int threads = run == 0 ? 1 : 4;
    FlowCase c;
    large_case(c, threads);
    if (run == last) {
      RowPipeline& p = c.m.solvers.ilu.pipeline;
      p.factor_min_rows_per_thread = p.min_rows_per_thread = p.factor_min_mean_chunk = 0;
    }
    for (int n = 0; n < 5; ++n) c.step();
    if (run == last) {
      EXPECT_NE(c.m.solvers.ilu.par, nullptr);      // the factorisation's pipeline ran
      EXPECT_TRUE(c.m.solvers.ilu.pipeline.built);  // the substitutions' pipeline was built
    }
    runs.push_back(large_case_fields(c));
    omp_set_num_threads(1);
  }
  ASSERT_GT(runs[0].size(), 3u * 8192u);
  for (size_t r = 1; r < runs.size(); ++r) {
    size_t differ = 0;
    for (size_t k = 0; k < runs[0].size(); ++k) differ += runs[0][k] != runs[r][k];
    EXPECT_EQ(differ, 0u) << "run " << r;
  }
}

// A step on one thread starts no parallel region: each would end at the runtime's barrier with a
// system call, hundreds a step. The grid is large enough for the solvers' sums to be cut in
// chunks and for the loops that share by size to be asked for the whole team.
TEST(FlowStepThreads, OneThreadStepsStartNoParallelRegion) {
  if (!testing::region_counting()) GTEST_SKIP() << "this OpenMP runtime's regions are not counted";
  const testing::TeamSetting team("false");
  FlowCase c;
  c.write("case.cart",
          cart_grid(120, 80, 100.0, 100.0, [](int i, int j) { return 4.0 + 0.02 * i + 0.01 * j; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(30.0, "NUM_THREADS 1\n"));
  testing::force_team(c.m.hydro, 1);
  const int was = omp_get_max_threads();
  omp_set_num_threads(1);
  c.set_level([](double x, double) { return 0.05 * (x - 6000.0) / 6000.0; });
  c.step();  // the first step sets up what the run keeps
  const long before = testing::parallel_regions();
  for (int n = 0; n < 4; ++n) c.step();
  const long started = testing::parallel_regions() - before;
  omp_set_num_threads(was);
  EXPECT_EQ(started, 0);
  EXPECT_GT(std::fabs(c.m.step.stats.max_u), 0.0);  // the water moved
}

// Where the environment leaves the team to the program, the run's first steps try their team
// against one thread, as do the factorisation's and the substitutions' pipelines, and the faster
// keeps each (team_trial.h): the steps give the bits of one thread throughout. A step whose trial
// chose one thread starts no parallel region, though four threads were asked for; a step whose
// trial halved its team to two threads (the whole team lost) takes no more than two, with the
// pipelines' passes on them. Trials made again in the middle of the steps (a long run's, whose
// verdicts have stood their calls) keep the bits too.
TEST(FlowStepThreads, TheTrialsOfTheTeamKeepEveryBit) {
  const int steps = TeamTrial::kFirst + 2 * TeamTrial::kPairs + 2;
  std::vector<double> runs[5];
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    const int threads = run == 0 ? 1 : 4;
    std::optional<testing::TeamSetting> team(run == 0 ? "false" : nullptr);
    FlowCase c;
    large_case(c, threads, 140, 120);  // enough cells for the step to try its team
    RowPipeline& p = c.m.solvers.ilu.pipeline;
    p.factor_min_rows_per_thread = p.min_rows_per_thread = p.factor_min_mean_chunk = 0;
    if (run == 2) c.m.step.team.verdict = TeamTrial::Verdict::one;
    if (run == 3) {
      for (TeamTrial* t : {&c.m.step.team, &p.trial}) {
        t->verdict = TeamTrial::Verdict::team;
        t->size = 2;
      }
    }
    // The verdicts of a long run's team, whose trials are made again from the second step on.
    if (run == 4) {
      for (TeamTrial* t : {&c.m.step.team, &p.trial, &p.factor_trial}) {
        t->verdict = TeamTrial::Verdict::team;
        t->since = TeamTrial::kAgain - 1;
      }
    }
    c.step();
    const long before = testing::parallel_regions();
    for (int n = 1; n < steps; ++n) c.step();
    const long started = testing::parallel_regions() - before;
    if (run == 2 && testing::region_counting()) {
      EXPECT_EQ(started, 0);
    }
    if (run == 3) {
      EXPECT_TRUE(c.m.step.team.halves);
      EXPECT_LE(omp_get_max_threads(), 2);  // fewer where other work holds the cores
      EXPECT_TRUE(omp_get_max_threads() == 1 || p.fwd.threads == 2);
    }
    if (run == 4) {
      EXPECT_EQ(c.m.step.team.rounds, 1);
      EXPECT_GE(p.trial.rounds, 1);
    }
    team.reset();
    runs[run] = large_case_fields(c);
    omp_set_num_threads(1);
  }
  ASSERT_GT(runs[0].size(), 3u * 8192u);
  EXPECT_TRUE(runs[0] == runs[1]);
  EXPECT_TRUE(runs[0] == runs[2]);
  EXPECT_TRUE(runs[0] == runs[3]);
  EXPECT_TRUE(runs[0] == runs[4]);
}

// Below 16,384 cells no loop of a step shares its items: a step asked for 4 threads, its team
// left to the program, runs on one thread without trying its team, and starts no parallel
// region.
TEST(FlowStepThreads, ASmallGridRunsOnOneThreadWithoutATrial) {
  const testing::TeamSetting team(nullptr);
  FlowCase c;
  large_case(c, 4);
  ASSERT_LT(c.m.grid.ncells, 16384);
  c.step();
  const long before = testing::parallel_regions();
  for (int n = 0; n < TeamTrial::kFirst + 2 * TeamTrial::kPairs + 2; ++n) c.step();
  const long started = testing::parallel_regions() - before;
  if (testing::region_counting()) {
    EXPECT_EQ(started, 0);
  }
  EXPECT_EQ(c.m.step.team.calls, 0);
  EXPECT_EQ(c.m.step.team.verdict, TeamTrial::Verdict::open);
  EXPECT_EQ(omp_get_max_threads(), 1);
  omp_set_num_threads(1);
}

// The first steps of a ramp start from rest under weak forcing: the step that ends the ramp,
// and only that one, opens the trials of the step's team and of the pipelines again.
TEST(FlowStepThreads, TheStepThatEndsTheRampTriesTheTeamAgain) {
  const testing::TeamSetting team(nullptr);
  FlowCase c;
  large_case(c, 4);
  c.m.clock.ramp_duration = 5.5 * 30.0 / 3600.0;  // hours: within the sixth step of 30 s
  RowPipeline& p = c.m.solvers.ilu.pipeline;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    for (TeamTrial* t : {&c.m.step.team, &p.trial, &p.factor_trial})
      t->verdict = TeamTrial::Verdict::one;
    c.step();
    for (const TeamTrial* t : {&c.m.step.team, &p.trial, &p.factor_trial})
      EXPECT_EQ(t->verdict == TeamTrial::Verdict::open, n == 6);
  }
  EXPECT_EQ(c.m.clock.ramp, 1.0);
  omp_set_num_threads(1);
}

// The step's trial made again after its verdict's kAgain steps (the machine's load may have
// changed since) opens the trials of the pipelines and of the momentum pair with it; a step
// before that leaves them.
TEST(FlowStepThreads, TheStepsTrialMadeAgainOpensThePipelinesTrials) {
  const testing::TeamSetting team(nullptr);
  FlowCase c;
  large_case(c, 4);
  RowPipeline& p = c.m.solvers.ilu.pipeline;
  for (const int since : {TeamTrial::kAgain - 1, TeamTrial::kAgain}) {
    SCOPED_TRACE(since);
    c.m.step.team.verdict = TeamTrial::Verdict::one;
    c.m.step.team.since = since;
    for (TeamTrial* t : {&p.trial, &p.factor_trial, &c.m.solvers.pair_trial}) {
      t->verdict = TeamTrial::Verdict::one;
      t->since = 0;
    }
    c.step();
    const bool again = since == TeamTrial::kAgain;
    EXPECT_EQ(c.m.step.team.verdict == TeamTrial::Verdict::open, again);
    for (const TeamTrial* t : {&p.trial, &p.factor_trial, &c.m.solvers.pair_trial})
      EXPECT_EQ(t->verdict == TeamTrial::Verdict::open, again);
  }
  omp_set_num_threads(1);
}

// ---- Divergence ----

// A NaN in the current makes the first attempt's solution NaN: the step is recomputed from the
// restored old level with half the step, exactly as a fresh run with the half step would go.
TEST(FlowStepDivergence, NanSolutionIsRecomputedWithHalfTheStep) {
  Slosh a([](int, int) { return 5.0; }, 0.05);
  Slosh b([](int, int) { return 5.0; }, 0.05, "HYDRO_TIMESTEP 15.0 sec\n");
  ASSERT_EQ(b.c.m.clock.dt_base, 15.0);
  a.c.m.flow.v(5) = std::nan("");
  a.c.step();
  b.c.step();
  EXPECT_EQ(a.c.m.clock.dt, 15.0);
  EXPECT_EQ(a.c.m.clock.dt_reductions, 1);
  EXPECT_EQ(a.c.m.clock.time_sec, 15.0);
  EXPECT_NE(a.c.screen().find(" Time Step Reduced. Recalculating ..."), std::string::npos);
  const FlowState& fa = a.c.m.flow;
  const FlowState& fb = b.c.m.flow;
  EXPECT_EQ(fa.p, fb.p);
  EXPECT_EQ(fa.u, fb.u);
  EXPECT_EQ(fa.v, fb.v);
  EXPECT_EQ(fa.flux, fb.flux);
  // Two time-step lines for the same step, the second with the half step.
  const std::string diag = a.c.diag_file();
  EXPECT_NE(diag.find(flow_step_line(1, 30.0, 30.0)), std::string::npos);
  EXPECT_NE(diag.find(flow_step_line(1, 15.0, 15.0)), std::string::npos);
}

// Residual limits no iteration can meet: every step ends diverged at its last iteration.
constexpr const char* kNeverConverges =
    "HYDRO_MAX_ITERATIONS 6\nPRESSURE_MIN_RESIDUAL -1.0\nVELOCITY_MIN_RESIDUAL -1.0\n"
    "PRESSURE_MAX_RESIDUAL -1.0\n";

// Every attempt diverges: the step is halved seven times, to 1/128 of the base step, and the eighth
// halving stops the run.
TEST(FlowStepDivergence, HalvingStopsAtTheFloor) {
  Slosh s([](int, int) { return 5.0; }, 0.05, kNeverConverges);
  EXPECT_THROW(s.c.step(), FatalError);
  const std::string screen = s.c.screen();
  size_t count = 0;
  for (size_t at = screen.find("Time Step Reduced. Recalculating"); at != std::string::npos;
       at = screen.find("Time Step Reduced. Recalculating", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 7u);
  EXPECT_NE(screen.find(flow_step_line(1, 30.0 / 128.0, 30.0 / 128.0)), std::string::npos);
  EXPECT_NE(s.c.diag_file().find("ERROR: Model is divergent\n  Please check model setup and "
                                 "restart run"),
            std::string::npos);
}

TEST(FlowStepDivergence, WithoutTheVariableStepTheRunStopsAtOnce) {
  Slosh s([](int, int) { return 5.0; }, 0.05, "VARIABLE_TIMESTEP OFF\n");
  s.c.m.flow.v(5) = std::nan("");
  EXPECT_THROW(s.c.step(), FatalError);
  EXPECT_EQ(s.c.screen().find("Recalculating"), std::string::npos);
  EXPECT_NE(s.c.diag_file().find("ERROR: Model is divergent"), std::string::npos);
}

// The program itself: a diverging run ends with exit status 1.
TEST(FlowStepDivergence, ProgramExitsWithStatusOne) {
  testing::TempDir t;
  t.write("case.cart", cart_grid(6, 4, 100.0, 100.0, [](int, int) { return 5.0; }));
  t.write("case.kvcards", "GRID_FILE case.cart\n" + basic_cards(30.0) +
                              "VARIABLE_TIMESTEP OFF\nSIMULATION_DURATION 0.1 hrs\n" +
                              kNeverConverges + "END_PARAMETERS\n");
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_NE(testing::read_file(t.file("KAV_DIAG.txt")).find("ERROR: Model is divergent"),
            std::string::npos);
}

// ---- What the step writes ----

TEST(FlowStepLines, DiagnosticFileHoldsOneIterationLinePerStep) {
  Slosh s([](int, int) { return 5.0; }, 0.05);
  s.c.step();
  const int it = s.c.m.flow_iter;
  ASSERT_GE(it, 6);
  const auto& r = s.c.m.solvers.residual;
  const std::string line = flow_iter_line(it, r[0], r[1], r[2]);
  const std::string diag = s.c.diag_file();
  const std::string block = "\n" + flow_step_line(1, 30.0, 30.0) +
                            "\n Flow: iter    p_res          U_res          V_res\n" + rtrim(line) +
                            "\n  WSE(";
  EXPECT_NE(diag.find(block), std::string::npos) << diag;
  // The screen also shows the line numbered 1, written in iteration 2.
  EXPECT_NE(s.c.screen().find("\n        1   "), std::string::npos);
}

TEST(FlowStepLines, LineLayouts) {
  EXPECT_EQ(flow_step_line(10, 60.0, 600.0), "ntime=      10,  dt=  60.000, time= 6.00000E+02");
  EXPECT_EQ(flow_iter_line(10, 1.2345e-3, 2.5e-4, 3e-5),
            "       10     1.2345E-03     2.5000E-04     3.0000E-05");
}

// A velocity relaxation beyond 1 would make the SIMPLEC coefficients negative, and one of 0 or
// less leaves the momentum equations without a diagonal.
TEST(FlowStepSettings, VelocityRelaxationOutsideZeroToOneIsRefused) {
  for (const char* value : {"1.5", "0.0", "-0.2"}) {
    FlowCase c;
    c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 5.0; }));
    EXPECT_THROW(c.setup("GRID_FILE case.cart\n" + basic_cards(30.0) + "VELOCITY_RELAXATION " +
                         value + "\n"),
                 FatalError);
    EXPECT_NE(c.screen().find("  Must be above 0 and at most 1"), std::string::npos) << c.screen();
  }
}

// Debug mode: the momentum equations are scanned before they are solved, and a NaN is reported
// with the cell dump before the step is recomputed; a converged iteration's line goes to the
// diagnostic file only.
TEST(FlowStepDebug, NanIsReportedWithTheCellDump) {
  Slosh s([](int, int) { return 5.0; }, 0.05, "DEBUG_MODE ON\n");
  ASSERT_TRUE(s.c.d.debug_mode);
  s.c.m.flow.v(5) = std::nan("");
  s.c.step();
  const std::string screen = s.c.screen();
  EXPECT_NE(screen.find("WARNING: Source term su(i) = NaN\nfor U velocity component"),
            std::string::npos);
  EXPECT_NE(screen.find(" ERROR in solving the U-momentum equation"), std::string::npos);
  EXPECT_NE(screen.find(" isnan(phi(i))"), std::string::npos);
  EXPECT_NE(screen.find("Time Step Reduced. Recalculating"), std::string::npos);
  // The scan left the status diverged: the state went to the debug datasets before the step was
  // recomputed.
  EXPECT_TRUE(std::filesystem::exists(s.c.m.output.diag_kora_file)) << s.c.m.output.diag_kora_file;

  // The recomputed step converged: its line is in the file, not on the screen.
  const int it = s.c.m.flow_iter;
  ASSERT_LT(it, s.c.m.hydro.hydro_max_iter);
  const auto& r = s.c.m.solvers.residual;
  const std::string line = rtrim(flow_iter_line(it, r[0], r[1], r[2]));
  EXPECT_NE(s.c.diag_file().find(line), std::string::npos);
  if (it % 10 != 0) {
    EXPECT_EQ(screen.find(line), std::string::npos);
  }
}

}  // namespace
}  // namespace kav::test
