/*
 * Scripted keys drive the menu and the key test against an in-memory screen, and the checks read
 * back text, colours, cursor and bell count. A run ends in one of two ways: a key makes the call
 * return, or the script runs dry and the throw leaves the waiting screen to be looked at. Values
 * typed into the menu reach the caller's block on Start or Fill in, once they pass the checks;
 * until then the block stays as it was handed in.
 */
#include "qf/qf_screen.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using console::ScriptedKeys;
using console::ScriptExhausted;
namespace key = console::key;

class QfMenu : public ::testing::Test {
 protected:
  // Runs the menu until the script ends; the screen then shows the state in
  // which it waited for one more key.
  void run_out(MenuValues& v, const std::vector<std::string>& notes = {}) {
    EXPECT_THROW(run_menu(screen, keys, v, notes), ScriptExhausted);
  }
  std::string text(int row, int col, int len) const { return screen.text(row, col, len); }

  // Shared by all runs within one test, so its bell count adds up from case to case.
  console::Screen screen;
  ScriptedKeys keys;
};

TEST_F(QfMenu, ShowsTheValuesTheNotesAndTheKeys) {
  MenuValues v;
  v.image_name = "DEMO";
  v.image_mode = 3;
  run_out(v, {"The image was saved.", "run_marker 4000  quit_code -14  quit_code_2 -15"});
  EXPECT_EQ(text(3, 3, 10), "Image name");
  EXPECT_EQ(text(3, 24, 5), "DEMO ");
  EXPECT_EQ(text(4, 24, 1), "3");
  EXPECT_EQ(text(14, 24, 5), "LPT1:");
  EXPECT_EQ(text(15, 24, 2), "C:");
  EXPECT_EQ(text(8, 24, 2), "1 ");
  EXPECT_EQ(text(19, 24, 9), "[ Start ]");
  EXPECT_EQ(text(21, 3, 20), "The image was saved.");
  EXPECT_EQ(text(22, 3, 14), "run_marker 400");
  EXPECT_NE(screen.row_text(24).find("F10"), std::string::npos);
  // The focused field holds the cursor, after its text.
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_row(), 3);
  // The text starts at column 24 and DEMO has four letters, so 24 + 4 = 28.
  EXPECT_EQ(screen.cursor_col(), 28);
  EXPECT_EQ(screen.at(3, 24).attr, console::make_attr(0, 3));
  EXPECT_EQ(screen.at(4, 24).attr, console::make_attr(14, 0));
}

TEST_F(QfMenu, TypedValuesAreHandedOutOnStart) {
  // Image mode starts at 1, and the typed 3 takes its place without a Backspace. The background
  // colour below does need one.
  keys.text("DEMO\t3\t2").add(key::Down).text("5");
  keys.add(key::Down).add(key::Backspace).text("0");                      // background 0
  for (int i = 0; i < 5; ++i) keys.add(key::Tab);                         // to printer
  // Two Backspaces take ":" and "1" off the default LPT1:, so "2:" completes LPT2:.
  keys.add(key::Backspace).add(key::Backspace).text("2:").add(key::Tab);  // LPT2:
  keys.add(key::Tab).add(key::Tab).text("Y;N").add(key::F(10));
  MenuValues v;
  ASSERT_EQ(run_menu(screen, keys, v, {}), MenuExit::Start);
  EXPECT_EQ(v.image_name, "DEMO");
  EXPECT_EQ(v.image_mode, 3);
  EXPECT_EQ(v.function_code, 2);
  EXPECT_EQ(v.image_number, 5);
  EXPECT_EQ(v.colours.background, 0);
  EXPECT_EQ(v.printer_device, "LPT2:");
  EXPECT_EQ(v.answer_queue, "Y;N");
  // F10 was the last key, so an earlier return would leave keys in the script.
  EXPECT_TRUE(keys.empty());
}

TEST_F(QfMenu, EnterOnTheButtons) {
  // The four buttons form a ring from Start to Quit. Up or Shift-Tab from the first field lands on
  // Quit; from there three Lefts walk back to Start, while one Right wraps round to it.
  struct Case {
    std::vector<console::KeyEvent> to_button;
    MenuExit want;
  } cases[] = {
      {{key::Up, key::Left, key::Left, key::Left}, MenuExit::Start},  // Quit, .., Start
      {{key::Up, key::Right, key::Right}, MenuExit::FillIn},          // Quit, Start, Fill in
      {{key::ShiftTab}, MenuExit::Quit},
  };
  for (const auto& c : cases) {
    ScriptedKeys k;
    // Start and Fill in refuse an empty image name, and Quit needs a change to throw away.
    k.text("X");
    for (auto e : c.to_button) k.add(e);
    k.add(key::Enter);
    MenuValues v;
    EXPECT_EQ(run_menu(screen, k, v, {}), c.want);
    EXPECT_EQ(v.image_name, c.want == MenuExit::Quit ? "" : "X");  // Quit changes nothing
  }
}

