// Typing, insert, delete and the field marks; F9.
#include "core/screenio.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

const console::KeyEvent kIns = key::Ins, kDel = key::Del;
constexpr auto Ch = key::Ch;

struct TypingCase {
  const char* what;
  std::string before;
  std::vector<Field> fields_before;
  int col;
  std::vector<console::KeyEvent> keys;
  std::string after;
  // Compared as a vector, so the order of the entries counts too: a new field between two others
  // must get the table place between them.
  std::vector<Field> fields_after;
  int bells;
  // A key that is ignored or rings leaves the cursor where it was; a character that is accepted
  // moves it one to the right.
  int cursor_col;
};

// Line 1 of an existing image (load_mode 3); line 2 holds "##" at 60-61
// whose field no key on line 1 may touch.
const TypingCase kTyping[] = {
    {"non-mark over a field's first column",
     "ab###cd",
     {{1, 3, 3, "N"}},
     3,
     {Ch('x')},
     "abx##cd",
     {{1, 4, 2, "N"}},
     0,
     4},
    {"non-mark inside a field is ignored",
     "ab###cd",
     {{1, 3, 3, "N"}},
     4,
     {Ch('x')},
     "ab###cd",
     {{1, 3, 3, "N"}},
     0,
     4},
    {"non-mark over a field's last column",
     "ab###cd",
     {{1, 3, 3, "N"}},
     5,
     {Ch('x')},
     "ab##xcd",
     {{1, 3, 2, "N"}},
     0,
     6},
    {"a one-column field overtyped goes", "#", {{1, 1, 1, "N"}}, 1, {Ch(' ')}, "", {}, 0, 2},
    {"mark after its own run extends it",
     "###",
     {{1, 1, 3, "N"}},
     4,
     {key::F(2)},
     "####",
     {{1, 1, 4, "N"}},
     0,
     5},
    {"mark before its own run extends it",
     " ##",
     {{1, 2, 2, "N"}},
     1,
     {key::F(2)},
     "###",
     {{1, 1, 3, "N"}},
     0,
     2},
    {"another mark after a run is a new field",
     "###",
     {{1, 1, 3, "N"}},
     4,
     {key::F(4)},
     "###%",
     {{1, 1, 3, "N"}, {1, 4, 1, "A"}},
     0,
     5},
    {"mark between two runs of its kind is ignored",
     "## ##",
     {{1, 1, 2, "N"}, {1, 4, 2, "N"}},
     3,
     {Ch('#')},
     "## ##",
     {{1, 1, 2, "N"}, {1, 4, 2, "N"}},
     0,
     3},
    {"mark over a non-blank is ignored", "ab", {}, 1, {key::F(5)}, "ab", {}, 0, 1},
    {"mark over another mark is ignored",
     "%%",
     {{1, 1, 2, "A"}},
     2,
     {key::F(3)},
     "%%",
     {{1, 1, 2, "A"}},
     0,
     2},
    {"new field in reading order",
     "#   #",
     {{1, 1, 1, "N"}, {1, 5, 1, "N"}},
     3,
     {key::F(3)},
     "# ! #",
     {{1, 1, 1, "N"}, {1, 3, 1, "I"}, {1, 5, 1, "N"}},
     0,
     4},
    {"deleting the separating blank rings",
     "## ##",
     {{1, 1, 2, "N"}, {1, 4, 2, "N"}},
     3,
     {kDel},
     "## ##",
     {{1, 1, 2, "N"}, {1, 4, 2, "N"}},
     1,
     3},
    {"deleting a separating other mark rings",
     "#%#",
     {{1, 1, 1, "N"}, {1, 2, 1, "A"}, {1, 3, 1, "N"}},
     2,
     {kDel},
     "#%#",
     {{1, 1, 1, "N"}, {1, 2, 1, "A"}, {1, 3, 1, "N"}},
     1,
     2},
    {"deleting inside a field shortens it",
     "####",
     {{1, 1, 4, "N"}},
     2,
     {kDel},
     "###",
     {{1, 1, 3, "N"}},
     0,
     2},
    {"deleting moves later fields left",
     "ab ##",
     {{1, 4, 2, "N"}},
     2,
     {kDel},
     "a ##",
     {{1, 3, 2, "N"}},
     0,
     2},
    {"deleting a one-column field removes it",
     "#%",
     {{1, 1, 1, "N"}, {1, 2, 1, "A"}},
     1,
     {kDel},
     "%",
     {{1, 1, 1, "A"}},
     0,
     1},
    {"backspace deletes left of the cursor",
     "a##",
     {{1, 2, 2, "N"}},
     2,
     {key::Backspace},
     "##",
     {{1, 1, 2, "N"}},
     0,
     1},
    {"insert before a field moves it right",
     "ab###",
     {{1, 3, 3, "N"}},
     3,
     {kIns, Ch('x')},
     "abx###",
     {{1, 4, 3, "N"}},
     0,
     4},
    {"insert of its mark at a field's start lengthens it",
     "ab###",
     {{1, 3, 3, "N"}},
     3,
     {kIns, Ch('#')},
     "ab####",
     {{1, 3, 4, "N"}},
     0,
     4},
    {"insert of its mark at column 1",
     "##",
     {{1, 1, 2, "N"}},
     1,
     {kIns, Ch('#')},
     "###",
     {{1, 1, 3, "N"}},
     0,
     2},
    {"insert of another mark at a field's start",
     "ab###",
     {{1, 3, 3, "N"}},
     3,
     {kIns, Ch('%')},
     "ab%###",
     {{1, 3, 1, "A"}, {1, 4, 3, "N"}},
     0,
     4},
    {"insert of a mark after its own run",
     "##",
     {{1, 1, 2, "N"}},
     3,
     {kIns, Ch('#')},
     "###",
     {{1, 1, 3, "N"}},
     0,
     4},
    {"insert of a new field shifts the fields after it",
     "## %%",
     {{1, 1, 2, "N"}, {1, 4, 2, "A"}},
     3,
     {kIns, Ch('!')},
     "##! %%",
     {{1, 1, 2, "N"}, {1, 3, 1, "I"}, {1, 5, 2, "A"}},
     0,
     4},
    {"insert of a non-mark inside a field rings",
     "ab###",
     {{1, 3, 3, "N"}},
     4,
     {kIns, Ch('x')},
     "ab###",
     {{1, 3, 3, "N"}},
     1,
     4},
    {"insert of another mark inside a field rings",
     "ab###",
     {{1, 3, 3, "N"}},
     4,
     {kIns, Ch('%')},
     "ab###",
     {{1, 3, 3, "N"}},
     1,
     4},
    {"insert while column 80 holds a mark rings",
     std::string(79, ' ') + "&",
     {{1, 80, 1, "D"}},
     5,
     {kIns, Ch('x')},
     std::string(79, ' ') + "&",
     {{1, 80, 1, "D"}},
     1,
     5},
};

