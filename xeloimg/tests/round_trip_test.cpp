// import over whole images as JSON: each either refused with the member
// named, or written as an image that check passes, the designer's reader
// takes and xelo-entry starts on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "console/keys.h"
#include "entry/session.h"
#include "imagefile/imagefile.h"
#include "tests/support/test_context.h"
#include "xeloimg/json.h"
#include "xeloimg/tests/builder.h"
#include "xeloimg/tests/run_cli.h"

namespace {

using namespace xeloimg;
using namespace xeloimg::testing;

// One page: NAME (A, columns 5-9 of line 3), QTY (N, bounds 0 to 100,
// columns 20-23 of line 3) and DAY (D, columns 5-14 of line 5).
Image base() {
  // The image passes as it stands, so a case that changes one thing in it is refused for that
  // thing alone. The worksheet columns are 1 to 3, which makes QTY column B.
  return image(1, {field("NAME", "A", 3, 5, 5, 1),
                   with_check(field("QTY", "N", 3, 20, 4, 2, 'O'), "0", "100"),
                   field("DAY", "D", 5, 5, 10, 3, 'O')});
}

// Works on a fresh copy, so no change reaches another case. The marks are already drawn in the
// lines by then: a change to a field's place or length would not move them.
Image base_with(const std::function<void(Image&)>& change) {
  Image img = base();
  change(img);
  return img;
}

// The image is a function and not a value, so it is built when the loop reaches its case. "says"
// is the middle of the message: the test puts the program and file names before it and "; nothing
// written" after it.
struct Case {
  const char* what;
  std::function<Image()> image;
  std::string says;  // "" when it is written
};

const Case kCases[] = {
    {"the base", base, ""},
    {"a check of every kind",
     [] {
       return image(1, {with_check(field("COLOUR", "A", 2, 5, 5, 1), "@LIST@", "RED  BLUE "),
                        with_check(field("CODE", "A", 3, 5, 4, 2), "@UNIQUE", ""),
                        with_check(field("QTY", "N", 4, 5, 6, 3, 'O'), "NONE", ">PRICE"),
                        with_check(field("PRICE", "N", 4, 20, 8, 4, 'D'), "!B12", "NONE"),
                        with_check(field("WHEN", "D", 5, 5, 10, 5, 'S'), "3", ""),
                        with_check(field("BORN", "D", 6, 5, 10, 6), "1/1/1900", "12/31/2030")});
     },
     ""},
    {"a unique check with a HIGH, which check only warns of",
     [] { return base_with([](Image& i) { set_check(i.fields[0], "@UNIQUE", "5"); }); }, ""},
    {"a display field",
     [] {
       return base_with([](Image& i) {
         i.fields[0].req = 'D';
         set_check(i.fields[0], "@DISPLAY", "");
       });
     },
     ""},
    // What check reports as an error, named by its member.
    {"a stamp on a field of type A",
     [] {
       // Requirement and check agree with each other here, so the type A is the one thing wrong.
       // The message still names the requirement as the member.
       return base_with([](Image& i) {
         i.fields[0].req = 'S';
         i.fields[0].check = imagedef::Check::stamp_of(1);
       });
     },
     "fields[0].requirement: field NAME: a date/time stamp on a field that is not a date"},
    {"a date field of length 8 with a stamp",
     [] {
       // Built anew and not by base_with, so that the marks are drawn for length 8 and the length
       // is the only fault.
       Field day = field("DAY", "D", 5, 5, 8, 3, 'S');
       day.check = imagedef::Check::stamp_of(1);
       return image(1, {field("NAME", "A", 3, 5, 5, 1), day});
     },
     "fields[1].length: field DAY: a date field of length 8 (at least 10)"},
    {"two fields of one name",
     [] { return base_with([](Image& i) { i.fields[1].name = "NAME"; }); },
     "fields[1].name: field name \"NAME\" also names field 1 (record 28)"},
    {"a reserved word", [] { return base_with([](Image& i) { i.fields[2].name = "DATE"; }); },
     "fields[2].name: field name \"DATE\" is a reserved word"},
    {"one worksheet column twice",
     [] { return base_with([](Image& i) { i.fields[2].sheet_col = 2; }); },
     "fields[2].sheet_column: field DAY: worksheet column B is also that of field QTY"},
    {"marks of another type", [] { return base_with([](Image& i) { i.lines[2][6] = '#'; }); },
     "fields[0]: field NAME: columns 5-9 of line 3 hold \"%%#%%\", not 5 marks \"%\""},
    {"HIGH below LOW",
     [] { return base_with([](Image& i) { set_check(i.fields[1], "0", "-1"); }); },
     "fields[1].check: field QTY: HIGH must be >= LOW"},
    {"a bound naming no other field",
     [] { return base_with([](Image& i) { set_check(i.fields[1], ">NOPE", "100"); }); },
     "fields[1].check: field QTY: LOW \">NOPE\" names no other field"},
    {"a date bound that is no date",
     [] { return base_with([](Image& i) { set_check(i.fields[2], "2/30/1990", "NONE"); }); },
     "fields[2].check: field DAY: LOW \"2/30/1990\" is not a date"},
    {"byte 26 inside a line", [] { return base_with([](Image& i) { i.lines[6][0] = '\x1a'; }); },
     "lines[6]: byte 26 inside line 7 at column 1"},
    // What the file would give back otherwise.
    {"a cell in small letters",
     [] { return base_with([](Image& i) { set_check(i.fields[1], "!b12", "100"); }); },
     "fields[1].check: the image file gives it back otherwise"},
    {"NONE in small letters",
     [] { return base_with([](Image& i) { set_check(i.fields[1], "none", "100"); }); },
     "fields[1].check: the image file gives it back otherwise"},
};

// The designer's reader over the file as image 1 of a run: true when it
// takes it; its failure screen would wait for a key the script lacks.
bool designer_reads(const std::string& bytes) {
  // The context gets no keys. A reader that stops to ask for one throws ScriptExhausted, which is
  // taken below as a refusal; other exceptions go through and fail the test.
  test_support::TestContext t("xeloimg_scr");
  t.write("OUT.IMG", bytes);
  t.c.hb.set_text(core::Item::image_name, "OUT");
  t.c.hb.set_int(core::Item::image_number, 1);
  // Starts at -1 so that a reader which returns true without setting a result does not count as
  // success.
  int result = -1;
  try {
    return imagefile::SCR(t.c, "OUT", 0, result) && result == 0;
  } catch (const console::ScriptExhausted&) {
    return false;
  }
}

TEST_F(Cli, ImportWritesOnlyWhatCheckTheReaderAndEntryTake) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The JSON comes straight from to_json and not from the export command, so images the designer
    // would not allow reach the import unchanged.
    const std::string in = put("IN.json", to_json(c.image()));
    const std::string out = path("OUT.IMG");
    const Result r = xelo_img({"import", in, "-o", out});
    if (!c.says.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "xelo-img: " + in + ": " + c.says + "; nothing written\n");
      // Holds only because each written case removes its OUT.IMG at the end of the loop; a file
      // left over would look like output of this refused import.
      EXPECT_FALSE(exists("OUT.IMG"));
      continue;
    }
    // ASSERT leaves the whole test, so the cases after a failed one do not run. The steps below
    // need the written file.
    ASSERT_EQ(r.status, 0) << r.err;
    const Result checked = xelo_img({"check", out});
    // Warnings leave the status at 0, which is why the unique check with a HIGH can be among the
    // written cases.
    EXPECT_EQ(checked.status, 0) << checked.out;
    const std::string bytes = read("OUT.IMG");
    EXPECT_TRUE(designer_reads(bytes));
    entry::Options o;
    o.image = out;
    std::string why;
    EXPECT_NE(entry::Session::start(o, nullptr, why), nullptr) << why;
    // Clears the way for the next case, which uses the same names. Removing a file that is not
    // there is no error, so this holds whether or not a CSV was made.
    std::filesystem::remove(out);
    std::filesystem::remove(path("OUT.CSV"));
  }
}

}  // namespace
