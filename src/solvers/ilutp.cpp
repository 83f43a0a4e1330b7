// The compressed-row copy of the cell equation and its incomplete LU factorisation with
// threshold and pivoting (ILUTP), the preconditioner of the Krylov solvers.
#include <algorithm>
#include <cmath>
#include <utility>

#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"

namespace kav {

void csr_pattern(CsrMatrix& c, const SolverMesh& m) {
  const int n = m.ncells, nmf = m.nmaxfaces;
  c.n = n;
  c.nmf = nmf;
  c.rowptr.assign(static_cast<size_t>(n) + 2, 0);
  c.diagpos.assign(static_cast<size_t>(n), 0);
  c.facepos.assign(static_cast<size_t>(n) * static_cast<size_t>(nmf), -1);
  c.col.clear();
  c.col.reserve(static_cast<size_t>(n) * static_cast<size_t>(nmf + 1));
  std::vector<std::pair<int, int>> nbrs;  // (neighbour, face) of one row
  for (int i = 1; i <= n; ++i) {
    nbrs.clear();
    for (int k = 1; k <= (*m.ncface)(i); ++k) {
      const int j = (*m.cell2cell)(k, i);
      KAV_CHECK(j >= 1 && j <= m.ncellsD);
      if (j <= n) nbrs.emplace_back(j, k);
    }
    nbrs.emplace_back(i, 0);  // the diagonal
    std::sort(nbrs.begin(), nbrs.end());
    c.rowptr[static_cast<size_t>(i)] = static_cast<int>(c.col.size());
    int last = 0;
    for (const auto& [j, k] : nbrs) {
      // Two faces to one neighbour (or a face back to the cell itself) share one entry.
      if (j != last) c.col.push_back(j);
      last = j;
      const int pos = static_cast<int>(c.col.size()) - 1;
      if (j == i) c.diagpos[static_cast<size_t>(i - 1)] = pos;
      if (k > 0) c.facepos[static_cast<size_t>(i - 1) * nmf + (k - 1)] = pos;
    }
  }
  c.rowptr[static_cast<size_t>(n) + 1] = static_cast<int>(c.col.size());
  c.val.assign(c.col.size(), 0.0);
}

void coef2csr(CsrMatrix& c, const CellSystem& e) {
  const int n = c.n, nmf = c.nmf;
  KAV_CHECK(n == e.ncells && nmf == e.nmf);
#pragma omp parallel for schedule(static) if (n > par_min)
  for (int i = 1; i <= n; ++i) {
    for (int p = c.rowptr[i]; p < c.rowptr[i + 1]; ++p) c.val[p] = 0.0;
    c.val[c.diagpos[i - 1]] = e.ap[i - 1];
    const size_t o = e.off(i);
    for (int k = 0; k < nmf; ++k) {
      const int p = c.facepos[o + k];
      if (p >= 0) c.val[p] -= e.a[o + k];
    }
  }
}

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

}  // namespace

