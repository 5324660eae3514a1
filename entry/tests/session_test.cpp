// The start of a run: the options, and each image, sheet, ranges file or
// check file that cannot serve refused in words before the screen is
// taken, with nothing written.
#include "entry/session.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "imagefile/imagefile.h"
#include "records/sheets.h"
#include "records/tests/image_fixture.h"
#include "tests/support/io_meter.h"
#include "tests/support/temp_dir.h"

namespace entry {
namespace {

using records::CellRange;
using records::is_connection_string;

namespace fs = std::filesystem;
using records::testing::FieldDef;

TEST(Options, AutoAdvanceIsOffUnlessAsked) {
  Options o;
  std::string why;
  ASSERT_TRUE(parse_options({"ORDERS"}, o, why)) << why;
  EXPECT_FALSE(o.auto_advance);
  ASSERT_TRUE(parse_options({"--auto", "ORDERS"}, o, why)) << why;
  EXPECT_TRUE(o.auto_advance);
  EXPECT_FALSE(parse_options({"--auto-advance=yes", "ORDERS"}, o, why));
}

TEST(Options, TheCommandLine) {
  Options o;
  std::string why;
  // Three ways of writing an option in one call: the value after an equals sign, the value as the
  // next word, and a name cut short, --ra for --ranges. The five colours are taken in order, so
  // text is the second number, 15, and prompt the last, 3.
  ASSERT_TRUE(parse_options(
      {"--sheet=out.csv", "--ra", "r.rng", "--row", "3", "--colours", "0,15,14,4,3", "ORDERS"}, o,
      why))
      << why;
  EXPECT_EQ(o.image, "ORDERS");
  EXPECT_EQ(o.sheet, "out.csv");
  EXPECT_EQ(o.ranges, "r.rng");
  EXPECT_EQ(o.row, 3);
  EXPECT_EQ(o.colours.text, 15);
  EXPECT_EQ(o.colours.prompt, 3);
  // After -- a word is no longer read as an option, so an image whose name begins with a dash can
  // be given. Without it a word such as -x is refused, as the list below shows.
  ASSERT_TRUE(parse_options({"--", "-odd.IMG"}, o, why));
  EXPECT_EQ(o.image, "-odd.IMG");
  ASSERT_TRUE(parse_options({"--help"}, o, why));
  EXPECT_TRUE(o.help);
  // Each refusal is matched to the letter. Rows start at 2 for --row and --from alike, since row 1
  // holds the field names. The path ./a=b.csv counts as a file, so --table does not go with it,
  // while an empty --table= is refused for being empty, whatever the sheet. --veri is refused
  // although --ra and --tab are accepted as short forms.
  const std::pair<std::vector<std::string>, std::string> bad[] = {
      {{}, "no image named"},
      {{"A", "B"}, "one image only"},
      {{"--row", "1", "A"}, "row 1 holds the field names: --row takes a row from 2"},
      {{"--row=x", "A"}, "invalid value for --row: x (a row number)"},
      {{"--colours", "1,2,3", "A"},
       "invalid value for --colours: 1,2,3 (five colours, each 0 to 15)"},
      {{"--colours", "1,2,3,4,16", "A"},
       "invalid value for --colours: 1,2,3,4,16 (five colours, each 0 to 15)"},
      {{"--sheet"}, "--sheet needs a value"},
      {{"--bogus", "A"}, "unknown or ambiguous option: --bogus"},
      {{"--table", "T", "A"},
       "--table names a table of a database: --sheet must be a connection string"},
      {{"--sheet", "./a=b.csv", "--table", "T", "A"},
       "--table names a table of a database: --sheet must be a connection string"},
      {{"--table=", "A"}, "--table needs a table name"},
      {{"-x", "A"}, "unknown or ambiguous option: -x"},
      {{"--veri", "A"}, "unknown or ambiguous option: --veri"},
      {{"--from", "3", "A"}, "--from goes with --verify"},
      {{"--verify", "--from", "1", "A"}, "invalid value for --from: 1 (a row number from 2)"},
      {{"--verify", "--row", "3", "A"},
       "--verify types the stored records blind: --row and --carry go without it"},
      {{"--verify", "--carry", "NAME", "A"},
       "--verify types the stored records blind: --row and --carry go without it"},
  };
  for (const auto& [args, want] : bad) {
    EXPECT_FALSE(parse_options(args, o, why)) << want;
    EXPECT_EQ(why, want);
  }
}

using records::testing::image_bytes;

TEST(Options, VerifyStartsAtTheRowOfFrom) {
  Options o;
  std::string why;
  ASSERT_TRUE(parse_options({"--verify", "--from=5", "ORDERS"}, o, why)) << why;
  EXPECT_TRUE(o.verify);
  EXPECT_EQ(o.from, 5);
  // The same Options is used again with verify still set from the parse before. It has to come out
  // off, so a parse may not leave standing what an earlier one switched on.
  ASSERT_TRUE(parse_options({"ORDERS"}, o, why)) << why;
  EXPECT_FALSE(o.verify);
}

TEST(Options, ASheetIsADatabaseByItsConnectionStringElseAFile) {
  const std::pair<const char*, bool> cases[] = {
      {"postgresql://db.example/sales", true},
      {"postgres://clerk@db.example:5433/sales?sslmode=require", true},
      {"postgresql:///sales", true},
      {"host=db.example dbname=sales", true},
      {"  dbname = sales", true},
      {"service=sales", true},
      {"a=b.csv", true},  // reads as a keyword: libpq says it is none
      {"ORDERS.CSV", false},
      {"./a=b.csv", false},
      {"dir/host=x.csv", false},
      {"Host=x", false},
      {"=x", false},
      {"sales", false},
      {"", false},
      {"postgresql:", false},
      {"/tmp/postgresql://x", false},
  };
  for (const auto& [sheet, database] : cases)
    EXPECT_EQ(is_connection_string(sheet), database) << sheet;
  Options o;
  std::string why;
  ASSERT_TRUE(parse_options({"--sheet", "dbname=sales", "--tab", "Orders", "A"}, o, why)) << why;
  EXPECT_EQ(o.table, "Orders");
}

class Start : public ::testing::Test {
 protected:
  std::unique_ptr<Session> start(std::vector<std::string> args, const char* clock = nullptr) {
    Options o;
    args.push_back((dir_ / "ORD.IMG").string());
    EXPECT_TRUE(parse_options(args, o, why_)) << why_;
    return Session::start(o, clock, why_);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // It serves as drive C: of the run too: a check file that an image names as C:CODES.EXT is
  // looked for here.
  test_support::TempDir dir_{"entry_start"};
  std::string why_;
  const FieldDef code_{"CODE", "A", 1, 7, 4, "A", 'M'};
};

TEST_F(Start, AnImageWithEverythingItNeedsStarts) {
  dir_.write("ORD.IMG",
             image_bytes({records::testing::external(code_, "C:CODES.EXT"),
                          records::testing::range({"TOWN", "A", 2, 7, 5, "B", 'O'}, "TOWNS")}));
  dir_.write("CODES.EXT", "AB\r\nCD\r\n");
  // Written in small letters while the field asks for TOWNS: the names of ranges match in either
  // case. C2:C9 is expected below as column 3, rows 2 to 9.
  dir_.write("ORD.RNG", "towns=C2:C9\n");
  dir_.write("ORD.CSV", "CODE,TOWN\r\n");
  const auto s = start({}, "2026-12-25T10:30:00");
  ASSERT_TRUE(s) << why_;
  ASSERT_EQ(s->fields.size(), 2u);
  EXPECT_EQ(s->fields[0].entries, (std::vector<std::string>{"AB", "CD"}));
  EXPECT_EQ(s->fields[1].range, (CellRange{{3, 2}, {3, 9}}));
  EXPECT_EQ(s->sheet_path, dir_ / "ORD.CSV");
  EXPECT_EQ(s->now().minute, 30);
  // The caption and its blank take six places, so the field begins at column 7, with one % for
  // each of its four characters.
  EXPECT_EQ(core::trim_right(s->c.img.image_line[1]), "Code: %%%%");
  EXPECT_EQ(files(), (std::vector<std::string>{"CODES.EXT", "ORD.CSV", "ORD.IMG", "ORD.RNG"}));
}

TEST_F(Start, WhatCannotServeIsRefusedAndNothingWritten) {
  struct Case {
    std::string image;  // "" for none
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string why;  // the directory's name stands as DIR
    const char* clock = nullptr;
  };
  const std::string plain = image_bytes({code_});
  // Each case has one fault, so its refusal is the whole of the text compared. A missing sheet is
  // no fault in itself; it becomes one when --row asks for a row in it.
  const Case cases[] = {
      {"", {}, {}, "DIR/ORD.IMG: No such file or directory"},
      {"*1\r\n 0 \r\n", {}, {}, "ORD.IMG: the designer's reader refuses it at record 3 (error 62)"},
      {image_bytes({}), {}, {}, "ORD.IMG: the image has no fields"},
      {image_bytes({records::testing::stamp({"WHEN", "D", 1, 1, 10, "A", 'S'}, 1)}),
       {},
       {},
       "ORD.IMG: the image has no field to type: every field is display-only or a stamp"},
      {image_bytes({records::testing::external(code_, "C:CODES.EXT")}),
       {},
       {},
       "ORD.IMG: field CODE: cannot read the external file C:CODES.EXT: No such file"},
      {image_bytes({records::testing::range(code_, "TOWNS")}),
       {{"ORD.RNG", "OTHER=A1\n"}},
       {},
       "ORD.IMG: field CODE: range TOWNS is not defined in ORD.RNG"},
      {image_bytes({records::testing::range(code_, "TOWNS")}),
       {},
       {},
       "ORD.IMG: field CODE: range TOWNS is checked, and there is no ranges file ORD.RNG"},
      {plain, {{"ORD.RNG", "TOWNS A1\n"}}, {}, "DIR/ORD.RNG: line 1: not NAME=A1:B20"},
      {plain, {}, {"--ranges", "DIR/NONE.RNG"}, "DIR/NONE.RNG: No such file or directory"},
      {plain,
       {{"ORD.CSV", "CODE\r\n\"x\"y\r\n"}},
       {},
       "ORD.CSV is not CSV: line 2: text after the closing quote of a cell"},
      {plain,
       {{"ORD.CSV", "NAME\r\n"}},
       {},
       "ORD.CSV: its first row is not the field names of this image: column A holds \"NAME\", "
       "not the field name CODE"},
      {plain,
       {{"ORD.CSV", "CODE\r\nx\r\n"}},
       {"--row", "3"},
       "ORD.CSV has no row 3: its last row is 2"},
      {plain, {}, {"--row", "2"}, "ORD.CSV does not exist, so it has no row 2"},
      {plain, {}, {}, "XELO_ENTRY_NOW is not YYYY-MM-DDTHH:MM:SS: tomorrow", "tomorrow"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that a ranges file or a sheet from the case before can neither
    // cause a refusal nor hide one.
    fs::remove_all(dir_.path());
    fs::create_directory(dir_.path());
    if (!c.image.empty()) dir_.write("ORD.IMG", c.image);
    for (const auto& [name, bytes] : c.files) dir_.write(name, bytes);
    const auto before = files();
    std::vector<std::string> args;
    for (std::string a : c.args) {
      // DIR stands for the temporary directory, whose real name the table cannot hold.
      // DIR/NONE.RNG loses its first four characters and gets the real path in front; further down
      // the real path in the message is turned back into DIR for the comparison.
      if (a.rfind("DIR/", 0) == 0) a = (dir_ / a.substr(4)).string();
      args.push_back(a);
    }
    EXPECT_FALSE(start(args, c.clock)) << c.why;
    std::string why = why_;
    if (const auto at = why.find(dir_.path().string()); at != std::string::npos)
      why.replace(at, dir_.path().string().size(), "DIR");
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(files(), before) << c.why;
  }
}

// A start with several faults tells them all, the sheet's first: the
// real cause is among them, however the others follow from it.
TEST_F(Start, EveryRefusalIsToldTogetherTheSheetsFirst) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> why;
    const char* clock = nullptr;
  };
  const std::string ext =
      "ORD.IMG: field CODE: cannot read the external file C:CODES.EXT: No such file";
  // In the first case a ranges file that cannot be read is told once, and TOWN's range is not
  // reported as undefined on top of it. In the second no sheet is at fault, so the clock comes
  // first and the fields follow in their order. In the third only the sheet is wrong, and its
  // refusal stands alone.
  const Case cases[] = {
      {{{"ORD.RNG", "TOWNS A1\n"}, {"ORD.CSV", "NAME\r\n"}},
       {"ORD.CSV: its first row is not the field names of this image: column A holds \"NAME\", "
        "not the field name CODE",
        "DIR/ORD.RNG: line 1: not NAME=A1:B20", ext}},
      {{{"ORD.RNG", "OTHER=A1\n"}},
       {"XELO_ENTRY_NOW is not YYYY-MM-DDTHH:MM:SS: tomorrow", ext,
        "ORD.IMG: field TOWN: range TOWNS is not defined in ORD.RNG"},
       "tomorrow"},
      {{{"ORD.RNG", "TOWNS=C2:C9\n"}, {"CODES.EXT", "AB\r\n"}, {"ORD.CSV", "CODE,TOWN\r\n\"x"}},
       {"ORD.CSV is not CSV: line 2: a quoted cell is not closed"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_.path());
    fs::create_directory(dir_.path());
    dir_.write("ORD.IMG",
               image_bytes({records::testing::external(code_, "C:CODES.EXT"),
                            records::testing::range({"TOWN", "A", 2, 7, 5, "B", 'O'}, "TOWNS")}));
    for (const auto& [name, bytes] : c.files) dir_.write(name, bytes);
    Options o;
    ASSERT_TRUE(parse_options({(dir_ / "ORD.IMG").string()}, o, why_));
    std::vector<std::string> refusals;
    // This form of start hands back each refusal as a string of its own; the form with a single
    // string joins them with line breaks.
    EXPECT_FALSE(Session::start(o, c.clock, refusals));
    for (std::string& r : refusals)
      if (const auto at = r.find(dir_.path().string()); at != std::string::npos)
        r.replace(at, dir_.path().string().size(), "DIR");
    ASSERT_EQ(refusals.size(), c.why.size()) << ::testing::PrintToString(refusals);
    for (size_t i = 0; i < c.why.size(); ++i)
      EXPECT_EQ(refusals[i].substr(0, c.why[i].size()), c.why[i]);
  }
}

// A sheet or a check file far larger than any image needs, sparse past its
// first bytes, is refused from its first row or from its size: a bounded
// prefix read, no memory to speak of taken, a message of a line.
TEST_F(Start, AHugeSheetOrCheckFileIsRefusedUnread) {
  struct Case {
    const char* file;
    std::string head;  // the bytes before the sparse rest
    std::string why;
  };
  const std::string ext = "ORD.IMG: field CODE: cannot read the external file C:CODES.EXT: ";
  // What follows each head reads as NUL bytes. With no head the very first byte is refused. A row
  // of 1048576 x's passes the limit of 16384 long before the NULs begin, and an open quote, which
  // may carry a cell over line ends, does not lift that limit. The check file goes by its size, 2
  // GiB against 4 MiB.
  const Case cases[] = {
      {"ORD.CSV", "", "ORD.CSV is not CSV: line 1: a NUL byte, which no text holds"},
      {"ORD.CSV", "CODE\r\n" + std::string(1 << 20, 'x'),
       "ORD.CSV is not CSV: line 2: a row of more than 16384 bytes, longer than any this image "
       "writes"},
      {"ORD.CSV", "CODE\r\n\"" + std::string(1 << 20, 'x'),
       "ORD.CSV is not CSV: line 2: a row of more than 16384 bytes, longer than any this image "
       "writes"},
      {"CODES.EXT", "AB\r\n", ext + "larger than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_.path());
    fs::create_directory(dir_.path());
    dir_.write("ORD.IMG", image_bytes({records::testing::external(code_, "C:CODES.EXT")}));
    dir_.write("CODES.EXT", "AB\r\n");
    dir_.write(c.file, c.head);
    // Growing the file leaves a hole, so its 2 GiB take hardly any disk. The 64-bit type is needed
    // because 2 shifted left by 30 is 2147483648, one more than a 32-bit int holds.
    fs::resize_file(dir_ / c.file, uint64_t{2} << 30);
    // Begun once the files are made, so that only the work of the start is measured.
    const test_support::IoMeter meter;
    EXPECT_FALSE(start({})) << c.why;
    EXPECT_EQ(why_, c.why);
    // The start must read less than the head and 1 MiB together, and memory must grow by less than
    // 16 MiB, so going through the whole 2 GiB fails here even if done piece by piece.
    EXPECT_LT(meter.read(), c.head.size() + (size_t{1} << 20)) << c.why;
    EXPECT_LT(meter.grown(), size_t{16} << 20) << c.why;
  }
}

// What stands at the sheet's or the check file's name, and each refusal
// in words: the file, what was tried, and why.
class WhatStands : public Start {
 protected:
  void TearDown() override {
    // A lazy unmount works even while something still uses the disk. It has to come before the
    // directory is deleted, which a mounted disk would prevent. The flag stays set, so a test that
    // calls this by hand clears it afterwards.
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  // Drive C: on a disk of its own, made read-only once its files are in.
  bool read_only_disk() {
    // The disk is mounted writable and covers what the directory held, so the caller writes the
    // files again and only then makes it read-only. Mounting needs privileges; without them the
    // answer is false.
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=256k") != 0) return false;
    mounted_ = true;
    return true;
  }
  bool mounted_ = false;
  test_support::TempDir outside_{"entry_outside"};
};

TEST_F(WhatStands, EachRefusalSaysWhatFailedAndWhy) {
  const std::string ext = "ORD.IMG: field CODE: cannot read the external file C:CODES.EXT: ";
  struct Kind {
    const char* what;
    // Puts it at p, the right contents given; false where this host
    // cannot make it.
    std::function<bool(const fs::path& p, const std::string& bytes)> make;
    std::string sheet_why, ext_why;  // "": the run starts
  };
  // The two roles differ. The sheet must be writable but may be a link that leads elsewhere; the
  // check file is only read but must lie on drive C:. A FIFO has to be known by its type before a
  // plain open for reading, which would wait for a writer that never comes here.
  const Kind kinds[] = {
      {"a read-only disk",
       [this](const fs::path& p, const std::string& bytes) {
         if (!read_only_disk()) return false;
         dir_.write("ORD.IMG", image_bytes({records::testing::external(code_, "C:CODES.EXT")}));
         dir_.write("CODES.EXT", "AB\r\n");
         test_support::write_file(p, bytes);
         // A remount changes the flags of the disk already there, so no source or type is given.
         // It comes last because no file can be written after it.
         return mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       "cannot write ORD.CSV: is read-only: records cannot be stored in it", ""},
      {"a file of mode 0444",
       [](const fs::path& p, const std::string& bytes) {
         test_support::write_file(p, bytes);
         fs::permissions(p, fs::perms(0444));
         return geteuid() != 0;  // permissions do not stop root
       },
       "cannot write ORD.CSV: is read-only: records cannot be stored in it", ""},
      {"a FIFO", [](const fs::path& p, const std::string&) { return mkfifo(p.c_str(), 0600) == 0; },
       "cannot read ORD.CSV: is a FIFO, not a regular file", ext + "is a FIFO, not a regular file"},
      {"a directory", [](const fs::path& p, const std::string&) { return fs::create_directory(p); },
       "cannot read ORD.CSV: is a directory, not a regular file",
       ext + "is a directory, not a regular file"},
      {"a device",
       [](const fs::path& p, const std::string&) {
         return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       "cannot read ORD.CSV: is a device, not a regular file",
       ext + "is a device, not a regular file"},
      {"a link outside drive C:",
       [this](const fs::path& p, const std::string& bytes) {
         const fs::path there = outside_ / p.filename();
         test_support::write_file(there, bytes);
         fs::create_symlink(there, p);
         return true;
       },
       "", ext + "is a link to a place outside drive C:"},
  };
  for (const Kind& k : kinds) {
    for (const bool sheet : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (sheet ? " as the sheet" : " as the check file"));
      // The disk of the turn before goes first, since remove_all could not empty a read-only one.
      // Clearing the flag keeps a later TearDown from trying to unmount a directory with nothing
      // mounted on it.
      TearDown();
      mounted_ = false;
      fs::remove_all(dir_.path());
      fs::remove_all(outside_.path());
      fs::create_directory(dir_.path());
      fs::create_directory(outside_.path());
      dir_.write("ORD.IMG", image_bytes({records::testing::external(code_, "C:CODES.EXT")}));
      // When the sheet is on trial the check file is a good one, so a refusal can only be about
      // the sheet. The other way round there is no sheet at all, which a start accepts.
      if (sheet) dir_.write("CODES.EXT", "AB\r\n");
      const char* name = sheet ? "ORD.CSV" : "CODES.EXT";
      if (!k.make(dir_ / name, sheet ? "CODE\r\n" : "AB\r\n")) {
        std::printf("not made here: %s\n", k.what);
        continue;
      }
      const std::string& want = sheet ? k.sheet_why : k.ext_why;
      const auto s = start({});
      EXPECT_EQ(s != nullptr, want.empty()) << why_;
      if (!want.empty()) {
        EXPECT_EQ(why_, want);
      }
    }
  }
  TearDown();
  mounted_ = false;
}

TEST_F(Start, AnImageIsANameDotImgFile) {
  dir_.write("ord.img", image_bytes({code_}));
  Options o;
  ASSERT_TRUE(parse_options({(dir_ / "ord").string()}, o, why_));
  // The image is given as ord with no ending, and ord.img in small letters is found. A name with
  // another ending, such as ord.txt, is refused for that ending.
  EXPECT_TRUE(Session::start(o, nullptr, why_)) << why_ << ": found in either letter case";
  ASSERT_TRUE(parse_options({(dir_ / "ord.txt").string()}, o, why_));
  EXPECT_FALSE(Session::start(o, nullptr, why_));
  EXPECT_EQ(why_, (dir_ / "ord.txt").string() + ": an image is a NAME.IMG file");
}

// --carry names fields the clerk types; the others are refused at the
// start with every other refusal.
TEST_F(Start, CarriedFieldsAreTypedOnes) {
  // The indexes in carry count all fields of the image, display-only ones and stamps included:
  // CODE is 0, NOTE 1, WHEN 2 and QTY 3.
  dir_.write("ORD.IMG", image_bytes({code_,
                                     {"NOTE", "A", 2, 7, 5, "B", 'D'},
                                     records::testing::stamp({"WHEN", "D", 3, 7, 10, "C", 'S'}, 1),
                                     {"QTY", "N", 4, 7, 3, "D", 'O'}}));
  struct Case {
    std::vector<std::string> args;
    std::vector<size_t> carry;
    std::string why;
  };
  // Names match in either case and keep the order given, so qty,CODE becomes 3, 0. A second
  // --carry adds to the list, a name given twice counts once, and a blank after the comma is
  // dropped. The last case has two faults, told on two lines with the ranges file first.
  const Case cases[] = {
      {{}, {}, ""},
      {{"--carry", "qty,CODE"}, {3, 0}, ""},
      {{"--carry=QTY", "--carry", "QTY, code"}, {3, 0}, ""},
      {{"--carry", "PRICE"}, {}, "--carry PRICE: ORD.IMG has no such field"},
      {{"--carry", "NOTE,QTY"}, {}, "--carry NOTE: a display-only field is not typed"},
      {{"--carry", "WHEN"}, {}, "--carry WHEN: a stamp, filled at the store, is not carried"},
      {{"--carry", "PRICE", "--ranges", "DIR/NONE.RNG"},
       {},
       "DIR/NONE.RNG: No such file or directory\n--carry PRICE: ORD.IMG has no such field"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (std::string a : c.args) {
      if (a.rfind("DIR/", 0) == 0) a = (dir_ / a.substr(4)).string();
      args.push_back(a);
    }
    const auto s = start(args);
    std::string why = why_;
    if (const auto at = why.find(dir_.path().string()); at != std::string::npos)
      why.replace(at, dir_.path().string().size(), "DIR");
    EXPECT_EQ(why, c.why);
    if (s) {
      EXPECT_EQ(s->carry, c.carry) << c.why;
    }
    EXPECT_EQ(!s, !c.why.empty()) << c.why;
  }
  Options o;
  // These are refused while the options are read, before any image is opened, so ORD need not
  // exist. An empty name anywhere in the list is a fault, and a lone blank counts as empty.
  for (const char* bad : {"", "A,", ",A", "A,,B", " "}) {
    EXPECT_FALSE(parse_options({"--carry", bad, "ORD"}, o, why_)) << bad;
    EXPECT_EQ(why_, "--carry needs field names, FIELD[,FIELD...]");
  }
}

}  // namespace
}  // namespace entry
