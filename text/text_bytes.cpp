/*
 * Sends each read of a text's bytes to the memory buffer or to the file store, depending on
 * whether a store is set. Setting one with leaveInFile() doesn't touch the buffer, but from then
 * on held() throws until the store is let go.
 */
#include "text/text_bytes.h"

#include <stdexcept>
#include <utility>

namespace text {

TextBytes& TextBytes::operator=(TextBytes&& other) noexcept {
  held_ = std::move(other.held_);
  // The store keeps its file's identity, so it is made anew rather than assigned.
  file_.reset();
  if (other.file_)
    file_.emplace(std::move(*other.file_));
  return *this;
}

void TextBytes::fetch(std::uint64_t offset, std::size_t length, std::string& out) const {
  if (file_)
    file_->read(offset, length, out);
  else
    out.append(held().substr(static_cast<std::size_t>(offset), length));
}

std::string_view TextBytes::view(std::uint64_t offset, std::size_t length,
                                 std::string& buffer) const {
  if (!file_)
    return held().substr(static_cast<std::size_t>(offset), length);
  // Earlier content goes, so one buffer can serve many calls; the view returned holds only until
  // the buffer is next changed or destroyed.
  buffer.clear();
  file_->readThrough(offset, length, buffer);
  return buffer;
}

std::string_view TextBytes::held() const {
  if (file_)
    throw std::logic_error("bytes left in the file are fetched");
  return {held_.data(), held_.size()};
}

void TextBytes::leaveInFile(std::unique_ptr<platform::OpenFile> file,
                            BlockFingerprints fingerprints) {
  file_.emplace(std::move(file), std::move(fingerprints));
}

void TextBytes::leaveInFile(FileStore&& store) {
  file_.emplace(std::move(store));
}

}  // namespace text