// Row by row (ii), with the working row in w and jw: slots 1..lenl hold the L part, slots
// ii..ii+lenu-1 the diagonal and the U part; jw[n+c] points from a column to its slot (0 when
// absent). perm[c] is the cell of column c of the factors and perm[n+cell] its column; a column
// exchange changes them for the rows that follow. The factors are stored with cell numbers and
// renumbered to factor columns at the end, when an exchange took place.
void ilutp(const CsrMatrix& c, const SolverSettings& st, IluFactors& f) {
  const int n = c.n;
  const int lfil = st.ilu_fill;
  const double droptol = st.ilu_droptol, permtol = st.ilu_permtol;
  f.n = n;
  f.dinv.resize(static_cast<size_t>(n));
  f.rowptr.resize(static_cast<size_t>(n) + 2);
  f.upos.resize(static_cast<size_t>(n));
  f.col.clear();
  f.val.clear();
  f.w.resize(static_cast<size_t>(n) + 1);
  f.jw.resize(2 * static_cast<size_t>(n) + 1);
  f.wperm.resize(2 * static_cast<size_t>(n) + 1);
  double* w = f.w.data();
  int* jw = f.jw.data();
  int* perm = f.wperm.data();
  for (int j = 1; j <= n; ++j) {
    perm[j] = j;
    perm[n + j] = j;
    jw[n + j] = 0;
  }
  bool exchanged = false;
  f.rowptr[1] = 0;

  for (int ii = 1; ii <= n; ++ii) {
    const int j1 = c.rowptr[ii], j2 = c.rowptr[ii + 1];
    double tnorm = 0.0;
    for (int k = j1; k < j2; ++k) tnorm += std::abs(c.val[k]);
    tnorm /= (j2 - j1);

    // Unpack the row in the current column order.
    int lenl = 0, lenu = 1;
    jw[ii] = ii;
    w[ii] = 0.0;
    jw[n + ii] = ii;
    for (int k = j1; k < j2; ++k) {
      const int col = perm[n + c.col[k]];
      const double t = c.val[k];
      if (col < ii) {
        ++lenl;
        jw[lenl] = col;
        w[lenl] = t;
        jw[n + col] = lenl;
      } else if (col == ii) {
        w[ii] = t;
      } else {
        ++lenu;
        const int p = ii + lenu - 1;
        jw[p] = col;
        w[p] = t;
        jw[n + col] = p;
      }
    }

    // Eliminate the L part in increasing column order; fill-in extends both parts.
    int len = 0;
    for (int jj = 1; jj <= lenl; ++jj) {
      int k = jj;
      int jrow = jw[jj];
      for (int j = jj + 1; j <= lenl; ++j) {
        if (jw[j] < jrow) {
          jrow = jw[j];
          k = j;
        }
      }
      if (k != jj) {
        const int j = jw[jj];
        jw[jj] = jw[k];
        jw[k] = j;
        jw[n + jrow] = jj;
        jw[n + j] = k;
        std::swap(w[jj], w[k]);
      }
      jw[n + jrow] = 0;
      const double fact = w[jj] * f.dinv[static_cast<size_t>(jrow - 1)];
      if (std::abs(fact) <= droptol) continue;
      for (int m = f.upos[static_cast<size_t>(jrow - 1)]; m < f.rowptr[jrow + 1]; ++m) {
        const double s = fact * f.val[static_cast<size_t>(m)];
        const int c = f.col[static_cast<size_t>(m)];
        const int j = exchanged ? perm[n + c] : c;  // no exchange yet: perm is the identity
        const int jpos = jw[n + j];
        if (jpos != 0) {
          w[jpos] -= s;
        } else if (j >= ii) {
          ++lenu;
          const int p = ii + lenu - 1;
          jw[p] = j;
          jw[n + j] = p;
          w[p] = -s;
        } else {
          ++lenl;
          jw[lenl] = j;
          jw[n + j] = lenl;
          w[lenl] = -s;
        }
      }
      ++len;
      w[len] = fact;
      jw[len] = jrow;
    }
    for (int k = 1; k <= lenu; ++k) jw[n + jw[ii + k - 1]] = 0;

    // L: the largest ilu_fill multipliers.
    const int nl = std::min(len, lfil);
    split_by_magnitude(w + 1, jw + 1, len, nl);
    sort_by_column(w + 1, jw + 1, nl, true);
    for (int k = 1; k <= nl; ++k) {
      f.val.push_back(w[k]);
      f.col.push_back(perm[jw[k]]);
    }
    f.upos[static_cast<size_t>(ii - 1)] = static_cast<int>(f.col.size());

    // U: drop small entries, keep the largest ilu_fill-1.
    int kept = 0;
    for (int k = 1; k <= lenu - 1; ++k) {
      if (std::abs(w[ii + k]) > droptol * tnorm) {
        ++kept;
        w[ii + kept] = w[ii + k];
        jw[ii + kept] = jw[ii + k];
      }
    }
    lenu = kept + 1;
    const int nu = std::min(lenu, lfil);
    split_by_magnitude(w + ii + 1, jw + ii + 1, lenu - 1, nu);

    // Pivot: exchange with a column whose entry exceeds the diagonal by more than 1/permtol.
    int imax = ii;
    double xmax = std::abs(w[ii]);
    const double xmax0 = xmax;
    for (int k = ii + 1; k <= ii + nu - 1; ++k) {
      const double t = std::abs(w[k]);
      if (t > xmax && t * permtol > xmax0) {
        imax = k;
        xmax = t;
      }
    }
    if (imax != ii) {
      exchanged = true;
      std::swap(w[ii], w[imax]);
      const int j = jw[imax];
      std::swap(perm[ii], perm[j]);
      perm[n + perm[ii]] = ii;
      perm[n + perm[j]] = j;
    }

    sort_by_column(w + ii + 1, jw + ii + 1, nu - 1, false);
    for (int k = ii + 1; k <= ii + nu - 1; ++k) {
      f.val.push_back(w[k]);
      f.col.push_back(perm[jw[k]]);
    }
    // A zero pivot is replaced; a row of zeros gets 1 so that the preconditioner stays finite.
    if (w[ii] == 0.0) w[ii] = (droptol + 1e-4) * tnorm;
    if (w[ii] == 0.0) w[ii] = 1.0;
    f.dinv[static_cast<size_t>(ii - 1)] = 1.0 / w[ii];
    f.rowptr[ii + 1] = static_cast<int>(f.col.size());
  }

  // The factors approximate the matrix with its columns in the order perm; ilu_solve maps its
  // result back to cell order. The matrix itself keeps its columns.
  f.permuted = exchanged;
  if (exchanged) {
    for (int& col : f.col) col = perm[n + col];
    f.perm.assign(perm, perm + n + 1);
  }

  // The parallel substitutions follow the factors' own structure.
  if (omp_get_max_threads() > 1) {
    row_pipeline_build(
        f.pipeline, n,
        [&](int i, auto fn) {
          for (int k = f.rowptr[i]; k < f.upos[static_cast<size_t>(i - 1)]; ++k)
            fn(f.col[static_cast<size_t>(k)]);
        },
        [&](int i, auto fn) {
          for (int k = f.upos[static_cast<size_t>(i - 1)]; k < f.rowptr[i + 1]; ++k)
            fn(f.col[static_cast<size_t>(k)]);
        },
        true);
  } else {
    f.pipeline.n = 0;  // one thread: the substitutions run as plain loops
  }
}

