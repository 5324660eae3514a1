// The files around the image: whatever stands at the run's working names
// (a link to the image, a hard link to a file outside, a directory, a FIFO)
// is never followed or written through; two runs on one image are kept
// apart; the printer never writes over the run's own files; a failed save
// keeps the work; a killed run's leftovers go; a read-only drive C: still
// edits.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "designer/run.h"
#include "dialogs/tests/ui_fixture.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"
#include "reports/reports.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace designer {
namespace {

namespace fs = std::filesystem;
using core::Item;
using core::Stage;
using test_support::read_file;
using test_support::write_file;

// The image PLAN: "Amount ###" with its field on page 1, "page two" on 2.
std::string plan_image(const std::string& line1) {
  std::array<std::string, core::kImageLines + 1> lines{};
  lines[1] = line1;
  lines[30] = "page two";
  core::FieldTable ft;
  ft.field_name[1] = "AMT";
  ft.field_type[1] = "N";
  ft.field_line[1] = 1;
  ft.field_col[1] = 8;
  ft.field_len[1] = 3;
  ft.field_sheet_col[1] = 2;
  ft.field_req[1] = 'M';
  ft.field_low[1] = ft.field_high[1] = core::kNoBound;
  std::string bytes;
  for (const auto& r : imagefile::image_records(lines, 2, ft, 1)) bytes += r + "\r\n";
  return bytes;
}
const std::string kOld = plan_image("Amount ###");
const std::string kNew = plan_image("Xmount ###");  // after "X" typed at the start

// What a file holds, in a word: the old image, the new one, or else.
std::string state(const std::string& bytes) {
  if (bytes == kOld) return "old image";
  if (bytes == kNew) return "new image";
  return "other (" + std::to_string(bytes.size()) + " bytes)";
}

// Typing X over the A, then SAVE, no reports, Y to the save (and a key for
// any screen that waits).
const char* const kTypeAndSave = "X\x1bs\r\r\rx";

// One designer run over drive C: at root: a screen kept at each key read.
struct Designer {
  explicit Designer(const fs::path& root) : dos(root, &screen), watched(screen, keys) {
    c.hb.set_int(Item::background_colour, 1);
    c.hb.set_int(Item::text_colour, 7);
    c.hb.set_int(Item::prompt_colour, 14);
    c.hb.set_int(Item::error_colour, 12);
    c.hb.set_int(Item::function_code, 1);
    c.hb.set_int(Item::image_number, 1);
    c.hb.set_text(Item::image_name, "PLAN");
  }
  ~Designer() { dos.close_all(); }
  // Start-up in the image mode, then the stages until the hand-back (or the
  // end of the keys, which throws ScriptExhausted).
  Stage run(int mode, const std::string& k) {
    c.hb.set_int(Item::image_mode, static_cast<int16_t>(mode));
    keys.text(k);
    bool untouched = false;
    return drive(c, startup(c, untouched), designer_stages());
  }
  // Up to the end of the keys, then a hang-up: where the work was kept.
  std::string hang_up(int mode, const std::string& k) {
    EXPECT_THROW(run(mode, k), console::ScriptExhausted);
    return save_on_signal(c);
  }
  // Whether some screen shown at a key read held the text on a row.
  bool showed(const std::string& text) const {
    for (const auto& s : watched.seen)
      for (int r = 1; r <= 25; ++r)
        if (s.row_text(r).find(text) != std::string::npos) return true;
    return false;
  }
  int16_t code(Item it) const { return c.hb.get_int(it); }

  console::Screen screen;
  console::ScriptedKeys keys;
  dos::Dos dos;
  dialogs::testing::WatchedKeys watched;
  core::Context c{screen, watched, dos};
};

using test_support::RuntimeDir;

class WorkingFiles : public ::testing::Test {
 protected:
  WorkingFiles() { reset(); }
  void reset() {
    for (const auto& e : fs::directory_iterator(root())) fs::remove_all(e.path());
    write_file(root() / "PLAN.IMG", kOld);
    write_file(outside_ / "secret", "outside");
  }
  const fs::path& root() const { return c_.path(); }
  std::string file(const std::string& rel) const { return read_file(root() / rel); }

