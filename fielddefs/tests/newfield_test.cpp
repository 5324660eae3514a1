#include "fielddefs/newfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/tests/ui_fixture.h"
#include "fielddefs/tests/field_image.h"

namespace fielddefs {
namespace {

using core::Stage;
using testing::FieldAt;

// Fields 2, 4 and 5 have no name yet; 4 and 5 are on page 2.
const std::vector<FieldAt> kFields = {{1, 1, 4, "A", "OLD1"},
                                      {2, 1, 4, "A", ""},
                                      {3, 1, 4, "A", "OLD3"},
                                      {22, 1, 4, "N", ""},
                                      {23, 1, 4, "N", ""}};

// One field's dialog through to its end: the name, then the column, the
// requirement and the check as offered.
std::string defined(const std::string& name) {
  return name + "\r\r\r\r";
}
const std::string kBack = "\x1b";  // Esc leaves a name prompt as Up does

class NewFieldPass : public dialogs::testing::UiTest {
 protected:
  NewFieldPass() {
    testing::load_image(c_, 1, {{1, "%%%%"}, {2, "%%%%"}, {3, "%%%%"}, {22, "####"}, {23, "####"}},
                        kFields);
    // As the scan leaves it: every line in the scratch file only.
    for (auto& line : c_.img.image_line) line.clear();
    c_.img.page_offset = 20;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (int k = 1; k <= 5; ++k) v.push_back(c_.ft.field_name[k]);
    return v;
  }
};

TEST_F(NewFieldPass, OnlyUnnamedFieldsAreAsked) {
  struct Case {
    const char* what;
    std::string keys;
    Stage stage;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"each unnamed field once",
       defined("b") + defined("d") + defined("e"),
       Stage::Reports,
       {"OLD1", "B", "OLD3", "D", "E"}},
      {"back from the first goes to painting, table unchanged",
       kBack,
       Stage::EditorLoop,
       {"OLD1", "", "OLD3", "", ""}},
      {"back from the second asks the first again",
       defined("b") + kBack + defined("x") + defined("d") + defined("e"),
       Stage::Reports,
       {"OLD1", "X", "OLD3", "D", "E"}},
      {"every later field is asked again",
       defined("b") + defined("d") + kBack + kBack + defined("p") + defined("q") + defined("r"),
       Stage::Reports,
       {"OLD1", "P", "OLD3", "Q", "R"}},
      {"back over all of them to painting",
       defined("b") + defined("d") + kBack + kBack + kBack,
       Stage::EditorLoop,
       {"OLD1", "", "OLD3", "", ""}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (int f : {2, 4, 5}) c_.ft.field_name[f].clear();
    keys_.text(k.keys);
    EXPECT_EQ(NEWFIELDPASS(c_), k.stage);
    EXPECT_TRUE(keys_.empty());
    EXPECT_EQ(names(), k.names);
    EXPECT_EQ(c_.ft.current_field, 5);
    if (k.stage == Stage::Reports) {
      EXPECT_EQ(
          std::vector<int>(c_.ft.new_field_list.begin() + 1, c_.ft.new_field_list.begin() + 4),
          (std::vector<int>{2, 4, 5}));
    }
    if (k.stage == Stage::EditorLoop) {
      EXPECT_EQ(c_.img.page_offset, 0);
      EXPECT_EQ(screen_.text(1, 1, 4), "%%%%");
      EXPECT_EQ(c_.img.image_line[22], "");
    }
  }
}

TEST_F(NewFieldPass, NothingToAskGoesToTheReports) {
  for (int f : {2, 4, 5}) c_.ft.field_name[f] = "N" + std::to_string(f);
  EXPECT_EQ(NEWFIELDPASS(c_), Stage::Reports);
  EXPECT_EQ(c_.ft.current_field, 5);
}

TEST_F(NewFieldPass, FieldPageShowsTheNamedFieldsOnly) {
  c_.ft.field_name[5] = "LAST";
  keys_.text(defined("b"));
  EXPECT_THROW(NEWFIELDPASS(c_), console::ScriptExhausted);
  // At field 4's name prompt: page 2, field 5 under its name, field 4
  // blinking, and the current field the one asked.
  EXPECT_EQ(c_.img.page_offset, 20);
  EXPECT_EQ(c_.ft.current_field, 4);
  EXPECT_EQ(screen_.text(3, 1, 4), "LAST");
  EXPECT_EQ(screen_.at(3, 1).attr, 0x71);
  EXPECT_EQ(screen_.text(2, 1, 4), "####");
  EXPECT_EQ(screen_.at(2, 1).attr, 0x90);
  EXPECT_EQ(c_.img.image_line[2], "");  // page 1 left the memory
}

}  // namespace
}  // namespace fielddefs
