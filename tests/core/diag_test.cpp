/*
 * Tests the diagnostic writer: each case builds a CapturedDiag over a file in a fresh TempDir,
 * drives the diag_* calls in order, then compares the file read back with the text captured from
 * the screen. diag_start_file's banner goes to the file alone, diag_file_only lines likewise, and
 * the other calls reach both. diag_error throws FatalError after its block is written.
 */
#include "core/diag.h"

#include <gtest/gtest.h>

#include "core/card.h"
#include "core/debug.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_file;
using testing::TempDir;

TEST(Diag, PrintWarningAndErrorBlocks) {
  TempDir t;
  CapturedDiag cd("", t.file("KAV_DIAG.txt"));
  diag_start_file(cd.diag, {"banner"});
  // Trailing spaces are cut from each message line, so "  " becomes an empty line and "text   "
  // becomes "text".
  diag_print(cd.diag, {"  ", "text   "});
  diag_warning(cd.diag, {"one", "two", "three"});
  EXPECT_THROW(diag_error(cd.diag, {"bad", "worse"}), FatalError);
  const std::string file_text =
      "banner\n\ntext\n\nWARNING: one\ntwo\nthree\n\n\nERROR: bad\nworse\n";
  EXPECT_EQ(read_file(t.file("KAV_DIAG.txt")), file_text);
  // The screen lacks the 7 characters of "banner\n" and gains the error's prompt, which goes to
  // the screen alone.
  EXPECT_EQ(cd.screen(), file_text.substr(7) + "  Press any key to continue.\n");
}

// Records laid out by their writer keep every blank; messages lose their trailing ones. The
// file is read back raw, line by line, so a lost blank shows.
TEST(Diag, RecordsKeepTheirBlanksWhereMessagesLoseThem) {
  TempDir t;
  CapturedDiag cd("", t.file("KAV_DIAG.txt"));
  diag_start_file(cd.diag, {"", "   KAV2D   ", ""});
  diag_records(cd.diag, {"", "Grid ", " ", "  Depth Dataset:                "});
  diag_print(cd.diag, {"Grid ", " "});
  diag_file_only(cd.diag, "  line  ");
  diag_hold(cd.diag);
  diag_records(cd.diag, {"held  "});
  diag_release(cd.diag);
  // diag_print's {"Grid ", " "} arrives as "Grid" and "", while the records and the file-only line
  // keep their spaces.
  const Lines expected = {
      "", "   KAV2D   ", "",      "", "Grid ", " ", "  Depth Dataset:                ", "Grid",
      "", "  line  ",    "held  "};
  std::string joined;
  for (const auto& r : expected) joined += r + '\n';
  EXPECT_EQ(read_file(t.file("KAV_DIAG.txt")), joined);
  // The screen has what followed the banner, less the line meant for the file alone.
  EXPECT_EQ(cd.screen(), "\nGrid \n \n  Depth Dataset:                \nGrid\n\nheld  \n");
}

TEST(Diag, ErrorWhileHeldOpenClosesTheFileAndStops) {
  TempDir t;
  CapturedDiag cd("any key\n", t.file("KAV_DIAG.txt"));
  diag_hold(cd.diag);
  diag_print(cd.diag, {"held"});
  EXPECT_THROW(diag_error(cd.diag, {"stop"}), FatalError);
  // The error ends the hold, so the print after it is written through at once.
  EXPECT_FALSE(cd.diag.held);
  diag_print(cd.diag, {"after"});
  EXPECT_EQ(read_file(t.file("KAV_DIAG.txt")), "held\n\nERROR: stop\nafter\n");
}

TEST(Diag, DiagnosticFileCardAppendsToTheNewFile) {
  TempDir t;
  t.write("other.txt", "old\n");
  CapturedDiag cd("", t.file("KAV_DIAG.txt"));
  diag_start_file(cd.diag, {"banner"});
  // The card moves the output to other.txt and appends to it, so KAV_DIAG.txt keeps only the
  // banner.
  ASSERT_TRUE(debug_cards(cd.diag, make_card("DIAGNOSTIC_FILE " + t.file("other.txt"))));
  diag_print(cd.diag, {"new"});
  EXPECT_EQ(read_file(t.file("KAV_DIAG.txt")), "banner\n");
  EXPECT_EQ(read_file(t.file("other.txt")), "old\nnew\n");
}

TEST(Diag, DebugCards) {
  TempDir t;
  CapturedDiag cd("", t.file("KAV_DIAG.txt"));
  debug_print(cd.diag);
  // With diagnostic mode still off, debug_print writes nothing.
  EXPECT_FALSE(testing::read_file(t.file("KAV_DIAG.txt")).size());
  EXPECT_TRUE(debug_cards(cd.diag, make_card("DIAGNOSTIC_MODE ON")));
  EXPECT_TRUE(debug_cards(cd.diag, make_card("DIAGNOSTIC_LEVEL 3")));
  // A card the debug reader does not take returns false.
  EXPECT_FALSE(debug_cards(cd.diag, make_card("debug_mode ON")));
  EXPECT_EQ(cd.diag.diagnostic_level, 3);
  debug_print(cd.diag);
  // The level is kept, but no message depends on it: the card says so.
  EXPECT_EQ(read_file(t.file("KAV_DIAG.txt")),
            "\nWARNING: Card DIAGNOSTIC_LEVEL has no effect in this program\n  DIAGNOSTIC_LEVEL 3\n"
            "  The level is kept and chooses no messages: every message is written\n\n\n"
            "Debug Mode:                     ON\n");
}

}  // namespace
}  // namespace kav
