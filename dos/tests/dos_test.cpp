/*
 * Tests dos::Dos on real files: the fixture makes a temporary directory whose root subdirectory
 * plays C:, and the tests check both the error numbers that come back and the host files left
 * behind. The printer tests build on the same fixture but swap PATH, so that a shell script
 * answers for lp. Hooks given to set_faults record calls or make them fail as on a full disk. The
 * last test needs no fixture and drives set_serial_line directly on a pseudo terminal and a pipe.
 */
#include "dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "tests/support/temp_dir.h"

namespace dos {

using namespace console;
namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

// Hands the path back so that root_ can be initialized with a directory that already exists when
// dos_ is constructed on it.
fs::path made_dir(const fs::path& p) {
  fs::create_directory(p);
  return p;
}

// C:\ is <tmp>/root; <tmp>/outside lies beyond it.
class DosTest : public ::testing::Test {
 protected:
  DosTest() : root_(made_dir(tmp_ / "root")), dos_(root_, &screen_) {}
  ~DosTest() override { dos_.close_all(); }
  // An empty path, which host_path gives for a name it cannot resolve, stays "". Others are cut to
  // the part below root_ with forward slashes: <tmp>/root/DATA/F.TXT becomes DATA/F.TXT.
  std::string rel(const fs::path& p) const {
    return p.empty() ? "" : p.lexically_relative(root_).generic_string();
  }

