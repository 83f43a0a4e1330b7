// The boundary cards of a control file read into the boundary records: one-line cell strings
// with their standalone constituent blocks, and BOUNDARY_BEGIN blocks with their sub-blocks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/clock.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

// The stop for a flux unit that is not one of the card's words: every word, by what it means.
constexpr const char* kFluxUnitsError =
    "ERROR: Unrecognized Flux Units\n Optional units are:\n"
    "  CUBIC_METERS_PER_SECOND_PER_CELL, m^3/s/cell, m^3/sec/cell (cubic metres per second, "
    "each cell)\n"
    "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY, m^3/s, m^3/s/boundary, m^3/sec, m^3/sec/boundary "
    "(cubic metres per second, the whole boundary)\n"
    "  CUBIC_FEET_PER_SECOND_PER_BOUNDARY, ft^3/s, ft^3/sec, ft^3/s/boundary, ft^3/sec/boundary "
    "(cubic feet per second, the whole boundary)\n"
    "  CUBIC_FEET_PER_SECOND_PER_CELL, ft^3/s/cell, ft^3/sec/cell (cubic feet per second, each "
    "cell)\n";

// Degrees to radians. The checks expect phases in degrees and speeds in degrees per hour to be
// stored in radians, so 120° becomes about 2.0944 and 28.984°/h becomes about 0.50587 rad/h.
constexpr double kRad = std::numbers::pi / 180.0;

// The files the cards name: a boundary ID file, a parent run and a station database whose
// stations have M2 and S2 amplitudes as given (every other constituent 0) and M2 phase 180.
std::string station_line(int n, const std::string& name, int id, double lat, double lon, double m2,
                         double s2) {
  // One station row holds a running number, a quoted name (so "ALPHA BAY" stays one field), the
  // ID, latitude and longitude, and then the constituent pairs.
  std::string s = std::to_string(n) + " '" + name + "' " + std::to_string(id) + " " +
                  std::to_string(lat) + " " + std::to_string(lon);
  // Writes 37 phase–amplitude pairs. Pair 1 carries the M2 amplitude with phase 180, pair 2
  // carries the S2 amplitude, and every other pair has amplitude 0 with phase 10.
  for (int k = 1; k <= 37; ++k) {
    const double amp = k == 1 ? m2 : k == 2 ? s2 : 0.0;
    s += " " + std::string(k == 1 ? "180.0" : "10.0") + " " + std::to_string(amp);
  }
  return s + "\n";
}

// Every file a card may name is created in the temporary folder, because the reads look for them.
// Only the station database's contents matter. ALPHA BAY and CHARLIE share ID 17, and ALPHA BAY
// (30, −80), CHARLIE (29, −79) and DELTA (29, −81) all lie one degree from the point (29, −80).
// The station rows rely on both facts to test ties.
void write_fixtures(const testing::TempDir& t) {
  for (const char* f : {"b.bid", "s.h5", "v.h5", "h.xys", "q.xys"}) t.write(f, "1\n");
  t.write("par.kvcards", "\n");
  t.write("par_grid.h5", "");
  t.write("par_grid.kvcards", "");
  t.write("station_database.txt", "header 1\nheader 2\nheader 3\n" +
                                      station_line(1, "ALPHA BAY", 17, 30.0, -80.0, 0.5, 0.0005) +
                                      station_line(2, "BRAVO", 23, 31.0, -81.0, 0.4, 0.2) +
                                      station_line(3, "CHARLIE", 17, 29.0, -79.0, 0.3, 0.3) +
                                      station_line(4, "DELTA", 40, 29.0, -81.0, 0.2, 0.2));
}

// What one read leaves behind: the records, the captured screen text, the names of cards
// bound_cards declined, whether a FatalError ended the read, and the folder path.
struct Outcome {
  Boundaries b;
  std::string screen;
  std::vector<std::string> not_taken;
  bool fatal = false;
  std::string dir;
};

// Offers every card of the text to bound_cards, as the card pass does, and then resolves the
// records against a grid angle and a start date (1 January 2000, 00:00).
Outcome read_cards(const std::string& text, double grid_angle = 0.0, int start_year = 2000) {
  testing::TempDir t;
  write_fixtures(t);
  const std::string file = t.write("case.kvcards", text);
  testing::CapturedDiag cd;
  Outcome o;
  o.dir = t.dir();
  // The records start from bound_default before any card is read, so fields that no card sets keep
  // the default values the checks see.
  bound_default(o.b);
  try {
    ControlFile cf(cd.d, file);
    Card c;
    // Cards are offered one by one in file order, and bound_cards also gets the open control file.
    // A false return means the card was not taken; its name is kept so run_rows can require that
    // none was left over. The second argument gives the folder and a default data file; the
    // WSE_DATA row without a file expects case_mp.h5 from it.
    while (cf.next_card(c)) {
      if (!bound_cards(o.b, cd.d, c, cf, {t.dir(), t.file("case_mp.h5")}))
        o.not_taken.push_back(c.name);
    }
    // Resolution runs once, after every card, with the grid angle, the start year and the Julian
    // day of 1 January 00:00 of that year. Values that depend on date or angle can only settle
    // here. This is why DateAndAngleDependentValuesFollowTheResolution expects the same numbers
    // wherever those settings stand.
    BoundStart s;
    s.grid_angle = grid_angle;
    s.start_year = start_year;
    s.start_time_ref = cal2julian(start_year, 1, 1, 0, 0, 0);
    bound_resolve_cards(o.b, s, cd.d);
  } catch (const FatalError&) {
    o.fatal = true;
  }
  o.screen = cd.screen();
  return o;
}

// Substring test used for every screen and diagnostic-file check.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One row of a card table: the cards, a check of the records, and a text the screen must hold
// (a warning) or, for a fatal row, the error.
struct Row {
  // Message, fatal flag and grid angle are optional, so most rows give just a name, the cards and
  // a check. Rows that only test a message pass nullptr as the check.
  Row(std::string n, std::string text, std::function<void(const Boundaries&)> f,
      std::string msg = {}, bool stops = false, double angle = 0.0)
      : name(std::move(n)),
        cards(std::move(text)),
        check(std::move(f)),
        message(std::move(msg)),
        fatal(stops),
        grid_angle(angle) {}
  std::string name;
  std::string cards;
  std::function<void(const Boundaries&)> check;
  std::string message;
  bool fatal = false;
  double grid_angle = 0.0;
};

