#pragma once
// Messages and the diagnostic file. Every message reaches the screen and is appended to the
// diagnostic file, which is opened and closed around each write so that it is complete on disk
// at any moment (unless a caller holds it open, as the wave model run does).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kav {

// A card of the control file that no reader took: it has no effect on the run. Kept for the
// report after the card pass and its repetition at the end of the run.
struct CardNotTaken {
  std::string name;
  int line_no = 0;
  std::string block;  // the card that begins the block it stands in; empty at the top level
  int block_line = 0;
};

struct Diag {
  int diag_unit = 9;
  std::string diag_file;  // empty until the run set-up chooses it: messages reach the screen only
  std::string diag_file_card;  // "DIAGNOSTIC_FILE, line N of file" when a card named it
  // The line that says the set-up replaced another user's diagnostic file, said after the banner.
  std::string diag_file_replaced;
  bool debug_mode = false;
  int diagnostic_level = 0;  // stored only

  // The console: prompts and messages go to `out`, answers come from `in`. Tests inject streams.
  std::ostream* out = &std::cout;
  std::istream* in = &std::cin;
  // Set once a write to `out` failed (a closed pipe, a full disk): the screen takes nothing more.
  bool screen_gone = false;
  bool screen_gone_noted = false;  // and the diagnostic file says so
  int screen_error = 0;            // the error of the screen's failed write (EPIPE: it went away)

  // Held open for appending by diag_hold (the wave model run).
  std::unique_ptr<std::ostream> held;

  // The run's input files: the diagnostic file may never be one of them (it is appended to).
  std::vector<std::string> inputs;
  // While the input files are still being named (the card pass), file records wait here with
  // the file they are meant for; diag_release_pending checks the files and writes them.
  bool pending = false;
  std::vector<std::pair<std::string, std::string>> pending_records;

  // The control file's cards that no reader took, in the order they stand.
  std::vector<CardNotTaken> cards_not_taken;

  // Every file the run may write, in the order it was first named (diag_guard_output), under the
  // name it ends with (a temporary file of TempFile counts as the file it becomes); the
  // list of files written at the run's end takes those written since `started`.
  std::vector<std::string> outputs;
  // Those of them named as files the run opens at their name (diag_guard_output, AtName::opened).
  std::vector<std::string> outputs_opened;
  std::filesystem::file_time_type started = std::filesystem::file_time_type::clock::now();
};

using Lines = std::vector<std::string>;

// Messages: each line loses its trailing blanks (a line of blanks becomes an empty record).
void diag_print(Diag& d, const Lines& lines);
// Records exactly as given, blanks and all, to the screen and then appended to the diagnostic
// file: for writers that lay out their own records (the run summary, the start block, the end
// summary), where a label such as "Grid " or "    Water Level: " keeps its trailing blank.
void diag_records(Diag& d, const Lines& records);
// A line on the screen alone, exactly as given (prompts, progress, iteration lines).
void diag_screen(Diag& d, const std::string& line);
// A record in the diagnostic file alone, appended exactly as given (the iteration line of a step).
void diag_file_only(Diag& d, const std::string& line);
void diag_warning(Diag& d, const Lines& lines);
// Writes "ERROR: " and the lines, closes the file, asks for a key, reads one line (end of input
// is fine) and throws FatalError.
[[noreturn]] void diag_error(Diag& d, const Lines& lines);
// The same stop for errors found before the diagnostic file exists: screen only.
[[noreturn]] void console_error(Diag& d, const Lines& records);
// A stop on the screen alone without asking for a key (the lines as given), throwing FatalError
// with `what`.
[[noreturn]] void screen_stop(Diag& d, const Lines& lines, const std::string& what);

// Starts the diagnostic file anew with records exactly as given (the banner is its first writer);
// a file named on the card DIAGNOSTIC_FILE keeps what it holds and takes them after it.
void diag_start_file(Diag& d, const Lines& lines);
// Stops the run on the screen when the diagnostic file cannot be written (a folder of that name,
// another user's file, a folder that does not exist or cannot be written), naming the file, the
// card that named it (or its default name) and why. Only the file system is asked. A file that
// this user cannot write (another user's, in a folder shared by a group) in a folder this user can
// write is replaced by one of this user's, as the results are (the case's lock, taken before,
// says no run writes it); a file named by DIAGNOSTIC_FILE keeps what it holds.
void diag_check_file(Diag& d);
// Holds the diagnostic file open for appending, and releases it.
void diag_hold(Diag& d);
void diag_release(Diag& d);

// Notes an input file of the run; a diagnostic file that is the same file is a fatal error.
void diag_note_input(Diag& d, const std::string& path);
// Keeps the diagnostic file's records back until diag_release_pending, which refuses a
// diagnostic file that is one of the noted input files and then writes them.
void diag_keep_pending(Diag& d);
void diag_release_pending(Diag& d);

// Reads one console answer line; an empty answer at end of input.
std::string console_read_line(Diag& d);

}  // namespace kav
