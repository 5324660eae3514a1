/*
 * Finds work kept beside an image, asks the user about it and carries out the answer.
 * offer_saved_work drives the whole path: find_saved_work fills a SavedWork with the names and
 * host paths, ask_saved_work turns a key into a choice, and use_saved_work or remove_saved_work
 * acts on it under the image's lock. The SavedWork is a snapshot, so img_exists tells what stood
 * there when it was found, not after the renames. Failures come back as text for the menu's
 * message row.
 */
#include "qf/saved_work.h"

#include <cstdio>
#include <ctime>

#include "core/text.h"
#include "dos/dos.h"
#include "host/host_files.h"
#include "qf/qf_text.h"

namespace qf {

namespace fs = std::filesystem;

namespace {

// Local time to the minute, such as 2001-02-03 04:05. It is empty when the time cannot be told,
// and the screen then leaves out the brackets around it.
std::string when_written(const fs::path& p) {
  const auto written = host::last_written(p);
  if (!written) return "";
  const std::time_t t = std::chrono::system_clock::to_time_t(*written);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

}  // namespace

std::optional<SavedWork> find_saved_work(const fs::path& drive_c, const std::string& image_name) {
  if (image_name.empty()) return std::nullopt;
  const dos::Dos d(drive_c, nullptr);
  SavedWork w;
  w.name = image_name;
  w.sav_name = image_name + ".SAV";
  w.img_name = image_name + ".IMG";
  w.bak_name = image_name + ".BAK";
  w.sav = d.host_path(w.sav_name);
  w.img = d.host_path(w.img_name);
  if (w.sav.empty() || !host::is_lone_regular_file(w.sav)) return std::nullopt;
  w.img_exists = !w.img.empty() && host::is_regular_host_file(w.img);
  // A time that cannot be told counts as the oldest, so the image wins.
  constexpr auto kOldest = std::chrono::system_clock::time_point::min();
  // A tie goes to the image as well: with both files written at the same instant there is nothing
  // to offer. If only the image's time cannot be told, the kept work counts as newer.
  if (w.img_exists &&
      host::last_written(w.sav).value_or(kOldest) <= host::last_written(w.img).value_or(kOldest))
    return std::nullopt;
  w.drive_c = drive_c;
  return w;
}

// Narrows find_saved_work to one run by comparing the kept file with the block as well as with the
// image. A file written at the same instant as the block still counts; a time that cannot be told
// for either one rules it out.
std::optional<SavedWork> kept_by_run(const fs::path& drive_c, const fs::path& block,
                                     const std::string& image_name) {
  std::optional<SavedWork> w = find_saved_work(drive_c, image_name);
  if (!w) return std::nullopt;
  const auto handed = host::last_written(block);
  const auto kept = host::last_written(w->sav);
  if (!handed || !kept || *kept < *handed) return std::nullopt;
  return w;
}

namespace {

// The image's lock, held while its files are renamed or removed.
bool not_in_use(dos::Dos& d, const SavedWork& w, std::string& why) {
  // The caller's own Dos takes the lock, and the same object then does the renames or the removal.
  const dos::LockResult l = d.lock(w.name);
  switch (l.kind) {
    case dos::LockResult::Kind::Held:
      return true;
    case dos::LockResult::Kind::InUse:
      why = w.name + " is in use by another designer";
      break;
    case dos::LockResult::Kind::InTheWay:
      why = w.name + ".LCK is in the way: it is not a file";
      break;
    case dos::LockResult::Kind::Failed:
      why = w.name + " cannot be locked (" + l.why + ")";
      break;
  }
  why += "; " + w.sav_name + " is left as it is";
  return false;
}

}  // namespace

bool use_saved_work(const SavedWork& w, std::string& why) {
  dos::Dos d(w.drive_c, nullptr);
  if (!not_in_use(d, w, why)) return false;
  // The image is moved aside first, so that its name is free for the kept work. If this step
  // fails, neither file has changed its name.
  if (w.img_exists) {
    if (const int e = d.rename(w.img_name, w.bak_name)) {
      why =
          "cannot keep " + w.img_name + " as " + w.bak_name + " (error " + std::to_string(e) + ")";
      return false;
    }
  }
  const int e = d.rename(w.sav_name, w.img_name);
  if (e == 0) return true;
  // The reason is put together before the undo below, so it gives the error of the rename that
  // failed.
  why = "cannot rename " + w.sav_name + " to " + w.img_name + " (error " + std::to_string(e) + ")";
  if (w.img_exists) d.rename(w.bak_name, w.img_name);  // the image as it was
  return false;
}

bool remove_saved_work(const SavedWork& w, std::string& why) {
  dos::Dos d(w.drive_c, nullptr);
  if (!not_in_use(d, w, why)) return false;
  const int e = d.remove(w.sav_name);
  if (e == 0) return true;
  why = "cannot remove " + w.sav_name + " (error " + std::to_string(e) + ")";
  return false;
}

SavedChoice ask_saved_work(console::Screen& s, console::KeyInput& in, const SavedWork& w) {
  titled_screen(s, "qf - work kept after a hang-up");
  text_at(s, 5, 5, "The designer was ended by a hang-up or a signal and kept its work in", kNormal);
  const std::string when = when_written(w.sav);
  text_at(
      s, 6, 5,
      w.sav_name + (when.empty() ? "" : " (" + when + ")") +
          (w.img_exists ? ", newer than " + w.img_name + "." : "; there is no " + w.img_name + "."),
      kNote);
  text_at(
      s, 9, 7,
      "U  use it as the image" +
          (w.img_exists ? " (" + w.img_name + " is kept as " + w.bak_name + ")" : std::string()),
      kNormal);
  text_at(s, 10, 7, "R  remove it", kNormal);
  text_at(s, 11, 7, "L  leave it for now (Esc)", kNormal);
  text_at(s, 13, 5, "Choose U, R or L: ", kNote);
  s.set_cursor(13, 23);
  s.show_cursor(true);
  for (;;) {
    const console::KeyEvent k = console::GETKEY(in);
    // Setting bit 0x20 folds capitals into small letters: U is 0x55 and becomes 0x75, u. Keys of
    // another kind become 0, which matches no letter, so Esc is compared as a whole event.
    const int ch = k.kind == 1 ? k.code | 0x20 : 0;
    SavedChoice c;
    if (ch == 'u') {
      c = SavedChoice::Use;
    } else if (ch == 'r') {
      c = SavedChoice::Remove;
    } else if (ch == 'l' || k == console::key::Esc) {
      c = SavedChoice::Leave;
    } else {
      s.bell();
      continue;
    }
    s.show_cursor(false);
    return c;
  }
}

std::string offer_saved_work(console::Screen& s, console::KeyInput& in, const fs::path& drive_c,
                             MenuValues& v, SavedChoice* done) {
  // Set before anything can return, so that no saved work, a refusal and a failed rename all
  // report Leave. It changes only after the files have.
  if (done) *done = SavedChoice::Leave;
  const std::optional<SavedWork> w = find_saved_work(drive_c, v.image_name);
  if (!w) return {};
  std::string why;
  switch (ask_saved_work(s, in, *w)) {
    case SavedChoice::Use:
      if (!use_saved_work(*w, why)) return why;
      if (done) *done = SavedChoice::Use;
      // A new image's kept work holds its marks but no field table yet: only
      // image mode 2 finds its fields when it is saved (mode 3 keeps the
      // table, so its SAVE would go back to the painter for ever).
      if (v.image_mode == 1) v.image_mode = 2;
      return w->sav_name + " is now " + w->img_name +
             (w->img_exists ? "; the old image is " + w->bak_name : std::string());
    case SavedChoice::Remove:
      if (!remove_saved_work(*w, why)) return why;
      if (done) *done = SavedChoice::Remove;
      return w->sav_name + " removed";
    case SavedChoice::Leave:
      break;
  }
  return {};
}

}  // namespace qf
