#pragma once
// A buffer for a whole file, allocated without being filled, that may fail without throwing.
// Large buffers ask the system for huge pages: filling 50 MB page by page costs more than
// converting it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() { Free(); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;

  // Replaces the buffer with one of `size` bytes (of unspecified content); false, and no
  // buffer, when the memory is not there.
  [[nodiscard]] bool Allocate(std::size_t size);
  void Free();

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped from the system, 0 for a small heap buffer
};

}  // namespace vantrel
