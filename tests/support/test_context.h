// A run context over an in-memory screen, a key script and a DOS whose C:
// is a private temporary directory, with the colours set in the hand-over
// block as the routines read them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// The colour numbers of the hand-over block; kUnset leaves one as it is.
inline constexpr int kUnset = -1;
struct Colours {
  int background = 1, text = 7, highlight = 15, prompt = 14, error = 12;
};

// For routines that read no colour: the hand-over block as a fresh one is.
inline constexpr Colours kNoColours{kUnset, kUnset, kUnset, kUnset, kUnset};

inline void set_colours(core::Context& c, const Colours& k) {
  const std::pair<core::Item, int> items[] = {{core::Item::background_colour, k.background},
                                              {core::Item::text_colour, k.text},
                                              {core::Item::highlight_colour, k.highlight},
                                              {core::Item::prompt_colour, k.prompt},
                                              {core::Item::error_colour, k.error}};
  for (const auto& [item, value] : items)
    if (value != kUnset) c.hb.set_int(item, value);
}

class TestContext {
 public:
  // Puts a key input of the test's own between the script and the context,
  // e.g. one that watches the screen at every key read.
  using KeyFilter = std::function<std::unique_ptr<console::KeyInput>(const console::Screen&,
                                                                     console::ScriptedKeys&)>;

  explicit TestContext(std::string_view prefix, const Colours& colours = {},
                       const KeyFilter& filter = {})
      : dir(prefix),
        dos(dir.path(), &screen),
        filtered(filter ? filter(screen, keys) : nullptr),
        c(screen, filtered ? *filtered : keys, dos) {
    set_colours(c, colours);
  }
  ~TestContext() { dos.close_all(); }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  void write(const std::filesystem::path& rel, std::string_view bytes) const {
    dir.write(rel, bytes);
  }
  std::string read(const std::filesystem::path& rel) const { return dir.read(rel); }

  TempDir dir;
  console::Screen screen;
  console::ScriptedKeys keys;
  dos::Dos dos;
  std::unique_ptr<console::KeyInput> filtered;  // the filter's, if one was given
  core::Context c;
};

}  // namespace test_support
