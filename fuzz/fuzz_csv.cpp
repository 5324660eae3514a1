// The worksheet's CSV reader over any bytes: read whole and read in two
// pieces it gives the same records or the same refusal, and the same as
// the byte-at-a-time reader it replaced (with and without a limit on a
// record); records lie in order within the bytes; every cell is UTF-8,
// its code page 437 form no longer than its bytes; and a record written
// reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records/charset.h"
#include "records/csv.h"
#include "records/tests/csv_agreement.h"

namespace {

struct Read {
  bool ok = false;
  std::string why;
  std::vector<records::CsvRecord> recs;
};

Read read_in_pieces(std::string_view text, size_t cut) {
  Read r;
  records::CsvReader reader;
  const records::CsvReader::Sink keep = [&r](const records::CsvRecord& rec) {
    r.recs.push_back(rec);
  };
  r.ok = reader.feed(text.substr(0, cut), keep) && reader.feed(text.substr(cut), keep) &&
         reader.finish(keep);
  r.why = reader.error();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const uint64_t limit = size == 0 ? 1 : 1 + data[0] % 64;
  for (const size_t cut : {size, size / 2, size / 3})
    for (const uint64_t max : {UINT64_MAX, limit})
      if (!records::testing::disagreement(text, cut, max).empty()) std::abort();
  const Read whole = read_in_pieces(text, size);
  const Read split = read_in_pieces(text, size / 2);
  if (whole.ok != split.ok || whole.why != split.why) std::abort();
  if (whole.recs.size() != split.recs.size()) std::abort();
  uint64_t at = 0;
  for (size_t i = 0; i < whole.recs.size(); ++i) {
    const records::CsvRecord& r = whole.recs[i];
    if (r.cells != split.recs[i].cells || r.end != split.recs[i].end) std::abort();
    if (r.begin < at || r.end <= r.begin || r.end > size || r.cells.empty()) std::abort();
    at = r.end;
    for (const std::string& c : r.cells) {
      if (!records::valid_utf8(c)) std::abort();
      if (records::from_utf8(c).size() > c.size()) std::abort();
    }
    std::vector<records::CsvRecord> back;
    std::string why;
    // After a first line: at a file's start a byte-order mark is no cell's.
    if (!records::read_csv("x\r\n" + records::csv_record(r.cells), back, why)) std::abort();
    if (back.size() != 2 || back[1].cells != r.cells) std::abort();
  }
  if (!whole.ok && whole.why.rfind("line ", 0) != 0) std::abort();
  return 0;
}
