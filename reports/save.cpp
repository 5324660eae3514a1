// The save of the image file and the alternate-drive dialog after a failure
// that another disk could avoid.
#include <cctype>
#include <string>

#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "fileaccess/go.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"
#include "reports/reports.h"

namespace reports {

using core::Context;
using core::Stage;
namespace {

constexpr int kImageFile = 1;

// The new image is made beside the old one, under a temporary name of its
// own that starts with the image's name and this extension.
constexpr const char* kNewExt = ".$IM";

struct Failure {
  int code = 0;
  int location = core::kLocImageWrite;
};

// The last component of a DOS name: what the file is called in its directory.
// Writes the records to a new file beside name.IMG, made under a name of
// its own, and lets it take the place of name.IMG. The open's own error
// counts as the failure of the first write.
Failure store(Context& c, const std::string& name) {
  if (const int err = fileaccess::go(c, name + kNewExt, kImageFile, 0, "N"))
    return {err, core::kLocImageWrite};
  int err = 0;
  try {
    err = imagefile::write_records(c, kImageFile);
  } catch (const core::RuntimeError& e) {
    // The scratch file failed while a line was fetched for its record: a
    // failure of the image's writing, not one the end path may cover.
    c.dos.discard(kImageFile);
    throw core::RuntimeError(e.code, core::kLocImageWrite, "Error updating image file");
  }
  if (err) {
    c.dos.discard(kImageFile);
    return {err, core::kLocImageWrite};
  }
  // Every record has been written by now, the last ones gathered too: a
  // failed flush or close fails at the close. A complete file that cannot
  // take the old one's place (a directory of that name, say) fails as an
  // open of the image file for output would: a failure of the writing.
  bool not_placed = false;
  err = c.dos.commit_as(kImageFile, dos::leaf_of(name + ".IMG"), &not_placed);
  return {err, not_placed ? core::kLocImageWrite : core::kLocImageClose};
}

// A full disk, a write-protected disk or directory, a missing path or drive
// may all be cured by another drive; the other failures would not be.
bool another_drive_may_help(int code) {
  return code == dos::kErrDiskFull || code == dos::kErrPermissionDenied ||
         code == dos::kErrPathNotFound || code == fileaccess::kGoBadDrive;
}

bool has_drive(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// C: exists; any other letter only as the drive mapping table maps it.
bool drive_exists(Context& c, char letter) {
  if (letter < 'A' || letter > 'Z') return false;
  if (letter == 'A' + c.dos.current_drive()) return true;
  std::string drive, dir;
  int status = 0;
  fileaccess::DRVMAP(c, 15, std::string(1, letter), drive, dir, status);
  return status == 0;
}

// The alternate-drive dialog: false for Esc, else the new image name.
bool ask_alternate_drive(Context& c, std::string& name) {
  core::CLEARSCREEN(c);
  core::SHOWPROMPT(c, "There is a problem saving your image on this disk", 12, 25);
  core::SHOWPROMPT(c, "Alternate drive for saving your image:", 14, 1);
  const bool drive_given = has_drive(name);
  const std::string prefill =
      drive_given ? name.substr(0, 1) : std::string(1, char('A' + c.dos.current_drive()));
  for (;;) {
    std::string answer = prefill;
    if (dialogs::ASKTEXT(c, 14, 46, 1, answer) == dialogs::kInrEsc) return false;
    if (c.input_aborted) continue;
    answer = core::trim(answer);
    if (answer.empty()) answer = prefill;
    if (drive_exists(c, answer[0])) {
      name = drive_given ? answer + name.substr(1) : answer + ":" + name;
      return true;
    }
    core::SHOWERR(c, 2);
  }
}

// An image saved under another name is that name's run's too: no other
// designer may be editing it. Refused as a write-protected disk would be,
// so another drive can be chosen.
int claim_other_name(Context& c, const std::string& name, const std::string& first_name) {
  if (name == first_name) return 0;
  std::string placed = name;
  fileaccess::MAPPATH(c, placed);
  return c.dos.lock(placed).held() ? 0 : dos::kErrPermissionDenied;
}

// After a save under another name the scratch file of the old name goes.
void drop_old_scratch(Context& c, const std::string& old_name) {
  if (!imagestore::pages_in_scratch(c) || c.image_name() == old_name) return;
  const std::string saved = c.image_name();
  c.hb.set_text(core::Item::image_name, old_name);
  imagestore::delete_scratch(c);
  c.hb.set_text(core::Item::image_name, saved);
}

}  // namespace

Stage save_image(Context& c) {
  const std::string first_name = c.image_name();
  for (;;) {
    const std::string name = c.image_name();
    core::CLEARSCREEN(c);
    core::SHOWPROMPT(c, "SAVING YOUR IMAGE", 10, 31);
    core::SHOWPROMPT(c, core::fit_mark(name, core::kLineWidth - 37), 12, 38);
    const int claimed = claim_other_name(c, name, first_name);
    const Failure f = claimed ? Failure{claimed, core::kLocImageWrite} : store(c, name);
    if (f.code == 0) {
      drop_old_scratch(c, first_name);
      return Stage::EndPath;
    }
    if (!another_drive_may_help(f.code))
      throw core::RuntimeError(f.code, f.location, "Error updating image file");
    std::string next = name;
    if (!ask_alternate_drive(c, next)) {
      // Abandoned: the run leaves as if it had not been entered.
      c.hb.set_text(core::Item::image_name, first_name);
      return Stage::Quit;
    }
    c.hb.set_text(core::Item::image_name, next);
  }
}

}  // namespace reports