  RuntimeDir runtime_;
  test_support::TempDir c_{"xelo_c"};
  test_support::TempDir outside_{"xelo_out"};
};

enum class Planted { LinkToImage, HardLinkOutside, Directory, Fifo };

struct PlantCase {
  const char* name;
  Planted kind;
  const char* what;
};

void plant(const fs::path& root, const fs::path& outside, const PlantCase& p) {
  const fs::path at = root / p.name;
  switch (p.kind) {
    case Planted::LinkToImage:
      fs::create_symlink("PLAN.IMG", at);
      break;
    case Planted::HardLinkOutside:
      fs::create_hard_link(outside / "secret", at);
      break;
    case Planted::Directory:
      write_file(at / "KEEP", "inside");
      break;
    case Planted::Fifo:
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      break;
  }
}

// What a directory or FIFO planted at a name still is afterwards.
void expect_still_there(const fs::path& at, Planted kind, const std::string& what) {
  if (kind == Planted::Directory) {
    EXPECT_EQ(read_file(at / "KEEP"), "inside") << what;
  }
  if (kind == Planted::Fifo) {
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at))) << what;
  }
  if (kind == Planted::LinkToImage) {
    EXPECT_TRUE(fs::is_symlink(at)) << what;
  }
}

std::vector<PlantCase> planted_cases() {
  std::vector<PlantCase> cases;
  const std::pair<Planted, const char*> kinds[] = {{Planted::LinkToImage, "a link to the image"},
                                                   {Planted::HardLinkOutside, "a hard link out"},
                                                   {Planted::Directory, "a directory"},
                                                   {Planted::Fifo, "a FIFO"}};
  for (const char* name : {"PLAN.SCC", "PLAN.$IM", "PLAN.$SV", "PLAN.SAV", "PLAN.LCK"})
    for (const auto& [kind, what] : kinds) cases.push_back({name, kind, what});
  return cases;
}

// A save and a hang-up with each kind of entry at each working name: the
// image is the new one after the save and the old one after the hang-up,
// the file outside is untouched, and the work is saved or kept. Where the
// scratch file's name holds what is not a file, the run says so and leaves
// as QUIT does, with the image and the entry as they were; so does a run
// that finds a link there at the lock file's name.
TEST_F(WorkingFiles, NothingAtAWorkingNameIsFollowedOrWrittenThrough) {
  for (const PlantCase& p : planted_cases()) {
    const std::string name = p.name;
    const std::string what = name + " " + p.what;
    const bool not_a_file = p.kind == Planted::Directory || p.kind == Planted::Fifo;
    const bool refused = (name == "PLAN.SCC" && not_a_file) ||
                         (name == "PLAN.LCK" && (not_a_file || p.kind == Planted::LinkToImage));
    reset();
    plant(root(), outside_.path(), p);
    {
      Designer d(root());
      EXPECT_EQ(d.run(3, kTypeAndSave), Stage::HandBack) << what;
      EXPECT_EQ(state(file("PLAN.IMG")), refused ? "old image" : "new image") << what;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root() / "PLAN.IMG"))) << what;
      EXPECT_EQ(d.code(Item::run_marker), refused ? 0 : 4000) << what;
      EXPECT_EQ(d.code(Item::quit_code), -14) << what;
      if (refused) {
        EXPECT_TRUE(d.showed(name + " is in the way: it is not a file")) << what;
      }
    }
    EXPECT_TRUE(read_file(outside_ / "secret") == "outside")
        << what << ": the file outside changed";
    if (refused) expect_still_there(root() / p.name, p.kind, what);

    reset();
    plant(root(), outside_.path(), p);
    {
      Designer d(root());
      // Where the run was refused, it is hung up at the message that says so.
      const std::string kept = d.hang_up(3, refused ? "" : "X");
      EXPECT_EQ(state(file("PLAN.IMG")), "old image") << what;
      if (refused) {
        EXPECT_EQ(kept, "") << what;
        expect_still_there(root() / p.name, p.kind, what);
      } else if (kept.empty()) {
        ADD_FAILURE() << what << ": the work was not kept";
      } else {
        EXPECT_EQ(state(read_file(kept == "PLAN.SAV" ? root() / kept : fs::path(kept))),
                  "new image")
            << what;
      }
      // Only a SAV that cannot be replaced sends the work elsewhere.
      const bool elsewhere = std::string(p.name) == "PLAN.SAV" &&
                             (p.kind == Planted::Directory || p.kind == Planted::Fifo);
      if (!refused) {
        EXPECT_EQ(kept == "PLAN.SAV", !elsewhere) << what << ": " << kept;
      }
      if (elsewhere) {
        EXPECT_EQ(fs::path(kept).parent_path(), runtime_.path()) << what;
      }
    }
    EXPECT_TRUE(read_file(outside_ / "secret") == "outside")
        << what << ": the file outside changed";
  }
}

