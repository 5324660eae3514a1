#include "designer/run.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/menus.h"
#include "dos/dos.h"
#include "fileaccess/go.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"

namespace designer {

using namespace core;
namespace {

constexpr int kErrInternal = 51;  // a failure of no listed kind

bool disk_error_group(int code) {
  switch (code) {
    case 24:
    case 25:
    case 61:
    case 70:
    case 71:
    case 72:
    case 76:
      return true;
    default:
      return false;
  }
}

Stage wait_and_hand_back(Context& c) {
  console::GETKEY(c.keys);
  c.screen.show_cursor(false);
  CLEARSCREEN(c);
  return Stage::HandBack;
}

// A text centred on its row, cut to the row when it is longer.
void show_centred(Context& c, const std::string& text, int row) {
  const std::string shown = fit_mark(text, kLineWidth);
  SHOWTEXT(c, shown, row, std::max(1, (81 - static_cast<int>(shown.size())) / 2));
}

// Where the work of a failed save went, below the handler's own lines.
void show_kept(Context& c, const std::string& kept, int row) {
  if (kept.empty()) return;
  show_centred(c, "The work of this run was kept in", row);
  show_centred(c, kept, row + 1);
}

Stage fatal_screen(Context& c, const std::string& message, int code, int location,
                   const std::string& kept = "") {
  CLEARSCREEN(c);
  show_centred(c, message, 10);
  SHOWTEXT(c, "Error codes " + imagefile::number_form(code) + imagefile::number_form(location), 11,
           32);
  SHOWTEXT(c, "Hit any key to return to Main Menu", 13, 24);
  show_kept(c, kept, 16);
  return wait_and_hand_back(c);
}

Stage unknown_image_mode(Context& c, int mode) {
  CLEARSCREEN(c);
  show_centred(c, "Image mode " + std::to_string(mode) + " is unknown (1, 2 or 3 only)", 10);
  SHOWTEXT(c, "Hit any key to return to Main Menu", 13, 24);
  return wait_and_hand_back(c);
}

// The image was not claimed: every file of it is as it was (another
// run's, or not the run's to touch), so nothing is deleted; after a key the
// menu program gets the codes of a QUIT.
Stage refused_at_start(Context& c) {
  SHOWTEXT(c, "Hit any key to return to Main Menu", 13, 24);
  c.hb.set_int(Item::run_marker, 0);
  set_end_codes(c);
  return wait_and_hand_back(c);
}

Stage image_in_use(Context& c) {
  CLEARSCREEN(c);
  show_centred(c, "The image " + c.image_name() + " is in use by another designer", 10);
  show_centred(c, "It was left as it is", 11);
  c.in_use = true;
  return refused_at_start(c);
}

Stage image_not_locked(Context& c, const std::string& why) {
  CLEARSCREEN(c);
  show_centred(c, "The image " + c.image_name() + " cannot be locked: " + why, 10);
  show_centred(c, "It was left as it is", 11);
  c.not_locked = why;
  return refused_at_start(c);
}

Stage lock_in_the_way(Context& c) {
  CLEARSCREEN(c);
  show_in_the_way(c, c.image_name() + ".LCK");
  return refused_at_start(c);
}

// The image's lock, then what a killed run on it left (a new image or kept
// work not yet in place), and the names the printer must not write over.
dos::LockResult claim_image(Context& c) {
  if (c.image_name().empty()) return {};
  const std::string name = placed_image_name(c);
  dos::LockResult l = c.dos.lock(name);
  if (!l.held()) return l;
  for (const char* ext : {".$IM", ".$SV"}) c.dos.remove_leftovers(name + ext);
  for (const char* ext : {".IMG", ".SCC", ".$IM", ".$SV", ".SAV", ".LCK"})
    c.dos.guard_name(name + ext);
  return l;
}

}  // namespace

void show_in_the_way(Context& c, const std::string& name) {
  SHOWTEXT(c, fit_mark(name + " is in the way: it is not a file", kLineWidth), 10, 1);
  SHOWTEXT(c, "It was left as it is, and so was the image", 11, 1);
}

std::string placed_image_name(Context& c) {
  std::string name = c.image_name();
  fileaccess::MAPPATH(c, name);
  return name;
}

void set_end_codes(Context& c) {
  c.hb.set_int(Item::quit_code, -14);
  if (c.img.load_mode == 3) c.hb.set_int(Item::quit_code_2, -15);
}

Stage startup(Context& c, bool& block_untouched) {
  block_untouched = false;
  const int mode = c.hb.get_int(Item::image_mode);
  if (mode < 1 || mode > 3) {
    block_untouched = true;
    return unknown_image_mode(c, mode);
  }
  c.hb.set_int(Item::run_marker, 4000);
  c.last_message.clear();
  c.img.page_offset = 0;
  c.img.scan_limit = 0;
  c.img.load_mode = mode;
  const dos::LockResult claim = claim_image(c);
  switch (claim.kind) {
    case dos::LockResult::Kind::Held:
      break;
    case dos::LockResult::Kind::InUse:
      return image_in_use(c);
    case dos::LockResult::Kind::InTheWay:
      return lock_in_the_way(c);
    case dos::LockResult::Kind::Failed:
      return image_not_locked(c, claim.why);
  }
  return mode == 1 ? Stage::NewImage : Stage::LoadImage;
}

Stage fatal_error(Context& c, int code, int location) {
  if (code == 7 || code == 14) {
    for (auto& line : c.img.image_line) std::string().swap(line);
    return fatal_screen(c, "Out of memory", code, location);
  }
  if (location == kLocImageWrite)
    return fatal_screen(c, "Error updating image file", code, location, keep_work(c));
  if (location == kLocHandBack) {
    SOLONG(c);
    return Stage::Exit;
  }
  if (disk_error_group(code)) {
    // A close that failed left the old image file in place: the end path
    // must not tell the menu program that the image was saved.
    const std::string kept = location == kLocImageClose ? keep_work(c) : "";
    if (location == kLocImageClose) c.hb.set_int(Item::run_marker, 0);
    c.disk_error = code;
    BELL(c);
    CLEARSCREEN(c);
    c.dos.close_all();
    BELL(c);
    show_kept(c, kept, 12);
    // Row 24, not 25: the pause draws its own line over row 25.
    SHOWERRTEXT(c, "Invalid drive", 24, 1);
    int style = 1;
    dialogs::PAUSE(c, style, 1);
    return Stage::EndPath;
  }
  return fatal_screen(c, "Error", code, location);
}

void SOLONG(Context& c) {
  CLEARSCREEN(c);
  const std::string msg = std::string("Can't find program ") + "QF.EXE" + ".";
  // (81 - 26) / 2 + 1 is 28.5; BASIC's rounding to even gives 28.
  SHOWAT(c, msg, 10, 28, c.text_colour(), c.background_colour());
}

void codes_not_handed_back(Context& c, const std::string& why) {
  CLEARSCREEN(c);
  show_centred(c, "The codes of this run could not be handed back to QF", 10);
  show_centred(c, why, 11);
  SHOWTEXT(c, "Hit any key to return to Main Menu", 13, 24);
  console::GETKEY(c.keys);
  c.screen.show_cursor(false);
  CLEARSCREEN(c);
}

Stage drive(Context& c, Stage s, const StageTable& table) {
  while (s != Stage::HandBack && s != Stage::Exit) {
    StageFn fn = table[s];
    if (!fn) {
      s = fatal_error(c, 5, 9000 + static_cast<int>(s));  // no routine for the stage
      continue;
    }
    try {
      s = fn(c);
    } catch (const RuntimeError& e) {
      s = fatal_error(c, e.code, e.location);
    } catch (const std::bad_alloc&) {
      s = fatal_error(c, 7, kLocUnknown);
    } catch (const console::ScriptExhausted&) {
      throw;  // a test's key script ran out: not a failure of the run
    } catch (const console::InputEnded&) {
      throw;  // a hang-up: main keeps the work and ends
    } catch (const std::exception&) {
      // Any other failure still ends on the fatal screen and goes back to
      // the menu program rather than leaving the terminal as it was.
      s = fatal_error(c, kErrInternal, kLocUnknown);
    }
  }
  return s;
}

}  // namespace designer
