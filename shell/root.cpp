#include "shell/root.h"

#include <utility>

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "platform/command_line.h"
#include "platform/time_format.h"
#include "shell/colours.h"
#include "shell/find/find_bar.h"
#include "shell/text_area/accessibility/log_view_accessible.h"
#include "shell/text_area/accessibility/screen_reader_text.h"
#include "shell/text_area/memo.h"
#include "shell/text_area/wrap/byte_decoding.h"

Tf_root* f_root = nullptr;

namespace {

using colours::Navy;
using colours::Silver;
using colours::White;

QFont verdana() {
  QFont font(QStringLiteral("Verdana"));
  // The height of the characters themselves, without the line's internal leading.
  font.setPixelSize(13);
  return font;
}

QPalette whiteOnNavy(QPalette palette) {
  for (const auto role : {QPalette::Window, QPalette::Base}) {
    palette.setColor(role, Navy);
  }
  for (const auto role : {QPalette::WindowText, QPalette::Text}) {
    palette.setColor(role, White);
  }
  return palette;
}

}  // namespace

QString visibleCaption(const std::string& caption) {
  // A path may hold any byte but NUL and '/', so it is decoded as the file's text is. Control
  // characters, tabs and line breaks too (a newline in a file name, say), would break or hide part
  // of the title bar, so they show as their control pictures. The C1 controls (a byte Windows-1252
  // leaves undefined, say) have no picture and would not show at all: they show as the
  // replacement character.
  QString title = decodeLogBytes(caption);
  for (QChar& character : title) {
    const char16_t code = character.unicode();
    if (code < 0x20 || code == 0x7F) {
      character = controlPicture(code);
    } else if (code >= 0x80 && code < 0xA0) {
      character = QChar::ReplacementCharacter;
    }
  }
  return title;
}

Tf_root::Tf_root(int argc, const char* const* argv, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      watcher_(*this, files_, clock_, platform::TimeFormat::fromUserLocale()) {
  f_root = this;

  setWindowTitle(QStringLiteral("Zeilwacht"));
  setFixedSize(ClientWidth, ClientHeight);
  setWindowOpacity(245 / 255.0);
  setPalette(whiteOnNavy(palette()));
  setAutoFillBackground(true);
  setFont(verdana());

  Label1 = new QLabel(QStringLiteral("Zeilwacht-Team"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(659, 487, 113, 16);
  Label1->setFont(verdana());
  QPalette silverText = Label1->palette();
  silverText.setColor(QPalette::WindowText, Silver);
  Label1->setPalette(silverText);

  Memo1 = new Memo(this);
  // Readable before anything asks for its accessible interface, which Qt keeps once made.
  screenReaderText_ = makeReadable(Memo1->logView());
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(1, 0, 793, 481);
  Memo1->setText("Memo1");
  Memo1->setFocus();

  ti_fileread = new QTimer(this);
  ti_fileread->setObjectName(QStringLiteral("ti_fileread"));
  ti_fileread->setInterval(PollInterval);
  connect(ti_fileread, &QTimer::timeout, this, &Tf_root::ti_filereadTimer);
  ti_fileread->start();
  connect(Memo1, &Memo::fileChanged, this, &Tf_root::reloadAtOnce);
  // Told while painting or counting, so shown once that is over.
  connect(
      Memo1, &Memo::fileUnreadable, this,
      [this](const QByteArray& reason) { watcher_.showReadError(reason.toStdString()); },
      Qt::QueuedConnection);

  // A thin bar in the navy strip, left of the label, while a long read runs beside the window.
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(8, 491, 640, 6);
  ProgressBar1->setRange(0, 1000);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid rgb(192, 192, 192); background: rgb(0, 0, 128); }"
      "QProgressBar::chunk { background: rgb(192, 192, 192); }"));
  ProgressBar1->hide();
  connect(Memo1, &Memo::readingGoesOn, this, [this](int permille) {
    ProgressBar1->setValue(permille);
    ProgressBar1->show();
  });
  connect(Memo1, &Memo::readingEnded, ProgressBar1, &QProgressBar::hide);
  find_ = new FindBar(*this, *Memo1, *ProgressBar1);

  // Placed by the client area for now; once shown, centreFrame puts the whole window, title bar
  // and border included, in the middle of the screen. move() places the frame, not the client.
  move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->geometry())
           .topLeft());

  FormCreate(argc, argv);
}

