/*
 * Lists a sheet's records in row order, filtered by a search, in one of two ways chosen by
 * open_row_list. ReadList reads every record once into one text and answers from memory, so later
 * stores do not show in it. PagedList keeps only the search text and asks the sheet anew for each
 * page. neighbour_row makes the same choice for a single step from one row to the next.
 */
#include "records/row_list.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "records/values.h"

namespace records {
namespace {

// Bytes outside A to Z pass unchanged, and one byte gives one byte, so a lowered text keeps the
// offsets of its source.
char ascii_lower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ascii_lower);
  return s;
}

// Every record read once: the values as shown, a NUL between two (no
// value holds one), in one text, and that text in lower case beside it,
// so a search is a walk over memory.
class ReadList : public RowList {
 public:
  std::string read(Sheet& sheet, const std::vector<Column>& columns);
  void search(const std::string& text) override;
  std::vector<ListedRow> after(int row, int n) override;
  std::vector<ListedRow> before(int row, int n) override;

 private:
  std::string_view line(size_t i, const std::string& of) const {
    return std::string_view(of).substr(begin_[i], begin_[i + 1] - begin_[i]);
  }
  ListedRow listed(uint32_t i) const;

  std::vector<int> rows_;
  // Starts with 0 and gains one entry per record, so record i runs from begin_[i] to begin_[i +
  // 1], the last one included. Records of 4 and 3 characters give 0, 4, 7.
  std::vector<size_t> begin_{0};  // of each record's text, and its end
  std::string shown_, lower_;
  std::vector<uint32_t> kept_;  // indexes of the records the search keeps
  std::string text_;            // the search, in lower case
};

// Appends to the members without clearing them, so it is to be called once on a new list, before
// any search.
std::string ReadList::read(Sheet& sheet, const std::vector<Column>& columns) {
  std::string why = sheet.read_rows([&](StoredRow& r) {
    rows_.push_back(r.row);
    for (size_t i = 0; i < columns.size() && i < r.values.size(); ++i) {
      if (i > 0) shown_ += '\0';
      if (columns[i].kind == ValueKind::kDate)
        shown_ += form_value(columns[i].kind, r.values[i]);
      else
        shown_ += r.values[i];
    }
    begin_.push_back(shown_.size());
  });
  // Has the same length as shown_, so begin_ cuts both texts: the search looks in lower_ and
  // listed() takes its values from shown_.
  lower_ = lowered(shown_);
  kept_.resize(rows_.size());
  for (uint32_t i = 0; i < kept_.size(); ++i) kept_[i] = i;
  return why;
}

// A text that goes on from the last search keeps fewer of the records
// kept already; any other search starts from all of them.
void ReadList::search(const std::string& text) {
  const std::string t = lowered(text);
  // A record holding "abc" also holds "ab", so typing on need only look at kept_. Going back from
  // "abc" to "ab" must start from all the rows. The first search counts as narrower, since text_
  // is empty and read() kept everything.
  const bool narrower = t.starts_with(text_);
  std::vector<uint32_t> from;
  if (!narrower) {
    from.resize(rows_.size());
    for (uint32_t i = 0; i < from.size(); ++i) from[i] = i;
  } else {
    from.swap(kept_);
  }
  kept_.clear();
  // Walks the indexes in rising order, so kept_ stays sorted by row, which the binary searches in
  // after() and before() need. The NUL between values stops a match from running across two of
  // them.
  for (const uint32_t i : from)
    if (line(i, lower_).find(t) != std::string_view::npos) kept_.push_back(i);
  text_ = t;
}

ListedRow ReadList::listed(uint32_t i) const {
  ListedRow r{rows_[i], {}};
  const std::string_view s = line(i, shown_);
  for (size_t at = 0;;) {
    const size_t nul = s.find('\0', at);
    // Adds a value before looking for the end, so empty values keep their place: "AB", NUL, NUL,
    // "C" gives "AB", "" and "C".
    r.values.emplace_back(s.substr(at, nul == std::string_view::npos ? s.npos : nul - at));
    if (nul == std::string_view::npos) break;
    at = nul + 1;
  }
  return r;
}

