// Long random key sequences on an existing image, with blocks, box mode and
// special-character mode among them: after every key the field table still
// matches the marks and rows 1 to 20 show the page (the block's part in
// inverse).
#include <array>
#include <random>
#include <sstream>

#include "core/constants.h"
#include "core/screenio.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

char mark_of(const std::string& type) {
  if (type == "A") return '%';
  if (type == "I") return '!';
  if (type == "N") return '#';
  if (type == "D") return '&';
  return '?';
}

bool is_mark(char ch) {
  return core::MARKKIND(ch) >= 2;
}

// Reads the image as it stands (the page from memory, other lines from the
// scratch file) and reports the first broken invariant, "" when none.
class InvariantCheck {
 public:
  InvariantCheck(core::Context& c, console::Screen& s) : c_(c), s_(s) {}

  // Before the key that is about to be handed out: `mode_key` says whether a
  // mode will take it, `placing` whether it is F7 with a block defined.
  void before_key(bool mode_key, bool placing) {
    mode_key_ = mode_key;
    placing_ = placing;
    for (int r = 1; r <= 20; ++r) page_before_[r] = c_.img.image_line[c_.img.page_offset + r];
  }

  std::string operator()() {
    // A block placed from another page writes its source lines back.
    if (c_.img.page_offset != cached_offset_ || placing_) reread();
    if (mode_key_ && painted_a_mark()) take_table_from_marks();
    if (placing_ && c_.ed.block_state == 0) ordered_ = false;
    std::ostringstream why;
    if (!lines_ok(why) || !table_ok(why) || !coverage_ok(why) || !screen_ok(why)) return why.str();
    return "";
  }

 private:
  const std::string& line(int n) const {
    return imagestore::on_page_shown(c_, n) ? c_.img.image_line[n] : parked_[n];
  }

  void reread() {
    for (int n = 1; n <= 200; ++n) {
      if (!imagestore::on_page_shown(c_, n))
        c_.dos.get_record(imagestore::kScratchFile, n, parked_[n]);
    }
    cached_offset_ = c_.img.page_offset;
  }

  // The one exception to "the table matches the marks": special-character
  // mode writes its characters into the lines and leaves the field table
  // alone, so a mark character it paints (a changeable or typed character
  // that is "%", "!", "#" or "&") is left to the next scan. Right after such
  // a key the check takes the table from the marks again, as a scan that
  // builds it would, and holds every later key to that table. A mode that
  // wrote over a mark is no exception: the checks below catch it.
  bool painted_a_mark() const {
    for (int r = 1; r <= 20; ++r) {
      const std::string& now = c_.img.image_line[c_.img.page_offset + r];
      for (size_t i = 0; i < now.size() && i < page_before_[r].size(); ++i)
        if (now[i] != page_before_[r][i] && is_mark(now[i])) return true;
    }
    return false;
  }

  void take_table_from_marks() {
    auto& t = c_.ft;
    t.clear_all();
    for (int n = 1; n <= 200; ++n) {
      const std::string& text = line(n);
      for (int col = 1; col <= 80;) {
        const char m = text[static_cast<size_t>(col - 1)];
        int end = col;
        while (end < 80 && text[static_cast<size_t>(end)] == m) ++end;
        if (is_mark(m) && t.current_field < core::kMaxFields) {
          const int k = ++t.current_field;
          t.field_line[k] = static_cast<int16_t>(n);
          t.field_col[k] = static_cast<int16_t>(col);
          t.field_len[k] = static_cast<int16_t>(end - col + 1);
          t.field_type[k] = std::string(core::type_letters[core::MARKKIND(m) - 1]);
        }
        col = end + 1;
      }
    }
    ordered_ = true;
  }

  bool lines_ok(std::ostream& why) const {
    for (int n = 1; n <= 200; ++n) {
      const bool shown = imagestore::on_page_shown(c_, n);
      const auto size = c_.img.image_line[n].size();
      if (shown ? size != 80 : size != 0) {
        why << "line " << n << " has " << size << " characters in memory";
        return false;
      }
    }
    return true;
  }

