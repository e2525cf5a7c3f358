#include "grouping/record_table.h"

namespace proxysort {

namespace {
constexpr std::size_t kRecordBytes = sizeof(AddressRecord) * kRecordCapacity;
constexpr std::size_t kScratchBytes =
    2 * sizeof(std::uint32_t) * kRecordCapacity;
}  // namespace

const std::size_t RecordTable::kStorageBytes = kRecordBytes + kScratchBytes;

// new[] without an initializer leaves the pages untouched until used.
RecordTable::RecordTable() : owned_(new std::byte[kStorageBytes]) {
  layOut(owned_.get());
}

RecordTable::RecordTable(std::byte* storage) { layOut(storage); }

void RecordTable::layOut(std::byte* storage) {
  records_ = reinterpret_cast<AddressRecord*>(storage);
  scratch_ = reinterpret_cast<std::uint32_t*>(storage + kRecordBytes);
}

}  // namespace proxysort
