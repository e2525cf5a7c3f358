#ifndef PROXYSORT_GROUPING_RECORD_TABLE_H_
#define PROXYSORT_GROUPING_RECORD_TABLE_H_

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>

namespace proxysort {

inline constexpr int kRecordCapacity = 100'000;
// Groups a table keeps apart.
inline constexpr int kMaxGroups = 4;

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

// The records of every group at once, up to kRecordCapacity in all, in
// storage reserved once. Records are added in any mix of groups; gather()
// then gives each group a range of its own.
class RecordTable {
 public:
  // Bytes of storage a table lays itself out in.
  static const std::size_t kStorageBytes;

  // Lays the table out in `storage`: kStorageBytes bytes, aligned to 8, that
  // it uses without owning them.
  explicit RecordTable(std::byte* storage);

  // Appends `record` to `group`, from 0 to kMaxGroups - 1; returns false,
  // changing nothing, when the table is full.
  bool add(int group, const AddressRecord& record) {
    if (count_ == kRecordCapacity) return false;
    groups_[count_] = static_cast<std::uint8_t>(group);
    records_[count_++] = record;
    ++groupCounts_[group];
    return true;
  }
  // Forgets every record.
  void clear();
  // Moves the records so that each group's lie together, groups in index
  // order. The order within a group is not kept.
  void gather();

  int count() const { return count_; }
  // Group `group`'s records; one range only after gather(), until the next
  // add() or clear().
  std::span<AddressRecord> group(int group);

  // Room for 2 * kRecordCapacity 32-bit numbers, for the ordering stage.
  std::uint32_t* scratch() { return scratch_; }

 private:
  AddressRecord* records_;
  std::uint8_t* groups_;  // each record's group
  std::uint32_t* scratch_;
  int count_ = 0;
  std::array<int, kMaxGroups> groupCounts_{};
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_RECORD_TABLE_H_
