#include "platform/table_memory.h"

#include <cstdint>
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
// Huge pages: one fault per 2 MiB instead of 512. On a list of 99,999
// entries that saved about 5% of the run: on a virtual machine each small
// page costs about 12 us when first touched.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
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
#ifdef __linux__
  // Aligned to a huge page, so that the first 2 MiB fit in one: a small run's
  // tables then touch a single page. The stretches before and after go back.
  const std::size_t mapped = size + kHugePage;
#else
  const std::size_t mapped = size;
#endif
  void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
#ifdef __linux__
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(data, aligned - start);
  const std::uintptr_t end = start + mapped;
  if (end > aligned + size) {
    munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  }
  data = reinterpret_cast<void*>(aligned);
#endif
  return data;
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
  // Whole pages, and one at least, so that even an empty table has a start;
  // whole huge pages once they are advised, so that each lies in the memory.
  std::size_t granule = kPage;
#ifdef __linux__
  if (size >= hugeFrom_) granule = kHugePage;
#endif
  const std::size_t next =
      size == 0 ? granule : (size + granule - 1) / granule * granule;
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
  if (size_ >= hugeFrom_) madvise(data_, size_, MADV_HUGEPAGE);
#endif
  return data_;
}

}  // namespace proxysort
