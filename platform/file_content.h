#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// Bytes asked of read() at once, through one reused buffer small enough to stay in cache while
/// the receiver works through it. A build for fuzzing makes it some hundred bytes
/// (ZEILWACHT_READ_CHUNK_BYTES), so that a file of a few KB comes in many chunks.
#ifdef ZEILWACHT_READ_CHUNK_BYTES
inline constexpr std::size_t ReadChunkBytes = ZEILWACHT_READ_CHUNK_BYTES;
#else
inline constexpr std::size_t ReadChunkBytes = std::size_t{256} << 10;
#endif

/// Receives a file's content chunk by chunk, so it can be turned into what is kept without first
/// holding the raw bytes as a whole.
class ContentSink {
 public:
  virtual ~ContentSink() = default;
  /// Takes the next bytes; returns false when it wants no more of them.
  virtual bool take(std::string_view chunk) = 0;
};

/// Up to `length` bytes of `descriptor` from `offset`, without moving its position; fewer at the
/// end of the file. Throws std::system_error when pread() fails.
std::string readFileRange(int descriptor, std::uint64_t offset, std::size_t length);

/// Reads from `descriptor` until `size` bytes are read, the file ends (it shrank), or `sink`
/// wants no more. Throws std::system_error when read() fails.
void readFileContent(int descriptor, std::uint64_t size, ContentSink& sink);

}  // namespace platform
