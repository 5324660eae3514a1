/*
 * Drives GO and its helpers against a small directory tree on disk that plays the part of drive C.
 * The fixture lays down three files, a test that needs mapped drives writes its own GDRVTBL.1 into
 * the root, and the checks then look at the error number, the files left on disk and the current
 * drive and directory. The table is opened by its bare name, so a mapping works only while the
 * current directory is the root. Several tests therefore depend on the directory an earlier step
 * left behind.
 */
#include "fileaccess/go.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_context.h"

namespace fileaccess {

using namespace core;
namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

// One 37-byte table record: the unused byte, then the path padded to 36.
std::string table_record(std::string path) {
  // The resize pads a short path with blanks and would cut one longer than 36, so a record built
  // here keeps its 37 bytes and the records after it stay in place.
  path.resize(36, ' ');
  return " " + path;
}

// The drive mapping table, records for A..Z where given, blank otherwise.
std::string table(const std::map<char, std::string>& maps) {
  // A record is found by the letter's place in the alphabet, X being number 24, so the letters
  // left out before the last one still need blank records. An empty map gives a single blank
  // record for A.
  char last = 'A';
  for (const auto& [letter, path] : maps) last = std::max(last, letter);
  std::string t;
  for (char l = 'A'; l <= last; ++l) t += table_record(maps.count(l) ? maps.at(l) : "");
  return t;
}

// Holds the tree and short names for the parts of the test context. The references are bound to
// t_, which has to be declared before them.
class GoTest : public ::testing::Test {
 protected:
  GoTest() {
    write_file(root_ / "TOP.TXT", "top\r\n");
    write_file(root_ / "DATA/F.TXT", "f\r\n");
    write_file(root_ / "LOTUS/DATA/PRICES.EXT", "p\r\n");
  }
  void set_table(const std::map<char, std::string>& maps) {
    write_file(root_ / "GDRVTBL.1", table(maps));
  }
  // Drive 2 is C, counting from A as 0. GO changes drive and directory to reach a file, so this is
  // checked after failures as well as successes.
  void expect_place(const std::string& dir, const std::string& what) {
    EXPECT_EQ(dos_.current_drive(), 2) << what;
    EXPECT_EQ(dos_.current_dir(), dir) << what;
  }