// The first row shows the path: "x" at column 3 meets the first column of the field {1, 3, 3,
// "N"}, so overtype_mark moves its start to 4, shrink cuts its length to 2, and write_char stores
// the "x" and steps to column 4.
TEST_F(Painter, FieldRulesWhileTheTableIsKept) {
  for (const auto& t : kTyping) {
    SCOPED_TRACE(t.what);
    std::vector<Field> before = t.fields_before;
    before.push_back({2, 60, 2, "N"});
    existing({{1, line_with(t.before)}, {2, line_with("##", 60)}}, {});
    for (size_t i = 0; i < before.size(); ++i) {
      // The field table counts from 1, so before[0] becomes entry 1.
      const int k = static_cast<int>(i) + 1;
      c().ft.field_line[k] = static_cast<int16_t>(before[i].line);
      c().ft.field_col[k] = static_cast<int16_t>(before[i].col);
      c().ft.field_len[k] = static_cast<int16_t>(before[i].len);
      c().ft.field_type[k] = before[i].type;
    }
    // The loops over the table stop at current_field, so the entries written above count only once
    // this is set.
    c().ft.current_field = static_cast<int>(before.size());
    // The screen's bell count runs on from row to row, so only the difference belongs to this one.
    const int bells = screen_.bells();
    for (auto k : t.keys) keys_.add(k);
    run_at(1, t.col);
    std::vector<Field> after = t.fields_after;
    after.push_back({2, 60, 2, "N"});
    EXPECT_EQ(line(1), line_with(t.after));
    EXPECT_EQ(fields(), after);
    EXPECT_EQ(screen_.bells() - bells, t.bells);
    EXPECT_EQ(c().img.cursor_col, t.cursor_col);
    // Insert and delete redraw only from the cursor column on, and overtyping shows a single
    // character, so the screen row is compared as well as the stored line.
    EXPECT_EQ(screen_.row_text(1), line_with(t.after));
    keys_ = console::ScriptedKeys();
    c().ft.clear_all();
    // Insert is a toggle: with insert_mode left on from one row, the Ins key of the next would
    // switch it off.
    c().ed = core::EditorState{};
  }
}

