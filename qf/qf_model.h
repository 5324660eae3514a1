// The menu program's values and how they travel: to and from the hand-over
// block, from the command line, and the words for what the designer handed
// back. No terminal, no files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/handover.h"

namespace qf {

// A block position the designer neither reads nor writes: qf sets it when it
// hands the block to xelo1, so a block that comes back is known as such.
constexpr size_t kStartedOffset = 94;
constexpr int16_t kStartedMark = 1;

constexpr int16_t kSavedMarker = 4000;  // run_marker after a run that saved
constexpr int16_t kQuitCode = -14;      // quit_code of a normal end
constexpr int16_t kQuitCode2 = -15;     // quit_code_2 of a normal end in image mode 3

using Colours = core::Colours;

struct MenuValues {
  std::string image_name;
  int image_mode = 1;     // 1 new, 2 existing in memory, 3 existing paged
  int function_code = 1;  // 1 paint, 2 change field attributes, 3 help texts
  int image_number = 1;   // 1..6
  Colours colours;
  std::string printer_device = "LPT1:";
  std::string data_path = "C:";
  std::string home_path = "C:\\";
  int menu_options = 0;
  std::string answer_queue;
  bool operator==(const MenuValues&) const = default;
};

// Why the values cannot be handed to the designer, or empty when they can.
std::string validate(const MenuValues& v);

// Fills every item the designer reads; items qf does not know stay as they
// are. The items the designer writes are reset, so its answer can be told
// from what was handed in, and the block is marked as started.
void to_block(const MenuValues& v, core::Handover& hb);
MenuValues from_block(const core::Handover& hb);

// What a block says about the designer's run.
enum class Outcome {
  NotStarted,   // the block never went to the designer
  Saved,        // run_marker 4000, quit_code -14
  LeftUnsaved,  // run_marker 0, quit_code -14
  Fatal,        // started (run_marker 4000) but the quit codes were not set
  Other,        // any other combination
};
Outcome outcome_of(const core::Handover& hb);
// Whether the block is still as qf handed it in: the designer never wrote
// it back, so it did not end by itself.
bool unanswered(const core::Handover& hb);

// The work that a run ended from outside kept in NAME.SAV, and what became
// of it at the menu's start.
enum class KeptFate { Kept, Used, Removed };
struct KeptWork {
  std::string sav_name;  // "" when the run kept none
  std::string img_name;
  KeptFate fate = KeptFate::Kept;
};

// What is known of a run besides its block's codes.
struct RunNotes {
  KeptWork kept;
  std::optional<std::string> unhanded;    // why the designer could not write the block back
  std::optional<std::string> in_use;      // the image another designer held
  std::optional<std::string> disk_error;  // the error code of a disk failure that ended the run
  std::optional<std::string> not_locked;  // why the designer could not lock the image
};

// The result in words, then a detail line: the codes, or why they were not
// handed back. Empty for a block never handed to the designer.
std::vector<std::string> describe(const core::Handover& hb, const RunNotes& notes = {});

// The command line.
enum class Action { Menu, Run, Show, KeyTest, Help, Version };

struct Options {
  Action action = Action::Menu;
  std::optional<std::string> block;  // --block FILE, a lone BLOCKFILE, or --show FILE
  std::optional<std::string> image_name, printer_device, data_path, home_path, answer_queue;
  std::optional<int> image_mode, function_code, image_number, menu_options;
  std::optional<Colours> colours;
  bool replace = false;  // --replace: a new image may replace an image file of its name
};

// Parses the arguments after the program name with getopt_long: a value
// after "=" or as the next argument, any unambiguous prefix of a long option,
// "--" before a block file name that starts with "-". False with a reason.
bool parse_args(const std::vector<std::string>& args, Options& out, std::string& why);
// Lays the values given on the command line over v.
void apply(const Options& o, MenuValues& v);

std::string usage();

// The image file NAME.IMG of drive C: as the designer finds it (letter
// case ignored); empty when there is no such regular file.
std::filesystem::path image_file_on_c(const std::filesystem::path& drive_c,
                                      const std::string& image_name);

}  // namespace qf
