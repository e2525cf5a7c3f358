#include "grouping/record_table.h"

#include <utility>

namespace proxysort {

namespace {
// The smaller parts first: a small group's records, group notes and
// scratch then lie within a few hundred kilobytes of each other.
constexpr std::size_t kGroupBytes = (kRecordCapacity + 7) / 8 * 8;
constexpr std::size_t kScratchBytes =
    2 * sizeof(std::uint32_t) * kRecordCapacity;
constexpr std::size_t kRecordBytes = sizeof(AddressRecord) * kRecordCapacity;
}  // namespace

const std::size_t RecordTable::kStorageBytes =
    kGroupBytes + kScratchBytes + kRecordBytes;

RecordTable::RecordTable(std::byte* storage)
    : records_(reinterpret_cast<AddressRecord*>(storage + kGroupBytes +
                                                kScratchBytes)),
      groups_(reinterpret_cast<std::uint8_t*>(storage)),
      scratch_(reinterpret_cast<std::uint32_t*>(storage + kGroupBytes)) {}

void RecordTable::clear() {
  count_ = 0;
  groupCounts_ = {};
}

std::span<AddressRecord> RecordTable::group(int group) {
  int begin = 0;
  for (int g = 0; g < group; ++g) begin += groupCounts_[g];
  return {records_ + begin, static_cast<std::size_t>(groupCounts_[group])};
}

// In place, one swap per misplaced record: each swap moves a record to the
// next unfilled place of its own group's range, where it stays.
void RecordTable::gather() {
  std::array<int, kMaxGroups> next;  // each range's first unfilled place
  std::array<int, kMaxGroups> end;
  int begin = 0;
  for (int g = 0; g < kMaxGroups; ++g) {
    next[g] = begin;
    begin += groupCounts_[g];
    end[g] = begin;
  }
  for (int g = 0; g < kMaxGroups; ++g) {
    while (next[g] < end[g]) {
      const int at = next[g];
      const int owner = groups_[at];
      if (owner == g) {
        ++next[g];
        continue;
      }
      const int to = next[owner]++;
      std::swap(records_[at], records_[to]);
      std::swap(groups_[at], groups_[to]);
    }
  }
}

}  // namespace proxysort
