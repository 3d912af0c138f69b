/*
 * Answers questions about windows by sending one XCB request at a time and waiting for its reply.
 * The constructor looks up the root window and the atoms that the later calls rely on; the search
 * by process walks the tree down from that root. Errors are not asked for, so a window that
 * vanishes between two requests shows up as a null reply, which is treated as a missing answer and
 * not as a failure.
 */
#include "tests/e2e/harness/x_windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/e2e/harness/x_atom.h"

namespace e2e {
namespace {

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// XCB allocates each reply with malloc and leaves it to the caller, hence free as the deleter; a
// null reply is fine to own.
template <class Reply>
Owned<Reply> own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

}  // namespace

XWindows::XWindows(const std::string& display)
    : connection_(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr)) {
  // xcb_connect returns an object even on failure, and it must still be disconnected. The
  // destructor doesn't run when the constructor throws, so that happens here.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    throw std::runtime_error("no X display " + display);
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  pidAtom_ = atomNamed(connection_, "_NET_WM_PID");
  nameAtom_ = atomNamed(connection_, "_NET_WM_NAME");
  utf8Atom_ = atomNamed(connection_, "UTF8_STRING");
}

XWindows::~XWindows() {
  xcb_disconnect(connection_);
}

std::vector<std::uint32_t> XWindows::ofProcess(pid_t pid, bool shownOnly) {
  std::vector<std::uint32_t> found;
  collect(root_, pid, shownOnly, found);
  return found;
}

// Depth first, as a window manager puts each window it manages into a frame of its own.
void XWindows::collect(std::uint32_t parent, pid_t pid, bool shownOnly,
                       std::vector<std::uint32_t>& found) {
  const auto tree =
      own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
  if (!tree)
    return;
  // Points into the reply, so `tree` must outlive the loop.
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    const xcb_window_t child = children[i];
    const auto owner = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, child, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // A window without the property yields a value of length 0, so the length is checked before
    // the number is read.
    if (owner && xcb_get_property_value_length(owner.get()) == 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) ==
            static_cast<std::uint32_t>(pid)) {
      const auto attributes = own(xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, child), nullptr));
      if (!shownOnly || (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE))
        found.push_back(child);
    }
    // Descends whether or not the child matched, so a parent comes before its own matching
    // descendants.
    collect(child, pid, shownOnly, found);
  }
}

std::optional<std::string> XWindows::textProperty(std::uint32_t window, std::uint32_t property,
                                                  std::uint32_t type) {
  // The length counts 32-bit units: 65536 of them, so text beyond 262144 bytes is cut off.
  const auto reply = own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE)
    return std::nullopt;
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<std::string> XWindows::caption(std::uint32_t window) {
  // Tests for presence, not for content: an empty name is returned as it is, without the fallback.
  if (std::optional<std::string> name = textProperty(window, nameAtom_, utf8Atom_))
    return name;
  return textProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
}

std::optional<XWindows::Size> XWindows::size(std::uint32_t window) {
  const auto geometry =
      own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  if (!geometry)
    return std::nullopt;
  return Size{geometry->width, geometry->height};
}

}  // namespace e2e