// Each row gets a fresh temporary folder and fresh records through read_cards. The trace carries
// the row name and its cards, so a failure names its row.
void run_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + "\n" + r.cards);
    const Outcome o = read_cards(r.cards, r.grid_angle);
    EXPECT_EQ(o.fatal, r.fatal) << o.screen;
    EXPECT_TRUE(o.not_taken.empty());
    // A row with a message requires that text on screen. A row without one requires that no
    // WARNING appears at all, so an unexpected warning also fails the row.
    if (!r.message.empty()) {
      EXPECT_TRUE(has(o.screen, r.message)) << o.screen;
    } else {
      EXPECT_FALSE(has(o.screen, "WARNING")) << o.screen;
    }
    // The check runs only when the read did not stop, since a fatal read leaves its records
    // part-filled.
    if (!o.fatal && r.check) r.check(o.b);
  }
}

std::string block(const std::string& inner) {
  return "BOUNDARY_BEGIN\n  CELLSTRING b.bid 3\n" + inner + "BOUNDARY_END\n";
}

// ---- One-line cards and standalone blocks ----

TEST(BoundaryCards, DampingAndOneLineCards) {
  // Builds a check for one damping value. The rows expect the value clamped to 0..100: −5 gives 0,
  // 250 gives 100, and 37.5 is kept. VELOCITY_DAMPING is expected to set the same field.
  auto damping = [](double v) {
    return [v](const Boundaries& b) { EXPECT_DOUBLE_EQ(b.boundary_velocity_damping, v); };
  };
  run_rows({
      {"damping below the range", "BOUNDARY_VELOCITY_DAMPING -5\n", damping(0.0)},
      {"damping above the range", "VELOCITY_DAMPING 250\n", damping(100.0)},
      {"damping inside", "BOUNDARY_VELOCITY_DAMPING 37.5\n", damping(37.5)},
      {"damping unreadable", "BOUNDARY_VELOCITY_DAMPING fast\n", nullptr,
       "ERROR: Invalid Card Specification:", true},
      {"flux string reads its series from the ID file", "QDRIVER_CELLSTRING b.bid 3\nEND\n",
       [](const Boundaries& b) {
         // Only an ID file and an ID are given, so the series is expected from the ID file itself,
         // under the ID written as text ("3"). fluxtype 2 matches the FLUX_CURVE row, while
         // FLUX_CONSTANT rows expect 1.
         ASSERT_EQ(b.q_str.size(), 1u);
         EXPECT_EQ(b.q_str[0].idnum, 3);
         EXPECT_EQ(b.q_str[0].idtype, 1);
         EXPECT_EQ(b.q_str[0].datfile, b.q_str[0].bidfile);
         EXPECT_EQ(b.q_str[0].datpath, "3");
         EXPECT_EQ(b.q_str[0].fluxtype, 2);
       }},
      {"water-level strings in card order",
       "HDRIVER_CELLSTRING b.bid 4\nHDRIVER_CELLSTRING b.bid 5\nMULTI_HDRIVER_CELLSTRING b.bid "
       "6\nMULTI_HVDRIVER_CELLSTRING b.bid 7\nCROSS-SHORE_CELLSTRING b.bid 8\n",
       [](const Boundaries& b) {
         // Each keyword fills its own list. The two HDRIVER cards give two h_str records in card
         // order, and each MULTI_ and CROSS-SHORE card gives one record in its own list.
         // MULTI_HVDRIVER takes the ID file as its water-level data file.
         ASSERT_EQ(b.h_str.size(), 2u);
         EXPECT_EQ(b.h_str[0].idnum, 4);
         EXPECT_EQ(b.h_str[1].datpath, "5");
         EXPECT_EQ(b.mh_str.at(0).datpath, "6");
         EXPECT_EQ(b.mhv_str.at(0).vel_datpath, "7");
         EXPECT_EQ(b.mhv_str.at(0).wse_datfile, b.mhv_str.at(0).bidfile);
         EXPECT_EQ(b.cs_str.at(0).idnum, 8);
       }},
      {"tidal corrections before any tidal boundary", "TIDAL_CORRECTIONS OFF\n",
       [](const Boundaries& b) { EXPECT_TRUE(b.tid_str.empty()); },
       "WARNING: TIDAL_CORRECTIONS found before any tidal boundary"},
  });
}

// The SHORT line is not a constituent card. The reads expect exactly two constituents, so it is
// passed over inside the block.
const std::string kTidalLines =
    "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 120\nTIDAL_CONSTITUENT_K1 0.25 "
    "30\nSHORT 1 2\nTIDAL_CONSTITUENTS_END\n";

// The string card and the standalone constituent block are tried in both orders, and either way
// they must form one record. Once paired, both open flags are expected to be cleared.
TEST(BoundaryCards, TidalStringAndStandaloneBlockPairInEitherOrder) {
  for (const std::string& cards :
       {"TIDAL_CELLSTRING b.bid 3\n" + kTidalLines, kTidalLines + "TIDAL_CELLSTRING b.bid 3\n"}) {
    SCOPED_TRACE(cards);
    const Outcome o = read_cards(cards);
    ASSERT_FALSE(o.fatal) << o.screen;
    ASSERT_EQ(o.b.tid_str.size(), 1u);
    EXPECT_FALSE(o.b.tidal_block_open);
    EXPECT_FALSE(o.b.tidal_cellstring_open);
    const TidStr& t = o.b.tid_str[0];
    EXPECT_EQ(t.idnum, 3);
    EXPECT_TRUE(t.tidal);
    ASSERT_EQ(t.nconst, 2);
    EXPECT_EQ(t.conname, (std::vector<std::string>{"M2", "K1"}));
    EXPECT_DOUBLE_EQ(t.amp(1), 0.5);
    EXPECT_NEAR(t.phase(1), 120.0 * kRad, 1e-12);
    // K1 is given only amplitude and phase, so its speed of 15.041069°/h is expected to come from
    // the constituent table by name.
    EXPECT_NEAR(t.speed(2), 15.041069 * kRad, 1e-6);
    EXPECT_EQ(t.nodal.size(), 2);
    EXPECT_TRUE(has(o.screen, "Tidal Constituents read"));
  }
  // Two strings in a row make two records; the block fills the second.
  const Outcome two =
      read_cards("TIDAL_CELLSTRING b.bid 3\nTIDAL_CELLSTRING b.bid 4\n" + kTidalLines);
  // Two strings before one block: the block fills the later string, and the earlier one keeps zero
  // constituents.
  ASSERT_EQ(two.b.tid_str.size(), 2u);
  EXPECT_EQ(two.b.tid_str[0].nconst, 0);
  EXPECT_EQ(two.b.tid_str[1].nconst, 2);
}

