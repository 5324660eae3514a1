// Every record of a sheet, its field cells as the sheet stores them, for
// the programs that look at a sheet whole (two sheets compared, the
// figures of a verification) rather than store into it.
#pragma once

#include <string>
#include <vector>

#include "records/sheet.h"

namespace records {

// Where a sheet is: a CSV file's path, or a connection string and a table.
struct SheetPlace {
  std::string sheet;
  std::string table;  // a database's; "" for a CSV file
};

// One row from 2, its cells by column index (UTF-8, a date YYYY-MM-DD).
struct SheetRow {
  int row = 0;
  std::vector<std::string> cells;
};

// Whether the row holds a record: a deleted row has every cell empty.
bool holds_record(const SheetRow& r);

// The rows of the sheet in row order. A CSV sheet is read under its lock
// when one was ever taken, so no store is half seen; its first row must be
// the columns' names. A missing file or table has no rows. "" or why not.
std::string read_sheet_rows(const SheetPlace& place, const std::vector<Column>& columns,
                            std::vector<SheetRow>& out);

// The sheet as messages name it: the file's name, or the table's.
std::string place_name(const SheetPlace& place);

// The table's rows (sheet_rows_pg.cpp; a build without libpq refuses).
std::string read_table_rows(const SheetPlace& place, const std::vector<Column>& columns,
                            std::vector<SheetRow>& out);

}  // namespace records
