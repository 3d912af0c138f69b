// The text area on a scaled screen. The build runs these tests once for each of several device
// pixel ratios, given as --scale=RATIO and set as QT_SCALE_FACTOR before the application starts
// (Qt fixes the scale then). The view counts display lines from advances measured in logical
// pixels but paints through the screen's backing store at the device's resolution, where glyphs are
// placed on a finer grid. Both must agree, or the last line is not where the scrolling put it.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "shell/application.h"
#include "shell/text_area/testing/standalone_log_view.h"

namespace {

// The ratio this run was started for.
double expectedRatio = 1;

const QColor Navy(0, 0, 128);

// Lines of German words with umlauts and ß, of many lengths, one word too long for any of the
// widths below, which has to break inside; lines of Chinese and Japanese, which break between
// characters and take their glyphs from another font; and lines Qt shapes, each display line on its
// own: Arabic (joined, right to left, once with a control inside and once as one word too long for
// any width), Hebrew in a German line, Devanagari, Thai without spaces, combining marks and emoji
// sequences.
std::string wrappedText() {
  const std::vector<std::string> words = {
      "Überprüfung", "der",     "Größe:", "Bäume,",   "Flüsse", "und",   "Ölfässer",
      "äußern",      "sich",    "über",   "Änderung", "Müll",   "fällt", "Würfel",
      "prüfen",      "Straße,", "Häuser", "öffnen",   "Tür",    "läuft", "schön"};
  std::string text;
  std::size_t next = 0;
  for (int line = 0; line < 9; ++line) {
    for (int word = 0; word < 4 + 5 * line; ++word) {
      text += (word > 0 ? " " : "") + words[next++ % words.size()];
    }
    text += "\r\n";
  }
  return text + "Donaudampfschifffahrtsgesellschaftskapitänsmützenträgerüberprüfungsausschuss\r\n" +
         "日志文件已更新：服务器连接超时（三十秒），正在重试。请检查网络设置和防火墙规则。\r\n" +
         "サーバーがちょっと遅いです。再起動しますか？ログを確認してください。\r\n" +
         "تم الاتصال بالخادم بنجاح وبدأت المزامنة مع قاعدة البيانات الرئيسية للنظام\r\n" +
         "خطأ: انتهت\x1bمهلة الاتصال، إعادة المحاولة بعد ثلاثين ثانية من الآن\r\n" +
         "الاتصالبالخادمبنجاحوبدأتالمزامنةمعقاعدةالبياناتالرئيسيةللنظامالآن\r\n" +
         "Fehler beim Lesen: שגיאה בקריאת הקובץ 42 מתוך 100 Versuchen, bitte prüfen\r\n" +
         "सर्वर से कनेक्शन सफलतापूर्वक स्थापित हुआ और डेटाबेस का सिंक्रनाइज़ेशन शुरू\r\n" +
         "การเชื่อมต่อกับเซิร์ฟเวอร์สำเร็จแล้วและเริ่มซิงโครไนซ์ฐานข้อมูล\r\n" +
         "Cafe\u0301 n\u0303o x\u0323\u0301yz Ångström e\u0301te\u0301 dejà vu "
         "re\u0301sume\u0301\r\n" +
         "Bereit 👩‍💻 ok 🇩🇪 Deutschland 👍🏽 erledigt 🎉 weiter so "
         "👨‍👩‍👧 "
         "Familie\r\n";
}

struct Painted {
  std::vector<bool> rows;  // whether each display line's band holds ink
  bool pastRightEdge = false;
};

class ScaledScreenTest : public testing::Test {
 protected:
  ScaledScreenTest() {
    // The window's font.
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    view_.setFont(font);
    lineHeight_ = QFontMetrics(font).height();
    view_.resize(400, 300);
    view_.show();
    view_.setText(wrappedText());
  }

  // Gives the text `width` logical pixels between the margins, and room for every display line.
  void setTextWidth(int width) {
    const int viewportWidth = width + LogView::LeftMargin + LogView::RightMargin;
    view_.resize(viewportWidth + view_.width() - view_.viewport()->width(), view_.height());
    const int rows = view_.lineCount() + 3;
    view_.resize(view_.width(), rows * lineHeight_ + LogView::TopMargin + view_.height() -
                                    view_.viewport()->height());
    ASSERT_EQ(view_.viewport()->width(), viewportWidth);
  }

  // Which display lines hold ink in the middle third of their band (where every line of lowercase
  // letters has some, and no neighbour's ascender, descender or anti-aliasing reaches), and
  // whether any ink stands right of the text's width.
  Painted painted() {
    const QImage image = view_.viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    auto inkIn = [&](int left, int top, int right, int bottom) {
      for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x)
          if (QColor(image.pixel(x, y)) != Navy)
            return true;
      return false;
    };
    Painted result;
    const int bands = (view_.viewport()->height() - LogView::TopMargin) / lineHeight_;
    for (int band = 0; band < bands; ++band) {
      const qreal top = LogView::TopMargin + band * lineHeight_;
      result.rows.push_back(inkIn(0, static_cast<int>(std::ceil((top + lineHeight_ / 3.0) * ratio)),
                                  image.width(),
                                  static_cast<int>((top + 2 * lineHeight_ / 3.0) * ratio)));
    }
    // One logical pixel's grace for anti-aliasing at the last glyph's edge.
    const int rightEdge = view_.viewport()->width() - LogView::RightMargin + 1;
    result.pastRightEdge =
        inkIn(static_cast<int>(std::ceil(rightEdge * ratio)), 0, image.width(), image.height());
    return result;
  }

  StandaloneLogView view_;
  int lineHeight_ = 0;
};

TEST_F(ScaledScreenTest, PaintsTheDisplayLinesItCountsAtTheScreensRatio) {
  ASSERT_DOUBLE_EQ(view_.devicePixelRatioF(), expectedRatio) << "the screen is not scaled as asked";

  // Widths that put many line ends close to the edge, where measuring and painting part first.
  for (const int width : {150, 173, 201, 226, 258, 289, 317, 350}) {
    ASSERT_NO_FATAL_FAILURE(setTextWidth(width));
    const int counted = view_.lineCount();
    ASSERT_GT(counted, 10) << "width " << width << ": the text must wrap";
    std::vector<bool> expected(view_.viewport()->height() / lineHeight_, false);
    const Painted shown = painted();
    expected.resize(shown.rows.size(), false);
    std::fill(expected.begin(), expected.begin() + counted, true);
    EXPECT_EQ(shown.rows, expected) << "width " << width << ", " << counted << " lines counted";
    EXPECT_FALSE(shown.pastRightEdge) << "width " << width << ": text painted past its width";
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string scale = "--scale=";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).starts_with(scale)) {
      expectedRatio = std::stod(argv[i] + scale.size());
      qputenv("QT_SCALE_FACTOR", QByteArray(argv[i] + scale.size()));
    }
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  Application application(argc, argv);
  return RUN_ALL_TESTS();
}
