// How the sheet's columns become the columns of a table, and whether an
// existing table fits them: pure rules, no server.
#pragma once

#include <string>
#include <vector>

#include "records/sheet.h"

namespace records {

// The program's own columns: longer than a field name may be, so no field
// is ever named so.
inline constexpr char kRowColumn[] = "xelo_row_number";
inline constexpr char kIdColumn[] = "xelo_record_id";

// The field's column: its name in lower case.
std::string column_name(const Column& c);
// The column's type as the catalog names it (format_type).
std::string column_type(const Column& c);

// "" when the columns can be the columns of one table; otherwise why not.
std::string columns_problem(const std::vector<Column>& columns);

// What the catalog tells of an existing table.
struct PgColumnInfo {
  std::string name;
  std::string type;  // format_type()
  bool identity = false;
};
struct PgUniqueIndex {
  std::string index;   // what a refusal names as its constraint
  std::string column;  // its one column
};
struct PgTableInfo {
  std::vector<PgColumnInfo> columns;
  std::vector<PgUniqueIndex> unique;  // single-column unique indexes, no predicate
};

// "" when the table holds every column the sheet needs, of their types,
// with a unique index on each unique column and on the record id, and a
// row number that numbers itself; otherwise the first thing that does
// not fit, naming the column.
std::string table_misfit(const std::string& table, const std::vector<Column>& columns,
                         const PgTableInfo& info);

}  // namespace records
