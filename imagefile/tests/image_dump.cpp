// image_dump FILE: reads FILE with the image file reader and prints what it
// holds, for end-to-end tests: "pages P", each line with text as
// "line N |TEXT|", each field as "field K TYPE LINE COL LEN NAME", then
// "fields N". Exit 1 when the reader refuses the file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "core/text.h"
#include "dos/dos.h"
#include "imagefile/imagefile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: image_dump FILE\n");
    return 2;
  }
  // The reader takes NAME.IMG on drive C:; a private directory holds a copy.
  std::error_code ec;
  char tmpl[] = "/tmp/image_dump.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  fs::copy_file(argv[1], dir / "DUMP.IMG", ec);
  console::Screen screen;
  console::ScriptedKeys keys;
  dos::Dos d(dir, &screen);
  core::Context c(screen, keys, d);
  c.hb.set_int(core::Item::image_number, 1);
  int result = 0;
  bool ok = false;
  try {
    ok = !ec && imagefile::SCR(c, "DUMP", 0, result) && result == 0;
  } catch (const console::ScriptExhausted&) {
    ok = false;  // the failure screen waited for a key
  }
  fs::remove_all(dir, ec);
  if (!ok) {
    fprintf(stderr, "image_dump: the reader refused %s\n", argv[1]);
    return 1;
  }
  printf("pages %d\n", c.img.page_count);
  for (int i = 1; i <= 20 * c.img.page_count && i <= 200; ++i)
    if (!core::is_blank(c.img.image_line[i]))
      printf("line %d |%s|\n", i, c.img.image_line[i].c_str());
  const int n = c.img.field_total[1];
  for (int k = 1; k <= n; ++k)
    printf("field %d %s %d %d %d %s\n", k, c.ft.field_type[k].c_str(), c.ft.field_line[k],
           c.ft.field_col[k], c.ft.field_len[k], c.ft.field_name[k].c_str());
  printf("fields %d\n", n);
  return 0;
}
