#pragma once
// Running test code on a chosen number of OpenMP threads, on any machine.
//
// A test that compares thread counts must get the count it names also where the machine has
// fewer processors: the NUM_THREADS card takes at most the processor count, and a flow step
// takes fewer threads still while other work holds the cores. With dynamic adjustment off,
// OpenMP runs a team of the size asked for on any number of processors, so such a test fixes
// the team (TeamSetting("false")) and sets its count after the card pass (`force_team`).
#include <omp.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kav::testing {

// Runs f on n threads, then goes back to one.
template <class F>
void on_threads(int n, F&& f) {
  omp_set_num_threads(n);
  f();
  omp_set_num_threads(1);
}

// OMP_DYNAMIC as given for the life of the object (null: unset, so that the step takes the cores
// that the machine's other work leaves it; "false": the thread count asked for), then as it was.
class TeamSetting {
 public:
  explicit TeamSetting(const char* dynamic) {
    const char* was = std::getenv("OMP_DYNAMIC");
    if (was != nullptr) was_ = was;
    if (dynamic != nullptr)
      setenv("OMP_DYNAMIC", dynamic, 1);
    else
      unsetenv("OMP_DYNAMIC");
  }
  ~TeamSetting() {
    if (was_)
      setenv("OMP_DYNAMIC", was_->c_str(), 1);
    else
      unsetenv("OMP_DYNAMIC");
  }
  TeamSetting(const TeamSetting&) = delete;
  TeamSetting& operator=(const TeamSetting&) = delete;

 private:
  std::optional<std::string> was_;
};

// The flow step's thread count as the test asked for it, past the card's limit of the machine's
// processors (the settings' num_threads; the team must be fixed for the step to keep it).
template <class Hydro>
void force_team(Hydro& hydro, int threads) {
  hydro.num_threads = threads;
}

}  // namespace kav::testing
