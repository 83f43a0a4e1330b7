// Incomplete LU factorisation with threshold and pivoting (ILUTP) of the compressed-row matrix,
// and its application, the preconditioner of the Krylov solvers.
//
// Rows are factorised one after another: a row is reduced by the finished U parts of the earlier
// rows that its L part reaches. With several threads the rows run as a pipeline of row chunks,
// shared among the threads as the triangular passes share them (row_pipeline.h: on a grid a
// strip of columns for each thread): before a row uses an earlier row of another thread it
// waits until that row is done, so each row is computed exactly as in the sequential loop. A
// column exchange changes the column order of every later row, which the pipeline cannot
// follow; a factorisation that meets one starts again on one thread.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>

#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"

namespace kav {

void split_by_magnitude(double* a, int* ind, int n, int ncut) {
  if (ncut < 1 || ncut > n) return;
  const int cut = ncut - 1;
  int first = 0, last = n - 1;
  for (;;) {
    int mid = first;
    const double key = std::abs(a[mid]);
    for (int j = first + 1; j <= last; ++j) {
      if (std::abs(a[j]) > key) {
        ++mid;
        std::swap(a[mid], a[j]);
        std::swap(ind[mid], ind[j]);
      }
    }
    std::swap(a[mid], a[first]);
    std::swap(ind[mid], ind[first]);
    if (mid == cut) return;
    if (mid > cut)
      last = mid - 1;
    else
      first = mid + 1;
  }
}

namespace {

// Keeps, in their order, the keep entries of a[0..n) (and ind) of largest magnitude, when only a
// few are dropped, every one of them is strictly smaller than every one kept, and vetoed(t) holds
// for the magnitude t of none kept: then they are the entries that split_by_magnitude keeps,
// whatever order ties take there. Returns false, having changed nothing, otherwise.
template <class Vetoed>
bool keep_largest_in_order(double* a, int* ind, int n, int keep, Vetoed vetoed) {
  const int drop = n - keep;
  if (keep < 0 || drop < 1 || drop > 3) return false;
  // The drop smallest magnitudes, smallest first, by passes over the row.
  double below = -1.0;  // the largest dropped
  for (int count = 0; count < drop;) {
    double m = INFINITY;
    int c = 0;
    for (int k = 0; k < n; ++k) {
      const double t = std::abs(a[k]);
      if (!(t >= 0.0)) return false;  // NaN
      if (t > below) {
        if (t < m) {
          m = t;
          c = 1;
        } else if (t == m) {
          ++c;
        }
      }
    }
    count += c;
    if (c == 0 || count > drop) return false;  // a tie straddles the cut
    below = m;
  }
  for (int k = 0; k < n; ++k)
    if (std::abs(a[k]) > below && vetoed(std::abs(a[k]))) return false;
  int q = 0;
  for (int k = 0; k < n; ++k) {
    if (std::abs(a[k]) > below) {
      a[q] = a[k];
      ind[q] = ind[k];
      ++q;
    }
  }
  return true;
}

// The sums of one pass over a row part against a guessed cut: how many magnitudes lie above the
// cut, the smallest of them and the largest below it (each through an operation that leaves a
// magnitude that counts as it is and turns the others into ones that cannot win: t + inf and
// t * 0, a NaN at worst, which the minimum and maximum pass over), and the largest of all.
struct CutSums {
  double cut;
  int count = 0;
  double lo = INFINITY, hi = 0.0, top = 0.0;

