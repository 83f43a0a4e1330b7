#include "core/diag.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

#include "core/fatal_error.h"
#include "core/file_guard.h"
#include "core/file_room.h"
#include "core/fortran_format.h"
#include "core/held_stops.h"
#include "core/safe_write.h"
#include "core/tokenizer.h"

namespace kav {

namespace {

// Messages lose their trailing blanks; records that a writer lays out itself (the run summary,
// the start block, the end summary, the banner) keep them, blank for blank.
enum class Blanks { trimmed, kept };

std::string as_written(const std::string& l, Blanks b) {
  return b == Blanks::trimmed ? rtrim(l) : l;
}

// The file a name leads to on disk, links followed; false when there is none.
bool file_id(const std::string& path, unsigned long long& dev, unsigned long long& ino) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  dev = static_cast<unsigned long long>(st.st_dev);
  ino = static_cast<unsigned long long>(st.st_ino);
  return true;
}

// The noted input that `file` is, or empty. A file that does not exist can be no input; one that
// exists is compared with each input by device and inode, whatever its spelling.
std::string input_of(const Diag& d, const std::string& file) {
  unsigned long long dev = 0, ino = 0;
  if (!file_id(file, dev, ino)) return {};
  for (const auto& in : d.inputs) {
    unsigned long long in_dev = 0, in_ino = 0;
    if (file_id(in, in_dev, in_ino) && in_dev == dev && in_ino == ino) return in;
  }
  return {};
}

// Stops the run when the output is one of the inputs, before anything is written to it. For the
// diagnostic file the message then reaches the screen alone.
void refuse_input_output(Diag& d, const std::string& output, const std::string& what,
                         const std::string& advice, bool diag_file) {
  // A copy: `output` may be the diagnostic file's name, which is cleared below.
  const std::string file = output;
  if (file.empty()) return;
  const std::string input = input_of(d, file);
  if (input.empty()) return;
  if (diag_file) {
    d.diag_file.clear();
    d.held.reset();
    d.pending = false;
    d.pending_records.clear();
  }
  diag_error(
      d, {what + " is an input file of the run: " + file, "  Input file: " + input, "  " + advice});
}

void refuse_input_as_diag_file(Diag& d, const std::string& file) {
  refuse_input_output(d, file, "The diagnostic file",
                      "Give another name on the card DIAGNOSTIC_FILE", true);
}

[[noreturn]] void press_key_and_stop(Diag& d, const std::string& what);

// What became of the screen, by the error of its failed write: a closed pipe (`kav2d case | head`)
// or a file that could not take more (a full disk).
std::string screen_gone_text(const Diag& d) {
  if (d.screen_error == EPIPE) return "The screen went away (its pipe was closed)";
  return std::string("The screen could not be written (") +
         (d.screen_error != 0 ? std::strerror(d.screen_error) : "the write failed") +
         "): is the disk it is sent to full?";
}

// A write of the diagnostic file that failed (a full disk): the file is written no more, the
// failure is named on the screen and the run stops, so that no run whose record was cut short
// ends as if it were whole.
[[noreturn]] void diag_file_lost(Diag& d, int err) {
  const std::string file = d.diag_file;
  d.diag_file.clear();
  d.held.reset();
  // With the screen gone too, the error output is the last place left that may take it.
  std::ostream& out = d.screen_gone ? std::cerr : *d.out;
  if (const auto link = foreign_link(file)) {
    // Made a link of another user while the run went on.
    const Lines l = foreign_link_lines(*link, "The diagnostic file", file);
    out << "\nERROR: " << l.front() << '\n';
    for (size_t k = 1; k < l.size(); ++k) out << l[k] << '\n';
    if (!d.screen_gone) out << "  The messages from here on reach the screen only\n";
  } else {
    out << "\nERROR: Could not write the diagnostic file: " << file << '\n'
        << "  " << (err != 0 ? std::strerror(err) : "The write failed") << '\n'
        << "  Is the disk full?"
        << (d.screen_gone ? "" : " The messages from here on reach the screen only") << '\n';
  }
  if (d.screen_gone) out << "  " << screen_gone_text(d) << '\n';
  out.flush();
  press_key_and_stop(d, "Could not write the diagnostic file: " + file);
}

// Appends the lines to a file (or empties it first), checking every write and the close (where
// the last ones reach the disk). Returns 0, or the error of the write that failed. A file that
// cannot be opened returns 0: its messages still reach the screen (set-up refuses a diagnostic
// file that cannot be written); one that another user's link stands for returns EPERM.
int append_lines(const std::string& file, const Lines& block, Blanks b, WriteMode mode) {
  OutFile f(file, mode);
  if (!f.is_open()) return f.refused() ? EPERM : 0;
  for (const auto& l : block) f << as_written(l, b) << '\n';
  return f.close() ? 0 : (f.error() != 0 ? f.error() : EIO);
}

void write_file(Diag& d, const Lines& block, Blanks b) {
  if (d.pending) {
    if (d.diag_file.empty()) return;
    for (const auto& l : block) d.pending_records.emplace_back(d.diag_file, as_written(l, b));
    return;
  }
  if (d.held) {
    errno = 0;
    for (const auto& l : block) *d.held << as_written(l, b) << '\n';
    d.held->flush();
    if (!*d.held) diag_file_lost(d, errno != 0 ? errno : EIO);
    return;
  }
  if (d.diag_file.empty()) return;
  const int err = append_lines(d.diag_file, block, b, WriteMode::append);
  if (err != 0) diag_file_lost(d, err);
}

// The screen: a screen that went away (its pipe closed: `kav2d case | head`) takes nothing more;
// the run goes on, and the diagnostic file notes it once, as soon as there is one to write to.
void write_screen(Diag& d, const Lines& block, Blanks b) {
  if (d.screen_gone) return;
  errno = 0;
  for (const auto& l : block) *d.out << as_written(l, b) << '\n';
  d.out->flush();
  if (*d.out) return;
  d.screen_gone = true;
  d.screen_error = errno;
}

void write_block(Diag& d, const Lines& block, Blanks b = Blanks::trimmed) {
  write_screen(d, block, b);
  if (d.screen_gone && !d.screen_gone_noted && !d.diag_file.empty() && !d.pending) {
    d.screen_gone_noted = true;
    write_file(d, {"", screen_gone_text(d) + "; the run goes on, its messages written here only"},
               Blanks::trimmed);
  }
  write_file(d, block, b);
}

Lines titled(const char* title, const Lines& lines) {
  Lines block;
  block.emplace_back();
  for (size_t i = 0; i < lines.size(); ++i) block.push_back(i == 0 ? title + lines[i] : lines[i]);
  if (lines.empty()) block.emplace_back(title);
  return block;
}

[[noreturn]] void press_key_and_stop(Diag& d, const std::string& what) {
  *d.out << "  Press any key to continue." << '\n';
  d.out->flush();
  HeldStops::release_all();
  console_read_line(d);
  throw FatalError(what);
}

}  // namespace

