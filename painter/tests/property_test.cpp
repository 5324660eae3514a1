// Long random key sequences on an existing image: after every key the field
// table still matches the marks and rows 1 to 20 show the page.
#include <array>
#include <random>
#include <sstream>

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

  std::string operator()() {
    if (c_.img.page_offset != cached_offset_) reread();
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
    if (k > 1 && 100 * t.field_line[k - 1] + t.field_col[k - 1] >= 100 * l + col)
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

  bool screen_ok(std::ostream& why) const {
    const auto normal = core::normal_attr(c_);
    for (int r = 1; r <= 20; ++r) {
      const std::string& text = line(c_.img.page_offset + r);
      if (s_.row_text(r) != text || s_.row_attrs(r) != std::string(80, static_cast<char>(normal))) {
        why << "row " << r << " shows '" << s_.row_text(r) << "' for '" << text << "'";
        return false;
      }
    }
    return true;
  }

  core::Context& c_;
  console::Screen& s_;
  std::array<std::string, 201> parked_{};
  int cached_offset_ = -1;
};

// Hands out the script's keys, checking the invariants before each.
class CheckedKeys : public console::KeyInput {
 public:
  explicit CheckedKeys(console::ScriptedKeys& keys) : keys_(keys) {}
  void set_check(InvariantCheck* check) { check_ = check; }
  console::PcKey read_key() override {
    const std::string why = (*check_)();
    if (!why.empty()) {
      ADD_FAILURE() << "after key " << handed_ << ": " << why;
      throw console::ScriptExhausted();
    }
    ++handed_;
    return keys_.read_key();
  }

 private:
  console::ScriptedKeys& keys_;
  InvariantCheck* check_ = nullptr;
  int handed_ = 0;
};

// One random key of the painter's, F9 with an answer.
void add_random_key(std::mt19937& rng, console::ScriptedKeys& keys) {
  static const console::KeyEvent kOther[] = {
      key::F(2),      key::F(3), key::F(4),  key::F(5),     key::Ins,      key::Del,   key::Del,
      key::Backspace, key::Up,   key::Down,  key::Left,     key::Left,     key::Right, key::Right,
      key::Right,     key::Home, key::End,   key::Tab,      key::ShiftTab, key::Enter, key::PgUp,
      key::PgDn,      key::F(6), key::F(10), key::AltF(10),
  };
  static const char kChars[] = "ab %%!!##&&";
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
  if (pick < 45) {
    keys.add(key::Ch(static_cast<unsigned char>(
        kChars[std::uniform_int_distribution<size_t>(0, sizeof kChars - 2)(rng)])));
  } else if (pick < 50) {
    keys.add(key::F(9));
    const int answer = std::uniform_int_distribution<int>(-1, 12)(rng);
    if (answer < 0)
      keys.add(key::Up);
    else
      keys.text(std::to_string(answer) + "\r");
    keys.add(key::Up);  // leaves a prompt asked again; a plain Up otherwise
  } else {
    keys.add(kOther[std::uniform_int_distribution<size_t>(0, std::size(kOther) - 1)(rng)]);
  }
}

class RandomKeys : public Painter {
 protected:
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

TEST_F(RandomKeys, FieldTableAndPageStayInStepWithTheMarks) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SetUp();
    std::mt19937 rng(seed);
    for (int i = 0; i < 400; ++i) add_random_key(rng, keys_);
    // The editor runs on a context whose keys check the invariants first.
    CheckedKeys checked(keys_);
    core::Context cc(screen_, checked, *dos_);
    cc.hb = c().hb;
    cc.img = c().img;
    cc.ft = c().ft;
    InvariantCheck check(cc, screen_);
    checked.set_check(&check);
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

}  // namespace
}  // namespace painter::testing