// A harmonic block gives constituents by number, not by name, so conname stays empty and tidal
// stays false. "HARM 1.0 30.0 0.5" is expected to give amplitude 1, phase 30° and speed 90°/h.
// "WAVE" puts the speed first: 28.984°/h, amplitude 0.5, phase 120°. The "!" line is skipped.
TEST(BoundaryCards, StandaloneHarmonicBlockAndRepeatedConstituent) {
  const Outcome h = read_cards(
      "HARMONIC_CELLSTRING b.bid 3\nHARMONIC_BEGIN\n! comment\nHARM 1.0 30.0 0.5\nWAVE 28.984 "
      "0.5 120.0\nHARMONIC_END\n");
  ASSERT_EQ(h.b.tid_str.size(), 1u);
  const TidStr& t = h.b.tid_str[0];
  EXPECT_FALSE(t.tidal);
  ASSERT_EQ(t.nconst, 2);
  EXPECT_TRUE(t.conname.empty());
  EXPECT_DOUBLE_EQ(t.amp(1), 1.0);
  EXPECT_NEAR(t.phase(1), 30.0 * kRad, 1e-12);
  EXPECT_NEAR(t.speed(1), 90.0 * kRad, 1e-12);
  EXPECT_NEAR(t.speed(2), 28.984 * kRad, 1e-12);
  EXPECT_DOUBLE_EQ(t.amp(2), 0.5);

  // A constituent named twice keeps its later values, once.
  const Outcome r = read_cards(
      "TIDAL_CELLSTRING b.bid 3\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 "
      "120\nTIDAL_CONSTITUENT_M2 0.7 90\nTIDAL_CONSTITUENTS_END\n");
  // M2 named twice takes one slot, holding the later amplitude 0.7, and a warning is printed.
  ASSERT_EQ(r.b.tid_str.at(0).nconst, 1);
  EXPECT_DOUBLE_EQ(r.b.tid_str[0].amp(1), 0.7);
  EXPECT_TRUE(has(r.screen, "WARNING: Tidal constituent M2 given twice"));

  // Tidal corrections switched on over harmonics: the boundary stays harmonic, with a warning.
  const Outcome c = read_cards(
      "HARMONIC_CELLSTRING b.bid 3\nHARMONIC_BEGIN\nHARM 1.0 30.0 0.5\nEND\nTIDAL_CORRECTIONS "
      "ON\n");
  EXPECT_FALSE(c.b.tid_str.at(0).tidal);
  EXPECT_TRUE(has(c.screen, "WARNING: Tidal corrections asked for harmonic constituents"));
}

// ---- BOUNDARY_BEGIN blocks ----

TEST(BoundaryBlocks, ClosingRulesAndRecordTypes) {
  // A block closes into one record type, chosen by which sub-blocks it holds. Fatal rows show
  // which pairs conflict: flux with water level, flux with velocity, and a parent block with no
  // nested water level.
  run_rows({
      {"string alone makes no record", block(""),
       [](const Boundaries& b) {
         // A string with no forcing makes no record; the warning names the ID and then the file.
         EXPECT_TRUE(b.q_str.empty() && b.tid_str.empty() && b.h_str.empty());
       },
       "WARNING: No forcing given for the boundary 3 in "},
      {"no string", "BOUNDARY_BEGIN\nWSE_BEGIN\nWSE_CONSTANT 1\nWSE_END\nBOUNDARY_END\n", nullptr,
       "ERROR: Missing Boundary ID file", true},
      {"flux and water level",
       block("FLUX_BEGIN\nFLUX_CONSTANT 5\nFLUX_END\nWSE_BEGIN\nWSE_CONSTANT 1\nEND\n"), nullptr,
       "ERROR: Invalid boundary specification", true},
      {"flux and velocity", block("VEL_BEGIN\nVEL_NEST\nEND\nFLUX_BEGIN\nCURVE q.xys\nEND\n"),
       nullptr, "ERROR: Invalid boundary specification", true},
      {"parent first", block("PARENT_BEGIN\nCONTROL_FILE par.kvcards\nEND\n"), nullptr,
       "ERROR: Found conflicing boundary specifications", true},
      {"WSE_DATA then VEL_DATA",
       block("WSE_BEGIN\nWSE_DATA s.h5 W\nWSE_END\nVEL_BEGIN\nVEL_DATA v.h5 V\nVEL_END\n"),
       [](const Boundaries& b) {
         // Order matters: WSE_DATA followed by VEL_DATA gives one combined
         // water-level-and-velocity record with vel_iorder 2. The reverse order below gives only a
         // water-level record.
         ASSERT_EQ(b.mhv_str.size(), 1u);
         EXPECT_TRUE(b.mh_str.empty());
         EXPECT_TRUE(b.mhv_str[0].wse_datfile.ends_with("s.h5"));
         EXPECT_EQ(b.mhv_str[0].vel_datpath, "V");
         EXPECT_EQ(b.mhv_str[0].vel_iorder, 2);
       }},
      {"VEL_DATA then WSE_DATA",
       block("VEL_BEGIN\nVEL_DATA v.h5 V\nVEL_END\nWSE_BEGIN\nWSE_DATA s.h5 W\nWSE_END\n"),
       [](const Boundaries& b) {
         ASSERT_EQ(b.mh_str.size(), 1u);
         EXPECT_TRUE(b.mhv_str.empty());
         EXPECT_EQ(b.mh_str[0].datpath, "W");
       }},
      {"WSE_DATA without file path: ID file",
       block("WSE_BEGIN\nTIME_INTERP_ORDER 0\nSMOOTH_WIDTH 5\nSPACE_SMOOTH_ITERATIONS -2\nCURVES "
             "W\nEND\n"),
       [](const Boundaries& b) {
         // CURVES without a file takes the default case_mp.h5. The expected clamps are
         // TIME_INTERP_ORDER 0 raised to 1 and SMOOTH_WIDTH 5 raised to 6. SPACE_SMOOTH_ITERATIONS
         // −2 is kept as given.
         ASSERT_EQ(b.mh_str.size(), 1u);
         EXPECT_TRUE(b.mh_str[0].datfile.ends_with("case_mp.h5"));
         EXPECT_EQ(b.mh_str[0].iorder, 1);
         EXPECT_EQ(b.mh_str[0].ssmooth_width, 6);
         EXPECT_EQ(b.mh_str[0].ssmooth_iter, -2);
       }},
      {"nest without parent",
       block("WSE_BEGIN\nWSE_NEST\nWSE_OFFSET 0.5 ft\nTIME_SMOOTH_ITER 17\nEND\n"),
       [](const Boundaries& b) {
         // With no parent block, iparent stays 0. The offset 0.5 ft becomes 0.5 × 0.3048 = 0.1524
         // m.
         ASSERT_EQ(b.nh_str.size(), 1u);
         EXPECT_EQ(b.nh_str[0].iparent, 0);
         EXPECT_NEAR(b.nh_str[0].wseoffset, 0.1524, 1e-12);
         EXPECT_EQ(b.nh_str[0].iorder, 2);
       }},
      {"constant level and curve output kept apart",
       block("WSE_BEGIN\nWSE_CURVE h.xys\nOUTPUT_FILE out.tsd\nWSE_ADJUSTMENT OFF\nEND\n"),
       [](const Boundaries& b) {
         // OUTPUT_FILE does not change the record type, so WSE_CURVE still gives a plain h_str
         // with datfile h.xys. WSE_ADJUSTMENT OFF clears wsecorr_on.
         ASSERT_EQ(b.h_str.size(), 1u);
         EXPECT_TRUE(b.h_str[0].datfile.ends_with("h.xys"));
         EXPECT_FALSE(b.h_str[0].wsecorr_on);
         EXPECT_EQ(b.h_str[0].iorder, 2);
       }},
      {"gradients on a turned grid", block("WSE_BEGIN\nWSE_GRADIENTS 1 0\nWSE_CONSTANT 0.3\nEND\n"),
       [](const Boundaries& b) {
         // On a grid turned by 90°, the gradient (1, 0) is expected as (0, −1), that is, turned
         // back by 90° into grid axes. A constant level gives iorder 0.
         ASSERT_EQ(b.h_str.size(), 1u);
         EXPECT_NEAR(b.h_str[0].wsegradx, 0.0, 1e-12);
         EXPECT_NEAR(b.h_str[0].wsegrady, -1.0, 1e-12);
         EXPECT_EQ(b.h_str[0].iorder, 0);
         EXPECT_DOUBLE_EQ(b.h_str[0].wseconst, 0.3);
       },
       "", false, 90.0},
      {"gradients after WSE_DATA", block("WSE_BEGIN\nWSE_DATA s.h5 W\nWSE_GRADIENTS 1 0\nEND\n"),
       nullptr, "ERROR: Cannot specify wse gradients for\n   nested boundary conditions", true},
      {"harmonic block under a tidal flag",
       block("HARMONIC_BEGIN\nHARMONIC 28.984 0.5 120\nSPEED_UNITS rad\nEND\nWSE_BEGIN\n"
             "WSE_CONSTITUENTS TIDAL\nEND\n"),
       [](const Boundaries& b) {
         // SPEED_UNITS rad keeps 28.984 as radians per hour, unconverted. WSE_CONSTITUENTS TIDAL
         // cannot make harmonic constituents tidal, so the record stays non-tidal and a warning is
         // printed.
         ASSERT_EQ(b.tid_str.size(), 1u);
         EXPECT_FALSE(b.tid_str[0].tidal);
         EXPECT_DOUBLE_EQ(b.tid_str[0].speed(1), 28.984);
       },
       "WARNING: Tidal corrections asked for harmonic constituents"},
      {"salinity and unknown cards pass",
       block("NAME Inlet\nSALINITY_BLOCK\nWHATEVER 3\nWSE_BEGIN\nVALUE 1 m\nEND\n"),
       [](const Boundaries& b) { EXPECT_EQ(b.h_str.size(), 1u); }},
  });
}

