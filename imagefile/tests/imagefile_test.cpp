/*
 * Checks the image file writer and the reader SCR, each against records built by hand and then
 * both against each other with random images. Files are put on a temporary drive C: as plain
 * bytes, and the outcome is looked up in the context's tables, in the file or on the screen. Keys
 * come from a script: with none queued, the failure screen ends in console::ScriptExhausted, which
 * leaves the screen standing for a test to look at. A test that wants SCR to return from a refusal
 * must queue a key first.
 */
#include "imagefile/imagefile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/stage.h"
#include "tests/support/io_meter.h"
#include "tests/support/test_context.h"

namespace {

namespace fs = std::filesystem;
using namespace imagefile;

// An image line without text as the writer stores it.
const std::string kBlanks(80, ' ');

// Cuts as well as pads, so the result has 80 characters whatever comes in.
std::string fitted(std::string s) {
  s.resize(80, ' ');
  return s;
}

std::string join_records(const std::vector<std::string>& recs) {
  std::string s;
  // The last record gets its line end too; tests of files cut short take bytes off the end of this
  // text.
  for (const auto& r : recs) s += r + "\r\n";
  return s;
}

// A field record as the writer lays it out.
std::vector<std::string> field_lines(const std::string& type, int col, int line, int sheet0,
                                     int len, const std::string& names, const std::string& req,
                                     const std::string& high, const std::string& low) {
  // HIGH comes before LOW in the file. The sheet column is given as stored, counted from 0, so
  // column A is 0. The requirement is a text rather than a character so that a test can store an
  // empty one or one with blanks around it.
  return {type,
          number_form(col),
          number_form(line),
          number_form(sheet0),
          number_form(len),
          names,
          req,
          high,
          low};
}

// A context over a temporary drive C:, the image named TEST, image 1.
class ImageFileTest : public ::testing::Test {
 protected:
  ImageFileTest() {
    // write_image takes the file name from the image name, and SCR takes the place in the field
    // tables from the image number.
    c_->hb.set_text(core::Item::image_name, "TEST");
    c_->hb.set_int(core::Item::image_number, 1);
  }

  void put_file(const std::string& bytes, const std::string& name = "TEST.IMG") {
    t_.write(name, bytes);
  }
  std::string file_bytes(const std::string& name = "TEST.IMG") { return t_.read(name); }
  // SCR with one key ready for a failure screen.
  bool read_image(int& result) {
    // The key is used up only by a refusal. After a successful read it stays queued, so it must
    // not be followed by expect_failure_screen, which needs an empty queue.
    keys_.add(console::key::Enter);
    return SCR(*c_, "TEST", 0, result);
  }
  // The failure screen as it stands while SCR waits for its key.
  void expect_failure_screen(int code) {
    int result = -1;
    // The exception leaves SCR at the wait for the key, before the screen is cleared, so the rows
    // below can still be read.
    EXPECT_THROW(SCR(*c_, "TEST", 0, result), console::ScriptExhausted);
    EXPECT_EQ(screen_.text(10, 27, 21), "Can't open image TEST");
    const std::string codes = "Error codes " + number_form(code) + number_form(core::kLocLoad);
    EXPECT_EQ(screen_.text(11, 32, static_cast<int>(codes.size())), codes);
    EXPECT_EQ(screen_.text(13, 24, 36), "Press any key to return to Main Menu");
    EXPECT_EQ(screen_.at(10, 27).attr, console::make_attr(7, 1));
    // SCR closes file 2 before it shows the failure, not after the key.
    EXPECT_FALSE(dos_->is_open(2));
  }

  // A file of `pages` pages with the given field records after the lines.
  static std::string image_file(int pages, int declared_fields,
                                const std::vector<std::vector<std::string>>& fields) {
    // The declared count is independent of the fields passed in, so a test can make the header
    // disagree with what follows.
    std::vector<std::string> recs = {"*" + std::to_string(pages), number_form(declared_fields)};
    for (int i = 1; i <= 20 * pages; ++i) recs.push_back(fitted_line("line " + std::to_string(i)));
    for (const auto& f : fields) recs.insert(recs.end(), f.begin(), f.end());
    return join_records(recs);
  }
  static std::string fitted_line(std::string s) {
    s.resize(80, ' ');
    return s;
  }
  static std::vector<std::string> simple_field(int line, const std::string& name) {
    // Byte 2 in both bounds is stored and read back as it stands, so these fields carry no value
    // that needs decoding.
    return field_lines("A", 1, line, 0, 5, name, "M", "\x02", "\x02");
  }

