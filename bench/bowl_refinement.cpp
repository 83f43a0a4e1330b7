// Refinement study of a moving shoreline: Thacker's planar surface rocking in a paraboloid bowl
// (frictionless, exact nonlinear solution), run by kav2d at several resolutions with the step
// halved with the cells, and measured against the exact solution and against the time scheme's
// own planar solution.
//
//   bowl_refinement KAV2D [--cells 50,25,12.5] [--steps 40] [--periods 2] [--cards "CARD v;..."]
//                   [--map HALF] [--trace X,Y,...] [--one-step PHASE] [--records] [--shift E]
//                   [--fixed-step] [--reference-cells K,...] [--reference-size D,...]
//
// --steps is the number of steps a period at the first size of --cells (so that a run of 12.5 m
// alone asks for --steps 160). --one-step runs a single step from the exact state at PHASE (in
// periods; the exact current in the wet cells, given through the initial condition file) and
// prints, by rings of cells counted from the nearest dry cell, the step's largest departure from
// the exact state advanced by the time scheme, then the row along the flow near each shoreline:
// the spatial truncation error of one step, term by term where the shoreline is.
//
// The cards are added after the run's own (advection and mixing off, no friction), so that
// "ADVECTION_SCHEME UPWIND" brings advection back. --map prints, at the record of the largest
// current error, the depths and the current's departure (u - U, v) of the cells within HALF cells
// of the worst one; --trace prints each record's state of the cells nearest the points given.
// --shift sets e (100 m), the planar surface's swing of the shoreline, the current's amplitude
// following it.
//
// Backward Euler does not keep the plane on the bowl (its interior source drives the bowl's
// axisymmetric mode: docs/study-moving-shoreline.md), so the time scheme's planar solution is not
// its solution of the bowl. --reference-cells K runs, for each size, the same bowl at the same step
// on cells K times finer, averages its level and current over the fine cells inside each cell (left
// out where any of them is dry), and prints the current error 3+ inside, the cross-flow
// (|v - v_ref|) and the level RMS against that: the run's spatial error at its step, against
// backward Euler's own solution. --reference-size D does the same with cells of D m for every size.
// With several references each coarser one is also measured against the last (how far from
// converged it is). --fixed-step keeps the step of the first size (--steps a period) at every size,
// so that the figures isolate the spatial error; a run serves every size that asks for it at its
// step.
//
// The bowl's bed lies h0 (1 - r^2/a^2) below the datum; the exact solution is
//   level = (e h0 / a^2) (2 x cos wt - e cos^2 wt),  u = -e w sin wt,  v = 0,  w^2 = 2 g h0 / a^2
// (W. C. Thacker, "Some exact solutions to the nonlinear shallow-water wave equations", J. Fluid
// Mech. 107, 1981). Any planar surface alpha x + beta with a uniform current U keeps the water
// within a disc of radius a when beta = -alpha^2 a^2 / (4 h0), and the tilt and current obey
// dU/dt = -g alpha, d alpha/dt = (2 h0 / a^2) U; advanced by backward Euler as the model advances
// them, this gives the time scheme's own planar solution, free of spatial error. With
// TEMPORAL_SCHEME THREE-LEVEL among the cards they are advanced, as the model does, by backward
// Euler at the first step and by the three-level derivative from the second on, and the damping
// in the study is that derivative's.
//
// Printed per resolution, then the observed orders between successive resolutions:
// - the fastest current anywhere and the fastest current of the cells three or more cells inside
//   the shoreline (every cell within two cells of it wet), over the exact amplitude e w, and the
//   largest difference there from the time scheme's planar current, over the same amplitude;
// - the interior cross-flow: the largest |v| of the cells two cells inside the zone the shoreline
//   sweeps, over the amplitude;
// - the largest departure of the interior levels from their best-fitting plane (m);
// - the RMS of the level against the time scheme's planar solution over the cells wet in both (m);
// - the gap between the amplitude factor per period and the time scheme's;
// - the most negative water any active cell holds at the end (its level below the bed, or what a
//   dry cell keeps), m;
// - the front pile: the highest level over the time scheme's plane of a wet cell of the row
//   nearest the centre beside a dry one, over all records, and its largest excess over an eighth
//   of the bed's rise to the dry cell (the wedge a planar bed would hold below the front), m.
// Below each row: where and when the largest current error and cross-flow occur, the same by the
// side of the bowl the cell lies on (front: the quarter the current runs towards; receding: the
// quarter it leaves; flanks: the two quarters where the shore runs along the flow), the range of
// the interior's mean level off the plane over the records (--records prints it record by
// record, with the water the dry cells hold then, spread over the disc), its amplitude at twice
// the rocking's frequency over each period, and the water the dry cells keep at the end (m3);
// then the current error 3+ inside, the cross-flow and the level RMS with the axisymmetric part
// taken out of each record (the interior's level off the plane fitted by p + q r^2, its current
// off the scheme's by c (x, y)), and their orders below the study's; and the largest current
// error of the wet cells by their distance from the nearest dry cell in metres (centre to
// centre, by a chamfer transform of the grid): 50-100, 100-150, 150-250, 250-400 and 400 m or
// more, with their orders below the study's.
//
// What it has shown at 50, 25 and 12.5 m, and every variant tried with its figures and why it
// was dropped: docs/study-moving-shoreline.md.
#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGrav = 9.81;
constexpr std::array<double, 5> kBandEdges{50.0, 100.0, 150.0, 250.0, 400.0};

