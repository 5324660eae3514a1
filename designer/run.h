// Start-up, the stage driver and the fatal-error handler.
#pragma once

#include <array>
#include <string>

#include "core/context.h"
#include "core/stage.h"

namespace designer {

using core::Context;
using core::Stage;

using StageFn = Stage (*)(Context&);

// What runs for each stage; tests put their own routines in.
struct StageTable {
  std::array<StageFn, static_cast<size_t>(Stage::Exit) + 1> fn{};
  StageFn& operator[](Stage s) { return fn[static_cast<size_t>(s)]; }
  StageFn operator[](Stage s) const { return fn[static_cast<size_t>(s)]; }
};

// The table of the real designer.
StageTable designer_stages();

// Start-up: constants, run_marker, load_mode, and the first stage by
// image_mode. An image_mode other than 1, 2 or 3 is refused on the screen
// before anything is changed, and the run goes back to the menu program with
// the block as it came (Stage::HandBack with `block_untouched` set).
Stage startup(Context& c, bool& block_untouched);

// Runs stages until HandBack or Exit. A RuntimeError or an exhausted memory
// ends in the fatal-error handler, whose own next stage the loop follows.
Stage drive(Context& c, Stage first, const StageTable& table);

// The fatal-error handler: screens and the stage that follows.
Stage fatal_error(Context& c, int code, int location);

// After a hang-up or a termination signal ended the wait for a key: when
// the run holds work that its image file lacks, writes it in the image file
// layout to image_name + ".SAV" (never over the image file) and returns that
// name, else empty; the scratch file is deleted either way.
std::string save_on_signal(Context& c);

// "Can't find program QF.EXE." on a cleared screen.
void SOLONG(Context& c);

// The block file could not be written at hand-back: says so, with why, and
// waits for a key before the menu program is started without the codes.
void codes_not_handed_back(Context& c, const std::string& why);

}  // namespace designer