  // Text, background and prompt colours only.
  test_support::TestContext t_{"imagefile_test",
                               {1, 7, test_support::kUnset, 14, test_support::kUnset}};
  // These aliases point into t_, so t_ has to stay declared before them: members are set up in the
  // order of their declaration.
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  dos::Dos* dos_ = &t_.dos;
  core::Context* c_ = &t_.c;
};

// --- stored forms ---

TEST(NumberForm, BlankOrMinusThenDigitsThenBlank) {
  // The blank in front stands where a minus would, and a blank closes the number: 12 takes four
  // characters, -3 takes three.
  EXPECT_EQ(number_form(12), " 12 ");
  EXPECT_EQ(number_form(0), " 0 ");
  EXPECT_EQ(number_form(-3), "-3 ");
  EXPECT_EQ(number_form(255), " 255 ");
}

TEST(BoundMarkers, EncodeAsStored) {
  // Byte 5 replaces NONE in any case, byte 3 the ">" before a name, byte 4 the "!" before a cell,
  // whose reference becomes its seven-digit code. A bad reference such as IW1 leaves the marker
  // alone. "NONE " with its blank is not the word, and the digit "3" is not byte 3. The literals
  // are split after the marker because a hex escape would take a following A or digit into itself.
  const std::pair<std::string, std::string> cases[] = {
      {"NONE", "\x05"},
      {"none", "\x05"},
      {"NoNe", "\x05"},
      {">AMOUNT",
       "\x03"
       "AMOUNT"},
      {"!iv8192",
       "\x04"
       "2558192"},
      {"!B007",
       "\x04"
       "0010007"},
      {"!IW1", "\x04"},
      {"!", "\x04"},
      {"12.5", "12.5"},
      {"", ""},
      {"\x02", "\x02"},
      {"@UNIQUE", "@UNIQUE"},
      {"NONE ", "NONE "},
      {"3", "3"},
  };
  for (const auto& [value, stored] : cases) EXPECT_EQ(encode_bound(value), stored) << value;
}

TEST(BoundMarkers, DecodeAsRead) {
  // Decoding gives the shortest form of a cell: 0010007 is column 001 + 1, B, and row 7, so a
  // bound typed as "!B007" comes back as "!B7". A code with a letter in it or with eight digits
  // gives a bare "!". Byte 5 means NONE only when it is the whole value.
  const std::pair<std::string, std::string> cases[] = {
      {"\x04"
       "2558192",
       "!IV8192"},
      {"\x04"
       "0010007",
       "!B7"},
      {"\x04"
       "0000001",
       "!A1"},
      {"\x05", "NONE"},
      {"\x03"
       "AMOUNT",
       ">AMOUNT"},
      {"\x03", ">"},
      {"\x04", "!"},
      {"\x04"
       "12x4567",
       "!"},
      {"\x04"
       "12345678",
       "!"},
      {"\x05\x05", "\x05\x05"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [stored, value] : cases) EXPECT_EQ(decode_bound(stored), value);
}

// The markers apply to bound checks only; every other check's values travel
// as they are.
TEST(BoundMarkers, OnlyBoundChecksAreMarked) {
  struct Case {
    std::string low, high;
    int req;
    std::string stored_low, stored_high;
    std::string read_low, read_high;
  };
  const Case cases[] = {
      {"none", ">PRICE", 'M', "\x05", "\x03PRICE", "NONE", ">PRICE"},
      {"!b12", "!IV8192", 'O',
       "\x04"
       "0010012",
       "\x04"
       "2558192",
       "!B12", "!IV8192"},
      {"@LIST@", "!A1 NONE ", 'O', "@LIST@", "!A1 NONE ", "@LIST@", "!A1 NONE "},
      {"@LIST@", ">X  ", 'M', "@LIST@", ">X  ", "@LIST@", ">X  "},
      {"@RANGE", "NONE", 'M', "@RANGE", "NONE", "@RANGE", "NONE"},
      {"@RANGE", "none", 'M', "@RANGE", "none", "@RANGE", "none"},
      {"@VERIFY", "!FILE.EXT", 'O', "@VERIFY", "!FILE.EXT", "@VERIFY", "!FILE.EXT"},
      {"@UNIQUE", "", 'O', "@UNIQUE", "", "@UNIQUE", ""},
      {"@DISPLAY", "!B2", 'D', "@DISPLAY", "!B2", "@DISPLAY", "!B2"},
      {"\x02", "\x02", 'O', "\x02", "\x02", "\x02", "\x02"},
      {"1", "", 'S', "1", "", "1", ""},
      {"1", "none", 'S', "1", "none", "1", "none"},
  };
  for (const auto& tc : cases) {
    // The expected answer is worked out from the rule itself: no bound check for requirement S,
    // for a low that begins with "@", or for a low of byte 2.
    EXPECT_EQ(has_bound_check(tc.low, tc.req),
              tc.req != 'S' && tc.low[0] != '@' && tc.low != "\x02");
    const std::string sl = encode_field_bound(tc.low, tc.low, tc.req);
    // Low decides for both values: ">PRICE" beside "none" is marked, while ">X  " beside "@LIST@"
    // stays as it is, trailing blanks included.
    const std::string sh = encode_field_bound(tc.high, tc.low, tc.req);
    EXPECT_EQ(sl, tc.stored_low) << tc.low;
    EXPECT_EQ(sh, tc.stored_high) << tc.low << " " << tc.high;
    // decode_bound is not told the kind of check. Unmarked values come through because they do not
    // begin with a marker byte.
    EXPECT_EQ(decode_bound(sl), tc.read_low) << tc.low;
    EXPECT_EQ(decode_bound(sh), tc.read_high) << tc.low << " " << tc.high;
  }
}

// Files written with the markers on the values of every check read back as
// the data-entry program reads them.
TEST(BoundMarkers, MarkersOfOtherChecksInEarlierFilesAreDecoded) {
  struct Case {
    std::string stored_low, stored_high;
    int req;
    std::string read_high;
  };
  const Case cases[] = {
      {"@RANGE", "\x05", 'M', "NONE"},
      {"@LIST@", "\x03X  ", 'O', ">X  "},
      {"@VERIFY",
       "\x04"
       "0000001",
       'O', "!A1"},
      {"1", "\x05", 'S', "NONE"},
  };
  for (const auto& tc : cases) {
    // The tags and the stamp kind hold no marker, so they must pass through decoding unchanged
    // while the high value beside them is decoded.
    EXPECT_EQ(decode_bound(tc.stored_low), tc.stored_low);
    EXPECT_EQ(decode_bound(tc.stored_high), tc.read_high) << tc.stored_low;
  }
}

TEST(ImageRecords, LayoutOfPagesLinesAndFields) {
  // Entry 0 is unused; image lines count from 1.
  std::array<std::string, core::kImageLines + 1> lines{};
  lines[1] = "Name: %%%%%%";
  lines[2] = kBlanks;
  lines[41] = fitted("page three");
  core::FieldTable t;
  t.field_type[1] = "A";
  t.field_col[1] = 7;
  t.field_line[1] = 1;
  t.field_sheet_col[1] = 1;
  t.field_len[1] = 6;
  t.field_name[1] = "AB";
  t.field_req[1] = 'M';
  t.field_low[1] = "none";
  t.field_high[1] = ">CD";
  t.field_type[2] = "N";
  t.field_col[2] = 70;
  t.field_line[2] = 41;
  t.field_sheet_col[2] = 256;
  t.field_len[2] = 11;
  t.field_name[2] = "ABCDEFGHIJ";
  t.field_help[2] = "Help text  ";
  t.field_req[2] = 'O';
  t.field_low[2] = "@LIST@";
  t.field_high[2] = "none";
  const auto recs = image_records(lines, 3, t, 2);
  // The page line and the count, 3 x 20 lines, and 2 x 9 field records. Image line n is therefore
  // at index n + 1, and the first field begins at index 62.
  ASSERT_EQ(recs.size(), 2u + 60 + 18);
  EXPECT_EQ(recs[0], "*3");
  EXPECT_EQ(recs[1], " 2 ");
  EXPECT_EQ(recs[2], fitted("Name: %%%%%%"));
  EXPECT_EQ(recs[3], kBlanks);
  EXPECT_EQ(recs[4], kBlanks) << "an empty line is written as 80 blanks";
  EXPECT_EQ(recs[42], lines[41]);
  EXPECT_EQ(recs[61], kBlanks);
  const std::vector<std::string> f1(recs.begin() + 62, recs.begin() + 71);
  // Sheet column 1 is stored as 0. The low value "none" makes this a bound check, so both bounds
  // are marked.
  EXPECT_EQ(f1, field_lines("A", 7, 1, 0, 6, "AB", "M",
                            "\x03"
                            "CD",
                            "\x05"));
  const std::vector<std::string> f2(recs.begin() + 71, recs.end());
  // A name of ten characters is followed by its help text at once, and the help's trailing blanks
  // are dropped. Under "@LIST@" the high value "none" is list text and stays in lower case.
  EXPECT_EQ(f2, field_lines("N", 70, 41, 255, 11, "ABCDEFGHIJHelp text", "O", "none", "@LIST@"));
}

TEST(ImageRecords, LinesAreExactly80CharactersWithoutLineEnds) {
  std::array<std::string, core::kImageLines + 1> lines{};
  lines[1] = std::string(85, 'x');
  lines[2] = "a\nb\rc";
  const auto recs = image_records(lines, 1, core::FieldTable{}, 0);
  EXPECT_EQ(recs[2], std::string(80, 'x'));
  EXPECT_EQ(recs[3], fitted("a b c"));
}

TEST(ImageRecords, NameAndHelpForms) {
  struct Case {
    const char* name;
    const char* help;
    const char* stored;
  };
  // The name is padded to ten characters only when a help text follows it, and cut to ten when
  // longer: ABCDEFGHIJKL loses its K and L. Leading blanks of the help are kept.
  const Case cases[] = {
      {"AB", "", "AB"},
      {"ABCDEFGHIJ", "Help", "ABCDEFGHIJHelp"},
      {"AB", "Help", "AB        Help"},
      {"AB", "  Help", "AB          Help"},
      {"ABCDEFGHIJKL", "x", "ABCDEFGHIJx"},
  };
  for (const auto& tc : cases) {
    core::FieldTable t;
    t.field_type[1] = "A";
    t.field_name[1] = tc.name;
    t.field_help[1] = tc.help;
    t.field_req[1] = 'M';
    const auto recs = image_records({}, 0, t, 1);
    // With no pages there are the two header records and nine of the field; the name is the
    // field's sixth, at index 2 + 5.
    ASSERT_EQ(recs.size(), 11u);
    EXPECT_EQ(recs[7], tc.stored) << tc.name;
  }
}

// --- the writer ---

TEST_F(ImageFileTest, WriteImageWritesTheRecordsWithLineEnds) {
  c_->img.image_line[1] = fitted_line("Hello %%%%");
  c_->img.image_line[41] = fitted_line("page three");
  // The writer goes by used_pages; the reader fills page_count instead. A round trip therefore
  // sets one and checks the other.
  c_->img.used_pages = 3;
  c_->ft.field_type[1] = "A";
  c_->ft.field_col[1] = 7;
  c_->ft.field_line[1] = 1;
  c_->ft.field_sheet_col[1] = 2;
  c_->ft.field_len[1] = 4;
  c_->ft.field_name[1] = "GREETING";
  c_->ft.field_req[1] = 'O';
  c_->ft.field_low[1] = "\x02";
  c_->ft.field_high[1] = "\x02";
  c_->ft.current_field = 1;
  write_image(*c_);
  EXPECT_FALSE(dos_->is_open(1));
  // The layout has its own tests, so here image_records serves as the measure for what reaches the
  // disk. The first bytes are compared with a literal as well.
  const std::string expected = join_records(image_records(c_->img.image_line, 3, c_->ft, 1));
  EXPECT_EQ(file_bytes(), expected);
  EXPECT_EQ(expected.substr(0, 9), "*3\r\n 1 \r\n");
}

TEST_F(ImageFileTest, WriteImageWithPagedLinesTakesThemFromTheScratchFile) {
  ASSERT_EQ(dos_->open_records(6, "TEST.SCC", 80), 0);
  // The lines in memory are left empty, so any "rec" text in the file can only have come from
  // these records.
  for (int n = 1; n <= 201; ++n) dos_->put_record(6, n, fitted_line("rec " + std::to_string(n)));
  c_->img.load_mode = 3;
  c_->img.used_pages = 2;
  write_image(*c_);
  const std::string bytes = file_bytes();
  EXPECT_EQ(bytes.substr(0, 10), "*2\r\n 0 \r\n" + std::string("r"));
  EXPECT_NE(bytes.find(fitted_line("rec 40") + "\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("rec 41"), std::string::npos);
  EXPECT_TRUE(c_->img.image_line[40].empty()) << "each line goes back to the scratch file";
  dos_->close(6);
}

TEST_F(ImageFileTest, AFailedWriteIsAnImageWriteError) {
  int writes = 0;
  dos::DosFaults faults;
  // The first two writes succeed and the third reports error 61, so the failure falls after the
  // header.
  faults.on_write = [&writes](const fs::path&) { return ++writes == 3 ? 61 : 0; };
  dos_->set_faults(faults);
  c_->img.used_pages = 1;
  // Caught by hand rather than with EXPECT_THROW because the code and the location are checked
  // too.
  try {
    write_image(*c_);
    FAIL() << "no error";
  } catch (const core::RuntimeError& e) {
    EXPECT_EQ(e.code, 61);
    EXPECT_EQ(e.location, core::kLocImageWrite);
  }
  EXPECT_FALSE(dos_->is_open(1));
  // The page line takes four bytes and the count five, line ends included.
  EXPECT_EQ(file_bytes().substr(0, 9), "*1\r\n 0 \r\n") << "the file stays as far as written";
}

TEST_F(ImageFileTest, AFailedOpenSurfacesAtTheFirstWrite) {
  // The directory does not exist. write_image ignores the result of the open, so the error must
  // come out of the first write.
  c_->hb.set_text(core::Item::image_name, "NODIR\\TEST");
  EXPECT_THROW(write_image(*c_), core::RuntimeError);
}

// --- the reader ---

TEST_F(ImageFileTest, ReadsLinesPagesAndFields) {
  // Past the 40 lines of the file, so it must be cleared and not left from an image read before.
  c_->img.image_line[150] = "stale";
  // Field 1 tests the clean-up of what is stored: blanks around the requirement, blanks after the
  // help, sheet column 255 for 256, and a marker in both bounds. Field 2 has a name without help
  // and a plain low value.
  put_file(image_file(2, 2,
                      {field_lines("D", 3, 40, 255, 10, "WHEN      Help  ", " O ",
                                   "\x04"
                                   "0010007",
                                   "\x05"),
                       field_lines("I", 1, 2, 0, 3, "AB", "M",
                                   "\x03"
                                   "WHEN",
                                   "12")}));
  int result = -1;
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(c_->img.page_count, 2);
  EXPECT_EQ(c_->img.image_line[1], fitted_line("line 1"));
  EXPECT_EQ(c_->img.image_line[40], fitted_line("line 40"));
  EXPECT_TRUE(c_->img.image_line[41].empty());
  EXPECT_TRUE(c_->img.image_line[150].empty());
  EXPECT_EQ(c_->img.field_base[1], 0);
  EXPECT_EQ(c_->img.field_total[1], 2);
  const auto& t = c_->ft;
  EXPECT_EQ(t.field_type[1], "D");
  EXPECT_EQ(t.field_col[1], 3);
  EXPECT_EQ(t.field_line[1], 40);
  EXPECT_EQ(t.field_sheet_col[1], 256);
  EXPECT_EQ(t.field_len[1], 10);
  EXPECT_EQ(t.field_name[1], "WHEN");
  EXPECT_EQ(t.field_help[1], "Help");
  EXPECT_EQ(t.field_req[1], 'O');
  EXPECT_EQ(t.field_high[1], "!B7");
  EXPECT_EQ(t.field_low[1], "NONE");
  EXPECT_EQ(t.field_sheet_col[2], 1) << "column A is stored as 0";
  EXPECT_EQ(t.field_name[2], "AB");
  EXPECT_EQ(t.field_help[2], "");
  EXPECT_EQ(t.field_high[2], ">WHEN");
  EXPECT_EQ(t.field_low[2], "12");
  EXPECT_FALSE(dos_->is_open(2));
  // The one left is the key that read_image queued.
  EXPECT_EQ(keys_.left(), 1u) << "no key is read on success";
}

TEST_F(ImageFileTest, OlderFormTakesTheLineCountFromRecordTwo) {
  // Without a "*" in record 1, record 2 is the number of lines and not of fields: 20 lines make
  // one page.
  std::vector<std::string> recs = {"OLD", " 20 "};
  for (int i = 1; i <= 20; ++i) recs.push_back(fitted_line("old " + std::to_string(i)));
  put_file(join_records(recs));
  int result = -1;
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(c_->img.page_count, 1);
  EXPECT_EQ(c_->img.image_line[20], fitted_line("old 20"));
  EXPECT_TRUE(c_->img.image_line[21].empty());
  EXPECT_EQ(c_->img.field_total[1], 0);
}

// Only a record that begins and ends with a double quote loses them; any
// other record of the wrong length is taken as it stands and marks the load
// as damaged at its line.
TEST_F(ImageFileTest, LineRecordsOfEveryLength) {
  const std::string inner = fitted_line("inside quotes");
  // 80 characters with its quotes counted. A record of the right length is taken whole, so these
  // quotes are text.
  const std::string quoted80 = "\"" + std::string(78, 'q') + "\"";
  // The M stands in column 81 and has to disappear.
  const std::string long81 = std::string(80, 'L') + "M";
  struct Case {
    const char* what;
    std::string record;
    std::string line;  // what the reader gives
    bool warned;
  } cases[] = {
      {"80 characters", fitted_line("plain"), fitted_line("plain"), false},
      {"80 in quotes, taken whole", quoted80, quoted80, false},
      {"82 in quotes", "\"" + inner + "\"", inner, false},
      {"short in quotes", "\"short\"", fitted_line("short"), false},
      {"empty in quotes", "\"\"", kBlanks, false},
      {"cut inside the line", "cut here", fitted_line("cut here"), true},
      {"81 without quotes", long81, std::string(80, 'L'), true},
      {"opening quote only", "\"open", fitted_line("\"open"), true},
      {"closing quote only", "close\"", fitted_line("close\""), true},
      {"two characters", "ab", fitted_line("ab"), true},
      {"one quote", "\"", fitted_line("\""), true},
      {"one character", "x", fitted_line("x"), true},
      {"empty", "", kBlanks, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    put_file(join_records({"OLD", " 2 ", fitted_line("first"), tc.record}));
    int result = -1;
    EXPECT_TRUE(read_image(result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(c_->img.image_line[1], fitted_line("first"));
    EXPECT_EQ(c_->img.image_line[2], tc.line);
    EXPECT_EQ(c_->img.damaged_line, tc.warned ? 2 : 0);
  }
}

// A file cut inside its last line, with no line end: the line keeps its
// start in place and the fields after it are simply absent.
TEST_F(ImageFileTest, FileCutInsideItsLastLine) {
  const std::string whole = image_file(1, 0, {});
  // The last line takes 82 bytes with its line end, so taking 50 off leaves 32 characters of it.
  // The read still succeeds; only damaged_line tells of the cut.
  put_file(whole.substr(0, whole.size() - 50));
  int result = -1;
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(c_->img.image_line[20], fitted_line(fitted_line("line 20").substr(0, 32)));
  EXPECT_EQ(c_->img.damaged_line, 20);
  // A sound file read next clears the mark.
  put_file(whole);
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(c_->img.damaged_line, 0);
}

TEST_F(ImageFileTest, FieldRecordsAreReadToTheEndWhateverTheCountSays) {
  // The header promises five fields and the file holds two; the total must follow the records.
  put_file(image_file(1, 5, {simple_field(1, "ONE"), simple_field(2, "TWO")}));
  int result = -1;
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(c_->img.field_total[1], 2);
  EXPECT_EQ(c_->ft.field_name[2], "TWO");
}

TEST_F(ImageFileTest, AFileEndingAfterItsLinesHasNoFields) {
  // Three fields are promised here and none follow, which is no error.
  put_file(image_file(1, 3, {}));
  int result = -1;
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(c_->img.field_total[1], 0);
  EXPECT_EQ(c_->img.image_line[20], fitted_line("line 20"));
}

TEST_F(ImageFileTest, AClosingByte26IsAccepted) {
  const std::string one = image_file(1, 1, {simple_field(1, "ONE")});
  // In the last file byte 26 stands directly after the low value of the field, in place of the
  // line end.
  const std::vector<std::string> files = {
      one + "\x1a", image_file(1, 0, {}) + "\x1a",
      one.substr(0, one.size() - 2) + "\x1a",  // glued to the last record
  };
  for (const auto& f : files) {
    put_file(f);
    // A value no read can give, so the total checked below must have been set by this read.
    c_->img.field_total[1] = -1;
    int result = -1;
    EXPECT_TRUE(read_image(result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(c_->img.field_total[1], f.find("ONE") == std::string::npos ? 0 : 1);
    if (c_->img.field_total[1] == 1) {
      // The low value must be byte 2 alone, without the closing byte glued to it.
      EXPECT_EQ(c_->ft.field_low[1], "\x02");
    }
  }
}

TEST_F(ImageFileTest, FieldsOfALaterImageFollowThoseOfTheImageBefore) {
  c_->hb.set_int(core::Item::image_number, 3);
  // The base is the total of the image just before: 4 fields there put the new ones at entries 5
  // and 6 and make the new total 6.
  c_->img.field_total[2] = 4;
  put_file(image_file(1, 2, {simple_field(1, "ONE"), simple_field(2, "TWO")}));
  int result = -1;
  EXPECT_TRUE(read_image(result));
  EXPECT_EQ(c_->img.field_base[3], 4);
  EXPECT_EQ(c_->img.field_total[3], 6);
  EXPECT_EQ(c_->ft.field_name[5], "ONE");
  EXPECT_EQ(c_->ft.field_name[6], "TWO");
}

TEST_F(ImageFileTest, AnImageNumberOutsideTheSetCountsAsTheFirst) {
  // The two neighbours of the range 1..6, a negative number and the largest of 16 bits.
  for (int number : {0, 7, -2, 32767}) {
    c_->hb.set_int(core::Item::image_number, static_cast<int16_t>(number));
    // Cleared so that each round has to set the total itself.
    c_->img.field_total = {};
    put_file(image_file(1, 1, {simple_field(1, "ONE")}));
    int result = -1;
    EXPECT_TRUE(read_image(result)) << number;
    EXPECT_EQ(c_->img.field_base[1], 0);
    EXPECT_EQ(c_->img.field_total[1], 1) << number;
  }
}

TEST_F(ImageFileTest, NonZeroFlagLeavesTheImageLinesAlone) {
  c_->img.image_line[1] = "kept";
  put_file(image_file(1, 1, {simple_field(1, "ONE")}));
  int result = -1;
  // No key is queued: a read that fails here would throw instead of waiting.
  EXPECT_TRUE(SCR(*c_, "TEST", 1, result));
  EXPECT_EQ(c_->img.image_line[1], "kept");
  EXPECT_EQ(c_->img.field_total[1], 1);
}

struct PageCase {
  const char* record;
  bool ok;
  // The pages expected, and also the number of pages of blank lines put into the file, so that an
  // accepted count finds its records.
  int pages;
};

TEST_F(ImageFileTest, PageCountsThatCannotBeAnImage) {
  // Text that is no number counts as 0 and a fraction is rounded to 2. Anything above ten pages or
  // below zero is refused, also numbers far too large for an integer.
  const PageCase cases[] = {
      {"*0", true, 0},     {"*", true, 0},
      {"*abc", true, 0},   {"* 2", true, 2},
      {"*10", true, 10},   {"*2.4", true, 2},
      {"*11", false, 0},   {"*-1", false, 0},
      {"*1e30", false, 0}, {"*99999999999999999999", false, 0},
  };
  for (const auto& tc : cases) {
    std::vector<std::string> recs = {tc.record, " 0 "};
    for (int i = 1; i <= 20 * tc.pages; ++i) recs.push_back(kBlanks);
    put_file(join_records(recs));
    screen_.clear(0);
    int result = -1;
    EXPECT_EQ(read_image(result), tc.ok) << tc.record;
    if (tc.ok) {
      EXPECT_EQ(c_->img.page_count, tc.pages) << tc.record;
    }
  }
}

TEST_F(ImageFileTest, MissingFileShowsTheOpenFailureScreen) {
  expect_failure_screen(53);
}

TEST_F(ImageFileTest, AfterTheKeyTheScreenIsClearedAndTheDesignerLeaves) {
  // Any key will do, so one other than Enter is used.
  keys_.add(console::key::Ch('x'));
  int result = -1;
  // Turned on first, so that the check below shows SCR itself hiding it.
  screen_.show_cursor(true);
  EXPECT_FALSE(SCR(*c_, "TEST", 0, result));
  EXPECT_TRUE(keys_.empty());
  EXPECT_FALSE(screen_.cursor_visible());
  EXPECT_EQ(screen_.row_text(10), kBlanks);
}

TEST_F(ImageFileTest, ALongImageNameIsCutOnItsRow) {
  const std::string name(300, 'N');
  int result = -1;
  EXPECT_THROW(SCR(*c_, name, 0, result), console::ScriptExhausted);
  // From column 27 the row has 54 columns left: 17 for the words, 36 for the name and one for the
  // mark that shows the cut.
  EXPECT_EQ(screen_.text(10, 27, 54), "Can't open image " + std::string(36, 'N') + "\xAF");
  EXPECT_EQ(screen_.text(10, 1, 26), std::string(26, ' '));
  // The rows beside the message must stay blank, so nothing of the long name has run over.
  for (int row : {9, 12, 14}) EXPECT_EQ(screen_.row_text(row), kBlanks) << row;
  EXPECT_EQ(screen_.text(11, 32, 12), "Error codes ");
}

struct BadFileCase {
  const char* what;
  std::string bytes;
  // The first number after "Error codes" on the failure screen.
  int code;
};

TEST_F(ImageFileTest, DamagedFilesShowTheFailureScreenWithTheirCode) {
  // The last two records, high and low, take three bytes each, so the first case below, six bytes
  // shorter, ends after seven of the nine field records.
  const std::string good = image_file(1, 1, {simple_field(1, "ONE")});
  std::vector<std::string> too_many_lines = {"OLD", " 202 "};
  for (int i = 0; i < 202; ++i) too_many_lines.push_back(kBlanks);
  std::vector<std::vector<std::string>> many_fields;
  for (int k = 1; k <= 257; ++k) many_fields.push_back(simple_field(1, "F" + std::to_string(k)));
  // Most field cases spoil one value of a field. Column 77 with length 5 ends in column 81; a
  // stored sheet column of 299 means 300; 99999 does not fit 16 bits and has a code of its own, 6,
  // where values merely outside the image give 9.
  const BadFileCase cases[] = {
      {"cut-short field record", good.substr(0, good.size() - 6), 62},
      {"record 2 missing", "*1\r\n", 62},
      {"lines missing", join_records({"*1", " 0 ", kBlanks}), 62},
      {"more than 201 lines", join_records(too_many_lines), 9},
      {"more than 256 fields", image_file(0, 257, many_fields), 9},
      {"empty requirement",
       image_file(0, 1, {field_lines("A", 1, 1, 0, 5, "X", "", "\x02", "\x02")}), 5},
      {"line 0", image_file(0, 1, {field_lines("A", 1, 0, 0, 5, "X", "M", "", "")}), 9},
      {"line 201", image_file(0, 1, {field_lines("A", 1, 201, 0, 5, "X", "M", "", "")}), 9},
      {"past column 80", image_file(0, 1, {field_lines("A", 77, 1, 0, 5, "X", "M", "", "")}), 9},
      {"length 0", image_file(0, 1, {field_lines("A", 7, 1, 0, 0, "X", "M", "", "")}), 9},
      {"sheet column 300", image_file(0, 1, {field_lines("A", 7, 1, 299, 5, "X", "M", "", "")}), 9},
      {"beyond 16 bits", image_file(0, 1, {field_lines("A", 99999, 1, 0, 5, "X", "M", "", "")}), 6},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    put_file(tc.bytes);
    screen_.clear(0);
    // A mark no read would set: SCR writes the total only after the whole file has been accepted.
    c_->img.field_total[1] = -7;
    expect_failure_screen(tc.code);
    EXPECT_EQ(c_->img.field_total[1], -7) << "field_total is not updated";
  }
}

// The largest image the designer writes (ten full pages, 256 fields with
// the longest names, help texts and lists) reads back and stays far below
// the limit; a file above it is refused as a damaged one, from its size
// alone: a bounded prefix read at most, no memory to speak of taken.
TEST_F(ImageFileTest, AFileLargerThanAnyImageIsRefusedUnread) {
  std::array<std::string, core::kImageLines + 1> lines{};
  for (int i = 1; i <= 200; ++i) lines[i] = std::string(80, static_cast<char>(0xDB));
  core::FieldTable ft;
  for (int k = 1; k <= core::kMaxFields; ++k) {
    ft.field_name[k] = "F" + std::string(9, 'N');
    ft.field_help[k] = std::string(80, 'h');
    ft.field_type[k] = "A";
    ft.field_line[k] = static_cast<int16_t>(1 + (k - 1) % 200);
    ft.field_col[k] = 1;
    ft.field_len[k] = 25;
    ft.field_sheet_col[k] = 256;
    ft.field_req[k] = 'M';
    ft.field_low[k] = "@LIST@";
    ft.field_high[k] = std::string(75, 'L');
  }
  std::string largest;
  // Two bytes a record are added for the line ends, as in the file.
  for (const auto& r : image_records(lines, 10, ft, core::kMaxFields)) largest += r + "\r\n";
  EXPECT_LT(largest.size() * 4, kMaxImageFileBytes) << "a margin of four times";
  int result = -1;
  put_file(largest);
  EXPECT_TRUE(SCR(*c_, "TEST", 0, result));
  EXPECT_EQ(c_->img.field_total[1], core::kMaxFields);

  // One byte over the limit, and 256 MB, where reading the whole file would show in both measures
  // below.
  for (const size_t size : {kMaxImageFileBytes + 1, size_t{256} << 20}) {
    SCOPED_TRACE(size);
    put_file(largest);
    std::filesystem::resize_file(t_.dir.path() / "TEST.IMG", size);  // sparse past the records
    screen_.clear(0);
    const test_support::IoMeter meter;
    expect_failure_screen(9);
    // Well under the larger file's size, so the refusal cannot have read it through. The second
    // limit does the same for memory.
    EXPECT_LT(meter.read(), size_t{2} << 20);
    EXPECT_LT(meter.grown(), size_t{16} << 20);
  }
}

TEST_F(ImageFileTest, TheFieldsOfALaterImageCannotPassTheTable) {
  c_->hb.set_int(core::Item::image_number, 2);
  // One place is left in the table for the two fields of the file.
  c_->img.field_total[1] = 255;
  put_file(image_file(0, 2, {simple_field(1, "ONE"), simple_field(2, "TWO")}));
  expect_failure_screen(9);
  // What was decoded before the refusal is still put into the table: ONE has taken the last entry,
  // and TWO is the field that was refused.
  EXPECT_EQ(c_->ft.field_name[256], "ONE");
}

// --- written and read back ---

class RoundTrip : public ImageFileTest {
 protected:
  // The seed is fixed so that a failing round can be run again with the same library.
  std::mt19937 rng{20240611};

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  std::string text(int len, int lo = 32, int hi = 255) {
    std::string s;
    while (static_cast<int>(s.size()) < len) {
      const int ch = pick(lo, hi);
      // Bytes 10 and 13 would end the record, and 26 can end the file. They are drawn again rather
      // than replaced, so the length comes out exact.
      if (ch == '\n' || ch == '\r' || ch == 26) continue;
      s += static_cast<char>(ch);
    }
    return s;
  }
  std::string name() {
    static const std::string more = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    // One letter and up to nine more characters, so a name never passes the ten columns it has in
    // the record.
    std::string s(1, static_cast<char>('A' + pick(0, 25)));
    for (int n = pick(0, 9); n > 0; --n) s += more[static_cast<size_t>(pick(0, 36))];
    return s;
  }
  // A help text as the dialog leaves it: no blanks at either end.
  std::string help() {
    if (pick(0, 2) == 0) return "";
    std::string s = text(pick(1, 60));
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  }
  std::string bound_value() {
    // The values are in the form decoding gives, NONE in capitals and cells without leading zeros;
    // any other form would read back changed and fail the comparison.
    switch (pick(0, 4)) {
      case 0:
        return "NONE";
      case 1:
        return ">" + name();
      case 2:
        return "!" + colnam_text(pick(1, 256)) + std::to_string(pick(1, 8192));
      case 3:
        return std::to_string(pick(-999, 99999));
      default:
        // The "v" keeps random text from beginning with "!", ">" or "@", which would give it
        // another meaning.
        return "v" + text(pick(0, 20), 33, 126);
    }
  }
  static std::string colnam_text(int n) {
    std::string s;
    // Letters come from the right, with n lowered by one because there is no letter for zero: 28
    // gives B from 27 % 26, then 27 / 26 = 1 gives A, so "AB". Written out here so that the test
    // does not rest on the conversion it exercises.
    do {
      s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
      n = (n - 1) / 26;
    } while (n > 0);
    return s;
  }
  void check(core::FieldTable& t, int k) {
    // The last case below replaces this with S, which goes with a low of 1 to 4.
    t.field_req[k] = "MOD"[pick(0, 2)];
    switch (pick(0, 6)) {
      case 0:
        t.field_low[k] = t.field_high[k] = core::kNoBound;
        break;
      case 1:
        t.field_low[k] = bound_value(), t.field_high[k] = bound_value();
        break;
      case 2:
        t.field_low[k] = "@UNIQUE", t.field_high[k] = "";
        break;
      case 3:
        // Lists that begin like a cell, a name or "none" show that such text is not marked under a
        // tag.
        t.field_low[k] = "@LIST@", t.field_high[k] = std::string(1, "!>n"[pick(0, 2)]) + text(9);
        break;
      case 4:
        t.field_low[k] = "@VERIFY",
        t.field_high[k] = pick(0, 1) ? "NONE" : "C:\\" + name() + ".EXT";
        break;
      case 5:
        // In lower case on purpose: if it were stored as a bound it would come back as NONE.
        t.field_low[k] = "@RANGE", t.field_high[k] = pick(0, 1) ? ">" + name() : "none";
        break;
      default:
        t.field_req[k] = 'S', t.field_low[k] = std::to_string(pick(1, 4)), t.field_high[k] = "";
    }
  }
  void random_field(core::FieldTable& t, int k) {
    t.field_type[k] = std::string(1, "ANDI"[pick(0, 3)]);
    t.field_line[k] = static_cast<int16_t>(pick(1, 200));
    t.field_col[k] = static_cast<int16_t>(pick(1, 80));
    // Keeps the last column within 80: from column 80 the length can only be 1, from column 1 up
    // to 80.
    t.field_len[k] = static_cast<int16_t>(pick(1, 81 - t.field_col[k]));
    // 0 is drawn as well and has to come back as 0, like any column.
    t.field_sheet_col[k] = static_cast<int16_t>(pick(0, 256));
    t.field_name[k] = name();
    t.field_help[k] = help();
    check(t, k);
  }
};

TEST_F(RoundTrip, RandomImagesReadBackAsWritten) {
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    c_->img = {};
    c_->ft = {};
    const int pages = pick(0, 10);
    for (int i = 1; i <= 20 * pages; ++i)
      c_->img.image_line[i] = pick(0, 3) == 0 ? kBlanks : text(80, 1, 255);
    // Each tenth round may fill the table up to its 256 entries; the others stay small to keep the
    // test quick.
    const int count = pick(0, round % 10 == 0 ? 256 : 12);
    for (int k = 1; k <= count; ++k) random_field(c_->ft, k);
    c_->img.used_pages = pages;
    c_->ft.current_field = count;
    write_image(*c_);

    // Copies are taken and the context emptied before the read, so nothing left over from the
    // writing can pass for something read.
    const core::ImageModel written = c_->img;
    const core::FieldTable table = c_->ft;
    c_->img = {};
    c_->ft = {};
    int result = -1;
    ASSERT_TRUE(SCR(*c_, "TEST", 0, result));
    ASSERT_EQ(result, 0);
    EXPECT_EQ(c_->img.page_count, pages);
    for (int i = 1; i <= core::kImageLines; ++i)
      ASSERT_EQ(c_->img.image_line[i], i <= 20 * pages ? written.image_line[i] : "") << i;
    // Checked before the loop, which relies on the entries 1..count having been filled.
    ASSERT_EQ(c_->img.field_total[1], count);
    const auto& t = c_->ft;
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(t.field_type[k], table.field_type[k]);
      ASSERT_EQ(t.field_line[k], table.field_line[k]);
      ASSERT_EQ(t.field_col[k], table.field_col[k]);
      ASSERT_EQ(t.field_len[k], table.field_len[k]);
      ASSERT_EQ(t.field_sheet_col[k], table.field_sheet_col[k]);
      ASSERT_EQ(t.field_name[k], table.field_name[k]);
      ASSERT_EQ(t.field_help[k], table.field_help[k]);
      ASSERT_EQ(t.field_req[k], table.field_req[k]);
      ASSERT_EQ(t.field_low[k], table.field_low[k]);
      ASSERT_EQ(t.field_high[k], table.field_high[k]);
    }
  }
}

}  // namespace
