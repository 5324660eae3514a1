/*
 * Maps a form's fields to PostgreSQL column names and types, and tells in words what stands in the
 * way. columns_problem judges the fields alone, while table_misfit holds them against the
 * description of a table in PgTableInfo. Both go through column_name, so they agree on what a
 * field's column is called. Each stops at the first problem and returns "" when it finds none;
 * nothing here talks to a server.
 */
#include "records/pg_schema.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/text.h"

namespace records {

namespace {

// The pointer leads into info.columns and is good only while that vector is unchanged; nullptr
// means no such column.
const PgColumnInfo* find_column(const PgTableInfo& info, const std::string& name) {
  for (const PgColumnInfo& c : info.columns)
    if (c.name == name) return &c;
  return nullptr;
}

bool has_unique(const PgTableInfo& info, const std::string& column) {
  return std::any_of(info.unique.begin(), info.unique.end(),
                     [&](const PgUniqueIndex& u) { return u.column == column; });
}

// "" or what is wrong with one column the table must hold.
std::string column_misfit(const std::string& table, const PgTableInfo& info,
                          const std::string& name, const std::string& type, bool unique,
                          const std::string& owner) {
  const PgColumnInfo* c = find_column(info, name);
  const std::string col = "column \"" + name + "\"";
  if (!c) return "The table \"" + table + "\" has no " + col + owner + ".";
  // Types are compared as text, so info must spell them as column_type does: "time without time
  // zone" matches, "time" would not.
  if (c->type != type)
    return "The " + col + " of table \"" + table + "\" is " + c->type + owner + ", not " + type +
           ".";
  if (unique && !has_unique(info, name))
    return "The " + col + " of table \"" + table + "\" has no UNIQUE constraint" + owner + ".";
  return "";
}

std::string column_problem(const Column& c) {
  const std::string name = "field " + c.name;
  // PostgreSQL by default cuts identifiers to 63 bytes, so longer names could run together; size()
  // counts bytes too.
  if (c.name.empty() || c.name.size() > 63) return "A field name must have 1 to 63 characters.";
  if (c.sheet_col < 1 || c.sheet_col > 256) return name + " has no worksheet column.";
  const std::string col = column_name(c);
  // Compared in lower case, the form in which the name would reach the table.
  if (col == kRowColumn || col == kIdColumn) return name + " has the name of the program's own.";
  return "";
}

}  // namespace

std::string column_name(const Column& c) {
  return core::lower(c.name);
}

std::string column_type(const Column& c) {
  switch (c.kind) {
    case ValueKind::kNumber:
      return "numeric";
    case ValueKind::kInteger:
      return "bigint";
    case ValueKind::kDate:
      return "date";
    case ValueKind::kTime:
      return "time without time zone";
    // Text shares the return after the switch, which leaves the function with a value on every
    // path.
    case ValueKind::kText:
      break;
  }
  return "text";
}

std::string columns_problem(const std::vector<Column>& columns) {
  if (columns.empty()) return "The image has no field.";
  std::set<std::string> names;
  std::set<int> sheet_cols;
  for (const Column& c : columns) {
    if (std::string why = column_problem(c); !why.empty()) return why;
    // The set holds column names, so fields called Total and TOTAL count as the same name.
    if (!names.insert(column_name(c)).second) return "Two fields are named " + c.name + ".";
    if (!sheet_cols.insert(c.sheet_col).second)
      return "Two fields share the column of " + c.name + ".";
  }
  return "";
}

std::string table_misfit(const std::string& table, const std::vector<Column>& columns,
                         const PgTableInfo& info) {
  const std::string own = " (the program's own)";
  if (std::string why = column_misfit(table, info, kRowColumn, "bigint", true, own); !why.empty())
    return why;
  // The lookup cannot give nullptr here, as column_misfit has just refused a table without this
  // column.
  if (!find_column(info, kRowColumn)->identity)
    return "The column \"" + std::string(kRowColumn) + "\" of table \"" + table +
           "\" is not an identity column" + own + ".";
  if (std::string why = column_misfit(table, info, kIdColumn, "uuid", true, own); !why.empty())
    return why;
  // Only the columns of the fields are looked up, so further columns in the table are no misfit.
  for (const Column& c : columns) {
    const std::string owner = " (field " + c.name + ")";
    std::string why = column_misfit(table, info, column_name(c), column_type(c), c.unique, owner);
    if (!why.empty()) return why;
  }
  return "";
}

}  // namespace records
