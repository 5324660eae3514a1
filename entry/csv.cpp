/*
 * A CSV parser that takes one byte at a time, and the writer that mirrors it. feed passes bytes
 * through feed_bytes to step, a state machine that gathers cell_ and rec_; at a line end
 * end_record checks the text and hands the record to the sink, and finish does the same for a last
 * record without one. at_ and line_ run ahead inside a record, while done_ and done_line_ wait for
 * its end, so a caller can resume there. Once an error is set, feed and finish refuse at once.
 */
#include "entry/csv.h"

#include <algorithm>

#include "entry/charset.h"

namespace entry {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

CsvReader::CsvReader(uint64_t offset, int line, uint64_t max_record)
    : max_record_(max_record), at_(offset), done_(offset), line_(line), done_line_(line) {}

bool CsvReader::fail(const std::string& why) {
  error_line_ = line_;
  error_ = "line " + std::to_string(line_) + ": " + why;
  return false;
}

// The sink gets a reference to rec_, whose cells are cleared right after the call, so a sink that
// keeps them must copy, as read_csv does. An empty line still gives a record, of one empty cell.
bool CsvReader::end_record(bool terminated, const Sink& sink) {
  rec_.cells.push_back(std::move(cell_));
  cell_.clear();
  for (const std::string& c : rec_.cells) {
    if (!valid_utf8(c)) {
      // line_ has already counted the record's own line feeds, so it goes back to the line the
      // record starts on.
      line_ = rec_.line;
      return fail("not UTF-8 text");
    }
  }
  rec_.end = at_;
  rec_.terminated = terminated;
  done_ = at_;
  done_line_ = line_;
  sink(rec_);
  rec_.cells.clear();
  in_record_ = false;
  state_ = State::kCellStart;
  return true;
}

// One byte; at_ is the offset just past it.
bool CsvReader::step(char ch, const Sink& sink) {
  if (!in_record_) {
    in_record_ = true;
    rec_.line = line_;
    rec_.begin = at_ - 1;
  }
  if (ch == '\0') return fail("a NUL byte, which no text holds");
  // The line end counts too: with a limit of 10, nine characters and CR LF fail at the eleventh
  // byte, the LF.
  if (at_ - rec_.begin > max_record_) {
    line_ = rec_.line;
    return fail("a row of more than " + std::to_string(max_record_) +
                " bytes, longer than any this image writes");
  }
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
    // A quote inside a quoted cell has no meaning until the next byte: in "a""b" the second of the
    // pair adds one quote and returns to kQuoted, while a comma or a line end closes the cell.
    case State::kQuoteInQuoted:
      switch (ch) {
        case '"':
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

bool CsvReader::feed_bytes(std::string_view bytes, const Sink& sink) {
  for (char ch : bytes) {
    ++at_;
    if (!step(ch, sink)) return false;
  }
  return true;
}

// The first bytes wait in head_ while they could still be a byte-order mark, since one may arrive
// split over several calls. Bytes that turn out otherwise are fed as text; after a mark at_ starts
// at 3, so offsets still count from the file's start.
bool CsvReader::feed(std::string_view bytes, const Sink& sink) {
  if (!error_.empty()) return false;
  if (at_ > 0 || head_told_) return feed_bytes(bytes, sink);
  // A byte-order mark at the start of a file is no part of its first cell.
  const size_t take = std::min(bytes.size(), kBom.size() - head_.size());
  head_.append(bytes.substr(0, take));
  bytes.remove_prefix(take);
  if (head_.size() < kBom.size() && kBom.substr(0, head_.size()) == head_) return true;
  head_told_ = true;
  if (head_ == kBom)
    at_ = done_ = kBom.size();
  else if (!feed_bytes(head_, sink))
    return false;
  return feed_bytes(bytes, sink);
}

bool CsvReader::finish(const Sink& sink) {
  if (!error_.empty()) return false;
  if (!head_told_ && at_ == 0) {
    head_told_ = true;
    if (head_ != kBom && !feed_bytes(head_, sink)) return false;
    if (head_ == kBom) at_ = done_ = kBom.size();
  }
  if (!in_record_) return true;
  if (state_ == State::kQuoted) {
    line_ = rec_.line;
    return fail("a quoted cell is not closed at the end of the file");
  }
  return end_record(false, sink);
}

bool read_csv(std::string_view text, std::vector<CsvRecord>& out, std::string& why) {
  out.clear();
  CsvReader r;
  const CsvReader::Sink keep = [&out](const CsvRecord& rec) { out.push_back(rec); };
  if (r.feed(text, keep) && r.finish(keep)) return true;
  why = r.error();
  return false;
}

std::string csv_cell(std::string_view cell) {
  // Only these four characters force quotes: a"b is written as "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(cell);
  std::string q = "\"";
  for (char ch : cell) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + '"';
}

std::string csv_record(const std::vector<std::string>& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_cell(cells[i]);
  }
  return out + "\r\n";
}

}  // namespace entry
