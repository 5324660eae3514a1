// The database kind where this build has no libpq.
#include "records/sheets.h"

namespace records {

std::unique_ptr<Sheet> database_sheet(const std::string&, const std::string&, std::string& why) {
  why =
      "this xelo-entry is built without PostgreSQL (libpq), so --sheet takes a CSV file only "
      "(./ before a file's name keeps it one)";
  return nullptr;
}

}  // namespace records
