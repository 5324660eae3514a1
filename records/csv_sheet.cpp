/*
 * Keeps an in-memory picture of a CSV sheet in step with a file that several clerks write, and
 * stores, edits or empties one record at a time under a lock file. read_new does the catching up:
 * it reads on from offset_, or from the start when the file was replaced, and each record goes
 * through the scanner and Taker to take, which counts it, feeds cache_ and keeps the edited row's
 * cells and span. open comes first, since it sets the columns the rest works with. store and
 * delete_row both pass through lock_row, which locks, catches up and compares the edited row with
 * opened_row_ before append or replace writes.
 */
#include "records/csv_sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "host/host_files.h"
#include "host/lock_file.h"
#include "imagedef/convert.h"
#include "records/change_log.h"
#include "records/charset.h"

namespace records {
namespace {

namespace fs = std::filesystem;
constexpr size_t kChunk = 1 << 18;

// Records may be shorter than the header, so a column past the last cell reads as empty. The
// static string gives that case something to refer to after the call returns.
const std::string& cell_of(const std::vector<std::string>& cells, int col) {
  static const std::string kEmpty;
  return col >= 1 && col <= static_cast<int>(cells.size()) ? cells[static_cast<size_t>(col - 1)]
                                                           : kEmpty;
}

StoreResult failed(std::string words) {
  return {StoreResult::Outcome::kFailed, 0, -1, std::move(words)};
}

// The sheet's lock where its lock file stands: without one no clerk has
// stored, and a clerk who only reads makes nothing. 0 (lock.held() says
// whether it was taken) or the errno of the lock.
int lock_if_stored(const fs::path& lock_file, host::FileLock& lock, bool wait) {
  if (!host::host_file_exists(lock_file)) return 0;
  return lock.take(lock_file, wait);
}

}  // namespace

CsvSheet::CsvSheet(fs::path path) : path_(std::move(path)) {}

fs::path CsvSheet::lock_path(const fs::path& sheet) {
  fs::path p = sheet;
  p += ".lock";
  return p;
}

std::string CsvSheet::name() const {
  return path_.filename().string();
}

std::string CsvSheet::words(const char* what, int err) const {
  return std::string(what) + " " + name() + ": " + std::strerror(err);
}

std::string CsvSheet::open_words(const char* what, int err, const host::SheetFile& f) const {
  // The kind of file is asked before err is looked at, so a name that is not a regular file is
  // reported as such, whatever errno the open gave.
  if (*f.not_regular())
    return std::string(what) + " " + name() + ": is " + f.not_regular() + ", not a regular file";
  if (err == EROFS)
    return "cannot write " + name() + ": is read-only: records cannot be stored in it";
  return words(what, err);
}

// Every field at its width as UTF-8 (three bytes a character at most),
// quoted, and a comma for each column; four times that, and never under
// 16 KB, so a hand-made sheet's own columns have room.
uint64_t CsvSheet::max_record() const {
  uint64_t longest = 0;
  // The 2 is for the pair of quotes, and a negative width counts as 0. Widths 10 and 20 in columns
  // 1 and 3 give 32 + 62 + 3 = 97, four times which is 388, so the 16384 floor holds; one field of
  // width 2000 in column 1 gives 4 * 6003 = 24012.
  for (const Column& c : cols_) longest += 3 * static_cast<uint64_t>(std::max(c.width, 0)) + 2;
  longest += static_cast<uint64_t>(max_column());
  return std::max<uint64_t>(4 * longest, 16 << 10);
}

int CsvSheet::max_column() const {
  int m = 0;
  for (const Column& c : cols_) m = std::max(m, c.sheet_col);
  return m;
}

// Drops what was read from the file but leaves cols_, edit_row_ and opened_row_. The next read can
// so find the edited row's cells again by its number, and lock_row can still compare the row with
// what the clerk was shown.
void CsvSheet::forget() {
  have_file_ = false;
  offset_ = 0;
  line_ = 1;
  rows_ = 0;
  open_line_ = ends_in_cr_ = false;
  header_error_.clear();
  cache_.forget();
  row_begin_.clear();
  // The entry for row 0 is a filler that makes row_begin_[row] the offset of that row. The offsets
  // are kept only where a unique column needs its rows read back.
  if (cache_.any_unique()) row_begin_.push_back(0);  // rows count from 1
  file_.close();
  edit_cells_.clear();
  edit_raw_.clear();
  edit_begin_ = edit_end_ = 0;
}

std::string CsvSheet::open(const std::vector<Column>& columns, const Lookups& lookups,
                           int edit_row) {
  cols_ = columns;
  edit_row_ = edit_row;
  // keep has to run before forget, which asks the cache whether any column is unique to decide on
  // row_begin_'s filler entry.
  cache_.keep(cols_, lookups, true);
  forget();
  host::SheetFile f;
  if (const int err = f.open(path_, false); err != 0) {
    // A missing file is an empty sheet, unless a row of it was asked for: rows_ stays 0, and the
    // first append writes the header before its record.
    if (err != ENOENT) return open_words("cannot read", err, f);
    if (edit_row_ > 0)
      return name() + " does not exist, so it has no row " + std::to_string(edit_row);
    return "";
  }
  // The long read is done without the lock, so other clerks are held up only for the short second
  // read below. It leaves a last record without its line end untaken.
  if (std::string why = read_new(f, false); !why.empty()) return why;
  if (!header_error_.empty()) return header_error_;
  // A last record without its line end: whole once no store is under way.
  host::FileLock lock;
  const fs::path lp = lock_path(path_);
  int err = lock_if_stored(lp, lock, false);
  // The first try does not block, so open_wait_ is told of a wait only when another holder is
  // there, and is told again once the wait has ended, whether or not the lock was then taken.
  if (err == EWOULDBLOCK) {
    if (open_wait_) open_wait_(true);
    err = lock.take(lp, true);
    if (open_wait_) open_wait_(false);
  }
  if (err != 0) return words("cannot lock the sheet", err) + " (" + lp.filename().string() + ")";
  if (std::string why = read_new(f, true); !why.empty()) return why;
  if (!header_error_.empty()) return header_error_;
  if (edit_row_ == 1) return "row 1 of " + name() + " holds the field names, not a record";
  if (edit_row_ > rows_)
    return name() + " has no row " + std::to_string(edit_row_) + ": its last row is " +
           std::to_string(rows_);
  if (edit_row_ > 0 && no_field_cells(edit_cells_))
    return "row " + std::to_string(edit_row_) + " of " + name() +
           " was deleted: it holds no record";
  if (edit_row_ > 0 && !edit_row_bytes(f, opened_row_)) return words("cannot read", EIO);
  return "";
}

std::string CsvSheet::refresh() {
  host::SheetFile f;
  if (const int err = f.open(path_, false); err != 0) {
    if (err == ENOENT) return "";
    return open_words("cannot read", err, f);
  }
  host::FileLock lock;
  // A busy lock is no error here. Without it a last record lacking its line end is left for a
  // later read, as it may be a store half written.
  lock_if_stored(lock_path(path_), lock, false);
  return read_new(f, lock.held());
}

std::string CsvSheet::read_new(const host::SheetFile& f, bool locked) {
  host::HostFileId id;
  uint64_t size = 0;
  if (const int err = f.stat(id, size); err != 0) return words("cannot read", err);
  // Another file under the name (an edited row), or one cut back: all of
  // it again.
  char last = '\n';
  // Each test means that offset_ no longer stands just past a record of this file. With offset_ at
  // 120, byte 119 must be a line feed; if it is not, the content has moved. The byte is not asked
  // for while the last record is open, since that record ended without one.
  if (!have_file_ || id != id_ || size < offset_ ||
      (offset_ > 0 && !open_line_ && f.read_at(offset_ - 1, &last, 1) == 1 && last != '\n'))
    forget();
  have_file_ = true;
  id_ = id;
  // The open record was already counted, so the line end that now follows it is stepped over;
  // scanned, it would begin a record of its own and shift every later row number. After a final CR
  // the LF alone completes the pair.
  if (open_line_ && size > offset_) {
    // The line end a store wrote before its row ends the last line.
    char head[2] = {0, 0};
    const long n = f.read_at(offset_, head, 2);
    if (n >= 1 && head[0] == '\n')
      offset_ += 1;
    else if (!ends_in_cr_ && n == 2 && head[0] == '\r' && head[1] == '\n')
      offset_ += 2;
    open_line_ = ends_in_cr_ = false;
  }
  if (size == offset_) return "";
  // The whole sheet anew: the index is made the size it will be, so it is
  // never grown (and held twice) while the rows come.
  if (cache_.any_unique() && rows_ == 0) {
    // Room for an eighth more and 64 besides: a bound of 1000 rows reserves 1000 + 125 + 64 =
    // 1189.
    const uint64_t most = rows_at_most(f, size);
    cache_.reserve_unique(static_cast<size_t>(most) + most / 8 + 64);
  }
  // f belongs to the caller and is closed when that call ends, while row_holds reads rows back
  // later, so the sheet keeps a handle of its own on the same file. forget closes it, and a
  // replaced file is then opened afresh here.
  if (!file_.is_open() && cache_.any_unique())
    if (const int err = file_.open_same(f); err != 0) return words("cannot read", err);
  if (std::string why = read_span(f, offset_, size, locked); !why.empty()) return why;
  char end = 0;
  // append needs to know this, to write LF alone after a CR that already stands at the end.
  if (open_line_) ends_in_cr_ = f.read_at(size - 1, &end, 1) == 1 && end == '\r';
  return "";
}

class CsvSheet::Taker : public CsvScanner::Rows {
 public:
  explicit Taker(CsvSheet& s) : s_(s) {}
  void row(const CsvSpan& rec) override { s_.take(rec); }

