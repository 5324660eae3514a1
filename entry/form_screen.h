// The drawing both forms share, the entry form and the verification: a
// field at its place, a page with its fields, the words of row 25, the
// legend of keys and the INR arguments of a field.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "dialogs/inr.h"
#include "records/fields.h"

namespace entry {

constexpr int kMessageRow = 25;
constexpr int kMessageWidth = 79;  // the last cell of the screen is never written

// A field on page `page` with value: the typed ones as blanks in the input
// colour where empty, the others in the highlight. Nothing off the page.
void draw_field(core::Context& c, const records::Field& f, const std::string& value, int page);
// The image's page with every field of it holding its value.
void draw_page(core::Context& c, const std::vector<records::Field>& fields,
               const std::vector<std::string>& values, int page);
// Row 25 emptied, then text in the prompt or the error colour.
void say_on_row(core::Context& c, const std::string& text, bool error);
// What row 25 says of a character the image's code page cannot hold.
std::string untypeable_words(char32_t ch);
// Row 24: each key inverse, then its words.
void draw_keys(core::Context& c,
               const std::vector<std::pair<std::string_view, std::string_view>>& keys);
// INR's arguments for typing the field: the value, its width and colours,
// the form's own options after options.
dialogs::InrArgs field_inr(const core::Context& c, const records::Field& f, std::string answer,
                           std::string options, bool auto_advance);

}  // namespace entry

namespace entry {

// The typed fields in data-entry order, wrapping: the one after and
// before `from` (from itself when it is the only one), and the first on a
// page (-1: none).
int next_typed(const std::vector<records::Field>& fields, int from);
int prev_typed(const std::vector<records::Field>& fields, int from);
int first_typed_on(const std::vector<records::Field>& fields, int page);

}  // namespace entry
