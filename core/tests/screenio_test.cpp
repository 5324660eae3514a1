/*
 * Runs the screen routines against an in-memory screen and reads back characters, attributes and
 * the bell count. Colours come from the colour items of the handover block in the context, which
 * the fixture sets first. An attribute holds the background in its high four bits and the text
 * colour in its low four, so text 7 on background 1 is 0x17.
 */
#include "core/screenio.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace core {
namespace {

// The member order matters: dos_ is built with the address of screen_, and c_ from the three
// members declared before it.
class ScreenRoutines : public ::testing::Test {
 protected:
  ScreenRoutines()
      : dos_(std::filesystem::temp_directory_path(), &screen_), c_(screen_, keys_, dos_) {
    c_.hb.set_int(Item::background_colour, 1);
    c_.hb.set_int(Item::text_colour, 7);
    c_.hb.set_int(Item::error_colour, 12);
    c_.hb.set_int(Item::prompt_colour, 14);
  }
  console::Screen screen_;
  console::ScriptedKeys keys_;
  dos::Dos dos_;
  Context c_;
};

// The result is the position of the character counted from 1, with the blank first; empty text
// counts as a blank, and an unlisted character gives 0.
TEST(MarkKind, PositionsInTheMarkCharacters) {
  struct Case {
    std::string_view text;
    int kind;
  } cases[] = {{"", 1}, {" ", 1}, {"%", 2}, {"!", 3}, {"#", 4}, {"&", 5}, {"a", 0}, {"@", 0}};
  for (const auto& [text, kind] : cases) EXPECT_EQ(MARKKIND(text), kind) << "'" << text << "'";
}

// A colour word outside 0..15 counts by its low four bits: it never sets
// the blink bit through the text colour or spills into other bits.
TEST_F(ScreenRoutines, ColourWordsOutsideTheRangeTakeTheirLowFourBits) {
  // For example, -5 is 0xFFFB, whose low four bits are 11, and 300 is 0x12C, which gives 12.
  struct Case {
    int16_t word;
    int colour;
  } cases[] = {{-5, 11}, {16, 0}, {300, 12}, {15, 15}, {0, 0}, {-1, 15}, {32767, 15}};
  for (const auto& [word, colour] : cases) {
    SCOPED_TRACE(word);
    for (Item it : {Item::background_colour, Item::text_colour, Item::error_colour,
                    Item::prompt_colour, Item::highlight_colour}) {
      c_.hb.set_int(it, word);
      EXPECT_EQ(c_.colour(it), colour);
    }
    // The loop above left the tested word in the background as well, so it is reset to check the
    // text colour alone.
    c_.hb.set_int(Item::background_colour, 1);
    SHOWTEXT(c_, "T", 1, 1);
    EXPECT_EQ(screen_.at(1, 1).attr, console::make_attr(colour, 1));
    CLEARSCREEN(c_);
    EXPECT_EQ(screen_.at(5, 5).attr, console::make_attr(colour, 1));
    // Now the background takes the word, and the error colour still holds it from the loop, so
    // both halves of the attribute must be reduced.
    c_.hb.set_int(Item::background_colour, word);
    c_.hb.set_int(Item::text_colour, 7);
    SHOWERRTEXT(c_, "E", 2, 1);
    EXPECT_EQ(screen_.at(2, 1).attr, console::make_attr(colour, colour));
  }
}

TEST_F(ScreenRoutines, ClearRowWidths) {
  // Fills the rows with x so that cells left alone differ from blanked ones.
  for (int r = 21; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col) screen_.put(r, col, 'x', 0);
  CLEARROW(c_, 25);
  EXPECT_EQ(screen_.text(25, 1, 79), std::string(79, ' '));
  EXPECT_EQ(screen_.at(25, 80).ch, 'x');  // never the last cell of the screen
  CLEARROW(c_, 24);
  EXPECT_EQ(screen_.row_text(24), std::string(80, ' '));
  EXPECT_EQ(screen_.at(24, 1).attr, 0x17);
  CLEARROW(c_, 23, 11);
  EXPECT_EQ(screen_.text(23, 1, 12), std::string(11, ' ') + "x");
}

TEST_F(ScreenRoutines, ErrorOnRow25LeavesTheRestOfTheLegend) {
  SHOWTEXT(c_, std::string(79, 'L'), 25, 1);
  SHOWERR(c_, 26);
  // The message is 20 characters long, so the legend must survive from column 21 on.
  EXPECT_EQ(screen_.text(25, 1, 20), "Must specify a field");
  EXPECT_EQ(screen_.at(25, 1).attr, 0x1C);
  EXPECT_EQ(screen_.text(25, 21, 59), std::string(59, 'L'));
  EXPECT_EQ(screen_.bells(), 1);
}

TEST_F(ScreenRoutines, KeptMessageIsBlankedByItsLength) {
  CLEARLASTMSG(c_);  // nothing kept: nothing written
  EXPECT_EQ(screen_.at(24, 1).attr, console::Cell{}.attr);
  SHOWTEXT(c_, std::string(80, 'x'), 24, 1);
  SHOWERRKEEP(c_, 14);
  EXPECT_EQ(screen_.text(24, 1, 13), "#fields > 256");
  CLEARLASTMSG(c_);
  // The message has 13 characters, so the x in column 14 stays.
  EXPECT_EQ(screen_.text(24, 1, 14), std::string(13, ' ') + "x");
  // Blanking the row does not forget the message text.
  EXPECT_EQ(c_.last_message, "#fields > 256");
}

TEST_F(ScreenRoutines, ClearScreenUsesNormalColours) {
  SHOWPROMPT(c_, "junk", 10, 10);
  CLEARSCREEN(c_);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen_.row_text(r), std::string(80, ' '));
  // Unlike CLEARROW, clearing the whole screen includes its last cell.
  EXPECT_EQ(screen_.at(25, 80).attr, 0x17);
}

}  // namespace
}  // namespace core
