// Box mode and special-character mode: the lines they leave, their rows 21
// to 25, the keys they refuse, and the changeable and typed characters.
#include "core/constants.h"
#include "core/text.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

using Lines = std::vector<std::pair<int, std::string>>;
// Plays key scripts in box mode and special-character mode and compares what they leave in the
// image, on the screen and in the editor state. The longer scripts are rows of the tables kBox and
// kSpecial, which Modes::check runs one by one; the other tests look at the legend rows, the line
// characters and the choice of a character. image() resets keys, fields and editor state, while
// play() resumes the loop where it stopped, so a mode entered in one step is still on in the next
// until Esc.
const console::KeyEvent AltF3 = key::AltF(3), AltF4 = key::AltF(4);
const console::KeyEvent R = key::Right, L = key::Left, D = key::Down, U = key::Up;
const console::KeyEvent Home = key::Home, End = key::End;

// Code page 437 line characters.
constexpr char kH = '\xc4', kV = '\xb3', kTL = '\xda', kTR = '\xbf', kBL = '\xc0', kBR = '\xd9';

std::string cells(std::initializer_list<char> chars, int col) {
  return line_with(std::string(chars), col);
}

// One script with its start and its result. The mode is the load_mode given to image(): 1 for a
// new image, 3 for an existing one with fields. A line missing from "after" is not checked, so a
// case lists blank lines where nothing may be drawn.
struct ModeCase {
  const char* what;
  int mode;
  Lines before;
  std::vector<Field> fields;
  std::vector<Step> steps;
  Lines after;
  // Rings during the steps alone.
  int bells;
  int row, col;  // the cursor afterwards
};

// Corners at columns 10 and 30 with 19 line characters between them, at 11 to 29.
const std::string kBoxTop = line_with(kTL + std::string(19, kH) + kTR, 10);
const std::string kBoxSide = line_with(kV + std::string(19, ' ') + kV, 10);
const std::string kBoxBottom = line_with(kBL + std::string(19, kH) + kBR, 10);