TEST_F(QfMenu, F5FillsInTheImage) {
  keys.text("ORDERS").add(key::F(5));
  MenuValues v;
  EXPECT_EQ(run_menu(screen, keys, v, {}), MenuExit::FillIn);
  EXPECT_EQ(v.image_name, "ORDERS");
  EXPECT_EQ(text(19, 36, 11), "[ Fill in ]");
  EXPECT_NE(screen.row_text(24).find("F5: fill in"), std::string::npos);
  ScriptedKeys empty;
  empty.add(key::F(5));
  MenuValues none;
  EXPECT_THROW(run_menu(screen, empty, none, {}), ScriptExhausted)
      << "the values are checked first";
  EXPECT_EQ(screen.row_text(25).substr(0, 28), "Image name must not be empty");
}

TEST_F(QfMenu, QuitKeysLeaveTheValuesAsTheyWere) {
  for (auto quit : {key::Esc, key::F(3)}) {
    ScriptedKeys k;
    k.text("CHANGED").add(quit);
    MenuValues v;
    v.image_name = "OLD";
    EXPECT_EQ(run_menu(screen, k, v, {}), MenuExit::Quit);
    EXPECT_EQ(v.image_name, "OLD");
  }
}

TEST_F(QfMenu, AWrongValueIsShownAndTheMenuStays) {
  // Three Tabs lead from the name to the image number, where 9 is out of range. Backspace empties
  // the mode, which then is no number. The last case never asks to start, so nothing is checked
  // and no bell rings.
  struct Case {
    std::vector<console::KeyEvent> keys;
    std::string message;
  } cases[] = {
      {{key::F(10)}, "Image name must not be empty"},
      {{key::Ch('A'), key::Tab, key::Tab, key::Tab, key::Ch('9'), key::F(10)},
       "Image number must be 1 to 6"},
      {{key::Ch('A'), key::Tab, key::Backspace, key::F(10)}, "Image mode must be a number"},
      {{key::Ch('A')}, ""},
  };
  for (const auto& c : cases) {
    keys = ScriptedKeys();
    for (auto e : c.keys) keys.add(e);
    const int bells = screen.bells();
    MenuValues v;
    run_out(v);
    // The extra blank shows that the message ends there; for the empty message it is the whole
    // check.
    EXPECT_EQ(screen.row_text(25).substr(0, c.message.size() + 1), c.message + " ");
    EXPECT_EQ(screen.bells() - bells, c.message.empty() ? 0 : 1);
    EXPECT_EQ(v.image_name, "");
  }
}

TEST_F(QfMenu, EditingKeysInATextField) {
  // Each case starts from ABCD with the cursor at column 28. Left moves it to 27, before the D;
  // Backspace then removes the C, which gives ABD and column 26.
  struct Case {
    std::vector<console::KeyEvent> keys;
    std::string shown;
    int cursor_col;
  } cases[] = {
      {{key::Left, key::Backspace}, "ABD", 26},
      {{key::Home, key::Del}, "BCD", 24},
      {{key::Home, key::Right, key::Ch('x')}, "AxBCD", 26},
      {{key::End, key::Backspace}, "ABC", 27},
  };
  for (const auto& c : cases) {
    keys = ScriptedKeys();
    keys.text("ABCD");
    for (auto e : c.keys) keys.add(e);
    MenuValues v;
    run_out(v);
    // Padding to six cells also proves that deleted letters are wiped from the screen.
    EXPECT_EQ(text(3, 24, 6), c.shown + std::string(6 - c.shown.size(), ' '));
    EXPECT_EQ(screen.cursor_col(), c.cursor_col);
  }
}

TEST_F(QfMenu, RefusedKeysRingTheBell) {
  // A letter in a number field; Backspace at the start; an unused F key.
  keys.add(key::Tab).text("x").add(key::Home).add(key::Backspace).add(key::F(5));
  MenuValues v;
  run_out(v);
  // F5 gives the third bell: the image name is still empty, so filling in is refused and the menu
  // stays.
  EXPECT_EQ(screen.bells(), 3);
  EXPECT_EQ(text(4, 24, 1), "1");
}

TEST_F(QfMenu, ALongValueScrollsInItsField) {
  for (int i = 0; i < 5; ++i) keys.add(key::ShiftTab);  // past the four buttons: the queue
  std::string q;
  for (int i = 0; i < 60; ++i) q += static_cast<char>('A' + i % 26);
  keys.text(q);
  MenuValues v;
  run_out(v);
  // The field is 54 cells wide and the cursor needs one after the text, so 53 of the 60 letters
  // fit and the first 7 scroll out.
  EXPECT_EQ(text(17, 24, 54), q.substr(7) + " ");
  EXPECT_EQ(screen.cursor_row(), 17);
  EXPECT_EQ(screen.cursor_col(), 24 + 53);
}

