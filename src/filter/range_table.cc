#include "filter/range_table.h"

#include <algorithm>
#include <utility>

namespace proxysort {

void RangeTable::add(std::uint32_t first, std::uint32_t last,
                     std::uint8_t mark) {
  if (first > last) std::swap(first, last);
  ranges_.push_back({first, last, mark});
}

void RangeTable::addPrefix(std::uint32_t address, int bits, std::uint8_t mark) {
  bits = std::clamp(bits, 0, 32);
  // A shift by 32 is undefined: /0 spans everything.
  const std::uint32_t hostBits =
      bits == 0 ? ~std::uint32_t{0} : ~(~std::uint32_t{0} << (32 - bits));
  add(address & ~hostBits, address | hostBits, mark);
}

void RangeTable::seal() {
  std::sort(ranges_.begin(), ranges_.end(),
            [](const Range& x, const Range& y) { return x.first < y.first; });
  std::size_t kept = 0;
  for (const Range& r : ranges_) {
    if (kept > 0) {
      Range& prev = ranges_[kept - 1];
      // Touching: the next range starts right after the last one ends (no
      // wrap: a range that ends at the top touches nothing after it).
      const bool joins =
          r.first <= prev.last ||
          (prev.last != ~std::uint32_t{0} && r.first == prev.last + 1);
      if (joins && r.mark == prev.mark) {
        prev.last = std::max(prev.last, r.last);
        continue;
      }
    }
    ranges_[kept++] = r;
  }
  ranges_.resize(kept);
  sliceStart_.assign((std::size_t{1} << kSliceBits) + 1, 0);
  std::size_t r = 0;
  for (std::size_t s = 0; s + 1 < sliceStart_.size(); ++s) {
    while (r < ranges_.size() && ranges_[r].first >> (32 - kSliceBits) < s) {
      ++r;
    }
    sliceStart_[s] = static_cast<std::uint32_t>(r);
  }
  sliceStart_.back() = static_cast<std::uint32_t>(ranges_.size());
}

std::uint8_t RangeTable::markOf(std::uint32_t address) const {
  if (sliceStart_.empty()) return 0;
  // The range that may hold `address` is the last that starts at or before
  // it. Every range before the address's slice starts before it, every
  // range after the slice after it: the search by halves needs only the
  // ranges that start within the slice. A block list of 10,000 ranges has
  // two or three in each of the 4,096 slices, where the whole table takes
  // 14 halvings; the range found may still be one that starts before the
  // slice and spans into it (a /8 spans sixteen).
  const std::uint32_t slice = address >> (32 - kSliceBits);
  const auto from = ranges_.begin() + sliceStart_[slice];
  const auto to = ranges_.begin() + sliceStart_[slice + 1];
  auto after = std::upper_bound(
      from, to, address,
      [](std::uint32_t a, const Range& r) { return a < r.first; });
  if (after == ranges_.begin()) return 0;
  const Range& r = *--after;
  return address <= r.last ? r.mark : 0;
}

}  // namespace proxysort