// Home writes the top-left corner and remembers it; End draws the rest. End keeps marks it meets,
// even the "&" where the bottom-left corner would go, but Home replaces a mark of a new image. A
// refused End leaves the corner set: after three rings for (5, 20), (9, 10) and (3, 5), End at (7,
// 12) still draws from (5, 10). On a kept field Home sets no corner, so the End after it rings as
// well, which makes two.
const ModeCase kBox[] = {
    {"a box from (5, 10) to (8, 30)",
     1,
     {},
     {},
     {{5, 10, {AltF3, Home}}, {8, 30, {End}}},
     {{5, kBoxTop}, {6, kBoxSide}, {7, kBoxSide}, {8, kBoxBottom}, {4, blanks()}, {9, blanks()}},
     0,
     8,
     30},
    {"field marks on the outline keep their characters",
     1,
     {{5, line_with("#", 20)}, {6, line_with("%", 30)}, {8, line_with("&", 10)}},
     {},
     {{5, 10, {AltF3, Home}}, {8, 30, {End}}},
     {{5, line_with(kTL + std::string(9, kH) + "#" + std::string(9, kH) + kTR, 10)},
      {6, line_with(kV + std::string(19, ' ') + "%", 10)},
      {7, kBoxSide},
      {8, line_with("&" + std::string(19, kH) + kBR, 10)}},
     0,
     8,
     30},
    {"the corner overwrites a mark of a new image",
     1,
     {{5, line_with("#", 10)}},
     {},
     {{5, 10, {AltF3, Home}}, {6, 12, {End}}},
     {{5, line_with(std::string{kTL, kH, kTR}, 10)}, {6, line_with(std::string{kBL, kH, kBR}, 10)}},
     0,
     6,
     12},
    {"corners in adjacent columns draw no horizontal line",
     1,
     {},
     {},
     {{2, 3, {AltF3, Home}}, {5, 4, {End}}},
     {{2, cells({kTL, kTR}, 3)},
      {3, cells({kV, kV}, 3)},
      {4, cells({kV, kV}, 3)},
      {5, cells({kBL, kBR}, 3)}},
     0,
     5,
     4},
    {"End on the corner's row, its column, or above and left of it rings",
     1,
     {},
     {},
     {{5, 10, {AltF3, Home}}, {5, 20, {End}}, {9, 10, {End}}, {3, 5, {End}}, {7, 12, {End}}},
     {{5, line_with(std::string{kTL, kH, kTR}, 10)}, {7, line_with(std::string{kBL, kH, kBR}, 10)}},
     3,
     7,
     12},
    {"End without a corner rings", 1, {}, {}, {{5, 10, {AltF3, End}}}, {{5, blanks()}}, 1, 5, 10},
    {"Home twice keeps the first corner",
     1,
     {},
     {},
     {{2, 2, {AltF3, Home}}, {2, 5, {Home}}, {3, 4, {End}}},
     {{2, line_with(std::string{kTL, kH, kTR}, 2)}, {3, line_with(std::string{kBL, kH, kBR}, 2)}},
     0,
     3,
     4},
    {"the next Home starts a new box",
     1,
     {},
     {},
     {{1, 1, {AltF3, Home}}, {2, 2, {End}}, {4, 4, {Home}}, {5, 5, {End}}},
     {{1, cells({kTL, kTR}, 1)},
      {2, cells({kBL, kBR}, 1)},
      {4, cells({kTL, kTR}, 4)},
      {5, cells({kBL, kBR}, 4)}},
     0,
     5,
     5},
    {"Home steps right, from column 80 to the next row",
     1,
     {},
     {},
     {{3, 80, {AltF3, Home}}},
     {{3, line_with(std::string(1, kTL), 80)}},
     0,
     4,
     1},
    {"Home on a kept field's mark rings",
     3,
     {{5, line_with("##", 10)}},
     {{5, 10, 2, "N"}},
     {{5, 11, {AltF3, Home}}, {7, 20, {End}}},
     {{5, line_with("##", 10)}, {7, blanks()}},
     2,
     7,
     20},
    {"End on a kept field's mark is ignored and keeps the corner",
     3,
     {{7, line_with("##", 19)}},
     {{7, 19, 2, "N"}},
     {{5, 10, {AltF3, Home}}, {7, 20, {End}}, {7, 22, {End}}},
     {{5, line_with(kTL + std::string(11, kH) + kTR, 10)},
      {7, line_with(kBL + std::string(8, kH) + "##" + kH + kBR, 10)}},
     0,
     7,
     22},
    {"the other keys move as the editor's or ring",
     1,
     {{1, line_with("abc")}},
     {},
     {{1,
       3,
       {AltF3, key::Ch('x'), key::Ins, key::Del, key::PgDn, key::F(7), key::Backspace, key::Enter,
        key::Tab, D, R}}},
     {{1, line_with("abc")}},
     5,
     3,
     9},
};

