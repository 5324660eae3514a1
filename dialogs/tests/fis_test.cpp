/*
 * Drives the file name prompt with scripted keys and checks the name, the result code and what the
 * screen showed at each key read. A test writes the files it needs, queues its keys and then calls
 * the fixture's fis, which runs FIS at row 10, column 20. Names can be typed, picked from the F1
 * list or cycled with Right, and the kind decides which extension the last two look for. The keys
 * must be queued before the call, since a prompt that runs out of them throws. CHECK is tested at
 * the end on its own.
 */
#include "dialogs/fis.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/inr.h"
#include "dialogs/tests/ui_fixture.h"

namespace dialogs {
namespace {

namespace key = console::key;

class Fis : public testing::UiTest {
 protected:
  // With a bare drive as data path, an accepted plain name comes back with C: in front, which
  // tells it from a refused one that gets no path.
  Fis() { c_.hb.set_text(core::Item::data_path, "C:"); }

  int fis(const std::string& kind, std::string& name) {
    // No case expects -1, so a result that FIS failed to set would show up.
    int result = -1;
    FIS(c_, name, 10, 20, kind, result);
    return result;
  }
  std::string field(size_t i) const { return seen(i).text(10, 20, 12); }
};

// The old content of name plays no part in the answer. A plain name gets the data path, while one
// with its own directory, such as \DATA\PRICES, is only upper-cased. An extension, an inner blank,
// a drive without a directory or a closing backslash gives 41, and a digit as drive gives 42.
TEST_F(Fis, TypedNames) {
  struct {
    std::string typed, name;
    int result;
  } cases[] = {
      {"prices", "C:PRICES", 0},
      {"  prices  ", "C:PRICES", 0},
      {"prices.ext", "PRICES.EXT", 41},
      {"MY FILE", "MY FILE", 41},
      {"a+b", "A+B", 41},
      {"a[1]", "A[1]", 41},
      {"x=y", "X=Y", 41},
      {"C:X", "C:X", 41},
      {"AB:X", "AB:X", 41},
      {"1:XY", "1:XY", 42},
      {"C:\\DATA\\", "C:\\DATA\\", 41},
      {"\\DATA\\PRICES", "\\DATA\\PRICES", 0},
      {"c:\\data\\prices", "C:\\DATA\\PRICES", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    std::string name = "left over";
    keys_.text(k.typed).add(key::Enter);
    EXPECT_EQ(fis("V", name), k.result);
    EXPECT_EQ(name, k.name);
  }
}

// After F2 the prompt returns with AB and the cursor on its first position, so c overtypes the A
// and the name is CB. Without a kind, Right is a plain cursor key: it leaves a blank between A and
// B, and that blank gets the name refused with 41.
TEST_F(Fis, LeavingAndKeysAskedAgain) {
  struct {
    const char* what;
    std::string kind;
    std::vector<console::KeyEvent> keys;
    int result;
    std::string name;
  } cases[] = {
      {"Esc", "V", {key::Esc}, 34, ""},
      {"Up", "V", {key::Up}, 20, ""},
      {"Left on the first position", "", {key::Left}, 23, ""},
      {"empty answer asked again", "V", {key::Enter, key::Ch('a'), key::Enter}, 0, "C:A"},
      {"F2 keeps the answer",
       "V",
       {key::Ch('a'), key::Ch('b'), key::F(2), key::Ch('c'), key::Enter},
       0,
       "C:CB"},
      {"PgDn keeps the answer", "V", {key::Ch('a'), key::PgDn, key::Tab}, 0, "C:A"},
      {"F1 without a kind", "", {key::Ch('a'), key::F(1), key::Ch('b'), key::Enter}, 0, "C:B"},
      {"Right without a kind moves",
       "",
       {key::Ch('a'), key::Right, key::Ch('b'), key::Enter},
       41,
       "A B"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string name;
    for (auto e : k.keys) keys_.add(e);
    EXPECT_EQ(fis(k.kind, name), k.result);
    EXPECT_EQ(name, k.name);
    // Leftover keys would mean that the prompt ended too early, for instance on the first Enter
    // with an empty answer.
    EXPECT_TRUE(keys_.empty());
  }
}

TEST_F(Fis, UnknownKindIsRefusedWithoutAPrompt) {
  std::string name;
  EXPECT_EQ(fis("Q", name), 41);
  EXPECT_TRUE(watched_.seen.empty());
}

TEST_F(Fis, PickListOfTheKind) {
  write_file("ALPHA.EXT", "1");
  write_file("beta.ext", "2");
  write_file("GAMMA.EXT", "3");
  write_file("OTHER.FLD", "4");
  std::string name;
  // F1 opens the list, Right moves from ALPHA to BETA and Enter takes it. Read 0 is the F1 at the
  // prompt, so the list is first seen at read 1.
  keys_.add(key::F(1)).add(key::Right).add(key::Enter);
  EXPECT_EQ(fis("V", name), 0);
  EXPECT_EQ(name, "C:BETA");
  EXPECT_EQ(seen(1).text(21, 1, 20), "ALPHA  BETA   GAMMA ");
  // The chosen name is shown in the prompt colour.
  EXPECT_EQ(screen_.text(10, 20, 6), "C:BETA");
  EXPECT_EQ(screen_.at(10, 20).attr, console::make_attr(testing::kPrompt, testing::kBackground));
}

TEST_F(Fis, APickedNameAfterALongDataPathStaysOnItsRow) {
  write_file("ALPHA.EXT", "1");
  c_.hb.set_text(core::Item::data_path, "C:" + std::string(300, 'D'));
  std::string name;
  keys_.add(key::F(1)).add(key::Enter);
  fis("V", name);
  // Columns 20 to 80 hold 61 cells: C: and 58 letters fill 60, and the last one gets the mark for
  // text cut off.
  EXPECT_EQ(screen_.text(10, 20, 61), "C:" + std::string(58, 'D') + "\xAF");
  EXPECT_EQ(screen_.row_text(11), std::string(80, ' '));
}

TEST_F(Fis, PickListLeftOrEmptyStartsAgain) {
  std::string name;
  // Reads 0 and 1 take zz, read 2 is F1 and read 3 is the q. The typed zz is therefore still
  // visible at read 2 and gone at read 3.
  keys_.text("zz").add(key::F(1)).text("q").add(key::Enter);  // no .FLD files
  EXPECT_EQ(fis("F", name), 0);
  EXPECT_EQ(name, "C:Q");
  EXPECT_EQ(field(2), "zz          ");
  EXPECT_EQ(field(3), "            ");  // a fresh, empty prompt

  write_file("ONE.FLD", "");
  // Esc closes just the list here; the prompt starts again empty and takes the r.
  keys_.text("zz").add(key::F(1)).add(key::Esc).text("r").add(key::Enter);
  EXPECT_EQ(fis("F", name), 0);
  EXPECT_EQ(name, "C:R");
}

TEST_F(Fis, RightArrowCyclesThroughTheFilesOfTheKind) {
  write_file("FIRST.EXT", "");
  write_file("SECOND.EXT", "");
  std::string name;
  // Two files and three presses: the third wraps round to FIRST. The cursor then stands at column
  // 25, which is 20 plus the five letters.
  keys_.add(key::Right).add(key::Right).add(key::Right).add(key::Enter);
  EXPECT_EQ(fis("V", name), 0);
  EXPECT_EQ(name, "C:FIRST");
  EXPECT_EQ(field(1), "FIRST       ");
  EXPECT_EQ(field(2), "SECOND      ");
  EXPECT_EQ(field(3), "FIRST       ");
  EXPECT_EQ(seen(3).cursor_col(), 25);  // after the name

  // With nothing to cycle through, Right drops the typed ab, so the c is the whole answer.
  keys_.text("ab").add(key::Right).text("c").add(key::Enter);  // no .IMG files
  EXPECT_EQ(fis("I", name), 0);
  EXPECT_EQ(name, "C:C");
}

TEST_F(Fis, DriveAndDirectoryPutBackOnEveryWayOut) {
  // Drive X stands for C:\DATA; the data files are there.
  std::string table(23 * 37, ' ');
  std::string rec = " C:\\DATA";
  rec.resize(37, ' ');
  write_file("WORK/GDRVTBL.1", table + rec);
  write_file("DATA/LIST.EXT", "");
  ASSERT_EQ(dos_.CHDIR("\\WORK"), 0);
  c_.hb.set_text(core::Item::data_path, "X:");
  struct {
    const char* what;
    std::vector<console::KeyEvent> keys;
    int result;
    std::string name;
  } cases[] = {
      {"Esc", {key::Esc}, 34, ""},
      {"typed", {key::Ch('n'), key::Enter}, 0, "X:N"},
      {"refused", {key::Ch('.'), key::Enter}, 41, "."},
      {"picked", {key::F(1), key::Enter}, 0, "X:LIST"},
      {"cycled", {key::Right, key::Enter}, 0, "X:LIST"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The files are listed from C:\DATA, yet the name keeps the X: of the data path, and the
    // current directory must be WORK again after each result.
    std::string name;
    for (auto e : k.keys) keys_.add(e);
    EXPECT_EQ(fis("V", name), k.result);
    EXPECT_EQ(name, k.name);
    EXPECT_EQ(dos_.current_dir(), "WORK");
    EXPECT_EQ(dos_.current_drive(), 2);
  }
  std::string name;
  // Leaving by an exception must restore the directory as well, so that cannot depend on reaching
  // a normal return.
  keys_.text("abc");  // the script runs out inside the prompt
  EXPECT_THROW(fis("V", name), console::ScriptExhausted);
  EXPECT_EQ(dos_.current_dir(), "WORK");
}

// CHECK opens the file as number 15 and has to free that number again on success. A missing file
// gives 53, a missing directory 76.
TEST_F(Fis, CheckTellsWhetherAFileCanBeRead) {
  write_file("PRICES.EXT", "x");
  EXPECT_EQ(CHECK(c_, "PRICES.EXT"), 0);
  EXPECT_FALSE(dos_.is_open(15));
  EXPECT_EQ(CHECK(c_, "MISSING.EXT"), 53);
  EXPECT_EQ(CHECK(c_, "C:\\NODIR\\X.EXT"), 76);
  // A file number 15 held elsewhere is not closed by a failed check.
  ASSERT_EQ(dos_.open_input(15, "PRICES.EXT"), 0);
  EXPECT_NE(CHECK(c_, "PRICES.EXT"), 0);
  EXPECT_TRUE(dos_.is_open(15));
}

}  // namespace
}  // namespace dialogs
