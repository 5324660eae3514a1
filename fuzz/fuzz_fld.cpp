// The field-name file over any bytes, read through its prompt: the tables
// hold at most 256 names of up to ten characters without blanks at either
// end and columns 0..256; nothing may fault and the file is closed.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "fielddefs/fldfile.h"
#include "tests/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const test_support::TempDir dir("fuzz_fld");
  const std::filesystem::path& root = dir.path();
  test_support::write_file(root / "NAMES.FLD",
                           std::string_view(reinterpret_cast<const char*>(data), size));
  console::Screen screen;
  console::ScriptedKeys keys;
  keys.text("names").add(console::key::Enter);
  dos::Dos dos(root, &screen);
  core::Context c(screen, keys, dos);
  c.hb.set_text(core::Item::data_path, "C:");
  c.hb.set_int(core::Item::text_colour, 7);
  c.hb.set_int(core::Item::background_colour, 1);
  try {
    fielddefs::FLDFILE(c);
  } catch (const console::ScriptExhausted&) {
    std::abort();  // a file that exists is read at once
  }
  if (dos.is_open(30)) std::abort();
  const auto& d = c.dlg;
  for (int i = 1; i <= 256; ++i) {
    const std::string& n = d.fld_names[i];
    if (n.size() > 10 || (!n.empty() && (n.front() == ' ' || n.back() == ' '))) std::abort();
    if (d.fld_cols[i] < 0 || d.fld_cols[i] > 256) std::abort();
    if (!n.empty() && fielddefs::fld_entry_of(d, n) == 0 && !d.fld_names[1].empty()) std::abort();
  }
  if (fielddefs::fld_name_count(d) > 256) std::abort();
  return 0;
}
