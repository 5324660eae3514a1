// The largest image the designer holds: ten pages of 20 lines, every line
// with text and field marks, 256 fields in the table.
#pragma once

#include <array>
#include <string>

#include "core/context.h"
#include "core/field_table.h"

namespace bench {

struct FullImage {
  std::array<std::string, core::kImageLines + 1> lines{};
  core::FieldTable table;
};

// Each page about something else, as the pages of a real image are, so
// that a page change shows a new screen: a label before column 36 and a
// note from column 72, around the fields.
inline std::string line_text(int n) {
  static const char* const kTopics[10] = {"Customer", "Supplier", "Delivery", "Invoice",
                                          "Payment",  "Stock",    "Product",  "Contract",
                                          "Employee", "Vehicle"};
  static const char* const kFacts[20] = {"name",   "street",   "city",    "postcode", "country",
                                         "phone",  "contact",  "account", "ref",      "date",
                                         "amount", "currency", "terms",   "discount", "status",
                                         "region", "manager",  "notes",   "code",     "rating"};
  const int page = (n - 1) / 20, row = (n - 1) % 20;
  std::string text = std::string(kTopics[page]) + " " + kFacts[(row + page * 7) % 20] + ", line " +
                     std::to_string(n) + ":";
  text.resize(71, ' ');
  text += kFacts[(row * 3 + page) % 20];
  text.resize(80, ' ');
  return text;
}

inline FullImage full_image() {
  FullImage im;
  auto add = [&](int line, int col, int len, char mark, const char* type) {
    const int k = ++im.table.field_count;
    auto& t = im.table;
    t.field_name[k] = "FIELD" + std::to_string(k);
    t.field_type[k] = type;
    t.field_line[k] = static_cast<int16_t>(line);
    t.field_col[k] = static_cast<int16_t>(col);
    t.field_len[k] = static_cast<int16_t>(len);
    t.field_low[k] = core::kNoBound;
    t.field_high[k] = core::kNoBound;
    t.new_field_list[k] = static_cast<int16_t>(k);
    im.lines[line].replace(static_cast<size_t>(col - 1), static_cast<size_t>(len),
                           std::string(static_cast<size_t>(len), mark));
  };
  for (int n = 1; n <= 200; ++n) {
    im.lines[n] = line_text(n);
    add(n, 36, 14, '%', "A");
    if (n <= 56) add(n, 60, 10, '&', "D");
  }
  im.table.current_field = im.table.field_count;
  return im;
}

}  // namespace bench
