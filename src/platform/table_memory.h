#ifndef PROXYSORT_PLATFORM_TABLE_MEMORY_H_
#define PROXYSORT_PLATFORM_TABLE_MEMORY_H_

#include <cstddef>

#include "platform/status.h"

namespace proxysort {

// One block of memory for the run's tables, taken straight from the system
// so that pages are handed out, zeroed, only when first touched. On Linux it
// is aligned to 2 MiB and advised onto transparent huge pages.
class TableMemory {
 public:
  explicit TableMemory(std::size_t size);
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;
  ~TableMemory();

  // The block, aligned to at least 4 KiB; nullptr when the system refused
  // it, and status() says why.
  std::byte* data() const { return data_; }
  const Status& status() const { return status_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::byte* data_ = nullptr;
  Status status_;
};

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_TABLE_MEMORY_H_
