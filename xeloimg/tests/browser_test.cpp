// The HTML page in a real browser: headless Chromium's screenshot of the
// demo image has the page's size and the designer's colours where they
// belong. Skipped where Chromium is missing.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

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

constexpr int kCellW = 10, kCellH = 20;
constexpr int kWidth = 80 * kCellW, kHeight = 20 * kCellH;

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
  // The colour at the middle of cell (row, col) from 1.
  std::string cell(int row, int col) const {
    return at((col - 1) * kCellW + kCellW / 2, (row - 1) * kCellH + kCellH / 2);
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

TEST(Browser, TheDemoPageHasItsSizeAndColours) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "chromium is missing: the HTML page is not opened";
  test_support::TempDir dir("xeloimg_browser");
  const std::string html = (dir / "demo.html").string();
  const char* argv[] = {"xelo-img", "html", XELO_DEMO_DIR "/DEMO.IMG", "-o", html.c_str()};
  std::ostringstream out, err;
  ASSERT_EQ(xeloimg::run(5, argv, out, err, false), 0) << err.str();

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
  EXPECT_EQ(pic.width, static_cast<unsigned>(kWidth));
  EXPECT_EQ(pic.height, static_cast<unsigned>(kHeight));
  // Blank cells in the background colour: the corners and inside the page.
  for (const auto& [row, col] : {std::pair{1, 1}, {20, 80}, {3, 40}, {12, 60}})
    EXPECT_EQ(pic.cell(row, col), "#0000aa") << row << "," << col;
  // The NAME field (line 4, columns 21-40) is outlined in yellow.
  EXPECT_EQ(pic.at(20 * kCellW, 3 * kCellH + kCellH / 2), "#ffff55");
  EXPECT_EQ(pic.at(40 * kCellW - 1, 3 * kCellH + kCellH / 2), "#ffff55");
  // The title on row 1 is drawn in the text colour, light grey.
  bool grey = false;
  for (int x = 24 * kCellW; x < 44 * kCellW; ++x)
    for (int y = 0; y < kCellH; ++y) grey = grey || pic.at(x, y) == "#aaaaaa";
  EXPECT_TRUE(grey);
}

}  // namespace
