// The phase shares and the bandwidth bound of the flow-step benchmarks.
#include "flow_step_phases.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "solvers/solvers_internal.h"

// The kernels as the library defines them, and the wrappers that the linker puts in their place
// (--wrap: calls between the library's objects reach __wrap_<name>, which calls __real_<name>).
void real_ilutp(const kav::CsrMatrix& c, const kav::SolverSettings& st, kav::IluFactors& f) __asm__(
    "__real__ZN3kav5ilutpERKNS_9CsrMatrixERKNS_14SolverSettingsERNS_10IluFactorsE");
void real_ilu_solve(kav::IluFactors& f, const double* r,
                    double* z) __asm__("__real__ZN3kav9ilu_solveERNS_10IluFactorsEPKdPd");
void real_ilu_solve_scaled(kav::IluFactors& f, double s, double* r, double* z) __asm__(
    "__real__ZN3kav16ilu_solve_scaledERNS_10IluFactorsEdPdS2_");
void wrap_ilutp(const kav::CsrMatrix& c, const kav::SolverSettings& st, kav::IluFactors& f) __asm__(
    "__wrap__ZN3kav5ilutpERKNS_9CsrMatrixERKNS_14SolverSettingsERNS_10IluFactorsE");
void wrap_ilu_solve_scaled(kav::IluFactors& f, double s, double* r, double* z) __asm__(
    "__wrap__ZN3kav16ilu_solve_scaledERNS_10IluFactorsEdPdS2_");
void wrap_ilu_solve(kav::IluFactors& f, const double* r,
                    double* z) __asm__("__wrap__ZN3kav9ilu_solveERNS_10IluFactorsEPKdPd");

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Side-by-side solves (solve_pair) call the kernels on two threads at once: every call counts,
// but only the first thread's time, so that the phases stay shares of the wall-clock time.
void wrap_ilutp(const kav::CsrMatrix& c, const kav::SolverSettings& st, kav::IluFactors& f) {
  const auto t0 = std::chrono::steady_clock::now();
  real_ilutp(c, st, f);
  kav::bench::IluClock& k = kav::bench::ilu_clock();
  if (omp_get_thread_num() == 0) k.factor_seconds += since(t0);
#pragma omp atomic
  ++k.factorisations;
}

namespace {

// One triangular solve timed and counted.
template <class Solve>
void timed_solve(Solve solve) {
  const auto t0 = std::chrono::steady_clock::now();
  solve();
  kav::bench::IluClock& k = kav::bench::ilu_clock();
  if (omp_get_thread_num() == 0) k.solve_seconds += since(t0);
#pragma omp atomic
  ++k.solves;
}

}  // namespace

void wrap_ilu_solve(kav::IluFactors& f, const double* r, double* z) {
  timed_solve([&] { real_ilu_solve(f, r, z); });
}

void wrap_ilu_solve_scaled(kav::IluFactors& f, double s, double* r, double* z) {
  timed_solve([&] { real_ilu_solve_scaled(f, s, r, z); });
}

namespace kav::bench {

IluClock& ilu_clock() {
  static IluClock k;
  return k;
}

namespace {

// Bytes per second of a triad loop on one core over arrays far larger than the caches, the
// best of five passes (measured once).
double triad_bandwidth() {
  static const double bw = [] {
    const size_t n = size_t{1} << 23;  // 64 MB per array
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass) {
      const auto t0 = std::chrono::steady_clock::now();
      const double s = 1.0 + 1e-9 * pass;
      for (size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
      best = std::min(best, since(t0));
      benchmark::DoNotOptimize(a.data());
    }
    return 24.0 * static_cast<double>(n) / best;
  }();
  return bw;
}

}  // namespace

void phases_reset(FlowModel& m) {
  m.step.solve_seconds = m.step.assembly_seconds = m.step.gradient_seconds = 0.0;
  ilu_clock() = IluClock{};
}

void phases_report(benchmark::State& state, const FlowModel& m, long steps, double seconds,
                   long outer_iterations) {
  const IluClock& k = ilu_clock();
  const FlowStepState& st = m.step;
  const double per = steps > 0 ? 1.0 / static_cast<double>(steps) : 0.0;
  const double outer = static_cast<double>(outer_iterations) * per;
  const double cells = m.grid.ncells;
  state.counters["cells*steps/s"] =
      benchmark::Counter(cells * static_cast<double>(steps) / seconds);
  state.counters["outer iterations"] = outer;
  const double other_solver = st.solve_seconds - k.factor_seconds - k.solve_seconds;
  const double rest = seconds - st.solve_seconds - st.assembly_seconds - st.gradient_seconds;
  state.counters["factorisation"] = k.factor_seconds / seconds;
  state.counters["triangular solves"] = k.solve_seconds / seconds;
  state.counters["other solver"] = other_solver / seconds;
  state.counters["assembly"] = st.assembly_seconds / seconds;
  state.counters["gradients"] = st.gradient_seconds / seconds;
  state.counters["rest"] = rest / seconds;

  // The bytes of one step.
  const double n = cells, nd = m.grid.ncellsD, nmf = m.grid.nmaxfaces;
  const CsrMatrix& a = m.solvers.csr;
  const IluFactors& f = m.solvers.ilu;
  const double nnz_a = a.rowptr.size() > 1 ? a.rowptr.back() - a.rowptr[1] : 0.0;
  const double nnz_f = static_cast<double>(f.lcol.size() + f.ucol.size());
  const double facts = static_cast<double>(k.factorisations) * per;
  const double applies = static_cast<double>(k.solves) * per;
  const double vec = 8.0 * n;
  const double bytes_fact = facts * (12.0 * nnz_a + 12.0 * nnz_f + 20.0 * n);
  const double bytes_tri = applies * (12.0 * nnz_f + 16.0 * n + 2.0 * vec);
  const double bytes_solver = applies * (12.0 * n * nmf + 3.0 * vec + 6.0 * vec) +
                              facts * (12.0 * n * nmf + 8.0 * nnz_a + 6.0 * vec);
  const double bytes_assembly = outer * 2.0 * (44.0 * nd * nmf + 12.0 * 8.0 * nd);
  const double bytes_gradients = outer * 6.0 * (20.0 * nd * nmf + 3.0 * 8.0 * nd);
  const double bytes = bytes_fact + bytes_tri + bytes_solver + bytes_assembly + bytes_gradients;
  const double bound = bytes / triad_bandwidth();
  state.counters["GB/step"] = bytes * 1e-9;
  state.counters["ilu applies"] = applies;
  state.counters["factorisations"] = facts;
  state.counters["bound s/step"] = bound;
  state.counters["x bound"] = bound > 0.0 ? seconds * per / bound : 0.0;
}

}  // namespace kav::bench
