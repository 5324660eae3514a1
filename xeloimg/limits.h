// What the designer's reader, scan and field dialogs let a field hold: the
// widths of its prompts and the letters of its tables, and the name each
// check goes by. Import refuses what lies outside them and check reports it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/constants.h"
#include "xeloimg/image.h"

namespace xeloimg {

constexpr size_t kNameWidth = 10;
constexpr size_t kHelpWidth = 80;
// Any answer: no prompt is wider than a screen line.
constexpr size_t kValueWidth = 80;
constexpr size_t kRangeWidth = core::kRangeNameWidth;
constexpr int kMaxListLength = core::kLongestList;

// A name the name prompt takes: 1..10 characters, a letter A-Z first, then
// letters, digits or "_". Reserved words are check's business.
bool is_field_name(std::string_view name);
// "A", "N", "I" or "D".
bool is_field_type(std::string_view type);
// The requirement letters M, O, D and S.
bool is_requirement(int req);

// The width of the LOW and HIGH prompts of a field of this type and length,
// and the widest of them over every length.
size_t bound_width(std::string_view type, int len);
size_t widest_bound(std::string_view type);
// The slots a list on a field of this length holds, its blank last one
// included; 0 for a field too long for a list.
int list_slots(int len);
// The longest list any field can hold.
size_t longest_list();

// A range name as its prompt takes it: not blank, at most 15 characters.
bool is_range_name(const std::string& name);
// A stamp kind: "1" to "4".
bool is_stamp_kind(const std::string& v);

// The name of the check the field's texts make, as export and import give
// it: "unset", "none", "bounds", "unique", "list", "external", "range",
// "stamp" (any check of a field of requirement S without a HIGH), or
// "other" for what none of them describes as it stands (a tag the dialogs
// do not set, bounds no prompt gives, a unique check or a stamp with a
// HIGH).
std::string read_kind(const FieldDef& f);

// Whether the field's check holds what its prompts give at the field's
// present length: bounds within their width and naming a cell where they
// name one, a list of whole slots, a file name ending in .EXT, a range name,
// a stamp kind 1..4.
bool check_fits(const FieldDef& f);
// read_kind while the check fits, else "other".
std::string export_kind(const FieldDef& f);

// Whether the values of a field's check stay within what any field of its
// type can hold, whatever length its marks have had since the check was
// asked (the designer keeps a field's check when its marks grow or shrink).
// "" or what is wrong, naming LOW or HIGH.
std::string loose_check_fault(const FieldDef& f);

}  // namespace xeloimg
