#pragma once

#include <cstddef>
#include <memory>

#include "platform/page_populator.h"

namespace platform {

/// A growable run of bytes in memory of its own, for texts of many GB. Growing never copies the
/// bytes (the pages are moved), pages are only taken when first written (when much fresh room is
/// made, a thread takes them a little ahead of the appends), and shrinking gives the pages past the
/// end back at once. Throws std::bad_alloc when memory can't be had.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  /// Bytes whose pages are in memory: the most the buffer held since it last gave pages back.
  std::size_t touched() const { return touched_; }

  /// Makes room for `bytes` without changing the size; the data may move.
  void reserve(std::size_t bytes);
  /// Appends `count` bytes; the room must have been reserved.
  void append(const char* bytes, std::size_t count);
  /// Drops the bytes from `size` on.
  void truncate(std::size_t size);
  /// Gives back the pages past the size, when that frees at least `worth` bytes.
  void releaseUnused(std::size_t worth);

 private:
  /// Stops taking pages ahead; those taken count as touched.
  void stopPopulating();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t touched_ = 0;
  /// Takes the pages ahead of the appends after room for much was made.
  std::unique_ptr<PagePopulator> populator_;
};

}  // namespace platform
