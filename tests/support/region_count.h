#pragma once
// How many OpenMP parallel regions the code of a test program has started.
//
// Every region goes through the runtime and ends at a barrier whose last thread makes a wake-up
// system call, even on one thread. With GCC's runtime (libgomp) the program's calls to start a
// region are taken by region_count.cpp, counted and passed on to the runtime. Other runtimes
// are not counted: region_counting() says whether the count is kept.
namespace kav::testing {

long parallel_regions();

// Whether parallel_regions() counts: a region of two threads is started and looked for.
bool region_counting();

}  // namespace kav::testing
