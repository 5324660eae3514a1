/*
 * Writes an Image as JSON text and reads such text back. Writing goes from to_json through
 * field_json to check_json. Reading walks the parsed tree from the top: read_image takes the pages
 * and lines, read_field each field, read_check its check. The first member that breaks a rule
 * throws Refusal, whose text from_json returns. Both directions lean on check_kind and check_fits,
 * so the kind a check is written as is the kind the reader asks for.
 */
#include "xeloimg/json.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "core/context.h"
#include "core/field_table.h"
#include "imagefile/convert.h"
#include "imagefile/imagefile.h"
#include "xeloimg/limits.h"

namespace xeloimg {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "xelo-image";
constexpr int kVersion = 1;
// Limits reading only; to_json writes however many pages the image has.
constexpr int kMaxPages = 10;

// A refused member: its path and what is wrong with it.
struct Refusal : std::runtime_error {
  // The joined text reaches the caller of from_json unchanged, so path has to name the member in
  // full, as in "fields[2].line".
  Refusal(const std::string& path, const std::string& why)
      : std::runtime_error(path + ": " + why) {}
};

// Cuts the bytes before converting them, because one code page 437 byte can become several in
// UTF-8. Seven bytes at length 3 give pieces of 3, 3 and 1. A length of 0 or less counts as 1,
// otherwise the loop would not advance.
std::vector<std::string> slots(const std::string& list, int len) {
  std::vector<std::string> out;
  const size_t w = static_cast<size_t>(len > 0 ? len : 1);
  for (size_t i = 0; i < list.size(); i += w) out.push_back(to_utf8(list.substr(i, w)));
  return out;
}

// The kind a field's check is exported as: its own while its values fit the
// prompts at the field's length, else "other", which keeps them as they are.
CheckKind json_kind(const Field& f) {
  // same_kind refuses "other" for values that have a kind and fit it, which is the case where this
  // returns that kind, so the two must change together.
  return check_fits(f) ? check_kind(f) : CheckKind::kOther;
}

// The members written for a kind must be the very ones read_check lists for it: the reader refuses
// an extra member as well as a missing one.
Json check_json(const Field& f) {
  const CheckKind k = json_kind(f);
  Json j{{"kind", check_kind_name(k)}};
  switch (k) {
    case CheckKind::kBounds:
    case CheckKind::kOther:
      j["low"] = to_utf8(f.low);
      j["high"] = to_utf8(f.high);
      break;
    case CheckKind::kList:
      j["slots"] = slots(f.high, f.len);
      break;
    case CheckKind::kExternal:
      j["file"] = to_utf8(f.high);
      break;
    case CheckKind::kRange:
      j["name"] = to_utf8(f.high);
      break;
    case CheckKind::kStamp:
      j["stamp"] = to_utf8(f.low);
      break;
    // The kinds none, unset and unique are told by their name alone.
    default:
      break;
  }
  return j;
}

// The names here must match the set in read_field, which refuses any other.
Json field_json(const Field& f) {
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
  // Unknown members are refused here, missing ones only when get asks for them. The object is held
  // by reference, so the parsed tree must outlive this reader.
  Members(const Json& obj, std::string path, std::set<std::string> known)
      : obj_(obj), path_(std::move(path)) {
    if (!obj_.is_object()) throw Refusal(where(), "must be an object");
    for (const auto& [key, value] : obj_.items())
      if (!known.count(key)) throw Refusal(where(), "unknown member \"" + visible(key) + "\"");
  }
  std::string where() const { return path_.empty() ? "(top)" : path_; }
  // At the top the path is empty and a key stands alone, as "pages"; below it the two are joined,
  // as "fields[2]" and "line" to "fields[2].line".
  std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  const Json& get(const std::string& key) const {
    const auto it = obj_.find(key);
    if (it == obj_.end()) throw Refusal(at(key), "missing");
    return *it;
  }
  // Both ends of the range are allowed. The type is tested first, since get on a string would
  // throw the library's own exception and lose the path. A number written as 1.0 is a float to the
  // library and is refused.
  int integer(const std::string& key, int lo, int hi) const {
    const Json& v = get(key);
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
      throw Refusal(at(key),
                    "must be a whole number " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v.get<long long>());
  }
  // A text as code page 437 bytes, without line ends.
  std::string text(const std::string& key) const { return cp437(get(key), at(key)); }
  // Static, so that array elements, which have no key, can pass through the same tests with a path
  // built by the caller.
  static std::string cp437(const Json& v, const std::string& path) {
    if (!v.is_string()) throw Refusal(path, "must be a string");
    std::string bytes;
    // get returns a new string; bound to a const reference it lives until the function ends.
    const std::string& text = v.get<std::string>();
    if (text.find_first_of("\r\n") != std::string::npos)
      throw Refusal(path, "holds a line end (byte 10 or 13)");
    if (!from_utf8(text, bytes))
      throw Refusal(path, "holds a character that code page 437 does not have");
    // Tested again on the converted bytes, to catch any other character that the conversion turns
    // into byte 10 or 13.
    if (bytes.find_first_of("\r\n") != std::string::npos)
      throw Refusal(path, "holds a line end (byte 10 or 13)");
    return bytes;
  }

 private:
  const Json& obj_;
  std::string path_;
};

// Refuses where the file would trim, so that what is read is what will be kept. The width counts
// code page 437 bytes, one per character, not UTF-8 bytes. An empty text passes.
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
  // The length is given because a plain "\0" literal would make an empty string. An empty
  // requirement is not the same as byte 0 and is refused below.
  if (v == std::string(1, '\0')) return 0;
  if (v.size() != 1 || !is_requirement(static_cast<unsigned char>(v[0])))
    throw Refusal(m.at("requirement"),
                  "must be \"M\", \"O\", \"D\" or \"S\" (\"\\u0000\" while not chosen)");
  return static_cast<unsigned char>(v[0]);
}

