/*
 * Turns the command line into a session ready for the form. Arguments are gathered in a local
 * Options and handed out once the rules between them hold. Session::start then works in a fixed
 * order: clock, image path, sheet object, image, ranges, fields with their checks, carried fields,
 * change log, and last the sheet's opening, which needs the finished fields. Refusals pile up in
 * one list, so that a single run can tell several; a step that leaves nothing to go on with
 * returns at once. A session comes back only when that list is empty.
 */
#include "entry/session.h"

#include <algorithm>
#include <ctime>

#include "core/options.h"
#include "core/text.h"
#include "imagedef/imagedef.h"
#include "records/csv_sheet.h"
#include "records/image_open.h"
#include "records/sheets.h"

namespace entry {
namespace {

using records::CsvSheet;
using records::database_sheet;
using records::is_connection_string;
using records::Moment;
using records::parse_moment;
using records::Ranges;
using records::RangeSource;
using records::ReadLines;

namespace fs = std::filesystem;

// Starts above the range of a char, so that a long option's code cannot equal 'h' or 'V', which
// share the switch in take().
enum Code {
  kSheet = 256,
  kRanges,
  kRow,
  kColours,
  kTable,
  kNoLog,
  kAutoAdvance,
  kCarry,
  kVerify,
  kFrom,
  kVerifyReport
};

// --help and --version give the codes of -h and -V, so both spellings reach the same case. The row
// of nulls ends the table, as getopt's long options require.
constexpr option kLongOptions[] = {
    {"sheet", required_argument, nullptr, kSheet},
    {"ranges", required_argument, nullptr, kRanges},
    {"row", required_argument, nullptr, kRow},
    {"table", required_argument, nullptr, kTable},
    {"colours", required_argument, nullptr, kColours},
    {"no-log", no_argument, nullptr, kNoLog},
    {"auto-advance", no_argument, nullptr, kAutoAdvance},
    {"carry", required_argument, nullptr, kCarry},
    {"verify", no_argument, nullptr, kVerify},
    // Named here so that a prefix of it and of --verify is ambiguous; the
    // report itself is read before the form's options (double_entry.h).
    {"verify-report", no_argument, nullptr, kVerifyReport},
    {"from", required_argument, nullptr, kFrom},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The constant false lets a caller write "return refuse(...)", or "good || refuse(...)", where why
// is touched only if the test before it fails.
bool refuse(std::string& why, std::string words) {
  why = std::move(words);
  return false;
}

// "A,B": each name kept for the start to find among the fields.
bool take_carry(Options& o, const std::string& value, const std::string& as, std::string& why) {
  // Takes one name a pass and ends at the piece with no comma after it. "QTY, TOWN" gives QTY and
  // TOWN; "QTY," is refused, since the piece after the comma is empty, and so is an empty value.
  for (size_t at = 0;;) {
    const size_t comma = value.find(',', at);
    // Without a further comma the count is npos - at, far too long, and substr cuts it to the end
    // of the string.
    const std::string name = core::trim(value.substr(at, comma - at));
    if (name.empty()) return refuse(why, as + " needs field names, FIELD[,FIELD...]");
    // Names add up over a repeated --carry, while a repeated --sheet or --row replaces the value
    // before it.
    o.carry.push_back(name);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

// Stores one option and checks its value alone. Rules between two options wait for parse_options,
// because the options may come in either order. A refusal may leave o half changed, which does no
// harm as the caller then drops it.
bool take(Options& o, int code, const std::string& value, const std::string& as, std::string& why) {
  switch (code) {
    case 'h':
      o.help = true;
      return true;
    case 'V':
      o.version = true;
      return true;
    case kAutoAdvance:
      o.auto_advance = true;
      return true;
    case kSheet:
      o.sheet = value;
      return !value.empty() || refuse(why, as + " needs a file name or a connection string");
    case kRanges:
      o.ranges = value;
      return !value.empty() || refuse(why, as + " needs a file name");
    case kNoLog:
      o.no_log = true;
      return true;
    case kCarry:
      return take_carry(o, value, as, why);
    case kVerify:
      o.verify = true;
      return true;
    case kVerifyReport:
      return refuse(why, as + " goes on its own: see --help");
    case kFrom:
      // Row 1 holds the field names, so 2 is the lowest row. It also leaves 0 free to mean that
      // --from was not given.
      if (!core::parse_int(value, o.from) || o.from < 2)
        return refuse(why, "invalid value for " + as + ": " + value + " (a row number from 2)");
      return true;
    case kTable:
      o.table = value;
      return !value.empty() || refuse(why, as + " needs a table name");
    case kRow:
      // Two refusals, as the mistakes differ: "0" or "x" is no row number, while "1" is a row, but
      // that of the field names. "2" is the first value taken.
      if (!core::parse_int(value, o.row) || o.row < 1)
        return refuse(why, "invalid value for " + as + ": " + value + " (a row number)");
      if (o.row == 1)
        return refuse(why, "row 1 holds the field names: " + as + " takes a row from 2");
      return true;
    case kColours:
      if (!core::parse_colours(value, o.colours))
        return refuse(why,
                      "invalid value for " + as + ": " + value + " (five colours, each 0 to 15)");
      return true;
  }
  // Each code in kLongOptions has its case above, so this catches a row added to the table without
  // one.
  return refuse(why, "unknown option " + as);
}

// The image's bytes decoded, its lines left in s.c for the pages.
bool read_image(Session& s, const std::string& stem, const std::string& given,
                const std::string& shown, imagedef::ImageDef& image, std::string& why) {
  // The file is reached by its DOS name on the session's drive C, which start() has set to the
  // image's directory.
  if (!records::read_image(s.dos.host_path(stem + ".IMG"), given, shown, image, why)) return false;
  // Lines past kImageLines are dropped. The slots of image_line are filled from 1, so lines[0]
  // goes to slot 1 and slot 0 is left alone.
  const size_t lines = std::min(image.lines.size(), static_cast<size_t>(core::kImageLines));
  for (size_t i = 0; i < lines; ++i) s.c.img.image_line[i + 1] = image.lines[i];
  s.c.img.page_count = image.pages;
  return true;
}

// The fields of --carry by their names (letter case ignored), each one a
// field the clerk types; refusals for the others.
std::vector<size_t> carried_fields(const std::vector<std::string>& names,
                                   const std::vector<records::Field>& fields,
                                   const std::string& shown, std::vector<std::string>& refusals) {
  // Holds indexes into fields, in the order the names were given. A name given twice, as in
  // "qty,QTY", is kept once and without a refusal. A refused name does not stop the loop, so the
  // others are still checked.
  std::vector<size_t> out;
  for (const std::string& name : names) {
    const auto f = std::find_if(fields.begin(), fields.end(), [&name](const records::Field& f) {
      return core::upper(f.name) == core::upper(name);
    });
    // In the tests below a stamp comes before the general test for typed fields, so that it gets
    // its own words whatever typed() says of it.
    const std::string as = "--carry " + name + ": ";
    if (f == fields.end())
      refusals.push_back(as + shown + " has no such field");
    else if (f->req == 'S')
      refusals.push_back(as + "a stamp, filled at the store, is not carried");
    else if (!f->typed())
      refusals.push_back(as + "a display-only field is not typed");
    else if (const auto i = static_cast<size_t>(f - fields.begin());
             std::find(out.begin(), out.end(), i) == out.end())
      out.push_back(i);
  }
  return out;
}

}  // namespace

// A key must be returned here, so with no source set yet this throws instead of following a null
// pointer. The relay does not own its source, which must live as long as keys are read through it.
console::PcKey KeyRelay::read_key() {
  if (!to) throw console::ScriptExhausted();
  return to->read_key();
}

// An unset source can be told as "no key" here, so nothing is thrown.
std::optional<console::PcKey> KeyRelay::typed_key() {
  return to ? to->typed_key() : std::nullopt;
}

// Fills a local copy and assigns out just before returning true; after a refusal out is as the
// caller left it.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& why) {
  Options o;
  std::vector<std::string> rest;
  const auto take_one = [&o](int code, const std::string& value, const std::string& as,
                             std::string& why) { return take(o, code, value, as, why); };
  if (!core::read_options(args, ":hV", kLongOptions, take_one, rest, why)) return false;
  // Comes before the rules below, so that --help works without an image or beside options that do
  // not go together. An option refused by take() has failed already by this point.
  if (o.help || o.version) {
    out = o;
    return true;
  }
  // A table name has a use only when start() opens a database, so it is refused beside a CSV file,
  // and beside no --sheet at all, rather than passed over.
  if (o.table && !(o.sheet && is_connection_string(*o.sheet)))
    return refuse(why, "--table names a table of a database: --sheet must be a connection string");
  // take() refuses a row below 2, so any value above 0 means the option was given.
  if (o.from > 0 && !o.verify) return refuse(why, "--from goes with --verify");
  if (o.verify && (o.row > 0 || !o.carry.empty()))
    return refuse(why, "--verify types the stored records blind: --row and --carry go without it");
  if (rest.size() != 1) return refuse(why, rest.empty() ? "no image named" : "one image only");
  o.image = rest[0];
  out = o;
  return true;
}

// The options and their limits are written out by hand here: a change to kLongOptions or to take()
// needs one here too.
std::string usage() {
  return "usage: xelo-entry [--sheet FILE | --sheet CONNINFO [--table NAME]]\n"
         "                  [--ranges FILE] [--row N] [--no-log] [--auto-advance]\n"
         "                  [--carry FIELD[,FIELD...]]\n"
         "                  [--colours BG,TEXT,HIGHLIGHT,ERROR,PROMPT] IMAGE\n"
         "       xelo-entry --verify [--from N] [--sheet ...] [--ranges FILE] IMAGE\n"
         "       xelo-entry --compare [--table1 NAME] [--table2 NAME] SHEET1 SHEET2 IMAGE\n"
         "       xelo-entry --verify-report [--sheet FILE | --sheet CONNINFO [--table NAME]]\n"
         "                  [--csv] IMAGE\n"
         "       xelo-entry --help | --version\n"
         "Fills in the designed image IMAGE (NAME.IMG, or NAME) record by record,\n"
         "with every check its fields define, into a worksheet.\n"
         "  --sheet FILE      the worksheet, a CSV file (default NAME.CSV beside IMAGE)\n"
         "  --sheet CONNINFO  a table of a PostgreSQL database instead:\n"
         "                    postgresql://HOST/DB or host=HOST dbname=DB ...;\n"
         "                    a password only in PGPASSWORD or ~/.pgpass\n"
         "  --table NAME      the table (default NAME)\n"
         "  --ranges FILE     its named ranges, lines NAME=A1:B20 (default, when it\n"
         "                    exists: the sheet's name with .RNG; for a table, NAME.RNG\n"
         "                    beside IMAGE)\n"
         "  --row N           edit the stored row N (2 and up) instead of adding records\n"
         "  --no-log          keep no change log (NAME.LOG.CSV beside a CSV sheet,\n"
         "                    the table NAME_xelo_log beside a table)\n"
         "  --auto-advance    a field typed full goes on to the next by itself\n"
         "  --carry FIELDS    each new record starts with these fields as the last\n"
         "                    record stored held them, to keep or overtype\n"
         "  --colours ...     the screen's colours, each 0 to 15 (default 1,7,15,12,14)\n"
         "Keys: Enter/Tab next field, Shift-Tab/Up previous, PgUp/PgDn pages, F1 help,\n"
         "F3 find a record (type to search, Enter opens it), F5/F6 previous/next record,\n"
         "F10 store, F8 delete the record opened, Esc leave (Y or N alone answers the\n"
         "question); in a field Home and End go to its start and end, F2 puts back the\n"
         "value it had in the last record stored, F4 empties it, and after a refused or\n"
         "carried value the first character typed replaces it. A two-digit year is read\n"
         "from 80 years before this year to 19 after. On leaving, a line on standard\n"
         "error tells the records stored, edited and deleted.\n"
         "--verify: a second clerk types the stored records again without seeing them,\n"
         "the record whose unique field is typed first, else those not yet verified in\n"
         "row order (--from N starts at row N); where a field differs, 1 keeps the\n"
         "stored value, 2 the one typed, R types it again; F10 keeps the verification.\n"
         "--compare prints how two sheets of IMAGE typed apart differ (exit 0 when they\n"
         "agree, 1 when they differ, 2 on an error); --table1/--table2 name their\n"
         "tables. --verify-report prints the figures of the sheet's verification, --csv\n"
         "as CSV. See xelo-entry(1).\n";
}

// dos takes the address of screen, and c is built from screen, keys and dos, so the header must go
// on declaring the members in that order. The addresses also tie the session to its place in
// memory, which is why start() makes it on the heap and passes the pointer on.
Session::Session(const fs::path& drive_c) : dos(drive_c, &screen), c(screen, keys, dos) {}

namespace {
// tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1. localtime_r fills the
// local tm, not a buffer shared with other callers.
Moment clock_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Moment{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
}  // namespace

// A fixed clock stands still: each call gives the same moment.
Moment Session::now() const {
  return fixed_now ? *fixed_now : clock_now();
}

// Joins the refusals with line breaks between them and none at the end. No StartWait is passed, so
// a wait for another clerk's store goes untold here. On success why is empty.
std::unique_ptr<Session> Session::start(const Options& o, const char* clock, std::string& why) {
  std::vector<std::string> refusals;
  auto s = start(o, clock, refusals);
  why.clear();
  for (const std::string& r : refusals) why += (why.empty() ? "" : "\n") + r;
  return s;
}

// A bad clock, a bad ranges file, a refused check or a wrong --carry name is noted and the work
// goes on. Four things end it early: a file that is no .IMG, a database sheet that cannot be made,
// an image that cannot be read, and fields that cannot be built.
std::unique_ptr<Session> Session::start(const Options& o, const char* clock,
                                        std::vector<std::string>& refusals, const StartWait& wait) {
  refusals.clear();
  std::optional<Moment> fixed;
  // An empty variable counts as unset. One that cannot be read is refused, so that a mistyped time
  // does not quietly become the system's.
  if (clock && *clock) {
    fixed = parse_moment(clock);
    if (!fixed)
      refusals.push_back(std::string(kClockEnv) + " is not YYYY-MM-DDTHH:MM:SS: " + clock);
  }
  fs::path image = o.image;
  // "ORD" becomes "ORD.IMG", "ord.img" is taken as it is, and "ORD.TXT" is refused. A name such as
  // "A.B" counts as having the extension ".B" and is refused too.
  const std::string ext = core::upper(image.extension().string());
  if (ext.empty())
    image += ".IMG";
  else if (ext != ".IMG") {
    refusals.push_back(o.image + ": an image is a NAME.IMG file");
    return nullptr;
  }
  // A bare name has an empty parent path, and "." stands in for it, so that the drive and the
  // default files have a directory to build on.
  const fs::path dir = image.has_parent_path() ? image.parent_path() : fs::path(".");
  const std::string stem = image.stem().string();
  std::error_code ec;
  auto s = std::make_unique<Session>(fs::absolute(dir, ec));
  s->fixed_now = fixed;
  s->edit_row = o.row;
  core::set_colours(s->c.hb, o.colours);
  std::string why;
  const bool database = o.sheet && is_connection_string(*o.sheet);
  // place and the sheet must name the same table: --table, or else the image's stem.
  if (database) {
    s->place = {*o.sheet, o.table.value_or(stem)};
    s->sheet = database_sheet(*o.sheet, o.table.value_or(stem), why);
    if (!s->sheet) return refusals.insert(refusals.begin(), why), nullptr;
  } else {
    s->sheet_path = o.sheet ? fs::path(*o.sheet) : dir / (stem + ".CSV");
    s->place = {s->sheet_path.string(), ""};
    auto csv = std::make_unique<CsvSheet>(s->sheet_path);
    // The callback holds wait by reference, so it serves the open() further down in this same
    // call. It takes the Session object and not the local pointer s, which is moved from on
    // return; words is copied.
    if (wait) {
      const std::string words =
          "Waiting for another clerk's store to end before reading " + csv->name() + " ...";
      csv->on_open_wait([&wait, &s = *s, words](bool waiting) { wait(s, waiting, words); });
    }
    s->sheet = std::move(csv);
  }
  const std::string shown = image.filename().string();
  imagedef::ImageDef def;
  if (!read_image(*s, stem, image.string(), shown, def, why))
    return refusals.push_back(why), nullptr;
  // For a CSV sheet the default follows the sheet and not the image: --sheet out/JAN.CSV looks for
  // out/JAN.RNG.
  const fs::path ranges_file =
      database ? dir / (stem + ".RNG") : fs::path(s->sheet_path).replace_extension(".RNG");
  Ranges ranges;
  RangeSource src;
  // A failure here does not stop the start. The flag is kept so that the loop over the refused
  // checks can leave out the range checks that fail as a result.
  const bool ranges_read = records::read_ranges_file(o.ranges, ranges_file, ranges, src, why);
  if (!ranges_read) refusals.push_back(why);
  // External files are looked up through the session's own drive C, so a name like C:CODES.EXT is
  // found beside the image.
  const ReadLines lines = [&d = s->dos](const std::string& name, std::string& err) {
    return records::external_lines(d, name, err);
  };
  // What the clerk types, the sheet and the files read two-digit years
  // around this year; the image's own dates as the designer checked them.
  const records::TwoDigitYears years = records::window_around(s->now().year);
  // Two kinds of failure come back: a false return ends the start with why, while the refusals
  // left in checks are told one by one and the sheet is still opened.
  std::vector<records::CheckRefusal> checks;
  if (!build_fields_each(def.fields, src, lines, s->fields, checks, why, years))
    return refusals.push_back(shown + ": " + why), nullptr;
  for (const records::CheckRefusal& r : checks)
    // A range of a ranges file refused is that file's refusal, told already.
    if (ranges_read || r.check != records::CheckKind::kRange)
      refusals.push_back(shown + ": " + r.words);
  s->carry = carried_fields(o.carry, s->fields, shown, refusals);
  // The clock is a lambda that copies fixed, since the sheet keeps using it after this function's
  // locals are gone. It follows the same rule as now(), so stamps and log agree on a fixed time.
  s->sheet->set_change_log(
      {!o.no_log, records::login_name(), [t = fixed] { return t ? *t : clock_now(); }});
  // The sheet's refusal first: where it cannot be reached, nothing else
  // matters yet.
  if (std::string sheet_why = s->sheet->open(columns_of(s->fields), lookups_of(s->fields), o.row);
      !sheet_why.empty())
    refusals.insert(refusals.begin(), sheet_why);
  // Tested after the opening, so that the sheet's refusal and the image's are told in the same
  // run. The session made so far is dropped with the return.
  if (!refusals.empty()) return nullptr;
  return s;
}

}  // namespace entry
