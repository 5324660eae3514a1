#include "console/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace console {
namespace {

using Keys = std::vector<PcKey>;

constexpr PcKey ch(uint8_t c) {
  return PcKey{c, 0};
}
constexpr PcKey ext(uint8_t scan) {
  return PcKey{0, scan};
}

struct Case {
  template <size_t N>
  Case(const char (&b)[N], Keys w) : bytes(b, N - 1), want(std::move(w)) {}
  std::string bytes;  // may hold NUL bytes
  Keys want;
};

void PrintTo(const Case& c, std::ostream* os) {
  for (unsigned char b : c.bytes) {
    if (b == 27)
      *os << "ESC ";
    else if (b < 32 || b >= 127)
      *os << "\\x" << std::hex << int{b} << std::dec << ' ';
    else
      *os << b;
  }
}

class ConsoleSequences : public testing::TestWithParam<Case> {};

// The whole string at once, then quiet.
TEST_P(ConsoleSequences, Whole) {
  EXPECT_EQ(decode_keys(GetParam().bytes), GetParam().want);
}

// Byte by byte: a sequence split across reads is the same key.
TEST_P(ConsoleSequences, ByteByByte) {
  KeyDecoder d;
  Keys out;
  for (unsigned char b : GetParam().bytes) d.feed(b, out);
  d.timeout(out);
  EXPECT_EQ(out, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Plain, ConsoleSequences,
    testing::Values(Case{"aZ~ ", {ch('a'), ch('Z'), ch('~'), ch(' ')}}, Case{"\r", {ch(13)}},
                    Case{"\n", {ch(13)}}, Case{"\r\n", {ch(13)}}, Case{"\r\r", {ch(13), ch(13)}},
                    Case{"\n\n", {ch(13), ch(13)}}, Case{"\t", {ch(9)}}, Case{"\x7f", {ch(8)}},
                    Case{"\b", {ch(8)}},
                    Case{"\x01\x02\x03\x04\x1c\x1f", {ch(1), ch(2), ch(3), ch(4), ch(28), ch(31)}},
                    Case{"\x1b", {ch(27)}}, Case{"\x1b\x1b", {ch(27), ch(27)}}));

INSTANTIATE_TEST_SUITE_P(
    Cursor, ConsoleSequences,
    testing::Values(Case{"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
                    Case{"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
                    Case{"\x1b[H\x1b[F\x1bOH\x1bOF", {ext(71), ext(79), ext(71), ext(79)}},
                    Case{"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {ext(71), ext(79), ext(71), ext(79)}},
                    Case{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
                    Case{"\x1b[1;5D\x1b[1;5C", {ext(115), ext(116)}},
                    Case{"\x1b[1;5H\x1b[1;5F", {ext(119), ext(117)}},
                    Case{"\x1b[5;5~\x1b[6;5~", {ext(132), ext(118)}},
                    Case{"\x1b[1;5A\x1b[1;5B", {ext(141), ext(145)}},
                    Case{"\x1b[1;2A\x1b[1;2D", {ext(72), ext(75)}},  // Shift changes nothing
                    Case{"\x1b[1;3A\x1b[1;9D", {ext(152), ext(155)}},
                    Case{"\x1b[1;6D", {ext(115)}},  // Ctrl outranks Shift
                    Case{"\x1b[1;7D", {ext(155)}},  // Alt outranks Ctrl
                    Case{"\x1b[7^\x1b[8^\x1b[5^\x1b[6^",
                         {ext(119), ext(117), ext(132), ext(118)}},  // rxvt
                    Case{"\x1bOd\x1bOc\x1b[a", {ext(115), ext(116), ext(72)}},
                    Case{"\x1b[Z", {ext(15)}}));

INSTANTIATE_TEST_SUITE_P(
    Function, ConsoleSequences,
    testing::Values(
        Case{"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        Case{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
             {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        Case{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             {ext(64), ext(65), ext(66), ext(67), ext(68)}},
        Case{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        Case{"\x1b[23~\x1b[24~", {ext(133), ext(134)}},
        Case{"\x1b[1;2P\x1b[1;2S\x1b[15;2~\x1b[21;2~", {ext(84), ext(87), ext(88), ext(93)}},
        Case{"\x1bO2P\x1bO1;2Q", {ext(84), ext(85)}},
        Case{"\x1b[1;5P\x1b[15;5~\x1b[21;5~", {ext(94), ext(98), ext(103)}},
        Case{"\x1b[1;3P\x1b[14;3~\x1b[21;3~\x1b[21;9~", {ext(104), ext(107), ext(113), ext(113)}},
        Case{"\x1b[25~\x1b[26~\x1b[28~\x1b[29~", {ext(84), ext(85), ext(86), ext(87)}},
        Case{"\x1b[31~\x1b[32~\x1b[33~\x1b[34~", {ext(88), ext(89), ext(90), ext(91)}},
        Case{"\x1b[24;2~\x1b[23;5~", {ext(136), ext(137)}}));

INSTANTIATE_TEST_SUITE_P(
    Alt, ConsoleSequences,
    testing::Values(Case{"\x1bq\x1bp\x1b"
                         "a\x1bl\x1bz\x1bm",
                         {ext(16), ext(25), ext(30), ext(38), ext(44), ext(50)}},
                    Case{"\x1bQ\x1bX", {ext(16), ext(45)}},
                    Case{"\x1b"
                         "1\x1b"
                         "9\x1b"
                         "0\x1b-\x1b=",
                         {ext(120), ext(128), ext(129), ext(130), ext(131)}},
                    Case{"\x1b\r\x1b\x7f\x1b\t", {ext(28), ext(14), ext(165)}},
                    Case{"\x1bO", {ext(24)}},  // Alt-O, settled by the quiet
                    Case{"\x1b[", {ext(26)}},  // Alt-[
                    Case{"\x1b\x1b[A", {ch(27), ext(72)}},
                    Case{"\x1b!\x1b\x01x", {ch('x')}},  // no Alt code on the PC: dropped
                    Case{"\x00", {ext(3)}}));

INSTANTIATE_TEST_SUITE_P(Keypad, ConsoleSequences,
                         testing::Values(Case{"\x1bOp\x1bOy\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOM",
                                              {ch('0'), ch('9'), ch('+'), ch('-'), ch('*'), ch('/'),
                                               ch('.'), ch(13)}}));

INSTANTIATE_TEST_SUITE_P(
    Utf8, ConsoleSequences,
    testing::Values(Case{"\xc3\xa9\xc3\x87", {ch(0x82), ch(0x80)}},  // é Ç
                    Case{"\xe2\x96\x88\xe2\x95\x94\xc2\xa0",
                         {ch(219), ch(201), ch(255)}},                  // █ ╔ nbsp
                    Case{"\xce\xb2\xe2\x8c\x82", {ch(0xE1), ch(127)}},  // beta as sharp s, ⌂
                    Case{"\xe2\x98\xba", {}},              // the glyph of 1 is not a control key
                    Case{"\xe2\x82\xac", {}},              // euro: not in the code page
                    Case{"\xf0\x9f\x98\x80x", {ch('x')}},  // emoji dropped whole
                    Case{"\xc0\xafx", {ch('x')}},          // overlong
                    Case{"\xed\xa0\x80x", {ch('x')}},      // surrogate
                    Case{"\xc3x", {ch('x')}},              // cut short by a plain byte
                    Case{"\xa9x", {ch('x')}},              // stray continuation
                    Case{"\xc3\x1b[A", {ext(72)}},         // cut short by a sequence
                    Case{"\x1b\xc3\xa9x", {ch('x')}}));    // Alt with a non-ASCII key

INSTANTIATE_TEST_SUITE_P(
    Garbage, ConsoleSequences,
    testing::Values(Case{"\x1b[99~x", {ch('x')}}, Case{"\x1b[?1;2cx", {ch('x')}},
                    Case{"\x1b[<0;3;4Mx", {ch('x')}}, Case{"\x1b[1;2;3;4;5;6Ax", {ch('x')}},
                    Case{"\x1b[111111111111111111111111111111111111~x", {ch('x')}},
                    Case{"\x1b[12345678~x", {ch('x')}}, Case{"\x1b[[Zx", {ch('x')}},
                    Case{"\x1bO5zx", {ch('x')}},           // unknown SS3 key
                    Case{"\x1b[1;5\x1b[B", {ext(80)}},     // an ESC restarts
                    Case{"\x1b[1\rx", {ch(13), ch('x')}},  // a control byte ends it and counts
                    Case{"\x1b[1;5", {}},                  // unfinished at the quiet: dropped
                    Case{"\x1b[1;5:3Ax", {ext(141), ch('x')}}));  // kitty event type ignored

TEST(ConsoleKeyDecoder, LoneEscWaitsForTheQuiet) {
  KeyDecoder d;
  Keys out;
  d.feed(27, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  EXPECT_EQ(out, Keys{ch(27)});
  EXPECT_FALSE(d.pending());
}

TEST(ConsoleKeyDecoder, EscThenLetterWithinTheWaitIsAlt) {
  KeyDecoder d;
  Keys out;
  d.feed("\x1b", out);
  d.feed("s", out);
  EXPECT_EQ(out, Keys{ext(31)});
  EXPECT_FALSE(d.pending());
}

TEST(ConsoleKeyDecoder, EscThenLetterAfterTheWaitIsTwoKeys) {
  KeyDecoder d;
  Keys out;
  d.feed("\x1b", out);
  d.timeout(out);
  d.feed("s", out);
  EXPECT_EQ(out, (Keys{ch(27), ch('s')}));
}

TEST(ConsoleKeyDecoder, CrThenLfAfterTheWaitIsTwoEnters) {
  KeyDecoder d;
  Keys out;
  d.feed("\r", out);
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  EXPECT_FALSE(d.pending());
  d.feed("\n", out);
  EXPECT_EQ(out, (Keys{ch(13), ch(13)}));
}

TEST(ConsoleKeyDecoder, WithoutUtf8HighBytesAreTakenAsTheyAre) {
  EXPECT_EQ(decode_keys("\xdb\x82\xff", false), (Keys{ch(0xDB), ch(0x82), ch(0xFF)}));
  EXPECT_EQ(decode_keys("\x1b\xdbx", false), Keys{ch('x')});
}

// A character code page 437 lacks is dropped, unless the decoder is told
// to hand it on; then it comes as an untypeable key, and GETKEY passes it
// over, telling only a source that listens.
TEST(ConsoleKeyDecoder, ACharacterTheCodePageLacks) {
  struct Case {
    const char* bytes;
    Keys told, plain;
  };
  const Case cases[] = {
      {"a\xE2\x82\xAC"
       "b",
       {ch('a'), PcKey{0, 0, U'\u20AC'}, ch('b')},
       {ch('a'), ch('b')}},
      {"\xC5\x82", {PcKey{0, 0, U'\u0142'}}, {}},
      {"\xF0\x9F\x98\x80", {PcKey{0, 0, U'\U0001F600'}}, {}},
      {"\xC3\xA9", {ch(0x82)}, {ch(0x82)}},  // é is in the code page
      {"\x1b\xE2\x82\xAC", {}, {}},          // Alt with it: dropped as before
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.tell_untypeable(true);
    Keys out;
    d.feed(c.bytes, out);
    d.timeout(out);
    EXPECT_EQ(out, c.told) << c.bytes;
    EXPECT_EQ(decode_keys(c.bytes), c.plain) << c.bytes;
  }
  console::ScriptedKeys keys;
  keys.add(PcKey{0, 0, U'\u20AC'}).add(ch('x')).add(PcKey{0, 0, U'\u0142'}).add(ch('y'));
  EXPECT_EQ(console::GETKEY(keys), console::key::Ch('x')) << "no listener: passed over";
  std::vector<char32_t> heard;
  keys.on_untypeable = [&heard](char32_t c) { heard.push_back(c); };
  EXPECT_EQ(console::GETKEY(keys), console::key::Ch('y'));
  EXPECT_EQ(heard, std::vector<char32_t>{U'\u0142'});
}

// Every byte string of up to three bytes from a mix of sequence material
// decodes without a fault and leaves the decoder settled after the quiet.
TEST(ConsoleKeyDecoder, AnyShortInputIsSafe) {
  const uint8_t alphabet[] = {0,   8,   10,  13,   27,   '[',  'O',  '1',  ';', '~',
                              'A', 'P', 'a', 0x7F, 0x80, 0xC3, 0xE2, 0xF0, 0xFF};
  for (uint8_t a : alphabet)
    for (uint8_t b : alphabet)
      for (uint8_t c : alphabet) {
        KeyDecoder d;
        Keys out;
        d.feed(a, out);
        d.feed(b, out);
        d.feed(c, out);
        d.timeout(out);
        EXPECT_FALSE(d.pending());
        EXPECT_LE(out.size(), 3u);
      }
}

// The sequences a terminal's description names win for that terminal: the
// Linux console's Shift-Tab (ESC TAB) and vt100's function keys in keypad
// form, whole or split byte by byte; what they do not name stays as it was.
const std::vector<KeyOverride> kLinux = {{"\x1b\t", ext(15)}};
const std::vector<KeyOverride> kVt100 = {{"\x1bOt", ext(63)}, {"\x1bOu", ext(64)},
                                         {"\x1bOv", ext(65)}, {"\x1bOl", ext(66)},
                                         {"\x1bOw", ext(67)}, {"\x1bOx", ext(68)}};

TEST(ConsoleKeyDecoder, TerminalDescriptionWins) {
  struct OverrideCase {
    const char* what;
    const std::vector<KeyOverride>* table;  // nullptr: none
    std::string bytes;
    Keys want;
  } cases[] = {
      {"linux Shift-Tab", &kLinux, "\x1b\t", {ext(15)}},
      {"without the entry, ESC TAB is Alt-Tab", nullptr, "\x1b\t", {ext(165)}},
      {"linux: Alt with a letter unchanged",
       &kLinux,
       "\x1b"
       "a",
       {ext(30)}},
      {"linux: CSI Z still Shift-Tab", &kLinux, "\x1b[Z", {ext(15)}},
      {"linux: Esc before Shift-Tab", &kLinux, "\x1b\x1b\t", {ch(27), ext(15)}},
      {"linux: among text", &kLinux, "a\x1b\tb", {ch('a'), ext(15), ch('b')}},
      {"vt100 F5", &kVt100, "\x1bOt", {ext(63)}},
      {"vt100 F8 and F10", &kVt100, "\x1bOl\x1bOx", {ext(66), ext(68)}},
      {"without the entry, ESC O t is keypad 4", nullptr, "\x1bOt", {ch('4')}},
      {"vt100: keypad 0 not named", &kVt100, "\x1bOp", {ch('0')}},
      {"vt100: F1 as ever", &kVt100, "\x1bOP", {ext(59)}},
      {"vt100: a broken sequence then F6", &kVt100, "\x1bO\x01\x1bOu", {ch(1), ext(64)}},
      {"vt100: xterm's F5 as ever", &kVt100, "\x1b[15~", {ext(63)}},
  };
  for (const auto& c : cases) {
    for (bool split : {false, true}) {
      KeyDecoder d;
      if (c.table) d.set_overrides(*c.table);
      Keys out;
      if (split) {
        for (unsigned char b : c.bytes) d.feed(b, out);
      } else {
        d.feed(c.bytes, out);
      }
      d.timeout(out);
      EXPECT_EQ(out, c.want) << c.what << (split ? " (byte by byte)" : "");
    }
  }
}

// Of a terminal's description only the entries the fixed tables read
// otherwise are kept.
TEST(ConsoleKeyDecoder, DifferingKeysOnly) {
  const std::vector<KeyOverride> described = {
      {"\x1b[Z", ext(15)},    // xterm's kcbt: read so already
      {"\x1b\t", ext(15)},    // linux kcbt: Alt-Tab otherwise
      {"\x1bOP", ext(59)},    // F1 as read
      {"\x1bOt", ext(63)},    // vt100 kf5: keypad 4 otherwise
      {"\x1b[[A", ext(59)},   // linux F1 as read
      {"\x7f", ch(8)},        // single bytes keep their meaning
      {"\x1b", ext(1)},       // a lone ESC too
      {"\x1b[17~", ext(64)},  // xterm's F6 as read
  };
  const std::vector<KeyOverride> want = {{"\x1b\t", ext(15)}, {"\x1bOt", ext(63)}};
  EXPECT_EQ(differing_keys(described), want);
}

}  // namespace
}  // namespace console
