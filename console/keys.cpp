/*
 * Maps PC keys to (kind, code) events and back, and supplies scripted keys and readable names for
 * both. Keys go from a KeyInput through GETKEY, which filters out untypeable ones, to classify,
 * which picks the control or the extended table. ScriptedKeys runs the other way, turning events
 * into keys that classify maps back to the same event where a table entry exists. The tables are
 * constant, so the one state kept here is the script's queue.
 */
#include "console/keys.h"

#include <array>
#include <ostream>

namespace console {
namespace {

// Extended code by scan code, 0..132; every scan code not listed gives 0.
constexpr std::array<int16_t, 133> make_extended_table() {
  // Each code from 1 to 97 must stay assigned to exactly one scan code: scan_for_code searches
  // this table backwards, and a duplicate would make it return the lower scan code. Zero marks a
  // scan code without a key.
  std::array<int16_t, 133> t{};
  t[72] = 1;  // Up
  t[75] = 2;  // Left
  t[77] = 3;  // Right
  t[80] = 4;  // Down
  t[82] = 5;  // Ins
  t[83] = 6;  // Del
  t[71] = 7;  // Home
  t[79] = 8;  // End
  // The four blocks advance together; i = 4 gives scan 63 code 13 (F5) and scan 108 code 26
  // (Alt-F5).
  for (int i = 0; i < 10; ++i) {
    t[59 + i] = static_cast<int16_t>(9 + i);    // F1..F10
    t[104 + i] = static_cast<int16_t>(22 + i);  // Alt-F1..F10
    t[94 + i] = static_cast<int16_t>(32 + i);   // Ctrl-F1..F10
    t[84 + i] = static_cast<int16_t>(42 + i);   // Shift-F1..F10
  }
  t[73] = 19;                                                              // PgUp
  t[81] = 20;                                                              // PgDn
  t[15] = 21;                                                              // Shift-TAB
  t[3] = 52;                                                               // Ctrl-2
  for (int i = 0; i < 10; ++i) t[16 + i] = static_cast<int16_t>(53 + i);   // Alt-Q..P
  for (int i = 0; i < 9; ++i) t[30 + i] = static_cast<int16_t>(63 + i);    // Alt-A..L
  for (int i = 0; i < 7; ++i) t[44 + i] = static_cast<int16_t>(72 + i);    // Alt-Z..M
  for (int i = 0; i < 6; ++i) t[114 + i] = static_cast<int16_t>(79 + i);   // Ctrl-PrtSc..Ctrl-Home
  for (int i = 0; i < 12; ++i) t[120 + i] = static_cast<int16_t>(85 + i);  // Alt-1..Alt-=
  t[132] = 97;                                                             // Ctrl-PgUp
  return t;
}
constexpr auto kExtended = make_extended_table();

}  // namespace

// Bytes 13 and 2 share code 2, so the byte cannot be recovered from the code alone.
int16_t control_code(uint8_t byte) {
  switch (byte) {
    case 27:
      return 1;
    case 13:
      return 2;
    case 2:
      return 2;
    case 8:
      return 3;
    case 9:
      return 4;
    case 3:
      return 33;
    case 28:
      return 52;
    default:
      return 0;
  }
}

int16_t extended_code(uint8_t scan) {
  // Scan codes above 132, such as 133 for F11, lie past the table and also give 0.
  return scan < kExtended.size() ? kExtended[scan] : 0;
}

uint8_t scan_for_code(int16_t code) {
  if (code <= 0) return 0;
  for (size_t s = 0; s < kExtended.size(); ++s)
    if (kExtended[s] == code) return static_cast<uint8_t>(s);
  return 0;
}

KeyEvent classify(PcKey k) {
  // A zero byte must be tested first, since it would otherwise count as a control key. An
  // untypeable key would come out here as (3,0), so GETKEY removes it beforehand.
  if (k.ascii == 0) return KeyEvent{3, extended_code(k.scan)};
  if (k.ascii >= 32) return KeyEvent{1, k.ascii};
  return KeyEvent{2, control_code(k.ascii)};
}

KeyEvent GETKEY(KeyInput& in) {
  for (;;) {
    const PcKey k = in.read_key();
    if (k.untypeable == 0) return classify(k);
    // Calling an empty std::function throws, hence the test.
    if (in.on_untypeable) in.on_untypeable(k.untypeable);
  }
}

KeyEvent READKEY(Screen& screen, KeyInput& in) {
  screen.show_cursor(true);
  KeyEvent e;
  try {
    e = GETKEY(in);
  } catch (...) {
    // Catches everything because InputEnded is not a std::exception; the cursor is hidden and the
    // same exception travels on.
    screen.show_cursor(false);
    throw;
  }
  screen.show_cursor(false);
  return e;
}

ScriptedKeys& ScriptedKeys::add(PcKey k) {
  keys_.push_back(k);
  return *this;
}

ScriptedKeys& ScriptedKeys::add(KeyEvent e) {
  switch (e.kind) {
    case 1:
      return add(PcKey{static_cast<uint8_t>(e.code), 0});
    case 2: {
      // Indexed by code, with slot 0 as filler. Codes outside the table become byte 1, which
      // control_code turns into (2,0).
      static constexpr uint8_t bytes[] = {0, 27, 13, 8, 9};
      uint8_t b = e.code >= 1 && e.code <= 4 ? bytes[e.code]
                  : e.code == 33             ? 3
                  : e.code == 52             ? 28
                                             : 1;
      return add(PcKey{b, 0});
    }
    default:
      return add(PcKey{0, scan_for_code(e.code)});
  }
}

ScriptedKeys& ScriptedKeys::text(std::string_view s) {
  // Unsigned, so bytes from 128 up stay positive. A '\n' arrives as byte 10 and classifies as
  // (2,0), not as Enter.
  for (unsigned char c : s) add(PcKey{c, 0});
  return *this;
}

PcKey ScriptedKeys::read_key() {
  // Must come before front(), which is undefined on an empty deque.
  if (keys_.empty()) throw ScriptExhausted();
  PcKey k = keys_.front();
  keys_.pop_front();
  return k;
}

std::string key_name(KeyEvent k) {
  // The "?" keeps each name at the index of its code.
  static const char* const ext[] = {"?",   "Up", "Left", "Right", "Down", "Ins",      "Del", "Home",
                                    "End", "F1", "F2",   "F3",    "F4",   "F5",       "F6",  "F7",
                                    "F8",  "F9", "F10",  "PgUp",  "PgDn", "Shift-TAB"};
  if (k.kind == 1) {
    if (k.code >= 32 && k.code < 127) return std::string("'") + static_cast<char>(k.code) + "'";
    return "char " + std::to_string(k.code);
  }
  if (k.kind == 2) {
    switch (k.code) {
      case 1:
        return "ESC";
      case 2:
        return "Enter";
      case 3:
        return "Backspace";
      case 4:
        return "TAB";
      case 33:
        return "Ctrl-C";
      case 52:
        return "Ctrl-\\";
      default:
        return "control " + std::to_string(k.code);
    }
  }
  if (k.kind == 3) {
    const int c = k.code;
    if (c >= 1 && c <= 21) return ext[c];
    if (c >= 22 && c <= 31) return "Alt-F" + std::to_string(c - 21);
    if (c >= 32 && c <= 41) return "Ctrl-F" + std::to_string(c - 31);
    if (c >= 42 && c <= 51) return "Shift-F" + std::to_string(c - 41);
    if (c == 52) return "Ctrl-2";
    if (c >= 53 && c <= 62) return std::string("Alt-") + "QWERTYUIOP"[c - 53];
    if (c >= 63 && c <= 71) return std::string("Alt-") + "ASDFGHJKL"[c - 63];
    if (c >= 72 && c <= 78) return std::string("Alt-") + "ZXCVBNM"[c - 72];
    static const char* const ctrl[] = {"Ctrl-PrtSc", "Ctrl-Left", "Ctrl-Right",
                                       "Ctrl-End",   "Ctrl-PgDn", "Ctrl-Home"};
    if (c >= 79 && c <= 84) return ctrl[c - 79];
    // The remainder turns code 94 into Alt-0, after 85 to 93 for Alt-1 to Alt-9.
    if (c >= 85 && c <= 94) return "Alt-" + std::to_string((c - 84) % 10);
    if (c == 95) return "Alt-minus";
    if (c == 96) return "Alt-equals";
    if (c == 97) return "Ctrl-PgUp";
    return "extended 0";
  }
  return "none";
}

std::ostream& operator<<(std::ostream& os, KeyEvent k) {
  return os << "(" << k.kind << "," << k.code << ") " << key_name(k);
}

std::ostream& operator<<(std::ostream& os, PcKey k) {
  // std::hex stays set on a stream, so std::dec restores it for later output.
  if (k.untypeable != 0)
    return os << "{untypeable U+" << std::hex << static_cast<uint32_t>(k.untypeable) << std::dec
              << "}";
  // Without the conversion to int, the two bytes would print as characters.
  return os << "{" << int{k.ascii} << "," << int{k.scan} << "} " << key_name(classify(k));
}

}  // namespace console
