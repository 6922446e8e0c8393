#include "platform/Memory.h"

#include <sys/mman.h>

namespace vantrel::platform {

void* MapPages(std::size_t size) {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  ::madvise(memory, size, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
  return memory;
}

void UnmapPages(void* pages, std::size_t size) { ::munmap(pages, size); }

}  // namespace vantrel::platform
