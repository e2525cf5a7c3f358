#ifndef PROXYSORT_TESTING_OWNED_TABLE_H_
#define PROXYSORT_TESTING_OWNED_TABLE_H_

// A table with heap storage of its own, for tests and the fuzzer; the tool
// lays its tables out in one block of its own.

#include <cstddef>
#include <memory>

namespace proxysort {

template <typename Table>
struct HeapStorage {
  // new[] without an initializer leaves the pages untouched until used.
  std::unique_ptr<std::byte[]> bytes{new std::byte[Table::kStorageBytes]};
};

// An EntryTable or a RecordTable that owns its storage. The storage is a
// base, not a member, so that it exists before the table is laid out in it.
template <typename Table>
class OwnedTable : private HeapStorage<Table>, public Table {
 public:
  OwnedTable() : Table(this->bytes.get()) {}
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_OWNED_TABLE_H_