// Despite its name it cuts nothing: a text that is too long is refused. Unlike trimmed_text it
// lets blanks stand at either end.
std::string cut_text(const Members& m, const std::string& key, size_t width) {
  std::string v = m.text(key);
  if (v.size() > width)
    throw Refusal(m.at(key), "longer than " + std::to_string(width) + " characters");
  return v;
}

// Needs f.len already read. The slots are joined without a separator, so at length 3 "YES" and "NO
// " become "YESNO ", and only the length tells where each begins.
void read_list(const Members& b, Field& f) {
  const int slots = list_slots(f.len);
  if (slots == 0) throw Refusal(b.at("slots"), "a list needs a field of at most 25 columns");
  const Json& s = b.get("slots");
  if (!s.is_array() || s.empty() || s.size() > static_cast<size_t>(slots))
    throw Refusal(b.at("slots"), "must be an array of 1 to " + std::to_string(slots) +
                                     " slots for a field of length " + std::to_string(f.len));
  f.low = "@LIST@", f.high.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    const std::string path = b.at("slots") + "[" + std::to_string(i) + "]";
    const std::string slot = Members::cp437(s[i], path);
    // A short slot would shift each one after it when the list is cut up again by length.
    if (slot.size() != static_cast<size_t>(f.len))
      throw Refusal(path, std::to_string(slot.size()) + " characters; a slot holds the field's " +
                              std::to_string(f.len));
    f.high += slot;
  }
}

// The width depends on type and length, so both must be in f before this runs.
void read_bounds(const Members& b, Field& f) {
  const size_t w = bound_width(f.type, f.len);
  for (const char* side : {"low", "high"}) {
    std::string& v = std::string(side) == "low" ? f.low : f.high;
    v = b.text(side);
    if (v.size() > w)
      throw Refusal(b.at(side), "longer than " + std::to_string(w) +
                                    " characters, the width of this field's LOW and HIGH prompts");
  }
}

