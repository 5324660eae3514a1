// The files a run makes for itself: new files beside their target, its own
// record file, leftovers of a killed run, the run's lock, the files the
// printer may not write over, and inputs read only up to a size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "tests/support/io_meter.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace dos {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

class OwnFiles : public ::testing::Test {
 protected:
  OwnFiles() : dos_(root(), &screen_) { write_file(outside_ / "secret", "outside"); }
  ~OwnFiles() override { dos_.close_all(); }
  const fs::path& root() const { return dir_.path(); }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(root())) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  bool outside_untouched() const { return read_file(outside_ / "secret") == "outside"; }

  test_support::RuntimeDir runtime_;
  test_support::TempDir dir_{"dos_own"};
  test_support::TempDir outside_{"dos_out"};
  console::Screen screen_;
  Dos dos_;
};

// A new file is made under a name of its own: whatever stands at the name
// it is for (a link, a hard link out, a directory, a FIFO) is left alone,
// and commit_as puts it in place of its target with the target's mode, or
// that of any new file.
TEST_F(OwnFiles, ANewFileIsMadeBesideAndTakesTheTargetsMode) {
  const mode_t mask = ::umask(022);
  write_file(root() / "OLD.IMG", "old");
  fs::permissions(root() / "OLD.IMG",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("OLD.IMG", root() / "A.$IM");
  fs::create_hard_link(outside_ / "secret", root() / "B.$IM");
  write_file(root() / "C.$IM" / "KEEP", "inside");
  ASSERT_EQ(::mkfifo((root() / "D.$IM").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* target;
    fs::perms mode;
  } cases[] = {{"A.$IM", "OLD.IMG", fs::perms(0640)},
               {"B.$IM", "NEW1.IMG", fs::perms(0644)},
               {"C.$IM", "NEW2.IMG", fs::perms(0644)},
               {"D.$IM", "NEW3.IMG", fs::perms(0644)}};
  for (const auto& k : cases) {
    ASSERT_EQ(dos_.open_new(1, k.name), kOk) << k.name;
    ASSERT_EQ(dos_.write_line(1, k.name), kOk);
    EXPECT_EQ(dos_.commit_as(1, k.target), kOk) << k.name;
    EXPECT_EQ(read_file(root() / k.target), std::string(k.name) + "\r\n") << k.name;
    EXPECT_EQ(fs::status(root() / k.target).permissions() & fs::perms::all, k.mode) << k.name;
  }
  ::umask(mask);
  EXPECT_TRUE(outside_untouched());
  EXPECT_TRUE(fs::is_symlink(root() / "A.$IM"));
  EXPECT_EQ(read_file(root() / "C.$IM" / "KEEP"), "inside");
  EXPECT_TRUE(fs::is_fifo(root() / "D.$IM"));
  EXPECT_EQ(names(), (std::vector<std::string>{"A.$IM", "B.$IM", "C.$IM", "D.$IM", "NEW1.IMG",
                                               "NEW2.IMG", "NEW3.IMG", "OLD.IMG"}));
}

// A target that is neither a file nor a link is not the run's to replace;
// the new file goes and the target stays. A failed open leaves nothing.
TEST_F(OwnFiles, ANewFileNeverReplacesWhatIsNotAFile) {
  ASSERT_EQ(::mkfifo((root() / "F.IMG").c_str(), 0600), 0);
  write_file(root() / "D.IMG" / "KEEP", "inside");
  for (const char* target : {"F.IMG", "D.IMG"}) {
    ASSERT_EQ(dos_.open_new(1, "X.$IM"), kOk);
    bool not_placed = false;
    EXPECT_EQ(dos_.commit_as(1, target, &not_placed), kErrPathFileAccess) << target;
    EXPECT_TRUE(not_placed) << target;
  }
  EXPECT_TRUE(fs::is_fifo(root() / "F.IMG"));
  EXPECT_EQ(names(), (std::vector<std::string>{"D.IMG", "F.IMG"}));
  EXPECT_EQ(dos_.open_new(1, "NODIR\\X.$IM"), kErrPathNotFound);
  EXPECT_EQ(dos_.open_new(1, std::string(300, 'N') + ".$IM"), kErrBadFileName);
  EXPECT_EQ(dos_.open_new(1, "LPT1:"), kErrBadFileName);
  EXPECT_FALSE(dos_.is_open(1));
}

TEST_F(OwnFiles, ANewFileOutsideDriveCIsMadeBesideItsTarget) {
  const fs::path target = runtime_.path() / "K.SAV";
  fs::create_directories(runtime_.path());
  ASSERT_EQ(dos_.open_new_file(2, target), kOk);
  ASSERT_EQ(dos_.write_line(2, "kept"), kOk);
  EXPECT_EQ(dos_.commit_as(2, "K.SAV"), kOk);
  EXPECT_EQ(read_file(target), "kept\r\n");
  ASSERT_EQ(dos_.open_new_file(2, target), kOk);
  dos_.discard(2);
  EXPECT_EQ(std::distance(fs::directory_iterator(runtime_.path()), {}), 1);
}

// Deleting a file never reaches past a link, and never removes what is not
// a file; a rename replaces a link at its target name, never following it.
TEST_F(OwnFiles, RemoveAndRenameTakeTheEntryAsItStands) {
  ASSERT_EQ(::mkfifo((root() / "F.SCC").c_str(), 0600), 0);
  write_file(root() / "D.SCC" / "KEEP", "inside");
  EXPECT_EQ(dos_.remove("F.SCC"), kErrPathFileAccess);
  EXPECT_EQ(dos_.remove("D.SCC"), kErrPathFileAccess);
  EXPECT_TRUE(fs::is_fifo(root() / "F.SCC"));
  fs::create_symlink(outside_ / "secret", root() / "OUT.BAK");
  write_file(root() / "X.IMG", "image");
  EXPECT_EQ(dos_.rename("X.IMG", "OUT.BAK"), kOk);
  EXPECT_EQ(read_file(root() / "OUT.BAK"), "image");
  EXPECT_FALSE(fs::is_symlink(root() / "OUT.BAK"));
  EXPECT_TRUE(outside_untouched());
}

// The run's own record file: a stale one is emptied and used; a link or a
// file with other names is replaced; what is not a file is refused and
// left; the file is private to this user.
TEST_F(OwnFiles, TheRunsOwnRecordFile) {
  enum Kind { Nothing, Stale, Link, HardLink, Directory, Fifo };
  const struct {
    Kind kind;
    int err;
  } cases[] = {{Nothing, kOk},
               {Stale, kOk},
               {Link, kOk},
               {HardLink, kOk},
               {Directory, kErrPathFileAccess},
               {Fifo, kErrPathFileAccess}};
  for (const auto& k : cases) {
    const fs::path at = root() / "S.SCC";
    fs::remove_all(at);
    switch (k.kind) {
      case Nothing:
        break;
      case Stale:
        write_file(at, std::string(1000, 'z'));
        break;
      case Link:
        fs::create_symlink(outside_ / "secret", at);
        break;
      case HardLink:
        fs::create_hard_link(outside_ / "secret", at);
        break;
      case Directory:
        fs::create_directory(at);
        break;
      case Fifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
    }
    // An entry there is found in any letter case; a new file takes the name as given.
    ASSERT_EQ(dos_.open_own_records(6, k.kind == Nothing ? "S.SCC" : "s.scc", 4), k.err) << k.kind;
    EXPECT_TRUE(outside_untouched()) << k.kind;
    if (k.err != kOk) {
      EXPECT_FALSE(dos_.is_open(6));
      EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << "left as it stood: " << k.kind;
      continue;
    }
    ASSERT_EQ(dos_.put_record(6, 2, "ab"), kOk);
    EXPECT_EQ(read_file(at), "    ab  ") << k.kind;
    EXPECT_EQ(fs::hard_link_count(at), 1u) << k.kind;
    EXPECT_EQ(fs::symlink_status(at).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << k.kind;
    dos_.discard(6);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << k.kind;
  }
}

// The run's own record file is held in memory: a read costs no call, a
// write one call for the span it changes and none when it changes nothing,
// and the file on the disk holds every write at once.
TEST_F(OwnFiles, TheRunsOwnRecordFileIsHeldAndWrittenThrough) {
  int calls = 0;
  dos_.set_faults({.on_call = [&calls](const fs::path&, const char*) { ++calls; }});
  ASSERT_EQ(dos_.open_own_records(6, "S.SCC", 4), kOk);
  const struct {
    const char* what;
    int first;
    std::vector<std::string> recs;
    std::string disk;
    int calls;
  } steps[] = {
      {"past the end: the records skipped become blanks", 3, {"abc"}, "        abc ", 1},
      {"the same record again", 3, {"abc"}, "        abc ", 0},
      {"three records in one write", 1, {"1111", "2222", "abc"}, "11112222abc ", 1},
      {"only the span that changes", 1, {"1111", "2x22", "xbc"}, "11112x22xbc ", 1},
      {"a long record is cut, the file grows", 4, {"defgh", "ij"}, "11112x22xbc defgij  ", 1},
  };
  for (const auto& st : steps) {
    calls = 0;
    ASSERT_EQ(dos_.put_records(6, st.first, st.recs), kOk) << st.what;
    EXPECT_EQ(calls, st.calls) << st.what;
    EXPECT_EQ(read_file(root() / "S.SCC"), st.disk) << st.what;
  }
  calls = 0;
  std::string rec;
  for (const auto& [n, want] : std::vector<std::pair<int, std::string>>{
           {2, "2x22"}, {5, "ij  "}, {6, "    "}, {99, "    "}}) {
    ASSERT_EQ(dos_.get_record(6, n, rec), kOk);
    EXPECT_EQ(rec, want) << n;
  }
  EXPECT_EQ(calls, 0) << "reads are served from memory";
  EXPECT_EQ(dos_.put_records(6, 0, {"x"}), kErrBadRecordNumber);
  EXPECT_EQ(dos_.put_records(6, 16777215, {"x", "y"}), kErrBadRecordNumber);
}

// The fault hook is asked for each record: a refusal writes the records
// before it and reports its error; one that fails on the disk lets go of
// what is held, so the records read back are those the file holds.
TEST_F(OwnFiles, AFailedWriteOfTheRunsOwnRecordFileReadsWhatTheDiskHolds) {
  int asked = 0;
  dos_.set_faults(
      {.on_write = [&asked](const fs::path&) { return ++asked == 3 ? int(kErrMediaError) : 0; }});
  ASSERT_EQ(dos_.open_own_records(6, "S.SCC", 4), kOk);
  EXPECT_EQ(dos_.put_records(6, 1, {"aaaa", "bbbb", "cccc", "dddd"}), kErrMediaError);
  EXPECT_EQ(read_file(root() / "S.SCC"), "aaaabbbb");
  dos_.set_faults({});

  // The file may not grow past 14 bytes: the write of three records ends
  // part way.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  small.rlim_cur = 14;
  setrlimit(RLIMIT_FSIZE, &small);
  const int err = dos_.put_records(6, 2, {"xxxx", "yyyy", "zzzz"});
  setrlimit(RLIMIT_FSIZE, &was);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(err, kErrDiskFull);
  EXPECT_EQ(read_file(root() / "S.SCC"), "aaaaxxxxyyyyzz");
  std::string rec;
  ASSERT_EQ(dos_.get_record(6, 4, rec), kOk);
  EXPECT_EQ(rec, "zz  ");
  ASSERT_EQ(dos_.put_record(6, 5, "w"), kOk);
  EXPECT_EQ(read_file(root() / "S.SCC"), "aaaaxxxxyyyyzz  w   ");
}

// A drive that takes no new file: the record file goes to this user's
// runtime directory, one name for each place, and discard removes it there.
TEST_F(OwnFiles, TheRunsOwnRecordFileWhereTheDriveTakesNone) {
  dos_.set_faults({{}, [this](const fs::path& p) {
                     return p.parent_path() == root() ? int(kErrPermissionDenied) : 0;
                   }});
  ASSERT_EQ(dos_.open_own_records(6, "S.SCC", 4), kOk);
  ASSERT_EQ(dos_.put_record(6, 1, "abcd"), kOk);
  fs::path made;
  for (const auto& e : fs::directory_iterator(runtime_.path())) made = e.path();
  EXPECT_EQ(read_file(made), "abcd");
  EXPECT_NE(made.filename().string().find("-S.SCC"), std::string::npos) << made;
  EXPECT_FALSE(fs::exists(root() / "S.SCC"));
  dos_.discard(6);
  EXPECT_FALSE(fs::exists(made));
  // Another place gets a name of its own.
  fs::create_directory(root() / "SUB");
  ASSERT_EQ(dos_.open_own_records(6, "SUB\\S.SCC", 4), kOk);
  fs::path other;
  for (const auto& e : fs::directory_iterator(runtime_.path())) other = e.path();
  EXPECT_NE(other, made);
}

// The leftovers of a killed run: the name itself and the temporary files
// made for it, files and links only; a link's target stays.
TEST_F(OwnFiles, LeftoversOfAKilledRunGo) {
  for (const char* n :
       {"P.$IM", ".P.$IM.a1B2c3", ".p.$im.ZZZZZZ", "P.$IMX", ".P.$IM.a1B2c", "Q.$IM"})
    write_file(root() / n, "x");
  fs::create_symlink(outside_ / "secret", root() / ".P.$IM.l1n2k3");
  fs::create_directory(root() / ".P.$IM.d1r2c3");
  dos_.remove_leftovers("p.$im");
  EXPECT_EQ(names(),
            (std::vector<std::string>{".P.$IM.a1B2c", ".P.$IM.d1r2c3", "P.$IMX", "Q.$IM"}));
  EXPECT_TRUE(outside_untouched());
}

// One Dos at a time holds the lock of a name, in any letter case; its lock
// file stays.
TEST_F(OwnFiles, OneRunAtATimeHoldsAName) {
  auto a = std::make_unique<Dos>(root(), nullptr);
  Dos b(root(), nullptr);
  EXPECT_TRUE(a->lock("PLAN").held());
  EXPECT_TRUE(a->lock("plan").held()) << "held already";
  EXPECT_TRUE(a->locked("Plan"));
  EXPECT_EQ(b.lock("plan").kind, LockResult::Kind::InUse);
  EXPECT_FALSE(b.locked("PLAN"));
  EXPECT_TRUE(b.lock("OTHER").held());
  a.reset();
  EXPECT_TRUE(b.lock("PLAN").held());
  EXPECT_TRUE(fs::is_regular_file(root() / "PLAN.LCK"));
}

// What is not a file at NAME.LCK is in the way: left as it is, and no lock
// elsewhere stands for it; a lock that cannot be had says why and is not
// taken elsewhere either.
TEST_F(OwnFiles, NoLockIsNoRun) {
  write_file(root() / "PLAN.IMG", "image");
  fs::create_symlink("PLAN.IMG", root() / "L.LCK");
  fs::create_symlink(outside_ / "none", root() / "D.LCK");
  write_file(root() / "DIR.LCK" / "KEEP", "inside");
  ASSERT_EQ(::mkfifo((root() / "F.LCK").c_str(), 0600), 0);
  const auto before = names();
  for (const char* name : {"L", "D", "DIR", "F"}) {
    Dos d(root(), nullptr);
    const LockResult l = d.lock(name);
    EXPECT_EQ(l.kind, LockResult::Kind::InTheWay) << name << ": " << l.why;
    EXPECT_FALSE(d.locked(name)) << name;
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(read_file(root() / "DIR.LCK" / "KEEP"), "inside");
  EXPECT_FALSE(fs::exists(outside_ / "none"));

  Dos d(root(), nullptr);
  d.set_faults({.on_lock = [](const fs::path&) { return EACCES; }});
  const LockResult l = d.lock("PLAN");
  EXPECT_EQ(l.kind, LockResult::Kind::Failed);
  EXPECT_EQ(l.why, std::strerror(EACCES));
  EXPECT_FALSE(d.locked("PLAN"));
  EXPECT_FALSE(fs::exists(runtime_.path()) && !fs::is_empty(runtime_.path()))
      << "a lock in the runtime directory";
}

// The lock file is readable by all who may read the image, whatever the
// umask, so users who share an image share its lock.
TEST_F(OwnFiles, TheLockFileIsReadByWhoReadsTheImage) {
  const mode_t mask = ::umask(077);
  struct Case {
    const char* name;
    int image_mode;  // -1: no image
    mode_t lock_mode;
  } cases[] = {
      {"A", 0644, 0444}, {"B", 0640, 0440}, {"C", 0600, 0400}, {"D", 0, 0400}, {"E", -1, 0600}};
  for (const auto& c : cases) {
    const fs::path image = root() / (std::string(c.name) + ".IMG");
    if (c.image_mode >= 0) {
      write_file(image, "image");
      fs::permissions(image, fs::perms(c.image_mode));
    }
    Dos d(root(), nullptr);
    ASSERT_TRUE(d.lock(c.name).held()) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat((root() / (std::string(c.name) + ".LCK")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.lock_mode) << c.name;
  }
  ::umask(mask);
}

// Drive C: read-only: the lock of this user's runtime directory keeps two
// runs apart, since nothing can be made beside the image.
class ReadOnlyLock : public test_support::SmallDisk {
 protected:
  test_support::RuntimeDir runtime_;
};

TEST_F(ReadOnlyLock, TheRuntimeDirectoryStandsForIt) {
  write_file(dir_ / "PLAN.IMG", "image");
  read_only();
  Dos a(dir_, nullptr), b(dir_, nullptr);
  EXPECT_TRUE(a.lock("PLAN").held());
  EXPECT_EQ(b.lock("PLAN").kind, LockResult::Kind::InUse);
  EXPECT_EQ(std::distance(fs::directory_iterator(runtime_.path()), {}), 1);
}

// An output onto one of the run's own files, by name in any letter case,
// through a link or a hard link, or onto a file open on another number, is
// refused; other files are written as ever.
TEST_F(OwnFiles, OutputNeverGoesOverTheRunsOwnFiles) {
  write_file(root() / "PLAN.IMG", "image");
  write_file(root() / "B.BLK", "block");
  fs::create_symlink("PLAN.IMG", root() / "LINK.PRN");
  fs::create_hard_link(root() / "B.BLK", root() / "HARD.PRN");
  dos_.guard_name("PLAN.IMG");
  dos_.guard_name("PLAN.SAV");
  dos_.guard(root() / "B.BLK");
  ASSERT_EQ(dos_.open_own_records(6, "PLAN.SCC", 80), kOk);
  for (const char* n :
       {"PLAN.IMG", "plan.img", "plan.sav", "LINK.PRN", "HARD.PRN", "b.blk", "PLAN.SCC"}) {
    EXPECT_EQ(dos_.open_output(3, n), kErrPathFileAccess) << n;
    EXPECT_EQ(dos_.open_append(3, n), kErrPathFileAccess) << n;
  }
  EXPECT_EQ(read_file(root() / "PLAN.IMG"), "image");
  EXPECT_EQ(read_file(root() / "B.BLK"), "block");
  EXPECT_FALSE(fs::exists(root() / "plan.sav"));
  ASSERT_EQ(dos_.open_output(3, "PRINT.PRN"), kOk);
  EXPECT_EQ(dos_.close(3), kOk);
}

// A text file larger than the limit is refused before a byte is read, and
// one within it reads as ever.
TEST_F(OwnFiles, TextInputHasALimit) {
  write_file(root() / "SMALL.TXT", "small\r\n");
  { std::ofstream big(root() / "BIG.TXT"); }
  fs::resize_file(root() / "BIG.TXT", size_t{64} << 20);  // sparse
  const test_support::IoMeter meter;
  EXPECT_EQ(dos_.open_input(2, "BIG.TXT", 4096), kErrOutOfMemory);
  EXPECT_LT(meter.read(), 65536u);
  EXPECT_FALSE(dos_.is_open(2));
  ASSERT_EQ(dos_.open_input(2, "SMALL.TXT", 7), kOk);
  std::string line;
  EXPECT_EQ(dos_.read_line(2, line), kOk);
  EXPECT_EQ(line, "small");
}

}  // namespace
}  // namespace dos
