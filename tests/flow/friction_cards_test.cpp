// Friction cards and the "Bottom and Wall Friction" block of the run summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "flow/friction.h"
#include "support/captured_diag.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;
using kav::testing::read_records;
using kav::testing::records_of;
using kav::testing::TempDir;

// Each test gets a fresh fixture: a temporary folder, diagnostics captured from the screen and
// copied to KAV_DIAG.txt, a control file read from an empty c.kvcards, and settings reset by
// fric_default.
class FricCards : public ::testing::Test {
 protected:
  // Members are built in declaration order (tmp, cd, cf, s), so tmp exists before cd and cf name
  // files in it, and cd.diag exists before cf is given it.
  FricCards() : cd({}, tmp.file("KAV_DIAG.txt")), cf(cd.diag, tmp.write("c.kvcards", "")) {
    // The defaults set here are what SummaryOfTheDefaults prints and what the tests change one
    // card at a time.
    fric_default(s);
  }

  bool card(const std::string& line) {
    return fric_cards(s, cd.diag, make_card(line, "bay.kvcards", 7), cf, tmp.dir(),
                      tmp.file("bay_mp.h5"));
  }
  // The card must stop the run; returns what reached the screen.
  std::string fatal(const std::string& line) {
    // EXPECT_THROW only records a failure, so the screen is returned even when the card did not
    // stop the run.
    EXPECT_THROW(card(line), FatalError) << line;
    return cd.screen();
  }
  // run_mode defaults to 2, a mode in which the wave-current lines are left out; SummaryWithWaves
  // passes 3 and 4 to show them.
  std::string print(int run_mode = 2) {
    RunControl rc;
    rc.run_mode = run_mode;
    // Clearing the captured screen first makes the return value hold only this summary, not the
    // output of earlier cards.
    cd.out.str("");
    fric_print(s, rc, cd.diag);
    return cd.screen();
  }

  TempDir tmp;
  CapturedDiag cd;
  ControlFile cf;
  FricSettings s;
};

// Every line, the last one included, ends in a newline, matching the summary as printed.
std::string joined(const std::vector<std::string>& lines) {
  std::string r;
  for (const auto& l : lines) r += l + "\n";
  return r;
}

// Member pointers let one loop check each spelling against the field it must set. Several keywords
// share a field, and each such keyword is given a different value, so a keyword that reached the
// wrong field would fail.
TEST_F(FricCards, EveryKeywordReachesItsSetting) {
  struct Case {
    const char* line;
    double FricSettings::*field;
    double value;
  };
  const Case reals[] = {
      {"WALL_FRICTION_FACTOR 0.5", &FricSettings::wall_friction_factor, 0.5},
      {"RIPPLE_ROUGHNESS_SCALE_FACTOR 1.5", &FricSettings::ripple_roughness_scale_factor, 1.5},
      {"RIPPLE_ROUGHNESS_SCALING_FACTOR 1.6", &FricSettings::ripple_roughness_scale_factor, 1.6},
      {"RIPPLE_ROUGH_SCALE_FACTOR 1.7", &FricSettings::ripple_roughness_scale_factor, 1.7},
      {"DUNE_ROUGHNESS_SCALE_FACTOR 2.5", &FricSettings::dune_roughness_scale_factor, 2.5},
      {"DUEN_ROUGHNESS_SCALING_FACTOR 2.6", &FricSettings::dune_roughness_scale_factor, 2.6},
      {"DUNE_ROUGH_SCALE_FACTOR 2.7", &FricSettings::dune_roughness_scale_factor, 2.7},
      {"GRAIN_ROUGHNESS_SCALE_FACTOR 3.5", &FricSettings::grain_roughness_scale_factor, 3.5},
      {"GRAIN_ROUGHNESS_SCALING_FACTOR 3.6", &FricSettings::grain_roughness_scale_factor, 3.6},
      {"GRAIN_ROUGH_SCALE_FACTOR 3.7", &FricSettings::grain_roughness_scale_factor, 3.7},
      {"TRANSPORT_ROUGHNESS_SCALE_FACTOR 4.5", &FricSettings::transport_roughness_scale_factor,
       4.5},
      {"TRANSPORT_ROUGHNESS_SCALING_FACTOR 4.6", &FricSettings::transport_roughness_scale_factor,
       4.6},
      {"WAVE_BOTTOM_FRICTION_COEFFICIENT 0.3", &FricSettings::wave_bottom_friction_coefficient,
       0.3},
      {"WAVE_BOTTOM_FRICTION_COEF 0.4", &FricSettings::wave_bottom_friction_coefficient, 0.4},
  };
  // The settings are not reset between cases; this works because every case writes its own
  // distinct value.
  for (const Case& c : reals) {
    ASSERT_TRUE(card(c.line)) << c.line;
    EXPECT_DOUBLE_EQ(s.*c.field, c.value) << c.line;
  }

  struct Switch {
    const char* on;
    const char* off;
    bool FricSettings::*field;
  };
  const Switch switches[] = {
      {"USE_WALL_FRICTION_TERMS ON", "USE_WALL_FRICTION OFF", &FricSettings::use_wall_friction},
      {"FLOW_BBL_STREAMING ON", "FLOW_BBL_STREAMING OFF", &FricSettings::flow_bbl_streaming},
      {"BED_SLOPE_FRICTION_FACTOR ON", "BEDSLOPE_FRICTION_FACTOR OFF",
       &FricSettings::bed_slope_friction_factor},
  };
  // Setting off before on means each switch is seen changing at least once. Two switches use a
  // different keyword for off than for on, so both spellings are tested.
  for (const Switch& w : switches) {
    ASSERT_TRUE(card(w.off));
    EXPECT_FALSE(s.*w.field) << w.off;
    ASSERT_TRUE(card(w.on));
    EXPECT_TRUE(s.*w.field) << w.on;
  }
  // A near-miss plural and an unrelated card both return false, so the reader does not claim words
  // that are not its own.
  EXPECT_FALSE(card("MANNINGS_N_CONSTANTS 0.02"));
  EXPECT_FALSE(card("GRID_FILE bay.cart"));
}