// Each block must end with its own end card. Reaching end of file, or the enclosing block's end or
// begin card, inside a block is fatal. The error names the open block and, where shown, the
// card-file line.
TEST(BoundaryBlocks, BlocksReadToTheirOwnEndCard) {
  run_rows({
      {"end of file in a sub-block", "BOUNDARY_BEGIN\nCELLSTRING b.bid 3\nFLUX_BEGIN\nVALUE 3\n",
       nullptr, "ERROR: End of file within a FLUX_BEGIN block", true},
      {"boundary end inside a sub-block", block("WSE_BEGIN\nWSE_CONSTANT 1\n"), nullptr,
       "ERROR: Found BOUNDARY_END within a WSE_BEGIN block\n  Line 5 of ", true},
      {"next boundary before the end", "BOUNDARY_BEGIN\nCELLSTRING b.bid 3\n" + block(""), nullptr,
       "ERROR: Found BOUNDARY_BEGIN within a BOUNDARY_BEGIN block\n  Line 3 of ", true},
      {"standalone block without its end", "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 1 2\n",
       nullptr, "ERROR: End of file within a TIDAL_CONSTITUENTS_BEGIN block", true},
      {"a tidal block of twelve constituents", block([] {
         // Twelve named constituents in one block, with a comment line among them, must all be
         // kept.
         std::string s = "TIDAL_CONSTITUENTS_BEGIN\n! twelve of them\n";
         for (const char* n :
              {"M2", "S2", "N2", "K1", "M4", "O1", "M6", "MK3", "S4", "MN4", "NU2", "S6"})
           s += std::string("CONSTITUENT ") + n + " 0.1 10\n";
         return s + "TIDAL_CONSTITUENTS_END\n";
       }()),
       [](const Boundaries& b) { EXPECT_EQ(b.tid_str.at(0).nconst, 12); }},
  });
}

