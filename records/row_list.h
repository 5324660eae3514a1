// The stored records of a sheet as a list shows them, one line each: its
// row and its values as the form shows them, and the search that keeps
// the records holding a text in a value, ASCII letter case ignored. A
// sheet that reads its rows (a CSV file) is read once when the list opens
// and searched in memory; a table is asked a screenful at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/sheet.h"

namespace records {

struct ListedRow {
  int row = 0;
  std::vector<std::string> values;  // by column, as the form shows them
};

// A record's line on the list: its row, right-aligned in row_width
// characters, and its values in the columns' order, two blanks apart.
std::string list_line(const ListedRow& r, int row_width);

class RowList {
 public:
  virtual ~RowList() = default;
  // The records kept from now on: those holding text ("" keeps all).
  virtual void search(const std::string& text) = 0;
  // Up to n records kept, in row order: those after row, or the last n
  // before it.
  virtual std::vector<ListedRow> after(int row, int n) = 0;
  virtual std::vector<ListedRow> before(int row, int n) = 0;
  // Why the last question could not be answered; "" when it was.
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// The list of the sheet's records over columns (those it was opened with),
// read now; nullptr with why when it cannot be had.
std::unique_ptr<RowList> open_row_list(Sheet& sheet, const std::vector<Column>& columns,
                                       std::string& why);

// The row of the stored record next to row (forward: after it), or 0 when
// there is none; why says when the sheet could not tell.
int neighbour_row(Sheet& sheet, int row, bool forward, std::string& why);

}  // namespace records
