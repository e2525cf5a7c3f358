#include "grouping/record_table.h"

#include <utility>

namespace proxysort {

namespace {
// The scratch first: a small run's records and scratch then lie within a
// megabyte of each other, and of the text before the table. The group notes
// go last, so that ordering past the scratch's end would show in the records.
constexpr std::size_t kScratchBytes =
    2 * sizeof(std::uint32_t) * kRecordCapacity;
constexpr std::size_t kGroupBytes = sizeof(std::uint32_t) * kRecordCapacity;
constexpr std::size_t kRecordBytes = sizeof(AddressRecord) * kRecordCapacity;
}  // namespace

const std::size_t RecordTable::kStorageBytes =
    kScratchBytes + kGroupBytes + kRecordBytes;

RecordTable::RecordTable(std::byte* storage)
    : records_(reinterpret_cast<AddressRecord*>(storage + kScratchBytes)),
      groups_(reinterpret_cast<std::uint32_t*>(storage + kScratchBytes +
                                               kRecordBytes)),
      scratch_(reinterpret_cast<std::uint32_t*>(storage)) {}

std::vector<int> RecordTable::gatherByGroup(int groupCount) {
  // 1. Count each group's records; their running sums are where groups start.
  std::vector<int> start(groupCount + 1, 0);
  for (int i = 0; i < count_; ++i) ++start[groups_[i] + 1];
  for (int g = 0; g < groupCount; ++g) start[g + 1] += start[g];
  // 2. Fill each group's range in place: a record that belongs elsewhere is
  // swapped to the next free place of its own group, so each record moves
  // at most once.
  std::vector<int> next(start.begin(), start.end() - 1);
  for (int g = 0; g < groupCount; ++g) {
    while (next[g] < start[g + 1]) {
      const int at = next[g];
      const std::uint32_t home = groups_[at];
      if (home == static_cast<std::uint32_t>(g)) {
        ++next[g];
        continue;
      }
      const int to = next[home]++;
      std::swap(records_[at], records_[to]);
      std::swap(groups_[at], groups_[to]);
    }
  }
  return start;
}

}  // namespace proxysort