struct Bowl {
  double a = 1000.0;
  double e = 100.0;
  double period = 400.0;
  double side = 2400.0;  // the grid's square side (m)
  double dx = 50.0;
  int steps_per_period = 40;
  int periods = 2;
  double phase = 0.0;  // of the start, in periods
  int nsteps = 0;      // steps to run, when not whole periods
  // TEMPORAL_SCHEME THREE-LEVEL among the cards: from the second step on the time derivative
  // (1.5 f' - 2 f + 0.5 f_) / dt instead of backward Euler's.
  bool three_levels = false;
  // The time derivative's coefficients of the new, old and older level at a step after the first.
  double ca() const { return three_levels ? 1.5 : 1.0; }
  double cb() const { return three_levels ? 2.0 : 1.0; }
  double cc() const { return three_levels ? 0.5 : 0.0; }
  int n() const { return static_cast<int>(std::lround(side / dx)); }
  double omega() const { return 2.0 * kPi / period; }
  double h0() const { return omega() * omega() * a * a / (2.0 * kGrav); }
  double dt() const { return period / steps_per_period; }
  int steps() const { return nsteps > 0 ? nsteps : steps_per_period * periods; }
  double xc(int i) const { return (i - 0.5 * (n() + 1)) * dx; }
  double bed(double x, double y) const { return -h0() * (1.0 - (x * x + y * y) / (a * a)); }
  double speed() const { return e * omega(); }
  // The exact tilt and current at the start.
  double alpha0() const { return 2.0 * e * h0() / (a * a) * std::cos(phase * 2.0 * kPi); }
  double U0() const { return -e * omega() * std::sin(phase * 2.0 * kPi); }
  // The time scheme's amplitude factor over one period; with three levels, of y' = i w y the
  // root z of (ca - i w dt) z^2 - cb z + cc = 0 nearer one, to the power of the steps a period.
  double scheme_factor() const {
    const double wdt = omega() * dt();
    if (!three_levels) return std::pow(1.0 + wdt * wdt, -0.5 * steps_per_period);
    const std::complex<double> A(ca(), -wdt);
    const std::complex<double> root = std::sqrt(cb() * cb() - 4.0 * A * cc());
    const double z =
        std::max(std::abs((cb() + root) / (2.0 * A)), std::abs((cb() - root) / (2.0 * A)));
    return std::pow(z, steps_per_period);
  }
};

// The run's departure from a finer run of the same bowl at the same step, on the run's cells:
// the largest current error 3+ inside and cross-flow (|v - v_ref|) over the amplitude, and the
// level's RMS over the cells wet in both.
struct Against {
  double current_error = 0.0;
  double cross_flow = 0.0;
  double sq = 0.0, count = 0.0;
  std::string where;  // the cell and time of the largest current error
  double level_rms() const { return std::sqrt(sq / std::max(count, 1.0)); }
};

// A finer run's fields, record by record, averaged over the fine cells inside each cell of the
// run's grid (NaN where any of them is dry).
struct Reference {
  double dx = 0.0;  // its cells (m)
  double seconds = 0.0;
  std::vector<std::vector<double>> z, u, v;
};

struct Figures {
  double fastest = 0.0;         // anywhere
  std::string fastest_at;       // its cell, time and state
  double fastest_inside = 0.0;  // three or more cells inside the shoreline
  double current_error = 0.0;   // there, off the time scheme's planar current
  std::string where;            // the cell, time and state of the largest current error
  std::string map;              // the cells around it at that record (with --map)
  double cross_flow = 0.0;
  std::string cross_where;  // the cell, time and state of the largest cross-flow
  // By the shoreline's side nearest the cell (the one the current runs towards, the one it
  // leaves, the flanks where the shore runs along it): the largest current error 3+ inside and
  // cross-flow, and where and when.
  std::array<double, 3> side_error{}, side_cross{};
  std::array<std::string, 3> side_error_at, side_cross_at;
  double plane_departure = 0.0;
  double level_rms = 0.0;
  // The same three with the axisymmetric part taken out of each record: the best fit of the
  // interior's level off the plane by p + q r^2 and of its current off the scheme's by c (x, y).
  double current_error_sym = 0.0;
  double cross_flow_sym = 0.0;
  double level_rms_sym = 0.0;
  double damping_gap = 0.0;
  double least_water = 0.0;
  double mean_high = 0.0;  // the interior's mean level off the plane, highest and lowest
  double mean_low = 0.0;
  double kept = 0.0;  // the water dry cells keep at the end (m3)
  // The interior's mean level off the plane at twice the rocking's frequency: its amplitude over
  // each period (m).
  std::vector<double> swing;
  double pile = 0.0;         // the front's highest level over the plane, on the axis
  double pile_excess = 0.0;  // its largest excess over an eighth of its bed rise to the dry cell
  // The largest current error (off the scheme's planar current, over the amplitude) of the wet
  // cells by their distance from the nearest dry cell, centre to centre, in metres: from each
  // of kBandEdges to the next (the last open).
  std::array<double, 5> band_error{};
  double seconds = 0.0;
  // Against each reference (backward Euler's own solution of the bowl at the same step, from
  // finer cells), and each coarser reference against the finest.
  std::vector<Against> against, reference_gap;
};

