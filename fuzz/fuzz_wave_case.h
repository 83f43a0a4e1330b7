#pragma once
// The wave model on a small case in a scratch folder of the process: a simulation file, options,
// a depth grid of 4 by 3 cells and a spectrum file of one record, one of whose files (or a file
// beside them) holds the fuzz input. The folder is cleared before and after every input, so that
// the counter and result files of one input never reach the next. Compiled once
// (fuzz_wave_case.cpp) for the many targets that differ only in the file their input goes to.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kav::fuzz {

// How far a case runs: the simulation file's reader alone (its names could point the result
// files anywhere), the start-up that reads the input files, or every spectrum propagated and
// written.
enum class WaveFuzzRun { kSimFile, kStart, kWhole };

// `name` is the file the input goes to; `options` the options file.
void wave_case_run(const std::string& name, const std::string& options, WaveFuzzRun run,
                   const uint8_t* data, size_t size);

}  // namespace kav::fuzz
