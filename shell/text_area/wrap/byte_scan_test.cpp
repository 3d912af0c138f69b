#include "shell/text_area/wrap/byte_scan.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// Eight bytes a step must find what a look at each byte finds: bytes near every edge the tests
// draw (the line breaks, the last control, DEL, the first byte of 128 and up) in random words,
// from every place.
TEST(ByteScanTest, FindsTheFirstExceptionalByteAsByteByByte) {
  const unsigned char near[] = {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x1B,
                                0x1F, 0x20, 0x21, 0x41, 0x7E, 0x7F, 0x80, 0x9B, 0xC3, 0xFF};
  std::mt19937 random(5);
  for (int sample = 0; sample < 3000; ++sample) {
    std::string bytes;
    const std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i)
      bytes += static_cast<char>(random() % 6 == 0 ? near[random() % std::size(near)] : 'a');
    for (const bool controls : {false, true}) {
      for (std::size_t from = 0; from <= bytes.size(); ++from) {
        std::size_t expected = from;
        while (expected < bytes.size()) {
          const auto byte = static_cast<unsigned char>(bytes[expected]);
          if (byte >= 0x80 ||
              (controls && ((byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F)))
            break;
          ++expected;
        }
        ASSERT_EQ(byte_scan::nextExceptional(bytes, from, controls), expected)
            << testing::PrintToString(bytes) << " from " << from << (controls ? ", controls" : "");
      }
    }
  }
}

}  // namespace
