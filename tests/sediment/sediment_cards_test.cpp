// The run, transport-model, adaptation, bed-slope and inflow cards of the sediment reader.
#include <gtest/gtest.h>

#include <cmath>

#include "sed_cards_harness.h"

namespace kav::testing {
namespace {

using S = const SedSettings&;

// With only non-sediment cards the read does not fail, both cards come back untaken and each
// sediment setting keeps its initial value, so this test records the defaults the other tests
// change.
TEST(SedCards, NoSedimentCardsLeaveTheDefaults) {
  const SedOutcome o = read_sed_cards("GRID_FILE bay.cart\nMANNINGS_N_CONSTANT 0.02\n");
  EXPECT_FALSE(o.fatal);
  // Untaken cards come back by name in the order they appear in the input.
  EXPECT_EQ(o.not_taken, (std::vector<std::string>{"GRID_FILE", "MANNINGS_N_CONSTANT"}));
  const SedSettings& s = o.s;
  EXPECT_FALSE(s.calc_sediment_transport);
  EXPECT_EQ(s.morph_accel_factor, 1.0);
  EXPECT_TRUE(s.bed_composition_calc);
  EXPECT_EQ(s.sediment_max_iter, -1);
  EXPECT_EQ(s.sed_bed_max_iter, 10);
  EXPECT_EQ(s.sed_conc_res_tol, 1.0e-8);
  EXPECT_EQ(s.sed_trans_formulation, 1);
  EXPECT_EQ(s.total_load_corr_factor, 0.3);
  EXPECT_EQ(s.capacity_max_total, 200.0);
  EXPECT_EQ(s.hiding_exposure_formulation, -1);
  EXPECT_EQ(s.hid_exp_cor_max, 100.0);
  EXPECT_EQ(s.sediment_density, 2650.0);
  EXPECT_EQ(s.sediment_porosity, 0.4);
  EXPECT_EQ(s.active_layer_min_thickness, 1.0e-4);
  EXPECT_EQ(s.adaptation_length_total_deposition, 5.0);
  EXPECT_EQ(s.adaptation_coefficient_suspended, 2.0);
  EXPECT_EQ(s.avalanche_critical_bedslope, 32.0);
  EXPECT_EQ(s.avalanche_max_iterations, 200);
  EXPECT_EQ(s.bedslope_capacity_formulation, -1);
  EXPECT_EQ(s.bedslope_bedload_coefficient, 1.6);
  EXPECT_EQ(s.nsed, 0);
  EXPECT_EQ(s.nlay, 0);
  EXPECT_TRUE(s.singlesize);
  EXPECT_TRUE(s.sed_classes.empty());
  EXPECT_TRUE(s.bed_layers.empty());
  EXPECT_TRUE(s.sed_flux_cellstrings.empty());
  // sed_pct_slot turns a percentile into a slot number: 50 gives 8 and 95 gives 13, while 51,
  // which has no slot, gives 0.
  EXPECT_EQ(sed_pct_slot(50), 8);
  EXPECT_EQ(sed_pct_slot(95), 13);
  EXPECT_EQ(sed_pct_slot(51), 0);
}

// A factor of 0, or of 1 and above, is accepted, and one above 30 only warns. Start times without
// a unit are days, so 2 gives 48 hours, and negative times become 0. The ramp switch moves the
// start only when RAMP_DURATION came first.
TEST(SedCards, RunCards) {
  const std::vector<SedCase> rows = {
      {"accel 0.5 is fatal", "MORPH_ACCEL_FACTOR 0.5\n", nullptr, true,
       "ERROR: Invalid value for morphologic acceleration factor\n"
       "  Must be larger than 1.0 or equal to 0.0"},
      {"accel negative is fatal", "MORPH_ACCEL_FACTOR -1\n", nullptr, true,
       "Invalid value for morphologic acceleration factor"},
      {"accel 0", "MORPH_ACCEL_FACTOR 0\n", [](S s) { EXPECT_EQ(s.morph_accel_factor, 0.0); }},
      {"accel 1", "MORPH_ACCEL_FACTOR 1\n", [](S s) { EXPECT_EQ(s.morph_accel_factor, 1.0); }},
      {"accel 50 warns", "MORPH_ACCEL_FACTOR 50\n",
       [](S s) { EXPECT_EQ(s.morph_accel_factor, 50.0); }, false,
       "WARNING: Morphologic acceleration factor set above\n   the recommended upper limit of 30"},
      {"start time bare is days", "MORPH_START_TIME 2\n",
       [](S s) { EXPECT_DOUBLE_EQ(s.morph_start_time, 48.0); }},
      {"start time in hours", "BED_CHANGE_START_TIME 6 hours\n",
       [](S s) { EXPECT_DOUBLE_EQ(s.morph_start_time, 6.0); }},
      {"start time negative", "MORPH_START_TIME -3\n",
       [](S s) { EXPECT_EQ(s.morph_start_time, 0.0); }},
      {"composition start", "BED_COMP_START_TIME 0.5\n",
       [](S s) { EXPECT_DOUBLE_EQ(s.bed_comp_start_time, 12.0); }},
      {"ramp after its duration", "RAMP_DURATION 1\nCALC_MORPH_DURING_RAMP OFF\n",
       [](S s) {
         // RAMP_DURATION 1 is one day, so turning morphology off during the ramp moves the start
         // to 24 hours; in the next row the same cards in reverse order leave it at 0.
         EXPECT_DOUBLE_EQ(s.morph_start_time, 24.0);
         EXPECT_FALSE(s.morph_during_ramp_calc);
       }},
      {"ramp before its duration", "MORPH_DURING_RAMP_CALC OFF\nRAMP_DURATION 1\n",
       [](S s) { EXPECT_EQ(s.morph_start_time, 0.0); }},
      {"ramp on keeps the start",
       "RAMP_DURATION 1\nMORPH_START_TIME 3 hrs\nCALC_MORPH_DURING_RAMP ON\n",
       [](S s) {
         // With the switch ON, the start from its own card (3 hours) stays in place of the ramp's
         // 24.
         EXPECT_DOUBLE_EQ(s.morph_start_time, 3.0);
         EXPECT_TRUE(s.morph_during_ramp_calc);
       }},
      {"max iterations at least 5", "SEDIMENT_MAX_ITERATIONS 3\n",
       [](S s) { EXPECT_EQ(s.sediment_max_iter, 5); }},
      {"switches", "CALC_BED_COMPOSITION OFF\nGLOBAL_SEDIMENT_BALANCE ON\nSEDIMENT_COUPLING OFF\n",
       [](S s) {
         // Each switch takes only ON or OFF; any other word stops the read, as a row below shows.
         EXPECT_FALSE(s.bed_composition_calc);
         EXPECT_TRUE(s.global_sediment_balance);
         EXPECT_FALSE(s.sediment_coupling);
       }},
      {"calc on is only read here", "CALC_SEDIMENT_TRANSPORT ON\n",
       [](S s) { EXPECT_TRUE(s.calc_sediment_transport); }},
      {"on/off word wrong is fatal", "GLOBAL_SEDIMENT_BUDGET MAYBE\n", nullptr, true,
       "ERROR: Invalid value for card GLOBAL_SEDIMENT_BUDGET: MAYBE\n"
       "  The value must be either ON or OFF"},
      {"hard bottom NONE", "HARDBOTTOM_DATASET NONE\n", [](S s) { EXPECT_FALSE(s.hardbottom_on); }},
      {"hard bottom given", "HARDBOTTOM_DATASET Datasets/HardBottom\n",
       [](S s) {
         // NONE turns the hard bottom off; any other value turns it on and is kept as the dataset
         // path, while the file is the case's grid file, not a name from the card.
         EXPECT_TRUE(s.hardbottom_on);
         EXPECT_EQ(s.hardbottom_path, "Datasets/HardBottom");
         EXPECT_TRUE(s.hardbottom_file.ends_with("case_grid.h5"));
       }},
      {"interval cards are taken and said to be unused",
       "SED_TRAN_CALC_INTERVAL 600\nMORPH_UPDATE_INTERVAL 1 hrs\n",
       [](S s) { EXPECT_EQ(s.morph_accel_factor, 1.0); }, false,
       "WARNING: The card SED_TRAN_CALC_INTERVAL is not used: 600 is not taken\n"
       "  The sediment transport and bed change are computed at every flow step\n"
       "  Line 1 of"},
      {"the second interval card is said to be unused too",
       "MORPH_UPDATE_INTERVAL 1 hrs\n",
       [](S s) { EXPECT_EQ(s.morph_accel_factor, 1.0); }, false,
       "WARNING: The card MORPH_UPDATE_INTERVAL is not used: 1 is not taken"},
      {"cohesive 19", "COHESIVE_SEDIMENT 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\n",
       [](S s) {
         // A flag of 1 turns cohesive sediment on and the 19 values after it fill
         // cohesive_params[0] to [18] in order; a flag of 0 alone turns it off.
         EXPECT_TRUE(s.cohesive_sediment);
         EXPECT_EQ(s.cohesive_params[0], 1.0);
         EXPECT_EQ(s.cohesive_params[18], 19.0);
       }},
      {"cohesive off", "COHESIVE_SEDIMENT 0\n", [](S s) { EXPECT_FALSE(s.cohesive_sediment); }},
      {"cohesive simple", "COHESIVE_SEDIMENT_SIMPLE 1 1 3 6 9 12 13 15 16\n",
       [](S s) {
         // The simple form fills only some slots: here 3 lands in [2] and 16 in [15], while [1]
         // and [18], not given, read 0.008 and 0.1.
         EXPECT_TRUE(s.cohesive_sediment);
         EXPECT_EQ(s.cohesive_params[2], 3.0);
         EXPECT_EQ(s.cohesive_params[15], 16.0);
         EXPECT_EQ(s.cohesive_params[1], 0.008);
         EXPECT_EQ(s.cohesive_params[18], 0.1);
       }},
      {"cohesive short list", "COHESIVE_SEDIMENT 1 1 2 3\n", nullptr, true,
       "ERROR: Invalid Card Specification:\nCOHESIVE_SEDIMENT 1 1 2 3\n  Missing Card Value\n"
       "  Line 1 of"},
      {"consolidation with two layers",
       "BED_LAYERS_MAX_NUMBER 2\nBED_CONSOLIDATION 1 1 2 3 4 5 6 0.1 0.2 7 8 9 10 11\n",
       [](S s) {
         // With two bed layers the 13 numbers after the flag are all kept in order: [7] is the 0.2
         // of the pair 0.1 0.2, and [8] to [12] hold 7 to 11.
         EXPECT_TRUE(s.bed_consolidation);
         ASSERT_EQ(s.consolidation_params.size(), 13u);
         EXPECT_EQ(s.consolidation_params[7], 0.2);
         EXPECT_EQ(s.consolidation_params[8], 7.0);
         EXPECT_EQ(s.consolidation_params[12], 11.0);
       }},
      {"unreadable number names the line", "\nSEDIMENT_MAX_ITERATIONS many\n", nullptr, true,
       "Invalid Card Specification:\nSEDIMENT_MAX_ITERATIONS many\n  Invalid Card Value: many\n"
       "  Line 2 of"},
  };
  // Each row gives a name, the card text, a check on the settings (nullptr where the read must
  // stop), whether the read is fatal and a piece of the expected output.
  for (const SedCase& r : rows) run_sed_case(r);
}

// Both iteration cards set the sediment count in the settings and in the solver's iteration
// arrays, with a floor of 5: 20 stays 20 and 2 becomes 5.
TEST(SedCards, TransportIterationsSetBothCounts) {
  const SedOutcome o = read_sed_cards("SEDIMENT_TRANSPORT_ITERATIONS 20\n");
  EXPECT_EQ(o.s.sed_iter_in, 20);
  // Equation codes count from 1 and the solver arrays from 0, hence eq_sediment - 1.
  EXPECT_EQ(o.ss.iter[eq_sediment - 1], 20);
  EXPECT_EQ(o.ss.iter_in[eq_sediment - 1], 20);
  const SedOutcome few = read_sed_cards("SEDIMENT_CONCENTRATION_ITERATIONS 2\n");
  EXPECT_EQ(few.s.sed_iter_in, 5);
  EXPECT_EQ(few.ss.iter_in[eq_sediment - 1], 5);
}

// Unrecognised cards with sediment-like names are not errors; they come back untaken, like the
// cards of other readers.
TEST(SedCards, UnknownCardIsNotTaken) {
  const SedOutcome o = read_sed_cards("SEDIMENT_COLOUR BLUE\nD50_DATA a b\n");
  EXPECT_FALSE(o.fatal);
  EXPECT_EQ(o.not_taken, (std::vector<std::string>{"SEDIMENT_COLOUR", "D50_DATA"}));
}

// Each model name shown sets the transport model to 3 and picks a capacity formula, except A-D,
// which stops the read. A later TRANSPORT_FORMULA card replaces the capacity formula, an unknown
// name (XYZ) leaves the previous one, and the total-load correction method follows the last of the
// profile and factor cards.
TEST(SedCards, TransportModelAndCapacity) {
  const std::vector<SedCase> rows = {
      {"WATANABE", "SED_TRAN_FORMULATION WATANABE\n",
       [](S s) {
         EXPECT_EQ(s.sed_trans_formulation, 3);
         EXPECT_EQ(s.sed_capacity_formula, 3);
       }},
      {"LUND_VETR", "SED_TRANS_FORMULATION LUND_VETR\n",
       [](S s) {
         EXPECT_EQ(s.sed_trans_formulation, 3);
         EXPECT_EQ(s.sed_capacity_formula, 2);
       }},
      {"WATERFALL", "SED_TRAN_FORMULATION WATERFALL\n",
       [](S s) {
         EXPECT_EQ(s.sed_trans_formulation, 3);
         EXPECT_EQ(s.sed_capacity_formula, 3);
       }},
      {"EXNER", "SED_TRAN_FORMULATION EXNER\n",
       [](S s) {
         EXPECT_EQ(s.sed_trans_formulation, 3);
         EXPECT_EQ(s.sed_capacity_formula, 1);
       }},
      {"A-D fatal", "SED_TRAN_FORMULATION A-D\n", nullptr, true,
       "ERROR: A-D model is currently not supported in the inline model"},
      {"CERC keeps",
       "SED_TRAN_FORMULATION EXNER\nTRANSPORT_FORMULA WU\nSED_TRAN_FORMULATION CERC\n",
       [](S s) {
         // CERC sets the model but leaves the capacity formula that WU chose before it, so 5
         // stays.
         EXPECT_EQ(s.sed_trans_formulation, 3);
         EXPECT_EQ(s.sed_capacity_formula, 5);
       }},
      {"formula after model", "SED_TRAN_FORMULATION WATANABE\nTRANSPORT_FORMULA SOULSBY\n",
       [](S s) { EXPECT_EQ(s.sed_capacity_formula, 4); }},
      {"VAN", "TRANSPORT_FORMULA VAN\n", [](S s) { EXPECT_EQ(s.sed_capacity_formula, 2); }},
      {"VAN_RIJN", "NET_TRANSPORT_CAPACITY VAN_RIJN\n",
       [](S s) { EXPECT_EQ(s.sed_capacity_formula, 2); }},
      {"WU", "TRANSPORT_FORMULA WU\n", [](S s) { EXPECT_EQ(s.sed_capacity_formula, 5); }},
      {"LUMP", "TRANSPORT_FORMULA WU\nTRANSPORT_FORMULA LUMP\n",
       [](S s) { EXPECT_EQ(s.sed_capacity_formula, 1); }},
      {"XYZ", "TRANSPORT_FORMULA SOULSBY\nTRANSPORT_FORMULA XYZ\n",
       [](S s) { EXPECT_EQ(s.sed_capacity_formula, 4); }},
      {"ROUSE", "CONCENTRATION_PROFILE ROUSE\n",
       [](S s) {
         // ROUSE and VAN_RIJN both switch the total-load correction method to 2; only the profile
         // code differs between them.
         EXPECT_EQ(s.concentration_profile, 2);
         EXPECT_EQ(s.total_load_corr_method, 2);
       }},
      {"VAN_RIJN profile", "CONCENTRATION_PROFILE VAN_RIJN\n",
       [](S s) {
         EXPECT_EQ(s.concentration_profile, 4);
         EXPECT_EQ(s.total_load_corr_method, 2);
       }},
      {"profile unmatched", "CONCENTRATION_PROFILE ROUSE\nCONCENTRATION_PROFILE PARABOLIC\n",
       [](S s) {
         // An unmatched profile name does not keep the earlier choice: it sets profile 1 and
         // method 1.
         EXPECT_EQ(s.concentration_profile, 1);
         EXPECT_EQ(s.total_load_corr_method, 1);
       }},
      {"factor 2.0", "TOTAL_LOAD_CORR_FACTOR_CONSTANT 2.0\n",
       [](S s) {
         // A constant factor chooses method 0 and is clamped to [0.01, 1.0], with a warning at
         // either end.
         EXPECT_EQ(s.total_load_corr_factor, 1.0);
         EXPECT_EQ(s.total_load_corr_method, 0);
       },
       false, "WARNING: Total-load correction factor set larger than 1.0\n  Limiting to 1.0"},
      {"factor 0.001", "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.001\n",
       [](S s) {
         EXPECT_EQ(s.total_load_corr_factor, 0.01);
         EXPECT_EQ(s.total_load_corr_method, 0);
       },
       false,
       "WARNING: Total-load correction factor set to unrealistically\n"
       "  small value lower than 0.01\n  Limiting to 0.01"},
      {"factor 0.5", "TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5\n",
       [](S s) {
         EXPECT_EQ(s.total_load_corr_factor, 0.5);
         EXPECT_EQ(s.total_load_corr_method, 0);
       }},
      {"profile after factor",
       "TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5\nCONCENTRATION_PROFILE LUND-VETR\n",
       [](S s) {
         // A profile card read after the factor overrides its method 0; LUND-VETR gives profile 3
         // and method 1, not the 2 that ROUSE gives.
         EXPECT_EQ(s.concentration_profile, 3);
         EXPECT_EQ(s.total_load_corr_method, 1);
       }},
      {"plain reals",
       "CAPACITY_MAX_TOTAL 150\nBED_LOAD_SCALE_FACTOR 0.5\nSUSP_LOAD_SCALE_FACTOR 2\n"
       "A_COEFFICIENT_WATANABE 0.3\nBEDLOAD_DISPERSION_PARAMETER -1\n"
       "ONSHORE_SED_TRANS_SCALE_FACTOR 0.1\nOFFSHORE_SED_TRANS_SCALE_FACTOR 0.2\n"
       "ROLLER_SED_TRANS_SCALE_FACTOR 0.3\nUNDERTOW_SED_TRANS_SCALE_FACTOR 0.4\n"
       "WAVE_ASYM_SED_TRANS_SCALE_FACTOR 0.6\nHID_EXP_COR_MIN 0.2\nWAVE-INDUCED_SED_TRANS ON\n",
       [](S s) {
         // These cards are stored as read, with no clamping: a negative dispersion parameter stays
         // -1.
         EXPECT_EQ(s.capacity_max_total, 150.0);
         EXPECT_EQ(s.bed_load_scale_factor, 0.5);
         EXPECT_EQ(s.susp_load_scale_factor, 2.0);
         EXPECT_EQ(s.a_coefficient_watanabe, 0.3);
         EXPECT_EQ(s.bedload_dispersion_parameter, -1.0);
         EXPECT_EQ(s.onshore_sed_trans_scale_factor, 0.1);
         EXPECT_EQ(s.offshore_sed_trans_scale_factor, 0.2);
         EXPECT_EQ(s.roller_sed_trans_scale_factor, 0.3);
         EXPECT_EQ(s.undertow_sed_trans_scale_factor, 0.4);
         EXPECT_EQ(s.wave_asym_sed_trans_scale_factor, 0.6);
         EXPECT_EQ(s.hid_exp_cor_min, 0.2);
         EXPECT_TRUE(s.wave_induced_sed_trans);
       }},
      {"HAYASHI", "HIDING_EXPOSURE_FORMULATION HAYASHI\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_formulation, 0); }, false,
       "WARNING: Invalid Sediment Hiding and Exposure Formula:\nHAYASHI"},
      {"ASHIDA_MICHIUE", "HIDING_EXPOSURE_FORMULA ASHIDA_MICHIUE\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_formulation, 0); }, false,
       "Invalid Sediment Hiding and Exposure Formula:\nASHIDA_MICHIUE"},
      {"PARKER", "HIDING_EXPOSURE_FORMULATION PARKER\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_formulation, 2); }},
      {"EGIAZAROFF", "HIDING_EXPOSURE_FORMULATION EG\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_formulation, 1); }},
      {"WU hiding", "HIDING_EXPOSURE_FORMULATION WU\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_formulation, 3); }},
      {"parker lower case", "HIDING_EXPOSURE_FORMULATION parker\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_formulation, 0); }, false,
       "Invalid Sediment Hiding and Exposure Formula:\nparker"},
      {"coefficient 15", "HIDING_EXPOSURE_COEFFICIENT 15\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_coef, 10.0); }},
      {"coefficient -3", "HIDING_EXPOSURE_COEF -3\n",
       [](S s) { EXPECT_EQ(s.hiding_exposure_coef, 0.0); }},
      {"max with units", "HID_EXP_COR_MAX 50\nHIDING_EXPOSURE_MAXIMUM 60\n",
       [](S s) { EXPECT_EQ(s.hid_exp_cor_max, 60.0); }},
      {"max missing", "HIDING_EXPOSURE_CORRECTION_MAXIMUM\n", nullptr, true,
       "Invalid Card Specification:\nHIDING_EXPOSURE_CORRECTION_MAXIMUM\n  Missing Card Value"},
      {"max with a length unit", "HID_EXP_COR_MAX 50 m\n", nullptr, true, "Unit conversion error"},
      {"schmidt after mix", "SEDIMENT_CONSTANT_MIX_COEFFICIENT 0.01\nSCHMIDT_NUMBER 0.7\n",
       [](S s) {
         // The two mixing cards share one switch, and the later card decides it: the Schmidt
         // number read last turns constant mixing off, though the coefficient stays stored.
         EXPECT_FALSE(s.constant_mix_on);
         EXPECT_EQ(s.schmidt_number, 0.7);
         EXPECT_EQ(s.sediment_constant_mix_coefficient, 0.01);
       }},
      {"mix after schmidt", "SCHMIDT_NUMBER 0.7\nSEDIMENT_CONSTANT_MIX_COEFF 0.02\n",
       [](S s) {
         EXPECT_TRUE(s.constant_mix_on);
         EXPECT_EQ(s.sediment_constant_mix_coefficient, 0.02);
       }},
  };
  // Hiding formula names are matched with case, so "parker" is refused, and an unknown name sets 0
  // with a warning. The hiding coefficient is clamped to [0, 10], and a length unit on the maximum
  // is a unit conversion error.
  for (const SedCase& r : rows) run_sed_case(r);
}

// Total lengths of -1 and -2 choose methods 5 and 6 and are stored as given; any other value of 0
// or less becomes 0.1 with method 1. Lengths are converted to metres, so 10 ft gives 3.048.
TEST(SedCards, Adaptation) {
  // total builds the check for one row; it captures its arguments by value because the returned
  // lambda is called after total has returned.
  auto total = [](int method, double len) {
    return [=](S s) {
      EXPECT_EQ(s.adaptation_method_total, method);
      EXPECT_DOUBLE_EQ(s.adaptation_length_total, len);
    };
  };
  // Suspended-method numbers are not stored as given: 2 gives 5, 1 gives 6 and 3 gives 1. The
  // suspended coefficient is floored at 0, so -1 reads 0.
  const std::vector<SedCase> rows = {
      {"total -1", "ADAPTATION_LENGTH_TOTAL -1\n", total(5, -1.0)},
      {"total -2", "ADAPTATION_LENGTH_TOTAL -2\n", total(6, -2.0)},
      {"total -1.5", "ADAPTATION_LENGTH_TOTAL -1.5\n", total(1, 0.1)},
      {"total 0", "ADAPTATION_LENGTH_TOTAL 0\n", total(1, 0.1)},
      {"total 25", "ADAPTATION_LENGTH_TOTAL 25\n", total(1, 25.0)},
      {"total in feet", "ADAPTATION_LENGTH_TOTAL 10 ft\n", total(1, 3.048)},
      {"time then length", "ADAPTATION_TIME_TOTAL 3\n",
       [](S s) {
         // ADAPTATION_TIME_TOTAL alone switches the method to 2; a bare time is in seconds, and in
         // the next row 1 min reads 60.
         EXPECT_EQ(s.adaptation_method_total, 2);
         EXPECT_EQ(s.adaptation_time_total, 3.0);
       }},
      {"time in minutes", "ADAPTATION_TIME_TOTAL 1 min\nADAPTATION_LENGTH_TOTAL 20\n",
       [](S s) {
         // A length card read after the time card sets the method back to 1 but keeps the time.
         EXPECT_EQ(s.adaptation_method_total, 1);
         EXPECT_EQ(s.adaptation_time_total, 60.0);
         EXPECT_EQ(s.adaptation_length_total, 20.0);
       }},
      {"method SPATIAL_LENGTH", "ADAPTATION_METHOD_TOTAL SPATIAL_LENGTH\n",
       [](S s) { EXPECT_EQ(s.adaptation_method_total, 3); }},
      {"method SPATIAL", "ADAPTATION_METHOD_TOTAL SPATIAL\n",
       [](S s) { EXPECT_EQ(s.adaptation_method_total, 1); }},
      {"susp 2", "ADAPTATION_COEFF_METHOD_SUSP 2\n",
       [](S s) { EXPECT_EQ(s.adaptation_coeff_method_susp, 5); }},
      {"susp 1", "ADAPTATION_COEFF_SUSPENDED 1\n",
       [](S s) { EXPECT_EQ(s.adaptation_coeff_method_susp, 6); }},
      {"susp 3", "ADAPTATION_COEFF_SUSPENDED 3\n",
       [](S s) { EXPECT_EQ(s.adaptation_coeff_method_susp, 1); }},
      {"susp method word", "ADAPTATION_METHOD_SUSPENDED XBEACH\n",
       [](S s) { EXPECT_EQ(s.adaptation_coeff_method_susp, 8); }},
      {"bed -0.05 then 4", "ADAPTATION_LENGTH_BED -0.05\n",
       [](S s) {
         // A negative bed length chooses method 5 and keeps its magnitude, 0.05, while the depth
         // factor reads 0.1.
         EXPECT_EQ(s.adaptation_method_bed, 5);
         EXPECT_DOUBLE_EQ(s.adaptation_length_bed, 0.05);
         EXPECT_DOUBLE_EQ(s.adaptation_depth_factor_bed, 0.1);
       }},
      {"bed 4 after", "ADAPTATION_LENGTH_BED -0.05\nADAPTATION_LENGTH_BED 4\n",
       [](S s) {
         // Once method 5 is chosen, a later positive length keeps the method and sets both the
         // length and the depth factor to 4; alone, in the next row, 4 gives method 1.
         EXPECT_EQ(s.adaptation_method_bed, 5);
         EXPECT_EQ(s.adaptation_length_bed, 4.0);
         EXPECT_EQ(s.adaptation_depth_factor_bed, 4.0);
       }},
      {"bed 4 alone", "ADAPTATION_LENGTH_BED 4\n",
       [](S s) {
         EXPECT_EQ(s.adaptation_method_bed, 1);
         EXPECT_EQ(s.adaptation_length_bed, 4.0);
       }},
      {"depth factor -3", "ADAPTATION_DEPTH_FACTOR_BED -3\n",
       [](S s) {
         // The depth-factor card also chooses method 5 and stores the magnitude, so -3 reads 3.
         EXPECT_EQ(s.adaptation_depth_factor_bed, 3.0);
         EXPECT_EQ(s.adaptation_method_bed, 5);
       }},
      {"bed method word", "ADAPTATION_METHOD_BED CONSTANT_TIME\n",
       [](S s) { EXPECT_EQ(s.adaptation_method_bed, 2); }},
      {"coefficient -1", "ADAPTATION_COEFFICIENT_SUSPENDED -1\n",
       [](S s) { EXPECT_EQ(s.adaptation_coefficient_suspended, 0.0); }},
      {"stored lengths and times",
       "ADAPTATION_EROS_LENGTH_TOTAL 11\nADAPTATION_DEPOSITION_LENGTH_TOTAL 6\n"
       "ADAPTATION_LENGTH_SUSPENDED 12\nADAPTATION_TIME_SUSPENDED 3\n"
       "ADAPTATION_EROS_LENGTH_SUSPENDED 13\nADAPTATION_DEPOS_LENGTH_SUSPENDED 7\n"
       "ADAPTATION_TIME_BED 4\nADAPTATION_EROS_LENGTH_BED 14\nADAPTATION_DEPO_LENGTH_BED 8\n"
       "ADAPTATION_LENGTH_DATASET bay_grid.h5 Datasets/Lt\n",
       [](S s) {
         EXPECT_EQ(s.adaptation_length_total_erosion, 11.0);
         EXPECT_EQ(s.adaptation_length_total_deposition, 6.0);
         EXPECT_EQ(s.adaptation_length_suspended, 12.0);
         EXPECT_EQ(s.adaptation_time_suspended, 3.0);
         EXPECT_EQ(s.adaptation_eros_length_suspended, 13.0);
         EXPECT_EQ(s.adaptation_depos_length_suspended, 7.0);
         EXPECT_EQ(s.adaptation_time_bed, 4.0);
         EXPECT_EQ(s.adaptation_eros_length_bed, 14.0);
         EXPECT_EQ(s.adaptation_depo_length_bed, 8.0);
         EXPECT_EQ(s.adaptation_length_file, "bay_grid.h5");
         EXPECT_EQ(s.adaptation_length_path, "Datasets/Lt");
         // None of these lengths, times or the dataset card moves either method off its initial 1.
         EXPECT_EQ(s.adaptation_method_total, 1);
         EXPECT_EQ(s.adaptation_method_bed, 1);
       }},
  };
  for (const SedCase& r : rows) run_sed_case(r);
}

// REPOSE_ANGLE turns avalanching on, and an angle at or just under 90 degrees turns it off. The
// bedload coefficient is clamped to [0, 4] and the suspended one to at most 0.06. DEYX gives the
// same 1 as DEY, BA the same 2 as BAILARD, and NONE leaves the earlier choice.
TEST(SedCards, SlopeAvalancheInflow) {
  const std::vector<SedCase> rows = {
      {"repose 30", "REPOSE_ANGLE 30\n",
       [](S s) {
         EXPECT_TRUE(s.use_avalanching);
         EXPECT_EQ(s.avalanche_critical_bedslope, 30.0);
       }},
      {"repose 90", "REPOSE_ANGLE 30\nAVALANCHE_CRITICAL_BEDSLOPE 90\n",
       [](S s) { EXPECT_FALSE(s.use_avalanching); }},
      {"repose 89.99999", "USE_AVALANCHING ON\nREPOSE_ANGLE 89.99999\n",
       [](S s) { EXPECT_FALSE(s.use_avalanching); }},
      {"repose 4 keeps", "USE_AVALANCHING ON\nREPOSE_ANGLE 4\n",
       [](S s) {
         // An angle of 4 degrees is kept, with a warning that it is small.
         EXPECT_TRUE(s.use_avalanching);
         EXPECT_EQ(s.avalanche_critical_bedslope, 4.0);
       },
       false, "WARNING: Small input avalanching bed-slope angle:\nRepose angle: "},
      {"repose radians", "REPOSE_ANGLE 0.5 radians\n",
       [](S s) {
         EXPECT_TRUE(s.use_avalanching);
         // Angles are converted to degrees: 0.5 radians times 180/π gives 28.6479.
         EXPECT_NEAR(s.avalanche_critical_bedslope, 28.6479, 1e-4);
       }},
      {"use off after repose", "REPOSE_ANGLE 30\nUSE_AVALANCHING OFF\n",
       [](S s) {
         // USE_AVALANCHING OFF read after the angle turns avalanching off, while the angle itself
         // stays.
         EXPECT_FALSE(s.use_avalanching);
         EXPECT_EQ(s.avalanche_critical_bedslope, 30.0);
       }},
      {"avalanche iterations and relax",
       "AVALANCHING_MAX_ITERATIONS 50\nAVALANCHE_RELAX_COEF 0.3\n",
       [](S s) {
         EXPECT_EQ(s.avalanche_max_iterations, 50);
         EXPECT_EQ(s.avalanche_relax_coefficient, 0.3);
       }},
      {"diffusion 0 then 0.2", "BEDSLOPE_DIFFUSION_COEFFICIENT 0\nSLOPE_COEFFICIENT 0.2\n",
       [](S s) {
         // The later SLOPE_COEFFICIENT card stores 0.2, yet the diffusion switch stays off.
         EXPECT_FALSE(s.bedslope_diffusion_on);
         EXPECT_EQ(s.bedslope_diffusion_coefficient, 0.2);
       }},
      {"DEY", "BEDSLOPE_CAPACITY_FORMULATION DEY\n",
       [](S s) { EXPECT_EQ(s.bedslope_capacity_formulation, 1); }},
      {"DEYX", "BEDSLOPE_TRANSPORT_FORMULATION DEYX\n",
       [](S s) { EXPECT_EQ(s.bedslope_capacity_formulation, 1); }},
      {"BAILARD", "BEDSLOPE_CAPACITY_FORMULATION BAILARD\n",
       [](S s) { EXPECT_EQ(s.bedslope_capacity_formulation, 2); }},
      {"BA", "BEDSLOPE_CAPACITY_FORMULATION BA\n",
       [](S s) { EXPECT_EQ(s.bedslope_capacity_formulation, 2); }},
      {"WU_WANG", "BEDSLOPE_CAPACITY_FORMULATION WU_WANG\n",
       [](S s) { EXPECT_EQ(s.bedslope_capacity_formulation, 3); }},
      {"NONE", "BEDSLOPE_CAPACITY_FORMULATION DEY\nBEDSLOPE_CAPACITY_FORMULATION NONE\n",
       [](S s) { EXPECT_EQ(s.bedslope_capacity_formulation, 1); }},
      {"bedload 5", "BEDSLOPE_BEDLOAD_COEFFICIENT 5\n",
       [](S s) { EXPECT_EQ(s.bedslope_bedload_coefficient, 4.0); }},
      {"bedload -1", "BEDSLOPE_BEDLOAD_COEFFICIENT -1\n",
       [](S s) { EXPECT_EQ(s.bedslope_bedload_coefficient, 0.0); }},
      {"suspended 0.1", "BEDSLOPE_SUSPENDED_COEFFICIENT 0.1\n",
       [](S s) { EXPECT_EQ(s.bedslope_suspended_coefficient, 0.06); }},
      {"clear water after factor",
       "SEDIMENT_INFLOW_LOADING_FACTOR 0.8\nSEDIMENT_INFLOW_BC CLEAR_WATER\n",
       [](S s) {
         // CLEAR_WATER zeroes a loading factor read before it, while a factor read after it stays,
         // as the next row shows; CAPACITY keeps the factor, and both give inflow type 1.
         EXPECT_EQ(s.sediment_inflow_loading_factor, 0.0);
         EXPECT_EQ(s.sediment_inflow_bc, 1);
       }},
      {"factor after clear water",
       "SEDIMENT_INFLOW_BC CLEAR_WATER\nSEDIMENT_INFLOW_LOADING_FACTOR 0.8\n",
       [](S s) { EXPECT_EQ(s.sediment_inflow_loading_factor, 0.8); }},
      {"capacity keeps the factor",
       "SEDIMENT_INFLOW_LOADING_FACTOR 0.8\nSEDIMENT_INFLOW_BC CAPACITY\n",
       [](S s) {
         EXPECT_EQ(s.sediment_inflow_loading_factor, 0.8);
         EXPECT_EQ(s.sediment_inflow_bc, 1);
       }},
      {"inflow rate", "SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 12.5\n",
       [](S s) {
         EXPECT_EQ(s.sediment_inflow_bc, 2);
         EXPECT_EQ(s.sediment_inflow_transport_rate, 12.5);
       }},
      {"three flux strings",
       "SEDIMENT_FLUX_CELLSTRING A.h5 S1\nSEDIMENT_SOURCE_CELLSTRING Q.h5 R1\n"
       "SEDIMENT_FLUX_CELLSTRING B.h5 S2\nSEDIMENT_FLUX_CELLSTRING C.h5 S3\n",
       [](S s) {
         // Flux cell strings gather every name in order, but only the last card's file is kept;
         // source cell strings form their own list with their own file.
         EXPECT_EQ(s.sed_flux_cellstrings, (std::vector<std::string>{"S1", "S2", "S3"}));
         EXPECT_EQ(s.sed_flux_file, "C.h5");
         EXPECT_EQ(s.sed_source_cellstrings, (std::vector<std::string>{"R1"}));
         EXPECT_EQ(s.sed_source_file, "Q.h5");
       }},
      {"cell string without a name", "SEDIMENT_SOURCE_CELLSTRING Q.h5\n", nullptr, true,
       "Invalid Card Specification:\nSEDIMENT_SOURCE_CELLSTRING Q.h5\n  Missing Card Value"},
  };
  for (const SedCase& r : rows) run_sed_case(r);
}

TEST(SedCards, LongCellStringNameSurvives) {
  // A 150-character name must come back whole, and the card after it must still be read.
  const std::string long_name(150, 'x');
  const SedOutcome o = read_sed_cards("SEDIMENT_FLUX_CELLSTRING A.h5 " + long_name +
                                      "\nSEDIMENT_FLUX_CELLSTRING B.h5 S2\n");
  // ASSERT rather than EXPECT, so the index below is read only when both names are there.
  ASSERT_EQ(o.s.sed_flux_cellstrings.size(), 2u);
  EXPECT_EQ(o.s.sed_flux_cellstrings[0], long_name);
}

}  // namespace
}  // namespace kav::testing
