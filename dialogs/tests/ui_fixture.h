// A screen, a key script and a DOS over a temporary directory, with the
// colours the dialogs read from the hand-over block.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/dos.h"
#include "console/keys.h"
#include "console/screen.h"
#include "frame/context.h"

namespace dialogs::testing {

// Colours chosen so every role has its own attribute byte.
inline constexpr int kBackground = 1, kText = 7, kHighlight = 14, kPrompt = 11, kError = 12;

inline std::filesystem::path make_temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "xelo_dlg_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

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
      : root_(make_temp_dir()),
        dos_(root_, &screen_),
        watched_(screen_, keys_),
        c_(screen_, watched_, dos_) {
    c_.hb.set_int(frame::Item::background_colour, kBackground);
    c_.hb.set_int(frame::Item::text_colour, kText);
    c_.hb.set_int(frame::Item::highlight_colour, kHighlight);
    c_.hb.set_int(frame::Item::prompt_colour, kPrompt);
    c_.hb.set_int(frame::Item::error_colour, kError);
  }
  ~UiTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  void write_file(const std::string& rel, const std::string& bytes) {
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }
  std::string queue() const { return c_.hb.get_text(frame::Item::answer_queue); }
  void set_queue(const std::string& q) { c_.hb.set_text(frame::Item::answer_queue, q); }
  // The screen as it stood at key read i.
  const console::Screen& seen(size_t i) const { return watched_.seen.at(i); }

  std::filesystem::path root_;
  console::Screen screen_;
  console::ScriptedKeys keys_;
  console::Dos dos_;
  WatchedKeys watched_;
  frame::Context c_;
};

}  // namespace dialogs::testing
