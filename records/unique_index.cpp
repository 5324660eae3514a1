/*
 * Fills the open-addressed table that lookups probe. Adding a row finds its tag's slot or claims a
 * free one, and growing the table places the used slots anew. Row 0 marks a free slot and ends a
 * chain of rows, so rows must start at 1.
 */
#include "records/unique_index.h"

#include <algorithm>

namespace records {
namespace {

// Tags fill at most four fifths of the table, so a probe is short.
size_t slots_for(size_t tags) {
  return std::max<size_t>(64, tags + tags / 4 + 1);
}

}  // namespace

void UniqueIndex::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  before_.clear();
  tags_ = values_ = 0;
}

void UniqueIndex::reserve(size_t values) {
  if (slots_for(values) > slots_.size()) grow(slots_for(values));
}

void UniqueIndex::place(Slot s) {
  for (size_t i = home(s.tag);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    if (slots_[i].row != 0) continue;
    slots_[i] = s;
    return;
  }
}

void UniqueIndex::grow(size_t slots) {
  std::vector<Slot> old(slots);
  old.swap(slots_);
  // A tag's home depends on the number of slots, so the old positions mean nothing in the new
  // table.
  for (const Slot& s : old)
    if (s.row != 0) place(s);
}

void UniqueIndex::add(uint64_t hash, uint32_t row) {
  while (before_.size() <= row) before_.push_back(0);
  // Growing before the probe leaves a free slot for it to end at. The first add makes 96 slots,
  // and an add with 76 tags held makes 145.
  if (slots_for(tags_ + 1) > slots_.size()) grow(slots_for(tags_ + 1) * 3 / 2);
  ++values_;
  const uint32_t tag = tag_of(hash);
  for (size_t i = home(tag);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    Slot& s = slots_[i];
    if (s.row == 0) {
      s = Slot{tag, row};
      ++tags_;
      return;
    }
    if (s.tag != tag) continue;
    before_.set(row, s.row);
    s.row = row;
    return;
  }
}

}  // namespace records