// The values must make the check they are given as, within what its prompts
// allow; "other" keeps what no kind describes, within what any field of its
// type can hold.
void same_kind(const std::string& kind, const Field& f, const std::string& path) {
  // read_check stores only LOW and HIGH, not the kind that was named, so the kind is worked out
  // again from the values and compared with the name given.
  const CheckKind made = check_kind(f);
  if (f.req == 'S' && kind != "stamp" && kind != "other")
    throw Refusal(path, "a field of requirement S has a stamp for its check");
  // A check that could go by its own kind may not be given as "other", which leaves one way to
  // write it. Values of a known kind that do not fit the present length are taken here, within the
  // looser widths of loose_check_fault.
  if (kind == "other") {
    if (made != CheckKind::kOther && check_fits(f))
      throw Refusal(path, std::string("its values make a check of kind \"") +
                              check_kind_name(made) + "\"; give it as that kind");
    if (const std::string why = loose_check_fault(f); !why.empty()) throw Refusal(path, why);
    return;
  }
  if (check_kind_name(made) != kind)
    throw Refusal(path, "its values make a check of kind \"" + std::string(check_kind_name(made)) +
                            "\", not \"" + kind + "\"");
  // The width of each value was tested while it was read. What is left for bounds is a cell name,
  // for a file its ending, for a range a blank name and for a stamp its digit.
  if (!check_fits(f)) {
    if (made == CheckKind::kBounds) throw Refusal(path, "a cell bound that names no cell");
    if (made == CheckKind::kExternal) throw Refusal(path + ".file", "must end in .EXT");
    if (made == CheckKind::kRange) throw Refusal(path + ".name", "must not be empty");
    if (made == CheckKind::kStamp) throw Refusal(path + ".stamp", "must be \"1\" .. \"4\"");
    throw Refusal(path, "does not fit the field");
  }
}

// Reads the kind first, with the members of all kinds allowed, then opens the object again with
// only those of the kind found. Type, length and requirement must already be in f.
void read_check(const Json& j, const std::string& path, Field& f) {
  const std::string kind =
      Members(j, path, {"kind", "low", "high", "slots", "file", "name", "stamp"}).text("kind");
  // Each kind with exactly its own members.
  const auto m = [&](std::set<std::string> known) {
    known.insert("kind");
    return Members(j, path, known);
  };
  if (kind == "none") {
    m({});
    f.low = f.high = core::kNoBound;
  } else if (kind == "unset") {
    m({});
    f.low = f.high = "";
  } else if (kind == "bounds") {
    read_bounds(m({"low", "high"}), f);
  } else if (kind == "other") {
    const Members b = m({"low", "high"});
    // At this point only the general width applies; same_kind narrows it by what the values turn
    // out to be.
    f.low = cut_text(b, "low", kValueWidth);
    f.high = cut_text(b, "high", kValueWidth);
  } else if (kind == "unique") {
    m({});
    f.low = "@UNIQUE", f.high = "";
  } else if (kind == "list") {
    read_list(m({"slots"}), f);
  } else if (kind == "external") {
    f.low = "@VERIFY", f.high = cut_text(m({"file"}), "file", kValueWidth);
  } else if (kind == "range") {
    f.low = "@RANGE", f.high = cut_text(m({"name"}), "name", kRangeWidth);
  } else if (kind == "stamp") {
    f.low = m({"stamp"}).text("stamp"), f.high = "";
    // The other half of the rule in same_kind: S takes only a stamp or "other", and a stamp goes
    // only with S.
    if (f.req != 'S') throw Refusal(path, "a stamp needs requirement S");
  } else {
    throw Refusal(path + ".kind", "unknown kind " + in_quotes(kind));
  }
  // Comes last because it judges LOW, HIGH and the requirement together.
  same_kind(kind, f, path);
}

// The reader decodes the bound markers in every value; a value stored as it
// stands must not begin with one, or it would come back otherwise.
void keeps_values(const Field& f, const std::string& path) {
  if (!imagefile::has_bound_check(f.low, f.req) && (bound_marked(f.low) || bound_marked(f.high)))
    throw Refusal(path, "a value begins with byte 3 or 4 or is byte 5, which read back as bounds");
  if (!f.low.empty() && f.low.back() == '\x1a')
    throw Refusal(path, "a value ends in byte 26, which the reader takes for the end of the file");
}

