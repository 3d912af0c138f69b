#pragma once

#include <cstddef>

namespace platform {

/// Asks the kernel to back the pages of [data, data + bytes) with memory now, all in one call,
/// instead of one page fault per page while they are first written. Does nothing where the
/// kernel can't; the memory is then faulted in as usual.
void prefaultForWriting(char* data, std::size_t bytes);

}  // namespace platform
