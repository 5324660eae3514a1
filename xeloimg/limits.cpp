/*
 * Holds the limits on a field's values and sorts its check into a named kind. read_kind says what
 * a check reads as, check_fits tests that kind against the field's type and length, and
 * export_kind combines the two, falling back to "other". loose_check_fault sets the wider limits
 * that apply to a check given as "other".
 */
#include "xeloimg/limits.h"

#include <algorithm>

#include "core/constants.h"
#include "core/text.h"
#include "imagedef/convert.h"

namespace xeloimg {
namespace {

using imagedef::CheckKind;

// Only a value with "!" in front is held to name a cell: "B7" passes as it stands, while "!B7"
// must get a result from celcod.
bool names_cell(const std::string& v) {
  return v.empty() || v[0] != '!' || !imagedef::celcod(v.substr(1)).empty();
}

bool bounds_fit(const FieldDef& f) {
  const size_t w = bound_width(f.type, f.len);
  const std::string low = imagedef::low_text(f.check), high = imagedef::high_text(f.check);
  return low.size() <= w && high.size() <= w && names_cell(low) && names_cell(high);
}

bool list_fits(const FieldDef& f) {
  const int slots = list_slots(f.len);
  const size_t len = static_cast<size_t>(f.len);
  const std::string& list = f.check.text;
  // slots > 0 is tested before the division by len. At length 4 a text of 12 characters is 3
  // slots, while 10 leaves a remainder and fails.
  return slots > 0 && !list.empty() && list.size() % len == 0 &&
         list.size() <= static_cast<size_t>(slots) * len;
}

bool ends_in_ext(const std::string& name) {
  // Case does not count, and something must stand before the ending: "a.ext" passes, ".EXT" alone
  // does not.
  return name.size() > 4 && core::upper(name.substr(name.size() - 4)) == ".EXT";
}

std::string longer(const char* side, size_t width) {
  return std::string(side) + " is longer than " + std::to_string(width) + " characters";
}

}  // namespace

bool is_field_name(std::string_view name) {
  return !name.empty() && name.size() <= kNameWidth && core::has_field_name_form(name);
}

bool is_field_type(std::string_view type) {
  return type == "A" || type == "N" || type == "I" || type == "D";
}

bool is_requirement(int req) {
  return req == 'M' || req == 'O' || req == 'D' || req == 'S';
}

size_t widest_bound(std::string_view type) {
  return static_cast<size_t>(core::bound_cap(type));
}

size_t bound_width(std::string_view type, int len) {
  return static_cast<size_t>(core::bound_width(type, len));
}

int list_slots(int len) {
  const int entries = core::list_entries(len);
  // One slot more than core counts, but 0 stays 0 and means that no list is possible at this
  // length.
  return entries > 0 ? entries + 1 : 0;
}

bool is_range_name(const std::string& name) {
  return !core::trim(name).empty() && name.size() <= kRangeWidth;
}

bool is_stamp_kind(const std::string& v) {
  return v.size() == 1 && v[0] >= '1' && v[0] <= '4';
}

size_t longest_list() {
  size_t most = 0;
  for (int len = 1; len <= kMaxListLength; ++len)
    most = std::max(most, static_cast<size_t>(list_slots(len) * len));
  return most;
}

std::string read_kind(const FieldDef& f) {
  const imagedef::Check& c = f.check;
  // Whatever LOW holds, a stamp field's check is its stamp.
  if (f.req == 'S') return imagedef::high_text(c).empty() ? "stamp" : "other";
  // Sorts without regard to the field's length: a list that does not divide into slots is still
  // "list" here, and check_fits rejects it.
  switch (c.kind) {
    case CheckKind::kUnset:
      return "unset";
    case CheckKind::kNone:
      return "none";
    case CheckKind::kBounds:
      return imagedef::odd_bounds(c) ? "other" : "bounds";
    case CheckKind::kUnique:
      return c.text.empty() ? "unique" : "other";
    case CheckKind::kList:
      return "list";
    case CheckKind::kExternal:
      return "external";
    case CheckKind::kRange:
      return "range";
    default:
      return "other";
  }
}

bool check_fits(const FieldDef& f) {
  const std::string kind = read_kind(f);
  if (kind == "bounds") return bounds_fit(f);
  if (kind == "list") return list_fits(f);
  if (kind == "external") return ends_in_ext(f.check.text) && f.check.text.size() <= kValueWidth;
  if (kind == "range") return is_range_name(f.check.text);
  if (kind == "stamp") return is_stamp_kind(imagedef::low_text(f.check));
  return true;
}

std::string export_kind(const FieldDef& f) {
  // A list of 10 characters at length 4 reads as "list" but does not fit, so it is exported as
  // "other".
  return check_fits(f) ? read_kind(f) : "other";
}

std::string loose_check_fault(const FieldDef& f) {
  size_t low = kValueWidth, high = kValueWidth;
  // The kind as read, not as exported, picks the limits. A stamp field whose LOW is "7" is
  // exported as "other" yet passes here, as LOW is held to one character and not to 1..4.
  const std::string kind = read_kind(f);
  if (kind == "bounds") low = high = widest_bound(f.type);
  if (kind == "list") high = longest_list();
  if (kind == "range") high = kRangeWidth;
  if (kind == "stamp") low = 1;
  if (imagedef::low_text(f.check).size() > low) return longer("LOW", low);
  if (imagedef::high_text(f.check).size() > high) return longer("HIGH", high);
  return "";
}

}  // namespace xeloimg
