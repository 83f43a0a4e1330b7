#pragma once
// The one guard of every file the run writes, removes or appends to: none may be one of the
// run's input files (noted with diag_note_input before anything is written), nor be reached
// through another user's link.
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/safe_write.h"

namespace kav {

// Stops the run when `file` is one of the noted input files, compared as files on disk (device
// and inode), so that a link, "./" or ".." does not hide one. `what` says which output it is
// ("The hot-start file"), `advice` how to name it otherwise ("Give another name on the card
// HOT_START_FILE"). The first time a file is named, it is also refused when its name leads
// through a link that others than this user and the folder's owner can change (foreign_link),
// and the temporary files a stopped run left of it are removed (remove_stale_temp_files).
// `at_name` says how the caller meets what stands at the name: a file written whole or removed
// (replaced), or one opened to add to it or cut it (opened), where a link at the name is followed
// only when it is the user's own; the first time a file is named as opened it is looked at again
// by that rule.
void diag_guard_output(Diag& d, const std::string& file, const std::string& what,
                       const std::string& advice, AtName at_name = AtName::replaced);
// The files named to diag_guard_output that the run has written since it started, in the order
// they were named.
std::vector<std::string> diag_files_written(const Diag& d);

// Whether two names lead to the same existing file on disk.
bool same_file_on_disk(const std::string& a, const std::string& b);

// The advice for a result file whose name the run derives from the control file's.
inline constexpr const char* kResultAdvice =
    "The run writes this result file (named after the control file); give the input file "
    "another name";

}  // namespace kav