  // Takes the magnitude t of an entry.
  void add(double t) {
    static constexpr double above_add[2] = {INFINITY, 0.0};
    static constexpr double below_mul[2] = {1.0, 0.0};
    const int in = t > cut;
    count += in;
    lo = std::min(lo, t + above_add[in]);
    hi = std::max(hi, t * below_mul[in]);
    top = std::max(top, t);
  }
  // Leaves the sums of the magnitudes above tol alone, where the cut is at least tol: of those
  // below the cut, the largest above tol or none.
  void drop_to(double tol) {
    if (!(hi > tol)) hi = 0.0;
  }
};

// Whether exactly keep entries of the part lay above the cut of the sums s, the part holds no
// NaN, and vetoed(t) holds for none of them: the cut is then clear, and they are the entries that
// split_by_magnitude keeps. vetoed must hold for any magnitude above one for which it holds, so
// that the largest magnitude of the part (s.top, one of those above the cut) decides for them
// all. Either way the guess moves towards the cut, for the next row: rows of one matrix tend to
// cut their entries at similar magnitudes.
template <class Vetoed>
bool cut_clear(const CutSums& s, int keep, double scale, double& guess, Vetoed vetoed) {
  if (!(scale > 0.0)) return false;
  if (s.count != keep) {
    guess = s.count > keep ? (guess > 0.0 ? 1.25 * guess : s.lo / scale) : 0.8 * guess;
    return false;
  }
  guess = 0.5 * (s.lo + s.hi) / scale;
  return !vetoed(s.top);
}

// Gathers, in their order, the entries of a[0..n) (and ind) whose magnitudes lie above the guess
// scale * guess into kept_a (and kept_ind), and says whether the cut is clear (cut_clear) for
// the keep entries of largest magnitude. One pass without branches on the values; a and ind stay
// as they are.
template <class Vetoed>
bool keep_above_guess(const double* a, const int* ind, int n, int keep, double scale,
                      double& guess, Vetoed vetoed, double* kept_a, int* kept_ind) {
  if (keep < 1 || keep >= n) return false;
  CutSums sums{scale * guess};
  bool nan = false;
  for (int k = 0; k < n; ++k) {
    const double t = std::abs(a[k]);
    nan |= !(t >= 0.0);
    kept_a[sums.count] = a[k];
    kept_ind[sums.count] = ind[k];
    sums.add(t);
  }
  return !nan && cut_clear(sums, keep, scale, guess, vetoed);
}

// Orders the kept entries of a factor row by column, so that the substitutions meet the value
// computed last (the nearest row) last: ascending for L, descending for U.
void sort_by_column(double* a, int* col, int n, bool ascending) {
  for (int k = 1; k < n; ++k) {
    const double v = a[k];
    const int c = col[k];
    int j = k - 1;
    while (j >= 0 && (ascending ? col[j] > c : col[j] < c)) {
      a[j + 1] = a[j];
      col[j + 1] = col[j];
      --j;
    }
    a[j + 1] = v;
    col[j + 1] = c;
  }
}

// The column order of the factorisation: perm[c] is the cell of column c and perm[n+cell] its
// column; a column exchange changes them for the rows that follow.
struct ColumnOrder {
  int* perm;
  bool exchanged = false;  // while false, perm is the identity
};

// The U entries of a finished row, columns as cells.
struct URow {
  const double* val;
  const int* col;
  int n;
};

// Work arrays of one row's factorisation, each of n+1 entries but pending and uc (n+2).
struct RowWork {
  double* w;               // the working row by column, w[1..n]: 0 where the row has no entry
  int* mark;               // mark[c] = 1 where column c has an entry of the row (even of value 0)
  std::uint64_t* pending;  // bit c%64 of word c/64: L column c is still to eliminate
  int* uc;                 // the U columns in the order they arose, the diagonal first
  double* uv;              //   and their values, gathered after the elimination
  double* lv;              // the multipliers kept, in the order of elimination
  int* lc;                 //   and the rows (columns) that gave them
  double* cut_l;           // guesses of where the cuts of L and of U (over the row's norm) lie
  double* cut_u;
  double* lv_cut;          // the multipliers above the guessed cut of L, in their order
  int* lc_cut;
  double* uv_cut;          // the U entries above the guessed cut of U, in their order
  int* uc_cut;
};

// Factorises row ii. The working row is held by column in w and mark, which are clear (0) on
// entry and on return, as is pending; the U columns are listed in uc in the order they arose,
// which decides, with the values, the entries kept. u_row(jrow) gives the U entries of an earlier
// row; ready(jrow) waits until row jrow is done (false: the pass was stopped and the row is
// dropped). store(lval, lcol, nl, uval, ucol, nu) takes the row's factors, columns as cells.
// Returns false, having stored nothing, when the row needs a column exchange that
// exchange_allowed forbids or when ready gives up. Exchanged: the columns have left the cell
// order (an earlier row exchanged two).
template <bool Exchanged, class URowOf, class Ready, class Store>
bool factor_row_in(int ii, const CsrMatrix& c, const SolverSettings& st, const RowWork& rw,
                   ColumnOrder& order, bool exchange_allowed, double* dinv, URowOf u_row,
                   Ready ready, Store store) {
  const int n = c.n;
  const int lfil = st.ilu_fill;
  const double droptol = st.ilu_droptol, permtol = st.ilu_permtol;
  int* perm = order.perm;
  double* w = rw.w;
  int* mark = rw.mark;
  int* uc = rw.uc;
  double* uv = rw.uv;
  const int j1 = c.rowptr[ii], j2 = c.rowptr[ii + 1];
  auto column = [&](int k) { return Exchanged ? perm[n + c.col[k]] : c.col[k]; };

  // The quick way. An elimination whose multiplier drops changes nothing, so that when every
  // multiplier of the row's own L entries drops, computed from the entry as the elimination
  // computes it, the row takes no fill: L stays empty, and the U candidates are the row's own
  // entries beyond the diagonal in their order, as the working row gives them when no column
  // repeats (the columns ascend). Such a row, the rule on strongly diagonal matrices, is then
  // taken straight from the matrix; any other row stops the pass at the entry that tells.
  double tnorm = 0.0;  // the row's mean magnitude, summed in row order
  double diag = 0.0;
  int ku = j1;  // the row's first entry beyond the diagonal
  bool quick = true;
  for (int k = j1, last = 0; k < j2; ++k) {
    const int col = column(k);
    const double t = c.val[k];
    if (col <= last) {
      quick = false;
      break;
    }
    last = col;
    tnorm += std::abs(t);
    ku += col <= ii;
    if (col == ii) diag = t;
    if (col < ii) {
      if (!ready(col)) return false;
      if (!(std::abs(t * dinv[col - 1]) <= droptol)) {
        quick = false;
        break;
      }
    }
  }

  int lenu = 1;
  int len = 0;
  uc[0] = ii;
  if (quick) {
    lenu += j2 - ku;
    uv[0] = diag;
  } else {
    tnorm = 0.0;
    // Unpack the row in the current column order.
    // The L columns still to eliminate are the bits of pending, taken lowest first. Fill-in
    // comes from the U part of an earlier row, whose columns lie beyond that row (a column
    // exchange moves only columns beyond the row that makes it): it always lies beyond the
    // column being eliminated, so that the scan for the next column never has to go back.
    std::uint64_t* pending = rw.pending;
    int npending = 0, lowest = ii;
    mark[ii] = 1;
    for (int k = j1; k < j2; ++k) {
      const int col = column(k);
      const double t = c.val[k];
      if (col < ii) {
        const std::uint64_t bit = std::uint64_t{1} << (col & 63);
        npending += (pending[col >> 6] & bit) == 0;
        pending[col >> 6] |= bit;
        lowest = std::min(lowest, col);
      } else if (col > ii && mark[col] == 0) {
        uc[lenu++] = col;
      }
      w[col] = t;
      mark[col] = 1;
      tnorm += std::abs(t);
    }

    // Eliminate the L part in increasing column order; fill-in extends both parts. A new entry
    // starts from 0, and 0 - s is -s but for the sign of a zero, and zeros are never kept. The
    // scatter has no branch: an entry already there adds no column.
    for (int word = lowest >> 6; npending > 0; --npending) {
      std::uint64_t bits;
      while ((bits = pending[word]) == 0) ++word;
      const int jrow = word * 64 + std::countr_zero(bits);
      pending[word] = bits & (bits - 1);
      const double wj = w[jrow];
      w[jrow] = 0.0;
      mark[jrow] = 0;
      if (!ready(jrow)) return false;
      const double fact = wj * dinv[jrow - 1];
      if (std::abs(fact) <= droptol) continue;
      // The U part of row jrow, scattered into the working row.
      // One count runs up to the row's end, which both parts are read back from.
      const URow u = u_row(jrow);
      const double* uval = u.val + u.n;
      const int* ucol = u.col + u.n;
      for (std::ptrdiff_t m = -u.n; m < 0; ++m) {
        const double s = fact * uval[m];
        const int j = Exchanged ? perm[n + ucol[m]] : ucol[m];
        w[j] -= s;
        if (mark[j] == 0) {
          mark[j] = 1;
          if (j > ii) {
            uc[lenu++] = j;
          } else {
            pending[j >> 6] |= std::uint64_t{1} << (j & 63);
            ++npending;
          }
        }
      }
      rw.lv[len] = fact;
      rw.lc[len] = jrow;
      ++len;
    }
    uv[0] = w[ii];
    w[ii] = 0.0;
    mark[ii] = 0;
  }
  tnorm /= (j2 - j1);

  // Gather U, dropping its small entries (the diagonal stays), and clear the working row. Where
  // the row has more candidates than U keeps, the same pass gathers aside the entries above the
  // guessed cut of U (never below the drop tolerance), with the sums that tell whether that cut
  // is clear (cut_clear): the U entries hold no NaN once dropped, for a NaN is never above the
  // tolerance. Fewer candidates need no cut, and no sums.
  const double utol = droptol * tnorm;
  int kept = 0;
  CutSums usums{std::max(tnorm * *rw.cut_u, utol)};
  auto gather_u = [&](auto with_cut, auto entry) {
    for (int k = 1; k < lenu; ++k) {
      const auto [v, j] = entry(k);
      uv[kept + 1] = v;
      uc[kept + 1] = j;
      const double t = std::abs(v);
      kept += t > utol;
      if constexpr (with_cut) {
        rw.uv_cut[usums.count] = v;
        rw.uc_cut[usums.count] = j;
        usums.add(t);
      }
    }
  };
  auto gather = [&](auto entry) {
    if (lenu > lfil)
      gather_u(std::true_type{}, entry);
    else
      gather_u(std::false_type{}, entry);
  };
  if (quick) {
    gather([&](int k) { return std::pair{c.val[ku + k - 1], column(ku + k - 1)}; });
  } else {
    gather([&](int k) {
      const int j = uc[k];
      const double v = w[j];
      w[j] = 0.0;
      mark[j] = 0;
      return std::pair{v, j};
    });
  }
  usums.drop_to(utol);

  // L: the largest ilu_fill multipliers (all of them, in increasing column order, when they
  // are no more).
  // When the cut is clear the kept multipliers stay in their order, which is already by column.
  const int nl = std::min(len, lfil);
  constexpr auto never = [](double) { return false; };
  double* lv = rw.lv;
  int* lc = rw.lc;
  bool l_in_order = nl == len;
  if (!l_in_order &&
      keep_above_guess(lv, lc, len, nl, 1.0, *rw.cut_l, never, rw.lv_cut, rw.lc_cut)) {
    lv = rw.lv_cut;
    lc = rw.lc_cut;
    l_in_order = true;
  }
  if (!l_in_order && nl >= 1) l_in_order = keep_largest_in_order(lv, lc, len, nl, never);
  if (!l_in_order) split_by_magnitude(lv, lc, len, nl);

  // U: the largest ilu_fill-1 of the entries kept, kv[0..nu-1) (and kc).
  lenu = kept + 1;
  const int nu = std::min(lenu, lfil);
  double* kv = uv + 1;
  int* kc = uc + 1;
  // Pivot: exchange with a column whose entry exceeds the diagonal by more than 1/permtol. Which
  // of equal entries becomes the pivot follows the order the split leaves, so the quick ways,
  // which keep another order, serve only rows that exchange nothing, and spare them the search.
  const double xmax0 = std::abs(uv[0]);
  auto exchanges = [&](double t) { return (t > xmax0) & (t * permtol > xmax0); };
  bool no_exchange = true;
  if (nu >= 2 && nu - 1 < kept && cut_clear(usums, nu - 1, tnorm, *rw.cut_u, exchanges)) {
    kv = rw.uv_cut;
    kc = rw.uc_cut;
  } else if (nu < 1 || !keep_largest_in_order(kv, kc, kept, nu - 1, exchanges)) {
    split_by_magnitude(kv, kc, kept, nu);
    no_exchange = false;
  }
  int imax = 0;
  double xmax = xmax0;
  for (int k = 0, searched = no_exchange ? 0 : nu - 1; k < searched; ++k) {
    const double t = std::abs(kv[k]);
    if (t > xmax && t * permtol > xmax0) {
      imax = k + 1;
      xmax = t;
    }
  }
  if (imax != 0) {
    if (!exchange_allowed) return false;
    order.exchanged = true;
    std::swap(uv[0], kv[imax - 1]);
    const int j = kc[imax - 1];
    std::swap(perm[ii], perm[j]);
    perm[n + perm[ii]] = ii;
    perm[n + perm[j]] = j;
  }

  // The kept entries, by column, with their columns as cells.
  // A part of one entry is in order already: the rows of strongly diagonal matrices, the rule
  // there, are spared the call.
  if (!l_in_order && nl > 1) sort_by_column(lv, lc, nl, true);
  if (nu > 2) sort_by_column(kv, kc, nu - 1, false);
  if (order.exchanged) {
    for (int k = 0; k < nl; ++k) lc[k] = perm[lc[k]];
    for (int k = 0; k < nu - 1; ++k) kc[k] = perm[kc[k]];
  }
  store(lv, lc, nl, kv, kc, nu - 1);
  // A zero pivot is replaced; a row of zeros gets 1 so that the preconditioner stays finite.
  double& piv = uv[0];
  if (piv == 0.0) piv = (droptol + 1e-4) * tnorm;
  if (piv == 0.0) piv = 1.0;
  dinv[ii - 1] = 1.0 / piv;
  return true;
}

template <class URowOf, class Ready, class Store>
bool factor_row(int ii, const CsrMatrix& c, const SolverSettings& st, const RowWork& rw,
                ColumnOrder& order, bool exchange_allowed, double* dinv, URowOf u_row, Ready ready,
                Store store) {
  return order.exchanged ? factor_row_in<true>(ii, c, st, rw, order, exchange_allowed, dinv, u_row,
                                               ready, store)
                         : factor_row_in<false>(ii, c, st, rw, order, exchange_allowed, dinv, u_row,
                                                ready, store);
}

// The work arrays of a row for n rows. w, mark and pending must be zero on entry to a row, and
// factor_row leaves them so, but for a row given up in a stopped pass: clear asks for the zeros
// anew.
RowWork row_work(IluRowWork& a, int n, bool clear) {
  const size_t n1 = static_cast<size_t>(n) + 1;
  for (auto* v : {&a.uv, &a.lv, &a.uv_cut, &a.lv_cut}) v->resize(n1);
  for (auto* v : {&a.lc, &a.uc_cut, &a.lc_cut}) v->resize(n1);
  a.uc.resize(n1 + 1);
  if (clear || a.w.size() != n1) a.w.assign(n1, 0.0);
  if (clear || a.mark.size() != n1) a.mark.assign(n1, 0);
  const size_t words = n1 / 64 + 1;
  if (clear || a.pending.size() != words) a.pending.assign(words, 0);
  return {a.w.data(),      a.mark.data(),   a.pending.data(), a.uc.data(),
          a.uv.data(),     a.lv.data(),     a.lc.data(),      &a.cut_l,
          &a.cut_u,        a.lv_cut.data(), a.lc_cut.data(),  a.uv_cut.data(),
          a.uc_cut.data()};
}

// The per-row arrays of the factors and the column order, the identity (renewed when the last
// factorisation exchanged columns).
void prepare(IluFactors& f, int n) {
  f.n = n;
  f.dinv.resize(static_cast<size_t>(n));
  f.lptr.resize(static_cast<size_t>(n) + 2);
  f.uptr.resize(static_cast<size_t>(n) + 2);
  f.lptr[1] = f.uptr[1] = 0;
  if (f.permuted || f.wperm.size() != 2 * static_cast<size_t>(n) + 1) {
    f.wperm.resize(2 * static_cast<size_t>(n) + 1);
    for (int j = 1; j <= n; ++j)
      f.wperm[static_cast<size_t>(j)] = f.wperm[static_cast<size_t>(n + j)] = j;
    f.permuted = false;
  }
}

// A factor row of at most short_row entries is copied by one move of short_row entries, which
// the compiler inlines, when both ends have the room: a library call per part of every row cost
// more than the copies.
constexpr int short_row = 8;
template <class T>
void copy_entries(const T* from, int n, T* to, bool room) {
  if (room && n <= short_row)
    std::memcpy(to, from, short_row * sizeof(T));
  else
    std::copy(from, from + n, to);
}

// Doubles the storage of a factor, or more when a row needs it; kept out of the row loop.
template <class Val, class Col>
[[gnu::noinline]] void grow_storage(Val& val, Col& col, size_t need) {
  val.resize(std::max(2 * val.size(), need));
  col.resize(val.size());
}

// A row's part of a factor written at position q of its storage, which grows when the part does
// not fit; returns the position after it.
template <class Val, class Col>
[[gnu::always_inline]] inline size_t store_part(Val& val, Col& col, size_t q, const double* v,
                                              const int* c, int m, int n) {
  if (q + static_cast<size_t>(m) > val.size()) grow_storage(val, col, q + static_cast<size_t>(m));
  // Room for short_row entries (the next row writes over what lies beyond this one's, and the
  // storage is cut to the rows at the end).
  const bool room = n >= short_row && q + short_row <= val.size();
  copy_entries(v, m, val.data() + q, room);
  copy_entries(c, m, col.data() + q, room);
  return q + static_cast<size_t>(m);
}

// The rows in order on one thread; column exchanges allowed. Everything it calls is inlined: a
// row without fill (nearly every row of the momentum equations) takes well under a microsecond,
// and with a call per row, which passes the row's work arrays, the 500 by 500 momentum matrix
// took 6.7 ms against 5.2.
[[gnu::flatten]] void ilutp_sequential(const CsrMatrix& c, const SolverSettings& st,
                                      IluFactors& f) {
  const int n = c.n;
  prepare(f, n);
  const RowWork rw = row_work(f.row, n, false);
  // The factors are written in place into storage that grows (by doubling) only when a row
  // does not fit, and is cut to the entries written at the end: a factorisation like the last
  // one finds it in place.
  for (auto* v : {&f.lval, &f.uval}) v->resize(std::max(v->capacity(), static_cast<size_t>(n) * 2));
  f.lcol.resize(f.lval.size());
  f.ucol.resize(f.uval.size());
  size_t ql = 0, qu = 0;
  ColumnOrder order{f.wperm.data()};
  for (int ii = 1; ii <= n; ++ii) {
    // The upper factor's storage as it stands for this row (only the row's store may move it),
    // read once rather than at every earlier row the elimination takes in.
    const double* uval = f.uval.data();
    const int* ucol = f.ucol.data();
    const int* uptr = f.uptr.data();
    auto u_row = [=](int jrow) {
      const int m = uptr[jrow];
      return URow{uval + m, ucol + m, uptr[jrow + 1] - m};
    };
    factor_row(
        ii, c, st, rw, order, true, f.dinv.data(), u_row, [](int) { return true; },
        [&](const double* lv, const int* lc, int nl, const double* uv, const int* uc, int nu) {
          ql = store_part(f.lval, f.lcol, ql, lv, lc, nl, n);
          qu = store_part(f.uval, f.ucol, qu, uv, uc, nu, n);
          f.lptr[static_cast<size_t>(ii) + 1] = static_cast<int>(ql);
          f.uptr[static_cast<size_t>(ii) + 1] = static_cast<int>(qu);
        });
  }
  f.lval.resize(ql);
  f.lcol.resize(ql);
  f.uval.resize(qu);
  f.ucol.resize(qu);
  // The factors approximate the matrix with its columns in the order perm; ilu_solve maps its
  // result back to cell order. The matrix itself keeps its columns.
  f.permuted = order.exchanged;
  if (order.exchanged) {
    for (int& col : f.lcol) col = order.perm[n + col];
    for (int& col : f.ucol) col = order.perm[n + col];
    f.perm.assign(order.perm, order.perm + n + 1);
  }
}

// Storage of one thread's factor rows: blocks that never move once made, so that other threads
// may read a finished row while this one goes on writing. Each thread's takes a cache line of
// its own: the threads' storages lie side by side (IluParallelWork::blocks), every row writes its
// thread's count of entries used and reads its blocks, and a line shared by two threads passed
// between their cores at every row. On three threads (cores of a shared 8-core virtual machine)
// the 250,000 rows of the 500 by 500 pressure-correction matrix took 28 to 39 ms through the
// pipeline with this and the stop flag below on lines of their own, against 44 to 51 ms
// without (bench_solvers_flow, BM_FlowIlutpThreads, 48 to 60 ms on one thread).
struct alignas(64) RowBlocks {
  std::vector<std::vector<double>> val;
  std::vector<std::vector<int>> col;
  size_t block = 0, used = 0;

