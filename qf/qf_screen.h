// The menu screen and the key-test screen of qf, drawn on a Screen and
// driven by any KeyInput (the terminal, or a script in tests).
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "qf/qf_model.h"

namespace qf {

enum class MenuExit { Start, FillIn, Quit };

// Shows the menu filled with v until the user starts the designer or asks
// to fill in the image with xelo-entry (v then holds valid values), or
// quits (v unchanged). `notes`, up to three, are
// shown under the fields (what the designer handed back, and other runs
// ended from outside); `message` on row 25 at first.
MenuExit run_menu(console::Screen& s, console::KeyInput& in, MenuValues& v,
                  const std::vector<std::string>& notes, const std::string& message = {});

// Shows each key as its (kind, code), name, and the PC key bytes, one per
// line, until Esc is pressed twice in a row.
void run_keytest(console::Screen& s, console::KeyInput& in);

// The line the key-test screen shows for a key (n counts from 1).
std::string keytest_line(int n, console::KeyEvent e, console::PcKey raw);

}  // namespace qf
