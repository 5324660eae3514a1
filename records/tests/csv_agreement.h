// Whether the bulk CSV reader reads a text as the byte-at-a-time reference
// does: the same records (cells, lines, offsets, line ends), the same
// refusal, and the same place to go on from, whole or cut in two pieces.
// Shared by the tests (over the fuzz corpus) and the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/csv.h"
#include "records/tests/csv_reference.h"

namespace records::testing {

struct CsvOutcome {
  bool ok = false;
  std::string why;
  std::vector<CsvRecord> recs;
  uint64_t offset = 0;
  int line = 0;
};

template <class Reader>
CsvOutcome read_with(std::string_view text, size_t cut, uint64_t max_record, bool finish) {
  CsvOutcome o;
  Reader r(0, 1, max_record);
  const auto keep = [&o](const CsvRecord& rec) { o.recs.push_back(rec); };
  o.ok = r.feed(text.substr(0, cut), keep) && r.feed(text.substr(cut), keep) &&
         (!finish || r.finish(keep));
  o.why = r.error();
  o.offset = r.offset();
  o.line = r.line();
  return o;
}

// "" when both read text alike, else what differs.
inline std::string disagreement(std::string_view text, size_t cut, uint64_t max_record,
                                bool finish = true) {
  const CsvOutcome want = read_with<reference::ReferenceReader>(text, cut, max_record, finish);
  const CsvOutcome got = read_with<CsvReader>(text, cut, max_record, finish);
  if (got.ok != want.ok || got.why != want.why)
    return "refusal: \"" + got.why + "\", the reference: \"" + want.why + "\"";
  if (got.recs.size() != want.recs.size())
    return std::to_string(got.recs.size()) + " records, the reference " +
           std::to_string(want.recs.size());
  for (size_t i = 0; i < got.recs.size(); ++i) {
    const CsvRecord &a = got.recs[i], &b = want.recs[i];
    if (a.cells != b.cells || a.line != b.line || a.begin != b.begin || a.end != b.end ||
        a.terminated != b.terminated)
      return "record " + std::to_string(i + 1) + " differs";
  }
  if (got.offset != want.offset || got.line != want.line)
    return "goes on from " + std::to_string(got.offset) + " line " + std::to_string(got.line) +
           ", the reference from " + std::to_string(want.offset) + " line " +
           std::to_string(want.line);
  return "";
}

}  // namespace records::testing
