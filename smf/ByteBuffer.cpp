/*
 * Holds a buffer of bytes: small sizes come from the heap, sizes from 2 MB on from pages mapped by
 * the platform. mapped_ tells Free which of the two to give back.
 */
#include "smf/ByteBuffer.h"

#include <new>
#include <utility>

#include "platform/Memory.h"

namespace vantrel {

namespace {
// 2 MB, the size large buffers are rounded up to.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

bool ByteBuffer::Allocate(std::size_t size) {
  Free();
  if (size < kHugePage) {
    // A zero size still takes one byte, so an empty buffer's Data is not null and it tests true.
    data_ = new (std::nothrow) std::uint8_t[size == 0 ? 1 : size];
    if (data_ == nullptr) return false;
  } else {
    // Rounded up to whole 2 MB: a 5 MB request maps 6 MB, while Size reports 5 MB.
    const std::size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = platform::MapPages(mapped);
    if (memory == nullptr) return false;
    data_ = static_cast<std::uint8_t*>(memory);
    mapped_ = mapped;
  }
  // Set only once memory is held; any failure leaves the buffer empty, Free having run.
  size_ = size;
  return true;
}

void ByteBuffer::Free() {
  // Mapped memory goes back with the mapped length; heap memory, or a null pointer, goes to
  // delete[].
  if (mapped_ != 0) {
    platform::UnmapPages(data_, mapped_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

}  // namespace vantrel
