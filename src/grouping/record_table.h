#ifndef PROXYSORT_GROUPING_RECORD_TABLE_H_
#define PROXYSORT_GROUPING_RECORD_TABLE_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/table_storage.h"

namespace proxysort {

// The four numbers of a dotted address, in the order written. Records
// compare field by field, `a` first, as signed numbers. No initializers, so
// a table of them costs no memory until it is filled.
struct AddressRecord {
  std::int32_t a;
  std::int32_t b;
  std::int32_t c;
  std::int32_t d;

  auto operator<=>(const AddressRecord&) const = default;
};

// The records of a run, each with the group it belongs to: entries 0 to
// count - 1 of room made once for the run.
class RecordTable {
 public:
  // Lays the table out in `storage`, and the ordering stage's scratch in
  // `scratch`, which it grows but does not own.
  RecordTable(TableStorage& storage, TableStorage& scratch)
      : storage_(storage), scratchStorage_(scratch) {}

  // Forgets the records held and makes room for `count` records. Returns
  // false, the room as it was, when the storage refuses; its owner knows
  // why.
  bool reserve(int count);

  // Appends `record` to group `group` (0 or more); returns false, changing
  // nothing, when the table is full.
  bool add(const AddressRecord& record, int group) {
    if (count_ == capacity_) return false;
    groups_[count_] = static_cast<std::uint32_t>(group);
    records_[count_++] = record;
    return true;
  }
  void clear() { count_ = 0; }
  // Keeps only the records for which keep(record) is true, each with its
  // group, in their order.
  template <typename Keep>
  void keepOnly(Keep keep) {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      if (!keep(records_[i])) continue;
      records_[kept] = records_[i];
      groups_[kept++] = groups_[i];
    }
    count_ = kept;
  }

  int count() const { return count_; }
  // The record added last; only when count() > 0.
  const AddressRecord& last() const { return records_[count_ - 1]; }
  std::span<AddressRecord> records() {
    return {records_, static_cast<std::size_t>(count_)};
  }
  // The group of each record, in the records' order.
  std::span<const std::uint32_t> groups() const {
    return {groups_, static_cast<std::size_t>(count_)};
  }

  // Moves the records so that each group's lie together, groups in
  // increasing order; the order within a group is not kept. Returns where
  // each of groups 0 to groupCount - 1 starts, and the count last. Every
  // record's group must be below groupCount.
  std::vector<int> gatherByGroup(int groupCount);

  // Makes room in the scratch for ordering `count` records. Returns false,
  // the scratch as it was, when the storage refuses; its owner knows why.
  bool reserveScratch(int count);
  // Room for 2 * the count last given to reserveScratch 32-bit numbers, for
  // the ordering stage.
  std::uint32_t* scratch() { return scratch_; }

 private:
  TableStorage& storage_;
  TableStorage& scratchStorage_;
  AddressRecord* records_ = nullptr;
  std::uint32_t* groups_ = nullptr;
  std::uint32_t* scratch_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_RECORD_TABLE_H_
