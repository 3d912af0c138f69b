#include "shell/text_area/wrapped_line_cache.h"

#include <string>

#include <QFont>
#include <QString>

#include <gtest/gtest.h>

#include "platform/file_content.h"
#include "text/testing/one_file.h"

namespace {

QFont windowFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  return font;
}

/// Line `line` as a view asks for it: the one kept, else made now.
const WrappedLine& layoutOf(WrappedLineCache& lines, const text::LogText& text, std::size_t line,
                            WordWrap& wrap) {
  const WrappedLine* known = lines.find(line);
  return known != nullptr ? *known : lines.make(text, line, wrap);
}

// A huge line of a text left in the file is read whole once, to be broken, and then a window at a
// time, only when one is shown: the same display lines as held, and nothing once the file changed.
TEST(WrappedLineCacheTest, AStoredHugeLineIsLaidOutAsHeldAndItsWindowsReadFromTheFile) {
  std::string bytes = "first\n";
  while (bytes.size() < (std::size_t{3} << 20))
    bytes += "alpha beta gamma \xc3\xa4 ";
  bytes += "\nlast";
  text::LogText held;
  held.assign(bytes);
  text::testing::OneFile disk;
  disk.content = bytes;
  text::LogText stored;
  stored.readLines(*disk.openInChunks(platform::ReadChunkBytes), {}, &disk.place);
  ASSERT_TRUE(stored.leftInFile());

  WordWrap heldWrap(windowFont(), 300);
  WrappedLineCache heldLines;
  WordWrap storedWrap(windowFont(), 300);
  WrappedLineCache storedLines;
  const WrappedLine& expected = heldLines.make(held, 1, heldWrap);
  const WrappedLine& huge = storedLines.make(stored, 1, storedWrap);
  ASSERT_FALSE(huge.windowStarts.empty());
  EXPECT_EQ(huge.starts, expected.starts);
  for (int part = 0; part < huge.partCount(); part += huge.partCount() / 7)
    ASSERT_EQ(huge.partText(part), expected.partText(part)) << "display line " << part;

  disk.content[bytes.size() / 2] = '#';
  EXPECT_EQ(huge.partText(0), expected.partText(0)) << "a window decoded lately is kept";
  EXPECT_THROW(huge.partText(huge.partCount() / 2 + 1), text::FileChanged);
}

// Laying out a huge line costs its whole length: paging through thousands of other lines must not
// throw its layout away.
TEST(WrappedLineCacheTest, AHugeLineStaysLaidOutWhileThousandsOfOthersAreShown) {
  std::string bytes;
  while (bytes.size() < (std::size_t{2} << 20))
    bytes += "alpha beta gamma ";
  for (int line = 0; line < 5000; ++line)
    bytes += "\nline " + std::to_string(line);
  text::LogText text;
  text.assign(bytes);
  WordWrap wrap(windowFont(), 300);
  WrappedLineCache lines;
  const WrappedLine& huge = layoutOf(lines, text, 0, wrap);
  ASSERT_FALSE(huge.windowStarts.empty());
  const QString shown = huge.partText(0).toString();  // decodes a window, kept with the layout
  ASSERT_EQ(huge.windows.size(), 1u);

  for (std::size_t line = 1; line < text.lineCount(); ++line)
    EXPECT_EQ(layoutOf(lines, text, line, wrap).text,
              QString::fromStdString("line " + std::to_string(line - 1)));
  const WrappedLine& again = layoutOf(lines, text, 0, wrap);
  EXPECT_EQ(again.windows.size(), 1u) << "laid out again";
  EXPECT_EQ(again.partText(0), shown);
}

}  // namespace
