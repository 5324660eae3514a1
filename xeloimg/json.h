// The image as JSON (docs/xelo-img-json.md): pages as lines of text, code
// page 437 as Unicode, every field attribute under a readable name.
#pragma once

#include <string>
#include <string_view>

#include "xeloimg/image.h"

namespace xeloimg {

std::string to_json(const ImageDef& img);

// Reads JSON text into img: each member held to what the designer's reader
// and dialogs allow, then the image as a whole to what its file gives back
// and what check takes (an error the designer's own files have aside).
// Returns "" or why not, naming the member ("fields[2].line: ...").
std::string from_json(std::string_view text, ImageDef& img);

// The first member (as from_json names it) in which b differs from a, ""
// when none does.
std::string first_change(const ImageDef& a, const ImageDef& b);

}  // namespace xeloimg
