// One column of the march: per frequency the upstream energy becomes action, every wet stretch
// of the column is solved, and the solution becomes the new column's energy.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "numerics/team_barrier.h"
#include "numerics/team_trial.h"
#include "wave_model/wave_prop.h"

namespace kav {

namespace {

// Rows a thread takes at a time from a column's stage.
constexpr int kRowChunk = 16;

// Cell codes of the column: inherited structure codes, open ends, reflecting edges beside dry
// ends. Idempotent.
void adjust_codes(WaveModel& w, int i) {
  auto& fl = w.wave_cell_flag;
  const int nj = wave_march_rows(w);
  // The first column has no upstream cell to inherit from.
  if (i >= 2)
    for (int j = 1; j <= nj; ++j)
      if (fl(i, j) >= 8) {
        if (fl(i - 1, j) == 2)
          fl(i, j) = 2;
        else if (fl(i - 1, j) == 1)
          fl(i, j) = 1;
      }
  if (fl(i, 1) == 1) fl(i, 1) = 2;
  if (fl(i, nj) == 1) fl(i, nj) = 2;
  if (fl(i, 1) == 0)
    for (int j = 2; j <= nj; ++j)
      if (fl(i, j) != 0) {
        fl(i, j) = 4;
        break;
      }
  if (fl(i, nj) == 0)
    for (int j = nj - 1; j >= 1; --j)
      if (fl(i, j) != 0) {
        fl(i, j) = 5;
        break;
      }
}

// Raises the upstream action in the directions that turn into the shadow of a structure beside
// the row.
void tip_spreading(WaveModel& w, int i, int j) {
  auto& N = w.prop.col_spec;
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  const double H = (w.wave_dir_mode == 2 ? kl : w.wave_nd) / 2;
  auto peak = [&](int& km, double& nmax) {
    km = kf;
    nmax = N(j, kf);
    for (int d = kf; d <= kl; ++d)
      if (N(j, d) > nmax) {
        nmax = N(j, d);
        km = d;
      }
    if (nmax <= 0.0) km = kf;
  };
  auto sum3 = [](int n) { return static_cast<double>(n) * (n + 1) * (2 * n + 1); };
  int km = kf;
  double nmax = 0.0;
  if (w.wave_cell_flag(i, j - 1) > 5) {
    peak(km, nmax);
    if (km != kf) {
      const int n = km - 1;
      for (int d = kf; d <= km - 1; ++d)
        N(j, d) = std::max(N(j, d), 150.0 * (km - d) * nmax / sum3(n));
      const int n2 = kl - km + 1;
      for (int d = km; d <= kl; ++d)
        N(j, d) =
            std::max(N(j, d), 100.0 * (d - km + 1) * nmax / sum3(n2) / (std::abs(km - H) + 1.0));
    }
  }
  if (w.wave_cell_flag(i, j + 1) > 5) {
    peak(km, nmax);
    if (km != kl) {
      const int n = kl - km;
      for (int d = km + 1; d <= kl; ++d)
        N(j, d) = std::max(N(j, d), 150.0 * (d - km) * nmax / sum3(n));
      const int n2 = km - kf + 1;
      for (int d = kf; d <= km; ++d)
        N(j, d) =
            std::max(N(j, d), 100.0 * (km - d + 1) * nmax / sum3(n2) / (std::abs(km - H) + 1.0));
    }
  }
}

}  // namespace

void wave_column_solve(WaveModel& w, int i, int cap_column, Diag& d) {
  WaveProp& p = w.prop;
  const int nj = wave_march_rows(w);
  const int kf = w.wave_dir_first, kl = w.wave_dir_last;
  auto& fl = w.wave_cell_flag;
  auto& N = p.col_spec;
  Array2<double> copy(N.dim1(), N.dim2(), 0.0);
  std::vector<double> r0(static_cast<size_t>(nj + 1), 0.0);
  p.etot.fill(0.0);
  const WaveDirTable& table = wave_dir_table(w);
  wave_face_prepare(w, 1, nj);  // room for the corners of any stretch of the column
  // The rows of each stage are shared among the column's team, one team for the whole column,
  // its stages parted by the team's own barrier (src/numerics/team_barrier.h): every stage
  // writes only its own rows' items and each row's arithmetic is the one thread's
  // arithmetic, so any team gives the same bits. The stretches and the frequencies follow one
  // another as on one thread; every thread walks them alike.
  // A team larger than the cores the process may use only waits at its barriers for threads
  // that have no core: it is cut to them (`team_cores` stands in for the machine's count).
  const int cores = p.team_cores > 0 ? p.team_cores : omp_get_num_procs();
  // The team also has to be faster on this machine than one thread: the first columns of the
  // run try both (team_trial.h), the work of a column being its rows times its bins.
  const int work = nj * (kl - kf + 1);
  const int threads = trial_begin(
      p.column_team, work >= p.par_min ? std::clamp(p.threads, 1, std::max(1, cores)) : 1);
  WaveTeamState& team = p.team;
  int solved = 0;  // the last solve's status, shared
  team.found.resize(static_cast<size_t>(threads));
  team.change_of.resize(static_cast<size_t>(threads));
  team_region(threads, [&] {
#pragma omp single
    {
      team.active = omp_get_num_threads() > 1;
      team.barrier.reset(omp_get_num_threads());
    }
    TeamBarrier& bar = team.barrier;
    for (int s = 1; s <= w.wave_nf; ++s) {
#pragma omp single nowait
      adjust_codes(w, i);
      // The work plane cleared bin by bin (a bin's values lie together); no other bin is read.
#pragma omp for schedule(static) nowait
      for (int dd = kf; dd <= kl; ++dd) {
        std::fill_n(N.col(dd), N.dim1(), 0.0);
        std::fill_n(p.sigma_prev.col(dd), N.dim1(), -1.0);
        std::fill_n(p.sigma_cur.col(dd), N.dim1(), -1.0);
      }
      bar.wait();
      int j = 1;
      while (j <= nj) {
        if (fl(i, j) <= 0) {
          ++j;
          continue;
        }
        const int j1 = j;
        int j2 = 0;
        for (int jj = j1 + 1; jj <= nj; ++jj) {
          const int c = fl(i, jj);
          if (c <= 0 || c == 1 || c == 8) continue;
          j2 = jj;
          break;
        }
        // A lone edge cell with nothing wet above it is a stretch of one row.
        if (j2 == 0 && fl(i, j1) != 1 && fl(i, j1) != 8) {
          bool more = false;
          for (int jj = j1 + 1; jj <= nj; ++jj) more = more || fl(i, jj) > 0;
          if (!more) j2 = j1;
        }
        if (j2 == 0) break;  // a run not closed before the column's end is not solved
          // The system's shared coefficients, read only after the rows below are done.
#pragma omp single nowait
        if (i > 1) wave_assemble_prepare(w, i, j1, j2, w.wave_freq(s), w.wave_df(s), cap_column);
#pragma omp for schedule(dynamic, kRowChunk) nowait
        for (int jj = j1; jj <= j2; ++jj) {
          wave_sigma_row(w, table, i, jj, s);
          for (int dd = kf; dd <= kl; ++dd)
            N(jj, dd) =
                p.sigma_prev(jj, dd) >= 1e-10 ? p.energy(jj, s, dd) / p.sigma_prev(jj, dd) : 1e-4;
          // The seaward column passes every wet stretch unchanged.
          if (i == 1) continue;
          if (w.opt.akap != 0.0 && w.wave_march_flag != 1 && jj != 1 && jj != nj && fl(i, jj) == 1)
            tip_spreading(w, i, jj);
          double sum = 1e-6;
          for (int dd = kf; dd <= kl; ++dd) {
            copy(jj, dd) = N(jj, dd);
            sum += N(jj, dd);
          }
          r0[static_cast<size_t>(jj)] = sum;
          if (jj == j1) wave_face_row(w, table, i, j1, 0, s);
          wave_face_row(w, table, i, j1, jj - j1 + 1, s);
        }
        bar.wait();
        if (i == 1) {
          j = j2 + 1;
          continue;
        }
#pragma omp for schedule(dynamic, kRowChunk) nowait
        for (int jj = j1; jj <= j2; ++jj) wave_assemble_row(w, i, j1, jj, s);
        bar.wait();
        const int n = p.sys.n;
        int status = 0;
        if (w.opt.isolv == 1 || w.opt.isolv == 2) {
#pragma omp single nowait
          solved = w.opt.isolv == 1 ? wave_solve_adi(w, i, j1, j2, n, d)
                                    : wave_solve_gsm(w, i, j1, j2, n, d);
          bar.wait();
          status = solved;
        } else {
          status = wave_solve_gsr(w, i, j1, j2, n, d);
        }
        const bool limit = w.wave_in_value >= 0.1 || status > 0;
#pragma omp for schedule(dynamic, kRowChunk) nowait
        for (int jj = j1; jj <= j2; ++jj) {
          const double rr0 = r0[static_cast<size_t>(jj)];
          if (limit && rr0 >= 1e-5) {
            double sum = 0.0;
            for (int dd = kf; dd <= kl; ++dd) sum += N(jj, dd);
            const double R = sum / rr0;
            const double L = 1.0 + 0.5 * std::tanh(w.wave_depth_local(i, jj) / 5.0);
            if (R > L)
              for (int dd = kf; dd <= kl; ++dd) N(jj, dd) = L * copy(jj, dd);
            else if (R < 0.0)
              for (int dd = kf; dd <= kl; ++dd) N(jj, dd) = copy(jj, dd);
          }
          for (int dd = kf; dd <= kl; ++dd) copy(jj, dd) = N(jj, dd);
        }
        bar.wait();
        // Smoothing along the column, weighted by depth.
        auto D = [&](int jj) { return w.wave_depth_local(i, jj); };
#pragma omp for schedule(dynamic, kRowChunk) nowait
        for (int jj = j1; jj <= j2; ++jj) {
          if (jj == j1 && j2 > j1) {
            for (int dd = kf; dd <= kl; ++dd)
              N(j1, dd) = (copy(j1, dd) * D(j1) + copy(j1 + 1, dd) * (D(j1 + 1) + 1e-4)) /
                          (D(j1) + D(j1 + 1) + 1e-4);
          } else if (jj == j2 && j2 > j1) {
            for (int dd = kf; dd <= kl; ++dd)
              N(j2, dd) = (copy(j2, dd) * D(j2) + copy(j2 - 1, dd) * (D(j2 - 1) + 1e-4)) /
                          (D(j2) + D(j2 - 1) + 1e-4);
          } else if (jj > j1 && jj < j2) {
            for (int dd = kf; dd <= kl; ++dd)
              N(jj, dd) = (copy(jj - 1, dd) * D(jj - 1) + copy(jj, dd) * (D(jj) + 1e-4) +
                           copy(jj + 1, dd) * D(jj + 1)) /
                          (D(jj - 1) + D(jj) + 1e-4 + D(jj + 1));
          }
        }
        bar.wait();
        j = j2 + 1;
      }
#pragma omp for schedule(dynamic, kRowChunk) nowait
      for (int jj = 1; jj <= nj; ++jj) {
        double total = p.etot(jj);  // added to in the bins' order, as ever
        for (int dd = kf; dd <= kl; ++dd) {
          const double sg = p.sigma_cur(jj, dd);
          const double e = std::max(0.0, sg >= 0.0 ? N(jj, dd) * sg : 0.0);
          N(jj, dd) = e;
          p.energy(jj, s, dd) = e;
          total += e;
        }
        p.etot(jj) = total;
      }
      bar.wait();
    }
#pragma omp single
    team.active = false;
  });
  trial_end(p.column_team, work);
}

}  // namespace kav