 private:
  CsvSheet& s_;
};

// Counts line feeds from offset_ on, starting at 1 for a last line without one. A feed inside a
// quoted cell counts as well, so the result may exceed the rows but does not fall short when all
// bytes were read. It serves only to reserve room, so a failed read just ends the count.
uint64_t CsvSheet::rows_at_most(const host::SheetFile& f, uint64_t size) const {
  uint64_t feeds = 1;
  const auto buf = std::make_unique_for_overwrite<char[]>(kChunk);
  for (uint64_t at = offset_; at < size;) {
    const long n =
        f.read_at(at, buf.get(), static_cast<size_t>(std::min<uint64_t>(kChunk, size - at)));
    if (n <= 0) break;
    for (const char *p = buf.get(), *e = p + n;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)))); ++p)
      ++feeds;
    at += static_cast<uint64_t>(n);
  }
  return feeds;
}

// Reads up to the size the caller measured, even if the file grows meanwhile; later bytes wait for
// the next call. With 100 bytes of which the last 10 have no line end, an unlocked read leaves
// offset_ at 90 and reads those 10 again next time, while a locked one finishes the record and
// moves to 100.
std::string CsvSheet::read_span(const host::SheetFile& f, uint64_t from, uint64_t to, bool locked) {
  CsvScanner scanner(from, line_, max_record());
  Taker taker(*this);
  std::string why;
  // A store reads back its own row: a buffer of that size, not a chunk.
  const auto chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, to - from));
  const auto buf = std::make_unique_for_overwrite<char[]>(chunk);
  for (uint64_t at = from; at < to && why.empty();) {
    const long n =
        f.read_at(at, buf.get(), static_cast<size_t>(std::min<uint64_t>(chunk, to - at)));
    if (n < 0) why = words("cannot read", static_cast<int>(-n));
    // No bytes before the measured size means the file has become shorter; the records complete so
    // far are kept.
    if (n <= 0) break;
    at += static_cast<uint64_t>(n);
    if (!scanner.feed(std::string_view(buf.get(), static_cast<size_t>(n)), taker))
      why = name() + " is not CSV: " + scanner.error();
  }
  if (why.empty() && locked && !scanner.finish(taker))
    why = name() + " is not CSV: " + scanner.error();
  // The records taken count, whatever stopped the read: the next one goes
  // on after them.
  offset_ = scanner.offset();
  line_ = scanner.line();
  return why;
}

