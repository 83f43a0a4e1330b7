#include <filesystem>
#include <fstream>
#include <system_error>

#include "output/text_file_internal.h"

namespace kav {

void output_replace_file(const std::string& file, const std::string& text, Diag& d) {
  const std::string tmp = file + ".tmp";
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    ok = static_cast<bool>(out);
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    diag_error(d, {"Could not write file: ", file});
  }
}

void output_append_file(const std::string& file, const std::string& text, Diag& d) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
  out.flush();
  if (!out) diag_error(d, {"Could not write file: ", file});
}

}  // namespace kav
