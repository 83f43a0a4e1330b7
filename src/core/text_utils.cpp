/*
 * Pure string helpers for file paths, letter case and quoting, plus small filesystem queries. The
 * path functions take both '\' and '/' as separators and first drop trailing blanks through rtrim,
 * so Windows and POSIX paths split the same way.
 */
#include "core/text_utils.h"

#include <filesystem>

#include "core/fortran_format.h"

namespace kav {

namespace {
bool is_separator(char c) {
  return c == '\\' || c == '/';
}
}  // namespace

// Example: "data/run.1.txt " trims to "data/run.1.txt". Its last separator gives s = 5, so
// directory is "data/". The last dot (index 10) then gives name "run.1" and extension "txt". A dot
// before s, as in "a.b/c", is not taken as an extension.
SplitPath split_file_path(std::string_view path_in) {
  SplitPath r;
  std::string path = rtrim(path_in);
  const size_t n = path.size();
  if (n == 0) return r;
  if (path.back() == '\\') {
    r.directory = path;
    return r;
  }
  size_t s = 0;  // one past the last separator
  for (size_t k = n; k > 0; --k) {
    if (is_separator(path[k - 1])) {
      s = k;
      break;
    }
  }
  r.directory = path.substr(0, s);
  // When the path ends in a separator, s equals n, and name and extension stay empty.
  if (s < n) {
    size_t d = path.rfind('.');
    if (d != std::string::npos && d >= s) {
      r.extension = path.substr(d + 1);
      r.name = path.substr(s, d - s);
    } else {
      r.name = path.substr(s);
    }
  }
  return r;
}

std::string file_directory(std::string_view path) {
  std::string p = rtrim(path);
  for (size_t k = p.size(); k > 0; --k)
    if (is_separator(p[k - 1])) return p.substr(0, k);
  return std::string();
}

std::string file_extension(std::string_view path) {
  std::string p = rtrim(path);
  size_t s = 0;
  for (size_t k = p.size(); k > 0; --k)
    if (is_separator(p[k - 1])) {
      s = k;
      break;
    }
  size_t d = p.rfind('.');
  if (d == std::string::npos || d < s) return std::string();
  return p.substr(d + 1);
}

std::string underscores_to_blanks(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '_') c = ' ';
  return r;
}

std::string uppercase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string lowercase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

int trimmed_length(std::string_view s) {
  return static_cast<int>(rtrim(s).size());
}

std::string strip_quotes(std::string_view s) {
  const std::string_view t = s.substr(0, static_cast<size_t>(trimmed_length(s)));
  const size_t i = t.find('"');
  // Only quotes before the trailing blanks count. With no pair, the original text, trailing blanks
  // included, comes back.
  if (i == std::string_view::npos) return std::string(s);
  const size_t j = t.find('"', i + 1);
  if (j == std::string_view::npos) return std::string(s);
  return std::string(t.substr(i + 1, j - i - 1));
}

void delete_file(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a failed status query read as false instead of throwing; folders
  // and devices are not regular files either.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool file_may_hold_values(const std::string& path, double values) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  // n values need n characters and n - 1 separators, so 1000 values need at least 1999 bytes. A
  // size that cannot be read lets the caller go on.
  return ec || static_cast<double>(bytes) >= 2.0 * values - 1.0;
}

}  // namespace kav
