#ifndef PROXYSORT_BASE_TABLE_STORAGE_H_
#define PROXYSORT_BASE_TABLE_STORAGE_H_

#include <cstddef>

namespace proxysort {

// Memory that a table lays itself out in and grows into: the system's,
// backed only where it is used, or the heap's in tests.
class TableStorage {
 public:
  virtual ~TableStorage() = default;

  // Makes the memory at least `size` bytes, keeping the bytes it holds,
  // though it may move them; returns its start, aligned to 8. Returns
  // nullptr, changing nothing, when there is no more to be had; its owner
  // knows why.
  virtual std::byte* grow(std::size_t size) = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_BASE_TABLE_STORAGE_H_
