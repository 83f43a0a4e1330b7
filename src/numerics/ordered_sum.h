#pragma once
// Sums over many items that give the same bits on any number of threads.
//
// An OpenMP reduction adds the threads' partial sums in whatever order the threads finish, so a
// run on several threads could differ from itself in the last bits, and those differences grow
// over the steps of a run. These sums fix the order instead.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace kav {

inline constexpr int ordered_sum_chunk = 8192;

// Sums over the items [0, n) that give the same bits on any number of threads: the items are
// cut into fixed chunks of ordered_sum_chunk, each chunk is summed in item order (in parallel when
// there are several), and the chunks' sums are added in chunk order. A vector of up to
// ordered_sum_chunk items is one chunk, summed exactly as a plain loop would. body(i, acc) adds
// item i's terms to acc[0..K-1] and may write item i's own entries of other arrays.
template <int K, class Body>
std::array<double, K> ordered_sums(int n, Body body) {
  std::array<double, K> total{};
  if (n <= 0) return total;
  const int nchunk = (n + ordered_sum_chunk - 1) / ordered_sum_chunk;
  if (nchunk == 1) {
    for (int i = 0; i < n; ++i) body(i, total);
    return total;
  }
  auto chunk = [&](int c) {
    std::array<double, K> acc{};
    const int hi = c == nchunk - 1 ? n : (c + 1) * ordered_sum_chunk;
    for (int i = c * ordered_sum_chunk; i < hi; ++i) body(i, acc);
    return acc;
  };
  auto add = [&](const std::array<double, K>& p) {
    for (int k = 0; k < K; ++k) total[static_cast<size_t>(k)] += p[static_cast<size_t>(k)];
  };
  // One thread adds each chunk's sum as it comes, in the same order, and stays out of the
  // OpenMP runtime (loop_threads.h says why).
  const int threads = std::min(nchunk, omp_get_max_threads());
  if (threads <= 1) {
    for (int c = 0; c < nchunk; ++c) add(chunk(c));
    return total;
  }
  std::vector<std::array<double, K>> part(static_cast<size_t>(nchunk));
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int c = 0; c < nchunk; ++c) part[static_cast<size_t>(c)] = chunk(c);
  for (const auto& p : part) add(p);
  return total;
}

// One such sum.
template <class Body>
double ordered_sum(int n, Body body) {
  return ordered_sums<1>(n, [&](int i, std::array<double, 1>& acc) { body(i, acc[0]); })[0];
}

}  // namespace kav
