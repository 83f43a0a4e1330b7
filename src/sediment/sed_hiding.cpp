// Hiding and exposure of mixed beds: the factor of the critical stress of each size class,
// larger for fine grains sheltered by coarse ones, smaller for coarse grains standing out.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"

namespace kav {

namespace {

constexpr double kLog19 = 1.2787536009528289;  // log10(19): Egiazaroff's factor is 1 at r = 1
constexpr double kLog8 = 0.90308998699194354;  // log10(8): Hayashi's is 1 at r = 1

double clamp_factor(const SedSettings& s, double xi) {
  return std::max(s.hid_exp_cor_min, std::min(s.hid_exp_cor_max, xi));
}

// The methods that compare each class with the fraction-weighted mean diameter of the top layer.
template <class Factor>
void by_mean_diameter(SedState& st, const SedSettings& s, int ncells, Factor factor) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      double dm = 0.0;
      for (int k = 1; k <= s.nsed; ++k) dm += st.pbk(1)(i, k) * st.diam(k);
      for (int k = 1; k <= s.nsed; ++k) st.varsigma(i, k) = clamp_factor(s, factor(st.diam(k), dm));
    }
  });
}

}  // namespace

double hidexp_egiazaroff_factor(double dk, double dm) {
  return std::pow(kLog19 / std::log10(19.0 * dk / dm), 2);
}

double hidexp_parker_factor(double dk, double d50, double m) {
  return std::pow(d50 / dk, m);
}

double hidexp_wu_factor(int n, std::span<const double> d, int k, std::span<const double> p,
                        double m) {
  const double dk = d[static_cast<size_t>(k - 1)];
  double a = 0.0;
  double b = 0.0;
  for (int j = 0; j < n; ++j) {
    const double dj = d[static_cast<size_t>(j)];
    const double pj = p[static_cast<size_t>(j)];
    a += pj * dj / (dk + dj);
    b += pj / (dk + dj);
  }
  return std::pow(a / (b * dk), m);
}

// Below r = 0.4 the published form keeps the critical stress of the fine class at 0.85 of the
// mean's, so the factor is 0.85 / r (2.125 at r = 0.4, against 2.108 from above).
double hidexp_ashidamichiue_factor(double dk, double dm) {
  const double r = dk / dm;
  if (r >= 0.4) return std::pow(kLog19 / std::log10(19.0 * r), 2);
  return 0.85 / r;
}

double hidexp_hayashi_factor(double dk, double dm) {
  const double r = dk / dm;
  if (r >= 1.0) return std::pow(kLog8 / std::log10(8.0 * r), 2);
  return 1.0 / r;
}

void hidexpegiazaroff(SedState& st, const SedSettings& s, int ncells) {
  by_mean_diameter(st, s, ncells, hidexp_egiazaroff_factor);
}

void hidexpashidamichiue(SedState& st, const SedSettings& s, int ncells) {
  by_mean_diameter(st, s, ncells, hidexp_ashidamichiue_factor);
}

void hidexphayashi(SedState& st, const SedSettings& s, int ncells) {
  by_mean_diameter(st, s, ncells, hidexp_hayashi_factor);
}

void hidexpparker(SedState& st, const SedSettings& s, int ncells) {
  const long n = static_cast<long>(ncells) * s.nsed;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (long j = 0; j < n; ++j) {
      const int k = static_cast<int>(j % s.nsed) + 1;
      const int i = static_cast<int>(j / s.nsed) + 1;
      st.varsigma(i, k) =
          clamp_factor(s, hidexp_parker_factor(st.diam(k), st.d50(i), s.hiding_exposure_coef));
    }
  });
}

void hidexpwu(SedState& st, const SedSettings& s, int ncells) {
  const int n = s.nsed;
  std::vector<double> d(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) d[static_cast<size_t>(k - 1)] = st.diam(k);
  team_region(omp_get_max_threads(), [&] {
    std::vector<double> p(static_cast<size_t>(n));
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      for (int k = 1; k <= n; ++k) p[static_cast<size_t>(k - 1)] = st.pbk(1)(i, k);
      for (int k = 1; k <= n; ++k)
        st.varsigma(i, k) = clamp_factor(s, hidexp_wu_factor(n, d, k, p, s.hiding_exposure_coef));
    }
  });
}

void sed_hiding(SedState& st, const SedSettings& s, int ncells) {
  switch (s.hiding_exposure_formulation) {
    case 1:
      hidexpegiazaroff(st, s, ncells);
      break;
    case 2:
      hidexpparker(st, s, ncells);
      break;
    case 3:
      hidexpwu(st, s, ncells);
      break;
    case 4:
      hidexpashidamichiue(st, s, ncells);
      break;
    case 5:
      hidexphayashi(st, s, ncells);
      break;
    default:
      for (int k = 1; k <= s.nsed; ++k)
        for (int i = 1; i <= ncells; ++i) st.varsigma(i, k) = 1.0;
      break;
  }
}

}  // namespace kav
