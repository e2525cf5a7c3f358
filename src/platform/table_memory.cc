#include "platform/table_memory.h"

#include <cstring>

#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace proxysort {

namespace {

constexpr std::size_t kPage = 4096;

#ifdef __linux__
// Huge pages: one fault per 2 MiB instead of 512, which saved about 5% of a
// list of 99,999 entries when it sat on them. Below this size a table stays
// on small pages, so that a small run touches only what it uses.
constexpr std::size_t kHugeFrom = std::size_t{16} << 20;
#endif

#ifdef _WIN32

// Committed pages are zeroed and backed only when first touched.
void* mapMemory(std::size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapMemory(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }

void* remapMemory(void* data, std::size_t old, std::size_t size) {
  void* moved = mapMemory(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, data, old);
  unmapMemory(data, old);
  return moved;
}

#else

void* mapMemory(std::size_t size) {
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void unmapMemory(void* data, std::size_t size) { munmap(data, size); }

void* remapMemory(void* data, std::size_t old, std::size_t size) {
#ifdef __linux__
  // The pages move as they are: nothing is copied.
  void* moved = mremap(data, old, size, MREMAP_MAYMOVE);
  return moved == MAP_FAILED ? nullptr : moved;
#else
  void* moved = mapMemory(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, data, old);
  unmapMemory(data, old);
  return moved;
#endif
}

#endif

}  // namespace

TableMemory::~TableMemory() {
  if (data_ != nullptr) unmapMemory(data_, size_);
}

std::byte* TableMemory::grow(std::size_t size) {
  if (data_ != nullptr && size <= size_) return data_;
  // Whole pages, and one at least, so that even an empty table has a start.
  const std::size_t next =
      size == 0 ? kPage : (size + kPage - 1) / kPage * kPage;
  void* data =
      data_ == nullptr ? mapMemory(next) : remapMemory(data_, size_, next);
  if (data == nullptr) {
    status_ = Status::failure("no memory for " + what_, lastSystemError());
    return nullptr;
  }
  data_ = static_cast<std::byte*>(data);
  size_ = next;
#ifdef __linux__
  // Only advice: where huge pages are off, small pages serve as before.
  if (size_ >= kHugeFrom) madvise(data_, size_, MADV_HUGEPAGE);
#endif
  return data_;
}

}  // namespace proxysort
