// The bulk CSV reader against the byte-at-a-time reader it replaced, over
// every input of the fuzz target's corpus: whole and cut anywhere in two,
// with and without a limit on a record, finished or left open.
#include "records/tests/csv_agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace records {
namespace {

namespace fs = std::filesystem;

TEST(CsvAgreement, EveryCorpusInputReadsAsTheReferenceReadsIt) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(XELO_CSV_CORPUS)) inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& p : inputs) {
    const std::string text = test_support::read_file(p);
    for (const uint64_t limit : {UINT64_MAX, uint64_t{8}, uint64_t{20}, uint64_t{45}})
      for (const bool finish : {true, false})
        for (size_t cut = 0; cut <= text.size(); ++cut) {
          const std::string d = testing::disagreement(text, cut, limit, finish);
          EXPECT_EQ(d, "") << p.filename() << ", cut at " << cut << ", limit " << limit
                           << (finish ? "" : ", not finished");
          if (!d.empty()) break;
        }
  }
}

}  // namespace
}  // namespace records
