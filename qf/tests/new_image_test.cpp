// A new image named as an existing image file is asked about first.
#include "qf/new_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

TEST(NewImage, AnImageFileTheSaveWouldReplace) {
  struct Case {
    const char* what;
    int mode;
    const char* file;  // made in drive C:, "" none
    bool dir;
    const char* want;
  } cases[] = {
      {"new image over an image file", 1, "DEMO.IMG", false, "DEMO.IMG"},
      {"host name in small letters", 1, "demo.img", false, "DEMO.IMG"},
      {"no image file", 1, "", false, ""},
      {"another image's", 1, "OTHER.IMG", false, ""},
      {"a directory of that name", 1, "DEMO.IMG", true, ""},
      {"existing image, mode 2", 2, "DEMO.IMG", false, ""},
      {"existing image, mode 3", 3, "DEMO.IMG", false, ""},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir("new_image");
    if (c.dir)
      fs::create_directory(dir / c.file);
    else if (*c.file)
      dir.write(c.file, "image");
    MenuValues v;
    v.image_name = "DEMO";
    v.image_mode = c.mode;
    EXPECT_EQ(replaced_image(dir.path(), v), c.want) << c.what;
  }
}

// Y starts the new image, N or Esc go back; other keys ring the bell.
TEST(NewImage, TheQuestion) {
  struct Case {
    const char* keys;
    bool replace;
    int bells;
  } cases[] = {
      {"y", true, 0}, {"Y", true, 0}, {"n", false, 0}, {"xN", false, 1}, {"\x1b", false, 0}};
  for (const auto& c : cases) {
    console::Screen s;
    console::ScriptedKeys keys;
    keys.text(c.keys);
    EXPECT_EQ(ask_replace(s, keys, "DEMO.IMG"), c.replace) << c.keys;
    EXPECT_EQ(s.bells(), c.bells) << c.keys;
    EXPECT_TRUE(keys.empty()) << c.keys;
    EXPECT_NE(s.row_text(5).find("DEMO.IMG exists"), std::string::npos) << s.row_text(5);
    EXPECT_NE(s.row_text(13).find("Replace DEMO.IMG?"), std::string::npos) << s.row_text(13);
    EXPECT_FALSE(s.cursor_visible());
  }
}

}  // namespace
}  // namespace qf
