/*
 * Turns the menu's values into a hand-over block and back, reads the block's result codes as words
 * for the user, and parses the command line. Options are first gathered as optional values, then
 * laid over defaults or values read from a block, and checked by validate before a run without the
 * menu. to_block clears the result codes and sets a started mark; outcome_of, unanswered and
 * describe later rely on both to tell a block never used from a run that gave no answer.
 */
#include "qf/qf_model.h"

#include <utility>

#include "core/options.h"
#include "core/text.h"
#include "dos/dos.h"
#include "host/host_files.h"
#include "qf/qf_text.h"

namespace qf {
namespace {

using core::Item;

// validate applies this limit to the printer device and the two paths; the image name has a
// tighter one of 64.
constexpr size_t kMaxText = 255;
constexpr size_t kMaxQueue = 2000;

// Code page 437 bytes that can stand in a text item: no control characters.
bool printable(const std::string& s) {
  // The unsigned type matters: where char is signed, bytes from 128 up would be negative and fail
  // the test against 32, although code page 437 has characters there.
  for (unsigned char c : s)
    if (c < 32 || c == 127) return false;
  return true;
}

// Returns an empty string when the text is acceptable, which an empty text is. Length is tested
// first, so a text that is both too long and holds a control character is reported as too long.
std::string check_text(const char* what, const std::string& s, size_t max) {
  if (s.size() > max) return std::string(what) + " is longer than " + std::to_string(max);
  if (!printable(s)) return std::string(what) + " holds a control character";
  return {};
}

std::string check_range(const char* what, int v, int lo, int hi) {
  if (v >= lo && v <= hi) return {};
  return std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi);
}

void set_started(core::Handover& hb) {
  // The block has no item here; an integer write at the raw offset keeps
  // the layout of the other items.
  hb.set_int(static_cast<Item>(kStartedOffset), kStartedMark);
}

// Must read the same offset through the same cast as set_started, since the two share no named
// item.
bool was_started(const core::Handover& hb) {
  return hb.get_int(static_cast<Item>(kStartedOffset)) == kStartedMark;
}

}  // namespace

// Returns the first complaint in the order of the list, or an empty string when all values pass.
// The ranges for mode, function, number and menu options are repeated in kSetters, so a change to
// one belongs in both.
std::string validate(const MenuValues& v) {
  if (v.image_name.empty()) return "Image name must not be empty";
  const std::string errors[] = {
      check_text("Image name", v.image_name, 64),
      check_range("Image mode", v.image_mode, 1, 3),
      check_range("Function", v.function_code, 1, 3),
      check_range("Image number", v.image_number, 1, 6),
      check_range("Background colour", v.colours.background, 0, 15),
      check_range("Text colour", v.colours.text, 0, 15),
      check_range("Highlight colour", v.colours.highlight, 0, 15),
      check_range("Error colour", v.colours.error, 0, 15),
      check_range("Prompt colour", v.colours.prompt, 0, 15),
      check_text("Printer device", v.printer_device, kMaxText),
      check_text("Data path", v.data_path, kMaxText),
      check_text("Home path", v.home_path, kMaxText),
      check_range("Menu options", v.menu_options, 0, 32767),
      check_text("Answer queue", v.answer_queue, kMaxQueue),
  };
  for (const auto& e : errors)
    if (!e.empty()) return e;
  return {};
}

// Overwrites the items named here and leaves the rest of hb as it was, so a block loaded from a
// file keeps its other contents.
void to_block(const MenuValues& v, core::Handover& hb) {
  hb.set_text(Item::answer_queue, v.answer_queue);
  // validate stops menu options at 32767, the largest int16_t, so values it has passed go through
  // these casts unchanged.
  hb.set_int(Item::menu_options, static_cast<int16_t>(v.menu_options));
  hb.set_text(Item::data_path, v.data_path);
  hb.set_text(Item::home_path, v.home_path);
  hb.set_text(Item::printer_device, v.printer_device);
  core::set_colours(hb, v.colours);
  hb.set_int(Item::image_mode, static_cast<int16_t>(v.image_mode));
  hb.set_int(Item::function_code, static_cast<int16_t>(v.function_code));
  hb.set_text(Item::image_name, v.image_name);
  hb.set_int(Item::image_number, static_cast<int16_t>(v.image_number));
  // Results of an earlier run must go: a block used again would otherwise report the old outcome
  // if the new run ended without writing its codes. With the mark set below, these zeros are the
  // state unanswered looks for.
  for (Item it : {Item::run_marker, Item::help_topic, Item::quit_code, Item::quit_code_2})
    hb.set_int(it, 0);
  set_started(hb);
}