void diag_print(Diag& d, const Lines& lines) {
  write_block(d, lines);
}

void diag_records(Diag& d, const Lines& records) {
  write_block(d, records, Blanks::kept);
}

void diag_screen(Diag& d, const std::string& line) {
  write_screen(d, {line}, Blanks::kept);
}

void diag_file_only(Diag& d, const std::string& line) {
  write_file(d, {line}, Blanks::kept);
}

void diag_warning(Diag& d, const Lines& lines) {
  Lines block = titled("WARNING: ", lines);
  block.emplace_back();
  write_block(d, block);
}

void diag_error(Diag& d, const Lines& lines) {
  write_block(d, titled("ERROR: ", lines));
  // Neither the screen nor a diagnostic file took it: the error output may.
  if (d.screen_gone && (d.diag_file.empty() || d.pending)) {
    for (const auto& l : titled("ERROR: ", lines)) std::cerr << rtrim(l) << '\n';
    std::cerr << screen_gone_text(d) << '\n';
    std::cerr.flush();
  }
  if (d.pending) diag_release_pending(d);
  d.held.reset();
  press_key_and_stop(d, lines.empty() ? std::string("fatal error") : rtrim(lines.front()));
}

void console_error(Diag& d, const Lines& records) {
  for (const auto& r : records) *d.out << list_record(rtrim(r)) << '\n';
  press_key_and_stop(d, records.empty() ? std::string("fatal error") : trim(records.front()));
}

void screen_stop(Diag& d, const Lines& lines, const std::string& what) {
  for (const auto& l : lines) *d.out << l << '\n';
  d.out->flush();
  throw FatalError(what);
}

void diag_start_file(Diag& d, const Lines& lines) {
  if (d.diag_file.empty()) return;
  refuse_input_as_diag_file(d, d.diag_file);
  const auto mode = d.diag_file_card.empty() ? WriteMode::truncate : WriteMode::append;
  const int err = append_lines(d.diag_file, lines, Blanks::kept, mode);
  if (err != 0) diag_file_lost(d, err);
  if (!d.diag_file_replaced.empty()) diag_print(d, {d.diag_file_replaced});
  d.diag_file_replaced.clear();
}

namespace {

// Replaces a diagnostic file that this user cannot write by a file of this user's under the same
// name, through a new file renamed over it: false where the folder does not let it (a folder that
// cannot be written, or one whose sticky bit keeps other users' files). A file named by the card
// keeps what it holds; the default one is started anew by the banner anyway.
bool replace_diag_file(Diag& d, const std::filesystem::path& p) {
  const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
  if (access(dir.c_str(), W_OK) != 0) return false;
  std::string kept;
  if (!d.diag_file_card.empty()) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
  }
  // Under a name no other user can foresee, made exclusively: a link planted beside the file
  // is never written through.
  remove_stale_temp_files(d.diag_file);
  if (!replace_file(d.diag_file, kept).empty()) return false;
  d.diag_file_replaced = "The diagnostic file " + d.diag_file +
                         ", which this user could not write (another user's), was replaced by this "
                         "run's: no run holds the case" +
                         std::string(d.diag_file_card.empty() ? "" : "; what it held is kept");
  return true;
}

}  // namespace

