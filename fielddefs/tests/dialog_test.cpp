/*
 * Scripted keys drive the field dialog, first on a single table entry and then inside the walk
 * from field to field, and the tests check what is left in the field table, the image lines and
 * the prompt rows at the bottom of the screen. A script that runs out throws ScriptExhausted,
 * which stops the dialog at an open prompt so that its rows can be read. Prompts follow one
 * another as name, type (if asked for), column, requirement, then check or stamp kind, so the
 * number of Enters in a script decides which one is reached. Cases of one test share a fixture, so
 * table, screen and keys must be put back between them.
 */
#include "fielddefs/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/field_table.h"
#include "fielddefs/tests/dialog_fixture.h"
#include "fielddefs/tests/field_image.h"
#include "fielddefs/walk.h"
#include "imagestore/image_store.h"

namespace fielddefs {
namespace {

using testing::placed;
using testing::press;

// How far a script took the dialog.
enum class Ends { Asking, Defined, Back };

// Runs the dialog for one table entry without the walk around it, so a test picks the field by its
// number in the fixture's list.
class Dialog : public testing::FieldImage {
 protected:
  // Queues the script and turns the three possible outcomes into one value. Keys the dialog did
  // not read stay in keys_, so a caller that runs it again must empty them first.
  Ends run(int k, const std::string& script, DialogMode mode = {}) {
    ft_.current_field = k;
    press(keys_, script);
    try {
      // Any end other than Defined counts as Back.
      return FIELDDIALOG(c_, mode) == DialogEnd::Defined ? Ends::Defined : Ends::Back;
    } catch (const console::ScriptExhausted&) {
      // Running out of keys is an expected outcome here: the prompt was still waiting, and screen
      // and table stay as it left them for the checks that follow.
      return Ends::Asking;
    }
  }
};

using Prepare = std::function<void(core::Context&)>;

// Asking is the expected end both for a refused name and for an accepted one, since after an
// accepted name the column prompt waits. The two are told apart by the stored name, by COLUMN in
// row 21 and by the message in row 25.
TEST_F(Dialog, NamePrompt) {
  struct Case {
    const char* what;
    int k;
    std::string keys;
    Ends ends;
    std::string name, row21, row25;
    Prepare setup = nullptr;
  };
  // Row 21 once a name is accepted. The label fills columns 1 to 11, so a name of ten characters
  // ends at column 21, clear of the column prompt at 27.
  auto at_column = [](const std::string& name, const std::string& col = "A") {
    return placed({{1, "FIELD NAME:" + name}, {27, "COLUMN: " + col}});
  };
  const std::vector<Case> cases = {
      {"a name", 1, "ID\r", Ends::Asking, "ID", at_column("ID"), ""},
      {"capitals", 1, "a_1\t", Ends::Asking, "A_1", at_column("A_1"), ""},
      {"a digit first", 1, "2ND\r", Ends::Asking, "", "FIELD NAME:2ND", "Invalid field name"},
      {"a minus", 1, "A-B\r", Ends::Asking, "", "FIELD NAME:A-B", "Invalid field name"},
      {"a blank inside", 1, "A B\r", Ends::Asking, "", "FIELD NAME:A B", "Invalid field name"},
      {"a reserved word empties the name", 1, "date\r", Ends::Asking, "", "FIELD NAME:DATE",
       "Reserved word", [](core::Context& c) { c.ft.field_name[1] = "OLD"; }},
      {"another field's name", 1, "qty\r", Ends::Asking, "", "FIELD NAME:QTY",
       "Field already exists", [](core::Context& c) { c.ft.field_name[3] = "QTY"; }},
      {"its own name again", 3, "qty\r", Ends::Asking, "QTY", at_column("QTY"), "",
       [](core::Context& c) { c.ft.field_name[3] = "QTY"; }},
      {"over-long: the tenth place takes the last key", 1, "ABCDEFGHIJKL\r", Ends::Asking,
       "ABCDEFGHIL", at_column("ABCDEFGHIL"), ""},
      {"empty: asked again", 1, "\r", Ends::Asking, "", "FIELD NAME:", ""},
      {"blanks only: asked again", 1, "   \t", Ends::Asking, "", "FIELD NAME:", ""},
      {"F2 without a field-name file", 1, "AB{F2}", Ends::Asking, "",
       "FIELD NAME:", "No fields to choose from.  Set FIELDS file first through <F1>"},
      {"F2 picks a name, its column is proposed", 1, "{F2}Z", Ends::Asking, "ZIP",
       at_column("ZIP", "AB"), "",
       [](core::Context& c) {
         // The key Z alone takes ZIP from the list, with no Enter after it. Its column 28 is 26 +
         // 2, shown as AB, and is proposed instead of the A that the other cases get.
         c.dlg.fld_names[1] = "CUSTNO";
         c.dlg.fld_names[2] = "ZIP";
         c.dlg.fld_cols[2] = 28;
       }},
      {"F2 left with Esc: asked again", 1, "{F2}{Esc}", Ends::Asking, "", "FIELD NAME:", "",
       [](core::Context& c) { c.dlg.fld_names[1] = "CUSTNO"; }},
      {"F1 after a refused name: the prompt starts empty", 1, "2ND\r{F1}{Esc}", Ends::Asking, "",
       "FIELD NAME:", ""},
      {"Up", 1, "AB{Up}", Ends::Back, "", "FIELD NAME:AB", ""},
      {"Esc", 1, "{Esc}", Ends::Back, "", "FIELD NAME:", ""},
      {"Left on the first position", 1, "{Left}", Ends::Back, "", "FIELD NAME:", ""},
      {"PgDn", 1, "{PgDn}", Ends::Back, "", "FIELD NAME:", ""},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    reset();
    // Has to come after reset(), which would wipe the names and the dialog answers that the setup
    // plants.
    if (cs.setup) cs.setup(c_);
    EXPECT_EQ(run(cs.k, cs.keys), cs.ends);
    EXPECT_EQ(ft_.field_name[static_cast<size_t>(cs.k)], cs.name);
    EXPECT_EQ(row(21), cs.row21);
    EXPECT_EQ(row(25), cs.row25);
    keys_ = {};
  }
}

TEST_F(Dialog, TheFieldBlinksWhileAskedAndNotAfterBack) {
  EXPECT_EQ(run(2, "{Up}"), Ends::Back);
  EXPECT_EQ(screen_.text(1, 22, 5), "#####");
  EXPECT_EQ(attr(1, 22), normal());
  keys_ = {};
  // With no keys at all the dialog stops at its first read, when the prompt is already drawn and
  // the field already blinks.
  EXPECT_EQ(run(2, ""), Ends::Asking);
  // 0x90 has the blink bit 0x80 of a text-mode attribute byte set. Column 27, the blank after the
  // field, must stay normal, which shows that the blinking ends with the field.
  for (int col = 22; col <= 26; ++col) EXPECT_EQ(attr(1, col), 0x90) << col;
  EXPECT_EQ(attr(1, 27), normal());
  EXPECT_EQ(row(23).substr(0, 30), "Enter a name for the FIELD tha");
}

// Covers both the letter proposed and the letters accepted. A sheet_col of 0 in a case means that
// the entry's column must be the same after the run as before it.
TEST_F(Dialog, ColumnPrompt) {
  struct Case {
    const char* what;
    int k;
    std::string keys;
    int sheet_col;
    std::string row21, row25;
    Prepare setup = nullptr;
  };
  const std::string req = "REQUIREMENTS(M/O/D):";
  // IV is 9 * 26 + 22 = 256, the last column accepted, so IW (257) is refused. After a refusal the
  // prompt shows the proposal again, not the rejected text. A typed letter replaces the proposal
  // instead of being added to it: "iv" gives IV, not AIV.
  const std::vector<Case> cases = {
      {"the proposal", 1, "ID\r\r", 1,
       placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: A"}, {41, req}, {62, "O"}}), ""},
      {"iv", 1, "ID\riv\r", 256,
       placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: IV"}, {41, req}, {62, "O"}}), ""},
      {"IW: beyond IV", 1, "ID\riw\r", 0, placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: A"}}),
       "Invalid column"},
      {"A1: not letters", 1, "ID\ra1\r", 0, placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: A"}}),
       "Invalid column"},
      {"ended with PgDn", 1, "ID\rc{PgDn}", 0, placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: A"}}),
       "Invalid column"},
      {"one message after another", 1, "ID\rx1\rb\r", 0,
       placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: A"}}), "Column in use",
       [](core::Context& c) { c.ft.field_sheet_col[2] = 2; }},
      {"another field's column", 1, "ID\rb\r", 0, placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: A"}}),
       "Column in use", [](core::Context& c) { c.ft.field_sheet_col[2] = 2; }},
      {"after the previous field's, past a taken one", 2, "NUM\r", 0,
       placed({{1, "FIELD NAME:NUM"}, {27, "COLUMN: C"}}), "",
       [](core::Context& c) {
         // The search starts behind the previous field's A; B is taken by field 7, so C is
         // proposed. Fields further down the table count as well.
         c.ft.field_sheet_col[1] = 1;
         c.ft.field_sheet_col[7] = 2;
       }},
      {"after a field in IV: the search goes on from A", 2, "NUM\r", 0,
       placed({{1, "FIELD NAME:NUM"}, {27, "COLUMN: B"}}), "",
       [](core::Context& c) {
         // Nothing lies behind IV, so the search wraps round to A, finds it taken by field 3 and
         // settles on B.
         c.ft.field_sheet_col[1] = 256;
         c.ft.field_sheet_col[3] = 1;
       }},
      {"the only free column lies before the previous field's", 2, "NUM\r", 0,
       placed({{1, "FIELD NAME:NUM"}, {27, "COLUMN: A"}}), "",
       [](core::Context& c) {
         c.ft.field_count = 256;
         // Field 1 gets column 3, field 3 gets column 2 and fields 4 to 256 get their own numbers,
         // so columns 2 to 256 are taken and A is the one left. The search starts at 4, runs to
         // 256 and must wrap to find it. The next reset() puts field_count back to 9.
         for (int j = 1; j <= 256; ++j)
           if (j != 2) c.ft.field_sheet_col[j] = static_cast<int16_t>(j == 1 ? 3 : j == 3 ? 2 : j);
       }},
      {"the field's own column", 2, "NUM\r", 5, placed({{1, "FIELD NAME:NUM"}, {27, "COLUMN: E"}}),
       "", [](core::Context& c) { c.ft.field_sheet_col[2] = 5; }},
      {"the field-name file's column for the name", 1, "ID\r", 0,
       placed({{1, "FIELD NAME:ID"}, {27, "COLUMN: AB"}}), "",
       [](core::Context& c) {
         // The column listed for the name, 28 or AB, wins over the first free one, which would be
         // A.
         c.dlg.fld_names[1] = "ID";
         c.dlg.fld_cols[1] = 28;
       }},
      {"Up: back to the name, which stays stored", 1, "ID\r{Up}", 0, "FIELD NAME:", ""},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    reset();
    if (cs.setup) cs.setup(c_);
    // Read after the setup, because some setups give the tested field or its neighbours a column.
    const int16_t before = ft_.field_sheet_col[static_cast<size_t>(cs.k)];
    EXPECT_EQ(run(cs.k, cs.keys), Ends::Asking);
    EXPECT_EQ(ft_.field_sheet_col[static_cast<size_t>(cs.k)], cs.sheet_col ? cs.sheet_col : before);
    EXPECT_EQ(row(21), cs.row21);
    EXPECT_EQ(row(25), cs.row25);
    // The name is stored before the column is asked for, so a refused column or a step back with
    // Up must not lose it, even where row 21 shows an empty name prompt.
    EXPECT_FALSE(ft_.field_name[static_cast<size_t>(cs.k)].empty());
    keys_ = {};
  }
}

// Follows the requirement letter into the table and on to the next prompt in row 22: the field
// check for M, the four stamp kinds for S. S is accepted on the date field 4 and refused on field
// 2.
TEST_F(Dialog, RequirementAndStampKind) {
  struct Case {
    const char* what;
    int k;
    std::string keys;
    Ends ends;
    int req;
    std::string low, row21, row22, row25;
  };
  const std::string mod = "REQUIREMENTS(M/O/D):", mods = "REQUIREMENTS(M/O/D/S):";
  const std::string check = "FIELD CHECK(N/B/E/L/U/R):";
  const std::string kinds = placed({{1, "1-Date of edit"},
                                    {17, "2-Time of edit"},
                                    {33, "3-Date of add"},
                                    {49, "4-Time of add"}});
  // The column prompt ends at column 35, so the five blanks added in the cases bring the
  // requirement prompt to column 41.
  const std::string name_col_n = placed({{1, "FIELD NAME:NUM"}, {27, "COLUMN: A"}});
  const std::string name_col_d = placed({{1, "FIELD NAME:BORN"}, {27, "COLUMN: A"}});
  // Low keeps OLD until something replaces it: choosing S on a date field empties it, and the
  // digit 3 then goes into it and ends the field without Enter. Refused letters leave the
  // requirement at 0. Stepping back from row 22 offers the stored letter again.
  const std::vector<Case> cases = {
      {"M", 2, "NUM\r\rm\r", Ends::Asking, 'M', "OLD", name_col_n + "     " + mod + " M",
       check + "N", ""},
      {"S on a field that is not a date", 2, "NUM\r\rs\r", Ends::Asking, 0, "OLD",
       name_col_n + "     " + mod + " S", "", "Must be M,O or D"},
      {"empty", 2, "NUM\r\r{Del}\r", Ends::Asking, 0, "OLD", name_col_n + "     " + mod, "",
       "Must be M,O or D"},
      {"X on a date field", 4, "BORN\r\rx\r", Ends::Asking, 0, "OLD",
       name_col_d + "     " + mods + " X", "", "Must be M,O,D or S"},
      {"S on a date field offers the stamp kinds", 4, "BORN\r\rs\r", Ends::Asking, 'S', "",
       name_col_d + "     " + mods + " S", kinds, ""},
      {"a stamp kind ends the field", 4, "BORN\r\rs\r3", Ends::Defined, 'S', "3", "", "", ""},
      {"Esc at the stamp kinds: the requirement again with S", 4, "BORN\r\rs\r{Esc}", Ends::Asking,
       'S', "", name_col_d + "     " + mods + " S", "", ""},
      {"Up at the check: the requirement again", 2, "NUM\r\rd\r{Up}", Ends::Asking, 'D', "OLD",
       name_col_n + "     " + mod + " D", "", ""},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    reset();
    // A marker in each entry shows whether the dialog touched the low bound; reset() has just
    // cleared them, so this must follow it.
    for (int k = 1; k <= 9; ++k) ft_.field_low[static_cast<size_t>(k)] = "OLD";
    EXPECT_EQ(run(cs.k, cs.keys), cs.ends);
    EXPECT_EQ(ft_.field_req[static_cast<size_t>(cs.k)], cs.req);
    EXPECT_EQ(ft_.field_low[static_cast<size_t>(cs.k)], cs.low);
    EXPECT_EQ(row(21), cs.row21);
    EXPECT_EQ(row(22), cs.row22);
    EXPECT_EQ(row(25), cs.row25);
    keys_ = {};
  }
}

// A stored requirement is offered again, and O where there is none. An S stored on field 2, which
// is not a date, is offered as blank because that prompt does not allow it.
TEST_F(Dialog, RequirementOffered) {
  struct Case {
    int k, req;
    std::string offered;
  } cases[] = {{2, 0, "O"}, {2, 'M', "M"}, {2, 'S', ""}, {4, 'S', "S"}};
  for (const auto& cs : cases) {
    // Makes a distinct trace number for each case, for example 4083 for field 4 with S (83).
    SCOPED_TRACE(cs.k * 1000 + cs.req);
    ft_.field_req[static_cast<size_t>(cs.k)] = static_cast<int16_t>(cs.req);
    EXPECT_EQ(run(cs.k, "R" + std::to_string(cs.k) + "\r\r"), Ends::Asking);
    // The prompt starts at 41 and is 20 characters long, so after a blank the answer stands at 62.
    // The date form has "/S" as well, which moves it to 64.
    const int col = cs.k == 4 ? 64 : 62;
    EXPECT_EQ(core::trim(screen_.text(21, col, 1)), cs.offered);
    keys_ = {};
  }
}

// With ask_type set, the stored name is offered and a bare Enter keeps it, then the type is asked
// for. A real change of type rewrites the marks in the image line and drops the check; a refused,
// empty or unchanged answer leaves type, marks and check alone.
TEST_F(Dialog, TypeWhenChangedByName) {
  struct Case {
    const char* what;
    int k;
    std::string keys;
    std::string type, line, low, row21, row25;
  };
  const std::string line1 = "NAME %%%%%%%%%%%% NO ##### QTY !!! BORN &&&&&&&&&&";
  const std::string prompt = "FIELD TYPE(A/N/D/I):";
  const std::vector<Case> cases = {
      {"D on a 9-column field", 5, "\rd\r", "A", "CODE %%%%%%%%%", "@UNIQUE",
       placed({{1, "FIELD NAME:CODE"}, {23, prompt}, {44, "D"}}),
       "Date length must be at least 10"},
      {"D on a field of 10", 4, "\rd\r", "D", line1, "",
       placed({{1, "FIELD NAME:BORN"}, {27, "COLUMN: A"}}), ""},
      {"N: new marks, the check dropped", 1, "\rn\r", "N",
       "NAME ############ NO ##### QTY !!! BORN &&&&&&&&&&", "",
       placed({{1, "FIELD NAME:NAME"}, {27, "COLUMN: A"}}), ""},
      {"the same type", 1, "\ra\r", "A", line1, "@UNIQUE",
       placed({{1, "FIELD NAME:NAME"}, {27, "COLUMN: A"}}), ""},
      {"empty keeps the type", 1, "\r{Del}\r", "A", line1, "@UNIQUE",
       placed({{1, "FIELD NAME:NAME"}, {27, "COLUMN: A"}}), ""},
      {"a letter that is no type", 1, "\rx\r", "A", line1, "@UNIQUE",
       placed({{1, "FIELD NAME:NAME"}, {23, prompt}, {44, "X"}}), "Invalid field type"},
      {"Up: the name again, as it was stored", 1, "\r{Up}", "A", line1, "@UNIQUE",
       "FIELD NAME:NAME", ""},
      {"Up at the column: the type again", 1, "\r\r{Up}", "A", line1, "@UNIQUE",
       placed({{1, "FIELD NAME:NAME"}, {23, prompt}, {44, "A"}}), ""},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    // There is no reset() in this loop, so what a case may change is set again by hand: the N case
    // turns the marks of field 1 into #, and the D case changes the type of field 4.
    c_.img.image_line[1] = line1;
    c_.img.image_line[2] = "CODE %%%%%%%%%";
    // Field 4 made an A field of 10 columns, so it can become a date.
    const char* names[] = {"", "NAME", "NUM", "QTY", "BORN", "CODE"};
    const char* types[] = {"", "A", "N", "I", "A", "A"};
    for (int k = 1; k <= 5; ++k) {
      // The names are needed for the scripts that open with a bare Enter; on an empty name that
      // Enter would ask for the name again.
      ft_.field_name[static_cast<size_t>(k)] = names[k];
      ft_.field_type[static_cast<size_t>(k)] = types[k];
      ft_.field_low[static_cast<size_t>(k)] = "@UNIQUE";
    }
    EXPECT_EQ(run(cs.k, cs.keys, DialogMode{.ask_type = true}), Ends::Asking);
    EXPECT_EQ(ft_.field_type[static_cast<size_t>(cs.k)], cs.type);
    EXPECT_EQ(c_.img.image_line[static_cast<size_t>(ft_.field_line[static_cast<size_t>(cs.k)])],
              cs.line);
    EXPECT_EQ(ft_.field_low[static_cast<size_t>(cs.k)], cs.low);
    // The field on the screen shows the marks its line holds.
    const auto f = static_cast<size_t>(cs.k);
    // Compares the screen with the expected line at the field's own place. Columns count from 1
    // and substr from 0, hence the minus 1.
    EXPECT_EQ(screen_.text(ft_.field_line[f], ft_.field_col[f], ft_.field_len[f]),
              cs.line.substr(static_cast<size_t>(ft_.field_col[f] - 1),
                             static_cast<size_t>(ft_.field_len[f])));
    EXPECT_EQ(row(21), cs.row21);
    EXPECT_EQ(row(25), cs.row25);
    keys_ = {};
  }
}

// Each script walks just far enough to open one prompt: "A\r\r\r" passes name, column and
// requirement and stops at the check, and one more letter with Enter opens that check's own
// prompt.
TEST_F(Dialog, HelpLinesOfEachPrompt) {
  struct Case {
    const char* prompt;
    int k;
    std::string keys;
    DialogMode mode;
    std::string row23;
  } cases[] = {
      {"name", 1, "", {}, "Enter a name for the FIELD that is blinking on the screen(Max 10"},
      {"name list", 1, "{F2}", {}, "Enter the field name you wish to enter customized help for."},
      {"type", 1, "A\r", {.ask_type = true}, "Enter the field type you wish for this field."},
      {"column", 1, "A\r", {}, "Enter the column letter in LOTUS 1-2-3 that you would like"},
      {"requirement", 1, "A\r\r", {}, "If you would like input of data into this field to be"},
      {"date requirement", 4, "A\r\r", {}, "If you'd like input of data into this field to be"},
      {"stamp kind", 4, "A\r\rs\r", {}, "Choose one of these four (4) choices."},
      {"check", 1, "A\r\r\r", {}, "Enter 'N' for NO CHECK,'B' for BOUND CHECK,"},
      {"bounds", 1, "A\r\r\rb\r", {}, "Enter the lowest value and highest value possible"},
      {"list", 1, "A\r\r\rl\r", {}, "Enter a LIST of valid values which will be allowed"},
      {"external file", 1, "A\r\r\re\r", {}, "Enter the name of the external ASCII file"},
      {"range name", 1, "A\r\r\rr\r", {}, "Enter the Named Range in the worksheet you wish"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.prompt);
    reset();
    // The name list needs at least one name; with none, F2 shows a message and stays at the name
    // prompt.
    c_.dlg.fld_names[1] = "ZIP";
    EXPECT_EQ(run(cs.k, cs.keys, cs.mode), Ends::Asking);
    // Only the beginning of the help line is compared, up to the length of the expected text.
    EXPECT_EQ(row(23).substr(0, cs.row23.size()), cs.row23);
  }
}

// The four Enters accept the name, column A, requirement O and check N. The dialog then clears its
// rows and paints the stored name into the field, inverse and padded with blanks to the full 12
// columns.
TEST_F(Dialog, EndOfTheField) {
  EXPECT_EQ(run(1, "id\r\r\r\r"), Ends::Defined);
  EXPECT_EQ(ft_.field_name[1], "ID");
  EXPECT_EQ(ft_.field_sheet_col[1], 1);
  EXPECT_EQ(ft_.field_req[1], 'O');
  EXPECT_EQ(ft_.field_low[1], core::kNoBound);
  EXPECT_EQ(ft_.field_high[1], core::kNoBound);
  for (int r = 21; r <= 24; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(screen_.text(1, 6, 12), "ID          ");
  for (int col = 6; col <= 17; ++col) EXPECT_EQ(attr(1, col), inverse()) << col;
}

class Walk : public testing::FieldImage {
 protected:
  // Returns the next stage, so it suits scripts that bring the walk to an end. Tests that stop at
  // an open prompt call FIELDWALK themselves and expect the exception.
  core::Stage walk(const std::string& script) {
    press(keys_, script);
    return FIELDWALK(c_);
  }
};

TEST_F(Walk, EveryFieldInTurnThenTheReports) {
  std::string script;
  // One field takes its name and four Enters. Each proposed column follows the previous field's,
  // so field k ends up in column k.
  for (int k = 1; k <= 9; ++k) script += "F" + std::to_string(k) + "\r\r\r\r";
  EXPECT_EQ(walk(script), core::Stage::Reports);
  EXPECT_EQ(ft_.current_field, 9);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(ft_.field_name[static_cast<size_t>(k)], "F" + std::to_string(k));
    EXPECT_EQ(ft_.field_sheet_col[static_cast<size_t>(k)], k);
  }
}

// Up at the name prompt of field 2 returns to field 1, and the same key or Esc at field 1 leaves
// the walk for the editor.
TEST_F(Walk, BackFieldByFieldToThePainter) {
  press(keys_, "A\r\r\r\r{Up}");
  EXPECT_THROW(FIELDWALK(c_), console::ScriptExhausted);
  // Field 1 again: its name kept in the table, its prompt empty.
  EXPECT_EQ(ft_.current_field, 1);
  EXPECT_EQ(ft_.field_name[1], "A");
  EXPECT_EQ(row(21), "FIELD NAME:");
  // The broken-off walk left current_field at 1; the second walk has to begin from 0.
  ft_.current_field = 0;
  keys_ = {};
  // Field 1 is defined as A, reopened from field 2 and renamed B. Left on the first position of
  // field 2 then goes back to field 1, and Esc there goes back to the editor.
  EXPECT_EQ(walk("A\r\r\r\r{Up}B\r\r\r\r{Left}{Esc}"), core::Stage::EditorLoop);
  EXPECT_EQ(ft_.field_name[1], "B");
  EXPECT_EQ(ft_.current_field, 0);
  EXPECT_EQ(c_.img.page_offset, 0);
}

TEST_F(Walk, NamesLeftFromAnEarlierDefinitionDoNotCount) {
  // Entry 2 still holds the name an earlier definition gave entry 2; the
  // walk names it afresh when it gets there.
  ft_.field_name[2] = "CITY";
  press(keys_, "city\r");
  EXPECT_THROW(FIELDWALK(c_), console::ScriptExhausted);
  EXPECT_EQ(ft_.field_name[1], "CITY");
  EXPECT_EQ(row(25), "");
  // A name given in this walk does count.
  reset();
  // reset() clears the names but not current_field, which the broken-off walk has moved. The clash
  // below can therefore come only from the name that this walk gives to field 1.
  ft_.current_field = 0;
  press(keys_, "city\r\r\r\rcity\r");
  EXPECT_THROW(FIELDWALK(c_), console::ScriptExhausted);
  EXPECT_EQ(ft_.current_field, 2);
  EXPECT_EQ(row(25), "Field already exists");
}

TEST_F(Walk, FieldsOnAnotherPage) {
  struct Case {
    const char* what;
    std::string keys;
    int page_offset, current_field, row;
    std::string blinking;
  } cases[] = {
      {"the next field's page", "A\r\r\r\r", 20, 2, 5, "##"},
      {"back to the previous field's page", "A\r\r\r\r{Up}", 0, 1, 1, "%%"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    // Clears the fixture's image so that the new scan finds just the two fields set below.
    for (auto& line : c_.img.image_line) line.clear();
    c_.img.image_line[1] = "%%";
    c_.img.image_line[25] = "##";
    c_.img.scan_limit = 20;
    ASSERT_EQ(FIELDSCAN(c_), core::Stage::FieldWalk);
    keys_ = {};
    press(keys_, cs.keys);
    EXPECT_THROW(FIELDWALK(c_), console::ScriptExhausted);
    EXPECT_EQ(c_.img.page_offset, cs.page_offset);
    EXPECT_EQ(ft_.current_field, cs.current_field);
    EXPECT_EQ(screen_.text(cs.row, 1, 2), cs.blinking);
    EXPECT_EQ(attr(cs.row, 1), 0x90);
  }
}

// An existing image held in memory (load_mode 2) is painted with the table
// kept in step with the marks: back from the first field, that editor needs
// the count of the entries the scan rebuilt.
TEST(WalkBack, AnEditorThatKeepsTheTableGetsItsCountBack) {
  // Both modes start from the same two fields and step back from the first one; they differ in the
  // current_field that the editor finds.
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    test_support::TestContext t("fieldwalk", testing::kColours);
    testing::load_image(t.c, 1, {{1, "%% ###"}}, {{1, 1, 2, "A", "A"}, {1, 4, 3, "N", "B"}});
    if (mode == 1) imagestore::delete_scratch(t.c);
    t.c.img.load_mode = mode;
    ASSERT_EQ(FIELDSCAN(t.c), core::Stage::FieldWalk);
    press(t.keys, "{Up}");
    EXPECT_EQ(FIELDWALK(t.c), core::Stage::EditorLoop);
    // Mode 2 gets the number of entries, 2 for the marks %% and ###, while mode 1 starts again
    // from 0.
    EXPECT_EQ(t.c.ft.current_field, mode == 1 ? 0 : 2);
    EXPECT_EQ(t.screen.text(1, 1, 6), "%% ###");
  }
}

}  // namespace
}  // namespace fielddefs
