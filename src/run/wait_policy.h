#pragma once
// How the threads of the parallel regions wait for work.
//
// By default the OpenMP runtime lets a thread that waits at the end of a region spin for a
// while before it sleeps. On a machine shared with other work those spinning threads take the
// cores that the working threads (and other programs) need, and more threads make a step
// slower. The program therefore runs with passive waits (threads sleep at once) unless the
// user's environment chose a policy.

namespace kav {

// True when the environment leaves the wait policy to the program: none of OMP_WAIT_POLICY,
// GOMP_SPINCOUNT and KMP_BLOCKTIME is set to a value (set, they are the user's choice and win).
bool omp_wait_policy_open();

// The runtime reads its environment once, in its own initialiser, from the environment the
// process started with: a policy set later has no effect. So when the policy is open, this sets
// OMP_WAIT_POLICY=PASSIVE and starts the program anew on the same arguments (the same process,
// through /proc/self/exe); the new start finds the policy set and goes on. Called first thing
// in main. Returns only when no new start was needed or it could not be made (then the run goes
// on with the runtime's default).
void omp_wait_policy_default(char** argv);

}  // namespace kav
