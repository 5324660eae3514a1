/*
 * Turns the image's fields into column names and types, and judges fields and tables by plain
 * comparison, without asking a server. Each check gives back the first thing wrong as a sentence,
 * or "" when it finds nothing. fields_problem has to pass first: table_misfit takes the fields as
 * they come and does not look for duplicates or unknown kinds among them.
 */
#include "entry/pg_schema.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace entry {

namespace {

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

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
  // The types are compared as text, so a column made as numeric(10,2) does not pass for numeric.
  if (c->type != type)
    return "The " + col + " of table \"" + table + "\" is " + c->type + owner + ", not " + type +
           ".";
  if (unique && !has_unique(info, name))
    return "The " + col + " of table \"" + table + "\" has no UNIQUE constraint" + owner + ".";
  return "";
}

std::string field_problem(const PgField& f) {
  const std::string name = "field " + f.name;
  // 63 bytes is PostgreSQL's usual limit for an identifier. It cuts longer ones short, and the
  // catalog would then show another name than column_name gives.
  if (f.name.empty() || f.name.size() > 63) return "A field name must have 1 to 63 characters.";
  if (std::string("ANID").find(f.type) == std::string::npos) return name + " has no known type.";
  if (f.column < 1 || f.column > 256) return name + " has no worksheet column.";
  if (std::string("MODS").find(f.requirement) == std::string::npos)
    return name + " has no known requirement.";
  if (f.requirement == 'S' && (f.stamp < 1 || f.stamp > 4)) return name + " has no stamp kind.";
  const std::string col = column_name(f);
  // Names of up to 63 characters pass the check above, so one could equal a column of the
  // program's own, and the table would need that column twice.
  if (col == kRowColumn || col == kIdColumn) return name + " has the name of the program's own.";
  return "";
}

}  // namespace

std::string column_name(const PgField& f) {
  return lower(f.name);
}

std::string column_type(const PgField& f) {
  // A stamp's kind decides the type and f.type is not looked at: stamp 4 gives a time, stamp 3 a
  // date.
  if (f.requirement == 'S') return f.stamp == 2 || f.stamp == 4 ? "time without time zone" : "date";
  switch (f.type) {
    case 'N':
      return "numeric";
    case 'I':
      return "bigint";
    case 'D':
      return "date";
    default:
      return "text";
  }
}

bool kept_on_edit(const PgField& f) {
  return f.requirement == 'D' || (f.requirement == 'S' && (f.stamp == 3 || f.stamp == 4));
}

std::string fields_problem(const std::vector<PgField>& fields) {
  if (fields.empty()) return "The image has no field.";
  std::set<std::string> names;
  std::set<int> columns;
  for (const PgField& f : fields) {
    if (std::string why = field_problem(f); !why.empty()) return why;
    // Compared as columns, in lower case: Code and CODE would both become code.
    if (!names.insert(column_name(f)).second) return "Two fields are named " + f.name + ".";
    if (!columns.insert(f.column).second) return "Two fields share the column of " + f.name + ".";
  }
  return "";
}

std::string table_misfit(const std::string& table, const std::vector<PgField>& fields,
                         const PgTableInfo& info) {
  const std::string own = " (the program's own)";
  if (std::string why = column_misfit(table, info, kRowColumn, "bigint", true, own); !why.empty())
    return why;
  // column_misfit has just found this column, so the pointer is not null; this check must stay
  // after it.
  if (!find_column(info, kRowColumn)->identity)
    return "The column \"" + std::string(kRowColumn) + "\" of table \"" + table +
           "\" is not an identity column" + own + ".";
  if (std::string why = column_misfit(table, info, kIdColumn, "uuid", true, own); !why.empty())
    return why;
  for (const PgField& f : fields) {
    const std::string owner = " (field " + f.name + ")";
    std::string why = column_misfit(table, info, column_name(f), column_type(f), f.unique, owner);
    if (!why.empty()) return why;
  }
  return "";
}

}  // namespace entry
