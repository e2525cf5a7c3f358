#ifndef PROXYSORT_FILTER_RANGE_TABLE_H_
#define PROXYSORT_FILTER_RANGE_TABLE_H_

#include <cstdint>
#include <vector>

namespace proxysort {

// IPv4 ranges, each with a mark, looked up by address: sorted and merged
// once filled, then searched by halves within the slice of the address
// space that holds the address. The special-purpose addresses and the
// ranges -x leaves out are both such a table.
class RangeTable {
 public:
  // Adds the addresses first to last (both in; swapped when first > last)
  // with `mark`, 1 or more. Ranges of one mark may overlap or touch; ranges
  // of different marks should not: where they do, either mark is found.
  void add(std::uint32_t first, std::uint32_t last, std::uint8_t mark);
  // Adds the `bits`-bit prefix of `address` (0 to 32; its other bits are
  // ignored) with `mark`.
  void addPrefix(std::uint32_t address, int bits, std::uint8_t mark);
  // Sorts the ranges and merges those of one mark that overlap or touch.
  // Call after the last add and before markOf.
  void seal();

  // The mark of the range that holds `address`, or 0 where none does (and
  // for every address before seal).
  std::uint8_t markOf(std::uint32_t address) const;
  // How many ranges the table holds (after seal: merged).
  std::size_t size() const { return ranges_.size(); }

 private:
  struct Range {
    std::uint32_t first;
    std::uint32_t last;
    std::uint8_t mark;
  };
  std::vector<Range> ranges_;
  // sliceStart_[s]: the first range that starts in slice s or after it, a
  // slice being the addresses whose top kSliceBits bits are s; one more
  // entry for the end. Empty until seal.
  static constexpr int kSliceBits = 12;
  std::vector<std::uint32_t> sliceStart_;
};

}  // namespace proxysort

#endif  // PROXYSORT_FILTER_RANGE_TABLE_H_
