/*
 * Decides whether the values of a field stay within the designer's prompts. Two tests cover a
 * field's check: check_fits holds it to the field's present length and to the form its kind asks
 * for, while loose_check_fault looks only at widths, taken over any length. Both choose their rule
 * by check_kind.
 */
#include "xeloimg/limits.h"

#include <algorithm>

#include "core/constants.h"
#include "core/text.h"
#include "imagefile/convert.h"

namespace xeloimg {
namespace {

// A value that does not begin with "!" names no cell and passes. Otherwise the rest goes to
// CELCOD, and an empty result means there is no such cell.
bool names_cell(const std::string& v) {
  if (v.empty() || v[0] != '!') return true;
  std::string code;
  imagefile::CELCOD(v.substr(1), code);
  return !code.empty();
}

bool bounds_fit(const Field& f) {
  const size_t w = bound_width(f.type, f.len);
  return f.low.size() <= w && f.high.size() <= w && names_cell(f.low) && names_cell(f.high);
}

// The size must be a whole number of slots: at length 3, 6 bytes can pass and 7 cannot.
bool list_fits(const Field& f) {
  const int slots = list_slots(f.len);
  const size_t len = static_cast<size_t>(f.len);
  return slots > 0 && !f.high.empty() && f.high.size() % len == 0 &&
         f.high.size() <= static_cast<size_t>(slots) * len;
}

// Something must stand before the ending, so "A.EXT" passes and ".EXT" alone does not.
bool ends_in_ext(const std::string& name) {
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
  // The blank slot is added only where a list is possible, so 0 keeps its meaning.
  const int entries = core::list_entries(len);
  return entries > 0 ? entries + 1 : 0;
}

bool is_range_name(const std::string& name) {
  // Trimmed only to see whether it is blank; the width counts outer blanks too.
  return !core::trim(name).empty() && name.size() <= kRangeWidth;
}

bool is_stamp_kind(const std::string& v) {
  return v.size() == 1 && v[0] >= '1' && v[0] <= '4';
}

// Slots times length need not be greatest at either end, so each length is tried.
size_t longest_list() {
  size_t most = 0;
  for (int len = 1; len <= kMaxListLength; ++len)
    most = std::max(most, static_cast<size_t>(list_slots(len) * len));
  return most;
}

bool check_fits(const Field& f) {
  switch (check_kind(f)) {
    case CheckKind::kBounds:
      return bounds_fit(f);
    case CheckKind::kList:
      return list_fits(f);
    case CheckKind::kExternal:
      return ends_in_ext(f.high) && f.high.size() <= kValueWidth;
    case CheckKind::kRange:
      return is_range_name(f.high);
    case CheckKind::kStamp:
      return is_stamp_kind(f.low);
    // Kinds without a rule here always fit, "other" among them.
    default:
      return true;
  }
}

// LOW is tested first, so it is the one named when both are too long.
std::string loose_check_fault(const Field& f) {
  size_t low = kValueWidth, high = kValueWidth;
  switch (check_kind(f)) {
    case CheckKind::kBounds:
      low = high = widest_bound(f.type);
      break;
    case CheckKind::kList:
      high = longest_list();
      break;
    case CheckKind::kRange:
      high = kRangeWidth;
      break;
    case CheckKind::kStamp:
      low = 1;
      break;
    default:
      break;
  }
  if (f.low.size() > low) return longer("LOW", low);
  if (f.high.size() > high) return longer("HIGH", high);
  return "";
}

}  // namespace xeloimg