void diag_check_file(Diag& d) {
  if (d.diag_file.empty()) return;
  bool denied = false;
  std::string why = cannot_write(d.diag_file, &denied);
  if (denied && replace_diag_file(d, std::filesystem::path(d.diag_file))) why.clear();
  if (why.empty()) return;
  console_error(d, {"ERROR: The diagnostic file cannot be written: " + d.diag_file,
                    "  " + (d.diag_file_card.empty()
                                ? std::string("The run's diagnostic file by its default name")
                                : d.diag_file_card),
                    "  " + why});
}

void diag_note_input(Diag& d, const std::string& path) {
  if (path.empty()) return;
  if (std::find(d.inputs.begin(), d.inputs.end(), path) == d.inputs.end()) d.inputs.push_back(path);
  if (!d.pending) refuse_input_as_diag_file(d, d.diag_file);
}

bool same_file_on_disk(const std::string& a, const std::string& b) {
  unsigned long long da = 0, ia = 0, db = 0, ib = 0;
  return file_id(a, da, ia) && file_id(b, db, ib) && da == db && ia == ib;
}

void diag_guard_output(Diag& d, const std::string& file, const std::string& what,
                       const std::string& advice, AtName at_name) {
  refuse_input_output(d, file, what, advice, file == d.diag_file);
  const std::string destination = temp_file_destination(file);
  const std::string& final_name = destination.empty() ? file : destination;
  const auto named = [&final_name](const std::vector<std::string>& v) {
    return std::find(v.begin(), v.end(), final_name) != v.end();
  };
  // The diagnostic file is looked at by the set-up (lock_outputs).
  const bool seen = final_name == d.diag_file || named(d.outputs);
  const bool opened = at_name == AtName::opened && destination.empty();
  if (seen && (!opened || final_name == d.diag_file || named(d.outputs_opened))) return;
  // First seen, or first opened: no write may go through another user's link at the name, and
  // what a run stopped while it wrote the file left under a temporary name goes (unless the name
  // given is a temporary file: this run's own, being written).
  if (const auto link = foreign_link(final_name, opened ? AtName::opened : AtName::replaced))
    diag_error(d, foreign_link_lines(*link, what, final_name));
  if (opened) d.outputs_opened.push_back(final_name);
  if (seen) return;
  if (destination.empty()) remove_stale_temp_files(final_name);
  d.outputs.push_back(final_name);
}

std::vector<std::string> diag_files_written(const Diag& d) {
  std::vector<std::string> files;
  for (const std::string& f : d.outputs) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec) &&
        std::filesystem::last_write_time(f, ec) >= d.started && !ec)
      files.push_back(f);
  }
  return files;
}

void diag_keep_pending(Diag& d) {
  d.pending = true;
}

void diag_release_pending(Diag& d) {
  d.pending = false;
  auto records = std::move(d.pending_records);
  d.pending_records.clear();
  std::vector<std::string> files;
  for (const auto& r : records) {
    if (std::find(files.begin(), files.end(), r.first) == files.end()) files.push_back(r.first);
  }
  files.push_back(d.diag_file);
  for (const auto& f : files) refuse_input_as_diag_file(d, f);
  for (const auto& r : records) {
    const int err = append_lines(r.first, {r.second}, Blanks::kept, WriteMode::append);
    if (err != 0 && r.first == d.diag_file) diag_file_lost(d, err);
  }
}

void diag_hold(Diag& d) {
  if (d.held || d.diag_file.empty()) return;
  d.held = std::make_unique<OutFile>(d.diag_file, WriteMode::append);
}

void diag_release(Diag& d) {
  d.held.reset();
}

std::string console_read_line(Diag& d) {
  std::string line;
  if (!d.in || !read_line(*d.in, line)) return std::string();
  return line;
}

std::uintmax_t file_room(const std::string& file) {
  std::uintmax_t room = std::numeric_limits<std::uintmax_t>::max();
  std::uintmax_t size = 0;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    // Only a regular file fills a disk.
    if (!S_ISREG(st.st_mode)) return room;
    size = static_cast<std::uintmax_t>(st.st_size);
  }
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) folder = ".";
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0)
    room = static_cast<std::uintmax_t>(fs.f_bavail) * static_cast<std::uintmax_t>(fs.f_frsize);
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    const auto max = static_cast<std::uintmax_t>(lim.rlim_cur);
    room = std::min(room, max > size ? max - size : 0);
  }
  return room;
}

void diag_check_room(Diag& d, const std::string& file, std::uintmax_t need,
                     const std::string& what) {
  const std::uintmax_t room = file_room(file);
  if (room >= need) return;
  diag_error(d, {"Could not write " + what + ": " + file,
                 "  The disk (or the limit on the size of files) leaves it room for " +
                     std::to_string(room) + " more bytes; the next record needs up to " +
                     std::to_string(need),
                 "  The records already in the file are kept"});
}

}  // namespace kav
