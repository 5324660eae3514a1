// The definition listing and the screen print: their text compared whole,
// the pauses on the screen, the printer device and the failures caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screenio.h"
#include "core/text.h"
#include "reports/reports.h"
#include "reports/tests/report_fixture.h"

namespace reports {
namespace {

using testing::Field;
using testing::ReportTest;
using testing::SpoolerPath;

const std::string kNo(1, '\x02');
const std::string kHeader3 = "Fld# Field Name Col  Len  Type Req   Attributes";

// Field line columns: number 1-2, name 6, column letters 17, length digits
// from 22, type 27, requirement 32, attribute text 38.
TEST(FieldListing, EachCheckHasItsTextAtColumn38) {
  struct Case {
    const char* what;
    Field f;
    std::vector<std::string> lines;
  };
  // The values of a field run name, type, line, column, length, sheet column, requirement, low,
  // high, help. Sheet columns count from 1: 28 = 26 + 2 is listed as AB, and 256 = 9 * 26 + 22 as
  // IV.
  const Case cases[] = {
      {"bound of two numbers",
       {"ID", "N", 1, 1, 5, 1, 'M', "1", "100", ""},
       {" 1   ID         A    5    N    M     Bound: 1 to 100"}},
      {"bound with a field and a cell",
       {"AMOUNT", "N", 1, 1, 8, 28, 'O', ">TOTAL", "!B12", ""},
       {" 1   AMOUNT     AB   8    N    O     Bound: Field:(TOTAL) to Cell:(B12)"}},
      {"list: entries without their blanks, then a line of one blank",
       {"COLOUR", "A", 1, 1, 5, 3, 'O', "@LIST@", "RED  BLUE      ", ""},
       {" 1   COLOUR     C    5    A    O     List: RED BLUE ", " "}},
      {"stamp of kind 3",
       {"ADDED", "D", 1, 1, 10, 4, 'S', "3", "", ""},
       {" 1   ADDED      D    10   D    S     Date of add"}},
      {"stamp of a kind without a text",
       {"ADDED", "D", 1, 1, 10, 4, 'S', "7", "", ""},
       {" 1   ADDED      D    10   D    S "}},
      {"no check ends in one blank, help on its own line",
       {"NOTE", "A", 1, 1, 20, 256, 'O', kNo, kNo, "Anything at all"},
       {" 1   NOTE       IV   20   A    O ", "Anything at all"}},
      {"verify",
       {"CODE", "A", 1, 1, 4, 5, 'M', "@VERIFY", "C:\\CODES.EXT", ""},
       {" 1   CODE       E    4    A    M     Verify: C:\\CODES.EXT"}},
      {"range",
       {"PART", "A", 1, 1, 4, 6, 'M', "@RANGE", "PARTS", ""},
       {" 1   PART       F    4    A    M     Range name: PARTS"}},
      {"display",
       {"SHOWN", "I", 1, 1, 3, 7, 'D', "@DISPLAY", "", ""},
       {" 1   SHOWN      G    3    I    D     Display field"}},
      {"unique",
       {"KEY", "I", 1, 1, 6, 8, 'M', "@UNIQUE", "", ""},
       {" 1   KEY        H    6    I    M     Unique"}},
      {"blank help makes no line",
       {"KEY", "I", 1, 1, 6, 8, 'M', "@UNIQUE", "", "   "},
       {" 1   KEY        H    6    I    M     Unique"}},
  };
  for (const auto& k : cases) {
    // A fresh table for each case, so that a help text or check of the case before cannot add a
    // line. Line and column of the field are not copied, since the expected text has no place for
    // them.
    core::FieldTable t;
    t.field_name[1] = k.f.name;
    t.field_type[1] = k.f.type;
    t.field_len[1] = static_cast<int16_t>(k.f.len);
    t.field_sheet_col[1] = static_cast<int16_t>(k.f.sheet_col);
    t.field_req[1] = k.f.req;
    t.field_low[1] = k.f.low;
    t.field_high[1] = k.f.high;
    t.field_help[1] = k.f.help;
    // The whole vector is compared, so the number of lines counts as well as the blanks at their
    // ends, as in the stamp without a text.
    EXPECT_EQ(field_listing(t, 1), k.lines) << k.what;
  }
}

TEST(FieldListing, HeaderLines) {
  EXPECT_EQ(
      listing_header("C:\\IMG\\DEMO", 12, 3),
      (std::vector<std::string>{"Image: C:\\IMG\\DEMO", "#Fields: 12 #Pages: 3 V1.0", kHeader3}));
}

// Adds the image's own counts to the field table. define() numbers on from the fields already
// there, so a test calls one of the two setups once, or empties the table first.
class Listing : public ReportTest {
 protected:
  void three_fields() {
    define({{"ID", "N", 1, 10, 5, 1, 'M', "1", "100", "Customer number"},
            {"COLOUR", "A", 2, 10, 5, 3, 'O', "@LIST@", "RED  BLUE ", ""},
            {"ADDED", "D", 3, 10, 10, 4, 'S', "3", "", ""}});
    // define() sets only the counts of the table. These two belong to image 1, the image number
    // the fixture selects, and the expected header reads 3 fields and 1 page.
    c_.img.field_total[1] = 3;
    c_.img.page_count = 1;
  }
  // n bound fields named F1.., each with a help line.
  void bound_fields(int n) {
    std::vector<Field> f;
    for (int i = 1; i <= n; ++i)
      f.push_back({"F" + std::to_string(i), "N", i, 1, 3, 1, 'O', "1", "9", "help"});
    define(f);
    c_.img.field_total[1] = n;
    c_.img.page_count = 1;
  }
  // Three header lines, then two lines for ID (its help), two for COLOUR (the blank line after a
  // list) and one for ADDED: eight in all. The blanks at the ends are part of the text.
  const std::vector<std::string> three_lines_ = {
      "Image: DEMO",
      "#Fields: 3 #Pages: 1 V1.0",
      kHeader3,
      " 1   ID         A    5    N    M     Bound: 1 to 100",
      "Customer number",
      " 2   COLOUR     C    5    A    O     List: RED BLUE ",
      " ",
      " 3   ADDED      D    10   D    S     Date of add"};
};

TEST_F(Listing, ToAFileNamedAsThePrinterDevice) {
  three_fields();
  // A plain file name as the device puts the listing in that file of the test's directory. The
  // comparison below is untrimmed and expects CR LF after the last line too.
  c_.hb.set_text(core::Item::printer_device, "FIELDS.LST");
  IDD(c_, 1);
  std::string want;
  for (const auto& l : three_lines_) want += l + "\r\n";
  EXPECT_EQ(file("FIELDS.LST"), want);
  EXPECT_EQ(reads(), 0u) << "the printer listing has no pauses";
}

TEST_F(Listing, ThreeFieldsOnTheScreenEndWithTheContinueOnlyPause) {
  three_fields();
  keys_.add(console::key::Enter);
  IDD(c_, 0);
  ASSERT_EQ(reads(), 1u);
  const console::Screen& s = seen(0);
  // Both sides are trimmed because a screen row is filled with blanks to its full width, while a
  // list line ends in a blank of its own.
  for (size_t i = 0; i < three_lines_.size(); ++i)
    EXPECT_EQ(core::trim_right(s.row_text(static_cast<int>(i) + 1)),
              core::trim_right(three_lines_[i]))
        << "row " << i + 1;
  EXPECT_EQ(core::trim(s.row_text(25)), "Hit RETURN(\x11\xC4\xD9) to continue");
  // Row 24 stays empty here because the last pause offers no way out with Esc. A pause in the
  // middle of a listing uses both rows, as the next test shows.
  EXPECT_EQ(core::trim(s.row_text(24)), "");
}

TEST_F(Listing, LongerThanAScreenPausesAndEscEndsIt) {
  bound_fields(12);  // header 6, then 3 a field: the pause after field 4
  // Twelve fields at four a screen would need a third screen, so exactly two reads show that Esc
  // stopped the listing before fields 9 to 12.
  keys_.add(console::key::Enter).add(console::key::Esc);
  IDD(c_, 0);
  ASSERT_EQ(reads(), 2u) << "Esc at the second pause ends the listing";
  for (size_t p = 0; p < 2; ++p) {
    const console::Screen& s = seen(p);
    EXPECT_EQ(s.row_text(1).substr(0, 11), "Image: DEMO") << "page " << p + 1;
    EXPECT_EQ(core::trim(s.row_text(24)), "Hit RETURN(\x11\xC4\xD9) to continue");
    EXPECT_EQ(core::trim(s.row_text(25)), "Hit <ESC> to exit");
    // The first screen starts at field 1 and the second at 0 + 1 * 4 + 1 = 5.
    const int first = static_cast<int>(p) * 4 + 1;
    // Below the three header rows field f takes rows 4 + 2f and 5 + 2f. The fourth one ends on row
    // 11, which is why row 12 must be blank.
    for (int f = 0; f < 4; ++f) {
      const std::string n = std::to_string(first + f);
      // The number is filled to five columns before the name, as in " 5   F5". One digit is enough
      // because the two screens stop at field 8.
      EXPECT_EQ(s.row_text(4 + 2 * f).substr(0, 7), core::fit(" " + n, 5) + "F" + n.substr(0, 1));
      EXPECT_EQ(s.row_text(5 + 2 * f).substr(0, 5), "help ");
    }
    EXPECT_EQ(core::trim(s.row_text(12)), "") << "nothing past the fourth field";
  }
}

TEST_F(Listing, ScreenPageNeverRunsPastTheScreen) {
  struct Case {
    const char* what;
    Field f;
  };
  // In the second case the text starts at column 38, so 37 columns, the 8 of "Verify: " and a path
  // of 43 make 88 characters, which wrap at 80. Counting lines instead of rows would let such a
  // page grow too long.
  const Case cases[] = {
      {"lists print two lines a field, and a help line",
       {"", "A", 1, 1, 3, 1, 'O', "@LIST@", "AB CD ", "help"}},
      {"a file name with its path takes two rows",
       {"", "A", 1, 1, 3, 1, 'O', "@VERIFY", "C:\\LOTUS\\WORKSHEETS\\CHECKS\\PRODUCTCODES.EXT",
        ""}},
  };
  for (const auto& k : cases) {
    // Screens are looked up from index 0, so those of the case before have to go.
    watched_.seen.clear();
    // Without an empty table define() would put the second case's fields at 31 to 60 and leave the
    // first case's fields in front.
    c_.ft = core::FieldTable{};
    std::vector<Field> f;
    for (int i = 1; i <= 30; ++i) {
      f.push_back(k.f);
      f.back().name = "L" + std::to_string(i);
      f.back().line = i;
    }
    define(f);
    c_.img.field_total[1] = 30;
    // More keys than the pauses may need; the loop at the end of the case takes out what is left,
    // so that none answers a pause of the next case.
    for (int i = 0; i < 15; ++i) keys_.add(console::key::Enter);
    IDD(c_, 0);
    for (size_t i = 0; i < reads(); ++i) {
      // A page that ran too far would scroll its header off row 1. Row 21 being blank shows that
      // the text ended above it.
      EXPECT_EQ(seen(i).row_text(1).substr(0, 11), "Image: DEMO") << k.what << ", screen " << i;
      EXPECT_EQ(core::trim(seen(i).row_text(21)), "") << k.what << ", screen " << i;
    }
    while (!keys_.empty()) keys_.read_key();
  }
}

TEST_F(Listing, Prt1GoesToLpt1AndItsQueue) {
  SpoolerPath spool(root_ / "bin");
  // PATH holds nothing but the test's bin directory, so the script names cat by its full path. It
  // keeps its arguments in one file and its standard input in another.
  spool.lp("echo \"$@\" > '" + (root_ / "args").string() + "'; /bin/cat > '" +
           (root_ / "printed").string() + "'");
  setenv("XELO_LPT1", "office queue", 1);
  three_fields();
  c_.hb.set_text(core::Item::printer_device, "PRT1:");
  IDD(c_, 1);
  // Taken out again before the checks, so that the queue name does not reach later tests in the
  // same process.
  unsetenv("XELO_LPT1");
  EXPECT_EQ(file("args"), "-d office queue\n");
  EXPECT_EQ(file("printed").substr(0, 13), "Image: DEMO\r\n");
  // The device name must not have been taken for the name of a file.
  EXPECT_FALSE(exists("PRT1:"));
}

TEST_F(Listing, SpoolerWithoutPrinterIsReportedNotLost) {
  SpoolerPath spool(root_ / "bin");
  // The script reads all its input before it fails, so the failure seen is its exit code and
  // message and not a broken pipe.
  spool.lp("/bin/cat >/dev/null; echo 'lp: Error - No default destination.' >&2; exit 1");
  three_fields();
  c_.hb.set_text(core::Item::printer_device, "LPT2:");
  keys_.add(console::key::Enter);
  IDD(c_, 1);
  ASSERT_EQ(reads(), 1u);
  EXPECT_EQ(core::trim(seen(0).row_text(25)),
            "Report not completed, error 25 - lp: Error - No default destination.");
  // Error colour 12 on blue, 1 * 16 + 12 = 0x1C.
  EXPECT_EQ(seen(0).at(25, 1).attr, 0x1C);
}

TEST_F(Listing, UnopenablePrinterFallsBackToTheScreen) {
  SpoolerPath spool(root_ / "bin");  // no lp at all
  three_fields();
  c_.hb.set_text(core::Item::printer_device, "LPT1:");
  IDD(c_, 1);
  // Row 4 is the first field line, below the three header rows. No key is queued, so this path
  // must not wait for one.
  EXPECT_EQ(core::trim_right(screen_.row_text(4)), core::trim_right(three_lines_[3]));
  EXPECT_EQ(reads(), 0u) << "a printer listing shown for want of a printer has no pauses";
}

TEST_F(Listing, FullDiskEndsTheListingQuietlyForTheNextQuestion) {
  three_fields();
  c_.hb.set_text(core::Item::printer_device, "FIELDS.LST");
  int writes = 0;
  // The first two writes succeed and the third fails with 61, so the file ends after two header
  // lines. The counter is captured by reference and has to outlive the call to IDD.
  dos_.set_faults({[&](const std::filesystem::path&) { return ++writes > 2 ? 61 : 0; }, {}});
  keys_.add(console::key::Enter);
  IDD(c_, 1);
  ASSERT_EQ(reads(), 1u);
  EXPECT_EQ(core::trim(seen(0).row_text(25)), "Report not completed, error 61");
  // The file must be closed after a failure as well, or its number would stay taken for the next
  // report.
  EXPECT_FALSE(dos_.is_open(8));
  EXPECT_EQ(file("FIELDS.LST"), "Image: DEMO\r\n#Fields: 3 #Pages: 1 V1.0\r\n");
}

TEST_F(Listing, TwoPageScreenPrint) {
  paint({{1, "TOP OF PAGE ONE"}, {20, "END OF ONE"}, {21, "\xC9\xCD\xBB PAGE TWO"}, {40, "LAST"}});
  c_.img.image_line[2].clear();  // an empty line prints as one blank
  c_.img.used_pages = 2;
  c_.hb.set_text(core::Item::printer_device, "SCREENS.PRN");
  screen_print(c_);
  std::string want;
  for (int i = 1; i <= 40; ++i) {
    want += i == 2 ? std::string(" ") : c_.img.image_line[i];
    want += "\r\n";
    if (i % 20 == 0) want += std::string(80, '*') + "\r\n";
  }
  EXPECT_EQ(file("SCREENS.PRN"), want);
  EXPECT_EQ(want.substr(0, 17), "TOP OF PAGE ONE  ");
  EXPECT_EQ(want.substr(82, 3), " \r\n");
}

TEST_F(Listing, ScreenPrintWithoutAPrinterGoesToTheScreen) {
  SpoolerPath spool(root_ / "bin");  // no lp at all
  paint({{1, "FIRST"}, {20, "LAST OF ONE"}});
  c_.img.used_pages = 1;
  c_.hb.set_text(core::Item::printer_device, "LPT1:");
  // Starts from an empty screen, because the last row with text is searched for from the bottom
  // up.
  core::CLEARSCREEN(c_);
  screen_print(c_);
  // The screen scrolled: the end of the page and its asterisks are last, on
  // rows of their own (a line of 80 and its line end make one row).
  int last = 25;
  while (last > 1 && core::is_blank(screen_.row_text(last))) --last;
  EXPECT_EQ(screen_.row_text(last), std::string(80, '*'));
  EXPECT_EQ(core::trim(screen_.row_text(last - 1)), "LAST OF ONE");
  EXPECT_FALSE(exists("LPT1:"));
  EXPECT_FALSE(dos_.is_open(3));
}

}  // namespace
}  // namespace reports
