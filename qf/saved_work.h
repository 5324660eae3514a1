// Work a designer run kept in NAME.SAV when a hang-up or a termination
// signal ended it: found when newer than the image file NAME.IMG, offered to
// the user, and taken as the image or removed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "qf/qf_model.h"

namespace qf {

struct SavedWork {
  std::filesystem::path drive_c;
  std::string name;                          // the image's, NAME
  std::string sav_name, img_name, bak_name;  // DOS names: NAME.SAV, NAME.IMG, NAME.BAK
  std::filesystem::path sav, img;            // the host files
  bool img_exists = false;
};

// NAME.SAV of the image on drive C: (letter case ignored, as the designer
// finds files), when it is newer than NAME.IMG or there is no NAME.IMG. Only
// a file the designer could have left counts: a regular file with no other
// name, not a link to one.
std::optional<SavedWork> find_saved_work(const std::filesystem::path& drive_c,
                                         const std::string& image_name);

// The NAME.SAV left by the run that the block file was handed to: saved
// work written after the block, which only a run ended by a signal leaves,
// since a run that hands back writes the block last.
std::optional<SavedWork> kept_by_run(const std::filesystem::path& drive_c,
                                     const std::filesystem::path& block,
                                     const std::string& image_name);

// NAME.SAV becomes NAME.IMG; an image file there is kept as NAME.BAK (what
// stood at NAME.BAK is replaced, a link there never followed). False with a
// reason, nothing lost, when a rename fails. Both these and the removal are
// refused while a designer holds the image.
bool use_saved_work(const SavedWork& w, std::string& why);
bool remove_saved_work(const SavedWork& w, std::string& why);

enum class SavedChoice { Use, Remove, Leave };

// Tells the user about the saved work and asks: U use it as the image, R
// remove it, L (or Esc) leave it for now. Other keys sound the bell.
SavedChoice ask_saved_work(console::Screen& s, console::KeyInput& in, const SavedWork& w);

// At qf's start: when the image of v has saved work, asks about it and does
// what the user chose; an image taken from NAME.SAV is opened as an
// existing image. Returns the words for the menu's message row; done, when
// given, is set to what was done (Leave: nothing).
std::string offer_saved_work(console::Screen& s, console::KeyInput& in,
                             const std::filesystem::path& drive_c, MenuValues& v,
                             SavedChoice* done = nullptr);

}  // namespace qf
