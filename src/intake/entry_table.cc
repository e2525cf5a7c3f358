#include "intake/entry_table.h"

namespace proxysort {

namespace {
constexpr std::size_t kStartBytes = sizeof(std::uint32_t) * kEntryCapacity;
constexpr std::size_t kTextBytes =
    static_cast<std::size_t>(kEntryCapacity) * kEntryWidth + kSlotPadding;
}  // namespace

const std::size_t EntryTable::kStorageBytes = kStartBytes + kTextBytes;

EntryTable::EntryTable(std::byte* storage)
    : start_(reinterpret_cast<std::uint32_t*>(storage + kStartBytes)),
      text_(reinterpret_cast<char*>(storage + kStartBytes)) {}

std::byte* EntryTable::unusedStorage() const {
  const std::size_t used = (end_ + kSlotPadding + 7) / 8 * 8;
  return reinterpret_cast<std::byte*>(text_ + used);
}

void EntryTable::clear() {
  end_ = 0;
  slots_ = 0;
  tokenCount_ = 0;
}

}  // namespace proxysort
