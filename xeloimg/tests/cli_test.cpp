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
#include "xeloimg/tests/run_cli.h"

namespace {

namespace fs = std::filesystem;
using namespace xeloimg;
using namespace xeloimg::testing;
using Json = nlohmann::ordered_json;

// One page: NAME (A) and QTY (N, bounds 0 to 100) on line 3.
Image small() {
  // With one page of 20 lines, the first field's records start at 2 + 20 + 1 = 23 and the second's
  // at 32, nine to a field. The tests below count on these numbers and on NAME filling columns 5
  // to 9 and QTY columns 20 to 23, so moving a field changes the texts they expect.
  return image(1, {field("NAME", "A", 3, 5, 5, 1),
                   with_check(field("QTY", "N", 3, 20, 4, 2, 'O'), "0", "100")});
}

// The file, exported and imported again.
std::string round_trip(Cli& t, const std::string& bytes, const std::string& file) {
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. After
  // a failed export the import therefore still runs. The JSON stays beside the image as FILE.json,
  // and callers read it again under that name.
  EXPECT_EQ(xelo_img({"export", file, "-o", file + ".json"}).status, 0);
  const Result r = xelo_img({"import", file + ".json", "-o", file + ".back"});
  EXPECT_EQ(r.status, 0) << r.err;
  return test_support::read_file(file + ".back");
}

TEST_F(Cli, ExportThenImportGivesTheSameBytes) {
  const std::string demo = test_support::read_file(XELO_DEMO_DIR "/DEMO.IMG");
  // Stops here when the demo image could not be read, so that the failure does not show up as a
  // fault of the export.
  ASSERT_FALSE(demo.empty());
  EXPECT_EQ(round_trip(*this, demo, put("DEMO.IMG", demo)), demo);
  const std::string every = file_bytes(every_kind());
  EXPECT_EQ(round_trip(*this, every, put("EVERY.IMG", every)), every);
  // Every check kind and both pages come out under their names.
  const Json j = Json::parse(read("EVERY.IMG.json"));
  // The kinds are gathered in field order, so the expected list has one entry for each of the 11
  // fields and repeats "bounds" five times. A field added to every_kind() needs its entry at the
  // same place here.
  std::vector<std::string> kinds;
  for (const auto& f : j["fields"]) kinds.push_back(f["check"]["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"none", "bounds", "bounds", "bounds", "bounds", "list",
                                             "unique", "external", "range", "stamp", "bounds"}));
  // Two pages of 20 lines each, in one array with no break between the pages.
  EXPECT_EQ(j["lines"].size(), 40u);
  // Each slot is five characters wide and keeps its padding, and the blank slot at the end is kept
  // too. Trimming them in the export would lose what the import needs to give the same bytes.
  EXPECT_EQ(j["fields"][5]["check"]["slots"], Json::parse(R"(["RED  ","BLUE ","GREEN","     "])"));
  EXPECT_EQ(j["fields"][3]["check"]["high"], "!IV8192");
  // The explicit length is needed because a string made from a plain literal would stop at the
  // leading NUL. The 10 bytes are that NUL and three symbols of three UTF-8 bytes each, hence also
  // the substr of 10, which cuts between characters.
  EXPECT_EQ(j["lines"][0].get<std::string>().substr(0, 10), std::string("\0☻♥♦", 10));
}

// What the designer writes besides finished images: a field typed in image
// mode 3 and never asked (kept work), checks kept while a field's marks grew
// or shrank, a stamp field whose type was changed on the way.
Image kept_work() {
  // The worksheet column and the requirement are both zero, and the next line empties the check,
  // so the export has no kind to name and says "unset".
  Field fresh = field("", "A", 2, 1, 3, 0, 0);
  fresh.check = {};
  // The list text is four slots of five characters, 20 in all, on a field that is now 30 long.
  // Slots of the field's own length no longer fit it, so it is exported as "other" and not as
  // "list".
  Field grown = with_check(field("COLOUR", "A", 3, 1, 30, 1), "@LIST@", "RED  BLUE GREEN     ");
  // The reverse case: a LOW of 14 characters on a field of length 2.
  Field shrunk = with_check(field("QTY", "N", 4, 1, 2, 2), "12345678901234", "NONE");
  // Requirement S with both check texts empty, which the export does not name as a stamp but as
  // "other".
  Field stamp = with_check(field("WHEN", "D", 5, 1, 10, 3, 'S'), "", "");
  Field midway = with_check(field("PRICE", "N", 6, 1, 8, 4), "5", imagedef::kNoCheck);
  return image(1, {fresh, grown, shrunk, stamp, midway});
}

