#pragma once
// Parallel runs of the triangular recurrences (Gauss-Seidel sweeps, the factorisations and
// substitutions of SIP and incomplete Cholesky, incomplete LU solves) with exactly the result of
// the sequential loop, whatever the thread count.
//
// A row reads the values just computed for some earlier rows (a forward pass; later rows in a
// backward pass). The rows are cut into chunks of consecutive rows at rows that do not read the
// row just before them: on a grid numbered row by row these are the first cells of the grid's
// rows, where the recurrences' long chains break. Thread t takes chunks t, t+T, t+2T, ... and runs
// each in order; before a row it waits until every row it reads in another chunk is done, as
// that chunk's published progress tells. The chunks of consecutive grid rows so run as a
// pipeline, each a few cells behind the one before. In a forward Gauss-Seidel sweep a row also
// reads the old values of its later neighbours; they read it in turn and so wait for it. Every
// wait is for an earlier row, so the waits always end.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

#include "solvers/solve.h"

namespace kav {

namespace pipeline_detail {

// Progress counters a cache line apart, so that the threads of neighbouring chunks do not write
// to one line.
inline constexpr size_t progress_stride = 8;

// Waits until a progress counter reaches need, or until stop (when given) is set; returns the
// value seen. It spins briefly, then yields, then sleeps until the counter moves: with more
// threads than free cores a thread that kept spinning would hold the core that the thread it
// waits for needs. sleepers counts the threads asleep on the direction's counters, so that
// publishing costs a wake-up call only when someone sleeps.
inline std::uint64_t await(std::atomic_ref<std::uint64_t> counter, std::uint64_t need,
                           int& sleepers, bool* stop = nullptr) {
  std::uint64_t v = counter.load(std::memory_order_acquire);
  for (int spins = 0; v < need; v = counter.load(std::memory_order_acquire)) {
    if (stop && std::atomic_ref<bool>(*stop).load(std::memory_order_acquire)) break;
    if (++spins < 1000) continue;
    if (spins < 3000) {
      std::this_thread::yield();
      continue;
    }
    std::atomic_ref<int> asleep(sleepers);
    asleep.fetch_add(1, std::memory_order_seq_cst);
    v = counter.load(std::memory_order_seq_cst);
    if (v < need && !(stop && std::atomic_ref<bool>(*stop).load(std::memory_order_seq_cst)))
      counter.wait(v, std::memory_order_acquire);
    asleep.fetch_sub(1, std::memory_order_seq_cst);
  }
  return v;
}

// The position to wait for when a row needs position pos of chunk c, on nthreads threads: some
// rows beyond it, so that the next rows find theirs done without looking again (each look at a
// counter that another thread writes costs a cache miss); never beyond the chunk's end, and a
// short way beside the chunk's length, so that a thread starting a chunk does not wait until the
// chunks of all the other threads are well under way.
inline int wait_target(const RowPipeline::Direction& d, int c, int pos, int nthreads) {
  constexpr int max_lead = 32;
  const int first = d.start[static_cast<size_t>(c)];
  const int last = d.start[static_cast<size_t>(c) + 1] - 1;
  const int lead = std::clamp((last - first + 1) / (2 * nthreads), 1, max_lead);
  return std::min(pos + lead, last);
}

// Publishes progress, waking the threads asleep on the direction's counters, if any. The store
// and the look at the sleepers are ordered against a sleeper's own two steps, so that either
// the sleeper sees the new value or the publisher sees the sleeper.
inline void publish(std::atomic_ref<std::uint64_t> counter, std::uint64_t v, int& sleepers) {
  counter.store(v, std::memory_order_seq_cst);
  if (std::atomic_ref<int>(sleepers).load(std::memory_order_seq_cst) > 0) counter.notify_all();
}

// The chunks of one direction: a new chunk starts at a row that does not read the row before it
// in the pass, once the chunk has min_chunk rows.
template <class Deps>
void build_chunks(RowPipeline::Direction& d, int n, bool forward, Deps deps) {
  constexpr int min_chunk = 32;
  d.start.clear();
  d.chunk_of.resize(static_cast<size_t>(n) + 1);
  int size = 0;
  for (int k = 1; k <= n; ++k) {
    const int i = forward ? k : n + 1 - k;
    const int prev = forward ? i - 1 : i + 1;
    bool reads_previous = false;
    if (k > 1) deps(i, [&](int j) { reads_previous = reads_previous || j == prev; });
    if (k == 1 || (!reads_previous && size >= min_chunk)) {
      d.start.push_back(k);
      size = 0;
    }
    ++size;
    d.chunk_of[static_cast<size_t>(i)] = static_cast<int>(d.start.size()) - 1;
  }
  d.start.push_back(n + 1);
  d.progress.assign((d.start.size() - 1) * progress_stride, 0);
}

// The waits of each row (by its position k in the pass): the chunks other than its own that
// hold rows it reads, each with the furthest position needed there. Any chunking is correct;
// the rows are independent here, so the lists are built in parallel (count, offsets, fill).
template <class Deps>
void build_waits(RowPipeline::Direction& d, int n, bool forward, Deps deps) {
  d.wptr.assign(static_cast<size_t>(n) + 2, 0);
  auto waits_of = [&](int k, auto emit) {
    const int i = forward ? k : n + 1 - k;
    const int own = d.chunk_of[static_cast<size_t>(i)];
    constexpr int cap = 16;
    int wc[cap], wp[cap], nw = 0;
    deps(i, [&](int j) {
      const int c = d.chunk_of[static_cast<size_t>(j)];
      if (c == own) return;
      const int pos = forward ? j : n + 1 - j;
      for (int w = 0; w < nw; ++w) {
        if (wc[w] == c) {
          wp[w] = std::max(wp[w], pos);
          return;
        }
      }
      if (nw < cap) {
        wc[nw] = c;
        wp[nw++] = pos;
      } else {  // more chunks than the local list holds: keep them apart (still correct)
        emit(c, pos);
      }
    });
    for (int w = 0; w < nw; ++w) emit(wc[w], wp[w]);
  };
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= n; ++k) {
    int count = 0;
    waits_of(k, [&](int, int) { ++count; });
    d.wptr[static_cast<size_t>(k) + 1] = count;
  }
  d.wptr[1] = 0;
  for (int k = 1; k <= n; ++k) d.wptr[static_cast<size_t>(k) + 1] += d.wptr[static_cast<size_t>(k)];
  const size_t total = static_cast<size_t>(d.wptr[static_cast<size_t>(n) + 1]);
  d.wchunk.resize(total);
  d.wpos.resize(total);
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= n; ++k) {
    size_t w = static_cast<size_t>(d.wptr[static_cast<size_t>(k)]);
    waits_of(k, [&](int c, int pos) {
      d.wchunk[w] = c;
      d.wpos[w++] = pos;
    });
  }
}

}  // namespace pipeline_detail

