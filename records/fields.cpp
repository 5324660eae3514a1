/*
 * Turns an image's field definitions into the fields a form fills, and words them for the clerk.
 * The build runs in passes: each definition is read and judged alone, names and worksheet columns
 * are compared, and only then are the checks resolved, since a bound may name a field defined
 * further on. Failures travel as false with the reason in why, except that a check that cannot be
 * resolved is collected and its field left unchecked. The finished fields then yield the sheet's
 * columns and lookups, and the texts shown about each field.
 */
#include "records/fields.h"

#include <map>

#include "core/text.h"
#include "imagedef/convert.h"

namespace records {
namespace {

std::string field_words(const Field& f) {
  return "field " + f.name;
}

// Returns false so that a caller can set the reason and fail in one expression; after || it runs
// only when the test before it failed, leaving why untouched on success.
bool refuse(std::string& why, const std::string& words) {
  why = words;
  return false;
}

bool unknown(const Field& f, std::string& why) {
  return refuse(why, field_words(f) + ": its check is none this program knows");
}

// The check as this program serves it: no check for a field without one,
// a display field or a stamp.
bool classify(const imagedef::Check& c, Field& f, std::string& why) {
  // A stamp field leaves here with f.check still kNone, so a kStamp check reaching the switch
  // belongs to a field that is no stamp and is refused.
  if (f.req == 'S') return true;
  switch (c.kind) {
    case CheckKind::kUnset:
    case CheckKind::kNone:
    case CheckKind::kDisplay:
      return true;
    case CheckKind::kUnique:
    case CheckKind::kList:
      break;
    case CheckKind::kExternal:
      f.source = core::trim(c.text);
      break;
    case CheckKind::kRange:
      // Upper-cased because resolve looks the range up by exactly this text.
      f.source = core::upper(core::trim(c.text));
      break;
    case CheckKind::kBounds:
      if (!c.low.text.empty() && c.low.text[0] == '@') return unknown(f, why);
      for (const imagedef::Bound* b : {&c.low, &c.high})
        if (b->text.find(imagedef::kNoCheck) != std::string::npos) return unknown(f, why);
      f.low.form = c.low.form;
      f.low.text = c.low.text;
      f.high.form = c.high.form;
      f.high.text = c.high.text;
      break;
    case CheckKind::kStamp:
    case CheckKind::kOther:
      return unknown(f, why);
  }
  // Set last, so the cases that return early keep the default kNone.
  f.check = c.kind;
  return true;
}

// A list's entries come from the image and keep the designer's reading;
// a file's lines are read as the clerk's values are.
void add_key(Field& f, const std::string& entry, TwoDigitYears years) {
  const std::string e = core::trim(entry);
  if (e.empty()) return;
  f.entries.push_back(e);
  // An entry with no key for this kind still stands in entries, where messages list it, but adds
  // nothing to keys. Repeated entries stay in entries and collapse in keys.
  if (auto k = value_key(f.kind, e, years)) f.keys.insert(std::move(*k));
}

bool read_field(const imagedef::FieldDef& d, Field& f, std::string& why) {
  f.name = core::trim(d.name);
  const std::string place = "line " + std::to_string(d.line) + ", column " + std::to_string(d.col);
  if (f.name.empty()) return refuse(why, "the field at " + place + " has no name");
  f.type = d.type.empty() ? ' ' : d.type[0];
  // A type of two letters is refused even when its first is a known one, as f.type holds only that
  // first letter.
  if (d.type.size() != 1 || std::string_view("ANID").find(f.type) == std::string_view::npos)
    return refuse(why, field_words(f) + ": type " + d.type + " is not A, N, I or D");
  f.req = static_cast<char>(d.req);
  if (std::string_view("MODS").find(f.req) == std::string_view::npos || f.req == 0)
    return refuse(why, field_words(f) + ": its requirement is not M, O, D or S");
  f.sheet_col = d.sheet_col;
  if (f.sheet_col < 1 || f.sheet_col > 256)
    return refuse(why, field_words(f) + " has no worksheet column");
  f.line = d.line;
  f.col = d.col;
  f.len = d.len;
  // The last column taken is col + len - 1: column 76 with width 5 ends at 80 and passes, width 6
  // ends at 81 and is refused.
  if (f.line < 1 || f.line > 200 || f.col < 1 || f.len < 1 || f.col + f.len - 1 > 80)
    return refuse(why, field_words(f) + " lies outside the image");
  f.help = core::trim(d.help);
  if (f.req == 'S') {
    // Any other kind of check on a stamp field gives 0, which the next line refuses.
    f.stamp = d.check.kind == CheckKind::kStamp ? d.check.stamp : 0;
    if (f.stamp == 0) return refuse(why, field_words(f) + ": its stamp kind is not 1 to 4");
  }
  // The kind must be known before add_key makes the list's value keys from it.
  f.kind = kind_of(f.type, f.req, f.stamp);
  if (!classify(d.check, f, why)) return false;
  if (f.check == CheckKind::kList)
    for (const std::string& e : d.check.entries(f.len)) add_key(f, e, {});
  return true;
}

// A side of a bound: NONE, >FIELD, !CELL or a value. An empty side is no
// bound, as NONE.
bool resolve_bound(const std::vector<Field>& all, size_t self, const char* side, Bound& b,
                   std::string& why) {
  // A value with blanks about it is read as the bound they surround.
  const imagedef::Bound typed = b.form == Bound::Form::kValue
                                    ? imagedef::bound_of(core::trim(b.text))
                                    : imagedef::Bound{b.form, core::trim(b.text), ""};
  const std::string t = typed.text;
  // The form is replaced by the one read from the trimmed text, so a value stored as " >QTY"
  // becomes a field bound. b.text itself stays as stored.
  b.form = t.empty() ? Bound::Form::kNone : typed.form;
  const std::string words = field_words(all[self]) + ": " + side + " " + t;
  switch (b.form) {
    case Bound::Form::kNone:
    case Bound::Form::kValue:
      return true;
    case Bound::Form::kField: {
      const std::string name = core::upper(core::trim(typed.operand()));
      // A field's own name is passed over, so a bound on itself leaves b.field at -1 and is
      // refused like an unknown name.
      for (size_t j = 0; j < all.size(); ++j)
        if (j != self && all[j].name == name) b.field = static_cast<int>(j);
      return b.field >= 0 || refuse(why, words + " names no other field");
    }
    case Bound::Form::kCell:
      return parse_cell(typed.operand(), b.cell) || refuse(why, words + " names no cell");
  }
  return true;
}

// Completes field i with what lies outside its own definition: the other fields, the external file
// or the named ranges. Unique and list checks need nothing more and pass.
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
      for (const auto& l : *lines) add_key(f, l, f.years);
      return true;
    }
    case CheckKind::kRange: {
      // A missing ranges file and a name missing from it get different words, as the remedy
      // differs.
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
    default:
      return true;
  }
}