TEST(BoundaryBlocks, FluxBlock) {
  // Check for a flux block that gives a constant. Unit words map to codes: none gives 0 (per
  // cell), m^3/s gives 1, ft^3/s gives 2, and CUBIC_FEET_PER_SECOND_PER_CELL gives 3. Words are
  // matched with their exact letter case, so M^3/S is fatal.
  auto units = [](int u) {
    return [u](const Boundaries& b) {
      ASSERT_EQ(b.q_str.size(), 1u);
      EXPECT_EQ(b.q_str[0].fluxunits, u);
      EXPECT_EQ(b.q_str[0].fluxtype, 1);
    };
  };
  auto flux = [](const std::string& lines) { return block("FLUX_BEGIN\n" + lines + "FLUX_END\n"); };
  // The direction rows expect qangle = 90 − direction − grid angle, brought into 0..360. So 0
  // gives 90, 270 gives −180 and then 180, and 100 gives −10 and then 350.
  auto angle = [](double a) {
    return [a](const Boundaries& b) { EXPECT_NEAR(b.q_str.at(0).qangle, a, 1e-12); };
  };
  run_rows({
      {"per cell by default", flux("FLUX_CONSTANT 50\n"),
       [](const Boundaries& b) {
         EXPECT_DOUBLE_EQ(b.q_str.at(0).fluxconst, 50.0);
         EXPECT_EQ(b.q_str[0].fluxunits, 0);
         // With no direction card, qangle is expected to stay −999.
         EXPECT_DOUBLE_EQ(b.q_str[0].qangle, -999.0);
       }},
      {"unit word after the number", flux("FLUX_CONSTANT 50 m^3/s\n"), units(1)},
      {"comment after the number", flux("FLUX_UNITS ft^3/s\nFLUX_CONSTANT 50 ! inflow\n"),
       units(0)},
      {"units card before", flux("FLUX_UNITS ft^3/s\nFLUX_CONSTANT 30\n"), units(2)},
      {"last word wins", flux("FLUX_CONSTANT 30\nFLUX_UNITS CUBIC_FEET_PER_SECOND_PER_CELL\n"),
       units(3)},
      {"another letter case", flux("FLUX_CONSTANT 30 M^3/S\n"), nullptr,
       kFluxUnitsError,
       true},
      {"no data", flux("CONVEYANCE 0.8\n"), nullptr,
       "ERROR: Input flux data must be specified for flux block", true},
      {"unreadable number", flux("FLUX_CONSTANT lots\n"), nullptr,
       "ERROR: Invalid Card Specification:", true},
      {"direction 0", flux("VALUE 1\nINFLOW_DIRECTION 0\n"), angle(90.0)},
      {"direction 270", flux("VALUE 1\nANGLE 270\n"), angle(180.0)},
      {"direction 100", flux("VALUE 1\nDIRECTION 100\n"), angle(350.0)},
      {"clamps and the ID file as series",
       flux("CONVEYANCE 0.2\nORDER 7\nTIME_SMOOTH_ITER 7\nTIME_SMOOTH_WIDTH 12\n"
            "FLUX_CURVE q\n"),
       [](const Boundaries& b) {
         // Expected clamps: conveyance 0.2 rises to 0.5, ORDER 7 falls to 3, TIME_SMOOTH_ITER 7
         // falls to 3, and TIME_SMOOTH_WIDTH 12 falls to 9. FLUX_CURVE without a file reads the
         // series from the ID file under path "q" (fluxtype 2).
         const QStr& q = b.q_str.at(0);
         EXPECT_DOUBLE_EQ(q.conveyance, 0.5);
         EXPECT_EQ(q.iorder, 3);
         EXPECT_EQ(q.tsmooth_iter, 3);
         EXPECT_EQ(q.tsmooth_width, 9);
         EXPECT_EQ(q.fluxtype, 2);
         EXPECT_EQ(q.datpath, "q");
       }},
  });
}

// ---- Constituents ----

TEST(BoundaryBlocks, TidalConstituentsTakeTheStartYearsTable) {
  // TIDAL_END is accepted as the end card of a TIDAL_CONSTITUENTS block.
  auto tidal = [](const std::string& lines) {
    return block("TIDAL_CONSTITUENTS_BEGIN\n" + lines + "TIDAL_END\n");
  };
  run_rows({
      {"M2 in metres and degrees", tidal("CONSTITUENT M2 0.5 120\nINCIDENT_DIRECTION 180\n"),
       [](const Boundaries& b) {
         const TidStr& t = b.tid_str.at(0);
         ASSERT_EQ(t.nconst, 1);
         EXPECT_TRUE(t.tidal);
         EXPECT_DOUBLE_EQ(t.amp(1), 0.5);
         // 120° is 2.0944 rad. INCIDENT_DIRECTION 180 gives wangle 4.712389 (270° in radians), by
         // the same rule as flux directions: 90 − 180 = −90, taken as 270.
         EXPECT_NEAR(t.phase(1), 2.0944, 1e-4);
         EXPECT_NEAR(t.speed(1), 0.50587, 1e-5);
         // The published nodal factor and equilibrium argument of M2 for 2000.
         EXPECT_NEAR(t.nodal(1), 1.022, 5e-4);
         EXPECT_NEAR(t.eqarg(1) / kRad, 134.71, 0.01);
         EXPECT_NEAR(t.wangle, 4.712389, 1e-6);
         EXPECT_EQ(t.conname.at(0), "M2");
       }},
      {"feet",
       tidal("AMPLITUDE_UNITS feet\nCONSTITUENT M2 0.5 120\n"),
       [](const Boundaries& b) {
         ASSERT_EQ(b.tid_str.at(0).nconst, 1);
         // AMPLITUDE_UNITS feet, given before the constituent, turns 0.5 ft into 0.1524 m.
         EXPECT_NEAR(b.tid_str[0].amp(1), 0.1524, 1e-12);
       }},
      // An unknown name was dropped without a word: the boundary then lacked a constituent.
      {"an unknown name", tidal("CONSTITUENT M2 0.5 120\nCONSTITUENT XY9 9 9\n"), nullptr,
       "ERROR: Invalid Card Specification:\nCONSTITUENT XY9 9 9\n  Unknown tidal constituent: "
       "\"XY9\"",
       true},
      {"named twice", tidal("CONSTITUENT K1 0.1 10\nCONSTITUENT K1 0.2 20\n"),
       [](const Boundaries& b) {
         ASSERT_EQ(b.tid_str.at(0).nconst, 1);
         EXPECT_DOUBLE_EQ(b.tid_str[0].amp(1), 0.2);
       },
       "WARNING: Tidal constituent K1 given twice"},
      {"unreadable amplitude", tidal("CONSTITUENT M2 high 120\n"), nullptr,
       "ERROR: Invalid Card Specification:", true},
      // A block without a constituent gave a tidal boundary of no tide at all.
      {"no constituents", tidal(""), nullptr,
       "ERROR: Invalid Card Specification:\nTIDAL_CONSTITUENTS_BEGIN\n  The block gives no "
       "constituent",
       true},
  });
}

// A start date or grid angle given after the boundary cards gives the same numbers as one given
// before them: both are taken when the boundaries are resolved.
TEST(BoundaryBlocks, DateAndAngleDependentValuesFollowTheResolution) {
  const std::string cards = block("TIDAL_CONSTITUENTS_BEGIN\nCONSTITUENT M2 0.5 120\nEND\n") +
                            block("FLUX_BEGIN\nVALUE 1\nDIRECTION 0\nEND\n");
  const Outcome y2000 = read_cards(cards, 0.0, 2000);
  const Outcome y2010 = read_cards(cards, 30.0, 2010);
  // The equilibrium argument depends on the start year, so 2000 and 2010 must differ. The flux
  // angle with a grid angle of 30 is 90 − 0 − 30 = 60.
  EXPECT_NE(y2000.b.tid_str.at(0).eqarg(1), y2010.b.tid_str.at(0).eqarg(1));
  EXPECT_NEAR(y2010.b.q_str.at(0).qangle, 60.0, 1e-12);
}

// ---- Station, parent and tidal-database blocks ----