// Called once for each record in file order, which is what makes rows_ the row number and keeps
// row_begin_ in line with it.
void CsvSheet::take(const CsvSpan& rec) {
  const int row = ++rows_;
  open_line_ = !rec.terminated;
  if (cache_.any_unique()) row_begin_.push_back(rec.begin);
  // The view may point into scratch_, so a second call can overwrite the cell the first one gave.
  const auto cell_at = [&](int col) { return csv_cell_at(rec, col, scratch_); };
  if (row == 1) {
    csv_cells(rec, header_cells_);
    check_header(header_cells_);
  }
  cache_.take(row, cell_at);
  // After a forget the whole file passes through here again, so the edited row's cells and offsets
  // follow the row to where it now stands.
  if (row == edit_row_) {
    csv_cells(rec, edit_cells_);
    csv_raw_cells(rec, edit_raw_);
    edit_begin_ = rec.begin;
    edit_end_ = rec.end;
  }
}

// Reads one row back from file_ and compares a single cell with key. A row ends where the next
// begins, the last one at offset_: with row_begin_ 0, 0, 20, 45 and offset_ 70, row 2 is bytes 20
// to 45 and row 3 is 45 to 70. Row 0, a row past the end and a short read all answer false.
bool CsvSheet::row_holds(size_t i, uint32_t row, const std::string& key) const {
  if (row == 0 || row >= row_begin_.size()) return false;
  const uint64_t begin = row_begin_[row];
  const uint64_t end = row + 1 < row_begin_.size() ? row_begin_[row + 1] : offset_;
  row_bytes_.resize(static_cast<size_t>(end - begin));
  const long n = file_.read_at(begin, row_bytes_.data(), row_bytes_.size());
  if (n != static_cast<long>(row_bytes_.size())) return false;
  CsvSpan rec;
  rec.bytes = row_bytes_;
  rec.terminated = !row_bytes_.empty() && row_bytes_.back() == '\n';
  std::string scratch;
  return cache_.cell_is(i, csv_cell_at(rec, cols_[i].sheet_col, scratch), key);
}

