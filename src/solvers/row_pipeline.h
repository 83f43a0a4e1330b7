#pragma once
// Parallel runs of the triangular recurrences (Gauss-Seidel sweeps, the factorisations and
// substitutions of SIP and incomplete Cholesky, incomplete LU solves) with exactly the result of
// the sequential loop, whatever the thread count.
//
// A row reads the values just computed for some earlier rows (a forward pass; later rows in a
// backward pass). The rows are cut into chunks of consecutive rows at rows that do not read the
// row just before them: on a grid numbered row by row these are the first cells of the grid's
// rows, where the recurrences' long chains break. The threads share the chunks in one of two
// ways. Short chunks (a mesh of triangles) go to the threads in turn: thread t takes chunks t,
// t+T, t+2T, ... and the chunks of consecutive grid rows run as a pipeline, each a few cells
// behind the one before. Long chunks (a grid's rows) are each cut into T pieces and thread t
// takes piece t of every chunk: on a grid each thread keeps a strip of columns, so that the
// values it reads were nearly all computed on its own core and only the cells at the strips'
// edges pass between cores (in turn, every row would read the row below from another core).
// Each thread runs its rows in their order in the pass and publishes how far it has come;
// before a row it waits until every row it reads of another thread is done. In a forward
// Gauss-Seidel sweep a row also reads the old values of its later neighbours; they read it in
// turn and so wait for it. Every wait is for an earlier row, and each thread runs its rows in
// order, so the earliest row not yet done can always run: the waits always end.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

#include "numerics/loop_threads.h"
#include "numerics/team_trial.h"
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

// How far beyond a row needed in a range of range_length rows of another thread to wait, on
// nthreads threads: some rows, so that the next rows find theirs done without looking again
// (each look at a counter that another thread writes costs a cache miss), but a short way beside
// the range's length, so that a thread does not wait until the others are well into their ranges.
// The position waited for never passes the range's end.
inline int wait_lead(int range_length, int nthreads) {
  constexpr int max_lead = 32;
  return std::clamp(range_length / (2 * nthreads), 1, max_lead);
}