bool distinct(const std::vector<Field>& all, std::string& why) {
  std::map<std::string, const Field*> names;
  std::map<int, const Field*> cols;
  for (const Field& f : all) {
    if (!names.emplace(f.name, &f).second) return refuse(why, "two fields are named " + f.name);
    // When the column is already taken, emplace keeps the first entry, so it->second is the
    // earlier field and the message can name both.
    const auto [it, fresh] = cols.emplace(f.sheet_col, &f);
    if (!fresh)
      return refuse(why, "fields " + it->second->name + " and " + f.name +
                             " both go to worksheet column " + imagedef::colnam(f.sheet_col));
  }
  return true;
}

std::string bound_words(const Field& f, const Bound& b) {
  if (b.form == Bound::Form::kNone) return "";
  if (b.form == Bound::Form::kValue) return bound_value_words(f, b);
  return core::trim(b.text);
}

}  // namespace

std::string bound_value_words(const Field& f, const Bound& b) {
  const std::string text = core::trim(b.text);
  if (f.kind != ValueKind::kDate) return text;
  // f.years is not passed here, as the bound comes from the image and not from the clerk. Text
  // that is no date is shown as it stands.
  const auto day = comparable(f.kind, text);
  return day ? imagedef::date_text(static_cast<long long>(day->number)) : text;
}

