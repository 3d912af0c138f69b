#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// A snapshot of a big log is written into hundreds of MB of fresh memory; faulting those pages
// in one by one is about half the cost of the first read. Linux 5.14 and later can populate a
// range at once. Only whole pages inside the range are touched.

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

void prefaultForWriting(char* data, std::size_t bytes) {
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
  const std::uintptr_t last = (begin + bytes) & ~(pageSize - 1);
  if (last > first) {
    // Failure (an older kernel) only means the pages come one fault at a time.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
}

}  // namespace platform
