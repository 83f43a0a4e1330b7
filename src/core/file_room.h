#pragma once
// The room a file the run writes has left to grow: a full disk or a limit on the size of the
// files a process writes (ulimit -f), met inside the model data file library while it appends to
// a file, can leave the whole file unreadable. A writer that asks first stops before it touches
// the file, and every record already there survives.
#include <cstdint>
#include <string>

#include "core/diag.h"

namespace kav {

// The bytes `file` (which need not exist yet) may still grow by: the smaller of the space its
// file system leaves an unprivileged user and, under a limit on file sizes, the limit less the
// file's size. The largest value when neither can be told.
std::uintmax_t file_room(const std::string& file);

// Stops the run before anything is written when `file` has less room than `need` bytes, naming
// it (`what`: "the result file") and both figures; the file stays as it was.
void diag_check_room(Diag& d, const std::string& file, std::uintmax_t need,
                     const std::string& what);

// The room to ask before an append of `bytes` bytes of values to one dataset of a model data
// file: the values twice over (the library may place a chunk anew) and the metadata it adds, which
// is several times more where the dataset is made by the append (its headers, groups and the
// index of its chunks: about 13 kB each in the wave model's file, against 2.4 kB an append).
constexpr std::uintmax_t kora_append_room(std::uintmax_t bytes, bool creating) {
  return 2 * bytes + 8 * 1024 + (creating ? 12 * 1024 : 0);
}

}  // namespace kav
