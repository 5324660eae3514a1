/*
 * Writes an image as JSON text and reads such text back into an image that its file can hold
 * unchanged. Reading goes from the top down: read_image checks the outer members and calls
 * read_field for each field, which calls read_check once the attributes that a check depends on
 * are set. A member that breaks a rule throws a Refusal naming its path, and from_json turns that
 * into its return text. import_fault then encodes the image, loads it again and compares, so
 * faults that show only in the finished file are found too.
 */
#include "xeloimg/json.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "imagedef/convert.h"
#include "xeloimg/check.h"
#include "xeloimg/limits.h"

namespace xeloimg {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "xelo-image";
constexpr int kVersion = 1;
constexpr int kMaxPages = imagedef::kMaxPages;
constexpr int kLineWidth = imagedef::kLineWidth;

// A refused member: its path and what is wrong with it.
struct Refusal : std::runtime_error {
  // what() is the finished message, such as "fields[2].line: missing", which from_json returns as
  // it is.
  Refusal(const std::string& path, const std::string& why)
      : std::runtime_error(path + ": " + why) {}
};

// Cuts a list's text into pieces of len bytes: "ABCDE " at length 3 gives "ABC" and "DE ". A
// length below 1 counts as 1, or the loop would not advance.
std::vector<std::string> slots(const std::string& list, int len) {
  std::vector<std::string> out;
  const size_t w = static_cast<size_t>(len > 0 ? len : 1);
  for (size_t i = 0; i < list.size(); i += w) out.push_back(to_utf8(list.substr(i, w)));
  return out;
}

// The kind a field's check is exported as: its own while its values fit the
// prompts at the field's length, else "other", which keeps them as they are.
Json check_json(const FieldDef& f) {
  // The kind decides which members follow; none, unset and unique carry no values and are written
  // as the kind alone.
  const std::string kind = export_kind(f);
  const std::string low = imagedef::low_text(f.check), high = imagedef::high_text(f.check);
  Json j{{"kind", kind}};
  if (kind == "bounds" || kind == "other") {
    j["low"] = to_utf8(low);
    j["high"] = to_utf8(high);
  } else if (kind == "list") {
    j["slots"] = slots(high, f.len);
  } else if (kind == "external") {
    j["file"] = to_utf8(high);
  } else if (kind == "range") {
    j["name"] = to_utf8(high);
  } else if (kind == "stamp") {
    j["stamp"] = to_utf8(low);
  }
  return j;
}

Json field_json(const FieldDef& f) {
  return Json{{"name", to_utf8(f.name)},
              {"type", to_utf8(f.type)},
              {"line", f.line},
              {"column", f.col},
              {"length", f.len},
              {"sheet_column", sheet_letters(f.sheet_col)},
              {"requirement", to_utf8(std::string(1, static_cast<char>(f.req)))},
              {"help", to_utf8(f.help)},
              {"check", check_json(f)}};
}

// --- reading ---

class Members {
 public:
  // The unknown-member test runs on construction, so making a Members is a check by itself;
  // check_texts does so for kinds without values. The object test must come first, as items()
  // would walk an array too, with indexes as keys.
  Members(const Json& obj, std::string path, std::set<std::string> known)
      : obj_(obj), path_(std::move(path)) {
    if (!obj_.is_object()) throw Refusal(where(), "must be an object");
    for (const auto& [key, value] : obj_.items())
      if (!known.count(key)) throw Refusal(where(), "unknown member \"" + visible(key) + "\"");
  }
  std::string where() const { return path_.empty() ? "(top)" : path_; }
  std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  const Json& get(const std::string& key) const {
    const auto it = obj_.find(key);
    if (it == obj_.end()) throw Refusal(at(key), "missing");
    return *it;
  }
  int integer(const std::string& key, int lo, int hi) const {
    const Json& v = get(key);
    // The range is tested in long long before the cast: 4294967297 is refused, where a cast to int
    // first would make it 1. A number written with a fraction, such as 3.0, is no integer here.
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
      throw Refusal(at(key),
                    "must be a whole number " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v.get<long long>());
  }
  // A text as code page 437 bytes, without line ends.
  std::string text(const std::string& key) const { return cp437(get(key), at(key)); }
  static std::string cp437(const Json& v, const std::string& path) {
    if (!v.is_string()) throw Refusal(path, "must be a string");
    std::string bytes;
    const std::string& text = v.get<std::string>();
    // A real line end is caught before the conversion to get its own message; from_utf8 would
    // refuse it as a character outside the set.
    if (text.find_first_of("\r\n") != std::string::npos)
      throw Refusal(path, "holds a line end (byte 10 or 13)");
    if (!from_utf8(text, bytes))
      throw Refusal(path, "holds a character that code page 437 does not have");
    // The graphic forms U+25D9 and U+266A pass the first test but convert to bytes 10 and 13,
    // which would split a record in the file.
    if (bytes.find_first_of("\r\n") != std::string::npos)
      throw Refusal(path, "holds a line end (byte 10 or 13)");
    return bytes;
  }

