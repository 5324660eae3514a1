// Comma-separated values as spreadsheets read and write them: cells
// separated by commas, quoted when they hold a comma, a quote, CR or LF,
// quotes doubled inside; records end with CR LF (LF alone is read too);
// UTF-8 text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// One record as it stands in the file: its bytes, the line end included
// (none for a last record without one).
struct CsvSpan {
  std::string_view bytes;
  int line = 0;            // the line it starts on, from 1
  uint64_t begin = 0;      // offset of its first byte
  uint64_t end = 0;        // offset just past its line end, or the file's end
  bool terminated = true;  // false: the file ended without its line end
};

// The cells of a record the scanner handed out, decoded (quotes taken
// off, doubled quotes single). cells: all of them, into out; cell_at:
// cell col (from 1) only, as a view of the record's bytes where it needs
// no decoding, else of scratch; "" past the last cell.
void csv_cells(const CsvSpan& rec, std::vector<std::string>& out);
std::string_view csv_cell_at(const CsvSpan& rec, int col, std::string& scratch);
// The cells of a record as they stand in the file, quotes and all, so a
// cell copied writes back the same bytes.
void csv_raw_cells(const CsvSpan& rec, std::vector<std::string>& out);

// Reads a file's bytes as they come, piece by piece, and hands out each
// record as soon as its line end is in, as a span of the bytes: line ends
// and quotes are found with bulk searches, the UTF-8 checked a piece at a
// time, and no cell is taken apart unless asked. Used from the start of a
// file, or from the offset just past a record with that record's next
// line. A NUL byte, and a record of more than max_record bytes, are
// refused as soon as they are seen, so what is held stays within one
// record.
class CsvScanner {
 public:
  class Rows {
   public:
    virtual void row(const CsvSpan& rec) = 0;

   protected:
    ~Rows() = default;
  };

  explicit CsvScanner(uint64_t offset = 0, int line = 1, uint64_t max_record = UINT64_MAX);

  // Reads bytes, handing each record that ends in them to rows. false at
  // bytes that are not CSV; error() names the line.
  bool feed(std::string_view bytes, Rows& rows);
  // The end of the file: a last record without its line end is complete.
  // false when a quoted cell is still open there.
  bool finish(Rows& rows);

  const std::string& error() const { return error_; }
  // Offset just past the last record handed out, and the line after it.
  uint64_t offset() const { return done_; }
  int line() const { return done_line_; }

 private:
  bool feed_bytes(std::string_view bytes, Rows& rows);
  // Hands out the records that end in b[0, n), which starts a record at
  // done_; how many bytes they take, or SIZE_MAX at a fault.
  size_t scan(const char* b, size_t n, Rows& rows);
  // The same one record a byte at a time, for the words of a fault.
  enum class Replay { kFault, kRecord, kShort };
  Replay replay(const char* b, size_t n, bool at_end, size_t& len, int& lines);
  void emit(const char* b, size_t len, int lines, bool terminated, Rows& rows);
  bool fail(int line, const std::string& why);

  uint64_t max_record_;
  uint64_t at_ = 0;    // offset past the bytes fed
  uint64_t done_ = 0;  // offset past the last record
  int done_line_ = 1;  // the line after the last record
  std::string carry_;  // the bytes of a record not yet ended, from done_
  std::string head_;   // a file's first bytes, until a byte-order mark is told
  bool head_told_ = false;
  std::string error_;
};

// One record as read: its cells as they stand in the file (UTF-8).
struct CsvRecord {
  std::vector<std::string> cells;
  int line = 0;            // the line it starts on, from 1
  uint64_t begin = 0;      // offset of its first byte
  uint64_t end = 0;        // offset just past its line end, or the file's end
  bool terminated = true;  // false: the file ended without its line end
};

// The scanner with every record's cells taken apart, for readers that
// want them all.
class CsvReader {
 public:
  using Sink = std::function<void(const CsvRecord&)>;

  explicit CsvReader(uint64_t offset = 0, int line = 1, uint64_t max_record = UINT64_MAX)
      : scanner_(offset, line, max_record) {}

  bool feed(std::string_view bytes, const Sink& sink);
  bool finish(const Sink& sink);

  const std::string& error() const { return scanner_.error(); }
  uint64_t offset() const { return scanner_.offset(); }
  int line() const { return scanner_.line(); }

 private:
  CsvScanner scanner_;
};

// Reads a whole text as CSV; false with the reader's error in why.
bool read_csv(std::string_view text, std::vector<CsvRecord>& out, std::string& why);

// A cell as written: quoted when it must be.
std::string csv_cell(std::string_view cell);
// A record as written, with its CR LF.
std::string csv_record(const std::vector<std::string>& cells);

}  // namespace records
