// Vector kernels of the Krylov solvers and of the residual of `solve`.
//
// The sums take the first n mod L entries in order, then blocks of L entries, each block summed
// on its own, through `ordered_sum`: the same bits on any number of threads. Short vectors stay
// on one thread: the fork would cost more than the loop.
#include <cmath>
#include <cstddef>

#include "solvers/solvers_internal.h"

namespace kav {

double adbk(int n, const double* a, const double* b) {
  return adbk_fill(n, a, b, [](int) {});
}

double adak(int n, const double* a) {
  return adak_fill(n, a, [](int) {});
}

double sumabsk(int n, const double* a) {
  return blocked_sum<7>(
      n, [](int) {}, [&](int i) { return std::fabs(a[i]); });
}

// The element-wise kernels write each entry once, so their blocking does not change results.
void aesmbpak(int n, double s, const double* b, double* a) {
  if (n <= 0 || s == 0.0) return;
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) a[i] += s * b[i];
  });
}

void aesmak(int n, double s, double* a) {
  if (n <= 0) return;
  if (s == 0.0) {  // zeros also where a held a NaN or an infinity
    team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) a[i] = 0.0;
    });
    return;
  }
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) a[i] *= s;
  });
}

void aesmbk(int n, double s, const double* b, double* a) {
  if (n <= 0) return;
  team_region(solver_threads(n), [&] {
    if (s == 0.0) {  // zeros also where b held a NaN or an infinity
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) a[i] = 0.0;
    } else {
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) a[i] = s * b[i];
    }
  });
}

void aeambk(int n, double* a, const double* b) {
  ceambk(n, a, b, a);
}

void aeapbk(int n, double* a, const double* b) {
  if (n <= 0) return;
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) a[i] += b[i];
  });
}

void ceambk(int n, const double* a, const double* b, double* c) {
  if (n <= 0) return;
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) c[i] = a[i] * b[i];
  });
}

// The first column always counts (scaled, or zeros for a zero factor); a later column with a
// zero factor is skipped, so that a NaN there does not reach a.
void aesumbmck(int n, int m, const double* b, const double* c, double* a) {
  if (n <= 0) return;
  aesmbk(n, c[0], b, a);
  for (int j = 1; j < m; ++j) aesmbpak(n, c[j], b + static_cast<std::ptrdiff_t>(j) * n, a);
}

void zero_range(double* x, int from, int to) {
  const int n = to - from;
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = from; i < to; ++i) x[i] = 0.0;
  });
}

}  // namespace kav
