#pragma once
// Large buffers straight from the system, as zeroed pages.

#include <cstddef>

namespace vantrel::platform {

// `size` bytes of fresh pages (the system may back them with large pages); null when the
// system has none to give.
[[nodiscard]] void* MapPages(std::size_t size);
void UnmapPages(void* pages, std::size_t size);

}  // namespace vantrel::platform