 private:
  // A reference, so the JSON value must outlive the Members that reads it.
  const Json& obj_;
  std::string path_;
};

std::string trimmed_text(const Members& m, const std::string& key, size_t width) {
  const std::string v = m.text(key);
  if (v.size() > width)
    throw Refusal(m.at(key), "longer than " + std::to_string(width) + " characters");
  if (!v.empty() && (v.front() == ' ' || v.back() == ' '))
    throw Refusal(m.at(key), "cannot begin or end with a blank (the file trims them)");
  return v;
}

// A requirement letter, or byte 0 for a field whose dialog has not reached
// it (kept work and new fields of an image hold such fields).
int requirement(const Members& m) {
  const std::string v = m.text("requirement");
  // Not chosen is a text of one byte 0; an empty text fails the size test below.
  if (v == std::string(1, '\0')) return 0;
  if (v.size() != 1 || !is_requirement(static_cast<unsigned char>(v[0])))
    throw Refusal(m.at("requirement"),
                  "must be \"M\", \"O\", \"D\" or \"S\" (\"\\u0000\" while not chosen)");
  return static_cast<unsigned char>(v[0]);
}

// Unlike trimmed_text this accepts blanks at either end and keeps them. A text over width is
// refused, not shortened.
std::string cut_text(const Members& m, const std::string& key, size_t width) {
  std::string v = m.text(key);
  if (v.size() > width)
    throw Refusal(m.at(key), "longer than " + std::to_string(width) + " characters");
  return v;
}

// The texts the field table holds for a check, as a JSON check gives them.
struct Texts {
  std::string low, high;
};

// Joins the slots into the one text the table holds, the reverse of slots(): at length 3, "ABC"
// and "DE " give "ABCDE ". Each slot must fill the length exactly, blanks included, because the
// joined text has no separators.
void read_list(const Members& b, const FieldDef& f, Texts& t) {
  const int slots = list_slots(f.len);
  if (slots == 0) throw Refusal(b.at("slots"), "a list needs a field of at most 25 columns");
  const Json& s = b.get("slots");
  if (!s.is_array() || s.empty() || s.size() > static_cast<size_t>(slots))
    throw Refusal(b.at("slots"), "must be an array of 1 to " + std::to_string(slots) +
                                     " slots for a field of length " + std::to_string(f.len));
  for (size_t i = 0; i < s.size(); ++i) {
    const std::string path = b.at("slots") + "[" + std::to_string(i) + "]";
    const std::string slot = Members::cp437(s[i], path);
    if (slot.size() != static_cast<size_t>(f.len))
      throw Refusal(path, std::to_string(slot.size()) + " characters; a slot holds the field's " +
                              std::to_string(f.len));
    t.high += slot;
  }
}

void read_bounds(const Members& b, const FieldDef& f, Texts& t) {
  const size_t w = bound_width(f.type, f.len);
  for (const char* side : {"low", "high"}) {
    std::string& v = std::string(side) == "low" ? t.low : t.high;
    v = b.text(side);
    if (v.size() > w)
      throw Refusal(b.at(side), "longer than " + std::to_string(w) +
                                    " characters, the width of this field's LOW and HIGH prompts");
  }
}

// The values must make the check they are given as, within what its prompts
// allow; "other" keeps what no kind describes, within what any field of its
// type can hold.
void same_kind(const std::string& kind, const FieldDef& f, const std::string& path) {
  // Outside stamps, check_of built f.check from the texts, so its kind can differ from the one the
  // JSON names; read_kind tells what the texts really make.
  const std::string made = read_kind(f);
  if (f.req == 'S' && kind != "stamp" && kind != "other")
    throw Refusal(path, "a field of requirement S has a stamp for its check");
  if (kind == "other") {
    // Values that fit a named kind are refused as "other", so a check has one form in JSON and
    // to_json writes the same kind again.
    if (export_kind(f) != "other")
      throw Refusal(path, "its values make a check of kind \"" + made + "\"; give it as that kind");
    if (const std::string why = loose_check_fault(f); !why.empty()) throw Refusal(path, why);
    return;
  }
  if (made != kind)
    throw Refusal(path, "its values make a check of kind \"" + made + "\", not \"" + kind + "\"");
  // read_bounds and cut_text have held the widths already, so what fails here is the form: a cell,
  // an ending, a blank name.
  if (!check_fits(f)) {
    if (made == "bounds") throw Refusal(path, "a cell bound that names no cell");
    if (made == "external") throw Refusal(path + ".file", "must end in .EXT");
    if (made == "range") throw Refusal(path + ".name", "must not be empty");
    throw Refusal(path, "does not fit the field");
  }
}

// The check of a stamp field: the kind it is given.
imagedef::Check stamp_check(const Members& b, const FieldDef& f, const std::string& path) {
  if (f.req != 'S') throw Refusal(path, "a stamp needs requirement S");
  const std::string kind = b.text("stamp");
  if (!is_stamp_kind(kind)) throw Refusal(b.at("stamp"), "must be \"1\" .. \"4\"");
  return imagedef::Check::stamp_of(kind[0] - '0');
}

// The texts of every kind but a stamp's, each kind with exactly its own
// members.
Texts check_texts(const Json& j, const std::string& kind, const std::string& path,
                  const FieldDef& f) {
  // Each kind allows "kind" and its own members, so a list with a stray "file" is refused.
  const auto m = [&](std::set<std::string> known) {
    known.insert("kind");
    return Members(j, path, known);
  };
  Texts t;
  if (kind == "none") {
    m({});
    // The text in LOW that stands for a kind comes from the codec itself, here and in the branches
    // below, so the two cannot drift apart. For none it goes into HIGH as well.
    t.low = t.high = imagedef::low_text(imagedef::Check::none());
  } else if (kind == "unset") {
    m({});
  } else if (kind == "bounds") {
    read_bounds(m({"low", "high"}), f, t);
  } else if (kind == "other") {
    const Members b = m({"low", "high"});
    t.low = cut_text(b, "low", kValueWidth);
    t.high = cut_text(b, "high", kValueWidth);
  } else if (kind == "unique") {
    m({});
    t.low = imagedef::low_text(imagedef::Check::unique());
  } else if (kind == "list") {
    t.low = imagedef::low_text(imagedef::Check::list(""));
    read_list(m({"slots"}), f, t);
  } else if (kind == "external") {
    t.low = imagedef::low_text(imagedef::Check::external(""));
    t.high = cut_text(m({"file"}), "file", kValueWidth);
  } else if (kind == "range") {
    t.low = imagedef::low_text(imagedef::Check::range(""));
    t.high = cut_text(m({"name"}), "name", kRangeWidth);
  } else {
    throw Refusal(path + ".kind", "unknown kind " + in_quotes(kind));
  }
  return t;
}

void read_check(const Json& j, const std::string& path, FieldDef& f) {
  // Allows the members of all kinds, as the kind must be known before stray ones can be told; the
  // narrower Members that follows refuses those.
  const std::string kind =
      Members(j, path, {"kind", "low", "high", "slots", "file", "name", "stamp"}).text("kind");
  if (kind == "stamp") {
    f.check = stamp_check(Members(j, path, {"kind", "stamp"}), f, path);
  } else {
    const Texts t = check_texts(j, kind, path, f);
    f.check = imagedef::check_of(t.low, t.high, f.req);
  }
  same_kind(kind, f, path);
}

// The codec takes the bound markers off every value; a value stored as it
// stands must not begin with one, or it would come back otherwise.
void keeps_values(const FieldDef& f, const std::string& path) {
  const std::string low = imagedef::low_text(f.check), high = imagedef::high_text(f.check);
  if (!f.check.marked() && (imagedef::read_value(low) != low || imagedef::read_value(high) != high))
    throw Refusal(path, "a value begins with byte 3 or 4 or is byte 5, which read back as bounds");
  if (!low.empty() && low.back() == '\x1a')
    throw Refusal(path, "a value ends in byte 26, which the reader takes for the end of the file");
}

FieldDef read_field(const Json& j, const std::string& path, int pages) {
  const Members m(
      j, path,
      {"name", "type", "line", "column", "length", "sheet_column", "requirement", "help", "check"});
  FieldDef f;
  f.name = trimmed_text(m, "name", kNameWidth);
  if (!f.name.empty() && !is_field_name(f.name))
    throw Refusal(m.at("name"), "a letter A-Z first, then letters, digits or _");
  f.type = m.text("type");
  if (!is_field_type(f.type)) throw Refusal(m.at("type"), "must be \"A\", \"N\", \"I\" or \"D\"");
  // With no pages the range below would be 1..0, which no number can meet; this gives the real
  // reason.
  if (pages == 0) throw Refusal(m.at("line"), "an image of no pages has no line for a field");
  f.line = m.integer("line", 1, imagedef::kPageLines * pages);
  f.col = m.integer("column", 1, kLineWidth);
  // The field must end on its line: from column 75 the length can be at most 80 - 75 + 1 = 6.
  f.len = m.integer("length", 1, kLineWidth - f.col + 1);
  const std::string sheet = m.text("sheet_column");
  f.sheet_col = sheet.empty() ? 0 : imagedef::colnum(sheet);
  // Turning the number back into letters admits the one spelling that colnam gives, so the text
  // comes back the same on export.
  if (!sheet.empty() && (f.sheet_col == 0 || imagedef::colnam(f.sheet_col) != sheet))
    throw Refusal(m.at("sheet_column"), "must be \"\" or the letters A..IV");
  f.req = requirement(m);
  f.help = trimmed_text(m, "help", kHelpWidth);
  if (f.name.empty() && !f.help.empty())
    throw Refusal(m.at("help"), "a field without a name cannot keep a help text");
  // Comes after type, length and requirement, which the check's limits are worked out from.
  read_check(m.get("check"), m.at("check"), f);
  keeps_values(f, m.at("check"));
  return f;
}

ImageDef read_image(const Json& j) {
  const Members m(j, "", {"format", "version", "pages", "lines", "fields"});
  if (m.text("format") != kFormat)
    throw Refusal("format", std::string("must be \"") + kFormat + "\"");
  // Called for its refusal alone; the range kVersion..kVersion admits one value.
  m.integer("version", kVersion, kVersion);
  ImageDef img;
  img.pages = m.integer("pages", 0, kMaxPages);
  const size_t line_count = static_cast<size_t>(imagedef::kPageLines * img.pages);
  const Json& lines = m.get("lines");
  if (!lines.is_array() || lines.size() != line_count)
    throw Refusal("lines",
                  "must be an array of 20 x pages lines (" + std::to_string(line_count) + ")");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string path = "lines[" + std::to_string(i) + "]";
    std::string line = Members::cp437(lines[i], path);
    if (line.size() != static_cast<size_t>(kLineWidth))
      throw Refusal(path, std::to_string(line.size()) + " characters; a line holds 80");
    img.lines.push_back(std::move(line));
  }
  const Json& fields = m.get("fields");
  if (!fields.is_array()) throw Refusal("fields", "must be an array");
  if (fields.size() > static_cast<size_t>(imagedef::kMaxFields))
    throw Refusal("fields", "more than 256 fields");
  for (size_t k = 0; k < fields.size(); ++k)
    img.fields.push_back(read_field(fields[k], "fields[" + std::to_string(k) + "]", img.pages));
  return img;
}

