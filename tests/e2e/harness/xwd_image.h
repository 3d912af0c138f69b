#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

/// A true-colour screenshot as `xwd` writes it (ZPixmap, 24 or 32 bits per pixel).
class XwdImage {
 public:
  /// Throws std::runtime_error when `bytes` is no such image.
  static XwdImage parse(const std::string& bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb pixel(int x, int y) const { return pixels_.at(static_cast<std::size_t>(y * width_ + x)); }
  bool operator==(const XwdImage&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

}  // namespace e2e
