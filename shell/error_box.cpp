// The box is modal and runs an event loop of its own, in which the poll timer keeps firing. An
// error that lasts (memory that stays short) would otherwise open a new box every 200 ms on top of
// the last. So the box that is open collects what comes meanwhile, and the user sees each message
// once, one box after another.

#include "shell/error_box.h"

#include <algorithm>
#include <deque>

#include <QApplication>
#include <QMessageBox>

namespace {

bool boxIsOpen = false;
// The message of the open box first, then those waiting for it to close.
std::deque<std::string> messages;

// Marks a box as open for as long as it lives, and drops what was waiting should showing fail.
class OpenBox {
 public:
  OpenBox() { boxIsOpen = true; }
  ~OpenBox() {
    boxIsOpen = false;
    messages.clear();
  }
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;
};

}  // namespace

std::string errorBoxText(const std::string& message) {
  if (!message.empty() && message.back() == '.') {
    return message;
  }
  return message + '.';
}

void showErrorBox(const std::string& message) {
  if (std::find(messages.begin(), messages.end(), message) == messages.end()) {
    messages.push_back(message);
  }
  if (boxIsOpen) {
    return;
  }
  const OpenBox open;
  while (!messages.empty()) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          QString::fromLocal8Bit(errorBoxText(messages.front())));
    messages.pop_front();
  }
}