// Takes the values as the block holds them, without range checks. The result codes are left out,
// so they have to be read from the block itself.
MenuValues from_block(const core::Handover& hb) {
  MenuValues v;
  v.answer_queue = hb.get_text(Item::answer_queue);
  v.menu_options = hb.get_int(Item::menu_options);
  v.data_path = hb.get_text(Item::data_path);
  v.home_path = hb.get_text(Item::home_path);
  v.printer_device = hb.get_text(Item::printer_device);
  v.colours = core::get_colours(hb);
  v.image_mode = hb.get_int(Item::image_mode);
  v.function_code = hb.get_int(Item::function_code);
  v.image_name = hb.get_text(Item::image_name);
  v.image_number = hb.get_int(Item::image_number);
  return v;
}

Outcome outcome_of(const core::Handover& hb) {
  const int rm = hb.get_int(Item::run_marker), qc = hb.get_int(Item::quit_code);
  const int qc2 = hb.get_int(Item::quit_code_2);
  // A block with the mark set goes on to the code tests even when all three codes are zero.
  // quit_code_2 has a say in this test alone.
  if (!was_started(hb) && rm == 0 && qc == 0 && qc2 == 0) return Outcome::NotStarted;
  if (qc == kQuitCode) {
    if (rm == kSavedMarker) return Outcome::Saved;
    if (rm == 0) return Outcome::LeftUnsaved;
    return Outcome::Other;
  }
  // The saved marker without the quit code counts as a fatal end, not as a save; both must be
  // present for Saved.
  return rm == kSavedMarker ? Outcome::Fatal : Outcome::Other;
}

namespace {

// Kept leaves the switch for the sentence at the end, while the other two fates say what has since
// become of the work.
std::string kept_words(const KeptWork& k) {
  const std::string ended = "The designer was ended from outside; its work ";
  switch (k.fate) {
    case KeptFate::Kept:
      break;
    case KeptFate::Used:
      return ended + "in " + k.sav_name + " is now " + k.img_name + ".";
    case KeptFate::Removed:
      return ended + "in " + k.sav_name + " was removed.";
  }
  return ended + "was kept in " + k.sav_name + ".";
}

std::string outcome_words(Outcome o) {
  switch (o) {
    case Outcome::NotStarted:
      break;
    case Outcome::Saved:
      return "The image was saved.";
    case Outcome::LeftUnsaved:
      return "The designer was left without saving.";
    case Outcome::Fatal:
      return "The designer ended after a fatal error (the quit codes were not set).";
    case Outcome::Other:
      return "The designer ended without a known result.";
  }
  return {};
}

// The order of the tests is the order of precedence: a note about the run outranks the codes,
// because the codes in the block may not be that run's answer, as when the block file could not be
// written. An empty result means there is nothing to tell.
std::string result_words(const core::Handover& hb, const RunNotes& n) {
  if (n.in_use)
    return "The image " + printable_text(*n.in_use) +
           " was in use by another designer; nothing was changed.";
  if (n.not_locked)
    return "The image " + printable_text(hb.get_text(Item::image_name)) + " could not be locked (" +
           printable_text(*n.not_locked) + "); nothing was changed.";
  if (n.unhanded)
    return "The designer could not hand its codes back: the block file was not written.";
  if (n.disk_error)
    return "The designer ended on a disk error (error " + printable_text(*n.disk_error) +
           "); the image was not saved.";
  // A run that never wrote its block back did not end by itself; the work
  // it kept says how it ended.
  if (unanswered(hb) && !n.kept.sav_name.empty()) return kept_words(n.kept);
  // An unanswered block with no kept work also ends up here and is judged by its codes.
  return outcome_words(outcome_of(hb));
}

}  // namespace

// Asks for the same three zeros as NotStarted but with the mark set, so the two can't both hold
// for one block.
bool unanswered(const core::Handover& hb) {
  return was_started(hb) && hb.get_int(Item::run_marker) == 0 && hb.get_int(Item::quit_code) == 0 &&
         hb.get_int(Item::quit_code_2) == 0;
}

// Gives either no lines or exactly two: the sentence first, then the raw codes. When the codes
// were not handed back, the reason takes the place of the second line.
std::vector<std::string> describe(const core::Handover& hb, const RunNotes& notes) {
  const std::string words = result_words(hb, notes);
  if (words.empty()) return {};
  if (notes.unhanded) return {words, printable_text(*notes.unhanded)};
  return {words, "run_marker " + std::to_string(hb.get_int(Item::run_marker)) + "  quit_code " +
                     std::to_string(hb.get_int(Item::quit_code)) + "  quit_code_2 " +
                     std::to_string(hb.get_int(Item::quit_code_2))};
}