// A second designer on the image is told it is in use and hands back with
// the codes of a QUIT, touching nothing of the first one's, even when it is
// hung up at the message; once the first has gone, the image is free at
// once.
TEST_F(WorkingFiles, OneDesignerPerImage) {
  auto first = std::make_unique<Designer>(root());
  EXPECT_THROW(first->run(3, "Z"), console::ScriptExhausted);
  const std::string scratch = file("PLAN.SCC");
  ASSERT_FALSE(scratch.empty());

  Designer second(root());
  EXPECT_EQ(second.run(3, "x"), Stage::HandBack);
  EXPECT_TRUE(second.showed("in use")) << "the second is told";
  EXPECT_TRUE(second.showed("PLAN"));
  EXPECT_TRUE(second.keys.empty()) << "it waits for a key";
  EXPECT_TRUE(second.c.in_use) << "main tells the menu program";
  EXPECT_EQ(second.code(Item::run_marker), 0);
  EXPECT_EQ(second.code(Item::quit_code), -14);
  EXPECT_EQ(second.code(Item::quit_code_2), -15);
  EXPECT_EQ(file("PLAN.SCC"), scratch) << "the first one's scratch file is left alone";

  Designer hung_up(root());
  EXPECT_EQ(hung_up.hang_up(3, ""), "");
  EXPECT_EQ(file("PLAN.SCC"), scratch) << "a hang-up at the message deletes nothing";
  EXPECT_FALSE(fs::exists(root() / "PLAN.SAV"));

  // The first saves its own work.
  first->keys.text("\x1bs\r\r\r");
  EXPECT_EQ(drive(first->c, Stage::EditorLoop, designer_stages()), Stage::HandBack);
  EXPECT_EQ(file("PLAN.IMG"), plan_image("Zmount ###"));
  first.reset();

  Designer third(root());
  EXPECT_THROW(third.run(3, ""), console::ScriptExhausted);
  EXPECT_FALSE(third.showed("in use"));
  EXPECT_FALSE(third.c.in_use);
  EXPECT_TRUE(fs::exists(root() / "PLAN.SCC"));
}

// An image whose lock cannot be had is never painted without it: the run
// says why and hands back with the codes of a QUIT, having made nothing,
// and a hang-up at the message keeps nothing.
TEST_F(WorkingFiles, NoLockNoRun) {
  const auto refuse = [](const fs::path&) { return EACCES; };
  Designer d(root());
  d.dos.set_faults({.on_lock = refuse});
  EXPECT_EQ(d.run(3, "x"), Stage::HandBack);
  EXPECT_TRUE(d.showed("The image PLAN cannot be locked: Permission denied"));
  EXPECT_TRUE(d.keys.empty()) << "it waits for a key";
  EXPECT_EQ(d.c.not_locked, "Permission denied") << "main tells the menu program";
  EXPECT_FALSE(d.c.in_use);
  EXPECT_EQ(d.code(Item::run_marker), 0);
  EXPECT_EQ(d.code(Item::quit_code), -14);
  EXPECT_EQ(d.code(Item::quit_code_2), -15);

  Designer hung_up(root());
  hung_up.dos.set_faults({.on_lock = refuse});
  EXPECT_EQ(hung_up.hang_up(3, ""), "");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"PLAN.IMG"});
  EXPECT_EQ(state(file("PLAN.IMG")), "old image");
}

// The printer device naming the image, its scratch file or another of the
// run's names (in any letter case, or through a link inside C:) is refused:
// the print goes to the screen, and the image and the scratch records stay
// as they were.
TEST_F(WorkingFiles, ThePrinterNeverWritesOverTheRunsOwnFiles) {
  fs::create_symlink("PLAN.SCC", root() / "P.LNK");
  for (const char* device : {"PLAN.IMG", "plan.scc", "P.LNK", "PLAN.SAV"}) {
    Designer d(root());
    d.c.hb.set_text(Item::printer_device, device);
    EXPECT_THROW(d.run(3, ""), console::ScriptExhausted);  // loaded, in the painter
    const std::string scratch = file("PLAN.SCC");
    d.watched.seen.clear();
    d.c.img.used_pages = 2;
    d.keys.add(console::key::Esc);  // on the screen, the first page waits for a key
    reports::screen_print(d.c);
    EXPECT_TRUE(d.showed("Amount ###")) << device << ": printed on the screen";
    EXPECT_EQ(state(file("PLAN.IMG")), "old image") << device;
    EXPECT_TRUE(file("PLAN.SCC") == scratch) << device << ": the scratch file changed";
    EXPECT_FALSE(fs::exists(root() / "PLAN.SAV")) << device;
  }
}

