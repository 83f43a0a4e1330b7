/*
 * Tests the projection record's reset and fill helpers and the two readers that parse horizontal
 * and vertical projection blocks from a control file. BlockRun writes the text into a temporary
 * control file, reads the first card, and hands it with the file to the horizontal or vertical
 * reader. It then keeps the name of the card after the block, so each test can check that the
 * reader stopped at the block's end. Messages go to a captured stream that the tests search for
 * warnings and errors, and bad blocks throw FatalError.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "grid/projection/projection.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Reads the control file text, which begins with a projection block's BEGIN card, into `p`
// through the block reader that the BEGIN card names; returns the first card after the block.
struct BlockRun {
  // Each BlockRun owns its own temporary directory and captured stream, so no case sees another
  // case's messages or files.
  TempDir t;
  CapturedDiag cd;
  std::string next;  // the name of the card that follows the block

  void read(const std::string& text, ProjRecord& p) {
    ControlFile cf(cd.diag, t.write("a.kvcards", text));
    Card begin;
    ASSERT_TRUE(cf.next_card(begin));
    // The reader is chosen by the BEGIN card's first letter: any name starting with H goes to the
    // horizontal reader, and every other name, such as VERT_PROJ_BEGIN or
    // VERTICAL_PROJECTION_BEGIN, goes to the vertical one.
    if (begin.name.starts_with("H"))
      proj_horiz_block(p, cd.diag, begin, cf);
    else
      proj_vert_block(p, cd.diag, begin, cf);
    Card c;
    // Left empty when no card follows the block, as in StatePlaneNeedsAZone, where END is the
    // file's last card.
    next = cf.next_card(c) ? c.name : "";
  }
  bool has(const std::string& text) const { return cd.screen().find(text) != std::string::npos; }
};

// proj_record_default must reset every field but the zone: NAD27, UTM and feet become LOCAL, LOCAL
// and metres, the vertical fields become 9, 2 and 0, and zone 17 survives.
TEST(ProjRecord, DefaultsLeaveTheZone) {
  ProjRecord p;
  p.horiz_datum = kDatumNad27;
  p.horiz_system = kSystemUtm;
  p.zone = 17;
  p.horiz_units = kUnitsFeet;
  p.vert_datum = 7;
  p.vert_units = 3;
  p.vert_offset = 1.5;
  proj_record_default(p);
  EXPECT_EQ(p.horiz_datum, kDatumLocal);
  EXPECT_EQ(p.horiz_system, kSystemLocal);
  EXPECT_EQ(p.zone, 17);
  EXPECT_EQ(p.horiz_units, kUnitsMeters);
  EXPECT_EQ(p.vert_datum, 9);
  EXPECT_EQ(p.vert_units, 2);
  EXPECT_EQ(p.vert_offset, 0.0);
  // Codes without a name, such as horizontal unit 7 or vertical unit 0, must come back as UNKNOWN
  // rather than fail.
  EXPECT_EQ(horiz_system_name(22), "LOCAL");
  EXPECT_EQ(vert_unit_name(3), "US_FEE");
  EXPECT_EQ(horiz_unit_name(7), "UNKNOWN");
  EXPECT_EQ(vert_unit_name(0), "UNKNOWN");
}

// One integer into every field but the zone; the offset takes it as a real.
TEST(ProjRecord, AssignOneIntegerKeepsTheZone) {
  ProjRecord p;
  p.zone = 1703;
  proj_record_assign(p, 4);
  // The list holds copies of the five integer fields taken after the assignment, so each must
  // already read 4.
  for (int field : {p.horiz_datum, p.horiz_system, p.horiz_units, p.vert_datum, p.vert_units})
    EXPECT_EQ(field, 4);
  EXPECT_EQ(p.vert_offset, 4.0);
  EXPECT_EQ(p.zone, 1703);
}

TEST(ProjRecord, HorizontalBlock) {
  struct {
    const char* body;
    int datum, system, zone, units;
    const char* warning;  // empty: no message
  } cases[] = {
      {"SYSTEM UTM\n", kDatumLocal, kSystemUtm, 0, kUnitsMeters, ""},
      {"DATUM NAD83_HARN\nCOORDINATE_SYSTEM STATE_PLANE\nZONE 101\nUNITS FEET\n", kDatumNad83,
       kSystemStatePlane, 101, kUnitsFeet, ""},
      {"HORIZONTAL_DATUM NAD27\nCOORD_SYSTEM LAMBERT_CONFORMAL_CONIC\nCOORDINATE_ZONE 5\n"
       "HORIZONTAL_UNITS DEGREES\n",
       kDatumNad27, 4, 5, kUnitsDegrees, ""},
      {"DATUM nad83\n", kDatumLocal, kSystemLocal, 0, kUnitsMeters,
       "WARNING: Unrecognized horizontal datum on card DATUM: nad83"},
      {"UNITS US_FEET\n", kDatumLocal, kSystemLocal, 0, kUnitsMeters,
       "WARNING: Unrecognized horizontal units on card UNITS: US_FEET"},
      {"SYSTEM UTM_NORTH\n", kDatumLocal, kSystemLocal, 0, kUnitsMeters,
       "WARNING: Unrecognized horizontal coordinate system on card SYSTEM: UTM_NORTH"},
      // Comments and cards that are not the block's are passed over; a block has no line limit.
      {"! a comment\n# another\nOTHER_CARD 1\n\n!\n!\n!\n!\n!\n!\n!\nHORIZONTAL_COORDINATE_SYSTEM "
       "GEOGRAPHIC\n",
       kDatumLocal, kSystemGeographic, 0, kUnitsMeters, ""},
  };
  // Every case runs under each of the three END spellings, so each spelling must close the block
  // and leave NEXT_CARD as the next card read.
  for (const char* end : {"HORIZONTAL_PROJECTION_END", "HORIZ_PROJ_END", "END"}) {
    for (const auto& c : cases) {
      BlockRun r;
      ProjRecord p;
      r.read(std::string("HORIZ_PROJ_BEGIN\n") + c.body + end + "\nNEXT_CARD 1\n", p);
      EXPECT_EQ(p.horiz_datum, c.datum) << c.body;
      EXPECT_EQ(p.horiz_system, c.system) << c.body;
      EXPECT_EQ(p.zone, c.zone) << c.body;
      EXPECT_EQ(p.horiz_units, c.units) << c.body;
      EXPECT_EQ(r.next, "NEXT_CARD") << c.body;
      // An empty warning means the screen must stay empty. Otherwise the named warning must
      // appear, while the unrecognised value leaves its field at the default the case lists.
      if (*c.warning) {
        EXPECT_TRUE(r.has(c.warning)) << r.cd.screen();
      } else {
        EXPECT_TRUE(r.cd.screen().empty()) << r.cd.screen();
      }
    }
  }
}

// A State Plane system with no zone is fatal, because zone 0 is the record's unset value.
TEST(ProjRecord, StatePlaneNeedsAZone) {
  BlockRun r;
  ProjRecord p;
  EXPECT_THROW(r.read("HORIZONTAL_PROJECTION_BEGIN\nSYSTEM STATE_PLANE\nEND\n", p), FatalError);
  EXPECT_TRUE(
      r.has("ERROR: Invalid horizontal projection specified\n"
            "  Zone must be specified for State Plane Coordinate System"))
      << r.cd.screen();
  // A zone from an earlier block for the same record will do.
  BlockRun again;
  ProjRecord q;
  q.zone = 3104;
  // The check looks at the record's zone rather than only at a ZONE card, so the 3104 already
  // stored in q passes without one.
  again.read("HORIZONTAL_PROJECTION_BEGIN\nSYSTEM STATE_PLANE\nEND\n", q);
  EXPECT_EQ(q.horiz_system, kSystemStatePlane);
  EXPECT_EQ(q.zone, 3104);
}

TEST(ProjRecord, VerticalBlock) {
  struct {
    const char* body;
    int datum, units;
    double offset;
  } cases[] = {
      {"DATUM NAVD88\n", 7, 2, 0.0},
      {"VERTICAL_DATUM MLLW\nUNITS US_FEET\nOFFSET -1.25\n", 3, 3, -1.25},
      {"DATUM SWL\nVERTICAL_UNITS INTL_FEET\nVERTICAL_OFFSET 2\n", 0, 4, 2.0},
      {"# comment\nUNITS FEET\n", 9, 1, 0.0},
  };
  // A card left out keeps its default: the last case sets only UNITS and so reads datum 9, units 1
  // and offset 0.
  for (const auto& c : cases) {
    BlockRun r;
    ProjRecord p;
    r.read(std::string("VERT_PROJ_BEGIN\n") + c.body + "VERT_PROJ_END\nNEXT_CARD\n", p);
    EXPECT_EQ(p.vert_datum, c.datum) << c.body;
    EXPECT_EQ(p.vert_units, c.units) << c.body;
    EXPECT_EQ(p.vert_offset, c.offset) << c.body;
    EXPECT_EQ(r.next, "NEXT_CARD");
    EXPECT_TRUE(r.cd.screen().empty()) << r.cd.screen();
  }
}

TEST(ProjRecord, BadBlocksAreFatal) {
  struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"VERTICAL_PROJECTION_BEGIN\nDATUM NGVD\nEND\n",
       "ERROR: Invalid Input Vertical Coordinate Datum:\nNGVD\n"},
      {"VERTICAL_PROJECTION_BEGIN\nUNITS METRES\nEND\n",
       "ERROR: Invalid Input Vertical Coordinate Units:\nMETRES\n"},
      {"VERTICAL_PROJECTION_BEGIN\nOFFSET\nEND\n", "ERROR: " + rtrim(kInvalidCard)},
      {"HORIZ_PROJ_BEGIN\nZONE x\nEND\n", "ERROR: " + rtrim(kInvalidCard)},
      {"HORIZ_PROJ_BEGIN\nSYSTEM UTM\nHORIZONTAL_PROJECTION_BEGIN\nEND\n",
       "ERROR: Found a horizontal projection block within another\n"
       "  horizontal projection block\n  Line 3 of "},
      {"VERT_PROJ_BEGIN\nVERTICAL_PROJECTION_BEGIN\nEND\n",
       "ERROR: Found a vertical projection block within another\n  vertical projection block"},
      // A block without its END card never reads on into the cards after it.
      {"HORIZ_PROJ_BEGIN\nSYSTEM UTM\nZONE 18\n",
       "ERROR: End of file within a horizontal projection block\n"
       "  The block begun at line 1 of "},
      {"HORIZ_PROJ_BEGIN\nSYSTEM UTM\nBOUNDARY_BEGIN\nEND\n",
       "ERROR: Found BOUNDARY_BEGIN within a horizontal projection block\n  Line 3 of "},
      {"VERT_PROJ_BEGIN\nDATUM MSL\nEND_PARAMETERS\n",
       "ERROR: Found END_PARAMETERS within a vertical projection block"},
  };
  for (const auto& c : cases) {
    BlockRun r;
    ProjRecord p;
    EXPECT_THROW(r.read(c.text, p), FatalError) << c.text;
    EXPECT_TRUE(r.has(c.message)) << r.cd.screen();
  }
}

}  // namespace
}  // namespace kav
