// The unique column's index: rows by the tag of their value's hash, every
// row of a tag visited (the latest first) however many share it, and
// nothing lost as the table grows.
#include "records/unique_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace records {
namespace {

std::vector<uint32_t> rows_of(const UniqueIndex& x, uint64_t hash) {
  std::vector<uint32_t> rows;
  x.any(hash, [&rows](uint32_t r) {
    rows.push_back(r);
    return false;
  });
  return rows;
}

TEST(UniqueIndex, EveryRowOfATagIsVisitedAndTheTableGrowsWithoutLoss) {
  UniqueIndex x;
  const uint64_t shared = 0xABCD000000000000ull;
  constexpr uint32_t kRows = 5000;  // grows the table several times
  for (uint32_t row = 2; row <= kRows; ++row)
    x.add(row % 1000 == 0 ? shared | row : (uint64_t{row} * 0x9E3779B97F4A7C15ull), row);
  EXPECT_EQ(x.values(), kRows - 1);
  EXPECT_EQ(rows_of(x, shared), (std::vector<uint32_t>{5000, 4000, 3000, 2000, 1000}))
      << "one tag, told apart by the low half of the hash only when the file is read";
  for (const uint32_t row : {2u, 999u, 4999u})
    EXPECT_EQ(rows_of(x, uint64_t{row} * 0x9E3779B97F4A7C15ull), std::vector<uint32_t>{row});
  EXPECT_TRUE(rows_of(x, 0x1234567800000000ull).empty());
  EXPECT_TRUE(x.any(shared, [](uint32_t r) { return r == 3000; })) << "stops at the first";
  x.clear();
  EXPECT_TRUE(rows_of(x, shared).empty());
}

}  // namespace
}  // namespace records
