// A table's rows read whole, for sheet_rows.h.
#include "core/text.h"
#include "records/pg_connection.h"
#include "records/pg_schema.h"
#include "records/sheet_rows.h"

namespace records {

std::string read_table_rows(const SheetPlace& place, const std::vector<Column>& columns,
                            std::vector<SheetRow>& out) {
  // A quoted name keeps its letter case in PostgreSQL, so it is lowered here, as the server does
  // with an unquoted one.
  const std::string table = core::lower(place.table);
  PgConnection conn;
  if (std::string why = conn.connect(place.sheet); !why.empty()) return why;
  const std::string q_table = conn.quote(table);
  if (q_table.empty()) return "The table \"" + table + "\" cannot be named";
  // to_regclass gives null for a table that does not exist, where a SELECT from it would fail;
  // that null becomes no rows and no error below.
  PgResult found = conn.exec("SELECT to_regclass($1)::oid", {q_table});
  if (!found.ok()) return "The table \"" + table + "\" cannot be looked up: " + found.error();
  if (found.rows() != 1 || found.null(0, 0)) return "";
  std::string sql = "SELECT " + conn.quote(kRowColumn);
  for (const Column& c : columns) sql += ", " + conn.quote(column_name(c)) + "::text";
  // Orders by the first column selected, the row number.
  sql += " FROM " + q_table + " ORDER BY 1";
  PgResult r = conn.exec(sql);
  if (!r.ok()) return "The table \"" + table + "\" cannot be read: " + r.error();
  for (int i = 0; i < r.rows(); ++i) {
    // Result column 0 is the row number, so columns[c] is found at c + 1.
    SheetRow row{std::stoi(r.text(i, 0)), {}};
    for (size_t c = 0; c < columns.size(); ++c)
      row.cells.push_back(r.text(i, static_cast<int>(c) + 1));
    out.push_back(std::move(row));
  }
  return "";
}

}  // namespace records
