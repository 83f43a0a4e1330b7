// kav2d: the program's entry. Everything else happens in kav_run.
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "run/run_setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kav::FlowModel model;
  try {
    kav::kav_run(model, args);
  } catch (const kav::FatalError&) {
    return 1;
  }
  return 0;
}