// An arrow writes into the cell the cursor is leaving, and the character depends on the stroke
// before and the new one. Right, Right, Down, Down from (5, 10) leaves lines at columns 10 and 11,
// a corner at 12 and an upright below it. Before the first stroke the direction counts as right,
// so Down at once gives a corner. Moves under No Print do not change the remembered direction: the
// later Right at (7, 2) draws a straight line, where a remembered Down would have given a corner.
const ModeCase kSpecial[] = {
    {"single lines: Right, Right, Down turn with a corner",
     1,
     {},
     {},
     {{5, 10, {AltF4, key::F(3), R, R, D, D}}},
     {{5, cells({kH, kH, kTR}, 10)}, {6, line_with(std::string(1, kV), 12)}},
     0,
     7,
     12},
    {"single lines: Right then Up leaves the bottom-right corner",
     1,
     {},
     {},
     {{5, 10, {AltF4, key::F(3), R, U, L}}},
     {{5, cells({kH, kBR}, 10)}, {4, cells({kTR}, 11)}},
     0,
     4,
     10},
    {"double lines: Right then Up leaves 188",
     1,
     {},
     {},
     {{5, 10, {AltF4, key::F(4), R, U}}},
     {{5, line_with("\xcd\xbc", 10)}},
     0,
     4,
     11},
    {"double lines: Down then Left then Up",
     1,
     {},
     {},
     {{5, 10, {AltF4, key::F(4), D, L, U}}},
     {{5, line_with("\xbb", 10)}, {6, line_with("\xc8\xbc", 9)}},
     0,
     5,
     9},
    {"the first stroke continues to the right",
     1,
     {},
     {},
     {{5, 10, {AltF4, key::F(3), D}}},
     {{5, line_with("\xbf", 10)}},
     0,
     6,
     10},
    {"No Print only moves and keeps the last direction",
     1,
     {{5, line_with("abc")}},
     {},
     {{5, 1, {AltF4, key::F(3), R, key::F(1), D, D, key::F(3), R}}},
     {{5, line_with("\xc4"
                    "bc")},
      {7, line_with("\xc4", 2)}},
     0,
     7,
     3},
    {"blanking erases",
     1,
     {{5, line_with("abcd")}},
     {},
     {{5, 2, {AltF4, key::F(2), R, R}}},
     {{5, line_with("a  d")}},
     0,
     5,
     4},
    {"characters, Ins and Del are ignored; Enter, Tab, Home, End move",
     1,
     {{5, line_with("abc")}},
     {},
     {{5,
       2,
       {AltF4, key::Ch('x'), key::Ins, key::Del, key::F(10), key::Enter, key::Tab, key::Backspace}},
      {0, 0, {End}}},
     {{5, line_with("abc")}},
     0,
     20,
     80},
    {"a painting pen stops on a kept field's mark",
     3,
     {{5, line_with("##", 11)}},
     {{5, 11, 2, "N"}},
     {{5, 10, {AltF4, key::F(3), R, R, key::F(1), R}}},
     {{5, line_with("\xc4##", 10)}},
     1,
     5,
     12},
    {"F5 on a kept field's mark rings and keeps it",
     3,
     {{5, line_with("##", 11)}},
     {{5, 11, 2, "N"}},
     {{5, 11, {AltF4, key::F(5), key::F(5)}}},
     {{5, line_with("##", 11)}},
     2,
     5,
     11},
    {"a new image lets the pen paint over marks",
     1,
     {{5, line_with("##", 11)}},
     {},
     {{5, 11, {AltF4, key::F(2), R}}},
     {{5, line_with(" #", 11)}},
     0,
     5,
     12},
    {"a new start of the mode forgets the last stroke",
     1,
     {},
     {},
     {{5, 10, {AltF4, key::F(3), D, key::Esc, AltF4, key::F(3), R}}},
     {{5, line_with("\xbf", 10)}, {6, line_with("\xc4", 10)}},
     0,
     6,
     11},
};

class Modes : public Painter {
 protected:
  // Runs one case on a fresh image and compares lines, screen, fields, rings and cursor. The
  // fields must come out as they went in, since neither mode may change the table.
  void check(const ModeCase& t) {
    SCOPED_TRACE(t.what);
    image(t.mode, t.before, t.fields);
    // The screen goes on counting through all the cases of a table, because image() does not reset
    // its bell count; the difference belongs to this case.
    const int bells = screen_.bells();
    play(t.steps);
    for (const auto& [n, text] : t.after) {
      EXPECT_EQ(line(n), text) << "line " << n;
      if (imagestore::on_page_shown(c(), n)) {
        // The line number serves as the row number, which holds on page 1, where image() starts. A
        // case on a later page would need the offset taken off.
        EXPECT_EQ(screen_.row_text(n), text) << "row " << n;
      }
    }
    EXPECT_EQ(fields(), t.fields);
    EXPECT_EQ(screen_.bells() - bells, t.bells);
    EXPECT_EQ(c().img.cursor_row, t.row);
    EXPECT_EQ(c().img.cursor_col, t.col);
  }
};