// --- the image as a whole ---

std::string field_path(size_t k, const char* member = nullptr) {
  const std::string f = "fields[" + std::to_string(k) + "]";
  return member ? f + "." + member : f;
}

// The member that a record of the image's own file holds.
std::string member_of(int record, const ImageDef& img) {
  // One entry for each record of a field, in file order; the first has no member, so a fault there
  // names the whole field.
  static const char* const kMembers[imagedef::kFieldRecords] = {
      nullptr, "column", "line", "sheet_column", "length", "name", "requirement", "check", "check"};
  // Records count from 1: the page line, the field count, the lines, then the fields' records.
  // With one page, record 3 is lines[0], record 22 is lines[19], and record 28 gives r = 28 - 3 -
  // 20 = 5, the name of fields[0].
  const int lines = imagedef::kPageLines * img.pages;
  if (record <= 1) return "pages";
  if (record == 2) return "fields";
  if (record <= 2 + lines) return "lines[" + std::to_string(record - 3) + "]";
  const int r = record - 3 - lines;
  return field_path(static_cast<size_t>(r / imagedef::kFieldRecords),
                    kMembers[r % imagedef::kFieldRecords]);
}

// Equal texts are not enough: the kind and the stored forms must agree too.
bool same_check(const imagedef::Check& a, const imagedef::Check& b) {
  return a.kind == b.kind && imagedef::low_text(a) == imagedef::low_text(b) &&
         imagedef::high_text(a) == imagedef::high_text(b) &&
         imagedef::stored_low(a) == imagedef::stored_low(b) &&
         imagedef::stored_high(a) == imagedef::stored_high(b);
}