// Each constant card sets three things together: the method, the value and the constant flag.
TEST_F(FricCards, ConstantCardsSetMethodValueAndFlag) {
  struct Case {
    const char* line;
    int method;
    double value;
  };
  // Units are converted to metres: "5 cm" gives 0.05 and "30 mm" gives 0.03. Zero is accepted for
  // Manning's n and for the coefficient, but InvalidValuesAreFatalNamingTheCard shows that a zero
  // roughness height stops the run.
  const Case cases[] = {
      {"MANNINGS_N_CONSTANT 0.025", fric_manning, 0.025},
      {"MANNINGS_N_VALUE 0.03", fric_manning, 0.03},
      {"MANNINGS_N_CONSTANT 0.0", fric_manning, 0.0},  // a bed without friction
      {"BOTTOM_FRICTION_COEF_CONSTANT 0.0025", fric_coefficient, 0.0025},
      {"BOTTOM_FRICTION_CONSTANT 0.003", fric_coefficient, 0.003},
      {"FRICTION_COEFFICIENT_CONSTANT 0.004", fric_coefficient, 0.004},
      {"BOTTOM_FRICTION_COEF_VALUE 0.005", fric_coefficient, 0.005},
      {"BOTTOM_FRICTION_VALUE 0.006", fric_coefficient, 0.006},
      {"FRICTION_COEFFICIENT_VALUE 0", fric_coefficient, 0.0},
      {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT 0.002", fric_linear, 0.002},
      {"LINEAR_FRICTION_COEF_CONSTANT 0.001", fric_linear, 0.001},
      {"ROUGHNESS_HEIGHT_CONSTANT 0.05", fric_roughness_height, 0.05},
      {"ROUGHNESS_HEIGHT_CONSTANT 5 cm", fric_roughness_height, 0.05},
      {"ROUGHNESS_CONSTANT 0.02", fric_roughness_height, 0.02},
      {"ROUGHNESS_HEIGHT_VALUE 30 mm", fric_roughness_height, 0.03},
      {"ROUGHNESS_VALUE 0.01", fric_roughness_height, 0.01},
  };
  for (const Case& c : cases) {
    // Clearing the flag before each card proves the card itself sets it.
    s.fric_constant = false;
    ASSERT_TRUE(card(c.line)) << c.line;
    EXPECT_EQ(s.bottom_roughness_method, c.method) << c.line;
    // A tolerance is used because unit conversions such as 5 cm to 0.05 m need not be exact in
    // binary.
    EXPECT_NEAR(s.fric_value, c.value, 1e-12) << c.line;
    EXPECT_TRUE(s.fric_constant) << c.line;
  }
}

// Dataset cards give a file and a path; they select the method and clear the constant flag.
TEST_F(FricCards, DatasetCardsNameAFileAndPath) {
  // tmp.write returns the full path, so the expected file shows that the relative name on the card
  // is joined to tmp.dir().
  const std::string file = tmp.write("rough.h5", "");
  const struct {
    std::string line;
    int method;
  } cases[] = {
      {"MANNINGS_N_DATASET rough.h5 Grid/Datasets/Mannings", fric_manning},
      {"MANNING_N_DATASET rough.h5 Grid/Datasets/Mannings", fric_manning},
      {"MANNINGS_DATASET rough.h5 Grid/Datasets/Mannings", fric_manning},
      {"MANNNING_DATASET rough.h5 Grid/Datasets/Mannings", fric_manning},
      {"BOTTOM_FRICTION_COEF_DATASET rough.h5 Grid/Datasets/Mannings", fric_coefficient},
      {"BOTTOM_FRICTION_DATASET rough.h5 Grid/Datasets/Mannings", fric_coefficient},
      {"FRICTION_COEFFICIENT_DATASET rough.h5 Grid/Datasets/Mannings", fric_coefficient},
      {"ROUGHNESS_HEIGHT_DATASET rough.h5 Grid/Datasets/Mannings", fric_roughness_height},
      {"ROUGHNESS_DATASET rough.h5 Grid/Datasets/Mannings", fric_roughness_height},
  };
  for (const auto& c : cases) {
    // Settings start empty, not from fric_default, and the flag is set true so each card must be
    // the one that clears it.
    s = FricSettings{};
    s.fric_constant = true;
    ASSERT_TRUE(card(c.line)) << c.line;
    EXPECT_EQ(s.bottom_roughness_method, c.method) << c.line;
    EXPECT_FALSE(s.fric_constant);
    EXPECT_EQ(s.fric_dataset.file, file) << c.line;
    EXPECT_EQ(s.fric_dataset.path, "Grid/Datasets/Mannings");
  }
  // A path alone lies in the parameters file.
  ASSERT_TRUE(card("MANNINGS_N_DATASET Grid/Datasets/Mannings"));
  // With only one word after the keyword, the file defaults to the parameters file passed by
  // card().
  EXPECT_EQ(s.fric_dataset.file, tmp.file("bay_mp.h5"));
  EXPECT_EQ(s.fric_dataset.path, "Grid/Datasets/Mannings");
}

// BED_FRICTION_COEF takes numeric codes: 0 gives dynamic, 2 gives Manning and 4 gives linear.
TEST_F(FricCards, MethodWordsAndCodes) {
  const struct {
    const char* line;
    int method;
  } cases[] = {
      {"BOTTOM_ROUGHNESS_METHOD MANNINGS", fric_manning},
      {"BOTTOM_ROUGHNESS_METHOD DYNAMIC", fric_dynamic},
      {"BOTTOM_ROUGHNESS_METHOD COEFFICIENT", fric_coefficient},
      {"BOTTOM_ROUGHNESS_METHOD AUTOMATIC", fric_dynamic},
      {"BOTTOM_ROUGHNESS_METHOD FRICTION_COEFFICIENT", fric_coefficient},
      {"BOTTOM_ROUGHNESS_METHOD ROUGHNESS", fric_roughness_height},
      {"BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT", fric_linear},
      {"BOTTOM_ROUGHNESS_METHOD ROUGHNESS_HEIGHT", fric_roughness_height},
      {"BOTTOM_ROUGHNESS_METHOD COEFFICIENT", fric_coefficient},
      {"BOTTOM_ROUGHNESS_METHOD HEIGHT", fric_roughness_height},
      {"BED_FRICTION_COEF 2", fric_manning},
      {"BED_FRICTION_COEF 0", fric_dynamic},
      {"BED_FRICTION_COEF 4", fric_linear},
      {"BOTTOM_FRICTION_INPUT DRAG_COEF", fric_coefficient},
      {"BOTTOM_FRICTION_INPUT MANNING_COEF", fric_manning},
      {"BOTTOM_FRICTION_INPUT ROUGHNESS_HEIGHT", fric_roughness_height},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(card(c.line)) << c.line;
    EXPECT_EQ(s.bottom_roughness_method, c.method) << c.line;
  }
  // An unknown input word keeps the method, and says so.
  ASSERT_TRUE(card("BOTTOM_FRICTION_INPUT CHEZY"));
  EXPECT_EQ(s.bottom_roughness_method, fric_roughness_height);
  EXPECT_NE(cd.screen().find("WARNING: Unknown value on card BOTTOM_FRICTION_INPUT: CHEZY"),
            std::string::npos);
}

// Trace: the Manning constant sets the method, 0.025 and the flag. The method word then changes
// only the method. The dataset clears the flag but leaves 0.025. The coefficient constant sets the
// flag and the method again, while the dataset path "Friction" is left in place.
TEST_F(FricCards, LastCardWins) {
  ASSERT_TRUE(card("MANNINGS_N_CONSTANT 0.025"));
  ASSERT_TRUE(card("BOTTOM_ROUGHNESS_METHOD ROUGHNESS_HEIGHT"));
  // The word changes the method only: the constant and its flag stay.
  EXPECT_EQ(s.bottom_roughness_method, fric_roughness_height);
  EXPECT_TRUE(s.fric_constant);
  EXPECT_DOUBLE_EQ(s.fric_value, 0.025);
  tmp.write("n.h5", "");
  ASSERT_TRUE(card("MANNINGS_N_DATASET n.h5 Friction"));
  EXPECT_FALSE(s.fric_constant);
  EXPECT_DOUBLE_EQ(s.fric_value, 0.025);
  ASSERT_TRUE(card("BOTTOM_FRICTION_COEF_CONSTANT 0.003"));
  EXPECT_TRUE(s.fric_constant);
  EXPECT_EQ(s.bottom_roughness_method, fric_coefficient);
  EXPECT_EQ(s.fric_dataset.path, "Friction");
}

TEST_F(FricCards, WaveCurrentModelAndRippleWords) {
  const char* models[] = {"", "QUAD", "DATA2", "DATA13", "HT91", "F84", "DSK88", "GM79"};
  // Counting down from 7 makes each card differ from the one before it, so every assignment is
  // observable. Index 0 is never used. The hyphenated keyword is accepted as well as the
  // underscore form checked below.
  for (int code = 7; code >= 1; --code) {
    ASSERT_TRUE(card(std::string("WAVE-CURRENT_MEAN_STRESS ") + models[code]));
    EXPECT_EQ(s.wave_current_mean_stress, code);
  }
  ASSERT_TRUE(card("WAVE_CURRENT_MEAN_STRESS DSK88"));
  EXPECT_EQ(s.wave_current_mean_stress, wc_dsk88);
  // Names are matched as written: lower case is not a model, and the setting stays.
  ASSERT_TRUE(card("WAVE_CURRENT_MEAN_STRESS dsk88"));
  EXPECT_EQ(s.wave_current_mean_stress, wc_dsk88);

  const struct {
    const char* line;
    int code;
  } ripples[] = {
      {"RIPPPLE_METHOD RAUDKIVI", 2},
      {"RIPPPLE_METHOD SOULSBY", 1},
      {"RIPPPLE_METHOD VAN_RIJN", 3},
      {"RIPPPLE_METHOD SOULSBY_WHITEHOUSE", 4},
      {"RIPPPLE_METHOD SOULSBY-WHITEHOUSE", 4},
      {"TRANSPORT_ROUGHNESS_METHOD SOULSBY", 1},
      {"TRANSPORT_ROUGHNESS_METHOD SOULSBY_WHITEHOUSE", 2},
      {"TRANSPORT_ROUGHNESS_METHOD SOULSBY", 1},
      {"TRANSPORT_ROUGHNESS_METHOD RAUDKIVI", 2},
      {"TRANSPORT_ROUGHNESS_METHOD SOULSBY-WHITEHOUSE", 2},
  };
  // The two keywords write the same field but with different numberings: the
  // TRANSPORT_ROUGHNESS_METHOD words map to 1 or 2 only, with RAUDKIVI and both SOULSBY-WHITEHOUSE
  // spellings giving 2.
  for (const auto& r : ripples) {
    ASSERT_TRUE(card(r.line)) << r.line;
    EXPECT_EQ(s.ripple_method, r.code) << r.line;
  }
}

// An unknown method word or code stops the run. The message names the card, its value and where it
// was read. Lower case is fatal here, while an unknown wave-current model is simply ignored.
TEST_F(FricCards, InvalidMethodsAreFatalNamingTheCard) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"BOTTOM_ROUGHNESS_METHOD CHEZY", "ERROR: Invalid bottom roughness method"},
      {"BOTTOM_ROUGHNESS_METHOD mannings", "ERROR: Invalid bottom roughness method"},
      {"BED_FRICTION_COEF 5", "ERROR: Invalid bottom roughness method"},
      {"BED_FRICTION_COEF -1", "ERROR: Invalid bottom roughness method"},
      {"RIPPPLE_METHOD NIELSEN", "ERROR: Invalid wave ripple method"},
      {"TRANSPORT_ROUGHNESS_METHOD VAN_RIJN", "ERROR: Invalid wave ripple method"},
  };
  for (const auto& c : cases) {
    // Clearing the captured screen before each case keeps earlier messages from satisfying the
    // checks.
    cd.out.str("");
    const std::string screen = fatal(c.line);
    // The line is split at its first space. For "BED_FRICTION_COEF -1" this gives the name
    // "BED_FRICTION_COEF" and the value "-1", which the message must show separated by two spaces.
    const std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
    const std::string value = std::string(c.line).substr(name.size() + 1);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_NE(screen.find("Card: " + name + "  Value: " + value), std::string::npos) << screen;
    EXPECT_NE(screen.find("Line 7 of bay.kvcards"), std::string::npos) << screen;
  }
}

