#include "bench/log_generator.h"

#include <cstdio>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

#include "platform/testing/string_file.h"
#include "text/log_text.h"

namespace bench {
namespace {

// Our own small mappings from the generator's output, so the text is the same on every library.
std::uint32_t below(std::mt19937& random, std::uint32_t bound) {
  return random() % bound;
}

void appendWord(std::mt19937& random, std::string& out) {
  const std::uint32_t length = 2 + below(random, 9) + (below(random, 3) == 0 ? 1 : 0);
  for (std::uint32_t i = 0; i < length; ++i)
    out += static_cast<char>('a' + below(random, 26));
}

/// Appends the UTF-8 bytes of a character of three bytes (U+0800 to U+FFFF).
void appendThreeByteUtf8(char32_t c, std::string& out) {
  out += static_cast<char>(0xe0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
  out += static_cast<char>(0x80 | (c & 0x3f));
}

void appendChineseWord(std::mt19937& random, std::string& out) {
  const std::uint32_t length = 1 + below(random, 4);
  // From 3,000 ideographs, about as many as everyday Chinese uses.
  for (std::uint32_t i = 0; i < length; ++i)
    appendThreeByteUtf8(0x4e00 + below(random, 3000), out);
}

/// Appends line `line`'s time (a line every 37 ms from midnight on) and a level drawn at random.
void appendStampAndLevel(std::size_t line, std::mt19937& random, std::string& text) {
  static const char* const levels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
  const std::size_t millis = line * 37;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2024-05-01 %02zu:%02zu:%02zu.%03zu ", millis / 3600000 % 24,
                millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
  text += stamp;
  text += levels[below(random, 6)];
}

/// Appends the UTF-8 bytes of any character.
void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    appendThreeByteUtf8(c, out);
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

void appendUtf8(std::u32string_view text, std::string& out) {
  for (const char32_t c : text)
    appendUtf8(c, out);
}

using Vocabulary = std::vector<std::string>;
constexpr std::uint32_t VocabularySize = 400;
// The vocabularies are the same whatever a log's seed, as a service's messages are.
constexpr std::uint32_t VocabularySeed = 17;

char32_t pick(std::mt19937& random, std::u32string_view from) {
  return from[below(random, static_cast<std::uint32_t>(from.size()))];
}

/// Arabic words of 2 to 7 letters that join as written, some with the article in front or a
/// feminine or plural ending.
Vocabulary arabicVocabulary() {
  static constexpr std::u32string_view Letters =
      U"\u0627\u0628\u062a\u062b\u062c\u062d\u062e\u062f\u0630\u0631\u0632\u0633\u0634\u0635\u0636"
      U"\u0637\u0638\u0639\u063a\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064a"
      U"\u0628\u062a\u0633\u0644\u0645\u0646\u064a\u0627\u0648\u0631";  // the common ones twice
  static constexpr std::u32string_view Endings[] = {U"\u0629", U"\u0627\u062a", U"\u0648\u0646",
                                                    U"\u064a\u0629", U"\u0649"};
  std::mt19937 random(VocabularySeed);
  Vocabulary words(VocabularySize);
  for (std::string& word : words) {
    if (below(random, 10) < 3)
      appendUtf8(U"\u0627\u0644", word);  // the article
    const std::uint32_t letters = 2 + below(random, 5);
    for (std::uint32_t i = 0; i < letters; ++i)
      appendUtf8(pick(random, Letters), word);
    if (below(random, 10) < 2)
      appendUtf8(Endings[below(random, 5)], word);
  }
  return words;
}

/// Hebrew words of 2 to 7 letters, the last one in its final form where it has one.
Vocabulary hebrewVocabulary() {
  std::mt19937 random(VocabularySeed);
  Vocabulary words(VocabularySize);
  for (std::string& word : words) {
    std::u32string letters(2 + below(random, 6), U' ');
    for (char32_t& letter : letters) {
      do {
        letter = 0x05d0 + below(random, 27);
      } while (letter == U'\u05da' || letter == U'\u05dd' || letter == U'\u05df' ||
               letter == U'\u05e3' || letter == U'\u05e5');
    }
    // Kaf, mem, nun, pe and tsadi end a word in their final forms, each the code point before.
    char32_t& last = letters.back();
    if (last == U'\u05db' || last == U'\u05de' || last == U'\u05e0' || last == U'\u05e4' ||
        last == U'\u05e6')
      last -= 1;
    appendUtf8(letters, word);
  }
  return words;
}

/// Hindi-looking words of 1 to 4 syllables: a consonant, sometimes joined to the next by a
/// virama, mostly with a vowel sign, sometimes nasalised; some words start with a vowel.
Vocabulary devanagariVocabulary() {
  static constexpr std::u32string_view Vowels = U"\u0905\u0906\u0907\u0908\u0909\u090f\u0913";
  // Ka to ha without the rare letters that carry a nukta; the common ones twice.
  static constexpr std::u32string_view Consonants =
      U"\u0915\u0916\u0917\u0918\u091a\u091b\u091c\u091d\u091f\u0920\u0921\u0922\u0923\u0924"
      U"\u0925\u0926\u0927\u0928\u092a\u092b\u092c\u092d\u092e\u092f\u0930\u0932\u0935\u0936"
      U"\u0937\u0938\u0939\u0915\u0924\u0928\u092a\u092e\u0930\u0932\u0938\u0939";
  static constexpr std::u32string_view VowelSigns =
      U"\u093e\u093f\u0940\u0941\u0942\u0947\u0948\u094b\u094c\u0943\u093e\u093f\u0947";
  std::mt19937 random(VocabularySeed);
  Vocabulary words(VocabularySize);
  for (std::string& word : words) {
    if (below(random, 7) == 0)
      appendUtf8(pick(random, Vowels), word);
    const std::uint32_t syllables = 1 + below(random, 4);
    for (std::uint32_t i = 0; i < syllables; ++i) {
      appendUtf8(pick(random, Consonants), word);
      if (below(random, 7) == 0) {
        appendUtf8(U'\u094d', word);  // virama: a conjunct with the next consonant
        appendUtf8(pick(random, Consonants), word);
      }
      if (below(random, 10) < 6)
        appendUtf8(pick(random, VowelSigns), word);
      if (below(random, 10) == 0)
        appendUtf8(U'\u0902', word);  // anusvara
    }
  }
  return words;
}

/// Emoji as chat messages have them: single ones, with a skin tone, with a presentation
/// selector, flags, keycaps and families joined by zero-width joiners.
const std::u32string_view Emoji[] = {
    U"\U0001f44d",
    U"\U0001f44d\U0001f3fd",
    U"\U0001f680",
    U"\U0001f525",
    U"\u2705",
    U"\u26a0\ufe0f",
    U"\u2764\ufe0f",
    U"\U0001f1e9\U0001f1ea",
    U"\U0001f1ef\U0001f1f5",
    U"1\ufe0f\u20e3",
    U"\U0001f468\u200d\U0001f469\u200d\U0001f467\u200d\U0001f466",
    U"\U0001f3f3\ufe0f\u200d\U0001f308",
    U"\U0001f469\U0001f3fe\u200d\U0001f4bb",
    U"\U0001f602",
};

const Vocabulary& vocabulary(Words words) {
  static const Vocabulary arabic = arabicVocabulary();
  static const Vocabulary hebrew = hebrewVocabulary();
  static const Vocabulary devanagari = devanagariVocabulary();
  return words == Words::hebrew ? hebrew : words == Words::devanagari ? devanagari : arabic;
}

void appendFrom(const Vocabulary& words, std::mt19937& random, std::string& out) {
  out += words[below(random, static_cast<std::uint32_t>(words.size()))];
}

}  // namespace

std::string makeChineseLogLines(std::size_t lines, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(lines * 100);
  for (std::size_t line = 0; line < lines; ++line) {
    appendStampAndLevel(line, random, text);
    text += ' ';
    const std::uint32_t words = 3 + below(random, 28);
    for (std::uint32_t word = 0; word < words; ++word) {
      appendChineseWord(random, text);
      if (below(random, 5) == 0)
        appendThreeByteUtf8(0xff0c, text);  // a fullwidth comma
    }
    appendThreeByteUtf8(0x3002, text);  // an ideographic full stop
    text += '\n';
  }
  return text;
}

namespace {

/// `lines` log lines of a timestamp, a level and 3 to 30 words, each word after a space put there
/// by `appendWord(line, random, text)`, and `ending` before the line break; about `bytesPerLine`
/// bytes a line.
template <typename AppendWord>
std::string makeWordLines(std::size_t lines, std::uint32_t seed, std::size_t bytesPerLine,
                          AppendWord appendWord, std::u32string_view ending = {}) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(lines * bytesPerLine);
  for (std::size_t line = 0; line < lines; ++line) {
    appendStampAndLevel(line, random, text);
    const std::uint32_t words = 3 + below(random, 28);
    for (std::uint32_t word = 0; word < words; ++word) {
      text += ' ';
      appendWord(line, random, text);
    }
    appendUtf8(ending, text);
    text += '\n';
  }
  return text;
}

}  // namespace

std::string makeLogLines(std::size_t lines, std::uint32_t seed) {
  return makeWordLines(lines, seed, 152, [](std::size_t, std::mt19937& random, std::string& text) {
    appendWord(random, text);
  });
}

std::string makeScriptLogLines(Words words, std::size_t lines, std::uint32_t seed) {
  const auto appendScriptWord = [words](std::size_t line, std::mt19937& random, std::string& text) {
    switch (words) {
      case Words::arabic:
      case Words::hebrew:
      case Words::devanagari:
        appendFrom(vocabulary(words), random, text);
        break;
      case Words::emoji:
        appendWord(random, text);
        if (below(random, 5) == 0) {
          text += ' ';
          appendUtf8(Emoji[below(random, static_cast<std::uint32_t>(std::size(Emoji)))], text);
        }
        break;
      case Words::arabicEveryTenth:
        if (line % 10 == 9)
          appendFrom(vocabulary(Words::arabic), random, text);
        else
          appendWord(random, text);
        break;
    }
  };
  // A danda ends a Devanagari sentence.
  return makeWordLines(lines, seed, 270, appendScriptWord,
                       words == Words::devanagari ? U" \u0964" : U"");
}

std::string makeLineOfWords(bool arabic, std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(bytes + 64);
  while (text.size() < bytes) {
    if (arabic)
      appendFrom(vocabulary(Words::arabic), random, text);
    else
      appendWord(random, text);
    text += ' ';
  }
  return text;
}

std::string makeLongLines(std::size_t lines, std::size_t width, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(lines * (width + 2));
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t begin = text.size();
    while (text.size() - begin < width) {
      appendWord(random, text);
      text += ' ';
    }
    text.resize(begin + width);
    text += "\r\n";
  }
  return text;
}

std::string withCrLf(const std::string& text) {
  platform::testing::StringFile file(text, std::size_t{1} << 20);
  text::LogText lines;
  lines.readLines(file, {});
  return lines.readBack();
}

}  // namespace bench
