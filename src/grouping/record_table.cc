#include "grouping/record_table.h"

namespace proxysort {

namespace {
constexpr std::size_t kRecordBytes = sizeof(AddressRecord) * kRecordCapacity;
constexpr std::size_t kScratchBytes =
    2 * sizeof(std::uint32_t) * kRecordCapacity;
}  // namespace

const std::size_t RecordTable::kStorageBytes = kRecordBytes + kScratchBytes;

RecordTable::RecordTable(std::byte* storage)
    : records_(reinterpret_cast<AddressRecord*>(storage)),
      scratch_(reinterpret_cast<std::uint32_t*>(storage + kRecordBytes)) {}

}  // namespace proxysort