  test_support::TestContext t_{"go_test", test_support::kNoColours};
  const fs::path& root_ = t_.dir.path();
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  dos::Dos& dos_ = t_.dos;
  core::Context& c_ = t_.c;
};

// Each row gives the starting directory, the arguments, the error wanted and whether file 4 is
// open afterwards. B has a blank record and U says UNMAPPED, so those names reach the file
// services with their letter and fail there. Y maps to a bare C:, which only changes the letter,
// so Y:TOP.TXT opens as C:TOP.TXT. Z maps to a directory that does not exist, so the change of
// directory fails before any open.
TEST_F(GoTest, ErrorsAndOpensByCase) {
  set_table({{'X', "C:\\LOTUS\\DATA"}, {'U', "UNMAPPED"}, {'Y', "C:"}, {'Z', "C:\\NOPE"}});
  struct Case {
    std::string cwd, name, mode;
    int want;
    bool open_after;
  } cases[] = {
      {"", "TOP.TXT", "X", kGoBadMode, false},
      {"", "TOP.TXT", "IO", kGoBadMode, false},
      {"", "TOP.TXT", "", kGoBadMode, false},
      {"", "TOP.TXT", " i ", 0, true},
      {"", "C:\\DATA\\", "I", kGoBadName, false},
      {"", "1:X", "I", kGoBadDrive, false},
      {"", "AB:X", "O", kGoBadDrive, false},
      {"", "c:X", "O", kGoBadDrive, false},
      {"", "TOOLONGNAME.IMG", "O", kGoBadName, false},
      {"", "A.IMGS", "O", kGoBadName, false},
      {"", "TWELVELETTER", "O", 0, true},
      {"", "MISSING.IMG", "I", dos::kErrFileNotFound, false},
      {"DATA", "MISSING.IMG", "I", dos::kErrFileNotFound, false},
      {"", "\\NODIR\\X.IMG", "I", kGoBadDir, false},
      {"", "C:\\DATA\\F.TXT", "I", 0, true},
      {"", "data\\f.txt", "i", 0, true},
      {"DATA", "\\TOP.TXT", "I", 0, true},
      {"DATA", "..\\LOTUS\\DATA\\PRICES.EXT", "I", 0, true},
      {"", "B:X.IMG", "O", dos::kErrPathNotFound, false},
      {"", "U:A", "O", dos::kErrPathNotFound, false},
      {"", "X:PRICES.EXT", "I", 0, true},
      {"", "Y:TOP.TXT", "I", 0, true},
      {"DATA", "X:PRICES.EXT", "I", dos::kErrPathNotFound, false},
      {"", "Z:A", "I", kGoBadDir, false},
      {"", "NEW.SCC", "R", 0, true},
      {"", "SCRN:", "O", 0, true},
      {"", "SCRN:", "A", 0, true},
      {"DATA", "F.TXT", "a", 0, true},
      {"", "\\NODIR\\X.PRN", "A", kGoBadDir, false},
  };
  for (const auto& t : cases) {
    // The starting directory is given from the root, so no row depends on where the one before it
    // stood.
    ASSERT_EQ(dos_.CHDIR("\\" + t.cwd), 0);
    EXPECT_EQ(go(c_, t.name, 4, 80, t.mode), t.want) << t.name << " " << t.mode;
    EXPECT_EQ(dos_.is_open(4), t.open_after) << t.name << " " << t.mode;
    expect_place(t.cwd, t.name + " " + t.mode);
    // File number 4 serves every row and must be free again before the next open.
    dos_.close(4);
  }
  EXPECT_TRUE(fs::exists(root_ / "TWELVELETTER"));
  EXPECT_TRUE(fs::exists(root_ / "NEW.SCC"));
  EXPECT_EQ(t_.read("DATA/F.TXT"), "f\r\n") << "mode A keeps what the file holds";
  // These are the names the refused rows would have created, looked for both in the root and in
  // the directories they might have strayed into.
  for (const char* n : {"X.IMG", "A", "B:X.IMG", "U:A", "DATA/X.IMG", "LOTUS/DATA/A"})
    EXPECT_FALSE(fs::exists(root_ / n)) << n;
}

// Deleting goes through the same change of directory as opening, and the mode letter counts in
// either case. The second delete finds nothing and reports that.
TEST_F(GoTest, DeleteAndFileNumberInUse) {
  EXPECT_EQ(go(c_, "C:\\DATA\\F.TXT", 3, 0, "K"), 0);
  EXPECT_FALSE(fs::exists(root_ / "DATA/F.TXT"));
  EXPECT_EQ(go(c_, "C:\\DATA\\F.TXT", 3, 0, "k"), dos::kErrFileNotFound);
  expect_place("", "delete");

  // File 5 stays open on purpose: the next open on the same number must be refused before G.TXT is
  // created.
  ASSERT_EQ(go(c_, "TOP.TXT", 5, 0, "I"), 0);
  EXPECT_EQ(go(c_, "DATA\\G.TXT", 5, 0, "O"), dos::kErrFileAlreadyOpen);
  EXPECT_FALSE(fs::exists(root_ / "DATA/G.TXT"));
  expect_place("", "in use");
}

TEST_F(GoTest, ReferenceFormSetsTheErrorArgument) {
  std::string name = "X.TXT", mode = "O";
  int fileno = 2, reclen = 0, error = -1;
  GO(c_, name, fileno, reclen, mode, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dos_.write_line(2, "A"), 0);
  dos_.close(2);
  EXPECT_EQ(read_file(root_ / "X.TXT"), "A\r\n");
}

TEST_F(GoTest, MappedDriveOpensInItsDirectory) {
  set_table({{'X', "C:\\LOTUS\\DATA"}});
  ASSERT_EQ(dos_.CHDIR("\\DATA"), 0);
  // The table is read from the current directory: not found from DATA.
  EXPECT_EQ(go(c_, "X:PRICES.EXT", 1, 0, "I"), dos::kErrPathNotFound);
  ASSERT_EQ(dos_.CHDIR("\\"), 0);
  // GO has already gone back to the root when the line is written, so the text arriving in
  // LOTUS/DATA shows that the open file stays tied to the place where it was opened.
  ASSERT_EQ(go(c_, "X:NEW.EXT", 1, 0, "O"), 0);
  EXPECT_EQ(dos_.write_line(1, "n"), 0);
  dos_.close(1);
  EXPECT_EQ(read_file(root_ / "LOTUS/DATA/NEW.EXT"), "n\r\n");
  expect_place("", "mapped");
}

// Opening the table in record mode would create it, which is why the reader tries an input open
// first. Both GO and DRVMAP are checked for leaving no table behind, and DRVMAP for leaving file
// 15 closed.
TEST_F(GoTest, WithoutTableNothingIsMappedOrCreated) {
  EXPECT_EQ(go(c_, "B:X.IMG", 1, 0, "O"), dos::kErrPathNotFound);
  EXPECT_EQ(go(c_, "C:TOP.TXT", 1, 0, "I"), 0);
  dos_.close(1);
  EXPECT_FALSE(fs::exists(root_ / "GDRVTBL.1"));
  std::string d, p;
  int st = -1;
  DRVMAP(c_, 15, "C", d, p, st);
  EXPECT_EQ(st, 1);
  EXPECT_FALSE(fs::exists(root_ / "GDRVTBL.1"));
  EXPECT_FALSE(dos_.is_open(15));
}

TEST_F(GoTest, FullDiskGivesDiskFull) {
  // With both hooks set the open itself fails. With only the first set, further down, the open
  // succeeds and the write fails.
  dos_.set_faults({[](const fs::path&) { return int(dos::kErrDiskFull); },
                   [](const fs::path&) { return int(dos::kErrDiskFull); }});
  EXPECT_EQ(go(c_, "C:\\DATA\\NEW.IMG", 1, 0, "O"), dos::kErrDiskFull);
  EXPECT_EQ(go(c_, "NEW.SCC", 6, 80, "R"), dos::kErrDiskFull);
  EXPECT_FALSE(dos_.is_open(1));
  EXPECT_FALSE(fs::exists(root_ / "DATA/NEW.IMG"));
  expect_place("", "full disk");

  dos_.set_faults({[](const fs::path&) { return int(dos::kErrDiskFull); }, {}});
  ASSERT_EQ(go(c_, "OUT.IMG", 1, 0, "O"), 0);
  EXPECT_EQ(dos_.write_line(1, "*1"), dos::kErrDiskFull);
}

// A device name skips the split at the colon; otherwise LPT1: would be refused as a bad drive, its
// colon being the fifth character.
TEST_F(GoTest, PrinterDevice) {
  const fs::path bin = root_ / "bin";
  fs::create_directory(bin);
  // Copied into a string before setenv, which may invalidate the pointer getenv returned.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.c_str(), 1);
  EXPECT_EQ(go(c_, "LPT1:", 8, 0, "O"), dos::kErrDeviceUnavailable);
  EXPECT_FALSE(dos_.is_open(8));
  write_file(bin / "lp", "#!/bin/sh\nexec /bin/cat > '" + (root_ / "printed").string() + "'\n");
  fs::permissions(bin / "lp", fs::perms::owner_all);
  EXPECT_EQ(go(c_, "LPT1:", 8, 0, "O"), 0);
  EXPECT_EQ(dos_.write_line(8, "LISTING"), 0);
  // The script copies until its input ends, so the file is closed before the output is read.
  dos_.close(8);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(read_file(root_ / "printed"), "LISTING\r\n");
  EXPECT_FALSE(fs::exists(root_ / "LPT1:"));
  expect_place("", "printer");
}

TEST(SplitPath, Cases) {
  struct Case {
    int mode;
    std::string path, drive, dir, name;
    int status;
  } cases[] = {
      {1, "C:\\DATA\\X.IMG", "C", "\\DATA\\", "X.IMG", 0},
      {1, "  x.img ", "", "", "x.img", 0},
      {1, "C: DATA\\ A.B ", "C", "DATA\\", "A.B", 0},
      {1, "X:PRICES.EXT", "X", "", "PRICES.EXT", 0},
      {1, "LPT1:", "", "", "LPT1:", 0},
      {1, "scrn:", "", "", "scrn:", 0},
      {1, "C:\\DATA\\", "C", "", "", 3},
      {1, "1:X", "", "", "", 1},
      {1, "AB:X", "", "", "", 1},
      {1, "c:X", "", "", "", 1},
      {1, "12345678.123", "", "", "12345678.123", 0},
      {1, "123456789.1", "", "", "123456789.1", 3},
      {1, "A.B.CDE", "", "", "A.B.CDE", 3},
      {1, "TWELVELETTER", "", "", "TWELVELETTER", 0},
      {2, "C:\\LOTUS\\DATA", "C", "\\LOTUS\\DATA", "", 0},
      {2, " C: ", "C", "", "", 0},
      {2, "\\LOTUS", "", "\\LOTUS", "", 0},
  };
  for (const auto& t : cases) {
    // The outputs start with junk so that a part left unset shows up, also when the path is
    // refused.
    std::string d = "?", p = "?", n = "?";
    int st = -1;
    SPLITPATH(t.mode, t.path, d, p, n, st);
    EXPECT_EQ(st, t.status) << t.path;
    EXPECT_EQ(d, t.drive) << t.path;
    EXPECT_EQ(p, t.dir) << t.path;
    EXPECT_EQ(n, t.name) << t.path;
  }
}

// A directory in the name rules out mapping, so X:\DIR\N comes back as it was. W ends in a
// backslash and X does not, yet both give one separator. A bad drive part leaves all parts empty,
// and the path becomes empty.
TEST_F(GoTest, MapPathExamples) {
  set_table({{'C', ""},
             {'U', "UNMAPPED"},
             {'W', "C:\\LOTUS\\DATA\\"},
             {'X', "C:\\LOTUS\\DATA"},
             {'Y', "C:"}});
  struct Case {
    std::string in, out;
  } cases[] = {
      {"X:PRICES.EXT", "C:\\LOTUS\\DATA\\PRICES.EXT"},
      {"W:PRICES.EXT", "C:\\LOTUS\\DATA\\PRICES.EXT"},
      {"C:NAME", "C:NAME"},
      {"NAME", "NAME"},
      {"1:NAME", ""},
      {"X:\\DIR\\N", "X:\\DIR\\N"},
      {"Y:N", "C:N"},
      {"U:N", "U:N"},
      {"Q:N", "Q:N"},
  };
  for (const auto& t : cases) {
    std::string path = t.in;
    MAPPATH(c_, path);
    EXPECT_EQ(path, t.out) << t.in;
    EXPECT_FALSE(dos_.is_open(15));
    expect_place("", t.in);
  }
}

// Records that are short, binary or of another length map nothing wrongly.
TEST_F(GoTest, BadTablesMapNothingTheyShouldNot) {
  // The text after the first byte must be free of blanks inside and split into a drive and a
  // directory with no second colon. In the over-long table B's record starts at byte 38, inside
  // OLD; with its first byte dropped it reads "D  C:\DATA", and the blanks refuse it. The letter 1
  // is turned away before the table is read, with status 0 and empty outputs.
  struct Case {
    std::string what, file;
    char letter;
    int status;
    std::string drive, dir;
  } cases[] = {
      {"short last record", table_record("C:\\DATA") + " C:\\LOTUS", 'B', 0, "C", "\\LOTUS"},
      {"one byte", "x", 'A', 1, "", ""},
      {"empty file", "", 'A', 1, "", ""},
      {"beyond the end", table_record("C:\\DATA"), 'B', 1, "", ""},
      {"NULs", std::string(37, '\0'), 'A', 1, "", ""},
      {"path then NULs", " C:\\DATA" + std::string(29, '\0'), 'A', 0, "C", "\\DATA"},
      {"high bytes", " C:\\D\xFF\xFE" + std::string(30, ' '), 'A', 1, "", ""},
      {"control bytes", " C:\\D\r\nA" + std::string(29, ' '), 'A', 1, "", ""},
      {"first byte is not read",
       "\x01"
       "C:\\DATA" +
           std::string(29, ' '),
       'A', 0, "C", "\\DATA"},
      {"two paths", table_record("C:\\DATA   C:\\OTHER"), 'A', 1, "", ""},
      {"no drive", table_record("\\DATA"), 'A', 1, "", ""},
      {"bad drive", table_record("1:\\DATA"), 'A', 1, "", ""},
      {"device", table_record("LPT1:"), 'A', 1, "", ""},
      {"two colons", table_record("C:\\A:B"), 'A', 1, "", ""},
      // 40-byte records: the tail of A's long path spills into B's record.
      {"over-long records",
       " C:\\LOTUS\\DATA\\MONTHLY\\ARCHIVE\\1990\\OLD" + std::string(1, ' ') + " C:\\DATA" +
           std::string(32, ' '),
       'B', 1, "", ""},
      {"letter outside A..Z", table_record("C:\\DATA"), '1', 0, "", ""},
  };
  for (const auto& t : cases) {
    write_file(root_ / "GDRVTBL.1", t.file);
    std::string d = "?", p = "?";
    int st = -1;
    DRVMAP(c_, 15, std::string(1, t.letter), d, p, st);
    EXPECT_EQ(st, t.status) << t.what;
    EXPECT_EQ(d, t.drive) << t.what;
    EXPECT_EQ(p, t.dir) << t.what;
    EXPECT_FALSE(dos_.is_open(15)) << t.what;
    // GO with such a table opens the name unchanged or in a mapped place, never stops.
    go(c_, std::string(1, t.letter) + ":F.TXT", 15, 0, "I");
    // Some rows do open a file, such as A:F.TXT mapped to C:\DATA, and DRVMAP needs number 15 for
    // the table in the next row.
    dos_.close(15);
    expect_place("", t.what);
  }
}

TEST_F(GoTest, DriveAndDirectoryHelpers) {
  set_table({{'X', "C:\\LOTUS\\DATA"}, {'Z', "C:\\NOPE"}});
  std::string dir, drive;
  int st = -1;
  CURDIR(c_, dir, drive, st);
  EXPECT_EQ(dir, "\\");
  EXPECT_EQ(drive, "C");
  EXPECT_EQ(st, 0);

  // The rows run in sequence and the directory carries over. A refused drive stops the call before
  // the directory part: with B the backslash is not acted on and DATA stays current. The last row
  // returns to the root, where GOTODRIVE below will find the table.
  struct Case {
    std::string drive, dir;
    int status;
    std::string after;
  } sets[] = {
      {"C", "\\DATA", 0, "DATA"},    {"", "", 0, "DATA"},    {" ", "  ", 0, "DATA"},
      {"1", "\\", 1, "DATA"},        {"B", "\\", 1, "DATA"}, {"C", "\\NOPE", 3, "DATA"},
      {"", "..\\LOTUS", 0, "LOTUS"}, {" C ", " \\ ", 0, ""},
  };
  for (const auto& t : sets) {
    SETDRVDIR(c_, t.drive, t.dir, st);
    EXPECT_EQ(st, t.status) << t.drive << "|" << t.dir;
    EXPECT_EQ(dos_.current_dir(), t.after) << t.drive << "|" << t.dir;
  }

  CURDIR(c_, dir, drive, st);
  EXPECT_EQ(dir, "\\");
  // Only the first letter of the path counts, and the move is kept, unlike with GO. Without a
  // mapping the letter itself is tried, so C stays put and B fails. X comes last because it leaves
  // the root and with it the table.
  struct Goto {
    std::string path;
    int status;
    std::string after;
  } gotos[] = {
      {"", 0, ""},
      {"C:FOO", 0, ""},
      {"B:FOO", 1, ""},
      {"Z:FOO", 3, ""},
      {"X:FOO", 0, "LOTUS\\DATA"},
  };
  for (const auto& t : gotos) {
    GOTODRIVE(c_, t.path, st);
    EXPECT_EQ(st, t.status) << t.path;
    EXPECT_EQ(dos_.current_dir(), t.after) << t.path;
    EXPECT_FALSE(dos_.is_open(17));
  }
  CURDIR(c_, dir, drive, st);
  EXPECT_EQ(dir, "\\LOTUS\\DATA");
  EXPECT_EQ(drive, "C");
}

}  // namespace
}  // namespace fileaccess
