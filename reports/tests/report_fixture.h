// A run context for the reports and the save: a field table filled directly,
// image lines painted, and the screen kept at each key read.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "dialogs/tests/ui_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace reports::testing {

struct Field {
  std::string name, type;
  int line, col, len, sheet_col;
  char req;
  std::string low, high, help;
};

// The dialogs' fixture (prompt colour 11, error colour 12 on blue).
class ReportTest : public dialogs::testing::UiTest {
 protected:
  ReportTest() {
    c_.hb.set_int(core::Item::function_code, 1);
    c_.hb.set_int(core::Item::image_number, 1);
    c_.hb.set_int(core::Item::run_marker, 4000);
    c_.hb.set_text(core::Item::image_name, "DEMO");
    c_.img.load_mode = 1;
  }
  void paint(const std::map<int, std::string>& lines) {
    for (auto& l : c_.img.image_line) l = std::string(80, ' ');
    for (const auto& [n, text] : lines) c_.img.image_line[n] = core_fit(text);
  }
  static std::string core_fit(std::string s) {
    s.resize(80, ' ');
    return s;
  }
  void define(const std::vector<Field>& fields) {
    auto& t = c_.ft;
    for (const auto& f : fields) {
      const int k = ++t.current_field;
      t.field_name[k] = f.name;
      t.field_type[k] = f.type;
      t.field_line[k] = static_cast<int16_t>(f.line);
      t.field_col[k] = static_cast<int16_t>(f.col);
      t.field_len[k] = static_cast<int16_t>(f.len);
      t.field_sheet_col[k] = static_cast<int16_t>(f.sheet_col);
      t.field_req[k] = f.req;
      t.field_low[k] = f.low;
      t.field_high[k] = f.high;
      t.field_help[k] = f.help;
    }
    t.field_count = t.current_field;
  }
  size_t reads() const { return watched_.seen.size(); }
  std::string file(const std::string& rel) const { return t_.read(rel); }
  bool exists(const std::string& rel) const { return std::filesystem::exists(root_ / rel); }
};

// A PATH of the test's own with a stand-in print spooler, put back after.
class SpoolerPath {
 public:
  explicit SpoolerPath(const std::filesystem::path& bin) : bin_(bin) {
    std::filesystem::create_directories(bin_);
    const char* p = std::getenv("PATH");
    old_ = p ? p : "";
    setenv("PATH", bin_.c_str(), 1);
  }
  ~SpoolerPath() { setenv("PATH", old_.c_str(), 1); }
  void lp(const std::string& body) const {
    test_support::write_file(bin_ / "lp", "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(bin_ / "lp", std::filesystem::perms::owner_all);
  }

 private:
  std::filesystem::path bin_;
  std::string old_;
};

}  // namespace reports::testing
