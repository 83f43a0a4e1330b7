// Size-class and bed-layer records and their blocks.
#include <gtest/gtest.h>

#include "sed_cards_harness.h"

namespace kav::testing {
namespace {

using S = const SedSettings&;

// Wraps card text in size-class BEGIN and END lines so each row can build one block.
std::string class_block(const std::string& body) {
  return "SEDIMENT_SIZE_CLASS_BEGIN\n" + body + "SEDIMENT_SIZE_CLASS_END\n";
}
// Wraps card text in bed-layer BEGIN and END lines in the same way.
std::string layer_block(const std::string& body) {
  return "BED_LAYER_BEGIN\n" + body + "BED_LAYER_END\n";
}

// The resize calls follow the nsed and nlay counts held in the settings, and existing records keep
// their index.
TEST(SedRecords, ResizeKeepsRecordsByPosition) {
  SedSettings s;
  // On empty settings, the layer resize gives one layer whose thickness starts at -999 and whose
  // percentile slots start as not given.
  bed_layer_resize(s);
  EXPECT_EQ(s.nlay, 1);
  ASSERT_EQ(s.bed_layers.size(), 1u);
  EXPECT_EQ(s.bed_layers[0].thickness, -999.0);
  EXPECT_FALSE(s.bed_layers[0].pct[12].given);

  // Growing from two to three classes keeps 0.4 in record 1 and gives the new record 2 the
  // defaults: diameter -1 and shape factor 0.7. Shrinking to one class drops the tail.
  s.nsed = 2;
  sed_class_resize(s);
  s.sed_classes[1].diameter = 0.4;
  s.nsed = 3;
  sed_class_resize(s);
  EXPECT_EQ(s.sed_classes[1].diameter, 0.4);
  EXPECT_EQ(s.sed_classes[2].diameter, -1.0);
  EXPECT_EQ(s.sed_classes[2].shape_factor, 0.7);
  s.nsed = 1;
  sed_class_resize(s);
  EXPECT_EQ(s.sed_classes.size(), 1u);
}

TEST(SedClassBlock, Rows) {
  const std::vector<SedCase> rows = {
      {"diameter only", class_block("DIAMETER 0.2\n"),
       [](S s) {
         // A block with only a diameter yields one class with defaults: -1 for unset values, 0 for
         // both formulas, and shape factor 0.7 with shape_given false.
         ASSERT_EQ(s.nsed, 1);
         const SedSizeClass& r = cls(s, 1);
         EXPECT_EQ(r.diameter, 0.2);
         EXPECT_EQ(r.diam_input, 1);
         EXPECT_EQ(r.fall_formula, 0);
         EXPECT_EQ(r.shear_formula, 0);
         EXPECT_EQ(r.fall_velocity, -1.0);
         EXPECT_EQ(r.shields, -1.0);
         EXPECT_EQ(r.crit_shear, -1.0);
         EXPECT_EQ(r.diam_lower, -1.0);
         EXPECT_EQ(r.shape_factor, 0.7);
         EXPECT_FALSE(r.shape_given);
         EXPECT_TRUE(s.singlesize);
       }},
      {"diameter in metres", class_block("DIAMETER 0.0002 m\n"),
       [](S s) { EXPECT_DOUBLE_EQ(cls(s, 1).diameter, 0.2); }},
      {"three blocks sorted",
       class_block("NAME coarse\nDIAMETER 0.5\nDIAMETER_LIMITS 0.4 0.6\nFALL_VELOCITY WU\n") +
           class_block("NAME fine\nDIAMETER 0.1\nSHIELDS 0.05\n") +
           class_block("NAME \"medium sand\"\nCHARACTERISTIC_DIAMETER 0.3\nSHAPE 0.9\n"),
       [](S s) {
         // Blocks are sorted by diameter, with every field moving with its class: fine 0.1, medium
         // sand 0.3, coarse 0.5. Quotes let a name hold a space, and SHIELDS sets shear formula 1.
         ASSERT_EQ(s.nsed, 3);
         EXPECT_EQ(cls(s, 1).name, "fine");
         EXPECT_EQ(cls(s, 1).diameter, 0.1);
         EXPECT_EQ(cls(s, 1).shear_formula, 1);
         EXPECT_EQ(cls(s, 1).shields, 0.05);
         EXPECT_EQ(cls(s, 2).name, "medium sand");
         EXPECT_EQ(cls(s, 2).shape_factor, 0.9);
         EXPECT_TRUE(cls(s, 2).shape_given);
         // Coarse keeps its limits and diam_input 2 from DIAMETER_LIMITS. WU given as
         // FALL_VELOCITY sets formula 3, and shape_given stays false without a SHAPE card.
         EXPECT_EQ(cls(s, 3).name, "coarse");
         EXPECT_EQ(cls(s, 3).diam_input, 2);
         EXPECT_EQ(cls(s, 3).diam_lower, 0.4);
         EXPECT_EQ(cls(s, 3).diam_upper, 0.6);
         EXPECT_EQ(cls(s, 3).fall_formula, 3);
         EXPECT_FALSE(cls(s, 3).shape_given);
       }},
      {"equal diameters",
       class_block("NAME A\nDIAMETER 0.2\n") + class_block("NAME B\nDIAMETER 0.2\n"),
       [](S s) {
         // Two equal diameters keep A before B here. The next row shows ties are not held in input
         // order: adding C gives C, B, A.
         EXPECT_EQ(cls(s, 1).name, "A");
         EXPECT_EQ(cls(s, 2).name, "B");
       }},
      {"A B C",
       class_block("NAME A\nDIAMETER 0.2\n") + class_block("NAME B\nDIAMETER 0.2\n") +
           class_block("NAME C\nDIAMETER 0.1\n"),
       [](S s) {
         EXPECT_EQ(cls(s, 1).name, "C");
         EXPECT_EQ(cls(s, 2).name, "B");
         EXPECT_EQ(cls(s, 3).name, "A");
       }},
      {"limits without diameter", class_block("DIAMETER_LIMITS 0.1 0.2\n"), nullptr, true,
       "ERROR: No characteristic grain size specified for sediment size class"},
      {"limits without diameter: what is missing", class_block("DIAMETER_LIMITS 0.1 0.2\n"),
       nullptr, true, "has no DIAMETER (or CHARACTERISTIC_DIAMETER) card"},
      {"limits without diameter: the limits given", class_block("DIAMETER_LIMITS 0.1 0.2\n"),
       nullptr, true, "Its DIAMETER_LIMITS (0.1 to 0.2 mm) bound the class"},
      {"diameter then limits", class_block("DIAMETER 0.2\nDIAMETER_BOUNDS 0.1 0.4\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).diam_input, 2); }},
      {"limits then diameter", class_block("DIAMETER_LIMITS 0.1 0.4\nDIAMETER 0.2\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).diam_input, 1); }},
      {"fall SOULSBY", class_block("DIAMETER 0.2\nFALL_VELOCITY SOULSBY\n"),
       [](S s) {
         // Whichever of DIAMETER and DIAMETER_LIMITS comes last sets diam_input, as the two rows
         // above show. Limits with no diameter are fatal. A formula name sets fall_formula 2 and
         // leaves the velocity at -1.
         EXPECT_EQ(cls(s, 1).fall_formula, 2);
         EXPECT_EQ(cls(s, 1).fall_velocity, -1.0);
       }},
      {"fall 0.02", class_block("DIAMETER 0.2\nFALL_VELOCITY 0.02\n"),
       [](S s) {
         // A number sets formula 1 and the velocity, and 20 mm/s becomes 0.02. Lower-case soulsby
         // is fatal, while an unknown FALL_VELOCITY_FORMULA only warns and falls back to SOULSBY.
         EXPECT_EQ(cls(s, 1).fall_formula, 1);
         EXPECT_EQ(cls(s, 1).fall_velocity, 0.02);
       }},
      {"fall in mm/s", class_block("DIAMETER 0.2\nFALL_VELOCITY 20 mm/s\n"),
       [](S s) { EXPECT_DOUBLE_EQ(cls(s, 1).fall_velocity, 0.02); }},
      {"fall soulsby lower case refused", class_block("DIAMETER 0.2\nFALL_VELOCITY soulsby\n"),
       nullptr, true,
       "ERROR: Invalid Card Specification:\nFALL_VELOCITY soulsby\n  Invalid Card Value\n  Line 3 "
       "of"},
      {"fall formula unknown", class_block("DIAMETER 0.2\nFALL_VELOCITY_FORMULA STOKES\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).fall_formula, 2); }, false,
       "WARNING: Invalid Sediment Fall Velocity Formula\n  Using SOULSBY\n"},
      {"fall formula WU", class_block("DIAMETER 0.2\nFALL_VELOCITY_FORMULA WU\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).fall_formula, 3); }},
      {"shear WU", class_block("DIAMETER 0.2\nCRITICAL_SHEAR_STRESS WU\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).shear_formula, 4); }},
      {"shear 0.15 then shields", class_block("DIAMETER 0.2\nCRITICAL_SHEAR 0.15\n"),
       [](S s) {
         // Shear codes are 1 for a Shields value, 2 for a critical stress, 3 for SOULSBY (the
         // fallback after an unknown formula) and 4 for WU.
         EXPECT_EQ(cls(s, 1).shear_formula, 2);
         EXPECT_EQ(cls(s, 1).crit_shear, 0.15);
       }},
      {"shields after shear",
       class_block("DIAMETER 0.2\nCRITICAL_STRESS 0.15\nCRITICAL_SHIELDS 0.047\n"),
       [](S s) {
         // The last of CRITICAL_STRESS and CRITICAL_SHIELDS wins: Shields 0.047 after 0.15 gives
         // formula 1.
         EXPECT_EQ(cls(s, 1).shear_formula, 1);
         EXPECT_EQ(cls(s, 1).shields, 0.047);
       }},
      {"shear formula unknown", class_block("DIAMETER 0.2\nCRITICAL_STRESS_FORMULA SHIELDS\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).shear_formula, 3); }, false,
       "WARNING: Invalid Sediment Critical Shear Stress Formula\n  Using SOULSBY\n"},
      {"shields unreadable", class_block("DIAMETER 0.2\nSHIELDS abc\n"), nullptr, true,
       "Invalid Card Specification:\nSHIELDS abc"},
      {"unknown card warns", class_block("DIAMETER 0.2\nCOLOUR red\n"),
       [](S s) { EXPECT_EQ(cls(s, 1).diameter, 0.2); }, false,
       "WARNING: Invalid Card:\nCOLOUR\n  Found in block:\n    SEDIMENT_SIZE_CLASS_BEGIN\n"},
      {"comments and END", "SEDIMENT_SIZE_CLASS_BEGIN\n! fine sand\n\n# d\nDIAMETER 0.15\nEND\n",
       [](S s) { EXPECT_EQ(cls(s, 1).diameter, 0.15); }},
  };
  for (const SedCase& r : rows) run_sed_case(r);
}

TEST(SedClassBlock, LongBlockIsReadWhole) {
  // Twelve lines between BEGIN and END, comments among them: no line goes back to the card pass.
  const std::string body =
      "NAME long\n! one\n# two\n! three\n! four\n! five\nSHAPE 0.8\n! six\n! seven\n! eight\n"
      "DIAMETER 0.25\nFALL_VELOCITY WU\n";
  // MORPH_ACCEL_FACTOR after END must still reach the settings, so the reader has to resume
  // top-level cards exactly after the block.
  const SedOutcome o = read_sed_cards(class_block(body) + "MORPH_ACCEL_FACTOR 2\n");
  ASSERT_FALSE(o.fatal) << o.screen;
  EXPECT_TRUE(o.not_taken.empty());
  ASSERT_EQ(o.s.nsed, 1);
  EXPECT_EQ(cls(o.s, 1).diameter, 0.25);
  EXPECT_EQ(cls(o.s, 1).fall_formula, 3);
  EXPECT_EQ(o.s.morph_accel_factor, 2.0);
}

// A block left open at end of file, or interrupted by another BEGIN or by END_PARAMETERS, is
// fatal. The message gives the block start line (1 or 2) or the intruding line (3).
TEST(SedBlocks, UnendedBlocksAreFatal) {
  struct Row {
    std::string cards;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\n",
       "ERROR: End of file within a SEDIMENT_SIZE_CLASS_BEGIN block\n"
       "  The block begun at line 1 of "},
      {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nBED_LAYER_BEGIN\nBED_LAYER_END\n",
       "ERROR: Found BED_LAYER_BEGIN within a SEDIMENT_SIZE_CLASS_BEGIN block\n  Line 3 of "},
      {"MORPH_ACCEL_FACTOR 1\nBED_LAYER_BEGIN\nTHICKNESS 0.5\n",
       "ERROR: End of file within a BED_LAYER_BEGIN block\n  The block begun at line 2 of "},
      {"BED_LAYER_BEGIN\nTHICKNESS 0.5\nSEDIMENT_SIZE_CLASS_BEGIN\n",
       "ERROR: Found SEDIMENT_SIZE_CLASS_BEGIN within a BED_LAYER_BEGIN block\n  Line 3 of "},
      {"BED_LAYER_BEGIN\nTHICKNESS 0.5\nEND_PARAMETERS\n",
       "ERROR: Found END_PARAMETERS within a BED_LAYER_BEGIN block"},
  };
  // SCOPED_TRACE labels a failure with its card text. Each message only has to appear somewhere in
  // the screen output.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    const SedOutcome o = read_sed_cards(r.cards);
    EXPECT_TRUE(o.fatal);
    EXPECT_NE(o.screen.find(r.message), std::string::npos) << o.screen;
  }
}

TEST(SedLayerBlock, Rows) {
  // Declares three classes so the FRACTIONS rows have a class count to be checked against.
  const std::string three = "MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4\n";
  const std::vector<SedCase> rows = {
      {"three blocks",
       layer_block("THICKNESS 0.1\n") + layer_block("THICKNESS 0.2\n") +
           layer_block("THICKNESS 0.3\n"),
       [](S s) {
         // Each unnumbered block takes the next layer, so three blocks give layers 1 to 3, all
         // defined.
         ASSERT_EQ(s.nlay, 3);
         EXPECT_EQ(lay(s, 3).thickness, 0.3);
         for (int l = 1; l <= 3; ++l) EXPECT_TRUE(lay(s, l).defined);
       }},
      {"three blocks with more layers",
       "BED_LAYERS_MAX_NUMBER 5\n" + layer_block("THICKNESS 0.1\n"),
       [](S s) {
         // A larger BED_LAYERS_MAX_NUMBER keeps 5 layers, but only the layer that had a block is
         // defined.
         EXPECT_EQ(s.nlay, 5);
         EXPECT_TRUE(lay(s, 1).defined);
         EXPECT_FALSE(lay(s, 2).defined);
       }},
      {"layer number 3 then unnumbered",
       layer_block("LAYER_NUMBER 3\nTHICKNESS 0.3\n") + layer_block("THICKNESS 0.2\n"),
       [](S s) {
         // The unnumbered block after layer 3 got layer 2, leaving layer 1 undefined at -999.
         // nbed_layer_blocks counts the two blocks, not the three layers.
         ASSERT_EQ(s.nlay, 3);
         EXPECT_EQ(lay(s, 3).thickness, 0.3);
         EXPECT_EQ(lay(s, 2).thickness, 0.2);
         EXPECT_TRUE(lay(s, 2).defined);
         EXPECT_FALSE(lay(s, 1).defined);
         EXPECT_EQ(lay(s, 1).thickness, -999.0);
         EXPECT_EQ(s.nbed_layer_blocks, 2);
       }},
      {"sigma 0.5", layer_block("SIGMA 0.5\n"), [](S s) { EXPECT_EQ(lay(s, 1).sigma, 1.1); }},
      {"sigma 12", layer_block("GEO_STD_DEV 12\n"), [](S s) { EXPECT_EQ(lay(s, 1).sigma, 10.0); }},
      {"sigma 2.5", layer_block("STANDARD_DEVIATION 2.5\n"),
       [](S s) {
         // Block sigmas are clamped like the card: 0.5 gives 1.1 and 12 gives 10.
         // STANDARD_DEVIATION alone leaves comp_input 0, whereas the top-level card sets 1.
         EXPECT_EQ(lay(s, 1).sigma, 2.5);
         EXPECT_EQ(lay(s, 1).comp_input, 0);
       }},
      {"fractions 2 1 1", three + layer_block("FRACTIONS 3 2 1 1\n"),
       [](S s) {
         // Fractions are divided by their sum: 2 1 1 sums to 4, giving 0.5 0.25 0.25 with a
         // warning. Three values of 0.333 are normalised to one third with no message expected.
         EXPECT_EQ(lay(s, 1).fractions, (std::vector<double>{0.5, 0.25, 0.25}));
         // A wrong count, an unreadable or missing value, or a sum not above 0 is fatal. The sum
         // test covers both 0 0 0 and -1 0.5 0.25, which sums to -0.25.
         EXPECT_EQ(lay(s, 1).comp_input, 4);
       },
       false,
       "WARNING: The sediment size class fractions on card FRACTIONS add up to 4, not 1\n"
       "  Each fraction is divided by 4\n  Line 3 of"},
      {"fractions rounded to 0.333", three + layer_block("FRACTIONS 3 0.333 0.333 0.333\n"),
       [](S s) { EXPECT_NEAR(lay(s, 1).fractions[0], 1.0 / 3.0, 1e-12); }},
      {"fractions count wrong", three + layer_block("FRACTIONS 2 1 1\n"), nullptr, true,
       "ERROR: Number of sediment classes is defined incorrectly\n"
       "Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"},
      {"fractions unreadable", three + layer_block("SIZE_CLASS_FRACTIONS 3 0.5 x 0.25\n"), nullptr,
       true, "ERROR: Could not read sediment size class fractions\n for bed layer 1\n"},
      {"fractions short", three + layer_block("LAYER 2\nFRACTIONS 3 0.5 0.25\n"), nullptr, true,
       "ERROR: Could not read sediment size class fractions\n for bed layer 2\n"},
      {"fractions sum 0", three + layer_block("FRACTIONS 3 0 0 0\n"), nullptr, true,
       "ERROR: Invalid sediment size class fractions on card FRACTIONS\n"
       "  The fractions must add up to more than 0\n  Card: FRACTIONS 3 0 0 0\n  Line 3 of"},
      {"fractions negative sum", three + layer_block("FRACTIONS 3 -1 0.5 0.25\n"), nullptr, true,
       "Invalid sediment size class fractions on card FRACTIONS"},
      {"composition PERCENTILES", layer_block("COMPOSITION PERCENTILES\n"),
       [](S s) { EXPECT_EQ(lay(s, 1).comp_input, 6); }},
      {"composition PER", layer_block("COMPOSITION_INPUT PER\n"),
       [](S s) { EXPECT_EQ(lay(s, 1).comp_input, 6); }},
      {"composition D16", layer_block("BED_COMPOSITION_INPUT D16\n"),
       [](S s) { EXPECT_EQ(lay(s, 1).comp_input, 2); }},
      {"composition D84", layer_block("COMPOSITION D16\nCOMPOSITION D84\n"),
       [](S s) { EXPECT_EQ(lay(s, 1).comp_input, 2); }},
      {"D50 and D84", layer_block("D50_DATASET bed.h5 Bed/D50\nD84_DATASET Bed/D84\n"),
       [](S s) {
         // D50 fills slot 7 and D84 slot 10. Inside a block, D50_DATASET leaves variable_d50 off;
         // D99 is refused.
         EXPECT_TRUE(lay(s, 1).pct[7].given);
         EXPECT_EQ(lay(s, 1).pct[7].path, "Bed/D50");
         EXPECT_TRUE(lay(s, 1).pct[7].file.ends_with("bed.h5"));
         EXPECT_TRUE(lay(s, 1).pct[10].given);
         EXPECT_FALSE(s.variable_d50);
       }},
      {"block percentile 99 refused", layer_block("D99_DATASET Bed/D99\n"), nullptr, true,
       "ERROR: Invalid percentile on card D99_DATASET: 99"},
      {"fractions dataset", layer_block("FRACTIONS_DATASET bed.h5 Bed/F\n"),
       [](S s) {
         // Composition codes seen here are 6 for PERCENTILES or its prefix PER, 2 for D16 or D84,
         // and 5 for a fractions dataset.
         EXPECT_EQ(lay(s, 1).comp_input, 5);
         EXPECT_EQ(lay(s, 1).frac_path, "Bed/F");
       }},
      {"thickness then dataset", layer_block("THICKNESS 0.5\nTHICKNESS_DATASET th.h5 Bed/T\n"),
       [](S s) {
         // A thickness dataset after a value switches thick_input to 3 but keeps the 0.5 already
         // read.
         EXPECT_EQ(lay(s, 1).thickness, 0.5);
         EXPECT_EQ(lay(s, 1).thick_input, 3);
         EXPECT_EQ(lay(s, 1).thick_file, "th.h5");
         EXPECT_EQ(lay(s, 1).thick_path, "Bed/T");
       }},
      {"thickness in cm", layer_block("INITIAL_THICKNESS 20 cm\n"),
       [](S s) {
         EXPECT_DOUBLE_EQ(lay(s, 1).thickness, 0.2);
         // 20 cm is stored as 0.2 with thick_input 1. A second block for layer 1 is fatal, as is a
         // block after SEDIMENT_STANDARD_DEVIATION has already defined layer 1, or layer number 0.
         EXPECT_EQ(lay(s, 1).thick_input, 1);
       }},
      {"second block for layer 1", layer_block("THICKNESS 0.1\n") + layer_block("LAYER_NUMBER 1\n"),
       nullptr, true,
       "ERROR: Problem specify sediment bed layers\n Bed layer 1 already specified\n"},
      {"block after all-layer composition",
       "SEDIMENT_STANDARD_DEVIATION 2\n" + layer_block("THICKNESS 0.1\n"), nullptr, true,
       "Problem specify sediment bed layers\n Bed layer 1 already specified"},
      {"layer number 0", layer_block("LAYER_NUMBER 0\n"), nullptr, true,
       "ERROR: Invalid bed layer number: 0\n  Bed layers are numbered from 1\n"
       "  Card: LAYER_NUMBER 0\n  Line 2 of"},
      {"block count negative", "BED_LAYERS_NUMBER -3\n", nullptr, true,
       "Invalid count on card BED_LAYERS_NUMBER: -3\n  The count must be at least 0"},
      {"unknown card warns", layer_block("POROSITY 0.3\nTHICKNESS 0.1\n"),
       [](S s) { EXPECT_EQ(lay(s, 1).thickness, 0.1); }, false,
       "WARNING: Invalid Card:\n   POROSITY\n Found in block:\n   BED_LAYER_BEGIN\n"},
  };
  for (const SedCase& r : rows) run_sed_case(r);
}

TEST(SedLayerBlock, LongBlockIsReadWhole) {
  // LAYER_NUMBER 2 leads, then 36 comment lines alternating between # and !, then the real cards,
  // so the block runs far past twelve lines.
  std::string body = "LAYER_NUMBER 2\n";
  for (int k = 0; k < 36; ++k) body += (k % 2 ? "! note\n" : "# note\n");
  body += "THICKNESS 0.4\nCOMPOSITION D50_SIGMA\nSIGMA 1.5\n";
  // The card after END must still be read, so the whole long block has to be consumed before
  // top-level reading resumes.
  const SedOutcome o = read_sed_cards(layer_block(body) + "MORPH_ACCEL_FACTOR 3\n");
  ASSERT_FALSE(o.fatal) << o.screen;
  EXPECT_TRUE(o.not_taken.empty());
  ASSERT_EQ(o.s.nlay, 2);
  EXPECT_EQ(lay(o.s, 2).thickness, 0.4);
  // D50_SIGMA gives composition code 1, the same code the top-level standard deviation card sets.
  EXPECT_EQ(lay(o.s, 2).comp_input, 1);
  EXPECT_EQ(lay(o.s, 2).sigma, 1.5);
  EXPECT_TRUE(lay(o.s, 2).defined);
  EXPECT_EQ(o.s.morph_accel_factor, 3.0);
}

}  // namespace
}  // namespace kav::testing
