#pragma once
// A barrier for the threads of one OpenMP team that waits by spinning and then by yielding its
// core, whatever the process's OpenMP wait policy.
//
// The program asks OpenMP for a passive wait policy, under which every barrier puts its waiting
// threads to sleep and wakes them again: tens of microseconds a barrier on a virtual machine. A
// loop that passes a few hundred thousand barriers (the wave model's column solve, about twenty
// a column system) then loses more than its threads gain. This barrier spins for a short while
// and then yields the core at each turn, so that a thread that lost its core to another task
// gets it back: a waiting thread never sleeps, but never holds a core that another thread of
// the team needs either. Worksharing loops that use it end with `nowait`.
#include <atomic>
#include <thread>

namespace kav {

class TeamBarrier {
 public:
  // The team's size; set by one thread while no thread waits.
  void reset(int threads) {
    threads_ = threads;
    arrived_.store(0, std::memory_order_relaxed);
  }
  // Returns when every thread of the team has arrived. What a thread wrote before its arrival is
  // seen by every thread after the return.
  void wait() {
    if (threads_ <= 1) return;
    const unsigned gen = generation_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) == threads_ - 1) {
      arrived_.store(0, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_release);
      return;
    }
    for (int spins = 0; generation_.load(std::memory_order_acquire) == gen; ++spins) {
      if (spins >= kSpins) std::this_thread::yield();
    }
  }

 private:
  static constexpr int kSpins = 4000;
  int threads_ = 1;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> generation_{0};
};

}  // namespace kav