TEST_F(Cli, KeptWorkAndChangedFieldsGoOutAndBack) {
  const std::string bytes = file_bytes(kept_work());
  const std::string f = put("KEPT.IMG", bytes);
  // The bytes must match although no check here has a regular kind: "unset" and "other" have to
  // carry enough for the import to rebuild the records exactly.
  EXPECT_EQ(round_trip(*this, bytes, f), bytes);
  const Json j = Json::parse(read("KEPT.IMG.json"));
  // A string of one NUL, which is not the same as an empty string. The zero requirement byte has
  // to come through the JSON as a character of its own.
  EXPECT_EQ(j["fields"][0]["requirement"], std::string(1, '\0'));
  std::vector<std::string> kinds;
  for (const auto& fj : j["fields"]) kinds.push_back(fj["check"]["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"unset", "other", "other", "other", "other"}));
}

TEST_F(Cli, ExportSaysWhenTheFileIsNotAsTheDesignerWritesIt) {
  auto recs = records(file_bytes(small()));
  // Index 1 is the second record, which is why the warning below names the file with ":2:". The
  // record is changed after the image is built because the builder writes the regular form.
  recs[1] = " 7 ";  // a field count that the reader does not use
  const std::string f = put("ODD.IMG", join(recs));
  const Result r = xelo_img({"export", f, "-o", path("ODD.json")});
  // A warning leaves the status at 0, and the JSON is still written.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "xelo-img: " + f +
                       ":2: warning: not as the designer writes it; an import writes the "
                       "designer's form\n");
  // A help text past what the prompt takes: exported, with the refusal the
  // import will give.
  Image img = small();
  // One character more than the 80 that the message names as the limit.
  img.fields[0].help = std::string(81, 'h');
  const std::string g = put("LONG.IMG", file_bytes(img));
  const Result e = xelo_img({"export", g, "-o", path("LONG.json")});
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.err, "xelo-img: " + g +
                       ": warning: beyond what the designer allows; an import refuses it: "
                       "fields[0].help: longer than 80 characters\n");
  // The export warned and went on, but the import of the same JSON refuses with status 2 and
  // leaves no output file behind.
  EXPECT_EQ(xelo_img({"import", path("LONG.json"), "-o", path("BACK.IMG")}).status, 2);
  EXPECT_FALSE(exists("BACK.IMG"));
}

TEST_F(Cli, BadInputGetsAMessageAndStatus2) {
  // A directory with an image's name: it exists and can be named, but its reading has to end in a
  // message like that of any other bad file.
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
  // Five commands by four inputs make 20 runs, all ending in status 2.
  for (const char* cmd : {"show", "check", "export", "html", "import"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(cmd) + " " + c.file);
      std::vector<std::string> args = {cmd, c.file};
      // import cannot run without -o, and without it the run would end in a usage message before
      // the input was looked at.
      if (std::string(cmd) == "import") args.insert(args.end(), {"-o", path("OUT.IMG")});
      const Result r = xelo_img(args);
      EXPECT_EQ(r.status, 2);
      if (std::string(cmd) != "import") {
        EXPECT_EQ(r.err, "xelo-img: " + c.file + ": " + c.says + "\n");
      } else {
        // import reads JSON and not an image, so its reason differs from the texts in the table.
        // Only the program's name and the file's are compared.
        EXPECT_NE(r.err.find("xelo-img: " + c.file + ": "), std::string::npos) << r.err;
      }
      EXPECT_FALSE(exists("OUT.IMG"));
    }
  }
}

TEST_F(Cli, CheckStatusAndJson) {
  const std::string clean = put("CLEAN.IMG", file_bytes(small()));
  Image bad_img = small();
  // DATE is a reserved word. The name is the sixth of a field's nine records, so for the second
  // field it stands at 2 + 20 + 9 + 6 = 37, the number in the expected line.
  bad_img.fields[1].name = "DATE";
  const std::string bad = put("BAD.IMG", file_bytes(bad_img));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::string bad_line = bad + ":37: error: field name \"DATE\" is a reserved word\n";
  // The worst file decides the status: 0 without errors, 1 with a finding, 2 when a file cannot be
  // read. In the third case the finding in the first file is still printed although the run ends
  // in 2.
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
  // Both sides are parsed, so spacing does not count, but the order of members does, since
  // ordered_json keeps it. The paths are pasted into the JSON text as they are, so the temporary
  // directory's name must hold nothing that needs escaping. The unreadable file gets an entry of
  // its own with the reason in it.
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
  // Without --set each file is judged alone: 200 fields are within the limit, and the names the
  // two files share do not matter.
  EXPECT_EQ(xelo_img({"check", one, two}).status, 0);
  // Field 57 of the second image is the 257th of the set: record 2 + 20 + 56 x 9 + 1.
  const Result r = xelo_img({"check", "--set", one, two});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, two +
                       ":527: error: the designer cannot read this file: more than 256 fields in "
                       "the set (error 9)\n");
}

