/*
 * Checks how a field of an existing image is picked by name and then changed or given a help text.
 * Tests load the image, queue keys where needed and call FIELDNAMEASK, SHOWFIELD or FIELDCHANGE;
 * the outcome is read from the returned value, the field table, the lines in memory and the
 * screen. seen(n) is the screen as it stood when key n, counted from 0, was read, which is how
 * passing states are checked. A FIELDCHANGE call ends with one field handled, with "done" or with
 * Esc, so a test that goes on makes a second call.
 */
#include "fielddefs/fieldchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "dialogs/tests/ui_fixture.h"
#include "fielddefs/tests/field_image.h"
#include "imagestore/image_store.h"

namespace fielddefs {
namespace {

namespace key = console::key;
using console::KeyEvent;
using core::Stage;
using testing::FieldAt;

// Colours of the fixture: normal 0x17, inverse 0x71, prompt 0x1B, error 0x1C.
constexpr uint8_t kNormal = 0x17, kInverse = 0x71, kPrompt = 0x1B, kBlink = 0x90;

// Three fields on page 1 and one on page 2.
const std::vector<FieldAt> kFields = {{2, 10, 6, "A", "NAME"},
                                      {3, 10, 8, "N", "PRICE"},
                                      {5, 40, 10, "D", "WHEN"},
                                      {25, 5, 4, "I", "COUNT"}};
const std::map<int, std::string> kLines = {{2, "Name:    %%%%%%"},
                                           {3, "Price:   ########"},
                                           {5, std::string(39, ' ') + "&&&&&&&&&&"},
                                           {25, "No. !!!!"}};

class FieldChange : public dialogs::testing::UiTest {
 protected:
  // load_image writes entries 1 to the number of fields and leaves the rest of the table as it
  // was, so loops that change the count or the definitions call clear_all first. The lines are
  // kLines whatever fields are passed.
  void load(int function_code, const std::vector<FieldAt>& fields = kFields) {
    testing::load_image(c_, function_code, kLines, fields);
  }
  // Queues keys for a later call; \r in the string is Enter and \x1b is Esc.
  void type(const std::string& s) { keys_.text(s); }
  void press(const std::vector<KeyEvent>& ks) {
    for (const auto& k : ks) keys_.add(k);
  }
  // FIELDNAMEASK at the change prompt's column, browsed fields shown.
  int ask(int& f) { return FIELDNAMEASK(c_, 29, true, f); }
  std::string row(int r) const { return screen_.row_text(r); }
  uint8_t attr(int r, int col) const { return screen_.at(r, col).attr; }
};

// Enough fields for the page keys: two a line, "F1".."Fn".
std::vector<FieldAt> many(int n) {
  std::vector<FieldAt> v;
  for (int k = 1; k <= n; ++k)
    v.push_back({(k + 1) / 2, k % 2 ? 1 : 41, 4, "A", "F" + std::to_string(k)});
  return v;
}

TEST_F(FieldChange, NameQuestionBrowsesAndFinds) {
  struct Case {
    const char* what;
    int count;
    std::string typed;
    std::vector<KeyEvent> keys;
    // f is compared for kNameFound alone; the other rows carry 0 as a filler.
    int result, f;
  };
  // Browsing starts before field 1; PgDn adds 20, PgUp takes 20 away, and a number outside the
  // table wraps. With 60 fields PgDn gives 20, and PgUp after it gives 0, which becomes 60. With
  // 256, Left gives 256, PgUp 236, fourteen Rights 250, and PgDn would be 270, so field 1 comes.
  // After one Right the cursor stands behind NAME: four Lefts cross the name and the fifth browses
  // on, from field 1 to the last.
  const std::vector<Case> cases = {
      {"a name of the image", 4, "price", {key::Enter}, kNameFound, 2},
      {"blanks around it", 4, "  count", {key::Tab}, kNameFound, 4},
      {"no field of that name", 4, "nosuch", {key::Enter}, kNameMissing, 0},
      {"done in small letters", 4, "done", {key::Enter}, kNameDone, 0},
      {"Done mixed", 4, "DoNe", {key::Enter}, kNameDone, 0},
      {"Esc", 4, "", {key::Esc}, kNameEsc, 0},
      {"Up", 4, "x", {key::Up}, kNameUp, 0},
      {"Shift-Tab", 4, "", {key::ShiftTab}, kNameUp, 0},
      {"another leaving key ends the name", 4, "when", {key::Home}, kNameFound, 3},
      {"Right on an empty answer gives field 1", 4, "", {key::Right, key::Enter}, kNameFound, 1},
      {"Right twice", 4, "", {key::Right, key::Right, key::Enter}, kNameFound, 2},
      {"Right past the last wraps",
       4,
       "",
       {key::Right, key::Right, key::Right, key::Right, key::Right, key::Enter},
       kNameFound,
       1},
      {"Left on the first position gives the last", 4, "", {key::Left, key::Enter}, kNameFound, 4},
      {"Right, then Left back over the name and once more",
       4,
       "",
       {key::Right, key::Left, key::Left, key::Left, key::Left, key::Left, key::Enter},
       kNameFound,
       4},
      {"PgDn from the start", 60, "", {key::PgDn, key::Enter}, kNameFound, 20},
      {"PgUp from the start gives the last", 60, "", {key::PgUp, key::Enter}, kNameFound, 60},
      {"PgUp below 1 gives the last", 60, "", {key::PgDn, key::PgUp, key::Enter}, kNameFound, 60},
      // The table holds 256 entries: 250 is reached from the last by PgUp
      // and fourteen Right arrows.
      {"PgDn from field 250 of 256 wraps to 1",
       256,
       "",
       {key::Left, key::PgUp, key::Right, key::Right, key::Right, key::Right, key::Right,
        key::Right, key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
        key::Right, key::Right, key::PgDn, key::Enter},
       kNameFound,
       1},
      {"field 250 itself",
       256,
       "",
       {key::Left, key::PgUp, key::Right, key::Right, key::Right, key::Right, key::Right,
        key::Right, key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
        key::Right, key::Right, key::Enter},
       kNameFound,
       250},
      {"a browsed name typed over",
       4,
       "",
       {key::Right, key::Backspace, key::Backspace, key::Backspace, key::Backspace, key::Ch('W'),
        key::Ch('H'), key::Ch('E'), key::Ch('N'), key::Enter},
       kNameFound,
       3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The cases share one table. The last case has 4 fields and follows cases with 256, whose
    // names would otherwise still be there to find.
    c_.ft.clear_all();
    load(2, k.count == 4 ? kFields : many(k.count));
    type(k.typed);
    press(k.keys);
    // -1 is no field number, so a match shows that the call itself set f.
    int f = -1;
    EXPECT_EQ(ask(f), k.result);
    if (k.result == kNameFound) {
      EXPECT_EQ(f, k.f);
    }
    // An empty queue shows that the leaving key, Home for instance, was the one that ended the
    // question and that no key of the case was left over for the next.
    EXPECT_TRUE(keys_.empty());
  }
}

TEST_F(FieldChange, BrowsingAnImageWithoutFieldsRings) {
  load(2, {});
  type("");
  // Right and PgDn have no field to go to and account for the two bells. The x is then taken as an
  // ordinary answer, and its failed lookup adds no third bell.
  press({key::Right, key::PgDn, key::Ch('x'), key::Enter});
  int f = -1;
  EXPECT_EQ(ask(f), kNameMissing);
  EXPECT_EQ(screen_.bells(), 2);
}

TEST_F(FieldChange, BrowsedFieldBlinksWithTheNamesOfItsPage) {
  load(2);
  // Right brings up field 1 and puts the cursor behind NAME, in column 33. Four Lefts return it to
  // column 29, and the fifth, on the first position, goes back past field 1 to field 4 on page 2.
  press({key::Right, key::Left, key::Left, key::Left, key::Left, key::Left, key::Esc});
  int f = 0;
  EXPECT_EQ(ask(f), kNameEsc);
  // At the second key field 1 blinked on page 1 with the answer after the name.
  const console::Screen& first = seen(1);
  // The browsed field shows its marks blinking while its neighbours stand under their names in
  // inverse. It is 6 long from column 10, so column 15 still blinks and column 16 is normal.
  EXPECT_EQ(first.text(2, 10, 6), "%%%%%%");
  EXPECT_EQ(first.at(2, 10).attr, kBlink);
  EXPECT_EQ(first.at(2, 15).attr, kBlink);
  EXPECT_EQ(first.at(2, 16).attr, kNormal);
  EXPECT_EQ(first.text(3, 10, 8), "PRICE   ");
  EXPECT_EQ(first.at(3, 10).attr, kInverse);
  EXPECT_EQ(first.text(21, 29, 4), "NAME");
  // Answer column 29 plus the four letters of NAME.
  EXPECT_EQ(first.cursor_col(), 33);
  // Then the last field, on page 2: its page drawn, the prompt shown again.
  EXPECT_EQ(c_.img.page_offset, 20);
  EXPECT_EQ(screen_.text(5, 1, 8), "No. !!!!");
  EXPECT_EQ(attr(5, 5), kBlink);
  // The test calls FIELDNAMEASK without FIELDCHANGE, so it is the name question itself that puts
  // up the prompt and its help line after drawing the page.
  EXPECT_EQ(screen_.text(21, 1, 28), "FIELD TO CHANGE(OR 'DONE'): ");
  EXPECT_EQ(attr(21, 1), kPrompt);
  EXPECT_EQ(screen_.text(23, 1, 30), "Enter the name of the field yo");
  EXPECT_EQ(c_.img.image_line[2], "");  // page 1 left the memory
  EXPECT_EQ(c_.img.image_line[25].substr(0, 8), "No. !!!!");
}

TEST_F(FieldChange, ShowFieldOnThePageShownKeepsTheCursor) {
  load(3);
  // Row 21, column 19 is where the answer of function 3 starts. SHOWFIELD draws in the page above
  // and must hand the cursor back there.
  c_.screen.set_cursor(21, 19);
  SHOWFIELD(c_, 2);
  EXPECT_EQ(c_.img.page_offset, 0);
  EXPECT_EQ(screen_.text(3, 10, 8), "########");
  EXPECT_EQ(attr(3, 10), kBlink);
  EXPECT_EQ(screen_.text(2, 10, 6), "NAME  ");
  EXPECT_EQ(attr(2, 10), kInverse);
  EXPECT_EQ(screen_.cursor_row(), 21);
  EXPECT_EQ(screen_.cursor_col(), 19);
}

TEST_F(FieldChange, ChangePromptOutcomes) {
  struct Case {
    const char* what;
    int function_code;
    std::string typed;  // ends with Enter
    Stage stage;
    std::string row25;  // at the last key read
    int bells;
  };
  const std::vector<Case> cases = {
      {"done saves", 2, "done\r", Stage::Reports, "", 0},
      {"Esc leaves without saving", 2, "\x1b", Stage::Quit, "", 0},
      {"Up rings and asks again", 3, "na", Stage::Quit, "", 1},
      {"an unknown name", 2, "nosuch\r\x1b", Stage::Quit, "Field not found", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    c_.ft.clear_all();
    load(k.function_code);
    // The screen counts bells over all the cases, so the difference gives those of this one.
    const int bells = screen_.bells();
    watched_.seen.clear();
    type(k.typed);
    // This row has no Enter: Up is pressed in the middle of the name, rings without a message and
    // asks again, and Esc then ends the call.
    if (k.typed == "na") press({key::Up, key::Esc});
    EXPECT_EQ(FIELDCHANGE(c_), k.stage);
    EXPECT_EQ(screen_.bells() - bells, k.bells);
    // The last snapshot is taken before the final key acts. For the unknown name that is the Esc,
    // when the message already stands in row 25; for "done" it is the Enter.
    const console::Screen& last = seen(watched_.seen.size() - 1);
    EXPECT_EQ(core::trim(last.row_text(25)), k.row25);
  }
}

TEST_F(FieldChange, PromptsOfTheTwoFunctions) {
  struct Case {
    int function_code;
    std::string prompt, help;
    int answer_col;
  };
  // The answer starts one column after the prompt: 28 characters give column 29, 18 give column
  // 19.
  const std::vector<Case> cases = {
      {2, "FIELD TO CHANGE(OR 'DONE'): ", "Enter the name of the field you wish to change", 29},
      {3, "FIELD(OR 'DONE'): ", "Enter the field name you wish to enter customized", 19},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.function_code);
    load(k.function_code);
    watched_.seen.clear();
    press({key::Esc});
    EXPECT_EQ(FIELDCHANGE(c_), Stage::Quit);
    // Snapshot 0 is the screen before the first key, so prompt, help line and field names must all
    // be up before anything is read.
    const console::Screen& s = seen(0);
    EXPECT_EQ(s.text(21, 1, k.prompt.size()), k.prompt);
    EXPECT_EQ(s.at(21, 1).attr, kPrompt);
    EXPECT_EQ(s.text(23, 1, k.help.size()), k.help);
    EXPECT_EQ(s.cursor_col(), k.answer_col);
    // Every field of the page under its name.
    EXPECT_EQ(s.text(2, 10, 6), "NAME  ");
    EXPECT_EQ(s.text(5, 40, 10), "WHEN      ");
    EXPECT_EQ(s.at(5, 40).attr, kInverse);
  }
}

TEST_F(FieldChange, HelpTextEntry) {
  struct Case {
    const char* what;
    std::string before;
    std::vector<KeyEvent> keys;
    std::string after;
    bool refused;  // "Invalid input" seen on the way
  };
  const auto text = [](const std::string& s) {
    std::vector<KeyEvent> v;
    for (unsigned char ch : s) v.push_back(key::Ch(ch));
    return v;
  };
  auto then = [](std::vector<KeyEvent> v, std::initializer_list<KeyEvent> more) {
    v.insert(v.end(), more);
    return v;
  };
  // Typing replaces characters in place from the first on: "er" over "Old" gives "erd". Enter, Tab
  // and Down store the answer; Esc, Up and Left on the first position leave field_help as it was.
  // After a refused key the question starts again from the stored text, so "zz" is dropped and "!"
  // over "Old" gives "!ld".
  const std::vector<Case> cases = {
      {"typed with Enter", "", then(text("Call desk 5"), {key::Enter}), "Call desk 5", false},
      {"typed with Tab", "", then(text("x"), {key::Tab}), "x", false},
      {"typed with Down", "", then(text("y"), {key::Down}), "y", false},
      {"the old text is offered", "Old", then(text("er"), {key::Enter}), "erd", false},
      {"emptied with Enter", "Old", {key::Del, key::Del, key::Del, key::Enter}, "", false},
      {"Esc keeps the old text", "Old", then(text("zz"), {key::Esc}), "Old", false},
      {"Up keeps it", "Old", {key::Del, key::Up}, "Old", false},
      {"Left on the first position keeps it", "Old", {key::Left}, "Old", false},
      {"another key is refused and asked again from the old text", "Old",
       then(text("zz"), {key::PgDn, key::Ch('!'), key::Enter}), "!ld", true},
      {"F1 refused too", "", {key::F(1), key::Esc}, "", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    c_.ft.clear_all();
    load(3);
    // Field 4 is COUNT on page 2, so asking for its help text also has to change the page.
    c_.ft.field_help[4] = k.before;
    type("count\r");
    press(k.keys);
    press({key::Esc});  // the change prompt again, left
    watched_.seen.clear();
    // This call returns after one field. The Esc queued last stays for the second call at the end
    // of the loop, which leaves with Quit and uses up the keys before the next case.
    EXPECT_EQ(FIELDCHANGE(c_), Stage::FieldChange);
    EXPECT_EQ(c_.ft.field_help[4], k.after);
    bool refused = false;
    // Row 25 is blank again when the call returns, so the message has to be looked for in the
    // snapshots.
    for (const auto& s : watched_.seen) refused = refused || s.text(25, 1, 13) == "Invalid input";
    EXPECT_EQ(refused, k.refused);
    EXPECT_EQ(row(22), std::string(80, ' '));
    EXPECT_EQ(row(25), std::string(80, ' '));
    // The help question (the key after "count" and Enter): the field
    // blinking on its page, the old text offered.
    const console::Screen& s = seen(6);
    EXPECT_EQ(s.text(21, 1, 17), "INPUT HELP TEXT: ");
    EXPECT_EQ(s.at(21, 1).attr, kPrompt);
    // The extra blank shows that the offered text ends where the old one did.
    EXPECT_EQ(s.text(22, 1, k.before.size() + 1), k.before + " ");
    EXPECT_EQ(s.text(23, 1, 30), "Enter the customized help mess");
    EXPECT_EQ(s.at(5, 5).attr, kBlink);
    EXPECT_EQ(c_.img.page_offset, 20);
    EXPECT_EQ(FIELDCHANGE(c_), Stage::Quit);
  }
}

TEST_F(FieldChange, ChangeOfTypeAndColumn) {
  load(2);
  // Name kept, type N, column C, requirement kept, no check.
  type("when\r\rn\rc\r\r\r");
  // The keys answer six questions, each ended by Enter: the field to change, then its name, type,
  // column, requirement and check. An Enter alone keeps what is offered.
  EXPECT_EQ(FIELDCHANGE(c_), Stage::FieldChange);
  EXPECT_TRUE(keys_.empty());
  EXPECT_EQ(c_.ft.field_name[3], "WHEN");
  EXPECT_EQ(c_.ft.field_type[3], "N");
  EXPECT_EQ(c_.ft.field_sheet_col[3], 3);
  // The dialog worked on field 3; afterwards current_field holds the number of fields again.
  EXPECT_EQ(c_.ft.current_field, 4);
  // The marks of the new type in the scratch file, the name on the page.
  imagestore::READLINE(c_, 5);
  // Columns 40 to 49 are characters 39 to 48 of the string, counted from 0. READLINE has just
  // fetched the record, so this checks what was stored and not only what the screen shows.
  EXPECT_EQ(c_.img.image_line[5].substr(39, 10), std::string(10, '#'));
  EXPECT_EQ(screen_.text(5, 40, 10), "WHEN      ");
  EXPECT_EQ(attr(5, 40), kInverse);
  // The dialog asked for the type with the field's own letter offered.
  bool type_asked = false;
  // The question starts in column 23 and its 22 characters end with the offered D. Looking through
  // all the snapshots avoids counting keys up to it.
  for (const auto& sc : watched_.seen)
    type_asked = type_asked || (sc.text(21, 23, 22) == "FIELD TYPE(A/N/D/I): D");
  EXPECT_TRUE(type_asked);
}

TEST_F(FieldChange, BackFromTheNamePromptShowsPageOne) {
  load(2);
  c_.ft.field_help[4] = "kept";
  type("count\r");
  press({key::Up});
  EXPECT_EQ(FIELDCHANGE(c_), Stage::FieldChange);
  EXPECT_EQ(c_.img.page_offset, 0);
  EXPECT_EQ(c_.ft.current_field, 4);
  EXPECT_EQ(c_.ft.field_name[4], "COUNT");
  // Page 1 comes back plain, with marks where the names stood; the names return when the next call
  // draws them.
  EXPECT_EQ(screen_.text(2, 1, 15), "Name:    %%%%%%");
  EXPECT_EQ(c_.img.image_line[25], "");
  // The next round shows the names of page 1 again.
  press({key::Esc});
  EXPECT_EQ(FIELDCHANGE(c_), Stage::Quit);
  EXPECT_EQ(screen_.text(2, 10, 6), "NAME  ");
}

}  // namespace
}  // namespace fielddefs
