// How an image's fields become the columns of a table, and whether an
// existing table fits them: pure rules, no server.
#pragma once

#include <string>
#include <vector>

namespace entry {

// One field of the image, as the table needs it.
struct PgField {
  std::string name;        // as the image holds it: upper case, at most 10 characters
  char type = 'A';         // A, N, I or D
  int column = 0;          // worksheet column, 1..256
  char requirement = 'O';  // M, O, D (display only) or S (stamp)
  int stamp = 0;           // with S: 1 date of edit, 2 time of edit, 3 date of add, 4 time of add
  bool unique = false;     // checked unique
};

// The program's own columns: longer than a field name may be, so no field
// is ever named so.
inline constexpr char kRowColumn[] = "xelo_row_number";
inline constexpr char kIdColumn[] = "xelo_record_id";

// The field's column: its name in lower case.
std::string column_name(const PgField& f);
// The column's type as the catalog names it.
std::string column_type(const PgField& f);
// An edit leaves the column as it is: the adding stamps and display-only
// fields.
bool kept_on_edit(const PgField& f);

// "" when the fields can be the columns of one table; otherwise why not.
std::string fields_problem(const std::vector<PgField>& fields);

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

// "" when the table holds every column the fields need, of their types,
// with a unique index on each unique field and on the record id, and a
// row number that numbers itself; otherwise the first thing that does
// not fit, naming the column.
std::string table_misfit(const std::string& table, const std::vector<PgField>& fields,
                         const PgTableInfo& info);

}  // namespace entry
