// The worksheet's CSV reader as it stood before it scanned in bulk: a byte
// at a time through its states. Kept only as the reference the bulk
// reader must agree with, in the tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/charset.h"
#include "records/csv.h"

namespace records::reference {

// Takes CSV text in pieces of any size and hands each finished record to a sink. feed deals with a
// byte-order mark and passes the bytes through feed_bytes to step, which builds cells until
// end_record checks and delivers the record; finish closes a last record that has no line end.
// State, cell and record live on between calls, so a cut may fall anywhere. offset() and line()
// move only past whole records or the mark, so they tell where reading can go on. After a refusal
// both feed and finish return false.
class ReferenceReader {
 public:
  using Sink = std::function<void(const CsvRecord&)>;
  // With an offset above 0 the text is taken as the middle of a file, and no byte-order mark is
  // looked for.
  explicit ReferenceReader(uint64_t offset = 0, int line = 1, uint64_t max_record = UINT64_MAX);
  bool feed(std::string_view bytes, const Sink& sink);
  bool finish(const Sink& sink);
  const std::string& error() const { return error_; }
  uint64_t offset() const { return done_; }
  int line() const { return done_line_; }

 private:
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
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
  uint64_t at_ = 0;
  uint64_t done_ = 0;
  int line_ = 1;
  int done_line_ = 1;
  // The first bytes of the file, at most three, held back until it is clear whether they are a
  // byte-order mark.
  std::string head_;
  bool head_told_ = false;
  std::string error_;
  int error_line_ = 0;
};

inline ReferenceReader::ReferenceReader(uint64_t offset, int line, uint64_t max_record)
    : max_record_(max_record), at_(offset), done_(offset), line_(line), done_line_(line) {}

// The message names line_, so a caller that blames the start of a record sets line_ back first.
inline bool ReferenceReader::fail(const std::string& why) {
  error_line_ = line_;
  error_ = "line " + std::to_string(line_) + ": " + why;
  return false;
}

inline bool ReferenceReader::end_record(bool terminated, const Sink& sink) {
  rec_.cells.push_back(std::move(cell_));
  // A string moved from has no promised content; clearing it gives the next cell an empty start.
  cell_.clear();
  // Whole cells are checked, since a character of several bytes may be split between two feeds. A
  // refusal here leaves done_ at the start of the record.
  for (const std::string& c : rec_.cells) {
    if (!valid_utf8(c)) {
      line_ = rec_.line;
      return fail("not UTF-8 text");
    }
  }
  rec_.end = at_;
  rec_.terminated = terminated;
  done_ = at_;
  done_line_ = line_;
  // The sink gets a reference to a record that is used again, so it must copy what it wants to
  // keep.
  sink(rec_);
  rec_.cells.clear();
  in_record_ = false;
  state_ = State::kCellStart;
  return true;
}

// One byte; at_ is the offset just past it.
inline bool ReferenceReader::step(char ch, const Sink& sink) {
  if (!in_record_) {
    in_record_ = true;
    rec_.line = line_;
    rec_.begin = at_ - 1;
  }
  if (ch == '\0') return fail("a NUL byte, which no text holds");
  // Counts every byte of the record, quotes and line end included. With a limit of 8, the eighth
  // byte passes and the ninth is refused.
  if (at_ - rec_.begin > max_record_) {
    line_ = rec_.line;
    return fail("a row of more than " + std::to_string(max_record_) +
                " bytes, longer than any this image writes");
  }
  // Line feeds inside quotes count too. This comes before the switch so that end_record stores the
  // number of the line after the record.
  if (ch == '\n') ++line_;
  switch (state_) {
    case State::kCellStart:
      if (ch == '"') {
        state_ = State::kQuoted;
        return true;
      }
      state_ = State::kPlain;
      [[fallthrough]];
    case State::kPlain:
      switch (ch) {
        case ',':
          rec_.cells.push_back(std::move(cell_));
          cell_.clear();
          state_ = State::kCellStart;
          return true;
        case '\r':
          state_ = State::kCarriageReturn;
          return true;
        case '\n':
          return end_record(true, sink);
        case '"':
          return fail("a quote inside a cell that does not begin with one");
        default:
          cell_ += ch;
          return true;
      }
    case State::kQuoted:
      if (ch == '"')
        state_ = State::kQuoteInQuoted;
      else
        cell_ += ch;
      return true;
    case State::kQuoteInQuoted:
      switch (ch) {
        case '"':
          // A doubled quote stands for one: "a""b" gives the cell a"b.
          cell_ += '"';
          state_ = State::kQuoted;
          return true;
        case ',':
          rec_.cells.push_back(std::move(cell_));
          cell_.clear();
          state_ = State::kCellStart;
          return true;
        case '\r':
          state_ = State::kCarriageReturn;
          return true;
        case '\n':
          return end_record(true, sink);
        default:
          return fail("text after the closing quote of a cell");
      }
    case State::kCarriageReturn:
      if (ch == '\n') return end_record(true, sink);
      return fail("a carriage return without its line feed");
  }
  return true;
}

inline bool ReferenceReader::feed_bytes(std::string_view bytes, const Sink& sink) {
  for (char ch : bytes) {
    ++at_;
    if (!step(ch, sink)) return false;
  }
  return true;
}

inline bool ReferenceReader::feed(std::string_view bytes, const Sink& sink) {
  if (!error_.empty()) return false;
  if (at_ > 0 || head_told_) return feed_bytes(bytes, sink);
  // A byte-order mark at the start of a file is no part of its first cell.
  const size_t take = std::min(bytes.size(), kBom.size() - head_.size());
  head_.append(bytes.substr(0, take));
  bytes.remove_prefix(take);
  // Still a proper beginning of the mark, so the bytes wait and at_ stays 0. Feeding "N" instead
  // fails the comparison at once and goes on as text.
  if (head_.size() < kBom.size() && kBom.substr(0, head_.size()) == head_) return true;
  head_told_ = true;
  if (head_ == kBom)
    at_ = done_ = kBom.size();
  else if (!feed_bytes(head_, sink))
    return false;
  return feed_bytes(bytes, sink);
}

inline bool ReferenceReader::finish(const Sink& sink) {
  if (!error_.empty()) return false;
  if (!head_told_ && at_ == 0) {
    head_told_ = true;
    if (head_ != kBom && !feed_bytes(head_, sink)) return false;
    if (head_ == kBom) at_ = done_ = kBom.size();
  }
  // Nothing is open after a line end or in an empty file, so no empty record is made.
  if (!in_record_) return true;
  if (state_ == State::kQuoted) {
    line_ = rec_.line;
    return fail("a quoted cell is not closed at the end of the file");
  }
  // A text ending in a lone carriage return also gets here, and its record is delivered as not
  // terminated.
  return end_record(false, sink);
}

}  // namespace records::reference
