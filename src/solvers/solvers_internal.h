#pragma once
// The solver kernels, shared by the dispatcher, the tests and the benchmark.
//
// Kernels work on raw, cell-major views (one cell's faces together) and on vectors indexed by
// cell number minus one, so that their loops stay tight. Each returns its outcome.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "numerics/loop_threads.h"
#include "numerics/ordered_sum.h"
#include "solvers/solve.h"

namespace kav {

// Loops over fewer entries than this run on one thread: forking would cost more than the loop.
inline constexpr int par_min = 8192;

// The team of a loop over n entries (team_region runs a team of one as a plain loop).
inline int solver_threads(int n) {
  return n > par_min ? omp_get_max_threads() : 1;
}

// The cell equation as the kernels see it: ap(i)*phi(i) - sum_k a(k,i)*phi(nb(k,i)) = su(i).
struct CellSystem {
  int ncells = 0;
  int ncellsD = 0;
  int nmf = 0;                  // face slots per cell
  bool four = false;            // every active cell has exactly four faces
  const int* ncface = nullptr;  // ncface[i-1]
  const int* nb = nullptr;      // nb[(i-1)*nmf + k-1]
  const double* a = nullptr;    // acoef, laid out as nb
  const double* ap = nullptr;   // ap[i-1], the diagonal formed by solve
  const double* su = nullptr;   // su[i-1]
  RowPipeline* pipe = nullptr;  // parallel order of the triangular passes; null: sequential

