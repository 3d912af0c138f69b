/*
 * Relays Wayland traffic between one client and its compositor on a thread of its own, and slips
 * extra events into the stream towards the client. The constructor listens and starts run(), which
 * polls the listener until the client connects and both sockets after that. Bytes from the client
 * go on as they come; those from the compositor are held back until they make whole messages.
 * sendEvent() only queues bytes under mutex_ and wakes the thread through an eventfd, and the
 * thread does the sending. The connected sockets and the held-back bytes therefore need no lock:
 * the destructor touches the sockets only after joining.
 */
#include "tests/e2e/harness/wayland_proxy.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

// The Wayland wire format: each message starts with the object's id and a word holding the
// message's size in bytes (upper 16 bits) and its opcode (lower 16), in the machine's byte order.
// File descriptors travel beside the bytes; the receiver queues them and hands them to messages
// in order, so they may arrive early but never late. Messages from the compositor are passed on
// only whole, so an event of our own always falls between two of them.

namespace e2e {
namespace {

// Also the smallest size a message may give, since the size counts the header itself.
constexpr std::size_t HeaderSize = 8;
constexpr std::size_t MaxDescriptors = 64;

// Reads errno, so call it before anything that may change that, such as close().
std::runtime_error systemError(const std::string& call) {
  return std::runtime_error(call + ": " + std::strerror(errno));
}

// The zeroed struct and the copy of one byte less than the field keep sun_path terminated, so a
// path must fit in that length.
sockaddr_un addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// Bytes and the descriptors that came with them.
struct Received {
  std::string bytes;
  std::vector<int> descriptors;
};

// Empty bytes: the other side has gone.
Received receive(int from) {
  Received received;
  char buffer[16384];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MaxDescriptors)];
  iovec part{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  // 0 is an orderly end, a negative result an error; forward() treats both as the end.
  if (got <= 0) {
    return received;
  }
  received.bytes.assign(buffer, static_cast<std::size_t>(got));
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      // cmsg_len counts the header too: on 64-bit Linux CMSG_LEN(0) is 16, so a length of 24 means
      // (24 - 16) / 4 = 2 descriptors.
      const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const int* descriptors = reinterpret_cast<const int*>(CMSG_DATA(header));
      received.descriptors.insert(received.descriptors.end(), descriptors, descriptors + count);
    }
  }
  return received;
}

// Sends all of `bytes`, the descriptors with the first part; closes our copies of them.
void send(int to, const std::string& bytes, const std::vector<int>& descriptors) {
  std::size_t sent = 0;
  bool withDescriptors = !descriptors.empty();
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MaxDescriptors)];
  // A stream socket may take less than offered: if 60 of 100 bytes go out, the next round starts
  // at byte 60.
  while (sent < bytes.size()) {
    iovec part{const_cast<char*>(bytes.data() + sent), bytes.size() - sent};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (withDescriptors) {
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
      std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
    }
    // MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE, which by default
    // would end the test process.
    const ssize_t done = sendmsg(to, &message, MSG_NOSIGNAL);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      break;
    }
    sent += static_cast<std::size_t>(done);
    // Sending them again with a later part would give the receiver duplicates and shift the ones
    // its later messages take.
    withDescriptors = false;
  }
  for (const int descriptor : descriptors) {
    close(descriptor);
  }
}

// The length of the whole messages at the start of `bytes`.
std::size_t wholeMessages(const std::string& bytes) {
  std::size_t length = 0;
  // With messages of 12 and 20 bytes and 5 bytes of a third, length goes 0, 12, 32 and stops
  // there, as 5 bytes are less than a header.
  while (bytes.size() - length >= HeaderSize) {
    std::uint32_t sizeAndOpcode = 0;
    std::memcpy(&sizeAndOpcode, bytes.data() + length + 4, sizeof sizeAndOpcode);
    const std::size_t size = sizeAndOpcode >> 16;
    // A size of 0 would keep the loop in place forever, so a size below the header's ends the
    // count just as an unfinished message does.
    if (size < HeaderSize || bytes.size() - length < size) {
      break;
    }
    length += size;
  }
  return length;
}

}  // namespace

