#include "records/tests/pg_env.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new records_test::PgEnvironment);

}  // namespace
