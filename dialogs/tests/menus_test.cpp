/*
 * Runs the menu, pause, help-line and prompt routines on scripted keys and checks their results,
 * the screen and the bell count. A test queues its keys in keys_ before it calls a routine, and
 * the fixture copies the screen just before a key is handed over. So seen(0) shows the first
 * drawing and seen(i) the effect of the first i keys. The copies pile up over the calls of one
 * test unless watched_.seen is cleared, while screen_ shows what is left after the return.
 */
#include "dialogs/menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/inr.h"
#include "dialogs/tests/ui_fixture.h"

namespace dialogs {
namespace {

using testing::kBackground;
using testing::kHighlight;
using testing::kPrompt;
using testing::kText;
namespace key = console::key;

class Menus : public testing::UiTest {
 protected:
  // The current choice is written in the background colour on the highlight colour, the others in
  // the prompt colour on the background.
  const uint8_t lit_ = console::make_attr(kBackground, kHighlight);
  const uint8_t plain_ = console::make_attr(kPrompt, kBackground);
  const uint8_t normal_ = console::make_attr(kText, kBackground);

  // Puts an empty entry at index 0, so the texts count from 1 and the number CHOOSE returns is the
  // index of the chosen text.
  std::vector<std::string> list(std::vector<std::string> items) {
    items.insert(items.begin(), "");
    return items;
  }
};

TEST_F(Menus, ChooseFourOnOneRowAndADigitChoosesAtOnce) {
  auto l = list({"1-Date of edit", "2-Time of edit", "3-Date of add", "4-Time of add"});
  keys_.text("3");
  EXPECT_EQ(CHOOSE(c_, l, 4, 21, 0), 3);
  const console::Screen& s = seen(0);
  // A cell is as wide as the longest choice plus two blanks: 14 + 2 = 16, so the four start at
  // columns 1, 17, 33 and 49 and fill 64 columns.
  EXPECT_EQ(s.text(21, 1, 64), "1-Date of edit  2-Time of edit  3-Date of add   4-Time of add   ");
  EXPECT_EQ(s.at(21, 1).attr, lit_);
  // The bar covers the 14 characters of the text; the two blanks after it stay plain.
  EXPECT_EQ(s.at(21, 14).attr, lit_);
  EXPECT_EQ(s.at(21, 15).attr, plain_);
  EXPECT_EQ(s.at(21, 17).attr, plain_);
  EXPECT_EQ(s.at(21, 79).attr, plain_);
  EXPECT_FALSE(s.cursor_visible());
  // The row is wiped on the way out, the last cell of the row left alone.
  EXPECT_EQ(screen_.text(21, 1, 79), std::string(79, ' '));
  EXPECT_EQ(screen_.at(21, 79).attr, plain_);
  EXPECT_NE(screen_.at(21, 80).attr, plain_);
}

TEST_F(Menus, ChooseShowsTheDescriptionOfTheCurrentChoice) {
  // With n choices, entries n + 1 to 2n are their descriptions, so entry 5 belongs to choice 1.
  // They do not widen the cells, which are 10 here: the 8 letters of CONTINUE plus 2.
  auto l = list({"SAVE", "CONTINUE", "RESTART", "QUIT", "Save the image", "Go on painting",
                 "Start again", "Leave without saving"});
  keys_.add(key::Right).add(key::Right).add(key::Left).add(key::Enter);
  EXPECT_EQ(CHOOSE(c_, l, 4, 22, 23), 2);
  // One copy per key: the current choice runs 1, 2, 3, 2, and Enter then takes 2.
  ASSERT_EQ(watched_.seen.size(), 4u);
  const char* expect[] = {"Save the image", "Go on painting", "Start again", "Go on painting"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string want = std::string(expect[i]) + std::string(79 - strlen(expect[i]), ' ');
    EXPECT_EQ(seen(i).text(23, 1, 79), want);
    EXPECT_EQ(seen(i).at(23, 79).attr, lit_);
  }
  // The choice left is drawn plainly again.
  EXPECT_EQ(seen(2).at(22, 11).attr, plain_);  // CONTINUE
  EXPECT_EQ(seen(2).at(22, 21).attr, lit_);    // RESTART
  EXPECT_EQ(screen_.text(23, 1, 79), std::string(79, ' '));

  // QUIT is the one choice with this letter, so it is taken without Enter, and a small letter
  // matches a capital.
  keys_.text("q");
  EXPECT_EQ(CHOOSE(c_, l, 4, 22, 23), 4);
}

TEST_F(Menus, ChooseWithoutDescriptionsWhenMenuOptionsSaySo) {
  c_.hb.set_int(core::Item::menu_options, 21);
  // Filler in row 23 tells a row left untouched from one written with blanks.
  for (int col = 1; col <= 80; ++col) screen_.put(23, col, 'z', 0);
  auto l = list({"SAVE", "QUIT", "Save it", "Leave"});
  keys_.add(key::Enter);
  EXPECT_EQ(CHOOSE(c_, l, 2, 22, 23), 1);
  EXPECT_EQ(seen(0).text(23, 1, 3), "zzz");
  EXPECT_EQ(screen_.text(23, 1, 79), std::string(79, ' '));  // still wiped
}

TEST_F(Menus, ChooseByLetterWaitsWhenSeveralBeginWithIt) {
  auto l = list({"ALPHA", "BETA", "ABLE"});
  // From ALPHA, "a" goes on to ABLE and "A" wraps round to ALPHA. Two choices share the letter, so
  // neither key ends the menu; Enter does.
  keys_.text("a").text("A").text("z").add(key::Up).add(key::Enter);
  EXPECT_EQ(CHOOSE(c_, l, 3, 21, 0), 1);
  EXPECT_EQ(seen(1).at(21, 15).attr, lit_);  // ABLE, after the current
  EXPECT_EQ(seen(2).at(21, 1).attr, lit_);   // round to ALPHA
  EXPECT_EQ(screen_.bells(), 2);             // z and Up
}

TEST_F(Menus, ChooseMovesTheWindowOverThirtyNames) {
  std::vector<std::string> names;
  for (int i = 1; i <= 30; ++i)
    names.push_back(std::string(1, static_cast<char>('A' + (i - 1) % 15)) + "-NAME" +
                    (i < 10 ? "0" : "") + std::to_string(i));
  auto l = list(names);
  // The current choice goes from 1 to 8 with seven Rights, back to 6 with two Lefts, to 10 with
  // "j" and to 9 with the last Left, which Enter returns.
  for (int i = 0; i < 7; ++i) keys_.add(key::Right);
  keys_.add(key::Left).add(key::Left);
  keys_.text("j").add(key::Left).add(key::Enter);
  EXPECT_EQ(CHOOSE(c_, l, 30, 21, 0), 9);
  // w = 10, p = 7.
  EXPECT_EQ(seen(0).text(21, 1, 20), "A-NAME01  B-NAME02  ");
  // Seven cells of 10 end at column 70. An eighth would need column 80, which the menu leaves
  // alone, so the rest of the row is blank.
  EXPECT_EQ(seen(0).text(21, 61, 19), "G-NAME07           ");
  EXPECT_EQ(seen(7).text(21, 1, 10), "H-NAME08  ");  // seventh Right: the next row of choices
  EXPECT_EQ(seen(7).at(21, 1).attr, lit_);
  EXPECT_EQ(seen(7).text(21, 61, 8), "N-NAME14");
  EXPECT_EQ(seen(8).text(21, 1, 8), "A-NAME01");  // Left off its start: back a row
  EXPECT_EQ(seen(8).at(21, 61).attr, lit_);       // on G-NAME07
  EXPECT_EQ(seen(9).at(21, 51).attr, lit_);       // Left within the window: F-NAME06
  EXPECT_EQ(seen(9).at(21, 61).attr, plain_);
  // "j": J-NAME10 outside the window starts it; J-NAME25 waits too.
  EXPECT_EQ(seen(10).text(21, 1, 8), "J-NAME10");
  EXPECT_EQ(seen(10).at(21, 1).attr, lit_);
  // Left off the start of that window: choices 3 to 9.
  EXPECT_EQ(seen(11).text(21, 1, 8), "C-NAME03");
  // Choice 9 takes the last of the seven places, so the window starts at 9 - 6 = 3.
  EXPECT_EQ(seen(11).at(21, 61).attr, lit_);
}

TEST_F(Menus, ChooseEdges) {
  // The version is compared to prove that nothing was drawn at all; with no choices there is no
  // wait for a key either.
  const uint64_t before = screen_.version();
  EXPECT_EQ(CHOOSE(c_, list({}), 0, 21, 0), 0);
  EXPECT_EQ(screen_.version(), before);
  EXPECT_TRUE(watched_.seen.empty());

  auto l = list({"ONE", "TWO"});
  // Left and the second Right have nowhere to go and ring the bell; Esc leaves with 0, the same
  // result as an empty menu.
  keys_.add(key::Left).add(key::Right).add(key::Right).add(key::Esc);
  EXPECT_EQ(CHOOSE(c_, l, 2, 21, 0), 0);
  EXPECT_EQ(screen_.bells(), 2);  // Left on the first, Right on the last

  // A choice wider than the row is cut, not wrapped onto the next row.
  for (int col = 1; col <= 80; ++col) screen_.put(22, col, 'y', 0);
  auto wide = list({std::string(90, 'W')});
  keys_.add(key::Enter);
  // The 90 letters would run 10 cells into row 22 if they wrapped, and overwrite the filler there.
  EXPECT_EQ(CHOOSE(c_, wide, 1, 21, 0), 1);
  EXPECT_EQ(watched_.seen.back().text(22, 1, 3), "yyy");
}

TEST_F(Menus, PauseContinueOnly) {
  int style = 0;
  // Esc, Ctrl-C and "x" do not end this form of the pause, so four keys are read before it
  // returns.
  keys_.add(key::Esc).add(key::CtrlC).text("x").add(key::Enter);
  EXPECT_EQ(PAUSE(c_, style, 1), 0);
  EXPECT_EQ(style, 1);
  EXPECT_EQ(watched_.seen.size(), 4u);
  const console::Screen& s = seen(0);
  EXPECT_EQ(s.text(25, 26, 27), "Hit RETURN(\x11\xC4\xD9) to continue");
  EXPECT_EQ(s.text(25, 1, 25), std::string(25, ' '));
  EXPECT_EQ(s.at(25, 26).attr, normal_);
  EXPECT_EQ(screen_.text(25, 1, 79), std::string(79, ' '));
}

TEST_F(Menus, PauseWithEscape) {
  struct {
    console::KeyEvent leave;
    int result;
  } cases[] = {{key::Esc, 34}, {key::CtrlC, 34}, {key::Enter, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(console::key_name(k.leave));
    // Cleared so that seen(0) and the count of four belong to this case alone.
    watched_.seen.clear();
    int style = 1;
    keys_.add(key::Backspace).add(key::Tab).text("q").add(k.leave);
    EXPECT_EQ(PAUSE(c_, style, 2), k.result);
    EXPECT_EQ(watched_.seen.size(), 4u);
    EXPECT_EQ(seen(0).text(25, 31, 17), "Hit <ESC> to exit");
    EXPECT_EQ(seen(0).text(24, 26, 27), "Hit RETURN(\x11\xC4\xD9) to continue");
    EXPECT_EQ(screen_.text(25, 1, 79), std::string(79, ' '));
    // Row 24 is checked after Esc and Ctrl-C; for Enter the test says nothing about it.
    if (k.result == 34) {
      EXPECT_EQ(screen_.row_text(24), std::string(80, ' '));
    }
  }
}

TEST_F(Menus, PauseTakesOnlyAQuestionMarkFromTheQueue) {
  int style = 1;
  // The leading "?;" answers the pause, so no key is read, and the entry behind it stays for the
  // next reader.
  set_queue("?;NEXT;");
  EXPECT_EQ(PAUSE(c_, style, 2), 0);
  EXPECT_EQ(queue(), "NEXT;");
  EXPECT_TRUE(watched_.seen.empty());
  EXPECT_EQ(screen_.text(25, 26, 3), "   ");

  // "NEXT;" is no answer to a pause: it stays in the queue and the key has to come from the
  // keyboard.
  keys_.add(key::Enter);
  EXPECT_EQ(PAUSE(c_, style, 1), 0);
  EXPECT_EQ(queue(), "NEXT;");
  EXPECT_EQ(watched_.seen.size(), 1u);

  set_queue("?x");  // no closing ";": the whole entry goes
  EXPECT_EQ(PAUSE(c_, style, 1), 0);
  EXPECT_EQ(queue(), "");
}

TEST_F(Menus, PauseTopWaitsForEnter) {
  keys_.add(key::Esc).add(key::Enter);
  PAUSETOP(c_);
  // An empty script proves that Esc was passed over and Enter was read as well.
  EXPECT_TRUE(keys_.empty());
  EXPECT_EQ(seen(0).text(25, 26, 10), "Hit RETURN");
}

TEST_F(Menus, HelpLines) {
  struct {
    int topic;
    std::string row23, row24;
  } cases[] = {
      {1, "Enter a name for the FIELD that is blinking on the screen(Max 10 chars). Begin",
       "field name with a letter(A-Z). Examples are ID and NAME. F1/F2 provide help."},
      {2, "Enter the column letter in LOTUS 1-2-3 that you would like data entered ",
       "into.  Valid columns are A-IV.  This field's column must be unique."},
      {15, "If you'd like input of data into this field to be MANDATORY, enter 'M'.Enter",
       "'O' for optional, 'D' for display-only fields or 'S' for date/time stamp."},
      {16, "*", "*"},
      {19, "    Press <PgUp> to display previous page, <PgDn> to display next page",
       "                               Press <ESC> to exit"},
      {21, "*", "*"},
  };
  // With 10 the lines are shown; the next test sets 11, which hides them.
  c_.hb.set_int(core::Item::menu_options, 10);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.topic);
    DON(c_, k.topic);
    // The text is padded to 80, so leftovers of a longer earlier topic would fail the comparison.
    EXPECT_EQ(screen_.row_text(23), k.row23 + std::string(80 - k.row23.size(), ' '));
    EXPECT_EQ(screen_.row_text(24), k.row24 + std::string(80 - k.row24.size(), ' '));
    EXPECT_EQ(screen_.at(23, 80).attr, console::make_attr(kBackground, 2));
  }
  // The bar follows the highlight colour in the hand-over block at the time of the call.
  c_.hb.set_int(core::Item::highlight_colour, 7);
  DON(c_, 3);
  EXPECT_EQ(screen_.at(24, 1).attr, console::make_attr(kBackground, 7));
}

TEST_F(Menus, HelpLinesHiddenByMenuOptionsOrTopicZero) {
  const uint64_t before = screen_.version();
  DON(c_, 0);
  c_.hb.set_int(core::Item::menu_options, 11);
  DON(c_, 1);
  DON(c_, 99);
  EXPECT_EQ(screen_.version(), before);
}

class Prompts : public testing::UiTest {};

TEST_F(Prompts, AnswerInCapitalsAndTheAbortFlag) {
  struct {
    console::KeyEvent last;
    int result, aborted;
  } cases[] = {{key::Enter, 0, 0}, {key::Tab, 22, 0},    {key::Up, 20, 1},
               {key::Esc, 34, 1},  {key::F(1), 2001, 0}, {key::ShiftTab, 20, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(console::key_name(k.last));
    std::string answer, second;
    // Neither 0 nor 1, so the check below shows that the prompt sets the flag itself in both
    // directions.
    c_.input_aborted = 7;
    keys_.text("done").add(k.last);
    EXPECT_EQ(ASKFIELD(c_, 22, 5, 6, "A", answer, second), k.result);
    EXPECT_EQ(c_.input_aborted, k.aborted);
    // The typed text arrives in capitals even when the flag says aborted. Just four characters are
    // compared, as the field is 6 wide.
    EXPECT_EQ(answer.substr(0, 4), "DONE");
  }
  std::string answer = "x", second;
  keys_.add(key::Left);
  EXPECT_EQ(ASKTEXT(c_, 22, 5, 6, answer), 23);
  EXPECT_EQ(c_.input_aborted, 1);
}

TEST_F(Prompts, ColoursAndTheSecondTextAsOptions) {
  std::string answer, second = "/A";
  // Two letters fill the field of 2, and with /A that ends the prompt without Enter.
  keys_.text("ab");
  EXPECT_EQ(ASKFIELD(c_, 22, 5, 2, "A", answer, second), 0);  // finished by /A
  EXPECT_EQ(answer, "AB");
  EXPECT_EQ(screen_.at(22, 5).attr, console::make_attr(kText, kBackground));
  keys_.text("cd").add(key::Enter);
  std::string none;
  EXPECT_EQ(ASKINVERSE(c_, 23, 5, 4, "A", answer, none), 0);
  EXPECT_EQ(answer, "CD");
  EXPECT_EQ(screen_.at(23, 5).attr, console::make_attr(kBackground, kText));
}

TEST_F(Prompts, AskIntChecksAndMayEmptyTheAnswerFirst) {
  std::string answer = "12";
  keys_.add(key::Enter);
  // With false the old answer stands and Enter accepts it; with true, below, it is emptied before
  // the field is drawn.
  EXPECT_EQ(ASKINT(c_, 22, 1, 4, answer, false), 0);
  EXPECT_EQ(answer, "12");
  keys_.add(key::Enter);
  EXPECT_EQ(ASKINT(c_, 22, 1, 4, answer, true), 0);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(seen(1).text(22, 1, 4), "    ");
  keys_.text("1.5").add(key::Enter);
  EXPECT_EQ(ASKINT(c_, 22, 1, 4, answer, true), kInrBadNumber);
}

}  // namespace
}  // namespace dialogs
