#include "platform/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// A log's text lives in an anonymous mapping rather than in a std::string: a growing log's text
// can then grow by mremap(), which moves page tables instead of copying gigabytes and never holds
// two copies, and pages given back after a rotation leave the process at once. Big mappings ask
// for huge pages, which halve the cost of first touching fresh memory.

namespace platform {
namespace {

constexpr std::size_t HugePageWorthy = std::size_t{64} << 20;

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t roundUpToPage(std::size_t bytes) {
  const std::size_t page = pageSize();
  return (bytes + page - 1) / page * page;
}

void adviseHugePages(char* data, std::size_t bytes) {
  // Only advice: without it the pages come 4 KiB at a time.
  if (bytes >= HugePageWorthy)
    ::madvise(data, bytes, MADV_HUGEPAGE);
}

}  // namespace

ByteBuffer::~ByteBuffer() {
  if (data_ != nullptr)
    ::munmap(data_, capacity_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      touched_(std::exchange(other.touched_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    ByteBuffer old(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    touched_ = std::exchange(other.touched_, 0);
  }
  return *this;
}

void ByteBuffer::reserve(std::size_t bytes) {
  if (bytes <= capacity_)
    return;
  const std::size_t capacity = roundUpToPage(bytes);
  void* mapped = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                                  : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  data_ = static_cast<char*>(mapped);
  capacity_ = capacity;
  adviseHugePages(data_, capacity_);
}

void ByteBuffer::append(const char* bytes, std::size_t count) {
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  touched_ = std::max(touched_, size_);
}

void ByteBuffer::truncate(std::size_t size) {
  size_ = std::min(size, size_);
}

void ByteBuffer::releaseUnused(std::size_t worth) {
  const std::size_t keep = roundUpToPage(size_);
  if (touched_ <= keep || touched_ - keep < worth)
    return;
  // Anonymous pages given back read as zeros if touched again; nothing past the size is read.
  ::madvise(data_ + keep, roundUpToPage(touched_) - keep, MADV_DONTNEED);
  touched_ = size_;
}

}  // namespace platform
