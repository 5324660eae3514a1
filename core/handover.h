// The hand-over block exchanged with the menu program, and the block file
// that carries it: the 96-byte block (16-bit little-endian integers at fixed
// offsets; text items as offset/count pairs into the file) followed by the
// characters of the text items.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace core {

constexpr size_t kBlockSize = 96;
// The largest block file a text item can reach into: an offset and a count
// of 16 bits each. A larger file holds nothing of the block.
constexpr size_t kMaxBlockFileBytes = 0xFFFF + 0xFFFF;

// Offsets of the items this system reads or writes.
enum class Item : uint16_t {
  answer_queue = 0,
  menu_options = 4,
  data_path = 10,
  home_path = 14,
  printer_device = 18,
  background_colour = 22,
  highlight_colour = 24,
  error_colour = 26,
  text_colour = 30,
  prompt_colour = 36,
  run_marker = 40,
  image_mode = 42,
  function_code = 44,
  help_topic = 50,
  quit_code = 66,
  quit_code_2 = 68,
  image_name = 84,
  image_number = 92,
};

// The block as a file image: every byte is kept, so items this system does
// not know travel unchanged.
class Handover {
 public:
  Handover();  // a zeroed block with empty texts

  // Parses a block file's bytes; false with a reason when it is shorter than
  // the block or a text item points outside the file.
  static bool parse(const std::vector<uint8_t>& bytes, Handover& out, std::string& why);
  // The file's bytes: the block, the old characters unchanged, then the
  // characters of texts set since the parse, their items pointing there.
  std::vector<uint8_t> serialize() const;

  int16_t get_int(Item it) const;
  void set_int(Item it, int16_t v);
  std::string get_text(Item it) const;
  void set_text(Item it, const std::string& v);

  // Raw access for tests and the menu program.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::string stored_text(Item it) const;

  std::vector<uint8_t> bytes_;               // block plus the characters after it, as read
  std::map<uint16_t, std::string> changed_;  // texts set since, by item offset
};

// The five colour words of the block, as a menu hands them to a program:
// the menu program's defaults, each 0 to 15.
struct Colours {
  int background = 1, text = 7, highlight = 15, error = 12, prompt = 14;
  bool operator==(const Colours&) const = default;
};
// "BG,TEXT,HIGHLIGHT,ERROR,PROMPT", each a number 0 to 15; false (c
// unchanged or partly set) when s is not that.
bool parse_colours(const std::string& s, Colours& c);
Colours get_colours(const Handover& hb);
void set_colours(Handover& hb, const Colours& c);

// Reads and writes a block file. read_block_file fails (false, reason) for a
// missing file, for anything but a regular file, and for one larger than
// kMaxBlockFileBytes (refused before it is read); write_block_file writes
// a new file and renames it over the old, and where that cannot be done
// (a full or renaming-refusing disk) rewrites the old file in place; a
// failed write never leaves half a block.
bool read_block_file(const std::filesystem::path& p, Handover& out, std::string& why);
bool write_block_file(const std::filesystem::path& p, const Handover& hb, std::string& why);

// Set in the menu program's environment when the designer could not write
// the block file at hand-back; its value says why.
constexpr char kUnhandedEnv[] = "XELO1_CODES_NOT_HANDED_BACK";
// Set in the menu program's environment when the designer handed back at
// once because another designer holds the image; its value is the image's
// name as the block gave it.
constexpr char kInUseEnv[] = "XELO1_IMAGE_IN_USE";
// Set in the menu program's environment when the designer handed back at
// once because the image could not be locked; its value says why.
constexpr char kNotLockedEnv[] = "XELO1_IMAGE_NOT_LOCKED";
// Set in the menu program's environment when the run ended through the
// disk-error case: its codes look like those of a save, so the menu would
// otherwise say the image was saved. Its value is the error code.
constexpr char kDiskErrorEnv[] = "XELO1_ENDED_ON_DISK_ERROR";
// All that the designer tells the menu program beside the block.
constexpr const char* kDesignerNotesEnv[] = {kUnhandedEnv, kInUseEnv, kNotLockedEnv, kDiskErrorEnv};

}  // namespace core