std::vector<ListedRow> ReadList::after(int row, int n) {
  error_.clear();
  // The row asked from need not be kept itself: with rows 2, 5 and 9 kept, after 5 comes 9, and
  // after 3 come 5 and 9.
  auto it = std::upper_bound(kept_.begin(), kept_.end(), row,
                             [this](int r, uint32_t i) { return r < rows_[i]; });
  std::vector<ListedRow> out;
  for (; it != kept_.end() && static_cast<int>(out.size()) < n; ++it) out.push_back(listed(*it));
  return out;
}

std::vector<ListedRow> ReadList::before(int row, int n) {
  error_.clear();
  auto end = std::lower_bound(kept_.begin(), kept_.end(), row,
                              [this](uint32_t i, int r) { return rows_[i] < r; });
  // Steps back n records but not past the first: with rows 2, 5 and 9 kept, two before 9 are 2 and
  // 5, and five before 9 are the same two.
  auto it = end - std::min<std::ptrdiff_t>(n, end - kept_.begin());
  std::vector<ListedRow> out;
  for (; it != end; ++it) out.push_back(listed(*it));
  return out;
}

// A sheet that answers a screenful itself.
class PagedList : public RowList {
 public:
  PagedList(Sheet& sheet, const std::vector<Column>& columns) : sheet_(sheet), cols_(columns) {}
  void search(const std::string& text) override { text_ = text; }
  std::vector<ListedRow> after(int row, int n) override { return page(row, false, n); }
  std::vector<ListedRow> before(int row, int n) override { return page(row, true, n); }

 private:
  std::vector<ListedRow> page(int row, bool before, int n);

  // Held by reference, so the sheet must outlive the list; the columns are copied.
  Sheet& sheet_;
  std::vector<Column> cols_;
  std::string text_;
};

std::vector<ListedRow> PagedList::page(int row, bool before, int n) {
  std::vector<StoredRow> got;
  // Each page sets error_ anew, so it speaks of the last question only.
  error_ = sheet_.page_rows(RowPage{text_, row, before, n}, got);
  std::vector<ListedRow> out;
  for (StoredRow& s : got) {
    ListedRow r{s.row, std::move(s.values)};
    for (size_t i = 0; i < r.values.size() && i < cols_.size(); ++i)
      r.values[i] = form_value(cols_[i].kind, r.values[i]);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::string list_line(const ListedRow& r, int row_width) {
  std::string line = std::to_string(r.row);
  // Pads but does not cut: row 12 in a width of 5 gets three blanks, and a longer number pushes
  // its line to the right.
  if (static_cast<int>(line.size()) < row_width)
    line.insert(0, static_cast<size_t>(row_width) - line.size(), ' ');
  for (const std::string& v : r.values) line += "  " + v;
  return line;
}

std::unique_ptr<RowList> open_row_list(Sheet& sheet, const std::vector<Column>& columns,
                                       std::string& why) {
  // Nothing is asked of the sheet yet, so a failure shows in the list's error() after the first
  // page, not in why.
  if (sheet.lists_by_page()) return std::make_unique<PagedList>(sheet, columns);
  auto list = std::make_unique<ReadList>();
  why = list->read(sheet, columns);
  if (!why.empty()) return nullptr;
  return list;
}

int neighbour_row(Sheet& sheet, int row, bool forward, std::string& why) {
  if (sheet.lists_by_page()) {
    std::vector<StoredRow> got;
    why = sheet.page_rows(RowPage{"", row, !forward, 1}, got);
    return got.empty() ? 0 : got.front().row;
  }
  int found = 0;
  why = sheet.read_rows([&](StoredRow& r) {
    // Relies on rows coming in order: forward keeps the first row past the given one, backward
    // overwrites until the last row before it. With rows 2, 5 and 9, forward from 5 finds 9, and
    // backward from 9 takes 2, then 5.
    if (forward ? r.row > row && found == 0 : r.row < row) found = r.row;
  });
  // A reading that broke off may have missed the nearest row, so what it found is not given.
  return why.empty() ? found : 0;
}

}  // namespace records