TEST(BoundaryBlocks, StationBlock) {
  auto station = [](const std::string& lines) {
    return block("TIDAL_STATION_BEGIN\n" + lines + "TIDAL_STATION_END\n");
  };
  auto chosen = [](const std::string& name) {
    return [name](const Boundaries& b) { EXPECT_EQ(b.tid_str.at(0).station, name); };
  };
  // ID 17 matches both ALPHA BAY and CHARLIE; the first row in the file wins, and it beats the
  // name BRAVO given beside it. Names match in any case. The point (−80, 29) is one degree from
  // three stations, and the first of them is taken. The point (−81.1, 29.2) is nearest DELTA at
  // (−81, 29). A longitude without a latitude, or an ID not in the file, is fatal.
  run_rows({
      {"ID beats name", station("STATION_NAME BRAVO\nSTATION_ID 17\n"), chosen("ALPHA BAY")},
      {"name in any case", station("NAME 'alpha bay'\n"), chosen("ALPHA BAY")},
      {"first of equidistant stations", station("LONGITUDE -80.0\nLATITUDE 29.0\n"),
       chosen("ALPHA BAY")},
      {"nearest", station("LONGITUDE -81.1\nLATITUDE 29.2\n"), chosen("DELTA")},
      {"longitude alone", station("LONGITUDE -80.0\n"), nullptr,
       "ERROR: Problem reading Station Constituents", true},
      {"unknown ID", station("ID 99\n"), nullptr, "ERROR: Problem reading Station Constituents",
       true},
      {"constituents by amplitude", station("ID 17\nINCIDENT_DIRECTION 270\n"),
       [](const Boundaries& b) {
         // ALPHA BAY has M2 0.5 and S2 0.0005. Only M2 is expected to be kept, so the tiny S2
         // drops out with the zero amplitudes. Phase 180° becomes π. INCIDENT_DIRECTION 270 gives
         // 90 − 270 = −180, that is π.
         const TidStr& t = b.tid_str.at(0);
         ASSERT_EQ(t.nconst, 1);
         EXPECT_EQ(t.conname.at(0), "M2");
         EXPECT_DOUBLE_EQ(t.amp(1), 0.5);
         EXPECT_NEAR(t.phase(1), std::numbers::pi, 1e-12);
         EXPECT_NEAR(t.wangle, std::numbers::pi, 1e-12);
         EXPECT_TRUE(t.tidal);
         EXPECT_EQ(t.nodal.size(), 1);
       }},
      {"named constituents, one unknown", station("ID 23\nCONSTITUENTS 3 K1 S2\nZZ9\n"),
       [](const Boundaries& b) {
         // Named constituents are kept in the given order even when their amplitude is zero. The
         // count 3 carries the third name, ZZ9, from the next line. BRAVO gives K1 0 and S2 0.2,
         // and ZZ9 is kept at 0 with a warning.
         const TidStr& t = b.tid_str.at(0);
         ASSERT_EQ(t.nconst, 3);
         EXPECT_EQ(t.conname, (std::vector<std::string>{"K1", "S2", "ZZ9"}));
         EXPECT_DOUBLE_EQ(t.amp(1), 0.0);
         EXPECT_DOUBLE_EQ(t.amp(2), 0.2);
         EXPECT_DOUBLE_EQ(t.amp(3), 0.0);
       },
       "WARNING: Tidal constituent ZZ9 is not in the constituent table"},
      {"missing database", station("DATABASE_PATH nowhere\nID 17\n"), nullptr,
       "ERROR: Could not open station database: ", true},
  });
  // ID 23 belongs to BRAVO alone.
  const Outcome o = read_cards(station("ID 23\n"));
  EXPECT_EQ(o.b.tid_str.at(0).station, "BRAVO");
}

