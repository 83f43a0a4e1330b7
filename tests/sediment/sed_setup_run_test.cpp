// The program sets up sediment runs from control files, grids and datasets written here: the
// sediment section of the run summary, identical on the screen and in the diagnostic file, the
// steps that follow it, and a fatal stop with exit status 1 for every input fault.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "sediment/sed_datasets.h"
#include "support/temp_dir.h"

namespace kav::testing {
namespace {

// Result of one program run: status stays -1 unless the process exited normally, screen holds
// stdout and stderr together, and diag holds the diagnostic file.
struct ProgramOutcome {
  int status = -1;
  std::string screen;
  std::string diag;
};

// A grid of 3 by 2 cells 2 m deep, a bed file with grain-size datasets (mm) and thicknesses,
// and a control file of the given sediment cards; "BED" in the cards stands for the bed file.
class SedProgram : public ::testing::Test {
 protected:
  // Every case starts from the same files: a 3 by 2 grid of 10 m cells at depth 2, and bed.h5 with
  // six values per dataset, one per cell. D16, D50 and D84 vary in pairs of cells, while D10, D95
  // and Thick are uniform. Hard, with its mixed values, feeds the hard-bottom fault case.
  SedProgram() {
    t.write("case.cart", test::cart_grid(3, 2, 10.0, 10.0, [](int, int) { return 2.0; }));
    write_datasets(t.file("bed.h5"), {{"D16", {0.12, 0.12, 0.15, 0.15, 0.2, 0.2}},
                                      {"D50", {0.2, 0.2, 0.25, 0.25, 0.3, 0.3}},
                                      {"D84", {0.35, 0.35, 0.4, 0.4, 0.5, 0.5}},
                                      {"D10", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
                                      {"D95", {0.6, 0.6, 0.6, 0.6, 0.6, 0.6}},
                                      {"Thick", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3}},
                                      {"Hard", {3.0, -999.0, -999.0, -999.0, -999.0, 900.5}}});
  }

  // Only a BED followed by a space or a newline becomes the bed file's path, so card names that
  // begin with BED, such as BED_LAYER_BEGIN, stay as written. Just three characters are replaced,
  // so the separator stays.
  ProgramOutcome run(std::string cards) {
    for (size_t p = cards.find("BED"); p != std::string::npos; p = cards.find("BED", p + 1)) {
      if (cards.compare(p, 4, "BED ") == 0 || cards.compare(p, 4, "BED\n") == 0) {
        cards.replace(p, 3, t.file("bed.h5"));
      }
    }
    // The control file puts the given cards between the grid and basic cards and END_PARAMETERS,
    // so each case supplies only its sediment cards.
    t.write("case.kvcards",
            "GRID_FILE case.cart\n" + test::basic_cards(30.0) + cards + "END_PARAMETERS\n");
    // Standard input comes from /dev/null so no prompt can hold the run, and stdout and stderr
    // both go to screen.txt.
    const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                            " < /dev/null > " + t.file("screen.txt") + " 2>&1";
    const int rc = std::system(cmd.c_str());
    ProgramOutcome r;
    // A program ended by a signal leaves status at -1, which fails every status check.
    if (WIFEXITED(rc)) r.status = WEXITSTATUS(rc);
    r.screen = read_file(t.file("screen.txt"));
    // The diagnostic file is read from the case folder, beside the control file.
    r.diag = read_file(t.file("KAV_DIAG.txt"));
    return r;
  }

  // The sediment section: from its blank first line to the last line before the next section.
  static std::string section(const std::string& text) {
    // start points at the first of the two newlines before the heading. The section runs from the
    // second newline through the first newline of the next blank line, so it begins and ends with
    // a newline like the golden strings. With no later blank line, end is npos and substr takes
    // the rest of the text.
    const size_t start = text.find("\n\nSediment Transport:");
    // A missing section yields a marker that matches no golden string, so the comparison fails
    // with a readable value.
    if (start == std::string::npos) return "(no sediment section)";
    size_t end = text.find("\n\n", start + 2);
    return text.substr(start + 1, end - start);
  }

