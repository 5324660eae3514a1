// No work lost on a hang-up: what the run holds goes beside the image file.
#include <string>
#include <vector>

#include "core/stage.h"
#include "designer/run.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"

namespace designer {

namespace {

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
      if (!unchanged && imagefile::write_records(c, name + ".SAV", held) == 0)
        written = name + ".SAV";
    } catch (const core::RuntimeError&) {
      // The scratch file could not be read: nothing whole to keep.
    }
  }
  imagestore::delete_scratch(c);
  return written;
}

}  // namespace designer