// Without a kept table, OVERTYPE and INSERTCHAR go straight to write_char and shift_in, and
// DELETECHAR skips its bell test. Edits that would be refused on an existing image therefore go
// through here.
TEST_F(Painter, NewImageMarksArePlainCharacters) {
  new_image();
  c().img.image_line[1] = line_with("## ##");
  c().img.image_line[2] = line_with("#", 80);
  // Deleting the blank at column 3 turns "## ##" into "####"; with the table kept this would ring.
  type({key::Right, key::Right, key::Del});     // joins the runs
  // The "x" goes in at column 3 as "##x##". F2 then replaces it and gives "#####", which needs
  // insert mode to have ended by then; otherwise the mark would push the "x" right.
  type({kIns, Ch('x'), key::Left, key::F(2)});  // a mark over text
  // The cursor is at column 4 after F2. shift_in cuts the line back to its width, so the mark from
  // column 80 drops out.
  type({key::Down, kIns, Ch('y')});             // pushes the mark off
  run();
  EXPECT_EQ(c().img.image_line[1], line_with("#####"));
  EXPECT_EQ(c().img.image_line[2], line_with("y", 4));
  EXPECT_EQ(screen_.bells(), 0);
  EXPECT_EQ(c().ft.current_field, 0);
}

// The cursor first wraps from row 1, column 1 to row 20, column 80, and the delete then takes the
// "z" standing there.
TEST_F(Painter, BackspaceAtTheTopLeftDeletesTheLastCellOfThePage) {
  new_image();
  c().img.image_line[20] = line_with("yz", 79);
  type({key::Backspace});
  run();
  EXPECT_EQ(c().img.image_line[20], line_with("y", 79));
  EXPECT_EQ(c().img.cursor_row, 20);
  EXPECT_EQ(c().img.cursor_col, 80);
}

TEST_F(Painter, TheTwoHundredFiftySeventhFieldIsRefusedWithAMessage) {
  existing({}, {});
  for (int k = 1; k <= 256; ++k) {
    c().ft.field_line[k] = 200;
    c().ft.field_col[k] = 1;
    c().ft.field_len[k] = 1;
    c().ft.field_type[k] = "N";
  }
  c().ft.current_field = 256;
  type({key::F(2)});
  run();
  EXPECT_EQ(screen_.text(24, 1, 13), "#fields > 256");
  EXPECT_EQ(screen_.at(24, 1).attr, kError);
  // make_field refuses before write_char is reached, so neither the text nor the cursor changes.
  EXPECT_EQ(line(1), blanks());
  EXPECT_EQ(c().img.cursor_col, 1);
  EXPECT_EQ(c().ft.current_field, 256);
  // The same limit by way of insertion: insert_mark_rules fails, and INSERTCHAR returns before
  // shift_in can move the line.
  type({kIns, Ch('%')});
  run(false);
  EXPECT_EQ(line(1), blanks());
  EXPECT_EQ(c().ft.current_field, 256);
}