  void reset() { block = used = 0; }
  // Room for m entries in one block.
  std::pair<double*, int*> take(size_t m) {
    constexpr size_t block_size = size_t{1} << 16;
    if (block < val.size() && used + m > val[block].size()) {
      ++block;
      used = 0;
    }
    if (block == val.size()) {
      val.emplace_back(std::max(block_size, m));
      col.emplace_back(std::max(block_size, m));
      used = 0;
    }
    std::pair<double*, int*> p{val[block].data() + used, col[block].data() + used};
    used += m;
    return p;
  }
};

}  // namespace

// Work of the parallel factorisation, kept between calls.
struct IluParallelWork {
  RowPipeline chunks;            // of the rows, by the matrix's own structure (fwd only)
  int share_min_piece = 0;       // the min_piece the threads' share of chunks was made for
  std::vector<IluRowWork> rows;  // of each thread
  std::vector<RowBlocks> blocks;
  std::vector<const double*> lv, uv;  // each row's factors, in its thread's blocks
  std::vector<const int*> lc, uc;
  std::vector<int> nl, nu;
  bool stopped = false;  // the last pass was stopped, its counters moved past every wait
};

namespace {

// The rows as a pipeline of chunks on nthreads threads; false when a row needs a column
// exchange.
bool ilutp_parallel(const CsrMatrix& c, const SolverSettings& st, IluFactors& f, int nthreads) {
  const int n = c.n;
  IluParallelWork& pw = *f.par;
  RowPipeline::Direction& d = pw.chunks.fwd;
  if (pw.chunks.n != n) {
    pipeline_detail::build_chunks(d, n, true, [&](int i, auto fn) {
      for (int k = c.rowptr[i]; k < c.rowptr[i + 1]; ++k)
        if (c.col[static_cast<size_t>(k)] < i) fn(c.col[static_cast<size_t>(k)]);
    });
    pw.chunks.n = n;
    d.threads = 0;  // the threads' share follows the new chunks
  }
  const int nchunks = static_cast<int>(d.start.size()) - 1;
  if (nthreads == 1 || nchunks < 2 * nthreads || n / nchunks < f.pipeline.factor_min_mean_chunk)
    return false;
  // The threads' share of the chunks (row_pipeline.h): on a grid each thread keeps a strip of
  // every grid row, so that a row reads the factors of another core's rows only at the strips'
  // edges; with the grid rows taken in turn every row read its south neighbours' factors from
  // another core.
  if (d.threads != nthreads || pw.share_min_piece != f.pipeline.min_piece) {
    pipeline_detail::build_share(d, n, nthreads, f.pipeline.min_piece);
    pw.share_min_piece = f.pipeline.min_piece;
    pw.chunks.epoch = 0;
  }

  prepare(f, n);
  for (auto* v : {&pw.lv, &pw.uv}) v->resize(static_cast<size_t>(n));
  for (auto* v : {&pw.lc, &pw.uc}) v->resize(static_cast<size_t>(n));
  pw.nl.resize(static_cast<size_t>(n));
  pw.nu.resize(static_cast<size_t>(n));
  if (pw.blocks.size() < static_cast<size_t>(nthreads)) {
    pw.blocks.resize(static_cast<size_t>(nthreads));
    pw.rows.resize(static_cast<size_t>(nthreads));
  }
  // The counters start afresh when the pass number would wrap, and after a stopped pass, which
  // also leaves the work arrays of the rows it gave up unclean.
  const bool clear_rows = pw.stopped;
  if (pw.chunks.epoch == UINT32_MAX || pw.stopped || pw.chunks.epoch == 0) {
    std::fill(d.progress.begin(), d.progress.end(), 0);
    pw.chunks.epoch = 0;
    pw.stopped = false;
  }
  const std::uint64_t pass = static_cast<std::uint64_t>(++pw.chunks.epoch) << 32;
  constexpr size_t stride = pipeline_detail::progress_stride;
  // Read by every thread at every row: on a line of its own, apart from what the thread that
  // owns this frame writes as it runs its rows (RowBlocks).
  alignas(64) bool failed = false;

#pragma omp parallel num_threads(nthreads)
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    const RowWork rw = row_work(pw.rows[static_cast<size_t>(t)], n, clear_rows);
    RowBlocks& blocks = pw.blocks[static_cast<size_t>(t)];
    blocks.reset();
    std::atomic_ref<bool> stop(failed);
    ColumnOrder order{f.wperm.data()};                            // the identity throughout
    std::vector<std::uint64_t> seen(static_cast<size_t>(nt), 0);  // of each thread
    std::atomic_ref<std::uint64_t> mine(d.progress[static_cast<size_t>(t) * stride]);
    // Fewer threads than the share was made for (the runtime may give fewer): the pass stops,
    // and the rows run on one thread.
    if (nt != d.threads) stop.store(true, std::memory_order_release);
    const int r1 = nt == d.threads ? d.tptr[static_cast<size_t>(t) + 1] : 0;
    for (int r = d.tptr[static_cast<size_t>(t)]; r < r1 && !stop.load(std::memory_order_acquire);
         ++r) {
      const int k1 = d.rlast[static_cast<size_t>(r)];
      for (int ii = d.rfirst[static_cast<size_t>(r)]; ii <= k1; ++ii) {
        // Each thread runs its rows in order, so that its own earlier rows are done; a row of
        // another thread is waited for (a few rows beyond it, within its range).
        auto ready = [&](int jrow) {
          const size_t u = static_cast<size_t>(d.owner[static_cast<size_t>(jrow)]);
          const std::uint64_t need = pass | static_cast<std::uint64_t>(jrow);
          if (u == static_cast<size_t>(t) || seen[u] >= need) return true;
          // A stopped pass ends its waits early, with rows of other threads unfinished: the row
          // is then dropped before it reads any of them. A counter moved past every wait by the
          // stop is published after the stop flag, so the flag is seen with it.
          const std::uint64_t want =
              pass | static_cast<std::uint64_t>(pipeline_detail::wait_position(d, jrow));
          const std::uint64_t v = pipeline_detail::await(
              std::atomic_ref<std::uint64_t>(d.progress[u * stride]), want, d.sleepers, &failed);
          if (v < need || stop.load(std::memory_order_acquire)) return false;
          seen[u] = v;
          return true;
        };
        auto u_row = [&](int jrow) {
          const size_t r = static_cast<size_t>(jrow - 1);
          return URow{pw.uv[r], pw.uc[r], pw.nu[r]};
        };
        auto store = [&](const double* lv, const int* lc, int nl, const double* uv, const int* uc,
                         int nu) {
          auto [v, col] = blocks.take(static_cast<size_t>(nl + nu));
          std::copy(lv, lv + nl, v);
          std::copy(lc, lc + nl, col);
          std::copy(uv, uv + nu, v + nl);
          std::copy(uc, uc + nu, col + nl);
          const size_t r = static_cast<size_t>(ii - 1);
          pw.lv[r] = v;
          pw.lc[r] = col;
          pw.nl[r] = nl;
          pw.uv[r] = v + nl;
          pw.uc[r] = col + nl;
          pw.nu[r] = nu;
        };
        if (!factor_row(ii, c, st, rw, order, false, f.dinv.data(), u_row, ready, store) ||
            stop.load(std::memory_order_acquire)) {
          // Stop every thread: move every counter past any wait and wake those asleep on it.
          stop.store(true, std::memory_order_release);
          for (int k = 0; k < d.threads; ++k)
            pipeline_detail::publish(
                std::atomic_ref<std::uint64_t>(d.progress[static_cast<size_t>(k) * stride]),
                UINT64_MAX, d.sleepers);
          break;
        }
        if ((ii & 7) == 0 || ii == k1)
          pipeline_detail::publish(mine, pass | static_cast<std::uint64_t>(ii), d.sleepers);
      }
    }
  }
  if (failed) {
    pw.stopped = true;
    return false;
  }

