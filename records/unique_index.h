// The values of a unique column without their text: a 32-bit tag of each
// value's hash and the row that holds it, in an open-addressed table, and
// for each row the row before it with the same tag. A value looked up is
// compared again, row by row, with what the file holds there, so a tag two
// values share costs a read and never a wrong answer. About 16 bytes a
// value at most, whatever the values are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace records {

// A growing array that never moves what it holds: blocks of fixed size,
// so a row added after a million others copies nothing.
template <class T>
class Blocks {
 public:
  static constexpr size_t kBlock = size_t{1} << 16;
  void clear() {
    blocks_.clear();
    size_ = 0;
  }
  size_t size() const { return size_; }
  void push_back(T v) {
    if (size_ % kBlock == 0) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
    blocks_.back()[size_ % kBlock] = v;
    ++size_;
  }
  T operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  void set(size_t i, T v) { blocks_[i / kBlock][i % kBlock] = v; }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

class UniqueIndex {
 public:
  void clear();
  // Room for this many values in all, so the table is not grown while
  // they come.
  void reserve(size_t values);
  // Row `row` holds a value of this hash; rows come in increasing order.
  void add(uint64_t hash, uint32_t row);
  // Calls same(row) for each row added with this hash's tag, the latest
  // first, until it returns true; whether one did.
  template <class Same>
  bool any(uint64_t hash, Same&& same) const {
    if (slots_.empty()) return false;
    const uint32_t tag = tag_of(hash);
    for (size_t i = home(tag);; i = i + 1 == slots_.size() ? 0 : i + 1) {
      const Slot& s = slots_[i];
      if (s.row == 0) return false;
      if (s.tag != tag) continue;
      for (uint32_t r = s.row; r != 0; r = before(r))
        if (same(r)) return true;
      return false;
    }
  }
  size_t values() const { return values_; }

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t row = 0;  // the latest row with the tag; 0: free
  };
  static uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  size_t home(uint32_t tag) const { return (uint64_t{tag} * slots_.size()) >> 32; }
  uint32_t before(uint32_t row) const { return row < before_.size() ? before_[row] : 0; }
  void grow(size_t slots);
  void place(Slot s);

  std::vector<Slot> slots_;
  Blocks<uint32_t> before_;  // by row
  size_t tags_ = 0, values_ = 0;
};

}  // namespace records
