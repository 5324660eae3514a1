// A screen, a key script and a DOS over a temporary directory, with the
// colours the dialogs read from the hand-over block.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "tests/support/test_context.h"

namespace dialogs::testing {

// Colours chosen so every role has its own attribute byte.
inline constexpr int kBackground = 1, kText = 7, kHighlight = 14, kPrompt = 11, kError = 12;

// Keeps a copy of the screen (cells, cursor, its visibility) at each key
// read, so a test can see what the user saw while a routine waited.
class WatchedKeys : public console::KeyInput {
 public:
  WatchedKeys(const console::Screen& s, console::ScriptedKeys& k) : s_(s), k_(k) {}
  console::PcKey read_key() override {
    seen.push_back(s_);
    return k_.read_key();
  }
  std::vector<console::Screen> seen;

 private:
  const console::Screen& s_;
  console::ScriptedKeys& k_;
};

class UiTest : public ::testing::Test {
 protected:
  UiTest()
      : t_("xelo_dlg", {kBackground, kText, kHighlight, kPrompt, kError},
           [](const console::Screen& s, console::ScriptedKeys& k) {
             return std::make_unique<WatchedKeys>(s, k);
           }) {}

  void write_file(const std::string& rel, const std::string& bytes) { t_.write(rel, bytes); }
  std::string queue() const { return c_.hb.get_text(core::Item::answer_queue); }
  void set_queue(const std::string& q) { c_.hb.set_text(core::Item::answer_queue, q); }
  // The screen as it stood at key read i.
  const console::Screen& seen(size_t i) const { return watched_.seen.at(i); }

  test_support::TestContext t_;
  const std::filesystem::path& root_ = t_.dir.path();
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  dos::Dos& dos_ = t_.dos;
  WatchedKeys& watched_ = static_cast<WatchedKeys&>(*t_.filtered);
  core::Context& c_ = t_.c;
};

}  // namespace dialogs::testing
