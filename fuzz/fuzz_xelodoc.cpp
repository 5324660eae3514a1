// The help viewer over any bytes as the help file: it shows pages or its
// message and returns on Esc; nothing may fault and the file is closed.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dialogs/fis.h"
#include "dos/dos.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const test_support::TempDir dir("fuzz_xelodoc");
  const fs::path& root = dir.path();
  test_support::write_file(root / "xelodoc1.seq",
                           std::string_view(reinterpret_cast<const char*>(data), size));
  console::Screen screen;
  console::ScriptedKeys keys;
  // Through every page and back, then out; a bad file's message takes the
  // first key.
  for (int i = 0; i < 11; ++i) keys.add(console::key::PgDn);
  keys.add(console::key::PgUp).add(console::key::Ch('x')).add(console::key::Esc);
  for (int i = 0; i < 4; ++i) keys.add(console::key::Esc);
  dos::Dos dos(root, &screen);
  core::Context c(screen, keys, dos);
  c.hb.set_int(core::Item::text_colour, 7);
  c.hb.set_int(core::Item::background_colour, 1);
  try {
    dialogs::XELODOC(c);
  } catch (const console::ScriptExhausted&) {
    std::abort();  // the viewer must leave on Esc
  }
  if (dos.is_open(2)) std::abort();
  return 0;
}