  // The text with the case's folder written "<dir>".
  std::string in_dir(std::string text) const {
    // Every occurrence is replaced; the golden text writes <dir>bed.h5, so the folder string
    // carries its trailing separator.
    for (size_t p = text.find(t.dir()); p != std::string::npos; p = text.find(t.dir()))
      text.replace(p, t.dir().size(), "<dir>");
    return text;
  }

  // Holds every file of a case: grid, bed data, control file, screen capture and diagnostic file.
  TempDir t;
};

// Three classes and three explicit layers, each with another composition method. Layer 1 uses a
// thickness dataset and D16, D50, D84; layer 2 a constant thickness and fractions 0.5, 0.25, 0.25;
// layer 3 D10, D50, D95 with no thickness card. The golden summary lists five layers, the last
// three at 0.20 m.
const char* const kMultiCards =
    "CALC_SEDIMENT_TRANSPORT ON\n"
    "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
    "BED_LAYER_BEGIN\n  LAYER_NUMBER 1\n  THICKNESS_DATASET BED Data/Thick\n"
    "  D16_DATASET BED Data/D16\n  D50_DATASET BED Data/D50\n  D84_DATASET BED Data/D84\n"
    "BED_LAYER_END\n"
    "BED_LAYER_BEGIN\n  LAYER_NUMBER 2\n  THICKNESS 0.2\n  FRACTIONS 3 0.5 0.25 0.25\n"
    "BED_LAYER_END\n"
    "BED_LAYER_BEGIN\n  LAYER_NUMBER 3\n  D10_DATASET BED Data/D10\n"
    "  D50_DATASET BED Data/D50\n  D95_DATASET BED Data/D95\nBED_LAYER_END\n";

// The sediment sections, "<dir>" standing for the case's folder.
const char* const kMultiSection = R"(
Sediment Transport:             ON
  Transport Model:              NET
  Max Total-load Conc. Capacity:   200.00 kg/m^3
  Transport Capacity Formula:   LUND-VETR
  Timing
    Transport Time Step:          30.00 sec
    Morphologic Time Step:        30.00 sec
    Morphology Starting Time:      0.00 hrs
    Composition Starting Time:     0.00 hrs
  Sediment Properties
    Density:                    2650.00 kg/m^3
    Porosity:                   0.40 
    Size   Characteristic    Fall        Shields    Critical   Corey Shape
    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor
     1        0.1000       0.0065       0.0839       0.1337       0.700
     2        0.2000       0.0225       0.0519       0.1653       0.700
     3        0.4000       0.0557       0.0346       0.2205       0.700
  Total-load Adaptation Coefficient
    Method:                     CONSTANT_LENGTH
    Adaptation length:          10.00 m
  Hardbottom:                   OFF
  Avalanching:                  OFF
  Scaling factors 
    Suspended Load:             1.00
    Bed Load:                   1.00
    Morphologic:                1.00
  Bed slope effects
    Diffusion coefficient:      0.10
    Transport Correction:       NONE
  Hiding and Exposure
    Formulation                 WU
    Coefficient:                1.00
  Schmidt Number:                 1.00
  Inflow Loading Factor:        1.00
  Concentration profile:        EXPONENTIAL
   Note: Used for Total Load Correction Factor
  Mixing Layer
    Formulation:                AUTOMATIC
  Minimum Layer Thickness:      0.05
  Maximum Layer Thickness:      0.50
  Number of Bed Layers:          5
   Bed Layer:  1
    Layer Thickness Method:     LAYER_DATASET
    Layer Thickness Dataset File:   <dir>bed.h5
    Layer Thickness Dataset Path:   Data/Thick
    Composition Method:         D16_D50_D84
    D16 Dataset File:           <dir>bed.h5
    D16 Dataset Path:           Data/D16
    D50 Dataset File:           <dir>bed.h5
    D50 Dataset Path:           Data/D50
    D84 Dataset File:           <dir>bed.h5
    D84 Dataset Path:           Data/D84
    Layer grain size distribution summary (all cells)
            Lower     Upper  Characteristic   Minimum    Maximum     Mean
    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%
       1     0.071     0.141     0.100           3.63      23.19      12.35
       2     0.141     0.283     0.200          43.51      53.63      49.98
       3     0.283     0.566     0.400          23.19      52.86      37.68
   Bed Layer:  2
    Layer Thickness Method:     CONSTANT
    Layer Thickness:            0.20 m
    Composition Method:         SIZE_CLASS_FRACTIONS
            Lower     Upper  Characteristic  Size Class
    Class  bound,mm  bound,mm  diameter,mm   Fraction,% 
       1     0.071     0.141     0.100          50.00
       2     0.141     0.283     0.200          25.00
       3     0.283     0.566     0.400          25.00
   Bed Layer:  3
    Layer Thickness Method:     CONSTANT
    Layer Thickness:            0.20 m
    Composition Method:         PERCENTILES
    D10 Dataset File:            <dir>bed.h5
    D10 Dataset Path:            Data/D10
    D50 Dataset File:            <dir>bed.h5
    D50 Dataset Path:            Data/D50
    D95 Dataset File:            <dir>bed.h5
    D95 Dataset Path:            Data/D95
    Layer grain size distribution summary (all cells)
            Lower     Upper  Characteristic   Minimum    Maximum     Mean
    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%
       1     0.071     0.141     0.100          50.00      50.00      50.00
       2     0.141     0.283     0.200          25.00      25.00      25.00
       3     0.283     0.566     0.400          25.00      25.00      25.00
   Bed Layer:  4
    Layer Thickness Method:     CONSTANT
    Layer Thickness:            0.20 m
    Composition Method:         PERCENTILES
    D10 Dataset File:            <dir>bed.h5
    D10 Dataset Path:            Data/D10
    D50 Dataset File:            <dir>bed.h5
    D50 Dataset Path:            Data/D50
    D95 Dataset File:            <dir>bed.h5
    D95 Dataset Path:            Data/D95
    Layer grain size distribution summary (all cells)
            Lower     Upper  Characteristic   Minimum    Maximum     Mean
    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%
       1     0.071     0.141     0.100          20.35      29.15      24.24
       2     0.141     0.283     0.200          31.48      36.62      34.68
       3     0.283     0.566     0.400          34.91      48.17      41.08
   Bed Layer:  5
    Layer Thickness Method:     CONSTANT
    Layer Thickness:            0.20 m
    Composition Method:         PERCENTILES
    D10 Dataset File:            <dir>bed.h5
    D10 Dataset Path:            Data/D10
    D50 Dataset File:            <dir>bed.h5
    D50 Dataset Path:            Data/D50
    D95 Dataset File:            <dir>bed.h5
    D95 Dataset Path:            Data/D95
    Layer grain size distribution summary (all cells)
            Lower     Upper  Characteristic   Minimum    Maximum     Mean
    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%
       1     0.071     0.141     0.100          20.35      29.15      24.24
       2     0.141     0.283     0.200          31.48      36.62      34.68
       3     0.283     0.566     0.400          34.91      48.17      41.08
  Global Sediment Balance Log:  OFF
  Numerical Methods
    Matrix Solver:              GMRES
    Temporal Scheme:            TWO-LEVEL
    Advection Scheme:           UPWIND
    Spatial Derivative Scheme:  CBGG
    Maximum transport iterations: 18
    Maximum bed iterations:     10
)";

// With CONSTANT_GRAIN_SIZE the summary gives one diameter's properties instead of the class table,
// and has no composition starting time, hiding, mixing-layer or bed-layer part. Its 0.200 mm
// values match class 2 of the multi-size table.
const char* const kSingleSection = R"(
Sediment Transport:             ON
  Transport Model:              NET
  Max Total-load Conc. Capacity:   200.00 kg/m^3
  Transport Capacity Formula:   LUND-VETR
  Timing
    Transport Time Step:          30.00 sec
    Morphologic Time Step:        30.00 sec
    Morphology Starting Time:      0.00 hrs
  Sediment Properties
    Density:                    2650.00 kg/m^3
    Porosity:                   0.40 
    Charactestic Diameter:       0.200   mm
    Fall Velocity:              0.0225 m/s
    Corey Shape Factor:         0.7000
    Shields Parameter:          0.0519
    Critical Shear Stress:      0.1653 Pa
    Constant Grain Size Specified
  Total-load Adaptation Coefficient
    Method:                     CONSTANT_LENGTH
    Adaptation length:          10.00 m
  Hardbottom:                   OFF
  Avalanching:                  OFF
  Scaling factors 
    Suspended Load:             1.00
    Bed Load:                   1.00
    Morphologic:                1.00
  Bed slope effects
    Diffusion coefficient:      0.10
    Transport Correction:       NONE
  Schmidt Number:                 1.00
  Inflow Loading Factor:        1.00
  Concentration profile:        EXPONENTIAL
   Note: Used for Total Load Correction Factor
  Variable D50:                 OFF
  Global Sediment Balance Log:  OFF
  Numerical Methods
    Matrix Solver:              GMRES
    Temporal Scheme:            TWO-LEVEL
    Advection Scheme:           UPWIND
    Spatial Derivative Scheme:  CBGG
    Maximum transport iterations: 18
)";

