#ifndef PROXYSORT_PLATFORM_TABLE_MEMORY_H_
#define PROXYSORT_PLATFORM_TABLE_MEMORY_H_

#include <cstddef>
#include <string>
#include <utility>

#include "base/table_storage.h"
#include "platform/status.h"

namespace proxysort {

// Memory for one of the run's tables, taken straight from the system as the
// table grows, so that pages are handed out, zeroed, only when first
// touched. Growing moves its pages where the system can (mremap on Linux)
// instead of copying them. On Linux it starts aligned to 2 MiB and, from
// `hugeFrom` bytes on, is advised onto transparent huge pages.
class TableMemory : public TableStorage {
 public:
  // `what` names the memory's use in a failure: "the entries read".
  TableMemory(std::string what, std::size_t hugeFrom)
      : what_(std::move(what)), hugeFrom_(hugeFrom) {}
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;
  ~TableMemory() override;

  // Returns nullptr, the memory as it was and status() saying why, when the
  // system refuses.
  std::byte* grow(std::size_t size) override;
  const Status& status() const { return status_; }

 private:
  std::string what_;
  std::size_t hugeFrom_;
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  Status status_;
};

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_TABLE_MEMORY_H_