TEST_F(FricCards, InvalidValuesAreFatalNamingTheCard) {
  // Negative values are fatal for every numeric card listed here. The roughness height must also
  // be above zero, and "-5 cm" shows that the sign is checked whether or not a unit is given.
  const char* cases[] = {
      "MANNINGS_N_CONSTANT -0.02",       "MANNINGS_N_VALUE -1e-9",
      "BOTTOM_FRICTION_CONSTANT -1e-3",  "ROUGHNESS_HEIGHT_CONSTANT 0",
      "ROUGHNESS_HEIGHT_CONSTANT -5 cm", "LINEAR_FRICTION_COEF_CONSTANT -0.1",
      "WALL_FRICTION_FACTOR -1",         "WAVE_BOTTOM_FRICTION_COEF -0.65",
  };
  for (const char* line : cases) {
    cd.out.str("");
    const std::string screen = fatal(line);
    const std::string name = std::string(line).substr(0, std::string(line).find(' '));
    EXPECT_NE(screen.find("ERROR: Invalid value for card " + name), std::string::npos) << screen;
    EXPECT_NE(screen.find("Line 7 of bay.kvcards"), std::string::npos) << screen;
  }
  // A value that is no number, or none, is the card reader's own error.
  EXPECT_THROW(card("DUNE_ROUGHNESS_SCALE_FACTOR nan"), FatalError);
  EXPECT_THROW(card("MANNINGS_N_VALUE 1e999"), FatalError);
  EXPECT_THROW(card("MANNINGS_N_CONSTANT"), FatalError);
  EXPECT_THROW(card("BOTTOM_ROUGHNESS_METHOD"), FatalError);
}

