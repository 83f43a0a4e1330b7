// kav2d: the program's entry. Everything else happens in kav_run.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "run/run_setup.h"
#include "run/simulation.h"
#include "run/wait_policy.h"

namespace {

// A stopped run ends with status 1 at once. A write that failed (a full disk) can leave a model
// data file open in the HDF5 library with data it could not flush; the library's exit handler
// would try again and fault. Everything of this program's own is written by then (the messages,
// the diagnostic file, each result file closed after its write), so the handlers are skipped.
[[noreturn]] void stopped(kav::Simulation& sim) {
  sim.lock.release();
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // A screen that goes away (`kav2d case | head`) must not end the run inside a write of a file:
  // a write to the closed pipe fails instead, and the messages go on to the diagnostic file.
  std::signal(SIGPIPE, SIG_IGN);
  kav::omp_wait_policy_default(argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  // The simulation holds the run's large state: on the heap, not on the stack.
  auto sim = std::make_unique<kav::Simulation>();
  try {
    kav::kav_run(*sim, args);
  } catch (const kav::FatalError&) {
    stopped(*sim);
  } catch (const std::exception& e) {
    // Only reached when the diagnostic writer itself fails; the message still reaches the user.
    std::cerr << "ERROR: " << e.what() << '\n';
    stopped(*sim);
  }
  return 0;
}