// Six images of 254 fields in all, then a seventh of 50: its third field is
// the 257th of the set (record 2 + 20 + 2 x 9 + 1), and the designer numbers
// no seventh image.
TEST_F(Cli, CheckSetCountsPastTheSixthImage) {
  // Fields stand at every second column, 40 to a line, so marks of one type do not touch. The
  // worksheet column wraps after 256: field 257 gets column 1, while 255 and 256 keep theirs, so
  // no column repeats within the seventh image.
  const auto image_of = [](int first, int count) {
    std::vector<Field> fs;
    for (int k = 0; k < count; ++k)
      fs.push_back(field("F" + std::to_string(first + k), "A", k / 40 + 1, 2 * (k % 40) + 1, 1,
                         first + k > 256 ? first + k - 256 : first + k));
    return file_bytes(image(1, fs));
  };
  std::vector<std::string> args = {"check", "--set"};
  // Five images of 43 fields make 215, and 39 more make 254. The sixth starts at 1 + 43 x 5 = 216
  // and ends at 254, so the seventh goes on from 255.
  for (int i = 0; i < 6; ++i)
    args.push_back(
        put("S" + std::to_string(i + 1) + ".IMG", image_of(1 + 43 * i, i < 5 ? 43 : 39)));
  const std::string seventh = put("S7.IMG", image_of(255, 50));
  args.push_back(seventh);
  const Result r = xelo_img(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, seventh +
                       ":1: error: image 7 of the set: the designer holds six images in a set\n" +
                       seventh +
                       ":41: error: the designer cannot read this file: more than 256 fields in "
                       "the set (error 9)\n");
  // The same six images without the seventh pass, which shows that both errors come from the last
  // file.
  args.pop_back();
  EXPECT_EQ(xelo_img(args).status, 0);
}