void ilu_solve(IluFactors& f, const double* r, double* z) {
  const int n = f.n;
  const int* col = f.col.data();
  const double* val = f.val.data();
  const int* rowptr = f.rowptr.data();
  const int* upos = f.upos.data();
  const double* dinv = f.dinv.data();
  // Each row's terms are summed apart from the row's own value, and the factors keep each row's
  // entries with the nearest row last, so that the chain from one row to the next (a row reads
  // the value just computed for the one before) stays short.
  auto row_sum = [&](int k0, int k1) {
    double s = 0.0;
    for (int k = k0; k < k1; ++k) s += val[k] * z[col[k] - 1];
    return s;
  };
  row_pipeline_run(&f.pipeline, n, true,
                   [&](int i) { z[i - 1] = r[i - 1] - row_sum(rowptr[i], upos[i - 1]); });
  row_pipeline_run(&f.pipeline, n, false, [&](int i) {
    z[i - 1] = dinv[i - 1] * (z[i - 1] - row_sum(upos[i - 1], rowptr[i + 1]));
  });
  if (f.permuted) {
    f.tmp.resize(static_cast<size_t>(n));
    for (int c = 1; c <= n; ++c) f.tmp[static_cast<size_t>(f.perm[c] - 1)] = z[c - 1];
    std::copy(f.tmp.begin(), f.tmp.end(), z);
  }
}

}  // namespace kav
