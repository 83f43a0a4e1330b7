#pragma once
// The flow run from set-up to end: set-up sequence, time loop and run frame.
#include <string>

#include "core/diag.h"
#include "core/run_clock.h"
#include "core/run_control.h"
#include "run/simulation.h"

namespace kav {

// Builds the flow model of a simulation from a control file, as the program does for a control
// file named on the command line: run set-up, banner (which starts the diagnostic file) and the
// set-up sequence. The model then advances with flow_advance (model/flow_model.h).
void flow_open(Simulation& sim, const std::string& control_file);

// Set-up, start message, time loop, end summary and the list of files written; a stop by signal
// waits from before the time loop until they are written.
void flow_driver(Simulation& sim);
// The set-up sequence of the flow model: version pass, defaults, card pass, grid, the
// initialisation of every component, the run summary and the initial state.
void flow_init(Simulation& sim);
// Whether a card of this name stands at the top level of a control file: some component takes it
// when the card pass offers it (a reader that stops on its missing value takes it too). The
// control file is only opened, for the block readers that would read on from the card.
bool flow_card_taken(const std::string& name, const std::string& control_file);
// The solution of one step: the clock, the steering exchange, the forcing, the flow step, and
// the sediment and salinity steps when on; the new level is not yet made the old one.
void sim_solve_step(Simulation& sim);
// Output at the start (a hot start writes only the result records its files lack), then steps
// until the end time (reached within a small part of a step): the clock, the forcing, the flow
// step, the output that is due, the new level made the old one; then the save points' closing
// lines. A hot-started run first trims its text files. A stop by signal during an output time's
// writes (results, statistics, hot-start file) waits until they are all done; from before the
// trim on, one waits for the end of the step and the run reports where it stopped, unless no
// step is left (flow_driver then writes the normal end).
void flow_time_loop(Simulation& sim);

// Whether output and statistics are due at the clock's time: once the time in hours exceeds
// (by more than a small part of a step) the last time of the results of the run continued (-1
// hour when none was read, so a cold start writes at time 0). The result datasets of a continued
// run are written also before it, each record where its dataset lacks it.
bool output_due(const RunClock& c, const HotstartSettings& hs);
// Whether the text files (Tecplot, SUPER ASCII, observation cells, save points) and statistics
// are due: as output_due, and in a hot-started run at every time after its start, also before
// the last result time of the run it continues (a run stopped later than its hot-start file wrote
// records that the continuation removed from its text files; the statistics file keeps each
// window once, whoever wrote it).
bool records_due(const RunClock& c, const HotstartSettings& hs);
// What the hot-start file takes of the model.
HotstartFields hotstart_fields(const FlowModel& m);

// The run's frame: the start message (which starts the CPU and clock timers) and the end
// summary with the times taken.
void start_message(RunClock& c, Diag& d);
void end_summary(const RunClock& c, const RunControl& run, Diag& d);
// The end summary's speed (simulated seconds per clock second) with 2 decimals, right-justified
// in 8 characters or in as many as the value needs, so a fast run still shows its figure.
std::string speed_text(double speed);

}  // namespace kav