  // The order of these members matters, as they are initialized in the order declared: tmp_ refers
  // into tmp_dir_, root_ is made below tmp_, and dos_ takes both root_ and the address of screen_.
  test_support::TempDir tmp_dir_{"dos_test"};
  const fs::path& tmp_ = tmp_dir_.path();
  fs::path root_;
  Screen screen_;
  Dos dos_;
};

// Steps of .. beyond the top stop at the root instead of leaving it. Parts that exist match in any
// letter case, and a last part that does not exist keeps the spelling given, as New.Txt does. A
// missing directory, a file used as a directory, a wild card or another drive gives an empty path.
TEST_F(DosTest, PathsResolveInsideTheRoot) {
  write_file(root_ / "TOP.TXT", "t");
  write_file(root_ / "DATA/SUB/F.TXT", "f");
  write_file(root_ / "lower/x.txt", "x");
  struct Case {
    std::string cwd, name, host;  // host "" : not resolvable
  } cases[] = {
      {"\\", "TOP.TXT", "TOP.TXT"},
      {"\\", "top.txt", "TOP.TXT"},
      {"\\", "C:\\data\\sub\\f.txt", "DATA/SUB/F.TXT"},
      {"\\", "c:data\\SUB\\..\\..\\TOP.TXT", "TOP.TXT"},
      {"\\", "..\\..\\TOP.TXT", "TOP.TXT"},
      {"\\", "\\..\\..\\..\\TOP.TXT", "TOP.TXT"},
      {"\\", "LOWER\\X.TXT", "lower/x.txt"},
      {"\\", "New.Txt", "New.Txt"},
      {"\\", "..\\..\\ESCAPE.TXT", "ESCAPE.TXT"},
      {"\\", "B:TOP.TXT", ""},
      {"\\", "NOPE\\X.TXT", ""},
      {"\\", "TOP.TXT\\X", ""},
      {"\\", "BAD*.TXT", ""},
      {"\\DATA", "SUB\\F.TXT", "DATA/SUB/F.TXT"},
      {"\\DATA", "\\TOP.TXT", "TOP.TXT"},
      {"\\DATA", "..\\..\\..\\TOP.TXT", "TOP.TXT"},
      {"\\DATA", "TOP.TXT", "DATA/TOP.TXT"},
      {"\\DATA\\SUB", "C:F.TXT", "DATA/SUB/F.TXT"},
  };
  for (const auto& c : cases) {
    // The directories in the table start with a backslash, so a case does not depend on where the
    // one before it left the current directory.
    ASSERT_EQ(dos_.CHDIR(c.cwd), 0) << c.cwd;
    EXPECT_EQ(rel(dos_.host_path(c.name)), c.host) << c.cwd << " " << c.name;
  }
}

// Needs a host file system that tells letter case apart, since ab.txt and AB.TXT must be two files
// here.
TEST_F(DosTest, CaseInsensitiveMatchPrefersExactThenFirstInOrder) {
  write_file(root_ / "ab.txt", "small");
  write_file(root_ / "AB.TXT", "capital");
  write_file(root_ / "Cd.txt", "mixed");
  EXPECT_EQ(rel(dos_.host_path("ab.txt")), "ab.txt");
  EXPECT_EQ(rel(dos_.host_path("AB.TXT")), "AB.TXT");
  EXPECT_EQ(rel(dos_.host_path("Ab.txt")), "AB.TXT");  // "AB.TXT" < "ab.txt"
  ASSERT_EQ(dos_.open_output(1, "CD.TXT"), kOk);       // replaces, not a second file
  dos_.close(1);
  EXPECT_TRUE(fs::exists(root_ / "Cd.txt"));
  EXPECT_FALSE(fs::exists(root_ / "CD.TXT"));
}

// The error tells where the link stood: on the file itself it is kErrPermissionDenied, on a
// directory along the way kErrPathNotFound, and CHDIR answers 3.
TEST_F(DosTest, SymlinksOutOfTheRootAreNotFollowed) {
  write_file(tmp_ / "outside/secret.txt", "secret");
  fs::create_directory_symlink(tmp_ / "outside", root_ / "OUT");
  fs::create_symlink(tmp_ / "outside/secret.txt", root_ / "LEAK.TXT");
  write_file(root_ / "DATA/F.TXT", "in");
  fs::create_directory_symlink(root_ / "DATA", root_ / "IN");

  EXPECT_EQ(dos_.open_input(1, "LEAK.TXT"), kErrPermissionDenied);
  EXPECT_EQ(dos_.open_output(1, "LEAK.TXT"), kErrPermissionDenied);
  EXPECT_EQ(dos_.open_records(1, "LEAK.TXT", 10), kErrPermissionDenied);
  EXPECT_EQ(dos_.remove("LEAK.TXT"), kErrPermissionDenied);
  EXPECT_EQ(dos_.open_input(1, "OUT\\SECRET.TXT"), kErrPathNotFound);
  EXPECT_EQ(dos_.open_output(1, "OUT\\NEW.TXT"), kErrPathNotFound);
  EXPECT_EQ(dos_.CHDIR("OUT"), 3);
  EXPECT_TRUE(dos_.host_path("LEAK.TXT").empty());
  EXPECT_FALSE(dos_.is_open(1));
  // The error numbers alone would not show a write that went through a link, so the files outside
  // the root are looked at as well.
  EXPECT_EQ(read_file(tmp_ / "outside/secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(tmp_ / "outside/NEW.TXT"));

  // A link that stays inside C: is an ordinary directory.
  ASSERT_EQ(dos_.open_input(1, "IN\\F.TXT"), kOk);
  EXPECT_EQ(dos_.CHDIR("\\IN"), 0);
}

// A link whose target does not exist yet would be created by the open.
TEST_F(DosTest, DanglingAndLoopingLinksAreNotFollowed) {
  fs::create_directory(tmp_ / "outside");
  fs::create_symlink(tmp_ / "outside/made.txt", root_ / "DANGLE.TXT");
  fs::create_symlink(root_ / "LOOP.TXT", root_ / "LOOP.TXT");
  // This link points inside the root and is still refused: its target is missing, so an open for
  // output would create NOTYET.TXT.
  fs::create_symlink(root_ / "NOTYET.TXT", root_ / "INSIDE.TXT");
  // The second name reaches the first link through the letter-case match, which must not get round
  // the refusal.
  for (const char* n : {"DANGLE.TXT", "dangle.txt", "LOOP.TXT", "INSIDE.TXT"}) {
    EXPECT_EQ(dos_.open_output(1, n), kErrPermissionDenied) << n;
    EXPECT_EQ(dos_.open_records(1, n, 10), kErrPermissionDenied) << n;
    EXPECT_EQ(dos_.open_input(1, n), kErrPermissionDenied) << n;
    EXPECT_TRUE(dos_.host_path(n).empty()) << n;
  }
  EXPECT_FALSE(dos_.is_open(1));
  EXPECT_FALSE(fs::exists(tmp_ / "outside/made.txt"));
  EXPECT_FALSE(fs::exists(root_ / "NOTYET.TXT"));
}

// SETDRV and CHDIR answer with small codes of their own: 0 for success, 1 for a drive that is
// refused, 3 for a path that is refused.
TEST_F(DosTest, DrivesAndDirectories) {
  fs::create_directories(root_ / "DATA/SUB");
  write_file(root_ / "FILE.TXT", "");
  struct Drive {
    // SETDRV counts drives from 0, so C: is 2, the one value that succeeds here; the current drive
    // stays 2 after the refusals.
    int n, result;
  } drives[] = {{0, 1}, {1, 1}, {2, 0}, {3, 1}, {-1, 1}, {25, 1}};
  for (auto d : drives) {
    EXPECT_EQ(dos_.SETDRV(d.n), d.result) << d.n;
    EXPECT_EQ(dos_.current_drive(), 2);
  }
  // These cases depend on their order, as each starts where the one before it ended: "sub" works
  // only from \DATA, and the refused paths must leave DATA\SUB in place.
  struct Dir {
    std::string path;
    int result;
    std::string after;
  } dirs[] = {
      {"\\DATA", 0, "DATA"},
      {"sub", 0, "DATA\\SUB"},
      {"..", 0, "DATA"},
      {"..\\..\\..", 0, ""},
      {"C:\\data\\sub\\", 0, "DATA\\SUB"},
      {"NOPE", 3, "DATA\\SUB"},
      {"\\FILE.TXT", 3, "DATA\\SUB"},
      {"B:\\", 3, "DATA\\SUB"},
      {"", 3, "DATA\\SUB"},
      {"\\" + std::string(63, 'A'), 3, "DATA\\SUB"},
      {"SCRN:", 3, "DATA\\SUB"},
      {"\\", 0, ""},
  };
  for (const auto& d : dirs) {
    EXPECT_EQ(dos_.CHDIR(d.path), d.result) << d.path;
    EXPECT_EQ(dos_.current_dir(), d.after) << d.path;
  }
}

// The last argument of FIND is the step: 1 starts a search, 2 goes on with it, and 0 or 3 is
// answered with 2. A name comes back in capitals as eight characters plus three, filled with
// blanks, so b.img gives "B       IMG". Names that do not fit that form, the directory and the
// link are passed over.
TEST_F(DosTest, FindListsOnlyEightThreeFilesInOrder) {
  for (const char* n : {"b.img", "A.IMG", "LONGNAME1.IMG", ".HID.IMG", "C.TXT", "X Y.IMG",
                        "ab.cd.img", "NOEXT", "Z.IM", "TRAIL."})
    write_file(root_ / n, "");
  fs::create_directory(root_ / "DIR.IMG");
  fs::create_symlink(root_ / "A.IMG", root_ / "LINK.IMG");

  std::string name(11, '-');
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 2), 1);  // nothing started yet
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 1), 0);
  EXPECT_EQ(name, "A       IMG");
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 2), 0);
  EXPECT_EQ(name, "B       IMG");
  // A search that has ended keeps answering 1 and does not start again from the first name.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dos_.FIND("IMG", name, 0, 2), 1);
    EXPECT_EQ(name, "B       IMG");  // left as it was
  }
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 3), 2);
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 0), 2);

  // Only the first 11 characters of the buffer are replaced, so REST survives; an empty buffer, as
  // shortname below, grows to 11. FIND counts drives from 1, which makes C: 3 here, where SETDRV
  // takes 2.
  std::string longer = "12345678901REST";
  EXPECT_EQ(dos_.FIND("   ", longer, 3, 1), 0);
  EXPECT_EQ(longer, "NOEXT      REST");
  EXPECT_EQ(dos_.FIND("   ", longer, 3, 2), 1);

  std::string shortname;
  // The extension must match as a whole: "im" is filled up to "IM " and finds Z.IM, not A.IMG,
  // which would come first in order.
  EXPECT_EQ(dos_.FIND("im", shortname, 0, 1), 0);
  EXPECT_EQ(shortname, "Z       IM ");
  EXPECT_EQ(dos_.FIND("TXT", name, 1, 1), 1);  // drive A does not exist
  EXPECT_EQ(dos_.FIND("TXT", name, 2, 1), 1);
}

