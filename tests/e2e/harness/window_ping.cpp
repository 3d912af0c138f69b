#include "tests/e2e/harness/window_ping.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace e2e {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Pings carry numbers from a base no window manager uses as a time stamp, so that the window
// manager's own pings and their answers are told apart.
constexpr std::uint32_t Base = 0xF0000000u;

}  // namespace

WindowPing::WindowPing(const std::string& display)
    : connection_(xcb_connect(display.c_str(), nullptr)) {
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    throw std::runtime_error("no X display " + display);
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  // The answer goes to the root window, to the clients that select structure events there.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  protocols_ = atom(connection_, "WM_PROTOCOLS");
  ping_ = atom(connection_, "_NET_WM_PING");
}

WindowPing::~WindowPing() {
  xcb_disconnect(connection_);
}

bool WindowPing::answers(const std::string& window, std::chrono::milliseconds patience) {
  const auto target = static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 0));
  const std::uint32_t number = Base + ++sent_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = target;
  message.type = protocols_;
  message.data.data32[0] = ping_;
  message.data.data32[1] = number;
  message.data.data32[2] = target;
  xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);

  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        continue;
      const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (answer->type == protocols_ && answer->data.data32[0] == ping_ &&
          answer->data.data32[1] == number)
        return true;
    }
    if (xcb_connection_has_error(connection_))
      return false;
    pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&descriptor, 1, 5);
  }
  return false;
}

}  // namespace e2e