bool build_fields_each(const std::vector<imagedef::FieldDef>& defs, const RangeSource& ranges,
                       const ReadLines& read_lines, std::vector<Field>& out,
                       std::vector<CheckRefusal>& refusals, std::string& why,
                       TwoDigitYears years) {
  out.clear();
  refusals.clear();
  if (defs.empty()) return refuse(why, "the image has no fields");
  for (const imagedef::FieldDef& d : defs) {
    out.emplace_back();
    // Set before anything is resolved, because add_key reads an external file's dates by it.
    out.back().years = years;
    if (!read_field(d, out.back(), why)) return false;
  }
  if (!distinct(out, why)) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    std::string words;
    if (resolve(out, i, ranges, read_lines, words)) continue;
    // The kind is saved before the check is cleared. With kNone in its place, lookups_of asks for
    // none of the field's cells or ranges, even if one side of a bound was already resolved. Only
    // failures of resolve land here; a check unknown to classify has ended the build before.
    refusals.push_back({out[i].check, words});
    out[i].check = CheckKind::kNone;
  }
  for (const Field& f : out)
    if (f.typed()) return true;
  return refuse(why, "the image has no field to type: every field is display-only or a stamp");
}

// The strict form: the first refusal in field order becomes why. out may hold fields even when
// this returns false.
bool build_fields(const std::vector<imagedef::FieldDef>& defs, const RangeSource& ranges,
                  const ReadLines& read_lines, std::vector<Field>& out, std::string& why,
                  TwoDigitYears years) {
  std::vector<CheckRefusal> refusals;
  if (!build_fields_each(defs, ranges, read_lines, out, refusals, why, years)) return false;
  return refusals.empty() || refuse(why, refusals.front().words);
}

// One column per field, display fields and stamps too, in the same order; Draft::store relies on
// this to turn a column back into a field.
std::vector<Column> columns_of(const std::vector<Field>& fields) {
  std::vector<Column> cols;
  for (const Field& f : fields)
    cols.push_back(Column{f.name, f.sheet_col, f.kind, f.check == CheckKind::kUnique, f.len});
  return cols;
}

Lookups lookups_of(const std::vector<Field>& fields) {
  Lookups l;
  for (const Field& f : fields) {
    // Each field overwrites the last, which is harmless as build_fields_each gives them all the
    // same years.
    l.years = f.years;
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
  // The letter's place in "MODS" picks the words, so kReq must keep that order: M is 0, S is 3.
  // read_field lets no other letter through.
  const char* req = kReq[std::string_view("MODS").find(f.req)];
  std::string s =
      f.name + ": " + kind_name(f.kind) + ", " + std::to_string(f.len) + " wide, " + req;
  if (f.req == 'S') return s + ": " + kStamp[f.stamp];
  // A side without a bound gives an empty text, which picks the wording below: low 1 and high >MAX
  // read "from 1 to >MAX", low 1 alone "at least 1".
  const std::string lo = bound_words(f, f.low), hi = bound_words(f, f.high);
  switch (f.check) {
    case CheckKind::kNone:
      return s + (f.typed() ? "; no check" : "");
    case CheckKind::kBounds:
      if (!lo.empty() && !hi.empty()) return s + "; from " + lo + " to " + hi;
      if (!lo.empty()) return s + "; at least " + lo;
      if (!hi.empty()) return s + "; at most " + hi;
      return s + "; no bounds";
    case CheckKind::kList:
      return s + "; one of a list";
    case CheckKind::kExternal:
      return s + "; one of the lines of " + f.source;
    case CheckKind::kUnique:
      return s + "; unique in column " + imagedef::colnam(f.sheet_col);
    case CheckKind::kRange:
      return s + "; a cell of range " + f.source;
    default:
      break;
  }
  return s;
}

std::string takes(const Field& f) {
  std::string s = std::string("Takes ") + kind_words(f.kind) + " of up to " +
                  std::to_string(f.len) + " characters";
  // Only a list's entries are spelled out; the lines of an external file are not, though they fill
  // entries too.
  if (f.check == CheckKind::kList) {
    s += ", one of: " + listed(f.entries);
  }
  return s + (f.req == 'M' ? "; it may not be left empty." : "; it may be left empty.");
}

std::string listed(const std::vector<std::string>& entries) {
  std::string s;
  // The separator goes before every entry but the first, so no entries give an empty text.
  for (size_t i = 0; i < entries.size(); ++i) s += (i ? ", " : "") + entries[i];
  return s;
}

}  // namespace records
