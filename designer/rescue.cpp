// No work lost on a hang-up: what the run holds goes beside the image file.
#include <string>
#include <vector>

#include "core/stage.h"
#include "designer/run.h"
#include "fileaccess/go.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"

namespace designer {

namespace {

// A file number of its own: whatever the run had open stays as it was.
constexpr int kKeepFile = 31;

// Writes the records to name + ".$SV", which takes the place of name + ".SAV"
// only once complete, so an older .SAV is never left half overwritten.
int keep_records(Context& c, const std::string& name, const std::vector<std::string>& recs) {
  if (const int e = fileaccess::go(c, name + ".$SV", kKeepFile, 0, "O")) return e;
  for (const std::string& r : recs) {
    if (const int e = c.dos.write_line(kKeepFile, r)) {
      c.dos.discard(kKeepFile);
      return e;
    }
  }
  const std::string sav = name + ".SAV";
  return c.dos.commit_as(kKeepFile, sav.substr(sav.find_last_of("\\:") + 1));
}

// An image with no line of text and no field: nothing to keep.
bool empty_image(const std::vector<std::string>& recs) {
  return recs.size() == 2 && recs[0] == "*0";
}

}  // namespace

std::string save_on_signal(Context& c) {
  const std::string name = c.image_name();
  std::string written;
  // A dialog waiting for a key may stand in another directory: the image
  // names are the run's, from C:\ as it started.
  c.dos.SETDRV(2);
  c.dos.CHDIR("\\");
  if (!name.empty()) {
    try {
      const std::vector<std::string> held = imagefile::held_records(c);
      std::vector<std::string> on_disk;
      // Nothing painted is no work, whatever an image file of that name holds.
      const bool unchanged =
          empty_image(held) ||
          (imagefile::read_records(c, name + ".IMG", on_disk) && held == on_disk);
      if (!unchanged && keep_records(c, name, held) == 0) written = name + ".SAV";
    } catch (const core::RuntimeError&) {
      // The scratch file could not be read: nothing whole to keep.
    }
  }
  imagestore::delete_scratch(c);
  return written;
}

}  // namespace designer
