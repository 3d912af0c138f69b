#pragma once

#include <locale.h>

namespace platform {

/// Owns a locale_t made with newlocale and frees it; empty when the locale isn't available.
class LocaleHandle {
 public:
  /// The categories in `categoryMask` of the locale `name` ("" means the environment's).
  LocaleHandle(int categoryMask, const char* name)
      : locale_(newlocale(categoryMask, name, static_cast<locale_t>(nullptr))) {}
  ~LocaleHandle() {
    if (locale_ != static_cast<locale_t>(nullptr))
      freelocale(locale_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;

  explicit operator bool() const { return locale_ != static_cast<locale_t>(nullptr); }
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace platform