TEST_F(Cli, ShowPrintsPagesAndFieldLines) {
  Image img = small();
  img.lines[0].replace(0, 5, "Hello");
  const std::string f = put("S.IMG", file_bytes(img));
  const Result plain = xelo_img({"show", f, "--color", "never"});
  EXPECT_EQ(plain.status, 0);
  // Trailing blanks are dropped from each row. Row 3 has 4 spaces, 5 marks, 10 spaces and 4 marks,
  // which puts QTY at column 20. The 17 line ends after it are the empty rows 4 to 20.
  std::string want = "Page 1 of 1\nHello\n\n    %%%%%          ####\n" + std::string(17, '\n') +
                     "  NAME: type A, page 1, row 3, column 5, length 5, worksheet column A, "
                     "requirement M, no check\n"
                     "  QTY: type N, page 1, row 3, column 20, length 4, worksheet column B, "
                     "requirement O, bounds \"0\" to \"100\"\n";
  EXPECT_EQ(plain.out, want);
  // auto: colours only on a terminal; the marks in the highlight colour.
  EXPECT_EQ(xelo_img({"show", f}).out, want);
  // The braces are the terminal flag, NO_COLOR and TERM, in that order. After the highlighted
  // marks the text colour must be set again, or the rest of the row would stay highlighted.
  const std::string coloured = xelo_img({"show", f}, {true, "", "xterm"}).out;
  EXPECT_NE(coloured.find("\x1b[37;44mHello"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[97;44m%%%%%\x1b[37;44m"), std::string::npos);
  const Result past = xelo_img({"show", f, "--page", "2"});
  EXPECT_EQ(past.status, 2);
  EXPECT_EQ(past.err, "xelo-img: " + f + ": no page 2: the image has 1 page(s)\n");
}

// A field on page 2 is named by its page and row, as the designer's status
// line shows them, not by its line of the image.
TEST_F(Cli, ShowNamesAFieldByPageRowAndColumn) {
  const std::string f = put("P.IMG", file_bytes(image(2, {field("LATER", "N", 25, 7, 3, 1, 'O')})));
  const Result r = xelo_img({"show", f, "--page", "2"});
  EXPECT_NE(r.out.find("  LATER: type N, page 2, row 5, column 7, length 3,"), std::string::npos)
      << r.out;
}

TEST(Colour, ChosenByTheOptionTheTerminalAndTheEnvironment) {
  struct Case {
    const char* choice;
    bool terminal;
    const char *no_color, *term;
    bool colour;
  };
  // "always" and "never" win over the terminal and both variables. "auto" needs all three at once:
  // a terminal, an empty NO_COLOR, and a TERM that is neither empty nor "dumb". Each "auto" row
  // that expects false breaks one of these.
  const Case cases[] = {
      {"auto", true, "", "xterm-256color", true},
      {"auto", false, "", "xterm-256color", false},
      {"auto", true, "1", "xterm-256color", false},
      {"auto", true, "", "dumb", false},
      {"auto", true, "", "", false},  // no TERM: nothing known of the terminal
      {"always", false, "1", "dumb", true},
      {"always", true, "", "xterm", true},
      {"never", true, "", "xterm-256color", false},
      {"never", false, "", "xterm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.choice) + (c.terminal ? " terminal" : " pipe") +
                 " NO_COLOR=" + c.no_color + " TERM=" + c.term);
    EXPECT_EQ(wants_colour(c.choice, {c.terminal, c.no_color, c.term}), c.colour);
  }
}

TEST_F(Cli, HtmlIsOnePageWithNothingFetched) {
  const std::string f = put("H.IMG", file_bytes(every_kind()));
  ASSERT_EQ(xelo_img({"html", f, "-o", path("H.html")}).status, 0);
  const std::string h = read("H.html");
  // The whole page is searched, field texts included, so the sample image itself must not contain
  // any of these strings.
  for (const char* outside : {"<script", "src=", "href=", "http:", "https:", "@import", "url("})
    EXPECT_EQ(h.find(outside), std::string::npos) << outside;
  // A field's definition on hover, a table a page.
  EXPECT_NE(h.find("title=\"CUSTNO: type I, page 1, row 3, column 10, length 6, worksheet column "
                   "B, requirement M, bounds &quot;1&quot; to &quot;999999&quot;\""),
            std::string::npos);
  EXPECT_NE(h.find("<td>COLOUR</td>"), std::string::npos);
  EXPECT_NE(h.find("list RED, BLUE, GREEN"), std::string::npos);
}

// The text inside the elements of one page's picture, tags dropped and
// entities read: its 20 rows.
std::vector<std::string> picture_rows(const std::string& h, size_t& from, size_t& elements) {
  // "from" is both input and output: the search starts there, and it is left at the end of this
  // picture, so that the next call finds the next page. The caller must know that a picture
  // follows.
  const size_t begin = h.find("<div class=\"screen\">", from);
  const size_t end = h.find("</div>\n", begin);
  from = end;
  std::string text;
  bool in_tag = false;
  elements = 0;
  for (size_t i = begin; i < end; ++i) {
    // Counts opening tags only, since a closing tag has a slash after the bracket.
    if (h.compare(i, 5, "<span") == 0) ++elements;
    // The order of these three lines drops both brackets: the flag is set before the character
    // could be added and cleared after. A "<" in the image arrives as an entity and so opens no
    // tag.
    if (h[i] == '<') in_tag = true;
    if (!in_tag) text += h[i];
    if (h[i] == '>') in_tag = false;
  }
  // The ampersand comes last. If it were read first, the text "&amp;lt;" would turn into "&lt;"
  // and then wrongly into "<".
  for (const auto& [entity, ch] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
      text.replace(at, std::string(entity).size(), ch);
  std::vector<std::string> rows;
  // Line ends separate the rows and do not close the last one: 19 of them give 20 rows, and one
  // more would add an empty row. Going on while a equals the size keeps an empty last row.
  for (size_t a = 0, nl; a <= text.size(); a = nl + 1) {
    nl = std::min(text.find('\n', a), text.size());
    rows.push_back(text.substr(a, nl - a));
  }
  return rows;
}

// Each page: its heading, then its picture, whose rows are the image's lines
// in as few elements as there are runs of one colour.
TEST_F(Cli, HtmlDrawsEachPageUnderItsHeadingInRuns) {
  const Image img = every_kind();
  const std::string f = put("H.IMG", file_bytes(img));
  ASSERT_EQ(xelo_img({"html", f, "-o", path("H.html")}).status, 0);
  const std::string h = read("H.html");
  size_t from = 0;
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    const size_t heading = h.find("<h2>H.IMG: page " + std::to_string(p) + " of 2</h2>", from);
    ASSERT_NE(heading, std::string::npos);
    // Starting the picture search at the heading shows that the picture comes after it, and the
    // call then moves "from" on for the second page.
    from = heading;
    size_t elements = 0;
    const auto rows = picture_rows(h, from, elements);
    ASSERT_EQ(rows.size(), 20u);
    for (size_t r = 0; r < 20; ++r) {
      // Row 1 of page 2 is lines[20]. A NUL is expected as a space, so it is replaced before the
      // conversion to UTF-8, where it would not compare equal.
      std::string line = img.lines[20 * static_cast<size_t>(p - 1) + r];
      for (char& ch : line)
        if (ch == '\0') ch = ' ';
      EXPECT_EQ(rows[r], to_utf8(line)) << "row " << r + 1;
    }
    // The designer draws every line in the text colour: a run a row.
    EXPECT_EQ(elements, 20u);
  }
  // Guards the size as well as the count: 40 rows of 80 cells are 3200, and an empty span pair of
  // 13 bytes for each would already take 41600.
  EXPECT_LT(h.size(), 16000u);
}

TEST_F(Cli, HelpVersionAndUsage) {
  EXPECT_EQ(xelo_img({"--version"}).out, "xelo-img (XELO1 for Linux) 1.0.0\n");
  for (const char* cmd : {"show", "check", "export", "import", "html"}) {
    const Result r = xelo_img({cmd, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("xelo-img ") + cmd), std::string::npos) << r.out;
  }
  // Usage faults: one line in the program's name, outside text made visible.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string hint = " (xelo-img --help lists the commands and options)\n";
  // The files named here need not exist: the usage is judged before any file is opened, as the
  // messages show. The last case holds control characters, which must come out as visible escapes
  // and not reach the terminal as they are.
  const Case cases[] = {
      {{}, "xelo-img: A subcommand is required" + hint},
      {{"show"}, "xelo-img: FILE is required" + hint},
      {{"import", "X.json"}, "xelo-img: --output is required" + hint},
      {{"show", "X", "--color", "pink"},
       "xelo-img: --color: pink not in {auto,always,never}" + hint},
      {{"show", "X", "\x1b]0;title\x07"},
       "xelo-img: The following argument was not expected: \\x1b]0;title\\x07" + hint},
  };
  for (const auto& c : cases) {
    const Result r = xelo_img(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.says);
    EXPECT_EQ(r.out, "");
  }
}

// Help in the form of the other programs' usage; a word the parser cannot
// place is named, whatever else is missing.
TEST_F(Cli, HelpIsAUsageAndAStrayWordIsNamed) {
  const Result all = xelo_img({"--help"});
  // rfind from position 0 can match only at the start, so this asks whether the help begins with
  // that text.
  EXPECT_EQ(all.out.rfind("usage: xelo-img show [--page N] [--color auto|always|never] FILE\n", 0),
            0u)
      << all.out;
  for (const char* cmd : {"show", "check", "export", "import", "html"})
    EXPECT_NE(all.out.find(std::string(" xelo-img ") + cmd + " "), std::string::npos) << cmd;
  EXPECT_EQ(xelo_img({"import", "--help"}).out.rfind("usage: xelo-img import -o FILE IN.json\n", 0),
            0u);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string hint = " (xelo-img --help lists the commands and options)\n";
  // An option is named without its value, as in "--bogus=3", and one that belongs to another
  // command or stands before the command counts as unknown. The import case also lacks its output,
  // but the stray option is what gets reported.
  const Case cases[] = {
      {{"--bogus"}, "unknown option: --bogus"},
      {{"bogus"}, "unknown command: bogus"},
      {{"bogus", "X"}, "unknown command: bogus"},
      {{"show", "--bogus"}, "unknown option: --bogus"},
      {{"show", "X", "--bogus=3"}, "unknown option: --bogus"},
      {{"show", "X", "-o", "Y"}, "unknown option: -o"},
      {{"--json", "check", "X"}, "unknown option: --json"},
      {{"import", "-x", "X.json"}, "unknown option: -x"},
      {{"check", "--\x1b]0;t\x07"}, "unknown option: --\\x1b]0;t\\x07"},
      // After "--" a word is a file, however it begins.
      {{"show", "X", "--", "-y"}, "The following argument was not expected: -y"},
  };
  for (const auto& c : cases) {
    // Each case here has at least one word, so args[0] exists. The table in the test above has an
    // empty list and could not be traced this way.
    SCOPED_TRACE(c.args[0]);
    const Result r = xelo_img(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "xelo-img: " + c.says + hint);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
