// The thread count of a flow step on a machine shared with other work.
#include "numerics/thread_share.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kav {
namespace {

TEST(ThreadShare, StepsLeaveOtherWorkItsCoresOnceItHasLasted) {
  // 8 cores, 8 threads asked for; the counts of other runnable tasks seen before each step and
  // the threads the step takes.
  struct Step {
    int busy;
    int threads;
  };
  ThreadShare share;
  const Step steps[] = {
      {0, 8},  // a quiet machine: every thread asked for
      {8, 8},  // other work seen once or twice: it may be a passing task
      {8, 8},
      {8, 1},  // seen at three steps in a row: one thread, never none
      {3, 5},  // part of the work gone: the least count of the last steps holds
      {5, 5},
      {6, 5},
      {6, 3},
      {0, 8},  // all of it gone: every thread at once
      {-1, 8},  // the system does not say: as asked
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.busy);
    EXPECT_EQ(share_threads(share, 8, s.busy, 8), s.threads);
  }
  // A run that asked for fewer threads than the free cores keeps its count; one thread stays one.
  ThreadShare few;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(share_threads(few, 8, 2, 4), 4);
  EXPECT_EQ(share_threads(few, 8, 7, 4), 4);  // 7 seen once: the least count is still 2
  EXPECT_EQ(share_threads(few, 8, 7, 1), 1);
  // Work there at the run's first step is taken as lasting.
  ThreadShare loaded;
  EXPECT_EQ(share_threads(loaded, 8, 6, 8), 2);
  EXPECT_EQ(share_threads(loaded, 8, 0, 8), 8);
}

TEST(ThreadShare, OwnThreadsAreNotOtherWork) {
  if (runnable_elsewhere() < 0) GTEST_SKIP() << "the system gives no count of runnable tasks";
  // Four spinning threads of this process run throughout each count. Other processes (other
  // tests run side by side among them) may start or stop meanwhile, so one trial can see four
  // more tasks of theirs; a count that held this process's own threads would do so at every
  // trial.
  bool held_apart = false;
  for (int trial = 0; trial < 5 && !held_apart; ++trial) {
    const int before = runnable_elsewhere();
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> spin;
    for (int k = 0; k < 4; ++k)
      spin.emplace_back([&] {
        ++started;
        while (!stop.load(std::memory_order_relaxed)) {
        }
      });
    while (started < 4) std::this_thread::yield();
    int least = 1 << 30;
    for (int k = 0; k < 20; ++k) least = std::min(least, runnable_elsewhere());
    stop = true;
    for (auto& t : spin) t.join();
    const int after = runnable_elsewhere();
    EXPECT_GE(least, 0);
    held_apart = least < std::max(before, after) + 4;
  }
  EXPECT_TRUE(held_apart) << "the spinning threads of this process were counted as other work";
}

TEST(ThreadShare, TheEnvironmentCanFixTheTeam) {
  const std::string dynamic = std::getenv("OMP_DYNAMIC") ? std::getenv("OMP_DYNAMIC") : "";
  ThreadShare share;
  setenv("OMP_DYNAMIC", "false", 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(step_threads(share, 6), 6);
  unsetenv("OMP_DYNAMIC");
  EXPECT_EQ(step_threads(share, 1), 1);
  const int n = step_threads(share, 6);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 6);
  if (!dynamic.empty()) setenv("OMP_DYNAMIC", dynamic.c_str(), 1);
}

}  // namespace
}  // namespace kav
