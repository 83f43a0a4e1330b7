// The constant-wave cards, the roller's cards and summary, and the quasi-3D settings' cards.
#include <gtest/gtest.h>

#include <string>

#include "core/card.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "waves/quasi3d.h"
#include "waves/waves.h"

namespace kav {
namespace {

using testing::CapturedDiag;

// The control file the readers are handed (these readers take everything from the card).
struct Cards {
  testing::TempDir t;
  CapturedDiag cd;
  // `cd` is declared before `cf`, so it is built first and `cd.d` already exists when the control
  // file is made from it.
  ControlFile cf{cd.d, t.write("case.kvcards", "END_PARAMETERS\n")};
};

TEST(WaveCards, AnyConstantWaveCardSwitchesConstantWavesOn) {
  Cards k;
  CapturedDiag& cd = k.cd;
  ControlFile& cf = k.cf;
  WaveSettings s;
  wave_default(s);
  EXPECT_FALSE(wave_cards(s, cd.d, make_card("WAVE_DIRECTION_DATASET f.h5 a"), cf));
  EXPECT_FALSE(s.const_waves);
  // Setting only the height turns constant waves on, while period and direction keep the 1.5 and
  // 0.0 the test expects after `wave_default`.
  ASSERT_TRUE(wave_cards(s, cd.d, make_card("CONSTANT_WAVE_HEIGHT 1.0"), cf));
  EXPECT_TRUE(s.const_waves);
  EXPECT_EQ(s.const_wave_height, 1.0);
  EXPECT_EQ(s.const_wave_period, 1.5);
  EXPECT_EQ(s.const_wave_direction, 0.0);
  struct Case {
    const char* line;
    // A pointer to member lets one table check each card against its own field through
    // `t.*c.field`.
    double WaveSettings::*field;
    double value;
  };
  // Units are converted to metres: "2 ft" is expected as 2 × 0.3048 = 0.6096, within the 1e-4
  // tolerance.
  for (const Case c :
       {Case{"WAVE_HEIGHT_CONSTANT 2 ft", &WaveSettings::const_wave_height, 0.6096},
        Case{"SIGNIFICANT_WAVE_HEIGHT_CONSTANT 0.5", &WaveSettings::const_wave_height, 0.5},
        Case{"PEAK_WAVE_PERIOD_CONSTANT 8 s", &WaveSettings::const_wave_period, 8.0},
        Case{"WAVE_PERIOD_CONSTANT 9", &WaveSettings::const_wave_period, 9.0},
        Case{"CONSTANT_WAVE_PERIOD 7", &WaveSettings::const_wave_period, 7.0},
        Case{"MEAN_WAVE_DIRECTION_CONSTANT 45", &WaveSettings::const_wave_direction, 45.0},
        Case{"WAVE_DIRECTION_CONSTANT 30", &WaveSettings::const_wave_direction, 30.0},
        Case{"CONSTANT_WAVE_DIRECTION 270 deg", &WaveSettings::const_wave_direction, 270.0}}) {
    // Each case starts from a fresh, undefaulted `WaveSettings`, so `const_waves` can only be true
    // if that card itself set it.
    WaveSettings t;
    ASSERT_TRUE(wave_cards(t, cd.d, make_card(c.line), cf)) << c.line;
    EXPECT_TRUE(t.const_waves);
    EXPECT_NEAR(t.*c.field, c.value, 1e-4) << c.line;
  }
}

TEST(WaveCards, AMissingValueIsFatal) {
  Cards k;
  CapturedDiag& cd = k.cd;
  ControlFile& cf = k.cf;
  WaveSettings s;
  // With no value after the name, the reader writes "Missing Card Value" to the screen and then
  // throws `FatalError`.
  EXPECT_THROW(wave_cards(s, cd.d, make_card("CONSTANT_WAVE_HEIGHT"), cf), FatalError);
  EXPECT_NE(cd.screen().find("Missing Card Value"), std::string::npos);
}

// A new `CapturedDiag` on each call means the returned string holds this one `rol_print` and
// nothing earlier.
std::string summary(const RollerSettings& s, bool flux = false) {
  CapturedDiag cd;
  rol_print(s, flux, cd.d);
  return cd.screen();
}

TEST(RollerCards, SummaryOffOnAndTheCardsLimits) {
  RollerSettings s;
  rol_default(s);
  EXPECT_EQ(summary(s), "\nRoller Model:                   OFF\n");
  Cards k;
  CapturedDiag& cd = k.cd;
  ControlFile& cf = k.cf;
  // After ROLLER ON the summary lists the defaults: dissipation 0.10, efficiency 1.00, Courant
  // 0.50 and UPWIND1, with mass flux OFF because `flux` is false.
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER ON"), cf));
  EXPECT_EQ(summary(s),
            "\n"
            "Roller Model:                   ON\n"
            "  Mass Flux:                    OFF\n"
            "  Dissipation Coefficient:       0.10\n"
            "  Wave Breaking Efficiency:      1.00\n"
            "  Courant Number:                0.50\n"
            "  Transport Scheme:             UPWIND1\n");
  struct Case {
    const char* line;
    double value;
  };
  // The Courant number is clamped to [0.01, 1.0]: 5 gives 1.0, 0 and -2 give 0.01, and 0.3 is
  // kept.
  for (const Case c : {Case{"ROLLER_COURANT 5", 1.0}, Case{"ROLLER_COURANT_NUMBER 0", 0.01},
                       Case{"ROLLER_COURANT -2", 0.01}, Case{"ROLLER_COURANT 0.3", 0.3}}) {
    ASSERT_TRUE(rol_cards(s, cd.d, make_card(c.line), cf));
    EXPECT_DOUBLE_EQ(s.roller_courant, c.value) << c.line;
  }
  // Scheme names map to numbers: SOU gives 3, printed as UPWIND2; LAXWENDROFF gives 2; lower-case
  // "lax" gives 1, so the name match does not depend on case.
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER_SCHEME SOU"), cf));
  EXPECT_EQ(s.roller_scheme, 3);
  EXPECT_NE(summary(s, true).find("  Transport Scheme:             UPWIND2"), std::string::npos);
  EXPECT_NE(summary(s, true).find("  Mass Flux:                    ON"), std::string::npos);
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER_ADVECTION_SCHEME LAXWENDROFF"), cf));
  EXPECT_EQ(s.roller_scheme, 2);
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER_TRANSPORT_SCHEME lax"), cf));
  EXPECT_EQ(s.roller_scheme, 1);
  // Unlike the Courant number, a negative dissipation coefficient is stored as given.
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER_DISSIPATION_COEF -0.2"), cf));
  EXPECT_EQ(s.roller_dissipation_coefficient, -0.2);
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER_EFFICIENCY_COEFFICIENT 0.8"), cf));
  EXPECT_EQ(s.roller_efficiency_coefficient, 0.8);
  ASSERT_TRUE(rol_cards(s, cd.d, make_card("ROLLER_NORM_TOLERANCE 0.01"), cf));
  EXPECT_EQ(s.roller_norm_tolerance, 0.01);
  // Output cards that begin with ROLLER pass on; a mass-flux switch with the roller off shows
  // nothing.
  EXPECT_FALSE(rol_cards(s, cd.d, make_card("ROLLER_ENERGY_OUTPUT ON"), cf));
  EXPECT_FALSE(rol_cards(s, cd.d, make_card("ROLLER_MASS_FLUX ON"), cf));
  // With the roller off, the summary is the single OFF line even when `flux` is true.
  EXPECT_EQ(summary(RollerSettings{}, true), "\nRoller Model:                   OFF\n");
}

TEST(Quasi3dCards, LimitsOptionsAndSwitches) {
  CapturedDiag cd;
  Q3dSettings s;
  q3d_default(s);
  // Defaults checked before any card: 50 station levels and streamwise profile 1.
  EXPECT_EQ(s.nvert, 50);
  EXPECT_EQ(s.streamwise_profile, 1);
  struct IntCase {
    const char* line;
    int Q3dSettings::*field;
    int value;
  };
  // The same `s` carries through every case, so each result is seen after all earlier cards.
  // Counts are clamped: 3 gives 5 and 500 gives 100 station levels; 1 gives 2 and 12 gives 10
  // layers.
  for (const IntCase c :
       {IntCase{"VERTICAL_GRID_NUMBER 3", &Q3dSettings::nvert, 5},
        IntCase{"STATION_VERTICAL_GRID_NUMBER 500", &Q3dSettings::nvert, 100},
        IntCase{"VERTICAL_LAYERS_NUMBER 1", &Q3dSettings::vertical_layers_number, 2},
        IntCase{"GLOBAL_VERTICAL_GRID_NUMBER 12", &Q3dSettings::vertical_layers_number, 10},
        IntCase{"STREAMWISE_PROFILE POWER", &Q3dSettings::streamwise_profile, 2},
        IntCase{"STREAMWISE_PROFILE log", &Q3dSettings::streamwise_profile, 2},
        IntCase{"SURFZONE_PROFILE QUAD", &Q3dSettings::surfzone_profile, 1},
        IntCase{"TRANSVERSE_PROFILE LINEAR", &Q3dSettings::transverse_profile, 1}}) {
    ASSERT_TRUE(q3d_cards(s, cd.d, make_card(c.line))) << c.line;
    EXPECT_EQ(s.*c.field, c.value) << c.line;
  }
  // After the table's layer cards have run, the layers switch is on.
  EXPECT_TRUE(s.quasi3d_layers);
  struct RealCase {
    const char* line;
    double Q3dSettings::*field;
    double value;
  };
  // The base viscosity has a floor of 1e-6, a negative shear becomes 0, and a negative efficiency
  // is kept.
  for (const RealCase c : {RealCase{"EDDY_VISCOSITY_VERTICAL_BASE 0",
                                    &Q3dSettings::eddy_viscosity_vertical_base, 1e-6},
                           RealCase{"EDDY_VISCOSITY_VERTICAL_SHEAR -1",
                                    &Q3dSettings::eddy_viscosity_vertical_shear, 0.0},
                           RealCase{"EDDY_VISCOSITY_VERTICAL_EFFICIENCY -1",
                                    &Q3dSettings::eddy_viscosity_vertical_efficiency, -1.0}}) {
    ASSERT_TRUE(q3d_cards(s, cd.d, make_card(c.line))) << c.line;
    EXPECT_EQ(s.*c.field, c.value) << c.line;
  }
  // Any nonzero factor switches the wave-current interaction on, and 0 switches it off.
  ASSERT_TRUE(q3d_cards(s, cd.d, make_card("WAVE_CUR_DEV_INTER_FACTOR 0.2")));
  EXPECT_TRUE(s.quasi3d_wave_current);
  ASSERT_TRUE(q3d_cards(s, cd.d, make_card("WAVE_CUR_DEV_INTER_FACTOR 0")));
  EXPECT_FALSE(s.quasi3d_wave_current);
  // A card with an unknown name is not taken, so the caller can pass it on to other readers.
  EXPECT_FALSE(q3d_cards(s, cd.d, make_card("QUASI3D_SOMETHING ON")));
  // Emptying the captured stream leaves only the `q3d_print` output for the checks below.
  cd.out.str("");
  q3d_print(s, cd.d);
  EXPECT_NE(cd.screen().find("\n\nQuasi-3D Mode:                  ON  (BETA)\n"),
            std::string::npos);
  EXPECT_NE(cd.screen().find("    Streamwise:                 POWER               \n"),
            std::string::npos);
  // The floored base of 1e-6 prints as 0.00000, since the summary shows five decimals.
  EXPECT_NE(cd.screen().find("    Base Value:                 0.00000\n"), std::string::npos);
}

}  // namespace
}  // namespace kav
