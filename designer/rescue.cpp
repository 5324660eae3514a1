// No work lost on a hang-up or a failed save: what the run holds goes beside
// the image file, or where that cannot be, to this user's runtime directory.
#include <filesystem>
#include <string>
#include <vector>

#include "core/stage.h"
#include "designer/run.h"
#include "fileaccess/go.h"
#include "host/lock_file.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"

namespace designer {

namespace {

// A file number of its own: whatever the run had open stays as it was.
constexpr int kKeepFile = 31;

int write_all(Context& c, const std::vector<std::string>& recs) {
  for (const std::string& r : recs) {
    if (const int e = c.dos.write_line(kKeepFile, r)) {
      c.dos.discard(kKeepFile);
      return e;
    }
  }
  return 0;
}

// Writes the records to a new file beside name + ".SAV" (named after
// name + ".$SV"), which takes its place only once complete, so an older
// .SAV is never left half overwritten.
int keep_beside(Context& c, const std::string& name, const std::vector<std::string>& recs) {
  if (const int e = fileaccess::go(c, name + ".$SV", kKeepFile, 0, "N")) return e;
  if (const int e = write_all(c, recs)) return e;
  return c.dos.commit_as(kKeepFile, dos::leaf_of(name + ".SAV"));
}

// The same in this user's runtime directory, under a name of that place's
// own; its host path, or empty.
std::string keep_elsewhere(Context& c, const std::string& name,
                           const std::vector<std::string>& recs) {
  std::filesystem::path host = c.dos.host_path(name + ".SAV");
  if (host.empty()) host = c.dos.root() / dos::leaf_of(name + ".SAV");
  std::filesystem::path to;
  if (!host::runtime_file(host, to).empty() || c.dos.open_new_file(kKeepFile, to) != 0) return "";
  if (write_all(c, recs) != 0 || c.dos.commit_as(kKeepFile, to.filename().string()) != 0) return "";
  return to.string();
}

// A dialog waiting for a key may stand in another directory: the image
// names are the run's, from C:\ as it started.
void back_to_start(Context& c) {
  c.dos.SETDRV(2);
  c.dos.CHDIR("\\");
}

// An image with no line of text and no field: nothing to keep.
bool empty_image(const std::vector<std::string>& recs) {
  return recs.size() == 2 && recs[0] == "*0";
}

// What the run holds, kept for the image placed as name.
std::string keep_work_as(Context& c, const std::string& name) {
  try {
    const std::vector<std::string> held = imagefile::held_records(c);
    std::vector<std::string> on_disk;
    // Nothing painted is no work, whatever an image file of that name holds.
    if (empty_image(held) ||
        (imagefile::read_records(c, name + ".IMG", on_disk) && held == on_disk))
      return "";
    if (keep_beside(c, name, held) == 0) return c.image_name() + ".SAV";
    return keep_elsewhere(c, name, held);
  } catch (const core::RuntimeError&) {
    return "";  // the scratch file could not be read: nothing whole to keep
  }
}

}  // namespace

std::string keep_work(Context& c) {
  if (c.image_name().empty()) return "";
  back_to_start(c);
  return keep_work_as(c, placed_image_name(c));
}

std::string save_on_signal(Context& c) {
  if (c.image_name().empty()) return "";
  back_to_start(c);
  // A run that never took its image (another designer's, say) leaves every
  // file of it to the run that holds it.
  const std::string name = placed_image_name(c);
  if (!c.dos.locked(name)) return "";
  const std::string kept = keep_work_as(c, name);
  imagestore::delete_scratch(c);
  return kept;
}

}  // namespace designer
