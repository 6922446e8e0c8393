/*
 * VirtualAlloc reserves and commits zeroed pages at once; MEM_RELEASE frees the whole reservation
 * from its base.
 */
#include "platform/Memory.h"

#include <windows.h>

namespace vantrel::platform {

void* MapPages(std::size_t size) { return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void UnmapPages(void* pages, std::size_t /*size*/) { ::VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace vantrel::platform