void CsvSheet::check_header(const std::vector<std::string>& cells) {
  std::vector<const Column*> by_col;
  for (const Column& c : cols_) by_col.push_back(&c);
  // Sorted by column so that the error names the leftmost wrong one, whatever order the fields
  // were given in.
  std::sort(by_col.begin(), by_col.end(),
            [](const Column* a, const Column* b) { return a->sheet_col < b->sheet_col; });
  for (const Column* c : by_col) {
    const std::string& cell = cell_of(cells, c->sheet_col);
    const std::string held = from_utf8(cell);
    if (held == c->name) continue;
    const std::string letters = imagedef::colnam(c->sheet_col);
    // take has no result to return, so the fault is left in header_error_, which open, lock_row
    // and reload_edit_row look at after read_new.
    header_error_ = name() + ": its first row is not the field names of this image: column " +
                    letters +
                    (held.empty() ? " is empty" : " holds \"" + outside_utf8(cell) + "\"") +
                    ", not the field name " + c->name;
    return;
  }
}

int CsvSheet::next_row() const {
  // Row 1 is the header even before it is written: with 0 or 1 rows the next is 2, with 5 it is 6.
  return std::max(rows_, 1) + 1;
}

std::string CsvSheet::cell(CellRef c) const {
  return cache_.cell(c);
}

bool CsvSheet::held(int column, const std::string& value, int except_row) const {
  const auto i = static_cast<size_t>(column);
  // The row being edited does not count against its own value.
  const bool skip = except_row > 0 && except_row == edit_row_ && !edit_cells_.empty();
  return cache_.held(i, value, [&](uint32_t row, const std::string& key) {
    // The edited row is passed over before its bytes are read; another row counts only if its cell
    // in the file bears the value out.
    return !(skip && static_cast<int>(row) == except_row) && row_holds(i, row, key);
  });
}

bool CsvSheet::in_range(const CellRange& range, ValueKind kind, const std::string& value) const {
  return cache_.in_range(range, kind, value);
}

std::vector<std::string> CsvSheet::edit_values() const {
  std::vector<std::string> v;
  for (const Column& c : cols_) v.push_back(from_utf8(cell_of(edit_cells_, c.sheet_col)));
  return v;
}

