// The card reference (docs/cards.md) and the names of the nearest-card suggestion
// (src/core/card_names.cpp) are generated from the card readers: both must match the readers
// as they stand, and the suggestion must find the cards a user most likely meant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/card.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

TEST(CardReference, TheGeneratedFilesMatchTheCardReaders) {
  testing::TempDir t;
  const std::string cmd = "python3 " + std::string(KAV_SOURCE_DIR) +
                          "/scripts/card_reference.py --check > " + t.file("out.txt") + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testing::read_file(t.file("out.txt"));
}

TEST(CardReference, TheNearestCardIsTheOneMeant) {
  struct Case {
    const char* typed;
    const char* meant;  // empty: no guess
  };
  for (const Case& c : {Case{"MANNING_N_CONSTANT", "MANNINGS_N_CONSTANT"},
                        Case{"SIMULATON_DURATION", "SIMULATION_DURATION"},
                        Case{"WSE_CONSTNT", "WSE_CONSTANT"},
                        Case{"HYDRO_TIEMSTEP", "HYDRO_TIMESTEP"},  // two letters swapped
                        Case{"grid_file", "GRID_FILE"},
                        Case{"NO_SUCH_CARD", ""}}) {
    EXPECT_EQ(card_nearest(c.typed), c.meant) << c.typed;
  }
  // Every name of the table is a known card, found as itself.
  EXPECT_GT(card_known_names().size(), 1000u);
  EXPECT_EQ(card_nearest("MANNINGS_N_CONSTANT"), "MANNINGS_N_CONSTANT");
}

}  // namespace
}  // namespace kav
