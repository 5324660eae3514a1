// import over JSON documents: what the designer's reader and dialogs allow
// goes in, anything else is refused with the member named and nothing
// written, and outside text in a message never reaches the terminal raw.
#include "xeloimg/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "xeloimg/tests/builder.h"
#include "xeloimg/tests/run_cli.h"

namespace {

using namespace xeloimg;
using namespace xeloimg::testing;
using Json = nlohmann::ordered_json;

// One page: NAME (A, 5 columns, no check) and QTY (N, 4 columns, bounds 0
// to 100) on line 3.
Json base() {
  // Going through to_json gives each case a document in the form that export writes, so a refusal
  // comes from the change made to it and not from a slip in hand-written JSON. In the cases below,
  // fields[0] is NAME and fields[1] is QTY.
  return Json::parse(
      to_json(image(1, {field("NAME", "A", 3, 5, 5, 1),
                        with_check(field("QTY", "N", 3, 20, 4, 2, 'O'), "0", "100")})));
}

// Builds a whole check object from its text. Assigning the result replaces the old check outright,
// so members of the former kind, such as QTY's low and high, do not stay behind and get refused as
// unknown. Text that is not JSON makes parse throw.
Json check(const char* text) {
  return Json::parse(text);
}

// One row of the table: a change to a fresh base() and the outcome that import must give for it.
struct Case {
  const char* what;
  // Edits the document in place. It may touch several members where the rule under test is about
  // their combination.
  std::function<void(Json&)> change;
  // Holds the part of the message between the input path and "; nothing written". It is compared
  // in full, so a change of wording in the importer needs the same change here.
  std::string says;  // "" when the document is taken
};

// Limits are often tested from both sides, such as a help text of 80 characters taken and one of
// 81 refused. A new row should break one rule only, because the message expected is a single one.
const Case kCases[] = {
    // The document and its members.
    {"another format", [](Json& j) { j["format"] = "png"; }, "format: must be \"xelo-image\""},
    {"eleven pages", [](Json& j) { j["pages"] = 11; }, "pages: must be a whole number 0..10"},
    {"too few lines", [](Json& j) { j["lines"].erase(19); },
     "lines: must be an array of 20 x pages lines (20)"},
    {"a line of 81 characters", [](Json& j) { j["lines"][4] = std::string(81, 'x'); },
     "lines[4]: 81 characters; a line holds 80"},
    {"257 fields",
     [](Json& j) {
       // base() has 2 fields already, so 255 copies make 257, one more than the 256 allowed.
       for (int k = 0; k < 255; ++k) j["fields"].push_back(j["fields"][0]);
     },
     "fields: more than 256 fields"},
    {"a misspelt member", [](Json& j) { j["fields"][0]["colum"] = 1; },
     "fields[0]: unknown member \"colum\""},
    {"a missing member", [](Json& j) { j["fields"][1].erase("name"); }, "fields[1].name: missing"},
    {"a wrong type", [](Json& j) { j["fields"][0]["line"] = "3"; },
     "fields[0].line: must be a whole number 1..20"},
    // Terminal escapes in the document reach the message made visible.
    {"an unknown member that holds escapes",
     [](Json& j) { j["fields"][0]["\x1b]0;owned\x07\u009b2J"] = 1; },
     "fields[0]: unknown member \"\\x1b]0;owned\\x07\\u009b2J\""},
    {"an unknown member at the top", [](Json& j) { j["\x1b[31m"] = 1; },
     "(top): unknown member \"\\x1b[31m\""},
    {"an escape in a text", [](Json& j) { j["fields"][0]["help"] = "\x1b[2J"; },
     "fields[0].help: holds a character that code page 437 does not have"},
    // A field's own members.
    {"a name of 11 characters", [](Json& j) { j["fields"][0]["name"] = "ABCDEFGHIJK"; },
     "fields[0].name: longer than 10 characters"},
    {"a name of ten", [](Json& j) { j["fields"][0]["name"] = "ABCDEFGH_1"; }, ""},
    {"a name in small letters", [](Json& j) { j["fields"][0]["name"] = "name"; },
     "fields[0].name: a letter A-Z first, then letters, digits or _"},
    {"a name with a digit first", [](Json& j) { j["fields"][0]["name"] = "2ND"; },
     "fields[0].name: a letter A-Z first, then letters, digits or _"},
    {"a type of another table", [](Json& j) { j["fields"][0]["type"] = "X"; },
     "fields[0].type: must be \"A\", \"N\", \"I\" or \"D\""},
    {"no type", [](Json& j) { j["fields"][0]["type"] = ""; },
     "fields[0].type: must be \"A\", \"N\", \"I\" or \"D\""},
    {"a line past the pages", [](Json& j) { j["fields"][0]["line"] = 21; },
     "fields[0].line: must be a whole number 1..20"},
    {"a field past column 80", [](Json& j) { j["fields"][0]["length"] = 77; },
     "fields[0].length: must be a whole number 1..76"},
    {"a worksheet column past IV", [](Json& j) { j["fields"][0]["sheet_column"] = "IW"; },
     "fields[0].sheet_column: must be \"\" or the letters A..IV"},
    {"a requirement of another table", [](Json& j) { j["fields"][0]["requirement"] = "X"; },
     "fields[0].requirement: must be \"M\", \"O\", \"D\" or \"S\" (\"\\u0000\" while not chosen)"},
    {"a blank requirement", [](Json& j) { j["fields"][0]["requirement"] = " "; },
     "fields[0].requirement: must be \"M\", \"O\", \"D\" or \"S\" (\"\\u0000\" while not chosen)"},
    {"a requirement not chosen yet",
     [](Json& j) { j["fields"][0]["requirement"] = std::string(1, '\0'); }, ""},
    {"a help text of 80", [](Json& j) { j["fields"][0]["help"] = std::string(80, 'h'); }, ""},
    {"a help text of 81", [](Json& j) { j["fields"][0]["help"] = std::string(81, 'h'); },
     "fields[0].help: longer than 80 characters"},
    {"a help text without a name",
     [](Json& j) {
       // The name has to go as well, since a help text is refused here for the lack of a name. The
       // message points at help, not at the emptied name.
       j["fields"][0]["name"] = "";
       j["fields"][0]["help"] = "x";
     },
     "fields[0].help: a field without a name cannot keep a help text"},
    {"a character outside code page 437", [](Json& j) { j["fields"][0]["help"] = "€"; },
     "fields[0].help: holds a character that code page 437 does not have"},
    {"a line end in a text", [](Json& j) { j["fields"][0]["help"] = "a\nb"; },
     "fields[0].help: holds a line end (byte 10 or 13)"},
    // Checks: the kinds, and values within the widths of their prompts.
    {"an unknown check", [](Json& j) { j["fields"][1]["check"]["kind"] = "maybe"; },
     "fields[1].check.kind: unknown kind \"maybe\""},
    {"a member of another check", [](Json& j) { j["fields"][0]["check"]["low"] = "1"; },
     "fields[0].check: unknown member \"low\""},
    {"a bound as wide as the prompt",
     [](Json& j) { j["fields"][1]["check"]["low"] = "-1234567890"; }, ""},
    {"a bound wider than the prompt",
     [](Json& j) { j["fields"][1]["check"]["high"] = "123456789012"; },
     "fields[1].check.high: longer than 11 characters, the width of this field's LOW and HIGH "
     "prompts"},
    {"a cell bound that names no cell", [](Json& j) { j["fields"][1]["check"]["low"] = "!IW1"; },
     "fields[1].check: a cell bound that names no cell"},
    {"bounds that are another check",
     [](Json& j) {
       // The kind given must agree with the kind that the values themselves spell: a low of
       // @UNIQUE with an empty high is a unique check, whatever the document calls it.
       j["fields"][1]["check"] = check(R"({"kind":"bounds","low":"@UNIQUE","high":""})");
     },
     "fields[1].check: its values make a check of kind \"unique\", not \"bounds\""},
    {"a list of whole slots",
     [](Json& j) {
       // NAME is 5 columns wide and a slot fills it exactly, blanks included: "RED" takes two
       // blanks and "BLUE" takes one.
       j["fields"][0]["check"] = check(R"({"kind":"list","slots":["RED  ","BLUE "]})");
     },
     ""},
    {"a list slot of the wrong width",
     [](Json& j) {
       // The first slot is right, so the message must carry index 1, counted from zero, for the
       // second.
       j["fields"][0]["check"] = check(R"({"kind":"list","slots":["RED  ","BLUE"]})");
     },
     "fields[0].check.slots[1]: 4 characters; a slot holds the field's 5"},
    {"a list of more slots than the field holds",
     [](Json& j) {
       j["fields"][0]["check"] = check(R"({"kind":"list","slots":[]})");
       // Ten slots are one more than the 9 a field of length 5 may have. Each is exactly 5 wide,
       // so the count is what gets refused and not a width.
       for (int i = 0; i < 10; ++i) j["fields"][0]["check"]["slots"].push_back("AAAAA");
     },
     "fields[0].check.slots: must be an array of 1 to 9 slots for a field of length 5"},
    {"a list on a field of 26 columns",
     [](Json& j) {
       // From column 5, 26 columns end at column 30, well within the line, so the length itself is
       // acceptable and the refusal comes from the list.
       j["fields"][0]["length"] = 26;
       j["fields"][0]["check"] = check(R"({"kind":"list","slots":[]})");
     },
     "fields[0].check.slots: a list needs a field of at most 25 columns"},
    {"a range name of 15",
     [](Json& j) {
       j["fields"][0]["check"] = check(R"({"kind":"range","name":"ABCDEFGHIJKLMNO"})");
     },
     ""},
    {"a range name of 16",
     [](Json& j) {
       j["fields"][0]["check"] = check(R"({"kind":"range","name":"ABCDEFGHIJKLMNOP"})");
     },
     "fields[0].check.name: longer than 15 characters"},
    {"an empty range name",
     [](Json& j) { j["fields"][0]["check"] = check(R"({"kind":"range","name":""})"); },
     "fields[0].check.name: must not be empty"},
    {"an external file that is not .EXT",
     [](Json& j) { j["fields"][0]["check"] = check(R"({"kind":"external","file":"C:\\A.TXT"})"); },
     "fields[0].check.file: must end in .EXT"},
    {"an external file name past a line",
     [](Json& j) {
       // 77 characters and the 4 of ".EXT" make 81, one past the limit. The ending is correct, so
       // the length alone is at fault.
       j["fields"][0]["check"] = {{"kind", "external"}, {"file", std::string(77, 'A') + ".EXT"}};
     },
     "fields[0].check.file: longer than 80 characters"},
    {"a stamp kind past 4",
     [](Json& j) {
       // A stamp needs requirement S, so it is set here to leave the stamp value as the one thing
       // wrong. The next case leaves it out and gets the other message.
       j["fields"][0]["requirement"] = "S";
       j["fields"][0]["check"] = check(R"({"kind":"stamp","stamp":"5"})");
     },
     "fields[0].check.stamp: must be \"1\" .. \"4\""},
    {"a stamp without requirement S",
     [](Json& j) { j["fields"][0]["check"] = check(R"({"kind":"stamp","stamp":"1"})"); },
     "fields[0].check: a stamp needs requirement S"},
    {"a list on a field of requirement S",
     [](Json& j) {
       // The slot below fits the field, which leaves the clash between requirement S and a list as
       // the reason for refusal.
       j["fields"][0]["requirement"] = "S";
       j["fields"][0]["check"] = check(R"({"kind":"list","slots":["RED  "]})");
     },
     "fields[0].check: a field of requirement S has a stamp for its check"},
    // "other" keeps what no kind describes, within what a field can hold.
    {"other, as a check left half asked",
     [](Json& j) {
       // The high value is byte 2 in code page 437, so it can be stored, and it is not one of the
       // bytes refused as bound markers in the last cases.
       j["fields"][1]["check"] = {{"kind", "other"}, {"low", "5"}, {"high", "\u263b"}};
     },
     ""},
    {"other that is a check of its own",
     [](Json& j) {
       // The same values as in the bounds case above, but here the message asks for the proper
       // kind: "other" is not a second way to write a check that has a kind.
       j["fields"][0]["check"] = check(R"({"kind":"other","low":"@UNIQUE","high":""})");
     },
     "fields[0].check: its values make a check of kind \"unique\"; give it as that kind"},
    {"other with a range name no prompt takes",
     [](Json& j) {
       // With @RANGE as low, high is the range name and keeps the limit of 15 that kind "range"
       // has. The message says HIGH because "other" gives the two values directly.
       j["fields"][0]["check"] = {
           {"kind", "other"}, {"low", "@RANGE"}, {"high", std::string(16, 'R')}};
     },
     "fields[0].check: HIGH is longer than 15 characters"},
    {"other past a line",
     [](Json& j) {
       j["fields"][0]["check"] = {{"kind", "other"}, {"low", std::string(81, 'x')}, {"high", ""}};
     },
     "fields[0].check.low: longer than 80 characters"},
    // Values the file would give back otherwise.
    {"a value the reader would take for a bound marker",
     [](Json& j) { j["fields"][0]["check"] = check(R"({"kind":"list","slots":["♥AB  "]})"); },
     "fields[0].check: a value begins with byte 3 or 4 or is byte 5, which read back as bounds"},
    {"a value ending in byte 26", [](Json& j) { j["fields"][1]["check"]["low"] = "1→"; },
     "fields[1].check: a value ends in byte 26, which the reader takes for the end of the file"},
};

// All cases run in one test and so share one directory: IN.json is written anew each time, and
// OUT.IMG must not outlive the case that made it.
TEST_F(Cli, ImportTakesWhatTheDesignerAllowsAndNamesTheRest) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new document for every case, so that changes do not add up from row to row.
    Json j = base();
    c.change(j);
    const std::string in = put("IN.json", j.dump());
    const Result r = xelo_img({"import", in, "-o", path("OUT.IMG")});
    if (c.says.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // What went in comes out again.
      EXPECT_EQ(xelo_img({"export", path("OUT.IMG")}).out, to_json([&] {
                  Image img;
                  // An empty string from from_json means success. EXPECT is needed here, as a
                  // fatal ASSERT cannot be used in a lambda that returns a value.
                  EXPECT_EQ(from_json(j.dump(), img), "");
                  return img;
                }()));
      // Without this, a later refused case would find the old OUT.IMG and fail its check that
      // nothing was written.
      std::filesystem::remove(path("OUT.IMG"));
    } else {
      EXPECT_EQ(r.status, 2);
      // The whole of the error output is compared, so a second message or a stray line would fail
      // too.
      EXPECT_EQ(r.err, "xelo-img: " + in + ": " + c.says + "; nothing written\n");
      EXPECT_FALSE(exists("OUT.IMG"));
    }
  }
}

// Text that is not JSON: the parser's account of it, escapes made visible.
TEST_F(Cli, NotJsonIsSaidWithoutItsEscapes) {
  // Bytes C2 9B are U+009B in UTF-8, a control character that a terminal may obey like ESC [. The
  // literal is split because a \x escape takes in all hex digits that follow, and "31" would
  // become part of it.
  const std::string in = put("IN.json",
                             "{\"a\": \xc2\x9b"
                             "31m");
  const Result r = xelo_img({"import", in, "-o", path("OUT.IMG")});
  EXPECT_EQ(r.status, 2);
  // Only the beginning is compared, since the rest is the JSON library's own wording.
  EXPECT_EQ(r.err.rfind("xelo-img: " + in + ": not JSON: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  // The parser may quote the input it stopped at, so the two-byte form must be absent from the
  // message as well as a plain ESC.
  EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
  EXPECT_FALSE(exists("OUT.IMG"));
}

}  // namespace
