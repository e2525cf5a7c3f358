#ifndef PROXYSORT_TESTING_OWNED_TABLE_H_
#define PROXYSORT_TESTING_OWNED_TABLE_H_

// Tables with heap storage of their own, for tests and the fuzzer; the tool
// grows its tables in memory of the system's.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/table_storage.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"

namespace proxysort {

// Heap memory that grows as asked, refusing beyond `limit` bytes; each
// growth moves the bytes, so a table that kept a stale pointer shows.
class HeapStorage : public TableStorage {
 public:
  explicit HeapStorage(std::size_t limit = SIZE_MAX) : limit_(limit) {}

  std::byte* grow(std::size_t size) override {
    if (bytes_ != nullptr && size <= size_) return bytes_.get();
    if (size > limit_) return nullptr;
    // new[] without an initializer leaves the pages untouched until used.
    std::unique_ptr<std::byte[]> bytes(new std::byte[size == 0 ? 1 : size]);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    size_ = size;
    return bytes_.get();
  }

 private:
  std::size_t limit_;
  std::unique_ptr<std::byte[]> bytes_;
  std::size_t size_ = 0;
};

// The storage of an owned table: a base, not a member, so that it exists
// before the table is laid out in it.
struct EntryStorage {
  HeapStorage textMemory;
  HeapStorage startMemory;
};

// An EntryTable that owns its storage.
class OwnedEntryTable : private EntryStorage, public EntryTable {
 public:
  explicit OwnedEntryTable(std::size_t maxTextBytes = kMaxTextBytes)
      : EntryTable(textMemory, startMemory, maxTextBytes) {}
};

struct RecordStorage {
  HeapStorage recordMemory;
  HeapStorage scratchMemory;
};

// A RecordTable that owns its storage, with room for `count` records.
class OwnedRecordTable : private RecordStorage, public RecordTable {
 public:
  explicit OwnedRecordTable(int count = kTestRecords)
      : RecordTable(recordMemory, scratchMemory) {
    reserve(count);
  }

  // Room enough for every test's lists.
  static constexpr int kTestRecords = 100'000;
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_OWNED_TABLE_H_
