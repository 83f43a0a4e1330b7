#pragma once
// Program entry and run set-up: which input files, which run mode, which diagnostic file.
#include <functional>
#include <string>
#include <vector>

#include "run/simulation.h"

namespace kav {

// Takes the input files from the arguments (the program name excluded) or from the console,
// pre-scans the control file for the steering cards, and sets the run control, the steering
// interval and methods, the diagnostic file and the default file names.
void run_setup(Simulation& m, const std::vector<std::string>& args);

// Holds `files` (the outputs the run writes) against other runs; a live run that writes one of
// them stops this one, naming the process and the file, before anything is written. Before that,
// a name among them that is, or leads through, a link the run does not follow (foreign_link, by
// how the run meets the file at its name) stops the set-up on the screen.
void lock_outputs(Simulation& m, const std::vector<NamedOutput>& files);

// Starts the diagnostic file anew and writes the banner to the screen and to it.
void write_banner(Simulation& m);
std::vector<std::string> banner_lines(const RunControl& run);

// Runs body; a broken internal check inside it (InternalError) is reported as every fatal error
// is, on the screen and in the diagnostic file, and stops the run (FatalError).
void run_guarded(Diag& d, const std::function<void()>& body);

// The whole program after the process start: set-up, banner, and the wave model alone or the
// flow driver. Returns normally after a normal end; a fatal error throws FatalError.
void kav_run(Simulation& m, const std::vector<std::string>& args);

}  // namespace kav