  // Gather the rows into the factor arrays.
  for (int i = 1; i <= n; ++i) {
    const size_t r = static_cast<size_t>(i - 1);
    f.lptr[r + 2] = f.lptr[r + 1] + pw.nl[r];
    f.uptr[r + 2] = f.uptr[r + 1] + pw.nu[r];
  }
  f.lval.resize(static_cast<size_t>(f.lptr[static_cast<size_t>(n) + 1]));
  f.lcol.resize(f.lval.size());
  f.uval.resize(static_cast<size_t>(f.uptr[static_cast<size_t>(n) + 1]));
  f.ucol.resize(f.uval.size());
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const size_t r = static_cast<size_t>(i - 1);
    std::copy(pw.lv[r], pw.lv[r] + pw.nl[r], f.lval.begin() + f.lptr[r + 1]);
    std::copy(pw.lc[r], pw.lc[r] + pw.nl[r], f.lcol.begin() + f.lptr[r + 1]);
    std::copy(pw.uv[r], pw.uv[r] + pw.nu[r], f.uval.begin() + f.uptr[r + 1]);
    std::copy(pw.uc[r], pw.uc[r] + pw.nu[r], f.ucol.begin() + f.uptr[r + 1]);
  }
  f.permuted = false;
  return true;
}

}  // namespace

