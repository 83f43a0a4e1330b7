/*
 * Checks the text and file helpers against tables of inputs and wanted results: splitting a path,
 * mapping letter case, testing for and deleting a file, measuring text without its trailing
 * blanks, taking text out of quotes and reading a boundary's ID from its name. Each row goes
 * through the helper on its own, and a failure names the input that caused it.
 */
#include "core/text_utils.h"

#include <gtest/gtest.h>

#include "boundary/boundary.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

TEST(FileNames, Split) {
  // The directory keeps its trailing separator, whether slash or backslash. The extension follows
  // the last dot of the name alone, so the dot in "my.dir" is not counted. The extension keeps its
  // case, and "a." yields an empty one.
  struct {
    const char *path, *dir, *name, *ext;
  } cases[] = {
      {"C:\\runs\\bay.kvcards", "C:\\runs\\", "bay", "kvcards"},
      {"grid", "", "grid", ""},
      {"runs/a.b.kvcards", "runs/", "a.b", "kvcards"},
      {"runs/", "runs/", "", ""},
      {"C:\\runs\\", "C:\\runs\\", "", ""},
      {"/abs/x.KVCARDS", "/abs/", "x", "KVCARDS"},
      {"C:\\my.dir\\grid", "C:\\my.dir\\", "grid", ""},
      {"a.", "", "a", ""},
  };
  for (const auto& c : cases) {
    SplitPath s = split_file_path(c.path);
    EXPECT_EQ(s.directory, c.dir) << c.path;
    EXPECT_EQ(s.name, c.name) << c.path;
    EXPECT_EQ(s.extension, c.ext) << c.path;
    // The single-part helpers must agree with split_file_path on every row.
    EXPECT_EQ(file_directory(c.path), c.dir) << c.path;
    EXPECT_EQ(file_extension(c.path), c.ext) << c.path;
  }
}

TEST(FileNames, CaseAndFiles) {
  // A byte above 127 passes through unchanged; only ASCII letters change case.
  EXPECT_EQ(uppercase("on-1\xBA"), "ON-1\xBA");
  EXPECT_EQ(lowercase("TonUS"), "tonus");
  EXPECT_EQ(underscores_to_blanks("A_B_"), "A B ");
  testing::TempDir t;
  const std::string f = t.write("x.txt", "1");
  // The file is created in a temporary directory, so the test touches nothing outside it.
  EXPECT_TRUE(file_exists(f));
  delete_file(f);
  EXPECT_FALSE(file_exists(f));
  delete_file(f);  // a missing file is no error
}

// Leading blanks count and trailing blanks, tabs and carriage returns do not. For example, " a b
// " keeps four characters, up to the final "b".
TEST(Texts, TrimmedLength) {
  struct {
    const char* text;
    int n;
  } cases[] = {{"", 0},       {"   ", 0},    {"abc", 3},    {"abc   ", 3},
               {" a b  ", 4}, {"name\r", 4}, {"a\t \t", 1}, {"  x", 3}};
  for (const auto& c : cases) EXPECT_EQ(trimmed_length(c.text), c.n) << '[' << c.text << ']';
}

// The result is the text between the first two double quotes found anywhere in the line. Single
// quotes are ordinary characters.
TEST(Texts, StripQuotes) {
  struct {
    const char *text, *stripped;
  } cases[] = {
      {"\"abc\"", "abc"},
      {"x \"a b\" y", "a b"},
      {"  \"padded\"   ", "padded"},
      {"\"a\"b\"c\"", "a"},  // the first pair only
      {"\"\"", ""},
      {"\" \"", " "},
      {"say \"hi", "say \"hi"},  // no closing quote: unchanged
      {"\"   ", "\"   "},
      {"no quotes  ", "no quotes  "},
      {"'single'", "'single'"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_quotes(c.text), c.stripped) << c.text;
}

// A "#" followed by a number wins over a number in parentheses, as in "Inlet(2) #5", which gives
// 5. Otherwise the first "(" and ")" pair is read. Names with no recognised marker give 1, such as
// "plain", "x (7" and "#4 a/b".
TEST(BoundaryIds, FromNames) {
  struct {
    const char* name;
    int id;
  } cases[] = {{"Boundary #3", 3},
               {"Inlet (12)", 12},
               {"Inlet(2) #5", 5},
               {"a/b #4", 4},
               {"#4 a/b", 1},
               {"plain", 1},
               {"x (7", 1},
               {"x 7)", 1},
               {"Inlet (2) x)", 2},
               {"(3) x)", 3},
               {"", 1},
               {"x (", 1}};
  for (const auto& c : cases) EXPECT_EQ(bound_parse_id(c.name), c.id) << c.name;
  // Text where the number should stand is no ID: the card reader stops on it.
  for (const char* bad : {"Boundary #x", "Inlet (two)", "Inlet #", "Inlet (2) (old)"})
    EXPECT_FALSE(bound_parse_id(bad).has_value()) << bad;
}

}  // namespace
}  // namespace kav
