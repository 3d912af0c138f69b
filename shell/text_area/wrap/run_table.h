#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

/// Values kept by the text of a run (a word of a log, mostly), found by open addressing over
/// FNV-1a hashes of its units, in a power of two of slots of which at most half are taken. Past
/// `maxRuns` runs or `maxUnits` units of their texts it starts over, so a log of ever new words
/// costs a measuring each but no more memory. Its slots are only taken when a run is first kept.
template <typename Unit, typename Value>
class RunTable {
 public:
  RunTable(std::size_t maxRuns, std::size_t maxUnits) : maxRuns_(maxRuns), maxUnits_(maxUnits) {}

  /// The value kept for `key`, made by `make()` and kept on first use.
  template <typename Make>
  const Value& of(std::basic_string_view<Unit> key, Make make) {
    if (slots_.empty())
      slots_.resize(2 * maxRuns_);
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const Unit unit : key)
      hash = (hash ^ static_cast<std::make_unsigned_t<Unit>>(unit)) * 0x100000001b3u;
    hash |= 1;  // never 0, which marks a free slot
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot].hash != 0; slot = (slot + 1) & mask) {
      const Slot& known = slots_[slot];
      if (known.hash == hash && known.length == key.size() &&
          std::basic_string_view<Unit>(keys_).substr(known.offset, known.length) == key)
        return known.value;
    }
    Value value = make();
    if (taken_ >= maxRuns_ || keys_.size() + key.size() > maxUnits_) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      keys_.clear();
      taken_ = 0;
      slot = hash & mask;
    }
    slots_[slot] = {hash, static_cast<std::uint32_t>(keys_.size()),
                    static_cast<std::uint32_t>(key.size()), std::move(value)};
    keys_.append(key);
    ++taken_;
    return slots_[slot].value;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;  // the run's text: `length` units of keys_ from here
    std::uint32_t length = 0;
    Value value{};
  };

  std::size_t maxRuns_;
  std::size_t maxUnits_;
  std::vector<Slot> slots_;
  std::size_t taken_ = 0;
  std::basic_string<Unit> keys_;
};