// The message is erased by the next key only: later keys must leave row 24
// alone (the Insert indicator stands there) and the cursor in its place.
TEST_F(Painter, TheFieldCountMessageIsErasedOnceByTheNextKey) {
  const struct {
    const char* what;
    std::vector<console::KeyEvent> keys;
    std::string row24;  // its first 13 columns afterwards
  } cases[] = {
      {"insert mode after the message", {kIns, Ch('a')}, "Insert       "},
      {"a key that does nothing", {key::AltF(2)}, std::string(13, ' ')},
  };
  for (const auto& t : cases) {
    image(1, {}, {});
    // Puts up the message make_field gives for a full table, without having to fill one.
    core::SHOWERRKEEP(c(), 14);
    for (const auto k : t.keys) keys_.add(k);
    run_at(3, 5);
    // In the first case the old message has to go before "Insert" is written, and the "a" after it
    // must not blank the row again.
    EXPECT_EQ(screen_.text(24, 1, 13), t.row24) << t.what;
    EXPECT_EQ(screen_.cursor_row(), 3) << t.what;
    EXPECT_EQ(screen_.cursor_col(), c().img.cursor_col) << t.what;
  }
}

// --- F9 ------------------------------------------------------------------

struct LengthCase {
  const char* what;
  std::string before;
  int col;              // cursor
  // With two answers the first must be refused, and the second is read by the prompt when it asks
  // again.
  std::string answers;  // typed at the prompt, Enter after each
  std::string after;
  int cursor_row, cursor_col;
  int field_len;  // of the field at column 10, 0 when not asked
};

// The run starts at k = 10 and n + k may be at most 81, so 71 just fits and 72 is refused. Length
// 5 fills columns 10 to 14 and leaves the cursor on 15. After length 71 the cursor would be on 81,
// so it wraps to row 2, column 1. With "####" the cursor is on column 11, yet the run is followed
// to column 13, and length 2 blanks columns 12 and 13.
const LengthCase kLength[] = {
    {"longer", "##", 12, "5\r", "#####", 1, 15, 5},
    {"shorter", "##", 12, "1\r", "#", 1, 11, 1},
    {"run goes on past the cursor", "####", 11, "2\r", "##", 1, 12, 2},
    {"to column 80", "##", 12, "71\r", std::string(71, '#'), 2, 1, 71},
    {"past column 80 asked again", "##", 12, "72\r3\r", "###", 1, 13, 3},
    {"zero asked again", "##", 12, "0\r3\r", "###", 1, 13, 3},
};

TEST_F(Painter, FieldLengthKey) {
  // Text, screen and cursor must come out alike in both modes; only the kept table has an entry
  // whose length must follow the run.
  for (bool kept : {false, true}) {
    for (const auto& t : kLength) {
      SCOPED_TRACE(std::string(t.what) + (kept ? " (table kept)" : " (new image)"));
      if (kept) {
        existing({{1, line_with(t.before, 10)}}, {{1, 10, static_cast<int>(t.before.size()), "N"}});
      } else {
        new_image();
        c().img.image_line[1] = line_with(t.before, 10);
      }
      type({key::F(9)});
      text(t.answers);
      run_at(1, t.col);
      EXPECT_EQ(c().img.image_line[1], line_with(t.after, 10));
      // Columns 10 to 80, so the blanks that replace the cut-off end of a shortened run are
      // checked on the screen too.
      EXPECT_EQ(screen_.text(1, 10, 71), line_with(t.after, 10).substr(9));
      EXPECT_EQ(c().img.cursor_row, t.cursor_row);
      EXPECT_EQ(c().img.cursor_col, t.cursor_col);
      if (kept) {
        EXPECT_EQ(fields(), (std::vector<Field>{{1, 10, t.field_len, "N"}}));
      }
      EXPECT_EQ(screen_.text(24, 1, 23), std::string(23, ' '));
      // The key legend must be back in row 25, which the prompt cleared and where a refused length
      // put its message.
      EXPECT_EQ(screen_.text(25, 1, 6), "1 Help");
      keys_ = console::ScriptedKeys();
      c().ft.clear_all();
    }
  }
}