// The first member of a field that reads back otherwise, nullptr none.
const char* field_change(const FieldDef& a, const FieldDef& b) {
  if (a.type != b.type) return "type";
  if (a.line != b.line) return "line";
  if (a.col != b.col) return "column";
  if (a.len != b.len) return "length";
  if (a.sheet_col != b.sheet_col) return "sheet_column";
  if (a.req != b.req) return "requirement";
  if (a.name != b.name) return "name";
  if (a.help != b.help) return "help";
  if (!same_check(a.check, b.check)) return "check";
  return nullptr;
}

}  // namespace

// Sizes are compared before elements, so the loops stay within both images. Of several differences
// in one field, the order of tests in field_change decides which is named.
std::string first_change(const ImageDef& a, const ImageDef& b) {
  if (a.pages != b.pages) return "pages";
  if (a.lines.size() != b.lines.size()) return "lines";
  for (size_t i = 0; i < a.lines.size(); ++i)
    if (a.lines[i] != b.lines[i]) return "lines[" + std::to_string(i) + "]";
  if (a.fields.size() != b.fields.size()) return "fields";
  for (size_t k = 0; k < a.fields.size(); ++k)
    if (const char* m = field_change(a.fields[k], b.fields[k])) return field_path(k, m);
  return "";
}

std::string import_fault(const ImageDef& img) {
  // Plays the import through in memory: encode, load, compare, check. Each step needs the one
  // before it, since a file that the reader refuses has no image to compare.
  const std::string bytes = file_bytes(img);
  const Loaded back = load(bytes);
  if (!back.read())
    return member_of(back.decoded.error.record, img) +
           ": the designer's reader refuses it (error " + std::to_string(back.error()) + ")";
  if (const std::string m = first_change(img, back.image); !m.empty())
    return m + ": the image file gives it back otherwise";
  for (const Finding& f : check_image(bytes, back))
    if (f.error && !f.designers) return member_of(f.record, img) + ": " + f.text;
  return "";
}

std::string to_json(const ImageDef& img) {
  Json lines = Json::array();
  // dump throws on text that is not UTF-8, so code page 437 bytes go through to_utf8 first.
  for (const auto& l : img.lines) lines.push_back(to_utf8(l));
  Json fields = Json::array();
  for (const auto& f : img.fields) fields.push_back(field_json(f));
  const Json j{{"format", kFormat},
               {"version", kVersion},
               {"pages", img.pages},
               {"lines", lines},
               {"fields", fields}};
  return j.dump(2) + "\n";
}

std::string from_json(std::string_view text, ImageDef& img) {
  try {
    const Json j = Json::parse(text.begin(), text.end());
    ImageDef read = read_image(j);
    if (std::string why = import_fault(read); !why.empty()) return why;
    // img is assigned only after the tests have passed, so on a refusal the caller's image is
    // unchanged.
    img = std::move(read);
    return "";
  } catch (const Refusal& r) {
    return r.what();
  } catch (const Json::exception& e) {
    // The parser's message can quote the input, so it goes through visible.
    return "not JSON: " + visible(e.what());
  }
}

}  // namespace xeloimg