std::string CsvSheet::header_bytes() const {
  // Columns that belong to no field get an empty cell, which keeps the names in their places: NAME
  // in column 1 and CITY in column 3 make NAME,,CITY.
  std::vector<std::string> cells(static_cast<size_t>(max_column()));
  for (const Column& c : cols_) cells[static_cast<size_t>(c.sheet_col - 1)] = to_utf8(c.name);
  return csv_record(cells);
}

// The cells of a row as values (the log's and the emptiness test's view):
// an edited row's cells with the record's values over them.
std::vector<std::string> CsvSheet::row_cells(const Record& record, int row) const {
  std::vector<std::string> cells = row > 0 ? edit_cells_ : std::vector<std::string>();
  if (static_cast<int>(cells.size()) < max_column())
    cells.resize(static_cast<size_t>(max_column()));
  for (size_t i = 0; i < cols_.size() && i < record.values.size(); ++i) {
    if (!record.values[i]) continue;
    std::string& cell = cells[static_cast<size_t>(cols_[i].sheet_col - 1)];
    // The comparison is made in the form's code page, but the cell kept is the file's own UTF-8,
    // so an unchanged value is not altered by a conversion there and back.
    if (row > 0 && from_utf8(cell) == *record.values[i]) continue;
    cell = to_utf8(*record.values[i]);
  }
  return cells;
}

// A new row holds the record's values only. An edited row keeps every
// other cell's bytes, quotes and all, and a value as it stood keeps its
// bytes: only what the record changes is written in this program's form.
std::string CsvSheet::row_record(const Record& record, int row) const {
  std::vector<std::string> cells = row > 0 ? edit_raw_ : std::vector<std::string>();
  if (static_cast<int>(cells.size()) < max_column())
    cells.resize(static_cast<size_t>(max_column()));
  for (size_t i = 0; i < cols_.size() && i < record.values.size(); ++i) {
    if (!record.values[i]) continue;
    const auto at = static_cast<size_t>(cols_[i].sheet_col - 1);
    if (row > 0 && at < edit_cells_.size() && from_utf8(edit_cells_[at]) == *record.values[i])
      continue;
    cells[at] = csv_cell(to_utf8(*record.values[i]));
  }
  std::string out;
  // The cells are already in file form here; running them through csv_record would quote them a
  // second time.
  for (size_t i = 0; i < cells.size(); ++i) out += (i > 0 ? "," : "") + cells[i];
  return out + "\r\n";
}

StoreResult CsvSheet::lock_row(host::FileLock& lock, host::SheetFile& f, int row,
                               const StoreWait& wait) {
  int err = lock.take(lock_path(path_), false);
  if (err == EWOULDBLOCK) {
    if (wait.clerk) wait.clerk(true);
    err = lock.take(lock_path(path_), true);
    if (wait.clerk) wait.clerk(false);
  }
  if (err != 0)
    return failed(words("cannot lock the sheet", err) + " (" +
                  lock_path(path_).filename().string() + ")");
  // Opened after the lock is held, since a store that ended during the wait may have put another
  // file under the name.
  if ((err = f.open(path_, row == 0)) != 0) return failed(open_words("cannot write", err, f));
  if (std::string why = read_new(f, true); !why.empty()) return failed(why);
  if (!header_error_.empty()) return failed(header_error_);
  // The kept cells and offsets belong to edit_row_ alone, so no other row can be replaced through
  // them.
  if (row > 0 && (row != edit_row_ || row > rows_ || edit_cells_.empty()))
    return failed(name() + " no longer has a row " + std::to_string(row));
  std::string now;
  // read_new has just brought the row's offsets up to date, so the bytes are compared where the
  // row stands now. Any difference counts, even in a column that is no field of the form.
  if (row > 0 && (!edit_row_bytes(f, now) || now != opened_row_)) {
    const char* what = no_field_cells(edit_cells_) ? "deleted" : "changed";
    return {StoreResult::Outcome::kChanged, row, -1,
            "Not stored: another clerk " + std::string(what) + " row " + std::to_string(row) +
                " of " + name() + " since it was opened."};
  }
  // kStored only means that the caller may go on; nothing is written yet. The lock and the open
  // file are the caller's, so both last until its write is done.
  return {StoreResult::Outcome::kStored, row, -1, ""};
}

