// xelo-img's subcommands as a user runs them: exit status, messages, files
// written or not.
#include "xeloimg/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "xeloimg/json.h"
#include "xeloimg/tests/builder.h"

namespace {

namespace fs = std::filesystem;
using namespace xeloimg;
using namespace xeloimg::testing;
using Json = nlohmann::ordered_json;

struct Result {
  int status;
  std::string out, err;
};

Result xelo_img(std::vector<std::string> args, bool terminal = false) {
  args.insert(args.begin(), "xelo-img");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int st = run(static_cast<int>(argv.size()), argv.data(), out, err, terminal);
  return {st, out.str(), err.str()};
}

class Cli : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    dir_.write(name, bytes);
    return path(name);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string read(const std::string& name) const { return dir_.read(name); }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
  test_support::TempDir dir_{"xeloimg_cli"};
};

// One page: NAME (A) and QTY (N, bounds 0 to 100) on line 3.
Image small() {
  return image(1, {field("NAME", "A", 3, 5, 5, 1),
                   with_check(field("QTY", "N", 3, 20, 4, 2, 'O'), "0", "100")});
}

// The file, exported and imported again.
std::string round_trip(Cli& t, const std::string& bytes, const std::string& file) {
  EXPECT_EQ(xelo_img({"export", file, "-o", file + ".json"}).status, 0);
  const Result r = xelo_img({"import", file + ".json", "-o", file + ".back"});
  EXPECT_EQ(r.status, 0) << r.err;
  return test_support::read_file(file + ".back");
}

TEST_F(Cli, ExportThenImportGivesTheSameBytes) {
  const std::string demo = test_support::read_file(XELO_DEMO_DIR "/DEMO.IMG");
  ASSERT_FALSE(demo.empty());
  EXPECT_EQ(round_trip(*this, demo, put("DEMO.IMG", demo)), demo);
  const std::string every = file_bytes(every_kind());
  EXPECT_EQ(round_trip(*this, every, put("EVERY.IMG", every)), every);
  // Every check kind and both pages come out under their names.
  const Json j = Json::parse(read("EVERY.IMG.json"));
  std::vector<std::string> kinds;
  for (const auto& f : j["fields"]) kinds.push_back(f["check"]["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"none", "bounds", "bounds", "bounds", "bounds", "list",
                                             "unique", "external", "range", "stamp", "bounds"}));
  EXPECT_EQ(j["lines"].size(), 40u);
  EXPECT_EQ(j["fields"][5]["check"]["slots"], Json::parse(R"(["RED  ","BLUE ","GREEN","     "])"));
  EXPECT_EQ(j["fields"][3]["check"]["high"], "!IV8192");
  EXPECT_EQ(j["lines"][0].get<std::string>().substr(0, 10), std::string("\0☻♥♦", 10));
}

