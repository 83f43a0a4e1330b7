// kav2d: the program's entry. Everything else happens in kav_run.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "run/run_setup.h"
#include "run/wait_policy.h"

int main(int argc, char** argv) {
  kav::omp_wait_policy_default(argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  // The simulation holds the run's large state: on the heap, not on the stack.
  auto sim = std::make_unique<kav::Simulation>();
  try {
    kav::kav_run(*sim, args);
  } catch (const kav::FatalError&) {
    return 1;
  } catch (const std::exception& e) {
    // Only reached when the diagnostic writer itself fails; the message still reaches the user.
    std::cerr << "ERROR: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