void ilutp(const CsrMatrix& c, const SolverSettings& st, IluFactors& f) {
  const int n = c.n;
  const int nthreads = omp_get_max_threads();
  auto enough = [&](int rows_per_thread) {
    return nthreads > 1 && nthreads >= f.pipeline.min_threads &&
           static_cast<long long>(n) >= static_cast<long long>(rows_per_thread) * nthreads;
  };
  // Where the factorisation may run as a pipeline, the run's first factorisations try it against
  // the loop, on the whole team and on halves of it (team_trial.h).
  const int team = enough(f.pipeline.factor_min_rows_per_thread)
                       ? trial_begin(f.pipeline.factor_trial, nthreads)
                       : 1;
  if (team > 1 && !f.par) f.par = std::make_shared<IluParallelWork>();
  if (team <= 1 || !ilutp_parallel(c, st, f, team)) ilutp_sequential(c, st, f);
  trial_end(f.pipeline.factor_trial, n);

  // The parallel substitutions follow the factors' own structure, unless the run's first passes
  // found them faster as the loop.
  if (enough(f.pipeline.min_rows_per_thread) && !trial_chose_one(f.pipeline.trial)) {
    row_pipeline_build(
        f.pipeline, n,
        [&](int i, auto fn) {
          for (int k = f.lptr[static_cast<size_t>(i)]; k < f.lptr[static_cast<size_t>(i) + 1]; ++k)
            fn(f.lcol[static_cast<size_t>(k)]);
        },
        [&](int i, auto fn) {
          for (int k = f.uptr[static_cast<size_t>(i)]; k < f.uptr[static_cast<size_t>(i) + 1]; ++k)
            fn(f.ucol[static_cast<size_t>(k)]);
        },
        true);
  } else {
    // One thread: the substitutions run as plain loops. The chunks and the share stay for the
    // next factors of the same size that build the pipeline (the pressure's, where the momentum
    // equations are factorised on one thread each, side by side): only their waits are new.
    f.pipeline.built = false;
  }
}

