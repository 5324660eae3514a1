// The report questions and the save of a scripted session: the questions
// and their ways back, and the saved file byte for byte against a fixture
// written out by hand, read back by SCR to the same lines and table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"
#include "reports/reports.h"
#include "reports/tests/report_fixture.h"

namespace reports {
namespace {

using console::key::Enter;
using console::key::Esc;
using core::Stage;
using testing::ReportTest;

// The tests queue keys, run the report questions, and check which questions stood on the screen
// and which stage comes next. Where that stage is the save, save_image follows and its file is
// compared byte for byte. The questions also settle how many pages are stored, so a test that
// saves without them sets that number itself. Field table, image lines, queued keys and kept
// screens are shared through the fixture, and a test that runs several cases has to reset them
// between cases.
const std::string kNo(1, '\x02');
// Each text ends at its colon, the point where questions() cuts what it finds on the screen.
const char* const kSee = "WANT TO SEE FIELD DEFINITIONS(Y/N):";
const char* const kPrint = "WANT FIELD DEFINITIONS TO PRINTER(Y/N):";
const char* const kScreens = "WANT SCREEN DEFINITIONS TO PRINTER(Y/N):";
const char* const kSave = "WANT TO SAVE YOUR IMAGE(Y/N):";

// Holds the scripted session and the reading of questions from the kept screens. The session
// appends its fields to the table, so it needs an empty one each time.
class Session : public ReportTest {
 protected:
  // Two pages, a field of every type and every check.
  void two_page_session() {
    paint({{1, "ORDER \xC9\xCD\xCD\xBB"},
           {2, "Name:    %%%%%%%%%%%%%%%%%%%%"},
           {3, "Qty:     #####"},
           {4, "Count:   !!!!"},
           {22, "When &&&&&&&&&&"},
           {23, "Col  %%%%%"},
           {24, "Code %%%%"},
           {25, "Part %%%%"},
           {26, "Show !!!"},
           {27, "Key  ######"},
           {28, "Nil  ###"}});
    // The values are chosen for the edges: a ten-character name, sheet column 256, a cell
    // reference in small letters, "none" in both cases, and help that starts with blanks.
    define({{"NAME", "A", 2, 10, 20, 1, 'M', kNo, kNo, "Customer name"},
            {"QTY", "N", 3, 10, 5, 2, 'O', "1", "100", ""},
            {"COUNT", "I", 4, 10, 4, 27, 'M', ">QTY", "!iv8192", ""},
            {"WHEN", "D", 22, 6, 10, 3, 'S', "3", "", ""},
            {"COLOUR", "A", 23, 6, 5, 4, 'O', "@LIST@", "RED  BLUE      ", ""},
            {"CODE", "A", 24, 6, 4, 5, 'M', "@VERIFY", "C:\\CODES.EXT", ""},
            {"PART", "A", 25, 6, 4, 6, 'O', "@RANGE", "PARTS", ""},
            {"SHOWN", "I", 26, 6, 3, 7, 'D', "@DISPLAY", "", ""},
            {"UNIQUEKEYS", "N", 27, 6, 6, 8, 'M', "@UNIQUE", "", "Must differ"},
            {"NIL", "N", 28, 6, 3, 256, 'O', "none", "NONE", "  Either way"}});
  }
  // The questions on the screen at each key read, in order, once each.
  std::vector<std::string> questions() const {
    std::vector<std::string> q;
    for (size_t i = 0; i < reads(); ++i) {
      // Questions stand at row 14, column 17. Forty characters just hold the longest, the one
      // about screen definitions, with its colon.
      const std::string t = core::trim(seen(i).text(14, 17, 40));
      // Cutting at the colon drops the answer, so the screens before and after a typed letter give
      // the same text and count once. Only neighbours are merged: a question that returns after
      // another one is listed again.
      if (t.rfind("WANT", 0) == 0 && (q.empty() || q.back() != t.substr(0, t.find(':') + 1)))
        q.push_back(t.substr(0, t.find(':') + 1));
    }
    return q;
  }
};

// Written out from the record layout: the page line, the count, 40 lines of
// 80 characters, nine records a field.
std::string fixture() {
  // The page line has no blanks around its number, but the count and the other numbers have one on
  // each side.
  std::vector<std::string> r = {"*2", " 10 "};
  // The text must not be longer than 80, since the subtraction is unsigned and would wrap to a
  // huge length.
  auto line = [](const std::string& s) { return s + std::string(80 - s.size(), ' '); };
  r.push_back(line("ORDER \xC9\xCD\xCD\xBB"));
  r.push_back(line("Name:    %%%%%%%%%%%%%%%%%%%%"));
  r.push_back(line("Qty:     #####"));
  r.push_back(line("Count:   !!!!"));
  for (int i = 5; i <= 21; ++i) r.push_back(std::string(80, ' '));
  for (const char* s : {"When &&&&&&&&&&", "Col  %%%%%", "Code %%%%", "Part %%%%", "Show !!!",
                        "Key  ######", "Nil  ###"})
    r.push_back(line(s));
  for (int i = 29; i <= 40; ++i) r.push_back(std::string(80, ' '));
  // A field's records run type, column, line, sheet column from 0, length, name with help,
  // requirement, high, low. The name is filled to ten characters, so UNIQUEKEYS meets its help
  // directly, and NIL has seven blanks plus the two its help starts with. For COUNT the cell
  // !iv8192 becomes 255, which is column 256 less one, then 8192. Its literal is split because the
  // hex escape would otherwise take in the digits after it.
  const std::vector<std::vector<std::string>> fields = {
      {"A", " 10 ", " 2 ", " 0 ", " 20 ", "NAME      Customer name", "M", "\x02", "\x02"},
      {"N", " 10 ", " 3 ", " 1 ", " 5 ", "QTY", "O", "100", "1"},
      {"I", " 10 ", " 4 ", " 26 ", " 4 ", "COUNT", "M",
       "\x04"
       "2558192",
       "\x03QTY"},
      {"D", " 6 ", " 22 ", " 2 ", " 10 ", "WHEN", "S", "", "3"},
      {"A", " 6 ", " 23 ", " 3 ", " 5 ", "COLOUR", "O", "RED  BLUE      ", "@LIST@"},
      {"A", " 6 ", " 24 ", " 4 ", " 4 ", "CODE", "M", "C:\\CODES.EXT", "@VERIFY"},
      {"A", " 6 ", " 25 ", " 5 ", " 4 ", "PART", "O", "PARTS", "@RANGE"},
      {"I", " 6 ", " 26 ", " 6 ", " 3 ", "SHOWN", "D", "", "@DISPLAY"},
      {"N", " 6 ", " 27 ", " 7 ", " 6 ", "UNIQUEKEYSMust differ", "M", "", "@UNIQUE"},
      {"N", " 6 ", " 28 ", " 255 ", " 3 ", "NIL         Either way", "O", "\x05", "\x05"},
  };
  for (const auto& f : fields) r.insert(r.end(), f.begin(), f.end());
  std::string bytes;
  // Every record ends in CR LF, the last one too.
  for (const auto& rec : r) bytes += rec + "\r\n";
  return bytes;
}

TEST_F(Session, SavedFileIsTheFixtureAndReadsBackTheSame) {
  two_page_session();
  // An older file of the same name is there first, so the comparison also shows that the save
  // replaces it whole.
  t_.write("DEMO.IMG", "the old image");
  keys_.add(Enter).add(Enter).add(Enter);  // N, N, then Y to the save
  ASSERT_EQ(report_step(c_), Stage::SaveImage);
  EXPECT_EQ(questions(), (std::vector<std::string>{kSee, kScreens, kSave}));
  EXPECT_EQ(c_.img.used_pages, 2);
  ASSERT_EQ(save_image(c_), Stage::EndPath);
  EXPECT_EQ(screen_.text(10, 31, 17), "SAVING YOUR IMAGE");
  EXPECT_EQ(screen_.text(12, 38, 4), "DEMO");
  // Prompt colour 11 on blue, 1 * 16 + 11 = 0x1B.
  EXPECT_EQ(screen_.at(10, 31).attr, 0x1B);
  EXPECT_EQ(file("DEMO.IMG"), fixture());
  // The working file must be gone once the save is done.
  EXPECT_FALSE(exists("DEMO.$IM"));

  // A context and directory of its own, so that what is read back can come only from the copied
  // file and not from the session's memory.
  test_support::TestContext back("xelo_rep_back");
  back.write("DEMO.IMG", file("DEMO.IMG"));
  back.c.hb.set_int(core::Item::image_number, 1);
  int result = -1;
  ASSERT_TRUE(imagefile::SCR(back.c, "DEMO", 0, result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(back.c.img.page_count, 2);
  for (int i = 1; i <= 40; ++i)
    EXPECT_EQ(back.c.img.image_line[i], c_.img.image_line[i]) << "line " << i;
  // Stops the test here if the count is wrong, before the loop compares ten slots.
  ASSERT_EQ(back.c.img.field_total[1], 10);
  const core::FieldTable& a = c_.ft;
  const core::FieldTable& b = back.c.ft;
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(b.field_name[k], a.field_name[k]) << k;
    EXPECT_EQ(b.field_type[k], a.field_type[k]) << k;
    EXPECT_EQ(b.field_line[k], a.field_line[k]) << k;
    EXPECT_EQ(b.field_col[k], a.field_col[k]) << k;
    EXPECT_EQ(b.field_len[k], a.field_len[k]) << k;
    EXPECT_EQ(b.field_sheet_col[k], a.field_sheet_col[k]) << k;
    EXPECT_EQ(b.field_req[k], a.field_req[k]) << k;
    // The two blanks before the help of NIL are not kept, so the original is trimmed for the
    // comparison.
    EXPECT_EQ(b.field_help[k], core::trim(a.field_help[k])) << k;
    // The cell reference and NONE come back in capitals.
    EXPECT_EQ(b.field_low[k], k == 10 ? "NONE" : a.field_low[k]) << k;
    // Field 3 is COUNT, whose high bound went in as !iv8192.
    EXPECT_EQ(b.field_high[k], k == 3 ? "!IV8192" : a.field_high[k]) << k;
  }
}

// The records of a full image (ten pages, 256 fields) reach the disk in one
// write, which comes before the new file's mode and flush.
TEST_F(Session, AFullImageIsWrittenInOneWrite) {
  std::map<int, std::string> lines;
  for (int n = 1; n <= 200; ++n) lines[n] = "line " + std::to_string(n) + " %%%%%%%%";
  paint(lines);
  std::vector<testing::Field> fields;
  for (int k = 1; k <= 256; ++k)
    fields.push_back({"F" + std::to_string(k), "A", (k - 1) % 200 + 1, 10, 8, k, 'O', kNo, kNo,
                      "help text of field " + std::to_string(k)});
  define(fields);
  // No questions are run here, so the number of pages has to be given before the save.
  c_.img.used_pages = 10;
  std::vector<std::string> calls;
  dos_.set_faults({.on_call = [&calls](const std::filesystem::path& p, const char* call) {
    // Only calls on the working file count, known by the middle part of its name. Calls on other
    // paths would break the exact list below.
    if (p.filename().string().find(".$IM.") != std::string::npos) calls.push_back(call);
  }});
  ASSERT_EQ(save_image(c_), Stage::EndPath);
  // The list is exact, so a second write, a flush before the data or a missing close would show.
  EXPECT_EQ(calls, (std::vector<std::string>{"write", "fchmod", "fsync", "close"}));
  std::string want;
  // The expected records come from the program's own function, so this test checks how they are
  // written. Their layout is checked against the hand-written fixture.
  for (const auto& r : imagefile::image_records(c_.img.image_line, 10, c_.ft, 256))
    want += r + "\r\n";
  // The 200 lines alone make 200 * 82 = 16400 bytes, so this bound also proves that field records
  // are there.
  EXPECT_GT(want.size(), 26000u);
  EXPECT_EQ(file("DEMO.IMG"), want);
}

// A long image name stays on its row of the saving screen; no file takes
// such a name, and the failure comes after the screen is drawn.
TEST_F(Session, ALongImageNameIsCutOnTheSavingScreen) {
  two_page_session();
  const std::string name = "C:" + std::string(298, 'N');
  c_.hb.set_text(core::Item::image_name, name);
  keys_.add(Enter).add(Enter).add(Enter);
  ASSERT_EQ(report_step(c_), Stage::SaveImage);
  EXPECT_THROW(save_image(c_), core::RuntimeError);
  EXPECT_EQ(screen_.text(10, 31, 17), "SAVING YOUR IMAGE");
  // From column 38 to column 80 there are 43 places: 42 characters of the name and a mark for the
  // cut.
  EXPECT_EQ(screen_.text(12, 38, 43), name.substr(0, 42) + "\xAF");
  // A name written in full would have run on into this row.
  EXPECT_EQ(screen_.row_text(13), std::string(80, ' '));
}

TEST_F(Session, QuestionsAndTheirWaysBack) {
  struct Case {
    const char* what;
    int function_code, load_mode;
    std::vector<console::KeyEvent> keys;
    std::vector<std::string> asked;
    Stage next;
  };
  const console::KeyEvent Y{1, 'Y'}, N{1, 'N'};
  // A typed letter needs Enter after it, Enter alone takes the default, and Esc acts by itself. In
  // the second case Y and Enter open the listing, the next Enter answers its last pause, N and
  // Enter refuse each of the two prints, and the last Enter takes the Y of the save.
  const Case cases[] = {
      {"defaults: no reports, save",
       1,
       1,
       {Enter, Enter, Enter},
       {kSee, kScreens, kSave},
       Stage::SaveImage},
      {"the screen listing, then the printer question",
       1,
       1,
       {Y, Enter, Enter, N, Enter, N, Enter, Enter},
       {kSee, kPrint, kScreens, kSave},
       Stage::SaveImage},
      {"N to the save leaves unsaved",
       1,
       1,
       {Enter, Enter, N, Enter},
       {kSee, kScreens, kSave},
       Stage::Quit},
      {"Esc at the save asks for the screen print again",
       1,
       1,
       {Enter, Enter, Esc, Enter, Enter},
       {kSee, kScreens, kSave, kScreens, kSave},
       Stage::SaveImage},
      {"Esc at the screen print goes back to the first question",
       1,
       1,
       {Enter, Esc, Enter, Enter, Enter},
       {kSee, kScreens, kSee, kScreens, kSave},
       Stage::SaveImage},
      {"Esc at the printer question goes back to the first question",
       1,
       1,
       {Y, Enter, Enter, Esc, Enter, Enter, Enter},
       {kSee, kPrint, kSee, kScreens, kSave},
       Stage::SaveImage},
      {"Esc at the first question paints again", 1, 1, {Esc}, {kSee}, Stage::EditorLoop},
      {"Esc at the first question of a direct function restarts",
       2,
       3,
       {Esc},
       {kSee},
       Stage::Restart},
      {"Esc at the first question of help texts restarts", 3, 2, {Esc}, {kSee}, Stage::Restart},
  };
  for (const auto& k : cases) {
    // questions() reads every kept screen, so those of the case before have to go first.
    watched_.seen.clear();
    c_.hb.set_int(core::Item::function_code, k.function_code);
    c_.img.load_mode = k.load_mode;
    two_page_session();
    if (k.load_mode != 1) imagestore::fill_scratch(c_);
    c_.ft.current_field = 1;  // one field: the listing fits one screen
    for (const auto& e : k.keys) keys_.add(e);
    EXPECT_EQ(report_step(c_), k.next) << k.what;
    EXPECT_EQ(questions(), k.asked) << k.what;
    // A key left over means that fewer questions were asked than the case expects.
    EXPECT_TRUE(keys_.empty()) << k.what;
    while (!keys_.empty()) keys_.read_key();
    // define() counts on from the current field, so without this the next case would add its
    // fields after the old ones.
    c_.ft = core::FieldTable{};
    imagestore::delete_scratch(c_);
  }
}

TEST_F(Session, ListingAndScreenPrintToOnePrinterFileKeepBoth) {
  const console::KeyEvent Y{1, 'Y'};
  two_page_session();
  c_.ft.current_field = 1;  // one field: the listing fits one screen
  c_.hb.set_text(core::Item::printer_device, "PRINTER.TXT");
  // Y and Enter for the listing, Enter for its pause, Y and Enter for each of the two prints, and
  // Enter for the save.
  for (const auto& e : {Y, Enter, Enter, Y, Enter, Y, Enter, Enter}) keys_.add(e);
  EXPECT_EQ(report_step(c_), Stage::SaveImage);
  const std::string printed = file("PRINTER.TXT");
  // If the screen print had begun the file anew, this first line would be lost.
  EXPECT_EQ(printed.substr(0, 13), "Image: DEMO\r\n") << "the listing came first";
  EXPECT_NE(printed.find("Name:    %%%%"), std::string::npos) << "then the pages";
}

TEST_F(Session, QuestionsStandWithTheirDefaultsAtTheirColumns) {
  struct Case {
    std::string question;  // as shown from row 14, column 17
    const char* dflt;      // pre-filled one blank after it
  };
  // The two printer questions carry a blank of their own after the colon, so their default stands
  // one place further off. The first question has 35 characters and its default is at column 17 +
  // 35 + 1 = 53.
  const Case cases[] = {
      {"WANT TO SEE FIELD DEFINITIONS(Y/N):", "N"},
      {"WANT FIELD DEFINITIONS TO PRINTER(Y/N): ", "N"},
      {"WANT SCREEN DEFINITIONS TO PRINTER(Y/N): ", "N"},
      {"WANT TO SAVE YOUR IMAGE(Y/N):", "Y"},
  };
  two_page_session();
  c_.ft.current_field = 1;  // one field: the listing fits one screen
  const console::KeyEvent Y{1, 'Y'};
  // Six keys: Y and Enter, the listing's pause, then the defaults of the three remaining
  // questions.
  keys_.add(Y).add(Enter).add(Enter).add(Enter).add(Enter).add(Enter);
  ASSERT_EQ(report_step(c_), Stage::SaveImage);
  for (const auto& k : cases) {
    const int len = static_cast<int>(k.question.size());
    size_t i = 0;
    while (i < reads() && seen(i).text(14, 17, len) != k.question) ++i;
    // Guards the lookups below, since the search ends at reads() when the question was never
    // shown.
    ASSERT_LT(i, reads()) << k.question;
    EXPECT_EQ(seen(i).text(14, 17 + len, 2), std::string(" ") + k.dflt) << k.question;
    EXPECT_EQ(seen(i).at(14, 17).attr, 0x1B) << k.question;
  }
}

TEST_F(Session, AskynRefusesOtherAnswers) {
  keys_.text("X\r").text("y\r");
  EXPECT_EQ(ASKYN(c_, kSave, "Y"), 1);
  ASSERT_EQ(reads(), 4u);
  EXPECT_EQ(screen_.text(14, 17, 29), kSave);
  // The four reads are X, Enter, y, Enter. The third screen is the one after X was refused, and
  // the small y is then accepted as yes.
  EXPECT_EQ(seen(2).text(25, 1, 11), "Y or N only");
  EXPECT_EQ(seen(2).at(25, 1).attr, 0x1C);
}

TEST_F(Session, PagesToStoreEndAtTheLastLineWithText) {
  struct Case {
    int line;  // 0: nothing painted
    int pages;
  };
  // The pages are (line + 19) / 20 in whole numbers: 20 gives 1, 21 gives 2, 200 gives 10, and
  // nothing painted gives 0.
  for (const Case k :
       {Case{0, 0}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{41, 3}, Case{200, 10}}) {
    // Blanks all lines, so that the text of the case before cannot decide the result.
    paint({});
    if (k.line) c_.img.image_line[k.line] = "x";
    // Set to something other than 0 so that the reset is seen.
    c_.img.page_offset = 40;
    compute_used_pages(c_);
    EXPECT_EQ(c_.img.used_pages, k.pages) << k.line;
    EXPECT_EQ(c_.img.page_offset, 0);
  }
}

}  // namespace
}  // namespace reports
