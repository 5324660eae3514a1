#include "console/keydecode.h"

#include <array>
#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"

namespace console {
namespace {

constexpr uint8_t kEsc = 27;
constexpr size_t kMaxParams = 16;  // longer than any key sequence

enum Mod { kShift = 1, kAlt = 2, kCtrl = 4 };

// Keys that come as escape sequences, in the rows of kScans.
enum Key { kUp, kDown, kLeft, kRight, kHome, kEnd, kIns, kDel, kPgUp, kPgDn, kF1 };
constexpr int fkey(int n) {
  return kF1 + n - 1;
}

// PC keyboard scan codes, plain / Shift / Ctrl / Alt, as the BIOS of an
// enhanced keyboard reports them. Shift on the cursor keys changes nothing.
struct Scans {
  uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<Scans, kF1 + 12> make_scans() {
  std::array<Scans, kF1 + 12> t{{
      {72, 72, 141, 152},  // Up
      {80, 80, 145, 160},  // Down
      {75, 75, 115, 155},  // Left
      {77, 77, 116, 157},  // Right
      {71, 71, 119, 151},  // Home
      {79, 79, 117, 159},  // End
      {82, 82, 146, 162},  // Ins
      {83, 83, 147, 163},  // Del
      {73, 73, 132, 153},  // PgUp
      {81, 81, 118, 161},  // PgDn
  }};
  for (int i = 0; i < 10; ++i)
    t[kF1 + i] = Scans{static_cast<uint8_t>(59 + i), static_cast<uint8_t>(84 + i),
                       static_cast<uint8_t>(94 + i), static_cast<uint8_t>(104 + i)};
  t[fkey(11)] = Scans{133, 135, 137, 139};
  t[fkey(12)] = Scans{134, 136, 138, 140};
  return t;
}
constexpr auto kScans = make_scans();

// Alt outranks Ctrl, Ctrl outranks Shift, as on the PC.
PcKey extended(int key, int mods) {
  const Scans& s = kScans[key];
  const uint8_t scan = mods & kAlt     ? s.alt
                       : mods & kCtrl  ? s.ctrl
                       : mods & kShift ? s.shift
                                       : s.plain;
  return PcKey{0, scan};
}

// xterm's modifier parameter: 1 + a bit set of Shift 1, Alt 2, Ctrl 4,
// Meta 8 (taken as Alt).
int mods_of(int param) {
  if (param < 2 || param > 16) return 0;
  const int bits = param - 1;
  return (bits & 7) | (bits & 8 ? kAlt : 0);
}

// Scan code of Alt with a printable key; 0 for keys without one.
uint8_t alt_scan(uint8_t ch) {
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t first[] = {16, 30, 44};
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    if (const char* p = std::strchr(rows[r], ch); p && ch)
      return static_cast<uint8_t>(first[r] + (p - rows[r]));
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(120 + ch - '1');
  static const char punct[] = "0-=[];'`\\,./";
  static const uint8_t punct_scan[] = {129, 130, 131, 26, 27, 39, 40, 41, 43, 51, 52, 53};
  if (const char* p = std::strchr(punct, ch); p && ch) return punct_scan[p - punct];
  return 0;
}

// The numbers of "CSI n ~": -1 for none.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 23:
      return fkey(11);
    case 24:
      return fkey(12);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return fkey(n - 10);
  if (n >= 17 && n <= 21) return fkey(n - 11);
  return -1;
}

// The Linux console sends Shift-F1..F8 as F13..F20.
int linux_shift_fkey(int n) {
  static const int codes[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (codes[i] == n) return fkey(i + 1);
  return -1;
}

// Splits "a;b:c" into numbers (-1 where one is left out). False when the
// parameters hold anything a key sequence does not.
bool parse_params(const std::string& s, std::array<int, 4>& num, int& count) {
  num.fill(-1);
  count = s.empty() ? 0 : 1;
  bool in_sub = false;
  for (char c : s) {
    if (c == ';') {
      if (count == static_cast<int>(num.size())) return false;
      ++count;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;  // sub-parameters (event types) do not change the key
    } else if (c >= '0' && c <= '9') {
      if (in_sub) continue;
      int& n = num[count - 1];
      n = (n < 0 ? 0 : n) * 10 + (c - '0');
      if (n > 9999) return false;
    } else {
      return false;
    }
  }
  return true;
}

int letter_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return fkey(1);
    case 'Q':
      return fkey(2);
    case 'R':
      return fkey(3);
    case 'S':
      return fkey(4);
    default:
      return -1;
  }
}

// Keypad keys in application mode: "ESC O j" .. "ESC O y", "ESC O X".
uint8_t keypad_char(uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return static_cast<uint8_t>('0' + final_byte - 'p');
  switch (final_byte) {
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    case 'M':
      return 13;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::reset() {
  state_ = State::ground;
  params_.clear();
  overlong_ = false;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<PcKey>& out) {
  for (unsigned char b : bytes) feed(b, out);
}

void KeyDecoder::feed(uint8_t b, std::vector<PcKey>& out) {
  if (!seq_.empty() && seq_.size() <= kMaxParams + 2) {
    seq_.push_back(static_cast<char>(b));
    if (overridden(out)) return;
  }
  step(b, out);
  if (state_ == State::ground)
    seq_.clear();
  else if (b == kEsc)
    seq_.assign(1, static_cast<char>(kEsc));  // a sequence begins, or begins again
}

bool KeyDecoder::overridden(std::vector<PcKey>& out) {
  for (const KeyOverride& o : overrides_) {
    if (o.bytes != seq_) continue;
    reset();
    seq_.clear();
    out.push_back(o.key);
    return true;
  }
  return false;
}

void KeyDecoder::step(uint8_t b, std::vector<PcKey>& out) {
  switch (state_) {
    case State::ground:
      return ground(b, out);
    case State::esc:
      return after_esc(b, out);
    case State::csi:
    case State::ss3:
      return in_sequence(b, out);
    case State::utf8:
      return in_utf8(b, out);
    case State::linux_fkey:
      reset();
      if (b >= 'A' && b <= 'E') return out.push_back(extended(fkey(b - 'A' + 1), 0));
      if (b < 0x20 || b >= 0x7F) return ground(b, out);
      return;  // unknown: dropped
  }
}

void KeyDecoder::ground(uint8_t b, std::vector<PcKey>& out) {
  const bool after_cr = after_cr_;
  after_cr_ = false;
  if (b == kEsc) {
    state_ = State::esc;
  } else if (b == 0) {
    out.push_back(PcKey{0, 3});  // Ctrl-2
  } else if (b == '\r') {
    out.push_back(PcKey{13, 0});
    after_cr_ = true;
  } else if (b == '\n') {
    // A terminal in raw mode sends CR for Enter; a LF (Ctrl-J, or a line end
    // from a tool) is taken as Enter too rather than as a control key the
    // designer would treat like Esc. CR LF is one Enter.
    if (!after_cr) out.push_back(PcKey{13, 0});
  } else if (b == 127 || b == 8) {
    out.push_back(PcKey{8, 0});
  } else if (b < 128 || !utf8_) {
    out.push_back(PcKey{b, 0});
  } else {
    start_utf8(b, false);
  }
}

void KeyDecoder::after_esc(uint8_t b, std::vector<PcKey>& out) {
  reset();
  if (b == '[' || b == 'O') {
    state_ = b == '[' ? State::csi : State::ss3;
  } else if (b == kEsc) {
    // Two ESCs: the first was the Esc key, the second may start a sequence.
    out.push_back(PcKey{kEsc, 0});
    state_ = State::esc;
  } else if (b == '\r' || b == '\n') {
    out.push_back(PcKey{0, 28});  // Alt-Enter
  } else if (b == 127 || b == 8) {
    out.push_back(PcKey{0, 14});  // Alt-Backspace
  } else if (b == '\t') {
    out.push_back(PcKey{0, 165});  // Alt-TAB
  } else if (b >= 32 && b < 127) {
    if (uint8_t scan = alt_scan(b)) out.push_back(PcKey{0, scan});
  } else if (b >= 128 && utf8_) {
    start_utf8(b, true);  // Alt with a non-ASCII character: read and dropped
  }
}

void KeyDecoder::in_sequence(uint8_t b, std::vector<PcKey>& out) {
  if (state_ == State::csi && b == '[' && params_.empty()) {
    state_ = State::linux_fkey;  // "ESC [ [ A" .. "ESC [ [ E"
  } else if (b >= 0x20 && b <= 0x3F) {
    if (params_.size() < kMaxParams)
      params_.push_back(static_cast<char>(b));
    else
      overlong_ = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    const bool csi = state_ == State::csi, whole = !overlong_;
    if (whole) csi ? finish_csi(b, out) : finish_ss3(b, out);
    reset();
  } else {
    // A byte that cannot be part of a sequence ends it unfinished; the byte
    // itself is a key of its own (an ESC may start the next sequence).
    reset();
    ground(b, out);
  }
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::vector<PcKey>& out) {
  std::array<int, 4> num{};
  int count = 0;
  if (!parse_params(params_, num, count)) return;
  int mods = count > 1 ? mods_of(num[1]) : 0;
  if (final_byte == 'Z') return out.push_back(PcKey{0, 15});  // Shift-TAB
  if (int key = letter_key(final_byte); key >= 0) return out.push_back(extended(key, mods));
  if (final_byte >= 'a' && final_byte <= 'd') {  // rxvt: Shift with an arrow
    static const int arrows[] = {kUp, kDown, kRight, kLeft};
    return out.push_back(extended(arrows[final_byte - 'a'], kShift));
  }
  if (final_byte == '^')
    mods |= kCtrl;  // rxvt marks modifiers by the final byte
  else if (final_byte == '$')
    mods |= kShift;
  else if (final_byte == '@')
    mods |= kCtrl | kShift;
  else if (final_byte != '~')
    return;
  if (int key = tilde_key(num[0]); key >= 0) return out.push_back(extended(key, mods));
  if (int key = linux_shift_fkey(num[0]); key >= 0)
    return out.push_back(extended(key, mods | kShift));
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::vector<PcKey>& out) {
  std::array<int, 4> num{};
  int count = 0;
  if (!parse_params(params_, num, count)) return;
  // "ESC O 2 P" (old xterm) and "ESC O 1;2P" both carry the modifier last.
  const int mods = count > 0 ? mods_of(num[count - 1]) : 0;
  if (int key = letter_key(final_byte); key >= 0) return out.push_back(extended(key, mods));
  if (final_byte >= 'a' && final_byte <= 'd') {  // rxvt: Ctrl with an arrow
    static const int arrows[] = {kUp, kDown, kRight, kLeft};
    return out.push_back(extended(arrows[final_byte - 'a'], kCtrl));
  }
  if (uint8_t ch = keypad_char(final_byte)) out.push_back(PcKey{ch, 0});
}

void KeyDecoder::start_utf8(uint8_t lead, bool alt) {
  char32_t bits = 0;
  const int n = utf8_lead(lead, bits);
  if (n < 2) return;  // not a lead byte: dropped
  utf8_len_ = n;
  utf8_code_ = bits;
  utf8_left_ = utf8_len_ - 1;
  utf8_alt_ = alt;
  state_ = State::utf8;
}

void KeyDecoder::in_utf8(uint8_t b, std::vector<PcKey>& out) {
  if ((b & 0xC0) != 0x80) {  // broken character: dropped, the byte starts anew
    reset();
    return ground(b, out);
  }
  utf8_code_ = (utf8_code_ << 6) | (b & 0x3F);
  if (--utf8_left_ > 0) return;
  reset();
  const char32_t c = utf8_code_;
  if (!utf8_well_formed(c, utf8_len_) || utf8_alt_) return;
  if (int byte = unicode_to_cp437(c); byte >= 0)
    out.push_back(PcKey{static_cast<uint8_t>(byte), 0});
  else if (untypeable_)
    out.push_back(PcKey{0, 0, c});
}

void KeyDecoder::timeout(std::vector<PcKey>& out) {
  if (state_ == State::esc) {
    out.push_back(PcKey{kEsc, 0});
  } else if (params_.empty() && !overlong_ && state_ == State::csi) {
    out.push_back(PcKey{0, 26});  // Alt-[
  } else if (params_.empty() && !overlong_ && state_ == State::ss3) {
    out.push_back(PcKey{0, 24});  // Alt-O
  }
  reset();
  seq_.clear();
  after_cr_ = false;
}

std::vector<KeyOverride> differing_keys(const std::vector<KeyOverride>& described) {
  std::vector<KeyOverride> out;
  for (const KeyOverride& d : described) {
    if (d.bytes.size() < 2 || d.bytes[0] != static_cast<char>(kEsc)) continue;
    if (decode_keys(d.bytes) != std::vector<PcKey>{d.key}) out.push_back(d);
  }
  return out;
}

std::vector<PcKey> decode_keys(std::string_view bytes, bool utf8) {
  KeyDecoder d(utf8);
  std::vector<PcKey> out;
  d.feed(bytes, out);
  d.timeout(out);
  return out;
}

}  // namespace console
