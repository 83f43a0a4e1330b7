#pragma once
// Writing whole text files safely: into a temporary file beside the target, renamed over it
// once complete, so that an interrupted write never leaves half a file under the real name.
#include <string>

#include "core/diag.h"

namespace kav {

void output_replace_file(const std::string& file, const std::string& text, Diag& d);
// Appends text to an existing file.
void output_append_file(const std::string& file, const std::string& text, Diag& d);

}  // namespace kav
