#include "shell/text_area/accessibility/offset_counter.h"

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "text/testing/one_file.h"
#include "text/testing/reference_lines.h"

namespace {

// Random lines from 0 to a few KB: ASCII with tabs and controls, UTF-8 of two to four bytes
// (the last two UTF-16 characters), bytes that aren't UTF-8, ended by LF, CR LF or a lone CR.
std::string randomLines(std::mt19937& random, std::size_t lines, const char* lineBreak) {
  const std::vector<std::string> pieces = {
      "a",    "Zeile 42", "\t", "\x07", "\xc3\xa4", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\x81", "\xc3"};
  std::string text;
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t length = random() % 8 == 0 ? random() % 3000 : random() % 12;
    // Most lines plain ASCII, as in a log; some with anything.
    const std::size_t kinds = random() % 4 == 0 ? pieces.size() : 2;
    std::string bytes;
    while (bytes.size() < length)
      bytes += pieces[random() % kinds];
    text += bytes;
    text += lineBreak[0] == '?' ? (random() % 2 ? "\n" : random() % 2 ? "\r\n" : "\r") : lineBreak;
  }
  if (random() % 2 == 0 && !text.empty())
    text.pop_back();  // a last line without its line break (or a CR LF cut to its CR)
  return text;
}

// Every line's start and end, and the count, against the lines decoded one by one. A file's lines
// read back each ended by a line break.
void expectOffsets(OffsetCounter& offsets, const std::string& bytes, bool readAsLines = false) {
  const text::testing::ReferenceLines reference = text::testing::referenceLines(bytes);
  std::uint64_t start = 0;
  for (std::size_t line = 0; line < reference.lines.size(); ++line) {
    const auto length = static_cast<int>(decodeLogBytes(reference.lines[line]).size());
    ASSERT_EQ(offsets.offsetOf({line, 0}), static_cast<int>(start)) << "line " << line;
    ASSERT_EQ(offsets.positionAt(static_cast<int>(start)), (TextPosition{line, 0})) << line;
    ASSERT_EQ(offsets.positionAt(static_cast<int>(start) + length), (TextPosition{line, length}))
        << "line " << line;
    start += static_cast<std::uint64_t>(length) + 1;
  }
  const bool endsWithBreak =
      readAsLines || (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'));
  EXPECT_EQ(offsets.count(), static_cast<int>(start) - (start > 0 && !endsWithBreak ? 1 : 0));
}

// Held, or left in the file and read from it a piece of lines at a time.
TEST(OffsetCounterTest, RandomTextsCountAsTheirLinesDecodedOneByOne) {
  std::mt19937 random(20);
  for (const bool stored : {false, true}) {
    for (const char* lineBreak : {"\n", "\r\n", "?"}) {
      SCOPED_TRACE(testing::Message() << (stored ? "stored, " : "held, ") << lineBreak);
      text::testing::OneFile disk;
      const auto take = [&](text::LogText& text, const std::string& bytes) {
        if (!stored)
          return text.assign(bytes);
        disk.content = bytes;
        platform::testing::StringFile file(bytes, 4096, disk.identity);
        return text.readLines(file, {}, &disk.place);
      };
      // Past a piece of lines when stored.
      std::string bytes = randomLines(random, stored ? 5000 : 900, lineBreak);
      text::LogText text;
      OffsetCounter offsets(text);
      take(text, bytes);
      ASSERT_EQ(text.leftInFile(), stored);
      expectOffsets(offsets, bytes, stored);
      // Appends (a line may be finished), shrinks, and rewrites from somewhere in the middle.
      for (int step = 0; step < 12; ++step) {
        const std::size_t keep = step % 3 == 0 ? bytes.size() : random() % (bytes.size() + 1);
        bytes = bytes.substr(0, keep) + (step % 3 == 1 ? "" : randomLines(random, 300, lineBreak));
        const text::TextChange change = take(text, bytes);
        if (change.changed)
          offsets.forgetFrom(change.firstLine);
        expectOffsets(offsets, bytes, stored);
      }
    }
  }
}

// Counted on a thread of their own, to its end before the first question, or while the questions
// and changes come: the offsets are the same either way.
TEST(OffsetCounterThreadsTest, CountedBehindTheyAreTheLinesDecodedOneByOne) {
  const spread_count::StartThread atOnce = [](std::function<void()> body) {
    body();
    return std::jthread();
  };
  std::mt19937 random(21);
  for (const bool stored : {false, true}) {
    for (const bool racing : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (stored ? "stored, " : "held, ") << (racing ? "racing" : "at once"));
      const spread_count::StartThread start = racing ? spread_count::startThread : atOnce;
      text::testing::OneFile disk;
      text::LogText text;
      const auto take = [&](const std::string& bytes) {
        if (!stored)
          return text.assign(bytes);
        disk.content = bytes;
        platform::testing::StringFile file(bytes, 4096, disk.identity);
        return text.readLines(file, {}, &disk.place);
      };
      std::string bytes = randomLines(random, 6000, "?");
      OffsetCounter offsets(text);
      take(bytes);
      offsets.countBehind(start);
      EXPECT_TRUE(offsets.countingBehind());
      expectOffsets(offsets, bytes, stored);
      for (int step = 0; step < 6; ++step) {
        offsets.countBehind(start);
        const std::size_t keep = random() % (bytes.size() + 1);
        bytes = bytes.substr(0, keep) + randomLines(random, 2000, "?");
        offsets.stopCountBehind();  // before the text changes, as the view does
        const text::TextChange change = take(bytes);
        if (change.changed)
          offsets.forgetFrom(change.firstLine);
        offsets.countBehind(start);
        expectOffsets(offsets, bytes, stored);
      }
    }
  }
}

TEST(OffsetCounterTest, LogsOfAsciiLinesCostNextToNothing) {
  for (const char* lineBreak : {"\n", "\r\n"}) {
    std::string bytes;
    for (int line = 0; line < 100000; ++line)
      bytes += std::to_string(line % 97) + lineBreak;
    text::LogText text;
    text.assign(bytes);
    OffsetCounter offsets(text);
    EXPECT_EQ(offsets.count(), static_cast<int>(text.bytes().size() - (lineBreak[1] ? 100000 : 0)));
    EXPECT_LT(offsets.memoryUsed(), 100000u / 8)
        << "bytes for 100,000 lines ended by " << (lineBreak[1] ? "CR LF" : "LF");
  }
}

}  // namespace