  bool table_ok(std::ostream& why) const {
    const auto& t = c_.ft;
    if (t.current_field < 0 || t.current_field > core::kMaxFields) {
      why << "current_field " << t.current_field;
      return false;
    }
    for (int k = 1; k <= t.current_field; ++k) {
      const std::string fault = entry_fault(k);
      if (!fault.empty()) {
        why << "entry " << k << " {" << t.field_line[k] << "," << t.field_col[k] << ","
            << t.field_len[k] << "," << t.field_type[k] << "}: " << fault;
        return false;
      }
    }
    return true;
  }

  std::string entry_fault(int k) const {
    const auto& t = c_.ft;
    const int l = t.field_line[k], col = t.field_col[k], len = t.field_len[k];
    const char m = mark_of(t.field_type[k]);
    if (l < 1 || l > 200 || col < 1 || len < 1 || col + len - 1 > 80 || m == '?') return "bad";
    // Typing keeps the table in reading order; a block move gives its
    // fields new places and leaves their entries where they stand.
    if (ordered_ && k > 1 && 100 * t.field_line[k - 1] + t.field_col[k - 1] >= 100 * l + col)
      return "out of order";
    const std::string& text = line(l);
    const auto from = static_cast<size_t>(col - 1), n = static_cast<size_t>(len);
    if (text.substr(from, n) != std::string(n, m)) return "not over its marks: '" + text + "'";
    if ((col > 1 && text[from - 1] == m) || (col + len <= 80 && text[from + n] == m))
      return "touches a run of its own mark: '" + text + "'";
    return "";
  }

  bool coverage_ok(std::ostream& why) const {
    std::array<std::array<int, 81>, 201> count{};
    const auto& t = c_.ft;
    for (int k = 1; k <= t.current_field; ++k)
      for (int i = 0; i < t.field_len[k]; ++i) ++count[t.field_line[k]][t.field_col[k] + i];
    for (int n = 1; n <= 200; ++n) {
      for (int col = 1; col <= 80; ++col) {
        const bool mark = is_mark(line(n)[static_cast<size_t>(col - 1)]);
        if (count[n][col] != (mark ? 1 : 0)) {
          why << "line " << n << " column " << col << " covered " << count[n][col] << " times: '"
              << line(n) << "'";
          return false;
        }
      }
    }
    return true;
  }

  // The block's part of image line n is shown in inverse while a block exists.
  bool in_block(int n, int col) const {
    const auto& ed = c_.ed;
    return ed.block_state != 0 && ed.block_first <= n && n <= ed.block_last &&
           ed.block_col <= col && col < ed.block_col + ed.block_width;
  }

  bool screen_ok(std::ostream& why) const {
    const auto normal = static_cast<char>(core::normal_attr(c_));
    const auto inverse = static_cast<char>(core::inverse_attr(c_));
    for (int r = 1; r <= 20; ++r) {
      const int n = c_.img.page_offset + r;
      std::string attrs(80, normal);
      for (int col = 1; col <= 80; ++col)
        if (in_block(n, col)) attrs[static_cast<size_t>(col - 1)] = inverse;
      if (s_.row_text(r) != line(n) || s_.row_attrs(r) != attrs) {
        why << "row " << r << " shows '" << s_.row_text(r) << "' for '" << line(n) << "'";
        return false;
      }
    }
    return true;
  }

  core::Context& c_;
  console::Screen& s_;
  std::array<std::string, 201> parked_{};
  std::array<std::string, 21> page_before_{};
  int cached_offset_ = -1;
  bool mode_key_ = false, placing_ = false, ordered_ = true;
};

namespace key = console::key;
using console::KeyEvent;

KeyEvent pick(std::mt19937& rng, std::initializer_list<KeyEvent> keys) {
  const auto i = std::uniform_int_distribution<size_t>(0, keys.size() - 1)(rng);
  return *(keys.begin() + static_cast<std::ptrdiff_t>(i));
}

int percent(std::mt19937& rng) {
  return std::uniform_int_distribution<int>(0, 99)(rng);
}

