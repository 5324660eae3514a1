/*
 * Splits CSV bytes that arrive in pieces into records and cells, and writes cells back as CSV.
 * CsvScanner finds the records: feed drops a byte-order mark, scan tries the quick walk and leaves
 * whatever it cannot settle to replay, and emit hands each record to Rows with its line and
 * offsets. An unfinished record waits in carry_ for the next piece, so finish must follow the last
 * feed to give out a final record without a line end. After a fault, both refuse further work.
 * Cells are cut from a record's bytes only when asked for.
 */
#include "records/csv.h"

#include <algorithm>
#include <cstring>

#include "console/utf8.h"
#include "records/charset.h"

namespace records {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// nullptr stands for an empty range as well as for a character not found, so callers may start a
// search right at e.
const char* find(const char* p, const char* e, char ch) {
  return p < e ? static_cast<const char*>(std::memchr(p, ch, static_cast<size_t>(e - p))) : nullptr;
}

size_t count_line_feeds(const char* p, const char* e) {
  size_t n = 0;
  for (const char* q = p; (q = find(q, e, '\n')) != nullptr; ++q) ++n;
  return n;
}

// Where [p, e) stops being well-formed UTF-8, eight ASCII bytes at a time;
// e when it does not. With more_to_come, a character cut off at e counts as
// well-formed: its last bytes are still to be read.
const char* first_bad_utf8(const char* p, const char* e, bool more_to_come) {
  // The top bit of each of eight bytes. A zero result means all eight are ASCII, whatever the
  // machine's byte order; memcpy is used because p need not be aligned.
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (p < e) {
    if (e - p >= 8) {
      uint64_t w = 0;
      std::memcpy(&w, p, 8);
      if ((w & kHigh) == 0) {
        p += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const std::string_view rest(p, static_cast<size_t>(e - p));
    size_t i = 0;
    char32_t u = 0;
    if (console::next_utf8(rest, i, u)) {
      p += i;
      continue;
    }
    char32_t bits = 0;
    const int n = console::utf8_lead(static_cast<unsigned char>(*p), bits);
    // A character whose bytes are all present and still failed is bad. With E2 82 at the end, n is
    // 3 but only 2 bytes are there, so the loop below checks the 82 and the answer is e; E2 41 is
    // bad at once, as 41 cannot continue a character.
    if (!more_to_come || n == 0 || static_cast<size_t>(n) <= rest.size()) return p;
    for (size_t k = 1; k < rest.size(); ++k)
      if ((static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return p;
    return e;
  }
  return e;
}

// Where [p, e) first holds a NUL byte or stops being UTF-8; e if nowhere.
const char* first_unclean(const char* p, const char* e) {
  const char* nul = find(p, e, '\0');
  // A character cut short by a NUL can never be completed, so more may come only when no NUL was
  // found.
  return first_bad_utf8(p, nul ? nul : e, nul == nullptr);
}

enum class Walk { kDone, kMore, kOdd };

// The record that starts at p, walked from quote to quote and line end to
// line end: kDone with its end and its line feeds, kMore when it goes on
// past e, kOdd at anything the byte-at-a-time replay must judge.
Walk walk(const char* p, const char* e, const char*& end, int& lines) {
  lines = 0;
  const char* s = p;  // a cell's start, outside quotes
  const char* nl = find(s, e, '\n');
  for (;;) {
    // Quotes are sought only up to the next line feed: if none comes before it, that line feed
    // ends the record.
    const char* lim = nl ? nl : e;
    const char* q = find(s, lim, '"');
    if (!q) {
      const char* cr = find(s, lim, '\r');
      // A carriage return as the very last byte may be half of a line end whose line feed is in
      // the next piece; one anywhere earlier is odd.
      if (!nl) return cr && cr != e - 1 ? Walk::kOdd : Walk::kMore;
      if (cr && cr != nl - 1) return Walk::kOdd;
      end = nl + 1;
      ++lines;
      return Walk::kDone;
    }
    // A quote may open a cell only at the cell's start, directly after a comma or at the record's
    // beginning.
    if ((q != s && q[-1] != ',') || find(s, q, '\r')) return Walk::kOdd;
    const char* c = q + 1;  // the closing quote
    for (;;) {
      c = find(c, e, '"');
      // A quote as the last byte could close the cell or be the first of a doubled pair; only the
      // next byte tells.
      if (!c || c + 1 == e) return Walk::kMore;
      if (c[1] != '"') break;
      c += 2;
    }
    // The line feed found earlier lies inside the quotes, so it ends nothing. It is counted with
    // the others in the cell, and the next candidate is sought after the closing quote.
    if (nl && nl < c) {
      lines += static_cast<int>(count_line_feeds(q, c));
      nl = find(c, e, '\n');
    }
    // Readable without a test, since the loop above returned when the closing quote was the last
    // byte.
    const char* a = c + 1;
    if (*a == ',') {
      s = a + 1;
      continue;
    }
    if (*a == '\n') {
      end = a + 1;
      ++lines;
      return Walk::kDone;
    }
    if (*a != '\r') return Walk::kOdd;
    if (a + 1 == e) return Walk::kMore;
    if (a[1] != '\n') return Walk::kOdd;
    end = a + 2;
    ++lines;
    return Walk::kDone;
  }
}

// A record's bytes without its line end (or the lone carriage return a
// file may end in).
std::string_view body_of(const CsvSpan& rec) {
  std::string_view b = rec.bytes;
  if (rec.terminated && !b.empty() && b.back() == '\n') b.remove_suffix(1);
  if (!b.empty() && b.back() == '\r') b.remove_suffix(1);
  return b;
}

// The cell that starts at b[at]: its bytes as they stand and whether they
// are quoted with doubled quotes inside; at moves past it.
struct RawCell {
  std::string_view bytes;
  bool quoted = false, doubled = false;
};

RawCell next_cell(std::string_view b, size_t& at) {
  RawCell c;
  // For "a""b",c the search meets the pair at 2, resumes at 4 and finds the closing quote at 5.
  // The bytes are a""b with doubled set, and at becomes 6, the comma.
  if (at < b.size() && b[at] == '"') {
    c.quoted = true;
    size_t i = at + 1;
    for (;;) {
      const size_t q = b.find('"', i);
      if (q == std::string_view::npos) {
        i = b.size();
        break;
      }
      if (q + 1 < b.size() && b[q + 1] == '"') {
        c.doubled = true;
        i = q + 2;
        continue;
      }
      i = q;
      break;
    }
    c.bytes = b.substr(at + 1, i - at - 1);
    at = std::min(b.size(), i + 1);
    return c;
  }
  const size_t comma = std::min(b.find(',', at), b.size());
  c.bytes = b.substr(at, comma - at);
  at = comma;
  return c;
}

void decode(const RawCell& c, std::string& out) {
  out.clear();
  if (!c.doubled) {
    out.assign(c.bytes);
    return;
  }
  for (size_t i = 0; i < c.bytes.size(); ++i) {
    out += c.bytes[i];
    // Within a quoted cell quotes come in pairs, so the second of each is skipped: a""b becomes
    // a"b.
    if (c.bytes[i] == '"') ++i;
  }
}

}  // namespace

void csv_cells(const CsvSpan& rec, std::vector<std::string>& out) {
  const std::string_view b = body_of(rec);
  size_t n = 0;
  // next_cell stops at the comma and ++at steps over it. A body ending in a comma therefore yields
  // one more, empty cell, and an empty body yields one empty cell.
  for (size_t at = 0;; ++at) {
    const RawCell c = next_cell(b, at);
    // Strings left from the previous record are reused with their storage; the resize at the end
    // drops those a shorter record does not need.
    if (out.size() <= n) out.emplace_back();
    decode(c, out[n++]);
    if (at >= b.size()) break;
  }
  out.resize(n);
}

// col counts from 1. The view points into the record's bytes, or into scratch when doubled quotes
// had to be undone, so it lasts only as long as both stay unchanged. A column past the last gives
// an empty view, the same as an empty cell.
std::string_view csv_cell_at(const CsvSpan& rec, int col, std::string& scratch) {
  const std::string_view b = body_of(rec);
  size_t at = 0;
  for (int k = 1;; ++k, ++at) {
    const RawCell c = next_cell(b, at);
    if (k == col) {
      if (!c.doubled) return c.bytes;
      decode(c, scratch);
      return scratch;
    }
    if (at >= b.size()) return {};
  }
}

void csv_raw_cells(const CsvSpan& rec, std::vector<std::string>& out) {
  const std::string_view b = body_of(rec);
  out.clear();
  for (size_t at = 0;; ++at) {
    // Taken from the cell's start to its comma, so the quotes around and inside it are kept.
    const size_t from = at;
    next_cell(b, at);
    out.emplace_back(b.substr(from, at - from));
    if (at >= b.size()) break;
  }
}

// Offset and line say where in the file the first byte fed stands. An offset above 0 also makes
// feed skip the search for a byte-order mark.
CsvScanner::CsvScanner(uint64_t offset, int line, uint64_t max_record)
    : max_record_(max_record), at_(offset), done_(offset), done_line_(line) {}

bool CsvScanner::fail(int line, const std::string& why) {
  error_ = "line " + std::to_string(line) + ": " + why;
  return false;
}

void CsvScanner::emit(const char* b, size_t len, int lines, bool terminated, Rows& rows) {
  CsvSpan rec;
  rec.bytes = std::string_view(b, len);
  rec.line = done_line_;
  rec.begin = done_;
  rec.end = done_ + len;
  rec.terminated = terminated;
  done_ = rec.end;
  done_line_ += lines;
  rows.row(rec);
}

// The states of a record, a byte at a time; only for a record the walk
// found something odd in, so the fault is said as and where it stands.
CsvScanner::Replay CsvScanner::replay(const char* b, size_t n, bool at_end, size_t& len,
                                      int& lines) {
  enum class State { kCellStart, kPlain, kQuoted, kQuoteInQuoted, kCarriageReturn };
  State state = State::kCellStart;
  int line = done_line_;
  const auto fault = [this](int at, const std::string& why) {
    fail(at, why);
    return Replay::kFault;
  };
  const auto record = [&](size_t l) {
    len = l;
    lines = line - done_line_;
    // Checked once over the whole record when its end is known, and reported at the line the
    // record starts on.
    if (first_bad_utf8(b, b + l, false) != b + l) return fault(done_line_, "not UTF-8 text");
    return Replay::kRecord;
  };
  for (size_t i = 0; i < n; ++i) {
    const char ch = b[i];
    if (ch == '\0') return fault(line, "a NUL byte, which no text holds");
    // The line end counts too: a record of exactly max_record_ bytes passes, and one byte more is
    // a fault.
    if (i + 1 > max_record_)
      return fault(done_line_, "a row of more than " + std::to_string(max_record_) +
                                   " bytes, longer than any this image writes");
    // Counted before the states are looked at, so line feeds inside quotes and the one that ends
    // the record are both in lines.
    if (ch == '\n') ++line;
    switch (state) {
      case State::kCellStart:
        if (ch == '"') {
          state = State::kQuoted;
          break;
        }
        // The first byte of an unquoted cell is judged at once by the next case, so a comma here
        // makes an empty cell and a line feed ends the record.
        state = State::kPlain;
        [[fallthrough]];
      case State::kPlain:
        if (ch == ',') state = State::kCellStart;
        if (ch == '\r') state = State::kCarriageReturn;
        if (ch == '\n') return record(i + 1);
        if (ch == '"') return fault(line, "a quote inside a cell that does not begin with one");
        break;
      case State::kQuoted:
        if (ch == '"') state = State::kQuoteInQuoted;
        break;
      case State::kQuoteInQuoted:
        if (ch == '"')
          state = State::kQuoted;
        else if (ch == ',')
          state = State::kCellStart;
        else if (ch == '\r')
          state = State::kCarriageReturn;
        else if (ch == '\n')
          return record(i + 1);
        else
          return fault(line, "text after the closing quote of a cell");
        break;
      case State::kCarriageReturn:
        if (ch == '\n') return record(i + 1);
        return fault(line, "a carriage return without its line feed");
    }
  }
  if (!at_end || n == 0) return Replay::kShort;
  if (state == State::kQuoted)
    return fault(done_line_, "a quoted cell is not closed at the end of the file");
  // At the end of the file a record needs no line end; a lone carriage return or an empty last
  // cell is accepted as well.
  return record(n);
}

// Returns how many bytes belong to finished records, or SIZE_MAX after a fault; the caller keeps
// the remainder.
size_t CsvScanner::scan(const char* b, size_t n, Rows& rows) {
  size_t pos = 0;
  const char* clean = first_unclean(b, b + n);
  while (pos < n) {
    const char* end = nullptr;
    int lines = 0;
    const Walk w = walk(b + pos, b + n, end, lines);
    // The quick result counts only if the record is within the limit and ends before the first NUL
    // or bad byte.
    if (w == Walk::kDone && static_cast<uint64_t>(end - (b + pos)) <= max_record_ && end <= clean) {
      const size_t len = static_cast<size_t>(end - (b + pos));
      emit(b + pos, len, lines, true, rows);
      pos += len;
      continue;
    }
    // Waiting for more is right only while the rest is clean and within the limit; otherwise
    // replay decides whether there is a fault to report already.
    if (w == Walk::kMore && n - pos <= max_record_ && clean == b + n) break;
    size_t len = 0;
    switch (replay(b + pos, n - pos, false, len, lines)) {
      case Replay::kFault:
        return SIZE_MAX;
      case Replay::kShort:
        return pos;
      case Replay::kRecord:
        emit(b + pos, len, lines, true, rows);
        pos += len;
        clean = first_unclean(b + pos, b + n);
    }
  }
  return pos;
}

bool CsvScanner::feed_bytes(std::string_view bytes, Rows& rows) {
  at_ += bytes.size();
  // A record begun in an earlier piece is completed a line at a time: its
  // end is at the first line feed outside its quotes.
  while (!carry_.empty() && !bytes.empty()) {
    // With a,"x carried and a line feed, y" and a line feed arriving, the first line feed
    // completes nothing because it is inside quotes; the second ends the record and empties
    // carry_. The rest of the piece is then scanned in place, without being copied.
    const size_t nl = bytes.find('\n');
    const size_t take = nl == std::string_view::npos ? bytes.size() : nl + 1;
    carry_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    const size_t used = scan(carry_.data(), carry_.size(), rows);
    if (used == SIZE_MAX) return false;
    carry_.erase(0, used);
  }
  if (bytes.empty()) return true;
  const size_t used = scan(bytes.data(), bytes.size(), rows);
  if (used == SIZE_MAX) return false;
  // Copied, because the caller's bytes need not outlive this call.
  carry_.assign(bytes.substr(used));
  return true;
}

bool CsvScanner::feed(std::string_view bytes, Rows& rows) {
  if (!error_.empty()) return false;
  if (at_ > 0 || head_told_) return feed_bytes(bytes, rows);
  // A byte-order mark at the start of a file is no part of its first cell.
  const size_t take = std::min(bytes.size(), kBom.size() - head_.size());
  head_.append(bytes.substr(0, take));
  bytes.remove_prefix(take);
  // Everything so far matches the start of the mark, so the decision waits; a first piece of one
  // byte EF is held back this way.
  if (head_.size() < kBom.size() && kBom.substr(0, head_.size()) == head_) return true;
  head_told_ = true;
  if (head_ == kBom)
    at_ = done_ = kBom.size();
  else if (!feed_bytes(head_, rows))
    return false;
  return feed_bytes(bytes, rows);
}

bool CsvScanner::finish(Rows& rows) {
  if (!error_.empty()) return false;
  // Reached when the whole input was too short to settle the question; the bytes held back are
  // then read as ordinary text.
  if (!head_told_ && at_ == 0) {
    head_told_ = true;
    if (head_ != kBom && !feed_bytes(head_, rows)) return false;
    if (head_ == kBom) at_ = done_ = kBom.size();
  }
  if (carry_.empty()) return true;
  size_t len = 0;
  int lines = 0;
  if (replay(carry_.data(), carry_.size(), true, len, lines) == Replay::kFault) return false;
  // Only a line end can have ended it earlier, and that was handed out.
  emit(carry_.data(), len, lines, false, rows);
  carry_.clear();
  return true;
}

namespace {

class RecordRows : public CsvScanner::Rows {
 public:
  explicit RecordRows(const CsvReader::Sink& sink) : sink_(sink) {}
  void row(const CsvSpan& rec) override {
    rec_.line = rec.line;
    rec_.begin = rec.begin;
    rec_.end = rec.end;
    rec_.terminated = rec.terminated;
    csv_cells(rec, rec_.cells);
    // rec_ is filled anew for each row, so a sink that wants to keep a record must copy it, as
    // read_csv does.
    sink_(rec_);
  }

 private:
  const CsvReader::Sink& sink_;
  CsvRecord rec_;
};

}  // namespace

bool CsvReader::feed(std::string_view bytes, const Sink& sink) {
  RecordRows rows(sink);
  return scanner_.feed(bytes, rows);
}

bool CsvReader::finish(const Sink& sink) {
  RecordRows rows(sink);
  return scanner_.finish(rows);
}

// On failure out still holds the records read before the fault; why is set only then.
bool read_csv(std::string_view text, std::vector<CsvRecord>& out, std::string& why) {
  out.clear();
  CsvReader r;
  const CsvReader::Sink keep = [&out](const CsvRecord& rec) { out.push_back(rec); };
  if (r.feed(text, keep) && r.finish(keep)) return true;
  why = r.error();
  return false;
}

std::string csv_cell(std::string_view cell) {
  // Only a comma, a quote or a line end character makes quotes necessary: a"b is written as
  // "a""b", while a b stays as it is.
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(cell);
  std::string q = "\"";
  for (char ch : cell) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + '"';
}

// An empty list gives a bare line end, which reads back as one empty cell.
std::string csv_record(const std::vector<std::string>& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_cell(cells[i]);
  }
  return out + "\r\n";
}

}  // namespace records
