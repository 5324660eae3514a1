// Which kind of sheet a --sheet names: a database when it is a connection
// string, else a CSV file; and the database kind, where this build has one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/sheet.h"

namespace records {

// A connection URI (postgresql://, postgres://) or key=value text (it
// begins with a keyword of lower-case letters and underscores and "=").
// Anything else is a CSV file's path, never handed to the database
// library; "./" before a file's name keeps it one.
bool is_connection_string(std::string_view sheet);

// The table `table` of the database conninfo reaches; nullptr with why
// when this build has no database kind.
std::unique_ptr<Sheet> database_sheet(const std::string& conninfo, const std::string& table,
                                      std::string& why);

}  // namespace records
