// The run context: everything one run of the designer works on, handed to
// every routine instead of globals, so each routine can be driven alone.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/field_table.h"
#include "core/handover.h"
#include "dos/dos.h"

namespace core {

constexpr int kImageLines = 201;  // lines 1..200 on ten pages, 201 spare
constexpr int kLineWidth = 80;

// The image lines with the page and cursor.
struct ImageModel {
  std::array<std::string, kImageLines + 1> image_line{};  // 0 unused
  int page_offset = 0;                                    // 0, 20, .. 180
  int cursor_row = 1;                                     // 1..20
  int cursor_col = 1;                                     // 1..80
  int load_mode = 1;                                      // copy of image_mode
  int page_count = 0;
  std::array<int, 7> field_base{};   // by image_number 1..6
  std::array<int, 7> field_total{};  // by image_number 1..6
  int scan_limit = 0;
  int used_pages = 0;
  int damaged_line = 0;  // first line record of the wrong length in the last load, 0 none
  int cursor_line() const { return page_offset + cursor_row; }
};

// State of the painter's loop and its modes.
struct EditorState {
  int cursor_kind = 0;
  int key_kind = 0;
  int key_code = 0;
  int insert_mode = 0;  // -1 on
  int block_state = 0;  // 0 none, 1 painting, 2 defined
  int block_col = 0, block_width = 0, block_first = 0, block_last = 0;
  std::string block_message;
  std::array<std::string, 21> block_text{};
  int box_mode = 0;  // -1 on
  int corner_set = 0;
  int corner_row = 0, corner_col = 0;
  int special_mode = 0;  // -1 on
  int paint_mode = 1;
  int pen_direction = 2;
  int last_direction = 2;
  int change_char = 219;
  int change_step = 0;  // survives leaving the mode
  int typed_char = 0;
  int just_made_field = 0;  // entry NEWFIELD made for this key, 0 none
};

// Tables and work values of the field dialogs that live for the whole run.
struct DialogState {
  std::array<std::string, core::kMaxFields + 1> fld_names{};
  std::array<int16_t, core::kMaxFields + 1> fld_cols{};
  double check_day = 0;  // day number kept from field to field by the bound step
};

struct Context {
  Context(console::Screen& s, console::KeyInput& k, dos::Dos& d) : screen(s), keys(k), dos(d) {}

  console::Screen& screen;
  console::KeyInput& keys;
  dos::Dos& dos;

  Handover hb;
  ImageModel img;
  core::FieldTable ft;
  EditorState ed;
  DialogState dlg;

  std::string last_message;  // text of the last row-24 message
  int input_aborted = 0;     // set by the prompts: 1 after Up, Left or ESC
  bool in_use = false;       // another designer held the image: the run handed back at once
  std::string not_locked;    // why the image could not be locked: the run handed back at once
  int disk_error = 0;        // error code of the disk failure that ended the run, 0 none
  std::filesystem::path program_dir;  // where the menu program is found

  // Colour words of the hand-over block: the low four bits, all the video
  // hardware took of them, so no other value reaches an attribute's blink
  // or background bits.
  int background_colour() const { return colour(Item::background_colour); }
  int highlight_colour() const { return colour(Item::highlight_colour); }
  int error_colour() const { return colour(Item::error_colour); }
  int text_colour() const { return colour(Item::text_colour); }
  int prompt_colour() const { return colour(Item::prompt_colour); }
  int colour(Item it) const { return hb.get_int(it) & 15; }
  int menu_options() const { return hb.get_int(Item::menu_options); }
  int function_code() const { return hb.get_int(Item::function_code); }
  int image_number() const { return hb.get_int(Item::image_number); }
  // The entry of field_base / field_total of this image: only images 1 to 6
  // of a set have one, so any other number counts as the first image.
  int image_slot() const {
    const int k = image_number();
    return k >= 1 && k <= 6 ? k : 1;
  }
  std::string image_name() const { return hb.get_text(Item::image_name); }
};

}  // namespace core
