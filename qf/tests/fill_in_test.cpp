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

// How xelo-entry ended, in the words the menu shows on its message row.
TEST(FillIn, TheResultInWords) {
  struct Case {
    int status;
    std::string said, words;
  };
  const Case cases[] = {
      {0, "", "The fill-in of orders.img ended; its records are in orders.CSV."},
      {1, "xelo-entry: ORDERS.CSV: line 3 is not CSV\n",
       "xelo-entry: ORDERS.CSV: line 3 is not CSV"},
      {1, "first\nxelo-entry: the \x1b[2Jlast\r\n\n", "xelo-entry: the  [2Jlast"},
      {2, "", "xelo-entry ended with status 2."},
      {128 + 1, "", "xelo-entry was ended by signal 1."},
      {-2, "", "cannot start xelo-entry: No such file or directory"},
      // At status 0 its last line: what the fill-in stored, edited and deleted.
      {0, "2 records stored (rows 7-8), 0 edited, 0 deleted in ORDERS.CSV\n",
       "2 records stored (rows 7-8), 0 edited, 0 deleted in ORDERS.CSV"},
      {0, "0 records stored, 1 edited, 0 deleted in ORDERS.CSV\n",
       "0 records stored, 1 edited, 0 deleted in ORDERS.CSV"},
      {0, "0 records stored, 0 edited, 0 deleted in ORDERS.CSV\n", "No record was stored."},
      {0, "0 records stored, 0 edited, 0 deleted in table orders\r\n", "No record was stored."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fill_in_result("/data/orders.img", c.status, c.said), c.words) << c.status;
}

}  // namespace
}  // namespace qf