namespace {

// The constant true lets a setter end in this call, as in the image setter, where the test for an
// empty value comes first.
bool set_text(std::optional<std::string>& dst, const std::string& s) {
  dst = s;
  return true;
}

// Both bounds are inclusive. On a bad number or one out of range dst stays as it was, so an option
// not set and an option refused both leave it alone.
bool set_int(std::optional<int>& dst, const std::string& s, int lo, int hi) {
  int v = 0;
  if (!core::parse_int(s, v) || v < lo || v > hi) return false;
  dst = v;
  return true;
}

// Returns false so that a caller can store the reason and fail in one statement.
bool refuse(std::string& why, std::string reason) {
  why = std::move(reason);
  return false;
}

// Action::Menu stands for no action chosen yet. Repeating an action is accepted, so --run --run
// passes, while --run --help is refused whichever comes first.
bool set_action(Options& o, Action a, std::string& why) {
  if (o.action != Action::Menu && o.action != a)
    return refuse(why, "--run, --show, --keytest, --help and --version exclude each other");
  o.action = a;
  return true;
}

// The options in getopt_long's form; `val` indexes kSetters for the options
// with a value, and is a letter or a code above them for the actions.
enum Code {
  // The codes from here to kBlock run from 0 to 10 and must keep the order of kSetters. A new
  // option with a value needs its entry at the same position in both.
  kImage,
  kMode,
  kFunction,
  kNumber,
  kQueue,
  kDataPath,
  kHomePath,
  kPrinter,
  kMenuOptions,
  kColours,
  kBlock,
  kRun = 100,
  kKeyTest,
  kShow,
  // This code is 103, one below the letter h (104) used for --help. A further code added after it
  // would clash with that letter in take's switch.
  kReplace
};

using Setter = bool (*)(Options&, const std::string&);
// Each setter returns false for a value it won't accept. The image name and the block file may not
// be empty; the other texts may, so an empty value can clear one that a block supplied.
constexpr Setter kSetters[] = {
    [](Options& o, const std::string& s) { return !s.empty() && set_text(o.image_name, s); },
    [](Options& o, const std::string& s) { return set_int(o.image_mode, s, 1, 3); },
    [](Options& o, const std::string& s) { return set_int(o.function_code, s, 1, 3); },
    [](Options& o, const std::string& s) { return set_int(o.image_number, s, 1, 6); },
    [](Options& o, const std::string& s) { return set_text(o.answer_queue, s); },
    [](Options& o, const std::string& s) { return set_text(o.data_path, s); },
    [](Options& o, const std::string& s) { return set_text(o.home_path, s); },
    [](Options& o, const std::string& s) { return set_text(o.printer_device, s); },
    [](Options& o, const std::string& s) { return set_int(o.menu_options, s, 0, 32767); },
    [](Options& o, const std::string& s) {
      // Parsed into a local first, so a faulty list leaves any colours given earlier untouched.
      Colours c;
      if (!core::parse_colours(s, c)) return false;
      o.colours = c;
      return true;
    },
    [](Options& o, const std::string& s) { return !s.empty() && set_text(o.block, s); },
};

// A null flag pointer makes getopt_long return the last column as the option's code. The row of
// zeros ends the table and has to stay last.
constexpr option kLongOptions[] = {
    {"image", required_argument, nullptr, kImage},
    {"mode", required_argument, nullptr, kMode},
    {"function", required_argument, nullptr, kFunction},
    {"number", required_argument, nullptr, kNumber},
    {"queue", required_argument, nullptr, kQueue},
    {"data-path", required_argument, nullptr, kDataPath},
    {"home-path", required_argument, nullptr, kHomePath},
    {"printer", required_argument, nullptr, kPrinter},
    {"menu-options", required_argument, nullptr, kMenuOptions},
    {"colours", required_argument, nullptr, kColours},
    {"block", required_argument, nullptr, kBlock},
    {"run", no_argument, nullptr, kRun},
    {"replace", no_argument, nullptr, kReplace},
    {"keytest", no_argument, nullptr, kKeyTest},
    {"show", required_argument, nullptr, kShow},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// One option getopt_long returned, with its value.
bool take(Options& o, int code, const std::string& value, const std::string& as, std::string& why) {
  switch (code) {
    case 'h':
      return set_action(o, Action::Help, why);
    case 'V':
      return set_action(o, Action::Version, why);
    case kRun:
      return set_action(o, Action::Run, why);
    case kKeyTest:
      return set_action(o, Action::KeyTest, why);
    case kReplace:
      o.replace = true;
      return true;
    case kShow:
      // The action is checked before the block is stored. As --show fills o.block itself, a file
      // name given besides it is refused as an unexpected argument.
      if (!set_action(o, Action::Show, why)) return false;
      o.block = value;
      return true;
    default:
      // The code is used directly as an index, so an option without an entry in kSetters needs a
      // case of its own above.
      if (!kSetters[code](o, value))
        return refuse(why, "invalid value for " + as + ": " + value +
                               (code == kColours ? " (five colours, each 0 to 15)" : ""));
      return true;
  }
}

}  // namespace

// Works on a local copy and assigns out at the very end, so out is unchanged when parsing fails.
bool parse_args(const std::vector<std::string>& args, Options& out, std::string& why) {
  Options o;
  std::vector<std::string> rest;
  const auto take_one = [&o](int code, const std::string& value, const std::string& as,
                             std::string& why) { return take(o, code, value, as, why); };
  if (!core::read_options(args, ":hV", kLongOptions, take_one, rest, why)) return false;
  for (const std::string& a : rest) {
    // One bare argument may name the block file, and only if no option has. With "a.blk b.blk" the
    // first is taken and the second is refused.
    if (o.block) return refuse(why, "unexpected argument: " + a);
    o.block = a;
  }
  // These checks wait until every argument has been read, so the options may come in any order.
  if (o.action == Action::Run && !o.image_name) return refuse(why, "--run needs --image");
  if (o.replace && o.action != Action::Run)
    return refuse(why, "--replace goes with --run (the menu asks instead)");
  out = o;
  return true;
}

// Copies just the options that were given. If the block says mode 2 and function 1, --mode 3
// changes the mode to 3 and function 1 stays.
void apply(const Options& o, MenuValues& v) {
  if (o.image_name) v.image_name = *o.image_name;
  if (o.image_mode) v.image_mode = *o.image_mode;
  if (o.function_code) v.function_code = *o.function_code;
  if (o.image_number) v.image_number = *o.image_number;
  if (o.colours) v.colours = *o.colours;
  if (o.printer_device) v.printer_device = *o.printer_device;
  if (o.data_path) v.data_path = *o.data_path;
  if (o.home_path) v.home_path = *o.home_path;
  if (o.menu_options) v.menu_options = *o.menu_options;
  if (o.answer_queue) v.answer_queue = *o.answer_queue;
}

// Repeats by hand the option names of kLongOptions and the ranges the setters enforce, so it has
// to be changed along with them.
std::string usage() {
  return "usage: qf [BLOCKFILE]              the menu; starts xelo1 BLOCKFILE\n"
         "       qf --image NAME --mode M --function F [--number N] [--queue TEXT]\n"
         "          [--data-path P] [--home-path P] [--printer DEV] [--menu-options N]\n"
         "          [--colours BG,TEXT,HIGHLIGHT,ERROR,PROMPT] [--block FILE]\n"
         "          [--run [--replace]]       the menu filled in; with --run, no menu:\n"
         "                                    write the block and start xelo1 at once\n"
         "       qf --show FILE               print what a handed-back block says\n"
         "       qf --keytest                 show the (kind, code) of every key\n"
         "       qf --help | --version\n"
         "A value follows its option as the next argument or after '='; a long\n"
         "option may be shortened while it stays unambiguous; '--' ends the options.\n"
         "Image mode: 1 new, 2 existing in memory, 3 existing paged.\n"
         "Function: 1 paint, 2 change field attributes, 3 help texts. Number: 1-6.\n"
         "Colours: 0-15 each (default 1,7,15,12,14).\n"
         "Image mode 1 with a name whose image file exists: the menu asks before it\n"
         "starts the designer, whose save would replace the file; --run refuses\n"
         "unless --replace is given.\n"
         "Without a block file, qf makes a private block file for the run in\n"
         "$XDG_RUNTIME_DIR/xelo1 (else $TMPDIR/xelo1-UID, or /tmp/xelo1-UID) and\n"
         "removes it when the run is over.\n";
}

std::filesystem::path image_file_on_c(const std::filesystem::path& drive_c,
                                      const std::string& image_name) {
  // Without this test an empty name would go on to look for a file called just .IMG.
  if (image_name.empty()) return {};
  const std::filesystem::path p = dos::Dos(drive_c, nullptr).host_path(image_name + ".IMG");
  // An empty path covers a name that can't be resolved, a missing file and something that is not a
  // regular file, such as a directory; callers test for empty alone.
  return !p.empty() && host::is_regular_host_file(p) ? p : std::filesystem::path();
}

}  // namespace qf