  size_t off(int i) const { return static_cast<size_t>(i - 1) * static_cast<size_t>(nmf); }
};

// sum_k a(k,i)*x(nb(k,i)) over the faces of cell i (Four: exactly four faces).
template <bool Four>
inline double nbsum(const CellSystem& e, int i, const double* x) {
  const size_t o = e.off(i);
  const double* a = e.a + o;
  const int* nb = e.nb + o;
  const int nf = Four ? 4 : e.ncface[i - 1];
  double s = 0.0;
  for (int k = 0; k < nf; ++k) s += a[k] * x[nb[k] - 1];
  return s;
}

// (A x)(i) = ap(i)*x(i) - sum_k a(k,i)*x(nb(k,i)); x must be zero in the dummy cells.
template <bool Four>
inline double av(const CellSystem& e, int i, const double* x) {
  return e.ap[i - 1] * x[i - 1] - nbsum<Four>(e, i, x);
}

// The residual of cell i: su(i) - ap(i)*phi(i) + sum_k a(k,i)*phi(nb(k,i)), dummy values
// included.
template <bool Four>
inline double cell_residual(const CellSystem& e, int i, const double* phi) {
  return e.su[i - 1] - e.ap[i - 1] * phi[i - 1] + nbsum<Four>(e, i, phi);
}

inline SolverOutcome make_outcome(int iterations, double res0, double res, SolverStop stop) {
  SolverOutcome o;
  o.iterations = iterations;
  o.res_initial = res0;
  o.res_final = res;
  o.stop = stop;
  return o;
}

// x[from..to-1] = 0.
void zero_range(double* x, int from, int to);

// The view of an equation held in the grid's arrays.
CellSystem cell_system(const SolverMesh& m, bool four_faces, const Array2<double>& acoef,
                       const double* ap, const double* su, RowPipeline* pipe = nullptr);

// The pipeline of passes over the grid: a cell reads its active neighbours.
void grid_pipeline_build(RowPipeline& p, const SolverMesh& m);

// Scratch vectors kept by the component: vector `slot` with at least n entries (contents kept
// from earlier use; callers set what they read).
double* scratch(Solvers& s, int slot, int n);

// ---- Vector kernels (n entries from the pointer on) ----
double adbk(int n, const double* a, const double* b);        // sum a*b
double adak(int n, const double* a);                         // sum a*a
void aesmbpak(int n, double s, const double* b, double* a);  // a += s*b; nothing when s == 0
// Kernels of the same family that the solvers do not use (GMRES scales its basis vectors in
// ilu_solve_scaled instead of aesmak).
void aesmak(int n, double s, double* a);                          // a = s*a; zeros when s == 0
double sumabsk(int n, const double* a);                           // sum |a|
void aesmbk(int n, double s, const double* b, double* a);         // a = s*b; zeros when s == 0
void aeambk(int n, double* a, const double* b);                   // a = a*b, element-wise
void aeapbk(int n, double* a, const double* b);                   // a = a+b, element-wise
void ceambk(int n, const double* a, const double* b, double* c);  // c = a*b, element-wise
// a = sum over columns j of c(j)*b(:, j), b an n-by-m matrix stored by columns; the first
// column always counts (as aesmbk), a later column with c(j) == 0 is skipped (as aesmbpak).
void aesumbmck(int n, int m, const double* b, const double* c, double* a);

// The sum of term(i) over i in [0, n) as adbk and adak take it: the first n mod L terms in
// order, then blocks of L terms, each block's terms added left to right and the blocks summed
// through `ordered_sum`. fill(i) first writes what term(i) reads at entry i (0-based), and may
// write any other entries of its own: one pass over the vectors, and one parallel region, where
// a loop that fills them and the sum would take two.
template <int L, class Fill, class Term>
double blocked_sum(int n, Fill fill, Term term) {
  if (n <= 0) return 0.0;
  const int r = n % L;
  double s = 0.0;
  for (int i = 0; i < r; ++i) {
    fill(i);
    s += term(i);
  }
  const int nblk = (n - r) / L;
  return s + ordered_sum(nblk, [&](int k, double& acc) {
           const int i = r + k * L;
           for (int q = 0; q < L; ++q) fill(i + q);
           double b = term(i);
           for (int q = 1; q < L; ++q) b += term(i + q);
           acc += b;
         });
}

// adbk and adak where fill(i) first writes entry i of b, or of a.
template <class T, class Fill>
double adbk_fill(int n, const double* a, T* b, Fill fill) {
  return blocked_sum<5>(n, fill, [&](int i) { return a[i] * b[i]; });
}

template <class T, class Fill>
double adak_fill(int n, T* a, Fill fill) {
  return blocked_sum<7>(n, fill, [&](int i) { return a[i] * a[i]; });
}

// ---- Point iterations: phi improved in place, a fixed number of sweeps ----
SolverOutcome gauss_seidel(const CellSystem& e, int maxit, double* phi);
SolverOutcome gauss_seidel_sor(const CellSystem& e, int maxit, double omega, double* phi);
SolverOutcome solv_sgs(const CellSystem& e, int maxit, double* phi);
SolverOutcome solv_ssor(const CellSystem& e, int maxit, double omega, double* phi);
// Members that the dispatcher does not select: ascending sweeps (plain and over-relaxed), and
// symmetric double sweeps whose factor rises with the sweep (ssorac_omega).
SolverOutcome solv_gs(const CellSystem& e, int maxit, double* phi);
SolverOutcome solv_sor(const CellSystem& e, int maxit, double omega, double* phi);
SolverOutcome solv_ssorac(const CellSystem& e, int maxit, double* phi);
double ssorac_omega(int j);

// ---- Five-point solvers (faces 1..4 = N, E, S, W; S and W numbered earlier) ----
SolverOutcome sip5(Solvers& s, const CellSystem& e, int maxit, double* phi);
SolverOutcome iccg5(Solvers& s, const CellSystem& e, int maxit, double* phi);
SolverOutcome iccgstab5(Solvers& s, const CellSystem& e, int maxit, double* phi);
// The diagonal incomplete Cholesky factorisation of the five-point matrix: inverse pivots d
// (ncellsD entries, zero in the dummy cells). The floor keeps every pivot at least 0.001 (the
// conjugate gradient form); without it a pivot is 1/P + 1e-20, and only a zero or non-finite P
// takes the floor.
void ic_factor(const CellSystem& e, double* d, bool floor_pivots);
// y = M^-1 x for M = (D - L) D^-1 (D - U); y must be zero in the dummy cells.
void ic_apply(const CellSystem& e, const double* d, const double* x, double* y);

// ---- Compressed-row matrix and incomplete LU ----
// Builds the structure from the grid (once).
void csr_pattern(CsrMatrix& c, const SolverMesh& m);
// Fills the values: the diagonal ap and -acoef for every face to an active cell.
void coef2csr(CsrMatrix& c, const CellSystem& e);

// Row i of coef2csr from the row's diagonal ap and its face coefficients a[0..nmf). Each entry
// starts from 0 at its first write (the diagonal from ap), so that the row needs no clearing
// pass. A row whose entries each have one source (csr_pattern) is written in one go; otherwise
// seen holds the entries written, and a row too long for seen, or one with an entry left out,
// is cleared first as a whole.
// Four: the rows have four face slots (nmf == 4).
template <bool Four = false>
inline void csr_fill_row(CsrMatrix& c, int i, double ap, const double* a) {
  const int nmf = Four ? 4 : c.nmf;
  const int p0 = c.rowptr[static_cast<size_t>(i)];
  const int len = c.rowptr[static_cast<size_t>(i) + 1] - p0;
  const int* facepos = c.facepos.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(nmf);
  const int d = c.diagpos[static_cast<size_t>(i - 1)];
  double* v = c.val.data();
  if (!c.plain.empty() && c.plain[static_cast<size_t>(i - 1)] != 0) {
    v[d] = ap;
    for (int k = 0; k < nmf; ++k) {
      const int p = facepos[k];
      if (p >= 0) v[p] = 0.0 - a[k];
    }
    return;
  }
  if (len <= 64) {
    v[d] = ap;
    std::uint64_t seen = std::uint64_t{1} << (d - p0);
    for (int k = 0; k < nmf; ++k) {
      const int p = facepos[k];
      if (p < 0) continue;
      const std::uint64_t bit = std::uint64_t{1} << (p - p0);
      v[p] = ((seen & bit) != 0 ? v[p] : 0.0) - a[k];
      seen |= bit;
    }
    if (seen == (len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1)) return;
  }
  for (int p = p0; p < p0 + len; ++p) v[p] = 0.0;
  v[d] = ap;
  for (int k = 0; k < nmf; ++k) {
    const int p = facepos[k];
    if (p >= 0) v[p] -= a[k];
  }
}
// Partial sort: on return |a[k]| >= |a[ncut-1]| for k < ncut-1 and <= for k > ncut-1 (0-based
// positions, ncut counted from 1); ind follows a. Nothing happens for ncut < 1 or ncut > n.
void split_by_magnitude(double* a, int* ind, int n, int ncut);
// Incomplete LU with threshold and pivoting of c into f. Storage grows as needed; a column
// exchange is kept in f and never written into c.
void ilutp(const CsrMatrix& c, const SolverSettings& st, IluFactors& f);
// z = (LU)^-1 r for rows 1..n (z and r may be the same array).
void ilu_solve(IluFactors& f, const double* r, double* z);
// r = scale*r (zeros for a zero scale, as aesmak), then z = (LU)^-1 r, in the passes of
// ilu_solve (r and z distinct).
void ilu_solve_scaled(IluFactors& f, double scale, double* r, double* z);
// Incomplete LU with no fill, no dropping and no pivoting of c into f (the pattern of c), for
// ilu_solve. Nothing selects it; a zero pivot is not tested.
void ilu0(const CsrMatrix& c, IluFactors& f);
// y = A x for the compressed-row matrix (x and y indexed by row minus one).
void ceaambk(const CsrMatrix& c, const double* x, double* y);

// ---- Krylov solvers, any grid; they refill and refactorise the matrix at every call ----
SolverOutcome pbicgstab(Solvers& s, const CellSystem& e, int maxit, double* phi);
SolverOutcome pgmres(Solvers& s, const CellSystem& e, int maxit, double* phi);

// Makes the solver code fit the grid (with the warnings of solver_init) and creates the storage
// it needs.
void solver_settle(Solvers& s, const SolverMesh& m, Diag& d);

// True when the grid suits the five-point solvers: every active cell has the four faces N, E,
// S, W with neighbours, active south and west neighbours numbered lower and active north and
// east ones higher.
bool mesh_is_five_point(const SolverMesh& m);

// ---- Series utilities and the solver block that nothing in the run calls ----

// Box filter done as a normalised convolution: npass passes of width weights 1/width; each value
// is the weighted sum of the values the window covers over the sum of the weights that cover
// the series, so near an end the window averages what it covers (not narrowed symmetrically),
// and an even width stays even (the window then reaches one value further ahead). A width
// below 1 smooths nothing.
void smooth_box_conv(int npass, int width, int n, Array1<double>& x);
// One pass of the same normalised convolution with the given kernel weights (kernel(1) meets
// the value furthest ahead); a kernel whose covering weights sum to 0 leaves that value alone.
void smooth_kernel_conv(const std::vector<double>& kernel, int n, Array1<double>& x);
// Principal axes of the scatter of n pairs (x, y): theta the direction of the major axis
// (radians, -pi/2..pi/2) and theta2 = theta + pi, the variances along the major and minor axes,
// and the correlation coefficient. Fewer than two pairs give zeros.
struct PrincipalAxes {
  double theta = 0.0, theta2 = 0.0, var_major = 0.0, var_minor = 0.0, corr = 0.0;
};
PrincipalAxes principal_axes(int n, const Array1<double>& x, const Array1<double>& y);

// ---- A block of solver cards for one equation ----

// The settings of one equation as a solver block gives them.
struct SolverBlock {
  int solver_type = solver_gmres;
  double relax = 1.0;
  double omega = 1.8;
  int iter = 0;
  int iter_base = 0;
};
// Reads the lines after a block's begin card: at most 10 lines (comment lines among them),
// MATRIX_SOLVER or SOLVER_TYPE (the code of the name, unchanged when none matches),
// RELAXATION, SUCCESSIVE_OVER_RELAXATION_CONSTANT / SOR_CONSTANT / SOR, ITERATIONS (the count
// and its base copy); SOLVER_END or END ends it, and so does the end of the file. Any other card
// is reported as not found in the block and passed over.
void solver_block_cards(SolverBlock& b, Diag& d, ControlFile& cf);

}  // namespace kav
