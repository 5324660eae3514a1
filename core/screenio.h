// The small screen routines every part of the designer writes through: a text
// at (row, column) in a colour role, the bell, the error rows, row clearing.
#pragma once

#include <string_view>

#include "core/context.h"

namespace core {

void SHOWAT(Context& c, std::string_view text, int row, int col, int fg, int bg);
void SHOWTEXT(Context& c, std::string_view text, int row, int col = 1);     // normal
void SHOWINVERSE(Context& c, std::string_view text, int row, int col = 1);  // inverse
void SHOWPROMPT(Context& c, std::string_view text, int row, int col = 1);   // prompt
void SHOWERRTEXT(Context& c, std::string_view text, int row, int col);      // error + bell
void SHOWERR(Context& c, int n);      // message n at row 25, column 1, + bell
void SHOWERRKEEP(Context& c, int n);  // message n at row 24, column 1, kept in last_message
void CLEARLASTMSG(Context& c);
// Blanks from column 1 in normal colours: width, else 80 (79 on row 25).
void CLEARROW(Context& c, int row, int width = 0);
// Blanks `width` columns of `row` from `col` in normal colours.
void BLANKAT(Context& c, int row, int col, int width);
void BELL(Context& c);
// One blank at (1,1) in normal colours, then the whole screen cleared.
void CLEARSCREEN(Context& c);
// "Processing ..." on a cleared screen.
void SHOWPROCESSING(Context& c);
// Position of the character in the mark characters: 1 blank, 2 %, 3 !, 4 #,
// 5 &, 0 any other; an empty text counts as a blank.
int MARKKIND(std::string_view ch);
int MARKKIND(char ch);

// Attribute bytes of the roles.
uint8_t normal_attr(const Context& c);
uint8_t inverse_attr(const Context& c);

}  // namespace core
