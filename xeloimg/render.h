// The image for people: text for the terminal (xelo-img show) and one
// self-contained HTML page (xelo-img html).
#pragma once

#include <string>

#include "xeloimg/image.h"

namespace xeloimg {

// A field's definition in one line: name, type, place (page, row and
// column, as the designer's status line counts them), worksheet column,
// requirement, check and help text.
std::string describe(const FieldDef& f);

// Page page (1..pages) as text: 20 lines, then a line per field of the
// page. With colour, the designer's default colours as terminal escape
// sequences and the fields' marks highlighted.
std::string show_page(const ImageDef& img, int page, bool colour);

// Every page under its heading, drawn as the designer shows it, 80 x 20
// cells of one character of a monospaced font by 20 pixels, each run of
// cells in the same colours one element; the fields outlined, their
// definitions on hover and in a table under each page.
std::string html_page(const ImageDef& img, const std::string& title);

}  // namespace xeloimg
