/*
 * Parses the command line of the two printing modes, runs the one asked for and returns its text
 * and exit status instead of printing. run_double_entry checks the options, then the table names,
 * before a file is read. compare and report both load the image's fields first, because the
 * sheet's columns and the default table name come from the image, and then read the rows. Failures
 * travel as words in why and come back as status 2 with a message for standard error.
 */
#include "entry/double_entry.h"

#include <ctime>
#include <filesystem>
#include <optional>

#include "core/options.h"
#include "core/text.h"
#include "host/host_files.h"
#include "imagedef/imagedef.h"
#include "records/compare.h"
#include "records/fields.h"
#include "records/sheet_rows.h"
#include "records/sheets.h"
#include "records/verify.h"

namespace entry {
namespace {

namespace fs = std::filesystem;
constexpr size_t kMaxImage = 1 << 20;

// The codes start above the values of a char, so a long option cannot be mistaken for a short
// option's letter.
enum Code { kCompare = 300, kReport, kTable1, kTable2, kSheet, kTable, kCsv };

constexpr option kLongOptions[] = {
    {"compare", no_argument, nullptr, kCompare},
    {"verify-report", no_argument, nullptr, kReport},
    {"table1", required_argument, nullptr, kTable1},
    {"table2", required_argument, nullptr, kTable2},
    {"sheet", required_argument, nullptr, kSheet},
    {"table", required_argument, nullptr, kTable},
    {"csv", no_argument, nullptr, kCsv},
    {nullptr, 0, nullptr, 0},
};

// The optionals keep an option not given apart from one given an empty value; rest takes the
// arguments that are no options.
struct Asked {
  bool compare = false, report = false, csv = false;
  std::optional<std::string> table1, table2, sheet, table;
  std::vector<std::string> rest;
};

bool read_asked(const std::vector<std::string>& args, Asked& a, std::string& why) {
  const auto take = [&a](int code, const std::string& value, const std::string& as,
                         std::string& w) {
    switch (code) {
      case kCompare:
        return a.compare = true;
      case kReport:
        return a.report = true;
      case kCsv:
        return a.csv = true;
      case kTable1:
        a.table1 = value;
        return true;
      case kTable2:
        a.table2 = value;
        return true;
      case kSheet:
        a.sheet = value;
        return true;
      case kTable:
        a.table = value;
        return true;
    }
    w = "unknown option " + as;
    return false;
  };
  if (!core::read_options(args, "", kLongOptions, take, a.rest, why)) return false;
  // Equal flags mean both modes or neither. The comma expressions here set why and return false.
  if (a.compare == a.report) return why = "--compare or --verify-report, one of them", false;
  const size_t wanted = a.compare ? 3 : 1;
  // table_refusal, compare and report index rest without looking at its size, so the count must be
  // settled here.
  if (a.rest.size() != wanted)
    return why = a.compare ? "--compare takes SHEET1 SHEET2 IMAGE" : "--verify-report takes IMAGE",
           false;
  if (a.compare && (a.sheet || a.table))
    return why = "--compare names its sheets itself: --table1 and --table2 name their tables",
           false;
  if (a.compare && a.csv) return why = "--csv goes with --verify-report", false;
  if (a.report && (a.table1 || a.table2))
    return why = "--table1 and --table2 go with --compare", false;
  return true;
}

// The image's fields, its checks left aside: only the values are compared.
bool image_fields(const std::string& given, int year, std::vector<records::Field>& fields,
                  fs::path& image, std::string& why) {
  image = given;
  // The extension is compared in capitals: STOCK becomes STOCK.IMG, stock.img passes as it is, and
  // STOCK.TXT is refused.
  const std::string ext = core::upper(image.extension().string());
  if (ext.empty())
    image += ".IMG";
  else if (ext != ".IMG")
    return why = given + ": an image is a NAME.IMG file", false;
  std::string bytes;
  if (std::string err = host::read_host_file(image, bytes, kMaxImage); !err.empty())
    return why = image.string() + ": " + err, false;
  imagedef::Decoded d = imagedef::decode(bytes);
  if (!d.ok())
    return why = image.filename().string() + ": the designer's reader refuses it at record " +
                 std::to_string(d.error.record),
           false;
  // Answers a request for an external file's lines with an empty list, not with the empty optional
  // that means failure, so no such file is needed to compare values.
  const records::ReadLines none = [](const std::string&, std::string&) {
    return std::optional<std::vector<std::string>>(std::vector<std::string>{});
  };
  // Refusals of single checks land here and are not looked at; only a false return ends the run.
  std::vector<records::CheckRefusal> ignored;
  if (!records::build_fields_each(d.image.fields, {}, none, fields, ignored, why,
                                  records::window_around(year)))
    return why = image.filename().string() + ": " + why, false;
  return true;
}

records::SheetPlace place_of(const std::string& sheet, const std::optional<std::string>& table,
                             const fs::path& image) {
  // Without a table name the image's stem serves: STOCK.IMG gives STOCK.
  return {sheet, table.value_or(image.stem().string())};
}

bool read_rows(const records::SheetPlace& p, const std::vector<records::Field>& fields,
               std::vector<records::SheetRow>& rows, std::string& why) {
  why = records::read_sheet_rows(p, records::columns_of(fields), rows);
  return why.empty();
}

std::string table_refusal(const Asked& a) {
  const auto refused = [](const std::optional<std::string>& t, const std::string& sheet,
                          const char* opt) -> std::string {
    if (t && !records::is_connection_string(sheet))
      return std::string(opt) +
             " names a table of a database: its sheet must be a connection string";
    return "";
  };
  if (a.compare) {
    if (std::string w = refused(a.table1, a.rest[0], "--table1"); !w.empty()) return w;
    return refused(a.table2, a.rest[1], "--table2");
  }
  return refused(a.table, a.sheet.value_or(""), "--table");
}

Printed compare(const Asked& a, int year) {
  Printed p;
  std::vector<records::Field> fields;
  fs::path image;
  std::string why;
  std::vector<records::SheetRow> one, two;
  // Lambdas, because image is still empty here: image_fields sets it, and the default table name
  // is its stem. The || chain below takes the image, the first sheet and the second in that order
  // and stops at the first failure; places built sooner would lack the default name.
  const auto place1 = [&] { return place_of(a.rest[0], a.table1, image); };
  const auto place2 = [&] { return place_of(a.rest[1], a.table2, image); };
  if (!image_fields(a.rest[2], year, fields, image, why) ||
      !read_rows(place1(), fields, one, why) || !read_rows(place2(), fields, two, why))
    return {"", "xelo-entry: " + why + "\n", 2};
  std::string name1 = records::place_name(place1()), name2 = records::place_name(place2());
  // Two places can come out with the same name, which would leave the sheets indistinguishable in
  // the text; then both go by the arguments as typed.
  if (name1 == name2) name1 = a.rest[0], name2 = a.rest[1];
  const records::Comparison c = records::compare_sheets(fields, one, two);
  p.out = records::comparison_text(c, name1, name2);
  p.status = c.agree() ? 0 : 1;
  return p;
}

Printed report(const Asked& a, int year) {
  std::vector<records::Field> fields;
  fs::path image;
  std::string why;
  if (!image_fields(a.rest[0], year, fields, image, why))
    return {"", "xelo-entry: " + why + "\n", 2};
  // Without --sheet the sheet is the CSV file beside the image: data/STOCK.IMG gives
  // data/STOCK.CSV.
  const std::string sheet =
      a.sheet.value_or((image.parent_path() / (image.stem().string() + ".CSV")).string());
  const records::SheetPlace place = place_of(sheet, a.table, image);
  std::vector<records::SheetRow> rows;
  records::Verifications vs;
  if (!read_rows(place, fields, rows, why)) return {"", "xelo-entry: " + why + "\n", 2};
  if (why = records::read_verifications(place, vs); !why.empty())
    return {"", "xelo-entry: " + why + "\n", 2};
  const records::TextTable t =
      records::verify_report_table(records::verify_report(fields, rows, vs));
  return {a.csv ? records::csv_table(t) : records::plain_table(t), "", 0};
}

}  // namespace

// Shortened names count once they are long enough: --com stands for --compare but --co does not,
// and --verify- counts where --verify does not. What follows an equals sign is cut off before the
// match, and nothing after a bare -- is looked at.
bool double_entry_mode(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    // As far as these names are told from --colours and --version.
    const std::string_view opt = std::string_view(a).substr(0, a.find('='));
    // Up to --verify it is the form's or ambiguous, never the report's.
    for (const auto& [m, least] : {std::pair{"--compare", 5}, std::pair{"--verify-report", 9}})
      if (opt.size() >= static_cast<size_t>(least) &&
          std::string_view(m).substr(0, opt.size()) == opt)
        return true;
  }
  return false;
}

Printed run_double_entry(const std::vector<std::string>& args, int year) {
  Asked a;
  std::string why;
  if (!read_asked(args, a, why))
    return {"", "xelo-entry: " + why + "\nTry 'xelo-entry --help'.\n", 2};
  if (std::string w = table_refusal(a); !w.empty()) return {"", "xelo-entry: " + w + "\n", 2};
  return a.compare ? compare(a, year) : report(a, year);
}

// A null, empty or unreadable clock falls through to the system's local time. tm_year counts from
// 1900, so 125 gives 2025.
int this_year(const char* clock) {
  if (clock && *clock)
    if (const auto m = records::parse_moment(clock)) return m->year;
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

}  // namespace entry