const KeyEvent kArrows[] = {key::Up, key::Down, key::Left, key::Right};
KeyEvent arrow(std::mt19937& rng) {
  return kArrows[std::uniform_int_distribution<size_t>(0, 3)(rng)];
}

// The editor without a block or a mode: typing, marks, lines, paging, F9
// with an answer, and the keys that start a block or a mode.
void editor_key(std::mt19937& rng, console::ScriptedKeys& keys) {
  static const char kChars[] = "ab %%!!##&&";
  const int p = percent(rng);
  if (p < 40) {
    keys.add(key::Ch(static_cast<unsigned char>(
        kChars[std::uniform_int_distribution<size_t>(0, sizeof kChars - 2)(rng)])));
  } else if (p < 44) {
    keys.add(key::F(9));
    const int answer = std::uniform_int_distribution<int>(-1, 12)(rng);
    if (answer < 0)
      keys.add(key::Up);
    else
      keys.text(std::to_string(answer) + "\r");
    keys.add(key::Up);  // leaves a prompt asked again; a plain Up otherwise
  } else if (p < 49) {
    keys.add(key::F(7));
  } else if (p < 52) {
    keys.add(pick(rng, {key::AltF(3), key::AltF(4), key::ShiftF(7), key::F(8)}));
  } else {
    keys.add(pick(rng, {key::F(2), key::F(3), key::F(4),      key::F(5),     key::Ins,
                        key::Del,  key::Del,  key::Backspace, key::Up,       key::Down,
                        key::Left, key::Left, key::Right,     key::Right,    key::Right,
                        key::Home, key::End,  key::Tab,       key::ShiftTab, key::Enter,
                        key::PgUp, key::PgDn, key::F(6),      key::F(10),    key::AltF(10)}));
  }
}

// A block being painted: mostly arrows, then F8; now and then a refused key
// or ESC.
void painting_key(std::mt19937& rng, console::ScriptedKeys& keys) {
  const int p = percent(rng);
  if (p < 70)
    keys.add(arrow(rng));
  else if (p < 85)
    keys.add(key::F(8));
  else if (p < 90)
    keys.add(key::Esc);
  else
    keys.add(pick(rng, {key::Ch('x'), key::Enter, key::PgDn, key::F(7), key::Home}));
}

// A block defined: the cursor goes somewhere, maybe to another page, and F7
// places the block.
void defined_key(std::mt19937& rng, console::ScriptedKeys& keys) {
  const int p = percent(rng);
  if (p < 55)
    keys.add(arrow(rng));
  else if (p < 75)
    keys.add(key::F(7));
  else if (p < 80)
    keys.add(key::Esc);
  else
    keys.add(pick(rng, {key::Enter, key::Tab, key::PgUp, key::PgDn, key::F(8), key::ShiftF(7),
                        key::Ch('y'), key::Del}));
}

void box_key(std::mt19937& rng, console::ScriptedKeys& keys) {
  const int p = percent(rng);
  if (p < 50)
    keys.add(arrow(rng));
  else if (p < 65)
    keys.add(key::Home);
  else if (p < 80)
    keys.add(key::End);
  else if (p < 85)
    keys.add(key::Esc);
  else
    keys.add(pick(rng, {key::Enter, key::Tab, key::Backspace, key::Ch('z'), key::Ins, key::PgDn}));
}

// Special-character mode; the typed characters include marks, which the
// mode paints as plain characters.
void special_key(std::mt19937& rng, console::ScriptedKeys& keys) {
  const int p = percent(rng);
  if (p < 55) {
    keys.add(arrow(rng));
  } else if (p < 70) {
    keys.add(pick(rng, {key::F(1), key::F(2), key::F(3), key::F(4)}));
  } else if (p < 78) {
    keys.add(pick(rng, {key::F(5), key::F(6)}));
  } else if (p < 83) {
    static const char* const kAnswers[] = {"35", "37", "65", "196", "26", "0", "1A", ""};
    keys.add(key::F(7)).text(
        std::string(kAnswers[std::uniform_int_distribution<size_t>(0, 7)(rng)]) + "\r");
    keys.add(key::Up);  // leaves a question asked again; a pen step otherwise
  } else if (p < 87) {
    keys.add(key::Esc);
  } else {
    keys.add(pick(
        rng, {key::Home, key::End, key::Enter, key::Tab, key::Backspace, key::Ch('q'), key::Del}));
  }
}

