// The HTML page in a real browser: headless Chromium's screenshot of the
// demo image shows the heading above the picture, a margin, 20 rows of
// 80 cells and the designer's colours where they belong. Skipped where
// Chromium is missing.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "xeloimg/cli.h"

namespace {

namespace fs = std::filesystem;

// The window: the page's margin, its heading, its picture and its table.
constexpr int kWidth = 880, kHeight = 720;
constexpr int kRowHeight = 20;
const std::string kBlue = "#0000aa";

std::string chromium() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/snap/bin"}) {
    const fs::path p = fs::path(dir) / "chromium";
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The colour at pixel (x, y) as "#rrggbb".
  std::string at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", rgb[i], rgb[i + 1], rgb[i + 2]);
    return s;
  }
};

bool read_png(const fs::path& p, Picture& pic) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  pic.width = img.width, pic.height = img.height;
  pic.rgb.resize(PNG_IMAGE_SIZE(img));
  return png_image_finish_read(&img, nullptr, pic.rgb.data(), 0, nullptr) != 0;
}

// Where the page's picture stands: the box of the background colour, 80
// cells of one character across and 20 rows down.
struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;
  double cell() const { return (right - left + 1) / 80.0; }
  // The middle of cell (row, col) from 1.
  std::pair<int, int> middle(int row, int col) const {
    return {left + static_cast<int>((col - 0.5) * cell()), top + (row - 1) * kRowHeight + 10};
  }
};

Box blue_box(const Picture& pic) {
  Box b;
  for (int y = 0; y < static_cast<int>(pic.height); ++y)
    for (int x = 0; x < static_cast<int>(pic.width); ++x) {
      if (pic.at(x, y) != kBlue) continue;
      if (b.top < 0) b.top = y, b.left = x, b.right = x;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.bottom = y;
    }
  return b;
}

bool any_pixel(const Picture& pic, int x0, int x1, int y0, int y1, const std::string& colour) {
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      if (pic.at(x, y) == colour) return true;
  return false;
}

TEST(Browser, TheDemoPageHasItsHeadingMarginAndColours) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "chromium is missing: the HTML page is not opened";
  test_support::TempDir dir("xeloimg_browser");
  const std::string html = (dir / "demo.html").string();
  const char* argv[] = {"xelo-img", "html", XELO_DEMO_DIR "/DEMO.IMG", "-o", html.c_str()};
  std::ostringstream out, err;
  ASSERT_EQ(xeloimg::run(5, argv, out, err, {}), 0) << err.str();

  const fs::path shot = dir / "demo.png";
  std::string cmd = "timeout 60 '" + browser + "' --headless --disable-gpu --no-first-run" +
                    " --disable-background-networking --disable-component-update" +
                    " --disable-sync --hide-scrollbars --user-data-dir='" +
                    (dir / "profile").string() + "' --window-size=" + std::to_string(kWidth) + "," +
                    std::to_string(kHeight) + " --screenshot='" + shot.string() + "'";
  // Chromium refuses to run as root inside its sandbox.
  if (geteuid() == 0) cmd += " --no-sandbox";
  cmd += " 'file://" + html + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  Picture pic;
  ASSERT_TRUE(read_png(shot, pic));
  ASSERT_EQ(pic.width, static_cast<unsigned>(kWidth));
  const Box box = blue_box(pic);
  ASSERT_GE(box.top, 0) << "no picture in the page";
  // 20 rows of 20 pixels; a cell a character of the font wide.
  EXPECT_EQ(box.bottom - box.top + 1, 20 * kRowHeight);
  EXPECT_GT(box.cell(), 7.0);
  EXPECT_LT(box.cell(), 12.0);
  // A margin, and the heading's text above the picture.
  EXPECT_GE(box.left, 8);
  EXPECT_TRUE(any_pixel(pic, box.left, box.left + 200, 0, box.top - 1, "#000000"));
  // Blank cells in the background colour: the corners and inside the page.
  for (const auto& [row, col] : {std::pair{1, 1}, {20, 80}, {3, 40}, {12, 60}}) {
    const auto [x, y] = box.middle(row, col);
    EXPECT_EQ(pic.at(x, y), kBlue) << row << "," << col;
  }
  // The NAME field (line 4, columns 21-40) is outlined in yellow.
  const int y = box.top + 3 * kRowHeight + kRowHeight / 2;
  const int left = box.left + static_cast<int>(20 * box.cell());
  const int right = box.left + static_cast<int>(40 * box.cell()) - 1;
  EXPECT_TRUE(any_pixel(pic, left - 1, left + 1, y, y, "#ffff55"));
  EXPECT_TRUE(any_pixel(pic, right - 1, right + 1, y, y, "#ffff55"));
  // The title on row 1 is drawn in the text colour, light grey.
  EXPECT_TRUE(any_pixel(pic, box.middle(1, 25).first, box.middle(1, 44).first, box.top,
                        box.top + kRowHeight - 1, "#aaaaaa"));
}

}  // namespace