TEST_F(Painter, FieldLengthPromptAndItsMessage) {
  new_image();
  c().img.image_line[1] = line_with("##", 10);
  type({key::F(9)});
  // 10 + 72 is over 81, so the length is refused. The keys end while the question stands again,
  // which leaves both the prompt and the message on the screen to be checked.
  text("72\r");
  run_at(1, 12);
  EXPECT_EQ(screen_.text(24, 1, 20), "DATA FIELD LENGTH:  ");
  EXPECT_EQ(screen_.at(24, 1).attr, kPrompt);
  EXPECT_EQ(screen_.text(25, 1, 18), "Field len too long");
  EXPECT_EQ(screen_.at(25, 1).attr, kError);
}

TEST_F(Painter, FieldLengthLeftWithUpPutsTheCursorOnTheMark) {
  new_image();
  c().img.image_line[1] = line_with("##", 10);
  type({key::F(9), key::Up});
  run_at(1, 12);
  // Leaving the prompt moves the cursor one to the left, from column 12 to the last mark of the
  // run at 10-11.
  EXPECT_EQ(c().img.cursor_col, 11);
  EXPECT_EQ(c().img.image_line[1], line_with("##", 10));
  EXPECT_EQ(screen_.text(24, 1, 23), std::string(23, ' '));
}

TEST_F(Painter, FieldLengthWithoutAMarkBeforeTheCursorDoesNothing) {
  new_image();
  c().img.image_line[1] = line_with("ab", 10);
  type({key::F(9)});
  // Column 11 holds "b", no mark, so SETFIELDLEN returns before it asks anything, and the "5"
  // lands in the image as typed text.
  text("5");
  run_at(1, 12);
  EXPECT_EQ(c().img.image_line[1], line_with("ab5", 10));
}

// With the table kept, the new run may neither cover another mark nor touch
// a run of its own kind.
TEST_F(Painter, FieldLengthRefusedWhereItMeetsOtherMarks) {
  // The run is at columns 10-11 and the other mark at 14. Length 5 would end on 14 and cover it;
  // length 4 ends on 13 and touches it, which is refused only for the same kind; length 3 leaves
  // column 13 blank. After a refusal the answer 2 rewrites the run at its old length, so the line
  // stays as it was.
  const struct {
    const char* what;
    std::string line;
    std::string answers;
    std::string after;
  } cases[] = {
      {"covers another mark", "##  %", "5\r2\r", "##  %"},
      {"reaches up to another mark", "##  %", "3\r", "### %"},
      {"touches its own kind", "##  #", "4\r2\r", "##  #"},
      {"stops short of its own kind", "##  #", "3\r", "### #"},
      {"another kind may touch", "##  %", "4\r", "####%"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    existing({{1, line_with(t.line, 10)}},
             {{1, 10, 2, "N"}, {1, 14, 1, t.line[4] == '%' ? "A" : "N"}});
    type({key::F(9)});
    text(t.answers);
    run_at(1, 12);
    EXPECT_EQ(line(1), line_with(t.after, 10));
    keys_ = console::ScriptedKeys();
    c().ft.clear_all();
  }
}

}  // namespace
}  // namespace painter::testing
