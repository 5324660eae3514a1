// A run of xelo-entry from its command line to the form: the options, and
// everything made before the screen is taken (the image decoded, its
// fields and their checks, the ranges, the sheet checked against the
// image), each failure said in words.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "records/fields.h"
#include "records/ranges.h"
#include "records/sheet.h"
#include "records/sheet_rows.h"
#include "records/values.h"

namespace entry {

using Colours = core::Colours;

struct Options {
  bool help = false, version = false;
  std::string image;
  std::optional<std::string> sheet, ranges, table;
  int row = 0;          // 0: new records
  bool no_log = false;  // no change log
  bool auto_advance = false;
  std::vector<std::string> carry;  // fields a new record takes from the last store
  bool verify = false;             // stored records typed again by a second clerk
  int from = 0;                    // --verify without a unique field: the first row offered
  Colours colours;
};

// The arguments after the program's name: a value after "=" or as the
// next argument, any unambiguous prefix of a long option, "--" before an
// image whose name begins with "-". false with why.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& why);
std::string usage();

// The variable of the program's own that fixes the stamps' clock, for tests.
constexpr char kClockEnv[] = "XELO_ENTRY_NOW";

// Passes the keys of a source set later (the terminal, once it is taken).
class KeyRelay : public console::KeyInput {
 public:
  console::KeyInput* to = nullptr;
  console::PcKey read_key() override;
  std::optional<console::PcKey> typed_key() override;
};

class Session;
// Told when the start must wait for another clerk's store to end before
// it reads the sheet (true, with the words to show), and when it goes on.
using StartWait = std::function<void(Session& s, bool waiting, const std::string& words)>;

class Session {
 public:
  // Reads everything. nullptr with every refusal found (for standard
  // error) when the run cannot start: the sheet is reached first, so its
  // refusal (no server, no such database, a sheet that does not fit) is
  // told first, then the image's. clock is kClockEnv's value, or null for
  // the system's.
  static std::unique_ptr<Session> start(const Options& o, const char* clock,
                                        std::vector<std::string>& refusals,
                                        const StartWait& wait = {});
  // The same with the refusals a line each in why.
  static std::unique_ptr<Session> start(const Options& o, const char* clock, std::string& why);

  Session(const std::filesystem::path& drive_c);
  console::Screen screen;
  KeyRelay keys;
  dos::Dos dos;  // drive C: is the image's directory
  core::Context c;
  std::vector<records::Field> fields;
  std::unique_ptr<records::Sheet> sheet;
  std::filesystem::path sheet_path;  // a CSV sheet's file
  records::SheetPlace place;         // where the sheet is, as its whole reads find it
  int edit_row = 0;
  std::vector<size_t> carry;  // the fields of --carry
  std::optional<records::Moment> fixed_now;

  records::Moment now() const;
};

}  // namespace entry