int run(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Writes the case of the bowl into t and runs kav2d on it; returns the run's seconds.
double run_bowl(const Bowl& b, const std::string& kav2d, const std::string& extra_cards,
                const kav::testing::TempDir& t) {
  const int n = b.n();
  t.write("case.cart", kav::test::cart_grid(n, n, b.dx, b.dx, [&](int i, int j) {
            return -b.bed(b.xc(i), b.xc(j));
          }));
  // The exact level where it lies above the bed, the bed where it does not; with a phase, also
  // the exact current in the wet cells.
  std::string ic = fmt::format(
      "DATASET\nOBJTYPE \"mesh2d\"\nBEGSCL\nND {0}\nNC {0}\nNAME \"Water_Elevation\"\n"
      "TIMEUNITS hours\nTS 0 0.0\n",
      n * n);
  const double alpha0 = b.alpha0();
  const double U0 = b.U0();
  std::string icv = fmt::format(
      "DATASET\nOBJTYPE \"mesh2d\"\nBEGVEC\nND {0}\nNC {0}\nNAME \"Current_Velocity\"\n"
      "TIMEUNITS hours\nTS 0 0.0\n",
      n * n);
  std::string flags;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double x = b.xc(i), y = b.xc(j);
      const double plane = alpha0 * x - alpha0 * alpha0 * b.a * b.a / (4.0 * b.h0());
      ic += fmt::format("{:.17g}\n", std::max(plane, b.bed(x, y)));
      flags += plane > b.bed(x, y) ? "1\n" : "0\n";
      icv += fmt::format("{:.17g} 0\n", plane > b.bed(x, y) ? U0 : 0.0);
    }
  // The current's activity flags mark the wet cells, which take it.
  icv.replace(icv.find("TS 0 0.0\n"), 9, "TS 1 0.0\n" + flags);
  t.write("bowl.dat", ic + "ENDDS\n" + (b.phase > 0.0 ? icv + "ENDDS\n" : std::string()));
  const double end = b.steps() * b.dt();
  std::string cards = extra_cards;
  std::replace(cards.begin(), cards.end(), ';', '\n');
  t.write("case.kvcards",
          fmt::format("GRID_FILE case.cart\nHYDRO_TIMESTEP {} sec\nSIMULATION_DURATION {} hrs\n"
                      "RAMP_DURATION 0.0 days\nTURBULENCE_MODEL CONSTANT\n"
                      "EDDY_VISCOSITY_CONSTANT 0.0\nUSE_ADVECTION_TERMS OFF\n"
                      "USE_MIXING_TERMS OFF\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
                      "VARIABLE_TIMESTEP OFF\n{}\nINITIAL_CONDITION_FILE bowl.dat\n"
                      "TIME_LIST_1 1 0.0 {} {} sec\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                      "HOT_START_TIME {:.6f} hrs\nEND_PARAMETERS\n",
                      b.dt(), end / 3600.0, cards, end, b.dt(), (end - 0.5 * b.dt()) / 3600.0));
  const auto start = std::chrono::steady_clock::now();
  if (run(kav2d + " " + t.file("case.kvcards") + " < /dev/null > " + t.file("screen.txt") +
          " 2>&1") != 0) {
    std::fprintf(stderr, "kav2d failed:\n%s\n",
                 kav::testing::read_file(t.file("screen.txt")).c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The runs made, by cell size and steps a period: a reference at the same step serves every
// size that asks for it, and a size's own run serves as another's reference.
struct Runs {
  struct Run {
    std::unique_ptr<kav::testing::TempDir> dir;
    double seconds = 0.0;
  };
  std::map<std::pair<double, int>, Run> made;
  const Run& of(const Bowl& b, const std::string& kav2d, const std::string& cards) {
    Run& r = made[{b.dx, b.steps_per_period}];
    if (!r.dir) {
      r.dir = std::make_unique<kav::testing::TempDir>();
      r.seconds = run_bowl(b, kav2d, cards, *r.dir);
    }
    return r;
  }
};

// The fields of the run of fine (cells fine.dx) averaged over each cell of b's grid.
Reference coarsened(const Bowl& b, const Bowl& fine, const Runs::Run& run) {
  Reference r;
  r.dx = fine.dx;
  r.seconds = run.seconds;
  const int n = b.n(), nf = fine.n(), k = nf / n;
  const std::string file = run.dir->file("case_sol.h5");
  using namespace kav;
  kora_id f = -1, gz = -1, gv = -1;
  kr_status st = 0;
  if (kr_open_file(file, true, f, st) < 0 ||
      kr_open_group(f, "Simulation/Water_Elevation", gz, st) < 0 ||
      kr_open_group(f, "Simulation/Current_Velocity", gv, st) < 0) {
    std::fprintf(stderr, "cannot read the fields of the run at %g m cells in %s\n", fine.dx,
                 file.c_str());
    std::exit(1);
  }
  int nt = 0, nt_v = 0;
  kr_get_dataset_num_times(gz, nt, st);
  kr_get_dataset_num_times(gv, nt_v, st);
  nt = std::min(nt, nt_v);
  const size_t cells = static_cast<size_t>(nf) * nf;
  std::vector<double> zf(cells), uvf(2 * cells);
  const double share = 1.0 / (k * k);
  for (int t = 1; t <= nt; ++t) {
    kr_read_scalar_values_timestep(gz, t, static_cast<int>(cells), zf.data(), st);
    kr_read_vector_values_timestep(gv, t, static_cast<int>(cells), 2, uvf.data(), st);
    std::vector<double> z(static_cast<size_t>(n) * n), u(z.size()), v(z.size());
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const size_t c = static_cast<size_t>((j - 1) * n + i - 1);
        for (int jj = (j - 1) * k; jj < j * k; ++jj)
          for (int ii = (i - 1) * k; ii < i * k; ++ii) {
            const size_t q = static_cast<size_t>(jj) * nf + ii;
            const double dry = zf[q] > -998.0 ? 0.0 : std::nan("");
            z[c] += share * zf[q] + dry;
            u[c] += share * uvf[2 * q];
            v[c] += share * uvf[2 * q + 1];
          }
      }
    r.z.push_back(std::move(z));
    r.u.push_back(std::move(u));
    r.v.push_back(std::move(v));
  }
  kr_close_group(gz, st);
  kr_close_group(gv, st);
  kr_close_file(f, st);
  return r;
}

Figures study(const Bowl& b, const kav::testing::TempDir& t, double seconds, int map_half,
              const std::vector<double>& trace, bool records, const std::vector<Reference>& refs) {
  const int n = b.n();
  Figures f;
  f.seconds = seconds;
  f.against.resize(refs.size());
  f.reference_gap.resize(refs.empty() ? 0 : refs.size() - 1);
  const double alpha0 = b.alpha0();
  const double U0 = b.U0();
  const auto wse = kav::testing::read_stored(t.file("case_sol.h5"), "Simulation/Water_Elevation");
  const auto vel =
      kav::testing::read_stored(t.file("case_sol.h5"), "Simulation/Current_Velocity", true);
  const size_t nrec = std::min(wse.rows.size(), vel.rows.size());
  for (const auto& r : refs)
    if (r.z.size() != nrec) {
      std::fprintf(stderr, "the run at %g m cells holds %zu records, the reference at %g m %zu\n",
                   b.dx, nrec, r.dx, r.z.size());
      std::exit(1);
    }
  auto cell = [&](int i, int j) { return static_cast<size_t>((j - 1) * n + i - 1); };
  auto inside = [&](int i, int j) { return std::hypot(b.xc(i), b.xc(j)) < b.a - b.e - 2.0 * b.dx; };

  // The time scheme's planar solution: backward Euler on the tilt and the current, or from the
  // second step on the three-level derivative.
  double alpha = alpha0, U = U0;
  double alpha_old = alpha0, U_old = U0;
  const double k2 = 2.0 * b.h0() / (b.a * b.a);
  const double dt = b.dt();
  double sq = 0.0, sq_sym = 0.0, count = 0.0;
  std::vector<double> amplitude;
  double held0 = 0.0;            // the water the wet cells hold at the start (m3)
  std::vector<double> mean_off;  // the interior's mean level off the plane, by record
  for (size_t k = 0; k < nrec; ++k) {
    if (k > 0) {
      // a U' - (b U - c U_) = -g dt alpha', a alpha' - (b alpha - c alpha_) = k2 dt U'.
      const bool three = k > 1 && b.three_levels;
      const double ca = three ? b.ca() : 1.0;
      const double rU = three ? b.cb() * U - b.cc() * U_old : U;
      const double rA = three ? b.cb() * alpha - b.cc() * alpha_old : alpha;
      const double Un = (ca * rU - kGrav * dt * rA) / (ca * ca + kGrav * dt * k2 * dt);
      alpha_old = alpha;
      U_old = U;
      alpha = (rA + k2 * dt * Un) / ca;
      U = Un;
    }
    const double beta = -alpha * alpha * b.a * b.a / (4.0 * b.h0());
    const auto& z = wse.rows[k];
    const auto& uv = vel.rows[k];
    auto wet = [&](int i, int j) {
      return i >= 1 && j >= 1 && i <= n && j <= n && z[cell(i, j)] > -998.0;
    };
    for (size_t m = 0; m + 1 < trace.size(); m += 2) {
      // The cell whose centre lies nearest the point asked for.
      const int i =
          std::clamp(static_cast<int>(std::lround(trace[m] / b.dx + 0.5 * (n + 1))), 1, n);
      const int j =
          std::clamp(static_cast<int>(std::lround(trace[m + 1] / b.dx + 0.5 * (n + 1))), 1, n);
      const size_t c = cell(i, j);
      const double x = b.xc(i), y = b.xc(j);
      std::printf(
          "  trace (%.1f, %.1f) t/T %.3f: %s depth %.3f u %+.3f v %+.3f U %+.3f level-plane "
          "%+.4f\n",
          x, y, k * dt / b.period, wet(i, j) ? "wet" : "dry", wet(i, j) ? z[c] - b.bed(x, y) : 0.0,
          uv[2 * c], uv[2 * c + 1], U, wet(i, j) ? z[c] - (alpha * x + beta) : 0.0);
    }
    // The axisymmetric part of the record, fitted over the interior.
    double sym_p = 0.0, sym_q = 0.0, sym_c = 0.0;
    {
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, t0 = 0.0, t1 = 0.0, rr = 0.0, ru = 0.0;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          if (!inside(i, j) || !wet(i, j)) continue;
          const size_t c = cell(i, j);
          const double x = b.xc(i), y = b.xc(j), r2 = x * x + y * y;
          const double d = z[c] - (alpha * x + beta);
          s0 += 1.0;
          s1 += r2;
          s2 += r2 * r2;
          t0 += d;
          t1 += d * r2;
          rr += r2;
          ru += (uv[2 * c] - U) * x + uv[2 * c + 1] * y;
        }
      const double det = s0 * s2 - s1 * s1;
      if (det > 0.0) {
        sym_p = (t0 * s2 - t1 * s1) / det;
        sym_q = (s0 * t1 - s1 * t0) / det;
      }
      if (rr > 0.0) sym_c = ru / rr;
    }
    {
      // Each wet cell's distance from the nearest dry cell (m), by a chamfer transform over
      // the grid (steps of 1 and the square root of 2 cells), two passes.
      const double diag = std::sqrt(2.0);
      std::vector<double> dist(static_cast<size_t>(n) * n, 1e30);
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
          if (!wet(i, j)) dist[cell(i, j)] = 0.0;
      auto relax = [&](int i, int j, int di, int dj, double w) {
        const int ii = i + di, jj = j + dj;
        if (ii < 1 || jj < 1 || ii > n || jj > n) return;
        dist[cell(i, j)] = std::min(dist[cell(i, j)], dist[cell(ii, jj)] + w);
      };
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          relax(i, j, -1, 0, 1.0);
          relax(i, j, 0, -1, 1.0);
          relax(i, j, -1, -1, diag);
          relax(i, j, 1, -1, diag);
        }
      for (int j = n; j >= 1; --j)
        for (int i = n; i >= 1; --i) {
          relax(i, j, 1, 0, 1.0);
          relax(i, j, 0, 1, 1.0);
          relax(i, j, 1, 1, diag);
          relax(i, j, -1, 1, diag);
        }
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          const size_t c = cell(i, j);
          const double d = dist[c] * b.dx;
          if (!wet(i, j) || d < kBandEdges[0] - 1e-9) continue;
          size_t band = 0;
          while (band + 1 < kBandEdges.size() && d >= kBandEdges[band + 1] - 1e-9) ++band;
          f.band_error[band] =
              std::max(f.band_error[band], std::hypot(uv[2 * c] - U, uv[2 * c + 1]) / b.speed());
        }
    }
    double sxx = 0.0, sxz = 0.0, sx = 0.0, sz = 0.0, su = 0.0, cnt = 0.0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        if (!wet(i, j)) continue;
        const size_t c = cell(i, j);
        const double x = b.xc(i), y = b.xc(j);
        const double speed = std::hypot(uv[2 * c], uv[2 * c + 1]) / b.speed();
        bool deep = true;
        for (int dj = -2; dj <= 2 && deep; ++dj)
          for (int di = -2; di <= 2 && deep; ++di) deep = wet(i + di, j + dj);
        // 0 front (the current runs towards the nearest shore), 1 receding side, 2 flanks.
        const int side = std::fabs(y) > std::fabs(x) ? 2 : (x * U > 0.0 ? 0 : 1);
        auto state = [&] {
          return fmt::format("t/T {:.3f} x {:.1f} y {:.1f} depth {:.3f} u-U {:+.3f} v {:+.3f}",
                             k * dt / b.period, x, y, z[c] - b.bed(x, y), uv[2 * c] - U,
                             uv[2 * c + 1]);
        };
        if (speed > f.fastest) {
          f.fastest = speed;
          f.fastest_at = state();
        }
        // Against each reference, and each coarser reference against the finest (NaN, where a
        // fine cell is dry, fails every comparison and is left out).
        auto compare = [&](Against& a, double zr, double ur, double vr, const Reference& to) {
          const double dz = zr - to.z[k][c];
          if (!(std::fabs(dz) < 1e30)) return;
          a.sq += dz * dz;
          a.count += 1.0;
          const double err = std::hypot(ur - to.u[k][c], vr - to.v[k][c]) / b.speed();
          if (deep && err > a.current_error) {
            a.current_error = err;
            a.where =
                fmt::format("t/T {:.3f} x {:.1f} y {:.1f}, u-u_ref {:+.3f} v-v_ref {:+.3f} m/s",
                            k * dt / b.period, x, y, ur - to.u[k][c], vr - to.v[k][c]);
          }
          if (inside(i, j))
            a.cross_flow = std::max(a.cross_flow, std::fabs(vr - to.v[k][c]) / b.speed());
        };
        for (size_t m = 0; m < refs.size(); ++m) {
          compare(f.against[m], z[c], uv[2 * c], uv[2 * c + 1], refs[m]);
          if (m + 1 < refs.size())
            compare(f.reference_gap[m], refs[m].z[k][c], refs[m].u[k][c], refs[m].v[k][c],
                    refs.back());
        }
        if (deep) {
          f.fastest_inside = std::max(f.fastest_inside, speed);
          const double err = std::hypot(uv[2 * c] - U, uv[2 * c + 1]) / b.speed();
          f.current_error_sym = std::max(
              f.current_error_sym,
              std::hypot(uv[2 * c] - U - sym_c * x, uv[2 * c + 1] - sym_c * y) / b.speed());
          if (err > f.side_error[side]) {
            f.side_error[side] = err;
            f.side_error_at[side] = state();
          }
          if (err > f.current_error) {
            f.current_error = err;
            if (map_half > 0) {
              // Rows from north to south: depth (m), then the current's departure (u - U, v)
              // over the amplitude; dry cells shown as dots.
              f.map.clear();
              for (int jj = j + map_half; jj >= j - map_half; --jj) {
                std::string a, c;
                for (int ii = i - map_half; ii <= i + map_half; ++ii) {
                  if (!wet(ii, jj)) {
                    a += "      .";
                    c += "           .";
                    continue;
                  }
                  const size_t q = cell(ii, jj);
                  a += fmt::format(" {:6.2f}", z[q] - b.bed(b.xc(ii), b.xc(jj)));
                  c += fmt::format(" {:+5.2f},{:+5.2f}", (uv[2 * q] - U) / b.speed(),
                                   uv[2 * q + 1] / b.speed());
                }
                f.map += a + "\n" + c + "\n";
              }
            }
            f.where = fmt::format(
                "record {} (t/T {:.3f}) at x {:.1f} y {:.1f}: depth {:.3f} m, u {:.3f} v {:.3f}, "
                "scheme's U {:.3f} (m/s)",
                k, k * dt / b.period, x, y, z[c] - b.bed(x, y), uv[2 * c], uv[2 * c + 1], U);
          }
        }
        const double planar = alpha * x + beta;
        if (planar > b.bed(x, y)) {
          sq += (z[c] - planar) * (z[c] - planar);
          const double off = z[c] - planar - sym_p - sym_q * (x * x + y * y);
          sq_sym += off * off;
          count += 1.0;
        }
        if (!inside(i, j)) continue;
        const double cross = std::fabs(uv[2 * c + 1]) / b.speed();
        f.cross_flow_sym =
            std::max(f.cross_flow_sym, std::fabs(uv[2 * c + 1] - sym_c * y) / b.speed());
        if (cross > f.cross_flow) f.cross_where = state();
        f.cross_flow = std::max(f.cross_flow, cross);
        if (cross > f.side_cross[side]) {
          f.side_cross[side] = cross;
          f.side_cross_at[side] = state();
        }
        sxx += x * x;
        sxz += x * z[c];
        sx += x;
        sz += z[c];
        su += uv[2 * c];
        cnt += 1.0;
      }
    {
      // The front along the axis: a wet cell of the row nearest the centre beside a dry one.
      const int jr = n / 2 + 1;
      for (int i = 2; i < n; ++i) {
        if (!wet(i, jr)) continue;
        for (const int d : {-1, 1}) {
          if (wet(i + d, jr)) continue;
          const double x = b.xc(i), y = b.xc(jr);
          const double above = z[cell(i, jr)] - (alpha * x + beta);
          f.pile = std::max(f.pile, above);
          f.pile_excess =
              std::max(f.pile_excess, above - 0.125 * (b.bed(b.xc(i + d), y) - b.bed(x, y)));
        }
      }
    }
    if (b.nsteps > 0 && k + 1 == nrec) {
      // The step's departure from the scheme's plane by rings: ring r holds the wet cells whose
      // nearest dry cell lies r cells away (in the larger of the two directions).
      auto ring = [&](int i, int j) {
        for (int r = 1; r < 8; ++r)
          for (int dj = -r; dj <= r; ++dj)
            for (int di = -r; di <= r; ++di)
              if (!wet(i + di, j + dj)) return r;
        return 8;
      };
      std::array<double, 9> du{}, dv{}, dl{};
      std::array<std::string, 9> at;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          if (!wet(i, j)) continue;
          const size_t c = cell(i, j);
          const int r = ring(i, j);
          const double x = b.xc(i);
          if (std::fabs(uv[2 * c] - U) / b.speed() > du[r])
            at[r] = fmt::format(" (u at x {:.1f} y {:.1f}, depth {:.3f})", x, b.xc(j),
                                z[c] - b.bed(x, b.xc(j)));
          du[r] = std::max(du[r], std::fabs(uv[2 * c] - U) / b.speed());
          dv[r] = std::max(dv[r], std::fabs(uv[2 * c + 1]) / b.speed());
          dl[r] = std::max(dl[r], std::fabs(z[c] - (alpha * x + beta)));
        }
      for (int r = 1; r <= 8; ++r)
        f.map += fmt::format("  ring {}{}: |u-U| {:.4f} |v| {:.4f} |level-plane| {:.5f}{}\n", r,
                             r == 8 ? "+" : "", du[r], dv[r], dl[r], at[r]);
      // The row along the flow nearest the centre, from each shoreline inwards.
      const int jr = n / 2 + 1;
      std::string row;
      for (int i = 1; i <= n; ++i) {
        if (!wet(i, jr) || (wet(i - 6, jr) && wet(i + 6, jr))) continue;
        const size_t c = cell(i, jr);
        const double x = b.xc(i);
        row += fmt::format("  x {:8.2f} depth {:7.3f} u-U {:+.4f} v {:+.4f} level-plane {:+.5f}\n",
                           x, z[c] - b.bed(x, b.xc(jr)), (uv[2 * c] - U) / b.speed(),
                           uv[2 * c + 1] / b.speed(), z[c] - (alpha * x + beta));
      }
      f.map += row;
    }
    {
      // The interior's mean level off the time scheme's plane.
      double off = 0.0, cells = 0.0;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          if (!inside(i, j) || !wet(i, j)) continue;
          off += z[cell(i, j)] - (alpha * b.xc(i) + beta);
          cells += 1.0;
        }
      off /= std::max(cells, 1.0);
      f.mean_high = std::max(f.mean_high, off);
      f.mean_low = std::min(f.mean_low, off);
      mean_off.push_back(off);
      if (records) {
        // The water the wet cells hold against what they held at the start: what the dry cells
        // took (the run keeps the bowl's water to round-off), spread over the disc (m).
        double held = 0.0;
        for (int j = 1; j <= n; ++j)
          for (int i = 1; i <= n; ++i)
            if (wet(i, j)) held += (z[cell(i, j)] - b.bed(b.xc(i), b.xc(j))) * b.dx * b.dx;
        if (k == 0) held0 = held;
        std::printf(
            "  record t/T %.3f: interior mean level off the plane %+.4f m, dry cells' water "
            "over the disc %.4f m\n",
            k * dt / b.period, off, (held0 - held) / (kPi * b.a * b.a));
      }
    }
    const double tilt = (sxz - sx * sz / cnt) / (sxx - sx * sx / cnt);
    const double mean = (sz - tilt * sx) / cnt;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        if (inside(i, j) && wet(i, j))
          f.plane_departure =
              std::max(f.plane_departure, std::fabs(z[cell(i, j)] - tilt * b.xc(i) - mean));
    const double u = su / cnt;
    amplitude.push_back(std::sqrt(tilt * tilt + k2 / kGrav * u * u));
  }
  f.level_rms = std::sqrt(sq / std::max(count, 1.0));
  f.level_rms_sym = std::sqrt(sq_sym / std::max(count, 1.0));
  {
    // Its Fourier coefficient at twice the rocking's frequency over each whole period recorded.
    const size_t per = static_cast<size_t>(b.steps_per_period);
    for (size_t k0 = 0; k0 + per < mean_off.size(); k0 += per) {
      double c = 0.0, s = 0.0;
      for (size_t k = k0; k < k0 + per; ++k) {
        const double arg = 2.0 * b.omega() * (b.phase * b.period + k * dt);
        c += mean_off[k] * std::cos(arg);
        s += mean_off[k] * std::sin(arg);
      }
      f.swing.push_back(2.0 * std::hypot(c, s) / per);
    }
  }
  const size_t per = static_cast<size_t>(b.steps_per_period);
  for (size_t k = per; k < amplitude.size(); k += per)
    f.damping_gap =
        std::max(f.damping_gap, std::fabs(amplitude[k] / amplitude[k - per] - b.scheme_factor()));

  const std::string hs = t.file("Hot_Start.h5");
  const auto p = kav::testing::read_stored(hs, "Datasets/Water_Pressure");
  const auto wetf = kav::testing::read_stored(hs, "Datasets/Wet");
  const auto hdry = kav::testing::read_stored(hs, "Datasets/Hdry");
  if (p.found && wetf.found && hdry.found) {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const size_t c = cell(i, j);
        const double water = wetf.rows.back()[c] > 0.5
                                 ? p.rows.back()[c] / kGrav - b.bed(b.xc(i), b.xc(j))
                                 : hdry.rows.back()[c];
        f.least_water = std::min(f.least_water, water);
        if (wetf.rows.back()[c] <= 0.5) f.kept += water * b.dx * b.dx;
      }
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: bowl_refinement KAV2D [--cells 50,25,12.5] [--steps 40] [--periods 2] "
        "[--cards \"CARD value;CARD value\"] [--map HALF] [--trace X,Y,...] [--one-step PHASE] "
        "[--records] [--shift E] [--fixed-step] [--reference-cells K,...] "
        "[--reference-size D,...]\n");
    return 2;
  }
  const std::string kav2d = argv[1];
  std::vector<double> cells{50.0, 25.0, 12.5};
  int steps = 40;
  int periods = 2;
  double shift = 100.0;
  std::string cards;
  int map_half = 0;
  double phase = -1.0;
  std::vector<double> trace;
  bool records = false;
  bool fixed_step = false;
  std::vector<double> reference_cells, reference_size;
  auto list = [](const std::string& val) {
    std::vector<double> v;
    std::stringstream s(val);
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(std::stod(item));
    return v;
  };
  for (int k = 2; k < argc; k += 2) {
    const std::string opt = argv[k];
    if (opt == "--records" || opt == "--fixed-step") {
      (opt == "--records" ? records : fixed_step) = true;
      --k;
      continue;
    }
    if (k + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", opt.c_str());
      return 2;
    }
    const std::string val = argv[k + 1];
    if (opt == "--cells") {
      cells = list(val);
    } else if (opt == "--reference-cells") {
      reference_cells = list(val);
    } else if (opt == "--reference-size") {
      reference_size = list(val);
    } else if (opt == "--steps") {
      steps = std::stoi(val);
    } else if (opt == "--periods") {
      periods = std::stoi(val);
    } else if (opt == "--shift") {
      shift = std::stod(val);
    } else if (opt == "--trace") {
      std::stringstream s(val);
      std::string item;
      while (std::getline(s, item, ',')) trace.push_back(std::stod(item));
    } else if (opt == "--one-step") {
      phase = std::stod(val);
    } else if (opt == "--map") {
      map_half = std::stoi(val);
    } else if (opt == "--cards") {
      cards = val;
    } else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  std::printf(
      "| cells (m) | steps/period | fastest | fastest 3+ inside | current error 3+ inside | "
      "cross-flow | plane dep. (m) | level RMS (m) | damping gap | least water (m) | front pile "
      "(m) "
      "| pile excess (m) | run (s) |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::vector<Figures> all;
  Runs runs;
  for (const double dx : cells) {
    Bowl b;
    b.dx = dx;
    b.periods = periods;
    b.e = shift;
    b.three_levels = cards.find("THREE-LEVEL") != std::string::npos;
    b.steps_per_period =
        fixed_step ? steps : static_cast<int>(std::lround(steps * cells.front() / dx));
    if (phase >= 0.0) {
      b.phase = phase;
      b.nsteps = 1;
    }
    // The references: the same bowl and step on cells K times finer, or of the sizes given.
    std::vector<double> finer;
    for (const double k : reference_cells) finer.push_back(dx / k);
    finer.insert(finer.end(), reference_size.begin(), reference_size.end());
    std::vector<Reference> refs;
    for (const double dxf : finer) {
      Bowl fine = b;
      fine.dx = dxf;
      const int k = fine.n() / b.n();
      if (dxf >= dx || k * b.n() != fine.n() || std::fabs(fine.n() * dxf - b.side) > 1e-6) {
        std::fprintf(stderr, "a reference at %g m cells does not divide the cells of %g m\n", dxf,
                     dx);
        return 2;
      }
      refs.push_back(coarsened(b, fine, runs.of(fine, kav2d, cards)));
    }
    const Runs::Run& own = runs.of(b, kav2d, cards);
    const Figures f = study(b, *own.dir, own.seconds, map_half, trace, records, refs);
    std::printf(
        "| %g | %d | %.3f | %.3f | %.3f | %.4f | %.4f | %.4f | %.4f | %.4g | %.3f | %.3f | %.0f "
        "|\n",
        dx, b.steps_per_period, f.fastest, f.fastest_inside, f.current_error, f.cross_flow,
        f.plane_departure, f.level_rms, f.damping_gap, f.least_water, f.pile, f.pile_excess,
        f.seconds);
    std::printf("  fastest: %s\n  largest current error: %s\n  largest cross-flow: %s\n%s",
                f.fastest_at.c_str(), f.where.c_str(), f.cross_where.c_str(), f.map.c_str());
    for (int side = 0; side < 3; ++side)
      std::printf("  %-9s current error %.3f (%s), cross-flow %.4f (%s)\n",
                  side == 0   ? "front"
                  : side == 1 ? "receding"
                              : "flanks",
                  f.side_error[side], f.side_error_at[side].c_str(), f.side_cross[side],
                  f.side_cross_at[side].c_str());
    std::printf(
        "  interior mean level off the plane %+.4f to %+.4f m; water dry cells keep at the "
        "end %.0f m3\n",
        f.mean_low, f.mean_high, f.kept);
    std::printf(
        "  without the axisymmetric part: current error 3+ inside %.3f, cross-flow %.4f, level "
        "RMS %.4f m\n",
        f.current_error_sym, f.cross_flow_sym, f.level_rms_sym);
    std::printf("  current error by distance from the shoreline (m):");
    for (size_t band = 0; band < kBandEdges.size(); ++band) {
      if (band + 1 < kBandEdges.size()) {
        std::printf(" %g-%g %.3f", kBandEdges[band], kBandEdges[band + 1], f.band_error[band]);
      } else {
        std::printf(" %g+ %.3f\n", kBandEdges[band], f.band_error[band]);
      }
    }
    if (!f.swing.empty()) {
      std::printf("  its amplitude at twice the rocking's frequency, period by period (mm):");
      for (const double a : f.swing) std::printf(" %.1f", 1e3 * a);
      std::printf("\n");
    }
    for (size_t m = 0; m < refs.size(); ++m)
      std::printf(
          "  against the same step on %g m cells (run %.0f s): current error 3+ inside %.3f, "
          "cross-flow %.4f, level RMS %.4f m\n    largest current error: %s\n",
          refs[m].dx, refs[m].seconds, f.against[m].current_error, f.against[m].cross_flow,
          f.against[m].level_rms(), f.against[m].where.c_str());
    for (size_t m = 0; m + 1 < refs.size(); ++m)
      std::printf(
          "  the same step on %g m cells against %g m: current error 3+ inside %.3f, cross-flow "
          "%.4f, level RMS %.4f m\n",
          refs[m].dx, refs.back().dx, f.reference_gap[m].current_error,
          f.reference_gap[m].cross_flow, f.reference_gap[m].level_rms());
    std::fflush(stdout);
    all.push_back(f);
  }
  for (size_t k = 1; k < all.size(); ++k) {
    const double r = std::log(cells[k - 1] / cells[k]);
    auto order = [&](double c, double fine) { return std::log(c / fine) / r; };
    std::printf(
        "order %g -> %g: fastest %.2f, current error 3+ inside %.2f, cross-flow %.2f, level RMS "
        "%.2f, damping gap %.2f\n",
        cells[k - 1], cells[k], order(all[k - 1].fastest, all[k].fastest),
        order(all[k - 1].current_error, all[k].current_error),
        order(all[k - 1].cross_flow, all[k].cross_flow),
        order(all[k - 1].level_rms, all[k].level_rms),
        order(all[k - 1].damping_gap, all[k].damping_gap));
    std::printf(
        "  without the axisymmetric part: current error 3+ inside %.2f, cross-flow %.2f, level "
        "RMS %.2f\n",
        order(all[k - 1].current_error_sym, all[k].current_error_sym),
        order(all[k - 1].cross_flow_sym, all[k].cross_flow_sym),
        order(all[k - 1].level_rms_sym, all[k].level_rms_sym));
    std::printf("  current error by distance from the shoreline:");
    for (size_t band = 0; band < kBandEdges.size(); ++band)
      std::printf(" %g%s m %.2f", kBandEdges[band], band + 1 < kBandEdges.size() ? "" : "+",
                  order(all[k - 1].band_error[band], all[k].band_error[band]));
    std::printf("\n");
    for (size_t m = 0; m < all[k].against.size(); ++m) {
      const Against& c = all[k - 1].against[m];
      const Against& fi = all[k].against[m];
      std::printf(
          "  against the same step on finer cells (reference %zu): current error 3+ inside %.2f, "
          "cross-flow %.2f, level RMS %.2f\n",
          m + 1, order(c.current_error, fi.current_error), order(c.cross_flow, fi.cross_flow),
          order(c.level_rms(), fi.level_rms()));
    }
  }
  return 0;
}