// The records of the defaults' summary, the same on the screen and in the diagnostic file: the
// dynamic method shows the roughness length the friction is computed from, and none of the
// ripple methods and scaling factors that no step applies.
TEST_F(FricCards, SummaryOfTheDefaults) {
  // The same lines must appear on the screen and in KAV_DIAG.txt, so the summary goes to both.
  const std::vector<std::string> expected = {
      "  Bottom and Wall Friction",
      "    Dynamic bottom friction:    ON",
      "    Bed Roughness Length:        1.000E-05 m",
      "    Wall Friction:              ON",
      "    Wall Friction Factor:        1.000",
      "    Bed-slope Friction Factor:  OFF",
  };
  EXPECT_EQ(records_of(print()), expected);
  EXPECT_EQ(read_records(tmp.file("KAV_DIAG.txt")), expected);
}

// The settings persist across print calls, so each block checks the accumulated effect of all
// cards so far.
TEST_F(FricCards, SummaryOfEachInputForm) {
  ASSERT_TRUE(card("ROUGHNESS_HEIGHT_CONSTANT 0.05"));
  ASSERT_TRUE(card("USE_WALL_FRICTION OFF"));
  ASSERT_TRUE(card("BED_SLOPE_FRICTION_FACTOR ON"));
  // 0.05 m is shown as 50.000 mm. With wall friction off, the wall-factor line is omitted.
  EXPECT_EQ(print(), joined({
                         "  Bottom and Wall Friction",
                         "    Constant Roughness Height: 50.000 mm",
                         "    Wall Friction:              OFF",
                         "    Bed-slope Friction Factor:  ON",
                     }));

  ASSERT_TRUE(card("MANNINGS_N_CONSTANT 0.025"));
  ASSERT_TRUE(card("WALL_FRICTION_FACTOR 0.5"));
  ASSERT_TRUE(card("USE_WALL_FRICTION ON"));
  EXPECT_EQ(print(), joined({
                         "  Bottom and Wall Friction",
                         "    Constant Mannings N:        0.025",
                         "    Wall Friction:              ON",
                         "    Wall Friction Factor:        0.500",
                         "    Bed-slope Friction Factor:  ON",
                     }));

  ASSERT_TRUE(card("BOTTOM_FRICTION_CONSTANT 0.003"));
  // The coefficient line has no colon, so it is matched exactly as printed.
  EXPECT_NE(print().find("    Constant Friction Coeff     0.003\n"), std::string::npos);
  ASSERT_TRUE(card("LINEAR_FRICTION_COEF_CONSTANT 0.002"));
  EXPECT_NE(print().find("    Constant Linear Friction Coeff:  0.002\n"), std::string::npos);

  // Datasets show the file without its folder, and the path.
  tmp.write("rough.h5", "");
  const struct {
    const char* line;
    const char* file;
    const char* path;
  } datasets[] = {
      {"BOTTOM_FRICTION_DATASET rough.h5 Grid/Cf", "    Friction Coeff File:       rough.h5",
       "    Friction Coeff Path:       Grid/Cf"},
      {"MANNINGS_N_DATASET rough.h5 Grid/N", "    Mannings N File:           rough.h5",
       "    Mannings N Path:           Grid/N"},
      {"ROUGHNESS_DATASET rough.h5 Grid/Ks", "    Roughness Height File:     rough.h5",
       "    Roughness Height Path:     Grid/Ks"},
  };
  // The file and path lines must come straight after the heading and before the wall-friction
  // line.
  for (const auto& ds : datasets) {
    ASSERT_TRUE(card(ds.line));
    const std::string screen = print();
    EXPECT_NE(screen.find(std::string("Bottom and Wall Friction\n") + ds.file + "\n" + ds.path +
                          "\n    Wall Friction:"),
              std::string::npos)
        << screen;
  }
}