// The position to wait for when a row needs position pos of another thread (the share built).
inline int wait_position(const RowPipeline::Direction& d, int pos) {
  const size_t r = static_cast<size_t>(d.range_of[static_cast<size_t>(pos)]);
  return std::min(pos + wait_lead(d.rlast[r] - d.rfirst[r] + 1, d.threads), d.rlast[r]);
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

// How the threads share the chunks of one direction on nthreads threads: the ranges of each
// thread, and each position's thread and the last position of its range.
inline void build_share(RowPipeline::Direction& d, int n, int nthreads, int min_piece) {
  const int nchunks = static_cast<int>(d.start.size()) - 1;
  const bool pieces = static_cast<long long>(n) >=
                      static_cast<long long>(min_piece) * nthreads * std::max(nchunks, 1);
  d.threads = nthreads;
  d.min_piece = min_piece;
  d.tptr.assign(static_cast<size_t>(nthreads) + 1, 0);
  d.rfirst.clear();
  d.rlast.clear();
  d.owner.resize(static_cast<size_t>(n) + 1);
  d.range_of.resize(static_cast<size_t>(n) + 1);
  auto add = [&](int t, int first, int last) {
    if (first > last) return;
    for (int k = first; k <= last; ++k) {
      d.owner[static_cast<size_t>(k)] = t;
      d.range_of[static_cast<size_t>(k)] = static_cast<int>(d.rfirst.size());
    }
    d.rfirst.push_back(first);
    d.rlast.push_back(last);
  };
  for (int t = 0; t < nthreads; ++t) {
    for (int c = pieces ? 0 : t; c < nchunks; c += pieces ? 1 : nthreads) {
      const int first = d.start[static_cast<size_t>(c)],
                len = d.start[static_cast<size_t>(c) + 1] - first;
      if (pieces)
        add(t, first + static_cast<int>(static_cast<long long>(len) * t / nthreads),
            first + static_cast<int>(static_cast<long long>(len) * (t + 1) / nthreads) - 1);
      else
        add(t, first, first + len - 1);
    }
    d.tptr[static_cast<size_t>(t) + 1] = static_cast<int>(d.rfirst.size());
  }
  d.progress.assign(static_cast<size_t>(nthreads) * progress_stride, 0);
}

// The waits of each row (by its position k in the pass) for the share above: the threads other
// than its own that run rows it reads, each with the furthest position needed there and the
// position to wait for (wait_lead). The rows are independent here, so the lists are built in
// parallel (count, offsets, fill), on as many threads as the rows' number pays for.
template <class Deps>
void build_waits(RowPipeline::Direction& d, int n, bool forward, Deps deps) {
  d.wptr.assign(static_cast<size_t>(n) + 2, 0);
  auto waits_of = [&](int k, auto emit) {
    const int i = forward ? k : n + 1 - k;
    const int own = d.owner[static_cast<size_t>(k)];
    constexpr int cap = 16;
    int wt[cap], wp[cap], nw = 0;
    deps(i, [&](int j) {
      const int pos = forward ? j : n + 1 - j;
      const int t = d.owner[static_cast<size_t>(pos)];
      if (t == own) return;
      for (int w = 0; w < nw; ++w) {
        if (wt[w] == t) {
          wp[w] = std::max(wp[w], pos);
          return;
        }
      }
      if (nw < cap) {
        wt[nw] = t;
        wp[nw++] = pos;
      } else {  // more threads than the local list holds: keep them apart (still correct)
        emit(t, pos, wait_position(d, pos));
      }
    });
    for (int w = 0; w < nw; ++w) emit(wt[w], wp[w], wait_position(d, wp[w]));
  };
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int k = 1; k <= n; ++k) {
      int count = 0;
      waits_of(k, [&](int, int, int) { ++count; });
      d.wptr[static_cast<size_t>(k) + 1] = count;
    }
  });
  d.wptr[1] = 0;
  for (int k = 1; k <= n; ++k) d.wptr[static_cast<size_t>(k) + 1] += d.wptr[static_cast<size_t>(k)];
  const size_t total = static_cast<size_t>(d.wptr[static_cast<size_t>(n) + 1]);
  d.wthread.resize(total);
  d.wpos.resize(total);
  d.wtarget.resize(total);
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int k = 1; k <= n; ++k) {
      size_t w = static_cast<size_t>(d.wptr[static_cast<size_t>(k)]);
      waits_of(k, [&](int t, int pos, int want) {
        d.wthread[w] = t;
        d.wpos[w] = pos;
        d.wtarget[w++] = want;
      });
    }
  });
  // Progress is published where another thread waits, and at the end of each range.
  d.publish_at.assign(static_cast<size_t>(n) + 1, 0);
  for (const int k : d.wtarget) d.publish_at[static_cast<size_t>(k)] = 1;
  for (const int k : d.rlast) d.publish_at[static_cast<size_t>(k)] = 1;
}

}  // namespace pipeline_detail

// The threads the passes of a pipeline take: the present thread count, or fewer where the trial
// of its passes has halved its team.
inline int row_pipeline_team(const RowPipeline& p) {
  return trial_team(p.trial, omp_get_max_threads());
}

// Builds the pipeline of n rows: lower(i, f) calls f(j) for every row j < i that row i reads in
// a forward pass, upper(i, f) for every row j > i that it reads in a backward pass. With
// keep_chunks, a pipeline of n rows keeps its chunks and only renews the waits (for factors
// whose structure changes from one factorisation to the next). The threads' share is made for
// the pipeline's team (row_pipeline_team); the pipeline runs on that team only.
template <class Lower, class Upper>
void row_pipeline_build(RowPipeline& p, int n, Lower lower, Upper upper, bool keep_chunks = false) {
  const bool new_chunks = !keep_chunks || p.n != n;
  if (new_chunks) {
    pipeline_detail::build_chunks(p.fwd, n, true, lower);
    pipeline_detail::build_chunks(p.bwd, n, false, upper);
  }
  p.n = n;
  const int nthreads = row_pipeline_team(p);
  if (new_chunks || p.fwd.threads != nthreads || p.fwd.min_piece != p.min_piece) {
    // The counters of both directions start afresh with the pass numbers.
    for (auto* d : {&p.fwd, &p.bwd}) pipeline_detail::build_share(*d, n, nthreads, p.min_piece);
    p.epoch = 0;
  }
  pipeline_detail::build_waits(p.fwd, n, true, lower);
  pipeline_detail::build_waits(p.bwd, n, false, upper);
  p.built = true;
}

