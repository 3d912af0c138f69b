#include "platform/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

// A log's text lives in an anonymous mapping rather than in a std::string: a growing log's text
// can then grow by mremap(), which moves page tables instead of copying gigabytes and never holds
// two copies, and pages given back after a rotation leave the process at once.
//
// Big mappings ask for huge pages. On the virtual machines we measured, comparing a held text with
// a new read of the file ran five times slower in 4 KiB pages than in 2 MiB ones (TLB misses
// under nested paging), and first touching fresh memory costs about half as much. So big mappings
// start on a 2 MiB boundary and move to one when they grow, which lets the kernel move whole huge
// pages instead of splitting them, and they grow by half at a time, so a growing log moves rarely.

namespace platform {
namespace {

constexpr std::size_t HugePageWorthy = std::size_t{64} << 20;
constexpr std::size_t HugePage = std::size_t{2} << 20;
/// Room for this many bytes in fresh pages has its pages taken ahead of the appends.
constexpr std::size_t PopulateWorthy = std::size_t{256} << 20;

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t roundUpToPage(std::size_t bytes) {
  const std::size_t page = pageSize();
  return (bytes + page - 1) / page * page;
}

// Address space for `bytes`, not backed by memory, starting on a 2 MiB boundary.
void* alignedAddressSpace(std::size_t bytes) {
  void* const mapped = ::mmap(nullptr, bytes + HugePage, PROT_NONE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + HugePage - 1) & ~(HugePage - 1);
  if (aligned > begin)
    ::munmap(mapped, aligned - begin);
  const std::uintptr_t end = begin + bytes + HugePage;
  if (end > aligned + bytes)
    ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

ByteBuffer::~ByteBuffer() {
  stopPopulating();
  if (data_ != nullptr)
    ::munmap(data_, capacity_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      touched_(std::exchange(other.touched_, 0)),
      populator_(std::move(other.populator_)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    ByteBuffer old(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    touched_ = std::exchange(other.touched_, 0);
    populator_ = std::move(other.populator_);
  }
  return *this;
}

void ByteBuffer::reserve(std::size_t bytes) {
  if (bytes <= capacity_)
    return;
  stopPopulating();  // the pages are about to move
  const std::size_t capacity = roundUpToPage(std::max(bytes, capacity_ + capacity_ / 2));
  const bool huge = capacity >= HugePageWorthy;
  void* mapped = MAP_FAILED;
  if (!huge) {
    mapped = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                              : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  } else {
    void* const target = alignedAddressSpace(capacity);
    mapped = data_ == nullptr
                 ? ::mmap(target, capacity, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0)
                 : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (mapped == MAP_FAILED)
      ::munmap(target, capacity);
  }
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  data_ = static_cast<char*>(mapped);
  capacity_ = capacity;
  // Only advice: without it the pages come 4 KiB at a time.
  if (huge)
    ::madvise(data_, capacity_, MADV_HUGEPAGE);
  if (capacity_ - touched_ >= PopulateWorthy)
    populator_ = std::make_unique<PagePopulator>(data_, touched_ / pageSize() * pageSize(),
                                                 capacity_, size_);
}

void ByteBuffer::append(const char* bytes, std::size_t count) {
  // An empty text may come without any bytes at all (a null pointer), which memcpy must not get.
  if (count == 0)
    return;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  touched_ = std::max(touched_, size_);
  if (populator_)
    populator_->written(size_);
}

void ByteBuffer::truncate(std::size_t size) {
  size_ = std::min(size, size_);
}

void ByteBuffer::stopPopulating() {
  if (!populator_)
    return;
  populator_->stop();
  touched_ = std::max(touched_, populator_->populatedTo());
  populator_.reset();
}

void ByteBuffer::releaseUnused(std::size_t worth) {
  stopPopulating();  // no page past the end may be taken after they are given back
  const std::size_t keep = roundUpToPage(size_);
  if (touched_ <= keep || touched_ - keep < worth)
    return;
  // Anonymous pages given back read as zeros if touched again; nothing past the size is read.
  ::madvise(data_ + keep, roundUpToPage(touched_) - keep, MADV_DONTNEED);
  touched_ = size_;
}

}  // namespace platform