namespace {

// The sum of val[k] * z[col[k] - 1] over k0 <= k < k1, taken in that order from 0. A factor row's
// parts are short (at most ilu_fill entries each): the last eight terms are a run without a
// loop, entered at the term that the count asks for, which spares each term its count and test.
[[gnu::always_inline]] inline double entry_sum(const double* val, const int* col, int k0, int k1, const double* z) {
  double s = 0.0;
  int m = k1 - k0;
  const double* v = val + k1;
  const int* c = col + k1;
  for (; m > 8; --m) s += v[-m] * z[c[-m] - 1];
  switch (m) {
    case 8: s += v[-8] * z[c[-8] - 1]; [[fallthrough]];
    case 7: s += v[-7] * z[c[-7] - 1]; [[fallthrough]];
    case 6: s += v[-6] * z[c[-6] - 1]; [[fallthrough]];
    case 5: s += v[-5] * z[c[-5] - 1]; [[fallthrough]];
    case 4: s += v[-4] * z[c[-4] - 1]; [[fallthrough]];
    case 3: s += v[-3] * z[c[-3] - 1]; [[fallthrough]];
    case 2: s += v[-2] * z[c[-2] - 1]; [[fallthrough]];
    case 1: s += v[-1] * z[c[-1] - 1]; [[fallthrough]];
    default: break;
  }
  return s;
}

// The two substitutions; Scaled: r is scaled in place as the forward pass reads it (r[i] =
// scale*r[i]), so that the pass over r that a scaling would take of its own is spared.
template <bool Scaled>
void substitute(IluFactors& f, double scale, double* rs, const double* r, double* z) {
  const int n = f.n;
  const int* lcol = f.lcol.data();
  const double* lval = f.lval.data();
  const int* ucol = f.ucol.data();
  const double* uval = f.uval.data();
  const int* lptr = f.lptr.data();
  const int* uptr = f.uptr.data();
  const double* dinv = f.dinv.data();
  // Each row's terms are summed apart from the row's own value, and the factors keep each row's
  // entries with the nearest row last, so that the chain from one row to the next (a row reads
  // the value just computed for the one before) stays short.
  auto row_sum = [&](const double* val, const int* col, int k0, int k1) {
    return entry_sum(val, col, k0, k1, z);
  };
  // On one thread the value of the row before is kept at hand: its term, last in the sum, then
  // need not wait for the value to come back from memory. The sums are those of row_sum.
  // near_diff(x, ...) is x less that sum. Where the value of the row before is the row's only
  // term, the sum is 0 + p for its product p, and x - (0 + p) is x - p to the bit unless x is
  // -0 (0 + p differs from p only for p = -0, and x - 0 is x - (-0) for every other x): the
  // chain from one row to the next is then spared an addition. A row without terms keeps x,
  // which is x - 0 to the bit (-0 - 0 is -0).
  auto near_diff = [&](const double* val, const int* col, double x, int k0, int k1, int near,
                       double znear) {
    if (k1 == k0) return x;
    if (col[k1 - 1] != near) return x - row_sum(val, col, k0, k1);
    if (k1 - 1 == k0 && !(x == 0.0 && std::signbit(x))) return x - val[k0] * znear;
    return x - (entry_sum(val, col, k0, k1 - 1, z) + val[k1 - 1] * znear);
  };
  auto rhs = [&](int i) {
    if constexpr (Scaled) {
      const double v = rs[i - 1] * scale;
      rs[i - 1] = v;
      return v;
    } else {
      return r[i - 1];
    }
  };
  if (row_pipeline_parallel(&f.pipeline, n, true)) {
    row_pipeline_run(&f.pipeline, n, true,
                     [&](int i) { z[i - 1] = rhs(i) - row_sum(lval, lcol, lptr[i], lptr[i + 1]); });
  } else {
    double zi = 0.0;
    for (int i = 1; i <= n; ++i)
      z[i - 1] = zi = near_diff(lval, lcol, rhs(i), lptr[i], lptr[i + 1], i - 1, zi);
  }
  if (row_pipeline_parallel(&f.pipeline, n, false)) {
    row_pipeline_run(&f.pipeline, n, false, [&](int i) {
      z[i - 1] = dinv[i - 1] * (z[i - 1] - row_sum(uval, ucol, uptr[i], uptr[i + 1]));
    });
  } else {
    double zi = 0.0;
    for (int i = n; i >= 1; --i)
      z[i - 1] = zi =
          dinv[i - 1] * near_diff(uval, ucol, z[i - 1], uptr[i], uptr[i + 1], i + 1, zi);
  }
  if (f.permuted) {
    f.tmp.resize(static_cast<size_t>(n));
    for (int c = 1; c <= n; ++c) f.tmp[static_cast<size_t>(f.perm[c] - 1)] = z[c - 1];
    std::copy(f.tmp.begin(), f.tmp.end(), z);
  }
}

}  // namespace