// With sediment off the section is a single line.
const char* const kOffSection = R"(
Sediment Transport:             OFF
)";

// Each case must exit with 0 and print the same section on the screen and in the diagnostic file.
TEST_F(SedProgram, SummaryOnScreenAndInTheDiagnosticFile) {
  struct Case {
    std::string cards;
    const char* golden;
    int status;
  };
  const std::vector<Case> cases = {
      {kMultiCards + std::string("SIMULATION_DURATION 0.01 hrs\n"), kMultiSection, 0},
      // The D50 dataset is ignored beside CONSTANT_GRAIN_SIZE.
      {"CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nD50_DATASET BED Data/D50\n"
       "SIMULATION_DURATION 0.01 hrs\n",
       kSingleSection, 0},
      {"CALC_SEDIMENT_TRANSPORT OFF\nSIMULATION_DURATION 0.01 hrs\n", kOffSection, 0},
  };
  for (const Case& c : cases) {
    const ProgramOutcome r = run(c.cards);
    EXPECT_EQ(r.status, c.status) << r.screen;
    // Both outputs go through section and in_dir, so only the sediment part is compared and the
    // folder path drops out.
    EXPECT_EQ(in_dir(section(r.screen)), c.golden) << r.screen;
    EXPECT_EQ(in_dir(section(r.diag)), c.golden) << r.diag;
  }
}

