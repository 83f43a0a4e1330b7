// The three solvers of a column system: point Gauss-Seidel shared among threads, alternating
// line sweeps, and serial point Gauss-Seidel.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/team_barrier.h"
#include "numerics/team_trial.h"
#include "wave_model/wave_prop.h"

namespace kav {

namespace {

struct Limits {
  double tol;
  int sweeps;  // point solvers
  int iters;   // line solver
};

Limits limits(const WaveModel& w) {
  if (w.wave_cell_size <= 0.5) return {1e-6, 10000, 5000};
  return {1e-3, 1000, 500};
}

// Writes the solution into the work plane; values above 5000 are taken as spurious.
void transfer(WaveModel& w, std::vector<double>& x, int j1, int j2) {
  const int kf = w.wave_dir_first, kl = w.wave_dir_last, nb = kl - kf + 1;
  for (int j = j1; j <= j2; ++j)
    for (int m = kf; m <= kl; ++m) {
      const auto r = static_cast<size_t>((j - j1) * nb + (m - kf) + 1);
      if (x[r] > 5000.0) x[r] = 0.0;
      w.prop.col_spec(j, m) = x[r];
    }
}

// The colour of row r in a stretch of nb bins: the parity of cell plus bin.
int colour(int r, int nb) {
  return ((r - 1) / nb + (r - 1) % nb) % 2;
}

// The preparation of rows r1..r2 of a point solve, each row on its own: the initial guess
// (diagonal scaling), the neighbours a sweep reads, and what the rows show. A row's neighbours
// are the slots 2..5 whose coefficient counts (not below 1e-4) and whose variable is another
// variable of the system, in slot order. They stay the same through a solve, so the sweeps read
// them from this list and not from the five slots. `f` gathers the largest guess, whether any
// guess is above 1e-20, whether a slot 1 names another variable, and whether a coupling joins
// two rows of one colour (two colours are then not independent).
void prepare_rows(WaveSystem& s, int n, int nb, int r1, int r2, WaveTeamState::Findings& f) {
  for (int r = r1; r <= r2; ++r) {
    const double d = s.a(1, r);
    const double x = std::abs(d) >= 1e-4 ? s.rhs[static_cast<size_t>(r)] / d : 0.0;
    s.sol[static_cast<size_t>(r)] = x;
    f.xmax = std::max(f.xmax, std::abs(x));
    f.any = f.any || x > 1e-20;
    if (std::abs(d) >= 1e-4 && s.q(1, r) != r) f.bad = true;
    int e = 0;
    const auto base = 4 * static_cast<size_t>(r);
    for (int k = 2; k <= 5; ++k) {
      const double c = s.a(k, r);
      const int q = s.q(k, r);
      if (std::abs(c) < 1e-4 || q == r || q < 1 || q > n) continue;
      s.link_c[base + static_cast<size_t>(e)] = c;
      s.link_q[base + static_cast<size_t>(e)] = q;
      ++e;
      if (colour(q, nb) == colour(r, nb)) f.conflict = true;
    }
    s.link_n[static_cast<size_t>(r)] = e;
  }
}

// Room for the neighbour lists of n variables.
void size_links(WaveSystem& s, int n) {
  const auto m = 4 * (static_cast<size_t>(n) + 1);
  if (s.link_c.size() >= m) return;
  s.link_n.resize(static_cast<size_t>(n) + 1);
  s.link_c.resize(m);
  s.link_q.resize(m);
}

// One row of a point sweep; returns the new value (the row must not be skipped).
double point_row(const WaveSystem& s, const std::vector<double>& x, int r) {
  double sum = 0.0;
  const auto e0 = 4 * static_cast<size_t>(r), e1 = e0 + static_cast<size_t>(s.link_n[r]);
  for (size_t e = e0; e < e1; ++e) {
    const double xq = x[static_cast<size_t>(s.link_q[e])];
    if (xq <= 1e-18) continue;
    if (std::abs(sum) > 100.0) sum = 0.0;
    sum += s.link_c[e] * xq;
  }
  return (s.rhs[static_cast<size_t>(r)] - sum) / s.a(1, r);
}

// Initial guess and neighbour lists of the point solvers on one thread; false when nothing is
// above 1e-20 (no sweep needed).
bool point_start(WaveSystem& s, int n, int nb, double& threshold, WaveTeamState::Findings& f) {
  size_links(s, n);
  f = {};
  prepare_rows(s, n, nb, 1, n, f);
  threshold = f.xmax / 1000.0;
  return f.any;
}

// Updates row r in place; returns its change measure (or the lowest value when not measured).
double update(WaveSystem& s, int r, double threshold) {
  auto& x = s.sol;
  const double old = x[static_cast<size_t>(r)];
  const double nw = point_row(s, x, r);
  x[static_cast<size_t>(r)] = nw;
  // A value that is no longer finite never converges.
  if (!std::isfinite(nw)) return std::numeric_limits<double>::infinity();
  if (std::abs(old) >= threshold && old != 0.0) return std::abs((nw - old) / old);
  return -std::numeric_limits<double>::max();
}

// The rows of a stretch in two colours by the parity of cell plus bin. When no coupling joins
// two rows of one colour, the rows of a colour are independent: a sweep of one colour and then
// the other gives the same iterates whatever the number of threads.
std::vector<std::vector<int>> colours(int n, int nb) {
  std::vector<std::vector<int>> out(2);
  for (int r = 1; r <= n; ++r) out[static_cast<size_t>(colour(r, nb))].push_back(r);
  return out;
}

}  // namespace

namespace {

// The sweeps of one system on one thread, until converged, out of sweeps, or (after the first)
// a slot 1 has named another variable. Returns the number of sweeps; `c` the last change.
int serial_sweeps(WaveModel& w, const std::vector<std::vector<int>>& groups, int n, bool bad,
                  double t, const Limits& lim, double& c) {
  WaveSystem& s = w.prop.sys;
  c = 100.0;
  int l = 0;
  while (!(c <= lim.tol) && l < lim.sweeps && !(bad && l >= 1)) {
    ++l;
    w.prop.sweep_rows += n;
    c = -std::numeric_limits<double>::max();
    if (groups.empty()) {
      for (int r = 1; r <= n; ++r)
        if (std::abs(s.a(1, r)) >= 1e-4) c = std::max(c, update(s, r, t));
    } else {
      for (const auto& group : groups)
        for (const int r : group)
          if (std::abs(s.a(1, r)) >= 1e-4) c = std::max(c, update(s, r, t));
    }
  }
  return l;
}

// The same sweeps shared by every thread of the calling team (all of them call it), with two
// barriers a sweep: one between the colours (each reads only the other) and one before the
// convergence test. Every thread takes the same decision from the same changes: each thread
// notes its largest change in its own slot of `change_of` (one slot for the sweeps of odd number,
// one for the even: a slot is written again only after every thread has read it), and each
// gathers them with max, the same whatever thread found them. Returns the number of sweeps;
// `c` the last change (each thread's own copy).
int team_sweeps(WaveSystem& s, const std::vector<std::vector<int>>& groups, bool bad, double t,
                const Limits& lim, TeamBarrier& bar, std::vector<std::array<double, 2>>& change_of,
                double& c) {
  constexpr double lowest = -std::numeric_limits<double>::max();
  const int me = omp_get_thread_num(), team = omp_get_num_threads();
  int lt = 0;
  double ct = 100.0;
  while (!(ct <= lim.tol) && lt < lim.sweeps && !(bad && lt >= 1)) {
    ++lt;
    const int a = lt % 2;
    double cmax = lowest;
    const auto m0 = static_cast<int>(groups[0].size()), m1 = static_cast<int>(groups[1].size());
#pragma omp for schedule(static) nowait
    for (int q = 0; q < m0; ++q) {
      const int r = groups[0][static_cast<size_t>(q)];
      if (std::abs(s.a(1, r)) >= 1e-4) cmax = std::max(cmax, update(s, r, t));
    }
    bar.wait();
#pragma omp for schedule(static) nowait
    for (int q = 0; q < m1; ++q) {
      const int r = groups[1][static_cast<size_t>(q)];
      if (std::abs(s.a(1, r)) >= 1e-4) cmax = std::max(cmax, update(s, r, t));
    }
    change_of[static_cast<size_t>(me)][static_cast<size_t>(a)] = cmax;
    bar.wait();
    ct = lowest;
    for (int k = 0; k < team; ++k)
      ct = std::max(ct, change_of[static_cast<size_t>(k)][static_cast<size_t>(a)]);
  }
  c = ct;
  return lt;
}

// The answer of a swept system: 1 when a slot 1 named another variable, 2 when not converged,
// else 0 with the solution written.
int gsr_finish(WaveModel& w, int i, int j1, int j2, bool bad, int l, double c, Diag& d) {
  if (bad && l >= 1) {
    diag_screen(d, " GSR TYPE 1:" + list_int(i));
    return 1;
  }
  // A solve that meets the tolerance on its last permitted sweep has converged.
  if (!(c <= limits(w).tol)) {
    diag_screen(d, " GSR TYPE 2:" + list_int(i) + list_int(l) + list_real(c));
    return 2;
  }
  transfer(w, w.prop.sys.sol, j1, j2);
  return 0;
}

// The two colours' rows for n variables of nb bins, made again only when these change.
const std::vector<std::vector<int>>& colour_lists(WaveTeamState& ts, int n, int nb) {
  if (ts.groups_n != n || ts.groups_nb != nb) {
    ts.groups = colours(n, nb);
    ts.groups_n = n;
    ts.groups_nb = nb;
  }
  return ts.groups;
}

}  // namespace

int wave_solve_gsr(WaveModel& w, int i, int j1, int j2, int n, Diag& d) {
  WaveSystem& s = w.prop.sys;
  const Limits lim = limits(w);
  const int nb = w.wave_dir_last - w.wave_dir_first + 1;
  WaveTeamState& ts = w.prop.team;
  static const std::vector<std::vector<int>> none;
  if (ts.active) {
    // Called by every thread of a column's team. The rows are prepared by the team, each thread
    // noting what its rows show; every thread then gathers the notes in thread order (max and
    // or: the same whatever the partition) and takes the same decision. A system that cannot be
    // shared is swept by one thread.
    const int me = omp_get_thread_num(), team = omp_get_num_threads();
    TeamBarrier& bar = ts.barrier;
    // The lists' room is made before any row is prepared.
#pragma omp single nowait
    {
      size_links(s, n);
      colour_lists(ts, n, nb);
    }
    bar.wait();
    WaveTeamState::Findings mine;
#pragma omp for schedule(static) nowait
    for (int r = 1; r <= n; ++r) prepare_rows(s, n, nb, r, r, mine);
    ts.found[static_cast<size_t>(me)] = mine;
    bar.wait();
    WaveTeamState::Findings f;
    for (int k = 0; k < team; ++k) {
      const WaveTeamState::Findings& o = ts.found[static_cast<size_t>(k)];
      f.xmax = std::max(f.xmax, o.xmax);
      f.any = f.any || o.any;
      f.bad = f.bad || o.bad;
      f.conflict = f.conflict || o.conflict;
    }
    const double t = f.xmax / 1000.0;
    if (!f.any || f.conflict || n < w.prop.par_min) {
#pragma omp single nowait
      {
        ts.status = 0;
        if (!f.any) {
          transfer(w, s.sol, j1, j2);
        } else {
          double c = 0.0;
          const int l = serial_sweeps(w, f.conflict ? none : ts.groups, n, f.bad, t, lim, c);
          ts.status = gsr_finish(w, i, j1, j2, f.bad, l, c, d);
        }
      }
      bar.wait();
      return ts.status;
    }
    double c = 0.0;
    const int l = team_sweeps(s, ts.groups, f.bad, t, lim, bar, ts.change_of, c);
#pragma omp single nowait
    {
      w.prop.sweep_rows += static_cast<long long>(n) * l;
      ts.status = gsr_finish(w, i, j1, j2, f.bad, l, c, d);
    }
    bar.wait();
    return ts.status;
  }
  double t = 0.0;
  WaveTeamState::Findings f;
  if (!point_start(s, n, nb, t, f)) {
    transfer(w, s.sol, j1, j2);
    return 0;
  }
  const auto& groups = f.conflict ? none : colour_lists(ts, n, nb);
  // A sweep shared by a team of its own (the column runs on one thread) takes the team only where
  // the run's first sweeps found it faster than one thread (team_trial.h): both give the same
  // bits.
  const int threads = trial_begin(
      w.prop.sweep_team, !groups.empty() && n >= w.prop.par_min ? std::max(1, w.prop.threads) : 1);
  double c = 100.0;
  int l = 0;
  if (threads == 1) {
    l = serial_sweeps(w, groups, n, f.bad, t, lim, c);
  } else {
    TeamBarrier bar;
    std::vector<std::array<double, 2>> change_of(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
#pragma omp single
      bar.reset(omp_get_num_threads());
      double ct = 0.0;
      const int lt = team_sweeps(s, groups, f.bad, t, lim, bar, change_of, ct);
#pragma omp master
      {
        l = lt;
        c = ct;
        w.prop.sweep_rows += static_cast<long long>(n) * lt;
      }
    }
  }
  trial_end(w.prop.sweep_team, static_cast<double>(n) * std::max(l, 1));
  return gsr_finish(w, i, j1, j2, f.bad, l, c, d);
}

int wave_solve_gsm(WaveModel& w, int i, int j1, int j2, int n, Diag& d) {
  WaveSystem& s = w.prop.sys;
  const Limits lim = limits(w);
  double t = 0.0;
  WaveTeamState::Findings found;
  if (!point_start(s, n, w.wave_dir_last - w.wave_dir_first + 1, t, found)) {
    transfer(w, s.sol, j1, j2);
    return 0;
  }
  int l = 0;
  for (;;) {
    ++l;
    w.prop.sweep_rows += n;
    double c = -std::numeric_limits<double>::max();
    for (int r = 1; r <= n; ++r) {
      if (std::abs(s.a(1, r)) < 1e-4) continue;
      if (s.q(1, r) != r) {
        diag_screen(d, " GSM TYPE 1:" + list_int(i));
        return 1;
      }
      c = std::max(c, update(s, r, t));
    }
    if (c <= lim.tol) break;
    if (l >= lim.sweeps || !std::isfinite(c)) {
      diag_screen(d, " GSM TYPE 2:" + list_int(i) + list_int(l) + list_real(c));
      return 2;
    }
  }
  transfer(w, s.sol, j1, j2);
  return 0;
}

int wave_solve_adi(WaveModel& w, int i, int j1, int j2, int n, Diag& d) {
  const WaveSystem& s = w.prop.sys;
  const Limits lim = limits(w);
  const int kf = w.wave_dir_first, kl = w.wave_dir_last, nb = kl - kf + 1;
  const int nr = j2 - j1 + 1;
  // Grids of (cell 0..nr+1, bin 0..nb+1) with a zero border.
  const int W = nb + 2;
  auto at = [&](int jj, int mm) { return static_cast<size_t>(jj * W + mm); };
  const size_t size = static_cast<size_t>((nr + 2) * W);
  std::vector<double> ap(size), as(size), an(size), aw(size), ae(size), b(size), u(size, 0.0),
      uold(size, 0.0);
  std::vector<int> lo(size, 0), hi(size, 0);
  auto row = [&](int jj, int mm) { return (jj - 1) * nb + mm; };
  bool any = false;
  for (int jj = 1; jj <= nr; ++jj)
    for (int mm = 1; mm <= nb; ++mm) {
      const int r = row(jj, mm);
      const size_t p = at(jj, mm);
      ap[p] = s.a(1, r);
      as[p] = -s.a(2, r);
      an[p] = -s.a(3, r);
      aw[p] = -s.a(4, r);
      ae[p] = -s.a(5, r);
      b[p] = s.rhs[static_cast<size_t>(r)];
      u[p] = ap[p] > 1e-4 ? b[p] / ap[p] : 0.0;
      any = any || u[p] > 1e-20;
      if (jj == 1 && s.q(2, r) >= 1 && s.q(2, r) <= n) lo[p] = s.q(2, r);
      if (jj == nr && s.q(3, r) >= 1 && s.q(3, r) <= n) hi[p] = s.q(3, r);
    }
  std::vector<double> x(static_cast<size_t>(n + 1), 0.0);
  auto finish = [&] {
    for (int jj = 1; jj <= nr; ++jj)
      for (int mm = 1; mm <= nb; ++mm) x[static_cast<size_t>(row(jj, mm))] = u[at(jj, mm)];
    transfer(w, x, j1, j2);
  };
  if (!any) {
    finish();
    return 0;
  }
  auto value_of = [&](int r) {
    const int jj = (r - 1) / nb + 1, mm = (r - 1) % nb + 1;
    return u[at(jj, mm)];
  };
  // The value beyond the stretch's end for cell jj, bin mm (a linked partner or the border).
  auto below = [&](int mm) { return lo[at(1, mm)] ? value_of(lo[at(1, mm)]) : 0.0; };
  auto above = [&](int mm) { return hi[at(nr, mm)] ? value_of(hi[at(nr, mm)]) : 0.0; };
  const int len = std::max(nr, nb) + 2;
  std::vector<double> P(static_cast<size_t>(len)), Q(static_cast<size_t>(len)),
      rhs(static_cast<size_t>(len));
  double change = 0.0;
  for (int it = 1;; ++it) {
    w.prop.sweep_rows += n;
    // Sweep A: lines along the bins, cell by cell.
    for (int jj = 1; jj <= nr; ++jj) {
      for (int mm = 1; mm <= nb; ++mm) uold[at(jj, mm)] = u[at(jj, mm)];
      for (int mm = 1; mm <= nb; ++mm) {
        const size_t p = at(jj, mm);
        const double ub = jj == 1 ? below(mm) : u[at(jj - 1, mm)];
        const double ua = jj == nr ? above(mm) : u[at(jj + 1, mm)];
        rhs[static_cast<size_t>(mm)] = as[p] * ub + an[p] * ua + b[p];
      }
      P[0] = Q[0] = 0.0;
      for (int mm = 1; mm <= nb; ++mm) {
        const size_t p = at(jj, mm);
        const double den = 1e-10 - aw[p] * P[static_cast<size_t>(mm - 1)] + ap[p];
        P[static_cast<size_t>(mm)] = ae[p] / den;
        Q[static_cast<size_t>(mm)] =
            (rhs[static_cast<size_t>(mm)] + aw[p] * Q[static_cast<size_t>(mm - 1)]) / den;
      }
      double next = 0.0;
      for (int mm = nb; mm >= 1; --mm) {
        next = P[static_cast<size_t>(mm)] * next + Q[static_cast<size_t>(mm)];
        u[at(jj, mm)] = next;
      }
    }
    // Sweep B: lines along the cells, bin by bin.
    change = 0.0;
    for (int mm = 1; mm <= nb; ++mm) {
      for (int jj = 1; jj <= nr; ++jj) {
        const size_t p = at(jj, mm);
        rhs[static_cast<size_t>(jj)] = aw[p] * u[at(jj, mm - 1)] + ae[p] * u[at(jj, mm + 1)] + b[p];
      }
      P[0] = 0.0;
      Q[0] = below(mm);
      for (int jj = 1; jj <= nr; ++jj) {
        const size_t p = at(jj, mm);
        const double den = 1e-10 - as[p] * P[static_cast<size_t>(jj - 1)] + ap[p];
        P[static_cast<size_t>(jj)] = an[p] / den;
        Q[static_cast<size_t>(jj)] =
            (rhs[static_cast<size_t>(jj)] + as[p] * Q[static_cast<size_t>(jj - 1)]) / den;
      }
      double next = above(mm);
      for (int jj = nr; jj >= 1; --jj) {
        next = P[static_cast<size_t>(jj)] * next + Q[static_cast<size_t>(jj)];
        if (std::abs(next) > 5000.0) next = 0.0;
        u[at(jj, mm)] = next;
      }
    }
    for (int jj = 1; jj <= nr; ++jj)
      for (int mm = 1; mm <= nb; ++mm) {
        const size_t p = at(jj, mm);
        change = std::max(change, std::abs((u[p] - uold[p]) / (uold[p] + 1e-20)));
      }
    if (change < lim.tol) break;
    if (it >= lim.iters || !std::isfinite(change)) {
      diag_screen(d, " ADI TYPE 2" + list_int(i) + list_int(it) + list_real(change));
      return 2;
    }
  }
  finish();
  return 0;
}

}  // namespace kav