bool CsvSheet::edit_row_bytes(const host::SheetFile& f, std::string& out) const {
  out.resize(static_cast<size_t>(edit_end_ - edit_begin_));
  if (f.read_at(edit_begin_, out.data(), out.size()) != static_cast<long>(out.size())) return false;
  // The line end is left out of the comparison: a last row x,1 that gains its CR LF when another
  // clerk appends has not been changed.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

// Looks at the fields' columns alone, so a row that still has text in some other column counts as
// deleted all the same.
bool CsvSheet::no_field_cells(const std::vector<std::string>& cells) const {
  return std::all_of(cols_.begin(), cols_.end(),
                     [&](const Column& c) { return cell_of(cells, c.sheet_col).empty(); });
}

std::vector<FieldChange> CsvSheet::field_changes(const std::vector<std::string>& after) const {
  std::vector<std::string> names, before, now;
  for (const Column& c : cols_) {
    names.push_back(to_utf8(c.name));
    before.push_back(cell_of(edit_cells_, c.sheet_col));
    now.push_back(cell_of(after, c.sheet_col));
  }
  return changed_fields(names, before, now);
}

StoreResult CsvSheet::store(const Record& record, int row, const StoreWait& wait) {
  host::FileLock lock;
  host::SheetFile f;
  if (StoreResult r = lock_row(lock, f, row, wait); r.outcome != StoreResult::Outcome::kStored)
    return r;
  for (size_t i = 0; i < cols_.size() && i < record.values.size(); ++i) {
    const auto& v = record.values[i];
    // Done under the lock and after lock_row has read the newest rows, so no other clerk can store
    // the same value between this test and the write. Empty values may repeat; a clash is reported
    // by the field's index.
    if (cols_[i].unique && v && !v->empty() && held(static_cast<int>(i), *v, row))
      return {StoreResult::Outcome::kTaken, 0, static_cast<int>(i), ""};
  }
  // A row of empty field cells is a deleted one, never a record.
  std::vector<std::string> cells = row_cells(record, row);
  if (no_field_cells(cells))
    return failed("Not stored: every field is empty, and a row of empty fields is no record.");
  return row == 0 ? append(f, record)
                  : replace(f, cells, record, row, record.verification ? kVerify : kEdit);
}

StoreResult CsvSheet::delete_row(int row, const StoreWait& wait) {
  if (row <= 0) return failed("Only a record opened by its row can be deleted.");
  host::FileLock lock;
  host::SheetFile f;
  if (StoreResult r = lock_row(lock, f, row, wait); r.outcome != StoreResult::Outcome::kStored)
    return r;
  // The row stays, so no row number moves; only the fields' cells go, and
  // every other cell keeps its bytes.
  std::vector<std::string> cells = edit_cells_;
  // Every value is set to an empty string rather than left unset, because row_record keeps the old
  // cell for an unset value. With fields in columns 1 and 3, Ann,note,7 becomes ,note, and cells
  // holds the same result for the log.
  Record emptied;
  for (const Column& c : cols_) {
    emptied.values.emplace_back("");
    if (c.sheet_col <= static_cast<int>(cells.size()))
      cells[static_cast<size_t>(c.sheet_col - 1)].clear();
  }
  return replace(f, cells, emptied, row, kDelete);
}

std::string CsvSheet::reload_edit_row() {
  host::SheetFile f;
  if (const int err = f.open(path_, false); err != 0) return open_words("cannot read", err, f);
  host::FileLock lock;
  const fs::path lp = lock_path(path_);
  if (const int err = lock_if_stored(lp, lock, true); err != 0)
    return words("cannot lock the sheet", err) + " (" + lp.filename().string() + ")";
  if (std::string why = read_new(f, true); !why.empty()) return why;
  if (!header_error_.empty()) return header_error_;
  const std::string n = std::to_string(edit_row_);
  if (edit_row_ > rows_ || edit_cells_.empty()) return name() + " no longer has a row " + n;
  if (no_field_cells(edit_cells_)) return "Row " + n + " of " + name() + " was deleted.";
  // From here on the row as it now stands is what later stores are compared with; until this is
  // done, a row another clerk changed keeps being refused by lock_row.
  if (!edit_row_bytes(f, opened_row_)) return words("cannot read", EIO);
  return "";
}

StoreResult CsvSheet::append(host::SheetFile& f, const Record& record) {
  std::string bytes;
  // Without this the new record would run on from the open last line. A file ending in Bob,3 gets
  // CR LF first; one ending in a lone CR gets just the LF.
  if (open_line_) bytes = ends_in_cr_ ? "\n" : "\r\n";
  if (rows_ == 0) bytes += header_bytes();
  bytes += row_record(record, 0);
  host::HostFileId id;
  uint64_t size = 0;
  if (const int err = f.stat(id, size); err != 0) return failed(words("cannot read", err));
  if (const int err = f.append(bytes, size); err != 0)
    return failed("The record could not be written to " + name() + " (" + std::strerror(err) +
                  "); nothing of it was kept");
  // The row as the file holds it now, so it counts for the next record.
  if (std::string why = read_new(f, true); !why.empty()) return failed(why);
  return {StoreResult::Outcome::kStored, rows_, -1, log_added(rows_, row_cells(record, 0))};
}

// An add is logged after its row: a line a field that has a value. The
// row stays stored when the log cannot be written; the clerk is told.
std::string CsvSheet::log_added(int row, const std::vector<std::string>& cells) {
  if (!log_.on) return "";
  Change c{kAdd, row, "", {}};
  for (const Column& col : cols_)
    if (const std::string& v = cell_of(cells, col.sheet_col); !v.empty())
      c.fields.push_back({to_utf8(col.name), "", v});
  uint64_t number = 0;
  const std::string why = append_change(path_, log_, c, number);
  // The words go into the message of a result that is still kStored, unlike in replace, where a
  // log that cannot be written stops the store.
  return why.empty() ? "" : "The change log was not written: " + why + ".";
}

StoreResult CsvSheet::replace(host::SheetFile& f, const std::vector<std::string>& cells,
                              const Record& record, int row, const char* what) {
  host::HostFileId id;
  uint64_t size = 0;
  if (const int err = f.stat(id, size); err != 0) return failed(words("cannot read", err));
  // The row keeps the line end it had.
  char tail[2] = {0, 0};
  const uint64_t len = edit_end_ - edit_begin_;
  // At most the last two bytes are needed: a row of one byte reads that byte, and an empty span
  // reads none.
  const uint64_t from = edit_end_ - std::min<uint64_t>(len, 2);
  const long n = len == 0 ? 0 : f.read_at(from, tail, static_cast<size_t>(edit_end_ - from));
  if (n < 0) return failed(words("cannot read", static_cast<int>(-n)));
  const std::string_view old(tail, static_cast<size_t>(n));
  std::string line_end;
  if (old.size() == 2 && old == "\r\n")
    line_end = "\r\n";
  else if (!old.empty() && old.back() == '\n')
    line_end = "\n";
  std::string row_bytes = row_record(record, row);
  // row_record ends in CR LF, which is cut off so that the row's former ending can go back on: CR
  // LF, LF alone, or none for an open last row.
  row_bytes.resize(row_bytes.size() - 2);
  // The old values go to the log, flushed, before the sheet changes.
  const Change change{what, row, "", field_changes(cells)};
  const bool logged = log_.on && !change.fields.empty();
  uint64_t number = 0;
  if (logged)
    if (std::string why = append_change(path_, log_, change, number); !why.empty())
      return failed("Not stored: " + why + ".");
  const std::string kept = row_bytes;
  row_bytes += line_end;
  if (const int err = host::replace_span_beside(path_, f, size, edit_begin_, edit_end_, row_bytes);
      err != 0) {
    // The log already holds a change that did not take place, so a second entry under the same
    // number marks it as not stored.
    if (logged) append_numbered(path_, log_, {kNotStored, row, "", {}}, number);
    return failed("Row " + std::to_string(row) + " could not be written to " + name() + " (" +
                  std::strerror(err) + "); the sheet is as it was");
  }
  // Kept without the line end, as edit_row_bytes gives it, so the same clerk can store this row
  // again without the write just made being taken for another's.
  opened_row_ = kept;
  return {StoreResult::Outcome::kStored, row, -1, ""};
}

}  // namespace records
