/*
 * Guards an existing image file against being overwritten by a new one: one function detects the
 * clash from the menu values, the other puts the question on the screen and waits for a clear
 * answer.
 */
#include "qf/new_image.h"

#include <algorithm>

#include "core/text.h"
#include "dos/dos.h"
#include "host/host_files.h"
#include "qf/qf_text.h"

namespace qf {

std::string replaced_image(const std::filesystem::path& drive_c, const MenuValues& v) {
  if (v.image_mode != 1 || image_file_on_c(drive_c, v.image_name).empty()) return "";
  return v.image_name + ".IMG";
}

bool ask_replace(console::Screen& s, console::KeyInput& in, const std::string& img_name) {
  titled_screen(s, "qf - a new image under the name of an image file");
  text_at(s, 5, 5, img_name + " exists. A new image (image mode 1) saved under this name", kNote);
  text_at(s, 6, 5, "replaces it; to change the stored image, use image mode 2 or 3.", kNormal);
  text_at(s, 9, 7, "Y  start the new image all the same", kNormal);
  text_at(s, 10, 7, "N  back to the menu (Esc)", kNormal);
  const std::string ask = "Replace " + img_name + "? ";
  text_at(s, 13, 5, ask, kNote);
  s.set_cursor(13, 5 + static_cast<int>(std::min(ask.size(), size_t{75})));
  s.show_cursor(true);
  for (;;) {
    const console::KeyEvent k = console::GETKEY(in);
    // Setting bit 0x20 folds capitals to small letters: Y (0x59) becomes y (0x79). Kinds other
    // than 1 give 0, which matches neither letter.
    const int ch = k.kind == 1 ? k.code | 0x20 : 0;
    if (ch == 'y' || ch == 'n' || k == console::key::Esc) {
      s.show_cursor(false);
      return ch == 'y';
    }
    s.bell();
  }
}

}  // namespace qf
