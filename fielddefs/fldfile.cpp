/*
 * Loads a list of names and column numbers into the shared dialog state and answers lookups on it.
 * The prompt loop repeats until a file opens or the user leaves; the lookups then read the same
 * tables, where entry 1 is the first used.
 */
#include "fielddefs/fldfile.h"

#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/fis.h"
#include "dialogs/menus.h"
#include "fileaccess/go.h"
#include "imagedef/convert.h"

namespace fielddefs {

using core::Context;
namespace {

constexpr int kFldFile = 30;
constexpr char kEndOfFile = '\x1a';

// Padding to 12 keeps both substr calls in range on a short line: "AAqty" gives the name "QTY" and
// the letters "AA".
void store_line(core::DialogState& d, int i, std::string_view line) {
  const std::string padded = core::fit(line, 12);
  d.fld_names[i] = core::upper(core::trim(padded.substr(2, 10)));
  d.fld_cols[i] = static_cast<int16_t>(imagedef::colnum(core::trim(padded.substr(0, 2))));
}

}  // namespace

void read_fld_file(Context& c, int fileno) {
  for (auto& n : c.dlg.fld_names) n.clear();
  c.dlg.fld_cols.fill(0);
  std::string line;
  for (int i = 1; i <= core::kMaxFields && c.dos.read_line(fileno, line) == 0; ++i) {
    // Without a byte 26, eof is npos and the whole line is stored; text before the byte still
    // counts as a last entry.
    const size_t eof = line.find(kEndOfFile);
    if (eof == 0) break;
    store_line(c.dlg, i, std::string_view(line).substr(0, eof));
    if (eof != std::string::npos) break;
  }
}

int fld_name_count(const core::DialogState& d) {
  int n = 0;
  while (n < core::kMaxFields && !d.fld_names[n + 1].empty()) ++n;
  return n;
}

// Unlike fld_name_count, the search passes over gaps: with entry 3 empty, entry 4 is still found.
int fld_entry_of(const core::DialogState& d, const std::string& name) {
  const std::string want = core::trim(name);
  if (d.fld_names[1].empty() || want.empty()) return 0;
  for (int i = 1; i <= core::kMaxFields; ++i)
    if (core::trim(d.fld_names[i]) == want) return i;
  return 0;
}

void FLDFILE(Context& c) {
  core::CLEARROW(c, 22);
  dialogs::DON(c, 10);
  for (;;) {
    core::SHOWINVERSE(c, "FIELD FILENAME:", 22, 1);
    std::string answer;
    int result = 0;
    dialogs::FIS(c, answer, 22, 17, "F", result);
    core::CLEARROW(c, 25);
    if (result == 20 || result == 23 || result == 34) break;
    if (result >= 41 && result <= 43) {
      core::SHOWERR(c, result - 40);
      continue;
    }
    if (result != 0) continue;
    const std::string name = answer + ".FLD";
    // Any file that cannot be read is refused here: the run and its unsaved
    // image must not end on the fatal screen for a list of names.
    if (dialogs::CHECK(c, name) != 0 || fileaccess::go(c, name, kFldFile, 0, "I") != 0) {
      core::SHOWERR(c, 17);
      continue;
    }
    // The old list is emptied only here, once the file is open, so a refused name leaves it
    // intact.
    read_fld_file(c, kFldFile);
    c.dos.close(kFldFile);
    break;
  }
  core::CLEARROW(c, 22);
}

}  // namespace fielddefs
