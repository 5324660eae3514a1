#include "dialogs/fis.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "dialogs/menus.h"
#include "fileaccess/go.h"

namespace dialogs {
namespace {

constexpr std::string_view kKinds = "ILVFO";
constexpr std::string_view kExtensions[] = {"IMG", "WKS", "EXT", "FLD", "OUT"};
constexpr size_t kMaxPicks = 100;
constexpr int kNameWidth = 40;
constexpr int kCheckFile = 15;

enum FisResult : int { kFisDone = 0, kFisBadName = 41, kFisBadDrive = 42 };

using core::trim;
using core::trim_right;
using core::upper;

bool refused(unsigned char ch) {
  return ch <= 32 || ch == '"' || ch == '+' || ch == ',' || ch == '.' || ch == '/' ||
         (ch >= ';' && ch <= '>') || ch == '[' || ch == ']';
}

// Puts the drive and directory that were current back, however FIS is left
// (a key script running out in a test leaves by an exception).
class PlaceKeeper {
 public:
  explicit PlaceKeeper(core::Context& c) : c_(c) {
    int st = 0;
    fileaccess::CURDIR(c_, dir_, drive_, st);
  }
  ~PlaceKeeper() {
    int st = 0;
    fileaccess::SETDRVDIR(c_, drive_, dir_, st);
  }
  PlaceKeeper(const PlaceKeeper&) = delete;
  PlaceKeeper& operator=(const PlaceKeeper&) = delete;

 private:
  core::Context& c_;
  std::string dir_, drive_;
};

// The eight name characters of a directory-form name, blanks removed.
std::string name_part(const std::string& form) {
  std::string n = form.substr(0, 8);
  n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
  return n;
}

class FileNamePrompt {
 public:
  FileNamePrompt(core::Context& c, int row, int col, std::string_view ext)
      : c_(c), row_(row), col_(col), ext_(ext) {}
  // The prompt up to a name or a way out; the answer is left in `answer`.
  int run(std::string& answer);

 private:
  int ask(std::string& answer, std::string& options);
  int pick(std::string& answer);
  bool next_file(std::string& answer);

  core::Context& c_;
  int row_, col_;
  std::string_view ext_;  // empty: no lists
  bool searching_ = false;
};

// INR until an answer or a key that means something here.
int FileNamePrompt::ask(std::string& answer, std::string& options) {
  for (;;) {
    InrArgs a;
    a.row = row_;
    a.col = col_;
    a.width = kNameWidth;
    a.type = "A";
    a.req = "M";
    a.fg = 7;
    a.bg = c_.background_colour();
    a.spare = 7;
    a.answer = answer;
    a.options = options;
    INR(c_, a);
    answer = trim_right(a.answer);
    options = a.options;
    const int r = a.result;
    if (r == kInrEmpty || (r >= 2002 && r <= 2022) || (r >= kInrPgUp && r <= kInrEnd)) continue;
    if (r == kInrF1 && ext_.empty()) continue;
    return r;
  }
}

// F1: the files of the kind through the pick list. 0 chosen, else start over.
int FileNamePrompt::pick(std::string& answer) {
  std::vector<std::string> list(1);
  std::string form(11, ' ');
  for (int mode = 1; list.size() <= kMaxPicks && c_.dos.FIND(ext_, form, 0, mode) == 0; mode = 2)
    list.push_back(name_part(form));
  searching_ = false;  // the list used the one directory search
  const int count = static_cast<int>(list.size()) - 1;
  const int k = CHOOSE(c_, list, count, 21, 0);
  if (k == 0) return -1;
  answer = c_.hb.get_text(core::Item::data_path) + list[static_cast<size_t>(k)];
  // A long data path is cut on its row rather than wrapped over the rows below.
  const std::string shown = core::fit_mark(answer, static_cast<size_t>(std::max(0, 81 - col_)));
  console::PUTSTR(c_.screen, shown, row_, col_, c_.prompt_colour(), c_.background_colour());
  return 0;
}

// Right arrow: the next file of the kind, round again after the last.
bool FileNamePrompt::next_file(std::string& answer) {
  std::string form(11, ' ');
  if (!searching_ || c_.dos.FIND(ext_, form, 0, 2) != 0) {
    searching_ = c_.dos.FIND(ext_, form, 0, 1) == 0;
    if (!searching_) return false;
  }
  answer = name_part(form);
  return true;
}

int FileNamePrompt::run(std::string& answer) {
  for (;;) {  // a fresh prompt
    answer.clear();
    searching_ = false;
    std::string options;
    bool fresh = false;
    while (!fresh) {  // the prompt with the answer kept
      options = ext_.empty() ? "" : "/T:/";
      for (;;) {  // asked again with the same options
        const int r = ask(answer, options);
        if (r == kInrUp || r == kInrLeftEdge || r == kInrEsc) return r;
        if (r == kInrF1) {
          if (pick(answer) == 0) return kFisDone;
          fresh = true;
        } else if (r == kInrRight && !ext_.empty()) {
          if (!next_file(answer)) {
            fresh = true;
          } else {
            options += "/C:-1/";
            continue;
          }
        } else if (r == kInrDone || r == kInrTab) {
          return -1;  // a typed name to check
        }
        break;
      }
    }
  }
}

// Steps of the name check: refused characters, then drive and directory.
int check_name(core::Context& c, std::string& name) {
  name = upper(trim(name));
  for (unsigned char ch : name)
    if (refused(ch)) return kFisBadName;
  const size_t colon = name.find(':');
  if (colon == std::string::npos) {
    if (name.find('\\') == std::string::npos) name = c.hb.get_text(core::Item::data_path) + name;
  } else if (colon != 1 || name.size() <= 3) {
    return kFisBadName;
  }
  std::string d, p, f;
  int st = 0;
  fileaccess::SPLITPATH(1, name, d, p, f, st);
  if (st == 1) return kFisBadDrive;
  if (st == 3) return kFisBadName;
  return kFisDone;
}

}  // namespace

void FIS(core::Context& c, std::string& name, int row, int col, const std::string& kind,
         int& result) {
  PlaceKeeper keep(c);
  name.clear();
  int st = 0;
  fileaccess::GOTODRIVE(c, c.hb.get_text(core::Item::data_path), st);
  std::string_view ext;
  if (!kind.empty()) {
    const size_t k = kKinds.find(kind[0]);
    if (k == std::string_view::npos) {
      result = kFisBadName;
      return;
    }
    ext = kExtensions[k];
  }
  FileNamePrompt prompt(c, row, col, ext);
  result = prompt.run(name);
  if (result == -1) result = check_name(c, name);
}

int CHECK(core::Context& c, const std::string& name) {
  const int err = fileaccess::go(c, name, kCheckFile, 0, "I");
  // Only a file this check opened is closed: number 15 may belong to
  // another routine when the open failed.
  if (err == 0) c.dos.close(kCheckFile);
  return err;
}

}  // namespace dialogs
