#include "intake/entry_table.h"

#include <cstddef>

namespace proxysort {

namespace {
constexpr std::size_t kStorageBytes =
    static_cast<std::size_t>(kEntryCapacity) * kEntryWidth + kSlotPadding;
}  // namespace

// new[] without an initializer leaves the pages untouched until used.
EntryTable::EntryTable()
    : text_(new char[kStorageBytes]),
      start_(new std::uint32_t[kEntryCapacity]),
      note_(new std::uint16_t[kEntryCapacity]) {}

void EntryTable::clear() {
  end_ = 0;
  slots_ = 0;
  tokenCount_ = 0;
}

}  // namespace proxysort
