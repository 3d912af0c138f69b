// Any line of any bytes, in one of a few fonts, wrapped at any width. The display lines are found
// four ways that must agree: counted from the bytes, counted by laying the line out, laid out for
// painting, and painted (the rows the painter draws on, over the text as the view holds it); and
// a huge line decoded a window at a time must break as the line held whole. The caret's steps
// must stop only between the characters the bytes decode to, never inside a surrogate pair, and
// hit testing at each display line's start must give that start back.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRegion>

#include "shell/text_area/line_painter.h"
#include "shell/text_area/log_layout.h"
#include "shell/text_area/selection.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/word_wrap.h"
#include "text/log_text.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line, int width) {
  std::fprintf(stderr, "%s, for a line of %zu bytes at width %d\n", what, line.size(), width);
  std::abort();
}

/// A paint engine that draws nothing and notes the rows of `rowHeight` pixels that anything was
/// drawn on: fills, paths, images, text by its baseline, and clips.
class RowRecorder : public QPaintEngine {
 public:
  explicit RowRecorder(int rowHeight)
      : QPaintEngine(QPaintEngine::AllFeatures), rowHeight_(rowHeight) {}

  const std::set<int>& rows() const { return rows_; }

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform)
      transform_ = state.transform();
    // A display line of a shaped line is drawn clipped to its row, which is all that shows of
    // one that holds blanks alone: they are left out of what is drawn.
    if ((state.state() & QPaintEngine::DirtyClipPath) && state.clipOperation() != Qt::NoClip)
      noteArea(state.clipPath().boundingRect());
    if ((state.state() & QPaintEngine::DirtyClipRegion) && state.clipOperation() != Qt::NoClip)
      noteArea(QRectF(state.clipRegion().boundingRect()));
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i)
      noteArea(rects[i]);
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i)
      noteArea(QRectF(rects[i]));
  }
  void drawPath(const QPainterPath& path) override { noteArea(path.boundingRect()); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i)
      polygon << points[i];
    noteArea(polygon.boundingRect());
  }
  void drawPixmap(const QRectF& area, const QPixmap&, const QRectF&) override { noteArea(area); }
  void drawImage(const QRectF& area, const QImage&, const QRectF&,
                 Qt::ImageConversionFlags) override {
    noteArea(area);
  }
  void drawTextItem(const QPointF& baseline, const QTextItem& item) override {
    // Glyph runs of shaped text come with their positions in the item and the point at 0: they
    // are noted as the outlines the base class makes of them.
    if (baseline.isNull()) {
      QPaintEngine::drawTextItem(baseline, item);
      return;
    }
    noteRow(transform_.map(baseline).y() - 0.5);
  }

 private:
  void noteArea(const QRectF& area) {
    if (!area.isNull())
      noteRow(transform_.mapRect(area).center().y());
  }
  void noteRow(qreal y) { rows_.insert(static_cast<int>(std::floor(y / rowHeight_))); }

  int rowHeight_;
  QTransform transform_;
  std::set<int> rows_;
};

/// Somewhere to paint that only notes the rows painted on.
class RowDevice : public QPaintDevice {
 public:
  RowDevice(int width, int height, int rowHeight)
      : width_(width), height_(height), engine_(rowHeight) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::set<int>& rows() const { return engine_.rows(); }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return width_;
      case PdmHeight:
        return height_;
      case PdmWidthMM:
        return width_ * 254 / 960;
      case PdmHeightMM:
        return height_ * 254 / 960;
      case PdmNumColors:
        return 0xFFFFFF;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  int width_;
  int height_;
  mutable RowRecorder engine_;
};

/// The columns of the decoded `line` that lie between the characters its bytes decode to.
std::set<int> characterBoundaries(std::string_view line) {
  std::set<int> boundaries = {0};
  const auto* const p = reinterpret_cast<const unsigned char*>(line.data());
  int column = 0;
  for (std::size_t at = 0; at < line.size();) {
    const int length = utf8SequenceLength(p + at, p + line.size());
    column += length == 4 ? 2 : 1;
    at += length == 0 ? 1 : static_cast<std::size_t>(length);
    boundaries.insert(column);
  }
  return boundaries;
}

struct Case {
  std::string line;
  QFont font;
  int width;

  void check(bool holds, const char* what) const {
    if (!holds)
      fail(what, line, width);
  }
};

/// Counting from the bytes, cold and with what was met already, agrees with laying out.
void checkCounts(const Case& c, int parts) {
  WordWrap counter(c.font, c.width);
  c.check(counter.displayLines(c.line) == parts, "counted otherwise than laid out");
  for (int round = 0; round < 2; ++round) {
    const int common = counter.countCommonLine(c.line);
    c.check(common == 0 || common == parts, "counted from the bytes otherwise than laid out");
    const int shaped = counter.countShapedLine(c.line);
    c.check(shaped == 0 || shaped == parts, "a shaped line counted otherwise than laid out");
  }
  c.check(counter.displayLines(c.line) == parts, "counted again otherwise than laid out");
}

