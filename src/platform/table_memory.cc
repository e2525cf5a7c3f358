#include "platform/table_memory.h"

#include <cstdint>

#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace proxysort {

namespace {

constexpr const char* kSubject = "table memory";

#ifdef __linux__
// Huge pages: one fault per 2 MiB instead of 512. On a list of 99,999
// entries that saved about 5% of the run (the faults cost about 10 us each
// on a virtual machine).
constexpr std::size_t kAlignment = std::size_t{2} << 20;
#else
constexpr std::size_t kAlignment = 0;
#endif

}  // namespace

#ifdef _WIN32

TableMemory::TableMemory(std::size_t size) {
  // Committed pages are zeroed and backed only when first touched.
  mapping_ =
      VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping_ == nullptr) {
    status_ = Status::failure(kSubject, lastSystemError());
    return;
  }
  data_ = static_cast<std::byte*>(mapping_);
}

TableMemory::~TableMemory() {
  if (mapping_ != nullptr) VirtualFree(mapping_, 0, MEM_RELEASE);
}

#else

TableMemory::TableMemory(std::size_t size) {
  mappingSize_ = size + kAlignment;
  void* mapping = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    status_ = Status::failure(kSubject, lastSystemError());
    return;
  }
  mapping_ = mapping;
  auto address = reinterpret_cast<std::uintptr_t>(mapping);
  if constexpr (kAlignment != 0) {
    address = (address + kAlignment - 1) & ~(kAlignment - 1);
  }
  data_ = reinterpret_cast<std::byte*>(address);
#ifdef __linux__
  // Only advice: where huge pages are off, small pages serve as before.
  madvise(data_, size, MADV_HUGEPAGE);
#endif
}

TableMemory::~TableMemory() {
  if (mapping_ != nullptr) munmap(mapping_, mappingSize_);
}

#endif

}  // namespace proxysort
