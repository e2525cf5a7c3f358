#include "intake/entry_table.h"

namespace proxysort {

namespace {
constexpr std::size_t kStartBytes = sizeof(std::uint32_t) * kEntryCapacity;
constexpr std::size_t kTextBytes =
    static_cast<std::size_t>(kEntryCapacity) * kEntryWidth + kSlotPadding;
}  // namespace

const std::size_t EntryTable::kStorageBytes = kStartBytes + kTextBytes;

EntryTable::EntryTable(std::byte* storage)
    : start_(reinterpret_cast<std::uint32_t*>(storage)),
      text_(reinterpret_cast<char*>(storage + kStartBytes)) {}

void EntryTable::clear() {
  end_ = 0;
  slots_ = 0;
  tokenCount_ = 0;
}

}  // namespace proxysort