TEST_F(Modes, BoxScripts) {
  for (const auto& t : kBox) check(t);
}

TEST_F(Modes, SpecialCharacterScripts) {
  for (const auto& t : kSpecial) check(t);
}

TEST_F(Modes, LineTablesGiveStrokesAndCorners) {
  // (previous stroke, new stroke) -> single / double, directions 1 left,
  // 2 right, 3 up, 4 down.
  struct Turn {
    int from, to;
    unsigned char single, dbl;
  };
  // Opposite directions, such as left then right, give a straight line and no corner. Up then
  // right gives 218 or 201, the top-left corner.
  const Turn turns[] = {
      {2, 2, 196, 205}, {1, 1, 196, 205}, {3, 3, 179, 186}, {4, 4, 179, 186}, {2, 3, 217, 188},
      {2, 4, 191, 187}, {1, 3, 192, 200}, {1, 4, 218, 201}, {3, 1, 191, 187}, {3, 2, 218, 201},
      {4, 1, 217, 188}, {4, 2, 192, 200}, {1, 2, 196, 205}, {3, 4, 179, 186},
  };
  // The arrow that gives each direction.
  const console::KeyEvent arrow[] = {{}, L, R, U, D};
  for (const auto& t : turns) {
    // The mode is also the number of the function key: F3 draws single lines, F4 double.
    for (const int mode : {3, 4}) {
      SCOPED_TRACE(std::to_string(t.from) + " to " + std::to_string(t.to) + " in F" +
                   std::to_string(mode));
      // Also leaves the mode and drops the last stroke, so every pair starts with Alt-F4 from the
      // same state.
      image(1, {}, {});
      // A first stroke from the middle of the page, then the turn.
      play({{10, 40, {AltF4, key::F(mode), arrow[t.from], arrow[t.to]}}});
      int row = 10, col = 40;
      // Entry 0 is a filler, as the directions count from 1.
      const int dr[] = {0, 0, 0, -1, 1}, dc[] = {0, -1, 1, 0, 0};
      // The first stroke has moved the cursor one cell, and the turn is written there: after Down
      // from (10, 40) it stands at (11, 40).
      row += dr[t.from];
      col += dc[t.from];
      const unsigned char want = mode == 3 ? t.single : t.dbl;
      // The line characters lie above 127 and may be negative as plain char, so they are compared
      // as unsigned.
      EXPECT_EQ(static_cast<unsigned char>(line(row)[static_cast<size_t>(col - 1)]), want);
    }
  }
}

TEST_F(Modes, BoxModeRowsAndTheirRestore) {
  image(1, {}, {});
  run();  // the legend rows of the editor's entry
  play({{3, 7, {AltF3}}});
  EXPECT_EQ(core::trim_right(screen_.row_text(21)), std::string(16, ' ') + "BOX MODE:");
  EXPECT_EQ(screen_.at(21, 17).attr, kPrompt);
  // The mode's text takes columns 1 to 49; the status numbers begin at column 50.
  EXPECT_EQ(screen_.text(22, 1, 49), line_with("HOME-Top left corner", 10).substr(0, 49));
  EXPECT_EQ(screen_.text(23, 1, 49), line_with("END-Bottom right corner", 10).substr(0, 49));
  EXPECT_EQ(screen_.text(24, 1, 49), std::string(49, ' '));
  EXPECT_EQ(core::trim_right(screen_.row_text(25)), std::string(16, ' ') + "Press <ESC> to exit");
  EXPECT_EQ(screen_.at(25, 17).attr, kNormal);
  // Row 25 is the mode's key legend: one row short, it gives way, not the
  // status numbers written at the same moment.
  EXPECT_EQ(screen_.legend_row(), 25);
  // The status beyond column 49 stays.
  EXPECT_EQ(screen_.text(22, 50, 12), "Page  Cursor");
  // Page 1, row 3 and column 7, where the step put the cursor.
  EXPECT_EQ(screen_.text(24, 52, 13), "1    3    7  ");
  // Row 0 in a step leaves the cursor alone and resumes the loop, still in box mode.
  play({{0, 0, {key::Esc}}});
  EXPECT_EQ(c().ed.box_mode, 0);
  EXPECT_EQ(screen_.text(22, 1, 11), "Press <ESC>");
  EXPECT_EQ(screen_.text(25, 1, 6), "1 Help");
  // The editor's own legend has nothing on row 21, so the mode's title must be gone.
  EXPECT_EQ(core::trim_right(screen_.row_text(21)), "");
}

