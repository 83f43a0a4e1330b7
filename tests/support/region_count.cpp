// Counts the parallel regions the program starts through GCC's OpenMP runtime (libgomp): the
// program's own definitions of the runtime's entry points come first at link time; each counts
// and calls the runtime's own, found past this program (RTLD_NEXT).
#include "support/region_count.h"

#include <dlfcn.h>
#include <omp.h>

#include <atomic>

namespace {

std::atomic<long> regions{0};

template <class F>
F next_entry(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Fn = void (*)(void*);

}  // namespace

extern "C" {

void GOMP_parallel(Fn fn, void* data, unsigned threads, unsigned flags) {
  static const auto real = next_entry<void (*)(Fn, void*, unsigned, unsigned)>("GOMP_parallel");
  regions.fetch_add(1, std::memory_order_relaxed);
  real(fn, data, threads, flags);
}

// The combined `parallel for` of a schedule other than static.
#define KAV_COUNTED_LOOP(name)                                                                \
  void name(Fn fn, void* data, unsigned threads, long start, long end, long incr, long chunk, \
            unsigned flags) {                                                                 \
    static const auto real =                                                                  \
        next_entry<void (*)(Fn, void*, unsigned, long, long, long, long, unsigned)>(#name);   \
    regions.fetch_add(1, std::memory_order_relaxed);                                          \
    real(fn, data, threads, start, end, incr, chunk, flags);                                  \
  }
KAV_COUNTED_LOOP(GOMP_parallel_loop_static)
KAV_COUNTED_LOOP(GOMP_parallel_loop_dynamic)
KAV_COUNTED_LOOP(GOMP_parallel_loop_guided)
KAV_COUNTED_LOOP(GOMP_parallel_loop_nonmonotonic_dynamic)
KAV_COUNTED_LOOP(GOMP_parallel_loop_nonmonotonic_guided)
#undef KAV_COUNTED_LOOP

}  // extern "C"

namespace kav::testing {

long parallel_regions() {
  return regions.load(std::memory_order_relaxed);
}

bool region_counting() {
  const long before = parallel_regions();
  int seen = 0;
#pragma omp parallel num_threads(2)
  {
#pragma omp atomic
    ++seen;
  }
  return seen > 0 && parallel_regions() > before;
}

}  // namespace kav::testing