// Hands out keys drawn for the state the editor is in when it asks (ESC only
// where it ends a block or a mode, never the editor), checking the
// invariants before each.
class RandomKeys : public console::KeyInput {
 public:
  RandomKeys(unsigned seed, int count) : rng_(seed), left_(count) {}
  void attach(core::Context* c, InvariantCheck* check) {
    c_ = c;
    check_ = check;
  }
  console::PcKey read_key() override {
    const std::string why = (*check_)();
    if (!why.empty()) {
      ADD_FAILURE() << "after key " << handed_ << " (" << last_ << "): " << why;
      throw console::ScriptExhausted();
    }
    if (queued_.empty()) {
      if (left_-- <= 0) throw console::ScriptExhausted();
      draw();
    }
    const console::PcKey k = queued_.read_key();
    last_ = console::classify(k);
    const auto& ed = c_->ed;
    check_->before_key(ed.box_mode != 0 || ed.special_mode != 0,
                       ed.block_state == 2 && last_ == key::F(7));
    ++handed_;
    return k;
  }

 private:
  void draw() {
    const auto& ed = c_->ed;
    if (ed.box_mode != 0)
      box_key(rng_, queued_);
    else if (ed.special_mode != 0)
      special_key(rng_, queued_);
    else if (ed.block_state == 1)
      painting_key(rng_, queued_);
    else if (ed.block_state == 2)
      defined_key(rng_, queued_);
    else
      editor_key(rng_, queued_);
  }

  std::mt19937 rng_;
  int left_;
  console::ScriptedKeys queued_;
  core::Context* c_ = nullptr;
  InvariantCheck* check_ = nullptr;
  int handed_ = 0;
  KeyEvent last_{};
};

// Each instance runs a few seeds, so the streams spread over parallel test runs.
class RandomStreams : public Painter, public ::testing::WithParamInterface<unsigned> {
 protected:
  static constexpr unsigned kSeedsEach = 5;

  void SetUp() override {
    existing({{1, line_with("Name: %%%%%%  Amount: ####  Date: &&&&&&&&&&")},
              {3, line_with("!!! ## %% ##", 59)},
              {20, line_with("#", 80)},
              {25, line_with("Page two: %%%")},
              {200, line_with("&&&&&&&&&&", 71)}},
             {{1, 7, 6, "A"},
              {1, 23, 4, "N"},
              {1, 35, 10, "D"},
              {3, 59, 3, "I"},
              {3, 63, 2, "N"},
              {3, 66, 2, "A"},
              {3, 69, 2, "N"},
              {20, 80, 1, "N"},
              {25, 11, 3, "A"},
              {200, 71, 10, "D"}});
  }
};

TEST_P(RandomStreams, FieldTableAndPageStayInStepWithTheMarks) {
  const unsigned first = GetParam() * kSeedsEach + 1;
  for (unsigned seed = first; seed < first + kSeedsEach; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SetUp();
    // The editor runs on a context whose keys check the invariants first.
    RandomKeys keys(seed, 600);
    core::Context cc(screen_, keys, *dos_);
    cc.hb = c().hb;
    cc.img = c().img;
    cc.ft = c().ft;
    InvariantCheck check(cc, screen_);
    keys.attach(&cc, &check);
    try {
      painter::run_editor(cc, true);
      ADD_FAILURE() << "the editor left";
    } catch (const console::ScriptExhausted&) {
    }
    EXPECT_EQ(check(), "");
    if (HasFailure()) break;
    dos_->close_all();
    c().ft.clear_all();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomStreams, ::testing::Range(0u, 8u));

}  // namespace
}  // namespace painter::testing
