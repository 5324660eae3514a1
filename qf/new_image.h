// A new image (image mode 1) named as an existing image file: the
// designer's save would replace that file, so qf asks before it starts.
#pragma once

#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "qf/qf_model.h"

namespace qf {

// NAME.IMG when v starts a new image and that image file exists on drive C:
// (letter case ignored, as the designer finds files); else "".
std::string replaced_image(const std::filesystem::path& drive_c, const MenuValues& v);

// Asks whether the new image may go on to replace img_name: Y yes, N or
// Esc no. Other keys sound the bell.
bool ask_replace(console::Screen& s, console::KeyInput& in, const std::string& img_name);

}  // namespace qf