/// The caret steps through the whole line each way, stopping only between characters.
void checkCaretSteps(const Case& c, const WrappedLine& layout, const std::set<int>& boundaries) {
  for (const int direction : {1, -1}) {
    int column = direction > 0 ? 0 : layout.length;
    const int last = direction > 0 ? layout.length : 0;
    while (column != last) {
      const int next = layout.nextColumn(column, direction);
      c.check((next - column) * direction > 0, "a caret step goes nowhere or back");
      c.check(boundaries.count(next) == 1, "the caret stops inside a character");
      column = next;
    }
  }
}

/// Hit testing at the pen position where each display line begins gives that place.
void checkHitAtStarts(const Case& c, WordWrap& wrap, const WrappedLine& layout) {
  for (int part = 0; part < layout.partCount(); ++part) {
    const int begin = layout.partBegin(part);
    c.check(
        wrap.geometry().columnAt(layout, part, wrap.geometry().xOf(layout, part, begin)) == begin,
        "hit testing at a display line's start gives another place");
  }
}

/// A huge line, broken and decoded a piece at a time, wraps, counts and steps as held whole.
void checkHugeLine(const Case& c, const WrappedLine& whole, std::size_t pieceBytes) {
  WordWrap windowed(c.font, c.width);
  windowed.setHugeLine(0, pieceBytes);
  const WrappedLine layout = windowed.layOut(c.line);
  c.check(layout.starts == whole.starts && layout.length == whole.length &&
              layout.shaped == whole.shaped && layout.rightToLeft == whole.rightToLeft,
          "a huge line breaks otherwise than held whole");
  for (int part = 0; part < layout.partCount(); ++part)
    c.check(layout.partText(part) ==
                QStringView(whole.text)
                    .mid(whole.partBegin(part), whole.partEnd(part) - whole.partBegin(part)),
            "a huge line's display line holds other characters");
  c.check(windowed.displayLines(c.line) == whole.partCount(),
          "a huge line counts otherwise than held whole");
  for (int column = 0; column < whole.length;) {
    const int next = whole.nextColumn(column, 1);
    c.check(layout.nextColumn(next, -1) == whole.nextColumn(next, -1) &&
                layout.nextColumn(column, 1) == next,
            "the caret steps otherwise in a huge line");
    column = next;
  }
}

/// The text as the view holds it: as many display lines laid out, painted on as many rows, and
/// hit testing at each display line's start giving that start.
void checkView(const Case& c, int parts) {
  text::LogText text;
  text.assign(c.line);
  LogLayout layout(text);
  layout.reset(c.font, c.width);
  layout.countRest();
  c.check(layout.displayLineCount() == parts, "the view counts otherwise than laid out");

  for (int displayLine = 0; displayLine < parts; ++displayLine) {
    const TextPosition start = layout.displayLineStart(displayLine);
    c.check(layout.positionAt(displayLine, layout.xOf(start)) == start,
            "hit testing at a display line's start in the view gives another place");
  }

  LinePainter::Style style = LinePainter::styleFor(c.font, 3);
  style.highlight = Qt::blue;
  style.rowWidth = c.width;
  LinePainter painter(layout, style);
  Selection all;
  all.selectAll(text);
  const int height = style.rowHeight * (parts + 4);
  RowDevice device(c.width + 6, height, style.rowHeight);
  {
    QPainter onDevice(&device);
    painter.paint(onDevice, 0, 0, QRect(0, 0, c.width + 6, height), all, text.lineCount());
  }
  std::set<int> expected;
  for (int row = 0; row < parts; ++row)
    expected.insert(row);
  c.check(device.rows() == expected, "painted on other rows than the display lines");
}

}  // namespace

// Fontconfig's font sets, which Qt holds for the process's life, are not reachable the way
// LeakSanitizer looks; leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps argc by reference and may take arguments out: it gets only the program's name, and
  // lives until the process ends.
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  (void)argc;
  new QGuiApplication(qtArgc, qtArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static const char* const families[] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
  Case c;
  c.font = QFont(QString::fromLatin1(families[input.ConsumeIntegralInRange(0, 2)]));
  c.font.setPixelSize(input.ConsumeIntegralInRange(6, 24));
  c.width = input.ConsumeIntegralInRange(1, 800);
  const bool huge = input.ConsumeBool();
  const std::size_t pieceBytes = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  // A text line holds no line break.
  c.line = input.ConsumeRemainingBytesAsString();
  std::erase_if(c.line, [](char byte) { return byte == '\r' || byte == '\n'; });
  if (c.line.empty())
    return 0;

  WordWrap wrap(c.font, c.width);
  const WrappedLine layout = wrap.layOut(c.line);
  const int parts = layout.partCount();
  const QString decoded = decodeLogBytes(c.line);
  c.check(layout.text == decoded && layout.length == decoded.size(),
          "laid out other characters than decoded");
  c.check(parts >= 1 && layout.starts.front() == 0 &&
              std::adjacent_find(layout.starts.begin(), layout.starts.end(),
                                 [](int a, int b) { return b <= a; }) == layout.starts.end() &&
              layout.starts.back() < layout.length,
          "display lines that are empty or out of order");

  checkCounts(c, parts);
  checkCaretSteps(c, layout, characterBoundaries(c.line));
  checkHitAtStarts(c, wrap, layout);
  if (huge)
    checkHugeLine(c, layout, pieceBytes);
  checkView(c, parts);
  return 0;
}