TEST_F(Modes, BoxModeEscForgetsTheCorner) {
  image(1, {}, {});
  // Entering the mode again must not bring back the corner set at (2, 2), so End finds none, rings
  // and draws nothing.
  play({{2, 2, {AltF3, Home, key::Esc, AltF3}}, {4, 6, {End}}});
  EXPECT_EQ(screen_.bells(), 1);
  EXPECT_EQ(line(4), blanks());
}

TEST_F(Modes, TheModesExcludeEachOther) {
  image(1, {}, {});
  play({{2, 2, {AltF3, AltF4}}});
  EXPECT_EQ(c().ed.special_mode, 0);
  // Alt-F4 rings in box mode, while Alt-F3 in special mode is ignored in silence. The count
  // therefore stays at 1 through the second half.
  EXPECT_EQ(screen_.bells(), 1);
  play({{0, 0, {key::Esc, AltF4, AltF3}}});
  EXPECT_EQ(c().ed.box_mode, 0);
  // The value of special_mode while the mode is on; 0 is off.
  EXPECT_EQ(c().ed.special_mode, -1);
  EXPECT_EQ(screen_.bells(), 1);
}

TEST_F(Modes, SpecialModeRowsAndTheirRestore) {
  image(1, {}, {});
  run();
  play({{3, 7, {AltF4}}});
  EXPECT_EQ(core::trim_right(screen_.row_text(21)), "Special char mode: No Print");
  EXPECT_EQ(screen_.at(21, 1).attr, kPrompt);
  EXPECT_EQ(screen_.at(21, 20).attr, kNormal);
  // Each key takes 10 columns, its number first and its name two columns on: key 7 stands at 61
  // and its name at 63.
  EXPECT_EQ(core::trim_right(screen_.row_text(25)),
            "1 No-print2 Blank   3 Sngl-ln 4 Dble-ln 5 Chng-Up 6 Chng-Dn 7 Chr-inpt");
  EXPECT_EQ(screen_.at(25, 1).attr, kNormal);
  EXPECT_EQ(screen_.at(25, 3).attr, kInverse);
  EXPECT_EQ(screen_.at(25, 61).attr, kNormal);
  EXPECT_EQ(screen_.at(25, 63).attr, kInverse);
  EXPECT_EQ(screen_.legend_row(), 25);  // gives way one row short
  // Blank to column 49 in all; the next check begins at 47 and sees the last three blanks before
  // "Page".
  EXPECT_EQ(screen_.text(22, 1, 46), std::string(46, ' '));
  EXPECT_EQ(screen_.text(22, 47, 15), "   Page  Cursor");
  const char* names[] = {"", "No Print", "Blanking (Erase)", "Single Line Sketch",
                         "Double Line Sketch"};
  for (int f = 1; f <= 4; ++f) {
    play({{0, 0, {key::F(f)}}});
    // Compared at the full width of 25, so that the end of a longer name shown before would be
    // noticed.
    EXPECT_EQ(screen_.text(21, 20, 25), core::fit(names[f], 25));
    EXPECT_EQ(c().ed.paint_mode, f);
  }
  play({{0, 0, {key::Esc}}});
  EXPECT_EQ(c().ed.special_mode, 0);
  EXPECT_EQ(screen_.text(22, 1, 11), "Press <ESC>");
  EXPECT_EQ(screen_.text(25, 1, 6), "1 Help");
}

// Presses F5 (+1) or F6 (-1) with change_char and change_step as given.
struct Stepping {
  const char* what;
  int start, step_before;
  // Presses in order, +1 for F5 and -1 for F6.
  std::vector<int> steps;
  int result;
};