Tf_root::~Tf_root() {
  // The search reads the text area's text on a thread of its own: it ends before the text goes.
  delete std::exchange(find_, nullptr);
  // A read started ahead reads the watcher's snapshot, which goes before the text area does.
  Memo1->dropReadAhead();
  if (f_root == this) {
    f_root = nullptr;
  }
}

void Tf_root::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame's size is known only once the window manager has framed the window, which it has
  // done by the time the window is first exposed.
  if (!frameCentred_ && windowHandle() != nullptr) {
    windowHandle()->installEventFilter(this);
  }
}

bool Tf_root::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !frameCentred_ &&
      windowHandle()->isExposed()) {
    frameCentred_ = true;
    windowHandle()->removeEventFilter(this);
    centreFrame();
  }
  return QWidget::eventFilter(watched, event);
}

void Tf_root::centreFrame() {
  // A window started maximized stays where the window manager put it.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    return;
  }
  const QRect frame = frameGeometry();
  const QPoint centred =
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame.size(), screen()->geometry())
          .topLeft();
  if (frame.topLeft() != centred) {
    move(centred);
  }
}

void Tf_root::FormCreate(int argc, const char* const* argv) {
  watcher_.start(platform::firstArgument(argc, argv));
}

void Tf_root::ti_filereadTimer() {
  // A tick lets pending events run, among them a reload asked for meanwhile: it waits for the
  // next tick rather than run inside this one.
  if (ticking_)
    return;
  ticking_ = true;
  const auto ended = qScopeGuard([this] { ticking_ = false; });
  watcher_.tick();
}

void Tf_root::reloadAtOnce() {
  watcher_.requestReload();
  QTimer::singleShot(0, this, &Tf_root::ti_filereadTimer);
}

void Tf_root::setCaption(const std::string& caption) {
  QString title = visibleCaption(caption);
  // "[*]" in a caption would be taken for the unsaved-changes mark; doubled it shows as written.
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  if (title != windowTitle()) {
    setWindowTitle(title);
  }
}

void Tf_root::replaceText(const std::string& text) {
  Memo1->setText(text);
}

void Tf_root::beginUpdate() {
  Memo1->beginUpdate();
}

void Tf_root::endUpdate() {
  Memo1->endUpdate();
}

void Tf_root::readAhead(core::Snapshot& snapshot) {
  const text::FilePlace place{false};
  Memo1->readAhead(snapshot.file(), &place);
}

void Tf_root::dropReadAhead() {
  Memo1->dropReadAhead();
}

void Tf_root::readAside(core::Snapshot& snapshot) {
  const text::FilePlace place{snapshot.onlyStampsMoved()};
  // The forced re-read only confirms what is shown: nobody waits for it.
  Memo1->readAside(snapshot.file(), &place, snapshot.cause() == core::ReloadCause::Forced);
}

void Tf_root::clearLines() {
  Memo1->clear();
}

void Tf_root::setLinesText(core::Snapshot& snapshot) {
  const text::FilePlace place{snapshot.onlyStampsMoved()};
  Memo1->setLinesText(snapshot.file(), &place);
}

void Tf_root::setReadOnly(bool readOnly) {
  Memo1->setReadOnly(readOnly);
}

int Tf_root::lineCount() {
  return Memo1->lineCount();
}

void Tf_root::scrollLines(int lines) {
  // While the find field is shown, the view holds where it stands.
  if (find_ != nullptr && find_->shown())
    return;
  Memo1->scrollLines(lines);
}

void Tf_root::repaintNow() {
  Memo1->repaintNow();
}

void Tf_root::setTimerEnabled(bool enabled) {
  if (enabled == ti_fileread->isActive()) {
    return;
  }
  if (enabled) {
    ti_fileread->start();
  } else {
    ti_fileread->stop();
  }
}

void Tf_root::processPendingEvents() {
  // Never waits for new events: polling resumes right after the tick, not at the next event.
  QCoreApplication::processEvents();
}