// After its set-up and summary a sediment run steps: every flow step is followed by the
// sediment iterations, and the run ends normally.
TEST_F(SedProgram, ASedimentRunStepsAfterItsSummary) {
  // At the 30 s transport step the summary reports, 0.05 hrs is 180 s, six steps.
  const ProgramOutcome r = run(kMultiCards + std::string("SIMULATION_DURATION 0.05 hrs\n"));
  EXPECT_EQ(r.status, 0) << r.screen;
  const size_t summary = r.diag.find("Sediment Transport:             ON");
  const size_t flow = r.diag.find("Flow: iter");
  const size_t sed = r.diag.find(" Sediment: iter     Ctk_res       pbk_err");
  ASSERT_NE(summary, std::string::npos) << r.diag;
  ASSERT_NE(flow, std::string::npos) << r.diag;
  ASSERT_NE(sed, std::string::npos) << r.diag;
  // The first matches must come in this order: summary, then a flow iteration line, then the
  // sediment iteration header.
  EXPECT_LT(summary, flow);
  EXPECT_LT(flow, sed);
  // No part of the sediment run may report itself as not available.
  EXPECT_EQ(r.diag.find("not available"), std::string::npos);
}

// Each case holds one input fault and the start of the ERROR line it must produce; the run has to
// stop with status 1.
TEST_F(SedProgram, EveryInputFaultStopsWithStatusOne) {
  const std::string on = "CALC_SEDIMENT_TRANSPORT ON\n";
  const std::string three = on + "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n";
  const std::string fractions = "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\n";
  // Wraps lines in a block for layer 1, the layer whose composition must be given.
  auto layer = [](const std::string& lines) {
    return "BED_LAYER_BEGIN\n  LAYER_NUMBER 1\n" + lines + "BED_LAYER_END\n";
  };
  struct Case {
    std::string cards;
    std::string message;
  };
  // Data/Nothing is absent from bed.h5, so those cases hit the read errors. The first case gives
  // three fall velocities for two diameters, the third a negative fall velocity and the fourth a
  // negative critical shear stress. Data/Hard is read, but no hard-bottom id can be calculated
  // from its values.
  const std::vector<Case> cases = {
      {on + "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nSEDIMENT_FALL_VELOCITIES 3 0.01 0.02 0.03\n" +
           fractions,
       "Missing grain size for"},
      {on + "SEDIMENT_FALL_VELOCITIES 3 0.01 0.02 0.03\n" + fractions,
       "Cannot determine sediment size class diameters"},
      {three + "SEDIMENT_FALL_VELOCITIES 3 -0.01 0.02 0.03\n" + fractions,
       "Problem specifying sediment fall velocity"},
      {on + "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.1\n  CRITICAL_SHEAR_STRESS -0.2 Pa\n"
            "SEDIMENT_SIZE_CLASS_END\nSEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2\n"
            "SEDIMENT_SIZE_CLASS_END\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 1 1\n",
       "Problem specifying incipient motion"},
      {three, "Bed composition for first layer must be specified"},
      {three + layer("  D50_DATASET BED Data/D50\n"),
       "Could not determine bed layer composition mode for"},
      {three + layer("  D16_DATASET BED Data/D16\n  D84_DATASET BED Data/D84\n"),
       "Invalid number of input percentile diameter datasets for"},
      {three + layer("  THICKNESS_DATASET BED Data/Nothing\n  FRACTIONS 3 1 1 1\n"),
       "Problem reading bed layer thickness dataset"},
      {three + layer("  D16_DATASET BED Data/D16\n  D50_DATASET BED Data/Nothing\n"
                     "  D84_DATASET BED Data/D84\n"),
       "Could not find percentile dataset"},
      {on + "TRANSPORT_GRAIN_SIZE 0.2\nD50_DATASET BED Data/Nothing\n",
       "Could not find percentile dataset"},
      {on + "CONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET BED Data/Nothing\n",
       "Could not open hardbottom dataset:"},
      {on + "CONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET BED Data/Hard\n",
       "Could not calculate hard bottom ID"},
      // Faults the set-up no longer lets through.
      {on + "SEDIMENT_SIZE_CLASS_DIAMETERS 1 0.2\n" + "BED_COMPOSITION_INPUT D50_SIGMA\n",
       "At least two sediment size classes are needed"},
      {on, "Missing grain size for single-size sediment"},
      {three + "BED_FRACTIONAL_COMPOSITION_DATASET BED Data/Nothing\n",
       "Could not find size class fraction dataset"},
      {on + "CONSTANT_GRAIN_SIZE 0.2\nADAPTATION_METHOD_TOTAL SPATIAL_LENGTH\n"
            "ADAPTATION_LENGTH_DATASET BED Data/Nothing\n",
       "Problem reading adaptation length dataset"},
  };
  // Each failure prints its cards and screen, so the case that broke can be seen.
  for (const Case& c : cases) {
    const ProgramOutcome r = run(c.cards);
    EXPECT_EQ(r.status, 1) << c.cards << r.screen;
    // Only the start of the message is fixed; text may follow it.
    EXPECT_NE(r.diag.find("ERROR: " + c.message), std::string::npos) << c.cards << r.screen;
    // The run must not stop with the message that sediment transport is not available.
    EXPECT_EQ(r.diag.find("Sediment transport is not available"), std::string::npos) << c.cards;
  }
}

}  // namespace
}  // namespace kav::testing