// TOP.IMG is there as a trap: a search that also looked in the root would find it in the second
// call.
TEST_F(DosTest, FindSearchesTheCurrentDirectory) {
  write_file(root_ / "DATA/IN.IMG", "");
  write_file(root_ / "TOP.IMG", "");
  ASSERT_EQ(dos_.CHDIR("DATA"), 0);
  std::string name(11, ' ');
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 1), 0);
  EXPECT_EQ(name, "IN      IMG");
  EXPECT_EQ(dos_.FIND("IMG", name, 0, 2), 1);
}

TEST_F(DosTest, TextIsWrittenWithCrLfAsBytes) {
  ASSERT_EQ(dos_.open_output(1, "OUT.TXT"), kOk);
  EXPECT_EQ(dos_.write_line(1, "AB"), kOk);
  EXPECT_EQ(dos_.write_text(1, "C\xDB\xB0"), kOk);
  EXPECT_EQ(dos_.write_line(1, ""), kOk);
  // The length is given because a plain literal would end at its NUL. The same holds for the
  // expected text below: 4 bytes for the first line, 5 for the second and 4 for the third make 13.
  EXPECT_EQ(dos_.write_line(1, std::string("\0\xFF", 2)), kOk);
  dos_.close(1);
  EXPECT_EQ(read_file(root_ / "OUT.TXT"), std::string("AB\r\nC\xDB\xB0\r\n\0\xFF\r\n", 13));

  // Opening for output empties an existing file.
  ASSERT_EQ(dos_.open_output(1, "out.txt"), kOk);
  dos_.close(1);
  EXPECT_EQ(read_file(root_ / "OUT.TXT"), "");
}

