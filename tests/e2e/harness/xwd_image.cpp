/*
 * Decodes a screenshot into one Rgb per pixel, row by row from the top left. The header is checked
 * first, then the length of the pixel data, and only then are pixels read. Byte order, row padding
 * and channel masks are resolved here, so images compare by what they show and not by how they
 * were stored.
 */
#include "tests/e2e/harness/xwd_image.h"

#include <bit>
#include <stdexcept>

namespace e2e {
namespace {

// The header's fields, each a 32-bit big-endian number, in file order.
enum HeaderField {
  HeaderSize,
  FileVersion,
  PixmapFormat,
  PixmapDepth,
  PixmapWidth,
  PixmapHeight,
  XOffset,
  ByteOrder,
  BitmapUnit,
  BitmapBitOrder,
  BitmapPad,
  BitsPerPixel,
  BytesPerLine,
  VisualClass,
  RedMask,
  GreenMask,
  BlueMask,
  BitsPerRgb,
  ColormapEntries,
  ColourCount,
  // Counts five further fields that aren't named above, so the smallest header is 25 * 4 = 100
  // bytes.
  HeaderFieldCount = 25
};

constexpr std::uint32_t ZPixmap = 2;
constexpr std::uint32_t MostSignificantByteFirst = 1;
constexpr std::size_t ColourEntrySize = 12;

std::uint32_t bigEndianAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and
    // overwrite the higher bits.
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

// Scales the bits under `mask`, which must be contiguous, to 0..255. With five bits, 31 becomes
// 255 and 16 becomes 16 * 255 / 31 = 131; with ten bits, 1023 is shifted right by two to 255.
int channel(std::uint32_t value, std::uint32_t mask) {
  // An empty mask would lead to a shift by 32 and a division by zero below.
  if (mask == 0) {
    return 0;
  }
  const std::uint32_t raw = (value & mask) >> std::countr_zero(mask);
  const int bits = std::popcount(mask);
  return bits >= 8 ? static_cast<int>(raw >> (bits - 8))
                   : static_cast<int>(raw * 255 / ((1u << bits) - 1));
}

}  // namespace

XwdImage XwdImage::parse(const std::string& bytes) {
  if (bytes.size() < HeaderFieldCount * 4) {
    throw std::runtime_error("xwd image too short");
  }
  auto field = [&](HeaderField which) { return bigEndianAt(bytes, which * 4u); };
  const std::uint32_t bitsPerPixel = field(BitsPerPixel);
  if (field(PixmapFormat) != ZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
    throw std::runtime_error("xwd image is not a true-colour ZPixmap");
  }

  XwdImage image;
  image.width_ = static_cast<int>(field(PixmapWidth));
  image.height_ = static_cast<int>(field(PixmapHeight));
  const std::size_t bytesPerPixel = bitsPerPixel / 8;
  const std::size_t bytesPerLine = field(BytesPerLine);
  // The colour table lies between header and pixels even if it goes unused: a 107-byte header with
  // 256 entries puts the pixels at 107 + 3072 = 3179.
  const std::size_t dataStart = field(HeaderSize) + field(ColourCount) * ColourEntrySize;
  if (bytes.size() < dataStart + bytesPerLine * static_cast<std::size_t>(image.height_)) {
    throw std::runtime_error("xwd image data cut short");
  }
  const bool mostSignificantFirst = field(ByteOrder) == MostSignificantByteFirst;

  image.pixels_.reserve(static_cast<std::size_t>(image.width_ * image.height_));
  for (int y = 0; y < image.height_; ++y) {
    for (int x = 0; x < image.width_; ++x) {
      // Rows are `bytesPerLine` apart, which may include padding after the last pixel.
      const std::size_t at = dataStart + static_cast<std::size_t>(y) * bytesPerLine +
                             static_cast<std::size_t>(x) * bytesPerPixel;
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < bytesPerPixel; ++i) {
        const std::uint32_t byte = static_cast<unsigned char>(bytes[at + i]);
        // The bytes 11 22 33 (hex) give 0x112233 with the most significant first, else 0x332211.
        value = mostSignificantFirst ? (value << 8) | byte : value | (byte << (8 * i));
      }
      image.pixels_.push_back({channel(value, field(RedMask)), channel(value, field(GreenMask)),
                               channel(value, field(BlueMask))});
    }
  }
  return image;
}

}  // namespace e2e
