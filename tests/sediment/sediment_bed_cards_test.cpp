// The property, grain-size, size-class list and bed-composition cards of the sediment reader.
#include <gtest/gtest.h>

#include "sed_cards_harness.h"

namespace kav::testing {
namespace {

using S = const SedSettings&;

// Rows are handed one at a time to run_sed_case. Each row pairs a card text with a check on the
// resulting settings. Some rows add a fatal flag and text expected in the screen output.
TEST(SedPropertyCards, Rows) {
  // Porosities 0.25 and 0.5 are kept as given but warn, while 0.3 and 0.46 pass silently. Corey
  // shape factors are clamped into 0.1 to 1.0, so 0.05 becomes 0.1 and 1.5 becomes 1.0, each with
  // a warning. A density in g/cm^3 is converted, 2.65 becoming 2650.
  const std::vector<SedCase> rows = {
      {"density in g/cm^3", "SEDIMENT_DENSITY 2.65 g/cm^3\n",
       [](S s) { EXPECT_DOUBLE_EQ(s.sediment_density, 2650.0); }},
      {"porosity 0.25", "SEDIMENT_POROSITY 0.25\n",
       [](S s) { EXPECT_EQ(s.sediment_porosity, 0.25); }, false,
       "WARNING: Extremely low sediment porosity specified\n  Porosity:    2.500000000000000E-01\n"
       "  Consider using a larger value\n"
       "  Note: The sediment porosity is not a calibration parameter\n"},
      {"porosity 0.5", "SEDIMENT_POROSITY 0.5\n", [](S s) { EXPECT_EQ(s.sediment_porosity, 0.5); },
       false,
       "WARNING: Extremely high sediment porosity specified\n  Porosity:    5.000000000000000E-01\n"
       "  Note: The sediment porosity is not a calibration parameter\n"},
      {"porosity 0.3", "SEDIMENT_POROSITY 0.3\n", [](S s) { EXPECT_EQ(s.sediment_porosity, 0.3); }},
      {"porosity 0.46", "SEDIMENT_POROSITY 0.46\n",
       [](S s) { EXPECT_EQ(s.sediment_porosity, 0.46); }},
      {"shape 0.05", "SEDIMENT_COREY_SHAPE_FACTOR 0.05\n",
       [](S s) { EXPECT_EQ(s.sediment_corey_shape_factor, 0.1); }, false,
       "WARNING: Relatively small Corey shape factor specified\n  Corey Shape Factor: "},
      {"shape 1.5", "SEDIMENT_COREY_SHAPE_FACTOR 1.5\n",
       [](S s) { EXPECT_EQ(s.sediment_corey_shape_factor, 1.0); }, false,
       "WARNING: Corey shape factor cannot be greater than 1.0\n  Setting to 1.0"},
      {"shape 0.3", "SEDIMENT_COREY_SHAPE_FACTOR 0.3\n",
       [](S s) { EXPECT_EQ(s.sediment_corey_shape_factor, 0.3); }},
      {"constant grain size after diameters",
       "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.5 0.1 0.25\nCONSTANT_GRAIN_SIZE 0.2\n",
       [](S s) {
         // A constant grain size read after a three-class diameter list collapses the setup to one
         // class and one bed layer. That class takes 0.2 as its diameter with diam_input 1, and
         // the run turns single-size.
         ASSERT_EQ(s.sed_classes.size(), 1u);
         EXPECT_EQ(s.nsed, 1);
         EXPECT_EQ(s.nlay, 1);
         EXPECT_EQ(s.bed_layers.size(), 1u);
         EXPECT_EQ(cls(s, 1).diameter, 0.2);
         EXPECT_EQ(cls(s, 1).diam_input, 1);
         EXPECT_TRUE(s.singlesize);
         EXPECT_TRUE(s.constant_grain_size_given);
         EXPECT_FALSE(s.variable_d50);
       }},
      {"transport grain size in microns", "TRANSPORT_GRAIN_SIZE 300 um\n",
       [](S s) {
         // 300 um is stored as 0.3, so grain sizes are held in millimetres. Unlike
         // CONSTANT_GRAIN_SIZE, this card leaves diam_input at 0 and sets variable_d50.
         EXPECT_DOUBLE_EQ(s.constant_grain_size, 0.3);
         EXPECT_DOUBLE_EQ(cls(s, 1).diameter, 0.3);
         EXPECT_EQ(cls(s, 1).diam_input, 0);
         EXPECT_TRUE(s.variable_d50);
         EXPECT_TRUE(s.transport_grain_size_given);
         EXPECT_FALSE(s.constant_grain_size_given);
       }},
      {"sediment grain size", "TRANSPORT_GRAIN_SIZE 0.3\nSEDIMENT_GRAIN_SIZE 0.25\n",
       [](S s) {
         // A later SEDIMENT_GRAIN_SIZE replaces the 0.3 from TRANSPORT_GRAIN_SIZE and clears
         // variable_d50, so the last of these two cards decides both values.
         EXPECT_EQ(s.constant_grain_size, 0.25);
         EXPECT_FALSE(s.variable_d50);
       }},
      {"diameters sorted", "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.5 0.1 0.25\n",
       [](S s) {
         // The count 3 is followed by diameters in any order, and they come back ascending: 0.5
         // 0.1 0.25 becomes 0.1, 0.25, 0.5. The next row shows a class number above the list
         // length is fatal.
         ASSERT_EQ(s.nsed, 3);
         EXPECT_EQ(cls(s, 1).diameter, 0.1);
         EXPECT_EQ(cls(s, 2).diameter, 0.25);
         EXPECT_EQ(cls(s, 3).diameter, 0.5);
         for (int k = 1; k <= 3; ++k) EXPECT_EQ(cls(s, k).diam_input, 1);
         EXPECT_FALSE(s.singlesize);
       }},
      {"diameters fewer than classes",
       "SEDIMENT_SIZE_CLASS_NUMBER 4\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.5 0.1 0.25\n", nullptr,
       true,
       "ERROR: Number of sediment classes is defined incorrectly\n"
       "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"},
      {"multiple grain sizes", "MULTIPLE_GRAIN_SIZES 2 0.4 0.2\n",
       [](S s) {
         // The same ascending sort applies under this card name: 0.4 0.2 becomes class 1 at 0.2
         // and class 2 at 0.4.
         EXPECT_EQ(s.nsed, 2);
         EXPECT_EQ(cls(s, 1).diameter, 0.2);
         EXPECT_EQ(cls(s, 2).diameter, 0.4);
       }},
      {"limits", "SEDIMENT_SIZE_CLASS_LIMITS 4 0.5 0.063 0.125 0.25\n",
       [](S s) {
         // Four limits bound three classes. After sorting to 0.063, 0.125, 0.25, 0.5, class k
         // spans limit k to limit k+1. diam_input 2 marks classes defined by limits, and fewer
         // than two limits is fatal.
         ASSERT_EQ(s.nsed, 3);
         EXPECT_EQ(cls(s, 1).diam_lower, 0.063);
         EXPECT_EQ(cls(s, 1).diam_upper, 0.125);
         EXPECT_EQ(cls(s, 2).diam_lower, 0.125);
         EXPECT_EQ(cls(s, 3).diam_upper, 0.5);
         for (int k = 1; k <= 3; ++k) EXPECT_EQ(cls(s, k).diam_input, 2);
         EXPECT_FALSE(s.singlesize);
       }},
      {"limits need two", "SEDIMENT_SIZE_CLASS_LIMITS 1 0.5\n", nullptr, true,
       "Invalid count on card SEDIMENT_SIZE_CLASS_LIMITS: 1"},
      {"diameter list short", "MULTIPLE_GRAIN_SIZES 3 0.4 0.2\n", nullptr, true,
       "Invalid Card Specification:\nMULTIPLE_GRAIN_SIZES 3 0.4 0.2\n  Missing Card Value"},
      {"fall velocity with three classes",
       "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.5 0.1 0.25\nSEDIMENT_FALL_VELOCITY 0.02\n", nullptr, true,
       "ERROR: Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes"},
      {"fall velocity single", "SEDIMENT_FALL_VELOCITY 2 cm/s\n",
       [](S s) {
         // 2 cm/s is stored as 0.02, and a single given velocity sets fall_formula 1. This card
         // also creates the one bed layer, and it is fatal once three classes exist.
         EXPECT_EQ(s.nsed, 1);
         EXPECT_EQ(s.nlay, 1);
         EXPECT_DOUBLE_EQ(cls(s, 1).fall_velocity, 0.02);
         EXPECT_EQ(cls(s, 1).fall_formula, 1);
       }},
      {"fall velocities", "SEDIMENT_FALL_VELOCITIES 2 0.01 0.03\n",
       [](S s) {
         // The plural card makes two classes but, unlike the single-velocity card, no bed layer.
         EXPECT_EQ(s.nsed, 2);
         EXPECT_EQ(cls(s, 2).fall_velocity, 0.03);
         EXPECT_EQ(cls(s, 2).fall_formula, 1);
         EXPECT_EQ(s.nlay, 0);
       }},
      {"formula before classes", "FALL_VELOCITY_FORMULA WU\n",
       [](S s) { EXPECT_TRUE(s.sed_classes.empty()); }},
      {"formula after classes", "MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.3\nSEDIMENT_FALL_VEL_FORM WU\n",
       [](S s) {
         // WU maps to formula 3 for every class that exists when the card is read. Read before any
         // class exists, it creates none, as the previous row shows.
         for (int k = 1; k <= 3; ++k) EXPECT_EQ(cls(s, k).fall_formula, 3);
       }},
      {"formula reaches only existing classes",
       "MULTIPLE_GRAIN_SIZES 2 0.1 0.2\nSEDIMENT_FALL_VELOCITY_FORMULA "
       "SOULSBY\nSEDIMENT_SIZE_CLASS_NUMBER 3\n"
       "MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.3\n",
       [](S s) {
         // SOULSBY (2) reached only classes 1 and 2. Class 3, added by a later card, keeps the
         // default 0.
         EXPECT_EQ(cls(s, 2).fall_formula, 2);
         EXPECT_EQ(cls(s, 3).fall_formula, 0);
       }},
      {"class number 0", "SEDIMENT_SIZE_CLASS_NUMBER 0\n", [](S s) { EXPECT_EQ(s.nsed, 1); }},
      {"class number -2", "SEDIMENT_SIZE_CLASS_NUMBER -2\n", [](S s) { EXPECT_EQ(s.nsed, 1); }},
  };
  for (const SedCase& r : rows) run_sed_case(r);
}

TEST(SedBedCards, Rows) {
  // Without BED_LAYERS_MAX_NUMBER, these cards act on a single layer created on demand. With it,
  // several rows check the value on the last layer as well.
  const std::vector<SedCase> rows = {
      {"composition percentiles", "BED_COMPOSITION_INPUT PERCENTILES\n",
       [](S s) {
         // PERCENTILES is composition code 6. The card alone creates layer 1, marks it defined and
         // turns off single-size.
         ASSERT_EQ(s.bed_layers.size(), 1u);
         EXPECT_EQ(s.nlay, 1);
         EXPECT_EQ(lay(s, 1).comp_input, 6);
         EXPECT_TRUE(lay(s, 1).defined);
         EXPECT_FALSE(s.singlesize);
       }},
      {"composition D16", "BED_COMPOSITION_INPUT D16\n",
       [](S s) { EXPECT_EQ(lay(s, 1).comp_input, 2); }},
      {"composition NONE copies layer 1",
       "BED_LAYERS_MAX_NUMBER 3\nBED_COMPOSITION_INPUT D35_D50_D90\nBED_COMPOSITION_INPUT NONE\n",
       [](S s) {
         // NONE does not replace the earlier choice: D35_D50_D90 (code 3) stays on all three
         // layers, and all three are defined.
         for (int l = 1; l <= 3; ++l) {
           EXPECT_EQ(lay(s, l).comp_input, 3);
           EXPECT_TRUE(lay(s, l).defined);
         }
       }},
      {"fractional dataset",
       "BED_LAYERS_MAX_NUMBER 2\nBED_FRACTIONAL_COMPOSITION_DATASET bed.h5 Bed/Frac\n",
       [](S s) {
         // The dataset card stores the file, path and code 5 on layer 2, and layer 1 is marked
         // defined as well.
         EXPECT_EQ(lay(s, 2).frac_file, "bed.h5");
         EXPECT_EQ(lay(s, 2).frac_path, "Bed/Frac");
         EXPECT_EQ(lay(s, 2).comp_input, 5);
         EXPECT_TRUE(lay(s, 1).defined);
       }},
      {"sigma 0.5", "SEDIMENT_STANDARD_DEVIATION 0.5\n",
       [](S s) {
         // Standard deviations are clamped into 1.1 to 10.0: 0.5 gives 1.1, 20 gives 10 and 2
         // passes unchanged. This card sets composition code 1.
         EXPECT_EQ(lay(s, 1).sigma, 1.1);
         EXPECT_EQ(lay(s, 1).comp_input, 1);
         EXPECT_TRUE(lay(s, 1).defined);
       }},
      {"sigma 20", "BED_LAYERS_MAX_NUMBER 2\nSEDIMENT_STANDARD_DEVIATION 20\n",
       [](S s) { EXPECT_EQ(lay(s, 2).sigma, 10.0); }},
      {"sigma 2", "SEDIMENT_STANDARD_DEVIATION 2\n", [](S s) { EXPECT_EQ(lay(s, 1).sigma, 2.0); }},
      {"D50 dataset", "BED_LAYERS_MAX_NUMBER 2\nD50_DATASET Bed/D50\n",
       [](S s) {
         for (int l = 1; l <= 2; ++l) {
           // pct holds the thirteen percentiles in the order printed by the error text below. So
           // D05 is index 0, D50 index 7, D84 index 10 and D90 index 11.
           EXPECT_TRUE(lay(s, l).pct[7].given);
           EXPECT_EQ(lay(s, l).pct[7].path, "Bed/D50");
         }
         EXPECT_TRUE(s.variable_d50);
       }},
      {"D90 dataset", "D90_DATASET Bed/D90\n",
       [](S s) {
         // D90 leaves variable_d50 off; only the D50 card sets it. With no layer count, only one
         // layer exists.
         EXPECT_TRUE(lay(s, 1).pct[11].given);
         EXPECT_FALSE(s.variable_d50);
         EXPECT_EQ(s.nlay, 1);
       }},
      {"D05 dataset in a file", "D05_DATASET bed.h5 Bed/D05\n",
       [](S s) {
         EXPECT_TRUE(lay(s, 1).pct[0].given);
         // Only the end of the stored file name is compared, so a directory in front of it still
         // passes.
         EXPECT_TRUE(lay(s, 1).pct[0].file.ends_with("bed.h5"));
       }},
      {"custom D50", "CUSTOM_DATASET Bed/D50\n",
       [](S s) {
         // CUSTOM_DATASET takes the percentile from the path, here 50 from Bed/D50, since Bed/D83
         // is refused as 83. Unlike D50_DATASET, it leaves variable_d50 off.
         EXPECT_TRUE(lay(s, 1).pct[7].given);
         EXPECT_FALSE(s.variable_d50);
       }},
      {"percentile 51 refused", "D51_DATASET Bed/D51\n", nullptr, true,
       "ERROR: Invalid percentile on card D51_DATASET: 51\n"
       "  Percentiles: 5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95\n"
       "  Card: D51_DATASET Bed/D51\n  Line 1 of"},
      {"custom percentile 83 refused", "CUSTOM_DATASET Bed/D83\n", nullptr, true,
       "Invalid percentile on card CUSTOM_DATASET: 83"},
      {"percentile not a number", "DXY_DATASET Bed/DXY\n", nullptr, true,
       "Invalid percentile on card DXY_DATASET: XY"},
      {"thickness list", "BED_LAYERS_MAX_NUMBER 4\nBED_LAYER_THICKNESS 2 0.1 0.2\n",
       [](S s) {
         // Two thicknesses for four layers: the first goes to layer 1 and the last is repeated for
         // layers 2 to 4. The count 2 is also kept as nbed_layer_blocks, and a count of 0 is
         // fatal.
         ASSERT_EQ(s.nlay, 4);
         EXPECT_EQ(lay(s, 1).thickness, 0.1);
         for (int l = 2; l <= 4; ++l) EXPECT_EQ(lay(s, l).thickness, 0.2);
         for (int l = 1; l <= 4; ++l) EXPECT_EQ(lay(s, l).thick_input, 1);
         EXPECT_EQ(s.nbed_layer_blocks, 2);
       }},
      {"thickness list count 0", "BED_LAYER_THICKNESSES 0\n", nullptr, true,
       "Invalid count on card BED_LAYER_THICKNESSES: 0\n  The count must be at least 1"},
      {"max number 0", "BED_LAYER_MAX_NUMBER 0\n", nullptr, true,
       "Invalid count on card BED_LAYER_MAX_NUMBER: 0"},
      {"thickness input before layers", "BED_LAYER_THICKNESS_INPUT LAYER_DATASET\n",
       [](S s) {
         // The input mode applies only to existing layers; with none, no layer is created.
         EXPECT_TRUE(s.bed_layers.empty());
         EXPECT_FALSE(s.singlesize);
       }},
      {"thickness input", "BED_LAYERS_MAX_NUMBER 2\nBED_LAYER_THICKNESS_INPUT LAYER_THICKNESS\n",
       [](S s) { EXPECT_EQ(lay(s, 2).thick_input, 2); }},
      {"thickness dataset", "BED_LAYERS_MAX_NUMBER 2\nBED_LAYER_THICKNESS_DATASET bed.h5 Bed/Th\n",
       [](S s) {
         // thick_input codes are 1 for a thickness value, 2 for LAYER_THICKNESS and 3 for a
         // dataset.
         EXPECT_EQ(lay(s, 2).thick_path, "Bed/Th");
         EXPECT_EQ(lay(s, 2).thick_input, 3);
       }},
      {"constant thickness", "BED_LAYERS_MAX_NUMBER 2\nBED_LAYER_CONSTANT_THICKNESS 0.3\n",
       [](S s) {
         EXPECT_EQ(lay(s, 2).thickness, 0.3);
         EXPECT_EQ(lay(s, 2).thick_input, 1);
       }},
      {"layers number", "BED_LAYERS_NUMBER 2\n", [](S s) { EXPECT_EQ(s.nbed_layer_blocks, 2); }},
      {"mixing CONST", "MIXING_LAYER_FORMULATION CONST\n",
       [](S s) { EXPECT_TRUE(s.mixing_layer_constant); }},
      {"mixing NIELSEN", "MIXING_LAYER_FORMULATION CONSTANT\nACTIVE_LAYER_FORMULATION NIELSEN\n",
       [](S s) { EXPECT_FALSE(s.mixing_layer_constant); }},
      {"mixing con", "MIXING_LAYER_FORMULATION con\n",
       [](S s) { EXPECT_FALSE(s.mixing_layer_constant); }},
      {"mixing thickness", "MIXING_LAYER_FORMULATION NIELSEN\nMIXING_LAYER_THICKNESS 5 cm\n",
       [](S s) {
         // A mixing thickness turns the constant formulation on even after NIELSEN, with 5 cm
         // stored as 0.05. In the rows above, CONST sets the flag, a later NIELSEN clears it, and
         // lower-case con leaves it unset.
         EXPECT_TRUE(s.mixing_layer_constant);
         EXPECT_DOUBLE_EQ(s.active_layer_thickness_constant, 0.05);
       }},
      {"thickness limits",
       "BED_LAYER_MIN_THICKNESS 0.02\nACTIVE_LAYER_MIN_THICKNESS 0.001\nBED_LAYERS_MAX_THICKNESS "
       "1\n",
       [](S s) {
         // The three thickness limits are stored exactly as given, with no clamping.
         EXPECT_EQ(s.bed_layer_min_thickness, 0.02);
         EXPECT_EQ(s.active_layer_min_thickness, 0.001);
         EXPECT_EQ(s.bed_layer_max_thickness, 1.0);
       }},
      {"class fractions create layer 1's list",
       "MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.3\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.2 0.3 0.5\n",
       [](S s) {
         // Fractions for three classes fill layer 1's list and set composition code 4. A count
         // that differs from the class count, or fractions summing to 0, is fatal.
         ASSERT_EQ(s.bed_layers.size(), 1u);
         EXPECT_EQ(lay(s, 1).fractions, (std::vector<double>{0.2, 0.3, 0.5}));
         EXPECT_EQ(lay(s, 1).comp_input, 4);
         EXPECT_TRUE(lay(s, 1).defined);
       }},
      {"class fractions too few",
       "MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.3\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 0.5 0.5\n", nullptr,
       true,
       "ERROR: Number of sediment classes is defined incorrectly\n"
       "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"},
      {"class fractions sum 0", "SEDIMENT_SIZE_CLASS_FRACTIONS 2 0 0\n", nullptr, true,
       "ERROR: Invalid sediment size class fractions on card SEDIMENT_SIZE_CLASS_FRACTIONS\n"
       "  The fractions must add up to more than 0"},
  };
  for (const SedCase& r : rows) run_sed_case(r);
}

}  // namespace
}  // namespace kav::testing