TEST(BoundaryBlocks, ParentAndDatabaseBlocks) {
  // Builds a boundary whose water-level sub-block is followed by a parent block. The ID and the
  // water-level lines can be varied.
  auto nest = [](const std::string& parent, int id = 3, const std::string& wse = "WSE_NEST\n") {
    return "BOUNDARY_BEGIN\nCELLSTRING b.bid " + std::to_string(id) + "\nWSE_BEGIN\n" + wse +
           "END\nPARENT_BEGIN\n" + parent + "PARENT_END\nBOUNDARY_END\n";
  };
  run_rows({
      {"relative start and one solution file",
       nest("CONTROL_FILE par.kvcards\nRELATIVE_START_TIME 12\nSOL_FILE sol.h5\nORDER 2\n"),
       [](const Boundaries& b) {
         // RELATIVE_START_TIME 12 h puts start_jday at the start day plus 12/24 = 0.5. The one
         // SOL_FILE goes to the water level only. The grid file par_grid.h5 is completed from
         // par.kvcards. iparent counts from 1 into nest_parent, and 0 means no parent.
         ASSERT_EQ(b.nest_parent.size(), 1u);
         const NestParent& p = b.nest_parent[0];
         EXPECT_DOUBLE_EQ(p.start_hours, 12.0);
         EXPECT_DOUBLE_EQ(p.start_jday, cal2julian(2000, 1, 1, 0, 0, 0) + 0.5);
         EXPECT_EQ(p.wse_solfile, "sol.h5");
         EXPECT_EQ(p.vel_solfile, "");  // only a velocity boundary takes the parent's velocities
         EXPECT_TRUE(p.gridfile.ends_with("par_grid.h5"));
         EXPECT_EQ(p.wse_iorder, 2);
         ASSERT_EQ(b.nh_str.size(), 1u);
         EXPECT_EQ(b.nh_str[0].iparent, 1);
       }},
      {"parent start date", nest("GRID_FILE par_grid.h5\nSTART_DATE_TIME 1999-12-31 12:00:00\n"),
       [](const Boundaries& b) { EXPECT_NEAR(b.nest_parent.at(0).start_hours, -12.0, 1e-9); }},
      {"two blocks share a parent grid",
       nest("CONTROL_FILE par.kvcards\nORDER 1\n") + nest("GRID_FILE par_grid.h5\nORDER 3\n", 4),
       [](const Boundaries& b) {
         // Both blocks lead to the same grid, since par.kvcards completes to par_grid.h5, so they
         // share one parent record. The later ORDER 3 replaces 1, and the second string points at
         // parent 1.
         ASSERT_EQ(b.nest_parent.size(), 1u);
         EXPECT_EQ(b.nest_parent[0].wse_iorder, 3);
         ASSERT_EQ(b.nh_str.size(), 2u);
         EXPECT_EQ(b.nh_str[1].iparent, 1);
       }},
      {"velocity nest with output names",
       "BOUNDARY_BEGIN\nCELLSTRING b.bid 12\nWSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nEND\n"
       "VEL_BEGIN\nVEL_NEST\nORDER 3\nVEL_OUTPUT_FILE v.tsd\nEND\nPARENT_BEGIN\nGRID_FILE "
       "par_grid.h5\nSOL_FILE s.h5\nVEL_FILE v.h5\nEND\nBOUNDARY_END\n",
       [](const Boundaries& b) {
         ASSERT_EQ(b.nhv_str.size(), 1u);
         const NhvStr& h = b.nhv_str[0];
         // With no output file name, ID 12 gives Nest_bnd_wse12.tsd in the case folder. ORDER 3
         // inside the velocity block sets the string's order and the parent's vel_iorder. The
         // control file is completed from the grid name.
         EXPECT_TRUE(h.wse_outfile.ends_with("/Nest_bnd_wse12.tsd"));
         EXPECT_TRUE(h.vel_outfile.ends_with("/v.tsd"));
         EXPECT_TRUE(h.vel_out);
         EXPECT_EQ(h.vel_iorder, 3);
         const NestParent& p = b.nest_parent.at(0);
         EXPECT_TRUE(p.vel_needed);
         EXPECT_EQ(p.vel_iorder, 3);
         EXPECT_EQ(p.wse_solfile, "s.h5");
         EXPECT_EQ(p.vel_solfile, "v.h5");
         EXPECT_TRUE(p.ctlfile.ends_with("par_grid.kvcards"));
       }},
      {"parent without water-level block",
       "BOUNDARY_BEGIN\nCELLSTRING b.bid 3\nVEL_BEGIN\nVEL_NEST\nEND\nPARENT_BEGIN\nGRID_FILE "
       "par_grid.h5\nEND\nBOUNDARY_END\n",
       [](const Boundaries& b) { EXPECT_EQ(b.nhv_str.size(), 1u); },
       "WARNING: WSE block not specified for nested BC"},
      {"database with parent",
       nest("GRID_FILE par_grid.h5\n") +
           block("WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nEND\nTIDAL_DATABASE_BEGIN\n"
                 "NAME ADCIRC_EC2001\nPATH /data/tides\nCONSTITUENTS 2 M2 K1\nSMOOTH_WIDTH 3\n"
                 "END\nVEL_BEGIN\nVEL_CONSTITUENTS TIDAL_DATABASE\nEND\n"),
       [](const Boundaries& b) {
         // The database name is expected cut to its first ten characters, and the path gains a
         // trailing "/". SMOOTH_WIDTH 3 rises to 4, and ssmooth_iter keeps −999. The new record's
         // wsecorr_on defaults to false, so the true here comes from the block.
         EXPECT_EQ(b.nh_str.size(), 1u);  // the parent block alone keeps the nest type
         ASSERT_EQ(b.tdbhv_str.size(), 1u);
         const TdbhvStr& t = b.tdbhv_str[0];
         EXPECT_EQ(t.dbname, "ADCIRC_EC2");
         EXPECT_EQ(t.dbpath, "/data/tides/");
         EXPECT_EQ(t.conreq, (std::vector<std::string>{"M2", "K1"}));
         EXPECT_EQ(t.nconreq, 2);
         EXPECT_EQ(t.ssmooth_width, 4);
         EXPECT_EQ(t.ssmooth_iter, -999);
         EXPECT_TRUE(t.wsecorr_on);
       }},
      {"database without water-level block", block("TIDAL_DATABASE_BEGIN\nPATH c:\\tides\\\nEND\n"),
       [](const Boundaries& b) { EXPECT_EQ(b.tdbh_str.at(0).dbpath, "c:\\tides\\"); },
       "WARNING: WSE block not specified for tidal database BC"},
      {"parent and database block together",
       "BOUNDARY_BEGIN\nCELLSTRING b.bid 3\nWSE_BEGIN\nWSE_NEST\nEND\nPARENT_BEGIN\nGRID_FILE "
       "par_grid.h5\nEND\nDATABASE_BEGIN\nNAME LEPROVOST\nEND\nBOUNDARY_END\n",
       [](const Boundaries& b) {
         // A database block beside a parent block decides the record type: one tdbh_str and no
         // nested string. The parent record is still made.
         EXPECT_EQ(b.tdbh_str.size(), 1u);
         EXPECT_TRUE(b.nh_str.empty());
         EXPECT_EQ(b.nest_parent.size(), 1u);
       }},
  });
}

TEST(BoundaryParentFiles, CompletesOneNameFromTheOther) {
  testing::TempDir t;
  for (const char* f : {"x.kvcards", "x_grid.h5", "a.15", "a.14", "b.15", "b.grd", "y.h5",
                        "y.kvcards", "g.grd", "g.ctl"})
    t.write(f, "");
  struct Case {
    std::string grid, ctl, want_grid, want_ctl;
  };
  // Completion rules shown by the cases: a .kvcards name gives <stem>_grid.h5. A .15 name gives
  // .14 when that file exists, as for "a", or otherwise .grd, as for "b". An .h5 grid gives
  // <stem>.kvcards, and a .grd grid gives <stem>.ctl.
  const std::vector<Case> cases = {
      {"", "x.kvcards", "x_grid.h5", "x.kvcards"},
      {"", "a.15", "a.14", "a.15"},
      {"", "b.15", "b.grd", "b.15"},
      {"y.h5", "", "y.h5", "y.kvcards"},
      {"g.grd", "", "g.grd", "g.ctl"},
  };
  for (const Case& c : cases) {
    testing::CapturedDiag cd;
    std::string grid = c.grid.empty() ? "" : t.file(c.grid);
    std::string ctl = c.ctl.empty() ? "" : t.file(c.ctl);
    // The empty name is filled in place, and both names end up as full paths.
    bound_parent_files(cd.d, grid, ctl);
    EXPECT_EQ(grid, t.file(c.want_grid));
    EXPECT_EQ(ctl, t.file(c.want_ctl));
  }
  struct Bad {
    std::string grid, ctl, message;
  };
  // x_grid.h5 alone fails even though x.kvcards exists: the control name comes from the grid's own
  // stem, x_grid, not by removing "_grid". x.kvcards given as a grid is refused by its extension.
  const std::vector<Bad> bad = {
      {"", "", "ERROR: Must specify at the parent grid or control file"},
      {"", "p.txt", "ERROR: Invalid Parent Control File Name:\n"},
      {"", "none.kvcards", "ERROR: Could not find Parent Grid File:\n"},
      {"x_grid.txt", "", "ERROR: Could not find Parent Grid File:\n"},
      {"x.kvcards", "", "ERROR: Invalid Parent Grid File Name\n"},
      {"x_grid.h5", "", "ERROR: Could not find Parent Control File:\n"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.message);
    testing::CapturedDiag cd;
    std::string grid = b.grid.empty() ? "" : t.file(b.grid);
    std::string ctl = b.ctl.empty() ? "" : t.file(b.ctl);
    EXPECT_THROW(bound_parent_files(cd.d, grid, ctl), FatalError);
    EXPECT_TRUE(has(cd.screen(), b.message)) << cd.screen();
  }
}

