#include "grouping/record_table.h"

namespace proxysort {

namespace {
// The scratch first: a small group's records and scratch then lie within a
// megabyte of each other, and of the text before the table.
constexpr std::size_t kScratchBytes =
    2 * sizeof(std::uint32_t) * kRecordCapacity;
constexpr std::size_t kRecordBytes = sizeof(AddressRecord) * kRecordCapacity;
}  // namespace

const std::size_t RecordTable::kStorageBytes = kScratchBytes + kRecordBytes;

RecordTable::RecordTable(std::byte* storage)
    : records_(reinterpret_cast<AddressRecord*>(storage + kScratchBytes)),
      scratch_(reinterpret_cast<std::uint32_t*>(storage)) {}

}  // namespace proxysort