TEST_F(Cli, ExportSaysWhenTheFileIsNotAsTheDesignerWritesIt) {
  auto recs = records(file_bytes(small()));
  recs[1] = " 7 ";  // a field count that the reader does not use
  const std::string f = put("ODD.IMG", join(recs));
  const Result r = xelo_img({"export", f, "-o", path("ODD.json")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "xelo-img: " + f +
                       ":2: warning: not as the designer writes it; an import writes the "
                       "designer's form\n");
}

TEST_F(Cli, ImportRefusesBadJsonAndWritesNothing) {
  const Json good = Json::parse(to_json(small()));
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::string says;
  };
  const Case cases[] = {
      {"a wrong type", [](Json& j) { j["fields"][0]["line"] = "3"; },
       "fields[0].line: must be a whole number 1..200"},
      {"a missing member", [](Json& j) { j["fields"][1].erase("name"); },
       "fields[1].name: missing"},
      {"a line of 81 characters", [](Json& j) { j["lines"][4] = std::string(81, 'x'); },
       "lines[4]: 81 characters; a line holds 80"},
      {"too few lines", [](Json& j) { j["lines"].erase(19); },
       "lines: must be an array of 20 x pages lines (20)"},
      {"a character outside code page 437", [](Json& j) { j["fields"][0]["help"] = "€"; },
       "fields[0].help: holds a character that code page 437 does not have"},
      {"a line end in a text", [](Json& j) { j["fields"][0]["help"] = "a\nb"; },
       "fields[0].help: holds a line end (byte 10 or 13)"},
      {"a field past column 80", [](Json& j) { j["fields"][0]["length"] = 77; },
       "fields[0].length: must be a whole number 1..76"},
      {"a worksheet column past IV", [](Json& j) { j["fields"][0]["sheet_column"] = "IW"; },
       "fields[0].sheet_column: must be \"\" or the letters A..IV"},
      {"an unknown check", [](Json& j) { j["fields"][1]["check"]["kind"] = "maybe"; },
       "fields[1].check.kind: unknown kind \"maybe\""},
      {"a member of another check", [](Json& j) { j["fields"][0]["check"]["low"] = "1"; },
       "fields[0].check.low: unknown member"},
      {"a misspelt member", [](Json& j) { j["fields"][0]["colum"] = 1; },
       "fields[0].colum: unknown member"},
      {"a blank requirement", [](Json& j) { j["fields"][0]["requirement"] = " "; },
       "fields[0].requirement: must be one character (not a blank, comma or quote)"},
      {"a name of 11 characters", [](Json& j) { j["fields"][0]["name"] = "ABCDEFGHIJK"; },
       "fields[0].name: longer than 10 characters"},
      {"a value the reader would take for a bound marker",
       [](Json& j) {
         j["fields"][0]["check"] = Json::parse(R"({"kind":"list","slots":["♥AB  "]})");
       },
       "fields[0].check: a value begins with byte 3 or 4 or is byte 5, which read back as bounds"},
      {"a value ending in byte 26", [](Json& j) { j["fields"][1]["check"]["low"] = "1→"; },
       "fields[1].check: a value ends in byte 26, which the reader takes for the end of the file"},
      {"another format", [](Json& j) { j["format"] = "png"; }, "format: must be \"xelo-image\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json j = good;
    c.change(j);
    const std::string in = put("IN.json", j.dump());
    const Result r = xelo_img({"import", in, "-o", path("OUT.IMG")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "xelo-img: " + in + ": " + c.says + "; nothing written\n");
    EXPECT_FALSE(exists("OUT.IMG"));
  }
}

TEST_F(Cli, BadInputGetsAMessageAndStatus2) {
  fs::create_directory(dir_ / "DIR.IMG");
  struct Case {
    std::string file, says;
  };
  const Case cases[] = {
      {put("TEXT.IMG", "Dear reader,\nthis is a letter.\n"), "not an image file"},
      {put("EMPTY.IMG", ""), "an empty file, not an image file"},
      {path("DIR.IMG"), "is a directory"},
      {path("NONE.IMG"), "No such file or directory"},
  };
  for (const char* cmd : {"show", "check", "export", "html", "import"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(cmd) + " " + c.file);
      std::vector<std::string> args = {cmd, c.file};
      if (std::string(cmd) == "import") args.insert(args.end(), {"-o", path("OUT.IMG")});
      const Result r = xelo_img(args);
      EXPECT_EQ(r.status, 2);
      if (std::string(cmd) != "import") {
        EXPECT_EQ(r.err, "xelo-img: " + c.file + ": " + c.says + "\n");
      } else {
        EXPECT_NE(r.err.find("xelo-img: " + c.file + ": "), std::string::npos) << r.err;
      }
      EXPECT_FALSE(exists("OUT.IMG"));
    }
  }
}

TEST_F(Cli, CheckStatusAndJson) {
  const std::string clean = put("CLEAN.IMG", file_bytes(small()));
  Image bad_img = small();
  bad_img.fields[1].name = "DATE";
  const std::string bad = put("BAD.IMG", file_bytes(bad_img));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::string bad_line = bad + ":37: error: field name \"DATE\" is a reserved word\n";
  const Case cases[] = {
      {{"check", clean}, 0, ""},
      {{"check", clean, bad}, 1, bad_line},
      {{"check", bad, path("NONE.IMG")}, 2, bad_line},
  };
  for (const auto& c : cases) {
    const Result r = xelo_img(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
  const Result j = xelo_img({"check", "--json", clean, bad, path("NONE.IMG")});
  EXPECT_EQ(j.status, 2);
  EXPECT_EQ(Json::parse(j.out), Json::parse(R"([
    {"file": ")" + clean + R"(", "readable": true, "findings": []},
    {"file": ")" + bad + R"(", "readable": true, "findings": [
      {"record": 37, "severity": "error", "text": "field name \"DATE\" is a reserved word"}]},
    {"file": ")" + path("NONE.IMG") + R"(", "readable": false,
     "reason": "No such file or directory", "findings": []}])"));
}

TEST_F(Cli, CheckSetCountsTheFieldsOfEarlierImages) {
  std::vector<Field> fs;
  for (int k = 0; k < 200; ++k)
    fs.push_back(
        field("F" + std::to_string(k + 1), k % 2 ? "N" : "A", k / 80 + 1, k % 80 + 1, 1, k + 1));
  const std::string one = put("ONE.IMG", file_bytes(image(1, fs)));
  const std::string two = put("TWO.IMG", file_bytes(image(1, fs)));
  EXPECT_EQ(xelo_img({"check", one, two}).status, 0);
  // Field 57 of the second image is the 257th of the set: record 2 + 20 + 56 x 9 + 1.
  const Result r = xelo_img({"check", "--set", one, two});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, two +
                       ":527: error: the designer cannot read this file: more than 256 fields in "
                       "the set (error 9)\n");
}

TEST_F(Cli, ShowPrintsPagesAndFieldLines) {
  Image img = small();
  img.lines[0].replace(0, 5, "Hello");
  const std::string f = put("S.IMG", file_bytes(img));
  const Result plain = xelo_img({"show", f, "--color", "never"});
  EXPECT_EQ(plain.status, 0);
  std::string want = "Page 1 of 1\nHello\n\n    %%%%%          ####\n" + std::string(17, '\n') +
                     "  NAME: type A, line 3, column 5, length 5, worksheet column A, requirement "
                     "M, no check\n"
                     "  QTY: type N, line 3, column 20, length 4, worksheet column B, requirement "
                     "O, bounds \"0\" to \"100\"\n";
  EXPECT_EQ(plain.out, want);
  // auto: colours only on a terminal; the marks in the highlight colour.
  EXPECT_EQ(xelo_img({"show", f}).out, want);
  const std::string coloured = xelo_img({"show", f}, true).out;
  EXPECT_NE(coloured.find("\x1b[37;44mHello"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[97;44m%%%%%\x1b[37;44m"), std::string::npos);
  const Result past = xelo_img({"show", f, "--page", "2"});
  EXPECT_EQ(past.status, 2);
  EXPECT_EQ(past.err, "xelo-img: " + f + ": no page 2: the image has 1 page(s)\n");
}

TEST_F(Cli, HtmlIsOnePageWithNothingFetched) {
  const std::string f = put("H.IMG", file_bytes(every_kind()));
  ASSERT_EQ(xelo_img({"html", f, "-o", path("H.html")}).status, 0);
  const std::string h = read("H.html");
  for (const char* outside : {"<script", "src=", "href=", "http:", "https:", "@import", "url("})
    EXPECT_EQ(h.find(outside), std::string::npos) << outside;
  // 80 x 20 cells a page, a field's definition on hover, a table a page.
  size_t cells = 0;
  for (size_t i = h.find("<span"); i != std::string::npos; i = h.find("<span", i + 1)) ++cells;
  EXPECT_EQ(cells, 2u * 80 * 20);
  EXPECT_NE(h.find("title=\"CUSTNO: type I, line 3, column 10, length 6, worksheet column B, "
                   "requirement M, bounds &quot;1&quot; to &quot;999999&quot;\""),
            std::string::npos);
  EXPECT_NE(h.find("<td>COLOUR</td>"), std::string::npos);
  EXPECT_NE(h.find("list RED, BLUE, GREEN"), std::string::npos);
}

TEST_F(Cli, HelpVersionAndUsage) {
  EXPECT_EQ(xelo_img({"--version"}).out, "xelo-img 1.0\n");
  for (const char* cmd : {"show", "check", "export", "import", "html"}) {
    const Result r = xelo_img({cmd, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("xelo-img ") + cmd), std::string::npos) << r.out;
  }
  EXPECT_EQ(xelo_img({}).status, 2);
  EXPECT_EQ(xelo_img({"show"}).status, 2);
  EXPECT_EQ(xelo_img({"import", "X.json"}).status, 2);  // -o is required
  EXPECT_EQ(xelo_img({"show", "X", "--color", "pink"}).status, 2);
}

}  // namespace
