// The bed layers below the mixing layer after each step: layer 2 takes what crossed the bottom
// of the mixing layer, and splits or merges with its neighbours to stay within the thickness
// band. The number of layers never changes, and no step creates or loses bed material: each
// class's inventory of layers 2 to nlay changes by exactly the exchange.
#include <vector>

#include "numerics/loop_threads.h"
#include "sediment/sed_morph.h"

namespace kav {

namespace {

// Layer 2 (whose content per class is inv, thickness thick) takes in layers 3 onwards: one layer,
// and more while it would still hold no thickness, keeping at least the bottom layer apart. The
// layers left move up, and the bottom layer is divided into equal parts to fill the column
// again.
void merge_up(SedState& st, int i, int n, int nsed, std::vector<double>& inv, double thick) {
  Array1<Array2<double>>& p = st.pbk;
  int j = 0;  // layers taken in
  while (j == 0 || (thick <= 0.0 && 3 + j <= n - 1)) {
    const int l = 3 + j;
    for (int ks = 1; ks <= nsed; ++ks)
      inv[static_cast<size_t>(ks - 1)] += p(l)(i, ks) * st.db1(i, l);
    thick += st.db1(i, l);
    ++j;
  }
  st.db(i, 2) = thick;
  for (int ks = 1; ks <= nsed; ++ks) {
    // Only a column eroded through every layer but the bottom one leaves nothing to weigh by;
    // layer 2 then keeps the composition of the last layer it took in.
    if (thick > 0.0)
      p(2)(i, ks) = inv[static_cast<size_t>(ks - 1)] / thick;
    else
      p(2)(i, ks) = p(2 + j)(i, ks);
  }
  for (int k = 3; k <= n - 1 - j; ++k) {
    st.db(i, k) = st.db1(i, k + j);
    for (int ks = 1; ks <= nsed; ++ks) p(k)(i, ks) = p(k + j)(i, ks);
  }
  const double part = st.db1(i, n) / (j + 1);
  for (int k = n - j; k <= n; ++k) {
    st.db(i, k) = part;
    for (int ks = 1; ks <= nsed; ++ks) p(k)(i, ks) = p(n)(i, ks);
  }
}

}  // namespace

void bedgrad(SedState& st, const SedSettings& s, int ncells, const Array1<int>& iwet) {
  const int n = s.nlay;
  const int nsed = s.nsed;
  const double dmin = s.bed_layer_min_thickness;
  const double dmax = s.bed_layer_max_thickness;
  Array1<Array2<double>>& p = st.pbk;
  Array2<double>& dd = st.db;
  const Array2<double>& d1 = st.db1;

  team_region(omp_get_max_threads(), [&] {
    std::vector<double> inv(static_cast<size_t>(nsed));
    std::vector<double> shifted(static_cast<size_t>(nsed) * static_cast<size_t>(n));
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (iwet(i) == 0) {
        for (int k = 1; k <= n; ++k) dd(i, k) = d1(i, k);
        continue;
      }
      const double g = st.dzb(i) + d1(i, 1) - dd(i, 1);
      const double d2 = d1(i, 2) + g;
      dd(i, 2) = d2;
      for (int ks = 1; ks <= nsed; ++ks)
        inv[static_cast<size_t>(ks - 1)] = st.pbk_exch(i, ks) * g + p(2)(i, ks) * d1(i, 2);
      if (d2 <= 0.0) {
        // The change removed all of layer 2: nothing to mix it in, so it merges at once.
        merge_up(st, i, n, nsed, inv, d2);
        continue;
      }
      for (int ks = 1; ks <= nsed; ++ks) p(2)(i, ks) = inv[static_cast<size_t>(ks - 1)] / d2;
      if (d2 >= dmin && d2 <= dmax) {
        for (int k = 3; k <= n; ++k) dd(i, k) = d1(i, k);
        continue;
      }
      if (d2 > dmax) {
        dd(i, n) = d1(i, n - 1) + d1(i, n);
        for (int ks = 1; ks <= nsed; ++ks)
          p(n)(i, ks) = (p(n - 1)(i, ks) * d1(i, n - 1) + p(n)(i, ks) * d1(i, n)) / dd(i, n);
        for (int k = 3; k <= n - 2; ++k)
          for (int ks = 1; ks <= nsed; ++ks)
            shifted[static_cast<size_t>((k - 3) * nsed + ks - 1)] = p(k)(i, ks);
        for (int k = 3; k <= n - 2; ++k) {
          dd(i, k + 1) = d1(i, k);
          for (int ks = 1; ks <= nsed; ++ks)
            p(k + 1)(i, ks) = shifted[static_cast<size_t>((k - 3) * nsed + ks - 1)];
        }
        for (int ks = 1; ks <= nsed; ++ks) p(3)(i, ks) = p(2)(i, ks);
        if (g > dmin) {
          dd(i, 2) = g;
          dd(i, 3) = d1(i, 2);
        } else {
          dd(i, 2) = 0.5 * d2;
          dd(i, 3) = 0.5 * d2;
        }
        continue;
      }
      merge_up(st, i, n, nsed, inv, d2);
    }
  });
}

}  // namespace kav
