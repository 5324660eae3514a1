// A table's verifications where this build has no libpq.
#include "records/verify.h"

namespace records {

std::string read_table_verifications(const SheetPlace&, Verifications&) {
  return "this xelo-entry is built without PostgreSQL (libpq), so it reads CSV sheets only";
}

std::string keep_table_verification(const SheetPlace&, Verification&, uint64_t) {
  return "this xelo-entry is built without PostgreSQL (libpq), so it keeps CSV sheets only";
}

}  // namespace records
