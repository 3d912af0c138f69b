// Usage: ping_probe WINDOW SECONDS [INTERVAL_MS]
//
// How long a window leaves its user waiting, measured from outside: every INTERVAL_MS (50) for
// SECONDS it sends the window the window manager's ping (_NET_WM_PING), which Qt answers from its
// event loop, and prints the longest wait for an answer in milliseconds, a ping never answered
// counting until the end. The answer goes to the root window, to whoever selected structure
// events there: the window manager (SubstructureRedirect), and this probe (StructureNotify) beside
// it or on a display without one.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: ping_probe WINDOW SECONDS [INTERVAL_MS]\n", stderr);
    return 2;
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  const auto duration = std::chrono::milliseconds(static_cast<long>(std::atof(argv[2]) * 1000));
  const auto interval = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 50);

  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    std::fputs("ping_probe: no display\n", stderr);
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber; ++i)
    xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  // Qt sends its answer to the root window with the masks StructureNotify and
  // SubstructureRedirect.
  const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &structure);
  const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
  const xcb_atom_t ping = atom(connection, "_NET_WM_PING");

  // Our pings carry numbers from a base no window manager uses as a time stamp.
  constexpr std::uint32_t Base = 0xF0000000u;
  std::uint32_t sent = 0;
  std::map<std::uint32_t, Clock::time_point> waiting;
  Clock::duration longest{};
  const Clock::time_point start = Clock::now();
  Clock::time_point next = start;
  while (Clock::now() - start < duration) {
    const Clock::time_point now = Clock::now();
    if (now >= next) {
      xcb_client_message_event_t message{};
      message.response_type = XCB_CLIENT_MESSAGE;
      message.format = 32;
      message.window = window;
      message.type = protocols;
      message.data.data32[0] = ping;
      message.data.data32[1] = Base + sent;
      message.data.data32[2] = window;
      xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                     reinterpret_cast<const char*>(&message));
      xcb_flush(connection);
      waiting[Base + sent++] = now;
      next += interval;
    }
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
        const auto found = waiting.find(answer->data.data32[1]);
        if (answer->data.data32[0] == ping && found != waiting.end()) {
          longest = std::max(longest, Clock::now() - found->second);
          waiting.erase(found);
        }
      }
      std::free(event);
    }
    if (xcb_connection_has_error(connection))
      break;
  }
  for (const auto& [number, at] : waiting)
    longest = std::max(longest, Clock::now() - at);
  std::printf("%lld %u %zu\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()),
              sent, waiting.size());
  xcb_disconnect(connection);
  return 0;
}
