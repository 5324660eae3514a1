// The constant tables, filled once and never changed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace core {

// " %!#&": position 1 blank, 2..5 the mark characters.
inline constexpr std::string_view kMarkChars = " %!#&";
// type_letters(1..4): the field type of the mark at position k+1.
inline constexpr std::array<std::string_view, 5> type_letters = {"", "A", "I", "N", "D"};

// Line characters indexed (previous stroke, new stroke), directions 1 left,
// 2 right, 3 up, 4 down; entry [0][*] and [*][0] unused.
extern const std::array<std::array<unsigned char, 5>, 5> single_line_chars;
extern const std::array<std::array<unsigned char, 5>, 5> double_line_chars;

// label_table(1..25); entry 0 unused.
extern const std::array<std::string_view, 26> label_table;
// error message table (1..34); entry 0 unused.
extern const std::array<std::string_view, 35> error_messages;
// reserved words 0..29.
inline constexpr int reserved_word_last = 29;
extern const std::array<std::string_view, 30> reserved_words;

// Whether s is one of the reserved words no field may be named.
bool is_reserved_word(std::string_view s);
// Whether s has the form of a field name: a capital letter, then capitals,
// digits or "_".
bool has_field_name_form(std::string_view s);

// The answers of a field's check, as its prompts take them.
inline constexpr int kLongestList = 25;  // a list's field: one slot of 25 columns
inline constexpr int kListRoom = 50;     // row 22 from column 32 holds the slots and gaps
inline constexpr int kRangeNameWidth = 15;
// The width of the LOW and HIGH answers of a field of this type and
// length: the length within the type's cap (A 20, D 11, N and I 14), and
// never less than 11, room for ">" and a field name.
int bound_cap(std::string_view type);
int bound_width(std::string_view type, int len);
// The entries a list on a field of this length holds, 0 for a field too
// long for a list.
int list_entries(int len);

}  // namespace core
