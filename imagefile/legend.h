// The screens under and over the page: the page itself, the legend of rows
// 22 to 24, the status values, the function-key legend, field names.
#pragma once

#include "core/context.h"

namespace imagefile {

void SHOWPAGE(core::Context& c);
void SHOWLEGEND(core::Context& c);
void CLEARSTATUS(core::Context& c, int width = 80);
void SHOWKEYS(core::Context& c);
void SHOWSTATUS(core::Context& c);
void SHOWCURSORCHAR(core::Context& c, bool inverse);
void SHOWFIELDNAMES(core::Context& c);

}  // namespace imagefile
