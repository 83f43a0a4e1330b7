#pragma once
// File-name and letter-case helpers.
#include <string>
#include <string_view>

namespace kav {

struct SplitPath {
  std::string directory;  // with its trailing separator; empty when the path has none
  std::string name;       // file name without extension
  std::string extension;  // without the dot; only the last dot counts
};

// Separators are '\' and '/'. A path ending in '\' is all directory.
SplitPath split_file_path(std::string_view path);
std::string file_directory(std::string_view path);
std::string file_extension(std::string_view path);
std::string underscores_to_blanks(std::string_view s);
// ASCII letters only; every other byte is kept.
std::string uppercase(std::string_view s);
std::string lowercase(std::string_view s);
// Length of the text without its trailing blanks (what rtrim keeps).
int trimmed_length(std::string_view s);
// The characters between the first double quote (before the trailing blanks) that has another
// one after it and that next double quote; the text unchanged when it holds no such pair.
std::string strip_quotes(std::string_view s);
// Deletes the file when it exists; errors are ignored.
void delete_file(const std::string& path);
bool file_exists(const std::string& path);
// Whether a text file can hold this many values: each takes a character and a separator at
// least. A reader that sizes its arrays from a header asks it first, so that a damaged header of a
// few bytes cannot make the program allocate and clear gigabytes before reading runs out. True
// when the file's size cannot be known.
bool file_may_hold_values(const std::string& path, double values);

}  // namespace kav
