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

namespace entry {

// One record as read: its cells as they stand in the file (UTF-8).
struct CsvRecord {
  std::vector<std::string> cells;
  int line = 0;            // the line it starts on, from 1
  uint64_t begin = 0;      // offset of its first byte
  uint64_t end = 0;        // offset just past its line end, or the file's end
  bool terminated = true;  // false: the file ended without its line end
};

// Reads a file's bytes as they come, piece by piece: complete records come
// out as soon as their line end is in. Used from the start of a file, or
// from the offset just past a record with that record's next line. A NUL
// byte, and a record of more than max_record bytes, are refused as soon as
// they are seen, so what is held stays within one record.
class CsvReader {
 public:
  using Sink = std::function<void(const CsvRecord&)>;

  explicit CsvReader(uint64_t offset = 0, int line = 1, uint64_t max_record = UINT64_MAX);

  // Reads bytes, handing each record that ends in them to sink. false at
  // bytes that are not CSV; error() names the line.
  bool feed(std::string_view bytes, const Sink& sink);
  // The end of the file: a last record without its line end is complete.
  // false when a quoted cell is still open there.
  bool finish(const Sink& sink);

  const std::string& error() const { return error_; }
  int error_line() const { return error_line_; }
  // Offset just past the last record handed out, and the line after it.
  uint64_t offset() const { return done_; }
  int line() const { return done_line_; }

 private:
  enum class State { kCellStart, kPlain, kQuoted, kQuoteInQuoted, kCarriageReturn };
  bool feed_bytes(std::string_view bytes, const Sink& sink);
  bool step(char ch, const Sink& sink);
  bool end_record(bool terminated, const Sink& sink);
  bool fail(const std::string& why);

  State state_ = State::kCellStart;
  std::string cell_;
  CsvRecord rec_;
  bool in_record_ = false;
  uint64_t max_record_;
  uint64_t at_ = 0;    // offset of the next byte
  uint64_t done_ = 0;  // offset past the last record
  int line_ = 1;       // current line
  int done_line_ = 1;  // the line after the last record
  std::string head_;   // a file's first bytes, until a byte-order mark is told
  bool head_told_ = false;
  std::string error_;
  int error_line_ = 0;
};

// Reads a whole text as CSV; false with the reader's error in why.
bool read_csv(std::string_view text, std::vector<CsvRecord>& out, std::string& why);

// A cell as written: quoted when it must be.
std::string csv_cell(std::string_view cell);
// A record as written, with its CR LF.
std::string csv_record(const std::vector<std::string>& cells);

}  // namespace entry
