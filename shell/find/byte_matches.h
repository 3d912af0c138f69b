#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// An ASCII query is found in a log's raw bytes, without decoding them: an ASCII byte is the same
// character in the text as shown, and no byte beyond ASCII ever shows as an ASCII character. The
// bytes are scanned sixteen at a time for the query's first and last byte together, so that only
// the few places where both fit are compared whole.

/// An ASCII query, to be found in raw bytes, either exactly or with ASCII letters of either case.
class ByteNeedle {
 public:
  /// `query` is ASCII; with `ignoreCase` it is lower case, and each of its letters also matches
  /// its capital.
  ByteNeedle(std::string_view query, bool ignoreCase);

  std::size_t size() const { return bytes_.size(); }

  /// Calls `found(at)` for every place in `haystack` where the needle starts, overlapping ones
  /// too, in order.
  template <typename Found>
  void forEachIn(std::string_view haystack, Found&& found) const {
    for (std::size_t at = 0;; ++at) {
      at = next(haystack, at);
      if (at == haystack.size())
        return;
      found(at);
    }
  }
  /// The first place at or after `from` in `haystack` where the needle starts; haystack.size()
  /// when there is none.
  std::size_t next(std::string_view haystack, std::size_t from) const;

 private:
  bool matchesAt(const char* at) const;

  std::string bytes_;
  /// For each byte of the needle, what is or-ed into a haystack's byte before they are compared:
  /// 0x20 for a letter whose case doesn't count, which makes a capital its small letter.
  std::string masks_;
};