// The numbers run in a ring from 1 to 255 and pass over 10, 13 and 26 in both directions: 25 goes
// up to 27, 14 goes down to 12. A step_before of 0 means that nothing has stepped yet, and then
// the first press offers the start character itself: 219 after one F5, 220 after two.
const Stepping kStepping[] = {
    {"the first F5 after start keeps 219", 219, 0, {1}, 219},
    {"then F5 gives 220 and F6 219 again", 219, 0, {1, 1, -1}, 219},
    {"F5 after F5", 219, 0, {1, 1}, 220},
    {"up from 25 skips 26", 25, 1, {1}, 27},
    {"down from 27 skips 26", 27, 1, {-1}, 25},
    {"up from 255 wraps to 1", 255, 1, {1}, 1},
    {"down from 1 wraps to 255", 1, 1, {-1}, 255},
    {"up from 9 skips 10", 9, 1, {1}, 11},
    {"up from 12 skips 13", 12, 1, {1}, 14},
    {"down from 14 skips 13", 14, 1, {-1}, 12},
    {"down from 11 skips 10", 11, 1, {-1}, 9},
    {"a change of way steps at once", 100, 1, {-1}, 99},
};

TEST_F(Modes, TheChangeableCharacterSteps) {
  for (const auto& t : kStepping) {
    SCOPED_TRACE(t.what);
    image(1, {}, {});
    play({{4, 6, {AltF4}}});
    // Set after Alt-F4, because starting the mode puts the character back to 219 and would undo
    // it.
    c().ed.change_char = t.start;
    c().ed.change_step = t.step_before;
    std::vector<console::KeyEvent> keys;
    for (const int s : t.steps) keys.push_back(s > 0 ? key::F(5) : key::F(6));
    play({{0, 0, keys}});
    EXPECT_EQ(c().ed.change_char, t.result);
    // F5 and F6 share this mode; the cases that end with F6 give 5 as well.
    EXPECT_EQ(c().ed.paint_mode, 5);
    // Written under the cursor, which stays.
    EXPECT_EQ(static_cast<unsigned char>(line(4)[5]), t.result);
    EXPECT_EQ(c().img.cursor_col, 6);
    // The label has 13 characters and the number up to 3, so a shorter number must be followed by
    // blanks.
    EXPECT_EQ(screen_.text(23, 1, 16), core::fit("Char Number: " + std::to_string(t.result), 16));
    EXPECT_EQ(screen_.at(23, 25).ch, t.result);
    EXPECT_EQ(screen_.at(23, 25).attr, console::make_attr(0, 7));
    EXPECT_EQ(screen_.text(21, 20, 25), core::fit("Changable Character Print", 25));
  }
}

TEST_F(Modes, ChangeStepSurvivesLeavingTheMode) {
  image(1, {}, {});
  // The first F5 gives 219 and the second 220. Leaving and starting again returns to 219.
  play({{4, 6, {AltF4, key::F(5), key::F(5), key::Esc, AltF4}}});
  EXPECT_EQ(c().ed.change_char, 219);  // the start resets the character
  play({{0, 0, {key::F(5)}}});
  // change_step is no longer 0, so this first F5 steps at once instead of offering 219 again.
  EXPECT_EQ(c().ed.change_char, 220);  // but not the way it stepped
  play({{0, 0, {R}}});
  EXPECT_EQ(static_cast<unsigned char>(line(4)[5]), 220);
  // The pen's step takes the character number off row 23.
  EXPECT_EQ(screen_.text(23, 1, 49), std::string(49, ' '));
}

// F7's answers, each typed into the prompt and ended by Enter.
struct Answer {
  const char* typed;
  bool accepted;
};

