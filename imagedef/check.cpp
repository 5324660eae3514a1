/*
 * Turns the two texts that hold a field's check, a low and a high one, into a Check and back. Each
 * text has a stored form, where a control byte marks a field, a cell or NONE, and a reader's form
 * with ">", "!" or the word. Reading goes through read_stored_check or check_of to set_check,
 * which sorts out stamps and tags and leaves the rest to the bounds. Writing goes through low_view
 * and high_view, or stored_side for a marked check. The functions that fill a Check or Bound in
 * place need it freshly constructed.
 */
#include "imagedef/check.h"

#include <charconv>
#include <string>

#include "imagedef/convert.h"
#include "imagedef/text.h"

namespace imagedef {
namespace {

constexpr char kFieldMark = '\x03';
constexpr char kCellMark = '\x04';
constexpr char kNoneMark = '\x05';

constexpr std::string_view kDisplayTag = "@DISPLAY";
constexpr std::string_view kUniqueTag = "@UNIQUE";
constexpr std::string_view kListTag = "@LIST@";
constexpr std::string_view kExternalTag = "@VERIFY";
constexpr std::string_view kRangeTag = "@RANGE";

// The value of a run of digits.
int digits_value(std::string_view digits) {
  int v = 0;
  for (const char ch : digits) v = v * 10 + (ch - '0');
  return v;
}

// "!" and the cell a stored code names ("!B12"): a code of anything but
// the seven digits the writer puts there has no cell to name.
void set_cell_text(std::string& text, std::string_view code) {
  text.assign(1, '!');
  if (code.size() != 7 || code.find_first_not_of("0123456789") != std::string_view::npos) return;
  // For "0010012" the first three digits give 1, so the column is colnam(2), and the last four
  // give row 12 without its leading zeros. Columns are stored from 0, rows as they are shown.
  text += colnam(digits_value(code.substr(0, 3)) + 1);
  char row[8];
  text.append(row, std::to_chars(row, row + sizeof row, digits_value(code.substr(3))).ptr);
}

// The reader's form of a stored value, whatever the check.
std::string unmarked(std::string_view stored) {
  if (stored.empty()) return {};
  if (stored[0] == kFieldMark) return ">" + std::string(stored.substr(1));
  if (stored.size() == 1 && stored[0] == kNoneMark) return "NONE";
  if (stored[0] != kCellMark) return std::string(stored);
  std::string text;
  set_cell_text(text, stored.substr(1));
  return text;
}

// Whether the reader takes the stored value as it stands.
bool unmarked_already(std::string_view stored) {
  // The tests mirror those in unmarked: when this holds, unmarked would return the text unchanged.
  // A marker added to one has to be added to the other, or marked text would be passed on
  // unconverted.
  return stored.empty() || (stored[0] != kFieldMark && stored[0] != kCellMark &&
                            !(stored.size() == 1 && stored[0] == kNoneMark));
}

// "NONE" in any letter case.
bool is_none(std::string_view text) {
  constexpr std::string_view kNone = "NONE";
  if (text.size() != kNone.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != kNone[i] && text[i] != kNone[i] - 'A' + 'a') return false;
  return true;
}

Check with_text(CheckKind kind, std::string text) {
  Check c;
  c.kind = kind;
  c.text = std::move(text);
  return c;
}

// A side from the text the field table holds, into a Bound as
// constructed.
void set_bound(Bound& b, std::string_view text) {
  // The text is kept as given, sign and letter case included, so "none" gets the form kNone but
  // still reads "none". It is stored as the single mark, though, and reads back as "NONE".
  b.text = text;
  if (is_none(text)) {
    b.form = Bound::Form::kNone;
  } else if (!text.empty() && text[0] == '>') {
    b.form = Bound::Form::kField;
  } else if (!text.empty() && text[0] == '!') {
    b.form = Bound::Form::kCell;
    b.code = celcod(std::string(text.substr(1)));
  }
}

// The code after a cell mark is kept as it stands, so a file's bytes come
// back whatever followed the mark.
void set_stored_bound(Bound& b, std::string_view stored) {
  if (!stored.empty() && stored[0] == kCellMark) {
    b.form = Bound::Form::kCell;
    // A code such as "12" names no cell: the text becomes a bare "!", while code keeps "12" for
    // stored_side to write back.
    set_cell_text(b.text, stored.substr(1));
    b.code = stored.substr(1);
  } else if (unmarked_already(stored)) {
    set_bound(b, stored);
  } else {
    set_bound(b, unmarked(stored));
  }
}

void set_bounds(Check& c, std::string_view low, std::string_view high) {
  c.kind = CheckKind::kBounds;
  set_bound(c.low, low);
  set_bound(c.high, high);
}

// A stamp field carries its kind; a tag names the check whatever the
// requirement, and only what is left is a pair of bounds. The markers go
// on the bounds alone, as the writer puts them. Into c, a Check as
// constructed.
void set_check(Check& c, std::string_view low, std::string_view high, int req) {
  if (low.empty() && high.empty()) return;
  if (!(req == 'S' || is_tag(low))) return set_bounds(c, low, high);
  c.text = high;
  if (req == 'S') {
    // Low " 2" gives stamp 2 with other_low " 2", and low_view prefers other_low when writing. Low
    // "7" is no stamp: it gives kOther, stamp 0 and other_low "7".
    const std::string kind = trim(low);
    c.kind = kind.size() == 1 && kind[0] >= '1' && kind[0] <= '4' ? CheckKind::kStamp
                                                                  : CheckKind::kOther;
    c.stamp = c.kind == CheckKind::kStamp ? kind[0] - '0' : 0;
    // A kind with blanks about it keeps them.
    if (low != kind || c.kind == CheckKind::kOther) c.other_low = low;
    return;
  }
  if (low == kNoCheck) {
    // Only the pair counts as no check. If high differs, both texts are kept, in other_low and
    // text, to be written back unchanged.
    c.kind = high == kNoCheck ? CheckKind::kNone : CheckKind::kOther;
    c.other_low = c.kind == CheckKind::kOther ? low : "";
    if (c.kind == CheckKind::kNone) c.text.clear();
    return;
  }
  // No final else is needed, since is_tag let only these tags through. A new tag has to be added
  // here, in is_tag and in low_view together.
  if (low == kDisplayTag)
    c.kind = CheckKind::kDisplay;
  else if (low == kUniqueTag)
    c.kind = CheckKind::kUnique;
  else if (low == kListTag)
    c.kind = CheckKind::kList;
  else if (low == kExternalTag)
    c.kind = CheckKind::kExternal;
  else if (low == kRangeTag)
    c.kind = CheckKind::kRange;
}

}  // namespace

std::string Bound::operand() const {
  return form == Form::kField || form == Form::kCell ? text.substr(1) : text;
}

Bound bound_of(std::string_view text) {
  Bound b;
  set_bound(b, text);
  return b;
}

Bound stored_bound(std::string_view stored) {
  Bound b;
  set_stored_bound(b, stored);
  return b;
}

Check Check::none() {
  Check c;
  c.kind = CheckKind::kNone;
  return c;
}
Check Check::unique() {
  return with_text(CheckKind::kUnique, "");
}
Check Check::list(std::string slots) {
  return with_text(CheckKind::kList, std::move(slots));
}
Check Check::external(std::string file) {
  return with_text(CheckKind::kExternal, std::move(file));
}
Check Check::range(std::string name) {
  return with_text(CheckKind::kRange, std::move(name));
}
Check Check::bounds(std::string_view low, std::string_view high) {
  Check c;
  // Tags are not looked for here, unlike in check_of: a low of "@LIST@" stays a bound with that
  // text.
  set_bounds(c, low, high);
  return c;
}

Check Check::stamp_of(int kind) {
  Check c;
  c.kind = CheckKind::kStamp;
  // other_low stays empty, so low_view writes the number itself; 1 to 4 are the kinds that
  // set_check reads back as a stamp.
  c.stamp = kind;
  return c;
}

std::vector<std::string> Check::entries(int len) const {
  std::vector<std::string> out;
  if (kind != CheckKind::kList || len < 1) return out;
  // The text is cut every len characters, the last slot perhaps shorter. With len 3, "AB    CDE"
  // gives "AB" and "CDE": the blank slot between them is skipped, so an entry's index need not be
  // its slot's.
  for (size_t at = 0; at < text.size(); at += static_cast<size_t>(len)) {
    std::string e = trim_right(std::string_view(text).substr(at, static_cast<size_t>(len)));
    if (!e.empty()) out.push_back(std::move(e));
  }
  return out;
}

Check check_of(std::string_view low, std::string_view high, int req) {
  Check c;
  set_check(c, low, high, req);
  return c;
}

namespace {

// The view may point into scratch, into b or at the constant mark, so it is good only while b
// lives and scratch is not used again. A caller that holds both sides at once needs a scratch for
// each.
std::string_view stored_side(const Bound& b, std::string& scratch) {
  switch (b.form) {
    case Bound::Form::kNone:
      return std::string_view(&kNoneMark, 1);
    case Bound::Form::kField:
      scratch.assign(1, kFieldMark);
      scratch.append(std::string_view(b.text).substr(1));
      return scratch;
    case Bound::Form::kCell:
      scratch.assign(1, kCellMark);
      scratch.append(b.code);
      return scratch;
    case Bound::Form::kValue:
      break;
  }
  return b.text;
}

std::string_view low_view(const Check& c, std::string& scratch) {
  switch (c.kind) {
    case CheckKind::kUnset:
      return {};
    case CheckKind::kNone:
      return kNoCheck;
    case CheckKind::kDisplay:
      return kDisplayTag;
    case CheckKind::kBounds:
      return c.low.text;
    case CheckKind::kList:
      return kListTag;
    case CheckKind::kExternal:
      return kExternalTag;
    case CheckKind::kUnique:
      return kUniqueTag;
    case CheckKind::kRange:
      return kRangeTag;
    case CheckKind::kStamp:
      if (!c.other_low.empty()) return c.other_low;
      scratch = std::to_string(c.stamp);
      return scratch;
    case CheckKind::kOther:
      return c.other_low;
  }
  return {};
}

std::string_view high_view(const Check& c) {
  // kNone needs a case of its own because set_check clears its text; the default serves the kinds
  // that keep their high side in text.
  switch (c.kind) {
    case CheckKind::kNone:
      return kNoCheck;
    case CheckKind::kBounds:
      return c.high.text;
    default:
      return c.text;
  }
}

}  // namespace

std::string stored_text(const Bound& b) {
  std::string scratch;
  return std::string(stored_side(b, scratch));
}

std::string low_text(const Check& c) {
  std::string scratch;
  return std::string(low_view(c, scratch));
}

std::string high_text(const Check& c) {
  return std::string(high_view(c));
}

std::string_view stored_low(const Check& c, std::string& scratch) {
  return c.marked() ? stored_side(c.low, scratch) : low_view(c, scratch);
}

std::string_view stored_high(const Check& c, std::string& scratch) {
  return c.marked() ? stored_side(c.high, scratch) : high_view(c);
}

std::string stored_low(const Check& c) {
  std::string scratch;
  return std::string(stored_low(c, scratch));
}

std::string stored_high(const Check& c) {
  std::string scratch;
  return std::string(stored_high(c, scratch));
}

// Every marked value is read as bounds, but for a stamp: no tag begins
// with a marker. The bounds are read from the stored texts at once.
void read_stored_check(std::string_view low, std::string_view high, int req, Check& c) {
  const bool plain_low = unmarked_already(low), plain_high = unmarked_already(high);
  if (req != 'S' && !(low.empty() && high.empty()) && !(plain_low && is_tag(low))) {
    c.kind = CheckKind::kBounds;
    set_stored_bound(c.low, low);
    set_stored_bound(c.high, high);
    return;
  }
  // Most values carry no marker: read without a copy of them.
  if (plain_low && plain_high) return set_check(c, low, high, req);
  // The converted copies have names because set_check works on views of them, which must last
  // until it returns.
  const std::string read_low = plain_low ? std::string() : unmarked(low);
  const std::string read_high = plain_high ? std::string() : unmarked(high);
  set_check(c, plain_low ? low : std::string_view(read_low),
            plain_high ? high : std::string_view(read_high), req);
}

Check stored_check(std::string_view low, std::string_view high, int req) {
  Check c;
  read_stored_check(low, high, req, c);
  return c;
}

bool is_tag(std::string_view low) {
  return low == kNoCheck || low == kDisplayTag || low == kUniqueTag || low == kListTag ||
         low == kExternalTag || low == kRangeTag;
}

bool odd_bounds(const Check& c) {
  if (c.kind != CheckKind::kBounds) return false;
  const std::string& low = c.low.text;
  // A low such as "@OTHER" is no known tag and so ends up as a bound; this picks it out. A leading
  // "@" in high does not count.
  return (!low.empty() && low[0] == '@') || low.find(kNoCheck) != std::string::npos ||
         c.high.text.find(kNoCheck) != std::string::npos;
}

std::string stored_value(const std::string& text) {
  return stored_text(bound_of(text));
}

std::string read_value(std::string_view stored) {
  return unmarked(stored);
}

bool carries_marker(std::string_view stored) {
  return !unmarked_already(stored);
}

std::string stamp_words(int kind) {
  static const char* const kWords[] = {"Date of edit", "Time of edit", "Date of add",
                                       "Time of add"};
  // Kinds count from 1, so 2 gives "Time of edit"; a kind outside 1 to 4 gives an empty text and
  // never indexes the table.
  return kind >= 1 && kind <= 4 ? kWords[kind - 1] : "";
}

std::string blank_slots(int count, int len) {
  // Three slots of 4 give 12 blanks. The product is formed as an int, so it has to fit one; a
  // count or length below 1 gives an empty text.
  return std::string(static_cast<size_t>(count > 0 && len > 0 ? count * len : 0), ' ');
}

}  // namespace imagedef