// Texts longer than their place, from a block or a message, stay in it and
// end in the cut mark; the focused field scrolls instead.
TEST_F(QfMenu, LongTextsAreCutToTheirPlaceWithAMark) {
  const std::string name(300, 'N'), device(300, 'P');
  MenuValues v;
  v.image_name = name;
  v.printer_device = device;
  v.colours.background = 300;
  v.colours.text = -5;
  EXPECT_THROW(run_menu(screen, keys, v, {std::string(300, 'W'), "codes"}, std::string(300, 'M')),
               ScriptExhausted);
  // The field is 40 cells wide: 39 letters and the mark, with column 64 left blank.
  EXPECT_EQ(text(14, 24, 41), std::string(39, 'P') + "\xAF ");
  // Two cells hold one digit and the mark, while -5 on the next row fits exactly.
  EXPECT_EQ(text(8, 24, 3), "3\xAF ");
  EXPECT_EQ(text(9, 24, 3), "-5 ");
  EXPECT_EQ(text(21, 3, 77), std::string(75, 'W') + "\xAF ");
  EXPECT_EQ(text(25, 1, 80), std::string(78, 'M') + "\xAF ");
  EXPECT_EQ(text(3, 24, 40), std::string(39, 'N') + " ") << "focused: scrolled to the cursor";
  // These rows lie next to the long fields; text running past column 63 could spill into them.
  for (int row : {2, 13, 15}) EXPECT_EQ(text(row, 64, 17), std::string(17, ' ')) << row;
}

TEST_F(QfMenu, AColourFromTheBlockBeyondTheRangeIsRefusedOnStart) {
  MenuValues v;
  v.image_name = "DEMO";
  v.colours.highlight = 300;
  keys.add(key::F(10));
  run_out(v);
  EXPECT_EQ(text(25, 1, 33), "Highlight colour must be 0 to 15 ");
  // The refused start writes nothing back, not even a value brought into range.
  EXPECT_EQ(v.colours.highlight, 300);
}

TEST_F(QfMenu, KeyTestFromTheMenuAndBack) {
  for (auto open : {key::F(2), key::Ch('K')}) {
    ScriptedKeys k;
    // Tab first leaves the name, since a text field would take K as a letter. Both Escs are used
    // up by the key test; one reaching the menu would quit it, and the call would return instead
    // of throwing.
    k.add(key::Tab).add(open).add(key::Esc).add(key::Esc);
    MenuValues v;
    EXPECT_THROW(run_menu(screen, k, v, {}), ScriptExhausted);
    EXPECT_EQ(text(3, 3, 10), "Image name");  // the menu again
    EXPECT_EQ(text(4, 24, 1), "1");           // K did not go into the field
  }
}

TEST(QfKeyTest, ShowsEachKeyOnItsLineAndLeavesOnTwoEsc) {
  console::Screen screen;
  ScriptedKeys keys;
  // The Enter after the first Esc breaks the pair, so the test goes on until two come in a row.
  keys.add(console::PcKey{0, 59}).text("A").add(key::Esc).add(key::Enter).add(key::CtrlF(1));
  keys.add(key::Esc).add(key::Esc);
  run_keytest(screen, keys);
  EXPECT_TRUE(keys.empty());
  // Each line holds a running count, the key event as a pair, its name and the two PcKey numbers.
  const std::string want[] = {
      "    1  (3,9)       F1                     0    59",
      "    2  (1,65)      'A'                   65     0",
      "    3  (2,1)       ESC                   27     0",
      "    4  (2,2)       Enter                 13     0",
      "    5  (3,32)      Ctrl-F1                0    94",
      "    6  (2,1)       ESC                   27     0",
  };
  // The second Esc in a row leaves at once and is not shown.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(screen.text(4 + i, 1, 49), want[i]) << i;
  EXPECT_EQ(screen.text(10, 1, 5), "     ");
  EXPECT_NE(screen.row_text(2).find("Esc twice to leave"), std::string::npos);
  EXPECT_EQ(keytest_line(6, key::Esc, console::PcKey{27, 0}), want[5]);
}

TEST(QfKeyTest, OldLinesScrollAway) {
  console::Screen screen;
  ScriptedKeys keys;
  for (int i = 0; i < 30; ++i) keys.text("x");
  EXPECT_THROW(run_keytest(screen, keys), ScriptExhausted);
  EXPECT_EQ(screen.text(4, 1, 5), "   10");
  EXPECT_EQ(screen.text(24, 1, 5), "   30");
}

}  // namespace
}  // namespace qf
