#include "shell/text_area/count_behind.h"

#include <cmath>
#include <future>
#include <string>
#include <system_error>

#include <QFontMetricsF>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "shell/text_area/testing/standalone_log_view.h"

// A view whose display lines are many counts them behind it: the last line stands at the top at
// once, the lines in view are counted as they come into it, and the count taken at the end is the
// one a view counting in place makes, with the view where it was.

namespace {

// Lines of 0 to 39 characters in a view 10 columns wide: most wrap, some to four display lines.
std::string wrappingLines(std::size_t lines, char letter = 'a') {
  std::string text;
  for (std::size_t line = 0; line < lines; ++line)
    text += std::string(line * 7 % 40, letter) + "\n";
  return text;
}

// Threads that start their work only once released.
class HeldStart {
 public:
  ~HeldStart() { release(); }
  spread_count::StartThread start() {
    return [go = go_](std::function<void()> body) {
      return std::jthread([go, body = std::move(body)] {
        go.wait();
        body();
      });
    };
  }
  void release() {
    if (!released_)
      promise_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> promise_;
  std::shared_future<void> go_ = promise_.get_future().share();
  bool released_ = false;
};

class CountBehindThreadsTest : public testing::Test {
 protected:
  CountBehindThreadsTest() {
    for (StandaloneLogView* view : {&view_, &inPlace_}) {
      QFont font(QStringLiteral("DejaVu Sans Mono"));
      font.setPixelSize(13);
      view->setFont(font);
      const int width =
          static_cast<int>(std::ceil(10 * QFontMetricsF(font).horizontalAdvance(u'x')));
      view->resize(width + LogView::LeftMargin + LogView::RightMargin + 20, 200);
      view->show();
    }
    inPlace_.countBehindFrom(~std::uint64_t{0});
  }
  ~CountBehindThreadsTest() override { held_.release(); }

  // Sets `text` in both views; this one counts behind from any size on.
  void setText(const std::string& text) {
    view_.countBehindFrom(1, held_.start());
    view_.setText(text);
    inPlace_.setText(text);
  }

  HeldStart held_;
  StandaloneLogView view_;
  StandaloneLogView inPlace_;
};

TEST_F(CountBehindThreadsTest, TheLastLineStandsAtTheTopBeforeTheCountEnds) {
  const std::string text = wrappingLines(40000);
  setText(text);
  view_.scrollLines(view_.lineCount() - 1);
  inPlace_.scrollLines(inPlace_.lineCount() - 1);
  ASSERT_TRUE(view_.countingBehind());
  EXPECT_LT(view_.lineCount(), inPlace_.lineCount()) << "numbered for now, one a line";
  // What the top shows is what a view counted whole shows: the last line's last display line.
  EXPECT_EQ(view_.displayLineBounds(view_.selection().cursor()),
            inPlace_.displayLineBounds(inPlace_.selection().cursor()));
  EXPECT_EQ(view_.positionAt({LogView::LeftMargin, LogView::TopMargin}),
            inPlace_.positionAt({LogView::LeftMargin, LogView::TopMargin}));

  held_.release();
  ASSERT_TRUE(view_.waitForCount());
  EXPECT_EQ(view_.lineCount(), inPlace_.lineCount());
  EXPECT_EQ(view_.verticalScrollBar()->maximum(), inPlace_.verticalScrollBar()->maximum());
  EXPECT_EQ(view_.firstVisibleLine(), inPlace_.firstVisibleLine()) << "the view kept its place";
}

TEST_F(CountBehindThreadsTest, LinesComingIntoViewAreCountedAsTheyCome) {
  setText(wrappingLines(40000));
  view_.scrollLines(view_.lineCount() - 1);
  // Far up, among lines numbered as one each: the lines in view take all their display lines,
  // each display line at the top showing what the same line's does in a view counted whole.
  view_.scrollLines(-30000);
  view_.viewport()->grab();
  const TextPosition top = view_.positionAt({LogView::LeftMargin, LogView::TopMargin});
  inPlace_.setSelection(top, top);
  for (int row = 0; row < 12; ++row) {
    const QPoint at(LogView::LeftMargin, LogView::TopMargin + row * view_.fontMetrics().height() +
                                             view_.fontMetrics().height() / 2);
    const TextPosition shown = view_.positionAt(at);
    EXPECT_EQ(view_.displayLineBounds(shown), inPlace_.displayLineBounds(shown)) << "row " << row;
    if (row > 0) {
      const QPoint above(at.x(), at.y() - view_.fontMetrics().height());
      EXPECT_NE(view_.displayLineBounds(view_.positionAt(above)), view_.displayLineBounds(shown))
          << "row " << row << " repeats the row above";
    }
  }
  held_.release();
  ASSERT_TRUE(view_.waitForCount());
  EXPECT_EQ(view_.positionAt({LogView::LeftMargin, LogView::TopMargin}), top)
      << "the view kept its place";
  EXPECT_EQ(view_.lineCount(), inPlace_.lineCount());
}

TEST_F(CountBehindThreadsTest, ATextChangedDuringTheCountIsCountedOnFromWhereItStopped) {
  const std::string text = wrappingLines(40000);
  setText(text);
  view_.lineCount();
  held_.release();  // the count runs while the text grows
  const std::string grown = text + wrappingLines(300, 'b');
  view_.setText(grown);
  inPlace_.setText(grown);
  view_.lineCount();
  ASSERT_TRUE(view_.waitForCount());
  EXPECT_EQ(view_.lineCount(), inPlace_.lineCount());
  view_.scrollLines(view_.lineCount());
  inPlace_.scrollLines(inPlace_.lineCount());
  EXPECT_EQ(view_.firstVisibleLine(), inPlace_.firstVisibleLine());
}

// A huge last line is counted by laying it out, as its painting needs, and not once more behind.
TEST_F(CountBehindThreadsTest, AHugeLastLineIsCountedByItsLayout) {
  std::string text = wrappingLines(20000);
  for (int word = 0; text.size() < (std::size_t{3} << 20); ++word)
    text += "wort" + std::to_string(word % 100) + " ";
  setText(text);
  view_.scrollLines(view_.lineCount() - 1);
  inPlace_.scrollLines(inPlace_.lineCount() - 1);
  EXPECT_EQ(view_.positionAt({LogView::LeftMargin, LogView::TopMargin}),
            inPlace_.positionAt({LogView::LeftMargin, LogView::TopMargin}));
  held_.release();
  ASSERT_TRUE(view_.waitForCount());
  EXPECT_EQ(view_.lineCount(), inPlace_.lineCount());
  EXPECT_EQ(view_.firstVisibleLine(), inPlace_.firstVisibleLine());
}

TEST_F(CountBehindThreadsTest, WithoutAThreadTheLinesAreCountedInPlace) {
  view_.countBehindFrom(1, [](std::function<void()>) -> std::jthread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  const std::string text = wrappingLines(2000);
  view_.setText(text);
  inPlace_.setText(text);
  EXPECT_FALSE(view_.countingBehind());
  EXPECT_EQ(view_.lineCount(), inPlace_.lineCount());
}

}  // namespace
