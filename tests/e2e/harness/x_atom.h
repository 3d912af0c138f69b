#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace e2e {

/// The X atom of `name` on `connection`, made when the server has none yet; 0 (None) when the
/// server doesn't answer.
std::uint32_t atomNamed(xcb_connection_t* connection, const char* name);

}  // namespace e2e