// A save that fails for good keeps the work as a hang-up would: in
// PLAN.SAV, or where that name cannot be written, in this user's runtime
// directory; the screen that says the save failed says where.
TEST_F(WorkingFiles, AFailedSaveKeepsTheWork) {
  const auto nth = [](int n, int err) {
    auto count = std::make_shared<int>(0);
    return [count, n, err](const fs::path&) { return ++*count == n ? err : 0; };
  };
  struct Case {
    const char* what;
    const char* name;
    std::function<void(Designer&)> spoil;  // once the image is loaded
    const char* message;
    bool elsewhere;
  };
  const Case cases[] = {
      {"a directory in place of the image file", "PLAN",
       [this](Designer&) {
         fs::remove(root() / "PLAN.IMG");
         write_file(root() / "PLAN.IMG" / "KEEP", "inside");
       },
       "Error updating image file", false},
      {"a media error while the records are written", "PLAN",
       [](Designer& d) {
         d.dos.set_faults({[](const fs::path& p) {
                             return p.filename().string().rfind(".PLAN.$IM.", 0) == 0 ? 72 : 0;
                           },
                           {}});
       },
       "Error updating image file", false},
      {"the disk not ready when the new image is closed", "PLAN",
       [nth](Designer& d) {
         d.dos.set_faults({{}, {}, nth(1, 71)});
       },
       "Invalid drive", false},
      {"a name no DOS file can have", "TOOLONGNAME", {}, "Error updating image file", true},
  };
  for (const auto& k : cases) {
    reset();
    Designer d(root());
    d.c.hb.set_text(Item::image_name, k.name);
    const bool loaded = std::string(k.name) == "PLAN";
    EXPECT_THROW(d.run(loaded ? 3 : 1, ""), console::ScriptExhausted);
    if (loaded) {
      imagestore::READLINE(d.c, 1);
      d.c.img.image_line[1][0] = 'X';
      imagestore::SAVELINE(d.c, 1);
    } else {
      d.c.img.image_line[1] = core::fit("Hello", 80);
    }
    if (k.spoil) k.spoil(d);
    d.watched.seen.clear();
    d.keys.text("\r\r\r\r");
    EXPECT_EQ(drive(d.c, Stage::Reports, designer_stages()), Stage::HandBack) << k.what;
    const std::string where =
        k.elsewhere ? (runtime_.path() / "x").parent_path().string() : std::string(k.name) + ".SAV";
    EXPECT_TRUE(d.showed(k.message)) << k.what;
    EXPECT_TRUE(d.showed("The work of this run was kept in")) << k.what;
    EXPECT_TRUE(d.showed(where)) << k.what << ": " << where;
    if (!k.elsewhere) {
      EXPECT_EQ(state(file("PLAN.SAV")), "new image") << k.what;
      continue;
    }
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(runtime_.path()))
      if (e.path().extension() == ".SAV") kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u) << k.what;
    EXPECT_NE(read_file(kept[0]).find("Hello"), std::string::npos) << k.what;
    EXPECT_TRUE(d.showed(kept[0].string())) << k.what;
  }
}