// No WAVE_CURRENT_MEAN_STRESS card is given here, so QUAD is what the settings hold after these
// cards, and the coefficient line is shown beneath it.
TEST_F(FricCards, SummaryWithWaves) {
  ASSERT_TRUE(card("FRICTION_COEFFICIENT_CONSTANT 0.0025"));
  ASSERT_TRUE(card("FLOW_BBL_STREAMING ON"));
  ASSERT_TRUE(card("WAVE_BOTTOM_FRICTION_COEF 0.5"));
  const std::string tail = joined({
      "    Bed-slope Friction Factor:  OFF",
      "    Wave-Current Mean Bottom Shear Stress Model: QUAD",
      "      Wave Bottom Friction Coefficient:         0.500",
      "    Bottom boundary layer streaming: ON",
  });
  std::string screen = print(3);
  // Only the tail of the summary is compared, so the lines above it are not constrained here.
  EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
  // Without waves the model is not shown.
  EXPECT_EQ(print(2).find("Wave-Current"), std::string::npos);

  // After switching to DSK88, streaming follows the model line directly, so the coefficient line
  // is not printed for this model.
  ASSERT_TRUE(card("WAVE_CURRENT_MEAN_STRESS DSK88"));
  screen = print(4);
  EXPECT_NE(screen.find("    Wave-Current Mean Bottom Shear Stress Model: DSK88\n"
                        "    Bottom boundary layer streaming: ON\n"),
            std::string::npos)
      << screen;
}

// The method word sets linear friction without any constant card, and the summary then refuses it.
TEST_F(FricCards, LinearFrictionFromADatasetStopsAtTheSummary) {
  ASSERT_TRUE(card("BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT"));
  // Keys typed at the console would be consumed by a prompt: this stop asks for none.
  cd.in.str("key\n");
  EXPECT_THROW(print(), FatalError);
  const std::string screen = cd.screen();
  EXPECT_NE(screen.find("ERROR: Linear bottom friction must be spatially constant\n"),
            std::string::npos);
  EXPECT_EQ(screen.find("Press any key"), std::string::npos);
  std::string rest;
  EXPECT_TRUE(std::getline(cd.in, rest));
  EXPECT_EQ(rest, "key");
}

}  // namespace
}  // namespace kav
