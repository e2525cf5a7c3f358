#include "grouping/record_table.h"

namespace proxysort {

// new[] without an initializer leaves the pages untouched until used.
RecordTable::RecordTable()
    : records_(new AddressRecord[kRecordCapacity]),
      scratch_(new std::uint32_t[kRecordCapacity]) {}

bool RecordTable::add(const AddressRecord& record) {
  if (count_ == kRecordCapacity) return false;
  records_[count_++] = record;
  return true;
}

}  // namespace proxysort
