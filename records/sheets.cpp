/*
 * Tells a connection string from a file's path by how the text begins, without opening anything:
 * "dbname=x" is one, "./a=b" is not.
 */
#include "records/sheets.h"

namespace records {

bool is_connection_string(std::string_view s) {
  if (s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0) return true;
  size_t i = s.find_first_not_of(" \t\n\r\f\v");
  const size_t key = i;
  while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || s[i] == '_')) ++i;
  // Blank text leaves here too, both positions being npos.
  if (i == key) return false;
  i = s.find_first_not_of(" \t\n\r\f\v", i);
  return i != std::string_view::npos && s[i] == '=';
}

}  // namespace records
