#include "grouping/record_table.h"

#include <utility>

namespace proxysort {

bool RecordTable::reserve(int count) {
  // The group notes first: the records of a small run then end where its
  // use of the memory does.
  const std::size_t records = static_cast<std::size_t>(count);
  const std::size_t groupBytes = sizeof(std::uint32_t) * records;
  std::byte* storage =
      storage_.grow(groupBytes + sizeof(AddressRecord) * records);
  if (storage == nullptr) return false;
  groups_ = reinterpret_cast<std::uint32_t*>(storage);
  records_ = reinterpret_cast<AddressRecord*>(storage + groupBytes);
  count_ = 0;
  capacity_ = count;
  return true;
}

bool RecordTable::reserveScratch(int count) {
  std::byte* scratch = scratchStorage_.grow(2 * sizeof(std::uint32_t) *
                                            static_cast<std::size_t>(count));
  if (scratch == nullptr) return false;
  scratch_ = reinterpret_cast<std::uint32_t*>(scratch);
  return true;
}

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