// Builds the pipeline of n rows: lower(i, f) calls f(j) for every row j < i that row i reads in
// a forward pass, upper(i, f) for every row j > i that it reads in a backward pass. With
// keep_chunks, a pipeline of n rows keeps its chunks and only renews the waits (for factors
// whose structure changes from one factorisation to the next).
template <class Lower, class Upper>
void row_pipeline_build(RowPipeline& p, int n, Lower lower, Upper upper, bool keep_chunks = false) {
  if (!keep_chunks || p.n != n) {
    pipeline_detail::build_chunks(p.fwd, n, true, lower);
    pipeline_detail::build_chunks(p.bwd, n, false, upper);
  }
  p.n = n;
  pipeline_detail::build_waits(p.fwd, n, true, lower);
  pipeline_detail::build_waits(p.bwd, n, false, upper);
}

// Whether a pass of n rows runs through the pipeline: not without one, on fewer threads than
// its minimum, with too few chunks to share or with too few rows per thread.
inline bool row_pipeline_parallel(const RowPipeline* pp, int n, bool forward) {
  const int nthreads = omp_get_max_threads();
  const RowPipeline::Direction* dp = pp ? (forward ? &pp->fwd : &pp->bwd) : nullptr;
  const int nchunks = dp ? static_cast<int>(dp->start.size()) - 1 : 0;
  return dp && pp->n == n && nthreads > 1 && nthreads >= pp->min_threads &&
         nchunks >= 2 * nthreads &&
         static_cast<long long>(n) >= static_cast<long long>(pp->min_rows_per_thread) * nthreads;
}

// Runs row(i) for i = 1..n (forward) or n..1 (backward) with the result of that sequential loop.
// When the pipeline does not run (row_pipeline_parallel), the loop runs as it is.
template <class Row>
void row_pipeline_run(RowPipeline* pp, int n, bool forward, Row row) {
  if (!row_pipeline_parallel(pp, n, forward)) {
    if (forward)
      for (int i = 1; i <= n; ++i) row(i);
    else
      for (int i = n; i >= 1; --i) row(i);
    return;
  }
  RowPipeline::Direction& d = forward ? pp->fwd : pp->bwd;
  const int nchunks = static_cast<int>(d.start.size()) - 1;
  // Progress is published as (pass number, position), so that no reset is needed between passes
  // until the pass number wraps.
  if (pp->epoch == UINT32_MAX) {
    std::fill(pp->fwd.progress.begin(), pp->fwd.progress.end(), 0);
    std::fill(pp->bwd.progress.begin(), pp->bwd.progress.end(), 0);
    pp->epoch = 0;
  }
  const std::uint64_t pass = static_cast<std::uint64_t>(++pp->epoch) << 32;
  constexpr size_t stride = pipeline_detail::progress_stride;
#pragma omp parallel
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    int seen_chunk = -1;
    std::uint64_t seen = 0;
    for (int c = t; c < nchunks; c += nt) {
      std::atomic_ref<std::uint64_t> mine(d.progress[static_cast<size_t>(c) * stride]);
      const int k1 = d.start[static_cast<size_t>(c) + 1] - 1;
      for (int k = d.start[static_cast<size_t>(c)]; k <= k1; ++k) {
        for (int w = d.wptr[static_cast<size_t>(k)]; w < d.wptr[static_cast<size_t>(k) + 1]; ++w) {
          const int wc = d.wchunk[static_cast<size_t>(w)];
          const int pos = d.wpos[static_cast<size_t>(w)];
          const std::uint64_t need = pass | static_cast<std::uint64_t>(pos);
          if (wc == seen_chunk && seen >= need) continue;
          seen = pipeline_detail::await(
              std::atomic_ref<std::uint64_t>(d.progress[static_cast<size_t>(wc) * stride]),
              pass | static_cast<std::uint64_t>(pipeline_detail::wait_target(d, wc, pos, nt)),
              d.sleepers);
          seen_chunk = wc;
        }
        row(forward ? k : n + 1 - k);
        // Publishing every few rows keeps the progress counter's cache line from bouncing
        // between the cores at every row.
        if ((k & 7) == 0 || k == k1)
          pipeline_detail::publish(mine, pass | static_cast<std::uint64_t>(k), d.sleepers);
      }
    }
  }
}

}  // namespace kav
