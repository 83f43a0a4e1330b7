// The team barrier holds every thread of a team until all have arrived, and what a thread wrote
// before it arrived is seen by every thread after: round after round, with the team forced to
// four threads whatever the machine's cores (a waiting thread yields its core), and a team of one
// passes straight through.
#include "numerics/team_barrier.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>

namespace kav {
namespace {

TEST(TeamBarrier, EveryThreadSeesEveryOthersWriteOfTheRound) {
  constexpr int kTeam = 4, kRounds = 2000;
  TeamBarrier bar;
  std::array<int, kTeam> slot{};
  std::atomic<int> wrong{0}, team{0};
#pragma omp parallel num_threads(kTeam)
  {
#pragma omp single
    {
      team = omp_get_num_threads();
      bar.reset(omp_get_num_threads());
    }
    const int me = omp_get_thread_num(), n = omp_get_num_threads();
    for (int round = 1; round <= kRounds; ++round) {
      slot[static_cast<size_t>(me)] = round;
      bar.wait();
      for (int k = 0; k < n; ++k)
        if (slot[static_cast<size_t>(k)] != round) ++wrong;
      // No thread writes the next round before every thread has read this one.
      bar.wait();
    }
  }
  EXPECT_EQ(team.load(), kTeam);
  EXPECT_EQ(wrong.load(), 0);
}

TEST(TeamBarrier, ATeamOfOnePassesThrough) {
  TeamBarrier bar;
  bar.reset(1);
  for (int k = 0; k < 3; ++k) bar.wait();
  SUCCEED();
}

}  // namespace
}  // namespace kav
