#pragma once
// Reads card lines through the sediment card reader as the card pass offers them, and keeps what
// came out: the settings, the solvers' sediment count, the screen, the cards not taken, and
// whether the run stopped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/card.h"
#include "core/fatal_error.h"
#include "sediment/sediment.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav::testing {

struct SedOutcome {
  SedSettings s;
  SolverSettings ss;
  std::string screen;
  std::string diag_file;
  std::vector<std::string> not_taken;
  bool fatal = false;
};

// The control file's lines after the card header. RAMP_DURATION is read here as the clock's own
// reader does (days to hours), so that cards after it see the ramp duration.
inline SedOutcome read_sed_cards(const std::string& text) {
  TempDir t;
  t.write("bed.h5", "");
  const std::string file = t.write("case.kvcards", text);
  CapturedDiag cd({}, t.file("KAV_DIAG.txt"));
  SedOutcome o;
  sed_default(o.s);
  RunClock clk;
  const SedCardFiles files{t.dir(), t.file("case_grid.h5")};
  try {
    ControlFile cf(cd.d, file);
    Card c;
    while (cf.next_card(c)) {
      if (c.name.starts_with("END_PARAMETERS")) break;
      if (c.is("RAMP_DURATION")) {
        clk.ramp_duration = card_read_real_units(cd.d, c, "days", "hrs");
        continue;
      }
      if (!sed_cards(o.s, o.ss, clk, files, cd.d, c, cf)) o.not_taken.push_back(c.name);
    }
  } catch (const FatalError&) {
    o.fatal = true;
  }
  o.screen = cd.screen();
  o.diag_file = read_file(t.file("KAV_DIAG.txt"));
  return o;
}

// One row of a card table: the lines in, and either a check of the settings or a fatal stop;
// `message` must appear on the screen (a warning or the error).
struct SedCase {
  SedCase(std::string n, std::string text, std::function<void(const SedSettings&)> f,
          bool stops = false, std::string msg = {})
      : name(std::move(n)),
        cards(std::move(text)),
        check(std::move(f)),
        fatal(stops),
        message(std::move(msg)) {}
  std::string name;
  std::string cards;
  std::function<void(const SedSettings&)> check;
  bool fatal = false;
  std::string message;
};

inline void run_sed_case(const SedCase& row) {
  SCOPED_TRACE(row.name + "\n" + row.cards);
  const SedOutcome o = read_sed_cards(row.cards);
  EXPECT_EQ(o.fatal, row.fatal) << o.screen;
  if (!row.message.empty()) {
    EXPECT_NE(o.screen.find(row.message), std::string::npos) << o.screen;
    EXPECT_NE(o.diag_file.find(row.message), std::string::npos) << o.diag_file;
  } else if (!row.fatal) {
    EXPECT_EQ(o.screen.find("WARNING"), std::string::npos) << o.screen;
  }
  EXPECT_TRUE(o.not_taken.empty()) << (o.not_taken.empty() ? "" : o.not_taken.front());
  if (!row.fatal && row.check) row.check(o.s);
}

inline const SedSizeClass& cls(const SedSettings& s, int k) {
  return s.sed_classes.at(static_cast<size_t>(k - 1));
}
inline const BedLayer& lay(const SedSettings& s, int l) {
  return s.bed_layers.at(static_cast<size_t>(l - 1));
}

}  // namespace kav::testing
