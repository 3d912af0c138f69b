// The box is modal and runs an event loop of its own, in which the poll timer keeps firing. An
// error that lasts (memory that stays short) would otherwise open a new box every 200 ms on top of
// the last. So the box that is open collects what comes meanwhile, and the user sees each message
// once, one box after another.

#include "shell/error_box.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>

#include "shell/text_area/wrap/byte_decoding.h"

std::string errorBoxText(const std::string& message) {
  if (!message.empty() && message.back() == '.') {
    return message;
  }
  return message + '.';
}

void ErrorBoxes::show(const std::string& message) {
  if (std::find(messages_.begin(), messages_.end(), message) == messages_.end())
    messages_.push_back(message);
  if (boxIsOpen_)
    return;
  boxIsOpen_ = true;
  // Whatever waits is dropped should showing a box fail, so the next error opens a box again.
  struct Closed {
    ErrorBoxes& boxes;
    ~Closed() {
      boxes.boxIsOpen_ = false;
      boxes.messages_.clear();
    }
  } const closed{*this};
  while (!messages_.empty()) {
    // Messages may carry a path's bytes; they are shown as the caption shows them.
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          decodeLogBytes(errorBoxText(messages_.front())));
    messages_.pop_front();
  }
}
