/*
 * Turns an image's stored field table into checked Field records and puts them into words for the
 * clerk. build_fields reads all the fields first, then makes sure that names and columns differ,
 * and only then resolves bounds, external files and ranges, since a bound may name a field that
 * comes later. The first refusal stops it, with words in why. The functions after it work on the
 * finished list and rely on what those checks settled.
 */
#include "entry/fields.h"

#include <map>

#include "core/text.h"
#include "imagefile/convert.h"

namespace entry {
namespace {

using core::kNoBound;

std::string field_words(const Field& f) {
  return "field " + f.name;
}

bool refuse(std::string& why, const std::string& words) {
  why = words;
  return false;
}

// The check stored in field_low / field_high.
bool classify(const std::string& low, const std::string& high, Field& f, std::string& why) {
  if (f.req == 'S') return true;
  if ((low == kNoBound && high == kNoBound) || (low.empty() && high.empty()) || low == "@DISPLAY")
    return true;
  if (low == "@UNIQUE") {
    f.check = CheckKind::kUnique;
  } else if (low == "@LIST@") {
    f.check = CheckKind::kList;
  } else if (low == "@VERIFY") {
    f.check = CheckKind::kExternal;
    f.source = core::trim(high);
  } else if (low == "@RANGE") {
    f.check = CheckKind::kRange;
    f.source = core::upper(core::trim(high));
  } else if ((!low.empty() && low[0] == '@') || low.find(kNoBound) != std::string::npos ||
             high.find(kNoBound) != std::string::npos) {
    return refuse(why, field_words(f) + ": its check is none this program knows");
  } else {
    f.check = CheckKind::kBounds;
    f.low.text = low;
    f.high.text = high;
  }
  return true;
}

// entries keeps the trimmed text, which takes shows; keys gets its value form. An entry that
// value_key gives no value for stays in entries without a key.
void add_key(Field& f, const std::string& entry) {
  const std::string e = core::trim(entry);
  if (e.empty()) return;
  f.entries.push_back(e);
  if (auto k = value_key(f.kind, e)) f.keys.insert(std::move(*k));
}

// A list is stored as slots of the field's width, the last one blank.
void read_list(const std::string& high, Field& f) {
  const size_t w = static_cast<size_t>(f.len);
  // With len 3, REDGRN and three blanks give RED and GRN; add_key drops the blank slot. The step
  // is len, so read_field must have refused a len below 1 before, or the loop would not end.
  for (size_t at = 0; at < high.size(); at += w) add_key(f, high.substr(at, w));
}

bool read_field(const core::FieldTable& t, int k, Field& f, std::string& why) {
  f.name = core::trim(t.field_name[k]);
  const std::string place =
      "line " + std::to_string(t.field_line[k]) + ", column " + std::to_string(t.field_col[k]);
  if (f.name.empty()) return refuse(why, "the field at " + place + " has no name");
  const std::string& type = t.field_type[k];
  f.type = type.empty() ? ' ' : type[0];
  if (type.size() != 1 || std::string_view("ANID").find(f.type) == std::string_view::npos)
    return refuse(why, field_words(f) + ": type " + type + " is not A, N, I or D");
  f.req = static_cast<char>(t.field_req[k]);
  if (std::string_view("MODS").find(f.req) == std::string_view::npos || f.req == 0)
    return refuse(why, field_words(f) + ": its requirement is not M, O, D or S");
  f.sheet_col = t.field_sheet_col[k];
  if (f.sheet_col < 1 || f.sheet_col > 256)
    return refuse(why, field_words(f) + " has no worksheet column");
  f.line = t.field_line[k];
  f.col = t.field_col[k];
  f.len = t.field_len[k];
  // The last column is col + len - 1: a field of 10 at column 71 ends at 80 and passes, at column
  // 72 it is refused.
  if (f.line < 1 || f.line > 200 || f.col < 1 || f.len < 1 || f.col + f.len - 1 > 80)
    return refuse(why, field_words(f) + " lies outside the image");
  f.help = core::trim(t.field_help[k]);
  if (f.req == 'S') {
    const std::string& s = t.field_low[k];
    // Just one digit from 1 to 4 is taken: "3" gives 3, while "12", "7" or an empty text gives 0
    // and is refused.
    f.stamp = s.size() == 1 && s[0] >= '1' && s[0] <= '4' ? s[0] - '0' : 0;
    if (f.stamp == 0) return refuse(why, field_words(f) + ": its stamp kind is not 1 to 4");
  }
  // The order counts: kind_of needs type, req and stamp, classify needs req, and read_list needs
  // len and kind, since add_key makes its keys by kind.
  f.kind = kind_of(f.type, f.req, f.stamp);
  if (!classify(t.field_low[k], t.field_high[k], f, why)) return false;
  if (f.check == CheckKind::kList) read_list(t.field_high[k], f);
  return true;
}

// A side of a bound: NONE, >FIELD, !CELL or a value. An empty side is no
// bound, as NONE.
bool resolve_bound(const std::vector<Field>& all, size_t self, const char* side, Bound& b,
                   std::string& why) {
  const std::string t = core::trim(b.text);
  if (t.empty() || core::upper(t) == "NONE") {
    b.form = Bound::Form::kNone;
    return true;
  }
  const std::string words = field_words(all[self]) + ": " + side + " " + t;
  if (t[0] == '>') {
    b.form = Bound::Form::kField;
    // distinct has run by now, so at most one field has this name. The field itself is passed
    // over, so a bound that names its own field is refused like an unknown name.
    const std::string name = core::upper(core::trim(t.substr(1)));
    for (size_t j = 0; j < all.size(); ++j)
      if (j != self && all[j].name == name) b.field = static_cast<int>(j);
    if (b.field < 0) return refuse(why, words + " names no other field");
    return true;
  }
  if (t[0] == '!') {
    b.form = Bound::Form::kCell;
    if (!parse_cell(t.substr(1), b.cell)) return refuse(why, words + " names no cell");
    return true;
  }
  b.form = Bound::Form::kValue;
  return true;
}

bool resolve(std::vector<Field>& all, size_t i, const RangeSource& ranges,
             const ReadLines& read_lines, std::string& why) {
  Field& f = all[i];
  switch (f.check) {
    case CheckKind::kBounds:
      return resolve_bound(all, i, "LOW", f.low, why) && resolve_bound(all, i, "HIGH", f.high, why);
    case CheckKind::kExternal: {
      std::string err;
      const auto lines = read_lines(f.source, err);
      if (!lines)
        return refuse(why,
                      field_words(f) + ": cannot read the external file " + f.source + ": " + err);
      for (const auto& l : *lines) add_key(f, l);
      return true;
    }
    case CheckKind::kRange: {
      // A missing ranges file matters only once a field uses a range, so it is refused here and
      // not at the start.
      if (!ranges.ranges)
        return refuse(why, field_words(f) + ": range " + f.source +
                               " is checked, and there is no ranges file " + ranges.file);
      const auto it = ranges.ranges->find(f.source);
      if (it == ranges.ranges->end())
        return refuse(why,
                      field_words(f) + ": range " + f.source + " is not defined in " + ranges.file);
      f.range = it->second;
      return true;
    }
    // read_field has already filled the lists, and the remaining kinds need nothing from outside.
    default:
      return true;
  }
}

bool distinct(const std::vector<Field>& all, std::string& why) {
  std::map<std::string, const Field*> names;
  std::map<int, const Field*> cols;
  for (const Field& f : all) {
    if (!names.emplace(f.name, &f).second) return refuse(why, "two fields are named " + f.name);
    // The map keeps the earlier field of each column, so that the refusal can name both.
    const auto [it, fresh] = cols.emplace(f.sheet_col, &f);
    if (!fresh)
      return refuse(why, "fields " + it->second->name + " and " + f.name +
                             " both go to worksheet column " + imagefile::colnam(f.sheet_col));
  }
  return true;
}

// NONE and an empty side both come out empty, so describe can tell from the words alone whether a
// side is bounded.
std::string bound_words(const Bound& b) {
  return b.form == Bound::Form::kNone ? "" : core::trim(b.text);
}

}  // namespace

// first and last are both included. After a refusal out may hold the fields read so far, so it is
// complete only when true comes back.
bool build_fields(const core::FieldTable& t, int first, int last, const RangeSource& ranges,
                  const ReadLines& read_lines, std::vector<Field>& out, std::string& why) {
  out.clear();
  if (last < first) return refuse(why, "the image has no fields");
  for (int k = first; k <= last; ++k) {
    out.emplace_back();
    if (!read_field(t, k, out.back(), why)) return false;
  }
  if (!distinct(out, why)) return false;
  for (size_t i = 0; i < out.size(); ++i)
    if (!resolve(out, i, ranges, read_lines, why)) return false;
  for (const Field& f : out)
    if (f.typed()) return true;
  return refuse(why, "the image has no field to type: every field is display-only or a stamp");
}

std::vector<Column> columns_of(const std::vector<Field>& fields) {
  std::vector<Column> cols;
  for (const Field& f : fields)
    cols.push_back(Column{f.name, f.sheet_col, f.kind, f.check == CheckKind::kUnique, f.len});
  return cols;
}

// Gathers what the checks reach for in the worksheet: whole ranges, and single cells that a bound
// names as !CELL. A cell named by two bounds is listed twice.
Lookups lookups_of(const std::vector<Field>& fields) {
  Lookups l;
  for (const Field& f : fields) {
    if (f.check == CheckKind::kRange) l.ranges.push_back({f.range, f.kind});
    if (f.check != CheckKind::kBounds) continue;
    for (const Bound* b : {&f.low, &f.high})
      if (b->form == Bound::Form::kCell) l.cells.push_back(b->cell);
  }
  return l;
}

std::string describe(const Field& f) {
  static const char* const kReq[] = {"mandatory", "optional", "display only", "stamp"};
  static const char* const kStamp[] = {"", "the date of every store", "the time of every store",
                                       "the date it was added", "the time it was added"};
  // The letter's place in MODS is the index into kReq, so both must keep the same order: O is at
  // 1, optional. read_field has refused other letters, for which find would give no usable index.
  const char* req = kReq[std::string_view("MODS").find(f.req)];
  std::string s =
      f.name + ": " + kind_name(f.kind) + ", " + std::to_string(f.len) + " wide, " + req;
  if (f.req == 'S') return s + ": " + kStamp[f.stamp];
  const std::string lo = bound_words(f.low), hi = bound_words(f.high);
  switch (f.check) {
    case CheckKind::kNone:
      return s + (f.typed() ? "; no check" : "");
    case CheckKind::kBounds:
      // Low 5 with high NONE reads "; at least 5". Two sides of NONE read "; no bounds", which is
      // not the same as kNone, where no check is stored.
      if (!lo.empty() && !hi.empty()) return s + "; from " + lo + " to " + hi;
      if (!lo.empty()) return s + "; at least " + lo;
      if (!hi.empty()) return s + "; at most " + hi;
      return s + "; no bounds";
    case CheckKind::kList:
      return s + "; one of a list";
    case CheckKind::kExternal:
      return s + "; one of the lines of " + f.source;
    case CheckKind::kUnique:
      return s + "; unique in column " + imagefile::colnam(f.sheet_col);
    case CheckKind::kRange:
      return s + "; a cell of range " + f.source;
  }
  return s;
}

std::string takes(const Field& f) {
  std::string s = std::string("Takes ") + kind_words(f.kind) + " of up to " +
                  std::to_string(f.len) + " characters";
  if (f.check == CheckKind::kList) {
    s += ", one of: " + listed(f.entries);
  }
  return s + (f.req == 'M' ? "; it may not be left empty." : "; it may be left empty.");
}

std::string listed(const std::vector<std::string>& entries) {
  std::string s;
  // The comma goes before each entry but the first: RED and GRN give "RED, GRN", and no entries
  // give an empty string.
  for (size_t i = 0; i < entries.size(); ++i) s += (i ? ", " : "") + entries[i];
  return s;
}

}  // namespace entry
