#include "shell/error_box.h"

#include <QApplication>
#include <QMessageBox>

std::string errorBoxText(const std::string& message) {
  if (!message.empty() && message.back() == '.') {
    return message;
  }
  return message + '.';
}

void showErrorBox(const std::string& message) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                        QString::fromLocal8Bit(errorBoxText(message)));
}
