// Where -o writes: into a device, a FIFO or standard output as they stand;
// a regular file (or a link to one) replaced whole; never over the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <sstream>
#include <streambuf>
#include <string>

#include "tests/support/temp_dir.h"
#include "xeloimg/json.h"
#include "xeloimg/tests/builder.h"
#include "xeloimg/tests/run_cli.h"

namespace {

namespace fs = std::filesystem;
using namespace xeloimg;
using namespace xeloimg::testing;

const Image& sample() {
  static const Image img = image(1, {field("NAME", "A", 3, 5, 5, 1)});
  return img;
}

class Output : public Cli {
 protected:
  std::string image_file() { return put("X.IMG", file_bytes(sample())); }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_.path()), {}));
  }
  // A character device with the numbers of a device of the machine, made
  // here; "" where this test may not make or open one.
  std::string device(const char* name, unsigned minor) {
    const std::string p = path(name);
    if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return "";
    const int fd = ::open(p.c_str(), O_WRONLY);
    if (fd < 0) return "";  // a file system mounted without devices
    ::close(fd);
    return p;
  }
};

TEST_F(Output, ACharacterDeviceIsWrittenWhereItStands) {
  const std::string null = device("NULL", 3), full = device("FULL", 7);
  if (null.empty() || full.empty()) GTEST_SKIP() << "no character devices can be made here";
  const std::string in = image_file();
  EXPECT_EQ(xelo_img({"export", in, "-o", null}).status, 0);
  // A device that takes nothing: the failure is said, not success.
  const Result r = xelo_img({"export", in, "-o", full});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "xelo-img: " + full + ": cannot write: No space left on device\n");
  for (const std::string& dev : {null, full}) EXPECT_TRUE(fs::is_character_file(dev)) << dev;
  EXPECT_EQ(entries(), 3u);  // nothing left beside them
}

TEST_F(Output, AFifoIsWrittenToItsReader) {
  const std::string in = image_file();
  const std::string fifo = path("PIPE");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return test_support::read_file(fifo); });
  const Result r = xelo_img({"html", in, "-o", fifo});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(reader.get(), xelo_img({"html", in}).out);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A stream that takes nothing, as standard output on a full disk.
struct Refusing : std::streambuf {
  int overflow(int) override { return traits_type::eof(); }
};

TEST_F(Output, DashIsStandardOutput) {
  const std::string in = image_file();
  const Result r = xelo_img({"export", in, "-o", "-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, to_json(sample()));
  EXPECT_FALSE(exists("-"));
  const std::string json = put("X.json", r.out);
  EXPECT_EQ(xelo_img({"import", json, "-o", "-"}).out, file_bytes(sample()));
  // Standard output that cannot be written is a failure, whatever wrote it.
  for (const char* cmd : {"export", "show", "html"}) {
    SCOPED_TRACE(cmd);
    Refusing buf;
    std::ostream out(&buf);
    std::ostringstream err;
    const char* argv[] = {"xelo-img", cmd, in.c_str()};
    EXPECT_EQ(run(3, argv, out, err, {}), 2);
    EXPECT_EQ(err.str(), "xelo-img: standard output: cannot write\n");
  }
}

TEST_F(Output, TheInputFileIsNeverTheOutput) {
  const std::string in = image_file();
  const std::string json = put("X.json", to_json(sample()));
  fs::create_symlink(in, path("LINK.IMG"));
  fs::create_hard_link(in, path("HARD.IMG"));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"export", in, "-o", in}, in},
      {{"html", in, "-o", path("LINK.IMG")}, path("LINK.IMG")},
      {{"export", path("HARD.IMG"), "-o", in}, in},
      {{"import", json, "-o", json}, json},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " -o " + c.out);
    const Result r = xelo_img(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "xelo-img: " + c.out + ": cannot write: it is the input file\n");
  }
  EXPECT_EQ(read("X.IMG"), file_bytes(sample()));
  EXPECT_EQ(read("X.json"), to_json(sample()));
  EXPECT_TRUE(fs::is_symlink(path("LINK.IMG")));
}

// A regular file is replaced whole and keeps its mode; through a link the
// file it leads to is replaced and the link stays; a link to nothing is not
// followed into a new file.
TEST_F(Output, RegularFilesAndLinksToThem) {
  const std::string in = image_file();
  const std::string old = put("OLD.json", "old");
  ASSERT_EQ(::chmod(old.c_str(), 0600), 0);
  EXPECT_EQ(xelo_img({"export", in, "-o", old}).status, 0);
  EXPECT_EQ(read("OLD.json"), to_json(sample()));
  EXPECT_EQ(fs::status(old).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  fs::create_directory(dir_ / "sub");
  const std::string target = put("sub/T.json", "old");
  fs::create_symlink(target, path("TO.json"));
  EXPECT_EQ(xelo_img({"export", in, "-o", path("TO.json")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(path("TO.json")));
  EXPECT_EQ(read("sub/T.json"), to_json(sample()));

  fs::create_symlink(path("sub/NONE.json"), path("DANGLING.json"));
  const Result r = xelo_img({"export", in, "-o", path("DANGLING.json")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "xelo-img: " + path("DANGLING.json") +
                       ": cannot write: a symbolic link to a file that does not exist\n");
  EXPECT_FALSE(fs::exists(path("sub/NONE.json")));
  EXPECT_TRUE(fs::is_symlink(path("DANGLING.json")));

  // A new name: the usual mode less the umask.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(xelo_img({"export", in, "-o", path("NEW.json")}).status, 0);
  ::umask(mask);
  EXPECT_EQ(fs::status(path("NEW.json")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

}  // namespace
