// F6, F10 and Alt-F10 on the cursor line.
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

// Sends the line keys through the editor loop and checks that the stored lines, the field table
// and the screen rows change together. A test sets up an image, queues keys and starts the editor,
// usually at a given cursor place; the run ends when the script has no keys left. Inserting and
// deleting must stay within the 20 lines of the page shown, so several tests put text on the line
// just before or after it.
TEST_F(Painter, CentreLine) {
  // The text from its first to its last nonblank starts at (81 - length) / 2, rounded down: 2
  // characters at column 39, 1 at 40, 4 at 38, 79 at 1. A full line and a blank one stay as they
  // are, and the blanks inside "a  b" count as text.
  const struct {
    std::string before, after;
  } cases[] = {
      {line_with("AB"), line_with("AB", 39)},
      {line_with("X", 77), line_with("X", 40)},
      {line_with(std::string(79, 'w'), 2), line_with(std::string(79, 'w'))},
      {std::string(80, 'f'), std::string(80, 'f')},
      {line_with("a  b", 70), line_with("a  b", 38)},
      {blanks(), blanks()},
  };
  new_image();
  for (const auto& t : cases) {
    c().img.image_line[3] = t.before;
    // The line was stored directly, so the page is redrawn before the key changes it.
    imagefile::SHOWPAGE(c());
    type({key::F(6)});
    run_at(3, 5);
    EXPECT_EQ(c().img.image_line[3], t.after) << "'" << t.before << "'";
    EXPECT_EQ(screen_.row_text(3), t.after);
    // The text moves, but the cursor keeps its column.
    EXPECT_EQ(c().img.cursor_col, 5);
  }
}

TEST_F(Painter, CentreLineMovesTheFieldsAndKeepsTheGaps) {
  existing({{3, line_with("Name: %%%%  ##", 1)}, {4, line_with("#", 1)}},
           {{3, 7, 4, "A"}, {3, 13, 2, "N"}, {4, 1, 1, "N"}});
  type({key::F(6)});
  run_at(3, 1);
  // 14 columns: centred from column 33
  EXPECT_EQ(line(3), line_with("Name: %%%%  ##", 33));
  EXPECT_EQ(fields(), (std::vector<Field>{{3, 39, 4, "A"}, {3, 45, 2, "N"}, {4, 1, 1, "N"}}));
}

TEST_F(Painter, InsertLineOnTheLastRowOnlyBlanksIt) {
  existing({{19, line_with("keep #")}, {20, line_with("gone ##")}, {21, line_with("next")}},
           {{19, 6, 1, "N"}, {20, 6, 2, "N"}});
  type({key::F(10)});
  run_at(20, 3);
  EXPECT_EQ(line(19), line_with("keep #"));
  EXPECT_EQ(line(20), blanks());
  EXPECT_EQ(line(21), line_with("next"));
  EXPECT_EQ(fields(), (std::vector<Field>{{19, 6, 1, "N"}}));
  EXPECT_EQ(screen_.row_text(20), blanks());
}

TEST_F(Painter, InsertLineShiftsTheRestOfThePageOnly) {
  existing({{22, line_with("a #")},
            {23, line_with("b %")},
            {40, line_with("last &")},
            {41, line_with("page three")}},
           {{22, 3, 1, "N"}, {23, 3, 1, "A"}, {40, 6, 1, "D"}, {41, 1, 1, "N"}});
  type({key::PgDn, key::Down, key::F(10)});
  run();
  EXPECT_EQ(line(22), blanks());
  EXPECT_EQ(line(23), line_with("a #"));
  EXPECT_EQ(line(24), line_with("b %"));
  EXPECT_EQ(line(40), blanks());
  EXPECT_EQ(line(41), line_with("page three"));
  EXPECT_EQ(fields(), (std::vector<Field>{{23, 3, 1, "N"}, {24, 3, 1, "A"}, {41, 1, 1, "N"}}));
  EXPECT_EQ(screen_.row_text(3), line_with("a #"));
  EXPECT_EQ(screen_.row_text(2), blanks());
}

TEST_F(Painter, DeleteLineMovesTheLinesBelowUp) {
  existing({{1, line_with("x")},
            {2, line_with("del ##")},
            {3, line_with("up %")},
            {20, line_with("z")},
            {21, line_with("stay !")}},
           {{2, 5, 2, "N"}, {3, 4, 1, "A"}, {21, 6, 1, "I"}});
  type({key::AltF(10)});
  run_at(2, 7);
  EXPECT_EQ(line(1), line_with("x"));
  EXPECT_EQ(line(2), line_with("up %"));
  EXPECT_EQ(line(19), line_with("z"));
  EXPECT_EQ(line(20), blanks());
  EXPECT_EQ(line(21), line_with("stay !"));
  EXPECT_EQ(fields(), (std::vector<Field>{{2, 4, 1, "A"}, {21, 6, 1, "I"}}));
  EXPECT_EQ(screen_.row_text(2), line_with("up %"));
  EXPECT_EQ(screen_.row_text(20), blanks());
  EXPECT_EQ(c().img.cursor_row, 2);
  EXPECT_EQ(c().img.cursor_col, 7);
}

TEST_F(Painter, DeleteLineOnTheLastRowBlanksItAndDropsItsFields) {
  existing({{20, line_with("%%% &")}}, {{20, 1, 3, "A"}, {20, 5, 1, "D"}});
  type({key::AltF(10)});
  run_at(20, 1);
  EXPECT_EQ(line(20), blanks());
  EXPECT_TRUE(fields().empty());
}

// The cursor shown on the terminal must stay where the status row says it
// is, though the redraw of the page rows ends elsewhere.
TEST_F(Painter, LineOperationsLeaveTheCursorShownInItsPlace) {
  const console::KeyEvent cases[] = {key::F(6), key::F(10), key::AltF(10)};
  for (const auto k : cases) {
    // Sets up the image and the editor state afresh, so no key sees what the one before it did.
    image(1, {{1, line_with("one")}, {2, line_with("two")}, {3, line_with("three")}}, {});
    type({k});
    run_at(2, 7);
    EXPECT_EQ(screen_.cursor_row(), 2) << k.kind << "," << k.code;
    EXPECT_EQ(screen_.cursor_col(), 7) << k.kind << "," << k.code;
  }
}

TEST_F(Painter, LineOperationsOnANewImageChangeOnlyText) {
  new_image();
  c().img.image_line[1] = line_with("one");
  c().img.image_line[2] = line_with("two");
  c().img.image_line[21] = line_with("next page");
  type({key::F(10), key::Down, key::Down, key::AltF(10)});
  run();
  EXPECT_EQ(c().img.image_line[1], blanks());
  EXPECT_EQ(c().img.image_line[2], line_with("one"));
  EXPECT_EQ(c().img.image_line[3], blanks());
  EXPECT_EQ(c().img.image_line[21], line_with("next page"));
  // A new image has no field entries yet, and moving its lines must not create any.
  EXPECT_EQ(c().ft.current_field, 0);
}

}  // namespace
}  // namespace painter::testing