// Saved on another drive, the image takes that name's lock too: while
// another designer holds it, that drive is refused as a write-protected
// one would be, and nothing is written there.
TEST_F(WorkingFiles, AnotherDriveHeldByAnotherDesignerIsRefused) {
  std::string table;  // D: is C:\DDRIVE
  for (char l = 'A'; l <= 'D'; ++l) table += core::fit(l == 'D' ? " C:\\DDRIVE" : " ", 37);
  write_file(root() / "GDRVTBL.1", table);
  fs::create_directory(root() / "DDRIVE");
  Designer holder(root());
  holder.c.hb.set_text(Item::image_name, "DDRIVE\\PLAN");
  EXPECT_THROW(holder.run(1, ""), console::ScriptExhausted);

  Designer d(root());
  EXPECT_THROW(d.run(3, "X"), console::ScriptExhausted);
  auto closes = std::make_shared<int>(0);
  d.dos.set_faults({{}, {}, [closes](const fs::path&) { return ++*closes == 1 ? 61 : 0; }});
  d.keys.text("\x1bs\r\r\r").text("D\r").add(console::key::Esc);
  EXPECT_EQ(drive(d.c, Stage::EditorLoop, designer_stages()), Stage::HandBack);
  int asked = 0;
  for (const auto& s : d.watched.seen)
    asked += s.text(14, 1, 38) == "Alternate drive for saving your image:";
  EXPECT_EQ(asked, 3) << "D and Enter at the first question, Esc at the second";
  EXPECT_FALSE(fs::exists(root() / "DDRIVE" / "PLAN.IMG"));
  EXPECT_EQ(state(file("PLAN.IMG")), "old image");
}

// What a killed run on the image left (its new image or kept work not yet
// in place, in the old form and the new) goes when the next run takes the
// image; other names, and anything but files and links, stay.
TEST_F(WorkingFiles, AKilledRunsLeftoversGoWhenTheImageIsTaken) {
  const char* const gone[] = {"PLAN.$IM", "plan.$sv", ".PLAN.$IM.a1B2c3", ".PLAN.$SV.Z9y8X7"};
  const char* const stay[] = {"PLAN.$IMX", ".PLAN.$IM.toolong1", "OTHER.$IM", ".PLAN.IMG.a1B2c3"};
  for (const char* n : gone) write_file(root() / n, "left");
  for (const char* n : stay) write_file(root() / n, "mine");
  fs::create_symlink("PLAN.IMG", root() / ".PLAN.$IM.l1n2k3");
  write_file(root() / ".PLAN.$SV.d1r2c3" / "KEEP", "inside");
  Designer d(root());
  EXPECT_THROW(d.run(3, ""), console::ScriptExhausted);
  for (const char* n : gone) EXPECT_FALSE(fs::exists(root() / n)) << n;
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root() / ".PLAN.$IM.l1n2k3")));
  for (const char* n : stay) EXPECT_EQ(file(n), "mine") << n;
  EXPECT_EQ(file(".PLAN.$SV.d1r2c3/KEEP"), "inside");
  EXPECT_EQ(state(file("PLAN.IMG")), "old image");
}

// Drive C: read-only: an existing image is painted all the same (its
// scratch file in this user's runtime directory); its save offers another
// drive as for a write-protected disk, and a hang-up keeps the work in the
// runtime directory too.
class ReadOnlyDrive : public test_support::SmallDisk {
 protected:
  int in_runtime_dir(const char* ext) const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(runtime_.path())) n += e.path().extension() == ext;
    return n;
  }
  RuntimeDir runtime_;
};

TEST_F(ReadOnlyDrive, ImagesAreEditedSavedElsewhereAndKept) {
  write_file(dir_ / "PLAN.IMG", kOld);
  read_only();
  for (int mode : {2, 3}) {
    Designer d(dir_);
    EXPECT_THROW(d.run(mode, "X"), console::ScriptExhausted) << mode;
    EXPECT_EQ(d.c.img.image_line[1].substr(0, 10), "Xmount ###") << mode;
    EXPECT_EQ(in_runtime_dir(".SCC"), 1) << mode;
    if (mode == 2) {
      const std::string kept = save_on_signal(d.c);
      EXPECT_EQ(fs::path(kept).parent_path(), runtime_.path());
      EXPECT_EQ(state(read_file(kept)), "new image");
      fs::remove(kept);
    } else {
      d.keys.text("\x1bs\r\r\r").add(console::key::Esc);
      EXPECT_EQ(drive(d.c, Stage::EditorLoop, designer_stages()), Stage::HandBack);
      EXPECT_TRUE(d.showed("Alternate drive for saving your image:"));
      EXPECT_FALSE(d.showed("Invalid drive"));
      EXPECT_EQ(d.code(Item::run_marker), 0) << "Esc leaves without saving";
    }
    EXPECT_EQ(state(read_file(dir_ / "PLAN.IMG")), "old image") << mode;
    EXPECT_EQ(in_runtime_dir(".SCC"), 0) << mode << ": the scratch file goes at the end";
  }
}

}  // namespace
}  // namespace designer
