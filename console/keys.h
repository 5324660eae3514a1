// Key events as the designer sees them: (kind, code) pairs built from PC
// keyboard keys (a character byte, or a zero byte and a scan code).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

// kind 1 character (code = the byte), 2 control key, 3 extended key.
struct KeyEvent {
  int16_t kind = 0;
  int16_t code = 0;
  bool operator==(const KeyEvent&) const = default;
};
std::string key_name(KeyEvent k);
std::ostream& operator<<(std::ostream& os, KeyEvent k);

// One key as the PC keyboard services deliver it: ascii 0 means an extended
// key whose scan code follows.
struct PcKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  // Not 0: no PC key but a character typed that code page 437 cannot hold
  // (its code point), which only a decoder told to hands on.
  char32_t untypeable = 0;
  bool operator==(const PcKey&) const = default;
};
std::ostream& operator<<(std::ostream& os, PcKey k);

// A blocking source of keys: the terminal, or a script in tests.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual PcKey read_key() = 0;
  // A key typed already, taken without waiting for one; none when nothing
  // was typed or the source cannot tell (a script keeps its keys for
  // read_key).
  virtual std::optional<PcKey> typed_key() { return std::nullopt; }

  // Told of each untypeable key (PcKey::untypeable) that GETKEY passes
  // over; none is ever given to a caller of GETKEY as a key.
  std::function<void(char32_t)> on_untypeable;
};

// The control-key table (bytes 1..31) and the extended-key table (scan codes).
int16_t control_code(uint8_t byte);
int16_t extended_code(uint8_t scan);
// Inverse of extended_code for the codes 1..97; 0 for any other code.
uint8_t scan_for_code(int16_t code);

// The event of one PC key, by the two tables.
KeyEvent classify(PcKey k);
// GETKEY: one key, classified by the two tables; an untypeable key is
// told to in.on_untypeable and passed over.
KeyEvent GETKEY(KeyInput& in);
// READKEY: GETKEY with the text cursor shown while waiting.
KeyEvent READKEY(Screen& screen, KeyInput& in);

// Thrown by ScriptedKeys when a test's script runs out, so a loop under test
// never waits for a key that will not come.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// Thrown by a key source when a hang-up or a termination signal (or the
// loss of the terminal) ends the input: the run keeps its work and ends.
// Not a std::exception, so no handler of failures takes it for one.
struct InputEnded {
  int signal;
};

class ScriptedKeys : public KeyInput {
 public:
  ScriptedKeys() = default;
  ScriptedKeys& add(PcKey k);
  ScriptedKeys& add(KeyEvent e);           // extended and character events; control
                                           // events use their usual byte
  ScriptedKeys& text(std::string_view s);  // character keys; '\r' Enter, '\t' TAB,
                                           // '\x1b' ESC, '\b' Backspace
  PcKey read_key() override;
  bool empty() const { return keys_.empty(); }
  size_t left() const { return keys_.size(); }

 private:
  std::deque<PcKey> keys_;
};

// Named keys for scripts and tests.
namespace key {
constexpr KeyEvent Esc{2, 1}, Enter{2, 2}, Backspace{2, 3}, Tab{2, 4}, CtrlC{2, 33};
constexpr KeyEvent Up{3, 1}, Left{3, 2}, Right{3, 3}, Down{3, 4}, Ins{3, 5}, Del{3, 6};
constexpr KeyEvent Home{3, 7}, End{3, 8}, PgUp{3, 19}, PgDn{3, 20}, ShiftTab{3, 21};
constexpr KeyEvent F(int n) {
  return KeyEvent{3, static_cast<int16_t>(8 + n)};
}
constexpr KeyEvent AltF(int n) {
  return KeyEvent{3, static_cast<int16_t>(21 + n)};
}
constexpr KeyEvent CtrlF(int n) {
  return KeyEvent{3, static_cast<int16_t>(31 + n)};
}
constexpr KeyEvent ShiftF(int n) {
  return KeyEvent{3, static_cast<int16_t>(41 + n)};
}
constexpr KeyEvent Ch(unsigned char c) {
  return KeyEvent{1, static_cast<int16_t>(c)};
}
}  // namespace key

}  // namespace console