// A disk file gathers its text and writes it 64 KB at a time, the rest at
// write_out or the close; on a file that takes another's place, before its
// mode and flush.
TEST_F(DosTest, TextIsGatheredAndWrittenSixtyFourKilobytesAtATime) {
  std::vector<std::string> calls;
  dos_.set_faults(
      {.on_call = [&calls](const fs::path&, const char* call) { calls.push_back(call); }});
  const std::string line(998, 'x');  // 1000 bytes a record with its line end
  // 26 records are 26000 bytes and stay gathered until the end, so there is one write. 150 records
  // are 150000 bytes, which passes 65536 twice; the rest goes out at the close, making three.
  struct Case {
    const char* what;
    int records;
    bool commit;
    std::vector<std::string> calls;  // after the open
  } cases[] = {
      {"a file under 64 KB", 26, false, {"write", "close"}},
      {"150 KB", 150, false, {"write", "write", "write", "close"}},
      {"a new file put in place", 26, true, {"write", "fchmod", "fsync", "close"}},
  };
  for (const auto& k : cases) {
    // open_new goes with commit_as. The third case runs while OUT.TXT from the second still
    // exists, so it also covers taking the place of an old file.
    ASSERT_EQ(k.commit ? dos_.open_new(1, "OUT.TXT") : dos_.open_output(1, "OUT.TXT"), kOk);
    calls.clear();
    std::string want;
    for (int i = 0; i < k.records; ++i) {
      ASSERT_EQ(dos_.write_line(1, line), kOk);
      want += line + "\r\n";
    }
    EXPECT_EQ(k.commit ? dos_.commit_as(1, "OUT.TXT") : dos_.close(1), kOk) << k.what;
    EXPECT_EQ(calls, k.calls) << k.what;
    EXPECT_EQ(read_file(root_ / "OUT.TXT"), want) << k.what;
  }
}

// The write that empties what a file gathered fails as a write: at the
// threshold, at write_out and at the close; a discarded file writes nothing.
TEST_F(DosTest, AFailedWriteOfTheGatheredTextIsAWriteError) {
  int writes_out = 0;
  // The hook fails each time it is asked and counts the attempts. Three are expected: the first
  // write_out, the text of 65536 bytes and the close. The second write_out finds nothing gathered
  // and does not ask.
  dos_.set_faults({.on_write_out = [&writes_out](const fs::path&) {
    ++writes_out;
    return int(kErrDiskFull);
  }});
  ASSERT_EQ(dos_.open_output(1, "A.TXT"), kOk);
  EXPECT_EQ(dos_.write_line(1, "small"), kOk);
  EXPECT_EQ(dos_.write_out(1), kErrDiskFull);
  EXPECT_EQ(dos_.write_out(1), kOk) << "what failed is not written again";
  EXPECT_EQ(dos_.write_text(1, std::string(65536, 'y')), kErrDiskFull);
  EXPECT_EQ(dos_.write_line(1, "last"), kOk);
  EXPECT_EQ(dos_.close(1), kErrDiskFull);
  EXPECT_EQ(writes_out, 3);
  EXPECT_EQ(read_file(root_ / "A.TXT"), "");
  ASSERT_EQ(dos_.open_new(2, "B.TXT"), kOk);
  EXPECT_EQ(dos_.write_line(2, "gone"), kOk);
  // discard drops the gathered line, so the count stays at 3, and it frees the number, so the
  // write_out that follows meets a number that is not open.
  dos_.discard(2);
  EXPECT_EQ(writes_out, 3);
  EXPECT_EQ(dos_.write_out(2), kErrBadFileNumber);
}

