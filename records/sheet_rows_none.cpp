// A table's rows where this build has no libpq.
#include "records/sheet_rows.h"

namespace records {

std::string read_table_rows(const SheetPlace&, const std::vector<Column>&, std::vector<SheetRow>&) {
  return "this xelo-entry is built without PostgreSQL (libpq), so it reads CSV sheets only";
}

}  // namespace records