void ilu_solve(IluFactors& f, const double* r, double* z) {
  substitute<false>(f, 1.0, nullptr, r, z);
}

void ilu_solve_scaled(IluFactors& f, double scale, double* r, double* z) {
  if (scale == 0.0) {  // zeros, also where r held a NaN or an infinity
    std::fill(r, r + f.n, 0.0);
    substitute<false>(f, 1.0, nullptr, r, z);
    return;
  }
  substitute<true>(f, scale, r, r, z);
}

// Incomplete LU without fill, dropping or pivoting: the factors keep the pattern of the matrix.
// Each row's lower entries come before its diagonal (the row layout of csr_pattern), so they
// are eliminated in ascending column order.
void ilu0(const CsrMatrix& c, IluFactors& f) {
  const int n = c.n;
  f.n = n;
  f.permuted = false;
  f.pipeline.n = 0;  // the substitutions run as plain loops
  f.dinv.assign(static_cast<size_t>(n), 0.0);
  f.lptr.assign(static_cast<size_t>(n) + 2, 0);
  f.uptr.assign(static_cast<size_t>(n) + 2, 0);
  const size_t nnz = static_cast<size_t>(c.rowptr[static_cast<size_t>(n) + 1]);
  f.lval.assign(nnz, 0.0);
  f.lcol.assign(nnz, 0);
  f.uval.assign(nnz, 0.0);
  f.ucol.assign(nnz, 0);
  // mark[j]: where column j lies in the current row: its position in L plus one (above 0), -1
  // the diagonal, its position in U as -(position + 2) (below -1).
  std::vector<int> mark(static_cast<size_t>(n) + 1, 0);
  int ql = 0, qu = 0;
  for (int ii = 1; ii <= n; ++ii) {
    const int k0 = c.rowptr[static_cast<size_t>(ii)], k1 = c.rowptr[static_cast<size_t>(ii) + 1];
    // The entries before the diagonal are L, those after it U (all of them U without one).
    int kd = k0;
    for (int k = k0; k < k1; ++k)
      if (c.col[static_cast<size_t>(k)] == ii) kd = k;
    double diag = 0.0;
    for (int k = k0; k < k1; ++k) {
      const int j = c.col[static_cast<size_t>(k)];
      if (j == ii) {
        diag = c.val[static_cast<size_t>(k)];
        mark[static_cast<size_t>(j)] = -1;
      } else if (k < kd) {
        f.lval[static_cast<size_t>(ql)] = c.val[static_cast<size_t>(k)];
        f.lcol[static_cast<size_t>(ql)] = j;
        mark[static_cast<size_t>(j)] = ++ql;
      } else {
        f.uval[static_cast<size_t>(qu)] = c.val[static_cast<size_t>(k)];
        f.ucol[static_cast<size_t>(qu)] = j;
        mark[static_cast<size_t>(j)] = -(qu++ + 2);
      }
    }
    f.lptr[static_cast<size_t>(ii) + 1] = ql;
    f.uptr[static_cast<size_t>(ii) + 1] = qu;
    for (int j = f.lptr[static_cast<size_t>(ii)]; j < ql; ++j) {
      const int jrow = f.lcol[static_cast<size_t>(j)];
      const double t = f.lval[static_cast<size_t>(j)] * f.dinv[static_cast<size_t>(jrow - 1)];
      f.lval[static_cast<size_t>(j)] = t;
      for (int m = f.uptr[static_cast<size_t>(jrow)]; m < f.uptr[static_cast<size_t>(jrow) + 1];
           ++m) {
        const int slot = mark[static_cast<size_t>(f.ucol[static_cast<size_t>(m)])];
        if (slot == -1)
          diag -= t * f.uval[static_cast<size_t>(m)];
        else if (slot > 0)
          f.lval[static_cast<size_t>(slot - 1)] -= t * f.uval[static_cast<size_t>(m)];
        else if (slot < -1)
          f.uval[static_cast<size_t>(-slot - 2)] -= t * f.uval[static_cast<size_t>(m)];
      }
    }
    f.dinv[static_cast<size_t>(ii - 1)] = 1.0 / diag;
    for (int k = c.rowptr[static_cast<size_t>(ii)]; k < c.rowptr[static_cast<size_t>(ii) + 1]; ++k)
      mark[static_cast<size_t>(c.col[static_cast<size_t>(k)])] = 0;
  }
}

}  // namespace kav
