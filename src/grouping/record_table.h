#ifndef PROXYSORT_GROUPING_RECORD_TABLE_H_
#define PROXYSORT_GROUPING_RECORD_TABLE_H_

#include <compare>
#include <cstdint>
#include <memory>

namespace proxysort {

inline constexpr int kRecordCapacity = 100'000;

// The four numbers of a dotted address, in the order written. Records
// compare field by field, `a` first, as signed numbers.
struct AddressRecord {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::int32_t d = 0;

  auto operator<=>(const AddressRecord&) const = default;
};

// The records of the group being processed: entries 0 to count - 1 of
// storage reserved once for kRecordCapacity records.
class RecordTable {
 public:
  RecordTable();

  // Appends `record`; returns false, changing nothing, when the table is full.
  bool add(const AddressRecord& record);
  void clear() { count_ = 0; }

  int count() const { return count_; }
  AddressRecord* begin() { return records_.get(); }
  AddressRecord* end() { return records_.get() + count_; }
  const AddressRecord* begin() const { return records_.get(); }
  const AddressRecord* end() const { return records_.get() + count_; }

 private:
  std::unique_ptr<AddressRecord[]> records_;
  int count_ = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_RECORD_TABLE_H_