// ---- Records ----

TEST(BoundaryRecords, NewNestedAndDatabaseRecordsAndGrowth) {
  Boundaries b;
  // A new parent record keeps −999 for both start values until a start card or resolution sets
  // them.
  const NestParent& p = bound_add_parent(b);
  EXPECT_EQ(p.wse_iorder, 1);
  EXPECT_EQ(p.vel_iorder, 1);
  EXPECT_EQ(p.wse_nread, 0);
  EXPECT_DOUBLE_EQ(p.start_jday, -999.0);
  EXPECT_DOUBLE_EQ(p.start_hours, -999.0);
  // New database records differ in wsecorr_on: true for water level only, false for water level
  // with velocity.
  EXPECT_TRUE(bound_add_tdb_wse(b).wsecorr_on);
  EXPECT_FALSE(bound_add_tdb_wse_vel(b).wsecorr_on);
  EXPECT_EQ(bound_add_nest_wse(b).iorder, 1);
  EXPECT_EQ(bound_add_nest_wse_vel(b).vel_iorder, 1);

  // Values are written through first and then the list grows. The checks read through the index,
  // because growing the list can move its elements and leave first referring to a stale place.
  TdbhvStr& first = b.tdbhv_str[0];
  first.conreq = {"M2"};
  first.wse_amp.resize(2, 3);
  first.wse_amp(2, 3) = 7.0;
  TdbhvStr& second = bound_add_tdb_wse_vel(b);
  second.wse_amp.resize(2, 3);
  second.wse_amp(2, 3) = 1.0;
  EXPECT_EQ(b.tdbhv_str[0].conreq.at(0), "M2");
  EXPECT_DOUBLE_EQ(b.tdbhv_str[0].wse_amp(2, 3), 7.0);
}

// ---- Through the program ----

int run_program(const testing::TempDir& t, const std::string& cards, std::string& screen) {
  // END_PARAMETERS is appended so the run reaches the end of the card pass.
  t.write("case.kvcards", cards + "END_PARAMETERS\n");
  // Input comes from /dev/null, so nothing can wait on the keyboard. Screen output and errors both
  // go to screen.txt.
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  screen = testing::read_file(t.file("screen.txt"));
  // Returns the exit code, or −1 when the program did not exit normally, for example when killed
  // by a signal.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Each case must exit with code 1 and show its message word for word, both on screen and in
// KAV_DIAG.txt in the case folder.
TEST(BoundaryProgram, FatalMessagesWordForWord) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {block("FLUX_BEGIN\nCONVEYANCE 1\nEND\n"),
       "ERROR: Input flux data must be specified for flux block\n"},
      {block("FLUX_BEGIN\nVALUE 1 cfs\nEND\n"),
       kFluxUnitsError},
      {block("WSE_BEGIN\nDATA s.h5 W\nWSE_GRADIENTS 1 1\nEND\n"),
       "ERROR: Cannot specify wse gradients for\n   nested boundary conditions\n"},
      {block("WSE_BEGIN\nWSE_CONSTITUENTS TIDES\nEND\n"),
       "ERROR: Invalid value for card WSE_CONSTITUENTS\n  Valid options are:\n    "
       "TIDAL_CONSTITUENTS\n    HARMONIC_CONSTITUENTS\n    TIDAL_DATABASE\n"},
      {block("VEL_BEGIN\nVEL_CONSTITUENTS TIDAL\nEND\n"),
       "ERROR: Invalid value for card VEL_CONSTITUENTS\n  Only valid options is:\n    "
       "TIDAL_DATABASE\n"},
      {"BOUNDARY_BEGIN\nEND\n", "ERROR: Missing Boundary ID file\n"},
      {block("FLUX_BEGIN\nVALUE 1\nEND\nVEL_BEGIN\nEND\n"),
       "ERROR: Invalid boundary specification\n  Cannot specify both flux and wse/vel "
       "conditions\n  at the same boundary\n"},
      {block("PARENT_BEGIN\nEND\n"),
       "ERROR: Found conflicing boundary specifications\n  Parent block specification "
       "conflicts with the boundary type\n"},
      {block("STATION_BEGIN\nLATITUDE 30\nEND\n"), "ERROR: Problem reading Station Constituents\n"},
      {block("WSE_BEGIN\nWSE_NEST\nEND\nPARENT_BEGIN\nEND\n"),
       "ERROR: Must specify at the parent grid or control file\n"},
      {block("WSE_BEGIN\nWSE_NEST\nEND\nPARENT_BEGIN\nCONTROL_FILE p.txt\nEND\n"),
       "ERROR: Invalid Parent Control File Name:\np.txt\n"},
      {block("WSE_BEGIN\nWSE_NEST\nEND\nPARENT_BEGIN\nGRID_FILE nothere.h5\nEND\n"),
       "ERROR: Could not find Parent Grid File:\nnothere.h5\n"},
      {"BOUNDARY_VELOCITY_DAMPING\n",
       "ERROR: Invalid Card Specification:\nBOUNDARY_VELOCITY_DAMPING\n  Missing Card Value\n"},
      {"BOUNDARY_BEGIN\nCELLSTRING b.bid 3\nHARMONIC_BEGIN\nHARMONIC 1 2\n",
       "ERROR: Invalid Card Specification:\nHARMONIC 1 2\n  Missing Card Value\n  Line 4 of "},
  };
  for (const auto& [cards, message] : cases) {
    SCOPED_TRACE(cards);
    testing::TempDir t;
    write_fixtures(t);
    std::string screen;
    EXPECT_EQ(run_program(t, cards, screen), 1);
    EXPECT_TRUE(has(screen, message)) << screen;
    EXPECT_TRUE(has(testing::read_file(t.file("KAV_DIAG.txt")), message));
  }
}

// One-line cards, a standalone block, TIDAL_CORRECTIONS, a bare END and a full block are mixed in
// one run. None of them may produce a "not found" message.
TEST(BoundaryProgram, BoundaryCardsAreTakenByTheCardPass) {
  testing::TempDir t;
  write_fixtures(t);
  std::string screen;
  run_program(t,
              "BOUNDARY_VELOCITY_DAMPING 5\nHDRIVER_CELLSTRING b.bid 1\n" + kTidalLines +
                  "TIDAL_CELLSTRING b.bid 2\nTIDAL_CORRECTIONS OFF\nEND\n" +
                  block("WSE_BEGIN\nWSE_CONSTANT 1\nEND\n"),
              screen);
  EXPECT_FALSE(has(screen, "not found")) << screen;
}

}  // namespace
}  // namespace kav
