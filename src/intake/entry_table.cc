#include "intake/entry_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace proxysort {

namespace {
constexpr std::size_t kStorageBytes =
    static_cast<std::size_t>(kEntryCapacity) * kEntryWidth;
}  // namespace

// new[] without an initializer leaves the pages untouched until used.
EntryTable::EntryTable()
    : text_(new char[kStorageBytes]),
      start_(new std::uint32_t[kEntryCapacity]) {}

void EntryTable::clear() {
  end_ = 0;
  slots_ = 0;
  tokenCount_ = 0;
}

bool EntryTable::beginSlot() {
  if (slots_ == kEntryCapacity) return false;
  start_[slots_++] = end_;
  return true;
}

void EntryTable::append(std::string_view bytes) {
  const std::size_t used = end_ - start_[slots_ - 1];
  const std::size_t room = kMaxTokenBytes - used;
  const std::size_t n = std::min(bytes.size(), room);
  std::memcpy(text_.get() + end_, bytes.data(), n);
  end_ += static_cast<std::uint32_t>(n);
}

void EntryTable::endSlot() { text_[end_++] = '\0'; }

}  // namespace proxysort