// Whether a pass of n rows runs through the pipeline: not without one, on fewer threads than
// its minimum or on another team than it was built for (the trial may have halved the team since:
// the next build makes the share for it), with too few chunks to share or with too few rows per
// thread.
inline bool row_pipeline_parallel(const RowPipeline* pp, int n, bool forward) {
  const int nthreads = pp ? row_pipeline_team(*pp) : 1;
  const RowPipeline::Direction* dp = pp ? (forward ? &pp->fwd : &pp->bwd) : nullptr;
  const int nchunks = dp ? static_cast<int>(dp->start.size()) - 1 : 0;
  return dp && pp->built && pp->n == n && nthreads > 1 && nthreads >= pp->min_threads &&
         dp->threads == nthreads && nchunks >= 2 * nthreads &&
         static_cast<long long>(n) >= static_cast<long long>(pp->min_rows_per_thread) * nthreads;
}

// Runs row(i) for i = 1..n (forward) or n..1 (backward) with the result of that sequential loop.
// When the pipeline does not run (row_pipeline_parallel), the loop runs as it is.
// Where the pipeline may run, the run's first passes try it against the loop (team_trial.h):
// on two threads of a virtual machine whose cores pass a cache line in about 800 ns, the pressure
// substitutions took 8.9 ms a solve through the pipeline against 5.1 ms as the loop, while on
// eight quiet threads the pipeline of a 500 by 500 basin is the faster.
template <class Row>
void row_pipeline_run(RowPipeline* pp, int n, bool forward, Row row) {
  const bool parallel = row_pipeline_parallel(pp, n, forward);
  if (!parallel || trial_begin(pp->trial, (forward ? pp->fwd : pp->bwd).threads) == 1) {
    if (forward)
      for (int i = 1; i <= n; ++i) row(i);
    else
      for (int i = n; i >= 1; --i) row(i);
    if (parallel) trial_end(pp->trial, n);
    return;
  }
  RowPipeline::Direction& d = forward ? pp->fwd : pp->bwd;
  // Progress is published as (pass number, position), so that no reset is needed between passes
  // until the pass number wraps.
  if (pp->epoch == UINT32_MAX) {
    std::fill(pp->fwd.progress.begin(), pp->fwd.progress.end(), 0);
    std::fill(pp->bwd.progress.begin(), pp->bwd.progress.end(), 0);
    pp->epoch = 0;
  }
  const std::uint64_t pass = static_cast<std::uint64_t>(++pp->epoch) << 32;
  constexpr size_t stride = pipeline_detail::progress_stride;
#pragma omp parallel num_threads(d.threads)
  {
    const int t = omp_get_thread_num();
    if (omp_get_num_threads() != d.threads) {
      // Fewer threads than the share was made for (the runtime may give fewer): one runs all.
      if (t == 0) {
        if (forward)
          for (int i = 1; i <= n; ++i) row(i);
        else
          for (int i = n; i >= 1; --i) row(i);
      }
    } else {
      std::vector<std::uint64_t> seen(static_cast<size_t>(d.threads), 0);  // of each thread
      std::atomic_ref<std::uint64_t> mine(d.progress[static_cast<size_t>(t) * stride]);
      int published = 0;
      for (int r = d.tptr[static_cast<size_t>(t)]; r < d.tptr[static_cast<size_t>(t) + 1]; ++r) {
        const int k1 = d.rlast[static_cast<size_t>(r)];
        for (int k = d.rfirst[static_cast<size_t>(r)]; k <= k1; ++k) {
          for (int w = d.wptr[static_cast<size_t>(k)]; w < d.wptr[static_cast<size_t>(k) + 1];
               ++w) {
            const size_t u = static_cast<size_t>(d.wthread[static_cast<size_t>(w)]);
            const std::uint64_t need =
                pass | static_cast<std::uint64_t>(d.wpos[static_cast<size_t>(w)]);
            if (seen[u] >= need) continue;
            seen[u] = pipeline_detail::await(
                std::atomic_ref<std::uint64_t>(d.progress[u * stride]),
                pass | static_cast<std::uint64_t>(d.wtarget[static_cast<size_t>(w)]), d.sleepers);
          }
          row(forward ? k : n + 1 - k);
          // Progress is published only where another thread waits for it, and then not within
          // a few rows of the last time, but always at a range's end: each publication takes
          // the counter's cache line back from the cores that watch it and waits for that.
          if (d.publish_at[static_cast<size_t>(k)] && (k - published >= 8 || k == k1)) {
            pipeline_detail::publish(mine, pass | static_cast<std::uint64_t>(k), d.sleepers);
            published = k;
          }
        }
      }
    }
  }
  trial_end(pp->trial, n);
}

}  // namespace kav
