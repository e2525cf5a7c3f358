#include "grouping/record_table.h"

namespace proxysort {

RecordTable::RecordTable() : records_(new AddressRecord[kRecordCapacity]) {}

bool RecordTable::add(const AddressRecord& record) {
  if (count_ == kRecordCapacity) return false;
  records_[count_++] = record;
  return true;
}

}  // namespace proxysort
