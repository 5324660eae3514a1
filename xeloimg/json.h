// The image as JSON (docs/xelo-img-json.md): pages as lines of text, code
// page 437 as Unicode, every field attribute under a readable name.
#pragma once

#include <string>
#include <string_view>

#include "xeloimg/image.h"

namespace xeloimg {

std::string to_json(const Image& img);

// Reads JSON text into img. Returns "" or why not, naming the member
// ("fields[2].line: ...").
std::string from_json(std::string_view text, Image& img);

}  // namespace xeloimg
