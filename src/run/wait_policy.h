#pragma once
// How the threads of the parallel regions wait for work.
//
// A thread that waits at the end of a parallel region or at a barrier either spins (keeps its
// core and sees the next work at once) or sleeps (gives the core back, and is woken by a system
// call when work comes). The OpenMP runtime's default spins for a few milliseconds; sleeping at
// once makes every region start and every barrier a wake-up, which on a virtual machine costs
// tens of microseconds: a 500 by 500 step on 8 quiet threads ran 1.4 to 1.5 times as fast as on
// one with passive waits, against about 2 with the runtime's spinning. Long spinning was once
// dear on a busy machine (spinning threads held the cores that other work needed); a step now
// takes only the cores that other work leaves it (thread_share.h) and keeps a team only where
// the team was faster (team_trial.h), so on a busy machine a step runs on one thread and nothing
// spins. The program therefore lets waiting threads spin for a bounded time, shorter than the
// runtime's default, unless the user's environment chose a policy.

namespace kav {

// The spins of a waiting thread before it sleeps (GOMP_SPINCOUNT; roughly 100,000 a millisecond)
// and the same time for another runtime (KMP_BLOCKTIME, in milliseconds), where the user chose
// no policy.
inline constexpr const char* omp_default_spin_count = "100000";
inline constexpr const char* omp_default_block_time = "1";

// True when the environment leaves the wait policy to the program: none of OMP_WAIT_POLICY,
// GOMP_SPINCOUNT and KMP_BLOCKTIME is set to a value (set, they are the user's choice and win).
bool omp_wait_policy_open();

// The runtime reads its environment once, in its own initialiser, from the environment the
// process started with: a policy set later has no effect. So when the policy is open, this sets
// the program's spin count (GOMP_SPINCOUNT and KMP_BLOCKTIME above) and starts the program anew
// on the same arguments (the same process, through /proc/self/exe); the new start finds the
// policy set and goes on. Called first thing in main. Returns only when no new start was needed
// or it could not be made (then the run goes on with the runtime's default).
void omp_wait_policy_default(char** argv);

}  // namespace kav
