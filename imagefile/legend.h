// The screens under and over the page: the page itself, the legend of rows
// 22 to 24, the status values, the function-key legend, field names.
#pragma once

#include "frame/context.h"

namespace imagefile {

void SHOWPAGE(frame::Context& c);
void SHOWLEGEND(frame::Context& c);
void CLEARSTATUS(frame::Context& c, int width = 80);
void SHOWKEYS(frame::Context& c);
void SHOWSTATUS(frame::Context& c);
void SHOWCURSORCHAR(frame::Context& c, bool inverse);
void SHOWFIELDNAMES(frame::Context& c);

}  // namespace imagefile