// A record ends at CR LF or at LF alone, so the two LFs in a row give an empty line. The 0x1A at
// the end is not part of the text.
TEST_F(DosTest, LinesReadWithOrWithoutCr) {
  write_file(root_ / "IN.TXT", "one\r\ntwo\n\nthree\xC9\r\nlast\x1A");
  ASSERT_EQ(dos_.open_input(2, "IN.TXT"), kOk);
  std::vector<std::string> got;
  std::string line;
  // at_eof has to turn true right after "last", with the 0x1A still unread as text; otherwise the
  // loop would stop at the ASSERT with kErrInputPastEnd.
  while (!dos_.at_eof(2)) {
    ASSERT_EQ(dos_.read_line(2, line), kOk);
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three\xC9", "last"}));
  EXPECT_EQ(dos_.read_line(2, line), kErrInputPastEnd);
  EXPECT_EQ(dos_.read_item(2, line), kErrInputPastEnd);
  double v = 1;
  EXPECT_EQ(dos_.read_number(2, v), kErrInputPastEnd);
}

// Quotes keep a comma inside an item, and blanks around an item are dropped. An empty line counts
// as an empty item, and a quote that is never closed ends with its line.
TEST_F(DosTest, ItemsAsBasicInputReadsThem) {
  write_file(root_ / "IN.TXT", "  \"a, b\" , c  ,d\r\n\r\n\"open\nlast  ");
  ASSERT_EQ(dos_.open_input(1, "IN.TXT"), kOk);
  std::vector<std::string> got;
  std::string item;
  while (!dos_.at_eof(1)) {
    ASSERT_EQ(dos_.read_item(1, item), kOk);
    got.push_back(item);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a, b", "c", "d", "", "open", "last"}));
}

// Commas, blanks and line ends all separate numbers. 4E2 is 400, and D serves as an exponent
// letter like E, so +1.5D1 is 15. 12AB gives the 12 it begins with, and XY gives 0 rather than an
// error.
TEST_F(DosTest, NumbersEndAtABlankAndLeaveTheNextRecord) {
  write_file(root_ / "IN.TXT", " 12 \r\n-3.5,4E2 7\r\n+1.5D1 12AB,XY\r\n 3 \r\nLINE\r\n");
  ASSERT_EQ(dos_.open_input(1, "IN.TXT"), kOk);
  std::vector<double> want = {12, -3.5, 400, 7, 15, 12, 0, 3};
  for (double w : want) {
    double v = -99;
    ASSERT_EQ(dos_.read_number(1, v), kOk);
    EXPECT_DOUBLE_EQ(v, w);
  }
  // The blank and the line end after the 3 must have been taken along with it, or read_line would
  // return what was left of that record instead of LINE.
  std::string line;
  ASSERT_EQ(dos_.read_line(1, line), kOk);
  EXPECT_EQ(line, "LINE");
}

TEST_F(DosTest, FixedRecords) {
  ASSERT_EQ(dos_.open_records(6, "S.SCC", 80), kOk);
  EXPECT_TRUE(fs::exists(root_ / "S.SCC"));
  std::string rec;
  EXPECT_EQ(dos_.get_record(6, 1, rec), kOk);
  EXPECT_EQ(rec, std::string(80, ' '));  // past the end
  // Record 3 starts at (3 - 1) * 80 = 160, so writing it into an empty file creates records 1 and
  // 2 as well. The five characters beyond the record length are cut off.
  EXPECT_EQ(dos_.put_record(6, 3, std::string(80, 'x') + "12345"), kOk);
  EXPECT_EQ(dos_.put_record(6, 4, "short"), kOk);
  EXPECT_EQ(dos_.get_record(6, 3, rec), kOk);
  EXPECT_EQ(rec, std::string(80, 'x'));
  EXPECT_EQ(dos_.get_record(6, 4, rec), kOk);
  EXPECT_EQ(rec, "short" + std::string(75, ' '));
  EXPECT_EQ(dos_.get_record(6, 1, rec), kOk);
  EXPECT_EQ(rec, std::string(80, ' '));  // skipped over: blanks, not NULs
  EXPECT_EQ(dos_.get_record(6, 99, rec), kOk);
  EXPECT_EQ(rec, std::string(80, ' '));
  EXPECT_EQ(dos_.get_record(6, 0, rec), kErrBadRecordNumber);
  EXPECT_EQ(dos_.put_record(6, -1, "x"), kErrBadRecordNumber);
  dos_.close(6);
  EXPECT_EQ(read_file(root_ / "S.SCC"),
            std::string(160, ' ') + std::string(80, 'x') + "short" + std::string(75, ' '));

  // A short record at the end of the file reads as padded.
  write_file(root_ / "T.DAT", std::string(10, 'a') + "bc");
  ASSERT_EQ(dos_.open_records(1, "T.DAT", 10), kOk);
  EXPECT_EQ(dos_.get_record(1, 2, rec), kOk);
  EXPECT_EQ(rec, "bc" + std::string(8, ' '));
  // A record length of 0 is refused at the open, with the error for a bad mode.
  EXPECT_EQ(dos_.open_records(2, "U.DAT", 0), kErrBadFileMode);
}

// A record file that may not be written still opens, and the refusal comes only with put_record.
// open_output would have to empty the file, so it is refused at once.
TEST_F(DosTest, WriteProtectedRecordFileCanBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  write_file(root_ / "RO.DAT", "0123456789");
  fs::permissions(root_ / "RO.DAT", fs::perms::owner_read);
  ASSERT_EQ(dos_.open_records(1, "RO.DAT", 5), kOk);
  std::string rec;
  EXPECT_EQ(dos_.get_record(1, 2, rec), kOk);
  EXPECT_EQ(rec, "56789");
  EXPECT_EQ(dos_.put_record(1, 1, "x"), kErrPermissionDenied);
  EXPECT_EQ(dos_.open_output(2, "RO.DAT"), kErrPermissionDenied);
}

TEST_F(DosTest, FileNumbersModesAndNames) {
  write_file(root_ / "IN.TXT", "x\r\n");
  fs::create_directory(root_ / "DIR");
  ASSERT_EQ(dos_.open_input(1, "IN.TXT"), kOk);
  ASSERT_EQ(dos_.open_output(2, "OUT.TXT"), kOk);
  std::string s;
  // The calls run while the table is being filled, from top to bottom, with number 1 open for
  // input and 2 for output. Number 3 can be used again and again because each open on it is meant
  // to fail.
  struct Case {
    const char* what;
    int got, want;
  } cases[] = {
      {"number in use", dos_.open_input(1, "IN.TXT"), kErrFileAlreadyOpen},
      {"number 0", dos_.open_output(0, "A.TXT"), kErrBadFileNumber},
      {"number 256", dos_.open_output(256, "A.TXT"), kErrBadFileNumber},
      {"read unopened", dos_.read_line(9, s), kErrBadFileNumber},
      {"write unopened", dos_.write_line(9, "x"), kErrBadFileNumber},
      {"read output", dos_.read_line(2, s), kErrBadFileMode},
      {"write input", dos_.write_line(1, "x"), kErrBadFileMode},
      {"record of input", dos_.get_record(1, 1, s), kErrBadFileMode},
      {"missing file", dos_.open_input(3, "NONE.TXT"), kErrFileNotFound},
      {"missing path", dos_.open_input(3, "NODIR\\A.TXT"), kErrPathNotFound},
      {"other drive", dos_.open_output(3, "B:X.IMG"), kErrPathNotFound},
      {"other drive, records", dos_.open_records(3, "Q:X.IMG", 10), kErrPathNotFound},
      {"drive alone", dos_.open_output(3, "C:"), kErrBadFileName},
      {"empty name", dos_.open_output(3, ""), kErrBadFileName},
      {"wild card", dos_.open_output(3, "BAD*.TXT"), kErrBadFileName},
      {"colon inside", dos_.open_output(3, "AB:X"), kErrBadFileName},
      {"directory", dos_.open_input(3, "DIR"), kErrPathFileAccess},
      {"directory out", dos_.open_output(3, "DIR"), kErrPathFileAccess},
      {"delete missing", dos_.remove("NONE.TXT"), kErrFileNotFound},
      {"delete open", dos_.remove("in.txt"), kErrFileAlreadyOpen},
      {"delete directory", dos_.remove("DIR"), kErrPathFileAccess},
      {"delete device", dos_.remove("SCRN:"), kErrPathFileAccess},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_FALSE(dos_.is_open(3));
  // Another drive must not turn into a host file in C:, neither with the colon in its name nor
  // with the drive letter stripped.
  EXPECT_FALSE(fs::exists(root_ / "B:X.IMG"));
  EXPECT_FALSE(fs::exists(root_ / "X.IMG"));

  dos_.close(1);
  EXPECT_FALSE(dos_.is_open(1));
  // The same call was refused in the table above while number 1 held the file; closing the number
  // is what lets it through.
  EXPECT_EQ(dos_.remove("in.txt"), kOk);
  EXPECT_FALSE(fs::exists(root_ / "IN.TXT"));
}

TEST_F(DosTest, InjectedFullDiskFailsWritesNotTheProgram) {
  ASSERT_EQ(dos_.open_output(1, "OUT.TXT"), kOk);
  ASSERT_EQ(dos_.open_records(2, "R.DAT", 4), kOk);
  ASSERT_EQ(dos_.write_line(1, "kept"), kOk);
  std::vector<fs::path> seen;
  // The first hook is asked on a write and the second when a file would have to be created. Both
  // are set after "kept" was accepted, so they act on later calls only.
  dos_.set_faults({[&](const fs::path& p) {
                     seen.push_back(p);
                     return int(kErrDiskFull);
                   },
                   [](const fs::path&) { return int(kErrDiskFull); }});
  EXPECT_EQ(dos_.write_line(1, "lost"), kErrDiskFull);
  EXPECT_EQ(dos_.write_text(1, "lost"), kErrDiskFull);
  EXPECT_EQ(dos_.put_record(2, 1, "lost"), kErrDiskFull);
  EXPECT_EQ(dos_.open_output(3, "NEW.TXT"), kErrDiskFull);
  EXPECT_EQ(dos_.open_records(3, "NEW.DAT", 4), kErrDiskFull);
  EXPECT_EQ(dos_.open_records(3, "R.DAT", 4), kOk);  // exists: nothing to create
  // The line accepted before the faults must still reach the disk here, while the refused ones
  // leave no trace. The write hook was asked three times: twice for OUT.TXT and once for R.DAT.
  dos_.close_all();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], root_ / "OUT.TXT");
  EXPECT_EQ(read_file(root_ / "OUT.TXT"), "kept\r\n");
  EXPECT_EQ(read_file(root_ / "R.DAT"), "");
  EXPECT_FALSE(fs::exists(root_ / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "NEW.DAT"));
}

TEST_F(DosTest, ScreenDevice) {
  dos_.set_scrn_attr(0x1E);
  screen_.set_cursor(3, 79);
  ASSERT_EQ(dos_.open_output(4, "scrn:"), kOk);
  EXPECT_EQ(dos_.write_text(4, "HI!"), kOk);
  EXPECT_EQ(dos_.write_line(4, ""), kOk);
  EXPECT_EQ(dos_.write_text(4, "X"), kOk);
  EXPECT_EQ(screen_.text(3, 79, 2), "HI");
  EXPECT_EQ(screen_.at(4, 1).ch, '!');
  EXPECT_EQ(screen_.at(5, 1).ch, 'X');
  EXPECT_EQ(screen_.at(5, 1).attr, 0x1E);
  EXPECT_EQ(dos_.write_out(4), kOk);  // a device gathers nothing
  EXPECT_FALSE(fs::exists(root_ / "scrn:"));
  // Devices are opened with open_output; input and records are refused as a bad mode.
  EXPECT_EQ(dos_.open_input(5, "SCRN:"), kErrBadFileMode);
  EXPECT_EQ(dos_.open_records(5, "LPT1:", 80), kErrBadFileMode);
  // The second Dos shares the root but has no screen, which open_device reports instead of using
  // the null pointer.
  Dos no_screen(root_, nullptr);
  EXPECT_EQ(no_screen.open_output(1, "SCRN:"), kErrDeviceUnavailable);
}

// A PATH of the test's own choosing for the spooler, put back afterwards.
class PrinterTest : public DosTest {
 protected:
  PrinterTest() : bin_(tmp_ / "bin") {
    fs::create_directory(bin_);
    const char* p = std::getenv("PATH");
    // Copied into a string, since setenv may make the pointer from getenv invalid.
    old_path_ = p ? p : "";
    // With only bin_ in PATH the spawn cannot find an lp installed on the machine. The scripts
    // must therefore name their tools in full, as /bin/cat below.
    setenv("PATH", bin_.c_str(), 1);
  }
  ~PrinterTest() override { setenv("PATH", old_path_.c_str(), 1); }
  // Puts an executable script named lp into bin_. It has to be called before the open, which is
  // when lp is looked up and started.
  void stand_in_lp(const std::string& body) {
    write_file(bin_ / "lp", "#!/bin/sh\n" + body + "\n");
    fs::permissions(bin_ / "lp", fs::perms::owner_all);
  }
  fs::path bin_;
  std::string old_path_;
};

TEST_F(PrinterTest, PrinterTextGoesToTheSpooler) {
  // exec makes cat the spooler process itself. It copies its input until the close ends it, so the
  // file is complete once the close has waited for that process.
  stand_in_lp("exec /bin/cat > '" + (tmp_ / "printed").string() + "'");
  ASSERT_EQ(dos_.open_output(3, "LPT1:"), kOk);
  EXPECT_EQ(dos_.write_line(3, "HELLO \xDB"), kOk);
  EXPECT_EQ(dos_.write_text(3, "END"), kOk);
  dos_.close(3);  // waits for the spooler
  EXPECT_EQ(read_file(tmp_ / "printed"), "HELLO \xDB\r\nEND");
  EXPECT_FALSE(fs::exists(root_ / "LPT1:"));

  ASSERT_EQ(dos_.open_output(3, "lpt3:"), kOk);
  dos_.close(3);
}

// At first bin_ is empty, then it holds an lp without execute permission. Both failures come back
// from posix_spawnp, so the open itself can report them and number 3 stays free.
TEST_F(PrinterTest, NoSpoolerMeansTheOpenFails) {
  EXPECT_EQ(dos_.open_output(3, "LPT2:"), kErrDeviceUnavailable);
  EXPECT_FALSE(dos_.is_open(3));
  stand_in_lp("exit 0");
  fs::permissions(bin_ / "lp", fs::perms::owner_read);  // present but not runnable
  EXPECT_EQ(dos_.open_output(3, "LPT2:"), kErrDeviceUnavailable);
  EXPECT_FALSE(dos_.is_open(3));
}

TEST_F(PrinterTest, SpoolerThatQuitsGivesAnErrorNotASignal) {
  stand_in_lp("exit 0");
  ASSERT_EQ(dos_.open_output(3, "LPT1:"), kOk);
  const std::string block(65536, 'x');
  int err = kOk;
  // The script may still be running at the first sends, and the socket can buffer some text, so
  // one write need not fail. Up to 64 blocks of 64 KB, 4 MB in all, are sent until the error
  // shows. Without MSG_NOSIGNAL the send would end the test program with SIGPIPE.
  for (int i = 0; i < 64 && err == kOk; ++i) err = dos_.write_text(3, block);
  EXPECT_EQ(err, kErrDeviceFault);
  dos_.close(3);
}

// The outcome depends on the machine, which may lack the port or deny it to this user. What must
// hold either way is that is_open agrees with the result and that no host file named COM2:
// appears.
TEST_F(DosTest, SerialPortOpensOrReportsAnError) {
  int err = dos_.open_output(7, "COM2:");
  if (err == kOk) {
    EXPECT_TRUE(dos_.is_open(7));
    dos_.close(7);
  } else {
    EXPECT_TRUE(err == kErrDeviceUnavailable || err == kErrPermissionDenied) << err;
    EXPECT_FALSE(dos_.is_open(7));
  }
  EXPECT_FALSE(fs::exists(root_ / "COM2:"));
}

TEST_F(DosTest, RenameReplacesTheOldFileWhole) {
  write_file(root_ / "DEMO.IMG", "old");
  write_file(root_ / "DEMO.NEW", "new");
  // The existing name is matched in any letter case, not doubled.
  EXPECT_EQ(dos_.rename("demo.new", "demo.img"), kOk);
  EXPECT_EQ(read_file(root_ / "DEMO.IMG"), "new");
  EXPECT_FALSE(fs::exists(root_ / "DEMO.NEW"));
  EXPECT_FALSE(fs::exists(root_ / "demo.img"));
  // Here the target does not exist beforehand, so the new name is used as given.
  EXPECT_EQ(dos_.rename("DEMO.IMG", "FRESH.IMG"), kOk);
  EXPECT_EQ(read_file(root_ / "FRESH.IMG"), "new");
}

// Each refusal has its own error: a missing source, a missing directory or drive for the target,
// and a device or directory on either side.
TEST_F(DosTest, RenameRefusals) {
  write_file(root_ / "A.TXT", "a");
  fs::create_directory(root_ / "DIR");
  struct Case {
    const char* from;
    const char* to;
    int err;
  } cases[] = {
      {"MISSING.TXT", "B.TXT", kErrFileNotFound}, {"A.TXT", "NODIR\\B.TXT", kErrPathNotFound},
      {"A.TXT", "LPT1:", kErrPathFileAccess},     {"SCRN:", "B.TXT", kErrPathFileAccess},
      {"DIR", "B.TXT", kErrPathFileAccess},       {"A.TXT", "DIR", kErrPathFileAccess},
      {"A.TXT", "B:B.TXT", kErrPathNotFound},
  };
  for (const auto& [from, to, err] : cases)
    EXPECT_EQ(dos_.rename(from, to), err) << from << " " << to;
  // A.TXT is the source of four of the refused cases and must have come through them unchanged.
  EXPECT_EQ(read_file(root_ / "A.TXT"), "a");
  ASSERT_EQ(dos_.open_input(1, "A.TXT"), kOk);
  // An open number blocks the rename, just as it blocks remove.
  EXPECT_EQ(dos_.rename("A.TXT", "B.TXT"), kErrFileAlreadyOpen);
  EXPECT_TRUE(fs::exists(root_ / "A.TXT"));
}

}  // namespace
}  // namespace dos

// A serial port is set to raw 9600 8N1 whatever it had before: a pseudo
// terminal stands in for the port, first set to a cooked 1200 7E2 line.
TEST(SerialLine, RawNineSixHundredEightNOne) {
  // O_NOCTTY keeps the pseudo terminal from becoming the controlling terminal of the test run.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  // These settings are the reverse of what set_serial_line must leave, so a flag it failed to
  // change would show up below.
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO;
  cfsetospeed(&t, B1200);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

  ASSERT_TRUE(dos::set_serial_line(fd));
  // The settings are read back from the port because tcsetattr reports success even when it could
  // make only some of the changes.
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);  // a line end goes out as written
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  close(fd);
  close(master);

  // isatty is false for a pipe, so set_serial_line returns true before it reaches tcgetattr, which
  // would fail on one.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_TRUE(dos::set_serial_line(fds[1]));  // not a terminal: left alone
  close(fds[0]);
  close(fds[1]);
}
