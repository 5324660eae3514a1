// Turns the bytes of an xterm-compatible terminal (xterm, tmux, the Linux
// console, GNOME Terminal) into PC keys: a character byte, or a zero byte and
// the PC keyboard's scan code. Does no I/O, so every sequence can be tested.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace console {

// A key sequence as a terminal's own description names it, and the key.
struct KeyOverride {
  std::string bytes;
  PcKey key;
  bool operator==(const KeyOverride&) const = default;
};

// The entries of a terminal's description that the fixed tables read as
// another key, or not as one key: those the decoder must be told. Only
// sequences that start with ESC are taken; single bytes keep their meaning.
std::vector<KeyOverride> differing_keys(const std::vector<KeyOverride>& described);

class KeyDecoder {
 public:
  // utf8: the terminal sends characters beyond ASCII as UTF-8; they are
  // mapped back to code page 437. Otherwise such bytes are taken as they are.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Sequences that win over the fixed tables, for this terminal: each is
  // read as its key when it arrives whole.
  void set_overrides(std::vector<KeyOverride> overrides) { overrides_ = std::move(overrides); }
  // A character that code page 437 cannot hold comes as an untypeable key
  // (PcKey::untypeable) instead of being dropped.
  void tell_untypeable(bool on) { untypeable_ = on; }

  // Appends the keys this byte completes to out.
  void feed(uint8_t byte, std::vector<PcKey>& out);
  void feed(std::string_view bytes, std::vector<PcKey>& out);

  // The input has been quiet for the Esc wait. A held ESC is the Esc key;
  // "ESC O" and "ESC [" are Alt-O and Alt-[; any other unfinished sequence is
  // dropped.
  void timeout(std::vector<PcKey>& out);

  // True while the decoder holds input that more bytes or timeout() settle;
  // the caller then waits only the Esc wait before calling timeout().
  bool pending() const { return state_ != State::ground || after_cr_; }

 private:
  enum class State { ground, esc, csi, ss3, linux_fkey, utf8 };
  void ground(uint8_t b, std::vector<PcKey>& out);
  void after_esc(uint8_t b, std::vector<PcKey>& out);
  void in_sequence(uint8_t b, std::vector<PcKey>& out);
  void in_utf8(uint8_t b, std::vector<PcKey>& out);
  void finish_csi(uint8_t final_byte, std::vector<PcKey>& out);
  void finish_ss3(uint8_t final_byte, std::vector<PcKey>& out);
  void start_utf8(uint8_t lead, bool alt);
  void step(uint8_t b, std::vector<PcKey>& out);
  bool overridden(std::vector<PcKey>& out);
  void reset();

  bool utf8_;
  bool untypeable_ = false;
  State state_ = State::ground;
  std::string params_;     // parameter and intermediate bytes of a sequence
  bool overlong_ = false;  // sequence too long to be a key: swallowed whole
  bool after_cr_ = false;  // a LF right after CR belongs to the same Enter
  bool utf8_alt_ = false;  // the character being decoded came after ESC
  char32_t utf8_code_ = 0;
  int utf8_left_ = 0;
  int utf8_len_ = 0;
  std::vector<KeyOverride> overrides_;
  std::string seq_;  // the bytes since the ESC that began the sequence
};

// Decodes a whole string, then lets the input go quiet: for tests and tools.
std::vector<PcKey> decode_keys(std::string_view bytes, bool utf8 = true);

}  // namespace console
