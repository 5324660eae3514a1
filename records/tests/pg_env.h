// One private cluster for the whole test binary, started before the first
// case and removed after the last; the cases skip where PostgreSQL is not
// installed.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>

#include "records/pg_sheet.h"
#include "records/tests/pg_cluster.h"

namespace records {

inline void PrintTo(StoreResult::Outcome k, std::ostream* os) {
  *os << (k == StoreResult::Outcome::kStored  ? "stored"
          : k == StoreResult::Outcome::kTaken ? "taken"
                                              : "failed");
}

}  // namespace records

namespace records_test {

class PgEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { holder() = std::make_unique<PgCluster>(); }
  void TearDown() override { holder().reset(); }
  static PgCluster& cluster() { return *holder(); }

 private:
  static std::unique_ptr<PgCluster>& holder() {
    static std::unique_ptr<PgCluster> c;
    return c;
  }
};

// A case on the shared cluster, with a table name of its own.
class PgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& why = db().why();
    if (why.find("skipped") != std::string::npos) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    ASSERT_TRUE(db().running() || db().start()) << "the cluster does not run";
  }
  static PgCluster& db() { return PgEnvironment::cluster(); }
  // The running case's name in lower case, as a table name.
  static std::string own_table() {
    std::string s = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  }
};

}  // namespace records_test
