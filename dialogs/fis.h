// File-name entry and the existence check; the help viewer.
#pragma once

#include <string>

#include "core/context.h"

namespace dialogs {

// Asks for a file name of kind "I", "L", "V", "F", "O" (or "") at (row, col).
// result 0 name returned, 20/23/34 left, 41 invalid name or kind, 42 bad drive.
void FIS(core::Context& c, std::string& name, int row, int col, const std::string& kind,
         int& result);
// 0 when the file exists and can be read, else GO's error number (53 missing).
int CHECK(core::Context& c, const std::string& name);
// The help viewer over "xelodoc1.seq" in the current directory.
void XELODOC(core::Context& c);

}  // namespace dialogs
