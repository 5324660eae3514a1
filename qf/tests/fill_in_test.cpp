// Filling in the menu's image: xelo-entry's arguments for an image file of
// drive C:, and the words when there is none.
#include "qf/fill_in.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

TEST(FillIn, TheImageFileOfDriveCWithTheMenusColours) {
  test_support::TempDir dir("qf_fill");
  dir.write("orders.img", "*1\r\n");
  dir.write("SUB/DEMO.IMG", "*1\r\n");
  fs::create_directory(dir / "DIR.IMG");
  MenuValues v;
  v.image_name = "ORDERS";
  v.colours = {0, 15, 14, 4, 3};
  std::string why;
  EXPECT_EQ(
      fill_in_args(dir.path(), v, why),
      (std::vector<std::string>{"--colours", "0,15,14,4,3", "--", (dir / "orders.img").string()}));
  v.image_name = "sub\\demo";
  EXPECT_EQ(fill_in_args(dir.path(), v, why).back(), (dir / "SUB/DEMO.IMG").string());
  for (const char* none : {"NONE", "DIR", ""}) {
    v.image_name = none;
    EXPECT_TRUE(fill_in_args(dir.path(), v, why).empty()) << none;
    EXPECT_EQ(why,
              std::string(none) + ".IMG is not on drive C: to fill in; design and save it first");
  }
}

}  // namespace
}  // namespace qf
