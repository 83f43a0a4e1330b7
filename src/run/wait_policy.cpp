// The program's default wait policy of the OpenMP threads.
#include "run/wait_policy.h"

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace kav {

bool omp_wait_policy_open() {
  for (const char* name : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KMP_BLOCKTIME"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return false;
  }
  return true;
}

void omp_wait_policy_default(char** argv) {
  if (!omp_wait_policy_open()) return;
  // The new start sees the policy set, so it never starts again.
  if (setenv("GOMP_SPINCOUNT", omp_default_spin_count, 1) != 0 ||
      setenv("KMP_BLOCKTIME", omp_default_block_time, 1) != 0) {
    unsetenv("GOMP_SPINCOUNT");
    return;
  }
  execv("/proc/self/exe", argv);
  // No new start (no /proc, say): this run keeps the runtime's default, and so do the processes
  // it starts.
  unsetenv("GOMP_SPINCOUNT");
  unsetenv("KMP_BLOCKTIME");
}

}  // namespace kav
