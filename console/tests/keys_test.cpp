/*
 * Checks how raw PC keys, a character byte paired with a scan code, become key events. The table
 * tests cover the extended and control codes on their own, and the GETKEY test then checks how
 * those codes are combined with a kind. The READKEY tests add a Screen to follow cursor visibility
 * around the wait. ScriptedKeys supplies most of the input and throws ScriptExhausted once its
 * keys are used up.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

namespace console {
namespace {

// One pair is checked in both directions, so no scan code or code may appear twice in the table.
struct ScanCase {
  uint8_t scan;
  int16_t code;
};

// Every code of the extended-key table, from the PC scan code that gives it.
const ScanCase kExtendedCases[] = {
    {72, 1},   {75, 2},   {77, 3},   {80, 4},   {82, 5},   {83, 6},   {71, 7},   {79, 8},
    {59, 9},   {60, 10},  {61, 11},  {62, 12},  {63, 13},  {64, 14},  {65, 15},  {66, 16},
    {67, 17},  {68, 18},  {73, 19},  {81, 20},  {15, 21},  {104, 22}, {105, 23}, {106, 24},
    {107, 25}, {108, 26}, {109, 27}, {110, 28}, {111, 29}, {112, 30}, {113, 31}, {94, 32},
    {95, 33},  {96, 34},  {97, 35},  {98, 36},  {99, 37},  {100, 38}, {101, 39}, {102, 40},
    {103, 41}, {84, 42},  {85, 43},  {86, 44},  {87, 45},  {88, 46},  {89, 47},  {90, 48},
    {91, 49},  {92, 50},  {93, 51},  {3, 52},   {16, 53},  {17, 54},  {18, 55},  {19, 56},
    {20, 57},  {21, 58},  {22, 59},  {23, 60},  {24, 61},  {25, 62},  {30, 63},  {31, 64},
    {32, 65},  {33, 66},  {34, 67},  {35, 68},  {36, 69},  {37, 70},  {38, 71},  {44, 72},
    {45, 73},  {46, 74},  {47, 75},  {48, 76},  {49, 77},  {50, 78},  {114, 79}, {115, 80},
    {116, 81}, {117, 82}, {118, 83}, {119, 84}, {120, 85}, {121, 86}, {122, 87}, {123, 88},
    {124, 89}, {125, 90}, {126, 91}, {127, 92}, {128, 93}, {129, 94}, {130, 95}, {131, 96},
    {132, 97},
};

TEST(ConsoleExtendedTable, EveryCodeFromItsScanCode) {
  for (const auto& c : kExtendedCases) {
    EXPECT_EQ(extended_code(c.scan), c.code) << "scan " << int{c.scan};
    EXPECT_EQ(scan_for_code(c.code), c.scan) << "code " << c.code;
  }
}

TEST(ConsoleExtendedTable, EveryOtherScanCodeGivesZero) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int s = 0; s < 256; ++s) {
    bool listed = false;
    for (const auto& c : kExtendedCases) listed |= c.scan == s;
    if (!listed) {
      EXPECT_EQ(extended_code(static_cast<uint8_t>(s)), 0) << "scan " << s;
    }
  }
  EXPECT_EQ(scan_for_code(0), 0);
  // The table's codes run from 1 to 97, so 98 is the first one past the end; unknown codes give
  // scan 0.
  EXPECT_EQ(scan_for_code(98), 0);
  EXPECT_EQ(scan_for_code(-3), 0);
}

TEST(ConsoleControlTable, EveryControlByte) {
  for (int b = 0; b < 32; ++b) {
    // Bytes without a case below keep 0, meaning that the control byte has no code of its own.
    int16_t want = 0;
    switch (b) {
      case 27:
        want = 1;
        break;
      case 13:
      case 2:
        want = 2;
        break;
      case 8:
        want = 3;
        break;
      case 9:
        want = 4;
        break;
      case 3:
        want = 33;
        break;
      case 28:
        want = 52;
        break;
    }
    EXPECT_EQ(control_code(static_cast<uint8_t>(b)), want) << "byte " << b;
  }
}

// The first number of an expected event is the kind: 1 for a character, 2 for a control byte, 3
// for an extended key. It separates equal codes: byte 28 gives {2, 52} but scan code 3 gives {3,
// 52}. Keys without a code still produce an event, with 0 as the second number, as byte 1 and scan
// code 133 show.
TEST(ConsoleGetkey, ClassifiesByKind) {
  struct Case {
    PcKey in;
    KeyEvent want;
  };
  const Case cases[] = {
      {{13, 0}, key::Enter},    {{2, 0}, key::Enter}, {{27, 0}, key::Esc},  {{1, 0}, {2, 0}},
      {{8, 0}, key::Backspace}, {{9, 0}, key::Tab},   {{3, 0}, key::CtrlC}, {{28, 0}, {2, 52}},
      {{0, 15}, key::ShiftTab}, {{'A', 0}, {1, 65}},  {{' ', 0}, {1, 32}},  {{219, 0}, {1, 219}},
      {{255, 0}, {1, 255}},     {{127, 0}, {1, 127}}, {{0, 59}, key::F(1)}, {{0, 3}, {3, 52}},
      {{0, 133}, {3, 0}},       {{0, 255}, {3, 0}},
  };
  for (const auto& c : cases) {
    ScriptedKeys keys;
    keys.add(c.in);
    EXPECT_EQ(GETKEY(keys), c.want) << c.in;
  }
}

// A key source that notes whether the cursor was shown while it waited.
class WatchingKeys : public KeyInput {
 public:
  explicit WatchingKeys(const Screen& s) : screen_(s) {}
  PcKey read_key() override {
    // READKEY must have shown the cursor before it calls this, so the state is sampled here and
    // checked after the return.
    shown_during_wait = screen_.cursor_visible();
    return PcKey{'x', 0};
  }
  bool shown_during_wait = false;

 private:
  // Held by reference to see the live state, so the screen must outlive this object.
  const Screen& screen_;
};

TEST(ConsoleReadkey, CursorShownOnlyWhileWaiting) {
  Screen screen;
  screen.set_cursor(7, 9);
  WatchingKeys keys(screen);
  EXPECT_EQ(READKEY(screen, keys), key::Ch('x'));
  EXPECT_TRUE(keys.shown_during_wait);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_row(), 7);
  EXPECT_EQ(screen.cursor_col(), 9);
}

// The cursor must be hidden on the exception path too, not just after a normal return.
TEST(ConsoleReadkey, CursorHiddenAgainWhenTheScriptRunsOut) {
  Screen screen;
  ScriptedKeys keys;
  EXPECT_THROW(READKEY(screen, keys), ScriptExhausted);
  EXPECT_FALSE(screen.cursor_visible());
}

// Adding an event stores a key that GETKEY turns back into the same event, in the order added. The
// text call does the same for each character, with \r read as Enter and \x1b as Esc.
TEST(ConsoleScriptedKeys, EventsComeBackAsThemselves) {
  const KeyEvent events[] = {key::Esc,     key::Enter,     key::Backspace, key::Tab,
                             key::CtrlC,   {2, 52},        key::Up,        key::PgDn,
                             key::AltF(3), key::CtrlF(10), key::ShiftF(7), key::Ch(200)};
  ScriptedKeys keys;
  for (KeyEvent e : events) keys.add(e);
  for (KeyEvent e : events) EXPECT_EQ(GETKEY(keys), e);
  EXPECT_TRUE(keys.empty());
  keys.text("a\r\x1b");
  EXPECT_EQ(GETKEY(keys), key::Ch('a'));
  EXPECT_EQ(GETKEY(keys), key::Enter);
  EXPECT_EQ(GETKEY(keys), key::Esc);
  EXPECT_THROW(GETKEY(keys), ScriptExhausted);
}

}  // namespace
}  // namespace console