TEST_F(Modes, TypedCharacterAnswers) {
  // Accepted are whole numbers from 1 to 255 except 10, 13 and 26, the same ones that F5 and F6
  // pass over. An empty answer, a sign or a letter is refused.
  const Answer answers[] = {
      {"65", true},  {"255", true}, {"1", true},   {"26", false}, {"0", false},  {"256", false},
      {"1A", false}, {"10", false}, {"13", false}, {"", false},   {"-5", false},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(std::string("answer '") + a.typed + "'");
    image(1, {}, {});
    play({{4, 6, {AltF4}}});
    keys_.add(key::F(7)).text(std::string(a.typed) + "\r");
    // A refused answer rings and leaves the question open, so Esc is needed to get out. That falls
    // back to No Print, paint mode 1, without a second ring.
    if (!a.accepted) keys_.add(key::Esc);
    const int bells = screen_.bells();
    // A step without keys runs what is already queued, here the text typed into the prompt.
    play({{0, 0, {}}});
    EXPECT_EQ(c().ed.paint_mode, a.accepted ? 6 : 1);
    // stoi is reached for accepted answers alone; on the empty one it would throw.
    EXPECT_EQ(c().ed.typed_char, a.accepted ? std::stoi(a.typed) : 0);
    EXPECT_EQ(screen_.bells() - bells, a.accepted ? 0 : 1);
    if (a.accepted) {
      EXPECT_EQ(screen_.text(23, 1, 16), core::fit("Char Number: " + std::string(a.typed), 16));
      EXPECT_EQ(screen_.at(23, 25).ch, std::stoi(a.typed));
    } else {
      EXPECT_EQ(screen_.text(23, 1, 49), std::string(49, ' '));
      EXPECT_EQ(screen_.text(21, 20, 8), "No Print");
    }
  }
}

TEST_F(Modes, TheTypedCharacterIsPaintedAndOfferedAgain) {
  image(1, {}, {});
  keys_.add(AltF4).add(key::F(7)).text("65\r");
  keys_.add(R).add(R);
  play({{4, 6, {}}});
  EXPECT_EQ(line(4), line_with("AA", 6));
  // Asked again, the answer holds the character chosen: Enter keeps it.
  const int bells = screen_.bells();
  // Enter alone is accepted without a ring, as the prompt already holds "65".
  keys_.add(key::F(7)).add(key::Enter);
  play({{0, 0, {}}});
  EXPECT_EQ(c().ed.paint_mode, 6);
  EXPECT_EQ(c().ed.typed_char, 65);
  EXPECT_EQ(screen_.text(23, 1, 16), "Char Number: 65 ");
  // Up leaves the question for No Print and keeps the character.
  keys_.add(key::F(7)).add(key::Up);
  play({{0, 0, {}}});
  EXPECT_EQ(c().ed.paint_mode, 1);
  EXPECT_EQ(c().ed.typed_char, 65);
  EXPECT_EQ(screen_.bells(), bells);
  // While asked, the answer stands at row 23, column 14, the character at 25.
  keys_.add(key::F(7));
  // The script runs out inside the prompt. run() catches that and the screen stays as it was while
  // asking, which the next checks read.
  play({{0, 0, {}}});
  EXPECT_EQ(screen_.text(23, 1, 16), "Char Number: 65 ");
  EXPECT_EQ(screen_.at(23, 25).ch, 'A');
  EXPECT_EQ(screen_.at(23, 25).attr, console::make_attr(0, 7));
}

TEST_F(Modes, ANewStartOfTheModeForgetsTheTypedCharacter) {
  image(1, {}, {});
  keys_.add(AltF4).add(key::F(7)).text("65\r");
  // Esc and Alt-F4 start the mode anew, and the last F7 has no answer queued, so the prompt is
  // still open when the run ends.
  keys_.add(key::Esc).add(AltF4).add(key::F(7));
  play({{4, 6, {}}});
  // Asked with an empty answer: nothing typed shows, the character is blank.
  EXPECT_EQ(screen_.text(23, 1, 16), "Char Number:    ");
  EXPECT_EQ(screen_.at(23, 25).ch, ' ');
  EXPECT_EQ(c().ed.typed_char, 0);
}

}  // namespace
}  // namespace painter::testing