WaylandProxy::WaylandProxy(const std::filesystem::path& path,
                           const std::filesystem::path& compositorPath)
    : compositorPath_(compositorPath) {
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(path);
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 1) != 0) {
    // Built before close(), which may overwrite errno.
    const std::runtime_error error = systemError("listen at " + path.string());
    close(listener_);
    throw error;
  }
  wake_ = eventfd(0, EFD_CLOEXEC);
  // Started last, because run() polls listener_ and wake_ from its first round.
  thread_ = std::thread([this] { run(); });
}

WaylandProxy::~WaylandProxy() {
  {
    // The flag is set before the wake-up, so that the woken thread finds it.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
  thread_.join();
  for (const int descriptor : {listener_, wake_, client_, compositor_}) {
    if (descriptor >= 0) {
      close(descriptor);
    }
  }
}

void WaylandProxy::sendEvent(std::uint32_t objectId, std::uint16_t opcode) {
  // Without arguments the event is only a header: opcode 1 gives the word 0x00080001.
  const std::uint32_t words[2] = {objectId, (std::uint32_t{HeaderSize} << 16) | opcode};
  {
    std::lock_guard lock(mutex_);
    pendingEvents_.append(reinterpret_cast<const char*>(words), sizeof words);
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void WaylandProxy::run() {
  bool ended = false;  // a side has gone; the other learnt it as its socket closed
  while (true) {
    // Rebuilt each round, since what is watched depends on the state; wake_ stays entry 0
    // throughout.
    std::vector<pollfd> watched = {{wake_, POLLIN, 0}};
    if (!ended && client_ < 0) {
      watched.push_back({listener_, POLLIN, 0});
    } else if (!ended) {
      watched.push_back({client_, POLLIN, 0});
      watched.push_back({compositor_, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), -1) < 0) {
      continue;
    }
    if (watched[0].revents != 0) {
      std::uint64_t count = 0;
      // Resets the eventfd's counter; left set, it would make every later poll() return at once.
      [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return;
      }
    }
    if (ended) {
      continue;
    }
    if (client_ < 0) {
      if (watched[1].revents != 0) {
        acceptClient();
      }
      // watched was built before the two sockets were open, so they need a new round.
      continue;
    }
    if ((watched[1].revents != 0 && !forward(client_, compositor_, false)) ||
        (watched[2].revents != 0 && !forward(compositor_, client_, true))) {
      // Shut down rather than closed: both sides see the end, while the descriptors stay ours
      // until the destructor closes them.
      shutdown(client_, SHUT_RDWR);
      shutdown(compositor_, SHUT_RDWR);
      ended = true;
      continue;
    }
    // Also reached when only wake_ fired, so an event doesn't wait for traffic.
    sendPendingEvents();
  }
}

void WaylandProxy::acceptClient() {
  client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  compositor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(compositorPath_);
  if (connect(compositor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Without a compositor the client is turned away, and run() goes back to watching the
    // listener.
    close(client_);
    client_ = -1;
  }
}

bool WaylandProxy::forward(int from, int to, bool wholeMessagesOnly) {
  Received received = receive(from);
  if (received.bytes.empty()) {
    return false;
  }
  if (!wholeMessagesOnly) {
    send(to, received.bytes, received.descriptors);
    return true;
  }
  fromCompositor_ += received.bytes;
  descriptorsFromCompositor_.insert(descriptorsFromCompositor_.end(), received.descriptors.begin(),
                                    received.descriptors.end());
  const std::size_t whole = wholeMessages(fromCompositor_);
  if (whole > 0) {
    // The bytes don't mark which message a descriptor belongs to, so all those held go along, even
    // if some belong to the unfinished rest.
    send(to, fromCompositor_.substr(0, whole), descriptorsFromCompositor_);
    fromCompositor_.erase(0, whole);
    descriptorsFromCompositor_.clear();
  }
  return true;
}

void WaylandProxy::sendPendingEvents() {
  std::string events;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the lock isn't held while send() may block.
    events.swap(pendingEvents_);
  }
  if (!events.empty()) {
    send(client_, events, {});
  }
}

}  // namespace e2e
