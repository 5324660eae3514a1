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
// Before any working file is touched the run takes the image's lock
// (Dos::lock), removes what a killed run on it left and guards its files
// from the printer. An image another designer holds is said to be in use
// (`Context::in_use` set); what is not a file at NAME.LCK is said to be in
// the way; an image that cannot be locked is said to be so, with why
// (`Context::not_locked`). In each the run hands back after a key with the
// codes QUIT gives, having touched nothing.
Stage startup(Context& c, bool& block_untouched);

// "NAME is in the way: it is not a file" and that it and the image were
// left as they are, on rows 10 and 11.
void show_in_the_way(Context& c, const std::string& name);

// The codes the end path hands back: quit_code -14, and quit_code_2 -15
// for an image paged through the scratch file.
void set_end_codes(Context& c);

// The DOS name of the image as GO reaches it (a mapped drive resolved).
std::string placed_image_name(Context& c);

// Runs stages until HandBack or Exit. A RuntimeError or an exhausted memory
// ends in the fatal-error handler, whose own next stage the loop follows.
Stage drive(Context& c, Stage first, const StageTable& table);

// The fatal-error handler: screens and the stage that follows. A failure of
// the save keeps the run's work first (keep_work) and says where.
Stage fatal_error(Context& c, int code, int location);

// When the run holds work that its image file lacks, writes it in the image
// file layout to image_name + ".SAV" (never over the image file, made
// beside it and put in place whole); where that name cannot be written, to
// this user's runtime directory. Returns where: "NAME.SAV", the host path
// in the runtime directory, or empty when nothing was kept.
std::string keep_work(Context& c);

// After a hang-up or a termination signal ended the wait for a key: a run
// that holds its image keeps its work (keep_work) and deletes its scratch
// file; a run that never took its image (one in use, say) touches nothing.
// Returns where the work was kept, or empty.
std::string save_on_signal(Context& c);

// "Can't find program QF.EXE." on a cleared screen.
void SOLONG(Context& c);

// The block file could not be written at hand-back: says so, with why, and
// waits for a key before the menu program is started without the codes.
void codes_not_handed_back(Context& c, const std::string& why);

}  // namespace designer