// The order of reading matters: the column limits the length, and the check is judged by type,
// length and requirement.
Field read_field(const Json& j, const std::string& path, int pages) {
  const Members m(
      j, path,
      {"name", "type", "line", "column", "length", "sheet_column", "requirement", "help", "check"});
  Field f;
  f.name = trimmed_text(m, "name", kNameWidth);
  if (!f.name.empty() && !is_field_name(f.name))
    throw Refusal(m.at("name"), "a letter A-Z first, then letters, digits or _");
  f.type = m.text("type");
  if (!is_field_type(f.type)) throw Refusal(m.at("type"), "must be \"A\", \"N\", \"I\" or \"D\"");
  // Without this the range for the line would be reported as 1..0.
  if (pages == 0) throw Refusal(m.at("line"), "an image of no pages has no line for a field");
  f.line = m.integer("line", 1, 20 * pages);
  f.col = m.integer("column", 1, core::kLineWidth);
  // The field must end within its row: on a row of 80, column 71 leaves a length of at most 10.
  f.len = m.integer("length", 1, core::kLineWidth - f.col + 1);
  const std::string sheet = m.text("sheet_column");
  f.sheet_col = sheet.empty() ? 0 : imagefile::colnum(sheet);
  // Column 0 stands for none and is written only as "". Turning the number back into letters
  // refuses any spelling that colnum accepts but colnam would not produce.
  if (!sheet.empty() && (f.sheet_col == 0 || imagefile::colnam(f.sheet_col) != sheet))
    throw Refusal(m.at("sheet_column"), "must be \"\" or the letters A..IV");
  f.req = requirement(m);
  f.help = trimmed_text(m, "help", kHelpWidth);
  if (f.name.empty() && !f.help.empty())
    throw Refusal(m.at("help"), "a field without a name cannot keep a help text");
  read_check(m.get("check"), m.at("check"), f);
  keeps_values(f, m.at("check"));
  return f;
}

// Pages are read first, because the number of lines and the range of each field's line follow from
// them.
Image read_image(const Json& j) {
  const Members m(j, "", {"format", "version", "pages", "lines", "fields"});
  if (m.text("format") != kFormat)
    throw Refusal("format", std::string("must be \"") + kFormat + "\"");
  // Called only for its test: with both limits equal, just this version passes.
  m.integer("version", kVersion, kVersion);
  Image img;
  img.pages = m.integer("pages", 0, kMaxPages);
  const Json& lines = m.get("lines");
  // The count must match exactly: 3 pages need 60 lines, and 0 pages an empty array.
  if (!lines.is_array() || lines.size() != static_cast<size_t>(20 * img.pages))
    throw Refusal("lines",
                  "must be an array of 20 x pages lines (" + std::to_string(20 * img.pages) + ")");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string path = "lines[" + std::to_string(i) + "]";
    std::string line = Members::cp437(lines[i], path);
    if (line.size() != static_cast<size_t>(core::kLineWidth))
      throw Refusal(path, std::to_string(line.size()) + " characters; a line holds 80");
    img.lines.push_back(std::move(line));
  }
  const Json& fields = m.get("fields");
  if (!fields.is_array()) throw Refusal("fields", "must be an array");
  if (fields.size() > static_cast<size_t>(core::kMaxFields))
    throw Refusal("fields", "more than 256 fields");
  for (size_t k = 0; k < fields.size(); ++k)
    img.fields.push_back(read_field(fields[k], "fields[" + std::to_string(k) + "]", img.pages));
  return img;
}

}  // namespace

// dump throws on a string that is not valid UTF-8, which is why the image's texts go through
// to_utf8 first. The ordered JSON type keeps the members in the order given here.
std::string to_json(const Image& img) {
  Json lines = Json::array();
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

std::string from_json(std::string_view text, Image& img) {
  try {
    const Json j = Json::parse(text.begin(), text.end());
    // read_image builds a separate image, so a refusal leaves the caller's img as it was.
    img = read_image(j);
    return "";
  } catch (const Refusal& r) {
    return r.what();
  } catch (const Json::exception& e) {
    // This also catches the library's type errors, not just text that fails to parse.
    return "not JSON: " + visible(e.what());
  }
}

}  // namespace xeloimg
